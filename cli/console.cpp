#include "cli/console.h"

#include <cstdio>

#include "cli/cli_texts.h"
#include "cli/terminal.h"
#include "count/report_rows.h"
#include "count/result_lines.h"
#include "count/utf8_text.h"

namespace
{
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// A name or reason as the terminal may be shown it: no control character,
// escape sequence or reordering of the line comes through.
std::string Shown(const std::string& bytes)
{
    return TerminalSafe(bytes, TerminalIsUtf8());
}

// Cuts `text` to `columns` characters (UTF-8 aware enough for a status line:
// continuation bytes are not counted and never split from their lead).
std::string FitColumns(const std::string& text, std::size_t columns)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (count == columns)
            return text.substr(0, i);
        ++count;
    }
    return text;
}
} // namespace

Console::Console(bool showProgress) : m_showProgress(showProgress) {}

Console::~Console()
{
    ClearProgress();
}

void Console::EraseLineLocked()
{
    if (m_lineShown)
    {
        EraseProgressLine();
        m_lineShown = false;
    }
}

bool Console::Problem(const wxString& path, const wxString& reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_named.insert(path).second)
        return false;
    EraseLineLocked();
    WriteError(std::string(kCliName) + ": " + Shown(PathBytes(path)) + ": " +
               Shown(reason.utf8_string()) + "\n");
    return true;
}

void Console::Message(const wxString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    EraseLineLocked();
    WriteError(std::string(kCliName) + ": " + Shown(text.utf8_string()) + "\n");
}

void Console::Progress(std::uint32_t done, std::uint32_t total, std::uint64_t pages,
                       const wxString& path, bool now)
{
    if (!m_showProgress)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto time = std::chrono::steady_clock::now();
    if (!now && m_lineShown && time - m_lastDrawn < kRedrawInterval)
        return;
    m_lastDrawn = time;

    // What the window's progress dialog says, on one line.
    const wxString figures =
        m_noTotal
            ? wxString::Format("( %lu ) : %llu pages counted  ", static_cast<unsigned long>(done),
                               static_cast<unsigned long long>(pages))
            : wxString::Format("( %lu / %lu ) : %llu pages counted  ",
                               static_cast<unsigned long>(done), static_cast<unsigned long>(total),
                               static_cast<unsigned long long>(pages));
    const std::string line = std::string(figures.utf8_str()) + Shown(PathBytes(ShownName(path)));
    // One column short of the width, so the terminal never wraps the line.
    const std::size_t columns = TerminalColumns();
    m_line = FitColumns(line, columns > 1 ? columns - 1 : columns);
    if (m_lineShown)
        EraseProgressLine();
    WriteError(m_line);
    m_lineShown = true;
}

void Console::ClearProgress()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    EraseLineLocked();
    m_showProgress = false;
}
