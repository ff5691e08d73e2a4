// The count run under its progress dialog: result lines, progress messages,
// Cancel, and what the window allows while a run is going on.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/control.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "count/dir_traverser_counter.h"
#include "count/tree_walk.h"
#include "tests/gui_test_util.h"
#ifdef LEAFTALLY_CLI_PATH
#include "tests/process_runner.h"
#endif
#include "tests/temp_tree.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"
#include "ui/progress_dialog_observer.h"
#include "ui/window_log.h"

namespace
{
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";
const std::string kFiveSlides = LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt";

// A progress dialog that remembers every update it was given.
class RecordingProgressDialog : public wxGenericProgressDialog
{
public:
    explicit RecordingProgressDialog(int maximum)
        : wxGenericProgressDialog("Page counting in progress", "Initiating count cycle", maximum,
                                  nullptr,
                                  wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME |
                                      wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME)
    {
    }

    bool Update(int value, const wxString& message, bool* skip) override
    {
        values.push_back(value);
        ranges.push_back(GetRange());
        messages.push_back(message.utf8_string());
        counted.push_back(countedSoFar ? countedSoFar() : 0);
        const bool goOn = wxGenericProgressDialog::Update(value, message, skip);
        shown.push_back(IsShown());
        return goOn;
    }

    bool Pulse(const wxString& message, bool* skip) override
    {
        ++pulses;
        return wxGenericProgressDialog::Pulse(message, skip);
    }

