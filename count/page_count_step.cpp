// The one place where the count run meets the page counters.
#include "count/dir_traverser_counter.h"

#include "pages/file_buffer.h"
#include "pages/pdf_page_counter.h"
#include "pages/ppt_slide_counter.h"

std::uint32_t wxDirTraverserCounter::CountPagesOf(wxFile& file, std::int64_t length, FileKind kind)
{
    // The counters take the low 32 bits of the length: a file of 4 GiB or
    // more passes its length modulo 2^32, and an unknown length (-1) passes
    // 4294967295, which cannot be read, so it adds 0 pages. The file is read
    // through the visitor's own handle rather than opened a second time.
    const auto length32 = static_cast<std::uint32_t>(length);

    std::uint32_t pages = 0;
    FileBuffer buffer;
    if (kind != FileKind::Other && buffer.Load(file, length32))
    {
        if (kind == FileKind::Ppt)
            pages = CountPptSlidesInBuffer(buffer.Data(), buffer.Size());
        else
            pages = CountPdfPagesInBuffer(buffer.Data(), buffer.Size());
    }
    AddPages(kind, pages);
    return pages;
}
