#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "count/report_rows.h"
#include "files/byte_spool.h"
#include "pages/file_kind.h"
#include "scan/page_colours.h"
#include "scan/page_sizes.h"

struct CountedFile;

// What needs a look at one counted file, as bits.
enum CountedFileFlags : std::uint8_t
{
    kCountedExactly = 1,    // its pages were read from its structure
    kCountedEstimate = 2,   // an exact count had to estimate them
    kCountedUnreadable = 4, // it could not be read to its end
    kCountedChanged = 8,    // it grew or shrank while it was counted
    kCountedDoubtful = 16,  // its figure may not be right (a document's
                            // metadata that is missing or may be stale)
};

// One counted file as the index of the report holds it: the figures that a
// table sorts and filters by, and where its row of the report starts. The
// rest (its path, its sizes) is read from the report when it is shown.
struct CountedFileEntry
{
    std::uint64_t rowStart = 0;
    std::uint32_t pages = 0;
    std::uint32_t kb = 0;
    // Its note (why it was estimated) plus one; 0 when it has none.
    std::uint32_t note = 0;
    // Its FileKind, in a byte: a million entries are 24 MB, not 32.
    std::uint8_t kind = 0;
    std::uint8_t flags = 0;

    FileKind Kind() const { return static_cast<FileKind>(kind); }

    bool NeedsALook() const
    {
        return (flags &
                (kCountedEstimate | kCountedUnreadable | kCountedChanged | kCountedDoubtful)) != 0;
    }
};

// One row of the report taken apart for showing: what a table of the files
// shows in its columns.
struct CountedFileText
{
    std::string type;  // "PPT", "PDF", "PPTX", ...
    std::string pages; // as the report writes them
    std::string kb;
    std::string counted; // "exact", "metadata", "estimate", or either and why
    std::string sizes;   // "A4 10, A3 2"; empty in a count of estimates
    // Of a count of colour pages: how many are colour, whether the colour
    // of any page is known, and the file's colours as a table shows them
    // ("2: 3,7", "0", "unknown"); none and empty otherwise.
    std::uint32_t colourPages = 0;
    bool colourKnown = false;
    std::string colour;
    std::string path; // the report's bytes, relative to the folder counted
};

// The files of the window's last count: their report, header and rows as
// the command line writes them for the same count (`--csv`, with exact
// `--exact --sizes --csv`, with colour too `--exact --sizes --colour --csv`),
// kept in a ByteSpool, and an index of the rows
// with the figures a table needs, a few dozen bytes a file. Fed on the
// thread that walks, file by file in the walk's order.
class CountedFiles
{
public:
    // Forgets the last count and starts the report of one of `folder`,
    // exact or not; with `newerFormats` (a count that takes any of them),
    // the rows say how each file was counted even when not exact, as
    // `--formats` has the command line's say it; with `colour` (exact
    // only), the report has the columns of the pages by colour.
    void Begin(const wxString& folder, bool exact, bool newerFormats = false, bool colour = false);
    // Adds the row of a file the page-counting pass has counted.
    void Add(const CountedFile& counted);
    // Forgets the last count and gives its memory back.
    void Clear();

    bool Exact() const { return m_exact; }
    // The count told colour pages from black-and-white ones.
    bool Colour() const { return m_colour; }
    std::size_t Size() const { return m_entries.size(); }
    const CountedFileEntry& Entry(std::size_t row) const { return m_entries[row]; }
    // The report: header and rows.
    const ByteSpool& Report() const { return m_report; }
    void SetReportMemoryBound(std::size_t bytes) { m_report.SetMemoryBound(bytes); }

    // The pages by size of every file counted exactly, and the files an
    // exact count had to estimate.
    const PageSizeTally& Sizes() const { return m_sizes; }
    std::uint32_t Estimated() const { return m_estimated; }
    // The pages by colour of every file of a count of colour pages; the
    // pages of a file not read exactly are of unknown colour.
    const ColourTally& Colours() const { return m_colours; }
    // The report says how each file was counted (an exact count, or one that
    // takes any of the newer formats).
    bool Counted() const { return m_counted; }
    // The files that need a look for another reason than an exact count's
    // estimate: unreadable, changed while counted, or of a doubtful figure.
    std::uint32_t OthersNeedingALook() const { return m_othersNeedingALook; }
    // Pages, kilobytes and files of every row, for a table's totals.
    std::uint64_t TotalPages() const { return m_totalPages; }
    std::uint64_t TotalKb() const { return m_totalKb; }

    // Takes row `row` of the report apart into `text`. False, with the
    // system's error code in `error`, when the report cannot be read.
    bool Read(std::size_t row, CountedFileText& text, int& error) const;
    // Takes every row apart in turn, reading the report from its start
    // once, and hands it to `take`. False, with the system's error code in
    // `error`, when the report cannot be read.
    bool ForEachRow(const std::function<void(std::size_t row, const CountedFileText& text)>& take,
                    int& error) const;
    // The path of row `row` as the walk reached it (the folder's path and
    // the names below it), for opening its folder.
    bool FullPath(std::size_t row, wxString& path, int& error) const;

private:
    bool ReadRow(std::size_t row, std::string& bytes, int& error) const;
    void TakeApart(std::size_t row, const std::string& bytes, CountedFileText& text) const;

    ByteSpool m_report;
    std::vector<CountedFileEntry> m_entries;
    // Why files were estimated, in the order of their rows.
    std::vector<std::string> m_notes;
    // The report's bytes of the folder, which every path starts with.
    std::string m_folderBytes;
    bool m_exact = false;
    bool m_colour = false;
    // The report has the "counted" column.
    bool m_counted = false;
    PageSizeTally m_sizes;
    ColourTally m_colours;
    std::uint32_t m_estimated = 0;
    std::uint32_t m_othersNeedingALook = 0;
    std::uint64_t m_totalPages = 0;
    std::uint64_t m_totalKb = 0;
    // A file and its row kept from file to file, whose path keeps its room.
    FileResult m_file;
    std::string m_row;
};
