#include "pages/page_estimate.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pages/estimate_patterns.h"
#include "pages/file_view.h"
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

void PdfPageScanner::ReadNumbers()
{
    if (m_treeHasCount && !m_treeNumber.done)
        m_treeNumber.Read(m_data, m_start, m_end);
    if (m_waiting && m_waitingReadsNumber)
    {
        m_waitingNumber.Read(m_data, m_start, m_end);
        if (m_waitingNumber.done || m_last)
        {
            TakeTreeCount(m_waitingNumber.value);
            m_waiting = false;
        }
    }
}

void PdfPageScanner::TakePageName(std::uint64_t at)
{
    if (at < m_pageNext || m_end - at < sizeof kPage ||
        std::memcmp(m_data + (at - m_start), kPage, sizeof kPage) != 0)
        return;
    const std::uint64_t after = at + sizeof kPage;
    // "/Page/Page" is one page object.
    m_pageNext = after + 1;
    if (after == m_end)
    {
        // Only the file's end gets here (a window keeps the byte after a
        // name), and it closes a name as any delimiter does.
        ++m_pageObjects;
        return;
    }
    const unsigned char next = m_data[after - m_start];
    if (next == 's')
    {
        // A page-tree node: its count is the first "/Count" after the last
        // "<<" before the name, if that comes before the name; else the
        // first one after the name, if that comes before the next ">>".
        // The count's number ends at the latest at this name's '/'.
        if (m_treeHasCount)
            TakeTreeCount(m_treeNumber.value);
        else if (!m_waiting)
        {
            // Every node that waits takes the same "/Count": none lies
            // between one waiting name and the next.
            m_waiting = true;
            m_waitingReadsNumber = false;
        }
    }
    else if (!IsAsciiLetter(next))
    {
        ++m_pageObjects;
    }
}

void PdfPageScanner::TakeCount(std::uint64_t at)
{
    if (m_end - at < sizeof kCount ||
        std::memcmp(m_data + (at - m_start), kCount, sizeof kCount) != 0)
        return;
    if (!m_treeHasCount)
    {
        m_treeHasCount = true;
        m_treeNumber.Begin(at + sizeof kCount);
        m_treeNumber.Read(m_data, m_start, m_end);
    }
    if (m_waiting && !m_waitingReadsNumber)
    {
        m_waitingReadsNumber = true;
        m_waitingNumber.Begin(at + sizeof kCount);
        ReadNumbers();
    }
}

