#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <wx/string.h>

#include "count/report_rows.h"
#include "scan/page_sizes.h"

struct CliCount;
struct CountTotals;

// The result lines, exactly as the window shows them, one per line: one per
// format counted (PPT and PDF by default), then "All files";
// with `sizes`, then the line "Pages by size: A4 12, A3 2" of every file
// (SizesLine()); with `colour`, then the line ColourLine() gives.
std::string ReportLines(const CliCount& count, bool sizes = false, bool colour = false);

// CSV is written as the files are counted, with CsvHeader() and
// AppendCsvRow() of count/report_rows.h.

// One JSON document, written as the files are counted: first the folder and
// the files in the walk's order (as in the CSV), then the totals per type
// counted ("PPT", "PDF" by default, "PPTX", ...; "All": files, pages,
// kilobytes, and "hidden" slides for the presentations of the newer
// formats, as in their files' records; null where they are not known, as
// in a sum of CSV reports) and "complete", false when
// anything could not be read. A path that is not valid UTF-8 is written with
// its bad bytes replaced by U+FFFD, flagged ("path_not_utf8",
// "folder_not_utf8") and given whole in base64 ("path_bytes",
// "folder_bytes"). With `sizes`, each file and each of the totals has a
// "sizes" object too: pages by size name, most first. With `colour`, each
// file and each of the totals has "colour": {"colour", "mono", "unknown"},
// and each file "colour_pages", its colour pages as ranges ("3,7,12-14").
//
// The document's start, up to the opening of "files".
std::string JsonHead(const wxString& folder);
// The same for a count of several paths: "paths", the PATHs given, and
// "files_from", the list's name, when there was one (`filesFrom`, else
// null), in place of "folder".
std::string JsonHeadOfPaths(const std::vector<wxString>& paths, const wxString* filesFrom);
// The same for a sum of reports: "reports", their names.
std::string JsonHeadOfReports(const std::vector<wxString>& reports);
// Appends the record of `file` to `out`; `first` for the document's first.
void AppendJsonFile(std::string& out, const FileResult& file, bool exact, bool first,
                    bool sizes = false, bool colour = false);
// The document's end: "files" closed (`anyFiles` when a record was written),
// the totals and "complete".
std::string JsonTail(const CountTotals& totals, bool anyFiles, bool complete, bool sizes = false,
                     bool colour = false);

// JSON Lines, written as the files are counted: one object a line per file,
// with the members of a "files" record of the JSON document, then one line
// {"totals": {...}, "complete": true}. A line ends in LF.
void AppendJsonLine(std::string& out, const FileResult& file, bool exact, bool sizes = false,
                    bool colour = false);
std::string JsonLinesTail(const CountTotals& totals, bool complete, bool sizes = false,
                          bool colour = false);
