#include "scan/find_bytes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// AVX2 is picked at run time where the processor has it. Not on Windows:
// there GCC cannot keep 32-byte stack slots aligned, and a spilled register
// would fault.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#define LEAFTALLY_HAVE_AVX2_PATH 1
#include <immintrin.h>
#endif

namespace
{
SearchWidth WidestAvailable()
{
#if defined(LEAFTALLY_HAVE_AVX2_PATH)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
        return SearchWidth::Avx512Vbmi;
    if (__builtin_cpu_supports("avx512bw"))
        return SearchWidth::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return SearchWidth::Avx2;
#endif
#if defined(__SSE2__)
    return SearchWidth::Sse2;
#else
    return SearchWidth::Bytes;
#endif
}

std::atomic<SearchWidth> g_widthLimit{SearchWidth::Avx512Vbmi};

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

#if defined(__SSE2__)
// The two needle bytes the wide scans test: the first and the last byte that
// is not NUL, which fills binary files and PowerPoint record headers alike; a
// needle with fewer than two such bytes uses its first and last.
void PickTestBytes(const unsigned char* needle, std::size_t needleLength, std::size_t& one,
                   std::size_t& two)
{
    one = 0;
    two = needleLength - 1;
    while (one < two && needle[one] == 0)
        ++one;
    while (two > one && needle[two] == 0)
        --two;
    if (one == two)
    {
        one = 0;
        two = needleLength - 1;
    }
}

// The leftmost candidate of a 64-wide group whose bit is set in `mask` and
// where the whole needle matches, or null.
const unsigned char* FirstFullMatch(const unsigned char* group, std::uint64_t mask,
                                    const unsigned char* needle, std::size_t needleLength)
{
    for (; mask != 0; mask &= mask - 1)
    {
        const unsigned char* const at = group + __builtin_ctzll(mask);
        if (std::memcmp(at, needle, needleLength) == 0)
            return at;
    }
    return nullptr;
}

// Tests 64 candidates at once on two of their needle bytes and compares the
// whole needle only where both match. Every load stays inside the haystack:
// the last byte read is candidate done + 63 plus at most needleLength - 1,
// and done + 64 <= candidates keeps that below the haystack's length.
const unsigned char* FindSse2(const unsigned char* haystack, std::size_t candidates,
                              const unsigned char* needle, std::size_t one, std::size_t two,
                              std::size_t needleLength, std::size_t& done)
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
        const unsigned char* const group = haystack + done;
        const std::uint64_t mask = matches(group) | matches(group + 16) << 16 |
                                   matches(group + 32) << 32 | matches(group + 48) << 48;
        if (mask != 0)
        {
            if (const unsigned char* hit = FirstFullMatch(group, mask, needle, needleLength))
                return hit;
        }
    }
    return nullptr;
}
#endif

#if defined(LEAFTALLY_HAVE_AVX2_PATH)
// FindSse2() at twice the width.
__attribute__((target("avx2"))) const unsigned char*
FindAvx2(const unsigned char* haystack, std::size_t candidates, const unsigned char* needle,
         std::size_t one, std::size_t two, std::size_t needleLength, std::size_t& done)
{
    const __m256i byteOne = _mm256_set1_epi8(static_cast<char>(needle[one]));
    const __m256i byteTwo = _mm256_set1_epi8(static_cast<char>(needle[two]));
    const auto matches = [&](const unsigned char* at) __attribute__((target("avx2")))
    {
        const __m256i atOne = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + one));
        const __m256i atTwo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + two));
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(
                _mm256_cmpeq_epi8(atOne, byteOne), _mm256_cmpeq_epi8(atTwo, byteTwo)))));
    };
    for (; done + 64 <= candidates; done += 64)
    {
        const unsigned char* const group = haystack + done;
        const std::uint64_t mask = matches(group) | matches(group + 32) << 32;
        if (mask != 0)
        {
            if (const unsigned char* hit = FirstFullMatch(group, mask, needle, needleLength))
                return hit;
        }
    }
    return nullptr;
}
#endif

