#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "count/dir_traverser_counter.h"
#include "count/page_counting.h"

class CountObserver;

// How a pass goes through the tree: by paths (WalkTree()), as the window
// walks it, or through open folders (WalkTreeThroughFolders()), as the
// command line does. Both count and report the same.
enum class TreeWalk
{
    Paths,
    OpenFolders,
};

// How a whole run goes, for either front end.
struct RunSettings
{
    // Measure the tree first, as the window does, so that the page-counting
    // pass has a total to report against; without it, one walk does all.
    bool firstPass = true;
    // Wait after each visited file in the page-counting pass, in ms.
    std::int32_t pauseMs = 0;
    // Threads that count pages beside the walk; 0 counts on the walk's own.
    unsigned workers = 0;
    // The page counter; empty means the raw-byte estimate.
    PageCounterFn counter;
    // The formats counted; empty means PPT and PDF.
    FormatList formats;
};

// One count of a folder tree, in the two passes the window shows: a first
// pass that finds and measures the matching files, then a page-counting pass
// that reports each of them against the first pass's total. Both front ends
// start it with Run() and show what it reports to their observer. The run's
// counters are those of the pass last made.
class CountRun
{
public:
    // `observer` (not owned, may be null) sees the page-counting pass and
    // every unreadable file or folder, and can stop either pass. Every pass
    // walks the tree the way `walk` says; both count and report the same.
    CountRun(const wxString& folder, CountObserver* observer, TreeWalk walk = TreeWalk::Paths);

    // The whole run: the first pass when asked for, the observer's
    // OnFirstPassEnded(), the page-counting pass with its files given back in
    // the walk's order, then OnRunEnded(). Returns whether the folder could
    // be listed.
    bool Run(const RunSettings& settings);

    // What a count of several paths came to, beside its counters.
    struct PathsOutcome
    {
        std::uint64_t given = 0;    // paths named
        std::uint64_t readable = 0; // of those, paths that could be read
    };
    // Gives the next path of a count of several paths; false when there is
    // none left.
    using NextPath = std::function<bool(wxString& path)>;

    // A count of the paths `next` gives, in their order, each a folder (its
    // tree walked through open folders) or a file, in one page-counting pass
    // with no first pass (the paths may come from a stream read once):
    // each file reached more than once, under two paths or through a link
    // from another path, is counted once; each path's own count is what a
    // count of it alone would be. The folder given to the constructor is not
    // used. Then OnRunEnded().
    PathsOutcome RunOverPaths(const RunSettings& settings, const NextPath& next);

    // Files and kilobytes only: no progress, no pause, no page counting.
    // Returns whether the folder could be listed (an empty name cannot).
    bool FirstPass();

    // Files, kilobytes and pages, reporting each matching file before it is
    // counted, with the number of files of the first pass as the total and
    // `pauseMs` waited after every visited file.
    void PageCountingPass(std::int32_t pauseMs);

    // Any single pass: a front end that counts pages elsewhere, or that has
    // no use for a total, walks the tree once.
    bool Pass(const PassSettings& settings);

    const wxDirTraverserCounter& Counter() const { return m_counter; }
    wxDirTraverserCounter& Counter() { return m_counter; }
    const wxString& Folder() const { return m_folder; }

private:
    wxString m_folder;
    CountObserver* m_observer;
    TreeWalk m_walk;
    // The formats of the run's passes; empty means PPT and PDF.
    FormatList m_formats;
    wxDirTraverserCounter m_counter;
};
