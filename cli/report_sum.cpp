#include "cli/report_sum.h"

#include <memory>

#include "cli/byte_input.h"
#include "cli/console.h"
#include "count/dir_traverser_counter.h"
#include "count/report_rows.h"

namespace
{
// Every set of columns a count writes. A report's header has to be one of
// them: what each column means is known, and reports of different columns
// do not add up.
std::vector<ReportColumns> KnownColumns()
{
    std::vector<ReportColumns> known;
    for (const bool exact : {false, true})
    {
        for (const bool sizes : {false, true})
        {
            if (sizes && !exact)
                continue; // --sizes needs --exact
            ReportColumns columns;
            columns.exact = exact;
            columns.sizes = sizes;
            known.push_back(columns);
        }
    }
    return known;
}

std::string HeaderOf(const ReportColumns& columns)
{
    return CsvHeader(columns.exact, columns.sizes);
}

std::string Joined(const std::vector<std::string>& fields)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? "" : ",") + fields[i];
    return text + "\r\n";
}

// A decimal number of up to 32 bits, nothing else.
bool ReadNumber(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t number = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFull)
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

// "A4:10;A3:2", as SizesField() writes it.
bool ReadSizes(const std::string& text, PageSizeTally& sizes)
{
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        const std::size_t colon = item.rfind(':');
        std::uint32_t pages = 0;
        if (colon == std::string::npos || colon == 0 || !ReadNumber(item.substr(colon + 1), pages))
            return false;
        sizes.Add(item.substr(0, colon), pages);
        start = end + 1;
    }
    return true;
}

// The file of one row, read by the header's column names.
bool ReadRow(const std::vector<std::string>& header, const std::vector<std::string>& fields,
             FileResult& file)
{
    if (fields.size() != header.size())
        return false;
    file = FileResult();
    for (std::size_t i = 0; i < header.size(); ++i)
    {
        const std::string& name = header[i];
        const std::string& field = fields[i];
        if (name == "type")
        {
            if (field != "PPT" && field != "PDF")
                return false;
            file.kind = field == "PPT" ? FileKind::Ppt : FileKind::Pdf;
        }
        else if (name == "pages")
        {
            if (!ReadNumber(field, file.pages))
                return false;
        }
        else if (name == "kilobytes")
        {
            if (!ReadNumber(field, file.kb))
                return false;
        }
        else if (name == "path")
        {
            if (field.empty())
                return false;
            file.path = PathFromBytes(PathOfCsvCell(field));
        }
        else if (name == "counted")
        {
            if (field != "exact" && field != "estimate")
                return false;
            file.exact = field == "exact";
        }
        else if (name == "sizes")
        {
            if (!ReadSizes(field, file.sizes))
                return false;
        }
        else
        {
            return false;
        }
    }
    return true;
}

// A report's name in a message.
wxString Named(const wxString& report)
{
    return report == "-" ? wxString("the standard input") : "'" + report + "'";
}

} // namespace

struct ReportSum::Report
{
    wxString name;
    std::unique_ptr<ByteInput> input;
    std::vector<std::string> header;
};

ReportSum::ReportSum(const std::vector<wxString>& reports, Console& console)
    : m_reports(reports.size()), m_console(console)
{
    for (std::size_t i = 0; i < reports.size(); ++i)
        m_reports[i].name = reports[i];
}

ReportSum::~ReportSum() = default;

bool ReportSum::OpenWithHeader(Report& report)
{
    report.input = std::make_unique<ByteInput>();
    std::string problem;
    if (!report.input->Open(report.name, problem))
    {
        m_console.Message("cannot read " + Named(report.name) + ": " + wxString::FromUTF8(problem));
        return false;
    }
    bool malformed = false;
    if (!ReadCsvRecord(*report.input, report.header, malformed))
    {
        m_console.Message(Named(report.name) + " is empty, not a report written by --csv");
        return false;
    }
    return true;
}

bool ColumnsOfHeader(const std::vector<std::string>& header, ReportColumns& columns)
{
    const std::string line = Joined(header);
    for (const ReportColumns& known : KnownColumns())
    {
        if (HeaderOf(known) == line)
        {
            columns = known;
            return true;
        }
    }
    return false;
}

