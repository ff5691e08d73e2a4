// leaftally-cli: the window's count for scripts, servers and spreadsheets.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <wx/init.h>
#include <wx/log.h>

#include "cli/cli_count.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/report.h"
#include "cli/terminal.h"
#include "count/page_counters.h"
#include "count/report_rows.h"
#include "count/utf8_text.h"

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
// would cost more than the row. A thread of its own writes what waits at
// least every tenth of a second, so that a reader of a count held up by a
// slow file still has the rows counted before it. The first failure is kept:
// a reader that went away (EPIPE) ends the count quietly, anything else is
// named once.
class ReportOutput
{
public:
    ~ReportOutput() { StopFlushing(); }

    // Starts the thread that writes what waits, and returns once it holds a
    // table of descriptors of its own: taken before the count opens
    // anything, the copy holds none of the walk's descriptors.
    void FlushInBackground()
    {
        std::unique_lock<std::mutex> started(m_mutex);
        m_flusher = std::thread(
            [this]
            {
                KeepOwnDescriptorTable();
                std::unique_lock<std::mutex> lock(m_mutex);
                m_started = true;
                m_wake.notify_all();
                while (!m_stop)
                {
                    m_wake.wait_for(lock, kLongestWait, [this] { return m_stop; });
                    if (!m_stop)
                        FlushLocked();
                }
            });
        m_wake.wait(started, [this] { return m_started; });
    }

    // Ends that thread; what waits stays for the next Write().
    void StopFlushing()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_flusher.joinable())
            m_flusher.join();
    }

    // Lets `append` add to what waits, and writes it once a batch is full;
    // false once the output has failed.
    template <typename Append> bool Add(const Append& append)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_error != 0)
            return false;
        append(m_pending);
        return m_pending.size() < kBatchBytes || FlushLocked();
    }

    // Writes `text` after what waits, now.
    bool Write(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending += text;
        return FlushLocked();
    }

    bool Failed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error != 0;
    }
    // Names the failure on `console`, unless the reader just went away.
    void Report(Console& console) const
    {
        const int error = [this]
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_error;
        }();
        if (error != 0 && error != EPIPE)
            console.Message(wxString::Format("cannot write the report: %s", std::strerror(error)));
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t{64} << 10;
    static constexpr std::chrono::milliseconds kLongestWait{100};

    bool FlushLocked()
    {
        if (m_error != 0)
            return false;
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

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_started = false;
    std::thread m_flusher;
    std::string m_pending;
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
        output.Write(CsvHeader(options.exact, options.sizes));
        sink = [&output, &options](const FileResult& file)
        {
            return output.Add([&](std::string& out)
                              { AppendCsvRow(out, file, options.exact, options.sizes); });
        };
    }
    else if (options.format == OutputFormat::Json)
    {
        output.Write(JsonHead(options.folder));
        sink = [&output, &options, &anyFiles](const FileResult& file)
        {
            const bool first = !anyFiles;
            anyFiles = true;
            return output.Add([&](std::string& out)
                              { AppendJsonFile(out, file, options.exact, first, options.sizes); });
        };
    }
    else
    {
        sink = [](const FileResult&) { return true; };
    }

    if (options.format != OutputFormat::Lines)
        output.FlushInBackground();
    const CliCount count =
        output.Failed() ? CliCount{}
                        : CountTree(options.folder, options.jobs,
                                    PageCounterFor(options.exact, options.sizes), console, sink);
    ShowProgressLine(false);
    output.StopFlushing();

    if (options.format == OutputFormat::Lines)
        output.Write(ReportLines(count, options.sizes));
    else if (options.format == OutputFormat::Json)
        output.Write(JsonTail(count.totals, anyFiles, !count.incomplete, options.sizes));
    else
        output.Write(std::string());
    if (output.Failed())
    {
        output.Report(console);
        return kExitIncomplete;
    }
    return count.incomplete ? kExitIncomplete : kExitComplete;
}
