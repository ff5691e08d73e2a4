#include "ui/leaftally_frame.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include <wx/dcclient.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "count/count_run.h"
#include "count/page_counters.h"
#include "count/report_rows.h"
#include "count/result_lines.h"
#include "files/replacing_write.h"
#include "resources/leaftally_icon.h"
#include "ui/about_box.h"
#include "ui/file_types_dialog.h"
#include "ui/files_window.h"
#include "ui/leaftally_ids.h"
#include "ui/open_folder.h"
#include "ui/pause_setting.h"
#include "ui/progress_dialog_observer.h"
#include "ui/window_log.h"

namespace
{
// wxDEFAULT_FRAME_STYLE without the resize border and the maximise box: the
// window keeps the size its contents need.
constexpr long kFrameStyle =
    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN;

// Modeless, with Cancel and the three times; no parent, so the main window
// stays usable while a count runs. wx's own dialog on every platform:
// Windows' native one is drawn by a thread of its own, so it has no bar whose
// width a long file name can be shortened to, and input to it reaches the
// count only through that thread.
constexpr int kProgressStyle =
    wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME;

// The space around each row of the window.
constexpr int kRowBorder = 5;

int ProgressMaximum(std::uint32_t files)
{
    return files > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(files);
}

// The report's name in the save dialog, as the command line's users name
// theirs.
constexpr char kReportName[] = "leaftally-report.csv";

// The folder that a drop of `paths` chooses: the first folder among them
// or, with none, the folder that holds the first file.
wxString DroppedFolder(const wxArrayString& paths)
{
    for (const wxString& path : paths)
        if (!path.empty() && wxDir::Exists(path))
            return path;
    for (const wxString& path : paths)
        if (!path.empty())
            return wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    return {};
}

// Hands the files and folders dropped onto the window to it.
class FolderDropTarget : public wxFileDropTarget
{
public:
    explicit FolderDropTarget(leaftallyFrame* frame) : m_frame(frame) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths) override
    {
        return m_frame->ChooseDropped(paths);
    }

private:
    leaftallyFrame* m_frame;
};
} // namespace

wxBEGIN_EVENT_TABLE(leaftallyFrame, wxFrame)
    EVT_MENU(idMenuOpenFolder, leaftallyFrame::OnOpenFolder)
    EVT_MENU(idMenuCalculate, leaftallyFrame::OnCalculate)
    EVT_MENU(idMenuPause, leaftallyFrame::OnPause)
    EVT_MENU(idMenuSaveReport, leaftallyFrame::OnSaveReport)
    EVT_MENU(idMenuExact, leaftallyFrame::OnExact)
    EVT_MENU(idMenuColour, leaftallyFrame::OnColour)
    EVT_MENU(idMenuShowFiles, leaftallyFrame::OnShowFiles)
    EVT_MENU(idMenuFileTypes, leaftallyFrame::OnFileTypes)
    EVT_MENU(wxID_EXIT, leaftallyFrame::OnQuit)
    EVT_MENU(wxID_ABOUT, leaftallyFrame::OnAbout)
    EVT_CLOSE(leaftallyFrame::OnClose)
wxEND_EVENT_TABLE()

leaftallyFrame::leaftallyFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, kFrameStyle, "frame"), m_progress(nullptr),
      m_pauseMs(0), m_panel(nullptr), m_pauseItem(nullptr), m_folderLabel(nullptr),
      m_pptLabel(nullptr), m_pdfLabel(nullptr), m_allLabel(nullptr)
{
    SetIcons(LoadLeafTallyIcons());
    BuildLayout();
    SetAutoLayout(true);
    Layout();
    SetDropTarget(new FolderDropTarget(this));
}

leaftallyFrame::~leaftallyFrame()
{
    // The list of files outlives the frame's members by a moment: it is
    // destroyed with the frame's children.
    if (m_filesWindow)
        m_filesWindow->Forget();
}

void leaftallyFrame::SetChosenFolderSourceForTesting(std::function<wxString()> source)
{
    m_chosenFolderSource = std::move(source);
}

void leaftallyFrame::SetChosenReportSourceForTesting(std::function<wxString()> source)
{
    m_chosenReportSource = std::move(source);
}

void leaftallyFrame::SetFolderOpenerForTesting(std::function<bool(const wxString&)> opener)
{
    m_folderOpener = std::move(opener);
}

