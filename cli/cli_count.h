#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "count/count_observer.h"
#include "count/dir_traverser_counter.h"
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
    // The pages of each type by colour, when asked for; pages of a file an
    // exact count did not read count as unknown.
    ColourTally pptColours, pdfColours;
    wxString pptLine, pdfLine, allLine;
    // Each format counted, in the order asked for (PPT and PDF by default):
    // its counters, the sizes read of its pages (for PPT and PDF, those
    // above; the other pages are of unknown size) and its result line.
    struct Format
    {
        FileKind kind = FileKind::Other;
        KindTotals totals;
        PageSizeTally sizes;
        wxString line;
        // Its pages by colour, when asked for.
        ColourTally colours;
    };
    std::vector<Format> formats;
    // Whether the hidden slides are known: not for a sum of CSV reports,
    // which do not hold them.
    bool hiddenKnown = true;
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
// result. `formats` are those counted (empty: PPT and PDF).
CliCount CountTree(const wxString& folder, unsigned jobs, const PageCounterFn& counter,
                   Console& console, const FileSink& sink = {}, const FormatList& formats = {});

// Counts the paths `next` gives, each a folder or a file, with the count run's
// count of several paths (CountRun::RunOverPaths()): no file twice, the
// files in the order of the paths and of each folder's walk, a path that
// cannot be counted named on `console`. No first walk: the progress line has
// no total. `formats` as for CountTree().
CliCount CountPaths(const std::function<bool(wxString& path)>& next, unsigned jobs,
                    const PageCounterFn& counter, Console& console, const FileSink& sink = {},
                    const FormatList& formats = {});

// The totals of `counter`, with the result lines made from them: a line per
// format of `formats` (empty: PPT and PDF), whose sizes are left empty.
CountTotals TotalsOf(const wxDirTraverserCounter& counter, const FormatList& formats = {});
