// Entry point of the test binaries that need no display: wx's base library is
// initialised once, and any wx assertion fails the running test instead of
// going unnoticed.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

#include "tests/wx_assert_guard.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    wxInitializer initializer;
    if (!initializer.IsOk())
    {
        fprintf(stderr, "wxWidgets could not be initialised\n");
        return 1;
    }
    InstallFailingAssertHandler();
    // Failed opens are expected in some tests; keep the messages on stderr.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    return RUN_ALL_TESTS();
}
