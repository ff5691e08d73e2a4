// The main window: its menus, labels and style, the folder choice, and
// quitting.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#endif

#include "count/dir_traverser_counter.h"
#include "tests/gui_test_util.h"
#include "tests/temp_tree.h"
#include "ui/leaftally_frame.h"
#include "ui/leaftally_ids.h"

// Builds a fresh frame in each test and reads its state back from the live widgets, so that no
// test depends on what another left behind. Folder choices and quitting go through the menu
// helpers, while result figures go straight to ShowResults with a counter filled by hand. The
// outcome is then read from labels found by id, from the frame's getters or from the native
// window. ProcessIdle is called before measurements or checks that depend on pending events.
// ASSERT guards pointers and positions that later lines use, and EXPECT lets the remaining checks
// run.
TEST(MainWindow, HasTheMenusWithTheirTextsAndShortcuts)
{
    FrameFixture frame;
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Help");

    // The rows of each menu stand in display order, because the loop below compares them by
    // position. Moving an item in the menu means moving its row here.
    const struct
    {
        std::size_t menu;
        int id;
        const char* text;
        int key; // 0: no shortcut
        wxItemKind kind;
    } items[] = {
        {0, idMenuOpenFolder, "&Open folder...\tCtrl-O", 'O', wxITEM_NORMAL},
        {0, idMenuCalculate, "&Calculate pages and size\tCtrl-K", 'K', wxITEM_NORMAL},
        {0, idMenuSaveReport, "&Save report...\tCtrl-S", 'S', wxITEM_NORMAL},
        {0, idMenuPause, "&Pause after each file...\tCtrl-P", 'P', wxITEM_CHECK},
        {0, idMenuExact, "Count pages &exactly\tCtrl-E", 'E', wxITEM_CHECK},
        {0, idMenuColour, "Count colou&r pages", 0, wxITEM_CHECK},
        {0, idMenuShowFiles, "Show &files...\tCtrl-L", 'L', wxITEM_NORMAL},
        {0, idMenuFileTypes, "File &types...", 0, wxITEM_NORMAL},
        {0, wxID_EXIT, "&Quit\tCtrl-Q", 'Q', wxITEM_NORMAL},
        {1, wxID_ABOUT, "&About Vantor...", 0, wxITEM_NORMAL},
    };
    // One cursor per menu: the File rows use positions 0 to 8 of the first, and the About row uses
    // position 0 of the second.
    std::size_t position[2] = {0, 0};
    for (const auto& item : items)
    {
        wxMenu* menu = bar->GetMenu(item.menu);
        // Checked first because the lookup needs a valid position; a menu with too few items ends
        // the test here.
        ASSERT_LT(position[item.menu], menu->GetMenuItemCount());
        const wxMenuItem* actual = menu->FindItemByPosition(position[item.menu]++);
        EXPECT_EQ(actual->GetId(), item.id);
        EXPECT_EQ(actual->GetItemLabel(), item.text);
        EXPECT_EQ(actual->GetKind(), item.kind) << item.text;
        // GetAccel returns a new entry that the caller owns, or null for an item without a
        // shortcut, hence the delete at the end of the loop. Deleting null does nothing.
        wxAcceleratorEntry* accel = actual->GetAccel();
        if (item.key)
        {
            ASSERT_NE(accel, nullptr) << item.text;
            EXPECT_EQ(accel->GetKeyCode(), item.key);
            EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
        }
        else
        {
            EXPECT_EQ(accel, nullptr) << item.text;
        }
        delete accel;
    }
    // The loop proves only that the listed items are there. The count also catches an extra item
    // after the last one, and separators would count too.
    EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 9u);
    // No two items of a menu share a mnemonic or a shortcut.
    std::set<std::pair<std::size_t, wxChar>> mnemonics;
    // Shortcuts work across the whole window, so this set spans both menus, whereas a mnemonic is
    // paired with its menu's index and may recur in the other menu.
    std::set<int> keys;
    for (const auto& item : items)
    {
        // The shortcut text after the tab is cut off before the search for the marker. "Count
        // colou&r pages" yields 'r', and "&Save report..." yields 's' once lowered, since
        // mnemonics ignore case.
        const wxString text = wxString(item.text).BeforeFirst('\t');
        const int at = text.Find('&');
        ASSERT_NE(at, wxNOT_FOUND) << item.text;
        EXPECT_TRUE(mnemonics.insert({item.menu, wxTolower(text[at + 1])}).second) << item.text;
        if (item.key)
        {
            EXPECT_TRUE(keys.insert(item.key).second) << item.text;
        }
    }
    EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 1u);
    EXPECT_FALSE(bar->IsChecked(idMenuPause));
    EXPECT_FALSE(bar->IsChecked(idMenuExact));
    EXPECT_FALSE(bar->IsChecked(idMenuColour));
    EXPECT_FALSE(bar->IsEnabled(idMenuShowFiles));
}

