#include "ui/progress_dialog_observer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "count/result_lines.h"

namespace
{
// The pause loop sleeps this long between two yields so that a long pause
// does not keep a core busy; windows still repaint several times a frame.
constexpr long kPauseSliceMs = 5;
} // namespace

bool ProgressDialogObserver::OnProgress(const CountProgress& progress)
{
    if (!m_dialog)
        return true;

    // The dialog refuses values past its maximum, which a tree that gained
    // files since the first pass would reach.
    const int maximum = m_dialog->GetRange();
    const int value = static_cast<int>(std::min<std::uint64_t>(
        progress.filesDone, static_cast<std::uint64_t>(std::max(maximum, 0))));
    return m_dialog->Update(value, FormatProgressMessage(progress), nullptr);
}

void ProgressDialogObserver::OnUnreadable(const wxString& path, int error)
{
    if (!m_logged.insert(path).second)
        return;
    errno = error;
    wxLogSysError(_("can't open file '%s'"), path);
}

void ProgressDialogObserver::WaitDuringPause(long remainingMs)
{
    wxSafeYield(nullptr, true);
    wxMilliSleep(static_cast<unsigned long>(std::min(remainingMs, kPauseSliceMs)));
}
