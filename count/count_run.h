#pragma once

#include <cstdint>

#include <wx/string.h>

#include "count/dir_traverser_counter.h"

class CountObserver;

// One count of a folder tree, in the two passes the window shows: a first
// pass that finds and measures the matching files, then a page-counting pass
// that reports each of them against the first pass's total. The command
// line drives the same passes. The run's counters are those of the pass last
// made.
class CountRun
{
public:
    // `observer` (not owned, may be null) sees the page-counting pass and
    // every unreadable file or folder, and can stop either pass.
    CountRun(const wxString& folder, CountObserver* observer);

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
    wxDirTraverserCounter m_counter;
};
