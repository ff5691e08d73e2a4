// The parts of ReadOnlyFile that are the same on every platform.
#include "files/read_only_file.h"

#include <string>
#include <utility>

// Encodes by hand, one character at a time: surrogate pairs are joined first, what is still no
// valid code point is replaced, and the rest is written as one to four bytes.
std::string ReadOnlyFile::NameForLibraries(const wxString& path)
{
    std::string name;
    name.reserve(path.length());
    for (wxString::const_iterator it = path.begin(); it != path.end(); ++it)
    {
        auto code = static_cast<std::uint32_t>((*it).GetValue());
        // UTF-16 strings (Windows) hold what lies past U+FFFF as pairs.
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code < 0xDC00 && it + 1 != path.end())
        {
            const auto low = static_cast<std::uint32_t>((*(it + 1)).GetValue());
            if (low >= 0xDC00 && low < 0xE000)
            {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step keeps the low
                // half from being read again as a lone surrogate.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++it;
            }
        }
        if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            code = 0xFFFD;
        if (code < 0x80)
        {
            name += static_cast<char>(code);
            continue;
        }
        if (code < 0x800)
        {
            name += static_cast<char>(0xC0 | code >> 6);
        }
        else
        {
            // U+20AC takes the three-byte form: E2 here, 82 below and AC from the last line, which
            // all longer forms share.
            if (code < 0x10000)
            {
                name += static_cast<char>(0xE0 | code >> 12);
            }
            else
            {
                name += static_cast<char>(0xF0 | code >> 18);
                name += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            }
            name += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        }
        name += static_cast<char>(0x80 | (code & 0x3F));
    }
    return name;
}

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : m_fd(other.Release()) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    // The descriptor held so far is closed before the new one replaces it, or it would leak; a
    // self-move must not close its own.
    if (this != &other)
    {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int ReadOnlyFile::Release()
{
    // With -1 left behind, the destructor's Close() finds nothing to close.
    return std::exchange(m_fd, -1);
}
