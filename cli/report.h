#pragma once

#include <cstdio>
#include <string>

#include <wx/string.h>

struct CliCount;
struct CountTotals;
struct FileResult;

// The three result lines, exactly as the window shows them, one per line.
std::string ReportLines(const CliCount& count);

// RFC 4180 CSV, written as the files are counted: the header
// "type,pages,kilobytes,path" (with a last column "counted" when `exact`),
// then a row per counted file in the walk's order. Paths are written as the
// system's bytes; fields that hold a comma, a double quote, CR or LF are
// quoted, with quotes doubled. Rows end in CRLF.
std::string CsvHeader(bool exact);
// Appends the row of `file` to `out`.
void AppendCsvRow(std::string& out, const FileResult& file, bool exact);

// One JSON document, written as the files are counted: first the folder and
// the files in the walk's order (as in the CSV), then the totals per type
// ("PPT", "PDF", "All": files, pages, kilobytes) and "complete", false when
// anything could not be read. A path that is not valid UTF-8 is written with
// its bad bytes replaced by U+FFFD, flagged ("path_not_utf8",
// "folder_not_utf8") and given whole in base64 ("path_bytes",
// "folder_bytes").
//
// The document's start, up to the opening of "files".
std::string JsonHead(const wxString& folder);
// Appends the record of `file` to `out`; `first` for the document's first.
void AppendJsonFile(std::string& out, const FileResult& file, bool exact, bool first);
// The document's end: "files" closed (`anyFiles` when a record was written),
// the totals and "complete".
std::string JsonTail(const CountTotals& totals, bool anyFiles, bool complete);

// Quotes one CSV field where it needs it.
std::string CsvField(const std::string& field);
