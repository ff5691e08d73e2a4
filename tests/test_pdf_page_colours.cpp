// Colour and black-and-white pages, held to the rule of the classification
// on one-page PDFs made for each case, and on the samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_String.hh>

#include "pdf/pdf_exact_counter.h"
#include "pdf/pdf_page_colours.h"
#include "scan/page_colours.h"
#include "tests/hostile_files.h"
#include "tests/test_pages_util.h"

namespace
{
using hostile::MakePdf;

// A stream object of `data` with `dict`'s entries besides its /Length.
std::string Stream(const std::string& data, const std::string& dict = "")
{
    // The length is the size of the string as passed, so data with zero bytes in it counts in
    // full, provided the caller built the string with an explicit size. The line break before
    // endstream is not part of the count. For a filtered stream, the caller passes data that is
    // already encoded, and the length is that of the encoded bytes.
    return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data +
           "\nendstream";
}

// A one-page PDF: the page (object 3) with `resources` and `pageExtra` in
// its dictionary draws `content` (object 4); `objects` follow from 5 on.
std::string OnePage(const std::string& content, const std::string& resources = "<< >>",
                    const std::vector<std::string>& objects = {}, const std::string& pageExtra = "")
{
    // References inside these strings are written by hand, so the order of the list is what makes
    // them right: the first entry is object 1, the second object 2, and so on. A new fixed object
    // put in before the end would shift every "5 0 R" that the cases write in their resources.
    std::vector<std::string> all = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " + resources +
            " /Contents 4 0 R " + pageExtra + " >>",
        Stream(content),
    };
    // The first extra object lands at index 4 and is therefore object 5, the second is object 6. A
    // case that passes three objects, as the ICC profiles do, refers to them as 5, 6 and 7.
    all.insert(all.end(), objects.begin(), objects.end());
    return MakePdf(all);
}

// `pixels` RGB pixels of `r g b`, `odd` of them `r2 g2 b2` instead.
std::string RgbPixels(int pixels, const unsigned char (&rgb)[3], int odd = 0,
                      const unsigned char (&rgb2)[3] = {0, 0, 0})
{
    // The differing pixels come first in the data, so in an image they fill the top row from the
    // left. For two pixels with one odd, in an image 2 wide and 1 high, the left half is `rgb2`
    // and the right half `rgb`; the clipping cases depend on that.
    std::string data;
    // The length 3 is given explicitly because the arrays hold bare samples with no terminator,
    // and a sample may be zero.
    for (int i = 0; i < pixels; ++i)
        data.append(reinterpret_cast<const char*>(i < odd ? rgb2 : rgb), 3);
    return data;
}

// `pixels` of `rgb`, as a baseline JPEG `width` pixels wide.
std::string Jpeg(int pixels, const unsigned char (&rgb)[3], int width = 16)
{
    // The sink appends to this string by reference, so the string has to be declared before the
    // pipelines and outlive their use.
    std::string out;
    Pl_String sink("jpeg", nullptr, out);
    // The height is worked out from the pixel count, so `pixels` must be a multiple of `width`:
    // 256 pixels at 16 wide give 16 rows, and 4200 * 2048 pixels at 4200 wide give 2048. The
    // encoder expects exactly width * height * 3 bytes of samples.
    Pl_DCT dct("dct", &sink, static_cast<JDIMENSION>(width),
               static_cast<JDIMENSION>(pixels / width), 3, JCS_RGB);
    const std::string data = RgbPixels(pixels, rgb);
    dct.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // The JPEG is complete only once the pipeline has been finished, so this must come before
    // `out` is returned.
    dct.finish();
    return out;
}

// An image XObject (object 5), `w` by `h`, named /Im.
const char* const kImage = "<< /XObject << /Im 5 0 R >> >>";
// Width and height describe the decoded picture, while `data` is whatever the stream holds. With a
// filter named in `extra`, the caller must have encoded the data to match; without one, the data
// must be the raw rows.
std::string Image(const std::string& data, int w, int h, const std::string& space,
                  const std::string& extra = "")
{
    return Stream(data, "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                            std::to_string(h) + " /ColorSpace " + space + " /BitsPerComponent 8 " +
                            extra);
}

// An ICC profile stream of `n` components; its bytes are never read.
std::string Icc(int n)
{
    // With no /Alternate space and no real profile in the stream, /N is all a reader has to go on:
    // 1 stands for a gray space, 3 for RGB and 4 for CMYK.
    return Stream("profile", "/N " + std::to_string(n));
}

// JPEG 2000 images of 16 by 16 pixels of one colour, made by opj_compress
// (libopenjp2-tools) with three resolution levels ("-n 3") from a PPM or
// PGM picture: JP2 files, red (200 30 30) and grey in RGB (128 128 128), each
// marked sRGB; a JP2 file of one grey component; a raw codestream of the red.
// The last is that codestream with a resolution level of its own ("-n 1")
// whose size (SIZ) says 60,000 pixels square.
const char* const kRedJp2 =
    "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000002d6a70326800000016"
    "6968647200000010000000100003070700000000000f636f6c7201000000000010000000b06a703263ff4fff"
    "51002f0000000000100000001000000000000000000000001000000010000000000000000000030701010701"
    "01070101ff52000c00000001010204040001ff5c000a4040484850484850ff64002500014372656174656420"
    "6279204f70656e4a5045472076657273696f6e20322e352e30ff90000a0000000000320001ff93c7d40e1150"
    "548842e12080df8080140052667720c0b47d88e6c3f361ff7f808080808080ffd9";
const char* const kGreyJp2 =
    "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000002d6a70326800000016"
    "6968647200000010000000100003070700000000000f636f6c7201000000000010000000956a703263ff4fff"
    "51002f0000000000100000001000000000000000000000001000000010000000000000000000030701010701"
    "01070101ff52000c00000001010204040001ff5c000a4040484850484850ff64002500014372656174656420"
    "6279204f70656e4a5045472076657273696f6e20322e352e30ff90000a0000000000170001ff938080808080"
    "80808080ffd9";
const char* const kGrayJp2 =
    "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000002d6a70326800000016"
    "6968647200000010000000100001070700000000000f636f6c7201000000000011000000896a703263ff4fff"
    "510029000000000010000000100000000000000000000000100000001000000000000000000001070101ff52"
    "000c00000001000204040001ff5c000a4040484850484850ff640025000143726561746564206279204f7065"
    "6e4a5045472076657273696f6e20322e352e30ff90000a0000000000110001ff93808080ffd9";
const char* const kRedJ2k =
    "ff4fff51002f0000000000100000001000000000000000000000001000000010000000000000000000030701"
    "01070101070101ff52000c00000001010204040001ff5c000a4040484850484850ff64002500014372656174"
    "6564206279204f70656e4a5045472076657273696f6e20322e352e30ff90000a0000000000320001ff93c7d4"
    "0e1150548842e12080df8080140052667720c0b47d88e6c3f361ff7f808080808080ffd9";
