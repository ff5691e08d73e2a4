#include "cli/terminal.h"

#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

#include "count/folder_listing.h"
#include "count/utf8_text.h"
#include "files/read_only_file.h"
#include "files/windows_path.h"

namespace
{
constexpr char kEraseLine[] = "\r\033[K";

volatile LONG g_progressShown = 0;
int g_interruptExitCode = 130;

HANDLE ErrorHandle()
{
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

// A console line of blanks between two carriage returns: consoles that do
// not take escape sequences still end up with an empty line.
std::wstring BlankLine()
{
    const std::size_t columns = TerminalColumns();
    return L"\r" + std::wstring(columns > 1 ? columns - 1 : 0, L' ') + L"\r";
}

void WriteConsoleText(HANDLE console, const std::wstring& text)
{
    DWORD written = 0;
    ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

BOOL WINAPI OnConsoleControl(DWORD event)
{
    // As the POSIX build ends on SIGINT, SIGHUP and SIGTERM.
    UINT exitCode = 0;
    switch (event)
    {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        exitCode = static_cast<UINT>(g_interruptExitCode);
        break;
    case CTRL_CLOSE_EVENT:
        exitCode = 129;
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        exitCode = 143;
        break;
    default:
        return FALSE;
    }
    if (g_progressShown)
    {
        const HANDLE error = ErrorHandle();
        if (IsConsole(error))
            WriteConsoleText(error, BlankLine());
    }
    // The handler runs on a thread of its own: the others stop where they
    // are, as _exit() stops them on POSIX systems.
    ::TerminateProcess(::GetCurrentProcess(), exitCode);
    return TRUE;
}

} // namespace

void SetUpFileNames()
{
    // wxString holds the system's UTF-16 names as they are.
}

std::vector<wxString> CommandLineArguments(int argc, char** argv)
{
    std::vector<wxString> arguments;
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
            arguments.emplace_back(wide[i]);
        ::LocalFree(wide);
        return arguments;
    }
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

void SetBinaryOutput()
{
    ::_setmode(::_fileno(stdout), _O_BINARY);
    // A list of names or a report on standard input is read as it is too.
    ::_setmode(::_fileno(stdin), _O_BINARY);
}

bool ErrorIsTerminal()
{
    return IsConsole(ErrorHandle());
}

bool TerminalIsUtf8()
{
    // WriteError() turns UTF-8 into the console's own characters.
    return true;
}

std::size_t TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(ErrorHandle(), &info))
    {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0)
            return static_cast<std::size_t>(columns);
    }
    return 80;
}

void WriteError(const std::string& text)
{
    const HANDLE error = ErrorHandle();
    if (IsConsole(error))
    {
        WriteConsoleText(error, Wide(text));
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void EraseProgressLine()
{
    const HANDLE error = ErrorHandle();
    if (IsConsole(error))
        WriteConsoleText(error, BlankLine());
    else
        WriteError(kEraseLine);
}

void CatchInterrupts(int exitCode)
{
    g_interruptExitCode = exitCode;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void ShowProgressLine(bool shown)
{
    ::InterlockedExchange(&g_progressShown, shown ? 1 : 0);
}

void IgnoreClosedPipes()
{
    // Windows raises no signal: a write to a closed pipe fails with
    // ERROR_NO_DATA, which the C runtime gives as EPIPE.
}

void KeepOwnDescriptorTable()
{
    // Windows keeps one handle table for the whole process.
}
