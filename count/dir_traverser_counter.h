#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <wx/dir.h>
#include <wx/string.h>

#include "count/count_observer.h"
#include "count/counted_identities.h"
#include "count/folder_listing.h"
#include "count/page_counting.h"
#include "count/tree_walk.h"

// Classifies a path by its last three characters, case-insensitively:
// "PPT" before "PDF", with or without a dot in front ("archivepdf" is a PDF).
FileKind ClassifyPath(const wxString& path);

// How one pass over the tree goes.
struct PassSettings
{
    // false: count files and kilobytes only, with no progress, pause or
    // events; true: also pages, progress and the pause.
    bool countPages = false;
    // Matching files the first pass found: the total in the progress.
    std::uint32_t expected = 0;
    // Wait after each visited file, in milliseconds; 0 or less means none.
    std::int32_t pauseMs = 0;
    // The run's page step, not owned; null counts every file's pages on the
    // walking thread with the estimate.
    PageCounting* pageCounting = nullptr;
    // The formats counted; empty means PPT and PDF.
    FormatList formats;
};

// The files, kilobytes, pages and hidden pages of one kind.
struct KindTotals
{
    std::uint32_t files = 0;
    std::uint64_t kb = 0;
    std::uint64_t pages = 0;
    std::uint64_t hidden = 0;
};

// The count run's directory visitor. It counts the PPT and PDF files of a
// tree with their kilobytes and, in the page-counting pass, their pages; it
// reports each matching file to the run's observer before counting it,
// honours a cancel and waits out the user's pause after every visited file.
//
// The run sets a pass up with BeginPass() and reads the counters afterwards.
// The file counters are 32-bit; the kilobytes and pages are 64-bit, as a
// few files of the largest per-file figures add up past 2^32. After each
// file m_files, m_kb and m_pages are the sums of their PPT and PDF parts.
//
// It visits the path walk the window makes (wxDirTraverser's members) and the
// walk through open folders the command line makes (FolderVisitor's); both
// count and report the same.
class wxDirTraverserCounter : public wxDirTraverser, public FolderVisitor
{
public:
    wxDirTraverserCounter();
    ~wxDirTraverserCounter() override;

    // Sets the nine counters to 0; leaves m_expected and the mode alone.
    void ResetCounters();

    // Sets up a pass over the tree rooted at `root`: the mode, total and
    // pause of `settings`, the observer (may be null: nothing is reported
    // and nothing stops the pass), counters at 0. Forgets the folders and the
    // cancel of a previous pass, and records `root` itself, so that a link
    // back to it is not entered again.
    void BeginPass(const wxString& root, const PassSettings& settings, CountObserver* observer);

    // From now on in this pass, each matching file is counted only when
    // `files` (not owned; null: every file, as reached) takes it for the
    // path being visited: a count of several paths counts no file twice.
    // Only the page-counting pass looks.
    void CountFilesOnce(CountedIdentities* files) { m_countedFiles = files; }

    // Counts `path`, the path at `place` of a count of several paths: a
    // folder is walked as the walk through open folders walks it, unless it
    // was walked already; a file is counted when its name matches and named
    // to the observer otherwise; anything else, or nothing, is named too.
    // `readable` tells whether the path could be read: a folder listed, a
    // file opened or found not to match. wxDIR_STOP once the pass stops.
    wxDirTraverseResult VisitPath(const wxString& path, std::uint32_t place, bool& readable);

    // True once the pass was cancelled or told to stop: the rest of the tree
    // is passed over without opening anything.
    bool Stopped() const { return m_stopped; }

    // Adds `pages` to the page counter of `kind` and to the total.
    void AddPages(FileKind kind, std::uint32_t pages);
    // Counts a file of `kind` counted elsewhere, of `kb` kilobytes and
    // `pages` pages (a row of a report being added up).
    void AddCountedFile(FileKind kind, std::uint32_t kb, std::uint32_t pages);

    // The counters of one kind: for PPT and PDF those of the members below,
    // for the newer formats their own. After each file m_files, m_kb and
    // m_pages are the sums over every kind counted.
    KindTotals TotalsOf(FileKind kind) const;

    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;
    wxDirTraverseResult OnOpenError(const wxString& dirname) override;

