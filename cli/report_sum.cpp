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
            for (const bool colour : {false, true})
            {
                if ((sizes || colour) && !exact)
                    continue; // --sizes and --colour need --exact
                ReportColumns columns;
                columns.exact = exact;
                columns.sizes = sizes;
                columns.colour = colour;
                known.push_back(columns);
            }
        }
    }
    return known;
}

std::string HeaderOf(const ReportColumns& columns)
{
    return CsvHeader(columns.exact, columns.sizes, columns.colour);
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

// The colour of the `pages` pages of a file whose report gives `colour`
// colour pages, those of `list` ("3,7,12-14", as PageColours::Ranges()
// writes it: rising, apart, within the pages), and `mono` mono pages.
// Which of the other pages are mono the report does not say, nor does
// anything written from what this gives (only the tally and the colour
// pages): they are taken as the first that are not colour. False when the
// figures do not agree.
bool ReadColours(const std::string& list, std::uint32_t colour, std::uint32_t mono,
                 std::uint32_t pages, PageColours& colours)
{
    colours = PageColours();
    if (static_cast<std::uint64_t>(colour) + mono > pages)
        return false;
    std::uint32_t monoLeft = mono;
    const auto addOthers = [&](std::uint32_t count)
    {
        const std::uint32_t asMono = count < monoLeft ? count : monoLeft;
        colours.Add(PageColour::Mono, asMono);
        colours.Add(PageColour::Unknown, count - asMono);
        monoLeft -= asMono;
    };
    std::uint64_t listed = 0;
    std::uint32_t last = 0; // the last page of the ranges so far
    std::size_t start = 0;
    while (start < list.size())
    {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(start, end - start);
        const std::size_t dash = item.find('-');
        std::uint32_t first = 0;
        std::uint32_t through = 0;
        if (!ReadNumber(item.substr(0, dash), first))
            return false;
        through = first;
        if (dash != std::string::npos &&
            (!ReadNumber(item.substr(dash + 1), through) || through <= first))
            return false;
        // Runs are apart: one that touches the last would have been one.
        if (first == 0 || (last != 0 && first <= std::uint64_t{last} + 1) || through > pages)
            return false;
        addOthers(first - last - 1);
        colours.Add(PageColour::Colour, through - first + 1);
        listed += through - first + 1;
        last = through;
        start = end + 1;
        if (start == list.size())
            return false; // a trailing comma
    }
    if (listed != colour)
        return false;
    addOthers(pages - last);
    return true;
}

// The kind of a row's type: a name the reports give one ("PPT", "PPTX").
bool ReadKind(const std::string& field, FileKind& kind)
{
    kind = KindNamed(field);
    return kind != FileKind::Other && field == KindName(kind);
}

// The file of one row, read by the header's column names.
bool ReadRow(const std::vector<std::string>& header, const std::vector<std::string>& fields,
             FileResult& file)
{
    if (fields.size() != header.size())
        return false;
    file = FileResult();
    // A CSV report does not hold the hidden slides.
    file.hiddenKnown = false;
    bool counted = false;
    bool colours = false;
    std::uint32_t colourPages = 0;
    std::uint32_t monoPages = 0;
    const std::string* colourList = nullptr;
    for (std::size_t i = 0; i < header.size(); ++i)
    {
        const std::string& name = header[i];
        const std::string& field = fields[i];
        if (name == "type")
        {
            if (!ReadKind(field, file.kind))
                return false;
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
            if (field != "exact" && field != "metadata" && field != "estimate")
                return false;
            file.exact = field == "exact";
            file.metadata = field == "metadata";
            counted = true;
        }
        else if (name == "sizes")
        {
            if (!ReadSizes(field, file.sizes))
                return false;
        }
        else if (name == "colour_pages")
        {
            if (!ReadNumber(field, colourPages))
                return false;
            colours = true;
        }
        else if (name == "mono_pages")
        {
            if (!ReadNumber(field, monoPages))
                return false;
        }
        else if (name == "colour_page_list")
        {
            colourList = &field;
        }
        else
        {
            return false;
        }
    }
    // A count of the newer formats says how each file was counted.
    if (IsNewerFormat(file.kind) && !counted)
        return false;
    // The colour of the pages an exact count did not read is unknown, and
    // so is that of every PowerPoint slide.
    if (colours && colourList != nullptr &&
        !ReadColours(*colourList, colourPages, monoPages, file.pages, file.colours))
        return false;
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

ReportSum::ReportSum(const std::vector<wxString>& reports, Console& console,
                     const FormatList& formats)
    : m_reports(reports.size()), m_console(console), m_formats(formats)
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
    // The formats of the totals: those named, else PPT and PDF and the
    // others as their first rows come.
    FormatList formats = m_formats.empty() ? DefaultFormats() : m_formats;
    bool inFormats[kKindCount] = {};
    for (const FileKind kind : formats)
        inFormats[static_cast<std::size_t>(kind)] = true;
    PageSizeTally sizes[kKindCount];
    ColourTally colours[kKindCount];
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
            const auto kind = static_cast<std::size_t>(file.kind);
            if (!inFormats[kind])
            {
                if (!m_formats.empty())
                {
                    m_console.Message(
                        Named(report.name) + ", record " +
                        wxString::Format("%llu", static_cast<unsigned long long>(record)) +
                        ": a file of type " + KindName(file.kind) +
                        ", which --formats does not name (see --help)");
                    return false;
                }
                inFormats[kind] = true;
                formats.push_back(file.kind);
            }
            totals.AddCountedFile(file.kind, file.kb, file.pages);
            sizes[kind].Add(file.sizes);
            colours[kind].Add(file.colours.Tally(file.pages));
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
    result.totals = TotalsOf(totals, formats);
    result.totals.hiddenKnown = false;
    result.totals.pptSizes = sizes[static_cast<std::size_t>(FileKind::Ppt)];
    result.totals.pdfSizes = sizes[static_cast<std::size_t>(FileKind::Pdf)];
    result.totals.pptColours = colours[static_cast<std::size_t>(FileKind::Ppt)];
    result.totals.pdfColours = colours[static_cast<std::size_t>(FileKind::Pdf)];
    for (CountTotals::Format& format : result.totals.formats)
    {
        format.sizes = sizes[static_cast<std::size_t>(format.kind)];
        format.colours = colours[static_cast<std::size_t>(format.kind)];
    }
    return true;
}
