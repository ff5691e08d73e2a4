// leaftally-cli: the window's count for scripts, servers and spreadsheets.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "cli/file_names.h"
#include "cli/page_counters.h"
#include "cli/report.h"

namespace
{
enum ExitCode
{
    kExitComplete = 0,
    kExitIncomplete = 1,
    kExitUsage = 2,
    kExitInterrupted = 130,
};

volatile sig_atomic_t g_progressShown = 0;

// Ctrl-C ends the count at once, whatever a worker is reading: nothing is
// left to save, and no totals are printed. Only async-signal-safe calls.
extern "C" void OnInterrupt(int)
{
    if (g_progressShown)
    {
        const char erase[] = "\r\033[K";
        (void)!::write(STDERR_FILENO, erase, sizeof erase - 1);
    }
    ::_exit(kExitInterrupted);
}

void CatchInterrupts()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

// Why `folder` cannot be counted, or an empty string when it can.
std::string FolderProblem(const wxString& folder)
{
    const wxCharBuffer name = folder.fn_str();
    struct stat info;
    if (folder.empty() || ::stat(name, &info) != 0)
        return std::strerror(folder.empty() ? ENOENT : errno);
    if (!S_ISDIR(info.st_mode))
        return std::strerror(ENOTDIR);
    DIR* dir = ::opendir(name);
    if (!dir)
        return std::strerror(errno);
    ::closedir(dir);
    return {};
}

bool WriteAll(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    CatchInterrupts();

    // wx's base library only: no display is needed, and GTK is never started.
    wxInitializer initializer(argc, argv);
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
        return std::fflush(stdout) == 0 ? kExitComplete : kExitIncomplete;
    case ParseOutcome::UsageError:
        return kExitUsage;
    case ParseOutcome::Run:
        break;
    }

    if (const std::string problem = FolderProblem(options.folder); !problem.empty())
    {
        std::fprintf(stderr, "leaftally-cli: cannot count '%s': %s\n",
                     PathBytes(options.folder).c_str(), problem.c_str());
        return kExitUsage;
    }

    const bool progress = options.progress == ProgressMode::On ||
                          (options.progress == ProgressMode::Auto && ::isatty(STDERR_FILENO));
    Console console(progress);
    g_progressShown = progress;

    const CliCount count =
        CountTree(options.folder, options.jobs, PageCounterFor(options.exact), console);
    g_progressShown = 0;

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
        console.Message(wxString::Format("cannot write the report: %s", std::strerror(errno)));
        return kExitIncomplete;
    }
    return count.incomplete ? kExitIncomplete : kExitComplete;
}
