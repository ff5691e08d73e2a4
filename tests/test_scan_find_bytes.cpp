#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scan/find_bytes.h"
#include "tests/test_pages_util.h"

namespace
{
constexpr std::ptrdiff_t kWholeBuffer = -1000;
constexpr std::ptrdiff_t kNotFound = -1;

struct SearchCase
{
    const char* name;
    std::string haystack;
    std::string needle;
    // Length passed to the search; kWholeBuffer passes the buffer's size.
    std::ptrdiff_t length;
    std::ptrdiff_t expected; // offset of the match, or kNotFound
};

// Every search width this machine can run, narrowest first.
std::vector<SearchWidth> WidthsOfThisMachine()
{
    std::vector<SearchWidth> widths;
    for (SearchWidth width : {SearchWidth::Bytes, SearchWidth::Sse2, SearchWidth::Avx2,
                              SearchWidth::Avx512, SearchWidth::Avx512Vbmi})
    {
        if (width <= CurrentSearchWidth())
            widths.push_back(width);
    }
    return widths;
}

// Caps the search width while it lives.
class WidthLimit
{
public:
    explicit WidthLimit(SearchWidth width) { LimitSearchWidth(width); }
    ~WidthLimit() { LimitSearchWidth(SearchWidth::Avx512Vbmi); }
    WidthLimit(const WidthLimit&) = delete;
    WidthLimit& operator=(const WidthLimit&) = delete;
};

void ExpectAgreementOnRandomInputs();

const unsigned char* Search(const ExactBytes& haystack, std::ptrdiff_t length,
                            const std::string& needle)
{
    ExactBytes needleBytes(needle);
    return FindBytes(static_cast<std::uint32_t>(needle.size()), haystack.Data(), length,
                     needleBytes.Data());
}

const std::string kSlideHeader = Bytes("\x00\x00\xF3\x03\x14\x00\x00\x00");

// Long enough that the 64-wide block scan runs before the byte-wise tail.
const std::string kFiller(100, 'e');

std::vector<SearchCase> SearchCases()
{
    return {
        {"leftmost of several, also at the start of a longer name", "xx/Pages /Page /Page", "/Page",
         kWholeBuffer, 2},
        {"match ending on the last byte", "abc/Page", "/Page", kWholeBuffer, 3},
        {"needle cut by the length, though the byte beyond matches", "abc/Page", "/Page", 7,
         kNotFound},
        {"haystack exactly the needle", "/Count", "/Count", kWholeBuffer, 0},
        {"haystack as long as the needle, last byte differs", "/Counx", "/Count", kWholeBuffer,
         kNotFound},
        {"length one short of the needle", "/Count", "/Count", 5, kNotFound},
        {"length zero", "/Count", "/Count", 0, kNotFound},
        {"negative length", "/Count", "/Count", -6, kNotFound},
        {"resumes one byte after a failed candidate", "aaab", "aab", kWholeBuffer, 1},
        {"needle starting with and holding NUL bytes", Bytes("\x00\x00\x00\xF3") + kSlideHeader,
         kSlideHeader, kWholeBuffer, 4},
        {"bytes above 0x7F", "\x80\xFF\xFE\x80\xFF\xFF", "\x80\xFF\xFF", kWholeBuffer, 3},
        {"first and last byte match, middle does not, then a match in the tail",
         kFiller + "/Pxge /Pag /Page", "/Page", kWholeBuffer,
         static_cast<std::ptrdiff_t>(kFiller.size()) + 11},
        {"match crossing from one 64-byte block into the next",
         std::string(62, '.') + "/Page" + kFiller, "/Page", kWholeBuffer, 62},
        {"needle of one byte", kFiller + "x", "x", kWholeBuffer,
         static_cast<std::ptrdiff_t>(kFiller.size())},
        {"needle of two bytes", kFiller + "<<", "<<", kWholeBuffer,
         static_cast<std::ptrdiff_t>(kFiller.size())},
        {"needle longer than a block", kFiller + "0123456789abcdefgh.0123456789abcdefghi" + kFiller,
         "0123456789abcdefghi", kWholeBuffer, static_cast<std::ptrdiff_t>(kFiller.size()) + 19},
        {"needle of NUL bytes only", kFiller + Bytes("\x00\x00\x01\x00\x00\x00\x00") + kFiller,
         Bytes("\x00\x00\x00\x00"), kWholeBuffer, static_cast<std::ptrdiff_t>(kFiller.size()) + 3},
        {"needle with a single byte that is not NUL",
         kFiller + Bytes("\x00\xF3\x01\x00\xF3\x00") + kFiller, Bytes("\x00\xF3\x00"), kWholeBuffer,
         static_cast<std::ptrdiff_t>(kFiller.size()) + 3},
        {"needle longer than the haystack", "/Pag", "/Page", kWholeBuffer, kNotFound},
    };
}

TEST(FindBytes, FindsTheLeftmostWholeOccurrence)
{
    for (const SearchCase& c : SearchCases())
    {
        SCOPED_TRACE(c.name);
        const ExactBytes haystack(c.haystack);
        const std::ptrdiff_t length =
            c.length == kWholeBuffer ? static_cast<std::ptrdiff_t>(haystack.Size()) : c.length;
        const unsigned char* expected =
            c.expected == kNotFound ? nullptr : haystack.Data() + c.expected;
        EXPECT_EQ(Search(haystack, length, c.needle), expected);
        // The reference must agree, or the randomized comparison means nothing.
        const ExactBytes needle(c.needle);
        EXPECT_EQ(FindBytesBaseline(static_cast<std::uint32_t>(c.needle.size()), haystack.Data(),
                                    length, needle.Data()),
                  expected);
    }
}

TEST(FindBytes, NullHaystackGivesNullWhateverTheLength)
{
    const unsigned char needle[] = {'/', 'P', 'a', 'g', 'e'};
    for (std::ptrdiff_t length :
         {std::ptrdiff_t{-1}, std::ptrdiff_t{0}, std::ptrdiff_t{5}, std::ptrdiff_t{1} << 40})
    {
        EXPECT_EQ(FindBytes(5, nullptr, length, needle), nullptr);
        EXPECT_EQ(FindBytesBaseline(5, nullptr, length, needle), nullptr);
    }
}

// An empty needle is taken to mark nothing; the needle pointer is not read.
TEST(FindBytes, EmptyNeedleGivesNull)
{
    const ExactBytes haystack(std::string("/Pages"));
    EXPECT_EQ(FindBytes(0, haystack.Data(), 6, nullptr), nullptr);
    EXPECT_EQ(FindBytesBaseline(0, haystack.Data(), 6, nullptr), nullptr);
}

// The block search must return exactly what the plain memchr loop and the
// standard library's search return. Small alphabets make near-misses and
// overlaps frequent;
// needles are mostly cut from the haystack so that most searches succeed.
TEST(FindBytes, AgreesWithBaselineAndStdSearchOnRandomInputs)
{
    for (const SearchWidth width : WidthsOfThisMachine())
    {
        SCOPED_TRACE(static_cast<int>(width));
        const WidthLimit limit(width);
        ExpectAgreementOnRandomInputs();
    }
}

void ExpectAgreementOnRandomInputs()
{
    std::mt19937 random(20240613);
    for (int round = 0; round < 20000; ++round)
    {
        const int alphabet = 1 + static_cast<int>(random() % 4);
        const std::size_t haystackSize = random() % 200;
        std::string haystackBytes(haystackSize, '\0');
        for (char& byte : haystackBytes)
            byte = static_cast<char>(0xFE + random() % alphabet);

        const std::size_t needleSize = 1 + random() % 40;
        std::string needleBytes(needleSize, '\0');
        if (haystackSize >= needleSize && random() % 4 != 0)
        {
            needleBytes =
                haystackBytes.substr(random() % (haystackSize - needleSize + 1), needleSize);
        }
        else
        {
            for (char& byte : needleBytes)
                byte = static_cast<char>(0xFE + random() % alphabet);
        }

        const ExactBytes haystack(haystackBytes);
        const ExactBytes needle(needleBytes);
        // Sometimes search only a prefix, to check that the length, not the
        // buffer, bounds the match.
        std::ptrdiff_t length = static_cast<std::ptrdiff_t>(haystackSize);
        if (haystackSize > 0 && random() % 3 == 0)
            length = static_cast<std::ptrdiff_t>(random() % haystackSize);

        const auto n = static_cast<std::uint32_t>(needleSize);
        const unsigned char* fast = FindBytes(n, haystack.Data(), length, needle.Data());
        const unsigned char* plain = FindBytesBaseline(n, haystack.Data(), length, needle.Data());
        const unsigned char* library = nullptr;
        if (haystack.Data() != nullptr)
        {
            const unsigned char* end = haystack.Data() + length;
            const unsigned char* found =
                std::search(haystack.Data(), end, needle.Data(), needle.Data() + needleSize);
            if (found != end || needleSize == 0)
                library = found;
        }
        ASSERT_EQ(fast, plain) << "round " << round;
        ASSERT_EQ(fast, library) << "round " << round;
    }
}

// What FindPdfMark() must find, one position at a time.
const unsigned char* PlainPdfMark(const unsigned char* haystack, std::ptrdiff_t length)
{
    for (std::ptrdiff_t i = 0; i + 1 < length; ++i)
    {
        const unsigned char a = haystack[i];
        const unsigned char b = haystack[i + 1];
        if ((a == '/' && (b == 'P' || b == 'C')) || ((a == '<' || a == '>') && b == a))
            return haystack + i;
    }
    return nullptr;
}
} // namespace

