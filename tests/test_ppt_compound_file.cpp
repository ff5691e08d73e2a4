// Decks as whole compound files through the exact reader: the hostile decks,
// and containers whose own structure is at fault, which every platform's
// build must read, or refuse with the same reason, alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ppt/ppt_exact_counter.h"
#include "tests/hostile_files.h"
#include "tests/test_pages_util.h"

namespace
{
// Builds presentation files in memory, many by overwriting a few bytes of one sound two-slide
// deck, and checks what CountPptSlidesExact() answers for each. DeckCases() makes the table:
// EntryOf() finds a stream's directory entry by name, and With32() and With16() return patched
// copies, so the sound deck stays intact as the base for the next case. The test writes each deck
// to disk, counts it and compares exactness, slide count and reason. The patches rest on the
// builder's layout: 512-byte sectors, the allocation table right after the header, then the
// directory, then the short-sector table.
const char* const kNotPpt = "not a PowerPoint 97-2003 file";
// Expected where the container contradicts itself; kNotPpt is for a well-formed container that
// lacks one of the two streams or holds a storage in its place.
const char* const kDamaged = "damaged past repair";

// Where the directory entry of the stream `name` starts in `file`.
std::size_t EntryOf(const std::string& file, const std::string& name)
{
    // Directory names are UTF-16LE, so each ASCII character is followed by a zero byte.
    std::string utf16;
    for (char c : name)
        utf16 += std::string{c, '\0'};
    // The terminator is part of the search, so a longer name that merely begins with `name` does
    // not match. The name is an entry's first field, so the match is also the entry's start.
    const std::size_t at = file.find(utf16 + std::string(2, '\0'));
    EXPECT_NE(at, std::string::npos) << name;
    return at;
}

// Overwrites four bytes, lowest first: 0x12345 becomes 45 23 01 00. `file` is taken by value, so
// the caller's deck is unchanged; `at` + 3 must lie inside it.
std::string With32(std::string file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return file;
}

// The two-byte counterpart of With32(): 'o' becomes 6F 00, one UTF-16 character.
std::string With16(std::string file, std::size_t at, std::uint16_t value)
{
    file[at] = static_cast<char>(value & 0xFF);
    file[at + 1] = static_cast<char>(value >> 8);
    return file;
}

// Offsets inside a 128-byte directory entry, to be added to what EntryOf() returns: the right
// sibling's entry number, the first sector and the stream's size.
constexpr std::size_t kRight = 0x48, kStart = 0x74, kSize = 0x78;

// A refused deck has `exact` false, `pages` 0 and one of the two reasons; a counted one has an
// empty reason.
struct DeckCase
{
    const char* name;
    std::string bytes;
    bool exact;
    std::uint32_t pages;
    const char* reason;
};

std::vector<DeckCase> DeckCases()
{
    const hostile::PptStreams two = hostile::PptOverlappingDirectories(1); // two slides
    const std::string deck = hostile::MakeDeck(two);
    const std::size_t document = EntryOf(deck, "PowerPoint Document");
    const std::size_t user = EntryOf(deck, "Current User");
    // Kept so that a case can claim 4096 bytes more than the stream holds, further than the
    // padding of a last sector, at most 511 bytes, could stretch.
    const std::uint32_t documentSize = static_cast<std::uint32_t>(two.document.size());
    const std::string withPictures =
        hostile::MakeCompoundFile({{"Current User", two.currentUser, false},
                                   {"PowerPoint Document", two.document, false},
                                   {"Pictures", std::string(5000, 'p'), false},
                                   {"\x05SummaryInformation", std::string(300, 's'), false}});
    // The name's terminator, 19 characters in.
    const std::size_t terminator = document + 2 * 19;
    // The directory's sector (after the one of the allocation table), its
    // root entry first; the short-sector table's after it.
    constexpr std::size_t kRoot = 0x200 * 2, kMiniFat = 0x200 * 3;
    // A presentation stream held in whole sectors, the last of the file:
    // its last sector cut short after the data, as some writers leave it.
    hostile::PptStreams padded = two;
    // Streams under 4096 bytes live in short sectors, so zeros bring this one over that limit.
    padded.document.resize(5000, '\0');
    const std::string large = hostile::MakeDeck(padded);
    // 5000 bytes fill nine sectors and 392 bytes of a tenth, leaving 120 of padding. Cutting 120
    // bytes keeps all the data; cutting 121 loses its last byte.
    const std::size_t lastSectorLeft = 512 - 5000 % 512;
    // The header counts two sectors of the allocation table and lists one.
    const std::string twoTableSectors = With32(deck, 0x2C, 2);
    // An entry past the three in use, a stream with a name of 0x7777 bytes,
    // that no link reaches; then reached as the presentation's sibling.
    const std::size_t unreached = kRoot + 3 * 0x80;
    // Type 2 marks a stream. The fourth entry, at 0x580, is the last in the directory's first
    // sector.
    std::string garbageName = With16(deck, unreached + 0x42, 2);
    garbageName = With16(garbageName, unreached + 0x40, 0x7777);
    const std::string garbageNameReached = With32(garbageName, document + kRight, 3);
    // Some patched values, decoded: 0x000CFFFE at 0x1C keeps the byte-order mark but sets a sector
    // shift of 12, so 4096-byte sectors. 0x200 + 0x1FC is the last of the table sector's 128
    // entries. The header lists the allocation table's sectors from 0x4C, so writing 0xFFFFFFFF
    // there and 0 at 0x50 puts a free slot before sector 0. A root name length of 2 leaves one
    // character and no terminator, which is accepted; 0x0001000C makes the root's type 1, a
    // storage, which is not.
    return {
        {"a sound deck", deck, true, 2, ""},
        {"twenty thousand edits sharing one directory",
         hostile::MakeDeck(hostile::PptSharedDirectoryChain(20000, 20000, 3)), true, 3, ""},
        {"edits whose directories overlap",
         hostile::MakeDeck(hostile::PptOverlappingDirectories(200)), false, 0, kDamaged},
        {"stream names in another case",
         hostile::MakeCompoundFile({{"CURRENT USER", two.currentUser, false},
                                    {"powerpoint document", two.document, false}}),
         true, 2, ""},
        {"a presentation stream beside other streams", withPictures, true, 2, ""},
        {"another stream longer than the file",
         With32(withPictures, EntryOf(withPictures, "Pictures") + kSize, 0x7FFFFFFF), false, 0,
         kDamaged},
        {"a name that runs on past its terminator", With16(deck, terminator, 'o'), false, 0,
         kDamaged},
        {"extension sectors counted where none are needed", With32(deck, 0x48, 1), false, 0,
         kDamaged},
        {"an unused allocation entry naming no sector", With32(deck, 0x200 + 0x1FC, 0x12345), false,
         0, kDamaged},
        {"no presentation stream",
         hostile::MakeCompoundFile({{"Current User", two.currentUser, false}}), false, 0, kNotPpt},
        {"no current user",
         hostile::MakeCompoundFile({{"PowerPoint Document", two.document, false}}), false, 0,
         kNotPpt},
        {"the presentation a storage, not a stream",
         hostile::MakeCompoundFile(
             {{"Current User", two.currentUser, false}, {"PowerPoint Document", "", true}}),
         false, 0, kNotPpt},
        {"two presentation streams of one name",
         hostile::MakeCompoundFile({{"Current User", two.currentUser, false},
                                    {"PowerPoint Document", two.document, false},
                                    {"PowerPoint Document", two.document, false}}),
         false, 0, kDamaged},
        {"presentation longer than its chain of sectors",
         With32(deck, document + kSize, documentSize + 4096), false, 0, kDamaged},
        {"current user longer than its short sectors", With32(deck, user + kSize, 4000), false, 0,
         kDamaged},
        {"presentation chain leaving the file", With32(deck, document + kStart, 0x00FFFFFF), false,
         0, kDamaged},
        {"directory entry that is its own sibling", With32(deck, user + kRight, 1), false, 0,
         kDamaged},
        {"sibling past the directory's end", With32(deck, user + kRight, 4000), false, 0, kDamaged},
        {"file cut inside the presentation", deck.substr(0, deck.size() - 700), false, 0, kDamaged},
        {"sector size not that of its version", With32(deck, 0x1C, 0x000CFFFE), false, 0, kDamaged},
        {"no sector allocation table", With32(deck, 0x2C, 0), false, 0, kDamaged},
        // What real writers leave, which the readers read alike.
        {"POI's one-slide deck", ReadTestData("exact/poi_one_slide.ppt"), true, 1, ""},
        {"the root named \"R\", without its terminator, as in POI's test decks",
         ReadTestData("exact/root_named_r.ppt"), true, 1, ""},
        {"the root's name unterminated", With16(deck, kRoot + 0x40, 2), true, 2, ""},
        {"a presentation in whole sectors", large, true, 2, ""},
        {"the last sector cut short after the presentation's data",
         large.substr(0, large.size() - lastSectorLeft), true, 2, ""},
        {"the last sector cut short inside the presentation's data",
         large.substr(0, large.size() - lastSectorLeft - 1), false, 0, kDamaged},
        {"a sector of the allocation table counted and listed as free", twoTableSectors, true, 2,
         ""},
        {"a free sector of the allocation table listed before one in use",
         With32(With32(twoTableSectors, 0x4C, 0xFFFFFFFF), 0x50, 0), false, 0, kDamaged},
        {"an unused short-sector allocation entry naming no sector",
         With32(deck, kMiniFat + 0x1FC, 0x12345), true, 2, ""},
        {"an entry no link reaches, its name garbage", garbageName, true, 2, ""},
        {"an entry a link reaches, its name garbage", garbageNameReached, false, 0, kDamaged},
        {"root entry no root", With32(deck, 0x200 * 2 + 0x40, 0x0001000C), false, 0, kDamaged},
    };
}

class CompoundFileDecks : public PagesTempDir
{
};
} // namespace

TEST_F(CompoundFileDecks, AreReadOrRefusedWithTheSameReasonOnEveryPlatform)
{
    for (const DeckCase& c : DeckCases())
    {
        SCOPED_TRACE(c.name);
        // Every deck goes under the same file name, so each has to replace the one before it.
        const ExactPageCount result = CountPptSlidesExact(WriteFile("deck.ppt", c.bytes));
        // EXPECT rather than ASSERT lets the remaining decks run after a mismatch, and the printed
        // reason tells why a sound deck was refused.
        EXPECT_EQ(result.exact, c.exact) << result.reason;
        EXPECT_EQ(result.pages, c.pages);
        EXPECT_EQ(result.reason, c.reason);
    }
}
