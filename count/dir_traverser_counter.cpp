#include "count/dir_traverser_counter.h"

#include <cctype>
#include <string_view>

#include <wx/intl.h>
#include <wx/stopwatch.h>

#include "count/page_counting.h"
#include "files/read_only_file.h"
#include "files/regular_file.h"

namespace
{
// `ending` when it is three ASCII capitals or digits that no character but
// their own lower and upper case turns into when put in upper case; else
// empty. ("I" and "S" are left out: dotless i and long s become them.)
std::string AsciiEnding(const wxString& ending)
{
    std::string ascii;
    if (ending.length() != 3)
        return ascii;
    for (const wxUniChar c : ending)
    {
        const bool plain = c.IsAscii() && (std::isupper(static_cast<unsigned char>(c.GetValue())) ||
                                           std::isdigit(static_cast<unsigned char>(c.GetValue())));
        if (!plain || c == 'I' || c == 'S')
            return std::string();
        ascii += static_cast<char>(c.GetValue());
    }
    return ascii;
}

// `c` in upper case when it is an ASCII letter, itself when it is any other
// ASCII character, and 0 when it is none.
template <typename Char> char AsciiUpper(Char c)
{
    const auto code = static_cast<std::uint32_t>(c);
    if (code >= 0x80)
        return '\0';
    return code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A')
                                      : static_cast<char>(code);
}

// The low 32 bits of a file's kilobytes; a length of -1 (unknown) gives 0.
std::uint32_t KilobytesOf(std::int64_t length)
{
    return static_cast<std::uint32_t>(length / 1024);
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
      m_pdfPages(0), m_pages(0), m_expected(0), m_countPages(false), m_observer(nullptr),
      m_pauseMs(0), m_stopped(false)
{
}

wxDirTraverserCounter::~wxDirTraverserCounter() = default;

void wxDirTraverserCounter::ResetCounters()
{
    m_pptFiles = m_pdfFiles = m_files = 0;
    m_pptKb = m_pdfKb = m_kb = 0;
    m_pptPages = m_pdfPages = m_pages = 0;
    for (KindTotals& totals : m_newerTotals)
        totals = KindTotals();
}

KindTotals wxDirTraverserCounter::TotalsOf(FileKind kind) const
{
    if (kind == FileKind::Ppt)
        return {m_pptFiles, m_pptKb, m_pptPages, 0};
    if (kind == FileKind::Pdf)
        return {m_pdfFiles, m_pdfKb, m_pdfPages, 0};
    return m_newerTotals[static_cast<std::size_t>(kind)];
}

void wxDirTraverserCounter::BeginPass(const wxString& root, const PassSettings& settings,
                                      CountObserver* observer)
{
    m_countPages = settings.countPages;
    m_expected = settings.expected;
    m_pauseMs = settings.pauseMs;
    m_observer = observer;
    ResetCounters();
    const FormatList formats = settings.formats.empty() ? DefaultFormats() : settings.formats;
    for (bool& takes : m_takes)
        takes = false;
    m_newer = false;
    for (const FileKind kind : formats)
    {
        m_takes[static_cast<std::size_t>(kind)] = true;
        m_newer |= IsNewerFormat(kind);
    }
    m_takes[static_cast<std::size_t>(FileKind::Other)] = true;

    m_enteredFolders.clear();
    m_stopped = false;
    m_countedFiles = nullptr;
    m_names = NameTexts();
    m_pptText = wxGetTranslation("PPT");
    m_pdfText = wxGetTranslation("PDF");
    m_pptEnding = AsciiEnding(m_pptText);
    m_pdfEnding = AsciiEnding(m_pdfText);
    if (m_pptEnding.empty() || m_pdfEnding.empty())
    {
        m_pptEnding.clear();
        m_pdfEnding.clear();
    }

    m_pageCounting = settings.pageCounting;
    if (!m_pageCounting)
    {
        if (!m_ownPageCounting)
            m_ownPageCounting = std::make_unique<PageCounting>();
        m_pageCounting = m_ownPageCounting.get();
    }
    m_pageCounting->SetSink(
        [this](const PageJob& job, const PageOutcome& outcome)
        {
            OnPagesCounted(job, outcome);
            return !StopRequested();
        });
    FolderIdentity identity;
    if (IdentifyFolder(root, identity))
        m_enteredFolders.insert(identity);
}

void wxDirTraverserCounter::AddPages(FileKind kind, std::uint32_t pages)
{
    if (kind == FileKind::Ppt)
        m_pptPages += pages;
    else if (kind == FileKind::Pdf)
        m_pdfPages += pages;
    else if (kind != FileKind::Other)
        m_newerTotals[static_cast<std::size_t>(kind)].pages += pages;
    else
        return;
    m_pages += pages;
}

void wxDirTraverserCounter::AddCountedFile(FileKind kind, std::uint32_t kb, std::uint32_t pages)
{
    if (AddFileOfKb(kind, kb))
        AddPages(kind, pages);
}

bool wxDirTraverserCounter::AddFileOfKb(FileKind kind, std::uint32_t kb)
{
    if (kind == FileKind::Ppt)
    {
        ++m_pptFiles;
        m_pptKb += kb;
    }
    else if (kind == FileKind::Pdf)
    {
        ++m_pdfFiles;
        m_pdfKb += kb;
    }
    else if (kind != FileKind::Other)
    {
        KindTotals& totals = m_newerTotals[static_cast<std::size_t>(kind)];
        ++totals.files;
        totals.kb += kb;
    }
    else
        return false;
    ++m_files;
    m_kb += kb;
    return true;
}

wxDirTraverseResult wxDirTraverserCounter::OnDir(const wxString& dirname)
{
    if (StopRequested())
    {
        m_stopped = true;
        return wxDIR_STOP;
    }

    FolderIdentity identity;
    if (!IdentifyFolder(dirname, identity))
        return wxDIR_CONTINUE; // the traversal's own open fails and reports it
    if (!m_enteredFolders.insert(identity).second)
        return wxDIR_IGNORE; // reached again through a link
    return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserCounter::OnOpenError(const wxString& dirname)
{
    // wx opens subfolders with its log silenced; ask again for the reason.
    int error = FolderOpenError(dirname);
    if (error == 0)
        error = kAccessDeniedError; // it could be listed a moment ago
    if (m_observer)
        m_observer->OnUnlistable(dirname, error);
    return wxDIR_IGNORE;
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

    // Each file is touched only as much as the pass needs: one that does
    // not match is only checked for being readable, so that one that is not
    // is still reported; a matching one is measured without being opened in
    // the first pass, and opened once, and read through that handle, in the
    // page-counting pass.
    const FileKind kind = Classify(filename);
    int error = 0;
    const bool goOn = CountFile(
        kind, filename, error, [&](int& failure) { CheckReadable(filename, &failure); },
        [&](ReadOnlyFile& file, std::int64_t& length, int& failure)
        {
            std::string reason;
            return file.Open(filename, reason, &failure, &length);
        },
        [&](std::int64_t& length, int& failure)
        { return ProbeRegularFile(filename, &length, &failure); });
    if (!goOn)
    {
        m_stopped = true;
        return wxDIR_STOP; // this file stays uncounted, and no pause follows
    }
    m_fileError = error;
    if (error != 0 && m_observer)
        m_observer->OnUnreadable(filename, error);
    return AfterFile();
}

template <typename Check, typename Open, typename Measure>
bool wxDirTraverserCounter::CountFile(FileKind kind, const wxString& path, int& error, Check check,
                                      Open open, Measure measure)
{
    std::int64_t length = -1;
    if (kind == FileKind::Other)
    {
        check(error);
    }
    else if (m_countPages)
    {
        ReadOnlyFile file;
        if (open(file, length, error))
        {
            FolderIdentity identity;
            if (m_countedFiles && IdentifyOpenFile(file, identity) &&
                !m_countedFiles->Take(identity, m_place))
                return true; // counted for an earlier path
            if (!ReportProgress(path))
                return false;
            // One job kept from file to file, whose path keeps its room (and
            // is `path` itself in a walk through open folders).
            m_job.kind = kind;
            m_job.path = path;
            m_job.length = length;
            m_job.kb = AddFile(kind, length);
            m_job.file = std::move(file);
            m_pageCounting->Submit(m_job);
        }
    }
    else if (measure(length, error))
    {
        const std::uint32_t kb = AddFile(kind, length);
        if (m_observer)
            m_observer->OnCounted({kind, path, length, kb, 0});
    }
    return true;
}

wxDirTraverseResult wxDirTraverserCounter::AfterFile()
{
    if (m_countPages)
        m_pageCounting->GiveBackDone();
    // A stop requested during the pause (Cancel, a closed window) ends the
    // walk here rather than at the next file.
    if (!WaitOutPause())
    {
        m_stopped = true;
        return wxDIR_STOP;
    }
    return wxDIR_CONTINUE;
}

void wxDirTraverserCounter::OnPagesCounted(const PageJob& job, const PageOutcome& outcome)
{
    AddPages(job.kind, outcome.pages);
    if (IsNewerFormat(job.kind))
        m_newerTotals[static_cast<std::size_t>(job.kind)].hidden += outcome.hidden;
    std::int64_t length = job.length;
    std::uint32_t kb = job.kb;
    if (outcome.changed)
    {
        // Counted as it is found: its kilobytes are those of its length now.
        length = outcome.lengthAfter;
        kb = KilobytesOf(length);
        std::uint64_t& kindKb = job.kind == FileKind::Ppt ? m_pptKb
                                : job.kind == FileKind::Pdf
                                    ? m_pdfKb
                                    : m_newerTotals[static_cast<std::size_t>(job.kind)].kb;
        kindKb = kindKb - job.kb + kb;
        m_kb = m_kb - job.kb + kb;
    }
    if (!m_observer)
        return;
    if (outcome.readError != 0)
        m_observer->OnUnreadable(job.path, outcome.readError);
    if (outcome.changed)
        m_observer->OnChanged(job.path);
    m_observer->OnCounted({job.kind, job.path, length, kb, outcome.pages, &outcome});
}

std::uint32_t wxDirTraverserCounter::AddFile(FileKind kind, std::int64_t length)
{
    const std::uint32_t kb = KilobytesOf(length);
    AddFileOfKb(kind, kb);
    return kb;
}

bool wxDirTraverserCounter::ReportProgress(const wxString& filename)
{
    if (!m_observer)
        return true;
    return m_observer->OnProgress({m_files, m_expected, m_pages, filename});
}

bool wxDirTraverserCounter::WaitOutPause()
{
    if (m_pauseMs <= 0)
        return true;

    // Without an observer the pause just sleeps, as the default one does.
    CountObserver sleeper;
    CountObserver& waiter = m_observer ? *m_observer : sleeper;
    wxStopWatch watch;
    for (long elapsed = watch.Time(); elapsed < m_pauseMs && !StopRequested();
         elapsed = watch.Time())
        waiter.WaitDuringPause(m_pauseMs - elapsed);
    return !StopRequested();
}

template <typename Name> FileKind wxDirTraverserCounter::KindOfAsciiTail(const Name& name) const
{
    const std::size_t size = name.size();
    if (size < 3)
        return FileKind::Other;
    const char tail[3] = {AsciiUpper(name[size - 3]), AsciiUpper(name[size - 2]),
                          AsciiUpper(name[size - 1])};
    // Compared a character at a time: every name of the walk comes here, and
    // compare() is a call of its own and one to memcmp. Both endings are
    // three characters long whenever this is asked.
    const auto ends = [&tail](const std::string& ending)
    { return tail[0] == ending[0] && tail[1] == ending[1] && tail[2] == ending[2]; };
    if (ends(m_pptEnding))
        return Taken(FileKind::Ppt);
    if (ends(m_pdfEnding))
        return Taken(FileKind::Pdf);
    return m_newer ? TakenNewer(name) : FileKind::Other;
}

template <typename Name> FileKind wxDirTraverserCounter::TakenNewer(const Name& name) const
{
    return Taken(NewerKindOfName(name.data(), name.size()));
}

FileKind wxDirTraverserCounter::Classify(const wxString& path) const
{
    // Plain ASCII endings are compared without making the tail anew.
    if (!m_pptEnding.empty())
        return KindOfAsciiTail(std::wstring_view(path.wc_str(), path.length()));
    const wxString tail = path.Right(3).Upper();
    if (tail.Cmp(m_pptText) == 0)
        return Taken(FileKind::Ppt);
    if (tail.Cmp(m_pdfText) == 0)
        return Taken(FileKind::Pdf);
    return m_newer ? TakenNewer(std::wstring_view(path.wc_str(), path.length())) : FileKind::Other;
}

wxDirTraverseResult wxDirTraverserCounter::OnFolderEntry(const OpenFolder& parent,
                                                         const NativeName& name,
                                                         const wxString& path, OpenFolder& opened)
{
    if (StopRequested())
    {
        m_stopped = true;
        return wxDIR_STOP;
    }

    FolderIdentity identity;
    int error = 0;
    if (!opened.OpenIn(parent, name, error))
    {
        // A folder reached twice that cannot be opened either time is named
        // once, as one that can be is walked once.
        if (parent.IdentifyEntry(name, identity) && !m_enteredFolders.insert(identity).second)
            return wxDIR_IGNORE;
        return OnUnlistable(path, error);
    }
    if (opened.Identify(identity) && !m_enteredFolders.insert(identity).second)
        return wxDIR_IGNORE; // reached again through a link
    return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserCounter::OnUnlistable(const wxString& path, int error)
{
    if (m_observer)
        m_observer->OnUnlistable(path, error != 0 ? error : kAccessDeniedError);
    return wxDIR_IGNORE;
}

wxDirTraverseResult wxDirTraverserCounter::OnFileEntry(const OpenFolder& folder,
                                                       const FolderEntry& entry,
                                                       const wxString& prefix)
{
    if (StopRequested())
    {
        m_stopped = true;
        return wxDIR_STOP;
    }

    // As OnFile(), each file touched only as much as the pass needs, and
    // reached through its folder. Only a name that may match, or a file
    // that has to be named, is turned into a path.
    FileKind kind = FileKind::Other;
    // The path is made where the job of a matching file holds it, a string
    // kept from file to file. (Only a file that cannot be opened, and so has
    // no job, is named after CountFile(), so the job being handed over
    // changes nothing here.)
    wxString& path = m_job.path;
    path.clear();
    // Where both endings are plain ASCII, a name whose own last three
    // characters end in neither cannot match; and a name copied into the
    // path as it is ends the path with those characters.
    const FileKind tail = m_pptEnding.empty() ? FileKind::Other : KindOfAsciiTail(entry.name);
    if (m_pptEnding.empty() || tail != FileKind::Other)
    {
        path = prefix;
        bool asItself = false;
        if (!m_names.Append(path, entry.name, &asItself))
            return wxDIR_CONTINUE; // no path could name it
        kind = asItself && tail != FileKind::Other ? tail : Classify(path);
    }
    int error = 0;
    const bool goOn = CountFile(
        kind, path, error, [&](int& failure) { folder.MayRead(entry, failure); },
        [&](ReadOnlyFile& file, std::int64_t& length, int& failure)
        { return folder.OpenFile(entry, file, length, failure); },
        [&](std::int64_t& length, int& failure) { return folder.Measure(entry, length, failure); });
    if (!goOn)
    {
        m_stopped = true;
        return wxDIR_STOP; // this file stays uncounted, and no pause follows
    }
    if (error != 0 && m_observer)
    {
        if (path.empty())
        {
            path = prefix;
            m_names.Append(path, entry.name);
        }
        if (path.length() > prefix.length())
            m_observer->OnUnreadable(path, error);
    }
    return AfterFile();
}

wxDirTraverseResult wxDirTraverserCounter::VisitPath(const wxString& path, std::uint32_t place,
                                                     bool& readable)
{
    readable = false;
    if (StopRequested())
    {
        m_stopped = true;
        return wxDIR_STOP;
    }
    m_place = place;
    int error = 0;
    switch (TypeOfPath(path, error))
    {
    case EntryType::Folder:
    {
        FolderIdentity identity;
        if (IdentifyFolder(path, identity) && !m_enteredFolders.insert(identity).second)
        {
            readable = true; // walked already, as this path or below another
            return wxDIR_CONTINUE;
        }
        readable = WalkTreeThroughFolders(path, *this);
        if (!readable)
            OnUnlistable(path, FolderOpenError(path));
        break;
    }
    case EntryType::RegularFile:
        if (Classify(path) == FileKind::Other)
        {
            readable = true;
            if (m_observer)
                m_observer->OnNamedPathSkipped(path, NamedPathProblem::NotMatching);
            return wxDIR_CONTINUE;
        }
        m_fileError = 0;
        if (OnFile(path) == wxDIR_STOP)
            return wxDIR_STOP;
        readable = m_fileError == 0;
        break;
    case EntryType::OtherFile:
        if (m_observer)
            m_observer->OnNamedPathSkipped(path, NamedPathProblem::NotFileOrFolder);
        break;
    case EntryType::Unknown:
        if (m_observer)
            m_observer->OnUnreadable(path, error);
        break;
    }
    return m_stopped ? wxDIR_STOP : wxDIR_CONTINUE;
}
