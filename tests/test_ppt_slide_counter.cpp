#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

#include "ppt/ppt_slide_counter.h"
#include "tests/scanner_paths.h"
#include "tests/test_pages_util.h"

namespace
{
// Record headers as they stand in a presentation's bytes.
const std::string kDocumentAtomHeader = Bytes("\x01\x00\xE9\x03\x28\x00\x00\x00");
const std::string kSlidePersistHeader = Bytes("\x00\x00\xF3\x03\x14\x00\x00\x00");

constexpr unsigned char kFlagSet = 0x04;

std::string LittleEndian32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// A DocumentAtom: its header and a 40-byte body that holds nothing we look at.
std::string DocumentAtom()
{
    return kDocumentAtomHeader + std::string(40, '\x11');
}

// A 28-byte SlidePersistAtom: header, persistIdRef, flags word, cTexts,
// slideId, reserved.
std::string SlidePersist(std::uint32_t slideId, unsigned char flags = kFlagSet)
{
    return kSlidePersistHeader + LittleEndian32(0x2A) + LittleEndian32(flags) + LittleEndian32(3) +
           LittleEndian32(slideId) + LittleEndian32(0);
}

struct PptCase
{
    const char* name;
    std::string bytes;
    std::uint32_t expected;
};

std::vector<PptCase> PptCases()
{
    const std::string doc = DocumentAtom();
    return {
        {"empty", "", 0},
        {"shorter than a header", kDocumentAtomHeader.substr(0, 7), 0},
        {"no DocumentAtom", SlidePersist(256) + SlidePersist(257), 0},
        {"records before the DocumentAtom are ignored",
         SlidePersist(1) + SlidePersist(2) + doc + SlidePersist(3), 1},
        {"one slide per record",
         "junk" + doc + SlidePersist(256) + "xx" + SlidePersist(257) + SlidePersist(258), 3},
        {"a record overlapping the DocumentAtom's header is seen",
         kDocumentAtomHeader.substr(0, 6) + SlidePersist(9), 1},
        {"flag bit 0x04 alone decides",
         doc + SlidePersist(5, 0x00) + SlidePersist(6, 0xFB) + SlidePersist(7, 0x04), 1},
        {"duplicate identifiers count once",
         doc + SlidePersist(3) + SlidePersist(3) + SlidePersist(1) + SlidePersist(3), 2},
        {"negative identifiers dropped, 0 and the largest kept",
         doc + SlidePersist(0x80000000u) + SlidePersist(0xFFFFFFFFu) + SlidePersist(0) +
             SlidePersist(0x7FFFFFFFu),
         2},
        // The first record's last byte starts a second, complete record.
        {"a header starting 27 bytes after the previous one is not seen",
         doc + SlidePersist(1).substr(0, 27) + SlidePersist(2), 1},
        {"records after a second DocumentAtom count like any other",
         doc + SlidePersist(1) + doc + SlidePersist(2), 2},

        // Records at the end of the buffer.
        {"record ending exactly at the buffer end", doc + SlidePersist(1), 1},
        {"record cut right after its identifier", doc + SlidePersist(1).substr(0, 24), 1},
        {"record cut inside its identifier is passed over", doc + SlidePersist(1).substr(0, 23), 0},
        {"record cut before its flags is passed over", doc + SlidePersist(1).substr(0, 12), 0},
        {"header alone at the end is passed over", doc + kSlidePersistHeader, 0},
        {"a cut record after counted ones", doc + SlidePersist(1) + SlidePersist(2).substr(0, 20),
         1},
    };
}

TEST(CountPptSlidesInBuffer, FollowsTheCountingRules)
{
    for (const PptCase& c : PptCases())
    {
        SCOPED_TRACE(c.name);
        const ExactBytes bytes(c.bytes);
        EXPECT_EQ(CountPptSlidesInBuffer(bytes.Data(), bytes.Size()), c.expected);
        // The count reads files through the block scanner, which must hold
        // to the same rules.
        ExpectTheScannerGives(FileKind::Ppt, c.bytes, c.expected);
    }
}

// The sample saved by LibreOffice Impress 7.4 from a five-slide presentation
// (scripts/make_test_data.sh). Worked out from the file's bytes with a short
// script applying the rules: one DocumentAtom header, at offset 2568; after
// it, eleven SlidePersistAtom records: one at 3420 with the flag clear and
// identifier 0x80000000, then two runs of five with the flag set and the
// identifiers 256 to 260 each. Five distinct identifiers: 5 slides.
TEST(CountPptSlides, CountsTheLibreOfficeSample)
{
    const std::string bytes = ReadTestData("five_slides.ppt");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(
        CountPptSlides(static_cast<std::uint32_t>(bytes.size()), TestDataPath("five_slides.ppt")),
        5u);
}

using CountPptSlidesFile = PagesTempDir;

// The file wrapper reads the first `length` bytes of the file at the path,
// whatever the file holds beyond them, and fewer where it has fewer.
TEST_F(CountPptSlidesFile, CountsTheFirstLengthBytesOfTheFileAtThePath)
{
    const std::string two = DocumentAtom() + SlidePersist(1) + SlidePersist(2);
    const struct
    {
        const char* name;
        std::string bytes;
        std::uint64_t length;
        std::uint32_t slides;
    } cases[] = {
        {"the whole file", two + SlidePersist(3), two.size() + 28, 3},
        {"a file that grew after it was measured", two + SlidePersist(3), two.size(), 2},
        // The file ends inside a flagged record's identifier. Had the
        // counter scanned its whole block, it would take the identifier
        // from bytes the read never set.
        {"a file that shrank after it was measured", two + SlidePersist(3).substr(0, 20),
         two.size() + 20 + 4096, 2},
        {"an empty file", "", 0, 0},
        {"a length of 0", two, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountPptSlides(c.length, WriteFile("case.ppt", c.bytes)), c.slides);
    }
}

TEST_F(CountPptSlidesFile, GivesZeroForWhatIsNoFileToRead)
{
    EXPECT_EQ(CountPptSlides(100, PathOf("missing.ppt")), 0u);
    EXPECT_EQ(CountPptSlides(100, wxString::FromUTF8(m_dir.string())), 0u);

#ifndef _WIN32
    // Opening a FIFO for reading would wait for a writer forever.
    ASSERT_EQ(mkfifo((m_dir / "fifo.ppt").c_str(), 0600), 0);
    EXPECT_EQ(CountPptSlides(100, PathOf("fifo.ppt")), 0u);
#endif
}
} // namespace