const char* const kHugeJ2k =
    "ff4fff51002f00000000ea600000ea6000000000000000000000ea600000ea60000000000000000000030701"
    "01070101070101ff52000c00000001010004040001ff5c00044040ff64002500014372656174656420627920"
    "4f70656e4a5045472076657273696f6e20322e352e30ff90000a0000000000560001ff93c7d422115054afdf"
    "1cb2bc0000000061212fff7f80df818014005caff49cb03c0000000061212fdac4400000c2425fb699000001"
    "8484bf6d3200000309097eda640000061212ff7fffd9";

std::string FromHex(const char* hex)
{
    // Two digits make one byte, so "ff4f" becomes the bytes 0xff and 0x4f. Testing p[0] before
    // p[1] keeps the loop from reading past the terminator, and a single digit left over at the
    // end is dropped. The bytes go into a std::string, so zero bytes among them are kept.
    std::string bytes;
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2)
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return bytes;
}

// A JPEG 2000 image XObject (object 5) `side` pixels square, with `extra` in
// its dictionary (its /ColorSpace, if any).
std::string JpxImage(const std::string& data, int side, const std::string& extra)
{
    // No /ColorSpace is written here, unlike in `Image`, because some cases leave it out on
    // purpose to make the reader fall back on the colour space the picture itself declares.
    return Stream(data, "/Type /XObject /Subtype /Image /Width " + std::to_string(side) +
                            " /Height " + std::to_string(side) +
                            " /BitsPerComponent 8 /Filter /JPXDecode " + extra);
}

// Three equal samples have no colour at all, whatever the tolerance, so this is the plain grey
// against which the odd pixels of a case are set.
const unsigned char kGrey[3] = {128, 128, 128};
// The red inline image cases spell out the same colour by hand: 200 30 30 is C8 1E 1E in
// hexadecimal.
const unsigned char kRed[3] = {200, 30, 30};
// Its samples lie 40 apart, from 194 to 234. Painted at 30% opacity on white paper they become
// about 237, 245 and 249, only 12 apart, which the opacity cases expect to pass as mono. kRed
// under the same opacity still keeps a spread of 51 and is expected to stay colour.
const unsigned char kPaleBlue[3] = {194, 222, 234};
// A scan's grey: a sample or two off from neutral.
const unsigned char kScanGrey[3] = {120, 124, 118};

// Tests write a PDF to a file and ask the exact counter for its colours. `ColourOf` reads a file
// in two ways and is meant for small PDFs made in memory; `OnlyPageColour` reads it once and
// serves the larger ones. Both are for files of one page, and tests with more pages call the
// counter themselves.
class PdfPageColours : public PagesTempDir
{
protected:
    // The colour of the one page of `pdf`, read by our own reader of
    // objects; qpdf must read the same from a copy whose startxref points
    // nowhere, which only its reading (of the rebuilt cross-reference
    // section) can count.
    PageColour ColourOf(const std::string& pdf)
    {
        // The answer returned is the one for the intact file. The second reading only adds a
        // failure if it differs, so a case can fail on its expected colour, on the two readings
        // disagreeing, or on both.
        const PageColour quick = OnlyPageColour(WriteFile("case.pdf", pdf));
        // The search runs from the end because the keyword that counts is the last one in the
        // file; the same word inside a stream must not be taken for it.
        const std::size_t startxref = pdf.rfind("startxref");
        // A fatal ASSERT is only allowed in a function returning void, so the check here is an
        // EXPECT, and the `if` below keeps `substr` from being called with a position that was not
        // found.
        EXPECT_NE(startxref, std::string::npos);
        if (startxref != std::string::npos)
        {
            // Only the tail is replaced, so each object stays at the byte offset it had and the
            // two files describe the same page. The offset 9 falls near the file's header, where
            // no cross-reference section begins.
            const std::string lost = pdf.substr(0, startxref) + "startxref\n9\n%%EOF\n";
            // The casts to int let a failure print the two values as numbers, since a scoped enum
            // has no readable form of its own in the test output.
            EXPECT_EQ(static_cast<int>(OnlyPageColour(WriteFile("lost.pdf", lost))),
                      static_cast<int>(quick))
                << "read through qpdf";
        }
        return quick;
    }

    PageColour OnlyPageColour(const wxString& path)
    {
        // The two flags ask for no page sizes and for colours.
        const ExactPageCount counted = CountPdfPagesExact(path, false, true);
        // A file that is not counted exactly yields unknown pages. Without this check, a case that
        // expects Unknown would also pass when the file as a whole could not be read, which is a
        // different outcome.
        EXPECT_TRUE(counted.exact) << counted.reason;
        EXPECT_EQ(counted.colours.Pages(), 1u);
        // The argument is the total number of pages, against which pages without a recorded colour
        // count as unknown. With a total of 1, a single count in the tally is 1 and says what the
        // page is.
        const ColourTally tally = counted.colours.Tally(1);
        // Unknown is what remains when the page was counted neither as colour nor as mono.
        return tally.colour != 0 ? PageColour::Colour
                                 : (tally.mono != 0 ? PageColour::Mono : PageColour::Unknown);
    }
};
} // namespace

