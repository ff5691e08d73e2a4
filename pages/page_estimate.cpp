#include "pages/page_estimate.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pages/estimate_patterns.h"
#include "pages/find_bytes.h"
#include "pages/read_only_file.h"

using namespace estimate;

namespace
{
constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

// The first occurrence of `needle` that lies wholly in [from, to) of the
// window that starts at `start`, as a file position, or kNowhere. The caller
// keeps [from, to) inside the window.
template <std::size_t N>
std::uint64_t Find(const unsigned char (&needle)[N], const unsigned char* data, std::uint64_t start,
                   std::uint64_t from, std::uint64_t to)
{
    if (from >= to || to - from < N)
        return kNowhere;
    const unsigned char* const at = data + (from - start);
    const unsigned char* hit = FindBytes(N, at, static_cast<std::ptrdiff_t>(to - from), needle);
    return hit == nullptr ? kNowhere : from + static_cast<std::uint64_t>(hit - at);
}

} // namespace

void PdfPageScanner::NumberReader::Begin(std::uint64_t from)
{
    digits = false;
    done = false;
    value = 0;
    at = from;
}

void PdfPageScanner::NumberReader::Read(const unsigned char* data, std::uint64_t start,
                                        std::uint64_t to)
{
    for (; !done && at < to; ++at)
    {
        const unsigned char byte = data[at - start];
        if (IsDigit(byte))
        {
            value = digits ? value * 10u + static_cast<std::uint32_t>(byte - '0')
                           : static_cast<std::uint32_t>(byte - '0');
            digits = true;
        }
        else if (digits || byte == '/' || byte == '>')
        {
            done = true;
        }
    }
}

void PdfPageScanner::TakeTreeCount(std::uint32_t count)
{
    m_largestTreeCount = std::max(m_largestTreeCount, count);
}

void PdfPageScanner::AdvanceTree(std::uint64_t to)
{
    if (to <= m_treeAt)
        return;
    // A "<<" whose second '<' is at m_treeAt has its first one just before.
    const std::uint64_t from = m_treeAt > 0 ? m_treeAt - 1 : 0;
    std::uint64_t lastOpen = kNowhere;
    for (std::uint64_t hit = Find(kOpen, m_data, m_start, from, to); hit != kNowhere;
         hit = Find(kOpen, m_data, m_start, hit + 1, to))
        lastOpen = hit + 1;

    std::uint64_t countFrom = m_treeAt;
    if (lastOpen != kNowhere)
    {
        m_treeHasCount = false;
        countFrom = lastOpen + 1;
    }
    if (!m_treeHasCount)
    {
        // A "/Count" that starts before `to`; the caller leaves room for its
        // last bytes in the window.
        const std::uint64_t count =
            Find(kCount, m_data, m_start, countFrom, std::min(to + sizeof kCount - 1, m_end));
        if (count != kNowhere)
        {
            m_treeHasCount = true;
            m_treeNumber.Begin(count + sizeof kCount);
        }
    }
    if (m_treeHasCount)
        m_treeNumber.Read(m_data, m_start, std::min(to, m_end));
    m_treeAt = to;
}

void PdfPageScanner::SettleWaiting()
{
    if (!m_waiting)
        return;
    if (!m_waitingReadsNumber)
    {
        const std::uint64_t close = Find(kClose, m_data, m_start, m_waitingNext, m_end);
        const std::uint64_t count =
            Find(kCount, m_data, m_start, m_waitingNext, close == kNowhere ? m_end : close);
        if (count == kNowhere)
        {
            // A ">>" first, or the file's end: the nodes give nothing.
            if (close != kNowhere || m_last)
                m_waiting = false;
            else if (m_end >= sizeof kCount - 1)
                m_waitingNext = std::max(m_waitingNext, m_end - (sizeof kCount - 1));
            return;
        }
        m_waitingReadsNumber = true;
        m_waitingNumber.Begin(count + sizeof kCount);
    }
    m_waitingNumber.Read(m_data, m_start, m_end);
    if (m_waitingNumber.done || m_last)
    {
        TakeTreeCount(m_waitingNumber.value);
        m_waiting = false;
    }
}

