// Counts the files named on the command line, or one per line on standard
// input, with the exact counters (the estimate standing in where they give
// up) and writes the CSV that bench/exact_vs_pdfinfo.sh compares with
// pdfinfo: type,pages,kilobytes,path,counted, plus the milliseconds the exact
// count took, the estimate and its milliseconds, and the reason where the count
// is an estimate.
//
//   find /usr/share/doc -name '*.pdf' | build/bench/bench/leaftally_exact_csv > doc.csv
//   bench/exact_vs_pdfinfo.sh --csv doc.csv
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <wx/init.h>

#include "cli/report.h"
#include "pages/exact_page_count.h"
#include "pdf/pdf_page_counter.h"
#include "ppt/ppt_slide_counter.h"

namespace
{
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const std::string tail(suffix);
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) !=
            tail[i])
            return false;
    return true;
}

void CountOne(const std::string& file)
{
    const bool pdf = EndsWithNoCase(file, "pdf");
    if (!pdf && !EndsWithNoCase(file, "ppt"))
        return;
    struct stat info;
    if (::stat(file.c_str(), &info) != 0)
        return;
    const wxString path = wxString::FromUTF8(file.c_str());
    const auto length = static_cast<std::uint32_t>(info.st_size);

    const auto start = std::chrono::steady_clock::now();
    ExactPageCount result = pdf ? CountPdfPagesExact(path) : CountPptSlidesExact(path);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // The estimate, timed too: it reads the whole file where the exact count
    // reads what it needs.
    const auto estimateStart = std::chrono::steady_clock::now();
    const std::uint32_t estimate = pdf ? CountPdfPages(length, path) : CountPptSlides(length, path);
    const double estimateMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - estimateStart)
            .count();
    const std::uint32_t pages = result.exact ? result.pages : estimate;

    std::printf("%s,%lu,%lu,%s,%s,%.3f,%lu,%.3f,%s\n", pdf ? "PDF" : "PPT",
                static_cast<unsigned long>(pages), static_cast<unsigned long>(info.st_size / 1024),
                CsvField(file).c_str(), result.exact ? "exact" : "estimate", ms,
                static_cast<unsigned long>(estimate), estimateMs, CsvField(result.reason).c_str());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    std::printf("type,pages,kilobytes,path,counted,milliseconds,estimate,estimate_milliseconds,"
                "reason\n");
    if (argc > 1)
    {
        for (int i = 1; i < argc; ++i)
            CountOne(argv[i]);
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line))
        CountOne(line);
    return 0;
}
