// The blocked estimate against the whole-buffer one: the same figure on every
// input, whatever the block size and wherever a read stops short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_view.h"
#include "files/read_only_file.h"
#include "pages/page_estimate.h"
#include "pdf/pdf_page_counter.h"
#include "ppt/ppt_slide_counter.h"
#include "scan/find_bytes.h"
#include "tests/test_pages_util.h"

namespace
{
std::uint32_t WholeBuffer(FileKind kind, const std::string& bytes)
{
    const ExactBytes exact(bytes);
    return kind == FileKind::Pdf ? CountPdfPagesInBuffer(exact.Data(), exact.Size())
                                 : CountPptSlidesInBuffer(exact.Data(), exact.Size());
}

// Reads `bytes` from memory, each read delivering at most `step` bytes (0:
// as many as asked) and, from `failAt` on, failing.
PageEstimate Blocked(FileKind kind, const std::string& bytes, std::size_t blockSize,
                     std::size_t step = 0, std::uint32_t length = UINT32_MAX,
                     std::size_t failAt = SIZE_MAX)
{
    std::size_t offset = 0;
    const ReadFn read = [&](unsigned char* into, std::size_t size, int& error) -> std::int64_t
    {
        if (offset >= failAt)
        {
            error = 5;
            return -1;
        }
        std::size_t n = std::min(size, bytes.size() - offset);
        if (step != 0)
            n = std::min(n, step);
        std::memcpy(into, bytes.data() + offset, n);
        offset += n;
        return static_cast<std::int64_t>(n);
    };
    ReadBlock block(blockSize);
    const std::uint32_t wanted =
        length == UINT32_MAX ? static_cast<std::uint32_t>(bytes.size()) : length;
    return EstimatePagesFrom(kind, wanted, read, block);
}

// Every block size from 1 to `largest`, so that every pattern of `bytes`
// meets a block boundary at each of its offsets, and a few reads cut short.
void ExpectSameEverywhere(FileKind kind, const std::string& bytes, std::size_t largest)
{
    const std::uint32_t expected = WholeBuffer(kind, bytes);
    for (std::size_t blockSize = 1; blockSize <= largest; ++blockSize)
    {
        const PageEstimate got = Blocked(kind, bytes, blockSize);
        ASSERT_EQ(got.error, 0);
        ASSERT_EQ(got.pages, expected) << "block size " << blockSize << " of " << bytes.size();
    }
    for (std::size_t step : {1u, 3u, 7u})
        ASSERT_EQ(Blocked(kind, bytes, 64, step).pages, expected) << "reads of " << step;
}

std::string RandomPdf(std::mt19937& random)
{
    static const std::vector<std::string> kTokens = {
        "/Page", "/Pages", "/Count",  "<<", ">>",      "<",       ">",          " ",
        "/",     "s",      "a",       "0",  "7",       "12",      "4294967301", "\n",
        "/Type", "/Kids",  "[1 0 R]", "-",  "/Countx", "/Pagesx", "/PageZ"};
    std::string text = random() % 8 == 0 ? "%PDF" : "%PDF-1.4\n";
    const std::size_t tokens = random() % 60;
    for (std::size_t i = 0; i < tokens; ++i)
    {
        if (random() % 10 == 0)
            text += static_cast<char>(random() % 256);
        else
            text += kTokens[random() % kTokens.size()];
    }
    return text;
}

std::string RandomPpt(std::mt19937& random)
{
    const std::string document = Bytes("\x01\x00\xE9\x03\x28\x00\x00\x00");
    const std::string persist = Bytes("\x00\x00\xF3\x03\x14\x00\x00\x00");
    std::string bytes;
    const std::size_t parts = random() % 30;
    for (std::size_t i = 0; i < parts; ++i)
    {
        switch (random() % 6)
        {
        case 0:
            bytes += document;
            break;
        case 1:
        case 2:
            bytes += persist;
            break;
        case 3:
            // A flag byte, or a small slide identifier (some negative).
            bytes += static_cast<char>(random() % 2 == 0 ? 0x04 : random() % 8);
            break;
        case 4:
            bytes += std::string(random() % 12, '\0');
            break;
        default:
            bytes += static_cast<char>(random() % 256);
            break;
        }
    }
    return bytes;
}

struct EstimateCase
{
    const char* name;
    FileKind kind;
    std::string bytes;
};

std::vector<EstimateCase> Cases()
{
    const std::string persist = Bytes("\x00\x00\xF3\x03\x14\x00\x00\x00");
    const std::string document = Bytes("\x01\x00\xE9\x03\x28\x00\x00\x00");
    const std::string body = Bytes("\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00");
    return {
        {"empty", FileKind::Pdf, ""},
        {"header only", FileKind::Pdf, "%PDF-"},
        {"header cut", FileKind::Pdf, "%PDF"},
        {"page at the end", FileKind::Pdf, "%PDF-/Page"},
        {"page then page", FileKind::Pdf, "%PDF-/Page/Page/Page x"},
        {"count before the name", FileKind::Pdf, "%PDF-<< /Count 9 /Type /Pages >> /Page "},
        {"count after the name", FileKind::Pdf, "%PDF-<< /Type /Pages /Count 31 >>"},
        {"count after the node's end", FileKind::Pdf, "%PDF-<< /Pages >> /Count 31 /Page "},
        {"count number at the end", FileKind::Pdf, "%PDF-<< /Pages /Count 4294967301"},
        {"two waiting names", FileKind::Pdf, "%PDF-<< /Pages << /Pages /Count 3 >> /Page "},
        {"a node's count read far away", FileKind::Pdf,
         "%PDF-<< /Count " + std::string(300, ' ') + "17 /Pages >>"},
        {"no open: region from the start", FileKind::Pdf, "%PDF- /Count 6 /Pages"},
        {"open open open", FileKind::Pdf, "%PDF-<<</Count 2<</Pages/Count 5>>"},
        {"no document atom", FileKind::Ppt, persist + body + "\x01\x00\x00\x00"},
        {"slides", FileKind::Ppt,
         document + persist + body + Bytes("\x01\x00\x00\x00\x00\x00\x00\x00") + persist + body +
             Bytes("\x02\x00\x00\x00\x00\x00\x00\x00")},
        {"slide id cut off", FileKind::Ppt, document + persist + body + Bytes("\x01\x00")},
        {"record cut off after its id", FileKind::Ppt,
         document + persist + body + Bytes("\x01\x00\x00\x00\x00")},
    };
}
} // namespace

