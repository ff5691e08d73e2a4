// leaftally-cli --formats: the newer formats counted beside PPT and PDF, in
// the order asked for, and nothing changed without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/format_files.h"
#include "tests/process_runner.h"
#include "tests/temp_tree.h"

namespace
{
// The path macros come from the build and must expand to string literals, since the data directory
// is joined to each file name by literal concatenation.
const std::string kCli = LEAFTALLY_CLI_PATH;
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";
const std::string kFiveSlides = LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt";

// The kilobytes the totals add for the files of `tree` named.
std::string Kb(const TempTree& tree, const std::vector<std::string>& names)
{
    // Each size is cut to whole kilobytes before it is added, as the expected totals need: two
    // files of 1600 bytes give 1 + 1 = 2, where dividing their sum would give 3.
    std::uint64_t kb = 0;
    for (const std::string& name : names)
        kb += std::filesystem::file_size(tree.PathOf(name)) / 1024;
    return std::to_string(kb);
}

ProcessResult Cli(std::vector<std::string> args)
{
    // The arguments are taken by value, so the program path can go in front and the switch at the
    // end without touching the caller's list. With progress off, tests can compare the error
    // output exactly.
    args.insert(args.begin(), kCli);
    args.push_back("--no-progress");
    return RunProcess(args);
}

// A tree of every kind: a PDF and a deck of the old kinds, and one file of
// each newer format (TIF and TIFF both), of a few kilobytes each.
class CliFormats : public testing::Test
{
protected:
    // gtest builds a new fixture object for each test, so this tree is filled afresh every time.
    // The page counts and hidden slides chosen here are repeated as literals in the tests below,
    // so a change here must be carried there.
    void SetUp() override
    {
        m_tree.AddCopyOf("ten_pages.pdf", kTenPages);
        m_tree.AddCopyOf("five_slides.ppt", kFiveSlides);
        // The second argument lists the hidden slides. They still count as pages: the tests expect
        // 6 pages and 2 hidden.
        m_tree.AddFile("deck.pptx", formatfiles::Pptx(6, {2, 3}));
        // The capital extension checks that formats are matched whatever the case.
        m_tree.AddFile("show.PPSX", formatfiles::Pptx(2));
        m_tree.AddFile("talk.odp", formatfiles::Odp(4, {1}));
        // One pair of inner braces stands for one page, so this file has 3 pages and the one in
        // the subfolder 2.
        m_tree.AddFile("scan.tif", formatfiles::MakeTiff({{}, {}, {}}));
        m_tree.AddFile("sub/scan.tiff", formatfiles::MakeTiff({{}, {}}));
        m_tree.AddFile("letter.docx", formatfiles::Docx(9, "Microsoft Office Word"));
        m_tree.AddFile("notes.odt", formatfiles::Odt(2, "LibreOffice/7.4"));
        // No dot before the extension: not a file of that format.
        m_tree.AddFile("pptx", formatfiles::Pptx(1));
        // Its name makes it a PPTX file but its content cannot be read, so it adds 1 to the files
        // and 0 to the pages.
        m_tree.AddFile("broken.pptx", "not a package");
    }

