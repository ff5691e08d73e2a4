#include "ui/progress_dialog_observer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "count/result_lines.h"

namespace
{
// While a pause is waited out, events are handled this often: a click on
// Cancel or on the window's close button is seen within this time, and the
// windows repaint, while the process sleeps the rest of the time.
constexpr long kPauseSliceMs = 20;

// The dialog's times are redrawn only when it is updated; during a pause it
// is updated this often, with its bar and text as they are.
constexpr long kClockTickMs = 500;

// Stands for a line break in a file name, which would otherwise push the
// name's second half over the progress bar.
const wxString kLineBreakSymbol = wxString::FromUTF8("\xE2\x86\xB5"); // U+21B5

bool BreaksLine(wxUniChar c)
{
    switch (c.GetValue())
    {
    case '\n':
    case '\r':
    case '\v':
    case '\f':
    case 0x85:   // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// The dialog's bar spans the width its texts may take.
wxGauge* FindGauge(wxWindow* dialog)
{
    for (wxWindow* child : dialog->GetChildren())
        if (auto* gauge = wxDynamicCast(child, wxGauge))
            return gauge;
    return nullptr;
}
} // namespace

void ProgressDialogObserver::OnFirstPassEnded(const wxDirTraverserCounter& counter)
{
    if (m_onFirstPass)
        m_onFirstPass(counter);
}

void ProgressDialogObserver::OnCounted(const CountedFile& file)
{
    ++m_countedInPass;
    // Only the page-counting pass knows the pages; the first pass's files
    // come again there.
    if (file.outcome && m_onCounted)
        m_onCounted(file);
}

void ProgressDialogObserver::SetDialog(wxGenericProgressDialog* dialog)
{
    m_dialog = dialog;
    m_countedInPass = 0;
    m_pending.reset();
    m_refreshed = false;
}

bool ProgressDialogObserver::StopRequested() const
{
    return m_stopRequested || (m_dialog && m_dialog->WasCancelled());
}

bool ProgressDialogObserver::OnProgress(const CountProgress& progress)
{
    if (!m_dialog)
        return true;

    Reported reported{progress.filesDone, progress.expected, progress.pagesSoFar, progress.path};
    const bool lastAnnounced = progress.filesDone + std::uint64_t{1} == progress.expected;
    if (!m_refreshed || lastAnnounced || m_sinceRefresh.Time() >= kRefreshMs)
        return Refresh(reported);

    // Cancel can only have been pressed while the dialog handled events,
    // that is at a refresh or during a pause.
    m_pending = std::move(reported);
    return !m_dialog->WasCancelled();
}

void ProgressDialogObserver::ShowLastReported()
{
    if (m_dialog && m_pending && !StopRequested())
        Refresh(*m_pending);
}

bool ProgressDialogObserver::Refresh(const Reported& reported)
{
    m_pending.reset();
    m_refreshed = true;
    m_sinceRefresh.Start();

    // At its maximum the dialog hides itself (wxPD_AUTO_HIDE) and takes its
    // Cancel button away, and past it wx asserts. A tree that gained files
    // since the first pass gets a longer bar instead, so that the value
    // stays below the maximum until the run deletes the dialog.
    const std::uint64_t needed = std::uint64_t{reported.filesDone} + 1;
    const int range = m_dialog->GetRange();
    if (needed > static_cast<std::uint64_t>(std::max(range, 0)) && range < INT_MAX)
        m_dialog->SetRange(static_cast<int>(std::min<std::uint64_t>(needed, INT_MAX)));
    const int value = static_cast<int>(
        std::min<std::uint64_t>(reported.filesDone, static_cast<std::uint64_t>(INT_MAX - 1)));

    const wxString name = DisplayName(reported.path);
    const CountProgress shown{reported.filesDone, reported.expected, reported.pagesSoFar, name};
    // The dialog's label takes '&' as a mnemonic marker.
    const wxString message = wxControl::EscapeMnemonics(FormatProgressMessage(shown));
    const bool goOn = m_dialog->Update(std::min(value, m_dialog->GetRange() - 1), message, nullptr);
    // The dialog takes its own events at an update, but events queued for
    // the windows (the main window's close request) wait for a main loop
    // that does not run until the count ends: handle them here, so that closing the
    // window stops the run at the next file, pause or no pause.
    if (m_window && wxTheApp && wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
    return goOn;
}

wxString ProgressDialogObserver::DisplayName(const wxString& path) const
{
    wxString name;
    for (wxUniChar c : ShownName(path))
    {
        if (BreaksLine(c))
            name += kLineBreakSymbol;
        else
            name += c;
    }

    // Unshortened, a long name would widen the dialog past the screen and
    // take its Cancel button with it.
    const wxGauge* gauge = FindGauge(m_dialog);
    const int width = gauge ? gauge->GetSize().x : 0;
    if (width <= 0)
        return name;
    wxClientDC dc(m_dialog);
    dc.SetFont(m_dialog->GetFont());
    return wxControl::Ellipsize(name, dc, wxELLIPSIZE_MIDDLE, width, wxELLIPSIZE_FLAGS_NONE);
}

void ProgressDialogObserver::TickClock()
{
    // The dialog redraws its times only at an update to a value above 0; the
    // bar then shows the files counted so far, short of the maximum, where
    // the dialog would hide itself. Before the first file is counted, or
    // with no room on the bar, a pulse redraws the elapsed time instead.
    const int range = m_dialog->GetRange();
    const std::uint64_t counted = m_countedInPass;
    const int value = range > 0 ? static_cast<int>(std::min<std::uint64_t>(
                                      counted, static_cast<std::uint64_t>(range - 1)))
                                : 0;
    if (value > 0)
        m_dialog->Update(value, wxEmptyString, nullptr);
    else
        m_dialog->Pulse(wxEmptyString, nullptr);
}

void ProgressDialogObserver::OnUnreadable(const wxString& path, int error)
{
    if (!m_logged.insert(path).second)
        return;
    errno = error;
    wxLogSysError(_("can't open file '%s'"), path);
}

void ProgressDialogObserver::OnChanged(const wxString& path)
{
    wxLogWarning(_("file '%s' changed while it was counted"), path);
}

void ProgressDialogObserver::WaitDuringPause(long remainingMs)
{
    // Input goes only to the dialog and to the main window, whose menus are
    // disabled instead: disabling the window itself would also throw away a
    // click on its close button. Set up once for the whole wait, since each
    // change of a window's state costs round trips to the X server.
    wxWindowDisabler disabler(m_dialog, m_window);
    wxFrame* frame = wxDynamicCast(m_window, wxFrame);
    wxMenuBar* menus = frame ? frame->GetMenuBar() : nullptr;
    const bool disableMenus = menus && menus->IsEnabled();
    if (disableMenus)
        menus->Enable(false);

    wxStopWatch watch;
    long lastTick = 0;
    for (long elapsed = 0; elapsed < remainingMs && !StopRequested(); elapsed = watch.Time())
    {
        if (m_dialog && elapsed - lastTick >= kClockTickMs)
        {
            lastTick = elapsed;
            if (m_pending)
                Refresh(*m_pending);
            else
                TickClock();
        }
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->Yield(true);
        if (StopRequested())
            break;
        wxMilliSleep(static_cast<unsigned long>(std::min(kPauseSliceMs, remainingMs - elapsed)));
    }

    if (disableMenus)
        menus->Enable(true);
}