TEST(PageEstimate, CasesAtEveryBlockBoundary)
{
    for (const EstimateCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        ExpectSameEverywhere(c.kind, c.bytes, c.bytes.size() + 2);
    }
}

TEST(PageEstimate, RandomPdfsAtEveryBlockBoundary)
{
    std::mt19937 random(20240615);
    for (int i = 0; i < 600; ++i)
    {
        const std::string bytes = RandomPdf(random);
        SCOPED_TRACE(testing::PrintToString(bytes));
        ExpectSameEverywhere(FileKind::Pdf, bytes, std::min<std::size_t>(bytes.size() + 1, 48));
    }
}

// PDFs as large ones are made: a few dictionaries, and between them stream
// data of random bytes (which is what compressed data looks like), that now
// and then holds a mark too, since the rules count those as well. Every
// search width of this machine gives the whole-buffer figure at block sizes
// around the 64-byte groups of the wide searches and the eight groups the
// widest tests at once.
TEST(PageEstimate, PdfsOfRandomStreamDataAtEveryWidth)
{
    static const std::vector<std::string> kMarks = {
        "/Page ", "/Pages", "/Count 12", "/Count 4000000000", "<<", ">>", "/Pagesx", "/C"};
    std::mt19937 random(2026);
    for (int i = 0; i < 60; ++i)
    {
        std::string bytes = "%PDF-1.7\n";
        const std::size_t objects = 1 + random() % 12;
        for (std::size_t o = 0; o < objects; ++o)
        {
            bytes += random() % 3 == 0 ? "<< /Type /Pages /Kids [3 0 R] /Count 7 >>\n"
                                       : "<< /Type /Page /Parent 2 0 R /Length 900 >>\nstream\n";
            std::string data(random() % 3000, '\0');
            for (char& c : data)
                c = static_cast<char>(random() % 256);
            for (std::size_t m = random() % 3; m > 0 && !data.empty(); --m)
            {
                const std::string& mark = kMarks[random() % kMarks.size()];
                data.replace(random() % data.size(), 0, mark);
            }
            bytes += data + "\nendstream\n";
        }
        const std::uint32_t expected = WholeBuffer(FileKind::Pdf, bytes);
        for (const SearchWidth width : {SearchWidth::Bytes, SearchWidth::Sse2, SearchWidth::Avx2,
                                        SearchWidth::Avx512, SearchWidth::Avx512Vbmi})
        {
            if (width > CurrentSearchWidth())
                continue;
            // Caps the width for this round, and lifts the cap however it ends.
            struct Limit
            {
                explicit Limit(SearchWidth widest) { LimitSearchWidth(widest); }
                ~Limit() { LimitSearchWidth(SearchWidth::Avx512Vbmi); }
            } limit(width);
            for (std::size_t blockSize : {63u, 64u, 65u, 129u, 511u, 512u, 513u, 4096u, 65536u})
                ASSERT_EQ(Blocked(FileKind::Pdf, bytes, blockSize).pages, expected)
                    << "file " << i << ", width " << static_cast<int>(width) << ", block "
                    << blockSize;
        }
    }
}