// Runs the widest scan allowed over whole groups of 64 candidates;
// `done` tells how many it looked at when it returns null.
const unsigned char* FindWideCandidates(const unsigned char* haystack, std::size_t candidates,
                                        const unsigned char* needle, std::size_t needleLength,
                                        std::size_t& done)
{
#if defined(__SSE2__)
    const SearchWidth width = CurrentSearchWidth();
    if (width == SearchWidth::Bytes)
        return nullptr;
    std::size_t one = 0;
    std::size_t two = 0;
    PickTestBytes(needle, needleLength, one, two);
    if (one == two)
        return nullptr;
#if defined(LEAFTALLY_HAVE_AVX2_PATH)
    // Two tests per candidate gain little from the widest registers.
    if (width >= SearchWidth::Avx2)
        return FindAvx2(haystack, candidates, needle, one, two, needleLength, done);
#endif
    return FindSse2(haystack, candidates, needle, one, two, needleLength, done);
#else
    (void)haystack;
    (void)candidates;
    (void)needle;
    (void)needleLength;
    (void)done;
    return nullptr;
#endif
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
    const unsigned char* const hit =
        FindWideCandidates(haystack, candidates, needle, needleLength, done);
    if (hit != nullptr || done == candidates)
        return hit;
    return SearchCandidates(haystack + done, candidates - done, needle, needleLength);
}

namespace
{
bool IsPdfMark(const unsigned char* at)
{
    return (at[0] == '/' && (at[1] == 'P' || at[1] == 'C')) ||
           ((at[0] == '<' || at[0] == '>') && at[1] == at[0]);
}

// The marks of groups of 64 positions that follow each other, as bits,
// lowest first: `count` groups, none when it is 0.
struct MarkGroups
{
    std::uint64_t* bits;
    unsigned count;
};

// Each function below looks at groups of 64 positions from `from` on, as
// long as a whole group and the byte after it (a mark's second byte) lie
// inside the `length` bytes, and stops at the first group that holds a mark:
// it returns that group's start and its marks (with those of the groups after
// it that it looked at too). When no whole group holds one, it returns the
// start of the first position it did not look at, with no groups. "<<" and
// ">>" are one test: two equal bytes that read '>' with bit 1 set.

std::size_t FindMarkGroupBytes(const unsigned char* haystack, std::size_t length, std::size_t from,
                               MarkGroups& found)
{
    found.count = 0;
    for (; from + 65 <= length; from += 64)
    {
        std::uint64_t marks = 0;
        for (unsigned i = 0; i < 64; ++i)
            marks |= static_cast<std::uint64_t>(IsPdfMark(haystack + from + i)) << i;
        if (marks != 0)
        {
            found.bits[0] = marks;
            found.count = 1;
            return from;
        }
    }
    return from;
}

#if defined(__SSE2__)
std::size_t FindMarkGroupSse2(const unsigned char* haystack, std::size_t length, std::size_t from,
                              MarkGroups& found)
{
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i upperP = _mm_set1_epi8('P');
    const __m128i upperC = _mm_set1_epi8('C');
    const __m128i bitOne = _mm_set1_epi8(2);
    const __m128i angle = _mm_set1_epi8('>');
    const auto matches = [&](const unsigned char* at)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i name =
            _mm_and_si128(_mm_cmpeq_epi8(a, slash),
                          _mm_or_si128(_mm_cmpeq_epi8(b, upperP), _mm_cmpeq_epi8(b, upperC)));
        const __m128i bounds =
            _mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(_mm_or_si128(a, bitOne), angle));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(name, bounds))));
    };
    found.count = 0;
    for (; from + 65 <= length; from += 64)
    {
        const unsigned char* const group = haystack + from;
        const std::uint64_t marks = matches(group) | matches(group + 16) << 16 |
                                    matches(group + 32) << 32 | matches(group + 48) << 48;
        if (marks != 0)
        {
            found.bits[0] = marks;
            found.count = 1;
            return from;
        }
    }
    return from;
}
#endif

#if defined(LEAFTALLY_HAVE_AVX2_PATH)
__attribute__((target("avx2"))) std::size_t FindMarkGroupAvx2(const unsigned char* haystack,
                                                              std::size_t length, std::size_t from,
                                                              MarkGroups& found)
{
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i upperP = _mm256_set1_epi8('P');
    const __m256i upperC = _mm256_set1_epi8('C');
    const __m256i bitOne = _mm256_set1_epi8(2);
    const __m256i angle = _mm256_set1_epi8('>');
    const auto matches = [&](const unsigned char* at) __attribute__((target("avx2")))
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i name = _mm256_and_si256(
            _mm256_cmpeq_epi8(a, slash),
            _mm256_or_si256(_mm256_cmpeq_epi8(b, upperP), _mm256_cmpeq_epi8(b, upperC)));
        const __m256i bounds = _mm256_and_si256(
            _mm256_cmpeq_epi8(a, b), _mm256_cmpeq_epi8(_mm256_or_si256(a, bitOne), angle));
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(name, bounds))));
    };
    found.count = 0;
    for (; from + 65 <= length; from += 64)
    {
        const unsigned char* const group = haystack + from;
        const std::uint64_t marks = matches(group) | matches(group + 32) << 32;
        if (marks != 0)
        {
            found.bits[0] = marks;
            found.count = 1;
            return from;
        }
    }
    return from;
}

