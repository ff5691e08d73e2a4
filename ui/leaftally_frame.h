#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "count/counted_files.h"
#include "pages/file_kind.h"

class wxCloseEvent;
class wxCommandEvent;
class wxDirTraverserCounter;
class wxMenuItem;
class wxPanel;
class wxSizeEvent;
class wxGenericProgressDialog;
class ProgressDialogObserver;
class wxStaticText;
class FilesWindow;

// The program's one window: the File and Help menus, the chosen folder and
// the three result lines, the handlers of its menu commands, and folders
// dropped onto it.
class leaftallyFrame : public wxFrame
{
public:
    leaftallyFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~leaftallyFrame() override;

    // Read-only views of the run settings and state, for scripting and tests.
    const wxString& GetFolder() const { return m_folder; }
    long GetPauseMs() const { return m_pauseMs; }
    bool IsCounting() const { return m_run != nullptr; }
    wxGenericProgressDialog* GetProgressDialog() const { return m_progress; }
    // The formats File > File types... has chosen: PPT and PDF at start.
    const FormatList& GetFormats() const { return m_formats; }

    // Whether File > Save report... has a finished count of the chosen
    // folder to save.
    bool HasReport() const { return m_reportReady; }
    // How many bytes of the report are kept on disk rather than in memory.
    std::uint64_t ReportBytesSpilled() const { return m_files.Report().SpilledBytes(); }
    // Whether File > Count pages exactly is checked.
    bool CountsExactly() const { return m_exact; }
    // Whether File > Count colour pages is checked (never without exact).
    bool CountsColour() const { return m_colour; }
    // The files of the last count, which File > Show files... lists.
    const CountedFiles& GetCountedFiles() const { return m_files; }
    // The window of File > Show files..., null while it is not open.
    FilesWindow* GetFilesWindow() const { return m_filesWindow; }

    // Chooses the folder of what was dropped onto the window, as File >
    // Open folder... does: the first dropped folder or, when only files
    // were dropped, the folder of the first. Returns whether one was chosen.
    bool ChooseDropped(const wxArrayString& paths);

    // Shows the three result lines of `counter`, widening the window when a
    // line needs more room than it has.
    void ShowResults(const wxDirTraverserCounter& counter);

    // GTK's folder dialog reports no path when a test script answers it in
    // place of a user; a test sets here what a confirmed dialog returns.
    void SetChosenFolderSourceForTesting(std::function<wxString()> source);
    // Likewise for the file that the save dialog of the report returns.
    void SetChosenReportSourceForTesting(std::function<wxString()> source);
    // The report's memory bound (ByteSpool), so that a test reaches the
    // spill file with a small tree.
    void SetReportMemoryBoundForTesting(std::size_t bytes) { m_files.SetReportMemoryBound(bytes); }
    // What opens the folder of a file listed by File > Show files....
    void SetFolderOpenerForTesting(std::function<bool(const wxString&)> opener);

private:
    void OnOpenFolder(wxCommandEvent& event);
    void OnCalculate(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnExact(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);
    // Checks or unchecks Count pages exactly and Count colour pages; colour
    // pages are only told apart in an exact count.
    void SetModes(bool exact, bool colour);
    void OnShowFiles(wxCommandEvent& event);
    void OnSaveReport(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnFileTypes(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    void BuildMenuBar();
    void BuildLayout();
    // Makes `folder` the one in force and shows it; a different folder
    // takes the report of the last count away.
    void SetFolder(const wxString& folder);
    void SetReportReady(bool ready);
    void GrowToFitResults();
    // Shows the lines of an exact count below the result lines, or hides
    // them after a count of estimates.
    void ShowExactLines();
    void WrapSizesLine(int width);
    // Shows a line per chosen format beyond PPT and PDF that has files in
    // `counter`, after the PDF line; none where there are none.
    void ShowFormatLines(const wxDirTraverserCounter& counter);
    void OnSizeKeepFit(wxSizeEvent& event);

    wxGenericProgressDialog* m_progress;
    long m_pauseMs;
    wxPanel* m_panel;
    wxMenuItem* m_pauseItem;
    wxMenuItem* m_saveReportItem = nullptr;
    wxMenuItem* m_exactItem = nullptr;
    wxMenuItem* m_colourItem = nullptr;
    wxMenuItem* m_showFilesItem = nullptr;
    wxStaticText* m_folderLabel;
    wxStaticText* m_pptLabel;
    wxStaticText* m_pdfLabel;
    wxStaticText* m_allLabel;
    // The pages by size and the files estimated, of an exact count only.
    wxStaticText* m_sizesLabel = nullptr;
    wxStaticText* m_estimatedLabel = nullptr;
    // The colour pages, of an exact count that tells them.
    wxStaticText* m_colourLabel = nullptr;
    // The files that need a look for another reason (unreadable, changed,
    // a doubtful figure), of a count whose report says how each file was
    // counted.
    wxStaticText* m_needsALookLabel = nullptr;
    wxString m_sizesText;
    bool m_exact = false;
    bool m_colour = false;
    // Child of the frame, destroyed with it; null while it is closed.
    FilesWindow* m_filesWindow = nullptr;
    std::function<bool(const wxString&)> m_folderOpener;
    // The lines of ShowFormatLines(), in the order they show.
    std::vector<wxStaticText*> m_formatLabels;
    FormatList m_formats = DefaultFormats();
    wxString m_folder;

    // The observer of the count in progress (OnCalculate is on the stack),
    // null between counts. Closing the window asks it to stop the run; the
    // window is destroyed once the run has unwound.
    ProgressDialogObserver* m_run = nullptr;
    std::function<wxString()> m_chosenFolderSource;
    std::function<wxString()> m_chosenReportSource;
    // The files of the last count and their report, header and rows, as
    // the command line writes them: a few MiB in memory at most, the rest in
    // a temporary file that goes with it.
    CountedFiles m_files;
    bool m_reportReady = false;
    // The client size that the contents need: fitted at construction, wider
    // once a result line needs more; never narrower.
    wxSize m_fittedClientSize;
    // The client height the window was made with: that of the folder and
    // the three result lines.
    int m_baseClientHeight = 0;
    int m_sizeRepairs = 0;

    wxDECLARE_EVENT_TABLE();
};
