// leaftally-cli as a script uses it: its reports, exit codes and messages,
// run as a separate program on trees made by the tests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/hostile_files.h"
#include "tests/process_runner.h"
#include "tests/temp_tree.h"

namespace
{
const std::string kCli = LEAFTALLY_CLI_PATH;
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";
const std::string kFiveSlides = LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt";

ProcessResult Cli(std::vector<std::string> args, ProcessOptions options = {})
{
    args.insert(args.begin(), kCli);
    return RunProcess(args, options);
}

std::uint64_t SizeOf(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::string Kb(const std::string& path)
{
    return std::to_string(SizeOf(path) / 1024);
}

// A PDF of `pages` page objects that the estimate counts exactly.
std::string SmallPdf(int pages)
{
    std::string text = "%PDF-1.4\n";
    for (int i = 0; i < pages; ++i)
        text += std::to_string(i + 3) + " 0 obj << /Type /Page >> endobj\n";
    return text + "%%EOF\n";
}

// Reads CSV back with Python's csv module and returns its rows.
std::vector<std::vector<std::string>> ReadCsv(const std::string& csv)
{
    TempTree scratch;
    scratch.AddFile("report.csv", csv);
    const ProcessResult python =
        RunProcess({"/usr/bin/python3", "-c",
                    "import csv, json, sys\n"
                    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                    "    print(json.dumps(list(csv.reader(f, strict=True))))\n",
                    scratch.PathOf("report.csv")});
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return nlohmann::json::parse(python.out).get<std::vector<std::vector<std::string>>>();
}

// The tree most tests count: two PDFs of 10 pages, a deck of 5 slides and a
// file that does not match.
void AddSampleFiles(TempTree& tree)
{
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddCopyOf("sub/b.PDF", kTenPages);
    tree.AddCopyOf("sub/deeper/deck.ppt", kFiveSlides);
    tree.AddFileOfSize("notes.txt", 3000);
}
} // namespace

TEST(Cli, PrintsTheThreeResultLines)
{
    TempTree tree;
    AddSampleFiles(tree);
    const ProcessResult run = Cli({tree.Root()});

    const std::string pdfKb = std::to_string(2 * std::stoul(Kb(kTenPages)));
    const std::string pptKb = Kb(kFiveSlides);
    const std::string allKb = std::to_string(std::stoul(pdfKb) + std::stoul(pptKb));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "  PPT files : 1 files / 5 pages / " + pptKb + " kb  \n" +
                           "  PDF files : 2 files / 20 pages / " + pdfKb + " kb  \n" +
                           "  All files : 3 files / 25 pages / " + allKb + " kb  \n");
    EXPECT_EQ(run.err, ""); // stderr is no terminal: no progress line
}

TEST(Cli, CsvReadsBackWithACsvReader)
{
    TempTree tree;
    const std::vector<std::string> names = {"plain.pdf",          "comma, in it.pdf",
                                            "quote \"here\".ppt", "line\nbreak.pdf",
                                            "cr\rreturn.PDF",     "ünïcödé.pdf"};
    for (const std::string& name : names)
        tree.AddFile(name, name.find("ppt") != std::string::npos ? "" : SmallPdf(3));
    tree.AddFileOfSize("big/large.pdf", 5000);

    const ProcessResult run = Cli({"--csv", tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = ReadCsv(run.out);
    ASSERT_EQ(rows.size(), names.size() + 2);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"type", "pages", "kilobytes", "path"}));

    std::map<std::string, std::vector<std::string>> byPath;
    for (std::size_t i = 1; i < rows.size(); ++i)
    {
        ASSERT_EQ(rows[i].size(), 4u);
        byPath[rows[i][3]] = rows[i];
    }
    for (const std::string& name : names)
    {
        const auto row = byPath.find(tree.PathOf(name));
        ASSERT_NE(row, byPath.end()) << name;
        const bool ppt = name.find("ppt") != std::string::npos;
        EXPECT_EQ(row->second[0], ppt ? "PPT" : "PDF") << name;
        EXPECT_EQ(row->second[1], ppt ? "0" : "3") << name;
        EXPECT_EQ(row->second[2], "0") << name;
    }
    EXPECT_EQ(byPath[tree.PathOf("big/large.pdf")][2], "4");
    // RFC 4180 ends every record with CRLF.
    EXPECT_EQ(run.out.substr(0, 27), "type,pages,kilobytes,path\r\n");
}