TEST(PageEstimate, RandomPresentationsAtEveryBlockBoundary)
{
    std::mt19937 random(1997);
    for (int i = 0; i < 600; ++i)
    {
        const std::string bytes = RandomPpt(random);
        SCOPED_TRACE(testing::PrintToString(bytes));
        ExpectSameEverywhere(FileKind::Ppt, bytes, std::min<std::size_t>(bytes.size() + 1, 48));
    }
}

TEST(PageEstimate, SampleFilesAtManyBlockSizes)
{
    const struct
    {
        const char* name;
        FileKind kind;
    } samples[] = {
        {"ten_pages.pdf", FileKind::Pdf},        {"five_slides.ppt", FileKind::Ppt},
        {"exact/deep_tree.pdf", FileKind::Pdf},  {"exact/incremental.pdf", FileKind::Pdf},
        {"exact/lo.pdf", FileKind::Pdf},         {"exact/hidden_notes.ppt", FileKind::Ppt},
        {"exact/second_edit.ppt", FileKind::Ppt}};
    for (const auto& sample : samples)
    {
        SCOPED_TRACE(sample.name);
        const std::string bytes = ReadTestData(sample.name);
        const std::uint32_t expected = WholeBuffer(sample.kind, bytes);
        for (std::size_t blockSize : {1u, 2u, 5u, 6u, 7u, 8u, 13u, 27u, 28u, 29u, 64u, 4096u})
            ASSERT_EQ(Blocked(sample.kind, bytes, blockSize).pages, expected) << blockSize;
        // A real sample that the rules count as something.
        EXPECT_GT(expected, 0u);
    }
}

TEST(PageEstimate, ReadsOnlyTheGivenLengthAndStopsAtAShortFile)
{
    const std::string bytes = "%PDF-/Page /Page /Page ";
    // The first 12 bytes hold one page object and the start of another.
    EXPECT_EQ(Blocked(FileKind::Pdf, bytes, 4, 0, 12).pages,
              WholeBuffer(FileKind::Pdf, bytes.substr(0, 12)));
    // A length beyond the file's end: the file ends the scan.
    EXPECT_EQ(Blocked(FileKind::Pdf, bytes, 4, 0, 1000).pages, 3u);
}

