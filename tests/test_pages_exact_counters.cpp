// The exact counters on whole files: the committed samples, hand-made PDFs,
// files that are neither, several threads at once, and silence.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <qpdf/BufferInputSource.hh>

#include "count/page_counters.h"
#include "files/read_only_file.h"
#include "pages/exact_page_count.h"
#include "pdf/pdf_decode_bound.h"
#include "pdf/pdf_file_source.h"
#include "pdf/pdf_page_counter.h"
#include "pdf/pdf_quick_count.h"
#include "ppt/ppt_slide_counter.h"
#include "tests/hostile_files.h"
#include "tests/test_pages_util.h"

namespace
{
enum class Kind
{
    Pdf,
    Ppt
};

enum class Estimate
{
    Same,   // the raw-byte estimate gives the exact figure too
    Low,    // the estimate falls short of it
    High,   // the estimate overshoots it
    NotUsed // no exact figure: the estimate stands in
};

struct Sample
{
    const char* file;
    Kind kind;
    bool exact;
    std::uint32_t pages; // pdfinfo's page count, or the slides LibreOffice reads
    Estimate estimate;
    const char* reason; // when not exact
};

// The figures are what scripts/make_exact_test_data.sh printed when it made
// the samples: pdfinfo for the PDFs (with the user password for the encrypted
// one), LibreOffice's own reading for the decks. The damaged decks are not
// counted exactly; LibreOffice cannot open truncated.ppt at all and reads
// list_past_end.ppt leniently.
const Sample kSamples[] = {
    {"lo.pdf", Kind::Pdf, true, 10, Estimate::Same, ""},
    {"objstm.pdf", Kind::Pdf, true, 10, Estimate::Low, ""},
    {"linearized.pdf", Kind::Pdf, true, 10, Estimate::Same, ""},
    {"incremental.pdf", Kind::Pdf, true, 13, Estimate::Same, ""},
    {"deep_tree.pdf", Kind::Pdf, true, 27, Estimate::Same, ""},
    {"broken_xref.pdf", Kind::Pdf, true, 10, Estimate::Same, ""},
    {"encrypted.pdf", Kind::Pdf, false, 10, Estimate::NotUsed, "encrypted with a password"},
    {"placeholders.ppt", Kind::Ppt, true, 6, Estimate::Same, ""},
    {"outline_flags.ppt", Kind::Ppt, true, 6, Estimate::Low, ""},
    {"hidden_notes.ppt", Kind::Ppt, true, 5, Estimate::Same, ""},
    {"second_edit.ppt", Kind::Ppt, true, 4, Estimate::High, ""},
    {"truncated.ppt", Kind::Ppt, false, 0, Estimate::NotUsed, "damaged past repair"},
    {"list_past_end.ppt", Kind::Ppt, false, 5, Estimate::NotUsed, "damaged past repair"},
};

wxString SamplePath(const char* file)
{
    return TestDataPath((std::string("exact/") + file).c_str());
}

ExactPageCount CountExact(Kind kind, const wxString& path)
{
    return kind == Kind::Pdf ? CountPdfPagesExact(path) : CountPptSlidesExact(path);
}

std::uint32_t CountEstimate(Kind kind, const wxString& path)
{
    std::int64_t size = 0;
    int error = 0;
    if (!ReadOnlyFile::Probe(path, &size, error))
        return 0;
    const auto length = static_cast<std::uint32_t>(size);
    return kind == Kind::Pdf ? CountPdfPages(length, path) : CountPptSlides(length, path);
}

using hostile::MakePdf;
using hostile::Page;

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
struct PdfCase
{
    const char* name;
    std::string bytes;
    bool exact;
    std::uint32_t pages;
    const char* reason;
};

// "0 0 0 ...", `bytes` long.
std::string ZerosOf(std::size_t bytes)
{
    std::string zeros;
    while (zeros.size() < bytes)
        zeros += "0 ";
    return zeros;
}

std::vector<PdfCase> PdfCases()
{
    return {
        {"root count agrees with its kids",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", Page(2), Page(2)}),
         true, 2, ""},
        {"root count agrees through an intermediate node",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>", Page(2), Page(3),
                  Page(3)}),
         true, 3, ""},
        {"root count too high: the tree is walked",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 40 >>", Page(2), Page(2)}),
         true, 2, ""},
        {"intermediate count the root disagrees with: the tree is walked",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>", Page(2),
                  Page(3), Page(3), Page(3)}),
         true, 4, ""},
        // Only the root's children are checked: a count that lies further down
        // but agrees with the root stands, as PDF readers that trust the
        // root's count show it.
        {"a lie below the root's children is not looked for",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 2 >>", Page(2),
                  Page(3), Page(3), Page(3)}),
         true, 3, ""},
        {"root count missing", MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] >>", Page(2)}),
         true, 1, ""},
        {"root count negative",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count -4 >>", Page(2)}), true, 1, ""},
        {"root count no integer",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 2.5 >>", Page(2)}), true, 1, ""},
        {"root count beyond 32 bits",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 4294967297 >>", Page(2)}), true,
         1, ""},
        // A flat root with pages at both ends is taken at its word: its
        // middle children are not resolved one by one.
        {"flat root with a node in the middle of ten children",
         MakePdf({kCatalog,
                  "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R "
                  "11 0 R 12 0 R] /Count 10 >>",
                  Page(2), Page(2), Page(2), Page(2),
                  "<< /Type /Pages /Parent 2 0 R /Kids [13 0 R 14 0 R] /Count 2 >>", Page(2),
                  Page(2), Page(2), Page(2), Page(2), Page(7), Page(7)}),
         true, 10, ""},
        {"flat-looking root with a node at an end: the tree is walked",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", Page(2),
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>", Page(4),
                  Page(4)}),
         true, 3, ""},
        // Roots that lie where the quick reading looks: it must see through
        // each or leave the file to the walk.
        {"short flat root with a node among its first children",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", Page(2),
                  "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 >>", Page(2), Page(4),
                  Page(4)}),
         true, 4, ""},
        {"long flat root with a node among its first four children",
         MakePdf({kCatalog,
                  "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R "
                  "11 0 R] /Count 9 >>",
                  Page(2), Page(2), Page(2),
                  "<< /Type /Pages /Parent 2 0 R /Kids [12 0 R 13 0 R] /Count 2 >>", Page(2),
                  Page(2), Page(2), Page(2), Page(2), Page(6), Page(6)}),
         true, 10, ""},
        // Were the child's count taken as 0, the root's would seem to hold.
        {"intermediate child without /Count",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", Page(2),
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] >>", Page(4), Page(4)}),
         true, 3, ""},
        // The quick reading resolves no /Kids by reference; taken for a page,
        // the child would make the root look flat.
        {"child whose /Kids is an indirect array",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", Page(2),
                  "<< /Type /Pages /Parent 2 0 R /Kids 5 0 R /Count 2 >>", "[6 0 R 7 0 R]", Page(4),
                  Page(4)}),
         true, 3, ""},
        {"root without /Kids", MakePdf({kCatalog, "<< /Type /Pages /Count 2 >>", Page(2), Page(2)}),
         false, 0, "page tree is malformed"},
        // qpdf reads a lone sign as 0, with a warning: a kid that is no page.
        {"a lone sign among the root's kids",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R - 4 0 R] /Count 2 >>", Page(2), Page(2)}),
         false, 0, "page tree is malformed"},
        {"a lone sign as the root's count",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count + >>", Page(2), Page(2)}),
         true, 2, ""},
        // A root that does not end within the bytes the quick reading takes
        // for one object is read by qpdf.
        {"root of over 256 KiB",
         MakePdf({kCatalog,
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 /Padding [" +
                      ZerosOf(std::size_t{300} << 10) + "] >>",
                  Page(2)}),
         true, 1, ""},
        // A tree that loops or lists a node twice is no tree: readers that
        // cope with one do not agree on what it shows.
        {"root that lists itself",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", Page(2)}), false, 0,
         "page tree loops back on itself"},
        {"loop through an intermediate node",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 7 >>", Page(2),
                  Page(3)}),
         false, 0, "page tree loops back on itself"},
        {"root whose only kid is itself", hostile::PdfSelfKid(), false, 0,
         "page tree loops back on itself"},
        {"intermediate node listed twice",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 3 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>", Page(3)}),
         false, 0, "no readable page tree"},
        // A count is no more than the file's objects, however well the
        // tree's nodes agree on it.
        {"root and child agree on 2^32 - 1 pages and hold none",
         hostile::PdfHugeCountWithoutPages(), false, 0, "page tree holds no pages"},
        {"root and child agree on 7 pages and hold one", hostile::PdfChildClaimsSeven(), true, 1,
         ""},
        {"one page listed more often than the file has objects", hostile::PdfOnePageListedOften(5),
         false, 0, "page tree lists more pages than the file has objects"},
        // qpdf refuses to nest that deep and makes the root a null.
        {"kids nested 100000 deep", hostile::PdfDeepKids(100000), false, 0,
         "no readable page tree"},
        {"no pages and no count", MakePdf({kCatalog, "<< /Type /Pages /Kids [] >>"}), false, 0,
         "page tree holds no pages"},
        {"a page listed twice counts twice",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 5 >>", Page(2)}), true, 2,
         ""},
        {"empty page tree", MakePdf({kCatalog, "<< /Type /Pages /Kids [] /Count 0 >>"}), true, 0,
         ""},
        {"catalogue without a page tree", MakePdf({"<< /Type /Catalog >>"}), false, 0,
         "no readable page tree"},
        {"page tree root is no dictionary", MakePdf({kCatalog, "[1 2 3]"}), false, 0,
         "no readable page tree"},
        {"no header", "Hello, world. /Type /Pages /Count 3 obj endobj trailer", false, 0,
         "not a PDF file"},
        // Without a header in the first kilobyte, the file is read when qpdf
        // can read it, and refused unread when it shows no object syntax where
        // qpdf looks.
        {"header beyond the first kilobyte", hostile::PdfLateHeader(1100), true, 1, ""},
        {"header blanked out", hostile::PdfWithoutHeader(), true, 1, ""},
        {"objects but no header in the first kilobyte, no startxref at the end",
         std::string(2000, 'x') + "1 0 obj << /Type /Pages /Count 3 >> endobj", false, 0,
         "not a PDF file"},
        {"header's first kilobyte holds an object", "1 0 obj\n<< /Type /Catalog >>\nendobj\n",
         false, 0, "no readable page tree"},
        {"empty file", "", false, 0, "not a PDF file"},
        // What qpdf may decode and keep for one file is bounded.
        {"cross-reference stream that inflates past the bound",
         hostile::PdfXrefStreamBomb(std::uint64_t{80} << 20, 2), false, 0,
         "too large to read exactly"},
        {"cross-reference stream within the bound", hostile::PdfXrefStreamBomb(1 << 20, 1), true, 1,
         ""},
        {"cross-reference stream listing more objects than the file has bytes",
         hostile::PdfXrefEntryBomb(1 << 24), false, 0, "too large to read exactly"},
        // The whole chain of sections counts, however many stand in front.
        {"1100 small cross-reference streams in front of one listing millions of objects",
         hostile::PdfXrefChainInFront(1100, 1 << 22), false, 0, "too large to read exactly"},
        {"1100 small cross-reference streams in front of a small one",
         hostile::PdfXrefChainInFront(1100, 5), true, 1, ""},
        {"cross-reference table in front of a stream listing millions of objects",
         hostile::PdfTableInFrontOfXrefStream(1 << 22, false), false, 0,
         "too large to read exactly"},
        {"hybrid table naming a stream that lists millions of objects",
         hostile::PdfTableInFrontOfXrefStream(1 << 22, true), false, 0,
         "too large to read exactly"},
        {"cross-reference table in front of a small stream",
         hostile::PdfTableInFrontOfXrefStream(5, false), true, 1, ""},
        // No startxref leads to it, but the repair finds it and would hand it
        // on to qpdf behind the rebuilt section.
        {"stream listing millions of objects behind a spoiled startxref",
         []
         {
             std::string pdf = hostile::PdfTableInFrontOfXrefStream(1 << 22, true);
             return pdf.replace(pdf.rfind("startxref"), 9, "startxreg");
         }(),
         false, 0, "too large to read exactly"},
        {"chain of 100 cross-reference tables", hostile::PdfLongTableChain(100), true, 1, ""},
        {"chain of 5000 cross-reference tables", hostile::PdfLongTableChain(5000), false, 0,
         "too large to read exactly"},
        {"header and nothing else", "%PDF-1.7\n", false, 0, "damaged past repair"},
        // A root the quick reading cannot take for a page tree's is no count:
        // readers rebuild the tree from the pages they find instead.
        {"root whose /Type is written /Ty#00pe", hostile::PdfRootTypeEscaped(), false, 0,
         "page tree is malformed"},
        {"root whose /Kids is itself", hostile::PdfRootKidsNotArray("2 0 R"), false, 0,
         "page tree is malformed"},
        {"root whose /Kids is a page", hostile::PdfRootKidsNotArray("3 0 R"), false, 0,
         "page tree is malformed"},
        {"root whose /Kids is a string", hostile::PdfRootKidsNotArray("(3 0 R)"), false, 0,
         "page tree is malformed"},
        {"kid of generation -1", hostile::PdfNegativeGenerationKid(), false, 0,
         "page tree is malformed"},
        // Shared kids are met once: the walk does not multiply them.
        {"direct nodes sharing /Kids arrays, 8 levels of 10", hostile::PdfSharedKidsArrays(8, 10),
         false, 0, "no readable page tree"},
        // Its four mentions agree with the root's count, which holds as a
        // page listed four times would: the node is read once.
        {"a wide node named four times", hostile::PdfWideNodeListedOften(6250, 4), true, 4, ""},
        {"an array named as a kid 100 times", hostile::PdfArrayKidListedOften(12000, 100), false, 0,
         "page tree is malformed"},
        // Filters draw on the one decode budget, their predictor rows and
        // their number included.
        {"400 Flate filters with predictor rows of a megabyte", hostile::PdfPredictorChain(400),
         false, 0, "too large to read exactly"},
        {"20000 filters on one stream", hostile::PdfLongFilterChain(20000), false, 0,
         "too large to read exactly"},
        // A cross-reference dictionary too long to parse is refused unparsed.
        {"200000 filters on one stream", hostile::PdfLongFilterChain(200000), false, 0,
         "too large to read exactly"},
        {"ASCII85 of 32 MiB of z under Flate", hostile::PdfAscii85Bomb(std::uint64_t{8} << 20),
         false, 0, "too large to read exactly"},
        {"unfiltered object stream within the budget", hostile::PdfUnfilteredObjectStream(4096),
         true, 1, ""},
        {"unfiltered object stream over the budget",
         hostile::PdfUnfilteredObjectStream(std::size_t{40} << 20), false, 0,
         "too large to read exactly"},
        // An older table whose numbers are off by one leads to the wrong
        // objects; qpdf's repair finds the right ones.
        {"older table off by one under an update of the root and catalogue",
         hostile::PdfOldTableOffByOne(true), true, 2, ""},
        {"older table off by one under an update of the root", hostile::PdfOldTableOffByOne(false),
         true, 2, ""},
        {"damaged file of a megabyte of object headers",
         hostile::PdfObjectHeaderLines(std::size_t{1} << 20), true, 1, ""},
    };
}

