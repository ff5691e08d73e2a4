// leaftally-cli: the window's count for scripts, servers and spreadsheets.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <wx/init.h>
#include <wx/log.h>

#include "cli/cli_count.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/page_counters.h"
#include "cli/report.h"
#include "cli/terminal.h"
#include "cli/utf8_text.h"

namespace
{
enum ExitCode
{
    kExitComplete = 0,
    kExitIncomplete = 1,
    kExitUsage = 2,
    kExitInterrupted = 130,
};

bool WriteAll(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

// The report's output, gathered and written in batches: one write per row
// would cost more than the row. The first failure is kept: a reader that
// went away (EPIPE) ends the count quietly, anything else is named once.
class ReportOutput
{
public:
    // Where the caller appends what it has for the reader; Flush() or
    // Batched() sends it.
    std::string& Pending() { return m_pending; }

    // Writes what is pending now.
    bool Flush()
    {
        if (m_error != 0)
            return false;
        m_lastFlush = std::chrono::steady_clock::now();
        if (m_pending.empty())
            return true;
        errno = 0;
        const bool written = WriteAll(m_pending);
        m_pending.clear();
        if (written)
            return true;
        m_error = errno != 0 ? errno : EIO;
        return false;
    }

    // Writes what is pending once a batch is full, or when it has waited
    // long enough: a reader of a slow count still sees its rows come.
    bool Batched()
    {
        if (m_error != 0)
            return false;
        if (m_pending.size() < kBatchBytes &&
            std::chrono::steady_clock::now() - m_lastFlush < kLongestWait)
            return true;
        return Flush();
    }

    bool Write(const std::string& text)
    {
        m_pending += text;
        return Flush();
    }

    bool Failed() const { return m_error != 0; }
    // Names the failure on `console`, unless the reader just went away.
    void Report(Console& console) const
    {
        if (m_error != 0 && m_error != EPIPE)
            console.Message(
                wxString::Format("cannot write the report: %s", std::strerror(m_error)));
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t{64} << 10;
    static constexpr std::chrono::milliseconds kLongestWait{100};

    std::string m_pending;
    std::chrono::steady_clock::time_point m_lastFlush = std::chrono::steady_clock::now();
    int m_error = 0;
};
} // namespace

int main(int argc, char** argv)
{
    CatchInterrupts(kExitInterrupted);
    IgnoreClosedPipes();
    SetBinaryOutput();

    // wx's base library only: no display is needed, and GTK is never started.
    // The arguments are read by ParseCliOptions() in the file-name encoding;
    // wx would read them in the locale's and warn about a name that does not
    // fit it.
    wxInitializer initializer;
    if (!initializer.IsOk())
    {
        std::fprintf(stderr, "leaftally-cli: wxWidgets could not be initialised\n");
        return kExitUsage;
    }
    SetUpFileNames();
    // Problems are reported by us, once per path.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::EnableLogging(false);

    CliOptions options;
    const unsigned processors = std::thread::hardware_concurrency();
    switch (ParseCliOptions(argc, argv, processors, options))
    {
    case ParseOutcome::Done:
        // The help or the version: a script that asked for it must learn
        // that it never arrived.
        if (std::ferror(stdout) || std::fflush(stdout) != 0)
        {
            std::fprintf(stderr, "leaftally-cli: cannot write to standard output: %s\n",
                         std::strerror(errno));
            return kExitIncomplete;
        }
        return kExitComplete;
    case ParseOutcome::UsageError:
        return kExitUsage;
    case ParseOutcome::Run:
        break;
    }

    if (const std::string problem = FolderProblem(options.folder); !problem.empty())
    {
        std::fprintf(stderr, "leaftally-cli: cannot count '%s': %s\n",
                     TerminalSafe(PathBytes(options.folder), TerminalIsUtf8()).c_str(),
                     problem.c_str());
        return kExitUsage;
    }

    const bool progress = options.progress == ProgressMode::On ||
                          (options.progress == ProgressMode::Auto && ErrorIsTerminal());
    Console console(progress);
    ShowProgressLine(progress);

    // CSV rows and JSON records go out as they are counted, so memory does
    // not grow with the tree; the lines need the totals, which come last in
    // the JSON document too.
    ReportOutput output;
    FileSink sink;
    bool anyFiles = false;
    if (options.format == OutputFormat::Csv)
    {
        output.Write(CsvHeader(options.exact));
        sink = [&output, &options](const FileResult& file)
        {
            AppendCsvRow(output.Pending(), file, options.exact);
            return output.Batched();
        };
    }
    else if (options.format == OutputFormat::Json)
    {
        output.Write(JsonHead(options.folder));
        sink = [&output, &options, &anyFiles](const FileResult& file)
        {
            AppendJsonFile(output.Pending(), file, options.exact, !anyFiles);
            anyFiles = true;
            return output.Batched();
        };
    }
    else
    {
        sink = [](const FileResult&) { return true; };
    }

    const CliCount count =
        output.Failed()
            ? CliCount{}
            : CountTree(options.folder, options.jobs, PageCounterFor(options.exact), console, sink);
    ShowProgressLine(false);

    if (options.format == OutputFormat::Lines)
        output.Write(ReportLines(count));
    else if (options.format == OutputFormat::Json)
        output.Write(JsonTail(count.totals, anyFiles, !count.incomplete));
    else
        output.Flush();
    if (output.Failed())
    {
        output.Report(console);
        return kExitIncomplete;
    }
    return count.incomplete ? kExitIncomplete : kExitComplete;
}
