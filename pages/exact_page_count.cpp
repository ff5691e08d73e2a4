#include "pages/exact_page_count.h"

ExactPageCount CountPagesExact(FileKind kind, const wxString& path, bool sizes)
{
    switch (kind)
    {
    case FileKind::Ppt:
        return CountPptSlidesExact(path);
    case FileKind::Pdf:
        return CountPdfPagesExact(path, sizes);
    case FileKind::Other:
        break;
    }
    ExactPageCount other;
    other.reason = "not a PDF or PowerPoint file";
    return other;
}
