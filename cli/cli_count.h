#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include <wx/string.h>

#include "count/count_observer.h"
#include "count/page_counting.h"
#include "count/report_rows.h"

class Console;

// The totals of a count, as the window's result lines show them.
struct CountTotals
{
    std::uint32_t pptFiles = 0, pdfFiles = 0, files = 0;
    std::uint64_t pptKb = 0, pdfKb = 0, kb = 0;
    std::uint64_t pptPages = 0, pdfPages = 0, pages = 0;
    // The sizes read of the pages of each type; the other pages are of
    // unknown size.
    PageSizeTally pptSizes, pdfSizes;
    wxString pptLine, pdfLine, allLine;
};

struct CliCount
{
    CountTotals totals;
    // Every counted file, in the order of the walk, when no sink took them.
    std::deque<FileResult> files;
    // Some file or folder could not be read.
    bool incomplete = false;
    // The sink refused a file: the count stopped there.
    bool stopped = false;
    // A count of several paths: paths were named, and none could be read.
    bool nothingReadable = false;
};

// Takes each counted file in the walk's order, as soon as it and every file
// before it are counted; false (the output is gone) stops the count.
using FileSink = std::function<bool(const FileResult& file)>;

// Counts the tree below `folder` (which the caller has found listable) with
// the count run both front ends share: one walk while `jobs` workers count
// the pages with `counter` (empty: the estimate). With a progress line, a
// first walk finds the total first, as the window's first pass does.
// Problems go to `console`. Files go to `sink` or, without one, into the
// result.
CliCount CountTree(const wxString& folder, unsigned jobs, const PageCounterFn& counter,
                   Console& console, const FileSink& sink = {});

// Counts the paths `next` gives, each a folder or a file, with the count run's
// count of several paths (CountRun::RunOverPaths()): no file twice, the
// files in the order of the paths and of each folder's walk, a path that
// cannot be counted named on `console`. No first walk: the progress line has
// no total.
CliCount CountPaths(const std::function<bool(wxString& path)>& next, unsigned jobs,
                    const PageCounterFn& counter, Console& console, const FileSink& sink = {});

// The totals of `counter`, with the result lines made from them.
CountTotals TotalsOf(const wxDirTraverserCounter& counter);
