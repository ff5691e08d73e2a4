#pragma once

#include <cstddef>
#include <cstdint>

// Returns the first byte of the leftmost occurrence of the `needleLength`
// bytes at `needle` that lies wholly inside the `haystackLength` bytes at
// `haystack`, or null when there is none. Bytes are compared raw: NUL and
// bytes above 0x7F are ordinary, and the needle needs no terminator.
//
// Gives up (null) without reading the haystack when `haystack` is null, when
// `haystackLength` is smaller than the needle (zero and negative lengths
// included, so callers may pass the distance between two of their positions
// without checking it first), and when `needleLength` is 0: an empty needle
// marks nothing, and answering "here" would let a caller that resumes one byte
// after each match step through its whole buffer on nothing.
//
// The length is pointer-wide so that a distance inside a buffer of up to
// 4 GiB - 1 bytes stays positive.
const unsigned char* FindBytes(std::uint32_t needleLength, const unsigned char* haystack,
                               std::ptrdiff_t haystackLength, const unsigned char* needle);

// The plain search FindBytes must agree with on every input: memchr for the
// needle's first byte, then a full comparison at that candidate, resuming one
// byte later on a mismatch. Kept as the reference for tests and benchmarks.
const unsigned char* FindBytesBaseline(std::uint32_t needleLength, const unsigned char* haystack,
                                       std::ptrdiff_t haystackLength, const unsigned char* needle);

// The vector instructions the searches use: the widest that the processor
// and the build have, or less once LimitSearchWidth() asked for less.
enum class SearchWidth
{
    Bytes,
    Sse2,
    Avx2,
    Avx512,
    // AVX-512 with byte permutes (VBMI): one table look-up per byte.
    Avx512Vbmi
};
SearchWidth CurrentSearchWidth();
// Caps the searches' width for the whole process, so that tests and
// benchmarks can run each one the machine has.
void LimitSearchWidth(SearchWidth widest);

// Returns the leftmost position p in the `haystackLength` bytes at `haystack`
// where p[0] and p[1] are one of "/P", "/C", "<<" or ">>", both inside the
// haystack: the places the raw-byte PDF estimate looks at ("/Page", "/Count",
// a dictionary's bounds). Null when there is none (or the length is below 2).
const unsigned char* FindPdfMark(const unsigned char* haystack, std::ptrdiff_t haystackLength);

// FindPdfMark() over one buffer again and again, each call resuming where
// the caller says: it tests 64 positions at once, or several groups of 64 at
// the widest, and keeps the marks it found in them for the calls that follow,
// so that marks close together cost little more than one. The calls that
// those answer are inline; the search is not.
class PdfMarkFinder
{
public:
    PdfMarkFinder(const unsigned char* haystack, std::size_t length);
    // The offset of the first mark at or after offset `from`, or the length
    // when there is none.
    std::size_t Next(std::size_t from)
    {
        // From before the group in hand the difference wraps round, past 64.
        const std::size_t offset = from - m_group;
        if (offset < 64)
        {
            const std::uint64_t left = m_marks & (~std::uint64_t{0} << offset);
            if (left != 0)
                return m_group + static_cast<std::size_t>(__builtin_ctzll(left));
        }
        return Later(from);
    }

    // The most groups of 64 positions one search tests at once.
    static constexpr unsigned kMostGroups = 8;

private:
    // Next() past the group in hand: the groups after it that the last
    // search gave, then a search on.
    std::size_t Later(std::size_t from);
    std::size_t Search(std::size_t from);

    const unsigned char* m_haystack;
    std::size_t m_length;
    SearchWidth m_width;
    // The group in hand: the marks of the 64 positions from m_group on, as
    // bits, lowest first (none before the first search).
    std::size_t m_group = 0;
    std::uint64_t m_marks = 0;
    // The groups the last search gave, each 64 positions after the one
    // before it: m_groups[m_taken] is the one after the group in hand.
    unsigned m_taken = 0;
    unsigned m_count = 0;
    std::uint64_t m_groups[kMostGroups] = {};
};