// The comparisons go straight into mask registers.
__attribute__((target("avx512bw"))) std::size_t FindMarkGroupAvx512(const unsigned char* haystack,
                                                                    std::size_t length,
                                                                    std::size_t from,
                                                                    MarkGroups& found)
{
    const __m512i slash = _mm512_set1_epi8('/');
    const __m512i upperP = _mm512_set1_epi8('P');
    const __m512i upperC = _mm512_set1_epi8('C');
    const __m512i bitOne = _mm512_set1_epi8(2);
    const __m512i angle = _mm512_set1_epi8('>');
    found.count = 0;
    for (; from + 65 <= length; from += 64)
    {
        const unsigned char* const group = haystack + from;
        const __m512i a = _mm512_loadu_si512(group);
        const __m512i b = _mm512_loadu_si512(group + 1);
        const __mmask64 name =
            _mm512_cmpeq_epi8_mask(a, slash) &
            (_mm512_cmpeq_epi8_mask(b, upperP) | _mm512_cmpeq_epi8_mask(b, upperC));
        const __mmask64 bounds = _mm512_cmpeq_epi8_mask(a, b) &
                                 _mm512_cmpeq_epi8_mask(_mm512_or_si512(a, bitOne), angle);
        const std::uint64_t marks = name | bounds;
        if (marks != 0)
        {
            found.bits[0] = marks;
            found.count = 1;
            return from;
        }
    }
    return from;
}

// Flags of what a byte can be in a mark, by its low seven bits: as a mark's
// first byte ('/' before 'P' or 'C', '<' or '>' before its twin) and as its
// second. A pair may be a mark where the flags of its two bytes share a bit.
struct MarkFlags
{
    unsigned char first[128];
    unsigned char second[128];
};

constexpr MarkFlags MakeMarkFlags()
{
    MarkFlags flags{};
    flags.first['/'] = 1 | 2;
    flags.second['P'] = 1;
    flags.second['C'] = 2;
    flags.first['<'] = flags.second['<'] = 4;
    flags.first['>'] = flags.second['>'] = 8;
    return flags;
}

constexpr MarkFlags kMarkFlags = MakeMarkFlags();

// Random bytes, which is what compressed stream data is, hold one of '/',
// '<' or '>' in about every second group of 64: a test of both bytes of
// every pair with one look-up each rules out nearly all groups for half the
// work of comparing them with each byte of the marks. A byte from 0x80 up
// is looked up as 0x7F, whose flags are none.
//
// Eight groups are tested at once, with one branch: in random bytes a mark
// lies in about one group of 64 in sixty, and each misprediction of the
// branch drops the loads in flight, so that with a branch per group they
// cost as much again as the look-ups (1 GB of random bytes read in blocks
// of 256 KiB: 10 ms of search, 6.6 ms with a branch per eight groups).
// Where the eight hold a mark, the marks of all eight are given, so that a
// dense stretch is searched once.
__attribute__((target("avx512bw,avx512vbmi"))) std::size_t
FindMarkGroupAvx512Vbmi(const unsigned char* haystack, std::size_t length, std::size_t from,
                        MarkGroups& found)
{
    constexpr unsigned kGroups = PdfMarkFinder::kMostGroups;
    const __m512i firstLow = _mm512_loadu_si512(kMarkFlags.first);
    const __m512i firstHigh = _mm512_loadu_si512(kMarkFlags.first + 64);
    const __m512i secondLow = _mm512_loadu_si512(kMarkFlags.second);
    const __m512i secondHigh = _mm512_loadu_si512(kMarkFlags.second + 64);
    const __m512i lastLow = _mm512_set1_epi8(0x7F);
    // The flags the two bytes of each pair of the group at `at` share.
    const auto shared = [&](const unsigned char* at) __attribute__((target("avx512bw,avx512vbmi")))
    {
        const __m512i a = _mm512_min_epu8(_mm512_loadu_si512(at), lastLow);
        const __m512i b = _mm512_min_epu8(_mm512_loadu_si512(at + 1), lastLow);
        return _mm512_and_si512(_mm512_permutex2var_epi8(firstLow, a, firstHigh),
                                _mm512_permutex2var_epi8(secondLow, b, secondHigh));
    };
    found.count = 0;
    for (; from + kGroups * 64 + 1 <= length; from += kGroups * 64)
    {
        const unsigned char* const group = haystack + from;
        __m512i flags[kGroups];
        __m512i any = _mm512_setzero_si512();
#pragma GCC unroll 8
        for (unsigned i = 0; i < kGroups; ++i)
        {
            flags[i] = shared(group + 64 * i);
            any = _mm512_or_si512(any, flags[i]);
        }
        if (_mm512_test_epi8_mask(any, any) == 0)
            continue;
#pragma GCC unroll 8
        for (unsigned i = 0; i < kGroups; ++i)
            found.bits[i] = _mm512_test_epi8_mask(flags[i], flags[i]);
        found.count = kGroups;
        return from;
    }
    // Fewer than eight groups are left.
    for (; from + 65 <= length; from += 64)
    {
        const __m512i flags = shared(haystack + from);
        const std::uint64_t marks = _mm512_test_epi8_mask(flags, flags);
        if (marks != 0)
        {
            found.bits[0] = marks;
            found.count = 1;
            return from;
        }
    }
    return from;
}
#endif
} // namespace

