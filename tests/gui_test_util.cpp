#include "tests/gui_test_util.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

namespace
{
class ExpectPauseEntry : public wxExpectModalBase<wxTextEntryDialog>
{
public:
    explicit ExpectPauseEntry(const wxString& text) : m_text(text) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        // Whatever pause is in force, the dialog proposes the same value.
        EXPECT_EQ(dialog->GetValue(), "1000");
        EXPECT_EQ(dialog->GetTitle(), "Pause setting");
        dialog->SetValue(m_text);
        return wxID_OK;
    }

private:
    wxString m_text;
};

// Answers the notice about a wrong entry, if one comes, checks its texts
// and remembers that it came.
class ExpectNotice : public wxExpectModalBase<wxMessageDialog, ExpectNotice>
{
public:
    explicit ExpectNotice(bool* shown) : m_shown(shown) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_shown = true;
        EXPECT_EQ(dialog->GetTitle(), "Notice");
        EXPECT_EQ(dialog->GetMessage(),
                  "Incorrect value entered (should be positive integer less than 120000)");
        EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK),
                  wxOK);
        return wxID_OK;
    }

private:
    bool* m_shown;
};

} // namespace

FrameFixture::FrameFixture()
    : m_frame(new leaftallyFrame("LEAFTALLY", wxPoint(50, 50), wxSize(500, 150)))
{
    m_frame->Show(true);
}

FrameFixture::~FrameFixture()
{
    if (m_frame)
        m_frame->Destroy();
    ProcessIdle();
}

void ChooseMenu(wxWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

std::string LabelText(wxWindow* frame, int id)
{
    auto* label = wxDynamicCast(wxWindow::FindWindowById(id, frame), wxStaticText);
    if (!label)
    {
        ADD_FAILURE() << "no label " << id;
        return {};
    }
    return label->GetLabel().utf8_string();
}

void ChooseFolder(leaftallyFrame* frame, const std::string& folder)
{
    frame->SetChosenFolderSourceForTesting([folder] { return wxString::FromUTF8(folder); });
    wxTEST_DIALOG(ChooseMenu(frame, idMenuOpenFolder),
                  wxExpectDismissableModal<wxDirDialog>(wxID_OK));
}

bool EnterPause(leaftallyFrame* frame, const wxString& text)
{
    bool noticeShown = false;
    wxTEST_DIALOG(ChooseMenu(frame, idMenuPause), ExpectPauseEntry(text),
                  ExpectNotice(&noticeShown).Optional());
    return noticeShown;
}

ProgressWatcher::ProgressWatcher(leaftallyFrame* frame,
                                 std::function<void(wxGenericProgressDialog*)> action)
    : m_frame(frame), m_action(std::move(action))
{
    wxEvtHandler::AddFilter(this);
}

ProgressWatcher::~ProgressWatcher()
{
    wxEvtHandler::RemoveFilter(this);
    EXPECT_TRUE(m_fired) << "the progress dialog never showed";
}

int ProgressWatcher::FilterEvent(wxEvent&)
{
    // Inside a progress update wx handles only the native events of the
    // windows (queued calls wait for the main loop), so the action runs from
    // the first of those that comes once the dialog shows the file at hand:
    // earlier events, of placing the dialog, come before any file.
    wxGenericProgressDialog* dialog = m_frame->GetProgressDialog();
    if (!m_fired && dialog && dialog->GetMessage() != "Initiating count cycle")
    {
        m_fired = true;
        m_action(m_frame->GetProgressDialog());
    }
    return Event_Skip;
}

void PressCancel(wxGenericProgressDialog* dialog)
{
    auto* button = wxDynamicCast(dialog->FindWindow(wxID_CANCEL), wxButton);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void ProcessIdle()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}
