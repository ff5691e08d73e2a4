// The window's exact mode (File > Count pages exactly), its colour pages
// (File > Count colour pages) and its list of the files counted (File >
// Show files...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "files/byte_spool.h"
#include "tests/gui_test_util.h"
#include "tests/hostile_files.h"
#include "tests/temp_tree.h"
#include "ui/files_window.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

#ifdef LEAFTALLY_CLI_PATH
#include "tests/process_runner.h"
#endif

namespace
{
const std::string kData = LEAFTALLY_TEST_DATA_DIR;

// A tree whose files the estimate gets wrong and the exact count right, and
// one that the exact count must estimate, saying why.
void AddMixedTree(TempTree& tree)
{
    // Compressed object streams hide the page tree from the estimate.
    tree.AddCopyOf("objstm.pdf", kData + "/exact/objstm.pdf");
    // An exact count finds 4 slides in this deck; the three PDFs here have 10 pages each, which
    // gives the 30 pages checked later.
    tree.AddCopyOf("decks/second_edit.ppt", kData + "/exact/second_edit.ppt");
    tree.AddCopyOf("Locked/encrypted.pdf", kData + "/exact/encrypted.pdf");
    tree.AddCopyOf("ten_pages.pdf", kData + "/ten_pages.pdf");
    // Must show up in no figure and no list: the tree counts as four files.
    tree.AddFile("other.txt", "not counted");
}

// The path of `relative` in `tree` as the walk writes it, with the system's
// separators.
std::string WalkedPath(const TempTree& tree, const std::string& relative)
{
    std::string path = tree.PathOf(relative);
    // Where the separator is already a slash this changes nothing; on Windows it gives the
    // backslashes that the report's path column holds.
    std::replace(path.begin(), path.end(), '/', static_cast<char>(wxFILE_SEP_PATH));
    return path;
}

// A label that does not exist counts as not shown, so a false result does not tell a hidden line
// from an absent one.
bool IsShown(leaftallyFrame* frame, int id)
{
    wxWindow* window = wxWindow::FindWindowById(id, frame);
    return window && window->IsShown();
}

// The menu item is a toggle, so it is chosen only when the mode differs; choosing it regardless
// would switch a wanted mode off. The frame's state and the check mark are compared separately. A
// failed ASSERT leaves this helper alone, and the calling test runs on.
void SetExact(leaftallyFrame* frame, bool exact)
{
    if (frame->CountsExactly() != exact)
        ChooseMenu(frame, idMenuExact);
    ASSERT_EQ(frame->CountsExactly(), exact);
    ASSERT_EQ(frame->GetMenuBar()->IsChecked(idMenuExact), exact);
}

// Calculate comes last, since it counts with the folder and the mode that are set at that moment.
void CountExactly(leaftallyFrame* frame, const std::string& folder)
{
    ChooseFolder(frame, folder);
    SetExact(frame, true);
    ChooseMenu(frame, idMenuCalculate);
}

void SaveReportAs(leaftallyFrame* frame, const std::string& path)
{
    // The path is captured by value because the frame keeps this function after the helper has
    // returned and its argument is gone.
    frame->SetChosenReportSourceForTesting([path] { return wxString::FromUTF8(path); });
    wxTEST_DIALOG(ChooseMenu(frame, idMenuSaveReport),
                  wxExpectDismissableModal<wxFileDialog>(wxID_OK));
}

// May return null after a failed expectation, so callers that go on to use the window assert on it
// first.
FilesWindow* ShowFiles(leaftallyFrame* frame)
{
    ChooseMenu(frame, idMenuShowFiles);
    FilesWindow* files = frame->GetFilesWindow();
    EXPECT_NE(files, nullptr);
    return files;
}

// The cells of one column, top to bottom.
std::vector<std::string> ColumnOf(const FilesWindow* files, FileColumn column)
{
    // Rows are read by their place in the list, so the result follows the present sort and filter.
    std::vector<std::string> cells;
    const long items = files->GetList()->GetItemCount();
    for (long item = 0; item < items; ++item)
        cells.push_back(files->CellText(item, column).utf8_string());
    return cells;
}

// Looks the column up by kind because its index depends on the count: Path is at 4 after an
// estimate, at 5 with Sizes and at 6 with Colour as well. The event is then built by hand and
// handled before the call returns.
void ClickHeader(FilesWindow* files, FileColumn column)
{
    const auto& columns = files->Columns();
    const auto at = std::find(columns.begin(), columns.end(), column);
    ASSERT_NE(at, columns.end());
    wxListEvent click(wxEVT_LIST_COL_CLICK, ID_FILES_LIST);
    click.SetEventObject(files->GetList());
    click.m_col = static_cast<int>(at - columns.begin());
    files->GetList()->GetEventHandler()->ProcessEvent(click);
}

void SetFilter(FilesWindow* files, const wxString& text)
{
    files->GetFilter()->SetValue(text); // sends the text event, as typing does
}

// What the window's shortcuts (Ctrl-A, Ctrl-C) send.
void SendCommand(FilesWindow* files, int id)
{
    // The list gets the focus, as it would have when the keys are pressed, but the command goes
    // straight to the window's handler, so the test does not depend on key events arriving.
    files->GetList()->SetFocus();
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(files);
    files->GetEventHandler()->ProcessEvent(command);
}

// The locker holds the clipboard open until the function returns. If it cannot be opened or holds
// no text, the placeholder comes back, which no copied rows would equal, and the comparison in the
// test fails with a readable message.
wxString ClipboardText()
{
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return "(no text on the clipboard)";
    wxTextDataObject text;
    wxTheClipboard->GetData(text);
    return text.GetText();
}

// SetValue on a check box sends no event in wxWidgets, unlike SetValue on the text control above.
// The click is therefore sent by hand, with the new state in its integer, where IsChecked() looks
// for it.
void SetNeedsALook(FilesWindow* files, bool only)
{
    wxCheckBox* box = files->GetNeedsALook();
    box->SetValue(only);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(only);
    box->GetEventHandler()->ProcessEvent(click);
}
} // namespace

