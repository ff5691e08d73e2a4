#include "ppt/ppt_slide_counter.h"

#include <algorithm>
#include <vector>

#include "files/read_only_file.h"
#include "ppt/ppt_patterns.h"
#include "ppt/ppt_slide_scanner.h"
#include "scan/find_bytes.h"

using namespace estimate;

std::uint32_t CountPptSlidesInBuffer(const unsigned char* data, std::size_t size)
{
    if (size < kRecordHeaderSize)
        return 0;
    const unsigned char* const end = data + size;

    const unsigned char* const document =
        FindBytes(kRecordHeaderSize, data, static_cast<std::ptrdiff_t>(size), kDocumentAtomHeader);
    if (document == nullptr)
        return 0;

    // Slide identifiers are signed; the negative ones (high bit set) never
    // name a slide and are dropped as they are found.
    std::vector<std::uint32_t> slideIds;
    const unsigned char* hit =
        FindBytes(kRecordHeaderSize, document, end - document, kSlidePersistAtomHeader);
    while (hit != nullptr)
    {
        const auto left = static_cast<std::size_t>(end - hit);
        if (left >= kSlideIdEnd && (hit[kFlagsOffset] & kNonOutlineDataFlag) != 0)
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
        hit = FindBytes(kRecordHeaderSize, next, end - next, kSlidePersistAtomHeader);
    }

    std::sort(slideIds.begin(), slideIds.end());
    const auto distinct = std::unique(slideIds.begin(), slideIds.end()) - slideIds.begin();
    return static_cast<std::uint32_t>(distinct);
}

std::uint32_t CountPptSlides(std::uint64_t length, wxString path)
{
    ReadOnlyFile file;
    std::string reason;
    int error = 0;
    if (!file.Open(path, reason, &error))
        return 0;
    ReadBlock block;
    return EstimatePptSlidesFrom(length, ReadingFrom(file), block, file.Descriptor()).pages;
}
