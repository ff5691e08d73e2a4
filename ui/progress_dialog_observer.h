#pragma once

#include <set>

#include <wx/string.h>

#include "count/count_observer.h"

class wxProgressDialog;

// Shows a count run in the window: each matching file in the run's progress
// dialog, whose Cancel button cancels the pass, and the files that could not
// be read in wx's log. A stop requested by the window (when it is closed)
// ends the run at the next file or pause slice.
class ProgressDialogObserver : public CountObserver
{
public:
    // The dialog of the page-counting pass, not owned; null reports nothing.
    void SetDialog(wxProgressDialog* dialog) { m_dialog = dialog; }
    void RequestStop() { m_stopRequested = true; }

    bool OnProgress(const CountProgress& progress) override;
    void OnUnreadable(const wxString& path, int error) override;
    bool StopRequested() const override { return m_stopRequested; }
    void WaitDuringPause(long remainingMs) override;

private:
    wxProgressDialog* m_dialog = nullptr;
    bool m_stopRequested = false;
    // Every path is logged once per run, though both passes meet it.
    std::set<wxString> m_logged;
};