TEST(ExactMode, IsAToggleThatStartsOffAndLastsForTheWindow)
{
    FrameFixture frame;
    EXPECT_FALSE(frame->CountsExactly());
    // An odd number of toggles leaves the mode on, which the count further down then has to
    // preserve.
    for (const bool expected : {true, false, true})
    {
        ChooseMenu(frame.Get(), idMenuExact);
        EXPECT_EQ(frame->CountsExactly(), expected);
        EXPECT_EQ(frame->GetMenuBar()->IsChecked(idMenuExact), expected);
    }
    // A count leaves it as it is.
    TempTree tree;
    tree.AddCopyOf("a.pdf", kData + "/ten_pages.pdf");
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_TRUE(frame->CountsExactly());
}

TEST(ExactMode, UncheckedTheWindowCountsAndLooksAsItAlwaysDid)
{
    TempTree tree;
    AddMixedTree(tree);
    FrameFixture frame;
    // Idle work runs before each measurement, so both heights are taken from a window at rest.
    ProcessIdle();
    const wxSize before = frame->GetClientSize();
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    ProcessIdle();
    EXPECT_FALSE(IsShown(frame.Get(), ID_SIZES_RESULT));
    EXPECT_FALSE(IsShown(frame.Get(), ID_ESTIMATED_RESULT));
    EXPECT_EQ(frame->GetClientSize().y, before.y);
    // The estimate misses the pages of the object streams.
    EXPECT_NE(LabelText(frame.Get(), ID_PDF_RESULT).find("3 files"), std::string::npos);
    // The mode is also kept with the counted files themselves, apart from the menu's present
    // state.
    EXPECT_FALSE(frame->GetCountedFiles().Exact());

    // An exact count, then one of estimates again: the window is as it was.
    SetExact(frame.Get(), true);
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_TRUE(IsShown(frame.Get(), ID_SIZES_RESULT));
    SetExact(frame.Get(), false);
    ChooseMenu(frame.Get(), idMenuCalculate);
    ProcessIdle();
    EXPECT_FALSE(IsShown(frame.Get(), ID_SIZES_RESULT));
    EXPECT_FALSE(IsShown(frame.Get(), ID_ESTIMATED_RESULT));
    EXPECT_EQ(frame->GetClientSize().y, before.y);
}

TEST(ExactMode, ShowsTheExactPagesTheSizesAndTheFilesEstimated)
{
    TempTree tree;
    AddMixedTree(tree);
    FrameFixture frame;
    ProcessIdle();
    const wxSize before = frame->GetClientSize();
    CountExactly(frame.Get(), tree.Root());
    ProcessIdle();

    // objstm.pdf 10, encrypted.pdf 10 (estimated), ten_pages.pdf 10; the
    // deck 4 slides.
    EXPECT_EQ(LabelText(frame.Get(), ID_PPT_RESULT).find("  PPT files :"), 0u);
    // The space before the 1 matters: without it "11 files" would match too.
    EXPECT_NE(LabelText(frame.Get(), ID_PPT_RESULT).find(" 1 files / 4 pages / "),
              std::string::npos)
        << LabelText(frame.Get(), ID_PPT_RESULT);
    // Three PDFs of 10 pages each; the encrypted one contributes its estimate to the total like
    // the others.
    EXPECT_NE(LabelText(frame.Get(), ID_PDF_RESULT).find(" 3 files / 30 pages / "),
              std::string::npos)
        << LabelText(frame.Get(), ID_PDF_RESULT);
    ASSERT_TRUE(IsShown(frame.Get(), ID_SIZES_RESULT));
    const std::string sizes = LabelText(frame.Get(), ID_SIZES_RESULT);
    // rfind with position 0 can match only at the start, which makes it a test for a prefix.
    EXPECT_EQ(sizes.rfind("Pages by size: ", 0), 0u) << sizes;
    ASSERT_TRUE(IsShown(frame.Get(), ID_ESTIMATED_RESULT));
    // The one file is encrypted.pdf; the other PDFs and the deck are counted exactly.
    EXPECT_EQ(LabelText(frame.Get(), ID_ESTIMATED_RESULT), "1 file estimated: see Show files");

    // The window grew to hold the new lines, whole.
    const wxSize client = frame->GetClientSize();
    EXPECT_GT(client.y, before.y);
    // Two separate checks: the label lies inside the client area, and it is at least as wide as
    // its text needs, so that nothing is cut off within it.
    for (int id : {ID_ALL_RESULT, ID_SIZES_RESULT, ID_ESTIMATED_RESULT})
    {
        wxWindow* label = wxWindow::FindWindowById(id, frame.Get());
        const wxRect line(frame->ScreenToClient(label->GetScreenPosition()), label->GetSize());
        EXPECT_TRUE(wxRect(client).Contains(line)) << id;
        EXPECT_GE(label->GetSize().x, label->GetBestSize().x) << id;
    }

#ifdef LEAFTALLY_CLI_PATH
    // The lines are those of the command line, sizes and all.
    const ProcessResult cli = RunProcess({LEAFTALLY_CLI_PATH, "--exact", "--sizes", tree.Root()});
    // Without a successful run the comparison below would only show a confusing difference in
    // text.
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    std::string shown;
    for (int id : {ID_PPT_RESULT, ID_PDF_RESULT, ID_ALL_RESULT})
        shown += LabelText(frame.Get(), id) + "\n";
    // The window breaks this line after commas where the command line prints it in one piece.
    // Turning each line feed into a space joins it again: "A4 20,\nA3 1" becomes "A4 20, A3 1".
    std::string sizesOneLine = sizes;
    std::replace(sizesOneLine.begin(), sizesOneLine.end(), '\n', ' ');
    shown += sizesOneLine + "\n";
    // The comparison covers the whole output, so the window's line about estimated files has no
    // counterpart in it.
    EXPECT_EQ(shown, cli.out);
#endif

    // No file estimated: no such line.
    TempTree sound;
    // A PDF that the exact count can read in full, so the sizes line stays while the line about
    // estimates has to go.
    sound.AddCopyOf("objstm.pdf", kData + "/exact/objstm.pdf");
    ChooseFolder(frame.Get(), sound.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_TRUE(IsShown(frame.Get(), ID_SIZES_RESULT));
    EXPECT_FALSE(IsShown(frame.Get(), ID_ESTIMATED_RESULT));
}

TEST(ExactMode, ACancelledExactCountHasNoReportAndNoSizes)
{
    TempTree tree;
    AddMixedTree(tree);
    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    SetExact(frame.Get(), true);
    {
        // The watcher lives only in this block. It must be gone before the next count, or that one
        // would be cancelled too.
        ProgressWatcher watcher(frame.Get(),
                                [](wxGenericProgressDialog* dialog) { PressCancel(dialog); });
        ChooseMenu(frame.Get(), idMenuCalculate);
    }
    // What was counted before the cancel is dropped as a whole: no report to save, no list to open
    // and no extra lines.
    EXPECT_FALSE(frame->HasReport());
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(idMenuShowFiles));
    EXPECT_FALSE(IsShown(frame.Get(), ID_SIZES_RESULT));
    EXPECT_FALSE(IsShown(frame.Get(), ID_ESTIMATED_RESULT));
    // The next count is exact again, and whole.
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_TRUE(frame->HasReport());
    EXPECT_TRUE(IsShown(frame.Get(), ID_SIZES_RESULT));
}

