// The PowerPoint record reader on arbitrary stream pairs. The input's first
// two bytes give the length of the "Current User" stream (little-endian, cut
// to what is there), the rest after it is the "PowerPoint Document" stream.
// Each stream gets a heap block of exactly its size, so a read past either
// end is caught.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ppt/ppt_stream_reader.h"

namespace
{
std::unique_ptr<unsigned char[]> Copy(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size == 0 ? 1 : size]);
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    return copy;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t userSize =
        std::min<std::size_t>(static_cast<std::size_t>(data[0] | data[1] << 8), size - 2);
    const std::size_t documentSize = size - 2 - userSize;
    const auto user = Copy(data + 2, userSize);
    const auto document = Copy(data + 2 + userSize, documentSize);

    const ExactPageCount result =
        CountPptSlidesInStreams(user.get(), userSize, document.get(), documentSize);
    // Every slide is a record of at least a header's 8 bytes in the document
    // stream; a figure without a reason or a reason with a figure is a fault.
    if (result.exact && (result.pages > documentSize / 8 || !result.reason.empty()))
        std::abort();
    if (!result.exact && (result.reason.empty() || result.pages != 0))
        std::abort();
    return 0;
}