    std::vector<int> values;
    std::vector<int> ranges; // the maximum at each update
    std::vector<std::string> messages;
    std::vector<bool> shown; // whether the dialog was still shown after each update
    // What `countedSoFar` said at each update: the files counted by then.
    std::function<std::uint32_t()> countedSoFar;
    std::vector<std::uint32_t> counted;
    int pulses = 0;
};

// Runs the page-counting pass over `tree` as the run does, reporting in
// `dialog`, with `expected` files announced by the first pass.
void CountPagesUnder(const TempTree& tree, wxGenericProgressDialog& dialog, std::uint32_t expected,
                     wxDirTraverserCounter& counter, std::int32_t pauseMs = 0)
{
    ProgressDialogObserver observer;
    observer.SetDialog(&dialog);
    PassSettings settings;
    settings.countPages = true;
    settings.expected = expected;
    settings.pauseMs = pauseMs;
    const wxString root = wxString::FromUTF8(tree.Root());
    counter.BeginPass(root, settings, &observer);
    WalkTree(root, counter);
    observer.ShowLastReported();
}

// The figures of a progress message: files done, total and pages so far,
// and the name on its second line.
struct ShownProgress
{
    unsigned long done = 0, total = 0, pages = 0;
    std::string name;
};

ShownProgress ParseProgress(const std::string& message)
{
    ShownProgress p;
    int consumed = 0;
    const int fields =
        std::sscanf(message.c_str(), "Analyzing ( %lu / %lu ) : %lu pages counted\n%n", &p.done,
                    &p.total, &p.pages, &consumed);
    EXPECT_EQ(fields, 3) << message;
    if (fields == 3 && consumed > 0)
        p.name = message.substr(static_cast<std::size_t>(consumed));
    return p;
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
                            [&](wxGenericProgressDialog* dialog)
                            {
                                EXPECT_EQ(dialog->GetTitle(), "Page counting in progress");
                                EXPECT_EQ(dialog->GetRange(), 3);
                                // Over the middle of the window it reports on.
                                const wxPoint mid =
                                    frame->GetScreenRect().GetPosition() + frame->GetSize() / 2;
                                const wxPoint dialogMid =
                                    dialog->GetRect().GetPosition() + dialog->GetSize() / 2;
                                EXPECT_LE(std::abs(dialogMid.x - mid.x), 1);
                                EXPECT_LE(std::abs(dialogMid.y - mid.y), 1);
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

    // The first and the last file are always shown; the one between only
    // when the dialog is due for a refresh. Every message shown has the
    // figures from just before its file. Files are listed in the file
    // system's order, so which name goes with which figures is open.
    ASSERT_GE(dialog.messages.size(), 2u);
    ASSERT_LE(dialog.messages.size(), 3u);
    std::vector<std::string> names;
    unsigned long previous = 0;
    for (std::size_t i = 0; i < dialog.messages.size(); ++i)
    {
        const ShownProgress p = ParseProgress(dialog.messages[i]);
        EXPECT_EQ(p.total, 3u);
        EXPECT_EQ(p.pages, 10 * p.done);
        EXPECT_EQ(dialog.values[i], static_cast<int>(p.done)); // never reaches the maximum
        EXPECT_EQ(dialog.ranges[i], 3);
        if (i > 0)
        {
            EXPECT_GT(p.done, previous);
        }
        previous = p.done;
        names.push_back(p.name);
    }
    EXPECT_EQ(ParseProgress(dialog.messages.front()).done, 0u);
    EXPECT_EQ(ParseProgress(dialog.messages.back()).done, 2u);
    const std::vector<std::string> all = {"one.pdf", "three.PDF", "two.pdf"};
    std::sort(names.begin(), names.end());
    EXPECT_TRUE(std::includes(all.begin(), all.end(), names.begin(), names.end()));
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(counter.m_pages, 30u);
}

TEST(CountRun, RefreshesTheDialogOnlyEveryFewHundredthsOfASecond)
{
    // Files that count in far less than a refresh interval each.
    TempTree tree;
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
        tree.AddFileOfSize("d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".pdf", 10);

    RecordingProgressDialog dialog(kFiles);
    wxDirTraverserCounter counter;
    CountPagesUnder(tree, dialog, kFiles, counter);

    EXPECT_EQ(counter.m_files, static_cast<std::uint32_t>(kFiles));
    ASSERT_GE(dialog.messages.size(), 2u);
    EXPECT_LT(dialog.messages.size(), static_cast<std::size_t>(kFiles / 2));
    EXPECT_EQ(ParseProgress(dialog.messages.front()).done, 0u);
    EXPECT_EQ(ParseProgress(dialog.messages.back()).done, static_cast<unsigned long>(kFiles - 1));
    for (const std::string& message : dialog.messages)
        EXPECT_EQ(ParseProgress(message).total, static_cast<unsigned long>(kFiles));
}

// However briefly the refreshes are spaced, the last file is named while it
// is counted, not only once the count is over.
TEST(CountRun, ShowsTheLastFileWhileItIsCounted)
{
    TempTree tree;
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i)
        tree.AddFileOfSize("f" + std::to_string(i) + ".pdf", 10);

    RecordingProgressDialog dialog(kFiles);
    wxDirTraverserCounter counter;
    dialog.countedSoFar = [&counter] { return counter.m_files; };
    CountPagesUnder(tree, dialog, kFiles, counter);

    ASSERT_EQ(counter.m_files, static_cast<std::uint32_t>(kFiles));
    ASSERT_FALSE(dialog.messages.empty());
    EXPECT_EQ(ParseProgress(dialog.messages.back()).done, static_cast<unsigned long>(kFiles - 1));
    EXPECT_EQ(dialog.counted.back(), static_cast<std::uint32_t>(kFiles - 1));
}

// During a pause the dialog is updated now and then to run its clock: its
// bar then shows the files counted so far, not an empty or a pulsing bar.
TEST(CountRun, TheBarShowsTheFilesDoneDuringAPause)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        tree.AddFileOfSize(name, 10);

    RecordingProgressDialog dialog(5);
    wxDirTraverserCounter counter;
    dialog.countedSoFar = [&counter] { return counter.m_files; };
    CountPagesUnder(tree, dialog, 5, counter, 1100);

    ASSERT_EQ(counter.m_files, 3u);
    // The updates of the pauses leave the message as it is.
    int ticks = 0;
    int mostShown = 0;
    for (std::size_t i = 0; i < dialog.messages.size(); ++i)
    {
        if (!dialog.messages[i].empty())
            continue;
        ++ticks;
        EXPECT_EQ(dialog.values[i], static_cast<int>(dialog.counted[i])) << "update " << i;
        mostShown = std::max(mostShown, dialog.values[i]);
    }
    EXPECT_GE(ticks, 3); // at least one in each pause
    EXPECT_EQ(mostShown, 3);
    EXPECT_EQ(dialog.pulses, 0);
}

TEST(CountRun, ShowsEveryFileWhenEachTakesLongerThanARefreshInterval)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        tree.AddFileOfSize(name, 10);

    // The pause makes every file outlast the refresh interval.
    RecordingProgressDialog dialog(4);
    wxDirTraverserCounter counter;
    CountPagesUnder(tree, dialog, 4, counter, 2 * ProgressDialogObserver::kRefreshMs);

    ASSERT_EQ(dialog.messages.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ParseProgress(dialog.messages[i]).done, i);
}

