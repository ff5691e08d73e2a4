#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include <wx/string.h>

#include "count/count_observer.h"
#include "pages/file_buffer.h"

class Console;

// One matching file of a command-line count, with what was found for it.
struct FileResult
{
    FileKind kind = FileKind::Other;
    wxString path;           // as the walk reached it
    std::int64_t length = 0; // in bytes
    std::uint32_t kb = 0;    // as the totals add it
    std::uint32_t pages = 0;
    // The pages were read from the document's structure, not estimated.
    bool exact = false;
};

// What one file's pages came to, as a page counter reports it.
struct PageOutcome
{
    std::uint32_t pages = 0;
    // The file could not be read: a system error number, else 0.
    int readError = 0;
    bool exact = false;
    // Why an exact count fell back on the estimate; empty otherwise.
    std::string fallbackReason;
};

// Counts the pages of one matching file, reading through `buffer`, which
// belongs to the calling worker. Called on worker threads, several at a time
// on different files.
using PageCounterFn = std::function<PageOutcome(const FileResult& file, FileBuffer& buffer)>;

// The raw-byte estimate the window shows: the file's first length-modulo-2^32
// bytes read into memory and scanned.
PageOutcome EstimatePages(const FileResult& file, FileBuffer& buffer);

// The same, but with `atMostPageObjects` a PDF's estimate never exceeds the
// page objects the file may hold (CountPdfPageObjectsInBuffer): `capped`
// then says whether the page objects were counted instead.
PageOutcome EstimatePagesOf(const FileResult& file, FileBuffer& buffer, bool atMostPageObjects,
                            bool& capped);

// The totals of a count, as the window's result lines show them.
struct CountTotals
{
    std::uint32_t pptFiles = 0, pdfFiles = 0, files = 0;
    std::uint32_t pptKb = 0, pdfKb = 0, kb = 0;
    std::uint32_t pptPages = 0, pdfPages = 0, pages = 0;
    wxString pptLine, pdfLine, allLine;
};

struct CliCount
{
    CountTotals totals;
    // Every counted file, in the order of the walk.
    std::deque<FileResult> files;
    // Some file or folder could not be read.
    bool incomplete = false;
};

// Counts the tree below `folder` (which the caller has found listable): one
// walk that finds and measures the matching files while `jobs` workers count
// their pages with `counter`. With a progress line, a first walk finds the
// total first, as the window's first pass does. Problems go to `console`.
CliCount CountTree(const wxString& folder, unsigned jobs, const PageCounterFn& counter,
                   Console& console);
