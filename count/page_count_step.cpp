// The one place where the count run meets the page counters.
#include "count/dir_traverser_counter.h"

#include <wx/file.h>

#include "pages/pdf_page_counter.h"
#include "pages/ppt_slide_counter.h"

void wxDirTraverserCounter::CountPagesOf(wxFile& file, const wxString& filename, FileKind kind)
{
    // The counters take the low 32 bits of the length: a file of 4 GiB or
    // more passes its length modulo 2^32, and an unknown length (-1) passes
    // 4294967295, which no counter can read, so it adds 0 pages.
    const auto length = static_cast<std::uint32_t>(file.Length());

    std::uint32_t pages = 0;
    if (kind == FileKind::Ppt)
    {
        pages = CountPptSlides(length, filename);
        m_pptPages += pages;
    }
    else if (kind == FileKind::Pdf)
    {
        pages = CountPdfPages(length, filename);
        m_pdfPages += pages;
    }
    m_pages += pages;
}
