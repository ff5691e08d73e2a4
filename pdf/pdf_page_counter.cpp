#include "pdf/pdf_page_counter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/read_only_file.h"
#include "pdf/pdf_page_scanner.h"
#include "pdf/pdf_patterns.h"
#include "scan/find_bytes.h"

using namespace estimate;

namespace
{
constexpr std::ptrdiff_t kObjStmWindow = 256;
// The fewest bytes an object stream's offsets take per object ("1 0 "),
// and the most any one filter expands its data (LZW, a little more than
// 12 bits for 4096 bytes); what a stream of filtered data holds is
// bounded by both.
constexpr std::uint64_t kBytesPerOffset = 4;
constexpr std::uint64_t kMaxExpansion = 4096;

bool IsPdfSpace(unsigned char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

// The unsigned integer after the name that starts at `name` and is
// `nameLength` long, within [name, close); -1 when the name is not there
// or has no direct integer after it (a reference is no direct value).
std::int64_t DirectInteger(const unsigned char* begin, const unsigned char* close, const char* name,
                           std::size_t nameLength)
{
    for (const unsigned char* n = begin; close - n > static_cast<std::ptrdiff_t>(nameLength); ++n)
    {
        if (std::memcmp(n, name, nameLength) != 0 || IsAsciiLetter(n[nameLength]))
            continue;
        const unsigned char* digit = n + nameLength;
        while (digit != close && IsPdfSpace(*digit))
            ++digit;
        std::uint64_t value = 0;
        const unsigned char* const first = digit;
        for (; digit != close && IsDigit(*digit) && value <= UINT32_MAX; ++digit)
            value = value * 10 + static_cast<std::uint64_t>(*digit - '0');
        if (digit == first)
            return -1;
        while (digit != close && IsDigit(*digit))
            ++digit; // past 2^32: the value stays above it
        // "/Length 12 0 R" names an object: its value is not here.
        const unsigned char* after = digit;
        while (after != close && IsPdfSpace(*after))
            ++after;
        if (after != close && IsDigit(*after))
            return -1;
        return static_cast<std::int64_t>(value);
    }
    return -1;
}

// What the object stream whose dictionary runs from `begin` (after its
// "<<") to `close` (its ">>") may hold: its /N, but only for a stream
// object ("obj" before the dictionary, "stream" after it) whose direct
// /Length leaves room for that many offsets. A comment or a string that
// reads like such a dictionary, or a stream too short for what it claims,
// holds nothing. `floor` and `end` bound the bytes at hand.
std::uint64_t ObjectsHeld(const unsigned char* begin, const unsigned char* close,
                          const unsigned char* floor, const unsigned char* end)
{
    const unsigned char* before = begin - 2;
    while (before != floor && IsPdfSpace(before[-1]))
        --before;
    if (before - floor < 3 || std::memcmp(before - 3, "obj", 3) != 0)
        return 0;
    const unsigned char* after = end - close >= 2 ? close + 2 : end;
    while (after != end && IsPdfSpace(*after))
        ++after;
    if (end - after < 6 || std::memcmp(after, "stream", 6) != 0)
        return 0;
    const std::int64_t n = DirectInteger(begin, close, "/N", 2);
    const std::int64_t length = DirectInteger(begin, close, "/Length", 7);
    if (n <= 0 || length < 0)
        return 0;
    const char* const filter = "/Filter";
    const bool filtered = std::search(begin, close, filter, filter + 7) != close;
    const std::uint64_t room =
        static_cast<std::uint64_t>(length) * (filtered ? kMaxExpansion : 1) + 1;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(n), room / kBytesPerOffset);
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
    if (size < sizeof kPdfHeader || std::memcmp(data, kPdfHeader, sizeof kPdfHeader) != 0)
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

namespace
{
// Adds up what CountPdfPageObjectsInBuffer() counts for the names that start
// in [from, to) of `data`, a stretch of `size` bytes of the file that holds
// at least kObjStmWindow + 8 bytes on either side of that range (or the
// file's start or end, `atEnd` saying whether its end is the file's).
// `resume` is the first offset a "/Page" may start at, moved past each one
// found, so that a file read in stretches skips what the whole-file search
// skips.
void TallyPageObjects(const unsigned char* data, std::size_t size, std::size_t from, std::size_t to,
                      bool atEnd, std::size_t& resume, std::uint64_t& objects)
{
    const unsigned char* const end = data + size;
    const std::size_t first = resume > from ? resume : from;
    for (const unsigned char* hit =
             first < size ? FindBytes(sizeof kPage, data + first,
                                      static_cast<std::ptrdiff_t>(size - first), kPage)
                          : nullptr;
         hit != nullptr && static_cast<std::size_t>(hit - data) < to;)
    {
        const unsigned char* const after = hit + sizeof kPage;
        resume = static_cast<std::size_t>(after - data) + 1;
        if (after == end)
        {
            if (atEnd)
                ++objects;
            break;
        }
        if (!IsAsciiLetter(*after))
            ++objects;
        hit = FindBytes(sizeof kPage, after + 1, end - (after + 1), kPage);
    }
    // Each object stream's dictionary (from the "<<" before its "/ObjStm"
    // to the ">>" after it) says in /N how many objects it holds. Such a
    // dictionary is short: looking no further than kObjStmWindow either side
    // keeps a file full of "/ObjStm" from costing a walk per name.
    for (const unsigned char* hit = FindBytes(sizeof kObjStm, data + from,
                                              static_cast<std::ptrdiff_t>(size - from), kObjStm);
         hit != nullptr && static_cast<std::size_t>(hit - data) < to;
         hit = FindBytes(sizeof kObjStm, hit + 1, end - (hit + 1), kObjStm))
    {
        const unsigned char* begin = hit;
        const unsigned char* const floor = hit - data > kObjStmWindow ? hit - kObjStmWindow : data;
        while (begin - floor >= 2 && !(begin[-1] == '<' && begin[-2] == '<'))
            --begin;
        const unsigned char* const ceiling = end - hit > kObjStmWindow ? hit + kObjStmWindow : end;
        const unsigned char* close = hit;
        while (ceiling - close >= 2 && !(close[0] == '>' && close[1] == '>'))
            ++close;
        if (begin - floor >= 2 && ceiling - close >= 2)
            objects += ObjectsHeld(begin, close, floor, end);
        if (objects > UINT32_MAX)
            return;
    }
}

std::uint32_t Clamp(std::uint64_t objects)
{
    return objects > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(objects);
}
} // namespace

std::uint32_t CountPdfPageObjectsInBuffer(const unsigned char* data, std::size_t size)
{
    if (size < sizeof kPdfHeader || std::memcmp(data, kPdfHeader, sizeof kPdfHeader) != 0)
        return 0;
    std::size_t resume = 0;
    std::uint64_t objects = 0;
    TallyPageObjects(data, size, 0, size, true, resume, objects);
    return Clamp(objects);
}

std::uint32_t CountPdfPageObjects(const ReadOnlyFile& file, std::uint64_t length, std::size_t step)
{
    // Each stretch is read with the context its names need on either side.
    const std::uint64_t kStep = step > 0 ? step : 1;
    constexpr std::uint64_t kContext = kObjStmWindow + 16;
    unsigned char head[sizeof kPdfHeader];
    if (length < sizeof kPdfHeader || file.ReadAt(head, sizeof head, 0) != sizeof head ||
        std::memcmp(head, kPdfHeader, sizeof kPdfHeader) != 0)
        return 0;

    std::vector<unsigned char> stretch(static_cast<std::size_t>(kStep + 2 * kContext));
    std::uint64_t end = length;
    std::uint64_t resume = 0;
    std::uint64_t objects = 0;
    for (std::uint64_t start = 0; start < end && objects <= UINT32_MAX; start += kStep)
    {
        const std::uint64_t low = start >= kContext ? start - kContext : 0;
        const std::uint64_t high = std::min(end, start + kStep + kContext);
        std::size_t got = 0;
        while (low + got < high)
        {
            const std::int64_t read =
                file.ReadAt(stretch.data() + got, static_cast<std::size_t>(high - low - got),
                            static_cast<std::int64_t>(low + got));
            if (read < 0)
                return UINT32_MAX; // unreadable: no bound to give
            if (read == 0)
            {
                end = low + got; // the file got shorter: its end is here
                break;
            }
            got += static_cast<std::size_t>(read);
        }
        if (start >= end)
            break;
        std::size_t relativeResume = resume > low ? static_cast<std::size_t>(resume - low) : 0;
        TallyPageObjects(stretch.data(), got, static_cast<std::size_t>(start - low),
                         static_cast<std::size_t>(std::min(start + kStep, low + got) - low),
                         low + got == end, relativeResume, objects);
        resume = low + relativeResume;
    }
    return Clamp(objects);
}

HeldPdfEstimate EstimatePdfPagesHeld(std::uint64_t length, const ReadFn& read,
                                     const ReadOnlyFile& file, ReadBlock& block)
{
    HeldPdfEstimate held;
    PdfPageScanner scanner;
    const PageEstimate estimate =
        EstimatePdfPagesFrom(length, read, block, scanner, file.Descriptor());
    held.error = estimate.error;
    held.pages = estimate.pages;
    // The scanner counts "/Page" objects by the same rule as the bound, and
    // the bound only adds to them.
    if (held.error == 0 && held.pages > scanner.PageObjects())
    {
        const std::uint32_t objects = CountPdfPageObjects(file, length);
        if (held.pages > objects)
        {
            held.pages = objects;
            held.capped = true;
        }
    }
    return held;
}

std::uint32_t CountPdfPages(std::uint64_t length, wxString path)
{
    ReadOnlyFile file;
    std::string reason;
    int error = 0;
    if (!file.Open(path, reason, &error))
        return 0;
    ReadBlock block;
    PdfPageScanner scanner;
    return EstimatePdfPagesFrom(length, ReadingFrom(file), block, scanner, file.Descriptor()).pages;
}
