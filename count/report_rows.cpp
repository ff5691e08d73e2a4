#include "count/report_rows.h"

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

std::string CsvRow(const FileResult& file, bool exact, bool sizes)
{
    std::string text = FileTypeName(file.kind);
    text += ',';
    text += std::to_string(file.pages);
    text += ',';
    text += std::to_string(file.kb);
    text += ',';
    text += CsvField(PathBytes(file.path));
    if (exact)
        text += file.exact ? ",exact" : ",estimate";
    if (sizes)
    {
        text += ',';
        text += CsvField(SizesField(file.sizes.UpTo(file.pages)));
    }
    text += "\r\n";
    return text;
}
