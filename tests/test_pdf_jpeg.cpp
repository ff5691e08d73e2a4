// JPEG images decoded at a scale: held against qpdf's own DCT decoding at
// full size, on the scale each size and budget picks, and on damaged data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_String.hh>

#include "pdf/pdf_jpeg.h"

namespace
{
enum class Kind
{
    Grey,
    Rgb,
    Cmyk,
    Ycck,
};

// Samples of a `w` x `h` image with a gradient and a coloured band, so that
// each colour conversion has something to convert.
std::string Pixels(int w, int h, int components)
{
    std::string data;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
            {
                const bool band = y * 3 / h == 1 && c == 1;
                data.push_back(static_cast<char>(band ? 230 : (x * 7 + y * 3 + c * 50) % 256));
            }
    return data;
}

// Sets up the compressor beyond qpdf's defaults.
struct Setup : Pl_DCT::CompressConfig
{
    bool progressive = false;
    bool ycck = false;
    void apply(jpeg_compress_struct* info) override
    {
        if (ycck)
            jpeg_set_colorspace(info, JCS_YCCK);
        if (progressive)
            jpeg_simple_progression(info);
    }
};

// A JPEG of Pixels(w, h), compressed by qpdf.
std::string Jpeg(Kind kind, int w, int h, bool progressive = false)
{
    const int components = kind == Kind::Grey ? 1 : kind == Kind::Rgb ? 3 : 4;
    const J_COLOR_SPACE space = kind == Kind::Grey  ? JCS_GRAYSCALE
                                : kind == Kind::Rgb ? JCS_RGB
                                                    : JCS_CMYK;
    Setup setup;
    setup.progressive = progressive;
    setup.ycck = kind == Kind::Ycck;
    std::string out;
    Pl_String sink("jpeg", nullptr, out);
    Pl_DCT dct("dct", &sink, static_cast<JDIMENSION>(w), static_cast<JDIMENSION>(h), components,
               space, &setup);
    const std::string data = Pixels(w, h, components);
    dct.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    dct.finish();
    return out;
}

// What qpdf's DCT decoding makes of `data`; false where it throws.
bool QpdfDecode(const std::string& data, std::string& samples)
{
    samples.clear();
    try
    {
        Pl_String sink("samples", nullptr, samples);
        Pl_DCT dct("dct", &sink);
        dct.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
        dct.finish();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

constexpr std::uint64_t kLarge = std::uint64_t{1} << 30;

TEST(PdfJpeg, FullSizeIsQpdfsDecodingByteForByte)
{
    struct Case
    {
        const char* name;
        Kind kind;
        bool progressive;
        std::size_t components;
    };
    const Case cases[] = {
        {"grey", Kind::Grey, false, 1},
        {"RGB (YCbCr in the file)", Kind::Rgb, false, 3},
        {"Adobe CMYK", Kind::Cmyk, false, 4},
        {"Adobe YCCK", Kind::Ycck, false, 4},
        {"progressive grey", Kind::Grey, true, 1},
        {"progressive RGB", Kind::Rgb, true, 3},
        {"progressive CMYK", Kind::Cmyk, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Odd sizes, so that the last blocks and the chroma are partial.
        const std::string jpeg = Jpeg(c.kind, 61, 37, c.progressive);
        std::string expected;
        ASSERT_TRUE(QpdfDecode(jpeg, expected));
        JpegImage image;
        ASSERT_TRUE(DecodeJpegScaled(jpeg, 1024, kLarge, image));
        EXPECT_EQ(image.width, 61u);
        EXPECT_EQ(image.height, 37u);
        EXPECT_EQ(image.components, c.components);
        EXPECT_EQ(image.samples.size(), 61u * 37u * c.components);
        EXPECT_TRUE(image.samples == expected);
    }
}

TEST(PdfJpeg, ScaleKeepsTheLongerSideAtLeastAsAskedWithinTheBudget)
{
    struct Case
    {
        int w, h;
        Kind kind;
        bool progressive;
        std::uint64_t leastAcross, budget;
        bool decodes;
        std::uint64_t outW, outH;
    };
    const Case cases[] = {
        {800, 600, Kind::Rgb, false, 100, kLarge, true, 100, 75},   // 1/8
        {800, 600, Kind::Rgb, false, 101, kLarge, true, 200, 150},  // 1/4
        {800, 600, Kind::Rgb, false, 400, kLarge, true, 400, 300},  // 1/2
        {800, 600, Kind::Rgb, false, 401, kLarge, true, 800, 600},  // 1/1
        {600, 800, Kind::Grey, false, 200, kLarge, true, 150, 200}, // the height is the longer
        {50, 30, Kind::Cmyk, false, 1024, kLarge, true, 50, 30},    // smaller than asked: whole
        {801, 3, Kind::Grey, false, 100, kLarge, true, 101, 1},     // sides round up
        {801, 3, Kind::Grey, false, 0, kLarge, true, 101, 1},
        {800, 600, Kind::Rgb, true, 200, kLarge, true, 200, 150},
        // 2048 x 1536 RGB takes 9.4 MB of samples at 1/1, 2.4 MB at 1/2,
        // 590 KB at 1/4 and 147 KB at 1/8, with some 350 KB of libjpeg's
        // own beside them.
        {2048, 1536, Kind::Rgb, false, 2048, 12'000'000, true, 2048, 1536},
        {2048, 1536, Kind::Rgb, false, 2048, 8'000'000, true, 1024, 768},
        {2048, 1536, Kind::Rgb, false, 2048, 2'000'000, true, 512, 384},
        {2048, 1536, Kind::Rgb, false, 2048, 600'000, true, 256, 192},
        {2048, 1536, Kind::Rgb, false, 2048, 400'000, false, 0, 0},
        // A progressive image keeps all its coefficients, 2 MB for 1024 x
        // 1024 grey, however small it is decoded.
        {1024, 1024, Kind::Grey, true, 128, 3'000'000, true, 128, 128},
        {1024, 1024, Kind::Grey, true, 128, 2'000'000, false, 0, 0},
        {1024, 1024, Kind::Grey, false, 128, 2'000'000, true, 128, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                     (c.progressive ? " progressive" : "") + ", at least " +
                     std::to_string(c.leastAcross) + " across, budget " + std::to_string(c.budget));
        const std::string jpeg = Jpeg(c.kind, c.w, c.h, c.progressive);
        JpegImage image;
        ASSERT_EQ(DecodeJpegScaled(jpeg, c.leastAcross, c.budget, image), c.decodes);
        if (!c.decodes)
            continue;
        EXPECT_EQ(image.width, c.outW);
        EXPECT_EQ(image.height, c.outH);
        EXPECT_EQ(image.samples.size(), c.outW * c.outH * image.components);
        EXPECT_LE(image.samples.size(), c.budget);
    }
}

// A scaled pixel is close to the average of the pixels it stands for.
TEST(PdfJpeg, ScaledPixelsAreTheAverageOfTheirBlock)
{
    // Left half red, right half blue, 256 x 128, read at 1/8.
    std::string pixels;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            pixels += x < 128 ? std::string("\xff\x00\x00", 3) : std::string("\x00\x00\xff", 3);
    std::string jpeg;
    Pl_String sink("jpeg", nullptr, jpeg);
    Pl_DCT dct("dct", &sink, 256, 128, 3, JCS_RGB);
    dct.write(reinterpret_cast<const unsigned char*>(pixels.data()), pixels.size());
    dct.finish();

    JpegImage image;
    ASSERT_TRUE(DecodeJpegScaled(jpeg, 32, kLarge, image));
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 16u);
    ASSERT_EQ(image.components, 3u);
    const auto near = [&](std::uint64_t x, std::uint64_t y, int r, int g, int b)
    {
        const auto* p =
            reinterpret_cast<const unsigned char*>(image.samples.data()) + (y * 32 + x) * 3;
        EXPECT_LE(std::abs(p[0] - r), 8) << x << "," << y;
        EXPECT_LE(std::abs(p[1] - g), 8) << x << "," << y;
        EXPECT_LE(std::abs(p[2] - b), 8) << x << "," << y;
    };
    near(2, 8, 255, 0, 0);
    near(29, 8, 0, 0, 255);
}

// The offset of the first `marker` (0xFF then `marker`) in `jpeg`.
std::size_t Marker(const std::string& jpeg, unsigned char marker)
{
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xff &&
            static_cast<unsigned char>(jpeg[i + 1]) == marker)
            return i;
    ADD_FAILURE() << "no marker " << int{marker};
    return 0;
}

// `jpeg` up to the end of its first scan's header, then its end of image:
// a file whose image data is all missing, which libjpeg decodes with a
// warning (its first blocks from bits of zero, the rest mid-grey).
std::string HeaderAndEnd(const std::string& jpeg)
{
    const std::size_t sos = Marker(jpeg, 0xda);
    const auto length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[sos + 2]) * 256 +
                                                 static_cast<unsigned char>(jpeg[sos + 3]));
    return jpeg.substr(0, sos + 2 + length) + "\xff\xd9";
}

// `jpeg` with its frame header claiming `w` x `h`.
std::string Claiming(std::string jpeg, unsigned w, unsigned h)
{
    const std::size_t sof = Marker(jpeg, 0xc0);
    jpeg[sof + 5] = static_cast<char>(h >> 8);
    jpeg[sof + 6] = static_cast<char>(h & 0xff);
    jpeg[sof + 7] = static_cast<char>(w >> 8);
    jpeg[sof + 8] = static_cast<char>(w & 0xff);
    return jpeg;
}

TEST(PdfJpeg, DamagedDataAsQpdfDecodesIt)
{
    const std::string baseline = Jpeg(Kind::Rgb, 64, 48);
    const std::string progressive = Jpeg(Kind::Rgb, 64, 48, true);
    std::string flipped = baseline;
    flipped[Marker(baseline, 0xda) + 40] ^= 0x5a;
    struct Case
    {
        const char* name;
        std::string data;
        bool decodes;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"not a JPEG", "GIF89a and more", false},
        {"start of image only", baseline.substr(0, 2), false},
        {"cut in the tables", baseline.substr(0, 100), false},
        {"cut in the image data", baseline.substr(0, baseline.size() / 2), false},
        {"cut in the progressive scans", progressive.substr(0, progressive.size() / 2), false},
        {"no end of image", baseline.substr(0, baseline.size() - 2), false},
        {"no image data at all", HeaderAndEnd(baseline), true},
        {"a damaged byte in the image data", flipped, true},
        {"trailing bytes", baseline + "trailing", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string expected;
        const bool qpdf = QpdfDecode(c.data, expected);
        // qpdf takes empty data for an empty image; it is no image here.
        if (!c.data.empty())
        {
            EXPECT_EQ(qpdf, c.decodes);
        }
        JpegImage image;
        ASSERT_EQ(DecodeJpegScaled(c.data, 1024, kLarge, image), c.decodes);
        if (c.decodes)
        {
            EXPECT_TRUE(image.samples == expected);
        }
    }
}

TEST(PdfJpeg, HugeHeaderIsRefusedBeforeAnythingIsDecoded)
{
    // With no image data, any size decodes (with a warning): only the size
    // read from the header can refuse it. 65,000 x 65,000 grey is 66 MB of
    // samples at 1/8.
    const std::string empty = HeaderAndEnd(Jpeg(Kind::Grey, 16, 16));
    std::string expected;
    ASSERT_TRUE(QpdfDecode(empty, expected));
    JpegImage image;
    ASSERT_TRUE(DecodeJpegScaled(empty, 1024, 24 << 20, image));
    EXPECT_TRUE(image.samples == expected);
    EXPECT_EQ(image.samples.substr(128), std::string(128, '\x80'));
    EXPECT_FALSE(DecodeJpegScaled(Claiming(empty, 65000, 65000), 1024, 24 << 20, image));
    EXPECT_FALSE(DecodeJpegScaled(Claiming(empty, 65000, 65000), 1024, kLarge / 64, image));
}
} // namespace
