// The count run under its progress dialog: result lines, progress messages,
// Cancel, and what the window allows while a run is going on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/progdlg.h>

#include "count/dir_traverser_counter.h"
#include "count/tree_walk.h"
#include "tests/gui_test_util.h"
#include "tests/process_runner.h"
#include "tests/temp_tree.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"
#include "ui/progress_dialog_observer.h"

namespace
{
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";
const std::string kFiveSlides = LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt";

// A progress dialog that remembers every update it was given.
class RecordingProgressDialog : public wxProgressDialog
{
public:
    explicit RecordingProgressDialog(int maximum)
        : wxProgressDialog("Page counting in progress", "Initiating count cycle", maximum, nullptr,
                           wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME |
                               wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME)
    {
    }

    bool Update(int value, const wxString& message, bool* skip) override
    {
        values.push_back(value);
        messages.push_back(message.utf8_string());
        return wxProgressDialog::Update(value, message, skip);
    }

    std::vector<int> values;
    std::vector<std::string> messages;
};

// Runs the page-counting pass over `tree` as the run does, reporting in
// `dialog`, with `expected` files announced by the first pass.
void CountPagesUnder(const TempTree& tree, wxProgressDialog& dialog, std::uint32_t expected,
                     wxDirTraverserCounter& counter)
{
    ProgressDialogObserver observer;
    observer.SetDialog(&dialog);
    PassSettings settings;
    settings.countPages = true;
    settings.expected = expected;
    const wxString root = wxString::FromUTF8(tree.Root());
    counter.BeginPass(root, settings, &observer);
    wxDir dir;
    WalkTree(dir, root, counter);
}

std::string AllLine(leaftallyFrame* frame)
{
    return LabelText(frame, ID_ALL_RESULT);
}
} // namespace

TEST(CountRun, ShowsFilesAndKilobytesFirstThenPages)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("sub/b.pdf", kTenPages);
    tree.AddCopyOf("deck.ppt", kFiveSlides);
    tree.AddFileOfSize("notes.txt", 4096);

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());

    std::vector<std::string> interim;
    ProgressWatcher watcher(frame.Get(),
                            [&](wxProgressDialog* dialog)
                            {
                                EXPECT_EQ(dialog->GetTitle(), "Page counting in progress");
                                EXPECT_EQ(dialog->GetRange(), 3);
                                for (int id : {ID_PPT_RESULT, ID_PDF_RESULT, ID_ALL_RESULT})
                                    interim.push_back(LabelText(frame.Get(), id));
                            });
    ChooseMenu(frame.Get(), idMenuCalculate);

    const auto kb = [](const std::string& path)
    { return std::to_string(wxFileName::GetSize(path).GetValue() / 1024); };
    const std::string pdfKb = std::to_string(2 * std::stoul(kb(kTenPages)));
    const std::string pptKb = kb(kFiveSlides);
    const std::string allKb = std::to_string(std::stoul(pdfKb) + std::stoul(pptKb));

    ASSERT_EQ(interim.size(), 3u);
    EXPECT_EQ(interim[0], "  PPT files : 1 files / 0 pages / " + pptKb + " kb  ");
    EXPECT_EQ(interim[1], "  PDF files : 2 files / 0 pages / " + pdfKb + " kb  ");
    EXPECT_EQ(interim[2], "  All files : 3 files / 0 pages / " + allKb + " kb  ");

    EXPECT_EQ(LabelText(frame.Get(), ID_PPT_RESULT),
              "  PPT files : 1 files / 5 pages / " + pptKb + " kb  ");
    EXPECT_EQ(LabelText(frame.Get(), ID_PDF_RESULT),
              "  PDF files : 2 files / 20 pages / " + pdfKb + " kb  ");
    EXPECT_EQ(AllLine(frame.Get()), "  All files : 3 files / 25 pages / " + allKb + " kb  ");
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);

    // A second run over the same tree shows the same lines.
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_EQ(AllLine(frame.Get()), "  All files : 3 files / 25 pages / " + allKb + " kb  ");
}

TEST(CountRun, ReportsEachMatchingFileBeforeCountingIt)
{
    TempTree tree;
    tree.AddCopyOf("one.pdf", kTenPages);
    tree.AddCopyOf("sub/two.pdf", kTenPages);
    tree.AddCopyOf("three.PDF", kTenPages);
    tree.AddFileOfSize("other.txt", 10);

    RecordingProgressDialog dialog(3);
    wxDirTraverserCounter counter;
    CountPagesUnder(tree, dialog, 3, counter);

    // Files are listed in the file system's order, so only the names'
    // order is open; the counts before each file are not.
    ASSERT_EQ(dialog.messages.size(), 3u);
    const char* firstLines[] = {"Analyzing ( 0 / 3 ) : 0 pages counted\n",
                                "Analyzing ( 1 / 3 ) : 10 pages counted\n",
                                "Analyzing ( 2 / 3 ) : 20 pages counted\n"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const std::string& message = dialog.messages[i];
        ASSERT_EQ(message.rfind(firstLines[i], 0), 0u) << message;
        names.push_back(message.substr(std::string(firstLines[i]).size()));
        EXPECT_EQ(dialog.values[i], static_cast<int>(i)); // never reaches the maximum
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.pdf", "three.PDF", "two.pdf"}));
    EXPECT_EQ(counter.m_pages, 30u);
}

TEST(CountRun, KeepsTheProgressWithinAMaximumTheTreeOutgrew)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.ppt"})
        tree.AddFileOfSize(name, 100);

    for (int maximum : {0, 1})
    {
        RecordingProgressDialog dialog(maximum);
        wxDirTraverserCounter counter;
        CountPagesUnder(tree, dialog, static_cast<std::uint32_t>(maximum), counter);

        // Every file still counts; no value passes the maximum (wx would assert).
        EXPECT_EQ(counter.m_files, 4u);
        ASSERT_EQ(dialog.values.size(), 4u);
        for (int value : dialog.values)
            EXPECT_LE(value, maximum);
    }
}

