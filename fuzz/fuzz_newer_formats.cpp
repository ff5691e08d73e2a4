// The readers of the newer formats on arbitrary bytes: the first byte picks
// the format (an office package of each family, or TIFF), the rest is the
// file. Seeds: tests/data/formats and what tests/make_format_files writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pages/format_pages.h"

namespace
{
struct Bytes
{
    const std::uint8_t* data;
    std::size_t size;
};

std::int64_t ReadBytes(void* context, void* into, std::size_t size, std::uint64_t offset, int&)
{
    const Bytes& bytes = *static_cast<const Bytes*>(context);
    if (offset >= bytes.size)
        return 0;
    const std::size_t take = size < bytes.size - offset ? size : bytes.size - offset;
    std::memcpy(into, bytes.data + offset, take);
    return static_cast<std::int64_t>(take);
}

constexpr FileKind kKinds[] = {FileKind::Pptx, FileKind::Odp, FileKind::Docx, FileKind::Odt,
                               FileKind::Tiff};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const FileKind kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    Bytes bytes{data + 1, size - 1};
    RandomAccess file;
    file.read = ReadBytes;
    file.context = &bytes;
    file.length = bytes.size;
    const FormatCount count = CountNewerFormat(kind, file, true);
    // What is not read counts nothing; what is read says how, and its sizes
    // never hold more pages than it counts.
    if (!count.read && (count.pages != 0 || count.reason.empty()))
        std::abort();
    if (count.hidden > count.pages || count.sizes.Pages() > count.pages)
        std::abort();
    return 0;
}
