#include "pages/find_bytes.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Number of start positions at which the needle fits wholly inside the
// haystack, or 0 when the search must not read the haystack at all.
std::size_t CandidateCount(std::uint32_t needleLength, const unsigned char* haystack,
                           std::ptrdiff_t haystackLength)
{
    if (haystack == nullptr || needleLength == 0 || haystackLength <= 0)
        return 0;
    const auto length = static_cast<std::uint64_t>(haystackLength);
    if (length < needleLength)
        return 0;
    return static_cast<std::size_t>(length - needleLength + 1);
}

// Compares four bytes at a time while four or more remain, then the rest one
// by one; memcpy keeps the wide loads free of alignment and aliasing trouble.
bool NeedleAt(const unsigned char* at, const unsigned char* needle, std::size_t needleLength)
{
    std::size_t i = 0;
    for (; i + 4 <= needleLength; i += 4)
    {
        std::uint32_t a;
        std::uint32_t b;
        std::memcpy(&a, at + i, 4);
        std::memcpy(&b, needle + i, 4);
        if (a != b)
            return false;
    }
    for (; i < needleLength; ++i)
    {
        if (at[i] != needle[i])
            return false;
    }
    return true;
}

// Searches the first `candidates` start positions of `haystack`; the caller
// guarantees that the needle fits behind each of them.
const unsigned char* SearchCandidates(const unsigned char* haystack, std::size_t candidates,
                                      const unsigned char* needle, std::size_t needleLength)
{
    const unsigned char* position = haystack;
    const unsigned char* const end = haystack + candidates;
    while (position < end)
    {
        const void* hit =
            std::memchr(position, needle[0], static_cast<std::size_t>(end - position));
        if (hit == nullptr)
            return nullptr;
        position = static_cast<const unsigned char*>(hit);
        if (NeedleAt(position, needle, needleLength))
            return position;
        ++position;
    }
    return nullptr;
}
} // namespace

const unsigned char* FindBytesBaseline(std::uint32_t needleLength, const unsigned char* haystack,
                                       std::ptrdiff_t haystackLength, const unsigned char* needle)
{
    const std::size_t candidates = CandidateCount(needleLength, haystack, haystackLength);
    if (candidates == 0)
        return nullptr;
    return SearchCandidates(haystack, candidates, needle, needleLength);
}

const unsigned char* FindBytes(std::uint32_t needleLength, const unsigned char* haystack,
                               std::ptrdiff_t haystackLength, const unsigned char* needle)
{
    const std::size_t candidates = CandidateCount(needleLength, haystack, haystackLength);
    if (candidates == 0)
        return nullptr;
    std::size_t done = 0;

#if defined(__SSE2__)
    // In a PDF the needle's first byte, '/', comes every few dozen bytes, so a
    // memchr per candidate spends its time on call overhead. Instead, test 64
    // candidates at once on two of their needle bytes, and compare the whole
    // needle only where both match. The two are the first and the last byte
    // that is not NUL, which fills binary files and PowerPoint record headers
    // alike; a needle with fewer than two such bytes uses its first and last.
    // Every load stays inside the haystack: the last byte read is candidate
    // done + 63 plus at most needleLength - 1, and done + 64 <= candidates
    // keeps that below haystackLength.
    std::size_t one = 0;
    std::size_t two = needleLength - 1;
    while (one < two && needle[one] == 0)
        ++one;
    while (two > one && needle[two] == 0)
        --two;
    if (one == two)
    {
        one = 0;
        two = needleLength - 1;
    }
    if (one < two)
    {
        const __m128i byteOne = _mm_set1_epi8(static_cast<char>(needle[one]));
        const __m128i byteTwo = _mm_set1_epi8(static_cast<char>(needle[two]));
        const auto matches = [&](const unsigned char* at)
        {
            const __m128i atOne = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + one));
            const __m128i atTwo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + two));
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(atOne, byteOne), _mm_cmpeq_epi8(atTwo, byteTwo)))));
        };
        for (; done + 64 <= candidates; done += 64)
        {
            const unsigned char* block = haystack + done;
            std::uint64_t mask = matches(block) | matches(block + 16) << 16 |
                                 matches(block + 32) << 32 | matches(block + 48) << 48;
            // Lowest bit first, so the leftmost occurrence wins.
            while (mask != 0)
            {
                const auto offset = static_cast<std::size_t>(__builtin_ctzll(mask));
                if (std::memcmp(block + offset, needle, needleLength) == 0)
                    return block + offset;
                mask &= mask - 1;
            }
        }
    }
#endif

    return SearchCandidates(haystack + done, candidates - done, needle, needleLength);
}