void PdfPageScanner::Scan(const unsigned char* data, std::uint64_t start, std::size_t size,
                          bool last)
{
    m_data = data;
    m_start = start;
    m_end = start + size;
    m_last = last;
    if (m_finished)
        return;

    if (!m_checkedHeader)
    {
        // Nothing is let go before the header has been seen, so the window
        // starts at the file's start.
        if (m_end < sizeof kPdfHeader && !last)
            return;
        m_checkedHeader = true;
        m_isPdf = start == 0 && m_end >= sizeof kPdfHeader &&
                  std::memcmp(data, kPdfHeader, sizeof kPdfHeader) == 0;
        if (!m_isPdf)
        {
            m_finished = true;
            return;
        }
    }

    SettleWaiting();
    for (;;)
    {
        const std::uint64_t hit = Find(kPage, m_data, m_start, m_pageNext, m_end);
        if (hit == kNowhere)
        {
            if (m_end >= sizeof kPage - 1)
                m_pageNext = std::max(m_pageNext, m_end - (sizeof kPage - 1));
            break;
        }
        const std::uint64_t after = hit + sizeof kPage;
        if (after == m_end)
        {
            // The end closes a name as any delimiter does; before the end,
            // the next byte decides.
            if (last)
            {
                ++m_pageObjects;
                m_pageNext = m_end;
            }
            else
            {
                m_pageNext = hit;
            }
            break;
        }
        const unsigned char next = m_data[after - m_start];
        if (next == 's')
        {
            // The node's region starts at the last "<<" before the name; its
            // first "/Count" from there on is its count, if it comes before
            // the ">>" that follows the name.
            AdvanceTree(hit);
            if (m_treeHasCount)
            {
                TakeTreeCount(m_treeNumber.value);
            }
            else if (!m_waiting)
            {
                // Every node that waits takes the same "/Count": none lies
                // between one waiting name and the next.
                m_waiting = true;
                m_waitingReadsNumber = false;
                m_waitingNext = hit;
                SettleWaiting();
            }
        }
        else if (!IsAsciiLetter(next))
        {
            ++m_pageObjects;
        }
        // "/Page/Page" is one page object.
        m_pageNext = after + 1;
    }

    if (last)
    {
        SettleWaiting();
        m_finished = true;
        return;
    }
    if (m_end >= sizeof kCount - 1)
        AdvanceTree(m_end - (sizeof kCount - 1));
}

std::uint64_t PdfPageScanner::KeepFrom() const
{
    if (m_finished)
        return m_end;
    std::uint64_t keep = m_pageNext;
    keep = std::min(keep, m_treeAt > 0 ? m_treeAt - 1 : 0);
    if (m_treeHasCount && !m_treeNumber.done)
        keep = std::min(keep, m_treeNumber.at);
    if (m_waiting)
        keep = std::min(keep, m_waitingReadsNumber ? m_waitingNumber.at : m_waitingNext);
    return keep;
}

std::uint32_t PdfPageScanner::Pages() const
{
    if (!m_isPdf)
        return 0;
    return m_largestTreeCount > 0 ? m_largestTreeCount : m_pageObjects;
}

void PptSlideScanner::Scan(const unsigned char* data, std::uint64_t start, std::size_t size,
                           bool last)
{
    if (m_finished)
        return;
    const std::uint64_t end = start + size;
    const auto giveUpUnlessMore = [&]
    {
        if (last)
            m_finished = true;
        else if (end >= kRecordHeaderSize - 1)
            m_next = std::max(m_next, end - (kRecordHeaderSize - 1));
    };

    if (!m_foundDocument)
    {
        const std::uint64_t document = Find(kDocumentAtomHeader, data, start, m_next, end);
        if (document == kNowhere)
        {
            giveUpUnlessMore();
            return;
        }
        m_foundDocument = true;
        m_next = document;
    }

    for (;;)
    {
        const std::uint64_t hit = Find(kSlidePersistAtomHeader, data, start, m_next, end);
        if (hit == kNowhere)
        {
            giveUpUnlessMore();
            return;
        }
        const std::uint64_t left = end - hit;
        if (left < kSlideIdEnd && !last)
        {
            m_next = hit; // its slide identifier is in the next window
            return;
        }
        const unsigned char* const record = data + (hit - start);
        if (left >= kSlideIdEnd && (record[kFlagsOffset] & kNonOutlineDataFlag) != 0)
        {
            const std::uint32_t slideId = ReadLittleEndian32(record + kSlideIdOffset);
            if (slideId <= 0x7FFFFFFFu)
            {
                if (m_slideIds.size() == m_slideIds.capacity())
                    Compact();
                m_slideIds.push_back(slideId);
            }
        }
        // Behind the whole record, so a header inside its body is never
        // taken for another record; a record cut off by the end ends it.
        m_next = hit + kSlidePersistAtomSize;
    }
}

