// The readers of the newer formats over bytes: the office packages (their
// slides, pages and metadata), the committed samples that LibreOffice wrote,
// and packages made to stall or bloat them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "office/xml_part.h"
#include "pages/format_pages.h"
#include "tests/format_files.h"
#include "tests/test_pages_util.h"

namespace
{
// A reader over `bytes`, exactly as long as they are.
struct Memory
{
    explicit Memory(const std::string& bytes) : data(bytes) {}

    // Follows the reading convention of RandomAccess: the number of bytes copied, which may be
    // fewer than asked for, and 0 at or past the end. With 12 bytes held, a read of 8 at offset 10
    // gives 2. The error argument has no name because reading from memory has no way to fail.
    static std::int64_t Read(void* context, void* into, std::size_t size, std::uint64_t offset,
                             int&)
    {
        const ExactBytes& data = static_cast<Memory*>(context)->data;
        // Must come before the subtraction below: the sizes are unsigned, so an offset past the
        // end would wrap to a huge remainder and the copy would run out of the buffer.
        if (offset >= data.Size())
            return 0;
        const std::size_t take = std::min<std::size_t>(size, data.Size() - offset);
        std::memcpy(into, data.Data() + offset, take);
        return static_cast<std::int64_t>(take);
    }

    // The result points back at this object through its context, so the Memory must stay where it
    // is, alive, for as long as the access is used.
    RandomAccess Access()
    {
        RandomAccess access;
        access.read = Read;
        access.context = this;
        access.length = data.Size();
        return access;
    }

