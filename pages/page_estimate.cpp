/*
 * Both entry points meet in EstimateKind, which picks the scanner; they differ in whether the
 * caller supplies the read function or one is built over a descriptor.
 */
#include "pages/page_estimate.h"

#include "files/read_only_file.h"

namespace
{
PageEstimate EstimateKind(FileKind kind, int fd, std::uint64_t length, const ReadFn& read,
                          ReadBlock& block, std::size_t viewSize = 0)
{
    if (kind == FileKind::Pdf)
    {
        PdfPageScanner scanner;
        return EstimatePdfPagesFrom(length, read, block, scanner, fd, viewSize);
    }
    if (kind == FileKind::Ppt)
        return EstimatePptSlidesFrom(length, read, block, fd, viewSize);
    return {};
}
} // namespace

PageEstimate EstimatePagesFrom(FileKind kind, std::uint64_t length, const ReadFn& read,
                               ReadBlock& block)
{
    // There is no descriptor to offer here, so -1 stands in for it and the view size stays 0.
    return EstimateKind(kind, -1, length, read, block);
}

PageEstimate EstimatePagesOf(FileKind kind, int fd, std::uint64_t length, ReadBlock& block,
                             std::size_t viewSize)
{
    return EstimateKind(
        kind, fd, length,
        [fd](unsigned char* into, std::size_t size, int& error)
        { return ReadOnlyFile::ReadNext(fd, into, size, error); },
        block, viewSize);
}
