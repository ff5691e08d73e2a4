/*
 * Sends a file, by path or by an open handle, to the exact counter for its kind, and marks a
 * deck's sizes as of unknown colour when colour is asked for.
 */
#include "pages/exact_page_count.h"

namespace
{
// A deck's slides are of unknown colour; its sizes are split so.
ExactPageCount SlidesOfUnknownColour(ExactPageCount counted, bool colour)
{
    if (colour)
        counted.sizes = SizesOfColour(counted.sizes, PageColour::Unknown);
    return counted;
}
} // namespace

ExactPageCount CountPagesExact(FileKind kind, const wxString& path, bool sizes, bool colour)
{
    switch (kind)
    {
    case FileKind::Ppt:
        return SlidesOfUnknownColour(CountPptSlidesExact(path), colour);
    case FileKind::Pdf:
        return CountPdfPagesExact(path, sizes, colour);
    default:
        break;
    }
    ExactPageCount other;
    other.reason = "not a PDF or PowerPoint file";
    return other;
}

ExactPageCount CountPagesExact(FileKind kind, const ReadOnlyFile& file, const wxString& path,
                               bool sizes, bool colour)
{
    // Other kinds get their refusal from the path overload, before a handle is duplicated.
    if (kind != FileKind::Ppt && kind != FileKind::Pdf)
        return CountPagesExact(kind, path, sizes, colour);
    int error = 0;
    // The counter takes over the handle moved into it, so it gets a duplicate and the caller's
    // `file` stays open.
    ReadOnlyFile copy = file.Duplicate(error);
    if (!copy.IsOpen())
    {
        ExactPageCount unread;
        unread.reason = "cannot be read";
        unread.readError = error;
        return unread;
    }
    return kind == FileKind::Ppt
               ? SlidesOfUnknownColour(CountPptSlidesExact(std::move(copy), path), colour)
               : CountPdfPagesExact(std::move(copy), path, sizes, colour);
}