// Writes a small PDF by hand, one object after another, because its cross-reference table needs
// the byte offset of each object. The test then checks where the sizes line breaks and that the
// window keeps its width.
TEST(ExactMode, WrapsALongSizesLineBetweenSizes)
{
    // Pages of many sizes make a line far wider than the window.
    TempTree tree;
    const int kSizes = 40;
    std::string pdf = "%PDF-1.4\n";
    // Offsets in order of object number, each taken just before its object is appended: entry 0
    // belongs to object 1, entry 2 to the first page.
    std::vector<std::size_t> offsets;
    offsets.push_back(pdf.size());
    pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    std::string kids;
    // Objects 1 and 2 are the catalogue and the page tree, so page i is object i + 3; the 40 pages
    // are objects 3 to 42.
    for (int i = 0; i < kSizes; ++i)
        kids += std::to_string(i + 3) + " 0 R ";
    offsets.push_back(pdf.size());
    pdf += "2 0 obj << /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kSizes) +
           " >> endobj\n";
    for (int i = 0; i < kSizes; ++i)
    {
        offsets.push_back(pdf.size());
        // The sides grow by 7 and 11 points a page, from 100 by 200 to 373 by 629. That is about
        // 2.5 and 3.9 mm a step, too much for rounding to whole millimetres to merge two pages
        // into one size.
        pdf += std::to_string(i + 3) + " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
               std::to_string(100 + 7 * i) + " " + std::to_string(200 + 11 * i) + "] >> endobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table has 43 entries: the free entry for object 0, written here with its fixed
    // generation 65535, and the 42 objects in use.
    pdf += "xref\n0 " + std::to_string(kSizes + 3) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets)
    {
        char line[24];
        // A cross-reference entry is exactly 20 bytes, hence the space before the line feed: 10
        // digits, space, 5 digits, space, n, space, line feed. With the closing zero that is 21,
        // which fits the buffer of 24.
        std::snprintf(line, sizeof line, "%010lu 00000 n \n", static_cast<unsigned long>(offset));
        pdf += line;
    }
    // /Size is one more than the highest object number, 42 + 1 here, and startxref gives the
    // offset of the table noted above.
    pdf += "trailer << /Size " + std::to_string(kSizes + 3) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    tree.AddFile("sizes.pdf", pdf);

    FrameFixture frame;
    ProcessIdle();
    const int widthBefore = frame->GetClientSize().x;
    CountExactly(frame.Get(), tree.Root());
    ProcessIdle();
    const std::string sizes = LabelText(frame.Get(), ID_SIZES_RESULT);
    EXPECT_NE(sizes.find('\n'), std::string::npos) << sizes;
    // Each line break follows a size's comma, and every size is there.
    for (std::size_t line = sizes.find('\n'); line != std::string::npos;
         line = sizes.find('\n', line + 1))
        EXPECT_EQ(sizes[line - 1], ',') << sizes;
    // 40 sizes need 39 commas. Fewer would mean that a size was lost or that two were merged.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), ','), kSizes - 1) << sizes;
    // The result lines set the width; the sizes line takes more lines.
    EXPECT_EQ(frame->GetClientSize().x, widthBefore);
    // The wrapped label has to fit as a whole, so the window must have grown in height for its
    // further lines.
    wxWindow* label = wxWindow::FindWindowById(ID_SIZES_RESULT, frame.Get());
    const wxRect line(frame->ScreenToClient(label->GetScreenPosition()), label->GetSize());
    EXPECT_TRUE(wxRect(frame->GetClientSize()).Contains(line));
}

