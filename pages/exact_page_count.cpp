#include "pages/exact_page_count.h"

ExactPageCount CountPagesExact(FileKind kind, const wxString& path, bool sizes)
{
    switch (kind)
    {
    case FileKind::Ppt:
        return CountPptSlidesExact(path);
    case FileKind::Pdf:
        return CountPdfPagesExact(path, sizes);
    default:
        break;
    }
    ExactPageCount other;
    other.reason = "not a PDF or PowerPoint file";
    return other;
}

ExactPageCount CountPagesExact(FileKind kind, const ReadOnlyFile& file, const wxString& path,
                               bool sizes)
{
    if (kind != FileKind::Ppt && kind != FileKind::Pdf)
        return CountPagesExact(kind, path, sizes);
    int error = 0;
    ReadOnlyFile copy = file.Duplicate(error);
    if (!copy.IsOpen())
    {
        ExactPageCount unread;
        unread.reason = "cannot be read";
        unread.readError = error;
        return unread;
    }
    return kind == FileKind::Ppt ? CountPptSlidesExact(std::move(copy), path)
                                 : CountPdfPagesExact(std::move(copy), path, sizes);
}
