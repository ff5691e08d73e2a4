#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "pdf/pdf_page_scanner.h"

// Estimates the pages of the PDF file at `path` from its first `length` bytes
// (the length the caller measured; the file is not measured again). Returns
// the count of CountPdfPagesInBuffer, or 0 when the file cannot be opened or
// is no regular file, the read block cannot be allocated or a read fails.
// The file is read in blocks of bounded size, whatever its length. When the
// file delivers fewer than `length` bytes, only those are scanned.
// The programs estimate through EstimatePagesOf() (pages/page_estimate.h);
// this wrapper serves the tests and bench/exact_counts_csv.
std::uint32_t CountPdfPages(std::uint64_t length, wxString path);

// Estimates the pages of a PDF held in memory without parsing it: the largest
// "/Count" found in a page-tree node (a dictionary that holds "/Pages") when
// one is above 0, otherwise the number of page objects ("/Page" followed by
// anything but a letter, the buffer end included). Returns 0 when the buffer
// does not start with "%PDF-". Streams are not decompressed, so what they hold
// is not seen. `data` may be null when `size` is 0.
//
// No program calls this: it states the rules in one pass over one buffer,
// and is the figure the tests, the fuzzers and the benchmarks hold the
// block scanner (PdfPageScanner) to.
std::uint32_t CountPdfPagesInBuffer(const unsigned char* data, std::size_t size);

// The page objects a PDF held in memory may hold: its "/Page" objects (as
// CountPdfPagesInBuffer counts them) and, as the objects in its compressed
// object streams are not seen, the number each object stream's /N says it
// holds: only a stream object's, and no more than the offsets its direct
// /Length has room for (at most 4096 bytes out of each filtered byte, four
// bytes an offset). An upper bound on what a reader can show; 0 when the buffer does
// not start with "%PDF-". `data` may be null when `size` is 0. The tests
// hold CountPdfPageObjects(), which reads by stretches, to this figure.
std::uint32_t CountPdfPageObjectsInBuffer(const unsigned char* data, std::size_t size);

class ReadOnlyFile;

// The same bound for the first `length` bytes of an open file, read a
// stretch of `step` bytes (and some context) at a time: the memory of one
// stretch, whatever the file's size. UINT32_MAX (no bound) when the file
// cannot be read.
std::uint32_t CountPdfPageObjects(const ReadOnlyFile& file, std::uint64_t length,
                                  std::size_t step = std::size_t{1} << 20);

// The estimate of a PDF whose structure could not be read, held to its page
// objects: the lower of what EstimatePagesFrom(FileKind::Pdf, length, read,
// block) and CountPdfPageObjects(file, length) give. The file is read once
// through `read` (from its start, into `block`; a large one through views of
// `file`, as EstimatePagesOf() reads it) for the estimate and its
// "/Page" objects; what the object streams say they hold only matters when
// the estimate claims more pages than those, and only then is `file` read
// again for it.
struct HeldPdfEstimate
{
    std::uint32_t pages = 0; // the estimate, or the page objects where fewer
    bool capped = false;     // the page objects were fewer
    // A read failed (its system error code), or the memory could not be
    // had; the pages are then 0.
    int error = 0;
};
HeldPdfEstimate EstimatePdfPagesHeld(std::uint64_t length, const ReadFn& read,
                                     const ReadOnlyFile& file, ReadBlock& block);
