// The colour reading of --exact --colour through the real file path. An
// input that starts as a PDF ("%PDF") is the file itself; any other is the
// content stream of a one-page file whose resources hold one of each thing
// a page can invoke (forms, one of them drawing itself, tiling and shading
// patterns, an image, a Type 3 font, each colour space), so that mutations
// reach every operator. Run it with an RSS limit (-rss_limit_mb=256) and a
// timeout: the reading is bounded by its work and decode budgets.
//
// The result must hold together: a file counted exactly has a colour for
// each of its pages, and the colour, mono and unknown pages add up to them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/fuzz_input_file.h"
#include "pages/exact_page_count.h"

namespace
{
const std::string& InputPath()
{
    return FuzzInputFile("leaftally-fuzz-colour");
}

std::string Stream(const std::string& data, const std::string& dict = "")
{
    return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data +
           "\nendstream";
}

// A one-page PDF drawing `content`, with resources of every kind.
std::string PageDrawing(const std::string& content)
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 99 99] /Contents 4 0 R /Resources 5 0 R "
        "/Annots [<< /Subtype /Square /Rect [0 0 9 9] /F 4 /AP << /N 6 0 R >> >>] >>",
        Stream(content),
        "<< /XObject << /Fm 6 0 R /Self 7 0 R /Im 8 0 R >> /Pattern << /P1 9 0 R /P2 10 0 R >> "
        "/Shading << /Sh 11 0 R >> /Font << /F1 12 0 R /F2 << /Subtype /Type1 /BaseFont "
        "/Helvetica >> >> /ColorSpace << /L [/Lab << /WhitePoint [1 1 1] >>] /I [/Indexed "
        "/DeviceRGB 1 <000000FF0000>] /S [/Separation /Spot /DeviceCMYK 11 0 R] /N [/DeviceN "
        "[/Black /Cyan /Spot] /DeviceCMYK 11 0 R] /U [/Pattern /DeviceRGB] /C [/ICCBased 13 0 R] "
        ">> /ExtGState << /G << /SMask << /G 6 0 R >> >> >> >>",
        Stream("1 0 0 rg 0 0 5 5 re f", "/Subtype /Form /BBox [0 0 9 9]"),
        Stream("/Self Do", "/Subtype /Form /BBox [0 0 9 9] /Resources 5 0 R"),
        Stream("\x10\x80\x20\x80\x80\x80", "/Subtype /Image /Width 2 /Height 1 /ColorSpace "
                                           "/DeviceRGB /BitsPerComponent 8"),
        Stream("/Fm Do 0 0 1 1 re f", "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 9 "
                                      "9] /XStep 9 /YStep 9 /Resources 5 0 R"),
        "<< /PatternType 2 /Shading 11 0 R >>",
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 9 0] /Function << /FunctionType "
        "3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions [<< /FunctionType 2 /Domain "
        "[0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 "
        "[0 0 1] /N 2 >>] >> >>",
        "<< /Subtype /Type3 /FontBBox [0 0 9 9] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 6 0 "
        "R /b 7 0 R >> /Resources 5 0 R >>",
        Stream("icc", "/N 3"),
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets)
    {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        const std::string file = input.compare(0, 4, "%PDF") == 0 ? input : PageDrawing(input);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    const wxString path = wxString::FromUTF8(InputPath());
    const ExactPageCount result = CountPagesExact(FileKind::Pdf, path, true, true);
    if (result.exact != result.reason.empty())
        std::abort();
    const ColourTally tally = result.colours.Tally(result.pages);
    if (result.colours.Pages() > result.pages ||
        tally.colour + tally.mono + tally.unknown != result.pages ||
        (result.exact && result.sizes.Pages() > result.pages))
    {
        std::fprintf(stderr, "%u pages: %llu colour, %llu mono, %llu unknown, %u sized\n",
                     result.pages, static_cast<unsigned long long>(tally.colour),
                     static_cast<unsigned long long>(tally.mono),
                     static_cast<unsigned long long>(tally.unknown), result.sizes.Pages());
        std::abort();
    }
    return 0;
}