TEST(Cli, JsonHoldsTheTotalsAndEveryFile)
{
    TempTree tree;
    AddSampleFiles(tree);
    const ProcessResult run = Cli({"--json", tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["folder"], tree.Root());
    const auto pptKb = std::stoul(Kb(kFiveSlides));
    const auto pdfKb = 2 * std::stoul(Kb(kTenPages));
    EXPECT_EQ(doc["totals"]["PPT"],
              (nlohmann::json{{"files", 1}, {"pages", 5}, {"kilobytes", pptKb}}));
    EXPECT_EQ(doc["totals"]["PDF"],
              (nlohmann::json{{"files", 2}, {"pages", 20}, {"kilobytes", pdfKb}}));
    EXPECT_EQ(doc["totals"]["All"],
              (nlohmann::json{{"files", 3}, {"pages", 25}, {"kilobytes", pptKb + pdfKb}}));
    EXPECT_EQ(doc["complete"], true);

    std::set<std::string> paths;
    for (const auto& file : doc["files"])
    {
        paths.insert(file["path"].get<std::string>());
        EXPECT_EQ(file["pages"], file["type"] == "PPT" ? 5 : 10);
        EXPECT_FALSE(file.contains("path_not_utf8"));
    }
    EXPECT_EQ(paths, (std::set<std::string>{tree.PathOf("a.pdf"), tree.PathOf("sub/b.PDF"),
                                            tree.PathOf("sub/deeper/deck.ppt")}));
}

TEST(Cli, SameOutputForEveryNumberOfJobs)
{
    TempTree tree;
    for (int i = 0; i < 80; ++i)
    {
        const std::string folder = "d" + std::to_string(i % 7) + "/";
        tree.AddFile(folder + "f" + std::to_string(i) + ".pdf", SmallPdf(i % 13));
        if (i % 5 == 0)
            tree.AddCopyOf(folder + "deck" + std::to_string(i) + ".ppt", kFiveSlides);
        if (i % 3 == 0)
            tree.AddFileOfSize(folder + "other" + std::to_string(i) + ".txt", 10);
    }

    for (const char* format : {"--csv", "--json"})
    {
        const ProcessResult one = Cli({format, "--jobs", "1", tree.Root()});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        for (const char* jobs : {"2", "4", "7"})
        {
            const ProcessResult many = Cli({format, "--jobs", jobs, tree.Root()});
            EXPECT_EQ(many.exitCode, 0);
            EXPECT_EQ(many.out, one.out) << format << " with " << jobs << " jobs";
        }
    }
}

TEST(Cli, UsageErrorsExitWithTwoAndPrintNothing)
{
    TempTree tree;
    tree.AddFileOfSize("plain.txt", 10);
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "a FOLDER to count is required"},
        {{"--bogus", tree.Root()}, "Unknown long option 'bogus'"},
        {{"--jobs", "0", tree.Root()}, "--jobs takes a number from 1 to 256, not 0"},
        {{"--jobs", "many", tree.Root()}, "many"},
        {{"--csv", "--json", tree.Root()}, "--csv and --json cannot be used together"},
        {{"--progress", "--no-progress", tree.Root()}, "cannot be used together"},
        {{tree.Root(), tree.Root()}, "Unexpected parameter"},
        {{tree.PathOf("missing")}, "No such file or directory"},
        {{tree.PathOf("plain.txt")}, "Not a directory"},
    };
    for (const auto& c : cases)
    {
        const ProcessResult run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // A missing folder is named in the one-line message.
    const ProcessResult missing = Cli({tree.PathOf("missing")});
    EXPECT_EQ(missing.err, "leaftally-cli: cannot count '" + tree.PathOf("missing") +
                               "': No such file or directory\n");
}

TEST(Cli, VersionAndHelp)
{
    const ProcessResult version = Cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "leaftally-cli v1.0\n");

    const ProcessResult help = Cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE((help.out + help.err).find("--jobs"), std::string::npos);
}

TEST(Cli, NamesWhatCannotBeReadOnceAndStillPrintsTheTotals)
{
    TempTree tree;
    AddSampleFiles(tree);
    tree.AddFile("locked.pdf", SmallPdf(2));
    tree.AddFile("closed/inside.pdf", SmallPdf(2));
    ::chmod(tree.Root().c_str(), 0755);
    for (const char* folder : {"sub", "sub/deeper"})
        ::chmod(tree.PathOf(folder).c_str(), 0755);
    ::chmod(tree.PathOf("locked.pdf").c_str(), 0);
    ::chmod(tree.PathOf("closed").c_str(), 0);

    ProcessOptions asNobody;
    asNobody.asNobody = true;
    const ProcessResult run = Cli({"--progress", tree.Root()}, asNobody);
    if (run.execFailed)
        GTEST_SKIP() << "cannot run the program as nobody here: " << run.err;

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("  All files : 3 files / 25 pages / "), std::string::npos) << run.out;
    for (const char* path : {"locked.pdf", "closed"})
    {
        const std::string line = "leaftally-cli: " + tree.PathOf(path) + ": Permission denied\n";
        const auto first = run.err.find(line);
        ASSERT_NE(first, std::string::npos) << run.err;
        // Named once, though the progress line makes the tree walked twice.
        EXPECT_EQ(run.err.find(line, first + 1), std::string::npos) << run.err;
    }
}

