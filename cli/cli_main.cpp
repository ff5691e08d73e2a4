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
} // namespace

int main(int argc, char** argv)
{
    CatchInterrupts(kExitInterrupted);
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

    const CliCount count =
        CountTree(options.folder, options.jobs, PageCounterFor(options.exact), console);
    ShowProgressLine(false);

    std::string report;
    switch (options.format)
    {
    case OutputFormat::Lines:
        report = ReportLines(count);
        break;
    case OutputFormat::Csv:
        report = ReportCsv(count, options.exact);
        break;
    case OutputFormat::Json:
        report = ReportJson(options.folder, count, options.exact);
        break;
    }
    if (!WriteAll(report))
    {
        // The C library's own error, on every platform.
        console.Message(wxString::Format("cannot write the report: %s", std::strerror(errno)));
        return kExitIncomplete;
    }
    return count.incomplete ? kExitIncomplete : kExitComplete;
}