PdfMarkFinder::PdfMarkFinder(const unsigned char* haystack, std::size_t length)
    : m_haystack(haystack), m_length(haystack == nullptr ? 0 : length),
      m_width(CurrentSearchWidth())
{
}

std::size_t PdfMarkFinder::Later(std::size_t from)
{
    // Positions before the group in hand are searched anew.
    if (m_count == 0 || from < m_group)
        return Search(from);
    // The group in hand holds no mark at or after `from`.
    while (m_taken < m_count)
    {
        m_group += 64;
        m_marks = m_groups[m_taken++];
        std::uint64_t left = m_marks;
        if (from > m_group)
            left = from - m_group < 64 ? left & (~std::uint64_t{0} << (from - m_group)) : 0;
        if (left != 0)
            return m_group + static_cast<std::size_t>(__builtin_ctzll(left));
    }
    return Search(std::max(from, m_group + 64));
}

std::size_t PdfMarkFinder::Search(std::size_t from)
{
    m_marks = 0;
    m_taken = m_count = 0;
    // The positions before the next cache line one by one: the wide searches
    // then load whole lines, and only the loads of each pair's second byte
    // straddle two (where both did, they took a fifth more time).
    const auto address = reinterpret_cast<std::uintptr_t>(m_haystack + from);
    const std::size_t aligned = std::min(m_length, from + (64 - address % 64) % 64);
    for (; from < aligned && from + 1 < m_length; ++from)
    {
        if (IsPdfMark(m_haystack + from))
            return from;
    }
    if (from + 1 >= m_length)
        return m_length;

    MarkGroups found{m_groups, 0};
    switch (m_width)
    {
#if defined(LEAFTALLY_HAVE_AVX2_PATH)
    case SearchWidth::Avx512Vbmi:
        from = FindMarkGroupAvx512Vbmi(m_haystack, m_length, from, found);
        break;
    case SearchWidth::Avx512:
        from = FindMarkGroupAvx512(m_haystack, m_length, from, found);
        break;
    case SearchWidth::Avx2:
        from = FindMarkGroupAvx2(m_haystack, m_length, from, found);
        break;
#endif
#if defined(__SSE2__)
    case SearchWidth::Sse2:
        from = FindMarkGroupSse2(m_haystack, m_length, from, found);
        break;
#endif
    default:
        from = FindMarkGroupBytes(m_haystack, m_length, from, found);
        break;
    }
    if (found.count != 0)
    {
        m_group = from;
        m_marks = m_groups[0];
        m_taken = 1;
        m_count = found.count;
        // One of the groups holds a mark.
        return Next(from);
    }
    // Fewer than 65 bytes are left: one by one.
    for (; from + 1 < m_length; ++from)
    {
        if (IsPdfMark(m_haystack + from))
            return from;
    }
    return m_length;
}

const unsigned char* FindPdfMark(const unsigned char* haystack, std::ptrdiff_t haystackLength)
{
    if (haystack == nullptr || haystackLength < 2)
        return nullptr;
    const auto length = static_cast<std::size_t>(haystackLength);
    const std::size_t at = PdfMarkFinder(haystack, length).Next(0);
    return at < length ? haystack + at : nullptr;
}

SearchWidth CurrentSearchWidth()
{
    static const SearchWidth widest = WidestAvailable();
    return std::min(widest, g_widthLimit.load(std::memory_order_relaxed));
}

void LimitSearchWidth(SearchWidth widest)
{
    g_widthLimit.store(widest, std::memory_order_relaxed);
}