TEST(Cli, InterruptEndsAHeldUpCountAtOnce)
{
    TempTree tree;
    // Each of these takes a while to read in full, so the count is still
    // going when the interrupt comes.
    for (int i = 0; i < 12; ++i)
        tree.AddSparseFile("slow" + std::to_string(i) + ".pdf", std::uint64_t{1} << 30);

    ProcessOptions options;
    options.interruptAfterMs = 700;
    const ProcessResult run = Cli({"--jobs", "1", tree.Root()}, options);
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(run.out, "");
    EXPECT_LT(run.msAfterInterrupt, 1000);
}

TEST(Cli, CountsNamesThatAreNotUtf8InAnyLocale)
{
    TempTree tree;
    tree.AddFile("caf\xe9.pdf", SmallPdf(2));                // Latin-1 name
    tree.AddFile("dossier-\xff\xfe/inner.ppt", "");          // a folder with bad bytes
    tree.AddFile("ok-\xc3\xa9.pdf", SmallPdf(1));            // valid UTF-8
    tree.AddFile("\xed\xa0\x80-surrogate.pdf", SmallPdf(4)); // not UTF-8 either

    for (const char* locale : {"C.UTF-8", "C"})
    {
        ProcessOptions options;
        options.setEnv = {{"LANG", locale}, {"LC_ALL", locale}};
        const ProcessResult lines = Cli({tree.Root()}, options);
        EXPECT_EQ(lines.exitCode, 0) << locale << ": " << lines.err;
        EXPECT_NE(lines.out.find("  All files : 4 files / 7 pages / 0 kb  "), std::string::npos)
            << locale << ": " << lines.out;

        const ProcessResult csv = Cli({"--csv", tree.Root()}, options);
        EXPECT_NE(csv.out.find(tree.PathOf("caf\xe9.pdf")), std::string::npos) << locale;
        EXPECT_NE(csv.out.find(tree.PathOf("dossier-\xff\xfe/inner.ppt")), std::string::npos)
            << locale;

        const ProcessResult json = Cli({"--json", tree.Root()}, options);
        const auto doc = nlohmann::json::parse(json.out);
        std::map<std::string, bool> flagged;
        for (const auto& file : doc["files"])
            flagged[file["path"].get<std::string>()] = file.value("path_not_utf8", false);
        const std::string bad = "\xef\xbf\xbd"; // U+FFFD
        EXPECT_EQ(flagged, (std::map<std::string, bool>{
                               {tree.PathOf("caf" + bad + ".pdf"), true},
                               {tree.PathOf("dossier-" + bad + bad + "/inner.ppt"), true},
                               {tree.PathOf("ok-\xc3\xa9.pdf"), false},
                               {tree.PathOf(bad + bad + bad + "-surrogate.pdf"), true},
                           }))
            << locale;
    }
}

TEST(Cli, RunsWithoutADisplayAndWithoutAGuiToolkit)
{
    TempTree tree;
    AddSampleFiles(tree);
    ProcessOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    const ProcessResult run = Cli({tree.Root()}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("3 files / 25 pages"), std::string::npos);

    const ProcessResult libraries = RunProcess({"/usr/bin/ldd", kCli});
    ASSERT_EQ(libraries.exitCode, 0);
    for (const char* gui : {"libgtk", "libX11", "libwx_gtk"})
        EXPECT_EQ(libraries.out.find(gui), std::string::npos) << gui;
}

TEST(Cli, ProgressLineShowsTheCountAndIsClearedAtTheEnd)
{
    TempTree tree;
    AddSampleFiles(tree);
    const ProcessResult shown = Cli({"--progress", tree.Root()});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.err.find("( 0 / 3 ) : 0 pages counted"), std::string::npos) << shown.err;
    ASSERT_GE(shown.err.size(), 4u);
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\033[K");
    EXPECT_EQ(shown.out.find('\r'), std::string::npos);

    const ProcessResult hidden = Cli({"--no-progress", tree.Root()});
    EXPECT_EQ(hidden.err, "");
    EXPECT_EQ(hidden.out, shown.out);
}

