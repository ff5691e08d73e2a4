// Entry point of the test binary that needs a display (run under a virtual X
// server). It sets up a wx application without running its main loop, keeps
// an event loop active the way a running program has one, and fails the
// running test on any wx assertion.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "tests/wx_assert_guard.h"

namespace
{
class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        fprintf(stderr, "the GUI could not be initialised (is there a display?)\n");
        return 1;
    }
    InstallFailingAssertHandler();
    // Failed opens are expected in some tests; a log window would wait for a
    // click that never comes.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }

    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