// The table of the rule: each colour space, each kind of paint, and what
// paints nothing.
TEST_F(PdfPageColours, EachRuleOfTheClassification)
{
    // The leading space lets the string follow an operand or operator directly, as in "0 g" + box.
    // The square sits at the page's corner and has the size of the /BBox used for forms and
    // annotations, so inside those nothing of it is clipped off.
    const std::string box = " 0 0 50 50 re f";
    // The operands of `sc` in this space are lightness and the two colour axes, so 50 0 0 is a mid
    // grey and 50 40 10 is clearly tinted. No /Range is given, and the default of -100 to 100
    // holds both.
    const std::string lab = "<< /ColorSpace << /L [/Lab << /WhitePoint [0.95 1 1.09] >>] >> >>";
    // The names carry the number of components, and the objects 5, 6 and 7 must follow the order
    // of `iccs` below: one, three, then four components.
    const std::string icc =
        "<< /ColorSpace << /I1 [/ICCBased 5 0 R] /I3 [/ICCBased 6 0 R] /I4 [/ICCBased 7 0 R] >> >>";
    const std::vector<std::string> iccs = {Icc(1), Icc(3), Icc(4)};
    // The table holds three entries: 0 is black, 1 is red and 2 is grey. The same space is
    // expected to give mono for 0 and 2 and colour for 1, so it is the entry painted with that
    // decides, and a red entry that is merely present does not.
    const std::string indexed = "<< /ColorSpace << /P [/Indexed /DeviceRGB 2 <000000 FF0000 "
                                "808080>] >> >>";
    // In a PDF name, #20 stands for a space. All six spaces share object 5 as their tint function.
    // `cs` alone sets every tint of these spaces to 1, which is why the spot colour counts as
    // painted at full strength in the case that gives no `sc`.
    const std::string spots =
        "<< /ColorSpace << /K [/Separation /Black /DeviceCMYK 5 0 R] /A [/Separation /All "
        "/DeviceCMYK 5 0 R] /S [/Separation /PANTONE#20185#20C /DeviceCMYK 5 0 R] /N "
        "[/Separation /None /DeviceCMYK 5 0 R] /D [/DeviceN [/Cyan /Magenta /Yellow /Black] "
        "/DeviceCMYK 5 0 R] /DS [/DeviceN [/Black /Gold] /DeviceCMYK 5 0 R] >> >>";
    // The function runs from no ink at tint 0 to pure black at tint 1, so converting through it
    // would make even the spot colour at 0.5 a mere grey. The cases expect colour there, which
    // holds the reader to judging by the names of the colorants and their tints rather than by the
    // function's result.
    const std::vector<std::string> tintFunction = {
        "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>"};
    const std::string font = "<< /Font << /F1 5 0 R >> >>";
    // With this font and no /Encoding, code 32 is a blank, so red spaces leave no mark and the
    // page is mono; <2020> is two more of them in hexadecimal. Other fonts get no such allowance:
    // the Symbol case expects colour, and /Differences [30 /x /y /a] gives 30 to x, 31 to y and 32
    // to a, so there the same code draws a letter.
    const std::vector<std::string> helvetica = {
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    // One case cuts this string at the "(" to put in text of its own, so the text must keep
    // exactly this shape. Its first letter, H, is code 72, the only code to which the Type 3 fonts
    // below assign a glyph.
    const std::string text = " BT /F1 12 Tf 10 10 Td (Hello) Tj ET";
    const std::string form = "<< /XObject << /Fm 5 0 R >> >>";
    // These forms have no /Resources, which is enough for content that names none. The case of a
    // form that draws itself writes its stream out by hand because it needs /Fm in resources of
    // its own.
    const auto formOf = [](const std::string& content)
    { return Stream(content, "/Type /XObject /Subtype /Form /BBox [0 0 50 50]"); };
    const std::string axial = "<< /Shading << /Sh 5 0 R >> >>";
    // `c0` and `c1` are the colours at the two ends and need as many numbers as the space has
    // components: three for DeviceRGB, one for DeviceGray. With /N 1 the blend is linear, so a run
    // from black to white passes through neutral greys only.
    const auto shading = [](const std::string& space, const std::string& c0, const std::string& c1)
    {
        return "<< /ShadingType 2 /ColorSpace " + space +
               " /Coords [0 0 50 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [" + c0 +
               "] /C1 [" + c1 + "] /N 1 >> >>";
    };
    // An axial shading (object 5) of a sampled function (object 6) of two
    // RGB samples, as office programs write their gradients.
    const auto sampled = [](const std::string& samples)
    {
        // Two samples of three components at 8 bits take 6 bytes. The case that passes 3 bytes
        // therefore holds just the first sample, and is expected to be unknown although that one
        // sample is plainly blue.
        return std::vector<std::string>{
            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 50 0] /Function 6 0 R >>",
            Stream(samples, "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] "
                            "/BitsPerSample 8")};
    };
    // Shading patterns and coloured tilings bring their own colours, so plain "/Pattern cs /P1
    // scn" selects them. A tiling with /PaintType 2 has none, and its case needs a space of the
    // form [/Pattern /DeviceRGB], so that 1 0 0 can stand before the pattern's name.
    const std::string pattern = "<< /Pattern << /P1 5 0 R >> >>";
    // In /F, the value 2 hides an annotation and 4 lets it print. So 4 is expected to count, 0 is
    // not printed, and 6 is both printing and hidden, where hidden wins. The annotation is object
    // 5 and its appearance object 6, and the page must list it through `pageExtra`.
    const auto annotation = [](int flags, const std::string& content)
    {
        return std::vector<std::string>{
            "<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /F " + std::to_string(flags) +
                " /AP << /N 6 0 R >> >>",
            Stream(content, "/Type /XObject /Subtype /Form /BBox [0 0 50 50]")};
    };
    const auto pixels = RgbPixels(16 * 16, kGrey);

    // The cases pin the tolerance from both sides. An RGB fill of 0.50 0.52 0.49 spans about 8
    // steps of 255 and must be mono, while the pale yellow 1 1 0.8 spans 51 and must be colour.
    // For images the share of pixels matters too: 1 red pixel in 4096 is let go, 200 in 4096,
    // nearly 5%, are not.
    const struct
    {
        // All cases run inside one test, so this text is what tells a reader of a failure which of
        // them it was.
        const char* what;
        // Strings with zero bytes are built with an explicit size, such as the two-byte Indexed
        // image: each row of two 1-bit samples is padded to a byte, so 0x00 is a black row and
        // 0xff an orange one. In the inline images, the space before EI also ends the last \x
        // escape, which would otherwise take the E as another hexadecimal digit.
        std::string pdf;
        // Unknown is expected where the page cannot be judged: image data that does not decode, a
        // form without end, too few samples, a colour space that is not defined. Such a page must
        // not slip into mono. Setting a colour without painting with it visibly is a different
        // matter and is mono.
        PageColour expected;
    } cases[] = {
        {"an empty page", OnePage(""), PageColour::Mono},
        {"black fill", OnePage("0 g" + box), PageColour::Mono},
        {"grey RGB fill", OnePage("0.5 0.5 0.5 rg" + box), PageColour::Mono},
        {"RGB grey within the tolerance", OnePage("0.50 0.52 0.49 rg" + box), PageColour::Mono},
        {"red fill", OnePage("1 0 0 rg" + box), PageColour::Colour},
        {"pale yellow highlight", OnePage("1 1 0.8 rg" + box), PageColour::Colour},
        {"red set but nothing painted", OnePage("1 0 0 rg 0 0 50 50 re n"), PageColour::Mono},
        {"red fill, black stroke", OnePage("1 0 0 rg 0 G 0 0 m 50 50 l S"), PageColour::Mono},
        {"red stroke", OnePage("1 0 0 RG 0 0 m 50 50 l S"), PageColour::Colour},
        {"red restored away by Q", OnePage("q 1 0 0 rg Q" + box), PageColour::Mono},
        {"CMYK black", OnePage("0 0 0 1 k" + box), PageColour::Mono},
        {"CMYK rich black", OnePage("0.6 0.6 0.6 1 k" + box), PageColour::Mono},
        {"CMYK magenta", OnePage("0 1 0 0 k" + box), PageColour::Colour},
        {"DeviceRGB by cs", OnePage("/DeviceRGB cs 0 0 1 sc" + box), PageColour::Colour},
        {"DeviceGray by cs", OnePage("/DeviceGray cs 0.3 sc" + box), PageColour::Mono},
        {"Lab neutral", OnePage("/L cs 50 0 0 sc" + box, lab), PageColour::Mono},
        {"Lab colour", OnePage("/L cs 50 40 10 sc" + box, lab), PageColour::Colour},
        {"ICCBased gray", OnePage("/I1 cs 0.5 sc" + box, icc, iccs), PageColour::Mono},
        {"ICCBased RGB grey", OnePage("/I3 cs 0.2 0.2 0.2 sc" + box, icc, iccs), PageColour::Mono},
        {"ICCBased RGB red", OnePage("/I3 cs 1 0 0 sc" + box, icc, iccs), PageColour::Colour},
        {"ICCBased CMYK cyan", OnePage("/I4 cs 1 0 0 0 sc" + box, icc, iccs), PageColour::Colour},
        {"Indexed black entry", OnePage("/P cs 0 sc" + box, indexed), PageColour::Mono},
        {"Indexed red entry", OnePage("/P cs 1 sc" + box, indexed), PageColour::Colour},
        {"Indexed grey entry", OnePage("/P cs 2 sc" + box, indexed), PageColour::Mono},
        {"Separation Black", OnePage("/K cs 1 sc" + box, spots, tintFunction), PageColour::Mono},
        {"Separation All", OnePage("/A cs 1 sc" + box, spots, tintFunction), PageColour::Mono},
        {"spot colour", OnePage("/S cs 0.5 sc" + box, spots, tintFunction), PageColour::Colour},
        {"spot colour at tint 0", OnePage("/S cs 0 sc" + box, spots, tintFunction),
         PageColour::Mono},
        {"spot colour as set by cs", OnePage("/S cs" + box, spots, tintFunction),
         PageColour::Colour},
        {"Separation None", OnePage("/N cs 1 sc" + box, spots, tintFunction), PageColour::Mono},
        {"DeviceN process black", OnePage("/D cs 0 0 0 1 sc" + box, spots, tintFunction),
         PageColour::Mono},
        {"DeviceN process cyan", OnePage("/D cs 1 0 0 0 sc" + box, spots, tintFunction),
         PageColour::Colour},
        {"DeviceN black and spot, spot unused", OnePage("/DS cs 1 0 sc" + box, spots, tintFunction),
         PageColour::Mono},
        {"DeviceN black and spot", OnePage("/DS cs 1 0.5 sc" + box, spots, tintFunction),
         PageColour::Colour},
        {"red text", OnePage("1 0 0 rg" + text, font, helvetica), PageColour::Colour},
        {"black text", OnePage("0 g" + text, font, helvetica), PageColour::Mono},
        {"red spaces",
         OnePage("1 0 0 rg BT /F1 12 Tf 10 10 Td ( ) Tj [( ) -250 <2020> ()] TJ ET", font,
                 helvetica),
         PageColour::Mono},
        {"red spaces in a symbolic font",
         OnePage("1 0 0 rg" + text.substr(0, text.find('(')) + "( ) Tj ET", font,
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"}),
         PageColour::Colour},
        {"red code 32 that the encoding makes a letter",
         OnePage("1 0 0 rg BT /F1 12 Tf 10 10 Td ( ) Tj ET", font,
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
                  "[30 /x /y /a] >> >>"}),
         PageColour::Colour},
        {"red word and space",
         OnePage("1 0 0 rg BT /F1 12 Tf 10 10 Td (a ) Tj ET", font, helvetica), PageColour::Colour},
        {"invisible red text (mode 3)", OnePage("1 0 0 rg 3 Tr" + text, font, helvetica),
         PageColour::Mono},
        {"clipping red text (mode 7)", OnePage("1 0 0 rg 7 Tr" + text, font, helvetica),
         PageColour::Mono},
        {"red outlined text (mode 1)", OnePage("1 0 0 RG 1 Tr" + text, font, helvetica),
         PageColour::Colour},
        {"red wholly outside the clip",
         OnePage("q 0 0 100 100 re W n 0 g 0 0 100 100 re f 1 0 0 rg 200 200 100 100 re f Q"),
         PageColour::Mono},
        {"red wholly off the page", OnePage("1 0 0 rg -300 -300 200 200 re f 0 g" + box),
         PageColour::Mono},
        {"red moved off the page by cm", OnePage("q 1 0 0 1 -900 0 cm 1 0 0 rg" + box + " Q"),
         PageColour::Mono},
        {"red behind the clip, partly inside it",
         OnePage("q 0 0 30 30 re W n 1 0 0 rg" + box + " Q"), PageColour::Colour},
        {"red again once the clip is restored",
         OnePage("q 0 0 10 10 re W n Q 1 0 0 rg 100 100 50 50 re f"), PageColour::Colour},
        {"red text off the page",
         OnePage("1 0 0 rg BT /F1 12 Tf 2000 10 Td (Hello) Tj ET", font, helvetica),
         PageColour::Mono},
        {"red form drawn off the page",
         OnePage("q 1 0 0 1 0 -5000 cm /Fm Do Q", form, {formOf("1 0 0 rg" + box)}),
         PageColour::Mono},
        {"red form clipped away by its box",
         OnePage("/Fm Do", form,
                 {Stream("1 0 0 rg 100 100 50 50 re f",
                         "/Type /XObject /Subtype /Form /BBox [0 0 50 50]")}),
         PageColour::Mono},
        {"red image off the page",
         OnePage("q 100 0 0 100 -500 -500 cm /Im Do Q", kImage,
                 {Image(RgbPixels(256, kRed), 16, 16, "/DeviceRGB")}),
         PageColour::Mono},
        {"an image's red half clipped away",
         OnePage("q 50 0 50 100 re W n 100 0 0 100 0 0 cm /Im Do Q", kImage,
                 {Image(RgbPixels(2, kGrey, 1, kRed), 2, 1, "/DeviceRGB")}),
         PageColour::Mono},
        {"an image's red half shown",
         OnePage("q 0 0 50 100 re W n 100 0 0 100 0 0 cm /Im Do Q", kImage,
                 {Image(RgbPixels(2, kGrey, 1, kRed), 2, 1, "/DeviceRGB")}),
         PageColour::Colour},
        {"pale blue image at 30% opacity",
         OnePage("/G0 gs /Im Do", "<< /XObject << /Im 5 0 R >> /ExtGState << /G0 6 0 R >> >>",
                 {Image(RgbPixels(4, kPaleBlue), 2, 2, "/DeviceRGB"), "<< /ca 0.3 >>"}),
         PageColour::Mono},
        {"red image at 30% opacity",
         OnePage("/G0 gs /Im Do", "<< /XObject << /Im 5 0 R >> /ExtGState << /G0 6 0 R >> >>",
                 {Image(RgbPixels(4, kRed), 2, 2, "/DeviceRGB"), "<< /ca 0.3 >>"}),
         PageColour::Colour},
        {"pale blue fill at 30% opacity",
         OnePage("/G0 gs 0.76 0.87 0.92 rg" + box, "<< /ExtGState << /G0 5 0 R >> >>",
                 {"<< /ca 0.3 >>"}),
         PageColour::Mono},
        {"white on white", OnePage("1 g 0 0 595 842 re f 1 1 1 rg 10 10 5 5 re f"),
         PageColour::Mono},
        {"grey RGB image", OnePage("/Im Do", kImage, {Image(pixels, 16, 16, "/DeviceRGB")}),
         PageColour::Mono},
        {"red RGB image",
         OnePage("/Im Do", kImage, {Image(RgbPixels(256, kRed), 16, 16, "/DeviceRGB")}),
         PageColour::Colour},
        {"scanned grey RGB image",
         OnePage("/Im Do", kImage, {Image(RgbPixels(256, kScanGrey), 16, 16, "/DeviceRGB")}),
         PageColour::Mono},
        {"grey image with one red pixel in 4096",
         OnePage("/Im Do", kImage, {Image(RgbPixels(4096, kGrey, 1, kRed), 64, 64, "/DeviceRGB")}),
         PageColour::Mono},
        {"grey image with a red stamp",
         OnePage("/Im Do", kImage,
                 {Image(RgbPixels(4096, kGrey, 200, kRed), 64, 64, "/DeviceRGB")}),
         PageColour::Colour},
        {"two orange pixels of an Indexed image of four, one bit a sample",
         OnePage("/Im Do", kImage,
                 {Stream(std::string("\x00\xff", 2),
                         "/Subtype /Image /Width 2 /Height 2 /BitsPerComponent 1 /ColorSpace "
                         "[/Indexed /DeviceRGB 1 <000000ff8000>]")}),
         PageColour::Colour},
        {"deflated red image",
         OnePage("/Im Do", kImage,
                 {Image(hostile::Deflate(RgbPixels(256, kRed)), 16, 16, "/DeviceRGB",
                        "/Filter /FlateDecode")}),
         PageColour::Colour},
        {"JPEG grey image",
         OnePage("/Im Do", kImage,
                 {Image(Jpeg(256, kGrey), 16, 16, "/DeviceRGB", "/Filter /DCTDecode")}),
         PageColour::Mono},
        {"JPEG red image",
         OnePage("/Im Do", kImage,
                 {Image(Jpeg(256, kRed), 16, 16, "/DeviceRGB", "/Filter /DCTDecode")}),
         PageColour::Colour},
        {"JPEG red image larger than a page may decode whole, read scaled",
         OnePage("/Im Do", kImage,
                 {Image(Jpeg(4200 * 2048, kRed, 4200), 4200, 2048, "/DeviceRGB",
                        "/Filter /DCTDecode")}),
         PageColour::Colour},
        {"gray image",
         OnePage("/Im Do", kImage, {Image(std::string(256, '\x80'), 16, 16, "/DeviceGray")}),
         PageColour::Mono},
        {"JPEG 2000 image in RGB whose data is no codestream",
         OnePage("/Im Do", kImage, {Image("jp2", 16, 16, "/DeviceRGB", "/Filter /JPXDecode")}),
         PageColour::Unknown},
        {"image mask in red",
         OnePage("1 0 0 rg /Im Do", kImage,
                 {Stream(std::string(32, '\xff'), "/Subtype /Image /Width 16 /Height 16 "
                                                  "/ImageMask true")}),
         PageColour::Colour},
        {"image mask in black",
         OnePage("0 g /Im Do", kImage,
                 {Stream(std::string(32, '\xff'), "/Subtype /Image /Width 16 /Height 16 "
                                                  "/ImageMask true")}),
         PageColour::Mono},
        {"red inline image", OnePage("BI /W 2 /H 1 /CS /RGB /BPC 8 ID \xc8\x1e\x1e\xc8\x1e\x1e EI"),
         PageColour::Colour},
        {"grey inline image",
         OnePage("BI /W 2 /H 1 /CS /RGB /BPC 8 ID \x80\x80\x80\x40\x40\x40 EI"), PageColour::Mono},
        {"red hex inline image", OnePage("BI /W 1 /H 1 /CS /RGB /BPC 8 /F /AHx ID C81E1E> EI"),
         PageColour::Colour},
        {"form that paints red", OnePage("/Fm Do", form, {formOf("1 0 0 rg" + box)}),
         PageColour::Colour},
        {"form that paints in the colour it inherits",
         OnePage("0 0 1 rg /Fm Do", form, {formOf(box)}), PageColour::Colour},
        {"form that paints black", OnePage("1 0 0 rg /Fm Do", form, {formOf("0 g" + box)}),
         PageColour::Mono},
        {"form that draws itself",
         OnePage("/Fm Do", form,
                 {Stream("/Fm Do", "/Type /XObject /Subtype /Form /BBox [0 0 50 50] "
                                   "/Resources << /XObject << /Fm 5 0 R >> >>")}),
         PageColour::Unknown},
        {"RGB shading from red to blue",
         OnePage("/Sh sh", axial, {shading("/DeviceRGB", "1 0 0", "0 0 1")}), PageColour::Colour},
        {"RGB shading from black to white",
         OnePage("/Sh sh", axial, {shading("/DeviceRGB", "0 0 0", "1 1 1")}), PageColour::Mono},
        {"gray shading", OnePage("/Sh sh", axial, {shading("/DeviceGray", "0", "1")}),
         PageColour::Mono},
        {"RGB shading of sampled greys",
         OnePage("/Sh sh", axial, sampled(std::string("\x40\x40\x40\xff\xff\xff", 6))),
         PageColour::Mono},
        {"RGB shading of sampled blue to white",
         OnePage("/Sh sh", axial, sampled(std::string("\x44\x72\xc4\xff\xff\xff", 6))),
         PageColour::Colour},
        {"RGB shading of too few samples",
         OnePage("/Sh sh", axial, sampled(std::string("\x44\x72\xc4", 3))), PageColour::Unknown},
        {"shading pattern in colour",
         OnePage("/Pattern cs /P1 scn" + box, pattern,
                 {"<< /PatternType 2 /Shading 6 0 R >>", shading("/DeviceRGB", "1 1 0", "0 1 1")}),
         PageColour::Colour},
        {"coloured tiling pattern",
         OnePage("/Pattern cs /P1 scn" + box, pattern,
                 {Stream("0 1 0 rg 0 0 5 5 re f", "/PatternType 1 /PaintType 1 /TilingType 1 "
                                                  "/BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                                  "/Resources << >>")}),
         PageColour::Colour},
        {"grey tiling pattern",
         OnePage("/Pattern cs /P1 scn" + box, pattern,
                 {Stream("0.5 g 0 0 5 5 re f", "/PatternType 1 /PaintType 1 /TilingType 1 "
                                               "/BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                               "/Resources << >>")}),
         PageColour::Mono},
        {"uncoloured tiling pattern painted red",
         OnePage("/U cs 1 0 0 /P1 scn" + box,
                 "<< /Pattern << /P1 5 0 R >> /ColorSpace << /U [/Pattern /DeviceRGB] >> >>",
                 {Stream("0 0 5 5 re f", "/PatternType 1 /PaintType 2 /TilingType 1 "
                                         "/BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                         "/Resources << >>")}),
         PageColour::Colour},
        {"printing annotation in red",
         OnePage("0 g" + box, "<< >>", annotation(4, "1 0 0 rg" + box), "/Annots [5 0 R]"),
         PageColour::Colour},
        {"annotation that does not print",
         OnePage("0 g" + box, "<< >>", annotation(0, "1 0 0 rg" + box), "/Annots [5 0 R]"),
         PageColour::Mono},
        {"hidden annotation",
         OnePage("0 g" + box, "<< >>", annotation(6, "1 0 0 rg" + box), "/Annots [5 0 R]"),
         PageColour::Mono},
        {"form field with no appearance and a red border",
         OnePage("", "<< >>",
                 {"<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 50 20] /F 4 /MK << /BC "
                  "[1 0 0] /BG [1 1 1] >> >>"},
                 "/Annots [5 0 R]"),
         PageColour::Colour},
        {"form field with no appearance and a grey border",
         OnePage("", "<< >>",
                 {"<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 50 20] /F 4 /MK << /BC "
                  "[0.5] /BG [1 1 1] >> >>"},
                 "/Annots [5 0 R]"),
         PageColour::Mono},
        {"Type 3 glyph that paints red",
         OnePage("0 g" + text, font,
                 {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 "
                  "0 0] /CharProcs << /a 6 0 R >> /Encoding << /Differences [72 /a] >> "
                  "/FirstChar 72 /LastChar 72 /Widths [10] >>",
                  Stream("10 0 d0 1 0 0 rg 0 0 10 10 re f")}),
         PageColour::Colour},
        {"Type 3 glyph in the text's black",
         OnePage("0 g" + text, font,
                 {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 "
                  "0 0] /CharProcs << /a 6 0 R >> /Encoding << /Differences [72 /a] >> "
                  "/FirstChar 72 /LastChar 72 /Widths [10] >>",
                  Stream("10 0 0 0 10 10 d1 0 0 10 10 re f")}),
         PageColour::Mono},
        {"a colour space that is not there", OnePage("/Nowhere cs 1 sc" + box),
         PageColour::Unknown},
        {"colour in a string is no operator", OnePage("BT (1 0 0 rg 0 0 5 5 re f) Tj ET"),
         PageColour::Mono},
    };
    // Each case is read through both readers, and the files of one case overwrite those of the
    // case before. EXPECT lets the loop go on, so one run shows all the cases that fail.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(ColourOf(c.pdf)), static_cast<int>(c.expected)) << c.what;
}

// The page numbers and the tally of a file of several pages, and the sizes
// split by colour.
TEST_F(PdfPageColours, RangesAndSizesByColour)
{
    // The page tree has to be object 2, but its /Kids are known only after the loop, so an empty
    // string holds its place until then.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    // Pages 3, 5, 6 and 7 are colour, the rest black.
    const int pages = 8;
    for (int i = 0; i < pages; ++i)
    {
        // The index counts from 0 and page numbers from 1, so 2 is page 3, and 4 to 6 are pages 5
        // to 7. A page alone and a run of three give both forms that the range text can take.
        const bool colour = i == 2 || (i >= 4 && i <= 6);
        // A page takes the next free number and its content the one after. The first round finds
        // two objects and makes page object 3 with content 4; the second makes 5 and 6.
        const int page = static_cast<int>(objects.size()) + 1;
        kids += std::to_string(page) + " 0 R ";
        // The last page is the only one of 612 by 792 points, which is Letter. As it is also
        // black, Letter must turn up under mono alone.
        const std::string box = i == 7 ? "[0 0 612 792]" : "[0 0 595 842]";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents " +
                          std::to_string(page + 1) + " 0 R >>");
        objects.push_back(Stream(colour ? "1 0 0 rg 0 0 5 5 re f" : "0 g 0 0 5 5 re f"));
    }
    // The order of the references in /Kids is the order of the pages, so it must match the order
    // in which the loop assigned the colours.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    const wxString path = WriteFile("pages.pdf", MakePdf(objects));

    // Sizes and colours are both asked for here, the only combination in which the size names
    // carry a colour.
    const ExactPageCount counted = CountPdfPagesExact(path, true, true);
    // Fatal, because the ranges and tallies below mean nothing if the file was not counted.
    ASSERT_TRUE(counted.exact) << counted.reason;
    // Neighbouring pages are joined into one range and a page on its own stays a single number.
    EXPECT_EQ(counted.colours.Ranges(), "3,5-7");
    const ColourTally tally = counted.colours.Tally(counted.pages);
    EXPECT_EQ(tally.colour, 4u);
    EXPECT_EQ(tally.mono, 4u);
    EXPECT_EQ(tally.unknown, 0u);
    // The seven A4 pages split into four colour and three mono, and together with the Letter page
    // they make up the eight.
    PageSizeTally expected;
    expected.Add("A4 colour", 4);
    expected.Add("A4 mono", 3);
    expected.Add("Letter mono", 1);
    EXPECT_EQ(counted.sizes, expected);

    // Without colour, the sizes are as ever and no colour is read.
    const ExactPageCount plain = CountPdfPagesExact(path, true, false);
    // An empty record is different from one full of unknown pages: nothing was asked, so nothing
    // may be recorded, and the size names come without a colour.
    EXPECT_TRUE(plain.colours.Empty());
    PageSizeTally sizes;
    sizes.Add("A4", 7);
    sizes.Add("Letter", 1);
    EXPECT_EQ(plain.sizes, sizes);
}

// An image too large for its page's decode budget leaves that page
// unknown, and only that page: the pages after it are read as ever.
TEST_F(PdfPageColours, AnImageOverThePageBudgetLeavesOnlyItsPageUnknown)
{
    // Pages are objects 3, 5 and 7, each followed by its content, and the image is object 9. The
    // page with the image comes first, so that whatever its failure used up or left behind would
    // show in the two pages after it.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << "
        "/XObject << /Im 9 0 R >> >> >>",
        Stream("/Im Do"),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
        Stream("1 0 0 rg 0 0 5 5 re f"),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 8 0 R >>",
        Stream("0 g 0 0 5 5 re f"),
        // 27 MB of rows, more than a page may decode; never inflated.
        Image(hostile::Deflate(std::string(3000, '\x80')), 3000, 3000, "/DeviceRGB",
              "/Filter /FlateDecode"),
    };
    const ExactPageCount counted =
        CountPdfPagesExact(WriteFile("large.pdf", MakePdf(objects)), false, true);
    ASSERT_TRUE(counted.exact) << counted.reason;
    // The unknown page is left out of the ranges, so the text alone cannot tell it from a mono
    // page; the tally below does that.
    EXPECT_EQ(counted.colours.Ranges(), "2");
    const ColourTally tally = counted.colours.Tally(counted.pages);
    EXPECT_EQ(tally.colour, 1u);
    EXPECT_EQ(tally.mono, 1u);
    EXPECT_EQ(tally.unknown, 1u);
}

// A deflated image whose rows are more than a page may decode is inflated a
// few rows at a time: a red mark in its last rows is found, a grey one
// stays mono, and one cut short or too large even so is unknown.
TEST_F(PdfPageColours, DeflatedImagesLargerThanAPageMayDecodeAreReadByRows)
{
    const int side = 3000; // 27 MB of RGB rows
    // One row is 3000 * 3 = 9,000 bytes, and the whole picture is 27,000,000. The cast makes the
    // multiplication run in std::size_t.
    std::string grey(static_cast<std::size_t>(side) * side * 3, '\x80');
    std::string marked = grey;
    // The mark covers the last 40,000 pixels, or 120,000 bytes, a little over 13 rows. The start,
    // 26,880,000, is a multiple of 3, so each step hits a red sample and turns 128 128 128 into
    // 255 128 128. That is about 0.4% of the picture, so the reader has to reach its end to find
    // it.
    for (std::size_t i = marked.size() - 3 * 40000; i < marked.size(); i += 3)
        marked[i] = '\xff';
    // The full compressed data is kept because two cases use it: one whole, and one with only its
    // first half, in which the rows at the end are missing.
    const std::string cut = hostile::Deflate(marked);
    const struct
    {
        const char* what;
        std::string data;
        // The size goes with the data of its case. At 6000 square the rows come to 108,000,000
        // bytes, four times the 27,000,000 of the other cases. They are all zeros, which would be
        // black in RGB, so a mono result would show that the picture had been read after all.
        int side;
        PageColour expected;
    } cases[] = {
        {"grey", hostile::Deflate(grey), side, PageColour::Mono},
        {"grey, a red mark in its last rows", cut, side, PageColour::Colour},
        {"cut short", cut.substr(0, cut.size() / 2), side, PageColour::Unknown},
        {"more than four times what a page may decode",
         hostile::DeflatedZeros(std::uint64_t{6000} * 6000 * 3), 6000, PageColour::Unknown},
    };
    // These files are read once, through `OnlyPageColour`, without the second copy that `ColourOf`
    // writes.
    for (const auto& c : cases)
        EXPECT_EQ(OnlyPageColour(
                      WriteFile("large.pdf", OnePage("/Im Do", kImage,
                                                     {Image(c.data, c.side, c.side, "/DeviceRGB",
                                                            "/Filter /FlateDecode")}))),
                  c.expected)
            << c.what;
}

// What is not counted exactly has no colour read: every page is unknown.
TEST_F(PdfPageColours, PagesOfAFileNotReadAreUnknown)
{
    const ExactPageCount encrypted =
        CountPdfPagesExact(LEAFTALLY_TEST_DATA_DIR "/exact/encrypted.pdf", false, true);
    // No page of this file has a recorded colour, so the total given to `Tally` decides the count:
    // the 10 comes from the test and all 10 are unknown.
    EXPECT_FALSE(encrypted.exact);
    EXPECT_EQ(encrypted.colours.Tally(10).unknown, 10u);
}

// The samples: pages whose colour their content streams plainly show.
TEST_F(PdfPageColours, Samples)
{
    // `ranges` lists the colour pages and `mono` counts the black-and-white ones. Both are needed,
    // because a page wrongly read as unknown is missing from the ranges just as a mono page is.
    const struct
    {
        const char* file;
        const char* ranges;
        std::uint64_t mono;
    } samples[] = {
        // Blue squares on every page.
        {"/exact/deep_tree.pdf", "1-27", 0},
        // A slide show's pages, each with a blue title bar.
        {"/ten_pages.pdf", "1-10", 0},
        // JPEG 2000 images: red, grey in RGB, red in the file's own sRGB,
        // grey of one component, red 2048 across (decoded at a quarter of
        // that across).
        {"/exact/jpx_images.pdf", "1,3,5", 2},
    };
    for (const auto& sample : samples)
    {
        // The path is joined at run time because the file name is a pointer here, not a literal
        // that could be put next to the directory's.
        const ExactPageCount counted =
            CountPdfPagesExact(std::string(LEAFTALLY_TEST_DATA_DIR) + sample.file, false, true);
        // A failure here ends the test, so the samples after it are not read in that run.
        ASSERT_TRUE(counted.exact) << sample.file;
        EXPECT_EQ(counted.colours.Ranges(), sample.ranges) << sample.file;
        EXPECT_EQ(counted.colours.Tally(counted.pages).mono, sample.mono) << sample.file;
    }
}

// JPEG 2000 images are decoded and judged as the others are: in the PDF's
// colour space, or in the image's own where the PDF gives none; one that is
// damaged or too large to decode leaves its page unknown.
TEST_F(PdfPageColours, JpegTwoThousandImages)
{
    const std::string red = FromHex(kRedJp2);
    const std::string grey = FromHex(kGreyJp2);
    // The damage is done to the raw codestream, which the cases below also use whole and expect to
    // be colour. The difference in result is therefore due to the overwritten bytes.
    std::string damaged = FromHex(kRedJ2k);
    // Tile data overwritten with markers that no packet may hold.
    for (std::size_t i = damaged.size() / 2; i + 2 < damaged.size(); ++i)
        damaged[i] = '\xff';
    // Where the PDF names a colour space, it overrides the picture's own: the red data read as
    // DeviceGray is expected to be mono, while the same data with no /ColorSpace is colour.
    const struct
    {
        const char* what;
        std::string image;
        PageColour expected;
    } cases[] = {
        {"red in DeviceRGB", JpxImage(red, 16, "/ColorSpace /DeviceRGB"), PageColour::Colour},
        {"grey in DeviceRGB", JpxImage(grey, 16, "/ColorSpace /DeviceRGB"), PageColour::Mono},
        {"red in the image's own sRGB", JpxImage(red, 16, ""), PageColour::Colour},
        {"grey in the image's own sRGB", JpxImage(grey, 16, ""), PageColour::Mono},
        {"one grey component of its own", JpxImage(FromHex(kGrayJp2), 16, ""), PageColour::Mono},
        {"red raw codestream, no colour space", JpxImage(FromHex(kRedJ2k), 16, ""),
         PageColour::Colour},
        {"red with SMaskInData", JpxImage(red, 16, "/ColorSpace /DeviceRGB /SMaskInData 1"),
         PageColour::Colour},
        {"red data in a DeviceGray the PDF gives", JpxImage(red, 16, "/ColorSpace /DeviceGray"),
         PageColour::Mono},
        {"60,000 pixels square declared",
         JpxImage(FromHex(kHugeJ2k), 60000, "/ColorSpace /DeviceRGB"), PageColour::Unknown},
        {"cut short in its header", JpxImage(red.substr(0, 120), 16, "/ColorSpace /DeviceRGB"),
         PageColour::Unknown},
        {"tile data damaged", JpxImage(damaged, 16, "/ColorSpace /DeviceRGB"), PageColour::Unknown},
        {"JPXDecode after another filter",
         JpxImage(red, 16, "/ColorSpace /DeviceRGB /Filter [/ASCIIHexDecode /JPXDecode]"),
         PageColour::Unknown},
    };
    // The image becomes object 5, the number that kImage refers to. Each case goes through both
    // readers, so the decoding must give the same answer whichever of them supplied the stream.
    for (const auto& c : cases)
        EXPECT_EQ(ColourOf(OnePage("/Im Do", kImage, {c.image})), c.expected) << c.what;
}

// A page that inflates past the decode budget is not read, and a file whose
// pages together read past the work budget has its later pages unknown:
// here ten pages that each draw one content stream of ten million
// operators.
TEST_F(PdfPageColours, LongContentIsUnknownPastTheBudget)
{
    // Makes a file whose pages all share one content stream, so the file stays small while the
    // work of reading it grows with the number of pages.
    const auto pdfOf = [](const std::string& content, int pages)
    {
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        // The stream comes right after the pages, so its number follows from theirs: with ten
        // pages, these are objects 3 to 12 and the stream is 13. It must be pushed after the loop
        // to get that number.
        const std::string stream = std::to_string(3 + pages);
        for (int i = 0; i < pages; ++i)
        {
            kids += std::to_string(3 + i) + " 0 R ";
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents " +
                              stream + " 0 R >>");
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
        objects.push_back(Stream(hostile::Deflate(content), "/Filter /FlateDecode"));
        return MakePdf(objects);
    };
    std::string manyOperators;
    // The loop stops at 20 MiB, or 20,971,520 bytes, which makes 10,485,760 operators of two bytes
    // each. `n` ends a path without painting, so a page that is read to its end is mono.
    while (manyOperators.size() < 20u << 20)
        manyOperators += "n\n";
    const ExactPageCount many =
        CountPdfPagesExact(WriteFile("many.pdf", pdfOf(manyOperators, 10)), false, true);
    ASSERT_TRUE(many.exact);
    const ColourTally manyTally = many.colours.Tally(10);
    // Each page costs some 24 million units of the 64 million: a unit for
    // each operator and each byte of white space, one per eight bytes
    // inflated.
    EXPECT_EQ(manyTally.mono, 2u);
    // Per page that is 10,485,760 operators, as many line breaks, and 2,621,440 for inflating:
    // 23,592,960 units. Two pages take 47,185,920, and a third would reach 70,778,880, past the 64
    // million. The work budget belongs to the file, so the other eight pages go unread.
    EXPECT_EQ(manyTally.unknown, 8u);

    // Each page inflates to 40 MiB of spaces. At the rates above that is about 47 million units,
    // which the work budget would still allow for one page, so it is the page's own limit on
    // inflating that makes even the first page unknown. Read to the end, a page of spaces would be
    // mono.
    const ExactPageCount bomb = CountPdfPagesExact(
        WriteFile("bomb.pdf", pdfOf(std::string(40u << 20, ' '), 2)), false, true);
    ASSERT_TRUE(bomb.exact);
    EXPECT_EQ(bomb.colours.Tally(2).unknown, 2u);
}

// The files made to stall or bloat the colour reading: what goes past a
// budget or nests without end is unknown, what comes before it is read.
TEST_F(PdfPageColours, HostileFilesEndUnknown)
{
    // Each file has its page count and a lower bound for its unknown pages.
    const struct
    {
        const char* what;
        std::string pdf;
        std::uint32_t pages;
        // A lower bound, since the page at which a budget runs out shifts with the cost of each
        // operation. In the three cases after the first, the bound equals the number of pages, so
        // there every page must be unknown.
        std::uint64_t unknownAtLeast;
    } cases[] = {
        {"one long stream drawn by every page", hostile::PdfColourManyOperators(100, 200000), 100,
         50},
        {"forms ten wide and sixteen deep, the last drawing itself",
         hostile::PdfColourFormFanOut(16, 10), 1, 1},
        {"image data that inflates to 64 MiB", hostile::PdfColourImageBombs(3, 2000, 64u << 20), 3,
         3},
        {"a Type 3 font whose glyphs show its own text", hostile::PdfColourRecursiveType3(200), 1,
         1},
    };
    for (const auto& c : cases)
    {
        const ExactPageCount counted =
            CountPdfPagesExact(WriteFile("hostile.pdf", c.pdf), false, true);
        // Giving up on the colours must not spoil the count: the pages are still counted exactly,
        // and only their colour is unknown.
        ASSERT_TRUE(counted.exact) << c.what;
        EXPECT_EQ(counted.pages, c.pages) << c.what;
        const ColourTally tally = counted.colours.Tally(counted.pages);
        EXPECT_GE(tally.unknown, c.unknownAtLeast) << c.what;
        // None of these files may be reported as having a colour page, so a reader that stops
        // early must not settle for colour.
        EXPECT_EQ(tally.colour, 0u) << c.what;
    }
}

// Fonts too large to be held together, each named on every line of a page:
// their glyph widths are not built at all, and where another key makes them
// large, our own reader would read them again for each line, so the file is
// left to qpdf, which reads each once. The page is read either way.
TEST_F(PdfPageColours, LargeObjectsNamedOverAndOverAreReadOnce)
{
    // Each number takes four characters, so one array is 120,000 bytes and the four fonts together
    // hold 480,000.
    std::string numbers;
    for (int i = 0; i < 30000; ++i)
        numbers += "500 ";
    // /Widths is a key that a reader of text has a use for, and /Pad is one that means nothing in
    // a font, so the second round carries the same bulk in a place that could only be skipped.
    for (const char* key : {"/Widths", "/Pad"})
    {
        // The fonts become objects 5 to 8, matching /F1 to /F4 in the page's resources. There are
        // four of them, named in turn, so that keeping just the last one read would not help.
        std::vector<std::string> fonts;
        for (int i = 0; i < 4; ++i)
            fonts.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 " +
                            std::string(key) + " [" + numbers + "] >>");
        // The colour is set after all the font changes, and the only text comes last, so the
        // answer depends on getting through the whole stream. The text is drawn in /F4, the last
        // font selected.
        const auto page = [&](const std::string& colour)
        {
            std::string content;
            // The 2000 lines make 8000 font selections. Reading 120,000 bytes again for each would
            // add up to 960 million bytes, for a page that shows one letter.
            for (int i = 0; i < 2000; ++i)
                content += "/F1 1 Tf /F2 1 Tf /F3 1 Tf /F4 1 Tf\n";
            return OnePage(content + colour + " BT 10 10 Td (x) Tj ET",
                           "<< /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R >> >>", fonts);
        };
        // Black and red are both tried because either answer alone could come from a reader that
        // gives the same result for any page. `OnlyPageColour` also checks that the file was
        // counted exactly.
        EXPECT_EQ(OnlyPageColour(WriteFile("black.pdf", page("0 g"))), PageColour::Mono) << key;
        EXPECT_EQ(OnlyPageColour(WriteFile("red.pdf", page("1 0 0 rg"))), PageColour::Colour)
            << key;
    }
}
