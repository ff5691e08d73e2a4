/*
 * Checks the counting of PDF pages from raw bytes, in a buffer, in a file, and in a file read
 * piece by piece. Hand-written cases fix the rules first; random inputs then compare the counters
 * with a plain reference implementation or with each other. Two tallies recur: the estimate, which
 * prefers the largest "/Count" near a "/Pages", and the page objects plus what object streams
 * could hold. The last test joins them, since the held estimate must be the smaller of the two.
 * The random tests use fixed seeds, so a failing round can be reproduced.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/read_only_file.h"
#include "pdf/pdf_page_counter.h"
#include "tests/scanner_paths.h"
#include "tests/test_pages_util.h"

namespace
{
// One row of the rule table: the name goes into the failure trace, and the bytes are the complete
// input, zero bytes included.
struct PdfCase
{
    const char* name;
    std::string bytes;
    std::uint32_t expected;
};

// Satisfies the header test, which looks only at the first five bytes, "%PDF-". Cases about the
// header leave this out and spell their own start.
const std::string kHead = "%PDF-1.4\n";
// Holds three "/Page" followed by a blank and neither "/Pages" nor "/Count". Alone it tallies 3,
// so a case that appends it and expects 3 shows that its "/Count" was rejected.
const std::string kThreePages = "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
                                "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
                                "5 0 obj << /Type /Page /Parent 2 0 R >> endobj\n";

// The rules of the estimate as input and result. Where a case expects a rejected count, the
// fallback tally differs from that count, so the two outcomes cannot be confused: a missed "/Count
// 9" gives 3, not 9.
std::vector<PdfCase> PdfCases()
{
    return {
        // Which tally wins.
        {"root count beats the page objects",
         kHead + "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 12 >> endobj\n" +
             kThreePages,
         12},
        {"page objects when no node has a count",
         kHead + "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] >> endobj\n" + kThreePages, 3},
        {"a count of 0 never wins",
         kHead + "2 0 obj << /Type /Pages /Count 0 >> endobj\n" + kThreePages, 3},
        {"largest count, neither the sum nor the first nor the last",
         kHead + "<< /Type /Pages /Count 5 >>\n<< /Type /Pages /Count 12 >>\n"
                 "<< /Type /Pages /Count 7 >>\n",
         12},
        {"counts outside page-tree nodes are ignored",
         kHead + "<< /Type /Outlines /Count 40 >>\n" + kThreePages, 3},

        // Reading the number.
        {"indirect reference reads its object number", kHead + "<< /Type /Pages /Count 7 0 R >>",
         7},
        {"minus sign skipped like a blank", kHead + "<< /Type /Pages /Count -3 >>", 3},
        {"a name before any digit: nothing from the node",
         kHead + "<< /Type /Pages /Count /Foo 9 >>\n" + kThreePages, 3},
        {"the dictionary end before any digit: nothing from the node",
         kHead + "<< /Type /Pages /Count >> 9\n" + kThreePages, 3},
        {"value wraps modulo 2^32", kHead + "<< /Type /Pages /Count 4294967301 >>", 5},
        {"only the first number counts", kHead + "<< /Type /Pages /Count 2 8 >>", 2},
        {"number cut off by the buffer end", kHead + "<< /Type /Pages /Count 12", 12},

        // Region bounds.
        {"count before /Pages in the same dictionary", kHead + "<< /Count 4 /Type /Pages >>", 4},
        {"catalog region ends at its >>, a later count is outside",
         kHead + "<< /Type /Catalog /Pages 2 0 R >>\n<< /Count 99 >>\n" + kThreePages, 3},
        {"count after a nested dictionary that follows /Pages is missed",
         kHead + "<< /Type /Pages /Resources << /Font 1 >> /Count 9 >>\n" + kThreePages, 3},
        {"count before a nested dictionary that precedes /Pages is missed",
         kHead + "<< /Count 9 /Resources << /Font 1 >> /Type /Pages >>\n" + kThreePages, 3},
        {"no << before and no >> after: the region is the whole buffer", kHead + "/Count 3 /Pages",
         3},
        {"a lone < or > bounds nothing", kHead + "< /Count 6 > /Pages < >", 6},

        // Page objects.
        {"/PageLabels, /PageMode, /PageLayout are not page objects",
         kHead + "/PageLabels /PageMode /PageLayout /Pagex /PageZ", 0},
        {"any non-letter after /Page makes a page object",
         kHead + "/Page>/Page/ /Page /Page\n/Page\r/Page1/Page[/Page" + Bytes("\x00") + "/Page" +
             Bytes("\x80") + "/Page\xFF",
         10},
        {"/Page written twice back to back is one page object", kHead + "/Page/Page>", 1},
        {"/Page ending the buffer is a page object", kHead + "/Type /Page", 1},

        // Header test.
        {"empty", "", 0},
        {"shorter than the header", "%PDF", 0},
        {"header alone", "%PDF-", 0},
        {"byte-order mark before the header", "\xEF\xBB\xBF%PDF-1.4\n" + kThreePages, 0},
        {"blank line before the header", "\n%PDF-1.4\n" + kThreePages, 0},
        {"PostScript header", "%!PS-Adobe-3.0\n%PDF-1.4\n" + kThreePages, 0},
        {"header in lower case", "%pdf-1.4\n" + kThreePages, 0},
        {"header without its dash", "%PDF1.4\n" + kThreePages, 0},
        {"header without a version", "%PDF-" + kThreePages, 3},
    };
}

TEST(CountPdfPagesInBuffer, FollowsTheCountingRules)
{
    for (const PdfCase& c : PdfCases())
    {
        // Names the case in a failure message, since the two checks below are the same statements
        // for each row.
        SCOPED_TRACE(c.name);
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(CountPdfPagesInBuffer(bytes.Data(), bytes.Size()), c.expected);
        // The count reads files through the block scanner, which must hold
        // to the same rules.
        ExpectTheScannerGives(FileKind::Pdf, c.bytes, c.expected);
    }
}

// The rules applied the slow, obvious way, with std::string::find instead of
// the search the counter uses and without its caches.
std::uint32_t CountPdfPagesByTheRules(const std::string& b)
{
    // compare() clips to the string's length, so an input shorter than five bytes simply compares
    // unequal and gives 0.
    if (b.compare(0, 5, "%PDF-") != 0)
        return 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Plain ASCII ranges keep the test independent of the locale and give a defined answer for
    // bytes of 0x80 and above, which count as non-letters whether char is signed or not.
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::uint32_t largest = 0;
    std::uint32_t objects = 0;
    // The search resumes 6 bytes on, past "/Page" and the byte that decided its kind. In
    // "/Page/Page>" the match at 0 consumes the second slash at 5, so the search from 6 finds
    // nothing more and the tally is 1.
    for (std::size_t m = b.find("/Page"); m != std::string::npos; m = b.find("/Page", m + 6))
    {
        // No letter can follow a "/Page" that ends the buffer, so it is a page object, and no
        // further match is possible.
        if (m + 5 == b.size())
        {
            ++objects;
            break;
        }
        // Only a lower-case "s" marks a page-tree node. Any other letter makes a longer name such
        // as "/PageLabels", which adds nothing; any non-letter makes a page object.
        if (b[m + 5] != 's')
        {
            objects += isLetter(b[m + 5]) ? 0 : 1;
            continue;
        }
        // The region starts at the nearest "<<" before the match, with no regard for nesting, or
        // at the buffer's start when there is none. Stopping at i = 1 keeps b[i - 1] inside the
        // buffer.
        std::size_t begin = 0;
        for (std::size_t i = m; i >= 1; --i)
        {
            if (b[i] == '<' && b[i - 1] == '<')
            {
                begin = i;
                break;
            }
        }
        // The region ends at the first ">>" after the match, again without matching pairs. In
        // "/Pages /Resources << /Font 1 >> /Count 9 >>" that is the inner ">>", so the 9 lies
        // outside and is missed.
        std::size_t end = b.size();
        for (std::size_t j = m; j + 1 < b.size(); ++j)
        {
            if (b[j] == '>' && b[j + 1] == '>')
            {
                end = j;
                break;
            }
        }
        // Cutting the region out first means a "/Count" has to lie wholly inside it. Only the
        // first one in the region is used.
        const std::size_t count = b.substr(begin, end - begin).find("/Count");
        if (count == std::string::npos)
            continue;
        // Starts behind the six characters of "/Count" and skips anything up to a digit, so the
        // "-" of "-3" is passed over and 3 is read. A "/" or ">" stops the skip, which keeps it
        // from taking a number out of the next key or from behind the dictionary.
        std::size_t k = begin + count + 6;
        while (k < b.size() && !isDigit(b[k]) && b[k] != '/' && b[k] != '>')
            ++k;
        // Stays 0 when no digit was reached, which leaves the maximum below unchanged.
        std::uint32_t value = 0;
        // Unsigned arithmetic wraps by definition: 4294967301 is 2^32 + 5 and yields 5. The
        // counter has to wrap the same way, because the random test below feeds it this very
        // number.
        for (; k < b.size() && isDigit(b[k]); ++k)
            value = value * 10u + static_cast<std::uint32_t>(b[k] - '0');
        largest = std::max(largest, value);
    }
    // A largest count of 0 means that no node gave a usable number, so the page objects decide.
    return largest > 0 ? largest : objects;
}

// The counter remembers where its last scans for "<<", ">>", "/Count" and the
// number stopped; on random soups of the tokens that matter it must still
// agree with the rules applied from scratch at every "/Pages".
TEST(CountPdfPagesInBuffer, AgreesWithTheRulesOnRandomTokenSoup)
{
    // Tokens are joined without separators, so they also form new ones: "<" and "<" make "<<",
    // "/Page" and "x" make a longer name, "7" and "12" make 712.
    const std::vector<std::string> tokens = {
        "<<", ">>", "<",  ">", "/Pages", "/Page", "/Page ", "/Count",    "/Count ",    "/Type", " ",
        "\n", "7",  "12", "0", "-",      "R",     "x",      "/PageMode", "4294967301", "%PDF-"};
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round)
    {
        // About one round in eight gets no header. Its result is then 0 unless the first token
        // drawn happens to be "%PDF-".
        std::string bytes = random() % 8 == 0 ? "" : "%PDF-1.7\n";
        const std::size_t count = random() % 60;
        for (std::size_t i = 0; i < count; ++i)
            bytes += tokens[random() % tokens.size()];
        const ExactBytes exact(bytes);
        // ASSERT ends the test at the first mismatch, so the log shows one failing input instead
        // of thousands.
        ASSERT_EQ(CountPdfPagesInBuffer(exact.Data(), exact.Size()), CountPdfPagesByTheRules(bytes))
            << "input: " << bytes;
    }
}

// The sample exported by LibreOffice Impress 7.4 from a ten-slide presentation
// and stored uncompressed by qpdf (scripts/make_test_data.sh). Worked out from
// the file's bytes with a short script applying the rules: two "/Pages"; the
// catalog's region holds no "/Count", the page-tree root's region holds
// "/Count 10"; ten "/Page" followed by a blank. pdfinfo reports 10 pages.
TEST(CountPdfPages, CountsTheLibreOfficeSample)
{
    const std::string bytes = ReadTestData("ten_pages.pdf");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(
        CountPdfPages(static_cast<std::uint32_t>(bytes.size()), TestDataPath("ten_pages.pdf")),
        10u);
}

using CountPdfPagesFile = PagesTempDir;

// The file wrapper reads the first `length` bytes of the file at the path,
// whatever the file holds beyond them, and fewer where it has fewer.
TEST_F(CountPdfPagesFile, CountsTheFirstLengthBytesOfTheFileAtThePath)
{
    const std::string three = kHead + kThreePages;
    const struct
    {
        const char* name;
        std::string bytes;
        // The length the caller claims, which may differ from the file's real size in either
        // direction. In the shrunk case "/Type /Page" is 11 bytes, so the claim is 4096 bytes too
        // long; the final "/Page" ends the delivered bytes and raises 3 to 4.
        std::uint64_t length;
        std::uint32_t pages;
    } cases[] = {
        {"the whole file", three, three.size(), 3},
        // The root's count lies beyond the length the caller measured.
        {"a file that grew after it was measured", three + "<< /Type /Pages /Count 12 >>\n",
         three.size(), 3},
        // The read stops early, which is no failure, and the bytes it
        // delivered are counted.
        {"a file that shrank after it was measured", three + "/Type /Page",
         three.size() + 11 + 4096, 4},
        {"an empty file", "", 0, 0},
        {"a length of 0", three, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountPdfPages(c.length, WriteFile("case.pdf", c.bytes)), c.pages);
    }
}

TEST_F(CountPdfPagesFile, GivesZeroForWhatIsNoFileToRead)
{
    // The length is deliberately not 0, because a length of 0 gives 0 pages even for a good file
    // and would prove nothing here.
    EXPECT_EQ(CountPdfPages(100, PathOf("missing.pdf")), 0u);
    EXPECT_EQ(CountPdfPages(100, wxString::FromUTF8(m_dir.string())), 0u);

#ifndef _WIN32
    // Opening a FIFO for reading would wait for a writer forever.
    ASSERT_EQ(mkfifo((m_dir / "fifo.pdf").c_str(), 0600), 0);
    EXPECT_EQ(CountPdfPages(100, PathOf("fifo.pdf")), 0u);
#endif
}
} // namespace

TEST(CountPdfPageObjectsInBuffer, CountsPageObjectsAndWhatObjectStreamsHold)
{
    const struct
    {
        const char* name;
        std::string bytes;
        // Page objects plus the objects that object streams may hold. A stream adds its /N,
        // limited to a quarter of its /Length rounded up: 39 bytes allow 10. With a /Filter the
        // length is first taken 4096 times, so 10 bytes allow 10240. Unlike "/Count" in the
        // estimate, an oversized /N saturates instead of wrapping.
        std::uint32_t objects;
    } cases[] = {
        {"no header", "<< /Type /Page >>", 0},
        {"page objects, not the tree's count",
         "%PDF-1.4 << /Type /Pages /Count 999 >> << /Type /Page >> << /Type /Page>>", 2},
        {"a name that only starts like a page", "%PDF-1.4 /PageLabels /Pages /Page", 1},
        {"an object stream says how many objects it holds",
         "%PDF-1.5 << /Type /Page >> 4 0 obj << /Type /ObjStm /N 12 /First 80 /Length 100 >> "
         "stream",
         13},
        {"/N before /Type, with a line break",
         "%PDF-1.5 4 0 obj\n<< /N\n7 /Type /ObjStm /Length 30 >>\nstream\n", 7},
        {"/N, then CRLF, then its value",
         "%PDF-1.5\r\n4 0 obj\r\n<< /Type /ObjStm /N\r\n7 /Length 30 >>\r\nstream\r\n", 7},
        {"/N 7, then CRLF", "%PDF-1.5 4 0 obj << /Type /ObjStm /N 7\r\n/Length 30 >> stream", 7},
        {"a /N past the dictionary's end is not its own",
         "%PDF-1.5 4 0 obj << /Type /ObjStm /Length 900 >> << /N 40 >> stream", 0},
        {"/N beyond 32 bits",
         "%PDF-1.5 4 0 obj << /Type /ObjStm /N 99999999999 /Length 99999999999 /Filter /Fl >> "
         "stream",
         UINT32_MAX},
        {"an object stream cut off before its data holds nothing",
         "%PDF-1.5 4 0 obj << /N 3 /Type /ObjStm", 0},
        {"a comment that reads like an object stream holds nothing",
         "%PDF-1.5 << /Type /Page >>\n% << /ObjStm /N 4294967295 >>\n", 1},
        {"a dictionary that is no stream holds nothing",
         "%PDF-1.5 4 0 obj << /Type /ObjStm /N 5 /Length 90 >> endobj", 0},
        {"an empty object stream holds nothing",
         "%PDF-1.5 4 0 obj << /Type /ObjStm /N 1000000 /First 0 /Length 0 >> stream\n\nendstream",
         0},
        {"an indirect /Length gives no room",
         "%PDF-1.5 4 0 obj << /Type /ObjStm /N 9 /Length 5 0 R >> stream", 0},
        {"no more objects than four bytes of data each",
         "%PDF-1.5 4 0 obj << /Type /ObjStm /N 1000000 /Length 39 >> stream", 10},
        {"filtered data holds no more than 4096 times its length in offsets",
         "%PDF-1.5 4 0 obj << /Type /ObjStm /N 1000000 /Length 10 /Filter /FlateDecode >> "
         "stream",
         10240},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(CountPdfPageObjectsInBuffer(bytes.Data(), bytes.Size()), c.objects);
    }
}

// Read a stretch at a time, the count must be the whole buffer's wherever
// the stretches meet: random files dense in "/Page", "/Page/Page" runs and
// object streams, with stretches small enough that every boundary falls
// somewhere interesting, and cut short of their length.
TEST_F(CountPdfPagesFile, PageObjectsReadInStretchesMatchTheWholeBuffer)
{
    // The numbers are chosen so that the limit sometimes bites: an unfiltered "/Length 40" allows
    // 10 objects, which cuts an /N of 12 but not an /N of 3.
    const char* const pieces[] = {
        "/Page",     "/Page/Page",    "/Pages", " ",           "<<",          ">>",
        "/N 3 ",     "/Type /ObjStm", "/PageX", "\n",          "x",           "/N\r\n12",
        "/Count 9 ", "4 0 obj",       "stream", "/Length 40 ", "/Filter /Fl "};
    // The short reads further down draw from this generator too, so a change in how many reads the
    // estimate makes also changes the files of later rounds.
    std::mt19937 random(2026);
    for (int round = 0; round < 60; ++round)
    {
        std::string bytes = "%PDF-1.5 ";
        const int count = 20 + static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % (sizeof pieces / sizeof *pieces)];
        const wxString path = WriteFile("stretches.pdf", bytes);
        // One open file serves all lengths and steps of a round, so each count has to start from
        // the file's beginning, wherever the previous one stopped.
        ReadOnlyFile file;
        std::string reason;
        ASSERT_TRUE(file.Open(path, reason)) << reason;
        // The whole file, a cut that may split a token, and a claim 100 bytes past the end.
        for (std::size_t length : {bytes.size(), bytes.size() / 2, bytes.size() + 100})
        {
            const std::size_t held = std::min(length, bytes.size());
            const ExactBytes whole(bytes.substr(0, held));
            const std::uint32_t expected = CountPdfPageObjectsInBuffer(whole.Data(), whole.Size());
            // Steps of 5, 6 and 7 lie around "/Page" and the byte that decides its kind. The
            // largest exceeds any file built here, so it takes everything in one stretch.
            for (std::size_t step : {1u, 2u, 5u, 6u, 7u, 64u, 300u, 1u << 20})
            {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << ", length " << length << ", step " << step);
                EXPECT_EQ(CountPdfPageObjects(file, static_cast<std::uint32_t>(length), step),
                          expected);
                // The estimate held to the page objects, in reads that may
                // come short.
                std::size_t at = 0;
                ReadBlock block(step);
                const HeldPdfEstimate held = EstimatePdfPagesHeld(
                    static_cast<std::uint32_t>(length),
                    [&](unsigned char* into, std::size_t size, int&) -> std::int64_t
                    {
                        // Delivers between 1 and 2 * step bytes, never more than asked for or
                        // left, and 0 at the end of the data. It knows nothing of the length, so
                        // stopping there is up to the estimate.
                        const std::size_t n =
                            std::min({size, bytes.size() - at,
                                      static_cast<std::size_t>(1 + random() % (2 * step))});
                        std::memcpy(into, bytes.data() + at, n);
                        at += n;
                        return static_cast<std::int64_t>(n);
                    },
                    file, block);
                const std::uint32_t estimate = CountPdfPagesInBuffer(whole.Data(), whole.Size());
                EXPECT_EQ(held.error, 0);
                EXPECT_EQ(held.pages, std::min(estimate, expected));
                // Capped means strictly reduced: an estimate of 9 over 4 page objects gives 4 and
                // capped, while equal tallies are not capped.
                EXPECT_EQ(held.capped, estimate > expected);
            }
        }
    }

    // A read that fails gives its error and no pages.
    const wxString path = WriteFile("failing.pdf", "%PDF-1.4 /Type /Pages /Count 9 /Page");
    ReadOnlyFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    int reads = 0;
    ReadBlock block(64);
    const HeldPdfEstimate failed = EstimatePdfPagesHeld(
        1000,
        [&reads](unsigned char* into, std::size_t size, int& error) -> std::int64_t
        {
            const std::string pages = "%PDF-1.4 /Page /Page ";
            // The size check protects the copy. Were the first request too small, the read would
            // fail at once and the expected two reads would not come about.
            if (reads++ == 0 && size >= pages.size())
            {
                std::memcpy(into, pages.data(), pages.size());
                return static_cast<std::int64_t>(pages.size());
            }
            error = EIO;
            return -1;
        },
        file, block);
    // The claimed 1000 bytes force a second read after the 21 delivered, and its error must end
    // the reading without another try.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(failed.error, EIO);
    // The two page objects already delivered must not leak out as a partial result.
    EXPECT_EQ(failed.pages, 0u);
    EXPECT_FALSE(failed.capped);
}
