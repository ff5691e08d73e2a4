#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include <wx/string.h>

// The command line's stderr: the problems met during a count, each path
// named once, and an optional progress line rewritten in place. Every
// function may be called from any thread.
class Console
{
public:
    explicit Console(bool showProgress);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Names `path` on stderr with what went wrong, the first time only.
    // Returns whether it was new.
    bool Problem(const wxString& path, const wxString& reason);
    // Says something that concerns no single path.
    void Message(const wxString& text);

    // Where the page counting stands: files done of `total`, pages so far
    // and the file at hand. Drawn at most ten times a second unless `now`.
    void Progress(std::uint32_t done, std::uint32_t total, std::uint64_t pages,
                  const wxString& path, bool now = false);
    // From now on the progress line shows no total: a count that reads its
    // paths as they come has none to show.
    void ShowNoTotal() { m_noTotal = true; }
    // Takes the progress line away for good.
    void ClearProgress();

    bool ShowsProgress() const { return m_showProgress; }

private:
    void EraseLineLocked();

    std::mutex m_mutex;
    bool m_showProgress;
    bool m_lineShown = false;
    bool m_noTotal = false;
    std::string m_line; // what the progress line last showed
    std::chrono::steady_clock::time_point m_lastDrawn{};
    std::set<wxString> m_named;
};
