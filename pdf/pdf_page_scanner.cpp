#include "pdf/pdf_page_scanner.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pdf/pdf_patterns.h"
#include "scan/find_bytes.h"

using namespace estimate;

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

PageEstimate EstimatePdfPagesFrom(std::uint64_t length, const ReadFn& read, ReadBlock& block,
                                  PdfPageScanner& scanner, int fd, std::size_t viewSize)
{
    PageEstimate estimate = ScanFile(scanner, fd, length, read, block, viewSize);
    if (estimate.error == 0)
        estimate.pages = scanner.Pages();
    return estimate;
}
