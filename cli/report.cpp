#include "cli/report.h"

#include <cstdint>
#include <cstring>

#include "cli/cli_count.h"
#include "cli/terminal.h"
#include "count/utf8_text.h"
#include "pages/file_kind.h"

namespace
{
// Appends `text`, valid UTF-8, as a JSON string: '"', '\' and the C0
// controls escaped, everything else as it is.
void AppendJsonString(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // Start of the run not yet copied. For a"b the quote at index 1 flushes "a", writes \" and
    // moves the start to 2; the "b" follows after the loop.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Where char is signed, the bytes of non-ASCII characters would be negative and be taken
        // for controls.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        out += '\\';
        switch (byte)
        {
        case '"':
        case '\\':
            out += static_cast<char>(byte);
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default:
            out += "u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
            break;
        }
    }
    // When the last byte was escaped, `plain` equals the size, which append() accepts and adds
    // nothing for.
    out.append(text, plain, std::string::npos);
    out += '"';
}

// Appends the path `bytes` as text, the value of the member `key` whose name
// is written. Bytes that are not valid UTF-8 have each bad stretch replaced
// by U+FFFD, which can make two names read the same, so they are flagged and
// given again, whole, in base64 under `<key>_bytes`, members after `indent`.
void AppendPathValue(std::string& out, const char* indent, const char* key,
                     const std::string& bytes, const char* separator = ",\n")
{
    if (IsValidUtf8(bytes))
    {
        AppendJsonString(out, bytes);
        return;
    }
    AppendJsonString(out, ValidUtf8(bytes));
    out += separator;
    out += indent;
    out += '"';
    out += key;
    out += "_not_utf8\": true";
    out += separator;
    out += indent;
    out += '"';
    out += key;
    out += "_bytes\": \"";
    out += Base64(bytes);
    out += '"';
}

// Appends the member `key` with the path `bytes`, after `indent`, as
// AppendPathValue() writes the value.
void AppendPath(std::string& out, const char* indent, const char* key, const std::string& bytes)
{
    out += indent;
    out += '"';
    out += key;
    out += "\": ";
    AppendPathValue(out, indent, key, bytes);
}

// Appends the bytes of `path` to a record that ends in `"path": "`, and the
// closing quote: straight into `out` where they need nothing done to them, as
// nearly every path's do (valid UTF-8 with no quote, backslash or control
// character). Any other path is taken out again and written from the opening
// quote on as AppendPathValue() writes it.
void AppendPathMember(std::string& out, const wxString& path)
{
    const std::size_t bytes = out.size();
    AppendPathBytes(out, path);
    // Looked at whole, with no branch per byte; only a path with bytes past
    // ASCII is decoded.
    bool escaped = false;
    unsigned all = 0;
    for (std::size_t i = bytes; i < out.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(out[i]);
        escaped |= (byte < 0x20) | (byte == '"') | (byte == '\\');
        all |= byte;
    }
    if (!escaped && (all < 0x80 || IsValidUtf8(out.data() + bytes, out.size() - bytes)))
    {
        out += '"';
        return;
    }
    const std::string taken = out.substr(bytes);
    out.resize(bytes - 1);
    AppendPathValue(out, "      ", "path", taken);
}

// Copies `size` bytes to `at`; returns the end.
char* Put(char* at, const char* text, std::size_t size)
{
    std::memcpy(at, text, size);
    return at + size;
}

// Appends pages by size as a JSON object in the reports' order; `indent`
// is that of the member that holds it.
void AppendSizes(std::string& out, const char* indent, const PageSizeTally& sizes)
{
    const auto ordered = sizes.Ordered();
    if (ordered.empty())
    {
        out += "{}";
        return;
    }
    out += '{';
    // The first entry needs only a line break; later ones also need a comma after the entry before
    // them.
    const char* separator = "\n";
    for (const auto& size : ordered)
    {
        out += separator;
        out += indent;
        out += "  ";
        AppendJsonString(out, size.first);
        out += ": ";
        AppendDecimal(out, size.second);
        separator = ",\n";
    }
    out += '\n';
    out += indent;
    out += '}';
}