// The memory bound decides where the rows are kept during a count, not what they say: under three
// bounds the saved report has to come out byte for byte the same.
TEST(ExactMode, SavesTheReportOfAnExactCount)
{
    TempTree tree;
    AddMixedTree(tree);
#ifdef _WIN32
    // Windows allows no double quotes in file names, so the comma alone forces quoting there;
    // elsewhere the name's own quotes have to be escaped as well.
    tree.AddCopyOf("sub/deck, one.ppt", kData + "/five_slides.ppt"); // quoted in the CSV
#else
    tree.AddCopyOf("sub/deck, \"one\".ppt", kData + "/five_slides.ppt"); // quoted in the CSV
#endif
#ifdef LEAFTALLY_CLI_PATH
    // One run serves as the reference for all three rounds, since the tree does not change between
    // them.
    const ProcessResult cli =
        RunProcess({LEAFTALLY_CLI_PATH, "--exact", "--sizes", "--csv", tree.Root()});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
#endif
    const struct
    {
        const char* what;
        std::size_t memoryBound;
    } cases[] = {
        {"held in memory", ByteSpool::kDefaultMemoryBound},
        {"spilled row by row", 1},
        {"spilled in runs of rows", 100},
    };
    // The report of the first round, the one held in memory, becomes the yardstick for the two
    // that spill.
    std::string first;
    for (const auto& c : cases)
    {
        // Reports go to a tree of their own, so that the counted one is the same in each round.
        TempTree out;
        FrameFixture frame;
        // The bound has to be set before the count, which is when the rows are gathered.
        frame->SetReportMemoryBoundForTesting(c.memoryBound);
        CountExactly(frame.Get(), tree.Root());
        SaveReportAs(frame.Get(), out.PathOf("report.csv"));
        const std::string saved = ReadWholeFile(out.PathOf("report.csv"));
        // In the first round the comparison below holds by itself; it begins to tell something in
        // the second.
        if (first.empty())
            first = saved;
        EXPECT_EQ(saved, first) << c.what;
#ifdef LEAFTALLY_CLI_PATH
        EXPECT_EQ(saved, cli.out) << c.what;
#endif
        // The header is checked by itself, so its columns are pinned down even in a build without
        // the command line program.
        EXPECT_EQ(saved.rfind("type,pages,kilobytes,path,counted,sizes\r\n", 0), 0u) << saved;
        // Ten pages of one size make a single entry, name and page count joined by a colon, in the
        // last column.
        EXPECT_NE(saved.find(WalkedPath(tree, "objstm.pdf") + ",exact,158x280 mm:10\r\n"),
                  std::string::npos)
            << saved;
        EXPECT_NE(saved.find(WalkedPath(tree, "Locked/encrypted.pdf") + ",estimate,"),
                  std::string::npos)
            << saved;

        // Unchecked again, the next count saves the estimate's report.
        SetExact(frame.Get(), false);
        // Without exact counting the header falls back to four columns, with neither `counted` nor
        // `sizes`.
        ChooseMenu(frame.Get(), idMenuCalculate);
        SaveReportAs(frame.Get(), out.PathOf("estimate.csv"));
        EXPECT_EQ(
            ReadWholeFile(out.PathOf("estimate.csv")).rfind("type,pages,kilobytes,path\r\n", 0),
            0u);
    }
}

TEST(ShowFiles, IsOfferedOnceACountHasFinished)
{
    TempTree tree;
    AddMixedTree(tree);
    FrameFixture frame;
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(idMenuShowFiles));
    ChooseMenu(frame.Get(), idMenuShowFiles); // its shortcut, while disabled
    // The command reached the frame although the item is disabled, so the frame itself has to
    // ignore it while there is no count.
    EXPECT_EQ(frame->GetFilesWindow(), nullptr);
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(idMenuShowFiles));

    // In a count of estimates: no sizes column, every file an estimate.
    FilesWindow* files = ShowFiles(frame.Get());
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->IsShown());
    EXPECT_EQ(files->Columns(),
              (std::vector<FileColumn>{FileColumn::Type, FileColumn::Pages, FileColumn::Kb,
                                       FileColumn::Counted, FileColumn::Path}));
    EXPECT_EQ(files->GetList()->GetColumnCount(), 5);
    // Three PDFs and one deck; other.txt has no row.
    EXPECT_EQ(files->GetList()->GetItemCount(), 4);
    for (const std::string& counted : ColumnOf(files, FileColumn::Counted))
        EXPECT_EQ(counted, "estimate");
    // Choosing it again brings up the same window.
    EXPECT_EQ(ShowFiles(frame.Get()), files);

    // Another folder takes the count, and its list, away.
    TempTree other;
    // Choosing a folder closes the list, so `files` may not be used from here on; the frame is
    // asked for its window instead.
    ChooseFolder(frame.Get(), other.Root());
    EXPECT_EQ(frame->GetFilesWindow(), nullptr);
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(idMenuShowFiles));
    // wxWidgets puts off deleting a destroyed top-level window until idle time; running that here
    // lets it happen while the frame still exists.
    ProcessIdle();
}

