#include "ppt/ppt_slide_scanner.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "ppt/ppt_patterns.h"
#include "scan/find_bytes.h"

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

PageEstimate EstimatePptSlidesFrom(std::uint64_t length, const ReadFn& read, ReadBlock& block,
                                   int fd, std::size_t viewSize)
{
    PptSlideScanner scanner;
    PageEstimate estimate = ScanFile(scanner, fd, length, read, block, viewSize);
    if (estimate.error == 0)
        estimate.pages = scanner.Slides();
    return estimate;
}
