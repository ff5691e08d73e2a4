// The window's report (File > Save report...) and folders dropped onto the
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/testing.h>

#include "count/report_rows.h"
#include "files/byte_spool.h"
#include "tests/gui_test_util.h"
#include "tests/temp_tree.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

#ifdef LEAFTALLY_CLI_PATH
#include "tests/process_runner.h"
#endif

namespace
{
// Both sample files are used as copies inside temporary folders, so a test can rename or nest them
// freely.
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";
const std::string kFiveSlides = LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt";

// Answers the report's save dialog, after checking what it proposes, and
// remembers that it came.
class ExpectSaveDialog : public wxExpectModalBase<wxFileDialog, ExpectSaveDialog>
{
public:
    // `shown` may be null when the caller needs no record. Where given, it must outlive the
    // dialog, since it is written through later.
    ExpectSaveDialog(int answer, bool* shown = nullptr) : m_answer(answer), m_shown(shown) {}

protected:
    // wx declares this hook const, so what it learns leaves through the pointer kept in the
    // object. The checks are EXPECT_ rather than ASSERT_, as GoogleTest's ASSERT_ macros return
    // without a value and this function has to give an answer.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        // Set but never cleared here: the caller starts the flag at false, and it stays false if
        // no dialog comes.
        if (m_shown)
            *m_shown = true;
        EXPECT_TRUE(dialog->HasFdFlag(wxFD_SAVE));
        EXPECT_TRUE(dialog->HasFdFlag(wxFD_OVERWRITE_PROMPT));
        EXPECT_EQ(dialog->GetWildcard(), "CSV files (*.csv)|*.csv");
        EXPECT_EQ(dialog->GetFilename(), "leaftally-report.csv");
        // This becomes the result of ShowModal(). No file name is picked in the dialog, so tests
        // that save supply the path through SetChosenReportSourceForTesting().
        return m_answer;
    }

private:
    int m_answer;
    bool* m_shown;
};

// Answers the notice of a report that could not be saved, keeping its text.
class ExpectSaveFailure : public wxExpectModalBase<wxMessageDialog, ExpectSaveFailure>
{
public:
    // The text is written through this pointer when the notice comes, so the string has to outlive
    // the wxTEST_DIALOG statement.
    explicit ExpectSaveFailure(wxString* message) : m_message(message) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_message = dialog->GetMessage();
        EXPECT_EQ(dialog->GetTitle(), "Notice");
        return wxID_OK;
    }

private:
    wxString* m_message;
};

// File > Save report..., confirming `path` in the save dialog.
[[maybe_unused]] void SaveReport(leaftallyFrame* frame, const std::string& path)
{
    // The path is captured by value, so the function stays valid if the frame keeps it after this
    // call has returned.
    frame->SetChosenReportSourceForTesting([path] { return wxString::FromUTF8(path); });
    // wxTEST_DIALOG fails the test if the save dialog does not come, or if a further one does. A
    // save that ends in a failure notice therefore fails here.
    wxTEST_DIALOG(ChooseMenu(frame, idMenuSaveReport), ExpectSaveDialog(wxID_OK));
}

// Whether File > Save report... is offered, and whether choosing it anyway
// (its shortcut) shows the save dialog, which is then cancelled.
struct SaveOffer
{
    bool enabled;
    bool dialogShown;
};

// Asks in two ways because a disabled menu item does not by itself prove that the command does
// nothing. The answer is a cancel, so asking saves no file and can be repeated between the steps
// of a test.
SaveOffer OfferOfSave(leaftallyFrame* frame)
{
    // The menu state is read before the command runs; dialogShown starts at false and is set by
    // the expectation below.
    SaveOffer offer{frame->GetMenuBar()->IsEnabled(idMenuSaveReport), false};
    // Optional() lets the command pass without a dialog, which is the right outcome when there is
    // no report. The flag then tells the two outcomes apart.
    wxTEST_DIALOG(ChooseMenu(frame, idMenuSaveReport),
                  ExpectSaveDialog(wxID_CANCEL, &offer.dialogShown).Optional());
    EXPECT_EQ(frame->HasReport(), offer.enabled);
    return offer;
}

// Calls the window's drop target directly, as wx would after a real drag, and passes on whether
// the drop was taken.
bool DropOn(leaftallyFrame* frame, const std::vector<std::string>& paths)
{
    // The cast gives null both for a window without a drop target and for one whose target takes
    // something other than files.
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    if (!target)
    {
        ADD_FAILURE() << "the window takes no drops";
        return false;
    }
    wxArrayString names;
    for (const std::string& path : paths)
        names.push_back(wxString::FromUTF8(path));
    return target->OnDropFiles(10, 10, names);
}

