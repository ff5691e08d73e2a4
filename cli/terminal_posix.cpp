#include "cli/terminal.h"

#include <langinfo.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/fontmap.h>
#include <wx/intl.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include "count/folder_listing.h"
#include "files/read_only_file.h"

namespace
{
constexpr char kEraseLine[] = "\r\033[K";

volatile sig_atomic_t g_progressShown = 0;
int g_interruptExitCode = 130;

// Only async-signal-safe calls. Ctrl-C ends with the code asked for, the
// others with 128 and their number, as a shell reports a program they end.
extern "C" void OnInterrupt(int signal)
{
    if (g_progressShown)
        (void)!::write(STDERR_FILENO, kEraseLine, sizeof kEraseLine - 1);
    ::_exit(signal == SIGINT ? g_interruptExitCode : 128 + signal);
}
} // namespace

void SetUpFileNames()
{
    std::setlocale(LC_ALL, "");

    // G_FILENAME_ENCODING exists to name the encoding of file names; its
    // first entry counts, "@locale" meaning the locale's.
    wxString encoding;
    wxGetEnv("G_FILENAME_ENCODING", &encoding);
    encoding = encoding.BeforeFirst(',');
    if (encoding.CmpNoCase("@locale") == 0)
        encoding.clear();
    encoding.MakeUpper();

    if (encoding.empty())
    {
        // A locale other than plain ASCII names the encoding; else UTF-8.
        encoding = wxLocale::GetSystemEncodingName().Upper();
        if (!encoding.empty() &&
            wxFontMapperBase::GetEncodingFromName(encoding) == wxFONTENCODING_DEFAULT)
            encoding.clear();
        if (encoding.empty())
            encoding = "UTF-8";
    }

    // Lives as long as the program: wx keeps a pointer to it.
    static wxConvBrokenFileNames conversion(encoding);
    wxConvFileName = &conversion;
}

std::vector<wxString> CommandLineArguments(int argc, char** argv)
{
    std::vector<wxString> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i], *wxConvFileName);
    return arguments;
}

void SetBinaryOutput()
{
    // POSIX streams never translate line ends.
}

bool ErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

bool TerminalIsUtf8()
{
    // The locale was set up by SetUpFileNames().
    const std::string codeset = ::nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "ANSI_X3.4-1968";
}

std::size_t TerminalColumns()
{
    struct winsize size;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void WriteError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void EraseProgressLine()
{
    WriteError(kEraseLine);
}

void CatchInterrupts(int exitCode)
{
    g_interruptExitCode = exitCode;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void ShowProgressLine(bool shown)
{
    g_progressShown = shown;
}

void IgnoreClosedPipes()
{
    ::signal(SIGPIPE, SIG_IGN);
}

void KeepOwnDescriptorTable()
{
#ifdef __linux__
    // Should it fail, the table stays shared, which costs only time.
    (void)::unshare(CLONE_FILES);
#endif
}
