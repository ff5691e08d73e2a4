#include "cli/report.h"

#include <nlohmann/json.hpp>

#include "cli/cli_count.h"
#include "cli/console.h"
#include "cli/terminal.h"

namespace
{
const char* TypeName(FileKind kind)
{
    return kind == FileKind::Ppt ? "PPT" : "PDF";
}

nlohmann::ordered_json Totals(std::uint32_t files, std::uint32_t pages, std::uint32_t kb)
{
    return {{"files", files}, {"pages", pages}, {"kilobytes", kb}};
}

// Adds `bytes` under `key`, with a flag beside it when bad bytes had to be
// replaced to make it valid JSON.
void AddPath(nlohmann::ordered_json& object, const char* key, const std::string& bytes)
{
    object[key] = bytes;
    if (!IsValidUtf8(bytes))
        object[std::string(key) + "_not_utf8"] = true;
}
} // namespace

bool IsValidUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end)
    {
        const unsigned char lead = *p;
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0; // no overlong forms
            else if (lead == 0xED)
                high = 0x9F; // no surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F; // nothing past U+10FFFF
        }
        else
            return false;

        if (static_cast<std::size_t>(end - p) <= extra)
            return false;
        for (std::size_t i = 1; i <= extra; ++i)
        {
            const unsigned char next = p[i];
            const unsigned char lo = i == 1 ? low : 0x80;
            const unsigned char hi = i == 1 ? high : 0xBF;
            if (next < lo || next > hi)
                return false;
        }
        p += extra + 1;
    }
    return true;
}

std::string CsvField(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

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

std::string CsvHeader(bool exact)
{
    return exact ? "type,pages,kilobytes,path,counted\r\n" : "type,pages,kilobytes,path\r\n";
}

std::string CsvRow(const FileResult& file, bool exact)
{
    std::string text = TypeName(file.kind);
    text += ',';
    text += std::to_string(file.pages);
    text += ',';
    text += std::to_string(file.kb);
    text += ',';
    text += CsvField(PathBytes(file.path));
    if (exact)
        text += file.exact ? ",exact" : ",estimate";
    text += "\r\n";
    return text;
}

std::string ReportCsv(const CliCount& count, bool exact)
{
    std::string text = CsvHeader(exact);
    for (const FileResult& file : count.files)
        text += CsvRow(file, exact);
    return text;
}

std::string ReportJson(const wxString& folder, const CliCount& count, bool exact)
{
    const CountTotals& t = count.totals;
    nlohmann::ordered_json document;
    AddPath(document, "folder", PathBytes(folder));
    document["totals"] = {{"PPT", Totals(t.pptFiles, t.pptPages, t.pptKb)},
                          {"PDF", Totals(t.pdfFiles, t.pdfPages, t.pdfKb)},
                          {"All", Totals(t.files, t.pages, t.kb)}};
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const FileResult& file : count.files)
    {
        nlohmann::ordered_json entry = {
            {"type", TypeName(file.kind)}, {"pages", file.pages}, {"kilobytes", file.kb}};
        AddPath(entry, "path", PathBytes(file.path));
        if (exact)
            entry["counted"] = file.exact ? "exact" : "estimate";
        files.push_back(std::move(entry));
    }
    document["files"] = std::move(files);
    document["complete"] = !count.incomplete;
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