// Both sides are read as folders, so a separator at the end of just one of them makes no
// difference.
bool SameFolder(const wxString& actual, const std::string& expected)
{
    return wxFileName::DirName(actual).SameAs(wxFileName::DirName(wxString::FromUTF8(expected)));
}
} // namespace

// The steps share one window and build on each other: what a step expects depends on the folder
// and count left by those before it, so they can't be reordered or run alone.
TEST(SaveReport, IsOfferedOnlyForAFinishedCountOfTheFolderInForce)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("sub/b.ppt", kFiveSlides);
    tree.AddFolder("other");

    FrameFixture frame;
    leaftallyFrame* window = frame.Get();
    // Choosing the counted folder again keeps the report, while another folder withdraws it. The
    // cancelled count comes after a finished one of the same folder, and so shows that the earlier
    // report is not offered in its place.
    const struct
    {
        const char* step;
        std::function<void()> action;
        bool offered;
    } steps[] = {
        {"a new window", [] {}, false},
        {"a folder chosen", [&] { ChooseFolder(window, tree.Root()); }, false},
        {"a count run", [&] { ChooseMenu(window, idMenuCalculate); }, true},
        {"the same folder chosen again", [&] { ChooseFolder(window, tree.Root()); }, true},
        {"another folder chosen", [&] { ChooseFolder(window, tree.PathOf("other")); }, false},
        {"a count of that one", [&] { ChooseMenu(window, idMenuCalculate); }, true},
        {"a folder dropped", [&] { DropOn(window, {tree.PathOf("sub")}); }, false},
        {"a count of that one", [&] { ChooseMenu(window, idMenuCalculate); }, true},
        {"a cancelled count",
         [&]
         {
             // The watcher has to exist before the menu command, which runs the count and returns
             // when it is over. Its callback acts while the progress dialog is up.
             ProgressWatcher watcher(window,
                                     [](wxGenericProgressDialog* dialog) { PressCancel(dialog); });
             ChooseMenu(window, idMenuCalculate);
         },
         false},
        {"a count finished again", [&] { ChooseMenu(window, idMenuCalculate); }, true},
        {"a count during which another folder was dropped",
         [&]
         {
             // The drop changes the folder while "sub" is being counted. That count no longer
             // belongs to the folder in force, so it must not be offered for saving.
             ProgressWatcher watcher(window, [&](wxGenericProgressDialog*)
                                     { DropOn(window, {tree.PathOf("other")}); });
             ChooseMenu(window, idMenuCalculate);
         },
         false},
    };
    for (const auto& step : steps)
    {
        step.action();
        // Checked after each step, so a state that is wrong for one step can't be hidden by the
        // next.
        const SaveOffer offer = OfferOfSave(window);
        EXPECT_EQ(offer.enabled, step.offered) << step.step;
        EXPECT_EQ(offer.dialogShown, step.offered) << step.step;
    }
}

TEST(SaveReport, ACancelledSaveDialogWritesNothing)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    TempTree out;
    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    // A path is supplied although the dialog is cancelled: if the window wrote anyway, the file
    // would land in `out`, where the listing finds it. `out` is declared before the frame and so
    // outlives it, which makes the capture by reference sound.
    frame->SetChosenReportSourceForTesting([&] { return wxString::FromUTF8(out.PathOf("r.csv")); });
    wxTEST_DIALOG(ChooseMenu(frame.Get(), idMenuSaveReport), ExpectSaveDialog(wxID_CANCEL));
    EXPECT_TRUE(ListTree(out.Root()).empty());
    // Cancelling must not cost the user the finished count.
    EXPECT_TRUE(frame->HasReport());
}