// The quick reading alone, under the decode budget the counter gives a
// file: true with `pages` when it answers.
bool QuickCount(const wxString& path, std::uint32_t& pages)
{
    InstallBoundedPdfDecoders();
    PdfDecodeBudget budget(std::uint64_t{32} << 20);
    std::string reason;
    ReadOnlyFile file;
    if (!file.Open(path, reason))
        return false;
    const std::int64_t length = file.Length();
    auto source = std::make_shared<PdfFileSource>(std::move(file), "quick", length);
    return QuickCountPdfPages(*source, length, pages);
}

class ExactCounterFiles : public PagesTempDir
{
};

// Runs `body` with standard output and standard error sent to a file, and
// returns what arrived there.
template <typename Body> std::string CaptureOutput(const std::filesystem::path& file, Body body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int sink = ::open(file.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(sink, 0);
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    ::dup2(sink, 1);
    ::dup2(sink, 2);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ::close(sink);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(ExactCounters, CountEverySampleAsTheReferenceToolsDo)
{
    for (const Sample& sample : kSamples)
    {
        SCOPED_TRACE(sample.file);
        const wxString path = SamplePath(sample.file);
        const ExactPageCount result = CountExact(sample.kind, path);
        ASSERT_EQ(result.exact, sample.exact) << result.reason;
        if (sample.exact)
        {
            EXPECT_EQ(result.pages, sample.pages);
            EXPECT_EQ(result.reason, "");
        }
        else
        {
            EXPECT_EQ(result.reason, sample.reason);
        }

        // Each sample shows what it was made for: where the estimate and the
        // exact count part.
        const std::uint32_t estimate = CountEstimate(sample.kind, path);
        switch (sample.estimate)
        {
        case Estimate::Same:
            EXPECT_EQ(estimate, result.pages);
            break;
        case Estimate::Low:
            EXPECT_LT(estimate, result.pages);
            break;
        case Estimate::High:
            EXPECT_GT(estimate, result.pages);
            break;
        case Estimate::NotUsed:
            break;
        }
    }
}

TEST_F(ExactCounterFiles, ReadsThePageTree)
{
    for (const PdfCase& c : PdfCases())
    {
        SCOPED_TRACE(c.name);
        const wxString path = WriteFile("case.pdf", c.bytes);
        const ExactPageCount result = CountPdfPagesExact(path);
        EXPECT_EQ(result.exact, c.exact) << result.reason;
        EXPECT_EQ(result.pages, c.pages);
        EXPECT_EQ(result.reason, c.reason);
        // Reading the sizes too, which walks every page, changes neither the
        // count nor the reason, however the tree is made, and never finds
        // more sizes than pages.
        const ExactPageCount sized = CountPdfPagesExact(path, true);
        EXPECT_EQ(sized.exact, c.exact);
        EXPECT_EQ(sized.pages, c.pages);
        EXPECT_EQ(sized.reason, c.reason);
        EXPECT_LE(sized.sizes.Pages(), sized.pages);
        // The quick reading of plain files answers only with the count the
        // careful reading gives; anything else it leaves to that reading.
        // (What is too large to read is refused before it is asked.)
        std::uint32_t quick = 0;
        if (std::string(c.reason) != "too large to read exactly" && QuickCount(path, quick))
        {
            EXPECT_TRUE(c.exact);
            EXPECT_EQ(quick, c.pages);
        }
    }
}

TEST_F(ExactCounterFiles, GiveReasonsForWhatTheyCannotRead)
{
    const std::string deck = ReadTestData("exact/hidden_notes.ppt");
    const wxString pdf = WriteFile("doc.pdf", ReadTestData("exact/lo.pdf"));
    const wxString ppt = WriteFile("deck.ppt", deck);
    const wxString missing = PathOf("missing.pdf");
#ifdef _WIN32
    // Windows keeps no FIFOs in folders; its null device is as little a file.
    const wxString fifo = "NUL";
#else
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    const wxString fifo = PathOf("fifo");
#endif
    const wxString folder = wxString::FromUTF8(m_dir.string());
    const wxString cut = WriteFile("cut.ppt", deck.substr(0, 1000));

    struct Case
    {
        const char* name;
        Kind kind;
        wxString path;
        const char* reason;
        bool unread; // the file itself could not be read: the run is not complete
    } cases[] = {
        {"missing PDF", Kind::Pdf, missing, "cannot be opened", true},
        {"missing deck", Kind::Ppt, missing, "cannot be opened", true},
        {"PDF counter on a folder", Kind::Pdf, folder, "not a regular file", true},
        {"deck counter on a FIFO", Kind::Ppt, fifo, "not a regular file", true},
        {"PDF counter on a FIFO", Kind::Pdf, fifo, "not a regular file", true},
        {"PDF counter on a deck", Kind::Pdf, ppt, "not a PDF file", false},
        {"deck counter on a PDF", Kind::Ppt, pdf, "not a PowerPoint 97-2003 file", false},
        {"compound file cut short", Kind::Ppt, cut, "damaged past repair", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ExactPageCount result = CountExact(c.kind, c.path);
        EXPECT_FALSE(result.exact);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.readError != 0, c.unread);
    }
}

// The counters read through the handle the walk opened: what has since
// taken the file's name, or left it without one, changes nothing, and the
// handle is left for the estimate to read from its start.
TEST_F(ExactCounterFiles, ReadThroughTheHandleTheyAreGiven)
{
    const struct
    {
        const char* sample;
        FileKind kind;
        std::uint32_t pages;
        const char* start;
    } cases[] = {
        {"exact/lo.pdf", FileKind::Pdf, 10, "%PDF-"},
        {"exact/hidden_notes.ppt", FileKind::Ppt, 5, "\xD0\xCF\x11\xE0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sample);
        const wxString path = WriteFile("moved", ReadTestData(c.sample));
        ReadOnlyFile file;
        std::string reason;
        ASSERT_TRUE(file.Open(path, reason)) << reason;
#ifndef _WIN32
        // Windows does not let an open file go; elsewhere a FIFO takes its
        // name, which a count by the name would refuse.
        ASSERT_EQ(::unlink((m_dir / "moved").c_str()), 0);
        ASSERT_EQ(::mkfifo((m_dir / "moved").c_str(), 0600), 0);
#endif
        const ExactPageCount result = CountPagesExact(c.kind, file, path);
        EXPECT_TRUE(result.exact) << result.reason;
        EXPECT_EQ(result.pages, c.pages);
        EXPECT_EQ(result.readError, 0);

        int error = 0;
        ASSERT_TRUE(file.Rewind(error)) << error;
        char head[4] = {};
        EXPECT_EQ(ReadOnlyFile::ReadNext(file.Descriptor(), head, sizeof head, error), 4);
        EXPECT_EQ(std::string(head, 4), std::string(c.start).substr(0, 4));
        file.Close();
        std::filesystem::remove(m_dir / "moved");
    }

    // No handle to read through is a file that cannot be read, not a damaged
    // document.
    const ExactPageCount none = CountPagesExact(FileKind::Pdf, ReadOnlyFile(), PathOf("none.pdf"));
    EXPECT_FALSE(none.exact);
    EXPECT_NE(none.readError, 0);
}

TEST_F(ExactCounterFiles, CompoundFileWithoutAPresentationIsNoDeck)
{
    // A Word 97 document would do; we have no tool for one, so take the deck
    // and rename its streams' data away by cutting the stream names.
    std::string deck = ReadTestData("exact/hidden_notes.ppt");
    for (const std::string name : {"PowerPoint Document", "Current User"})
    {
        std::string utf16;
        for (char c : name)
            utf16 += std::string{c, '\0'};
        const std::size_t at = deck.find(utf16);
        ASSERT_NE(at, std::string::npos);
        deck[at] = 'X'; // the directory entry keeps its length, only its name changes
    }
    const ExactPageCount result = CountPptSlidesExact(WriteFile("other.ppt", deck));
    EXPECT_FALSE(result.exact);
    EXPECT_EQ(result.reason, "not a PowerPoint 97-2003 file");
}

TEST_F(ExactCounterFiles, SayNothingOnTheTerminal)
{
    // Files that make qpdf and libgsf want to complain.
    const wxString junkOle =
        WriteFile("junk.ppt", Bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(3000, 'z'));
    const wxString header = WriteFile("header.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog");
    // A cross-reference stream whose dictionary qpdf finds fault with, read
    // before qpdf reads the file.
    const wxString badXref = WriteFile(
        "xref.pdf", "%PDF-1.5\n1 0 obj\n<< 5 /Size 3 /Size 4 >>\nstream\nendstream\nendobj\n"
                    "startxref\n9\n%%EOF\n");
    // A compound file whose directory starts at a sector that does not
    // exist, and one whose first allocation table sector does not.
    const std::string deck = ReadTestData("exact/hidden_notes.ppt");
    const wxString badDirectory = WriteFile(
        "directory.ppt", deck.substr(0, 0x30) + Bytes("\x00\x00\x00\x7F") + deck.substr(0x34));
    const wxString badTable = WriteFile(
        "table.ppt", deck.substr(0, 0x4C) + Bytes("\xFF\xFF\xFF\x7F") + deck.substr(0x50));
    const std::string output =
        CaptureOutput(m_dir / "output.txt",
                      [&]
                      {
                          EXPECT_FALSE(CountPptSlidesExact(badDirectory).exact);
                          EXPECT_FALSE(CountPptSlidesExact(badTable).exact);
                          for (const Sample& sample : kSamples)
                              CountExact(sample.kind, SamplePath(sample.file));
                          CountPptSlidesExact(junkOle);
                          CountPdfPagesExact(header);
                          CountPdfPagesExact(badXref);
                          CountPdfPagesExact(SamplePath("broken_xref.pdf"));
                      });
    EXPECT_EQ(output, "");
}

TEST(ExactCounters, GiveTheSameResultsOnSeveralThreadsAtOnce)
{
    std::vector<ExactPageCount> expected;
    for (const Sample& sample : kSamples)
        expected.push_back(CountExact(sample.kind, SamplePath(sample.file)));

    constexpr int kThreads = 4;
    constexpr int kRounds = 5;
    std::vector<std::vector<ExactPageCount>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &seen]
            {
                // Each thread starts at a different sample, so different files
                // are in flight at the same time.
                const std::size_t n = std::size(kSamples);
                for (int round = 0; round < kRounds; ++round)
                    for (std::size_t i = 0; i < n; ++i)
                    {
                        const Sample& sample = kSamples[(i + static_cast<std::size_t>(t) * 3) % n];
                        seen[t].push_back(CountExact(sample.kind, SamplePath(sample.file)));
                    }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::size_t n = std::size(kSamples);
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(seen[t].size(), n * kRounds);
        for (std::size_t k = 0; k < seen[t].size(); ++k)
        {
            const std::size_t sample = (k % n + static_cast<std::size_t>(t) * 3) % n;
            SCOPED_TRACE(kSamples[sample].file);
            EXPECT_EQ(seen[t][k].exact, expected[sample].exact);
            EXPECT_EQ(seen[t][k].pages, expected[sample].pages);
            EXPECT_EQ(seen[t][k].reason, expected[sample].reason);
        }
    }
}

// Damaged files that qpdf alone does not read, or reads only by tokenising
// them whole: the rebuilt cross-reference section leads qpdf to their pages.
TEST_F(ExactCounterFiles, ReadsDamagedFilesThroughARebuiltCrossReference)
{
    auto shifted = [](std::string pdf)
    {
        // Every offset wrong by 161 bytes.
        return pdf.insert(pdf.find('\n') + 1, "%" + std::string(160, 'j') + "\n");
    };
    auto withoutStartxref = [](std::string pdf)
    { return pdf.replace(pdf.rfind("startxref"), 9, "startxreg"); };
    auto withoutTable = [](std::string pdf)
    {
        const std::size_t table = pdf.rfind("\nxref");
        return pdf.erase(table + 1, pdf.find("trailer", table) - table - 1);
    };
    const std::string lo = ReadTestData("exact/lo.pdf");
    const std::string objstm = ReadTestData("exact/objstm.pdf");
    // Ten pages, and an update that rewrites the page tree with three more.
    const std::string incremental = ReadTestData("exact/incremental.pdf");
    const struct
    {
        const char* name;
        std::string bytes;
        std::uint32_t pages;
    } cases[] = {
        {"offsets shifted", shifted(lo), 10},
        {"no startxref", withoutStartxref(lo), 10},
        {"table removed", withoutStartxref(withoutTable(lo)), 10},
        // Objects in object streams: found through the last
        // cross-reference stream, named in the rebuilt trailer.
        {"object streams, offsets shifted", shifted(objstm), 10},
        {"object streams, no startxref", withoutStartxref(objstm), 10},
        // An object written again by an update is read as last written.
        {"incremental update, offsets shifted", shifted(incremental), 13},
        {"incremental update, no startxref", withoutStartxref(incremental), 13},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ExactPageCount result = CountPdfPagesExact(WriteFile("damaged.pdf", c.bytes));
        EXPECT_TRUE(result.exact) << result.reason;
        EXPECT_EQ(result.pages, c.pages);
    }

    // Encrypted files keep their trailer's encryption dictionary and /ID:
    // qpdf needs them to say so.
    for (const std::string& damaged :
         {shifted(ReadTestData("exact/encrypted.pdf")),
          hostile::PdfLoseCrossReference(ReadTestData("exact/encrypted.pdf"))})
    {
        const ExactPageCount encrypted = CountPdfPagesExact(WriteFile("encrypted.pdf", damaged));
        EXPECT_FALSE(encrypted.exact);
        EXPECT_EQ(encrypted.reason, "encrypted with a password");
    }

    // A catalogue found without a trailer is followed too; without the
    // "%%EOF" that ends a PDF, the file may have lost pages with its end,
    // and what it shows is only an upper bound.
    const std::string noTrailer = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                  "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                                  "3 0 obj\n" +
                                  Page(2) + "\nendobj\n";
    const ExactPageCount result =
        CountPdfPagesExact(WriteFile("no_trailer.pdf", noTrailer + "%%EOF\n"));
    EXPECT_TRUE(result.exact) << result.reason;
    EXPECT_EQ(result.pages, 1u);
    const ExactPageCount unended = CountPdfPagesExact(WriteFile("unended.pdf", noTrailer));
    EXPECT_FALSE(unended.exact);
    EXPECT_TRUE(unended.upperBound);
    EXPECT_EQ(unended.pages, 1u);
}

// Samples damaged as real files are: a lost cross-reference and shifted
// offsets are repaired to the undamaged count, whether the objects are at
// the top level or in object streams behind a cross-reference stream; a
// file cut short is never called exact, and gives no more pages than it had
// whole, through the exact reading or the estimate it falls back on; an old
// section off by one under a newer update is read right or not called
// exact.
TEST_F(ExactCounterFiles, DamagedSamplesGiveTheirCountOrAreFlagged)
{
    enum class Expect
    {
        Undamaged,   // exact, the undamaged count
        AtMost,      // flagged, no more than the undamaged count
        RightIfExact // exact only with the undamaged count
    };
    const struct
    {
        const char* file;
        std::uint32_t pages;
    } samples[] = {
        {"lo.pdf", 10},          {"objstm.pdf", 10},    {"linearized.pdf", 10},
        {"incremental.pdf", 13}, {"deep_tree.pdf", 27},
    };
    const struct
    {
        const char* name;
        std::string (*damage)(const std::string&);
        Expect expect;
        const char* only = nullptr; // the one sample it applies to
    } damages[] = {
        {"cross-reference lost",
         [](const std::string& pdf) { return hostile::PdfLoseCrossReference(pdf); },
         Expect::Undamaged},
        {"offsets shifted by 200",
         [](const std::string& pdf) { return hostile::PdfShiftOffsets(pdf, 200); },
         Expect::Undamaged},
        {"cross-reference lost, offsets shifted",
         [](const std::string& pdf)
         { return hostile::PdfShiftOffsets(hostile::PdfLoseCrossReference(pdf), 200); },
         Expect::Undamaged},
        // Not damage: notes some writers leave after the end, which name
        // what an update would hold.
        {"comments after the end",
         [](const std::string& pdf)
         { return pdf + "% second_xref_offset=1026\n% trailer and 1 0 obj moved\n"; },
         Expect::Undamaged},
        {"cut at 99%", [](const std::string& pdf) { return hostile::PdfCutShort(pdf, 99); },
         Expect::AtMost},
        {"cut at 90%", [](const std::string& pdf) { return hostile::PdfCutShort(pdf, 90); },
         Expect::AtMost},
        {"cut at 50%", [](const std::string& pdf) { return hostile::PdfCutShort(pdf, 50); },
         Expect::AtMost},
        {"cut at 10%", [](const std::string& pdf) { return hostile::PdfCutShort(pdf, 10); },
         Expect::AtMost},
        {"old section off by one",
         [](const std::string& pdf) { return hostile::PdfOldSectionOffByOne(pdf); },
         Expect::RightIfExact, "incremental.pdf"},
    };
    const PageCounterFn count = PageCounterFor(true);
    ReadBlock block;
    for (const auto& sample : samples)
    {
        const std::string whole = ReadTestData((std::string("exact/") + sample.file).c_str());
        for (const auto& damage : damages)
        {
            if (damage.only != nullptr && std::string(damage.only) != sample.file)
                continue;
            SCOPED_TRACE(std::string(sample.file) + ", " + damage.name);
            const std::string damaged = damage.damage(whole);
            ASSERT_TRUE(damaged != whole);
            const wxString path = WriteFile("damaged.pdf", damaged);
            const ExactPageCount exact = CountPdfPagesExact(path);

            PageJob job;
            job.kind = FileKind::Pdf;
            job.path = path;
            std::string reason;
            ASSERT_TRUE(job.file.Open(path, reason, nullptr, &job.length)) << reason;
            const PageOutcome outcome = count(job, block);
            EXPECT_EQ(outcome.exact, exact.exact);
            switch (damage.expect)
            {
            case Expect::Undamaged:
                EXPECT_TRUE(exact.exact) << exact.reason;
                EXPECT_EQ(exact.pages, sample.pages);
                break;
            case Expect::AtMost:
                EXPECT_FALSE(exact.exact);
                EXPECT_NE(outcome.fallbackReason, "");
                EXPECT_LE(outcome.pages, sample.pages);
                break;
            case Expect::RightIfExact:
                if (exact.exact)
                    EXPECT_EQ(exact.pages, sample.pages);
                else
                    EXPECT_LE(outcome.pages, sample.pages);
                break;
            }
        }
    }
}

// Where the repaired file's page tree still cannot be read, the estimate
// it falls back on is held to the page objects the repair found, those in
// object streams included: two pages in an object stream that says it
// holds three objects, under a root that claims nine and lists a kid that
// is no dictionary, in a file with no cross-reference at all.
TEST_F(ExactCounterFiles, FallbackIsHeldToThePagesFoundInObjectStreams)
{
    // Each object where its offset says, after the header.
    const std::string header = "10 0 11 60 12 120 ";
    std::string held = header;
    held += hostile::Page(2);
    held.resize(header.size() + 60, ' ');
    held += hostile::Page(2);
    held.resize(header.size() + 120, ' ');
    held += "<< /Type /Font >>";
    const std::string deflated = hostile::Deflate(held);
    const std::string pdf =
        "%PDF-1.5\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [10 0 R 11 0 R 13 0 R] /Count 9 >>\nendobj\n"
        "3 0 obj\n<< /Type /ObjStm /N 3 /First " +
        std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
        std::to_string(deflated.size()) + " >>\nstream\n" + deflated +
        "\nendstream\nendobj\n13 0 obj\n7\nendobj\n%%EOF\n";
    const wxString path = WriteFile("held.pdf", pdf);
    const ExactPageCount exact = CountPdfPagesExact(path);
    EXPECT_FALSE(exact.exact);
    EXPECT_EQ(exact.pageObjects, 2);

    PageJob job;
    job.kind = FileKind::Pdf;
    job.path = path;
    std::string reason;
    ASSERT_TRUE(job.file.Open(path, reason, nullptr, &job.length)) << reason;
    ReadBlock block;
    const PageOutcome outcome = PageCounterFor(true)(job, block);
    EXPECT_FALSE(outcome.exact);
    EXPECT_EQ(outcome.pages, 2u);
    EXPECT_NE(outcome.fallbackReason.find("page objects"), std::string::npos)
        << outcome.fallbackReason;
}

// The quick reading of plain files answers for them, as qpdf would, and
// leaves everything else to qpdf.
TEST_F(ExactCounterFiles, QuickReadingAnswersOnlyForPlainFiles)
{
    const struct
    {
        const char* file;
        bool answers;
        std::uint32_t pages;
    } samples[] = {
        // Tables, an update chain, a deep tree, a linearized file.
        {"lo.pdf", true, 10},
        {"incremental.pdf", true, 13},
        {"deep_tree.pdf", true, 27},
        {"linearized.pdf", true, 10},
        // A cross-reference stream, the page tree in object streams.
        {"objstm.pdf", true, 10},
        // The same, every /Length by reference, as cairo writes them.
        {"cairo_objstm.pdf", true, 1},
        // Offsets wrong; encrypted.
        {"broken_xref.pdf", false, 0},
        {"encrypted.pdf", false, 0},
    };
    for (const auto& sample : samples)
    {
        SCOPED_TRACE(sample.file);
        std::uint32_t pages = 0;
        EXPECT_EQ(QuickCount(SamplePath(sample.file), pages), sample.answers);
        if (sample.answers)
        {
            EXPECT_EQ(pages, sample.pages);
        }
    }

    // Any byte of the tables, the trailer and the page tree may be wrong (or
    // of the cross-reference and object streams, compressed or not): the
    // quick reading then gives the true count or none.
    const std::pair<const char*, std::uint32_t> flipped[] = {
        {"lo.pdf", 10}, {"objstm.pdf", 10}, {"cairo_objstm.pdf", 1}};
    for (const auto& [file, filePages] : flipped)
    {
        SCOPED_TRACE(file);
        const std::string pdf = ReadTestData((std::string("exact/") + file).c_str());
        std::vector<std::size_t> positions;
        const std::size_t table = pdf.rfind("\nxref");
        for (std::size_t i = table != std::string::npos ? table : pdf.size() - 1500; i < pdf.size();
             ++i)
            positions.push_back(i);
        for (const char* landmark :
             {"/Type /Pages", "/Type/Pages", "/Type /Catalog", "/Type/Catalog", "/ObjStm"})
            for (std::size_t at = pdf.find(landmark); at != std::string::npos;
                 at = pdf.find(landmark, at + 1))
                for (std::size_t i = at > 40 ? at - 40 : 0; i < at + 300 && i < pdf.size(); ++i)
                    positions.push_back(i);
        int answered = 0;
        for (std::size_t i : positions)
        {
            for (char value : {'0', '9', ' ', 'x'})
            {
                std::string damaged = pdf;
                if (damaged[i] == value)
                    continue;
                damaged[i] = value;
                std::uint32_t pages = 0;
                auto source = std::make_shared<BufferInputSource>("flipped", damaged);
                if (QuickCountPdfPages(*source, static_cast<qpdf_offset_t>(damaged.size()), pages))
                {
                    ++answered;
                    EXPECT_EQ(pages, filePages) << "byte " << i << " set to " << value;
                }
            }
        }
        EXPECT_GT(answered, 0);
    }
}

// cairo's cross-reference stream names as its /Length an object that no
// section lists, written after the stream: read where it stands when it
// agrees with where the stream ends, else left to qpdf, which finds the end
// itself. A length that names an object in the file's own section is read
// there.
TEST_F(ExactCounterFiles, LengthsByReferenceAreReadWhereTheyStand)
{
    const std::string cairo = ReadTestData("exact/cairo_objstm.pdf");
    // The cross-reference stream's length object: "N 0 obj\n   LEN\nendobj"
    // just before startxref.
    const std::size_t lengthObject = cairo.rfind(" 0 obj\n", cairo.rfind("startxref"));
    const std::size_t lengthValue = cairo.find("   ", lengthObject) + 3;
    const std::size_t valueEnd = cairo.find('\n', lengthValue);
    const long long length = std::stoll(cairo.substr(lengthValue, valueEnd - lengthValue));
    const auto withLength = [&](long long value)
    {
        std::string pdf = cairo;
        return pdf.replace(lengthValue, valueEnd - lengthValue, std::to_string(value));
    };
    const auto replaced = [&](const std::string& from, const std::string& to, bool last)
    {
        std::string pdf = cairo;
        const std::size_t at = last ? pdf.rfind(from) : pdf.find(from);
        return pdf.replace(at, from.size(), to);
    };
    std::string renumbered = cairo;
    renumbered[lengthObject - 1] = renumbered[lengthObject - 1] == '9' ? '8' : '9';
    const struct
    {
        const char* name;
        std::string bytes;
        bool quick;
    } cases[] = {
        {"as cairo writes it", cairo, true},
        {"length one short of the data", withLength(length - 1), false},
        {"length past the data's line end", withLength(length + 3), false},
        {"length object of another number", renumbered, false},
        {"no endobj after the stream", replaced("endstream\nendobj", "endstream\n", true), false},
        {"length object without endobj", replaced("\nendobj\nstartxref", "\nstartxref", true),
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::uint32_t pages = 0;
        auto source = std::make_shared<BufferInputSource>(c.name, c.bytes);
        EXPECT_EQ(QuickCountPdfPages(*source, static_cast<qpdf_offset_t>(c.bytes.size()), pages),
                  c.quick);
        if (c.quick)
        {
            EXPECT_EQ(pages, 1u);
        }
        const ExactPageCount counted = CountPdfPagesExact(WriteFile("cairo.pdf", c.bytes));
        EXPECT_TRUE(counted.exact) << counted.reason;
        EXPECT_EQ(counted.pages, 1u);
    }
}

// The quick reading walks a tree whose root's count does not hold, and
// answers only where every node it reads is where its entry says and is
// the page or page tree node it must be; everything else is left to qpdf.
TEST(ExactCounters, QuickReadingWalksOnlyWhatItCanConfirm)
{
    const std::string twoKids = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>";
    const struct
    {
        const char* name;
        std::string bytes;
        bool answers;
        std::uint32_t pages;
    } cases[] = {
        {"root count too high",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 40 >>", Page(2), Page(2)}),
         true, 2},
        {"intermediate count the root disagrees with",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>", Page(2),
                  Page(3), Page(3), Page(3)}),
         true, 4},
        {"a page listed twice counts twice",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 5 >>", Page(2)}), true, 2},
        {"older table off by one", hostile::PdfOldTableOffByOne(true), false, 0},
        {"kid without /Type",
         MakePdf({kCatalog, twoKids, Page(2), "<< /Parent 2 0 R /MediaBox [0 0 9 9] >>"}), false,
         0},
        {"kid that is an annotation",
         MakePdf({kCatalog, twoKids, Page(2), "<< /Type /Annot /Subtype /Link >>"}), false, 0},
        {"kid of /Type /Pages without /Kids",
         MakePdf({kCatalog, twoKids, Page(2), "<< /Type /Pages /Parent 2 0 R /Count 1 >>"}), false,
         0},
        {"node with /Kids typed as a page",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 >>", Page(2),
                  "<< /Type /Page /Parent 2 0 R /Kids [5 0 R] /Count 1 >>", Page(4)}),
         false, 0},
        {"direct kid",
         MakePdf(
             {kCatalog, "<< /Type /Pages /Kids [3 0 R << /Type /Page >>] /Count 9 >>", Page(2)}),
         false, 0},
        {"loop",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 7 >>", Page(2),
                  Page(3)}),
         false, 0},
        {"node listed twice",
         MakePdf({kCatalog, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 3 >>",
                  "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>", Page(3)}),
         false, 0},
        {"no pages", MakePdf({kCatalog, "<< /Type /Pages /Kids [] >>"}), false, 0},
        {"one page listed more often than the file has objects", hostile::PdfOnePageListedOften(5),
         false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::uint32_t pages = 0;
        auto source = std::make_shared<BufferInputSource>(c.name, c.bytes);
        EXPECT_EQ(QuickCountPdfPages(*source, static_cast<qpdf_offset_t>(c.bytes.size()), pages),
                  c.answers);
        if (c.answers)
        {
            EXPECT_EQ(pages, c.pages);
        }
    }
}

