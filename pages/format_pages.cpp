/*
 * Sends a file to the office or TIFF counter that its kind calls for. The overload taking an open
 * file wraps it in a RandomAccess that reads through ReadFileAt, then calls the other, so one
 * switch serves both.
 */
#include "pages/format_pages.h"

#include <cerrno>

#include "office/office_count.h"
#include "tiff/tiff_pages.h"

namespace
{
std::int64_t ReadFileAt(void* context, void* into, std::size_t size, std::uint64_t offset,
                        int& error)
{
    // Cleared first, so a failed read that sets no errno reports EIO, not a stale code from an
    // earlier call.
    errno = 0;
    const std::int64_t got = static_cast<const ReadOnlyFile*>(context)->ReadAt(
        into, size, static_cast<std::int64_t>(offset));
    if (got < 0)
        error = errno != 0 ? errno : EIO;
    return got;
}
} // namespace

FormatCount CountNewerFormat(FileKind kind, const RandomAccess& file, bool sizes)
{
    switch (kind)
    {
    case FileKind::Pptx:
    case FileKind::Pptm:
    case FileKind::Ppsx:
    case FileKind::Potx:
        return CountOfficePages(OfficeFormat::OoxmlPresentation, file, sizes);
    case FileKind::Odp:
        return CountOfficePages(OfficeFormat::OdfPresentation, file, sizes);
    case FileKind::Docx:
    case FileKind::Docm:
        return CountOfficePages(OfficeFormat::OoxmlText, file, sizes);
    case FileKind::Odt:
        return CountOfficePages(OfficeFormat::OdfText, file, sizes);
    case FileKind::Tif:
    case FileKind::Tiff:
        return CountTiffPages(file, sizes);
    case FileKind::Other:
    case FileKind::Ppt:
    case FileKind::Pdf:
        break;
    }
    FormatCount other;
    other.reason = "not a file of the newer formats";
    return other;
}

FormatCount CountNewerFormat(FileKind kind, const ReadOnlyFile& file, bool sizes)
{
    const std::int64_t length = file.Length();
    // Stopped before the cast below, which would turn -1 into an enormous unsigned length.
    if (length < 0)
    {
        FormatCount unread;
        unread.reason = "cannot be read";
        unread.readError = EIO;
        return unread;
    }
    RandomAccess access;
    access.read = ReadFileAt;
    // The const goes only to fit the untyped context pointer; ReadFileAt puts it back before
    // reading.
    access.context = const_cast<ReadOnlyFile*>(&file);
    access.length = static_cast<std::uint64_t>(length);
    return CountNewerFormat(kind, access, sizes);
}