// The same on one line.
void AppendSizesOnOneLine(std::string& out, const PageSizeTally& sizes)
{
    out += '{';
    const char* separator = "";
    for (const auto& size : sizes.Ordered())
    {
        out += separator;
        AppendJsonString(out, size.first);
        out += ':';
        AppendDecimal(out, size.second);
        separator = ",";
    }
    out += '}';
}

// Appends the member `key`, an array of the paths `paths`, for the head of a
// document; a path that is not UTF-8 is written as text with its bytes
// replaced, and its bytes in base64 follow in `<key>_bytes`, an array of
// the same length (null for each path that needs none).
void AppendPathArray(std::string& out, const char* key, const std::vector<wxString>& paths)
{
    bool anyNotUtf8 = false;
    out += "  \"";
    out += key;
    out += "\": [";
    const char* separator = "";
    for (const wxString& path : paths)
    {
        const std::string bytes = PathBytes(path);
        out += separator;
        AppendJsonString(out, IsValidUtf8(bytes) ? bytes : ValidUtf8(bytes));
        anyNotUtf8 |= !IsValidUtf8(bytes);
        separator = ", ";
    }
    out += "],\n";
    if (!anyNotUtf8)
        return;
    out += "  \"";
    out += key;
    out += "_bytes\": [";
    separator = "";
    for (const wxString& path : paths)
    {
        const std::string bytes = PathBytes(path);
        out += separator;
        if (IsValidUtf8(bytes))
            out += "null";
        else
            out += '"' + Base64(bytes) + '"';
        separator = ", ";
    }
    out += "],\n";
}

// Appends the member "colour" of a JSON line: {"colour":N,"mono":N,"unknown":N}.
void AppendColoursOnOneLine(std::string& out, const ColourTally& colours)
{
    out += ",\"colour\":{\"colour\":";
    AppendDecimal(out, colours.colour);
    out += ",\"mono\":";
    AppendDecimal(out, colours.mono);
    out += ",\"unknown\":";
    AppendDecimal(out, colours.unknown);
    out += '}';
}

// Appends the member "colour": {"colour": N, "mono": N, "unknown": N}.
void AppendColours(std::string& out, const ColourTally& colours)
{
    out += ",\n      \"colour\": {\"colour\": ";
    AppendDecimal(out, colours.colour);
    out += ", \"mono\": ";
    AppendDecimal(out, colours.mono);
    out += ", \"unknown\": ";
    AppendDecimal(out, colours.unknown);
    out += '}';
}

// Appends the totals of one type; `sizes` when pages by size are asked for,
// `colours` when pages by colour are.
void AppendTotals(std::string& out, const char* name, std::uint32_t files, std::uint64_t pages,
                  std::uint64_t kb, const PageSizeTally* sizes, bool last,
                  const std::uint64_t* hidden = nullptr, const ColourTally* colours = nullptr,
                  bool hiddenKnown = true)
{
    out += "    \"";
    out += name;
    out += "\": {\n      \"files\": ";
    AppendDecimal(out, files);
    out += ",\n      \"pages\": ";
    AppendDecimal(out, pages);
    out += ",\n      \"kilobytes\": ";
    AppendDecimal(out, kb);
    if (hidden != nullptr)
    {
        out += ",\n      \"hidden\": ";
        if (hiddenKnown)
            AppendDecimal(out, *hidden);
        else
            out += "null";
    }
    if (sizes != nullptr)
    {
        out += ",\n      \"sizes\": ";
        AppendSizes(out, "      ", *sizes);
    }
    if (colours != nullptr)
        AppendColours(out, *colours);
    out += last ? "\n    }\n" : "\n    },\n";
}
} // namespace

namespace
{
// The sizes read of a format's pages: for PPT and PDF those of the totals'
// own members, which a sum of reports fills too.
const PageSizeTally& SizesOf(const CountTotals& t, const CountTotals::Format& format)
{
    if (format.kind == FileKind::Ppt)
        return t.pptSizes;
    if (format.kind == FileKind::Pdf)
        return t.pdfSizes;
    return format.sizes;
}
} // namespace