TEST(Cli, ExactReadsTheStructureAndFlagsWhatItEstimated)
{
    TempTree tree;
    // Compressed object streams hide the page tree from the estimate.
    tree.AddCopyOf("objstm.pdf", LEAFTALLY_TEST_DATA_DIR "/exact/objstm.pdf");
    tree.AddCopyOf("second_edit.ppt", LEAFTALLY_TEST_DATA_DIR "/exact/second_edit.ppt");
    tree.AddCopyOf("encrypted.pdf", LEAFTALLY_TEST_DATA_DIR "/exact/encrypted.pdf");
    tree.AddFile("fake.ppt", "not a presentation");

    const ProcessResult csv = Cli({"--exact", "--csv", tree.Root()});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    std::map<std::string, std::vector<std::string>> rows;
    const auto table = ReadCsv(csv.out);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0],
              (std::vector<std::string>{"type", "pages", "kilobytes", "path", "counted"}));
    for (std::size_t i = 1; i < table.size(); ++i)
        rows[table[i][3]] = {table[i][1], table[i][4]};
    EXPECT_EQ(rows[tree.PathOf("objstm.pdf")], (std::vector<std::string>{"10", "exact"}));
    EXPECT_EQ(rows[tree.PathOf("second_edit.ppt")], (std::vector<std::string>{"4", "exact"}));
    EXPECT_EQ(rows[tree.PathOf("encrypted.pdf")], (std::vector<std::string>{"10", "estimate"}));
    EXPECT_EQ(rows[tree.PathOf("fake.ppt")], (std::vector<std::string>{"0", "estimate"}));
    // Each estimated file is named once on stderr, with the reason.
    EXPECT_NE(csv.err.find("leaftally-cli: " + tree.PathOf("encrypted.pdf") +
                           ": encrypted with a password; its pages are estimated\n"),
              std::string::npos)
        << csv.err;
    EXPECT_NE(csv.err.find(tree.PathOf("fake.ppt") + ": "), std::string::npos) << csv.err;
    EXPECT_EQ(csv.err.find("objstm.pdf"), std::string::npos) << csv.err;

    const ProcessResult json = Cli({"--exact", "--json", tree.Root()});
    const auto doc = nlohmann::json::parse(json.out);
    for (const auto& file : doc["files"])
    {
        const auto row = rows[file["path"].get<std::string>()];
        EXPECT_EQ(file["counted"], row[1]);
        EXPECT_EQ(std::to_string(file["pages"].get<int>()), row[0]);
    }

    // The lines keep their format, with the exact figures; without --exact
    // the estimates and the plain CSV come back.
    const ProcessResult lines = Cli({"--exact", tree.Root()});
    EXPECT_NE(lines.out.find("  All files : 4 files / 24 pages / "), std::string::npos)
        << lines.out;
    const ProcessResult estimated = Cli({"--csv", tree.Root()});
    EXPECT_EQ(ReadCsv(estimated.out)[0],
              (std::vector<std::string>{"type", "pages", "kilobytes", "path"}));
    EXPECT_EQ(estimated.err, "");
}

TEST(Cli, ExactGivesNoFileMorePagesThanItHasPageObjects)
{
    TempTree tree;
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* pages;
        const char* counted;
        const char* reason; // on stderr; empty for none
    } cases[] = {
        {"unreadable.pdf", hostile::PdfForgedCountUnreadable(), "1", "estimate",
         "damaged past repair, and it claims more pages than it has page objects: these are "
         "counted instead; its pages are estimated"},
        {"no_pages.pdf", hostile::PdfHugeCountWithoutPages(), "0", "estimate",
         "page tree holds no pages, and it claims more pages than it has page objects: these are "
         "counted instead; its pages are estimated"},
        {"seven.pdf", hostile::PdfChildClaimsSeven(), "1", "exact", ""},
        {"listed_often.pdf", hostile::PdfOnePageListedOften(9), "1", "estimate",
         "page tree lists more pages than the file has objects; its pages are estimated"},
    };
    for (const Case& c : cases)
        tree.AddFile(c.name, c.bytes);

    const ProcessResult csv = Cli({"--exact", "--csv", tree.Root()});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& row : ReadCsv(csv.out))
        rows[row[3]] = {row[1], row[4]};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows[tree.PathOf(c.name)], (std::vector<std::string>{c.pages, c.counted}));
        const std::string line = "leaftally-cli: " + tree.PathOf(c.name) + ": " + c.reason + "\n";
        if (*c.reason != '\0')
            EXPECT_NE(csv.err.find(line), std::string::npos) << csv.err;
        else
            EXPECT_EQ(csv.err.find(tree.PathOf(c.name)), std::string::npos) << csv.err;
    }
}
