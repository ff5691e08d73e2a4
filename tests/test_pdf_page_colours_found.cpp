// Colour and black-and-white pages that real files showed the reader getting
// wrong, each a small PDF after what a real file does (LibreOffice's exports
// of spreadsheets, slides and text, theses with photographs, scans at 300
// dpi). Ghostscript and pdftoppm at 72 dpi agree on every expected answer
// here (scripts/tools/colour_cases_pdf.py writes the same files for them).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_String.hh>

#include "pdf/pdf_exact_counter.h"
#include "scan/page_colours.h"
#include "tests/hostile_files.h"
#include "tests/test_pages_util.h"

namespace
{
std::string Stream(const std::string& data, const std::string& dict = "")
{
    return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data +
           "\nendstream";
}

// A PDF of A4 pages, each drawing its content with the resources given; the
// objects of `shared` follow the pages and are numbered from
// 3 + 2 * pages on.
struct PageOf
{
    std::string content;
    std::string resources = "<< >>";
};
std::string Pages(const std::vector<PageOf>& pages, const std::vector<std::string>& shared = {})
{
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    std::vector<std::string> all = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>",
    };
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        all.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " +
                      pages[i].resources + " /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
        all.push_back(Stream(pages[i].content));
    }
    all.insert(all.end(), shared.begin(), shared.end());
    return hostile::MakePdf(all);
}

// `w` x `h` RGB pixels of one colour as a baseline JPEG.
std::string Jpeg(unsigned w, unsigned h, unsigned char r, unsigned char g, unsigned char b)
{
    std::string out;
    Pl_String sink("jpeg", nullptr, out);
    Pl_DCT dct("dct", &sink, w, h, 3, JCS_RGB);
    std::string row;
    for (unsigned x = 0; x < w; ++x)
        row += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    for (unsigned y = 0; y < h; ++y)
        dct.write(reinterpret_cast<const unsigned char*>(row.data()), row.size());
    dct.finish();
    return out;
}

std::string ImageDict(unsigned w, unsigned h, const std::string& extra)
{
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
           std::to_string(h) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 " + extra;
}

const std::string kBox = " 100 100 200 200 re f";
const std::string kFont = "<< /Font << /F1 5 0 R >> >>";
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
// A full page of a photograph or scan, drawn by the first page.
const std::string kFullPage = "q 595 0 0 842 0 0 cm /Im Do Q";
const std::string kImageOnFirst = "<< /XObject << /Im 9 0 R >> >>";

// An axial shading (object 5) as LibreOffice writes its gradients: a sampled
// function (type 0, object 6) of two RGB samples, from `from` to `to` (six
// hex digits each).
std::vector<std::string> SampledShading(const std::string& from, const std::string& to)
{
    const std::string hex = from + to;
    std::string samples;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        samples += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 300 0] /Extend [true true] "
            "/Function 6 0 R >>",
            Stream(samples, "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] "
                            "/BitsPerSample 8 /Order 3")};
}

struct Case
{
    const char* what;
    std::string pdf;
    ColourTally expected;
    std::string ranges;
};

class PdfPageColoursFound : public PagesTempDir
{
protected:
    void ExpectAsRendered(const std::vector<Case>& cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            const ExactPageCount counted =
                CountPdfPagesExact(WriteFile("case.pdf", c.pdf), false, true);
            ASSERT_TRUE(counted.exact) << counted.reason;
            const ColourTally tally = counted.colours.Tally(counted.pages);
            EXPECT_EQ(tally.colour, c.expected.colour);
            EXPECT_EQ(tally.mono, c.expected.mono);
            EXPECT_EQ(tally.unknown, c.expected.unknown);
            EXPECT_EQ(counted.colours.Ranges(), c.ranges);
        }
    }
};

const ColourTally kMono1{0, 1, 0};
const ColourTally kColour1{1, 0, 0};
// Pages of an A4 scan at 300 dpi or a 12-megapixel photograph, whose
// decoded samples (26 and 36 MB) are more than a page may decode, then a
// red page and a black one.
const std::vector<PageOf> kScanThenPages = {
    {kFullPage, kImageOnFirst}, {"1 0 0 rg" + kBox}, {"0 g" + kBox}};
} // namespace

// What each page should be, as the renderers see it.
TEST_F(PdfPageColoursFound, AsTheRenderersSeeThem)
{
    ExpectAsRendered({
        // LibreOffice Calc prints a chart that spans pages by drawing all of
        // it on each page, clipped to the page's part.
        {"colour wholly outside the clip",
         Pages({{"q 0 0 100 100 re W n 0 g 0 0 100 100 re f 1 0 0 rg 200 200 100 100 re f Q"}}),
         kMono1, ""},
        // Slides with shapes beside the slide, as exported from Impress.
        {"colour wholly off the page", Pages({{"1 0 0 rg -300 -300 200 200 re f 0 g" + kBox}}),
         kMono1, ""},
        {"colour painted behind the clip, partly inside it",
         Pages({{"q 0 0 150 150 re W n 1 0 0 rg" + kBox + " Q"}}), kColour1, "1"},
        // Word's exports colour the spaces between words as the words.
        {"red spaces only",
         Pages({{"1 0 0 rg BT /F1 12 Tf 100 100 Td (   ) Tj ET", kFont}}, {kHelvetica}), kMono1,
         ""},
        {"red text with spaces",
         Pages({{"1 0 0 rg BT /F1 12 Tf 100 100 Td ( a ) Tj ET", kFont}}, {kHelvetica}), kColour1,
         "1"},
        // A pale blue picture at 30% opacity over the paper: 245 249 251.
        {"pale colour at 30% opacity",
         Pages({{"/G0 gs 0.76 0.87 0.92 rg" + kBox, "<< /ExtGState << /G0 5 0 R >> >>"}},
               {"<< /Type /ExtGState /ca 0.3 /CA 0.3 >>"}),
         kMono1, ""},
        {"red at 30% opacity",
         Pages({{"/G0 gs 1 0 0 rg" + kBox, "<< /ExtGState << /G0 5 0 R >> >>"}},
               {"<< /Type /ExtGState /ca 0.3 /CA 0.3 >>"}),
         kColour1, "1"},
        // LibreOffice's gradients.
        {"grey gradient of a sampled function",
         Pages({{"/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>"}},
               SampledShading("404040", "ffffff")),
         kMono1, ""},
        {"blue gradient of a sampled function",
         Pages({{"/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>"}},
               SampledShading("4472c4", "ffffff")),
         kColour1, "1"},
        // Its rows are more than a page may decode: inflated a few at a time.
        {"deflated A4 scan at 300 dpi, then a red and a black page",
         Pages(kScanThenPages, {Stream(hostile::DeflatedZeros(std::uint64_t{2480} * 3508 * 3),
                                       ImageDict(2480, 3508, "/Filter /FlateDecode"))}),
         ColourTally{1, 2, 0}, "2"},
        {"12-megapixel JPEG photograph, then a red and a black page",
         Pages(kScanThenPages, {Stream(Jpeg(4032, 3024, 120, 120, 120),
                                       ImageDict(4032, 3024, "/Filter /DCTDecode"))}),
         ColourTally{1, 2, 0}, "2"},
    });
}