TEST(SaveReport, AFileThatCannotBeWrittenGetsAMessageAndLeavesNothing)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    TempTree out;
    out.AddFolder("taken");
    // With a file inside, the listing also shows whether a failed save emptied or removed the
    // folder.
    out.AddFile("taken/inside.txt", "x");
    out.AddFile("plain.txt", "kept");

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);

    const char* targets[] = {
        "missing/report.csv",   // no such folder
        "taken",                // a folder has the name
        "plain.txt/report.csv", // the folder is a file
    };
    // Taken once before the first attempt, so anything left behind by one target, such as a
    // partial or temporary file, also shows up in the checks of the next.
    const std::set<std::string> before = ListTree(out.Root());
    for (const char* target : targets)
    {
        const std::string path = out.PathOf(target);
        frame->SetChosenReportSourceForTesting([path] { return wxString::FromUTF8(path); });
        wxString message;
        // The expectations are met in this order: the save dialog is confirmed first, then the
        // failure notice comes and its text is kept.
        wxTEST_DIALOG(ChooseMenu(frame.Get(), idMenuSaveReport), ExpectSaveDialog(wxID_OK),
                      ExpectSaveFailure(&message));
        EXPECT_TRUE(message.StartsWith("The report could not be saved as '" +
                                       wxString::FromUTF8(path) + "': "))
            << target << ": " << message;
        // The fixed text has 34 characters before the path and 3 after it, 37 together. A longer
        // message means that something follows the colon.
        EXPECT_GT(message.length(), path.length() + 37) << "no reason given: " << message;
        EXPECT_EQ(ListTree(out.Root()), before) << target;
        // The listing compares names, so the content of the file in the way is checked separately.
        EXPECT_EQ(ReadWholeFile(out.PathOf("plain.txt")), "kept");
        // The count stays there to be saved elsewhere.
        EXPECT_TRUE(frame->HasReport()) << target;
    }
}

TEST(SaveReport, AReportKeptOnDiskSavesTheBytesOfOneHeldInMemory)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("sub/deck, one.ppt", kFiveSlides); // quoted in the CSV
    tree.AddCopyOf("sub/c.pdf", kTenPages);
    tree.AddFileOfSize("other.txt", 5000);
    TempTree out;

    // The in-memory case has to stay first, since its bytes are what the later cases are compared
    // with.
    const struct
    {
        const char* what;
        std::size_t memoryBound;
        bool spilled;
    } cases[] = {
        {"held in memory", ByteSpool::kDefaultMemoryBound, false},
        {"spilled row by row", 1, true},
        {"spilled in runs of rows", 100, true},
    };
    std::vector<std::string> saved;
    for (const auto& c : cases)
    {
        FrameFixture frame;
        // The bound is set before the count, because the rows are collected while the count runs.
        frame->SetReportMemoryBoundForTesting(c.memoryBound);
        ChooseFolder(frame.Get(), tree.Root());
        ChooseMenu(frame.Get(), idMenuCalculate);
        // Without this check a bound that had no effect would go unnoticed, as all three reports
        // would then be equal for the wrong reason.
        EXPECT_EQ(frame->ReportBytesSpilled() > 0, c.spilled) << c.what;
        // The reports are named 0.csv, 1.csv and 2.csv, so no case overwrites the file of another.
        const std::string path = out.PathOf(std::to_string(saved.size()) + ".csv");
        SaveReport(frame.Get(), path);
        saved.push_back(ReadWholeFile(path));
        // The first case compares with itself and passes trivially; the other two compare with the
        // report held in memory.
        EXPECT_EQ(saved.back(), saved.front()) << c.what;
    }
    // The header once, then a row for each of the three counted files.
    EXPECT_EQ(saved.front().rfind(CsvHeader(false), 0), 0u) << saved.front();
    // Four line ends are the header plus a.pdf, the deck and c.pdf; other.txt gets no row.
    EXPECT_EQ(std::count(saved.front().begin(), saved.front().end(), '\n'), 4) << saved.front();
}

