#include "count/dir_traverser_counter.h"

#include <sys/stat.h>

#include <algorithm>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "pages/regular_file.h"

namespace
{
// The pause loop sleeps this long between two yields so that a long pause
// does not keep a core busy; windows still repaint several times a frame.
constexpr unsigned long kPauseSliceMs = 5;

// The low 32 bits of a file's kilobytes; a length of -1 (unknown) gives 0.
std::uint32_t KilobytesOf(wxFileOffset length)
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(length) / 1024);
}

bool FolderIdentity(const wxString& path, std::pair<dev_t, ino_t>& identity)
{
    struct stat info;
    if (::stat(path.fn_str(), &info) != 0)
        return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}
} // namespace

FileKind ClassifyPath(const wxString& path)
{
    const wxString tail = path.Right(3).Upper();
    if (tail.Cmp(wxGetTranslation("PPT")) == 0)
        return FileKind::Ppt;
    if (tail.Cmp(wxGetTranslation("PDF")) == 0)
        return FileKind::Pdf;
    return FileKind::Other;
}

wxDirTraverserCounter::wxDirTraverserCounter()
    : m_pptFiles(0), m_pdfFiles(0), m_files(0), m_pptKb(0), m_pdfKb(0), m_kb(0), m_pptPages(0),
      m_pdfPages(0), m_pages(0), m_expected(0), m_countPages(false), m_progress(nullptr),
      m_pauseMs(0), m_stopRequest(nullptr), m_stopped(false)
{
}

wxDirTraverserCounter::~wxDirTraverserCounter() = default;

void wxDirTraverserCounter::ResetCounters()
{
    m_pptFiles = m_pdfFiles = m_files = 0;
    m_pptKb = m_pdfKb = m_kb = 0;
    m_pptPages = m_pdfPages = m_pages = 0;
}

void wxDirTraverserCounter::BeginPass(const wxString& root)
{
    m_enteredFolders.clear();
    m_stopped = false;
    std::pair<dev_t, ino_t> identity;
    if (FolderIdentity(root, identity))
        m_enteredFolders.insert(identity);
}

wxDirTraverseResult wxDirTraverserCounter::OnDir(const wxString& dirname)
{
    if (StopRequested())
        return wxDIR_STOP;

    std::pair<dev_t, ino_t> identity;
    if (!FolderIdentity(dirname, identity))
        return wxDIR_CONTINUE; // the traversal's own open will fail and skip it
    if (!m_enteredFolders.insert(identity).second)
        return wxDIR_IGNORE; // reached again through a link
    return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserCounter::OnFile(const wxString& filename)
{
    // After a cancel, wx still lists the rest of the tree; refuse it all
    // without opening anything or pausing, so Cancel ends the run promptly.
    if (StopRequested())
    {
        m_stopped = true;
        return wxDIR_STOP;
    }

    wxFile file;
    if (OpenRegularFile(filename, file))
    {
        const FileKind kind = ClassifyPath(filename);
        if (kind != FileKind::Other)
        {
            if (m_countPages && !ReportProgress(filename))
            {
                m_stopped = true;
                return wxDIR_STOP; // this file stays uncounted, and no pause follows
            }

            const std::uint32_t kb = KilobytesOf(file.Length());
            if (kind == FileKind::Ppt)
            {
                ++m_pptFiles;
                m_pptKb += kb;
            }
            else
            {
                ++m_pdfFiles;
                m_pdfKb += kb;
            }
            ++m_files;
            m_kb += kb;

            if (m_countPages)
                CountPagesOf(file, filename, kind);
        }
    }

    WaitOutPause();
    return wxDIR_CONTINUE;
}

bool wxDirTraverserCounter::ReportProgress(const wxString& filename)
{
    if (!m_progress)
        return true;

    const wxString name = filename.AfterLast(wxFILE_SEP_PATH);
    const wxString text = wxString::Format(
        "( %lu / %lu ) : %lu pages counted\n%s", static_cast<unsigned long>(m_files),
        static_cast<unsigned long>(m_expected), static_cast<unsigned long>(m_pages), name);

    // The dialog refuses values past its maximum, which a tree that gained
    // files since the first pass would reach.
    const int maximum = m_progress->GetRange();
    const int value = static_cast<int>(
        std::min<std::uint64_t>(m_files, static_cast<std::uint64_t>(std::max(maximum, 0))));
    return m_progress->Update(value, wxGetTranslation("Analyzing ") + text, nullptr);
}

void wxDirTraverserCounter::WaitOutPause()
{
    if (m_pauseMs <= 0)
        return;

    wxStopWatch watch;
    while (watch.Time() < m_pauseMs && !StopRequested())
    {
        wxSafeYield(nullptr, true);
        wxMilliSleep(kPauseSliceMs);
    }
}
