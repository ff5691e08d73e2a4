// The PowerPoint counter on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include "ppt/ppt_slide_counter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t slides = CountPptSlidesInBuffer(data, size);
    // Counted records start at least 28 bytes apart and the last one needs 24
    // bytes, so k slides take at least 28 * k - 4 bytes.
    if (slides > (size + 4) / 28)
        std::abort();
    return 0;
}