TEST(ShowFiles, ListsEveryFileOfAnExactCountAndSortsFiltersAndCopiesThem)
{
    TempTree tree;
    AddMixedTree(tree);
    tree.AddCopyOf("decks/five_slides.ppt", kData + "/five_slides.ppt");
    FrameFixture frame;
    std::vector<wxString> opened;
    // Replaces what would open a folder on the desktop: the path is noted and true reports
    // success.
    frame->SetFolderOpenerForTesting(
        [&](const wxString& path)
        {
            opened.push_back(path);
            return true;
        });
    CountExactly(frame.Get(), tree.Root());
    FilesWindow* files = ShowFiles(frame.Get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->GetList()->GetColumnCount(), 6);
    // The four files of the mixed tree and the deck added above. The checks that follow use fixed
    // row numbers and rely on this.
    ASSERT_EQ(files->GetList()->GetItemCount(), 5);

    // Paths below the folder; the figures of each file.
    std::map<std::string, std::vector<std::string>> rows;
    for (long item = 0; item < 5; ++item)
        rows[files->CellText(item, FileColumn::Path).utf8_string()] = {
            files->CellText(item, FileColumn::Type).utf8_string(),
            files->CellText(item, FileColumn::Pages).utf8_string(),
            files->CellText(item, FileColumn::Counted).utf8_string()};
    const char sep = wxFILE_SEP_PATH;
    const std::string deck = std::string("decks") + sep + "second_edit.ppt";
    const std::string slides = std::string("decks") + sep + "five_slides.ppt";
    const std::string locked = std::string("Locked") + sep + "encrypted.pdf";
    EXPECT_EQ(rows["objstm.pdf"], (std::vector<std::string>{"PDF", "10", "exact"}));
    EXPECT_EQ(rows[deck], (std::vector<std::string>{"PPT", "4", "exact"}));
    EXPECT_EQ(rows[slides], (std::vector<std::string>{"PPT", "5", "exact"}));
    EXPECT_EQ(rows[locked],
              (std::vector<std::string>{"PDF", "10", "estimate: encrypted with a password"}));
    // The kilobytes of the five sample files: 18, 22, 24, 45 and 455.
    EXPECT_EQ(files->TotalsText(), "5 of 5 files / 39 pages / 564 kb");

    // Sorted by pages as numbers (4 before 10), again reversed; ties keep
    // the walk's order either way.
    ClickHeader(files, FileColumn::Pages);
    // Compared as text, "10" would come before "4" and "5". The first click on a column sorts
    // upwards, a second on the same column turns the order round.
    std::vector<std::string> pages = ColumnOf(files, FileColumn::Pages);
    EXPECT_EQ(pages, (std::vector<std::string>{"4", "5", "10", "10", "10"}));
    ClickHeader(files, FileColumn::Pages);
    pages = ColumnOf(files, FileColumn::Pages);
    EXPECT_EQ(pages, (std::vector<std::string>{"10", "10", "10", "5", "4"}));
    // Another column starts upwards again, although the last sort ran downwards.
    ClickHeader(files, FileColumn::Path);
    std::vector<std::string> paths = ColumnOf(files, FileColumn::Path);
    // std::string compares bytes, so capitals come first: the path under Locked stands before
    // those under decks.
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end())) << paths[0];
    ClickHeader(files, FileColumn::Path);
    paths = ColumnOf(files, FileColumn::Path);
    // Reading the rows backwards must give ascending paths, which is the same as descending ones
    // from the top.
    EXPECT_TRUE(std::is_sorted(paths.rbegin(), paths.rend())) << paths[0];

    // The filter: the path holds the text, in any case; the sort stays.
    SetFilter(files, "DECKS");
    // second_edit.ppt stands before five_slides.ppt because the descending sort by path is still
    // in force.
    EXPECT_EQ(ColumnOf(files, FileColumn::Path), (std::vector<std::string>{deck, slides}));
    // The totals follow the rows shown: 4 + 5 pages and 22 + 455 kb, while the 5 remains the
    // number of files in the count.
    EXPECT_EQ(files->TotalsText(), "2 of 5 files / 9 pages / 477 kb");
    SetFilter(files, "nothing like it");
    EXPECT_EQ(files->GetList()->GetItemCount(), 0);
    SetFilter(files, "");
    EXPECT_EQ(files->GetList()->GetItemCount(), 5);

    // Only the files that need a look.
    SetNeedsALook(files, true);
    // Of the five files only the encrypted one, whose pages had to be estimated, stays in the
    // list.
    EXPECT_EQ(ColumnOf(files, FileColumn::Path), (std::vector<std::string>{locked}));
    // The text and the check box narrow the list together: objstm.pdf matches the text but needs
    // no look, so no row is left.
    SetFilter(files, "objstm");
    EXPECT_EQ(files->GetList()->GetItemCount(), 0);
    // Both conditions are lifted again, since the selection below has to cover the full list.
    SetFilter(files, "");
    SetNeedsALook(files, false);
    EXPECT_EQ(files->GetList()->GetItemCount(), 5);

    // Ctrl-A, Ctrl-C: a header line, then the rows as shown, tab-separated.
    SendCommand(files, wxID_SELECTALL);
    EXPECT_EQ(files->GetList()->GetSelectedItemCount(), 5);
    const wxString copied = files->SelectedText();
    std::vector<wxString> lines;
    // The '\0' turns off wxSplit's escape character, by default a backslash, which Windows paths
    // are full of.
    for (const wxString& line : wxSplit(copied, '\n', '\0'))
        lines.push_back(line);
    // One header line, five rows and the empty piece after the last line feed make seven.
    ASSERT_EQ(lines.size(), 7u) << copied; // the last one empty, after the final line feed
    EXPECT_EQ(lines[0], "Type\tPages\tkb\tCounted\tSizes\tPath");
    // The list is still sorted by path downwards, which puts ten_pages.pdf on top; hence the fixed
    // "PDF".
    EXPECT_EQ(lines[1], "PDF\t" + files->CellText(0, FileColumn::Pages) + "\t" +
                            files->CellText(0, FileColumn::Kb) + "\t" +
                            files->CellText(0, FileColumn::Counted) + "\t" +
                            files->CellText(0, FileColumn::Sizes) + "\t" +
                            files->CellText(0, FileColumn::Path));
    EXPECT_TRUE(lines[6].empty());
    SendCommand(files, wxID_COPY);
    EXPECT_EQ(ClipboardText(), copied);
    // One row selected: one row copied.
    files->GetList()->SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    files->GetList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The header, the one row and the empty piece after the final line feed.
    EXPECT_EQ(wxSplit(files->SelectedText(), '\n', '\0').size(), 3u);

    // A double click or Enter opens the folder of the file.
    SetFilter(files, "second_edit");
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, ID_FILES_LIST);
    activated.SetEventObject(files->GetList());
    activated.m_itemIndex = 0;
    files->GetList()->GetEventHandler()->ProcessEvent(activated);
    ASSERT_EQ(opened.size(), 1u);
    // The opener receives the path of the file, not of its folder. SameAs compares file names
    // rather than text, so a different separator does not matter.
    EXPECT_TRUE(wxFileName(opened[0]).SameAs(
        wxFileName(wxString::FromUTF8(tree.PathOf("decks/second_edit.ppt")))))
        << opened[0];
}