#ifdef LEAFTALLY_CLI_PATH
TEST(SaveReport, WritesWhatTheCommandLineWritesForTheSameFolder)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("sub/deck, \"one\".ppt", kFiveSlides); // quoted in the CSV
    tree.AddCopyOf("caf\xe9/b.pdf", kTenPages);           // a name that is not UTF-8
    tree.AddFileOfSize("other.txt", 5000);
    // An upper-case extension, and 1536 bytes, which is one and a half times 1024: window and
    // command line have to treat both alike.
    tree.AddFileOfSize("small.PDF", 1536);
    TempTree missing;
    const ProcessResult cli = RunProcess({LEAFTALLY_CLI_PATH, "--csv", tree.Root()});
    // The output is the reference for every case below, so the test stops here if the command line
    // failed.
    ASSERT_EQ(cli.exitCode, 0) << cli.err;

    // The report is the same whether the window holds it in memory, keeps
    // it in a temporary file, or finds no temporary folder to keep it in.
    const struct
    {
        const char* what;
        std::size_t memoryBound;
        bool noTemporaryFolder;
    } cases[] = {
        {"held in memory", ByteSpool::kDefaultMemoryBound, false},
        {"spilled row by row", 1, false},
        {"spilled in runs of rows", 100, false},
        {"no temporary folder", 1, true},
    };
    for (const auto& c : cases)
    {
        TempTree out;
        out.AddFile("report.csv", "an older report that is replaced whole\r\n"
                                  "with more lines than the new one has, and longer ones\r\n");

        FrameFixture frame;
        frame->SetReportMemoryBoundForTesting(c.memoryBound);
        ChooseFolder(frame.Get(), tree.Root());
        {
            // The optional lives until the closing brace, so the setting covers the count and is
            // gone before the save.
            std::optional<TemporaryFolderSetting> setting;
            if (c.noTemporaryFolder)
                setting.emplace(missing.PathOf("gone"));
            ChooseMenu(frame.Get(), idMenuCalculate);
        }
        // A bound of 1 spills when there is a temporary folder. Without one the count must still
        // succeed, with nothing spilled and the rows kept in memory.
        EXPECT_EQ(frame->ReportBytesSpilled() > 0,
                  c.memoryBound < cli.out.size() && !c.noTemporaryFolder)
            << c.what;
        SaveReport(frame.Get(), out.PathOf("report.csv"));

        const std::string saved = ReadWholeFile(out.PathOf("report.csv"));
        // Compares all bytes, so leftovers of the older, longer report would show as well.
        EXPECT_EQ(saved, cli.out) << c.what;
        // Guards against both programs agreeing on a wrong result: the five slides must really
        // have been counted.
        EXPECT_NE(saved.find("PPT,5,"), std::string::npos) << c.what << ": " << saved;
        // Nothing beside it: the temporary file became the report.
        EXPECT_EQ(ListTree(out.Root()), std::set<std::string>{"report.csv"}) << c.what;
        // Temporary files are commonly created readable by their owner alone. A report made from
        // one must still get the read permission that other users have on an ordinary file.
        EXPECT_EQ(std::filesystem::status(out.PathOf("report.csv")).permissions() &
                      std::filesystem::perms::others_read,
                  std::filesystem::perms::others_read)
            << c.what;

        // A second count replaces the first, and is saved again whole.
        ChooseMenu(frame.Get(), idMenuCalculate);
        SaveReport(frame.Get(), out.PathOf("again.csv"));
        EXPECT_EQ(ReadWholeFile(out.PathOf("again.csv")), cli.out) << c.what;
    }
}
#endif

TEST(DropOnTheWindow, ChoosesTheFolderOfWhatWasDropped)
{
    TempTree tree;
    tree.AddCopyOf("top.pdf", kTenPages);
    tree.AddCopyOf("sub/a.pdf", kTenPages);
    tree.AddFolder("one");
    tree.AddFolder("two");

    // In the mixed drop a folder wins over the file before it, and "two" wins over "one" because
    // it was dropped first, though it sorts later. With files alone, the first one's folder is
    // taken: "sub", not the root that holds top.pdf.
    const struct
    {
        const char* what;
        std::vector<std::string> dropped;
        std::string chosen;
    } cases[] = {
        {"a folder", {tree.PathOf("sub")}, tree.PathOf("sub")},
        {"a file", {tree.PathOf("sub/a.pdf")}, tree.PathOf("sub")},
        {"a file, then folders",
         {tree.PathOf("top.pdf"), tree.PathOf("two"), tree.PathOf("one")},
         tree.PathOf("two")},
        {"files only", {tree.PathOf("sub/a.pdf"), tree.PathOf("top.pdf")}, tree.PathOf("sub")},
    };
    for (const auto& c : cases)
    {
        // A new window for each case, so that a folder chosen by an earlier one can't make it
        // pass.
        FrameFixture frame;
        EXPECT_TRUE(DropOn(frame.Get(), c.dropped)) << c.what;
        EXPECT_TRUE(SameFolder(frame->GetFolder(), c.chosen))
            << c.what << ": " << frame->GetFolder();
        // The label has to follow a drop as well as the stored folder does.
        EXPECT_EQ(LabelText(frame.Get(), ID_FOLDER_LABEL), frame->GetFolder().utf8_string())
            << c.what;
    }

    // Nothing to choose from: the folder in force stays.
    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    // An empty drop is refused.
    EXPECT_FALSE(DropOn(frame.Get(), {}));
    EXPECT_EQ(frame->GetFolder(), wxString::FromUTF8(tree.Root()));
}
