#pragma once

#include <cstdio>
#include <string>

#include <wx/string.h>

#include "count/report_rows.h"
#include "scan/page_sizes.h"

struct CliCount;

// The three result lines, exactly as the window shows them, one per line;
// with `sizes`, then the line "Pages by size: A4 12, A3 2" of every file
// (SizesLine()).
std::string ReportLines(const CliCount& count, bool sizes = false);

// The CSV report of count/report_rows.h in one piece; CsvHeader() and
// CsvRow() give it in parts, for writing it as the files are counted.
std::string ReportCsv(const CliCount& count, bool exact, bool sizes = false);

// One JSON document: the folder, the totals per type ("PPT", "PDF", "All":
// files, pages, kilobytes) and the files as in the CSV. A path that is not
// valid UTF-8 is written with its bad bytes replaced by U+FFFD, flagged
// ("path_not_utf8", "folder_not_utf8") and given whole in base64
// ("path_bytes", "folder_bytes"). "complete" is false when anything could not
// be read. With `sizes`, each file and each of the totals has a "sizes"
// object too: pages by size name, most first (AddSizes()).
std::string ReportJson(const wxString& folder, const CliCount& count, bool exact,
                       bool sizes = false);

// "Pages by size: " and the sizes of `sizes` as "A4 12, A3 2", in the
// reports' order, with a line end.
std::string SizesLine(const PageSizeTally& sizes);
