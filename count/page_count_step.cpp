// The one place where the count run meets the page counters.
#include "count/dir_traverser_counter.h"

#include "pages/pdf_page_counter.h"
#include "pages/ppt_slide_counter.h"

std::uint32_t wxDirTraverserCounter::CountPagesOf(std::int64_t length, const wxString& filename,
                                                  FileKind kind)
{
    // The counters take the low 32 bits of the length: a file of 4 GiB or
    // more passes its length modulo 2^32, and an unknown length (-1) passes
    // 4294967295, which no counter can read, so it adds 0 pages.
    const auto length32 = static_cast<std::uint32_t>(length);

    std::uint32_t pages = 0;
    if (kind == FileKind::Ppt)
        pages = CountPptSlides(length32, filename);
    else if (kind == FileKind::Pdf)
        pages = CountPdfPages(length32, filename);
    AddPages(kind, pages);
    return pages;
}