    ExactBytes data;
};

// The Memory is a local that outlives the call, and the count is returned by value. Pass false for
// sizes to have the pages counted without tallying their sizes.
FormatCount Count(FileKind kind, const std::string& bytes, bool sizes = true)
{
    Memory memory(bytes);
    return CountNewerFormat(kind, memory.Access(), sizes);
}

FormatCount CountSample(FileKind kind, const char* name)
{
    const wxString path = TestDataPath((std::string("formats/") + name).c_str());
    ReadOnlyFile file;
    std::string reason;
    // EXPECT and not ASSERT, since the fatal macros return without a value and do not compile in a
    // function that returns one. After a failed open the count still runs, on a file that is not
    // open.
    EXPECT_TRUE(file.Open(path, reason)) << name << ": " << reason;
    return CountNewerFormat(kind, file, true);
}

// Flattens the tally into one string a test can compare, each size followed by its number of
// pages: three A4 pages give "A4:3;", and an empty tally gives an empty string.
std::string SizesOf(const FormatCount& count)
{
    std::string text;
    for (const auto& size : count.sizes.Ordered())
        text += size.first + ":" + std::to_string(size.second) + ";";
    return text;
}

// The committed samples, written by LibreOffice 7.4 from decks and texts
// made by scripts/make_format_test_data.sh: its PDF of each deck has five
// pages, the seven slides but the two hidden ones.
TEST(FormatSamples, CountAsLibreOfficeLaysThemOut)
{
    struct Case
    {
        const char* file;
        FileKind kind;
        // Hidden slides are part of this figure: the decks have 7 pages, of which 2 are hidden,
        // not 5 and 2.
        std::uint32_t pages;
        std::uint32_t hidden;
        CountedBy countedBy;
        const char* sizes;
        bool doubt;
    };
    const Case cases[] = {
        {"seven_two_hidden.pptx", FileKind::Pptx, 7, 2, CountedBy::Exact, "158x280 mm:7;", false},
        {"seven_two_hidden.odp", FileKind::Odp, 7, 2, CountedBy::Exact, "158x280 mm:7;", false},
        {"three_pages.odt", FileKind::Odt, 3, 0, CountedBy::Metadata, "A4:3;", false},
        // LibreOffice writes no page count into a .docx it converts.
        {"no_page_count.docx", FileKind::Docx, 0, 0, CountedBy::Metadata, "", true},
        {"three_pages.tiff", FileKind::Tiff, 3, 0, CountedBy::Exact, "A4:3;", false},
    };
    for (const Case& c : cases)
    {
        const FormatCount count = CountSample(c.kind, c.file);
        ASSERT_TRUE(count.read) << c.file << ": " << count.reason;
        EXPECT_EQ(count.pages, c.pages) << c.file;
        EXPECT_EQ(count.hidden, c.hidden) << c.file;
        EXPECT_EQ(count.countedBy, c.countedBy) << c.file;
        EXPECT_EQ(SizesOf(count), c.sizes) << c.file;
        // Compares only whether there is a doubt, not its words; the wording is checked in the
        // tests of text documents.
        EXPECT_EQ(!count.doubt.empty(), c.doubt) << c.file << ": " << count.doubt;
    }
}

TEST(OoxmlPresentation, CountsTheSlideListNotTheSections)
{
    using formatfiles::PresentationParts;
    struct Case
    {
        int slides;
        // Slide numbers counted from 1, as the deck of 12 slides whose last one is hidden shows.
        std::vector<int> hidden;
        bool sections;
        bool strict;
    };
    const Case cases[] = {
        {0, {}, false, false},      {1, {}, true, false},    {5, {2, 4}, true, false},
        {3, {1, 2, 3}, true, true}, {12, {12}, false, true},
    };
    for (const Case& c : cases)
    {
        const FormatCount count = Count(
            FileKind::Pptx, formatfiles::MakeZip(PresentationParts(c.slides, c.hidden, 12192000,
                                                                   6858000, c.sections, c.strict)));
        ASSERT_TRUE(count.read) << count.reason;
        EXPECT_EQ(count.pages, static_cast<std::uint32_t>(c.slides));
        EXPECT_EQ(count.hidden, c.hidden.size());
        EXPECT_EQ(count.countedBy, CountedBy::Exact);
        // A deck without slides has no size to tally, so its string is empty and not
        // "Widescreen:0;".
        if (c.slides > 0)
        {
            EXPECT_EQ(SizesOf(count), "Widescreen:" + std::to_string(c.slides) + ";");
        }
    }
}

TEST(OoxmlPresentation, EachKindOfDeckReadsTheSame)
{
    // The same bytes are read under four kinds, so the result must not depend on which of them the
    // caller names.
    const std::string deck = formatfiles::Pptx(4, {3});
    for (const FileKind kind : {FileKind::Pptx, FileKind::Pptm, FileKind::Ppsx, FileKind::Potx})
    {
        const FormatCount count = Count(kind, deck, false);
        EXPECT_TRUE(count.read);
        EXPECT_EQ(count.pages, 4u);
        EXPECT_EQ(count.hidden, 1u);
        EXPECT_TRUE(count.sizes.Empty()) << "sizes only when asked for";
    }
}

TEST(OoxmlPresentation, SlideListedTwiceCountsTwiceAndIsReadOnce)
{
    // Starts from two slides with the second hidden. The loop below lists that slide twice more,
    // which makes 2 + 2 = 4 pages and 1 + 2 = 3 hidden ones, all of the one size.
    std::vector<formatfiles::ZipPart> parts =
        formatfiles::PresentationParts(2, {2}, 9144000, 6858000, false);
    for (auto& part : parts)
        if (part.name == "ppt/presentation.xml")
        {
            const std::string entry = "<p:sldId id=\"257\" r:id=\"rId2\"/>";
            // Goes in just before the closing tag, so the repeats are the last entries of the
            // slide list and the XML stays well-formed.
            part.bytes.insert(part.bytes.find("</p:sldIdLst>"), entry + entry);
        }
    const FormatCount count = Count(FileKind::Pptx, formatfiles::MakeZip(parts));
    ASSERT_TRUE(count.read) << count.reason;
    EXPECT_EQ(count.pages, 4u);
    EXPECT_EQ(count.hidden, 3u);
    EXPECT_EQ(SizesOf(count), "Screen 4x3:4;");
}

// What cannot be read is named, and counts nothing.
TEST(OfficePackages, RefusesWhatItCannotReadWithAReason)
{
    using formatfiles::MakeZip;
    using formatfiles::PresentationParts;
    // Builds a three-slide deck and leaves out the one named part. The other parts are unchanged
    // and may still refer to it, which is how a slide list comes to name a slide that is not
    // there.
    auto without = [](const std::string& name)
    {
        std::vector<formatfiles::ZipPart> parts = PresentationParts(3, {});
        std::vector<formatfiles::ZipPart> kept;
        for (auto& part : parts)
            if (part.name != name)
                kept.push_back(part);
        return MakeZip(kept);
    };
    // Swaps the contents of one part and lets MakeZip pack the result, so the package itself is
    // sound and the reader gets as far as the new bytes. A name that matches no part would leave a
    // good deck, and the case would fail for being read.
    auto replaced = [](const std::string& name, const std::string& bytes)
    {
        std::vector<formatfiles::ZipPart> parts = PresentationParts(3, {});
        for (auto& part : parts)
            if (part.name == name)
                part.bytes = bytes;
        return MakeZip(parts);
    };
    // A ZIP file keeps its directory at the end, so half a package has lost it and is reported as
    // no ZIP package at all, not as a damaged one.
    std::string cut = formatfiles::Pptx(3);
    cut.resize(cut.size() / 2);
    // Only the signature of a compound file followed by zeros. An office package protected by a
    // password is stored inside such a file, so this start is enough for the reader to answer that
    // it is encrypted.
    std::string compound(512, '\0');
    std::memcpy(compound.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::string damaged = formatfiles::Pptx(3);
    // The name is 20 bytes long, so this changes the fifth byte after the first place it occurs.
    // XOR with a value other than zero is sure to alter the byte, whatever it was.
    damaged[damaged.find("ppt/presentation.xml") + 24] ^= 0x55;
    struct Case
    {
        const char* what;
        FileKind kind;
        std::string bytes;
        // Null where the exact words are not fixed, as for the damaged data: the reason must then
        // merely not be empty.
        const char* reason;
    };
    const Case cases[] = {
        {"empty", FileKind::Pptx, "", "it is not a ZIP package"},
        {"text", FileKind::Docx, std::string(1000, 'x'), "it is not a ZIP package"},
        {"cut short", FileKind::Pptx, cut, "it is not a ZIP package"},
        {"password", FileKind::Pptx, compound, "it is encrypted (protected by a password)"},
        {"encrypted part", FileKind::Pptx, formatfiles::PptxEncryptedPart(),
         "it is encrypted (its part _rels/.rels)"},
        {"no relationships", FileKind::Pptx, without("_rels/.rels"),
         "it names no main part (_rels/.rels)"},
        {"no presentation", FileKind::Pptx, without("ppt/presentation.xml"),
         "it has no part ppt/presentation.xml"},
        {"no slide", FileKind::Pptx, without("ppt/slides/slide2.xml"),
         "its slide list names a slide (rId2) that it does not hold"},
        {"malformed", FileKind::Pptx, replaced("ppt/presentation.xml", "<p:presentation"),
         "its part ppt/presentation.xml is not well-formed XML (unclosed token)"},
        {"not a presentation", FileKind::Pptx,
         replaced("ppt/presentation.xml", "<w:document xmlns:w=\"urn:x\"/>"),
         "its main part ppt/presentation.xml is not a presentation"},
        {"not a slide", FileKind::Pptx, replaced("ppt/slides/slide1.xml", "<sld/>"),
         "its part ppt/slides/slide1.xml is not a slide"},
        {"damaged data", FileKind::Pptx, damaged, nullptr},
        {"no content", FileKind::Odp, MakeZip({{"mimetype", "x", false}}),
         "it has no part content.xml"},
        {"text as deck", FileKind::Odp, formatfiles::Odt(3, "LibreOffice/7.4"),
         "its content.xml holds no presentation"},
    };
    for (const Case& c : cases)
    {
        const FormatCount count = Count(c.kind, c.bytes);
        EXPECT_FALSE(count.read) << c.what;
        // A refused file must report 0 pages too, so that no partial count reaches a total.
        EXPECT_EQ(count.pages, 0u) << c.what;
        EXPECT_FALSE(count.reason.empty()) << c.what;
        if (c.reason != nullptr)
        {
            EXPECT_EQ(count.reason, c.reason) << c.what;
        }
    }
}

TEST(OdfPresentation, CountsPagesAndThoseItsStylesHide)
{
    // Covers no pages, a single page that is hidden, and hidden pages in the middle and at the
    // end: nine pages with 2, 5 and 9 hidden must give 9 and 3.
    for (const auto& [pages, hidden] :
         std::vector<std::pair<int, std::vector<int>>>{{0, {}}, {1, {1}}, {9, {2, 5, 9}}})
    {
        const FormatCount count = Count(FileKind::Odp, formatfiles::Odp(pages, hidden));
        ASSERT_TRUE(count.read) << count.reason;
        EXPECT_EQ(count.pages, static_cast<std::uint32_t>(pages));
        EXPECT_EQ(count.hidden, hidden.size());
        EXPECT_EQ(count.countedBy, CountedBy::Exact);
        if (pages > 0)
        {
            EXPECT_EQ(SizesOf(count), "210x280 mm:" + std::to_string(pages) + ";");
        }
    }
}

// A word-processing document's count is its writer's metadata: taken, and
// doubted where it is missing, zero or from a writer that lays nothing out.
TEST(TextDocuments, TakeTheMetadataAndDoubtItWhereItIsWeak)
{
    struct Case
    {
        FileKind kind;
        std::string bytes;
        std::uint32_t pages;
        const char* doubt; // null: none
    };
    // A page count of -1 makes a document whose metadata has no count, and a null writer one
    // without docProps/app.xml. Both come out as 0 pages, like a stored 0, but each with its own
    // doubt. A count from a writer not known to lay out pages is kept and doubted: python-docx
    // still gives its 1 page.
    const Case cases[] = {
        {FileKind::Docx, formatfiles::Docx(12, "Microsoft Office Word"), 12, nullptr},
        {FileKind::Docm, formatfiles::Docx(3, "LibreOffice/7.4.7.2$Linux_X86_64"), 3, nullptr},
        {FileKind::Docx, formatfiles::Docx(0, "Microsoft Office Word"), 0,
         "its metadata gives 0 pages"},
        {FileKind::Docx, formatfiles::Docx(-1, "Microsoft Office Word"), 0,
         "its metadata holds no page count: counted as 0 pages"},
        {FileKind::Docx, formatfiles::Docx(1, nullptr), 0,
         "it holds no page count (no docProps/app.xml): counted as 0 pages"},
        {FileKind::Docx, formatfiles::Docx(1, "python-docx"), 1,
         "its page count is metadata from python-docx, which is not known to lay its pages out: "
         "it may be stale"},
        {FileKind::Odt, formatfiles::Odt(4, "LibreOffice/7.4.7.2$Linux_X86_64"), 4, nullptr},
        {FileKind::Odt, formatfiles::Odt(-1, "LibreOffice/7.4"), 0,
         "its metadata holds no page count: counted as 0 pages"},
        {FileKind::Odt, formatfiles::Odt(2, "odfpy/1.4"), 2,
         "its page count is metadata from odfpy/1.4, which is not known to lay its pages out: it "
         "may be stale"},
    };
    for (const Case& c : cases)
    {
        const FormatCount count = Count(c.kind, c.bytes);
        ASSERT_TRUE(count.read) << count.reason;
        EXPECT_EQ(count.countedBy, CountedBy::Metadata);
        EXPECT_EQ(count.pages, c.pages);
        // A null doubt becomes the empty string, so those cases fail if the reader voices any
        // doubt.
        EXPECT_EQ(count.doubt, c.doubt != nullptr ? c.doubt : "");
        if (c.pages > 0)
        {
            // The whole count goes under the one size the document gives, so 12 pages read
            // "A4:12;".
            EXPECT_EQ(SizesOf(count), "A4:" + std::to_string(c.pages) + ";");
        }
    }
}

// Files made to stall or bloat a reader: each refused with its reason,
// having read no more than the limits allow (bench/formats_hostile.sh times
// them).
TEST(OfficePackages, HostilePackagesAreRefusedWithinTheirLimits)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The cases meet separate limits: 65536 parts in the directory, 8 MiB for one part, 64 MiB for
    // all parts together, and elements 256 deep. The part that states 1024 bytes but inflates to
    // 256 MiB ends as damaged by its CRC, not as too large. Reasons are compared word for word, so
    // a change to a limit must be made here as well.
    const Case cases[] = {
        {"ten million parts claimed", formatfiles::ZipClaimingEntries(10000000),
         "its ZIP directory lists 10000000 parts, more than the 65536 read"},
        {"a hundred thousand parts", formatfiles::ZipOfEmptyParts(100000),
         "its ZIP directory lists 100000 parts, more than the 65536 read"},
        {"presentation of 256 MiB",
         formatfiles::PptxInflatingPresentation(std::uint64_t{256} << 20),
         "its part ppt/presentation.xml unpacks to more than 8 MiB"},
        {"says 1 KiB, inflates to 256 MiB",
         formatfiles::PptxInflatingPresentation(std::uint64_t{256} << 20, 1024),
         "its part ppt/presentation.xml is damaged (its CRC does not match)"},
        {"ten million slides", formatfiles::PptxLongSlideList(10000000),
         "its part ppt/presentation.xml unpacks to more than 8 MiB"},
        {"overlapping slides", formatfiles::PptxOverlappingSlides(5000),
         "its parts unpack to more than 64 MiB"},
        {"entity bomb", formatfiles::PptxEntityBomb(),
         "its part ppt/presentation.xml declares a document type, which these formats never do"},
        {"a million deep", formatfiles::PptxDeepNesting(1000000),
         "its part ppt/presentation.xml nests elements more than 256 deep"},
    };
    for (const Case& c : cases)
    {
        const FormatCount count = Count(FileKind::Pptx, c.bytes);
        EXPECT_FALSE(count.read) << c.what;
        EXPECT_EQ(count.pages, 0u) << c.what;
        EXPECT_EQ(count.reason, c.reason) << c.what;
    }
}

TEST(OfficePackages, ManyPartsUnderTheLimitAreWalkedOnce)
{
    std::vector<formatfiles::ZipPart> parts = formatfiles::PresentationParts(2, {1});
    // With the deck's own few parts this stays below the 65536 the reader accepts, so the package
    // must be read and the extra parts must not change the count.
    for (int i = 0; i < 60000; ++i)
        parts.push_back({"ppt/media/m" + std::to_string(i), "", false});
    const FormatCount count = Count(FileKind::Pptx, formatfiles::MakeZip(parts));
    ASSERT_TRUE(count.read) << count.reason;
    EXPECT_EQ(count.pages, 2u);
    EXPECT_EQ(count.hidden, 1u);
}

TEST(OfficePackages, APartNamedTwiceIsRefused)
{
    std::vector<formatfiles::ZipPart> parts = formatfiles::PresentationParts(2, {});
    // Added behind the good part of the same name. Taking either one silently would let two
    // readers see different decks in the same file, so the package is refused by name.
    parts.push_back({"ppt/presentation.xml", "<x/>"});
    const FormatCount count = Count(FileKind::Pptx, formatfiles::MakeZip(parts));
    EXPECT_FALSE(count.read);
    EXPECT_EQ(count.reason, "its ZIP directory names the part ppt/presentation.xml twice");
}
} // namespace

TEST(OfficePackages, APageCountIsDigitsOnlyAndFitsIn32Bits)
{
    // White space around the digits is accepted, but not between them, and signs, fractions and
    // trailing letters are refused. 4294967295 is the largest value 32 bits hold; one more would
    // wrap to 0, so it must be refused instead of stored.
    const struct
    {
        const char* text;
        bool read;
        std::uint32_t value;
    } cases[] = {
        {"12", true, 12},         {" 7\n", true, 7},
        {"0", true, 0},           {"4294967295", true, 4294967295u},
        {"4294967296", false, 0}, {"", false, 0},
        {"  ", false, 0},         {"1 2", false, 0},
        {"-3", false, 0},         {"3.0", false, 0},
        {"12a", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A value none of the cases expects, so that a parser which writes to its output before
        // refusing the text is noticed.
        std::uint32_t value = 99;
        EXPECT_EQ(ParseXmlCount(c.text, value), c.read);
        if (c.read)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, 99u) << "a refused count leaves the value alone";
    }
}
