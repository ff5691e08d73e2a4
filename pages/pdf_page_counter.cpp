#include "pages/pdf_page_counter.h"

#include <cstring>

#include "pages/find_bytes.h"
#include "pages/page_estimate.h"
#include "pages/read_only_file.h"

namespace
{
constexpr unsigned char kHeader[] = {'%', 'P', 'D', 'F', '-'};
constexpr unsigned char kPage[] = {'/', 'P', 'a', 'g', 'e'};
constexpr unsigned char kCount[] = {'/', 'C', 'o', 'u', 'n', 't'};

bool IsAsciiLetter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool IsDigit(unsigned char byte)
{
    return byte >= '0' && byte <= '9';
}

// Reads the "/Count" of the page-tree node around each "/Pages" of a buffer.
// The node's region runs from the nearest "<<" before the name (its second
// '<') to just before the nearest ">>" after it, or to the buffer's ends.
//
// Callers must ask in ascending order of position, which lets every scan pick
// up where the previous one stopped: a file of nothing but "/Pages" without
// any "<<" would otherwise cost a walk back to the buffer start per name, and
// turn a large file into hours of work. With the caches the whole pass reads
// each byte a bounded number of times.
class PageTreeCounts
{
public:
    PageTreeCounts(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    // The count given by the node whose "/Pages" starts at `at` (< size), or 0.
    std::uint32_t CountAt(std::size_t at)
    {
        const std::size_t begin = RegionBegin(at);
        const std::size_t end = RegionEnd(at);
        const std::size_t count = FirstCountFrom(begin);
        if (count == m_size || count + sizeof kCount > end)
            return 0;
        return ValueAfter(count);
    }

private:
    std::size_t RegionBegin(std::size_t at)
    {
        // Pairs ending at or below the previous `at` were looked at then.
        const std::size_t floor = m_beginValid ? m_beginFrom + 1 : 1;
        std::size_t found = m_beginValid ? m_begin : 0;
        for (std::size_t i = at; i >= floor; --i)
        {
            if (m_data[i] == '<' && m_data[i - 1] == '<')
            {
                found = i;
                break;
            }
        }
        m_beginValid = true;
        m_beginFrom = at;
        m_begin = found;
        return found;
    }

    std::size_t RegionEnd(std::size_t at)
    {
        // No ">>" starts between the previous `at` and the end found then.
        if (m_endValid && at >= m_endFrom && at <= m_end)
            return m_end;
        std::size_t found = m_size;
        for (std::size_t j = at; j + 1 < m_size; ++j)
        {
            if (m_data[j] == '>' && m_data[j + 1] == '>')
            {
                found = j;
                break;
            }
        }
        m_endValid = true;
        m_endFrom = at;
        m_end = found;
        return found;
    }

    // Position of the first "/Count" at or after `from` in the whole buffer, or
    // m_size. The first one inside a region is this one if it ends inside it.
    std::size_t FirstCountFrom(std::size_t from)
    {
        if (m_countValid && from >= m_countFrom && from <= m_count)
            return m_count;
        const unsigned char* hit = FindBytes(sizeof kCount, m_data + from,
                                             static_cast<std::ptrdiff_t>(m_size - from), kCount);
        m_countValid = true;
        m_countFrom = from;
        m_count = hit == nullptr ? m_size : static_cast<std::size_t>(hit - m_data);
        return m_count;
    }

    // The first number after the "/Count" at `count`, modulo 2^32; 0 when a
    // '/' or '>' (the next key, the dictionary's end) or the buffer end comes
    // first. Any other byte before the digits is skipped, a sign included.
    std::uint32_t ValueAfter(std::size_t count)
    {
        if (m_valueValid && count == m_valueAt)
            return m_value;
        std::size_t i = count + sizeof kCount;
        while (i < m_size && !IsDigit(m_data[i]) && m_data[i] != '/' && m_data[i] != '>')
            ++i;
        std::uint32_t value = 0;
        for (; i < m_size && IsDigit(m_data[i]); ++i)
            value = value * 10u + static_cast<std::uint32_t>(m_data[i] - '0');
        m_valueValid = true;
        m_valueAt = count;
        m_value = value;
        return value;
    }

    const unsigned char* m_data;
    std::size_t m_size;

    bool m_beginValid = false;
    std::size_t m_beginFrom = 0;
    std::size_t m_begin = 0;

    bool m_endValid = false;
    std::size_t m_endFrom = 0;
    std::size_t m_end = 0;

    bool m_countValid = false;
    std::size_t m_countFrom = 0;
    std::size_t m_count = 0;

    bool m_valueValid = false;
    std::size_t m_valueAt = 0;
    std::uint32_t m_value = 0;
};
} // namespace

std::uint32_t CountPdfPagesInBuffer(const unsigned char* data, std::size_t size)
{
    if (size < sizeof kHeader || std::memcmp(data, kHeader, sizeof kHeader) != 0)
        return 0;

    const unsigned char* const end = data + size;
    PageTreeCounts trees(data, size);
    std::uint32_t largestTreeCount = 0;
    std::uint32_t pageObjects = 0;

    const unsigned char* hit =
        FindBytes(sizeof kPage, data, static_cast<std::ptrdiff_t>(size), kPage);
    while (hit != nullptr)
    {
        const unsigned char* const after = hit + sizeof kPage;
        // A "/Page" that ends the buffer is taken as a page object: the end
        // closes a name as any delimiter does.
        if (after == end)
        {
            ++pageObjects;
            break;
        }
        if (*after == 's')
        {
            const std::uint32_t count = trees.CountAt(static_cast<std::size_t>(hit - data));
            if (count > largestTreeCount)
                largestTreeCount = count;
        }
        else if (!IsAsciiLetter(*after))
        {
            ++pageObjects;
        }
        // Resume past the byte just examined: "/Page/Page" is one page object.
        hit = FindBytes(sizeof kPage, after + 1, end - (after + 1), kPage);
    }
    return largestTreeCount > 0 ? largestTreeCount : pageObjects;
}

std::uint32_t CountPdfPages(std::uint32_t length, wxString path)
{
    ReadOnlyFile file;
    std::string reason;
    int error = 0;
    if (!file.Open(path, reason, &error))
        return 0;
    ReadBlock block;
    return EstimatePagesOf(FileKind::Pdf, file.Descriptor(), length, block).pages;
}
