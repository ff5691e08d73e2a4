#include "cli/report.h"

#include <nlohmann/json.hpp>

#include "cli/cli_count.h"
#include "cli/console.h"
#include "cli/terminal.h"
#include "count/utf8_text.h"

namespace
{
nlohmann::ordered_json Totals(std::uint32_t files, std::uint32_t pages, std::uint32_t kb)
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
// Pages by size, as a JSON object in the reports' order.
nlohmann::ordered_json SizesJson(const PageSizeTally& sizes)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& size : sizes.Ordered())
        object[size.first] = size.second;
    return object;
}

// Adds the "sizes" objects to the totals and the files of `document`, made
// from `count`, whose files it lists in the same order.
void AddSizes(nlohmann::ordered_json& document, const CliCount& count)
{
    const CountTotals& t = count.totals;
    PageSizeTally all = t.pptSizes;
    all.Add(t.pdfSizes);
    nlohmann::ordered_json& totals = document["totals"];
    totals["PPT"]["sizes"] = SizesJson(t.pptSizes.UpTo(t.pptPages));
    totals["PDF"]["sizes"] = SizesJson(t.pdfSizes.UpTo(t.pdfPages));
    totals["All"]["sizes"] = SizesJson(all.UpTo(t.pages));
    nlohmann::ordered_json& files = document["files"];
    std::size_t i = 0;
    for (const FileResult& file : count.files)
        files[i++]["sizes"] = SizesJson(file.sizes.UpTo(file.pages));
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

std::string ReportCsv(const CliCount& count, bool exact, bool sizes)
{
    std::string text = CsvHeader(exact, sizes);
    for (const FileResult& file : count.files)
        text += CsvRow(file, exact, sizes);
    return text;
}

std::string ReportJson(const wxString& folder, const CliCount& count, bool exact, bool sizes)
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
            {"type", FileTypeName(file.kind)}, {"pages", file.pages}, {"kilobytes", file.kb}};
        AddPath(entry, "path", PathBytes(file.path));
        if (exact)
            entry["counted"] = file.exact ? "exact" : "estimate";
        files.push_back(std::move(entry));
    }
    document["files"] = std::move(files);
    document["complete"] = !count.incomplete;
    if (sizes)
        AddSizes(document, count);
    // Every string is valid UTF-8 by now, by our own decoder; the handler
    // only keeps a disagreement of nlohmann's from ending the program.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