std::string ReportLines(const CliCount& count, bool sizes, bool colour)
{
    std::string text;
    // A line per format counted, in the order asked for (PPT, then PDF, by
    // default), then the line of all of them.
    PageSizeTally all;
    for (const CountTotals::Format& format : count.totals.formats)
    {
        text += format.line.utf8_string();
        text += '\n';
        all.Add(SizesOf(count.totals, format));
    }
    text += count.totals.allLine.utf8_string();
    text += '\n';
    if (sizes)
        text += SizesLine(all.UpTo(static_cast<std::uint32_t>(count.totals.pages)));
    if (colour)
    {
        ColourTally colours;
        for (const CountTotals::Format& format : count.totals.formats)
            colours.Add(format.colours);
        text += ColourLine(colours);
    }
    return text;
}

std::string JsonHead(const wxString& folder)
{
    std::string text = "{\n";
    AppendPath(text, "  ", "folder", PathBytes(folder));
    // Stops right after the bracket, so that a count without files closes as [] on the same line.
    text += ",\n  \"files\": [";
    return text;
}

std::string JsonHeadOfPaths(const std::vector<wxString>& paths, const wxString* filesFrom)
{
    std::string text = "{\n";
    AppendPathArray(text, "paths", paths);
    if (filesFrom != nullptr)
    {
        AppendPath(text, "  ", "files_from", PathBytes(*filesFrom));
        text += ",\n";
    }
    text += "  \"files\": [";
    return text;
}

std::string JsonHeadOfReports(const std::vector<wxString>& reports)
{
    std::string text = "{\n";
    AppendPathArray(text, "reports", reports);
    text += "  \"files\": [";
    return text;
}

void AppendJsonLine(std::string& out, const FileResult& file, bool exact, bool sizes, bool colour)
{
    out += "{\"type\":\"";
    out += FileTypeName(file.kind);
    out += "\",\"pages\":";
    AppendDecimal(out, file.pages);
    out += ",\"kilobytes\":";
    AppendDecimal(out, file.kb);
    out += ",\"path\":";
    AppendPathValue(out, "", "path", PathBytes(file.path), ",");
    if (exact)
    {
        out += ",\"counted\":\"";
        out += CountedName(file);
        out += '"';
    }
    if (HasHiddenPages(file.kind))
    {
        out += ",\"hidden\":";
        if (file.hiddenKnown)
            AppendDecimal(out, file.hidden);
        else
            out += "null";
    }
    if (sizes)
    {
        out += ",\"sizes\":";
        AppendSizesOnOneLine(out, file.sizes.UpTo(file.pages));
    }
    if (colour)
    {
        AppendColoursOnOneLine(out, file.colours.Tally(file.pages));
        out += ",\"colour_pages\":";
        AppendJsonString(out, file.colours.Ranges());
    }
    out += "}\n";
}

std::string JsonLinesTail(const CountTotals& t, bool complete, bool sizes, bool colour)
{
    std::string text = "{\"totals\":{";
    const auto add = [&](const char* name, std::uint32_t files, std::uint64_t pages,
                         std::uint64_t kb, const PageSizeTally& tally, const ColourTally& colours,
                         bool last, const std::uint64_t* hidden = nullptr)
    {
        text += '"';
        text += name;
        text += "\":{\"files\":";
        AppendDecimal(text, files);
        text += ",\"pages\":";
        AppendDecimal(text, pages);
        text += ",\"kilobytes\":";
        AppendDecimal(text, kb);
        if (hidden != nullptr)
        {
            text += ",\"hidden\":";
            if (t.hiddenKnown)
                AppendDecimal(text, *hidden);
            else
                text += "null";
        }
        if (sizes)
        {
            text += ",\"sizes\":";
            AppendSizesOnOneLine(text, tally);
        }
        if (colour)
            AppendColoursOnOneLine(text, colours);
        text += last ? "}" : "},";
    };
    PageSizeTally all;
    ColourTally allColours;
    for (const CountTotals::Format& format : t.formats)
    {
        all.Add(SizesOf(t, format));
        allColours.Add(format.colours);
        add(FileTypeName(format.kind), format.totals.files, format.totals.pages, format.totals.kb,
            SizesOf(t, format).UpTo(static_cast<std::uint32_t>(format.totals.pages)),
            format.colours, false, HasHiddenPages(format.kind) ? &format.totals.hidden : nullptr);
    }
    add("All", t.files, t.pages, t.kb, all.UpTo(static_cast<std::uint32_t>(t.pages)), allColours,
        true);
    text += complete ? "},\"complete\":true}\n" : "},\"complete\":false}\n";
    return text;
}

