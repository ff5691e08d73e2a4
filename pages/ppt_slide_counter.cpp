#include "pages/ppt_slide_counter.h"

#include <algorithm>
#include <vector>

#include "pages/find_bytes.h"
#include "pages/page_estimate.h"
#include "pages/read_only_file.h"

namespace
{
// Complete record headers: version/instance word, record type, record length,
// all little-endian.
constexpr unsigned char kDocumentAtomHeader[] = {0x01, 0x00, 0xE9, 0x03, 0x28, 0x00, 0x00, 0x00};
constexpr unsigned char kSlidePersistAtomHeader[] = {0x00, 0x00, 0xF3, 0x03,
                                                     0x14, 0x00, 0x00, 0x00};
constexpr std::size_t kHeaderSize = sizeof kSlidePersistAtomHeader;

// A SlidePersistAtom is its header and a 20-byte body; offsets count from the
// header's first byte.
constexpr std::size_t kSlidePersistAtomSize = 28;
constexpr std::size_t kFlagsOffset = 12;
constexpr unsigned char kNonOutlineDataFlag = 0x04;
constexpr std::size_t kSlideIdOffset = 20;
constexpr std::size_t kSlideIdSize = 4;

std::uint32_t ReadLittleEndian32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
} // namespace

std::uint32_t CountPptSlidesInBuffer(const unsigned char* data, std::size_t size)
{
    if (size < kHeaderSize)
        return 0;
    const unsigned char* const end = data + size;

    const unsigned char* const document =
        FindBytes(kHeaderSize, data, static_cast<std::ptrdiff_t>(size), kDocumentAtomHeader);
    if (document == nullptr)
        return 0;

    // Slide identifiers are signed; the negative ones (high bit set) never
    // name a slide and are dropped as they are found.
    std::vector<std::uint32_t> slideIds;
    const unsigned char* hit =
        FindBytes(kHeaderSize, document, end - document, kSlidePersistAtomHeader);
    while (hit != nullptr)
    {
        const auto left = static_cast<std::size_t>(end - hit);
        if (left >= kSlideIdOffset + kSlideIdSize && (hit[kFlagsOffset] & kNonOutlineDataFlag) != 0)
        {
            const std::uint32_t slideId = ReadLittleEndian32(hit + kSlideIdOffset);
            if (slideId <= 0x7FFFFFFFu)
                slideIds.push_back(slideId);
        }
        // Resume behind the whole record, counted or not, so a header inside
        // its body is never taken for another record.
        if (left < kSlidePersistAtomSize)
            break;
        const unsigned char* const next = hit + kSlidePersistAtomSize;
        hit = FindBytes(kHeaderSize, next, end - next, kSlidePersistAtomHeader);
    }

    std::sort(slideIds.begin(), slideIds.end());
    const auto distinct = std::unique(slideIds.begin(), slideIds.end()) - slideIds.begin();
    return static_cast<std::uint32_t>(distinct);
}

std::uint32_t CountPptSlides(std::uint32_t length, wxString path)
{
    ReadOnlyFile file;
    std::string reason;
    int error = 0;
    if (!file.Open(path, reason, &error))
        return 0;
    ReadBlock block;
    return EstimatePagesOf(FileKind::Ppt, file.Descriptor(), length, block).pages;
}
