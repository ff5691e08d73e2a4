#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scan/block_scan.h"

// The raw-byte PowerPoint estimate read in blocks of bounded size: the same
// figure as CountPptSlidesInBuffer() gives on the whole file, for the memory
// of one block, however large the file is.

// Follows the PowerPoint estimate's rules across windows: from the first
// DocumentAtom header on, the distinct non-negative slide identifiers of the
// SlidePersistAtoms with the fNonOutlineData flag.
class PptSlideScanner
{
public:
    static constexpr std::size_t kMaxKeep = 32;

    void Scan(const unsigned char* data, std::uint64_t start, std::size_t size, bool last);
    std::uint64_t KeepFrom() const { return m_next; }
    bool Finished() const { return m_finished; }
    // Throws std::bad_alloc if the identifiers outgrow memory.
    std::uint32_t Slides();

private:
    void Compact();

    bool m_foundDocument = false;
    bool m_finished = false;
    std::uint64_t m_next = 0;
    // Identifiers as found; sorted and made unique whenever the vector would
    // grow, so that repeats of one slide cost nothing.
    std::vector<std::uint32_t> m_slideIds;
};

// The estimate of a PowerPoint file, read as EstimatePdfPagesFrom() reads a
// PDF: through `read`, or, given `fd` and a `viewSize`, through views of it
// where they work.
// Throws std::bad_alloc if the slide identifiers outgrow memory.
PageEstimate EstimatePptSlidesFrom(std::uint64_t length, const ReadFn& read, ReadBlock& block,
                                   int fd = -1, std::size_t viewSize = kNoViews);
