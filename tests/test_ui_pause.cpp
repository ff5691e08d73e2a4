// The pause setting: what the entry dialog accepts, the check mark, and that
// a count waits out the pause.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include "tests/gui_test_util.h"
#include "tests/temp_tree.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

// Feeds entries to the pause dialog and checks the stored milliseconds together with the menu's
// check mark, then times a real count over a small tree. EnterPause tells whether a notice
// followed the entry. A refused entry and a cancel both end with no pause at all.
TEST(PauseSetting, AcceptsWholeNumbersFromZeroTo120000)
{
    const struct
    {
        const char* entry;
        long pauseMs;
        bool notice;
    } cases[] = {
        {"1000", 1000, false},
        {"0", 0, false},
        {"120000", 120000, false},
        {"120001", 0, true},
        {"-5", 0, true},
        {"abc", 0, true},
        {"10ms", 0, true},
        {"10 ", 0, true},
        {"1e3", 0, true},
        {"0x10", 0, true},
        {"", 0, true},
        {" 500", 500, false},
        {"+500", 500, false},
        {"99999999999", 0, true},
        {"1", 1, false},
    };

    FrameFixture frame;
    for (const auto& c : cases)
    {
        // Start each case from a pause in force, so that turning it off shows.
        ASSERT_FALSE(EnterPause(frame.Get(), "777"));
        ASSERT_EQ(frame->GetPauseMs(), 777);

        // A refused entry does not fall back to the earlier 777: "120001" brings the notice, a
        // pause of 0 and a cleared check mark.
        EXPECT_EQ(EnterPause(frame.Get(), c.entry), c.notice) << '"' << c.entry << '"';
        EXPECT_EQ(frame->GetPauseMs(), c.pauseMs) << '"' << c.entry << '"';
        EXPECT_EQ(frame->GetMenuBar()->IsChecked(idMenuPause), c.pauseMs > 0)
            << '"' << c.entry << '"';
    }
}

TEST(PauseSetting, CancelTurnsThePauseOff)
{
    FrameFixture frame;
    ASSERT_FALSE(EnterPause(frame.Get(), "2500"));
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(idMenuPause));

    // Choosing the checked item opens the dialog again; cancelling it drops the 2500 in force.
    wxTEST_DIALOG(ChooseMenu(frame.Get(), idMenuPause),
                  wxExpectDismissableModal<wxTextEntryDialog>(wxID_CANCEL));
    EXPECT_EQ(frame->GetPauseMs(), 0);
    EXPECT_FALSE(frame->GetMenuBar()->IsChecked(idMenuPause));
}

TEST(PauseSetting, ACountWaitsAfterEveryVisitedFile)
{
    TempTree tree;
    tree.AddFileOfSize("a.pdf", 10);
    tree.AddFileOfSize("b.ppt", 10);
    tree.AddFileOfSize("c.txt", 10); // files that do not match wait too
    tree.AddFileOfSize("sub/d.doc", 10);

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    ASSERT_FALSE(EnterPause(frame.Get(), "50"));

    wxStopWatch watch;
    ChooseMenu(frame.Get(), idMenuCalculate);
    // Four files at 50 ms make at least 200 ms. There is no upper bound, as a busy machine may
    // take longer.
    EXPECT_GE(watch.Time(), 4 * 50);
    // Only a.pdf and b.ppt are counted, and their 20 bytes together show as 0 kb.
    EXPECT_EQ(LabelText(frame.Get(), ID_ALL_RESULT), "  All files : 2 files / 0 pages / 0 kb  ");
}
