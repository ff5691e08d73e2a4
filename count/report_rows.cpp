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

std::string CsvHeader(bool exact)
{
    return exact ? "type,pages,kilobytes,path,counted\r\n" : "type,pages,kilobytes,path\r\n";
}

std::string CsvRow(const FileResult& file, bool exact)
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
    text += "\r\n";
    return text;
}