    wxDirTraverseResult OnFolderEntry(const OpenFolder& parent, const NativeName& name,
                                      const wxString& path, OpenFolder& opened) override;
    wxDirTraverseResult OnUnlistable(const wxString& path, int error) override;
    wxDirTraverseResult OnFileEntry(const OpenFolder& folder, const FolderEntry& entry,
                                    const wxString& prefix) override;

    std::uint32_t m_pptFiles;
    std::uint32_t m_pdfFiles;
    std::uint32_t m_files;
    std::uint64_t m_pptKb;
    std::uint64_t m_pdfKb;
    std::uint64_t m_kb;
    std::uint64_t m_pptPages;
    std::uint64_t m_pdfPages;
    std::uint64_t m_pages;
    // Matching files found by the first pass: the total in the progress text.
    std::uint32_t m_expected;
    // false: count files and kilobytes only; true: also pages, progress, pause.
    bool m_countPages;
    // Whoever shows the run, not owned; null reports nothing.
    CountObserver* m_observer;
    // Wait after each visited file, in milliseconds; 0 or less means none.
    std::int32_t m_pauseMs;

private:
    // Tells the observer that the file is about to be counted; false once
    // the pass has been cancelled.
    bool ReportProgress(const wxString& filename);

    // Counts a matching file of `length` bytes (-1: unknown) and its
    // kilobytes; returns the kilobytes it added.
    std::uint32_t AddFile(FileKind kind, std::int64_t length);
    // Counts a file of `kind` and its `kb` kilobytes; false, counting
    // nothing, for a kind no total holds.
    bool AddFileOfKb(FileKind kind, std::uint32_t kb);

    // Takes a file back from the page step, counted, in the walk's order.
    void OnPagesCounted(const PageJob& job, const PageOutcome& outcome);

    // Waits m_pauseMs, or until a stop is requested; returns false then.
    bool WaitOutPause();

    bool StopRequested() const { return m_stopped || (m_observer && m_observer->StopRequested()); }

    // What both walks do with a file once its kind is known, each with its
    // own ways to reach it: `check` looks at a file of neither kind for
    // being readable, `open` opens a matching one in the page-counting pass,
    // `measure` measures it in the first; each leaves the system's error code
    // in `error`. False when the run stops at this file.
    template <typename Check, typename Open, typename Measure>
    bool CountFile(FileKind kind, const wxString& path, int& error, Check check, Open open,
                   Measure measure);
    // After a file: gives back what is counted and waits out the pause.
    wxDirTraverseResult AfterFile();
    // ClassifyPath() with the endings looked up once per pass.
    FileKind Classify(const wxString& path) const;
    // The kind whose plain ASCII ending ends `name`, in any case.
    template <typename Name> FileKind KindOfAsciiTail(const Name& name) const;
    // `kind` where the pass counts it, else Other.
    FileKind Taken(FileKind kind) const
    {
        return m_takes[static_cast<std::size_t>(kind)] ? kind : FileKind::Other;
    }
    // The newer format whose extension ends `name`, where the pass counts
    // it; else Other.
    template <typename Name> FileKind TakenNewer(const Name& name) const;

    // The kinds the pass counts, and whether any newer format is among them.
    bool m_takes[kKindCount] = {false, true, true};
    bool m_newer = false;
    // The newer formats' counters, by kind.
    KindTotals m_newerTotals[kKindCount];

    // Files counted for earlier paths, when the pass counts no file twice.
    CountedIdentities* m_countedFiles = nullptr;
    std::uint32_t m_place = 0;
    // The error of the last file OnFile() could not open or read, else 0.
    int m_fileError = 0;

    // Folders entered in this pass, by device and inode: links may lead back
    // into the tree, and no folder may be walked twice.
    std::set<FolderIdentity> m_enteredFolders;
    bool m_stopped;
    // The two kinds' endings as ClassifyPath() compares them.
    wxString m_pptText;
    wxString m_pdfText;
    // The two kinds' endings in upper case, when both are plain ASCII, the
    // way KindOfAsciiTail() compares them with a name's own tail; empty
    // otherwise, and every name may match.
    std::string m_pptEnding;
    std::string m_pdfEnding;
    // Where the pass's pages are counted: the run's step, or our own.
    PageCounting* m_pageCounting = nullptr;
    std::unique_ptr<PageCounting> m_ownPageCounting;
    // How a walk through open folders makes each file's name text.
    NameTexts m_names;
    // The job of the file being counted, kept from file to file so that its
    // path keeps its room: a walk through open folders makes the path of
    // every file it looks at in it.
    PageJob m_job;
};
