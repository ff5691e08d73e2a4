#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "pages/file_kind.h"
#include "scan/page_colours.h"
#include "scan/page_sizes.h"

// Where a page-counting pass stands when it is about to count a matching
// file: what the window's progress dialog and the command line's progress
// line show.
struct CountProgress
{
    std::uint32_t filesDone;  // matching files counted so far in this pass
    std::uint32_t expected;   // matching files the first pass found
    std::uint64_t pagesSoFar; // pages of the files counted so far
    const wxString& path;     // the file about to be counted, as the walk reached it
};

// What one file's pages came to.
struct PageOutcome
{
    std::uint32_t pages = 0;
    // The file could not be read: the system's error code, else 0.
    int readError = 0;
    // The pages were read from the document's structure, not estimated.
    bool exact = false;
    // Why an exact count fell back on the estimate; empty otherwise.
    std::string fallbackReason;
    // The file grew or shrank while it was counted: its pages are what was
    // found, and `lengthAfter` is its length once counted.
    bool changed = false;
    std::int64_t lengthAfter = -1;
    // The sizes an exact count read, when asked for; the pages it does not
    // hold are of unknown size.
    PageSizeTally sizes;
    // A file of the newer formats: the pages are the figure its saving
    // application wrote (not `exact`); of them, `hidden` are hidden slides.
    bool metadata = false;
    std::uint32_t hidden = 0;
    // Why a file of the newer formats could not be read (it counts 0
    // pages), or a doubt about the figure read; empty otherwise.
    std::string unreadReason;
    std::string doubt;
    // The colour of each page an exact count read, when asked for; the pages
    // it does not hold are of unknown colour.
    PageColours colours;
};

// A matching file that a pass has counted.
struct CountedFile
{
    FileKind kind;
    const wxString& path; // as the walk reached it: the folder joined with the names on the way
    std::int64_t length;  // in bytes, -1 when it could not be found
    std::uint32_t kb;     // what the file added to its kind's kilobytes
    std::uint32_t pages;  // what it added to the pages; 0 in a pass that counts no pages
    // How its pages were counted; null in a pass that counts no pages.
    const PageOutcome* outcome = nullptr;
};

class wxDirTraverserCounter;

// Why a path named to a count of several paths was not counted, when it can
// be reached.
enum class NamedPathProblem
{
    NotMatching,     // a file whose name is not that of a PPT or PDF file
    NotFileOrFolder, // a FIFO, socket or device
};

// What a count run tells whoever shows it, and asks of them. Every function
// has a default that does nothing, so a front end overrides only what it
// needs; the visitor calls them all on the thread that walks the tree.
class CountObserver
{
public:
    virtual ~CountObserver() = default;

    // A page-counting pass is about to count a matching file. Returning false
    // cancels the pass: this file and every later one stay uncounted.
    virtual bool OnProgress(const CountProgress& progress)
    {
        (void)progress;
        return true;
    }

    // The first of the run's two passes has measured the tree: `counter`
    // holds its files and kilobytes, and its file count is the total of the
    // page-counting pass that follows.
    virtual void OnFirstPassEnded(const wxDirTraverserCounter& counter) { (void)counter; }

    // The page-counting pass has ended, completed or stopped.
    virtual void OnRunEnded() {}

    // A matching file has been counted, with its kilobytes (and pages, in a
    // page-counting pass).
    virtual void OnCounted(const CountedFile& file) { (void)file; }

    // A file could not be opened or read; `error` is the system's error number. The
    // file adds nothing and the pass goes on.
    virtual void OnUnreadable(const wxString& path, int error)
    {
        (void)path;
        (void)error;
    }

    // A matching file grew or shrank while its pages were counted. It is
    // still counted, with what was found and its length once counted.
    virtual void OnChanged(const wxString& path) { (void)path; }

    // A folder below the root could not be listed; `error` is the system's
    // error number. The folder adds nothing and the pass goes on.
    virtual void OnUnlistable(const wxString& path, int error)
    {
        (void)path;
        (void)error;
    }

    // A path named to a count of several paths is not counted, for
    // `problem`. (One that cannot be reached goes to OnUnreadable(), one
    // that cannot be listed to OnUnlistable().)
    virtual void OnNamedPathSkipped(const wxString& path, NamedPathProblem problem)
    {
        (void)path;
        (void)problem;
    }

    // Asked before every file and folder and during a pause: true ends the
    // pass at once, as a cancel does (a closed window, an interrupt).
    virtual bool StopRequested() const { return false; }

    // Called over and over while the visitor waits out the pause after a
    // file, with the time still to wait; returns after at most that long.
    // The default just sleeps.
    virtual void WaitDuringPause(long remainingMs);
};
