#include "count/report_rows.h"

#include "count/utf8_text.h"

void AppendPathBytes(std::string& out, const wxString& path)
{
    // UTF-16 to UTF-8 by hand, since a name may hold a lone surrogate, which
    // a strict conversion refuses: it is encoded on its own, as three bytes
    // that no valid UTF-8 holds, so the name stays distinct and recoverable.
    const std::wstring& wide = path.ToStdWstring();
    out.reserve(out.size() + wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i)
    {
        std::uint32_t code = static_cast<std::uint16_t>(wide[i]);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < wide.size())
        {
            const std::uint32_t low = static_cast<std::uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000)
            {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, code);
    }
}

wxString PathFromBytes(const std::string& bytes)
{
    // A lone surrogate's three bytes are no valid UTF-8: such a name is
    // shown with a replacement character.
    return wxString::FromUTF8(ValidUtf8(bytes));
}