TEST(CountRun, KeepsTheProgressWithinAMaximumTheTreeOutgrew)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.ppt"})
        tree.AddFileOfSize(name, 100);

    for (int maximum : {0, 1})
    {
        SCOPED_TRACE(maximum);
        RecordingProgressDialog dialog(maximum);
        wxDirTraverserCounter counter;
        CountPagesUnder(tree, dialog, static_cast<std::uint32_t>(maximum), counter);

        // Every file still counts. No value reaches the maximum: past it wx
        // asserts, and at it the dialog hides itself and its Cancel button.
        EXPECT_EQ(counter.m_files, 4u);
        ASSERT_FALSE(dialog.values.empty());
        for (std::size_t i = 0; i < dialog.values.size(); ++i)
        {
            EXPECT_LT(dialog.values[i], dialog.ranges[i]);
            EXPECT_TRUE(dialog.shown[i]);
        }
        EXPECT_TRUE(dialog.IsShown());
        // The last file is shown, with the first pass's total.
        const ShownProgress last = ParseProgress(dialog.messages.back());
        EXPECT_EQ(last.done, 3u);
        EXPECT_EQ(last.total, static_cast<unsigned long>(maximum));
    }
}

TEST(CountRun, ShortensLongNamesAndShowsThemAsWritten)
{
#ifdef _WIN32
    // Within Windows' limit for a whole path, with the temporary folder's.
    const std::string longName = std::string(90, 'a') + std::string(90, 'z') + ".pdf";
#else
    const std::string longName = std::string(120, 'a') + std::string(122, 'z') + ".pdf";
#endif
    const struct
    {
        std::string name;
        std::string shown; // the second line as the user reads it; empty: shortened
    } cases[] = {
        {"Q1 & Q2.pdf", "Q1 & Q2.pdf"},
#ifndef _WIN32 // names that Windows does not allow
        {"first line\nsecond line.pdf", "first line\xE2\x86\xB5second line.pdf"},
        {"carriage\rreturn.pdf", "carriage\xE2\x86\xB5return.pdf"},
        {"vertical\vtab.pdf", "vertical\xE2\x86\xB5tab.pdf"},
        {"form\ffeed.pdf", "form\xE2\x86\xB5"
                           "feed.pdf"},
        // On Windows the test tree writes names in the ANSI code page, which
        // has none of these.
        {"next\xC2\x85line.pdf", "next\xE2\x86\xB5line.pdf"},
        {"line\xE2\x80\xA8separator.pdf", "line\xE2\x86\xB5separator.pdf"},
        {"paragraph\xE2\x80\xA9separator.pdf", "paragraph\xE2\x86\xB5separator.pdf"},
#endif
        {longName, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.AddFileOfSize(c.name, 10);
        RecordingProgressDialog dialog(1);
        const int widthBefore = dialog.GetSize().x;
        wxDirTraverserCounter counter;
        CountPagesUnder(tree, dialog, 1, counter);
        EXPECT_EQ(counter.m_files, 1u);

        const std::string label = wxControl::RemoveMnemonics(dialog.GetMessage()).utf8_string();
        const std::string firstLine = "Analyzing ( 0 / 1 ) : 0 pages counted\n";
        ASSERT_EQ(label.rfind(firstLine, 0), 0u) << label;
        const std::string second = label.substr(firstLine.size());
        if (!c.shown.empty())
        {
            EXPECT_EQ(second, c.shown);
            continue;
        }
        // Both ends of the name stay; the middle gives way to an ellipsis,
        // and the dialog keeps about the width it had.
        EXPECT_EQ(second.rfind("aaaa", 0), 0u) << second;
        EXPECT_NE(second.find("..."), std::string::npos) << second;
        EXPECT_EQ(second.substr(second.size() - 8), "zzzz.pdf");
        EXPECT_LT(second.size(), longName.size());
        EXPECT_LE(dialog.GetSize().x, widthBefore + widthBefore / 2);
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
    ProgressWatcher watcher(frame.Get(),
                            [](wxGenericProgressDialog* dialog) { PressCancel(dialog); });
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
    ProgressWatcher watcher(
        frame.Get(),
        [&](wxGenericProgressDialog* dialog)
        {
            EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(idMenuCalculate));
            ChooseMenu(frame.Get(), idMenuCalculate);
            EXPECT_EQ(frame->GetProgressDialog(),
                      dialog); // still the first run's dialog
            int dialogs = 0;
            for (wxWindow* window : wxTopLevelWindows)
                dialogs += wxDynamicCast(window, wxGenericProgressDialog) != nullptr;
            EXPECT_EQ(dialogs, 1);
            checked = true;
        });
    ChooseMenu(frame.Get(), idMenuCalculate);

    EXPECT_TRUE(checked);
    EXPECT_EQ(AllLine(frame.Get()).rfind("  All files : 2 files / 20 pages / ", 0), 0u);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(idMenuCalculate));
}

