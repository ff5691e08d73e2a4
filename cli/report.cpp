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

void AppendTotals(std::string& out, const char* name, std::uint32_t files, std::uint64_t pages,
                  std::uint64_t kb, bool last)
{
    out += "    \"";
    out += name;
    out += "\": {\n      \"files\": ";
    AppendDecimal(out, files);
    out += ",\n      \"pages\": ";
    AppendDecimal(out, pages);
    out += ",\n      \"kilobytes\": ";
    AppendDecimal(out, kb);
    out += last ? "\n    }\n" : "\n    },\n";
}
} // namespace

std::string ReportLines(const CliCount& count)
{
    std::string text;
    for (const wxString* line :
         {&count.totals.pptLine, &count.totals.pdfLine, &count.totals.allLine})
    {
        text += line->utf8_string();
        text += '\n';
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

void AppendJsonFile(std::string& out, const FileResult& file, bool exact, bool first)
{
    out += first ? "\n    {\n      \"type\": \"" : ",\n    {\n      \"type\": \"";
    out += FileTypeName(file.kind);
    out += "\",\n      \"pages\": ";
    AppendDecimal(out, file.pages);
    out += ",\n      \"kilobytes\": ";
    AppendDecimal(out, file.kb);
    out += ",\n";
    AppendPath(out, "      ", "path", PathBytes(file.path));
    if (exact)
        out +=
            file.exact ? ",\n      \"counted\": \"exact\"" : ",\n      \"counted\": \"estimate\"";
    out += "\n    }";
}

std::string JsonTail(const CountTotals& t, bool anyFiles, bool complete)
{
    std::string text = anyFiles ? "\n  ],\n  \"totals\": {\n" : "],\n  \"totals\": {\n";
    AppendTotals(text, "PPT", t.pptFiles, t.pptPages, t.pptKb, false);
    AppendTotals(text, "PDF", t.pdfFiles, t.pdfPages, t.pdfKb, false);
    AppendTotals(text, "All", t.files, t.pages, t.kb, true);
    text += complete ? "  },\n  \"complete\": true\n}\n" : "  },\n  \"complete\": false\n}\n";
    return text;
}