void leaftallyFrame::BuildMenuBar()
{
    auto* fileMenu = new wxMenu;
    fileMenu->Append(idMenuOpenFolder, _("&Open folder...") + "\tCtrl-O", wxEmptyString);
    fileMenu->Append(idMenuCalculate, _("&Calculate pages and size") + "\tCtrl-K", wxEmptyString);
    m_saveReportItem =
        fileMenu->Append(idMenuSaveReport, _("&Save report...") + "\tCtrl-S", wxEmptyString);
    m_saveReportItem->Enable(false);
    m_pauseItem = fileMenu->Append(idMenuPause, _("&Pause after each file...") + "\tCtrl-P",
                                   wxEmptyString, wxITEM_CHECK);
    m_pauseItem->Check(false);
    m_exactItem = fileMenu->Append(idMenuExact, _("Count pages &exactly") + "\tCtrl-E",
                                   wxEmptyString, wxITEM_CHECK);
    m_exactItem->Check(false);
    m_colourItem =
        fileMenu->Append(idMenuColour, _("Count colou&r pages"), wxEmptyString, wxITEM_CHECK);
    m_colourItem->Check(false);
    m_showFilesItem =
        fileMenu->Append(idMenuShowFiles, _("Show &files...") + "\tCtrl-L", wxEmptyString);
    m_showFilesItem->Enable(false);
    fileMenu->Append(idMenuFileTypes, _("File &types..."), wxEmptyString);
    fileMenu->Append(wxID_EXIT, _("&Quit") + "\tCtrl-Q", wxEmptyString);

    auto* helpMenu = new wxMenu;
    helpMenu->Append(wxID_ABOUT, _("&About Vantor..."), wxEmptyString);

    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, _("&File"));
    menuBar->Append(helpMenu, _("&Help"));
    SetMenuBar(menuBar);
}