// Where the tests can start the command line (not under Wine, whose own
// suite holds the Windows command line's lines to this machine's).
#ifdef LEAFTALLY_CLI_PATH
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
#endif

namespace
{
// Runs `action` once, `ms` after Start(), from whatever events a run
// processes at that time.
class OneShot : public wxTimer
{
public:
    explicit OneShot(std::function<void()> action) : m_action(std::move(action)) {}
    void Notify() override { m_action(); }

private:
    std::function<void()> m_action;
};

// Remembers every text the run's progress dialog showed, as the events that
// the run processes see it, and counts the events processed during the
// first pass (while the result lines still show their initial texts).
class MessageRecorder : public wxEventFilter
{
public:
    explicit MessageRecorder(leaftallyFrame* frame) : m_frame(frame)
    {
        wxEvtHandler::AddFilter(this);
    }
    ~MessageRecorder() override { wxEvtHandler::RemoveFilter(this); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    int FilterEvent(wxEvent&) override
    {
        if (!m_frame->IsCounting())
            return Event_Skip;
        wxGenericProgressDialog* dialog = m_frame->GetProgressDialog();
        if (dialog && !dialog->IsBeingDeleted())
        {
            const std::string message = dialog->GetMessage().utf8_string();
            if (messages.empty() || messages.back() != message)
                messages.push_back(message);
        }
        else if (!dialog && LabelText(m_frame, ID_PPT_RESULT) == kInitialPptLine)
            ++eventsInFirstPass;
        return Event_Skip;
    }

    static constexpr const char* kInitialPptLine =
        "  PPT files :      0 files /     0 pages /     0 kb           ";
    std::vector<std::string> messages;
    int eventsInFirstPass = 0;

private:
    leaftallyFrame* m_frame;
};
} // namespace

TEST(CountRun, DialogShowsTheFirstPassTotalAndTheFirstPassTakesNoEvents)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("sub/b.pdf", kTenPages);
    tree.AddCopyOf("deck.ppt", kFiveSlides);
    tree.AddFileOfSize("notes.txt", 10);

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    ASSERT_FALSE(EnterPause(frame.Get(), "30"));
    MessageRecorder recorder(frame.Get());
    ChooseMenu(frame.Get(), idMenuCalculate);

    // The first pass neither pauses nor lets events through.
    EXPECT_EQ(recorder.eventsInFirstPass, 0);

    // Every text shown is the dialog's initial one or a file's, all against
    // the first pass's total, ending with the last file.
    ASSERT_GE(recorder.messages.size(), 2u);
    for (const std::string& message : recorder.messages)
    {
        if (message == "Initiating count cycle")
            continue;
        const ShownProgress p = ParseProgress(message);
        EXPECT_EQ(p.total, 3u) << message;
    }
    EXPECT_EQ(ParseProgress(recorder.messages.back()).done, 2u);
}

TEST(CountRun, TheDialogsClockRunsDuringAPause)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    RecordingProgressDialog dialog(1);
    wxDirTraverserCounter counter;
    CountPagesUnder(tree, dialog, 1, counter, 1300);

    // The times are redrawn at updates only: one during the pause shows
    // that more than a second has gone by.
    std::vector<std::string> labels;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = wxDynamicCast(child, wxStaticText))
            labels.push_back(text->GetLabel().utf8_string());
    EXPECT_NE(std::find_if(labels.begin(), labels.end(),
                           [](const std::string& label)
                           { return label == "0:00:01" || label == "0:00:02"; }),
              labels.end())
        << testing::PrintToString(labels);
}