// Every width finds the same marks, one after another, near-misses around
// them ("/p", "<>", "=<" and the like, and the bytes 0x80 above a mark's,
// which share their low seven bits), in haystacks long enough for the widest
// loops and cut at every length.
TEST(FindBytes, PdfMarksAtEveryWidthAndLength)
{
    const std::string alphabet = "/PC<>pc=?.\xAF\xD0\xC3\xBC\xBE";
    for (const SearchWidth width : WidthsOfThisMachine())
    {
        SCOPED_TRACE(static_cast<int>(width));
        const WidthLimit limit(width);
        std::mt19937 random(4242);
        for (int round = 0; round < 400; ++round)
        {
            // Mostly filler, so that the marks fall anywhere, sometimes
            // several to a group of 64.
            std::string bytes(random() % 300, '.');
            const std::size_t marks = random() % 12;
            for (std::size_t m = 0; m < marks && !bytes.empty(); ++m)
                bytes[random() % bytes.size()] = alphabet[random() % alphabet.size()];
            const ExactBytes haystack(bytes);
            for (std::ptrdiff_t length = 0; length <= static_cast<std::ptrdiff_t>(bytes.size());
                 ++length)
            {
                ASSERT_EQ(FindPdfMark(haystack.Data(), length),
                          PlainPdfMark(haystack.Data(), length))
                    << testing::PrintToString(bytes) << " cut at " << length;
                // All of them in turn, resuming one past each.
                const auto size = static_cast<std::size_t>(length);
                PdfMarkFinder finder(haystack.Data(), size);
                std::size_t expected = 0;
                for (std::size_t at = finder.Next(0); at < size; at = finder.Next(at + 1))
                {
                    const unsigned char* plain = PlainPdfMark(
                        haystack.Data() + expected, length - static_cast<std::ptrdiff_t>(expected));
                    ASSERT_EQ(haystack.Data() + at, plain) << testing::PrintToString(bytes);
                    expected = at + 1;
                }
                EXPECT_EQ(PlainPdfMark(haystack.Data() + expected,
                                       length - static_cast<std::ptrdiff_t>(expected)),
                          nullptr);
            }
        }
    }
    EXPECT_EQ(FindPdfMark(nullptr, 10), nullptr);
}

