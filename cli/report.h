#pragma once

#include <cstdio>
#include <string>

#include <wx/string.h>

#include "count/report_rows.h"

struct CliCount;

// The three result lines, exactly as the window shows them, one per line.
std::string ReportLines(const CliCount& count);

// The CSV report of count/report_rows.h in one piece; CsvHeader() and
// CsvRow() give it in parts, for writing it as the files are counted.
std::string ReportCsv(const CliCount& count, bool exact);

// One JSON document: the folder, the totals per type ("PPT", "PDF", "All":
// files, pages, kilobytes) and the files as in the CSV. A path that is not
// valid UTF-8 is written with its bad bytes replaced by U+FFFD, flagged
// ("path_not_utf8", "folder_not_utf8") and given whole in base64
// ("path_bytes", "folder_bytes"). "complete" is false when anything could not
// be read.
std::string ReportJson(const wxString& folder, const CliCount& count, bool exact);
