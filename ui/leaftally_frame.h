#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "files/byte_spool.h"

class wxCloseEvent;
class wxCommandEvent;
class wxDirTraverserCounter;
class wxMenuItem;
class wxPanel;
class wxSizeEvent;
class wxGenericProgressDialog;
class ProgressDialogObserver;
class wxStaticText;

// The program's one window: the File and Help menus, the chosen folder and
// the three result lines, the handlers of the six menu commands, and folders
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
    // Whether File > Save report... has a finished count of the chosen
    // folder to save.
    bool HasReport() const { return m_reportReady; }
    // How many bytes of the report are kept on disk rather than in memory.
    std::uint64_t ReportBytesSpilled() const { return m_report.SpilledBytes(); }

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
    void SetReportMemoryBoundForTesting(std::size_t bytes) { m_report.SetMemoryBound(bytes); }

private:
    void OnOpenFolder(wxCommandEvent& event);
    void OnCalculate(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    void OnSaveReport(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    void BuildMenuBar();
    void BuildLayout();
    // Makes `folder` the one in force and shows it; a different folder
    // takes the report of the last count away.
    void SetFolder(const wxString& folder);
    void SetReportReady(bool ready);
    void GrowToFitResults();
    void OnSizeKeepFit(wxSizeEvent& event);

    wxGenericProgressDialog* m_progress;
    long m_pauseMs;
    wxPanel* m_panel;
    wxMenuItem* m_pauseItem;
    wxMenuItem* m_saveReportItem = nullptr;
    wxStaticText* m_folderLabel;
    wxStaticText* m_pptLabel;
    wxStaticText* m_pdfLabel;
    wxStaticText* m_allLabel;
    wxString m_folder;

    // The observer of the count in progress (OnCalculate is on the stack),
    // null between counts. Closing the window asks it to stop the run; the
    // window is destroyed once the run has unwound.
    ProgressDialogObserver* m_run = nullptr;
    std::function<wxString()> m_chosenFolderSource;
    std::function<wxString()> m_chosenReportSource;
    // The report of the last count, header and rows, as the command line
    // writes them: a few MiB in memory at most, the rest in a temporary file
    // that goes with it.
    ByteSpool m_report;
    bool m_reportReady = false;
    // The client size that the contents need: fitted at construction, wider
    // once a result line needs more; never narrower.
    wxSize m_fittedClientSize;
    int m_sizeRepairs = 0;

    wxDECLARE_EVENT_TABLE();
};