// The decks' slides have the size their DocumentAtom gives: found here by
// its header in the file's bytes (the samples' presentation streams are
// stored in one piece), not through the compound file.
TEST(ExactCounters, DecksGiveTheirSlideSize)
{
    for (const char* file : {"five_slides.ppt", "exact/placeholders.ppt", "exact/outline_flags.ppt",
                             "exact/hidden_notes.ppt", "exact/second_edit.ppt"})
    {
        SCOPED_TRACE(file);
        const std::string bytes = ReadTestData(file);
        // Version 1, instance 0, type 0x03E9, a body of 0x28 bytes.
        const std::string header = Bytes("\x01\x00\xE9\x03\x28\x00\x00\x00");
        const std::size_t at = bytes.find(header);
        ASSERT_NE(at, std::string::npos);
        const auto field = [&](std::size_t offset)
        {
            std::uint32_t value = 0;
            for (int i = 3; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(bytes[at + 8 + offset + i]);
            return static_cast<std::int32_t>(value);
        };
        const ExactPageCount result = CountPptSlidesExact(TestDataPath(file));
        ASSERT_TRUE(result.exact) << result.reason;
        PageSizeTally expected;
        expected.Add(PageSizeName(field(0) / 8.0, field(4) / 8.0), result.pages);
        EXPECT_EQ(result.sizes, expected);
    }
}