bool ReadCsvRecord(ByteInput& input, std::vector<std::string>& fields, bool& malformed)
{
    fields.clear();
    malformed = false;
    char c = 0;
    if (!input.Get(c))
        return false;
    std::string field;
    for (;;)
    {
        bool ended = false; // the input ended after this field
        if (c == '"')
        {
            // A quoted field: up to the quote not doubled.
            for (;;)
            {
                if (!input.Get(c))
                {
                    malformed = true;
                    return false;
                }
                if (c != '"')
                {
                    field += c;
                    continue;
                }
                if (!input.Get(c))
                {
                    ended = true;
                    break;
                }
                if (c != '"')
                    break;
                field += '"';
            }
        }
        else
        {
            while (c != ',' && c != '\n' && c != '\r')
            {
                if (c == '"')
                {
                    malformed = true;
                    return false;
                }
                field += c;
                if (!input.Get(c))
                {
                    ended = true;
                    break;
                }
            }
        }
        fields.push_back(std::move(field));
        field.clear();
        if (ended)
            return true;
        if (c == ',')
        {
            if (!input.Get(c))
            {
                fields.emplace_back();
                return true;
            }
            continue;
        }
        if (c == '\r' && (!input.Get(c) || c != '\n'))
        {
            malformed = true;
            return false;
        }
        if (c != '\n')
        {
            malformed = true;
            return false;
        }
        return true;
    }
}

bool ReportSum::ReadHeaders(ReportColumns& columns)
{
    // The standard input stays open; a file is opened again for its rows, so
    // that many reports do not need a descriptor each.
    for (std::size_t i = 0; i < m_reports.size(); ++i)
    {
        if (!OpenWithHeader(m_reports[i]))
            return false;
        ReportColumns found;
        if (!ColumnsOfHeader(m_reports[i].header, found))
        {
            m_console.Message(Named(m_reports[i].name) +
                              " is not a report written by --csv: its first line is no header "
                              "of one (see --help)");
            return false;
        }
        if (i > 0 && !(found == columns))
        {
            m_console.Message(Named(m_reports[i].name) + " has the columns " +
                              wxString::FromUTF8(Joined(m_reports[i].header).c_str()).Trim() +
                              ", not those of " + Named(m_reports[0].name) +
                              ": reports of counts with other options do not add up (see --help)");
            return false;
        }
        columns = found;
        if (m_reports[i].name != "-")
            m_reports[i].input.reset();
    }
    return true;
}

bool ReportSum::Add(const FileSink& sink, CliCount& result)
{
    wxDirTraverserCounter totals;
    std::vector<std::string> fields;
    FileResult file;
    for (Report& report : m_reports)
    {
        if (!report.input && !OpenWithHeader(report))
            return false;
        // The record being read; the header was the first.
        std::uint64_t record = 1;
        bool malformed = false;
        while (++record, ReadCsvRecord(*report.input, fields, malformed))
        {
            if (fields == report.header)
                continue; // the next report of several written one after the other
            if (!ReadRow(report.header, fields, file))
            {
                ReportColumns other;
                if (!ColumnsOfHeader(fields, other))
                {
                    malformed = true;
                    break;
                }
                m_console.Message(
                    Named(report.name) + " holds a report of other columns from record " +
                    wxString::Format("%llu", static_cast<unsigned long long>(record)) +
                    " on: reports of counts with other options do not add up "
                    "(see --help)");
                return false;
            }
            const std::uint32_t kb = file.kb;
            const std::uint32_t pages = file.pages;
            if (file.kind == FileKind::Ppt)
            {
                ++totals.m_pptFiles;
                totals.m_pptKb += kb;
                totals.m_pptPages += pages;
                result.totals.pptSizes.Add(file.sizes);
            }
            else
            {
                ++totals.m_pdfFiles;
                totals.m_pdfKb += kb;
                totals.m_pdfPages += pages;
                result.totals.pdfSizes.Add(file.sizes);
            }
            ++totals.m_files;
            totals.m_kb += kb;
            totals.m_pages += pages;
            if (!sink)
                result.files.push_back(file);
            else if (!sink(file))
            {
                result.stopped = true;
                return true;
            }
        }
        if (malformed)
        {
            m_console.Message(Named(report.name) + ", record " +
                              wxString::Format("%llu", static_cast<unsigned long long>(record)) +
                              ": not a row of a report written by --csv (see --help)");
            return false;
        }
        if (report.input->Error() != 0)
        {
            m_console.Message("cannot read " + Named(report.name) + ": " +
                              wxString::FromUTF8(SystemErrorText(report.input->Error())));
            return false;
        }
        report.input.reset();
    }
    const PageSizeTally ppt = result.totals.pptSizes;
    const PageSizeTally pdf = result.totals.pdfSizes;
    result.totals = TotalsOf(totals);
    result.totals.pptSizes = ppt;
    result.totals.pdfSizes = pdf;
    return true;
}
