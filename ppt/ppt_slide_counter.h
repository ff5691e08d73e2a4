#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

// Estimates the slides of the PowerPoint 97-2003 file at `path` from its first
// `length` bytes (the length the caller measured). Returns the count of
// CountPptSlidesInBuffer, or 0 when the file cannot be opened or is no regular
// file, the read block cannot be allocated or a read fails. The file is read
// in blocks of bounded size, whatever its length. When the file delivers
// fewer than `length` bytes, only those are scanned.
// The programs estimate through EstimatePagesOf() (pages/page_estimate.h);
// this wrapper serves the tests and bench/exact_counts_csv.
std::uint32_t CountPptSlides(std::uint64_t length, wxString path);

// Estimates the slides of a presentation held in memory without reading its
// container: from the first DocumentAtom record header on, the number of
// distinct non-negative slide identifiers of the SlidePersistAtom records
// whose fNonOutlineData flag is set. Returns 0 when there is no DocumentAtom
// header. A record whose slide identifier is cut off by the buffer end is
// passed over. Throws std::bad_alloc if the identifiers outgrow memory.
// `data` may be null when `size` is 0.
//
// No program calls this: it states the rules in one pass over one buffer,
// and is the figure the tests, the fuzzers and the benchmarks hold the
// block scanner (PptSlideScanner) to.
std::uint32_t CountPptSlidesInBuffer(const unsigned char* data, std::size_t size);