// The reads tell whether the file ended exactly at the length asked for:
// the one that can reach it asks for a byte more, which a file of that
// length does not have, however many reads came before it and however short
// they came.
TEST(PageEstimate, TheReadsTellWhetherTheFileEndsAtTheLength)
{
    const std::string bytes = "%PDF-/Page /Page /Page ";
    const struct
    {
        const char* name;
        std::size_t held; // bytes the file has
        std::uint32_t length;
        std::size_t block;
        std::size_t step;
        bool endAtLength;
    } cases[] = {
        {"one read", 23, 23, 64, 0, true},
        {"several reads", 23, 23, 4, 0, true},
        {"a whole number of reads", 24, 24, 4, 0, true},
        {"reads that come short", 23, 23, 8, 3, true},
        {"empty", 0, 0, 4, 0, true},
        {"longer than the length", 23, 12, 4, 0, false},
        {"a byte longer", 24, 23, 64, 0, false},
        {"a byte longer, a whole number of reads", 25, 24, 4, 0, false},
        {"shorter than the length", 12, 23, 4, 0, false},
        {"empty, and a length asked for", 0, 4, 4, 0, false},
        {"something where nothing was", 4, 0, 4, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = (bytes + "/Page ").substr(0, c.held);
        const PageEstimate got = Blocked(FileKind::Pdf, file, c.block, c.step, c.length);
        EXPECT_EQ(got.error, 0);
        EXPECT_EQ(got.endAtLength, c.endAtLength);
        EXPECT_EQ(got.pages, WholeBuffer(FileKind::Pdf, file.substr(0, c.length)));
    }
    // A read that fails says nothing of the end.
    const PageEstimate failed = Blocked(FileKind::Pdf, bytes, 4, 0, UINT32_MAX, 20);
    EXPECT_EQ(failed.error, 5);
    EXPECT_FALSE(failed.endAtLength);
}

TEST(PageEstimate, AReadErrorGivesNoPagesAndTheError)
{
    const std::string bytes = "%PDF-/Page /Page /Page ";
    const PageEstimate got = Blocked(FileKind::Pdf, bytes, 4, 0, UINT32_MAX, 8);
    EXPECT_EQ(got.error, 5);
    EXPECT_EQ(got.pages, 0u);
}

// The system copies a read fastest into memory that starts a cache line:
// every read of a scan, of either kind and whatever the block size, is
// asked into one, and the block holds all it says it does.
TEST(PageEstimate, ReadsGoIntoMemoryThatStartsACacheLine)
{
    for (const FileKind kind : {FileKind::Pdf, FileKind::Ppt})
    {
        for (std::size_t blockSize :
             {std::size_t{1}, std::size_t{100}, std::size_t{4096}, ReadBlock::kDefaultSize})
        {
            ReadBlock block(blockSize);
            unsigned char* const data = block.Data();
            ASSERT_NE(data, nullptr);
            std::memset(data, '/', ReadBlock::kKeepRoom + blockSize);
            int reads = 0;
            const std::string bytes = std::string(kind == FileKind::Pdf ? "%PDF-" : "") +
                                      std::string(3 * blockSize + 7, ' ');
            std::size_t offset = 0;
            const PageEstimate got = EstimatePagesFrom(
                kind, bytes.size(),
                [&](unsigned char* into, std::size_t size, int&) -> std::int64_t
                {
                    ++reads;
                    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(into) % ReadBlock::kLineSize, 0u)
                        << "read " << reads << " of blocks of " << blockSize;
                    const std::size_t n = std::min(size, bytes.size() - offset);
                    std::memcpy(into, bytes.data() + offset, n);
                    offset += n;
                    return static_cast<std::int64_t>(n);
                },
                block);
            EXPECT_EQ(got.error, 0);
            EXPECT_GE(reads, 3);
        }
    }
}

TEST(PageEstimate, OtherFilesAreNotRead)
{
    ReadBlock block(16);
    bool called = false;
    const PageEstimate got = EstimatePagesFrom(
        FileKind::Other, 10,
        [&](unsigned char*, std::size_t, int&) -> std::int64_t
        {
            called = true;
            return 0;
        },
        block);
    EXPECT_FALSE(called);
    EXPECT_EQ(got.pages, 0u);
}

namespace
{
class PageEstimateViews : public PagesTempDir
{
protected:
    PageEstimate OfFile(FileKind kind, const std::string& bytes, std::uint32_t length,
                        std::size_t viewSize)
    {
        const wxString path = WriteFile("views.bin", bytes);
        ReadOnlyFile file;
        std::string reason;
        EXPECT_TRUE(file.Open(path, reason)) << reason;
        ReadBlock block(4096);
        return EstimatePagesOf(kind, file.Descriptor(), length, block, viewSize);
    }

    // Random documents run together into one of `size` bytes or more.
    static std::string LongRandom(FileKind kind, std::mt19937& random, std::size_t size)
    {
        std::string bytes;
        while (bytes.size() < size)
            bytes += kind == FileKind::Pdf ? RandomPdf(random) : RandomPpt(random);
        return bytes;
    }
};
} // namespace