void PptSlideScanner::Compact()
{
    std::sort(m_slideIds.begin(), m_slideIds.end());
    m_slideIds.erase(std::unique(m_slideIds.begin(), m_slideIds.end()), m_slideIds.end());
    // Room to grow only when the distinct ones fill more than half of it.
    if (m_slideIds.size() > m_slideIds.capacity() / 2)
        m_slideIds.reserve(std::max<std::size_t>(64, m_slideIds.capacity() * 2));
}

std::uint32_t PptSlideScanner::Slides()
{
    Compact();
    return static_cast<std::uint32_t>(m_slideIds.size());
}

ReadBlock::ReadBlock(std::size_t size) : m_readSize(std::max<std::size_t>(size, 1)) {}

unsigned char* ReadBlock::Data()
{
    if (m_data == nullptr)
        m_data.reset(static_cast<unsigned char*>(std::malloc(kKeepRoom + m_readSize)));
    return m_data.get();
}

namespace
{
// Feeds a file to `scanner` window by window. The block holds the kept bytes
// just below kKeepRoom and reads the fresh ones from there on.
template <typename Scanner>
PageEstimate ScanBlocks(Scanner& scanner, std::uint32_t length, const ReadFn& read,
                        ReadBlock& block)
{
    static_assert(Scanner::kMaxKeep <= ReadBlock::kKeepRoom, "the block keeps too little");
    PageEstimate estimate;
    unsigned char* const base = block.Data();
    if (base == nullptr)
    {
        estimate.error = kOutOfMemoryError;
        return estimate;
    }
    unsigned char* const fresh = base + ReadBlock::kKeepRoom;

    std::uint64_t remaining = length;
    std::uint64_t windowStart = 0;
    std::size_t kept = 0;
    for (;;)
    {
        std::size_t got = 0;
        bool last = remaining == 0;
        if (!last)
        {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.ReadSize()));
            int error = 0;
            const std::int64_t delivered = read(fresh, want, error);
            if (delivered < 0)
            {
                estimate.error = error != 0 ? error : kNotRegularFileError;
                return estimate;
            }
            // A file that shrank since it was measured ends at what it gave.
            got = static_cast<std::size_t>(std::min<std::int64_t>(delivered, want));
            remaining -= got;
            last = got == 0 || remaining == 0;
        }

        const std::size_t size = kept + got;
        const unsigned char* const window = fresh - kept;
        scanner.Scan(window, windowStart, size, last);
        if (last)
            return estimate;

        const std::uint64_t windowEnd = windowStart + size;
        const std::uint64_t keepFrom =
            std::min(std::max(scanner.KeepFrom(), windowStart), windowEnd);
        kept = static_cast<std::size_t>(windowEnd - keepFrom);
        if (kept > Scanner::kMaxKeep)
        {
            // Never happens; were it to, the window would outgrow the block.
            estimate.error = kOutOfMemoryError;
            return estimate;
        }
        std::memmove(fresh - kept, window + (size - kept), kept);
        windowStart = keepFrom;
    }
}
} // namespace

PageEstimate EstimatePdfPagesFrom(std::uint32_t length, const ReadFn& read, ReadBlock& block,
                                  PdfPageScanner& scanner)
{
    PageEstimate estimate = ScanBlocks(scanner, length, read, block);
    if (estimate.error == 0)
        estimate.pages = scanner.Pages();
    return estimate;
}

PageEstimate EstimatePagesFrom(FileKind kind, std::uint32_t length, const ReadFn& read,
                               ReadBlock& block)
{
    if (kind == FileKind::Pdf)
    {
        PdfPageScanner scanner;
        return EstimatePdfPagesFrom(length, read, block, scanner);
    }
    if (kind == FileKind::Ppt)
    {
        PptSlideScanner scanner;
        PageEstimate estimate = ScanBlocks(scanner, length, read, block);
        if (estimate.error == 0)
            estimate.pages = scanner.Slides();
        return estimate;
    }
    return {};
}

PageEstimate EstimatePagesOf(FileKind kind, int fd, std::uint32_t length, ReadBlock& block)
{
    return EstimatePagesFrom(
        kind, length,
        [fd](unsigned char* into, std::size_t size, int& error)
        { return ReadOnlyFile::ReadNext(fd, into, size, error); },
        block);
}
