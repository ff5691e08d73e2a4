// Pages by size from a PDF's page tree, held against pdfinfo on the samples
// and against the rule of the boxes on hand-made trees, on both the quick
// reading and the reading through qpdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "files/read_only_file.h"
#include "pdf/pdf_exact_counter.h"
#include "pdf/pdf_file_source.h"
#include "pdf/pdf_quick_count.h"
#include "scan/page_sizes.h"
#include "tests/hostile_files.h"
#include "tests/test_pages_util.h"

namespace
{
using hostile::MakePdf;

#ifndef _WIN32
// What pdfinfo says of each page of `path` ("Page 3 size: 595 x 842 pts"),
// named by the same rule.
PageSizeTally PdfinfoSizes(const std::string& path, std::uint32_t pages)
{
    PageSizeTally sizes;
    const std::string command =
        "pdfinfo -f 1 -l " + std::to_string(pages) + " '" + path + "' 2>/dev/null";
    FILE* const pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        ADD_FAILURE() << "cannot run pdfinfo";
        return sizes;
    }
    std::string out;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.append(chunk, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        sizes.Add(PageSizeName(std::stod((*it)[1]), std::stod((*it)[2])));
    return sizes;
}
#endif

// The quick reading's answer, when it gives one.
bool QuickSizes(const wxString& path, std::uint32_t& pages, PageSizeTally& sizes)
{
    ReadOnlyFile file;
    std::string reason;
    if (!file.Open(path, reason))
        return false;
    const std::int64_t length = file.Length();
    auto source = std::make_shared<PdfFileSource>(std::move(file), "quick", length);
    bool sized = false;
    return QuickCountPdfPages(*source, length, pages, &sizes, &sized) && sized;
}

class PdfPageSizes : public PagesTempDir
{
};

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

// A root over `pages` (objects 3 on), with `rootKeys` in the root.
std::string Tree(const std::string& rootKeys, const std::vector<std::string>& pages,
                 const std::vector<std::string>& more = {})
{
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(i + 3) + " 0 R ";
    std::vector<std::string> objects{kCatalog, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                                   std::to_string(pages.size()) + " " + rootKeys +
                                                   " >>"};
    for (const std::string& page : pages)
        objects.push_back("<< /Type /Page /Parent 2 0 R " + page + " >>");
    objects.insert(objects.end(), more.begin(), more.end());
    return MakePdf(objects);
}
} // namespace

#ifndef _WIN32
// Every sample pdfinfo reads gets pdfinfo's sizes, page for page, whichever
// reading counts it. (pdfinfo runs on the build machine, not under Wine;
// the Windows build's sizes are held against this one's by the command
// line's tests there.)
TEST(PdfPageSizesOfSamples, AgreeWithPdfinfo)
{
    for (const char* file :
         {"ten_pages.pdf", "exact/lo.pdf", "exact/objstm.pdf", "exact/linearized.pdf",
          "exact/incremental.pdf", "exact/deep_tree.pdf", "exact/broken_xref.pdf"})
    {
        SCOPED_TRACE(file);
        const wxString path = TestDataPath(file);
        const ExactPageCount counted = CountPdfPagesExact(path, true);
        ASSERT_TRUE(counted.exact) << counted.reason;
        const PageSizeTally expected = PdfinfoSizes(path.ToStdString(), counted.pages);
        EXPECT_EQ(expected.Pages(), counted.pages);
        EXPECT_EQ(counted.sizes.Ordered(), expected.Ordered());
        // Sizes are read only when asked for.
        EXPECT_TRUE(CountPdfPagesExact(path).sizes.Empty());
    }
}
#endif

