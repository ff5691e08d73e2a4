#include "cli/report.h"

#include <cstring>

#include <nlohmann/json.hpp>
#include <wx/filefn.h>

#include "cli/cli_count.h"
#include "cli/console.h"
#include "cli/terminal.h"
#include "cli/utf8_text.h"

namespace
{
const char* TypeName(FileKind kind)
{
    return kind == FileKind::Ppt ? "PPT" : "PDF";
}

nlohmann::ordered_json Totals(std::uint32_t files, std::uint64_t pages, std::uint64_t kb)
{
    return {{"files", files}, {"pages", pages}, {"kilobytes", kb}};
}

// Adds `bytes` under `key` as text. Bytes that are not valid UTF-8 have each
// bad stretch replaced by U+FFFD, which can make two names read the same, so
// they are flagged and given again, whole, in base64 under `<key>_bytes`.
void AddPath(nlohmann::ordered_json& object, const std::string& key, const std::string& bytes)
{
    if (IsValidUtf8(bytes))
    {
        object[key] = bytes;
        return;
    }
    object[key] = ValidUtf8(bytes);
    object[key + "_not_utf8"] = true;
    object[key + "_bytes"] = Base64(bytes);
}
} // namespace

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

namespace
{
// A path as a CSV cell: spreadsheets take a cell that starts with '=', '+',
// '-' or '@' (or a tab or CR before one) for a formula, so a relative path
// that starts so is written from "./" on, which names the same file.
std::string CsvPath(std::string path)
{
    if (!path.empty() && std::strchr("=+-@\t\r", path[0]) != nullptr)
        path.insert(0, std::string(".") + static_cast<char>(wxFILE_SEP_PATH));
    return path;
}
} // namespace

std::string CsvRow(const FileResult& file, bool exact)
{
    std::string text = TypeName(file.kind);
    text += ',';
    text += std::to_string(file.pages);
    text += ',';
    text += std::to_string(file.kb);
    text += ',';
    text += CsvField(CsvPath(PathBytes(file.path)));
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
    // Every string is valid UTF-8 by now, by our own decoder; the handler
    // only keeps a disagreement of nlohmann's from ending the program.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