// A pair that is a mark but for the top bit of one of its bytes is no mark at
// any width, at every offset of a group and across groups; the real mark
// after it is still found.
TEST(FindBytes, PdfMarksNotMistakenForBytesAHalfAbove)
{
    const std::vector<std::string> nearMarks = {"\xAFP", "/\xD0", "\xAF\xC3", "/\xC3",
                                                "\xBC<", "<\xBC", "\xBE\xBE", ">\xBE"};
    for (const SearchWidth width : WidthsOfThisMachine())
    {
        const WidthLimit limit(width);
        for (const std::string& near : nearMarks)
        {
            for (std::size_t at = 0; at < 140; ++at)
            {
                std::string bytes(200, 'x');
                bytes.replace(at, near.size(), near);
                const ExactBytes without(bytes);
                ASSERT_EQ(FindPdfMark(without.Data(), static_cast<std::ptrdiff_t>(bytes.size())),
                          nullptr)
                    << testing::PrintToString(near) << " at " << at << ", width "
                    << static_cast<int>(width);
                bytes.replace(180, 2, ">>");
                const ExactBytes with(bytes);
                ASSERT_EQ(FindPdfMark(with.Data(), static_cast<std::ptrdiff_t>(bytes.size())),
                          with.Data() + 180)
                    << testing::PrintToString(near) << " at " << at;
            }
        }
    }
}

