#include "cli/report.h"

#include <cstdint>

#include "cli/cli_count.h"
#include "cli/terminal.h"
#include "count/utf8_text.h"

namespace
{
// Appends `text`, valid UTF-8, as a JSON string: '"', '\' and the C0
// controls escaped, everything else as it is.
void AppendJsonString(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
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
    out.append(text, plain, std::string::npos);
    out += '"';
}

// Appends the member `key` with the path `bytes` as text, after `indent`.
// Bytes that are not valid UTF-8 have each bad stretch replaced by U+FFFD,
// which can make two names read the same, so they are flagged and given
// again, whole, in base64 under `<key>_bytes`.
void AppendPath(std::string& out, const char* indent, const char* key, const std::string& bytes)
{
    out += indent;
    out += '"';
    out += key;
    out += "\": ";
    if (IsValidUtf8(bytes))
    {
        AppendJsonString(out, bytes);
        return;
    }
    AppendJsonString(out, ValidUtf8(bytes));
    out += ",\n";
    out += indent;
    out += '"';
    out += key;
    out += "_not_utf8\": true,\n";
    out += indent;
    out += '"';
    out += key;
    out += "_bytes\": \"";
    out += Base64(bytes);
    out += '"';
}

// AppendPath() of the bytes of `path`, written straight into `out` where they
// need nothing done to them, as nearly every path's do: plain ASCII with no
// quote, backslash or control character.
void AppendPathOf(std::string& out, const char* indent, const char* key, const wxString& path)
{
    const std::size_t start = out.size();
    out += indent;
    out += '"';
    out += key;
    out += "\": \"";
    const std::size_t bytes = out.size();
    AppendPathBytes(out, path);
    // Looked at whole, with no branch per byte.
    bool plain = true;
    for (std::size_t i = bytes; i < out.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(out[i]);
        plain &= (byte >= 0x20) & (byte < 0x80) & (byte != '"') & (byte != '\\');
    }
    if (plain)
    {
        out += '"';
        return;
    }
    const std::string taken = out.substr(bytes);
    out.resize(start);
    AppendPath(out, indent, key, taken);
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

// Appends the totals of one type; `sizes` when pages by size are asked for.
void AppendTotals(std::string& out, const char* name, std::uint32_t files, std::uint64_t pages,
                  std::uint64_t kb, const PageSizeTally* sizes, bool last)
{
    out += "    \"";
    out += name;
    out += "\": {\n      \"files\": ";
    AppendDecimal(out, files);
    out += ",\n      \"pages\": ";
    AppendDecimal(out, pages);
    out += ",\n      \"kilobytes\": ";
    AppendDecimal(out, kb);
    if (sizes != nullptr)
    {
        out += ",\n      \"sizes\": ";
        AppendSizes(out, "      ", *sizes);
    }
    out += last ? "\n    }\n" : "\n    },\n";
}
} // namespace

std::string SizesLine(const PageSizeTally& sizes)
{
    std::string text = "Pages by size:";
    const char* separator = " ";
    for (const auto& size : sizes.Ordered())
    {
        text += separator;
        text += size.first;
        text += ' ';
        text += std::to_string(size.second);
        separator = ", ";
    }
    if (sizes.Empty())
        text += " none";
    return text + "\n";
}

std::string ReportLines(const CliCount& count, bool sizes)
{
    std::string text;
    for (const wxString* line :
         {&count.totals.pptLine, &count.totals.pdfLine, &count.totals.allLine})
    {
        text += line->utf8_string();
        text += '\n';
    }
    if (sizes)
    {
        PageSizeTally all = count.totals.pptSizes;
        all.Add(count.totals.pdfSizes);
        text += SizesLine(all.UpTo(count.totals.pages));
    }
    return text;
}

std::string JsonHead(const wxString& folder)
{
    std::string text = "{\n";
    AppendPath(text, "  ", "folder", PathBytes(folder));
    text += ",\n  \"files\": [";
    return text;
}

void AppendJsonFile(std::string& out, const FileResult& file, bool exact, bool first, bool sizes)
{
    out += first ? "\n    {\n      \"type\": \"" : ",\n    {\n      \"type\": \"";
    out += FileTypeName(file.kind);
    out += "\",\n      \"pages\": ";
    AppendDecimal(out, file.pages);
    out += ",\n      \"kilobytes\": ";
    AppendDecimal(out, file.kb);
    out += ",\n";
    AppendPathOf(out, "      ", "path", file.path);
    if (exact)
        out +=
            file.exact ? ",\n      \"counted\": \"exact\"" : ",\n      \"counted\": \"estimate\"";
    if (sizes)
    {
        out += ",\n      \"sizes\": ";
        AppendSizes(out, "      ", file.sizes.UpTo(file.pages));
    }
    out += "\n    }";
}

std::string JsonTail(const CountTotals& t, bool anyFiles, bool complete, bool sizes)
{
    std::string text = anyFiles ? "\n  ],\n  \"totals\": {\n" : "],\n  \"totals\": {\n";
    PageSizeTally all = t.pptSizes;
    all.Add(t.pdfSizes);
    const PageSizeTally ppt = t.pptSizes.UpTo(static_cast<std::uint32_t>(t.pptPages));
    const PageSizeTally pdf = t.pdfSizes.UpTo(static_cast<std::uint32_t>(t.pdfPages));
    const PageSizeTally both = all.UpTo(static_cast<std::uint32_t>(t.pages));
    AppendTotals(text, "PPT", t.pptFiles, t.pptPages, t.pptKb, sizes ? &ppt : nullptr, false);
    AppendTotals(text, "PDF", t.pdfFiles, t.pdfPages, t.pdfKb, sizes ? &pdf : nullptr, false);
    AppendTotals(text, "All", t.files, t.pages, t.kb, sizes ? &both : nullptr, true);
    text += complete ? "  },\n  \"complete\": true\n}\n" : "  },\n  \"complete\": false\n}\n";
    return text;
}