    TempTree m_tree;
};

TEST_F(CliFormats, WithoutTheOptionNothingChanges)
{
    const ProcessResult plain = Cli({m_tree.Root()});
    // This list repeats the default order, so the output has to match the plain run byte for byte.
    const ProcessResult named = Cli({"--formats", "ppt,pdf", m_tree.Root()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto& t = m_tree;
    EXPECT_EQ(plain.out, "  PPT files : 1 files / 5 pages / " + Kb(t, {"five_slides.ppt"}) +
                             " kb  \n  PDF files : 1 files / 10 pages / " +
                             Kb(t, {"ten_pages.pdf"}) +
                             " kb  \n  All files : 2 files / 15 pages / " +
                             Kb(t, {"five_slides.ppt", "ten_pages.pdf"}) + " kb  \n");
    // The newer files, the broken package among them, must not even cause a message when their
    // formats were not asked for.
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(named.out, plain.out);
    for (const char* format : {"--csv", "--json"})
    {
        const ProcessResult a = Cli({format, m_tree.Root()});
        const ProcessResult b = Cli({format, "--formats", "PDF,ppt", m_tree.Root()});
        // The search minds case, so the lower-case names of files in the tree cannot match; only a
        // type name would.
        EXPECT_EQ(a.out.find("PPTX"), std::string::npos);
        EXPECT_EQ(a.out.find("counted"), std::string::npos) << "no column without --exact";
        // Asked for in another order, the same files and totals; only the
        // totals' order follows the list.
        EXPECT_EQ(a.out.size(), b.out.size()) << format;
    }
}

TEST_F(CliFormats, ALinePerFormatInTheOrderAskedThenAllFiles)
{
    // The space after the first comma is deliberate: blanks around a name are accepted. TIF and
    // TIFF are separate formats, each with its own line.
    const ProcessResult run = Cli({"--formats", "tiff, pptx,odp,ppsx,docx,odt,tif", m_tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto& t = m_tree;
    // The last line sums the others: 1+2+1+1+1+1+1 = 8 files and 2+6+4+2+9+2+3 = 28 pages.
    EXPECT_EQ(run.out, "  TIFF files : 1 files / 2 pages / " + Kb(t, {"sub/scan.tiff"}) +
                           " kb  \n  PPTX files : 2 files / 6 pages / " +
                           Kb(t, {"deck.pptx", "broken.pptx"}) +
                           " kb  \n  ODP files : 1 files / 4 pages / " + Kb(t, {"talk.odp"}) +
                           " kb  \n  PPSX files : 1 files / 2 pages / " + Kb(t, {"show.PPSX"}) +
                           " kb  \n  DOCX files : 1 files / 9 pages / " + Kb(t, {"letter.docx"}) +
                           " kb  \n  ODT files : 1 files / 2 pages / " + Kb(t, {"notes.odt"}) +
                           " kb  \n  TIF files : 1 files / 3 pages / " + Kb(t, {"scan.tif"}) +
                           " kb  \n  All files : 8 files / 28 pages / " +
                           Kb(t, {"sub/scan.tiff", "deck.pptx", "broken.pptx", "talk.odp",
                                  "show.PPSX", "letter.docx", "notes.odt", "scan.tif"}) +
                           " kb  \n");
    // What cannot be read is named with its reason and counts 0.
    EXPECT_NE(run.err.find("broken.pptx: it is not a ZIP package: counted as 0 pages"),
              std::string::npos)
        << run.err;
}

TEST_F(CliFormats, AllCountsEveryFormat)
{
    const ProcessResult run = Cli({"--formats", "all", m_tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Formats with no file in the tree still get a line, with 0 files. The totals are the 2 files
    // and 15 pages of the old kinds plus the 8 files and 28 pages of the newer ones.
    const char* const lines[] = {"  PPT files : 1 files / 5 pages",
                                 "  PDF files : 1 files / 10 pages",
                                 "  PPTX files : 2 files / 6 pages",
                                 "  PPTM files : 0 files",
                                 "  PPSX files : 1 files",
                                 "  POTX files : 0 files",
                                 "  ODP files : 1 files",
                                 "  TIF files : 1 files",
                                 "  TIFF files : 1 files",
                                 "  DOCX files : 1 files",
                                 "  DOCM files : 0 files",
                                 "  ODT files : 1 files",
                                 "  All files : 10 files / 43 pages"};
    std::size_t at = 0;
    for (const char* line : lines)
    {
        // Starting from the previous match enforces the order, and the leading newline ties the
        // text to the start of a line.
        at = run.out.find(std::string("\n") + line, at == 0 ? 0 : at);
        // The very first line has no newline before it, so the search misses it; rfind at position
        // 0 tests whether the output begins with it.
        if (at == std::string::npos && run.out.rfind(line, 0) == 0)
            at = 0;
        // This has to stop the test, because the next search would otherwise start from npos.
        ASSERT_NE(at, std::string::npos) << line << " in\n" << run.out;
    }
}

TEST_F(CliFormats, CsvNamesTypesInCapitalsAndHowEachWasCounted)
{
    const ProcessResult run = Cli({"--csv", "--formats", "pdf,pptx,docx,tif", m_tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")), "type,pages,kilobytes,path,counted");
    // Rows are matched by fragments because paths and sizes vary. "PPTX,0," is the broken package,
    // which keeps its row.
    for (const std::string row : {",estimate", "PPTX,6,", "DOCX,9,", "TIF,3,", "PPTX,0,"})
        EXPECT_NE(run.out.find(row), std::string::npos) << row << " in\n" << run.out;
    EXPECT_NE(run.out.find("deck.pptx,exact\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("letter.docx,metadata\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ten_pages.pdf,estimate\r\n"), std::string::npos) << run.out;
    // The sizes column follows the counted one and gives a page size with its number of pages. A
    // DOCX stays "metadata" even with --exact.
    const ProcessResult sizes =
        Cli({"--csv", "--exact", "--sizes", "--formats", "pptx,docx", m_tree.Root()});
    EXPECT_NE(sizes.out.find("deck.pptx,exact,Screen 4x3:6\r\n"), std::string::npos) << sizes.out;
    EXPECT_NE(sizes.out.find("letter.docx,metadata,A4:9\r\n"), std::string::npos) << sizes.out;
}

TEST_F(CliFormats, JsonHasTotalsPerFormatAndHiddenSlides)
{
    const ProcessResult run = Cli({"--json", "--formats", "pptx,odp,tiff", m_tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    const nlohmann::json& totals = report["totals"];
    std::vector<std::string> names;
    for (const auto& item : totals.items())
        names.push_back(item.key());
    // nlohmann's json orders keys by name; the document's order is checked
    // on the text.
    EXPECT_LT(run.out.find("\"PPTX\": {"), run.out.find("\"ODP\": {"));
    EXPECT_LT(run.out.find("\"ODP\": {"), run.out.find("\"TIFF\": {"));
    EXPECT_LT(run.out.find("\"TIFF\": {"), run.out.find("\"All\": {"));
    // Three formats and "All".
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(totals["PPTX"]["files"], 2);
    EXPECT_EQ(totals["PPTX"]["pages"], 6);
    EXPECT_EQ(totals["PPTX"]["hidden"], 2);
    EXPECT_EQ(totals["ODP"]["hidden"], 1);
    // A format without slides leaves the key out rather than reporting 0.
    EXPECT_FALSE(totals["TIFF"].contains("hidden"));
    EXPECT_EQ(totals["All"]["pages"], 12);
    for (const nlohmann::json& file : report["files"])
    {
        const std::string path = file["path"];
        if (path.find("deck.pptx") != std::string::npos)
        {
            EXPECT_EQ(file["type"], "PPTX");
            EXPECT_EQ(file["counted"], "exact");
            EXPECT_EQ(file["hidden"], 2);
        }
    }
}

TEST_F(CliFormats, NamedFilesAreCountedByTheFormatsAsked)
{
    const ProcessResult run = Cli({"--formats", "pptx,tiff", "--csv", m_tree.PathOf("deck.pptx"),
                                   m_tree.PathOf("sub/scan.tiff"), m_tree.PathOf("letter.docx")});
    // A file named outright but not of a listed format makes the exit code 1, yet the other two
    // are still counted. In a folder such files are passed over silently.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("PPTX,6,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("TIFF,2,"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("letter.docx: not of a format counted, by its name"), std::string::npos)
        << run.err;
}

TEST(CliFormatsOption, UnknownFormatsAreUsageErrors)
{
    TempTree tree;
    // In turn: an unknown name after a good one, an empty list, an empty item between commas, and
    // a blank inside a name.
    for (const char* list : {"pptx,xlsx", "", "pdf,,ppt", "ppt x"})
    {
        const ProcessResult run = Cli({"--formats", list, tree.Root()});
        // Usage errors exit with 2, apart from the 1 for a named file that is not counted, and
        // print nothing on standard output.
        EXPECT_EQ(run.exitCode, 2) << list;
        EXPECT_NE(run.err.find("--formats"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}
} // namespace