namespace
{
// A PDF of A4 pages, each painting a square red where `red` says so and
// black elsewhere.
std::string PdfOfPages(const std::vector<bool>& red)
{
    // Object 2, the page tree, is left blank at first because it lists pages that do not exist
    // yet; the slot keeps its number. Pages and their contents then alternate: 3 and 4 for the
    // first page, 5 and 6 for the second.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (bool colour : red)
    {
        // `rg` sets a fill colour in red, green and blue, `g` a shade of grey where 0 is black;
        // the rest fills a 9 by 9 square.
        const std::string content = colour ? "1 0 0 rg 0 0 9 9 re f" : "0 g 0 0 9 9 re f";
        // Object numbers start at 1, so the next object to be added is size() + 1: with two in the
        // list the page becomes object 3, and its contents, one further on, object 4.
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                          std::to_string(objects.size() + 2) + " 0 R >>");
        // /Length covers the drawing commands alone, not the line feed that precedes endstream.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    // Now that the page numbers are known, the reserved second slot gets the real page tree.
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(red.size()) + " >>";
    return hostile::MakePdf(objects);
}

// Files of every colour: all colour, some, none, and of unknown colour (a
// deck's slides are not read for it, an encrypted file is estimated).
void AddColourTree(TempTree& tree)
{
    tree.AddCopyOf("deep_tree.pdf", kData + "/exact/deep_tree.pdf"); // 27 colour pages
    tree.AddCopyOf("decks/deck.ppt", kData + "/five_slides.ppt");
    tree.AddCopyOf("Locked/encrypted.pdf", kData + "/exact/encrypted.pdf");
    tree.AddFile("mixed.pdf", PdfOfPages({false, true, true, false}));
    // Ten colour pages against the two of mixed.pdf: a sort by text would put 10 before 2, one by
    // number does not.
    tree.AddFile("red.pdf", PdfOfPages(std::vector<bool>(10, true)));
    tree.AddFile("black.pdf", PdfOfPages({false}));
}

// Toggles only on a difference, as SetExact does. Switching colour on can switch exact counting on
// with it, so one call may change both modes.
void SetColour(leaftallyFrame* frame, bool colour)
{
    if (frame->CountsColour() != colour)
        ChooseMenu(frame, idMenuColour);
    ASSERT_EQ(frame->CountsColour(), colour);
    ASSERT_EQ(frame->GetMenuBar()->IsChecked(idMenuColour), colour);
}

// Does not set the exact mode itself, since checking colour brings it along.
void CountColour(leaftallyFrame* frame, const std::string& folder)
{
    ChooseFolder(frame, folder);
    SetColour(frame, true);
    ChooseMenu(frame, idMenuCalculate);
}

// The modes as the menu shows them and the window holds them.
std::vector<bool> Modes(leaftallyFrame* frame)
{
    // Each mode appears twice, as held by the frame and as checked in the menu; a pair that
    // differs means the two have come apart.
    return {frame->CountsExactly(), frame->GetMenuBar()->IsChecked(idMenuExact),
            frame->CountsColour(), frame->GetMenuBar()->IsChecked(idMenuColour)};
}
} // namespace

