// leaftally-cli: the window's count for scripts, servers and spreadsheets.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "cli/byte_input.h"
#include "cli/cli_count.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/report.h"
#include "cli/report_sum.h"
#include "cli/terminal.h"
#include "count/folder_listing.h"
#include "count/page_counters.h"
#include "count/report_rows.h"
#include "count/utf8_text.h"
#include "files/read_only_file.h"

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

// Why `path`, given among several, cannot be counted at all; empty when it
// can (a folder that lists, a file that may be read, matching or not).
std::string PathProblem(const wxString& path)
{
    int error = 0;
    switch (TypeOfPath(path, error))
    {
    case EntryType::Folder:
        error = FolderOpenError(path);
        break;
    case EntryType::RegularFile:
        ReadOnlyFile::MayRead(path, error);
        break;
    case EntryType::OtherFile:
        return "neither a file nor a folder";
    case EntryType::Unknown:
        break;
    }
    return error != 0 ? SystemErrorText(error) : std::string();
}

bool AnyPathReadable(const std::vector<wxString>& paths)
{
    for (const wxString& path : paths)
    {
        if (PathProblem(path).empty())
            return true;
    }
    return false;
}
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

    // One PATH that is a folder is counted as it always was, its reports
    // naming it as the folder. A count that can read none of its PATHs
    // does not start, and prints nothing.
    const bool onePath = options.OnePath() && !options.sum;
    int typeError = 0;
    const bool oneFolder = onePath && TypeOfPath(options.paths[0], typeError) == EntryType::Folder;
    if (!options.sum && !options.filesFromGiven && !AnyPathReadable(options.paths))
    {
        for (const wxString& path : options.paths)
            std::fprintf(stderr, "leaftally-cli: cannot count '%s': %s\n",
                         TerminalSafe(PathBytes(path), TerminalIsUtf8()).c_str(),
                         PathProblem(path).c_str());
        return kExitUsage;
    }
    ByteInput list;
    if (options.filesFromGiven)
    {
        std::string problem;
        if (!list.Open(options.filesFrom, problem))
        {
            std::fprintf(stderr, "leaftally-cli: cannot read the list '%s': %s\n",
                         TerminalSafe(PathBytes(options.filesFrom), TerminalIsUtf8()).c_str(),
                         problem.c_str());
            return kExitUsage;
        }
    }

    const bool progress =
        !options.sum && (options.progress == ProgressMode::On ||
                         (options.progress == ProgressMode::Auto && ErrorIsTerminal()));
    Console console(progress);
    ShowProgressLine(progress);

    // A sum's columns come from its reports: every header is read before
    // anything is written.
    ReportColumns columns;
    // The "counted" column: with --exact, and with any of the newer formats.
    columns.exact = options.ShowsCounted();
    columns.sizes = options.sizes;
    columns.colour = options.colour;
    std::unique_ptr<ReportSum> sum;
    if (options.sum)
    {
        sum = std::make_unique<ReportSum>(options.paths, console, options.formats);
        if (!sum->ReadHeaders(columns))
            return kExitUsage;
    }

    // CSV rows and JSON records go out as they are counted, so memory does
    // not grow with the tree; the lines need the totals, which come last in
    // the JSON document too.
    ReportOutput output;
    FileSink sink;
    bool anyFiles = false;
    if (options.format == OutputFormat::Csv)
    {
        output.Write(CsvHeader(columns.exact, columns.sizes, columns.colour));
        sink = [&output, &columns, &options](const FileResult& file)
        {
            return output.Add(
                [&](std::string& out)
                { AppendCsvRow(out, file, columns.exact, columns.sizes, columns.colour); });
        };
    }
    else if (options.format == OutputFormat::Json)
    {
        if (options.sum)
            output.Write(JsonHeadOfReports(options.paths));
        else if (onePath)
            output.Write(JsonHead(options.paths[0]));
        else
            output.Write(JsonHeadOfPaths(options.paths,
                                         options.filesFromGiven ? &options.filesFrom : nullptr));
        sink = [&output, &columns, &options, &anyFiles](const FileResult& file)
        {
            const bool first = !anyFiles;
            anyFiles = true;
            return output.Add(
                [&](std::string& out) {
                    AppendJsonFile(out, file, columns.exact, first, columns.sizes, columns.colour);
                });
        };
    }
    else if (options.format == OutputFormat::JsonLines)
    {
        sink = [&output, &columns, &options](const FileResult& file)
        {
            return output.Add(
                [&](std::string& out)
                { AppendJsonLine(out, file, columns.exact, columns.sizes, columns.colour); });
        };
    }
    else
    {
        sink = [](const FileResult&) { return true; };
    }

    if (options.format != OutputFormat::Lines)
        output.FlushInBackground();
    CliCount count;
    bool summed = true;
    // Nothing is counted when nothing can be written (and the exit says
    // so).
    if (output.Failed())
    {
        count.incomplete = true;
    }
    else if (sum)
    {
        summed = sum->Add(sink, count);
    }
    else if (oneFolder)
    {
        count = CountTree(options.paths[0], options.jobs,
                          PageCounterFor(options.exact, options.sizes, options.colour), console,
                          sink, options.formats);
    }
    else
    {
        // The PATHs given, then the list's.
        std::size_t given = 0;
        PathList names(list, options.nulSeparated);
        const auto next = [&](wxString& path)
        {
            if (given < options.paths.size())
            {
                path = options.paths[given++];
                return true;
            }
            return options.filesFromGiven && names.Next(path);
        };
        count = CountPaths(next, options.jobs,
                           PageCounterFor(options.exact, options.sizes, options.colour), console,
                           sink, options.formats);
        if (options.filesFromGiven && list.Error() != 0)
        {
            count.incomplete = true;
            console.Message(wxString::Format("cannot read the rest of the list '%s': %s",
                                             options.filesFrom,
                                             wxString::FromUTF8(SystemErrorText(list.Error()))));
        }
    }
    ShowProgressLine(false);
    output.StopFlushing();

    // A sum stopped by a report that is not one writes no totals.
    if (!summed)
        return kExitUsage;
    if (options.format == OutputFormat::Lines)
        output.Write(ReportLines(count, columns.sizes, columns.colour));
    else if (options.format == OutputFormat::Json)
        output.Write(
            JsonTail(count.totals, anyFiles, !count.incomplete, columns.sizes, columns.colour));
    else if (options.format == OutputFormat::JsonLines)
        output.Write(JsonLinesTail(count.totals, !count.incomplete, columns.sizes, columns.colour));
    else
        output.Write(std::string());
    if (output.Failed())
    {
        output.Report(console);
        return kExitIncomplete;
    }
    if (count.nothingReadable)
        return kExitUsage;
    return count.incomplete ? kExitIncomplete : kExitComplete;
}
