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
    file.exact = false;
    if (!file.sizes.Empty())
        file.sizes = PageSizeTally();
}

const char* FileTypeName(FileKind kind)
{
    return kind == FileKind::Ppt ? "PPT" : "PDF";
}

std::string CsvField(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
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

std::string CsvHeader(bool exact, bool sizes)
{
    std::string header = exact ? "type,pages,kilobytes,path,counted" : "type,pages,kilobytes,path";
    if (sizes)
        header += ",sizes";
    return header + "\r\n";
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
    if (!path.empty() && std::strchr("=+-@\t\r", path[0]) != nullptr)
        path.insert(0, std::string(".") + static_cast<char>(wxFILE_SEP_PATH));
    return path;
}
} // namespace

void AppendDecimal(std::string& out, std::uint64_t value)
{
    char digits[20];
    char* at = digits + sizeof digits;
    do
    {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.append(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

void AppendCsvRow(std::string& out, const FileResult& file, bool exact, bool sizes)
{
    out += FileTypeName(file.kind);
    out += ',';
    AppendDecimal(out, file.pages);
    out += ',';
    AppendDecimal(out, file.kb);
    out += ',';
    const std::string path = CsvPath(PathBytes(file.path));
    if (path.find_first_of(",\"\r\n") == std::string::npos)
        out += path;
    else
        out += CsvField(path);
    if (exact)
        out += file.exact ? ",exact" : ",estimate";
    if (sizes)
    {
        out += ',';
        out += CsvField(SizesField(file.sizes.UpTo(file.pages)));
    }
    out += "\r\n";
}
