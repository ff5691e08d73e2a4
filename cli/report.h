#pragma once

#include <cstdio>
#include <string>

#include <wx/string.h>

struct CliCount;
struct FileResult;

// The three result lines, exactly as the window shows them, one per line.
std::string ReportLines(const CliCount& count);

// RFC 4180 CSV: the header "type,pages,kilobytes,path" (with a last column
// "counted" when `exact`), then a row per counted file in the walk's order.
// Paths are written as the system's bytes; fields that hold a comma, a
// double quote, CR or LF are quoted, with quotes doubled. Rows end in CRLF.
std::string ReportCsv(const CliCount& count, bool exact);
// The same report in parts, for writing it as the files are counted: the
// header, then a row per file.
std::string CsvHeader(bool exact);
std::string CsvRow(const FileResult& file, bool exact);

// One JSON document: the folder, the totals per type ("PPT", "PDF", "All":
// files, pages, kilobytes) and the files as in the CSV. A path that is not
// valid UTF-8 is written with its bad bytes replaced by U+FFFD, flagged
// ("path_not_utf8", "folder_not_utf8") and given whole in base64
// ("path_bytes", "folder_bytes"). "complete" is false when anything could not
// be read.
std::string ReportJson(const wxString& folder, const CliCount& count, bool exact);

// Quotes one CSV field where it needs it.
std::string CsvField(const std::string& field);
