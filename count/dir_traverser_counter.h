#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include <sys/types.h>

#include <wx/dir.h>
#include <wx/string.h>

class wxFile;
class wxProgressDialog;

// What a visited file is, judged by the last three characters of its path.
enum class FileKind
{
    Other,
    Ppt,
    Pdf,
};

// Classifies a path by its last three characters, case-insensitively:
// "PPT" before "PDF", with or without a dot in front ("archivepdf" is a PDF).
FileKind ClassifyPath(const wxString& path);

// The count run's directory visitor. It counts the PPT and PDF files of a
// tree with their kilobytes and, in the page-counting pass, their pages; it
// reports each matching file in the run's progress dialog, honours Cancel and
// waits out the user's pause after every visited file.
//
// The run sets the mode members before each pass and reads the counters
// afterwards. Every counter is 32-bit and wraps like one; after each file
// m_files, m_kb and m_pages are the sums of their PPT and PDF parts.
class wxDirTraverserCounter : public wxDirTraverser
{
public:
    wxDirTraverserCounter();
    ~wxDirTraverserCounter() override;

    // Sets the nine counters to 0; leaves m_expected and the mode alone.
    void ResetCounters();

    // Starts a pass over the tree rooted at `root`: forgets the folders of the
    // previous pass and the stop of a previous cancel, and records `root`
    // itself, so that a link back to it is not entered again.
    void BeginPass(const wxString& root);

    // True once the pass was cancelled or told to stop: the rest of the tree
    // is passed over without opening anything.
    bool Stopped() const { return m_stopped; }

    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;

    std::uint32_t m_pptFiles;
    std::uint32_t m_pdfFiles;
    std::uint32_t m_files;
    std::uint32_t m_pptKb;
    std::uint32_t m_pdfKb;
    std::uint32_t m_kb;
    std::uint32_t m_pptPages;
    std::uint32_t m_pdfPages;
    std::uint32_t m_pages;
    // Matching files found by the first pass: the total in the progress text.
    std::uint32_t m_expected;
    // false: count files and kilobytes only; true: also pages, progress, pause.
    bool m_countPages;
    // The run's progress dialog, not owned. May be null in the page-counting
    // pass too, which then counts without reporting.
    wxProgressDialog* m_progress;
    // Wait after each visited file, in milliseconds; 0 or less means none.
    std::int32_t m_pauseMs;
    // Raised by the owner (not owned) to end the pass at the next file as if
    // Cancel had been pressed, e.g. when the window is closed during a count.
    const bool* m_stopRequest;

private:
    // Reports the file in the progress dialog before it is counted; false
    // once the user has pressed Cancel.
    bool ReportProgress(const wxString& filename);

    // Adds the pages of a counted matching file to its kind's page counter
    // and to the total, through the page counter of its kind.
    void CountPagesOf(wxFile& file, const wxString& filename, FileKind kind);

    // Waits m_pauseMs, letting windows repaint but taking no input.
    void WaitOutPause();

    bool StopRequested() const { return m_stopped || (m_stopRequest && *m_stopRequest); }

    // Folders entered in this pass, by device and inode: links may lead back
    // into the tree, and no folder may be walked twice.
    std::set<std::pair<dev_t, ino_t>> m_enteredFolders;
    bool m_stopped;
};
