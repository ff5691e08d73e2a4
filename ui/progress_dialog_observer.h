#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include <wx/stopwatch.h>
#include <wx/string.h>

#include "count/count_observer.h"

class wxGenericProgressDialog;
class wxWindow;

// Shows a count run in the window: each matching file in the run's progress
// dialog, whose Cancel button cancels the pass, and the files that could not
// be read in wx's log. A stop requested by the window (when it is closed)
// ends the run at the next file or within a pause.
//
// The dialog is refreshed at most every kRefreshMs: a refresh repaints it
// and makes X round trips, which would cost more than counting a small file.
// Every file is still reported here, so the figures of the next refresh are
// exact; the first file, the last one the first pass announced and the last
// one reported are always shown.
class ProgressDialogObserver : public CountObserver
{
public:
    // The longest time between two refreshes of the dialog while matching
    // files are counted; the dialog takes its input (Cancel) at each one.
    static constexpr long kRefreshMs = 40;

    // `window` (not owned, may be null) is the main window: its menus are
    // out of reach while the run waits out a pause, but its close request
    // gets through.
    explicit ProgressDialogObserver(wxWindow* window = nullptr) : m_window(window) {}

    // The dialog of the page-counting pass, not owned; null reports nothing.
    void SetDialog(wxGenericProgressDialog* dialog);
    // What the window does between the passes: show the first pass's
    // figures and set up the dialog.
    void SetFirstPassHandler(std::function<void(const wxDirTraverserCounter&)> handler)
    {
        m_onFirstPass = std::move(handler);
    }
    // Takes every file that the page-counting pass counts, in the walk's
    // order.
    void SetCountedHandler(std::function<void(const CountedFile&)> handler)
    {
        m_onCounted = std::move(handler);
    }
    // Ends the run at the next file, or within the pause being waited out.
    void RequestStop() { m_stopRequested = true; }
    bool StopWasRequested() const { return m_stopRequested; }

    // Shows the last file reported if the dialog has not shown it yet; the
    // run calls this when its page-counting pass has ended.
    void ShowLastReported();

    void OnFirstPassEnded(const wxDirTraverserCounter& counter) override;
    void OnRunEnded() override { ShowLastReported(); }
    bool OnProgress(const CountProgress& progress) override;
    void OnCounted(const CountedFile& file) override;
    void OnUnreadable(const wxString& path, int error) override;
    void OnChanged(const wxString& path) override;
    // A closed window, or the dialog's Cancel (also when pressed during a
    // pause, when no progress is being reported).
    bool StopRequested() const override;
    // Waits the whole time in one call, handling the dialog's events and
    // the window's close request but no other input; the dialog's elapsed
    // and remaining times go on running.
    void WaitDuringPause(long remainingMs) override;

private:
    struct Reported
    {
        std::uint32_t filesDone;
        std::uint32_t expected;
        std::uint64_t pagesSoFar;
        wxString path;
    };

    bool Refresh(const Reported& reported);
    // Redraws the dialog's times while nothing new is reported.
    void TickClock();
    // The file's name as the dialog shows it: line breaks as a visible
    // symbol, shortened in the middle to the dialog's width.
    wxString DisplayName(const wxString& path) const;

    wxWindow* m_window;
    wxGenericProgressDialog* m_dialog = nullptr;
    std::function<void(const wxDirTraverserCounter&)> m_onFirstPass;
    std::function<void(const CountedFile&)> m_onCounted;
    bool m_stopRequested = false;
    // Files counted since the dialog was set.
    std::uint32_t m_countedInPass = 0;
    // What was last reported but not shown yet.
    std::optional<Reported> m_pending;
    // Time since the dialog was last refreshed; not running before the first.
    wxStopWatch m_sinceRefresh;
    bool m_refreshed = false;
    // Every path is logged once per run, though both passes meet it.
    std::set<wxString> m_logged;
};
