// The scaled JPEG decoder of the colour reading, on raw bytes. What it
// decodes must hold together: a size of at least one pixel each way, the
// samples of exactly that size, and no more than the budget, which keeps a
// forged header from holding more than 2 MiB. Seed it with small JPEG files
// (a few are in fuzz/seeds/pdf_jpeg) and give it -rss_limit_mb=512: what is
// freed, AddressSanitizer holds on to up to 256 MB of.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdf/pdf_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::uint64_t kBudget = std::uint64_t{2} << 20;
    // The first byte picks how many pixels across are asked for, so that
    // every scale is reached.
    const std::uint64_t leastAcross = size > 0 ? std::uint64_t{data[0]} * 4 : 0;
    JpegImage image;
    if (DecodeJpegScaled(bytes, leastAcross, kBudget, image))
    {
        if (image.width == 0 || image.height == 0 || image.components == 0 ||
            image.samples.size() != image.width * image.height * image.components ||
            image.samples.size() > kBudget)
            std::abort();
    }
    return 0;
}
