#pragma once

#include <wx/log.h>

// wx's log window as the program uses it: what wx and the count log is
// collected and shown when the program is next idle, normally after the
// command that logged it.
class WindowLog : public wxLogGui
{
public:
    // Forgets the messages not shown yet.
    void DropPending() { Clear(); }
};

// Forgets what the active log target has not shown yet, if it is a
// WindowLog. A user who closes the window during a count has quit: the
// messages of that count would otherwise come up in a log window of their
// own, which keeps the program running until someone dismisses it.
void DropPendingLogMessages();