void AppendJsonFile(std::string& out, const FileResult& file, bool exact, bool first, bool sizes,
                    bool colour)
{
    // The record up to its path's bytes, made on the stack and appended in
    // one go: a dozen appends of a few bytes each took longer than the path.
    static constexpr char kFirst[] = "\n    {\n      \"type\": \"";
    static constexpr char kNext[] = ",\n    {\n      \"type\": \"";
    static constexpr char kPages[] = "\",\n      \"pages\": ";
    static constexpr char kKilobytes[] = ",\n      \"kilobytes\": ";
    static constexpr char kPath[] = ",\n      \"path\": \"";
    static_assert(sizeof kFirst <= sizeof kNext, "the room is that of the longer start");
    // The longer start, a type name of up to four letters, two numbers of
    // up to 20 digits and the rest.
    char head[sizeof kNext + 4 + sizeof kPages + 20 + sizeof kKilobytes + 20 + sizeof kPath];
    char* at = first ? Put(head, kFirst, sizeof kFirst - 1) : Put(head, kNext, sizeof kNext - 1);
    const char* type = FileTypeName(file.kind);
    at = Put(at, type, std::strlen(type));
    at = Put(at, kPages, sizeof kPages - 1);
    at = PutDecimal(at, file.pages);
    at = Put(at, kKilobytes, sizeof kKilobytes - 1);
    at = PutDecimal(at, file.kb);
    at = Put(at, kPath, sizeof kPath - 1);
    out.append(head, static_cast<std::size_t>(at - head));
    AppendPathMember(out, file.path);
    if (exact)
    {
        out += ",\n      \"counted\": \"";
        out += CountedName(file);
        out += '"';
    }
    if (HasHiddenPages(file.kind))
    {
        out += ",\n      \"hidden\": ";
        if (file.hiddenKnown)
            AppendDecimal(out, file.hidden);
        else
            out += "null";
    }
    if (sizes)
    {
        out += ",\n      \"sizes\": ";
        AppendSizes(out, "      ", file.sizes.UpTo(file.pages));
    }
    if (colour)
    {
        AppendColours(out, file.colours.Tally(file.pages));
        out += ",\n      \"colour_pages\": ";
        AppendJsonString(out, file.colours.Ranges());
    }
    out += "\n    }";
}

std::string JsonTail(const CountTotals& t, bool anyFiles, bool complete, bool sizes, bool colour)
{
    std::string text = anyFiles ? "\n  ],\n  \"totals\": {\n" : "],\n  \"totals\": {\n";
    PageSizeTally all;
    ColourTally allColours;
    for (const CountTotals::Format& format : t.formats)
    {
        all.Add(SizesOf(t, format));
        allColours.Add(format.colours);
        const PageSizeTally own =
            SizesOf(t, format).UpTo(static_cast<std::uint32_t>(format.totals.pages));
        AppendTotals(text, FileTypeName(format.kind), format.totals.files, format.totals.pages,
                     format.totals.kb, sizes ? &own : nullptr, false,
                     HasHiddenPages(format.kind) ? &format.totals.hidden : nullptr,
                     colour ? &format.colours : nullptr, t.hiddenKnown);
    }
    const PageSizeTally every = all.UpTo(static_cast<std::uint32_t>(t.pages));
    AppendTotals(text, "All", t.files, t.pages, t.kb, sizes ? &every : nullptr, true, nullptr,
                 colour ? &allColours : nullptr);
    text += complete ? "  },\n  \"complete\": true\n}\n" : "  },\n  \"complete\": false\n}\n";
    return text;
}
