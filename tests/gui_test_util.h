#pragma once

#include <functional>
#include <string>

#include <wx/eventfilter.h>
#include <wx/string.h>

class leaftallyFrame;
class wxGenericProgressDialog;
class wxWindow;

// A main window made the way the program makes it, destroyed with the test.
class FrameFixture
{
public:
    FrameFixture();
    ~FrameFixture();
    leaftallyFrame* operator->() const { return m_frame; }
    leaftallyFrame* Get() const { return m_frame; }
    // For tests in which the window destroys itself.
    void Forget() { m_frame = nullptr; }

private:
    leaftallyFrame* m_frame;
};

// Chooses a menu command as the user would.
void ChooseMenu(wxWindow* frame, int id);

// The text of the static text control `id` inside `frame`.
std::string LabelText(wxWindow* frame, int id);

// Picks `folder` through File > Open folder, confirming the dialog.
void ChooseFolder(leaftallyFrame* frame, const std::string& folder);

// Enters `text` in the pause dialog and confirms it. Returns whether the
// notice about a wrong entry was shown.
bool EnterPause(leaftallyFrame* frame, const wxString& text);

// While it lives, runs `action` once with the run's progress dialog as soon
// as it shows the first file of the run of `frame`, from the events that the
// run processes.
class ProgressWatcher : public wxEventFilter
{
public:
    ProgressWatcher(leaftallyFrame* frame, std::function<void(wxGenericProgressDialog*)> action);
    ~ProgressWatcher() override;
    ProgressWatcher(const ProgressWatcher&) = delete;
    ProgressWatcher& operator=(const ProgressWatcher&) = delete;

    bool Fired() const { return m_fired; }
    int FilterEvent(wxEvent& event) override;

private:
    leaftallyFrame* m_frame;
    std::function<void(wxGenericProgressDialog*)> m_action;
    bool m_fired = false;
};

// Presses the Cancel button of a progress dialog.
void PressCancel(wxGenericProgressDialog* dialog);

// Lets wx run its idle processing, which deletes destroyed windows.
void ProcessIdle();