TEST(CountRun, CancelDuringAPauseEndsTheRunAtOnce)
{
    TempTree tree;
    // Subfolders are walked first: the PDF file comes first, then the pause.
    tree.AddCopyOf("first/a.pdf", kTenPages);
    for (const char* name : {"b.txt", "c.txt", "d.txt", "e.pdf"})
        tree.AddFileOfSize(name, 10);

    FrameFixture frame;
    leaftallyFrame* window = frame.Get();
    ChooseFolder(window, tree.Root());
    ASSERT_FALSE(EnterPause(window, "5000"));

    wxStopWatch sinceClick;
    bool clicked = false;
    OneShot cancel(
        [&]
        {
            wxGenericProgressDialog* dialog = window->GetProgressDialog();
            ASSERT_NE(dialog, nullptr);
            // The main window's menus stay out of reach; Cancel does not.
            EXPECT_FALSE(window->GetMenuBar()->IsEnabled());
            wxWindow* button = dialog->FindWindow(wxID_CANCEL);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->IsEnabled());
            PressCancel(dialog);
            clicked = true;
            sinceClick.Start();
        });
    ProgressWatcher watcher(window, [&](wxGenericProgressDialog*) { cancel.StartOnce(300); });
    wxStopWatch run;
    ChooseMenu(window, idMenuCalculate);
    const long afterClick = sinceClick.Time();

    ASSERT_TRUE(clicked);
    EXPECT_LT(afterClick, 1000); // well within the 5 s pause
    EXPECT_LT(run.Time(), 4000);
    EXPECT_EQ(AllLine(window).rfind("  All files : 1 files / 10 pages / ", 0), 0u)
        << AllLine(window);
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled());
    EXPECT_TRUE(window->IsShown());
}

