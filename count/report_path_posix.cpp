#include "count/report_rows.h"

void AppendPathBytes(std::string& out, const wxString& path)
{
    // Nearly every path is ASCII, which the file-name conversion writes as it
    // is in every encoding a system uses for names: copied here without it,
    // which took more of a CSV or JSON row's time than the rest of the row.
    const std::size_t length = path.length();
    const wchar_t* const wide = path.wc_str();
    const std::size_t start = out.size();
    out.resize(start + length);
    char* const bytes = &out[start];
    // Copied whole and looked at after, with no branch per character.
    std::uint32_t all = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<std::uint32_t>(wide[i]);
        all |= c;
        bytes[i] = static_cast<char>(c);
    }
    if (all >= 0x80)
    {
        out.resize(start);
        const wxCharBuffer converted = path.fn_str();
        out.append(converted.data(), converted.length());
    }
}

wxString PathFromBytes(const std::string& bytes)
{
    // The file-name conversion that made the bytes takes them back.
    const wxString path(bytes.c_str(), *wxConvFileName);
    return path.empty() && !bytes.empty() ? wxString::FromUTF8(bytes) : path;
}