TEST(ColourMode, TurnsExactCountingOnAndGoesWhenItGoes)
{
    FrameFixture frame;
    EXPECT_EQ(Modes(frame.Get()), (std::vector<bool>{false, false, false, false}));
    // Checked while pages are estimated: exact counting comes with it.
    ChooseMenu(frame.Get(), idMenuColour);
    // One click has to move all four values, the check mark of the item that was not clicked
    // included.
    EXPECT_EQ(Modes(frame.Get()), (std::vector<bool>{true, true, true, true}));
    // Unchecked, exact counting stays.
    ChooseMenu(frame.Get(), idMenuColour);
    EXPECT_EQ(Modes(frame.Get()), (std::vector<bool>{true, true, false, false}));
    // Exact counting unchecked takes colour with it, and checked again does
    // not bring it back.
    ChooseMenu(frame.Get(), idMenuColour);
    ChooseMenu(frame.Get(), idMenuExact);
    EXPECT_EQ(Modes(frame.Get()), (std::vector<bool>{false, false, false, false}));
    // If the frame remembered the earlier colour setting, it would come back here.
    ChooseMenu(frame.Get(), idMenuExact);
    EXPECT_EQ(Modes(frame.Get()), (std::vector<bool>{true, true, false, false}));
    // A count leaves it as it is.
    TempTree tree;
    tree.AddCopyOf("a.pdf", kData + "/ten_pages.pdf");
    CountColour(frame.Get(), tree.Root());
    EXPECT_EQ(Modes(frame.Get()), (std::vector<bool>{true, true, true, true}));
    // Shows that the count itself was made with colour, beyond the mode being on.
    EXPECT_TRUE(frame->GetCountedFiles().Colour());
}

