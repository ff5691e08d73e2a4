#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "cli/cli_count.h"

class ByteInput;
class Console;

// The columns of a CSV report: which of the options that add one it was
// written with. A count's new column is one more member here and one more
// entry in KnownColumns() (report_sum.cpp).
struct ReportColumns
{
    bool exact = false;  // "counted"
    bool sizes = false;  // "sizes"
    bool colour = false; // "colour_pages", "mono_pages", "colour_page_list"

    bool operator==(const ReportColumns& other) const
    {
        return exact == other.exact && sizes == other.sizes && colour == other.colour;
    }
};

// Reads one RFC 4180 record from `input` into `fields` (a record may end in
// CRLF or in LF alone). False at the end of the input, and with `malformed`
// set when what is left is no record (a quote left open, a quote inside an
// unquoted field).
bool ReadCsvRecord(ByteInput& input, std::vector<std::string>& fields, bool& malformed);

// Adds up the CSV reports named ("-": standard input) as one count of all
// their files would. A report may hold several reports one after the other
// (the output of counts run side by side): a header line again starts the
// next. Every report's header is read before any row, so that reports of
// other columns are a usage error before anything is written. Problems go
// to the console.
//
// The totals are those of the formats `formats` names, in its order (what
// --formats given with --sum names); with none named, PPT and PDF, then
// the others in the order their first rows come. A row of a format that
// `formats` does not name is no row of one count of them all. A CSV report
// does not hold a file's hidden slides: the sum's files and totals give
// them as unknown (CountTotals::hiddenKnown, FileResult::hiddenKnown).
class ReportSum
{
public:
    ReportSum(const std::vector<wxString>& reports, Console& console,
              const FormatList& formats = {});
    ~ReportSum();
    ReportSum(const ReportSum&) = delete;
    ReportSum& operator=(const ReportSum&) = delete;

    // Reads every report's header: false, with the problem named, when one
    // cannot be read or is not that of a report, or when they are not all
    // of the same `columns`.
    bool ReadHeaders(ReportColumns& columns);

    // Reads the rows: each file to `sink` in the reports' order, the totals
    // into `result`. False, with the problem named, at a row that is no
    // report's; true also when the sink refused a file (`result`.stopped).
    bool Add(const FileSink& sink, CliCount& result);

private:
    struct Report;
    // Opens `report` and reads its header; false with the problem named.
    bool OpenWithHeader(Report& report);

    std::vector<Report> m_reports;
    Console& m_console;
    FormatList m_formats;
};

// Reads the header of the first report alone, for the header of a CSV
// written from a sum; false when it is no report's.
bool ColumnsOfHeader(const std::vector<std::string>& header, ReportColumns& columns);