void PdfPageScanner::TakeMark(std::uint64_t at)
{
    switch (m_data[at - m_start])
    {
    case '/':
        if (m_data[at + 1 - m_start] == 'P')
            TakePageName(at);
        else
            TakeCount(at);
        break;
    case '<':
        // A new dictionary: the node it opens has no count yet.
        m_treeHasCount = false;
        break;
    default:
        // ">>": the nodes waiting for a count get none.
        if (m_waiting && !m_waitingReadsNumber)
            m_waiting = false;
        break;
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

    ReadNumbers();
    // Marks are taken where all the bytes that decide them are in the window
    // ("/Count", or "/Page" and the byte after it); the rest wait for the
    // next window, or for none at the file's end.
    constexpr std::uint64_t kDecide = sizeof kCount;
    static_assert(sizeof kPage + 1 <= kDecide, "a page name is decided within a count's bytes");
    const std::uint64_t stop = last ? m_end : (m_end >= kDecide ? m_end - kDecide + 1 : 0);
    if (m_next < stop)
    {
        // A mark's second byte may lie past `stop`, never past the window.
        const std::uint64_t searchEnd = std::min(stop + 1, m_end);
        const std::uint64_t from = m_next;
        const auto length = static_cast<std::size_t>(searchEnd - from);
        PdfMarkFinder marks(m_data + (from - m_start), length);
        for (std::size_t at = marks.Next(0); at < length; at = marks.Next(at + 1))
            TakeMark(from + at);
        m_next = searchEnd - 1;
    }

    if (last)
    {
        ReadNumbers();
        m_finished = true;
    }
}

std::uint64_t PdfPageScanner::KeepFrom() const
{
    if (m_finished)
        return m_end;
    return m_next;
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
        if (last || scanner.Finished())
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

template <typename Scanner> struct ViewScan
{
    Scanner& scanner;
    int fd;
    std::uint64_t length;
    std::size_t viewSize;
    FileView& view;
    bool mapped = true;
};

// Feeds the file to the scanner view by view: each starts at the page that
// holds the first byte the scanner keeps. Gives up (`mapped` false) when a
// view cannot be had or the file has shrunk below what was scanned; the
// caller then reads it all again.
template <typename Scanner> void ScanViews(void* context)
{
    auto& scan = *static_cast<ViewScan<Scanner>*>(context);
    const std::size_t alignment = FileView::Alignment();
    std::uint64_t windowStart = 0;
    std::uint64_t scanned = 0;
    for (;;)
    {
        // The length asked for, or less where the file has less by now.
        const std::int64_t now = FileView::CurrentLength(scan.fd);
        if (now < 0 || static_cast<std::uint64_t>(now) < scanned)
        {
            scan.mapped = false;
            return;
        }
        const std::uint64_t fileEnd = std::min(scan.length, static_cast<std::uint64_t>(now));
        const std::uint64_t viewStart = windowStart - windowStart % alignment;
        const std::uint64_t viewEnd = std::min(fileEnd, viewStart + scan.viewSize);
        if (viewEnd <= scanned || viewEnd <= windowStart ||
            !scan.view.Map(scan.fd, viewStart, static_cast<std::size_t>(viewEnd - viewStart)))
        {
            scan.mapped = false;
            return;
        }
        const bool last = viewEnd == fileEnd;
        scan.scanner.Scan(scan.view.Data() + (windowStart - viewStart), windowStart,
                          static_cast<std::size_t>(viewEnd - windowStart), last);
        if (last || scan.scanner.Finished())
            return;
        scanned = viewEnd;
        windowStart = std::min(std::max(scan.scanner.KeepFrom(), windowStart), viewEnd);
    }
}

// The estimate through views where the platform has them and the file is
// at least one view long; false when it took none, and the caller reads.
template <typename Scanner>
bool EstimateThroughViews(Scanner& scanner, int fd, std::uint32_t length, std::size_t viewSize)
{
    // Whole pages, and two at least: a view then always holds fresh bytes
    // behind the page where the kept ones start.
    const std::size_t alignment = FileView::Alignment();
    viewSize = std::max((viewSize + alignment - 1) / alignment * alignment, 2 * alignment);
    // The platform is asked (and the fault handler set up) only once a file
    // is large enough.
    if (length < viewSize || !FileView::Available())
        return false;
    FileView view;
    ViewScan<Scanner> scan{scanner, fd, length, viewSize, view};
    if (RunReadingViews(&ScanViews<Scanner>, &scan) && scan.mapped)
        return true;
    // A page could not be read, or no view was had: start over with reads,
    // which report what a view cannot. Whatever the scanner saw is dropped.
    scanner = Scanner();
    return false;
}

std::uint32_t Result(PdfPageScanner& scanner)
{
    return scanner.Pages();
}

std::uint32_t Result(PptSlideScanner& scanner)
{
    return scanner.Slides();
}

// The estimate of one kind: through views where that works, else from
// `read`, which a views attempt leaves untouched.
template <typename Scanner>
PageEstimate Estimate(Scanner& scanner, int fd, std::uint32_t length, const ReadFn& read,
                      ReadBlock& block, std::size_t viewSize)
{
    PageEstimate estimate;
    estimate.viewed = fd >= 0 && EstimateThroughViews(scanner, fd, length, viewSize);
    if (!estimate.viewed)
        estimate = ScanBlocks(scanner, length, read, block);
    if (estimate.error == 0)
        estimate.pages = Result(scanner);
    return estimate;
}

PageEstimate EstimateKind(FileKind kind, int fd, std::uint32_t length, const ReadFn& read,
                          ReadBlock& block, std::size_t viewSize = 0)
{
    if (kind == FileKind::Pdf)
    {
        PdfPageScanner scanner;
        return Estimate(scanner, fd, length, read, block, viewSize);
    }
    if (kind == FileKind::Ppt)
    {
        PptSlideScanner scanner;
        return Estimate(scanner, fd, length, read, block, viewSize);
    }
    return {};
}
} // namespace

PageEstimate EstimatePdfPagesFrom(std::uint32_t length, const ReadFn& read, ReadBlock& block,
                                  PdfPageScanner& scanner, int fd)
{
    return Estimate(scanner, fd, length, read, block, kDefaultViewSize);
}

PageEstimate EstimatePagesFrom(FileKind kind, std::uint32_t length, const ReadFn& read,
                               ReadBlock& block)
{
    return EstimateKind(kind, -1, length, read, block);
}

PageEstimate EstimatePagesOf(FileKind kind, int fd, std::uint32_t length, ReadBlock& block,
                             std::size_t viewSize)
{
    return EstimateKind(
        kind, fd, length,
        [fd](unsigned char* into, std::size_t size, int& error)
        { return ReadOnlyFile::ReadNext(fd, into, size, error); },
        block, viewSize);
}
