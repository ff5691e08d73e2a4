#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "pages/file_kind.h"
#include "scan/page_colours.h"
#include "scan/page_sizes.h"

// One matching file of a count, with what was found for it: a row of the
// per-file report that the command line writes and the window saves.
struct FileResult
{
    FileKind kind = FileKind::Other;
    wxString path;           // as the walk reached it
    std::int64_t length = 0; // in bytes
    std::uint32_t kb = 0;    // as the totals add it
    std::uint32_t pages = 0;
    // The pages were read from the document's structure, not estimated.
    bool exact = false;
    // The pages are the figure the saving application wrote (the newer
    // word-processing formats).
    bool metadata = false;
    // Of the pages, the hidden slides (presentations of the newer formats).
    std::uint32_t hidden = 0;
    // Whether `hidden` is known: a CSV report, which a sum of reports reads,
    // does not hold it.
    bool hiddenKnown = true;
    // The sizes read of its pages; those it does not hold are of unknown
    // size.
    PageSizeTally sizes;
    // The colour of its pages, when asked for; those it does not hold are of
    // unknown colour.
    PageColours colours;
};

struct CountedFile;

// The row of a file the page-counting pass has counted, with what an exact
// count found: whether its pages were read exactly, and their sizes.
FileResult FileResultOf(const CountedFile& counted);
// The same, made in `file`: a row kept from file to file keeps the room of
// its path.
void SetFileResult(FileResult& file, const CountedFile& counted);

// "PPT", "PDF", "PPTX", ...: the kind's name in capitals, as the reports
// name the types.
const char* FileTypeName(FileKind kind);

// How a file's pages were counted, as the reports' "counted" says it:
// "exact", "metadata" or "estimate".
const char* CountedName(const FileResult& file);

// The bytes of a path as the system knows them, for messages and reports:
// on POSIX systems the name's own bytes, on Windows its UTF-8 form (a lone
// surrogate, which no valid UTF-8 holds, in the generalised form that keeps
// every name distinct and recoverable). One implementation per platform
// (report_path_posix.cpp, report_path_win.cpp).
std::string PathBytes(const wxString& path);
// Appends PathBytes() of `path` to `out`, with no string of its own.
void AppendPathBytes(std::string& out, const wxString& path);
// The path whose PathBytes() are `bytes`, for showing and opening it.
wxString PathFromBytes(const std::string& bytes);

// RFC 4180 CSV, the same for both front ends: the header
// "type,pages,kilobytes,path" (with a last column "counted" when `exact`,
// which a count of the newer formats asks for too),
// then a row per counted file in the walk's order. Paths are written as the
// system's bytes; fields that hold a comma, a double quote, CR or LF are
// quoted, with quotes doubled. Rows end in CRLF. With `sizes`, a last column
// "sizes" gives the file's pages by size (SizesField()). With `colour`, three
// last columns: "colour_pages" and "mono_pages" (numbers) and
// "colour_page_list", the colour pages as ranges ("3,7,12-14").
std::string CsvHeader(bool exact, bool sizes = false, bool colour = false);
// Appends the row of `file` to `out`.
void AppendCsvRow(std::string& out, const FileResult& file, bool exact, bool sizes = false,
                  bool colour = false);

// "Pages by size: " and the sizes of `sizes` as "A4 12, A3 2", in the
// reports' order, with a line end; "Pages by size: none" when it is empty.
std::string SizesLine(const PageSizeTally& sizes);

// The path a CSV path cell names, as the count reached it: the "./" put
// before one that would start like a spreadsheet formula taken off again.
std::string PathOfCsvCell(const std::string& cell);

// "Colour pages: 12, black and white: 100", with ", unknown: 3" where some
// pages are of unknown colour, and a line end.
std::string ColourLine(const ColourTally& colours);

// Pages by size as one field, in the reports' order: "A4:10;A3:2". The
// names hold neither of the separators.
std::string SizesField(const PageSizeTally& sizes);

// Quotes one CSV field where it needs it.
std::string CsvField(const std::string& field);

// Appends `value` in decimal: a row has three numbers, and std::to_string
// would make a string for each.
void AppendDecimal(std::string& out, std::uint64_t value);
// Writes `value` in decimal at `at`, which has room for the 20 digits of the
// largest; returns the end.
char* PutDecimal(char* at, std::uint64_t value);