// Views meet the patterns at page boundaries other than the blocks'; with
// the smallest views a 40 KB file crosses several.
TEST_F(PageEstimateViews, LargeFilesThroughViewsGiveTheWholeBufferFigure)
{
    std::mt19937 random(515);
    for (int i = 0; i < 40; ++i)
    {
        const FileKind kind = i % 2 == 0 ? FileKind::Pdf : FileKind::Ppt;
        const std::string bytes = LongRandom(kind, random, 40000);
        const std::uint32_t expected = WholeBuffer(kind, bytes);
        for (std::size_t viewSize : {std::size_t{1}, std::size_t{12288}, std::size_t{20000}})
        {
            const PageEstimate got =
                OfFile(kind, bytes, static_cast<std::uint32_t>(bytes.size()), viewSize);
            ASSERT_EQ(got.error, 0);
            ASSERT_EQ(got.pages, expected) << "file " << i << ", views of " << viewSize;
            EXPECT_EQ(got.viewed, FileView::Available());
        }
    }
}

TEST_F(PageEstimateViews, ShortFilesAreReadAndLengthsPastTheEndStopAtIt)
{
    std::mt19937 random(77);
    const std::string bytes = LongRandom(FileKind::Pdf, random, 30000);
    const std::uint32_t expected = WholeBuffer(FileKind::Pdf, bytes);

    const PageEstimate shorter = OfFile(FileKind::Pdf, bytes, 30000, std::size_t{1} << 20);
    EXPECT_FALSE(shorter.viewed);
    EXPECT_EQ(shorter.pages, WholeBuffer(FileKind::Pdf, bytes.substr(0, 30000)));

    // A length the file does not have (an unknown one is asked as 2^32 - 1).
    const PageEstimate beyond = OfFile(FileKind::Pdf, bytes, UINT32_MAX, 8192);
    EXPECT_EQ(beyond.error, 0);
    EXPECT_EQ(beyond.pages, expected);
}

namespace
{
// A PDF scanner that has the file cut to `s_cutTo` bytes under it as it is
// handed window `s_cutAt` (counted from 1), before it scans that window or
// after, as a file rewritten while the count reads it would be. The
// settings outlive the scanner, which a failed scan through views replaces
// with a new one.
struct ShrinkingScanner
{
    static constexpr std::size_t kMaxKeep = PdfPageScanner::kMaxKeep;
    static inline std::filesystem::path s_path;
    static inline std::uintmax_t s_cutTo = 0;
    static inline int s_cutAt = 0;
    static inline bool s_cutBefore = false;
    static inline int s_windows = 0;

    void Scan(const unsigned char* data, std::uint64_t start, std::size_t size, bool last)
    {
        const bool cut = ++s_windows == s_cutAt;
        if (cut && s_cutBefore)
            std::filesystem::resize_file(s_path, s_cutTo);
        inner.Scan(data, start, size, last);
        if (cut && !s_cutBefore)
            std::filesystem::resize_file(s_path, s_cutTo);
    }
    std::uint64_t KeepFrom() const { return inner.KeepFrom(); }
    bool Finished() const { return inner.Finished(); }

    PdfPageScanner inner;
};

// A PDF scanner that notes, at each window, how many bytes of the file
// `s_path` the process has mapped (Linux's /proc/self/maps lists them).
struct MapWatchingScanner
{
    static constexpr std::size_t kMaxKeep = PdfPageScanner::kMaxKeep;
    static inline std::string s_path;
    static inline std::uint64_t s_mostMapped = 0;
    static inline int s_windows = 0;

    static std::uint64_t MappedBytes()
    {
        std::ifstream maps("/proc/self/maps");
        std::uint64_t mapped = 0;
        for (std::string line; std::getline(maps, line);)
        {
            if (line.size() < s_path.size() ||
                line.compare(line.size() - s_path.size(), s_path.size(), s_path) != 0)
                continue;
            std::istringstream fields(line);
            std::uint64_t begin = 0;
            std::uint64_t end = 0;
            char dash = 0;
            fields >> std::hex >> begin >> dash >> end;
            mapped += end - begin;
        }
        return mapped;
    }

