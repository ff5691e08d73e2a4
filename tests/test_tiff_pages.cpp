// The TIFF reader over bytes: pages of the main chain, reduced-resolution
// images and SubIFDs left out, page sizes, and chains made to stall it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/format_files.h"
#include "tests/test_pages_util.h"
#include "tiff/tiff_pages.h"

namespace
{
// Serves the reader from the bytes in `context`: it copies what lies between `offset` and the end,
// `size` bytes at most, and returns the number copied. A read across the end comes back short and
// one at or past it gives 0, neither as an error; the last argument stays untouched.
std::int64_t ReadBytes(void* context, void* into, std::size_t size, std::uint64_t offset, int&)
{
    const ExactBytes& data = *static_cast<ExactBytes*>(context);
    if (offset >= data.Size())
        return 0;
    // The check above keeps this subtraction from wrapping round. Of 10 bytes, a read of 4 at
    // offset 8 takes 2.
    const std::size_t take = std::min<std::size_t>(size, data.Size() - offset);
    std::memcpy(into, data.Data() + offset, take);
    return static_cast<std::int64_t>(take);
}

FormatCount Count(const std::string& bytes, bool sizes = true)
{
    ExactBytes data(bytes);
    RandomAccess access;
    access.read = ReadBytes;
    access.context = &data;
    access.length = data.Size();
    return CountTiffPages(access, sizes);
}

// Flattens the tally in its own order, so one comparison checks names, figures and order: A4 twice
// and Letter once gives "A4:2;Letter:1;".
std::string SizesOf(const FormatCount& count)
{
    std::string text;
    for (const auto& size : count.sizes.Ordered())
        text += size.first + ":" + std::to_string(size.second) + ";";
    return text;
}

using formatfiles::TiffImage;

TEST(TiffPages, CountsTheMainChainInEveryByteOrderAndWidth)
{
    // A4 at 100 dpi, Letter at 100 dpi, A4 at 40 dots per cm.
    const TiffImage a4{827, 1169, 100, 2, 0, 0};
    const TiffImage letter{850, 1100, 100, 2, 0, 0};
    // 840 / 40 is 21 cm and 1188 / 40 is 29.7 cm, so this page must fall under the same name as
    // `a4`.
    const TiffImage a4Metric{840, 1188, 40, 3, 0, 0};
    const TiffImage noResolution{100, 100, 0, 2, 0, 0};
    // 413 by 584 dots at 50 dpi is A4 too, so counting it by mistake would raise both the pages
    // and the A4 figure.
    const TiffImage reduced{413, 584, 50, 2, 1, 0};
    const TiffImage withSubImages{827, 1169, 100, 2, 0, 3};
    struct Case
    {
        std::vector<TiffImage> images;
        std::uint32_t pages;
        const char* sizes;
    };
    const Case cases[] = {
        {{a4}, 1, "A4:1;"},
        {{a4, letter, a4Metric}, 3, "A4:2;Letter:1;"},
        {{a4, reduced, letter, reduced}, 2, "A4:1;Letter:1;"},
        {{withSubImages, withSubImages}, 2, "A4:2;"},
        {{noResolution, a4}, 2, "A4:1;unknown:1;"},
        {{reduced}, 0, ""},
    };
    for (const Case& c : cases)
        for (const bool bigEndian : {false, true})
            for (const bool bigTiff : {false, true})
            {
                const FormatCount count =
                    Count(formatfiles::MakeTiff(c.images, bigEndian, bigTiff));
                ASSERT_TRUE(count.read) << count.reason;
                EXPECT_EQ(count.pages, c.pages) << bigEndian << bigTiff;
                EXPECT_EQ(count.countedBy, CountedBy::Exact);
                EXPECT_EQ(SizesOf(count), c.sizes) << bigEndian << bigTiff;
            }
}

TEST(TiffPages, RefusesWhatItCannotReadWithAReason)
{
    const std::string good = formatfiles::MakeTiff({TiffImage{}, TiffImage{}});
    std::string cut = good;
    cut.resize(cut.size() - 3);
    std::string outside = good;
    // Bytes 4 to 7 of a classic TIFF header hold the offset of the first directory. A high byte at
    // both ends puts it far past the file's end in either byte order.
    outside[4] = '\x7F';
    outside[7] = '\x7F';
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The wrong-magic bytes come with their length, since the literal holds zeros at which the
    // string would otherwise end.
    const Case cases[] = {
        {"empty", "", "it is not a TIFF file"},
        {"a PNG", "\x89PNG\r\n\x1a\n and more", "it is not a TIFF file"},
        {"wrong magic", std::string("II\x2b\x01\x08\0\0\0", 8), "it is not a TIFF file"},
        {"cut short", cut, "an image directory is cut short"},
        {"outside", outside, "an image directory lies outside the file"},
        {"loop to itself", formatfiles::TiffLoop(1, 0), "its chain of image directories loops"},
        {"loop back far", formatfiles::TiffLoop(1000, 3), "its chain of image directories loops"},
        {"two million", formatfiles::TiffChain(2000000),
         "it holds more than 1048576 image directories"},
    };
    for (const Case& c : cases)
    {
        const FormatCount count = Count(c.bytes);
        EXPECT_FALSE(count.read) << c.what;
        // A chain that fails part way, as the loop of 1000 does, must not hand back the pages met
        // before.
        EXPECT_EQ(count.pages, 0u) << c.what;
        EXPECT_EQ(count.reason, c.reason) << c.what;
    }
}

TEST(TiffPages, ALongChainUnderTheLimitIsCounted)
{
    // A million directories stay below the limit of 1048576 that the two million above exceed.
    const FormatCount count = Count(formatfiles::TiffChain(1000000), false);
    ASSERT_TRUE(count.read) << count.reason;
    EXPECT_EQ(count.pages, 1000000u);
}
} // namespace