TEST_F(PdfPageSizes, FollowTheBoxesDownTheTree)
{
    const struct
    {
        const char* name;
        std::string pdf;
        std::map<std::string, std::uint32_t> sizes;
    } cases[] = {
        {"each page its own MediaBox",
         Tree("",
              {"/MediaBox [0 0 595 842]", "/MediaBox [0 0 612 792]", "/MediaBox [0 0 595 842]"}),
         {{"A4", 2}, {"Letter", 1}}},
        {"inherited from the root, overridden by a page",
         Tree("/MediaBox [0 0 612 792]", {"", "/MediaBox [0 0 842 1191]", ""}),
         {{"Letter", 2}, {"A3", 1}}},
        {"inherited through an intermediate node, the nearest one wins",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 9 9] >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 "
                  "/MediaBox [0 0 612 1008] >>",
                  "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 3 0 R >>",
                  "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 522 756] >>"}),
         {{"Legal", 1}, {"3x3 mm", 1}, {"Executive", 1}}},
        {"a box by reference on an intermediate node ends with it",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 9 9] >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /MediaBox 7 0 R >>",
                  "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 3 0 R >>",
                  "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 522 756] >>", "[0 0 612 1008]"}),
         {{"Legal", 1}, {"3x3 mm", 1}, {"Executive", 1}}},
        {"CropBox within the MediaBox",
         Tree("/MediaBox [0 0 842 1191]", {"/CropBox [10 10 605 852]", ""}),
         {{"A4", 1}, {"A3", 1}}},
        {"CropBox clipped to the MediaBox, inherited separately",
         Tree("/CropBox [-100 -100 5000 5000]", {"/MediaBox [0 0 595 842]"}),
         {{"A4", 1}}},
        {"corners in any order, reals, negative coordinates",
         Tree("",
              {"/MediaBox [297.638 420.945 -297.638 -420.945]", "/MediaBox [0 0 595.276 841.89]"}),
         {{"A4", 2}}},
        {"reals to fifteen places and past them, signed",
         Tree("", {"/MediaBox [0 0 595.303937007874 841.889763779528]",
                   "/MediaBox [0 0 595.2755905511811 841.8897637795276]",
                   "/MediaBox [-0.0 +0. 612.00000000000000001 792]"}),
         {{"A4", 2}, {"Letter", 1}}},
        {"UserUnit scales the page, Rotate does not change it",
         Tree("", {"/MediaBox [0 0 297.5 421] /UserUnit 2", "/MediaBox [0 0 842 595] /Rotate 90"}),
         {{"A4", 2}}},
        {"boxes given by reference",
         Tree("/MediaBox 5 0 R", {"", "/CropBox 6 0 R"}, {"[0 0 720 540]", "[0 0 720 405]"}),
         {{"Screen 4x3", 1}, {"Screen 16x9", 1}}},
        {"no box anywhere, a malformed box, a box of no area",
         Tree("", {"", "/MediaBox [0 0 595]", "/MediaBox (A4)", "/MediaBox [0 0 0 842]",
                   "/MediaBox [0 0 612 792] /UserUnit /Big", "/MediaBox [0 0 612 792]"}),
         {{"unknown", 5}, {"Letter", 1}}},
        {"a malformed CropBox leaves the MediaBox",
         Tree("/MediaBox [0 0 595 842]", {"/CropBox [0 0 1]"}),
         {{"A4", 1}}},
        {"a page listed twice counts twice",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}),
         {{"A4", 2}}},
        {"a tree that disagrees with the count leaves every page unknown",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
                  "<< /Type /Pages /Parent 3 0 R /Kids [] /Count 1 /MediaBox [0 0 595 842] >>",
                  "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] >>"}),
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = WriteFile("case.pdf", c.pdf);
        const ExactPageCount counted = CountPdfPagesExact(path, true);
        ASSERT_TRUE(counted.exact) << counted.reason;
        PageSizeTally expected;
        for (const auto& size : c.sizes)
            expected.Add(size.first, size.second);
        EXPECT_EQ(counted.sizes.UpTo(counted.pages).Ordered(),
                  expected.UpTo(counted.pages).Ordered());
        EXPECT_LE(counted.sizes.Pages(), counted.pages);
        // The quick reading gives the same or leaves the file to qpdf.
        std::uint32_t pages = 0;
        PageSizeTally quick;
        if (QuickSizes(path, pages, quick))
        {
            EXPECT_EQ(pages, counted.pages);
            EXPECT_EQ(quick, counted.sizes);
        }
    }
}

// The quick reading walks plain trees itself, and leaves to qpdf what it
// would have to guess at.
TEST_F(PdfPageSizes, QuickReadingWalksPlainTreesOnly)
{
    const struct
    {
        const char* name;
        std::string pdf;
        bool quick;
    } cases[] = {
        {"plain", Tree("/MediaBox [0 0 595 842]", {"", ""}), true},
        {"a box by reference", Tree("/MediaBox 5 0 R", {""}, {"[0 0 595 842]"}), false},
        {"a page listed twice",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R >>"}),
         false},
        {"a child that is no reference",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R << /Type /Page >>] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R >>"}),
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = WriteFile("case.pdf", c.pdf);
        std::uint32_t pages = 0;
        PageSizeTally sizes;
        EXPECT_EQ(QuickSizes(path, pages, sizes), c.quick);
        // Without sizes the count itself stays quick where it was.
        EXPECT_TRUE(QuickCountPdfPages(*std::make_shared<PdfFileSource>(
                                           [&]
                                           {
                                               ReadOnlyFile file;
                                               std::string reason;
                                               file.Open(path, reason);
                                               return file;
                                           }(),
                                           "quick", static_cast<qpdf_offset_t>(c.pdf.size())),
                                       static_cast<qpdf_offset_t>(c.pdf.size()), pages) ||
                    !c.quick);
    }
}

// --sizes adds the pages' sizes and never changes their count: where the
// sizes' walk meets what the count did not read (a page below the root's
// children whose object is damaged), the count stays what --exact gives
// without sizes, and the pages qpdf does not size the same are unknown. Here
// a repair would take a later copy of the root, of one page.
TEST_F(PdfPageSizes, SizesNeverChangeTheCount)
{
    std::string pdf = MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
                               "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
                               "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] >>",
                               "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>\nendobj\n"
                               "2 0 obj\n<< /Type /Pages /Kids [6 0 R] /Count 1 >>"});
    // The fifth page object's entry in the table is spoiled: the count
    // never looks it up; qpdf, which reads every entry, rebuilds the table.
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n", pdf.find("5 0 obj"));
    const std::size_t at = pdf.find(entry, pdf.find("xref"));
    ASSERT_NE(at, std::string::npos);
    pdf.replace(at, 10, "00000000x0");
    const wxString path = WriteFile("damaged_below.pdf", pdf);
    const ExactPageCount plain = CountPdfPagesExact(path, false);
    const ExactPageCount sized = CountPdfPagesExact(path, true);
    ASSERT_TRUE(plain.exact) << plain.reason;
    EXPECT_EQ(plain.pages, 2u);
    EXPECT_TRUE(sized.exact) << sized.reason;
    EXPECT_EQ(sized.pages, plain.pages);
    EXPECT_LE(sized.sizes.Pages(), sized.pages);
}
