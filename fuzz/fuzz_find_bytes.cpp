// FindBytes must return exactly the leftmost occurrence that the memchr loop
// and glibc's memmem find. The first input byte picks the needle length, the
// next bytes are the needle, the rest is the haystack. The PDF marks of the
// whole input, walked one after another at the width the first byte picks,
// must be those of a plain look at every pair.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scan/find_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t needleLength = 1 + data[0] % 24;
    if (size - 1 < needleLength)
        return 0;
    // Copies of exactly the right size, so that a read past either end is a
    // heap overflow.
    const std::vector<unsigned char> needle(data + 1, data + 1 + needleLength);
    const std::vector<unsigned char> haystack(data + 1 + needleLength, data + size);
    const auto length = static_cast<std::ptrdiff_t>(haystack.size());
    const auto n = static_cast<std::uint32_t>(needleLength);

    const unsigned char* fast = FindBytes(n, haystack.data(), length, needle.data());
    const unsigned char* plain = FindBytesBaseline(n, haystack.data(), length, needle.data());
    const void* libc = haystack.empty()
                           ? nullptr
                           : memmem(haystack.data(), haystack.size(), needle.data(), needleLength);
    if (fast != plain || fast != libc)
        std::abort();

    const std::vector<unsigned char> whole(data, data + size);
    LimitSearchWidth(static_cast<SearchWidth>(data[0] % 5));
    PdfMarkFinder finder(whole.data(), size);
    std::size_t expected = 0;
    for (std::size_t at = finder.Next(0);; at = finder.Next(at + 1))
    {
        while (expected + 1 < size && !((whole[expected] == '/' && (whole[expected + 1] == 'P' ||
                                                                    whole[expected + 1] == 'C')) ||
                                        ((whole[expected] == '<' || whole[expected] == '>') &&
                                         whole[expected + 1] == whole[expected])))
            ++expected;
        if (expected + 1 >= size)
            expected = size;
        if (at != expected)
            std::abort();
        if (at == size)
            break;
        ++expected;
    }
    LimitSearchWidth(SearchWidth::Avx512Vbmi);
    return 0;
}
