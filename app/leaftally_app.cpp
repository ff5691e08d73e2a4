#include "app/leaftally_app.h"

#include <wx/image.h>
#include <wx/intl.h>

#include "ui/leaftally_frame.h"
#include "ui/window_log.h"

bool MyApp::OnInit()
{
    // wxApp::OnInit() would parse the command line; the program takes
    // nothing from it, so arguments are neither parsed nor answered.
    wxInitAllImageHandlers();
    // wx's own log window, which the frame can silence when the user quits
    // during a count.
    delete wxLog::SetActiveTarget(new WindowLog);

    auto* frame = new leaftallyFrame(_("LEAFTALLY"), wxPoint(50, 50), wxSize(500, 150));
    frame->Show(true);
    SetTopWindow(frame);
    return true;
}