TEST(ColourMode, ShowsTheColourPagesTheSizesByColourAndAColourColumn)
{
    TempTree tree;
    AddColourTree(tree);
    FrameFixture frame;
    ProcessIdle();
    CountColour(frame.Get(), tree.Root());
    ProcessIdle();

    // The sums below come from six files: 27, 2 and 10 colour pages, 2 and 1 black ones, and 15
    // pages of which nothing is known.
    ASSERT_TRUE(IsShown(frame.Get(), ID_COLOUR_RESULT));
    // Colour 27 + 2 + 10, mono 2 + 1; unknown the deck's 5 slides and the
    // encrypted file's 10 pages.
    EXPECT_EQ(LabelText(frame.Get(), ID_COLOUR_RESULT),
              "Colour pages: 39, black and white: 3, unknown: 15");
    std::string sizes = LabelText(frame.Get(), ID_SIZES_RESULT);
    // Where the window breaks the line depends on its width, so the breaks are removed before
    // comparing.
    std::replace(sizes.begin(), sizes.end(), '\n', ' ');
    // Most pages first. A size is split by colour, so A4 appears twice, with 39 and with 3. The
    // encrypted file has neither size nor colour and gives the bare "unknown 10", while the deck's
    // 5 slides have a size but no colour.
    EXPECT_EQ(sizes, "Pages by size: A4 colour 39, unknown 10, 158x280 mm unknown 5, A4 mono 3");
    const wxSize client = frame->GetClientSize();
    for (int id : {ID_SIZES_RESULT, ID_COLOUR_RESULT, ID_ESTIMATED_RESULT})
    {
        wxWindow* label = wxWindow::FindWindowById(id, frame.Get());
        const wxRect line(frame->ScreenToClient(label->GetScreenPosition()), label->GetSize());
        EXPECT_TRUE(wxRect(client).Contains(line)) << id;
        EXPECT_GE(label->GetSize().x, label->GetBestSize().x) << id;
    }

#ifdef LEAFTALLY_CLI_PATH
    // The lines are those of the command line, in its order.
    const ProcessResult cli =
        RunProcess({LEAFTALLY_CLI_PATH, "--exact", "--sizes", "--colour", tree.Root()});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    std::string shown;
    for (int id : {ID_PPT_RESULT, ID_PDF_RESULT, ID_ALL_RESULT})
        shown += LabelText(frame.Get(), id) + "\n";
    // The colour line follows the sizes, and the output ends there; the window's line on estimated
    // files is not part of it.
    shown += sizes + "\n" + LabelText(frame.Get(), ID_COLOUR_RESULT) + "\n";
    EXPECT_EQ(shown, cli.out);
#endif

    // No page of unknown colour: the line says nothing of them.
    TempTree known;
    // The same mixed file alone: pages 2 and 3 are colour, 1 and 4 black, and with nothing unknown
    // the third figure is left out.
    known.AddFile("mixed.pdf", PdfOfPages({false, true, true, false}));
    ChooseFolder(frame.Get(), known.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    EXPECT_EQ(LabelText(frame.Get(), ID_COLOUR_RESULT), "Colour pages: 2, black and white: 2");

    // Show files has a Colour column before the path: how many pages are
    // colour and which.
    ChooseFolder(frame.Get(), tree.Root());
    ChooseMenu(frame.Get(), idMenuCalculate);
    FilesWindow* files = ShowFiles(frame.Get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->Columns(),
              (std::vector<FileColumn>{FileColumn::Type, FileColumn::Pages, FileColumn::Kb,
                                       FileColumn::Counted, FileColumn::Sizes, FileColumn::Colour,
                                       FileColumn::Path}));
    EXPECT_EQ(files->GetList()->GetColumnCount(), 7);
    ASSERT_EQ(files->GetList()->GetItemCount(), 6);
    std::map<std::string, std::string> colours;
    for (long item = 0; item < 6; ++item)
        colours[files->CellText(item, FileColumn::Path).utf8_string()] =
            files->CellText(item, FileColumn::Colour).utf8_string();
    const char sep = wxFILE_SEP_PATH;
    // The text is the number of colour pages, then their page numbers as ranges from 1. A "0" is a
    // real result, a file read and found to have none, and differs from "unknown".
    EXPECT_EQ(colours, (std::map<std::string, std::string>{
                           {"deep_tree.pdf", "27: 1-27"},
                           {std::string("decks") + sep + "deck.ppt", "unknown"},
                           {std::string("Locked") + sep + "encrypted.pdf", "unknown"},
                           {"mixed.pdf", "2: 2-3"},
                           {"red.pdf", "10: 1-10"},
                           {"black.pdf", "0"},
                       }));
    // Sorted by the colour pages as numbers (2 before 10), the files of
    // unknown colour first; again reversed.
    ClickHeader(files, FileColumn::Colour);
    // The two unknown files come below the 0 of black.pdf, so unknown sorts as less than no colour
    // pages.
    EXPECT_EQ(
        ColumnOf(files, FileColumn::Colour),
        (std::vector<std::string>{"unknown", "unknown", "0", "2: 2-3", "10: 1-10", "27: 1-27"}));
    ClickHeader(files, FileColumn::Colour);
    EXPECT_EQ(
        ColumnOf(files, FileColumn::Colour),
        (std::vector<std::string>{"27: 1-27", "10: 1-10", "2: 2-3", "0", "unknown", "unknown"}));
    // Copied with the rest of the row.
    SendCommand(files, wxID_SELECTALL);
    const wxString copied = files->SelectedText();
    EXPECT_EQ(copied.BeforeFirst('\n'), "Type\tPages\tkb\tCounted\tSizes\tColour\tPath");
    // Tabs on both sides tie the three cells to one row: sizes, colour and path of deep_tree.pdf.
    EXPECT_NE(copied.find("\tA4 colour 27\t27: 1-27\tdeep_tree.pdf\n"), wxString::npos) << copied;

    // Unchecked, the next exact count is as it always was: no colour line,
    // no Colour column.
    SetColour(frame.Get(), false);
    ChooseMenu(frame.Get(), idMenuCalculate);
    ProcessIdle();
    EXPECT_FALSE(IsShown(frame.Get(), ID_COLOUR_RESULT));
    sizes = LabelText(frame.Get(), ID_SIZES_RESULT);
    EXPECT_EQ(sizes.find("colour"), std::string::npos) << sizes;
    // The window is fetched anew after the recount instead of trusting the earlier pointer.
    files = ShowFiles(frame.Get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->GetList()->GetColumnCount(), 6);
}

// The same tree is saved with colour and then without, once with the report held in memory and
// once spilled; each result must match what the command line writes for those options.
TEST(ColourMode, SavesWhatTheCommandLineWritesWithColour)
{
    TempTree tree;
    AddColourTree(tree);
#ifdef LEAFTALLY_CLI_PATH
    const ProcessResult cli =
        RunProcess({LEAFTALLY_CLI_PATH, "--exact", "--sizes", "--colour", "--csv", tree.Root()});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    // The reference for the second half of each round, the same options without colour.
    const ProcessResult plain =
        RunProcess({LEAFTALLY_CLI_PATH, "--exact", "--sizes", "--csv", tree.Root()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
#endif
    // std::size_t{1} gives both elements the same type, without which the list's type could not be
    // deduced.
    for (const std::size_t memoryBound : {ByteSpool::kDefaultMemoryBound, std::size_t{1}})
    {
        TempTree out;
        FrameFixture frame;
        frame->SetReportMemoryBoundForTesting(memoryBound);
        CountColour(frame.Get(), tree.Root());
        SaveReportAs(frame.Get(), out.PathOf("report.csv"));
        const std::string saved = ReadWholeFile(out.PathOf("report.csv"));
#ifdef LEAFTALLY_CLI_PATH
        EXPECT_EQ(saved, cli.out) << memoryBound;
#endif
        EXPECT_EQ(saved.rfind("type,pages,kilobytes,path,counted,sizes,colour_pages,mono_pages,"
                              "colour_page_list\r\n",
                              0),
                  0u)
            << saved;
        // Sizes are joined by semicolons, so the commas still separate columns: after "A4
        // colour:2;A4 mono:2" come 2 colour pages, 2 mono pages and the list 2-3.
        EXPECT_NE(
            saved.find(WalkedPath(tree, "mixed.pdf") + ",exact,A4 colour:2;A4 mono:2,2,2,2-3\r\n"),
            std::string::npos)
            << saved;
        // Pages of unknown colour go into neither figure: 10 pages in the sizes, then 0 and 0 and
        // an empty list. The two columns therefore need not add up to a file's pages.
        EXPECT_NE(
            saved.find(WalkedPath(tree, "Locked/encrypted.pdf") + ",estimate,unknown:10,0,0,\r\n"),
            std::string::npos)
            << saved;

        // Unchecked, the exact count saves what it saved before.
        SetColour(frame.Get(), false);
        ChooseMenu(frame.Get(), idMenuCalculate);
        SaveReportAs(frame.Get(), out.PathOf("exact.csv"));
        const std::string exact = ReadWholeFile(out.PathOf("exact.csv"));
#ifdef LEAFTALLY_CLI_PATH
        EXPECT_EQ(exact, plain.out) << memoryBound;
#endif
        // The three colour columns are gone, while `sizes` stays because the count is still exact.
        EXPECT_EQ(exact.rfind("type,pages,kilobytes,path,counted,sizes\r\n", 0), 0u) << exact;
    }
}
