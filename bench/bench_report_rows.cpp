// A report's own cost per file, outside the walk: the CSV row and the JSON
// record of a counted file, appended to a batch as the command line does,
// for paths as a tree of small files gives them (plain ASCII, nothing to
// quote), for paths past ASCII, and for paths that need quotes or escapes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include <wx/init.h>

#include "cli/report.h"
#include "count/report_rows.h"

namespace
{
// The batch a report's thread writes out, cleared when it is full.
constexpr std::size_t kBatchBytes = std::size_t{64} << 10;

// The paths: 0 plain ASCII, 1 past ASCII, 2 with quotes and a comma.
std::vector<FileResult> Files(std::int64_t paths)
{
    const wchar_t* const format = paths == 0   ? L"/work/tree-1000000/d%03d/e%03d/f%d.%s"
                                  : paths == 1 ? L"/work/b\u00e4ume/d%03d/\u00e9t\u00e9%03d/f%d.%s"
                                               : L"/work/tree/d%03d/e%03d/\"quoted\", f%d.%s";
    std::vector<FileResult> files;
    for (int i = 0; i < 1000; ++i)
    {
        FileResult file;
        file.kind = i % 2 != 0 ? FileKind::Pdf : FileKind::Ppt;
        file.path = wxString::Format(format, i / 100, i % 100, i * 997, i % 2 != 0 ? "pdf" : "ppt");
        file.pages = static_cast<std::uint32_t>(i % 3);
        file.kb = static_cast<std::uint32_t>(i % 7);
        files.push_back(file);
    }
    return files;
}

template <typename Append> void Rows(benchmark::State& state, Append append)
{
    const std::vector<FileResult> files = Files(state.range(0));
    std::string batch;
    std::size_t next = 0;
    for (auto _ : state)
    {
        append(batch, files[next]);
        next = next + 1 == files.size() ? 0 : next + 1;
        if (batch.size() >= kBatchBytes)
            batch.clear();
        benchmark::DoNotOptimize(batch.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CsvRow(benchmark::State& state)
{
    Rows(state, [](std::string& out, const FileResult& file) { AppendCsvRow(out, file, false); });
}
BENCHMARK(BM_CsvRow)->ArgName("paths")->DenseRange(0, 2);

void BM_JsonRecord(benchmark::State& state)
{
    Rows(state,
         [](std::string& out, const FileResult& file) { AppendJsonFile(out, file, false, false); });
}
BENCHMARK(BM_JsonRecord)->ArgName("paths")->DenseRange(0, 2);
} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