    void Scan(const unsigned char* data, std::uint64_t start, std::size_t size, bool last)
    {
        ++s_windows;
        s_mostMapped = std::max(s_mostMapped, MappedBytes());
        inner.Scan(data, start, size, last);
    }
    std::uint64_t KeepFrom() const { return inner.KeepFrom(); }
    bool Finished() const { return inner.Finished(); }

    PdfPageScanner inner;
};
} // namespace

// A file cut short while it is scanned through views, between two views or
// under the one being scanned, is read again from its start: the figures are
// those of a plain read of what the file holds by then, nothing of what the
// views saw added to them.
TEST_F(PageEstimateViews, AViewThatFailsMidFileGivesTheFiguresOfAPlainRead)
{
#ifdef _WIN32
    GTEST_SKIP() << "a file mapped into a view cannot be cut short on Windows";
#else
    if (!FileView::Available())
        GTEST_SKIP() << "no views on this platform";
    const std::size_t page = FileView::Alignment();
    std::string bytes = "%PDF-1.4\n";
    while (bytes.size() < 12 * page)
        bytes += "1 0 obj << /Type /Page >> endobj\n";
    // Views of four pages: the first ends at page 4, the second starts at
    // page 3 (the scanner keeps a few bytes).
    const struct
    {
        const char* name;
        int window;
        bool before;
        std::size_t pages; // the length cut to
    } cases[] = {
        {"cut to less than the first view held, between views", 1, false, 2},
        {"cut under the second view, which then cannot be read", 2, true, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::uint32_t plain = WholeBuffer(FileKind::Pdf, bytes.substr(0, c.pages * page));
        ASSERT_GT(plain, 0u);
        const wxString path = WriteFile("shrinking.pdf", bytes);
        ShrinkingScanner::s_path = m_dir / "shrinking.pdf";
        ShrinkingScanner::s_cutTo = c.pages * page;
        ShrinkingScanner::s_cutAt = c.window;
        ShrinkingScanner::s_cutBefore = c.before;
        ShrinkingScanner::s_windows = 0;
        ReadOnlyFile file;
        std::string reason;
        ASSERT_TRUE(file.Open(path, reason)) << reason;
        ShrinkingScanner scanner;
        ReadBlock block(4096);
        const PageEstimate got =
            ScanFile(scanner, file.Descriptor(), bytes.size(), ReadingFrom(file), block, 4 * page);
        EXPECT_EQ(got.error, 0);
        EXPECT_FALSE(got.viewed);
        EXPECT_EQ(scanner.inner.Pages(), plain);
    }
#endif
}

// However long the file, the views taken of it are let go as the scan moves
// on: no more than about one is mapped at a time, and none once it is done.
TEST_F(PageEstimateViews, AScanHoldsNoMoreThanAViewOfALargeFile)
{
#ifndef __linux__
    GTEST_SKIP() << "the views mapped are read from /proc/self/maps";
#else
    if (!FileView::Available())
        GTEST_SKIP() << "no views on this platform";
    // 64 MiB, all but the header a hole in the file: nothing is written.
    const wxString path = WriteFile("large.pdf", "%PDF-1.4\n");
    const std::filesystem::path file = m_dir / "large.pdf";
    std::filesystem::resize_file(file, std::uintmax_t{64} << 20);
    MapWatchingScanner::s_path = std::filesystem::canonical(file).string();
    MapWatchingScanner::s_mostMapped = 0;
    MapWatchingScanner::s_windows = 0;
    ReadOnlyFile opened;
    std::string reason;
    ASSERT_TRUE(opened.Open(path, reason)) << reason;
    constexpr std::size_t kView = std::size_t{1} << 20;
    MapWatchingScanner scanner;
    ReadBlock block(4096);
    const PageEstimate got = ScanFile(scanner, opened.Descriptor(), std::uint64_t{64} << 20,
                                      ReadingFrom(opened), block, kView);
    EXPECT_EQ(got.error, 0);
    EXPECT_TRUE(got.viewed);
    EXPECT_GE(MapWatchingScanner::s_windows, 64);
    EXPECT_GT(MapWatchingScanner::s_mostMapped, 0u); // the watch sees a view
    EXPECT_LE(MapWatchingScanner::s_mostMapped, kView + FileView::Alignment());
    EXPECT_EQ(MapWatchingScanner::MappedBytes(), 0u);
#endif
}