namespace
{
// Asks the toolkit to close `window` the way a click on its title bar's
// close button does: wx sees the system's request, not a call of Close().
void CloseAsTheWindowManagerWould(wxWindow* window)
{
#ifdef _WIN32
    // The button's own message, queued as the click queues it.
    ASSERT_TRUE(::PostMessageW(static_cast<HWND>(window->GetHandle()), WM_SYSCOMMAND, SC_CLOSE, 0));
#else
    using CloseFunction = void (*)(void*);
    auto close = reinterpret_cast<CloseFunction>(::dlsym(RTLD_DEFAULT, "gtk_window_close"));
    ASSERT_NE(close, nullptr);
    close(window->GetHandle());
#endif
}

// A file in `tree` that the run cannot open while the object lives: a
// symbolic link to nothing, or on Windows a file held open without sharing.
class UnreadableFile
{
public:
    UnreadableFile(TempTree& tree, const std::string& relative)
    {
#ifdef _WIN32
        tree.AddFileOfSize(relative, 10);
        m_handle = ::CreateFileW(wxString::FromUTF8(tree.PathOf(relative)).wc_str(), GENERIC_READ,
                                 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(m_handle, INVALID_HANDLE_VALUE);
#else
        tree.AddSymlink(relative, tree.PathOf("nowhere.pdf"));
#endif
    }
    ~UnreadableFile()
    {
#ifdef _WIN32
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
#endif
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
#ifdef _WIN32
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#endif
};

// While it lives, answers every modal dialog (wx's log window included)
// with Cancel instead of showing it, and fails the test.
class NoDialogs : public wxModalDialogHook
{
public:
    NoDialogs() { Register(); }
    ~NoDialogs() override { Unregister(); }
    NoDialogs(const NoDialogs&) = delete;
    NoDialogs& operator=(const NoDialogs&) = delete;

protected:
    int Enter(wxDialog* dialog) override
    {
        ADD_FAILURE() << "a dialog came up: " << dialog->GetTitle().utf8_string();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Keeps what is logged, as wx's log window does until it is next flushed.
class KeptLog : public wxLog
{
public:
    std::vector<std::string> lines;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
    {
        lines.push_back(text.utf8_string());
    }
};

// Makes `log` wx's log target while it lives; the target in force
// afterwards (ours, or what the program put in its place) is deleted.
class LogTargetScope
{
public:
    explicit LogTargetScope(wxLog* log) : m_previous(wxLog::SetActiveTarget(log)) {}
    ~LogTargetScope() { delete wxLog::SetActiveTarget(m_previous); }
    LogTargetScope(const LogTargetScope&) = delete;
    LogTargetScope& operator=(const LogTargetScope&) = delete;

private:
    wxLog* m_previous;
};
} // namespace

// However the window is closed while a run goes on, and whatever the run is
// doing then, the run stops within a second, the window goes at the next
// idle time, and no dialog (wx's log window included) comes up to keep the
// program running.
TEST(CountRun, ClosingTheWindowStopsTheRunAndDestroysItAfterwards)
{
    enum class Close
    {
        Call,          // the program's own Close()
        Queued,        // a close event, handled when the dialog next takes events
        WindowManager, // a click on the title bar's close button
    };
    const struct
    {
        const char* name;
        std::vector<std::string> files; // copies of the ten-page sample
        const char* pause;              // null: none
        Close close;
        long closeAfterMs; // after the first file is shown
        unsigned long leastFiles, mostFiles;
        // A link to nothing, logged in both passes: what is left for wx's
        // log window when the window closes must not keep the program alive.
        bool danglingLink;
    } cases[] = {
        // The run counts the file at hand and stops before the next one.
        {"closed at the first file, with a pause",
         {"a.pdf", "b.pdf", "c.pdf", "d.pdf"},
         "200",
         Close::Call,
         0,
         1,
         1,
         false},
        // Enough files that the run outlasts several refreshes of the
        // dialog, where the close request gets through.
        {"closed by a queued event, no pause", {}, nullptr, Close::Queued, 0, 1, 2999, false},
        // Subfolders are walked first: the pause follows the first file.
        {"closed by the window manager during a long pause",
         {"first/a.pdf", "b.pdf"},
         "120000",
         Close::WindowManager,
         300,
         1,
         1,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempTree tree;
        std::vector<std::string> files = c.files;
        if (files.empty())
            for (int i = 0; i < 3000; ++i)
                files.push_back("f" + std::to_string(i) + ".pdf");
        for (const std::string& file : files)
            tree.AddCopyOf(file, kTenPages);
        std::optional<UnreadableFile> gone;
        if (c.danglingLink)
            gone.emplace(tree, "gone.pdf");

        FrameFixture frame;
        leaftallyFrame* window = frame.Get();
        ChooseFolder(window, tree.Root());
        if (c.pause != nullptr)
        {
            ASSERT_FALSE(EnterPause(window, c.pause));
        }

        // Any dialog from here on fails the test, the log window included.
        NoDialogs noDialogs;
        LogTargetScope logScope(new WindowLog);
        wxStopWatch sinceClose;
        bool closed = false;
        const auto close = [&]
        {
            switch (c.close)
            {
            case Close::Call:
                window->Close(true);
                break;
            case Close::Queued:
            {
                auto* event = new wxCloseEvent(wxEVT_CLOSE_WINDOW, window->GetId());
                event->SetEventObject(window);
                event->SetCanVeto(true);
                window->GetEventHandler()->QueueEvent(event);
                break;
            }
            case Close::WindowManager:
                EXPECT_TRUE(window->IsEnabled());
                CloseAsTheWindowManagerWould(window);
                break;
            }
            closed = true;
            sinceClose.Start();
        };
        OneShot closeLater(close);
        ProgressWatcher watcher(window,
                                [&](wxGenericProgressDialog*)
                                {
                                    if (c.closeAfterMs > 0)
                                        closeLater.StartOnce(static_cast<int>(c.closeAfterMs));
                                    else
                                        close();
                                });
        ChooseMenu(window, idMenuCalculate);
        const long afterClose = sinceClose.Time();

        ASSERT_TRUE(closed);
        EXPECT_LT(afterClose, 1000);
        const std::string all = AllLine(window);
        unsigned long counted = 0;
        ASSERT_EQ(std::sscanf(all.c_str(), "  All files : %lu files", &counted), 1) << all;
        EXPECT_GE(counted, c.leastFiles) << all;
        EXPECT_LE(counted, c.mostFiles) << all;
        EXPECT_FALSE(window->IsShown());
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(window));
        frame.Forget();
        // Idle time deletes the window, and no log window comes up.
        ProcessIdle();
    }
}

TEST(CountRun, LogsAnUnreadableFileOncePerRunAndNothingForSocketsOrFifos)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    const UnreadableFile gone(tree, "gone.pdf");
#ifndef _WIN32
    tree.AddSocket("sock");
    tree.AddSocket("sub/sock.pdf");
    tree.AddFifo("pipe.ppt");
#endif

    FrameFixture frame;
    ChooseFolder(frame.Get(), tree.Root());
    auto* log = new KeptLog;
    LogTargetScope logScope(log);

    for (int run = 1; run <= 2; ++run)
    {
        ChooseMenu(frame.Get(), idMenuCalculate);
        EXPECT_EQ(AllLine(frame.Get()).rfind("  All files : 1 files / 10 pages / ", 0), 0u);
        ASSERT_EQ(log->lines.size(), static_cast<std::size_t>(run));
        EXPECT_NE(log->lines.back().find("gone.pdf"), std::string::npos) << log->lines.back();
    }
}