void leaftallyFrame::BuildLayout()
{
    BuildMenuBar();

    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTAB_TRAVERSAL | wxNO_BORDER, "panel");

    m_folderLabel = new wxStaticText(m_panel, ID_FOLDER_LABEL, _("None"), wxDefaultPosition,
                                     wxDefaultSize, wxALIGN_RIGHT);
    m_pptLabel = new wxStaticText(
        m_panel, ID_PPT_RESULT, _("  PPT files :      0 files /     0 pages /     0 kb           "),
        wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_pdfLabel = new wxStaticText(
        m_panel, ID_PDF_RESULT, _("  PDF files :      0 files /     0 pages /     0 kb           "),
        wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    m_allLabel = new wxStaticText(
        m_panel, ID_ALL_RESULT, _("  All files :      0 files /     0 pages /     0 kb           "),
        wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(m_panel, wxID_ANY, _("Folder to search:")), 1, wxALL, kRowBorder);
    sizer->Add(m_folderLabel, 1, wxALL, kRowBorder);
    sizer->Add(
        new wxStaticLine(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
        0, 0);
    sizer->Add(new wxStaticText(m_panel, wxID_ANY, _("Search results:")), 1, wxALL, kRowBorder);
    sizer->Add(m_pptLabel, 1, wxALL, kRowBorder);
    sizer->Add(m_pdfLabel, 1, wxALL, kRowBorder);
    sizer->Add(m_allLabel, 1, wxALL, kRowBorder);
    // The lines of an exact count, hidden until one has been made: without
    // them the window is laid out as it always was.
    m_sizesLabel = new wxStaticText(m_panel, ID_SIZES_RESULT, wxEmptyString);
    m_estimatedLabel = new wxStaticText(m_panel, ID_ESTIMATED_RESULT, wxEmptyString);
    m_needsALookLabel = new wxStaticText(m_panel, ID_NEEDS_A_LOOK_RESULT, wxEmptyString);
    m_colourLabel = new wxStaticText(m_panel, ID_COLOUR_RESULT, wxEmptyString);
    m_sizesLabel->Hide();
    m_estimatedLabel->Hide();
    m_needsALookLabel->Hide();
    m_colourLabel->Hide();
    sizer->Add(m_sizesLabel, 0, wxALL, kRowBorder);
    // After the sizes, as the command line writes its lines.
    sizer->Add(m_colourLabel, 0, wxALL, kRowBorder);
    sizer->Add(m_estimatedLabel, 0, wxALL, kRowBorder);
    sizer->Add(m_needsALookLabel, 0, wxALL, kRowBorder);
    m_panel->SetSizer(sizer);

    SetMinSize(ClientToWindowSize(sizer->GetMinSize()));
    Fit();

    // Under a window manager that draws its own title bar, wxGTK learns the
    // decorations' size only after the window is shown, and takes it out of
    // the client area of a window that cannot be resized, which then cuts
    // off the last result line. Give the client area back its fitted size
    // whenever that happens; this never enlarges it beyond that size.
    m_fittedClientSize = GetClientSize();
    m_baseClientHeight = m_fittedClientSize.y;
    Bind(wxEVT_SIZE, &leaftallyFrame::OnSizeKeepFit, this);
}

void leaftallyFrame::OnSizeKeepFit(wxSizeEvent& event)
{
    event.Skip();
    // A few tries are enough for the decorations; a window manager that keeps
    // refusing the size must not keep us asking.
    constexpr int kMaxRepairs = 4;
    const wxSize client = GetClientSize();
    if ((client.x < m_fittedClientSize.x || client.y < m_fittedClientSize.y) &&
        m_sizeRepairs < kMaxRepairs)
    {
        ++m_sizeRepairs;
        CallAfter([this] { SetClientSize(m_fittedClientSize); });
    }
}

void leaftallyFrame::OnOpenFolder(wxCommandEvent&)
{
    // The dialog never starts at the previous folder.
    wxDirDialog dialog(this, wxEmptyString, wxEmptyString, wxDD_DEFAULT_STYLE, wxDefaultPosition,
                       wxDefaultSize, "wxDirCtrl");
    wxString folder = m_folder;
    if (dialog.ShowModal() == wxID_OK)
        folder = m_chosenFolderSource ? m_chosenFolderSource() : dialog.GetPath();

    // Confirmed or not, the label shows the folder in force.
    SetFolder(folder);
}

bool leaftallyFrame::ChooseDropped(const wxArrayString& paths)
{
    const wxString folder = DroppedFolder(paths);
    if (folder.empty())
        return false;
    SetFolder(folder);
    return true;
}

void leaftallyFrame::SetFolder(const wxString& folder)
{
    if (folder != m_folder)
    {
        m_folder = folder;
        SetReportReady(false);
    }
    m_folderLabel->SetLabel(m_folder);
}

void leaftallyFrame::SetReportReady(bool ready)
{
    m_reportReady = ready;
    if (!ready)
    {
        // The list shows the rows about to go: it lets go of them first.
        if (m_filesWindow)
        {
            m_filesWindow->Forget();
            m_filesWindow->Destroy();
            m_filesWindow = nullptr;
        }
        m_files.Clear();
    }
    m_saveReportItem->Enable(ready);
    m_showFilesItem->Enable(ready);
}

void leaftallyFrame::OnCalculate(wxCommandEvent&)
{
    // The progress dialog lets the menus work during a count, but one frame
    // serves one run at a time.
    if (m_run)
        return;
    GetMenuBar()->Enable(idMenuCalculate, false);
    SetReportReady(false);

    // The run works on its own copies: a folder, pause or mode chosen while
    // it runs takes effect at the next run.
    const wxString folder = m_folder;
    const bool exact = m_exact;
    const bool colour = exact && m_colour;
    ProgressDialogObserver observer(this);
    m_run = &observer;
    // The report's rows are those of the page-counting pass, as the
    // command line gives them for the same count; with a newer format among
    // the types, the rows say how each file was counted, as the command
    // line's do.
    const FormatList formats = m_formats;
    const bool newer = std::any_of(formats.begin(), formats.end(),
                                   [](FileKind kind) { return IsNewerFormat(kind); });
    m_files.Begin(folder, exact, newer, colour);
    observer.SetCountedHandler([this](const CountedFile& counted) { m_files.Add(counted); });
    // Between the passes: the first pass's files and kilobytes, and the
    // dialog of the page-counting pass, as long as the first pass's total.
    observer.SetFirstPassHandler(
        [this, &observer](const wxDirTraverserCounter& counter)
        {
            ShowResults(counter);
            m_progress = new wxGenericProgressDialog(
                _("Page counting in progress"), _("Initiating count cycle"),
                ProgressMaximum(counter.m_files), nullptr, kProgressStyle);
            // Without a parent, nothing places it over the window it reports on.
            m_progress->Move(m_progress->GetRect().CentreIn(GetScreenRect()).GetPosition());
            observer.SetDialog(m_progress);
        });
    // An exact count goes as leaftally-cli --exact --sizes goes (with
    // --colour when colour pages are counted), with its workers and its
    // walk through open folders, both passes of it.
    CountRun run(folder, &observer, exact ? TreeWalk::OpenFolders : TreeWalk::Paths);
    RunSettings settings;
    settings.pauseMs = static_cast<std::int32_t>(m_pauseMs);
    if (exact)
    {
        settings.workers = DefaultPageWorkers();
        settings.counter = PageCounterFor(true, true, colour);
    }
    settings.formats = formats;
    const bool listed = run.Run(settings);
    // A cancelled count, or one whose folder was replaced while it ran, is
    // no report of the folder in force.
    const bool finished = listed && !observer.StopRequested() && folder == m_folder;

    observer.SetDialog(nullptr);
    delete m_progress;
    m_progress = nullptr;
    ShowResults(run.Counter());

    m_run = nullptr;
    GetMenuBar()->Enable(idMenuCalculate, true);
    SetReportReady(finished);
    // Only a finished count has the sizes and the estimated files of the
    // whole tree.
    ShowExactLines();
    if (observer.StopWasRequested())
    {
        // The window was closed during the run: the user has quit.
        DropPendingLogMessages();
        Destroy();
    }
}

void leaftallyFrame::ShowResults(const wxDirTraverserCounter& counter)
{
    m_pptLabel->SetLabel(FormatPptLine(counter));
    m_pdfLabel->SetLabel(FormatPdfLine(counter));
    m_allLabel->SetLabel(FormatAllLine(counter));
    ShowFormatLines(counter);
    GrowToFitResults();
}

void leaftallyFrame::ShowExactLines()
{
    const bool shown = m_files.Exact() && m_reportReady;
    m_sizesLabel->Show(shown);
    m_estimatedLabel->Show(shown && m_files.Estimated() > 0);
    m_colourLabel->Show(shown && m_files.Colour());
    if (shown)
    {
        // The line names the sizes as the command line's does; only its
        // start is the window's own text.
        std::string line = SizesLine(m_files.Sizes().UpTo(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(m_files.TotalPages(), UINT32_MAX))));
        static constexpr char kStart[] = "Pages by size: ";
        line = line.substr(sizeof kStart - 1, line.size() - sizeof kStart);
        m_sizesText = wxString::Format(_("Pages by size: %s"), wxString::FromUTF8(line));
        const unsigned long estimated = m_files.Estimated();
        m_estimatedLabel->SetLabel(
            wxString::Format(wxPLURAL("%lu file estimated: see Show files",
                                      "%lu files estimated: see Show files", estimated),
                             estimated));
        // The command line's line, its words through the translations.
        const ColourTally& colours = m_files.Colours();
        wxString colourLine = wxString::Format(_("Colour pages: %llu, black and white: %llu"),
                                               static_cast<unsigned long long>(colours.colour),
                                               static_cast<unsigned long long>(colours.mono));
        if (colours.unknown != 0)
            colourLine += wxString::Format(_(", unknown: %llu"),
                                           static_cast<unsigned long long>(colours.unknown));
        m_colourLabel->SetLabel(colourLine);
    }
    // A count that says how each file was counted says too when a file was
    // not read to its end or its figure is in doubt (a document's metadata
    // holds no page count), so that no such file passes unseen.
    const unsigned long others = m_files.OthersNeedingALook();
    m_needsALookLabel->Show(m_reportReady && m_files.Counted() && others > 0);
    if (m_needsALookLabel->IsShown())
        m_needsALookLabel->SetLabel(
            wxString::Format(wxPLURAL("%lu file needs a look: see Show files",
                                      "%lu files need a look: see Show files", others),
                             others));
    GrowToFitResults();
}

void leaftallyFrame::WrapSizesLine(int width)
{
    // Broken after a comma only, so that a size keeps its figure; a single
    // size wider than the window has a line of its own.
    wxString wrapped;
    wxString line;
    wxClientDC dc(m_sizesLabel);
    dc.SetFont(m_sizesLabel->GetFont());
    wxString rest = m_sizesText;
    while (!rest.empty())
    {
        const size_t comma = rest.find(", ");
        const wxString piece = comma == wxString::npos ? rest : rest.substr(0, comma + 1);
        rest = comma == wxString::npos ? wxString() : rest.substr(comma + 2);
        const wxString tried = line.empty() ? piece : line + " " + piece;
        if (!line.empty() && dc.GetTextExtent(tried).x > width)
        {
            wrapped += line + "\n";
            line = piece;
        }
        else
        {
            line = tried;
        }
    }
    wrapped += line;
    m_sizesLabel->SetLabel(wrapped);
}

void leaftallyFrame::ShowFormatLines(const wxDirTraverserCounter& counter)
{
    std::vector<FileKind> shown;
    for (const FileKind kind : kAllKinds)
        if (IsNewerFormat(kind) && counter.TotalsOf(kind).files > 0 &&
            std::find(m_formats.begin(), m_formats.end(), kind) != m_formats.end())
            shown.push_back(kind);
    const bool same = shown.size() == m_formatLabels.size() &&
                      std::equal(shown.begin(), shown.end(), m_formatLabels.begin(),
                                 [](FileKind kind, const wxStaticText* label)
                                 { return label->GetId() == FormatLineId(kind); });
    if (!same)
    {
        wxSizer* sizer = m_panel->GetSizer();
        for (wxStaticText* label : m_formatLabels)
        {
            sizer->Detach(label);
            label->Destroy();
        }
        m_formatLabels.clear();
        // Right after the PDF line.
        std::size_t at = 0;
        while (sizer->GetItem(at) != nullptr && sizer->GetItem(at)->GetWindow() != m_allLabel)
            ++at;
        for (const FileKind kind : shown)
        {
            auto* label = new wxStaticText(m_panel, FormatLineId(kind), wxEmptyString,
                                           wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
            sizer->Insert(at++, label, 1, wxALL, kRowBorder);
            m_formatLabels.push_back(label);
        }
        // GrowToFitResults() gives the window the height they need.
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        m_formatLabels[i]->SetLabel(FormatKindLine(counter, shown[i]));
}

void leaftallyFrame::OnFileTypes(wxCommandEvent&)
{
    FileTypesDialog dialog(this, m_formats);
    if (dialog.ShowModal() == wxID_OK)
        m_formats = dialog.Chosen();
}

void leaftallyFrame::GrowToFitResults()
{
    // The initial texts set the width for figures of a few digits; in a
    // proportional font, larger figures need more than the spaces they
    // replace. Only the result lines widen the window: a long folder path
    // is the user's to read in full elsewhere, and would make it huge.
    int needed = 0;
    std::vector<wxStaticText*> lines = {m_pptLabel, m_pdfLabel, m_allLabel};
    lines.insert(lines.end(), m_formatLabels.begin(), m_formatLabels.end());
    for (wxStaticText* label : lines)
    {
        label->InvalidateBestSize();
        needed = std::max(needed, label->GetBestSize().x + 2 * kRowBorder);
    }
    if (m_sizesLabel->IsShown())
    {
        WrapSizesLine(std::max(needed, m_fittedClientSize.x) - 2 * kRowBorder);
        m_sizesLabel->InvalidateBestSize();
        m_estimatedLabel->InvalidateBestSize();
        needed = std::max(needed, m_estimatedLabel->GetBestSize().x + 2 * kRowBorder);
    }
    if (m_colourLabel->IsShown())
    {
        m_colourLabel->InvalidateBestSize();
        needed = std::max(needed, m_colourLabel->GetBestSize().x + 2 * kRowBorder);
    }
    if (m_needsALookLabel->IsShown())
    {
        m_needsALookLabel->InvalidateBestSize();
        needed = std::max(needed, m_needsALookLabel->GetBestSize().x + 2 * kRowBorder);
    }
    // The lines of an exact count make the window taller; without them it
    // has the height it was made with.
    const int height = std::max(m_baseClientHeight, m_panel->GetSizer()->GetMinSize().y);
    if (needed > m_fittedClientSize.x || height != m_fittedClientSize.y)
    {
        m_fittedClientSize.x = std::max(needed, m_fittedClientSize.x);
        m_fittedClientSize.y = height;
        // The window still cannot be resized by the user: its smallest size
        // follows it.
        SetMinSize(wxDefaultSize);
        SetClientSize(m_fittedClientSize);
        SetMinSize(ClientToWindowSize(m_fittedClientSize));
        m_sizeRepairs = 0;
    }
    // The panel takes the new width at once, not when the toolkit next
    // reports the window's size, and its rows their new texts' widths.
    m_panel->SetSize(GetClientSize());
    m_panel->Layout();
}

void leaftallyFrame::OnPause(wxCommandEvent&)
{
    wxTextEntryDialog dialog(this,
                             _("Delay in ms between 2 files (up to 2min) ; cancel or 0 to disable"),
                             _("Pause setting"), _("1000"), wxOK | wxCANCEL, wxDefaultPosition);

    long pauseMs = 0;
    if (dialog.ShowModal() == wxID_OK && !ParsePauseEntry(dialog.GetValue(), pauseMs))
    {
        wxMessageDialog notice(
            this, _("Incorrect value entered (should be positive integer less than 120000)"),
            _("Notice"), wxOK, wxDefaultPosition);
        notice.ShowModal();
        pauseMs = 0;
    }

    m_pauseItem->Check(pauseMs > 0);
    m_pauseMs = pauseMs;
}

void leaftallyFrame::OnExact(wxCommandEvent&)
{
    // The menu has checked or unchecked the item already; a shortcut
    // arriving with no menu involved toggles it here.
    bool wanted = m_exactItem->IsChecked();
    if (wanted == m_exact)
        wanted = !m_exact;
    std::string problem;
    if (wanted && !ExactCountsAvailable(problem))
    {
        wxMessageDialog notice(
            this,
            wxString::Format(_("Pages cannot be counted exactly: %s"), wxString::FromUTF8(problem)),
            _("Notice"), wxOK | wxICON_ERROR, wxDefaultPosition);
        notice.ShowModal();
        wanted = false;
    }
    // Colour pages are told only in an exact count: they go with it.
    SetModes(wanted, wanted && m_colour);
}

void leaftallyFrame::OnColour(wxCommandEvent&)
{
    // The menu has checked or unchecked the item already; a command that
    // arrives with no menu involved toggles it here.
    bool wanted = m_colourItem->IsChecked();
    if (wanted == m_colour)
        wanted = !m_colour;
    if (!wanted)
    {
        SetModes(m_exact, false);
        return;
    }
    // Checked while pages are estimated, it turns exact counting on too:
    // the estimate reads no page, so what the user asks for is an exact
    // count that tells colour.
    std::string problem;
    if (!m_exact && !ExactCountsAvailable(problem))
    {
        wxMessageDialog notice(
            this,
            wxString::Format(_("Pages cannot be counted exactly: %s"), wxString::FromUTF8(problem)),
            _("Notice"), wxOK | wxICON_ERROR, wxDefaultPosition);
        notice.ShowModal();
        SetModes(false, false);
        return;
    }
    SetModes(true, true);
}

void leaftallyFrame::SetModes(bool exact, bool colour)
{
    m_exact = exact;
    m_colour = exact && colour;
    m_exactItem->Check(m_exact);
    m_colourItem->Check(m_colour);
}

void leaftallyFrame::OnShowFiles(wxCommandEvent&)
{
    // The shortcut can arrive while the entry is disabled, or during a count.
    if (!m_reportReady || m_run)
        return;
    if (!m_filesWindow)
    {
        m_filesWindow = new FilesWindow(this, m_files, m_folder,
                                        m_folderOpener ? m_folderOpener : OpenFolderOf);
        m_filesWindow->Bind(wxEVT_DESTROY,
                            [this](wxWindowDestroyEvent& event)
                            {
                                if (event.GetEventObject() == m_filesWindow)
                                    m_filesWindow = nullptr;
                                event.Skip();
                            });
    }
    m_filesWindow->Show();
    m_filesWindow->Raise();
}

void leaftallyFrame::OnSaveReport(wxCommandEvent&)
{
    // The shortcut can arrive while the entry is disabled.
    if (!m_reportReady)
        return;
    wxFileDialog dialog(this, _("Save report"), wxEmptyString, kReportName,
                        _("CSV files (*.csv)|*.csv"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = m_chosenReportSource ? m_chosenReportSource() : dialog.GetPath();

    ByteSpool::Reader report = m_files.Report().Read();
    const int error = WriteReplacing(path, report);
    if (error == 0)
        return;
    wxMessageDialog notice(this,
                           wxString::Format(_("The report could not be saved as '%s': %s"), path,
                                            wxSysErrorMsgStr(error)),
                           _("Notice"), wxOK | wxICON_ERROR, wxDefaultPosition);
    notice.ShowModal();
}

void leaftallyFrame::OnAbout(wxCommandEvent&)
{
    // GTK's native box does not wait for the user; the generic one does.
    wxGenericAboutDialog dialog(MakeAboutInfo(), this);
    dialog.ShowModal();
}

void leaftallyFrame::OnQuit(wxCommandEvent&)
{
    Close(true);
}

void leaftallyFrame::OnClose(wxCloseEvent&)
{
    if (m_run)
    {
        // OnCalculate is on the stack and still uses this window: let the
        // run stop at its next file and destroy the window when it returns.
        m_run->RequestStop();
        Hide();
        return;
    }
    Destroy();
}
