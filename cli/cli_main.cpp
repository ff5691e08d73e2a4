// leaftally-cli: the window's count for scripts, servers and spreadsheets.
#include <cerrno>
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

// The report's output, written part by part. The first failure is kept: a
// reader that went away (EPIPE) ends the count quietly, anything else is
// named once.
class ReportOutput
{
public:
    bool Write(const std::string& text)
    {
        if (m_error != 0)
            return false;
        errno = 0;
        if (WriteAll(text))
            return true;
        m_error = errno != 0 ? errno : EIO;
        return false;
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

    // CSV rows go out as they are counted; the lines need the totals, and
    // the JSON document has them before its files, so both wait for the end.
    ReportOutput output;
    FileSink sink;
    if (options.format == OutputFormat::Csv)
    {
        output.Write(CsvHeader(options.exact, options.sizes));
        sink = [&output, &options](const FileResult& file)
        { return output.Write(CsvRow(file, options.exact, options.sizes)); };
    }
    else if (options.format == OutputFormat::Lines)
    {
        sink = [](const FileResult&) { return true; };
    }

    const CliCount count =
        output.Failed() ? CliCount{}
                        : CountTree(options.folder, options.jobs,
                                    PageCounterFor(options.exact, options.sizes), console, sink);
    ShowProgressLine(false);

    if (options.format == OutputFormat::Lines)
        output.Write(ReportLines(count, options.sizes));
    else if (options.format == OutputFormat::Json)
        output.Write(ReportJson(options.folder, count, options.exact, options.sizes));
    if (output.Failed())
    {
        output.Report(console);
        return kExitIncomplete;
    }
    return count.incomplete ? kExitIncomplete : kExitComplete;
}