TEST(MainWindow, StartsWithTheInitialTextsAndNoPause)
{
    FrameFixture frame;
    const struct
    {
        int id;
        const char* text;
    } labels[] = {
        {ID_FOLDER_LABEL, "None"},
        {ID_PPT_RESULT, "  PPT files :      0 files /     0 pages /     0 kb           "},
        {ID_PDF_RESULT, "  PDF files :      0 files /     0 pages /     0 kb           "},
        {ID_ALL_RESULT, "  All files :      0 files /     0 pages /     0 kb           "},
    };
    // The comparison is exact, so the padding inside the result lines and their trailing spaces
    // count as well.
    for (const auto& label : labels)
        EXPECT_EQ(LabelText(frame.Get(), label.id), label.text);

    EXPECT_EQ(frame->GetTitle(), "LEAFTALLY");
    EXPECT_TRUE(frame->GetFolder().empty());
    EXPECT_EQ(frame->GetPauseMs(), 0);
}

TEST(MainWindow, CannotBeResizedOrMaximised)
{
    FrameFixture frame;
    // As the system's window manager sees the window, whose borders and
    // buttons the user has.
#ifdef _WIN32
    const LONG_PTR style = ::GetWindowLongPtrW(static_cast<HWND>(frame->GetHandle()), GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_SYSMENU, 0); // the close button
#else
    using Resizable = int (*)(void*);
    // Looks the function up among the libraries already loaded in the process, so the test needs
    // no GTK header. A null result must stop the test before the call.
    auto resizable = reinterpret_cast<Resizable>(::dlsym(RTLD_DEFAULT, "gtk_window_get_resizable"));
    ASSERT_NE(resizable, nullptr);
    EXPECT_EQ(resizable(frame->GetHandle()), 0);
#endif

    // Sized to its contents, never smaller than they need.
    const wxSize size = frame->GetSize();
    const wxSize minimum = frame->GetMinSize();
    EXPECT_GE(size.x, minimum.x);
    EXPECT_GE(size.y, minimum.y);
    // Without a minimum size the two checks above would compare with -1 and pass even for an empty
    // window; this one would not.
    EXPECT_GT(size.x, 0);
}

TEST(MainWindow, ClientAreaHoldsAllSevenRows)
{
    FrameFixture frame;
    ProcessIdle();
    wxWindow* panel = wxWindow::FindWindowByName("panel", frame.Get());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetSizer(), nullptr);
    // The sizer's minimum is the room that all the rows need together. It is compared with the
    // client area, which leaves out the title bar and borders.
    const wxSize needed = panel->GetSizer()->GetMinSize();
    const wxSize client = frame->GetClientSize();
    EXPECT_GE(client.x, needed.x);
    EXPECT_GE(client.y, needed.y);

    // The last result line lies wholly inside the client area.
    wxWindow* all = wxWindow::FindWindowById(ID_ALL_RESULT, frame.Get());
    ASSERT_NE(all, nullptr);
    // Goes through screen coordinates because a control's own position is relative to its parent,
    // which need not be the frame.
    const wxRect line(frame->ScreenToClient(all->GetScreenPosition()), all->GetSize());
    EXPECT_TRUE(wxRect(client).Contains(line)) << line.GetBottom() << " > " << client.y;
}

TEST(MainWindow, KeepsItsSizeForALongFolderPath)
{
    FrameFixture frame;
    const wxSize before = frame->GetSize();
    TempTree tree;
    const std::string deep = tree.Root() + "/" + std::string(200, 'x');
    // The folder is really created, so the path chosen below exists. Its 200 characters stay under
    // the usual limit of 255 for one name.
    tree.AddFolder(std::string(200, 'x'));
    ChooseFolder(frame.Get(), deep);
    EXPECT_EQ(LabelText(frame.Get(), ID_FOLDER_LABEL), deep);
    EXPECT_EQ(frame->GetSize(), before);
}