// Haystacks long enough for the widest loop's stretches of several groups,
// and for more than one of them, starting at every offset from a cache line
// (the search lines its loads up first) and ending at every offset from one
// (under AddressSanitizer a load past the end fails): every width walks the marks of
// random bytes (rare marks, and bytes 0x80 above a mark's everywhere), of a
// small alphabet of mark bytes (dense) and of filler with marks at the
// bounds of the groups, and answers calls that jump back and forth too.
TEST(FindBytes, PdfMarksOfLongHaystacksFromEveryLineOffset)
{
    const std::string alphabet = "/PC<>.\xAF\xD0\xC3\xBC\xBE";
    const std::vector<std::string> marks = {"/P", "/C", "<<", ">>", "\xAFP", "/\xC3", "<\xBC"};
    std::mt19937 random(1729);
    for (const SearchWidth width : WidthsOfThisMachine())
    {
        SCOPED_TRACE(static_cast<int>(width));
        const WidthLimit limit(width);
        for (int round = 0; round < 90; ++round)
        {
            // Lengths in steps coprime to 512, so that some haystack ends
            // exactly where a stretch of eight groups from a line does.
            std::string bytes(512 + 7 * static_cast<std::size_t>(round), '.');
            switch (round % 3)
            {
            case 0:
                for (char& c : bytes)
                    c = static_cast<char>(random());
                break;
            case 1:
                for (char& c : bytes)
                    c = alphabet[random() % alphabet.size()];
                break;
            default:
                for (std::size_t at = 63; at + 2 < bytes.size(); at += 64 * (1 + random() % 9))
                    bytes.replace(at - random() % 2, 2, marks[random() % marks.size()]);
                break;
            }
            const ExactBytes whole(bytes);
            for (std::size_t offset = 0; offset < 64; ++offset)
            {
                // Cut from the front, so that the end is the allocation's.
                const unsigned char* const haystack = whole.Data() + offset;
                const std::size_t size = bytes.size() - offset;
                const auto plainFrom = [&](std::size_t from)
                {
                    const unsigned char* plain =
                        PlainPdfMark(haystack + from, static_cast<std::ptrdiff_t>(size - from));
                    return plain == nullptr ? size : static_cast<std::size_t>(plain - haystack);
                };
                PdfMarkFinder finder(haystack, size);
                std::size_t expected = plainFrom(0);
                for (std::size_t at = finder.Next(0); at < size; at = finder.Next(at + 1))
                {
                    ASSERT_EQ(at, expected) << "round " << round << ", offset " << offset;
                    expected = plainFrom(at + 1);
                }
                ASSERT_EQ(expected, size) << "round " << round << ", offset " << offset;
                for (int jump = 0; jump < 8; ++jump)
                {
                    const std::size_t from = random() % (size + 1);
                    ASSERT_EQ(finder.Next(from), from < size ? plainFrom(from) : size)
                        << "round " << round << ", offset " << offset << ", from " << from;
                }
            }
        }
    }
}