TEST(CountRun, TreeWithoutMatchesStillShowsTheDialogAndZeros)
{
    TempTree tree;
    tree.AddFileOfSize("notes.txt", 5000);
    tree.AddFileOfSize("deck.pptx", 5000);

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_EQ(AllLine(frame.Get()), "  All files : 0 files / 0 pages / 0 kb  ");
}

TEST(CountRun, CountsNothingWithoutAFolderOrForAMissingOne)
{
    FrameFixture frame;
    ChooseMenu(frame.Get(), idMenuCalculate); // no folder chosen yet
    EXPECT_EQ(LabelText(frame.Get(), ID_PPT_RESULT), "  PPT files : 0 files / 0 pages / 0 kb  ");
    EXPECT_EQ(LabelText(frame.Get(), ID_PDF_RESULT), "  PDF files : 0 files / 0 pages / 0 kb  ");
    EXPECT_EQ(AllLine(frame.Get()), "  All files : 0 files / 0 pages / 0 kb  ");

    ChooseFolder(frame.Get(), "/nonexistent/leaftally/folder");
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_EQ(AllLine(frame.Get()), "  All files : 0 files / 0 pages / 0 kb  ");
}

TEST(CountRun, CancelAtTheFirstFileLeavesZeros)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("sub/b.ppt", kFiveSlides);
    tree.AddCopyOf("sub/deeper/c.pdf", kTenPages);

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    ProgressWatcher watcher(frame.Get(), [](wxProgressDialog* dialog) { PressCancel(dialog); });
    ChooseMenu(frame.Get(), idMenuCalculate);

    // The interim lines had shown three files; the cancelled pass counted none.
    EXPECT_EQ(LabelText(frame.Get(), ID_PPT_RESULT), "  PPT files : 0 files / 0 pages / 0 kb  ");
    EXPECT_EQ(LabelText(frame.Get(), ID_PDF_RESULT), "  PDF files : 0 files / 0 pages / 0 kb  ");
    EXPECT_EQ(AllLine(frame.Get()), "  All files : 0 files / 0 pages / 0 kb  ");
    EXPECT_EQ(frame->GetProgressDialog(), nullptr);
    EXPECT_FALSE(frame->IsCounting());
}

TEST(CountRun, CalculateDuringARunIsIgnored)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("b.pdf", kTenPages);

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    bool checked = false;
    ProgressWatcher watcher(frame.Get(),
                            [&](wxProgressDialog* dialog)
                            {
                                EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(idMenuCalculate));
                                ChooseMenu(frame.Get(), idMenuCalculate);
                                EXPECT_EQ(frame->GetProgressDialog(),
                                          dialog); // still the first run's dialog
                                int dialogs = 0;
                                for (wxWindow* window : wxTopLevelWindows)
                                    dialogs += wxDynamicCast(window, wxProgressDialog) != nullptr;
                                EXPECT_EQ(dialogs, 1);
                                checked = true;
                            });
    ChooseMenu(frame.Get(), idMenuCalculate);

    EXPECT_TRUE(checked);
    EXPECT_EQ(AllLine(frame.Get()).rfind("  All files : 2 files / 20 pages / ", 0), 0u);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(idMenuCalculate));
}

TEST(CountRun, ClosingTheWindowStopsTheRunAndDestroysItAfterwards)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        tree.AddCopyOf(name, kTenPages);

    FrameFixture frame;
    leaftallyFrame* window = frame.Get();
    ChooseFolder(window, tree.Root());
    ASSERT_FALSE(EnterPause(window, "200"));
    ProgressWatcher watcher(window, [window](wxProgressDialog*) { window->Close(true); });
    ChooseMenu(window, idMenuCalculate);

    // The run counted the file at hand and stopped before the next one; the
    // window still exists until idle time, and only then goes.
    EXPECT_EQ(AllLine(window).rfind("  All files : 1 files / 10 pages / ", 0), 0u)
        << AllLine(window);
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(window));
    frame.Forget();
    ProcessIdle();
}

TEST(CountRun, CommandLinePrintsTheWindowsLines)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("caf\xe9/b.pdf", kTenPages); // a folder name that is not UTF-8
    tree.AddCopyOf("deck-\xff.ppt", kFiveSlides);
    tree.AddFileOfSize("other.txt", 5000);
    tree.AddFileOfSize("small.PDF", 1536);

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    const std::string window = LabelText(frame.Get(), ID_PPT_RESULT) + "\n" +
                               LabelText(frame.Get(), ID_PDF_RESULT) + "\n" + AllLine(frame.Get()) +
                               "\n";
    EXPECT_NE(window.find("All files : 4 files / 25 pages"), std::string::npos) << window;

    const ProcessResult cli = RunProcess({LEAFTALLY_CLI_PATH, tree.Root()});
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(cli.out, window);
}