TEST(MainWindow, GrowsToShowEveryResultLineWholeAndNeverShrinks)
{
    FrameFixture frame;
    ProcessIdle();
    // The order matters, since all rows run on the same window. The last row starts from the width
    // that the largest 32-bit figures, ten digits each, left behind. mayGrow permits growth but
    // does not demand it.
    const struct
    {
        std::uint32_t files, pages, kb;
        bool mayGrow;
    } cases[] = {
        {3, 25, 120, false},
        {1958, 1623876382u, 169168, true},
        {4294967295u, 4294967295u, 4294967295u, true},
        {0, 0, 0, false}, // smaller figures leave the window as wide as it became
    };
    for (const auto& c : cases)
    {
        // Taken anew on each pass, so each row is compared with the width left by the row before
        // it, not with the initial one.
        const wxSize before = frame->GetClientSize();
        wxDirTraverserCounter counter;
        counter.m_pptFiles = counter.m_pdfFiles = counter.m_files = c.files;
        counter.m_pptPages = counter.m_pdfPages = counter.m_pages = c.pages;
        counter.m_pptKb = counter.m_pdfKb = counter.m_kb = c.kb;
        frame->ShowResults(counter);
        ProcessIdle();

        const wxSize client = frame->GetClientSize();
        if (!c.mayGrow)
        {
            EXPECT_EQ(client, before) << c.pages;
        }
        EXPECT_GE(client.x, before.x) << c.pages;
        EXPECT_EQ(client.y, before.y) << c.pages;
        // The window may widen itself, but must not become resizable by the user in doing so.
        EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
        for (int id : {ID_PPT_RESULT, ID_PDF_RESULT, ID_ALL_RESULT})
        {
            wxWindow* label = wxWindow::FindWindowById(id, frame.Get());
            ASSERT_NE(label, nullptr);
            EXPECT_NE(LabelText(frame.Get(), id).find(std::to_string(c.kb) + " kb"),
                      std::string::npos);
            // The whole text fits its control, and the control the window.
            EXPECT_GE(label->GetSize().x, label->GetBestSize().x) << LabelText(frame.Get(), id);
            const wxRect line(frame->ScreenToClient(label->GetScreenPosition()), label->GetSize());
            EXPECT_TRUE(wxRect(client).Contains(line))
                << LabelText(frame.Get(), id) << ": " << line.GetRight() << " > " << client.x;
        }
    }
}

TEST(FolderChoice, CancelShowsTheFolderInForce)
{
    FrameFixture frame;
    // Before any choice, a cancel replaces "None" with the empty folder.
    wxTEST_DIALOG(ChooseMenu(frame.Get(), idMenuOpenFolder),
                  wxExpectDismissableModal<wxDirDialog>(wxID_CANCEL));
    EXPECT_EQ(LabelText(frame.Get(), ID_FOLDER_LABEL), "");
    EXPECT_TRUE(frame->GetFolder().empty());

    TempTree tree;
    ChooseFolder(frame.Get(), tree.Root());
    EXPECT_EQ(frame->GetFolder(), wxString::FromUTF8(tree.Root()));
    EXPECT_EQ(LabelText(frame.Get(), ID_FOLDER_LABEL), tree.Root());

    // A later cancel keeps the chosen folder.
    wxTEST_DIALOG(ChooseMenu(frame.Get(), idMenuOpenFolder),
                  wxExpectDismissableModal<wxDirDialog>(wxID_CANCEL));
    EXPECT_EQ(frame->GetFolder(), wxString::FromUTF8(tree.Root()));
    EXPECT_EQ(LabelText(frame.Get(), ID_FOLDER_LABEL), tree.Root());
}

TEST(MainWindow, QuitDestroysTheWindowWithoutAsking)
{
    FrameFixture frame;
    leaftallyFrame* window = frame.Get();
    ChooseMenu(window, wxID_EXIT); // any dialog here would fail the test
    // Closing a top-level window only schedules its deletion, so the pointer is still valid here.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(window));
    // The fixture must let go before the idle pass, which deletes the scheduled window; after that
    // the pointer must not be used.
    frame.Forget();
    ProcessIdle();
}
