#include "count/report_rows.h"

#include <cstring>

#include <wx/filefn.h>

#include "count/count_observer.h"

FileResult FileResultOf(const CountedFile& counted)
{
    FileResult file;
    SetFileResult(file, counted);
    return file;
}

void SetFileResult(FileResult& file, const CountedFile& counted)
{
    file.kind = counted.kind;
    file.path = counted.path;
    file.length = counted.length;
    file.kb = counted.kb;
    file.pages = counted.pages;
    const PageOutcome* outcome = counted.outcome;
    file.exact = outcome != nullptr && outcome->exact;
    file.metadata = outcome != nullptr && outcome->metadata;
    file.hidden = outcome != nullptr ? outcome->hidden : 0;
    if ((file.exact || file.metadata) && !outcome->sizes.Empty())
        file.sizes = outcome->sizes;
    else if (!file.sizes.Empty())
        file.sizes = PageSizeTally();
    if (file.exact && !counted.outcome->colours.Empty())
        file.colours = counted.outcome->colours;
    else if (!file.colours.Empty())
        file.colours = PageColours();
}

std::string PathBytes(const wxString& path)
{
    std::string bytes;
    AppendPathBytes(bytes, path);
    return bytes;
}

const char* FileTypeName(FileKind kind)
{
    return kind == FileKind::Other ? "PDF" : KindName(kind);
}

const char* CountedName(const FileResult& file)
{
    return file.exact ? "exact" : file.metadata ? "metadata" : "estimate";
}

namespace
{
// The first characters that make a spreadsheet take a cell for a formula.
const char kFormulaStarts[] = "=+-@\t\r";

// Whether the field from `begin` on holds a comma, a double quote, CR or LF,
// and so needs quotes. A loop of its own: find_first_of() looks for each
// character of the field in the four with a call of its own, which was a
// tenth of a CSV row's time.
bool NeedsQuotes(const std::string& field, std::size_t begin = 0)
{
    // Looked at whole, with no branch per character: nearly no field does.
    bool needs = false;
    for (std::size_t i = begin; i < field.size(); ++i)
    {
        const char c = field[i];
        needs |= (c == ',') | (c == '"') | (c == '\r') | (c == '\n');
    }
    return needs;
}
} // namespace

std::string CsvField(const std::string& field)
{
    if (!NeedsQuotes(field))
        return field;
    std::string quoted = "\"";
    for (char c : field)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvHeader(bool exact, bool sizes, bool colour)
{
    std::string header = exact ? "type,pages,kilobytes,path,counted" : "type,pages,kilobytes,path";
    if (sizes)
        header += ",sizes";
    if (colour)
        header += ",colour_pages,mono_pages,colour_page_list";
    return header + "\r\n";
}

std::string SizesLine(const PageSizeTally& sizes)
{
    std::string text = "Pages by size:";
    const char* separator = " ";
    for (const auto& size : sizes.Ordered())
    {
        text += separator;
        text += size.first;
        text += ' ';
        text += std::to_string(size.second);
        separator = ", ";
    }
    if (sizes.Empty())
        text += " none";
    return text + "\n";
}

std::string ColourLine(const ColourTally& colours)
{
    std::string text = "Colour pages: " + std::to_string(colours.colour) +
                       ", black and white: " + std::to_string(colours.mono);
    if (colours.unknown != 0)
        text += ", unknown: " + std::to_string(colours.unknown);
    return text + "\n";
}

std::string SizesField(const PageSizeTally& sizes)
{
    std::string text;
    for (const auto& size : sizes.Ordered())
    {
        if (!text.empty())
            text += ';';
        text += size.first;
        text += ':';
        text += std::to_string(size.second);
    }
    return text;
}

namespace
{
// A path as a CSV cell: spreadsheets take a cell that starts with '=', '+',
// '-' or '@' (or a tab or CR before one) for a formula, so a relative path
// that starts so is written from "./" on, which names the same file.
std::string CsvPath(std::string path)
{
    if (!path.empty() && std::strchr(kFormulaStarts, path[0]) != nullptr)
        path.insert(0, std::string(".") + static_cast<char>(wxFILE_SEP_PATH));
    return path;
}
} // namespace

std::string PathOfCsvCell(const std::string& cell)
{
    if (cell.size() > 2 && cell[0] == '.' && cell[1] == static_cast<char>(wxFILE_SEP_PATH) &&
        std::strchr(kFormulaStarts, cell[2]) != nullptr)
        return cell.substr(2);
    return cell;
}

char* PutDecimal(char* at, std::uint64_t value)
{
    char digits[20];
    char* first = digits + sizeof digits;
    do
    {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const auto length = static_cast<std::size_t>(digits + sizeof digits - first);
    std::memcpy(at, first, length);
    return at + length;
}

void AppendDecimal(std::string& out, std::uint64_t value)
{
    char digits[20];
    out.append(digits, static_cast<std::size_t>(PutDecimal(digits, value) - digits));
}

void AppendCsvRow(std::string& out, const FileResult& file, bool exact, bool sizes, bool colour)
{
    // The row up to its path, made on the stack and appended at once: the
    // type name of up to four letters, two numbers of up to 20 digits, the
    // commas.
    char head[4 + 20 + 20 + 3];
    const char* type = FileTypeName(file.kind);
    const std::size_t typeLength = std::strlen(type);
    std::memcpy(head, type, typeLength);
    char* at = head + typeLength;
    *at++ = ',';
    at = PutDecimal(at, file.pages);
    *at++ = ',';
    at = PutDecimal(at, file.kb);
    *at++ = ',';
    out.append(head, static_cast<std::size_t>(at - head));
    // The path's bytes go straight into the row; only one that starts like a
    // formula or needs quotes is taken out again and written the long way.
    const std::size_t start = out.size();
    AppendPathBytes(out, file.path);
    if ((out.size() > start && std::strchr(kFormulaStarts, out[start]) != nullptr) ||
        NeedsQuotes(out, start))
    {
        const std::string path = CsvPath(out.substr(start));
        out.resize(start);
        out += CsvField(path);
    }
    if (exact)
    {
        out += ',';
        out += CountedName(file);
    }
    if (sizes)
    {
        out += ',';
        out += CsvField(SizesField(file.sizes.UpTo(file.pages)));
    }
    if (colour)
    {
        const ColourTally tally = file.colours.Tally(file.pages);
        out += ',';
        AppendDecimal(out, tally.colour);
        out += ',';
        AppendDecimal(out, tally.mono);
        out += ',';
        out += CsvField(file.colours.Ranges());
    }
    out += "\r\n";
}
