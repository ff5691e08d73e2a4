// leaftally-cli as a script uses it: its reports, exit codes and messages,
// run as a separate program on trees made by the tests.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/format_files.h"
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

// Parses CSV by the letter of RFC 4180 and fails the test at the first
// departure: a record not ended by CRLF, a bare CR or LF outside quotes, a
// quote inside an unquoted field, anything but a comma or CRLF after a
// closing quote. Unlike a lenient reader it lets nothing through.
std::vector<std::vector<std::string>> ParseCsvStrictly(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::size_t i = 0;
    while (i < csv.size())
    {
        std::string field;
        if (csv[i] == '"')
        {
            for (++i;; ++i)
            {
                if (i >= csv.size())
                {
                    ADD_FAILURE() << "a quoted field runs to the end";
                    return {};
                }
                if (csv[i] == '"')
                {
                    if (i + 1 < csv.size() && csv[i + 1] == '"')
                    {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += csv[i];
            }
        }
        else
        {
            for (; i < csv.size() && csv[i] != ','; ++i)
            {
                if (csv[i] == '"' || csv[i] == '\r' || csv[i] == '\n')
                {
                    if (csv.compare(i, 2, "\r\n") == 0)
                        break;
                    ADD_FAILURE() << "byte " << i << " may only stand inside quotes";
                    return {};
                }
                field += csv[i];
            }
        }
        row.push_back(field);
        if (i < csv.size() && csv[i] == ',')
        {
            ++i;
            if (i == csv.size())
                ADD_FAILURE() << "the last record ends in a comma";
            continue;
        }
        if (csv.compare(i, 2, "\r\n") != 0)
        {
            ADD_FAILURE() << "byte " << i << " follows a field but is no comma or CRLF";
            return {};
        }
        i += 2;
        rows.push_back(std::move(row));
        row.clear();
    }
    if (!row.empty())
        ADD_FAILURE() << "the last record does not end in CRLF";
    return rows;
}

std::string DecodeBase64(const std::string& text)
{
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    EXPECT_EQ(text.size() % 4, 0u) << text;
    std::string bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (char c : text)
    {
        if (c == '=')
            break;
        const auto digit = kDigits.find(c);
        EXPECT_NE(digit, std::string::npos) << text;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        held += 6;
        if (held >= 8)
        {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return bytes;
}

// The name a JSON record stands for: its bytes when given, else its text.
std::string RecordBytes(const nlohmann::json& record, const std::string& key)
{
    if (record.contains(key + "_bytes"))
        return DecodeBase64(record[key + "_bytes"].get<std::string>());
    return record[key].get<std::string>();
}

// The bidirectional controls in UTF-8: U+061C, U+200E and U+200F (marks),
// U+202A to U+202E (embeddings and overrides), U+2066 to U+2069 (isolates).
const char* const kBidiControls[] = {
    "\xd8\x9c",     "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac",
    "\xe2\x80\xad", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8", "\xe2\x81\xa9"};

// What a terminal must never be sent inside a name: C0 controls but the
// line end, DEL, C1 controls in UTF-8, the bidirectional controls, and bytes
// that are not UTF-8 (which an 8-bit terminal may read as C1 controls). The
// program's own "erase the line" is taken out first. Returns what was found,
// or an empty string.
std::string TerminalHazard(std::string text)
{
    for (std::size_t at; (at = text.find("\r\033[K")) != std::string::npos;)
        text.erase(at, 4);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f)
            return "control byte " + std::to_string(byte) + " at " + std::to_string(i);
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return "C1 control at " + std::to_string(i);
        for (const std::string bidi : kBidiControls)
            if (text.compare(i, bidi.size(), bidi) == 0)
                return "bidirectional control at " + std::to_string(i);
    }
    try
    {
        (void)nlohmann::json(text).dump(); // throws on bytes that are not UTF-8
    }
    catch (const nlohmann::json::exception&)
    {
        return "bytes that are not UTF-8";
    }
    return {};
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

// Each file's figure fits in 32 bits; three of them do not.
TEST(Cli, TotalsAddUpPastTwoToThe32)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        tree.AddFile(name, hostile::PdfHugeCountWithoutPages());

    const ProcessResult lines = Cli({tree.Root()});
    EXPECT_EQ(lines.exitCode, 0) << lines.err;
    EXPECT_NE(lines.out.find("  PDF files : 3 files / 12884901885 pages / 0 kb  \n"),
              std::string::npos)
        << lines.out;
    EXPECT_NE(lines.out.find("  All files : 3 files / 12884901885 pages / 0 kb  \n"),
              std::string::npos)
        << lines.out;

    const ProcessResult json = Cli({"--json", tree.Root()});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["totals"]["All"]["pages"].get<std::uint64_t>(), 12884901885u);
    EXPECT_EQ(doc["totals"]["PDF"]["pages"].get<std::uint64_t>(), 12884901885u);
}

TEST(Cli, CsvReadsBackWithACsvReader)
{
    TempTree tree;
    const std::vector<std::string> names = {
        "plain.pdf",       "comma, in it.pdf", "quote \"here\".ppt",
        "line\nbreak.pdf", "cr\rreturn.PDF",   "ünïcödé.pdf",
        "\"leading.pdf",   "trail\",.pdf",     "\"\".ppt",
        "crlf\r\n.pdf",    "a\"b.pdf"};
    for (const std::string& name : names)
        tree.AddFile(name, name.find("ppt") != std::string::npos ? "" : SmallPdf(3));
    tree.AddFileOfSize("big/large.pdf", 5000);

    const ProcessResult run = Cli({"--csv", tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = ReadCsv(run.out);
    // Python's reader forgives a bare quote or a lone LF; this one does not.
    EXPECT_EQ(ParseCsvStrictly(run.out), rows);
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

// A folder given by a relative name that a spreadsheet would take for a
// formula: no path cell starts like one, and each still names its file.
TEST(Cli, CsvPathCellsNeverStartLikeAFormula)
{
    TempTree tree;
    // A folder whose name starts with '-' cannot be given by that name: it
    // reads as an option.
    const std::vector<std::string> folders = {"=HYPERLINK(\"http:\",1)", "+sum", "@at"};
    for (const std::string& folder : folders)
    {
        tree.AddFile(folder + "/a.pdf", SmallPdf(2));
        const ProcessResult run = RunProcess(
            {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" --csv \"$2\"", tree.Root(), kCli, folder});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto rows = ReadCsv(run.out);
        ASSERT_EQ(rows.size(), 2u) << run.out;
        EXPECT_EQ(rows[1][3], "./" + folder + "/a.pdf");
        EXPECT_TRUE(std::filesystem::exists(tree.Root() + "/" + rows[1][3]));
    }
}

TEST(Cli, JsonHoldsTheTotalsAndEveryFile)
{
    TempTree tree;
    AddSampleFiles(tree);
    // Kilobytes are the length divided by 1024, the remainder dropped.
    const std::map<std::string, std::uint64_t> sized = {{"k/under.pdf", 1023},
                                                        {"k/one.pdf", 1024},
                                                        {"k/almost-two.ppt", 2047},
                                                        {"k/five.pdf", 5000}};
    for (const auto& [name, size] : sized)
        tree.AddFileOfSize(name, size);
    const ProcessResult run = Cli({"--json", tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["folder"], tree.Root());
    const auto pptKb = std::stoul(Kb(kFiveSlides));
    const auto pdfKb = 2 * std::stoul(Kb(kTenPages));
    EXPECT_EQ(doc["totals"]["PPT"],
              (nlohmann::json{{"files", 2}, {"pages", 5}, {"kilobytes", pptKb + 1}}));
    EXPECT_EQ(doc["totals"]["PDF"],
              (nlohmann::json{{"files", 5}, {"pages", 20}, {"kilobytes", pdfKb + 5}}));
    EXPECT_EQ(doc["totals"]["All"],
              (nlohmann::json{{"files", 7}, {"pages", 25}, {"kilobytes", pptKb + pdfKb + 6}}));
    EXPECT_EQ(doc["complete"], true);

    std::map<std::string, std::uint64_t> kilobytes;
    for (const auto& file : doc["files"])
    {
        const std::string path = file["path"].get<std::string>();
        kilobytes[path] = file["kilobytes"].get<std::uint64_t>();
        const bool sample = path.find("/k/") == std::string::npos;
        EXPECT_EQ(file["pages"], !sample ? 0 : file["type"] == "PPT" ? 5 : 10) << path;
        EXPECT_FALSE(file.contains("path_not_utf8"));
        EXPECT_FALSE(file.contains("path_bytes"));
        // Only an exact count says how each file was counted, or its sizes.
        EXPECT_FALSE(file.contains("counted")) << path;
        EXPECT_FALSE(file.contains("sizes")) << path;
    }
    std::map<std::string, std::uint64_t> expected = {
        {tree.PathOf("a.pdf"), std::stoul(Kb(kTenPages))},
        {tree.PathOf("sub/b.PDF"), std::stoul(Kb(kTenPages))},
        {tree.PathOf("sub/deeper/deck.ppt"), std::stoul(Kb(kFiveSlides))}};
    for (const auto& [name, size] : sized)
        expected[tree.PathOf(name)] = size / 1024;
    EXPECT_EQ(kilobytes, expected);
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
    // Large enough to be handed to the workers, who start for it.
    tree.AddFile("d3/large.pdf", SmallPdf(4) + std::string(std::size_t{3} << 20, ' '));

    for (const char* format : {"--csv", "--json"})
    {
        const ProcessResult one = Cli({format, "--jobs", "1", tree.Root()});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        // The most workers there may be, too.
        for (const char* jobs : {"2", "4", "7", "256"})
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
        std::string message;
        bool usage; // a fault of the command line, which points to the help
    } cases[] = {
        {{}, "a PATH to count is required", true},
        {{"--bogus", tree.Root()}, "Unknown long option 'bogus'", true},
        {{"-z", tree.Root()}, "Unknown option 'z'", true},
        {{"--jobs", "0", tree.Root()}, "--jobs takes a number from 1 to 256, not 0", true},
        {{"--jobs", "257", tree.Root()}, "--jobs takes a number from 1 to 256, not 257", true},
        {{"--jobs", "many", tree.Root()}, "many", true},
        {{"--csv", "--json", tree.Root()}, "--csv and --json cannot be used together", true},
        {{"--json", "--jsonl", tree.Root()}, "--json and --jsonl cannot be used together", true},
        {{"--null", tree.Root()}, "--null goes with --files-from", true},
        {{"--sum"}, "--sum needs a REPORT to add up", true},
        {{"--sum", "--exact", tree.PathOf("plain.txt")}, "--sum takes no --exact", true},
        {{"--sum", "--colour", tree.PathOf("plain.txt")}, "--sum takes no --colour", true},
        {{"--sum", "--files-from", "-", tree.PathOf("plain.txt")},
         "--sum takes no --files-from",
         true},
        {{"--progress", "--no-progress", tree.Root()}, "cannot be used together", true},
        {{tree.PathOf("missing")}, "No such file or directory", false},
        // No PATH could be read at all: nothing is counted.
        {{tree.PathOf("missing"), tree.PathOf("gone.pdf")},
         "cannot count '" + tree.PathOf("gone.pdf") + "': No such file or directory",
         false},
        {{"--sizes", tree.Root()},
         "--sizes needs --exact: the raw-byte estimate does not read the pages, so it cannot "
         "know their sizes",
         true},
        {{"--sizes", "--csv", tree.Root()}, "--sizes needs --exact", true},
        {{"--colour", tree.Root()},
         "--colour needs --exact: the raw-byte estimate does not read the pages, so it cannot "
         "know what they paint",
         true},
        {{"--colour", "--json", tree.Root()}, "--colour needs --exact", true},
    };
    for (const auto& c : cases)
    {
        const ProcessResult run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Every line names the program; a usage error says where to look.
        ASSERT_FALSE(run.err.empty()) << c.message;
        EXPECT_EQ(run.err.back(), '\n') << run.err;
        std::size_t start = 0;
        while (start < run.err.size())
        {
            const std::size_t end = run.err.find('\n', start);
            const std::string line = run.err.substr(start, end - start);
            EXPECT_EQ(line.rfind("leaftally-cli: ", 0), 0u) << line;
            EXPECT_EQ(line.find("(see --help)") != std::string::npos, c.usage) << line;
            start = end + 1;
        }
    }
    EXPECT_EQ(Cli({"--bogus", tree.Root()}).err,
              "leaftally-cli: Unknown long option 'bogus' (see --help)\n");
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

    // The help asked for is output, not a complaint: on stdout only.
    const ProcessResult help = Cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--jobs"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST(Cli, OutputThatCannotBeWrittenExitsWithOneAndSaysSo)
{
    TempTree tree;
    AddSampleFiles(tree);
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--version"},
         "leaftally-cli: cannot write to standard output: No space left on device\n"},
        {{"--help"}, "leaftally-cli: cannot write to standard output: No space left on device\n"},
        {{tree.Root()}, "leaftally-cli: cannot write the report: No space left on device\n"},
        {{"--csv", tree.Root()},
         "leaftally-cli: cannot write the report: No space left on device\n"},
        {{"--json", tree.Root()},
         "leaftally-cli: cannot write the report: No space left on device\n"},
    };
    ProcessOptions full;
    full.stdoutPath = "/dev/full";
    for (const auto& c : cases)
    {
        const ProcessResult run = Cli(c.args, full);
        EXPECT_EQ(run.exitCode, 1) << c.args.front();
        EXPECT_EQ(run.err, c.message) << c.args.front();
    }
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

    // Mode 000 stops an ordinary user, but not root: root runs the program
    // as nobody instead, from a copy that nobody can reach wherever the
    // build folder lies (a checkout in a private folder is out of its reach).
    ProcessOptions unprivileged;
    unprivileged.asNobody = ::geteuid() == 0;
    TempTree programs;
    std::string program = kCli;
    if (unprivileged.asNobody)
    {
        programs.AddCopyOf("leaftally-cli", kCli);
        program = programs.PathOf("leaftally-cli");
        ASSERT_EQ(::chmod(programs.Root().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }
    const std::vector<std::string> named = {
        "leaftally-cli: " + tree.PathOf("locked.pdf") + ": Permission denied\n",
        "leaftally-cli: " + tree.PathOf("closed") + ": Permission denied\n"};

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--progress"},
                                               {"--no-progress"},
                                               {"--csv"},
                                               {"--csv", "--progress"},
                                               {"--json"},
                                               {"--json", "--progress"}})
    {
        std::vector<std::string> all = args;
        all.insert(all.begin(), program);
        all.push_back(tree.Root());
        const ProcessResult run = RunProcess(all, unprivileged);
        ASSERT_FALSE(run.execFailed) << run.err;
        const std::string what = args.size() == 2 ? args[0] + " " + args[1] : args[0];

        EXPECT_EQ(run.exitCode, 1) << what;
        if (args[0] == "--json")
        {
            const auto doc = nlohmann::json::parse(run.out);
            EXPECT_EQ(doc["complete"], false) << what;
            EXPECT_EQ(doc["totals"]["All"]["files"], 3) << what;
        }
        else if (args[0] == "--csv")
            EXPECT_EQ(ParseCsvStrictly(run.out).size(), 4u) << what << run.out;
        else
            EXPECT_NE(run.out.find("  All files : 3 files / 25 pages / "), std::string::npos)
                << what << run.out;
        for (const std::string& line : named)
        {
            const auto first = run.err.find(line);
            ASSERT_NE(first, std::string::npos) << what << run.err;
            // Named once, though the progress line makes the tree walked twice.
            EXPECT_EQ(run.err.find(line, first + 1), std::string::npos) << what << run.err;
        }
    }

    // A folder that cannot be listed makes the count incomplete on its own,
    // with no file beside it that cannot be read.
    TempTree alone;
    ASSERT_EQ(::chmod(alone.Root().c_str(), 0755), 0);
    alone.AddFile("open.pdf", SmallPdf(2));
    alone.AddFile("shut/inner.pdf", SmallPdf(2));
    ASSERT_EQ(::chmod(alone.PathOf("open.pdf").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(alone.PathOf("shut").c_str(), 0), 0);
    for (const char* format : {"--json", "--csv"})
    {
        const ProcessResult run = RunProcess({program, format, alone.Root()}, unprivileged);
        EXPECT_EQ(run.exitCode, 1) << format;
        EXPECT_EQ(run.err, "leaftally-cli: " + alone.PathOf("shut") + ": Permission denied\n")
            << format;
        if (std::string(format) == "--json")
        {
            const auto doc = nlohmann::json::parse(run.out);
            EXPECT_EQ(doc["complete"], false);
            EXPECT_EQ(doc["totals"]["All"]["files"], 1);
        }
    }

    // A FOLDER that cannot be listed is no count at all.
    const ProcessResult closed =
        RunProcess({program, "--json", tree.PathOf("closed")}, unprivileged);
    EXPECT_EQ(closed.exitCode, 2);
    EXPECT_EQ(closed.out, "");
    EXPECT_EQ(closed.err,
              "leaftally-cli: cannot count '" + tree.PathOf("closed") + "': Permission denied\n");
}

// A file that opens but fails when it is read: a kernel attribute that has
// no value to give (a loopback interface has no link speed) passes for a
// regular file of 4096 bytes. It is named with the system's reason, and the
// count is incomplete, whether the estimate or the exact count reads it.
TEST(Cli, NamesAFileThatOpensButCannotBeRead)
{
    const std::string attribute = "/sys/class/net/lo/speed";
    const int probe = ::open(attribute.c_str(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    const bool fails = probe >= 0 && ::read(probe, &byte, 1) < 0 && errno == EINVAL;
    if (probe >= 0)
        ::close(probe);
    if (!fails)
        GTEST_SKIP() << attribute << " opens and fails with EINVAL only on Linux with /sys";

    TempTree tree;
    AddSampleFiles(tree);
    tree.AddSymlink("speed.pdf", attribute);
    tree.AddSymlink("speed.ppt", attribute);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--json"}, {"--json", "--exact"}})
    {
        std::vector<std::string> all = args;
        all.push_back(tree.Root());
        const ProcessResult run = Cli(all);
        SCOPED_TRACE(args.back());
        EXPECT_EQ(run.exitCode, 1);
        for (const char* name : {"speed.pdf", "speed.ppt"})
            EXPECT_NE(run.err.find("leaftally-cli: " + tree.PathOf(name) + ": Invalid argument\n"),
                      std::string::npos)
                << run.err;
        const auto doc = nlohmann::json::parse(run.out);
        EXPECT_EQ(doc["complete"], false);
        // The rest is counted as ever.
        EXPECT_EQ(doc["totals"]["All"]["files"], 5);
        EXPECT_EQ(doc["totals"]["All"]["pages"], 25);
    }
}

TEST(Cli, InterruptEndsAHeldUpCountAtOnce)
{
    TempTree tree;
    // Each of these takes a while to scan in full (a PDF header, so that
    // the scan goes on), and the count is still going when the interrupt
    // comes.
    for (int i = 0; i < 12; ++i)
        tree.AddSparseFile("slow" + std::to_string(i) + ".pdf", std::uint64_t{1} << 30,
                           "%PDF-1.4\n");

    // Ctrl-C, a request to end and a hang-up alike: the progress line is
    // taken off the terminal and nothing else is written.
    const struct
    {
        int signal;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.signal);
        ProcessOptions options;
        options.interruptAfterMs = 700;
        options.interruptSignal = c.signal;
        const ProcessResult run = Cli({"--jobs", "1", "--progress", tree.Root()}, options);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_LT(run.msAfterInterrupt, 1000);
        const std::string erase = "\r\033[K";
        ASSERT_GE(run.err.size(), erase.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - erase.size()), erase) << run.err;
    }
}

// Makes a chain of `levels` folders, each named `name`, below `base` (which
// exists), each reached through the one above so that no path longer than a
// name is handed to the system; `files` maps a level (1 for the first folder)
// to the file put in it, named "at<level>.pdf".
void MakeDeepChain(const std::string& base, int levels, const std::string& name,
                   const std::map<int, std::string>& files)
{
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << base;
    for (int level = 1; level <= levels; ++level)
    {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0) << level;
        const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(fd = inner, 0) << level;
        const auto file = files.find(level);
        if (file == files.end())
            continue;
        const std::string fileName = "at" + std::to_string(level) + ".pdf";
        const int out = ::openat(fd, fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        EXPECT_EQ(::write(out, file->second.data(), file->second.size()),
                  static_cast<ssize_t>(file->second.size()));
        ::close(out);
    }
    ::close(fd);
}

// Removes the folder `name` of the open folder `parent` with everything in
// it, through open folders: TempTree's own removal goes by paths, which a
// deep chain is too long for.
void RemoveThroughFolders(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = ::fdopendir(::dup(fd));
    std::vector<std::string> names;
    while (const dirent* entry = dir != nullptr ? ::readdir(dir) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    if (dir != nullptr)
        ::closedir(dir);
    for (const std::string& entry : names)
        RemoveThroughFolders(fd, entry.c_str());
    ::close(fd);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A PDF of `pages` pages that the exact count and the estimate both read.
std::string WholePdf(int pages)
{
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < pages; ++i)
    {
        kids += std::to_string(i + 3) + " 0 R ";
        objects.push_back(hostile::Page(2));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return hostile::MakePdf(objects);
}

// A tree deeper than the system's limit on a path is walked to its bottom,
// through open folders of which only a bounded number are held at once: the
// program runs here with no more descriptors than 200, below the chain's 300
// levels. The folders let go of on the way down are found again on the way
// up, one reached through a link to a folder elsewhere included.
TEST(Cli, CountsATreeDeeperThanThePathLimitWithFewDescriptors)
{
    TempTree tree;
    tree.AddFile("walked/top.pdf", WholePdf(1));
    tree.AddFile("walked/linked/at-link-level.pdf", WholePdf(1));
    tree.AddFolder("elsewhere");
    const std::string name(100, 'd');
    MakeDeepChain(tree.PathOf("walked"), 300, name,
                  {{1, WholePdf(2)}, {150, WholePdf(3)}, {300, WholePdf(4)}});
    MakeDeepChain(tree.PathOf("elsewhere"), 200, name, {{200, WholePdf(5)}});
    tree.AddSymlink("walked/linked/link", tree.PathOf("elsewhere"));

    std::string chain;
    for (int level = 1; level <= 300; ++level)
        chain += "/" + name;
    for (const bool exact : {false, true})
    {
        SCOPED_TRACE(exact ? "exact" : "estimate");
        std::vector<std::string> args = {
            "/usr/bin/prlimit", "--nofile=200", kCli, "--csv", "--jobs", "1"};
        if (exact)
            args.push_back("--exact");
        args.push_back(tree.PathOf("walked"));
        const ProcessResult run = RunProcess(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::map<std::string, std::string> pages;
        for (const auto& row : ReadCsv(run.out))
            if (row.size() >= 4 && row[0] != "type")
                pages[row[3].substr(tree.PathOf("walked").size())] = row[1];
        EXPECT_EQ(pages, (std::map<std::string, std::string>{
                             {"/top.pdf", "1"},
                             {"/linked/at-link-level.pdf", "1"},
                             {"/" + name + "/at1.pdf", "2"},
                             {chain.substr(0, 150 * 101) + "/at150.pdf", "3"},
                             {chain + "/at300.pdf", "4"},
                             {"/linked/link" + chain.substr(0, 200 * 101) + "/at200.pdf", "5"},
                         }));
    }

    const int root = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    RemoveThroughFolders(root, "walked");
    RemoveThroughFolders(root, "elsewhere");
    ::close(root);
}

// CSV rows and JSON records go out as the files are counted: what was
// counted before a file that holds the count up reaches the reader while it
// waits, and an interrupt then loses none of it.
TEST(Cli, FilesCountedBeforeAHeldUpOneAreWrittenWhileItIsCounted)
{
    TempTree tree;
    // The walk takes a folder's folders before its files: the small one in
    // "a" is counted first, then the slow ones.
    // They take seconds to scan even where reads are fast, so that a loaded
    // machine has time to start the program and count the first one before
    // the interrupt comes, and a fast one is still at them when it does.
    tree.AddCopyOf("a/ten.pdf", kTenPages);
    for (int i = 0; i < 24; ++i)
        tree.AddSparseFile("slow" + std::to_string(i) + ".pdf", (std::uint64_t{1} << 32) - 1,
                           "%PDF-1.4\n");
    const std::string path = tree.PathOf("a/ten.pdf");
    const struct
    {
        const char* format;
        std::string expected;
    } cases[] = {
        {"--csv", "type,pages,kilobytes,path\r\nPDF,10,45," + path + "\r\n"},
        {"--json", "{\n  \"folder\": \"" + tree.Root() +
                       "\",\n  \"files\": [\n    {\n      \"type\": \"PDF\",\n      "
                       "\"pages\": 10,\n      \"kilobytes\": 45,\n      \"path\": \"" +
                       path + "\"\n    }"},
    };
    for (const auto& c : cases)
    {
        ProcessOptions options;
        options.interruptAfterMs = 2000;
        const ProcessResult run = Cli({c.format, "--jobs", "1", tree.Root()}, options);
        EXPECT_EQ(run.exitCode, 130) << c.format;
        // A fast machine may finish a slow file or two before the interrupt;
        // the first file's row must be out whatever happened after it.
        EXPECT_EQ(run.out.substr(0, c.expected.size()), c.expected) << c.format;
    }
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

// Bytes that a lenient reading makes a character past U+10FFFF, which no
// UTF-8 holds: the exact readers name the file to their libraries without
// an assertion.
TEST(Cli, ExactCountsNamesPastTheLastCharacter)
{
    TempTree tree;
    tree.AddFile("past-\xf4\x90\x80\x80.pdf", SmallPdf(2));
    tree.AddFile("past-\xf4\x90\x80\x80.ppt", "");
    for (const char* locale : {"C.UTF-8", "C"})
    {
        ProcessOptions options;
        options.setEnv = {{"LANG", locale}, {"LC_ALL", locale}};
        const ProcessResult run = Cli({"--exact", "--csv", tree.Root()}, options);
        EXPECT_EQ(run.err.find("ssert"), std::string::npos) << locale << ": " << run.err;
        // The rows hold the name's own bytes, which no CSV reader of UTF-8
        // takes: the type and the pages are all that is looked at.
        std::map<std::string, std::string> pages;
        std::istringstream rows(run.out);
        for (std::string row; std::getline(rows, row);)
            pages[row.substr(0, 3)] = row.substr(4, row.find(',', 4) - 4);
        EXPECT_EQ(pages.size(), 3u) << locale << ": " << run.out;
        EXPECT_EQ(pages["PDF"], "2") << locale;
        EXPECT_EQ(pages["PPT"], "0") << locale;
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

#ifdef __linux__
// The document libraries of --exact (qpdf, and with it gnutls and a dozen
// more; libdeflate; libgsf) cost every start a few milliseconds: a count
// without --exact loads none of them, one with --exact loads them from the
// exact readers' module and counts exactly.
TEST(Cli, LoadsTheDocumentLibrariesOnlyForExact)
{
    TempTree tree;
    AddSampleFiles(tree);
    ProcessOptions options;
    // The dynamic loader names every object it loads, on stderr.
    options.setEnv = {{"LD_DEBUG", "files"}};
    const std::vector<const char*> libraries = {"libqpdf", "libgnutls", "libdeflate", "libgsf",
                                                "leaftally-exact"};

    const ProcessResult estimate = Cli({"--csv", tree.Root()}, options);
    EXPECT_EQ(estimate.exitCode, 0);
    EXPECT_NE(estimate.err.find("file=libwx_baseu"), std::string::npos) << estimate.err;
    for (const char* library : libraries)
        EXPECT_EQ(estimate.err.find(library), std::string::npos) << library;

    const ProcessResult exact = Cli({"--exact", "--csv", tree.Root()}, options);
    EXPECT_EQ(exact.exitCode, 0);
    for (const char* library : libraries)
        EXPECT_NE(exact.err.find(library), std::string::npos) << library;
    const auto rows = ReadCsv(exact.out);
    ASSERT_EQ(rows.size(), 4u) << exact.out;
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][4], "exact") << rows[i][3];
}
#endif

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

// A count of several paths walks once, reading its list as it comes: the
// line has no total to show.
TEST(Cli, ProgressLineOfSeveralPathsHasNoTotal)
{
    TempTree tree;
    AddSampleFiles(tree);
    const ProcessResult shown =
        Cli({"--progress", "--jobs", "1", tree.PathOf("a.pdf"), tree.PathOf("sub")});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.err.rfind("( 0 ) : 0 pages counted  a.pdf", 0), 0u) << shown.err;
    ASSERT_GE(shown.err.size(), 4u);
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\033[K");
}

// Unasked, the progress line is shown where stderr is a terminal (here a
// pseudo-terminal), and only there; the report on stdout is the same.
TEST(Cli, ProgressLineShowsByDefaultOnATerminal)
{
    TempTree tree;
    AddSampleFiles(tree);
    // stderr on a new pseudo-terminal, stdout on a pipe; what reached the
    // terminal comes back on stderr.
    const char* const onTerminal = "import os, pty, subprocess, sys\n"
                                   "master, slave = pty.openpty()\n"
                                   "child = subprocess.Popen(sys.argv[1:], stderr=slave)\n"
                                   "os.close(slave)\n"
                                   "shown = b''\n"
                                   "while True:\n"
                                   "    try:\n"
                                   "        chunk = os.read(master, 4096)\n"
                                   "    except OSError:\n"
                                   "        break\n"
                                   "    if not chunk:\n"
                                   "        break\n"
                                   "    shown += chunk\n"
                                   "sys.stderr.buffer.write(shown)\n"
                                   "sys.exit(child.wait())\n";
    const ProcessResult terminal =
        RunProcess({"/usr/bin/python3", "-c", onTerminal, kCli, tree.Root()});
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    EXPECT_NE(terminal.err.find("( 0 / 3 ) : 0 pages counted"), std::string::npos) << terminal.err;
    ASSERT_GE(terminal.err.size(), 4u);
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - 4), "\r\033[K");

    const ProcessResult piped = Cli({tree.Root()});
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(terminal.out, piped.out);
    EXPECT_NE(piped.out.find("  All files : 3 files / 25 pages / "), std::string::npos);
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
    // Every record, the header's included, ends in CRLF.
    EXPECT_EQ(ParseCsvStrictly(csv.out), table);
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

// Pages by size in every format: a column of the CSV, objects of the JSON,
// a line after the totals. What is estimated is of unknown size, and the
// sizes always add up to the pages.
TEST(Cli, SizesInEveryFormatAddUpToThePages)
{
    TempTree tree;
    tree.AddCopyOf("deep_tree.pdf", LEAFTALLY_TEST_DATA_DIR "/exact/deep_tree.pdf");
    tree.AddCopyOf("incremental.pdf", LEAFTALLY_TEST_DATA_DIR "/exact/incremental.pdf");
    tree.AddCopyOf("deck.ppt", kFiveSlides);
    tree.AddCopyOf("encrypted.pdf", LEAFTALLY_TEST_DATA_DIR "/exact/encrypted.pdf");
    const std::map<std::string, std::string> expected = {
        {"deep_tree.pdf", "A4:27"},
        {"incremental.pdf", "158x280 mm:10;Letter:3"},
        {"deck.ppt", "158x280 mm:5"},
        {"encrypted.pdf", "unknown:10"},
    };

    const ProcessResult csv = Cli({"--exact", "--sizes", "--csv", tree.Root()});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    const auto table = ParseCsvStrictly(csv.out);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0],
              (std::vector<std::string>{"type", "pages", "kilobytes", "path", "counted", "sizes"}));
    for (std::size_t i = 1; i < table.size(); ++i)
    {
        const std::string name = table[i][3].substr(table[i][3].rfind('/') + 1);
        EXPECT_EQ(table[i][5], expected.at(name)) << name;
    }

    const ProcessResult json = Cli({"--exact", "--sizes", "--json", "--jobs", "3", tree.Root()});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto doc = nlohmann::ordered_json::parse(json.out);
    for (const auto& file : doc["files"])
    {
        const std::string path = file["path"];
        std::string joined;
        int pages = 0;
        for (const auto& [name, count] : file["sizes"].items())
        {
            joined += (joined.empty() ? "" : ";") + name + ":" + std::to_string(count.get<int>());
            pages += count.get<int>();
        }
        EXPECT_EQ(joined, expected.at(path.substr(path.rfind('/') + 1))) << path;
        EXPECT_EQ(pages, file["pages"].get<int>()) << path;
    }
    EXPECT_EQ(doc["totals"]["PPT"]["sizes"].dump(), R"({"158x280 mm":5})");
    EXPECT_EQ(doc["totals"]["PDF"]["sizes"].dump(),
              R"({"A4":27,"158x280 mm":10,"unknown":10,"Letter":3})");
    EXPECT_EQ(doc["totals"]["All"]["sizes"].dump(),
              R"({"A4":27,"158x280 mm":15,"unknown":10,"Letter":3})");
    EXPECT_EQ(doc["totals"]["All"]["pages"], 55);

    const ProcessResult lines = Cli({"--exact", "--sizes", tree.Root()});
    EXPECT_EQ(lines.exitCode, 0) << lines.err;
    const std::string plain = Cli({"--exact", tree.Root()}).out;
    EXPECT_EQ(lines.out, plain + "Pages by size: A4 27, 158x280 mm 15, unknown 10, Letter 3\n");

    // An empty tree has no sizes to list.
    TempTree empty;
    EXPECT_EQ(Cli({"--exact", "--sizes", empty.Root()}).out,
              Cli({"--exact", empty.Root()}).out + "Pages by size: none\n");
}

// Pages by colour in every format: three columns of the CSV, an object and
// the ranges of the JSON, a line after the totals; with --sizes, the sizes
// split by colour. What is not read (a deck's slides, an encrypted file) is
// of unknown colour, and the three always add up to the pages.
TEST(Cli, ColourInEveryFormatAddsUpToThePages)
{
    TempTree tree;
    tree.AddCopyOf("deep_tree.pdf", LEAFTALLY_TEST_DATA_DIR "/exact/deep_tree.pdf");
    tree.AddCopyOf("deck.ppt", kFiveSlides);
    tree.AddCopyOf("encrypted.pdf", LEAFTALLY_TEST_DATA_DIR "/exact/encrypted.pdf");
    // Four pages: the second and third red, the others black.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] "
                                        "/Count 4 >>"};
    for (int page = 0; page < 4; ++page)
    {
        const std::string content =
            page == 1 || page == 2 ? "1 0 0 rg 0 0 9 9 re f" : "0 g 0 0 9 9 re f";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                          std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    tree.AddFile("mixed.pdf", hostile::MakePdf(objects));
    const struct
    {
        const char* colour;
        const char* mono;
        const char* list;
        const char* sizes;
    } expected[] = {
        {"27", "0", "1-27", "A4 colour:27"},
        {"0", "0", "", "158x280 mm unknown:5"},
        {"0", "0", "", "unknown:10"},
        {"2", "2", "2-3", "A4 colour:2;A4 mono:2"},
    };
    const std::map<std::string, std::size_t> row = {
        {"deep_tree.pdf", 0}, {"deck.ppt", 1}, {"encrypted.pdf", 2}, {"mixed.pdf", 3}};

    const ProcessResult csv = Cli({"--exact", "--colour", "--sizes", "--csv", tree.Root()});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    const auto table = ParseCsvStrictly(csv.out);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0],
              (std::vector<std::string>{"type", "pages", "kilobytes", "path", "counted", "sizes",
                                        "colour_pages", "mono_pages", "colour_page_list"}));
    for (std::size_t i = 1; i < table.size(); ++i)
    {
        const auto& e = expected[row.at(table[i][3].substr(table[i][3].rfind('/') + 1))];
        EXPECT_EQ(table[i][5], e.sizes) << table[i][3];
        EXPECT_EQ(table[i][6], e.colour) << table[i][3];
        EXPECT_EQ(table[i][7], e.mono) << table[i][3];
        EXPECT_EQ(table[i][8], e.list) << table[i][3];
    }
    // Without --sizes the colour columns come after "counted".
    const auto plainTable =
        ParseCsvStrictly(Cli({"--exact", "--colour", "--csv", tree.Root()}).out);
    ASSERT_FALSE(plainTable.empty());
    EXPECT_EQ(plainTable[0].size(), 8u);
    EXPECT_EQ(plainTable[0][5], "colour_pages");

    const ProcessResult json = Cli({"--exact", "--colour", "--json", "--jobs", "3", tree.Root()});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto doc = nlohmann::ordered_json::parse(json.out);
    for (const auto& file : doc["files"])
    {
        const std::string path = file["path"];
        const auto& e = expected[row.at(path.substr(path.rfind('/') + 1))];
        EXPECT_EQ(file["colour"]["colour"], std::stoi(e.colour)) << path;
        EXPECT_EQ(file["colour"]["mono"], std::stoi(e.mono)) << path;
        EXPECT_EQ(file["colour"]["colour"].get<int>() + file["colour"]["mono"].get<int>() +
                      file["colour"]["unknown"].get<int>(),
                  file["pages"].get<int>())
            << path;
        EXPECT_EQ(file["colour_pages"], e.list) << path;
        EXPECT_FALSE(file.contains("sizes")) << path;
    }
    EXPECT_EQ(doc["totals"]["PPT"]["colour"].dump(), R"({"colour":0,"mono":0,"unknown":5})");
    EXPECT_EQ(doc["totals"]["PDF"]["colour"].dump(), R"({"colour":29,"mono":2,"unknown":10})");
    EXPECT_EQ(doc["totals"]["All"]["colour"].dump(), R"({"colour":29,"mono":2,"unknown":15})");

    const std::string plain = Cli({"--exact", tree.Root()}).out;
    EXPECT_EQ(Cli({"--exact", "--colour", tree.Root()}).out,
              plain + "Colour pages: 29, black and white: 2, unknown: 15\n");
    EXPECT_EQ(Cli({"--exact", "--colour", "--sizes", tree.Root()}).out,
              plain + "Pages by size: A4 colour 29, unknown 10, 158x280 mm unknown 5, A4 mono 2\n"
                      "Colour pages: 29, black and white: 2, unknown: 15\n");
    // The JSON lines carry the same members.
    const ProcessResult jsonl = Cli({"--exact", "--colour", "--jsonl", tree.Root()});
    EXPECT_EQ(jsonl.exitCode, 0) << jsonl.err;
    std::istringstream lines(jsonl.out);
    int records = 0;
    for (std::string line; std::getline(lines, line);)
    {
        const auto record = nlohmann::ordered_json::parse(line);
        if (record.contains("totals"))
        {
            EXPECT_EQ(record["totals"]["All"]["colour"].dump(),
                      R"({"colour":29,"mono":2,"unknown":15})");
            continue;
        }
        ++records;
        const std::string path = record["path"];
        const auto& e = expected[row.at(path.substr(path.rfind('/') + 1))];
        EXPECT_EQ(record["colour"]["colour"], std::stoi(e.colour)) << path;
        EXPECT_EQ(record["colour_pages"], e.list) << path;
    }
    EXPECT_EQ(records, 4);
    // Without --colour nothing of it shows.
    EXPECT_EQ(Cli({"--exact", "--json", tree.Root()}).out.find("colour"), std::string::npos);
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
        // What only reads like an object stream holds no page objects.
        {"objstm_in_comment.pdf", hostile::PdfObjStmInComment(), "1", "estimate",
         "damaged past repair, and it claims more pages than it has page objects: these are "
         "counted instead; its pages are estimated"},
        {"empty_objstm.pdf", hostile::PdfEmptyObjStm(), "1", "estimate",
         "damaged past repair, and it claims more pages than it has page objects: these are "
         "counted instead; its pages are estimated"},
        {"root_type_escaped.pdf", hostile::PdfRootTypeEscaped(), "1", "estimate",
         "page tree is malformed; its pages are estimated"},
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

// A path holding what a JSON string must escape reads back as the name's
// own bytes, and one holding nothing of the kind is written as it is.
TEST(Cli, JsonPathsReadBackWhateverTheyHold)
{
    const std::vector<std::string> names = {"plain.pdf",    "quote\"d.pdf",  "back\\slash.pdf",
                                            "tab\tbed.pdf", "new\nline.pdf", "cr\rx.ppt",
                                            "bell\x07.pdf", "unit\x1f.pdf",  "del\x7f.pdf",
                                            "\"\\\"\\.pdf", "e\xcc\x81.pdf"};
    TempTree tree;
    for (const std::string& name : names)
        tree.AddFile("j/" + name, SmallPdf(1));
    const ProcessResult run = Cli({"--json", tree.PathOf("j")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    std::set<std::string> paths;
    for (const auto& file : doc["files"])
    {
        EXPECT_FALSE(file.contains("path_not_utf8")) << file.dump();
        paths.insert(file["path"].get<std::string>());
    }
    std::set<std::string> expected;
    for (const std::string& name : names)
        expected.insert(tree.PathOf("j/" + name));
    EXPECT_EQ(paths, expected);
    EXPECT_NE(run.out.find("\"path\": \"" + tree.PathOf("j/plain.pdf") + "\""), std::string::npos);
    EXPECT_NE(run.out.find("quote\\\"d.pdf\""), std::string::npos);
    EXPECT_NE(run.out.find("bell\\u0007.pdf\""), std::string::npos);
}

TEST(Cli, JsonFlagsEveryPathThatIsNotUtf8AndKeepsItsBytes)
{
    const struct
    {
        const char* name;
        bool utf8;
    } cases[] = {
        {"overlong-\xc0\xaf.pdf", false},           // '/' in two bytes
        {"overlong3-\xe0\x80\xaf.pdf", false},      // and in three
        {"overlong4-\xf0\x80\x80\xaf.pdf", false},  // and in four
        {"past-max-\xf4\x90\x80\x80.pdf", false},   // U+110000
        {"f5-\xf5\x80\x80\x80.pdf", false},         // no lead byte past F4
        {"high-surrogate-\xed\xa0\x80.pdf", false}, // lone surrogates as UTF-8 bytes
        {"low-surrogate-\xed\xbf\xbf.pdf", false},
        {"pair-\xed\xa0\xbd\xed\xb2\xa9.pdf", false}, // a surrogate pair, each half alone
        {"cut-\xe2\x82.pdf", false},                  // a sequence cut short
        {"cut4-\xf0\x9f\x93.pdf", false},
        {"continuation-\x80.pdf", false},
        {"latin1-caf\xe9.pdf", false},
        {"latin1-caf\xe8.pdf", false}, // the same text once replaced
        {"replaced-\xff.pdf", false},
        {"replaced-\xef\xbf\xbd.pdf", true}, // U+FFFD itself, the same text again
        {"max-\xf4\x8f\xbf\xbf.pdf", true},  // U+10FFFF
        {"before-surrogates-\xed\x9f\xbf.pdf", true},
        {"after-surrogates-\xee\x80\x80.pdf", true},
        {"first-two-byte-\xc2\x80.pdf", true},
        {"emoji-\xf0\x9f\x93\x84.pdf", true},
    };
    TempTree tree;
    std::map<std::string, bool> expected;
    for (const auto& c : cases)
    {
        tree.AddFile(std::string("n/") + c.name, SmallPdf(1));
        expected[tree.PathOf(std::string("n/") + c.name)] = c.utf8;
    }

    const ProcessResult run = Cli({"--json", tree.PathOf("n")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out); // throws on bytes that are not UTF-8
    EXPECT_FALSE(doc.contains("folder_not_utf8"));
    EXPECT_FALSE(doc.contains("folder_bytes"));

    std::map<std::string, bool> found;
    std::set<std::string> records;
    for (const auto& file : doc["files"])
    {
        const std::string bytes = RecordBytes(file, "path");
        const bool flagged = file.value("path_not_utf8", false);
        EXPECT_EQ(flagged, file.contains("path_bytes")) << bytes;
        if (flagged)
            EXPECT_NE(file["path"].get<std::string>().find("\xef\xbf\xbd"), std::string::npos);
        else
            EXPECT_EQ(file["path"], bytes);
        found[bytes] = !flagged;
        records.insert(file.dump());
    }
    EXPECT_EQ(found, expected);
    // No two names give the same record.
    EXPECT_EQ(records.size(), std::size(cases));

    // The folder itself, ending in a sequence cut short.
    tree.AddFile("dir-\xe2\x82/x.pdf", SmallPdf(1));
    const ProcessResult folder = Cli({"--json", tree.PathOf("dir-\xe2\x82")});
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    const auto folderDoc = nlohmann::json::parse(folder.out);
    EXPECT_EQ(folderDoc["folder_not_utf8"], true);
    EXPECT_EQ(RecordBytes(folderDoc, "folder"), tree.PathOf("dir-\xe2\x82"));
    EXPECT_EQ(folderDoc["folder"], tree.PathOf("dir-\xef\xbf\xbd"));
    ASSERT_EQ(folderDoc["files"].size(), 1u);
    EXPECT_EQ(RecordBytes(folderDoc["files"][0], "path"), tree.PathOf("dir-\xe2\x82/x.pdf"));
}

// Names that would move the cursor, clear the screen or reorder the line,
// with the '?'s the terminal gets instead.
const struct
{
    const char* name;
    const char* shown;
} kHostileNames[] = {
    {"esc-\x1b[2J.pdf", "esc-?[2J.pdf"},
    {"bell-\x07.pdf", "bell-?.pdf"},
    {"del-\x7f.pdf", "del-?.pdf"},
    {"newline-\n.pdf", "newline-?.pdf"},
    {"return-\r.pdf", "return-?.pdf"},
    {"csi-\xc2\x9b"
     "2J.pdf",
     "csi-?2J.pdf"}, // U+009B
    {"raw-csi-\x9b"
     "2J.pdf",
     "raw-csi-?2J.pdf"}, // 0x9B on its own
    {"override-\xe2\x80\xae"
     "fdp.ppt",
     "override-?fdp.ppt"},                            // U+202E
    {"isolate-\xe2\x81\xa6x.pdf", "isolate-?x.pdf"},  // U+2066
    {"alm-\xd8\x9c.pdf", "alm-?.pdf"},                // U+061C, the Arabic letter mark
    {"lrm-\xe2\x80\x8e.pdf", "lrm-?.pdf"},            // U+200E
    {"rlm-\xe2\x80\x8f.pdf", "rlm-?.pdf"},            // U+200F
    {"lre-\xe2\x80\xaa.pdf", "lre-?.pdf"},            // U+202A
    {"rle-\xe2\x80\xab.pdf", "rle-?.pdf"},            // U+202B
    {"pdf-\xe2\x80\xac.pdf", "pdf-?.pdf"},            // U+202C
    {"lro-\xe2\x80\xad.pdf", "lro-?.pdf"},            // U+202D
    {"rli-\xe2\x81\xa7.pdf", "rli-?.pdf"},            // U+2067
    {"fsi-\xe2\x81\xa8.pdf", "fsi-?.pdf"},            // U+2068
    {"pdi-\xe2\x81\xa9.pdf", "pdi-?.pdf"},            // U+2069
    {"zwj-\xe2\x80\x8d.pdf", "zwj-\xe2\x80\x8d.pdf"}, // U+200D joins, and is kept
    {"fine-\xc3\xa9.pdf", "fine-\xc3\xa9.pdf"},       // kept as it is
};

TEST(Cli, NoControlCharacterOfANameReachesTheProgressLine)
{
    // Every hostile part in each name, short enough for the line's width.
    std::string name, shown;
    for (const auto& c : kHostileNames)
    {
        const std::string part = c.name, shownPart = c.shown;
        name += part.substr(part.find('-') + 1, part.rfind('.') - part.find('-') - 1);
        shown += shownPart.substr(shownPart.find('-') + 1,
                                  shownPart.rfind('.') - shownPart.find('-') - 1);
    }
    // The line is redrawn at most every tenth of a second: the files before
    // the last take longer than that to read together, so that some name is
    // drawn. Many smaller files make that sure with less reading than a few
    // large ones.
    TempTree tree;
    for (int first = 10; first < 34; ++first)
        tree.AddSparseFile(std::to_string(first) + name + ".pdf", std::uint64_t{128} << 20,
                           "%PDF-1.4\n");
    ProcessOptions options;
    options.setEnv = {{"LC_ALL", "C.UTF-8"}};
    const ProcessResult run = Cli({"--progress", "--jobs", "1", tree.Root()}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(TerminalHazard(run.err), "") << run.err;
    const std::regex drawn("pages counted  [0-9]{2}" +
                           std::regex_replace(shown, std::regex(R"([\[\]?.])"), R"(\$&)") +
                           R"(\.pdf)");
    EXPECT_TRUE(std::regex_search(run.err, drawn)) << shown << " not in " << run.err;
}

TEST(Cli, NoControlCharacterOfANameReachesAProblemLine)
{
    // Links that lead nowhere cannot be read, and are named.
    TempTree tree;
    for (const auto& c : kHostileNames)
        tree.AddSymlink(c.name, tree.PathOf("nowhere"));
    ProcessOptions options;
    options.setEnv = {{"LC_ALL", "C.UTF-8"}};
    const ProcessResult run = Cli({"--csv", tree.Root()}, options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(TerminalHazard(run.err), "") << run.err;
    for (const auto& c : kHostileNames)
        EXPECT_NE(run.err.find("leaftally-cli: " + tree.PathOf(c.shown) +
                               ": No such file or directory\n"),
                  std::string::npos)
            << c.shown << " in " << run.err;

    // The same for a FOLDER that cannot be counted.
    const ProcessResult folder = Cli({tree.PathOf(kHostileNames[0].name)}, options);
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_EQ(folder.err, "leaftally-cli: cannot count '" + tree.PathOf(kHostileNames[0].shown) +
                              "': No such file or directory\n");
}

// A FOLDER given with separators at its end: each path is the folder, one
// separator and the names below it. A name that is the ending alone is a
// file of that kind.
TEST(Cli, PathsAreTheFolderJoinedWithTheNames)
{
    TempTree tree;
    tree.AddFile("root/pdf", SmallPdf(2));
    tree.AddCopyOf("root/sub/ppt", kFiveSlides);
    tree.AddFile("root/sub/a.pdf", SmallPdf(3));
    const std::map<std::string, std::string> expected = {
        {"path", "pages"},
        {tree.PathOf("root/pdf"), "2"},
        {tree.PathOf("root/sub/ppt"), "5"},
        {tree.PathOf("root/sub/a.pdf"), "3"},
    };
    for (const std::string end : {"", "/", "//"})
    {
        for (const bool exact : {false, true})
        {
            SCOPED_TRACE("'" + end + (exact ? "' exact" : "' estimate"));
            std::vector<std::string> args = {"--csv", tree.PathOf("root") + end};
            if (exact)
                args.insert(args.begin(), "--exact");
            const ProcessResult run = Cli(args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            std::map<std::string, std::string> pages;
            for (const auto& row : ParseCsvStrictly(run.out))
                pages[row[3]] = row[1];
            EXPECT_EQ(pages, expected);
        }
    }
}

// A terminal of an 8-bit character set reads every byte as a character,
// and 0x80 to 0x9F as C1 controls (0x9B starts an escape sequence): those are
// replaced, the letters of the set are kept. The test makes itself a Latin-1
// locale, which the system need not have.
TEST(Cli, NoC1ByteReachesAnEightBitTerminal)
{
    TempTree locales;
    // localedef warns of the categories the POSIX source leaves out, and
    // writes the locale all the same.
    const ProcessResult made = RunProcess(
        {"/usr/bin/localedef", "-c", "-i", "POSIX", "-f", "ISO-8859-1", locales.PathOf("latin1")});
    if (!std::filesystem::exists(locales.PathOf("latin1/LC_CTYPE")))
        GTEST_SKIP() << "no Latin-1 locale could be made: " << made.err;

    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"first-\x80.pdf", "first-?.pdf"},
        {"nel-\x85.pdf", "nel-?.pdf"},
        {"csi-\x9b"
         "2J.pdf",
         "csi-?2J.pdf"},
        {"last-\x9f.pdf", "last-?.pdf"},
        {"utf8-csi-\xc2\x9b.pdf", "utf8-csi-\xc2?.pdf"}, // U+009B in UTF-8: a letter, then CSI
        {"esc-\x1b[2J.pdf", "esc-?[2J.pdf"},
        {"del-\x7f.pdf", "del-?.pdf"},
        {"nbsp-\xa0.pdf", "nbsp-\xa0.pdf"},       // the first character past them, kept
        {"cafe-caf\xe9.pdf", "cafe-caf\xe9.pdf"}, // a letter, kept
    };
    TempTree tree;
    for (const auto& c : cases)
        tree.AddSymlink(c.name, tree.PathOf("nowhere"));
    // glibc keeps the search list it builds from LOCPATH to the end, which
    // LeakSanitizer would otherwise report as the program's leak. Builds of
    // glibc name the function with or without its underscores; a pattern
    // matches anywhere in the name.
    locales.AddFile("leaks.supp", "leak:argz_add_sep\n");
    ProcessOptions options;
    options.setEnv = {{"LOCPATH", locales.Root()},
                      {"LC_ALL", "latin1"},
                      {"LSAN_OPTIONS", "suppressions=" + locales.PathOf("leaks.supp")}};
    const ProcessResult run = Cli({"--csv", tree.Root()}, options);
    // What it wrote tells why, should it end otherwise.
    EXPECT_EQ(run.exitCode, 1) << (run.timedOut ? "timed out; " : "") << run.err;
    for (const auto& c : cases)
        EXPECT_NE(run.err.find("leaftally-cli: " + tree.PathOf(c.shown) +
                               ": No such file or directory\n"),
                  std::string::npos)
            << c.shown << " in " << run.err;
    for (const char byte : run.err)
    {
        const auto code = static_cast<unsigned char>(byte);
        EXPECT_FALSE((code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F))
            << "byte " << static_cast<int>(code) << " in " << run.err;
    }
}

TEST(Cli, FollowsLinksOutOfTheTreeButCountsNoFolderTwice)
{
    // root/ is counted; outside/ beside it is reached only through a link.
    TempTree tree;
    tree.AddCopyOf("root/a.pdf", kTenPages);
    tree.AddCopyOf("root/sub/deck.ppt", kFiveSlides);
    tree.AddSymlink("root/sub/up", "..");                         // a loop to the root
    tree.AddSymlink("root/twin", tree.PathOf("root/sub"));        // a second way into sub/
    tree.AddSymlink("root/out", tree.PathOf("outside"));          // a folder outside the tree
    tree.AddSymlink("root/alias.pdf", tree.PathOf("root/a.pdf")); // a link to a file
    tree.AddFile("outside/far.pdf", SmallPdf(3));

    const ProcessResult run = Cli({"--csv", tree.PathOf("root")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, std::string> pages;
    for (const auto& row : ParseCsvStrictly(run.out))
        pages[row[3]] = row[1];
    // Paths are as the walk reached them, links not resolved; sub/ is
    // reached as sub/ or as twin/, whichever the listing gives first.
    const std::string deck = pages.count(tree.PathOf("root/sub/deck.ppt"))
                                 ? tree.PathOf("root/sub/deck.ppt")
                                 : tree.PathOf("root/twin/deck.ppt");
    EXPECT_EQ(pages, (std::map<std::string, std::string>{{"path", "pages"},
                                                         {tree.PathOf("root/a.pdf"), "10"},
                                                         {tree.PathOf("root/alias.pdf"), "10"},
                                                         {deck, "5"},
                                                         {tree.PathOf("root/out/far.pdf"), "3"}}));
}

using namespace std::string_literals;

namespace
{
// Runs the command line in `folder` with `args`, so that paths can be given
// relative to it; `input`, when given, is its standard input.
ProcessResult CliIn(const std::string& folder, const std::vector<std::string>& args,
                    const std::string& input = std::string())
{
    TempTree scratch;
    scratch.AddFile("input", input);
    std::vector<std::string> argv = {
        "/bin/sh", "-c",   "cd \"$1\" && in=\"$2\" && shift 2 && exec \"$0\" \"$@\" <\"$in\"",
        kCli,      folder, scratch.PathOf("input")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The path cells of a CSV report, in its order.
std::vector<std::string> CsvPaths(const std::string& csv)
{
    std::vector<std::string> paths;
    const auto rows = ParseCsvStrictly(csv);
    for (std::size_t i = 1; i < rows.size(); ++i)
        paths.push_back(rows[i][3]);
    return paths;
}
} // namespace

TEST(Cli, CountsFilesAndFoldersInTheOrderGivenWithThePathsAsGiven)
{
    TempTree tree;
    tree.AddCopyOf("in/a.pdf", kTenPages);
    tree.AddCopyOf("in/sub/deck.ppt", kFiveSlides);
    tree.AddFile("loose.PDF", SmallPdf(3));
    tree.AddFile("out/b.pdf", SmallPdf(2));

    const ProcessResult run = CliIn(tree.Root(), {"--csv", "out/", "loose.PDF", "in"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each folder's files in its walk's order: subfolders first.
    EXPECT_EQ(CsvPaths(run.out),
              (std::vector<std::string>{"out/b.pdf", "loose.PDF", "in/sub/deck.ppt", "in/a.pdf"}));
    const ProcessResult lines = CliIn(tree.Root(), {"out", "loose.PDF", "in"});
    EXPECT_EQ(lines.exitCode, 0) << lines.err;
    EXPECT_NE(lines.out.find("  All files : 4 files / 20 pages / "), std::string::npos)
        << lines.out;

    // A file alone is counted too; its JSON still names it as the one path.
    const ProcessResult one = CliIn(tree.Root(), {"--json", "loose.PDF"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const auto doc = nlohmann::json::parse(one.out);
    EXPECT_EQ(doc["folder"], "loose.PDF");
    EXPECT_EQ(doc["files"][0]["path"], "loose.PDF");
    EXPECT_EQ(doc["totals"]["All"]["pages"], 3);
}

// A path that cannot be counted is named and the others still are: exit 1.
TEST(Cli, NamesAMissingPathOrAFileOfAnotherNameAndCountsTheRest)
{
    TempTree tree;
    tree.AddCopyOf("in/a.pdf", kTenPages);
    tree.AddFileOfSize("notes.txt", 100);
    tree.AddFifo("pipe.pdf");
    const struct
    {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"missing.pdf", "in"}, "leaftally-cli: missing.pdf: No such file or directory\n"},
        {{"in", "notes.txt"},
         "leaftally-cli: notes.txt: not a PDF or PowerPoint file by its name\n"},
        {{"pipe.pdf", "in"}, "leaftally-cli: pipe.pdf: neither a file nor a folder\n"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"--csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = CliIn(tree.Root(), args);
        EXPECT_EQ(run.exitCode, 1) << c.problem;
        EXPECT_EQ(run.err, c.problem);
        EXPECT_EQ(CsvPaths(run.out), std::vector<std::string>{"in/a.pdf"}) << c.problem;
    }
    // Through a list, and with nothing at all to read: exit 2.
    const ProcessResult listed =
        CliIn(tree.Root(), {"--files-from", "-", "--json"}, "missing.pdf\nin\nnotes.txt\n");
    EXPECT_EQ(listed.exitCode, 1) << listed.err;
    EXPECT_EQ(nlohmann::json::parse(listed.out)["complete"], false);
    const ProcessResult none = CliIn(tree.Root(), {"--files-from", "-"}, "missing.pdf\n");
    EXPECT_EQ(none.exitCode, 2) << none.err;
    EXPECT_EQ(none.err, "leaftally-cli: missing.pdf: No such file or directory\n");
}

TEST(Cli, CountsAFileReachedTwiceOnce)
{
    TempTree tree;
    tree.AddCopyOf("in/a.pdf", kTenPages);
    tree.AddCopyOf("in/sub/deck.ppt", kFiveSlides);
    tree.AddSymlink("other/link.pdf", tree.PathOf("in/a.pdf"));
    tree.AddSymlink("other/into", tree.PathOf("in/sub"));
    tree.AddFile("other/own.pdf", SmallPdf(1));
    ASSERT_EQ(::link(tree.PathOf("in/a.pdf").c_str(), tree.PathOf("hard.pdf").c_str()), 0);
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> paths;
    } cases[] = {
        {{"in/a.pdf", "in/a.pdf"}, {"in/a.pdf"}},
        {{"in/a.pdf", "./in/a.pdf", "hard.pdf"}, {"in/a.pdf"}},
        {{"in", "in/a.pdf", "in/sub"}, {"in/sub/deck.ppt", "in/a.pdf"}},
        {{"in/sub", "in"}, {"in/sub/deck.ppt", "in/a.pdf"}},
        {{"in", "other"}, {"in/sub/deck.ppt", "in/a.pdf", "other/own.pdf"}},
        {{"hard.pdf", "in"}, {"hard.pdf", "in/sub/deck.ppt"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"--csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = CliIn(tree.Root(), args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(CsvPaths(run.out), c.paths) << args.back();
    }
}

TEST(Cli, FilesFromTakesNamesOneALineOrNulSeparated)
{
    TempTree tree;
    tree.AddFile("plain.pdf", SmallPdf(1));
    tree.AddFile("new\nline.pdf", SmallPdf(2));
    tree.AddFile("sp ace.ppt", "");
    tree.AddFile("dir/inner.pdf", SmallPdf(3));
    const std::string nul = "plain.pdf\0new\nline.pdf\0dir\0sp ace.ppt\0"s;
    const struct
    {
        std::vector<std::string> args;
        std::string list;
        std::vector<std::string> paths;
    } cases[] = {
        {{"--files-from", "-", "-0"},
         nul,
         {"plain.pdf", "new\nline.pdf", "dir/inner.pdf", "sp ace.ppt"}},
        {{"--files-from", "-", "--null"},
         nul.substr(0, nul.size() - 1), // no NUL after the last name
         {"plain.pdf", "new\nline.pdf", "dir/inner.pdf", "sp ace.ppt"}},
        // CRLF line ends and empty lines are taken in their stride.
        {{"--files-from", "-"},
         "plain.pdf\r\n\r\ndir\nsp ace.ppt",
         {"plain.pdf", "dir/inner.pdf", "sp ace.ppt"}},
        // The PATHs given come first, then the list's.
        {{"plain.pdf", "--files-from", "-"}, "dir\n", {"plain.pdf", "dir/inner.pdf"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"--csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult run = CliIn(tree.Root(), args, c.list);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(CsvPaths(run.out), c.paths);
    }
    // An empty list selects nothing, which is no error.
    const ProcessResult empty = CliIn(tree.Root(), {"--csv", "--files-from", "-"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "type,pages,kilobytes,path\r\n");
    // A list in a file, and one that is not there.
    tree.AddFile("list", nul);
    const ProcessResult fromFile = CliIn(tree.Root(), {"--csv", "--files-from", "list", "-0"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(CsvPaths(fromFile.out).size(), 4u);
    const ProcessResult noList = CliIn(tree.Root(), {"--files-from", "nolist"});
    EXPECT_EQ(noList.exitCode, 2);
    EXPECT_EQ(noList.out, "");
    EXPECT_EQ(noList.err,
              "leaftally-cli: cannot read the list 'nolist': No such file or directory\n");
}

// A list piped from a search that has not ended is counted as it comes:
// the first row is out while the rest of the list is still to come.
TEST(Cli, FilesFromCountsAListAsItComes)
{
    TempTree tree;
    tree.AddCopyOf("a.pdf", kTenPages);
    tree.AddFile("b.pdf", SmallPdf(1));
    const ProcessResult run = RunProcess(
        {"/bin/sh", "-c",
         "cd \"$1\" && { printf 'a.pdf\\0'; sleep 3; : >list-ended; printf 'b.pdf\\0'; } | "
         "\"$0\" --files-from - -0 --csv | "
         "{ IFS= read -r header; IFS= read -r row; "
         "if [ -e list-ended ]; then echo late; else echo \"$row\"; fi; cat >/dev/null; }",
         kCli, tree.Root()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "PDF,10,45,a.pdf\r\n");
}

TEST(Cli, JsonNamesThePathsGivenAndTheList)
{
    TempTree tree;
    tree.AddFile("a/x.pdf", SmallPdf(1));
    tree.AddFile("b/y.pdf", SmallPdf(2));
    const ProcessResult two = CliIn(tree.Root(), {"--json", "a", "b"});
    ASSERT_EQ(two.exitCode, 0) << two.err;
    const auto doc = nlohmann::json::parse(two.out);
    EXPECT_FALSE(doc.contains("folder"));
    EXPECT_FALSE(doc.contains("files_from"));
    EXPECT_EQ(doc["paths"], (nlohmann::json{"a", "b"}));
    EXPECT_EQ(doc["files"].size(), 2u);

    const ProcessResult listed = CliIn(tree.Root(), {"--json", "--files-from", "-"}, "a\nb\n");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto fromList = nlohmann::json::parse(listed.out);
    EXPECT_EQ(fromList["paths"], nlohmann::json::array());
    EXPECT_EQ(fromList["files_from"], "-");
    EXPECT_EQ(fromList["files"], doc["files"]);
    EXPECT_EQ(fromList["totals"], doc["totals"]);
}

TEST(Cli, JsonLinesHoldWhatTheJsonDocumentHolds)
{
    TempTree tree;
    AddSampleFiles(tree);
    tree.AddFile("caf\xe9.pdf", SmallPdf(2));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--exact"}, {"--exact", "--sizes"}})
    {
        std::vector<std::string> json = options, lines = options;
        json.insert(json.end(), {"--json", tree.Root()});
        lines.insert(lines.end(), {"--jsonl", tree.Root()});
        const ProcessResult document = Cli(json);
        const ProcessResult run = Cli(lines);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto doc = nlohmann::json::parse(document.out);
        std::vector<nlohmann::json> objects;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);)
            objects.push_back(nlohmann::json::parse(line));
        ASSERT_EQ(objects.size(), doc["files"].size() + 1);
        for (std::size_t i = 0; i + 1 < objects.size(); ++i)
            EXPECT_EQ(objects[i], doc["files"][i]);
        EXPECT_EQ(objects.back(),
                  (nlohmann::json{{"totals", doc["totals"]}, {"complete", doc["complete"]}}));
        EXPECT_EQ(run.out.back(), '\n');
    }
}

// `value` with every "hidden" member null: what a sum of CSV reports, which
// do not hold the hidden slides, gives for them.
nlohmann::json WithHiddenUnknown(nlohmann::json value)
{
    if (value.is_object())
    {
        for (auto& member : value.items())
            member.value() =
                member.key() == "hidden" ? nlohmann::json() : WithHiddenUnknown(member.value());
    }
    else if (value.is_array())
    {
        for (auto& element : value)
            element = WithHiddenUnknown(element);
    }
    return value;
}

// Reports of parts of a list add up to what one count of the whole list
// says, in every format, for every set of columns and with the newer
// formats; but for the hidden slides, which no CSV column holds.
TEST(Cli, SumOfReportsIsOneCountOfAllTheirFiles)
{
    TempTree tree;
    AddSampleFiles(tree);
    // Six pages, the second, third and fifth red, the others black, so that
    // the colour pages are two ranges apart.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int page = 0; page < 6; ++page)
    {
        const std::string content =
            page == 1 || page == 2 || page == 4 ? "1 0 0 rg 0 0 9 9 re f" : "0 g 0 0 9 9 re f";
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                          std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 6 >>";
    tree.AddFile("sub/mixed.pdf", hostile::MakePdf(objects));
    // Counted with --formats only.
    tree.AddFile("sub/deck.pptx", formatfiles::Pptx(4, {2}));
    tree.AddFile("sub/letter.docx", formatfiles::Docx(3, "Microsoft Office Word"));
    tree.AddFile("sub/scan.tif", formatfiles::MakeTiff({{}, {}}));
    tree.AddFile("comma, \"quoted\"\nname.pdf", SmallPdf(4));
    tree.AddFile("=formula.pdf", SmallPdf(1));
    tree.AddFile("caf\xe9.ppt", "");
    const std::string list1 = "a.pdf\0sub\0"s;
    const std::string list2 = "comma, \"quoted\"\nname.pdf\0=formula.pdf\0caf\xe9.ppt\0"s;
    tree.AddFile("list1", list1);
    tree.AddFile("list2", list2);
    tree.AddFile("all", list1 + list2);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{},
          {"--exact"},
          {"--exact", "--sizes"},
          {"--exact", "--colour"},
          {"--exact", "--sizes", "--colour"},
          {"--formats", "all"},
          {"--exact", "--sizes", "--colour", "--formats", "all"}})
    {
        // The formats' lines are those --formats names, given to the sum
        // too; the hidden slides are unknown to it.
        const bool formats = options.size() >= 2 && options[options.size() - 2] == "--formats";
        for (const char* part : {"1", "2"})
        {
            std::vector<std::string> args = options;
            args.insert(args.end(), {"--csv", "-0", "--files-from", std::string("list") + part});
            const ProcessResult run = CliIn(tree.Root(), args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            tree.AddFile(std::string("part") + part + ".csv", run.out);
        }
        tree.AddFile("both.csv", ReadFileBytes(tree.PathOf("part1.csv")) +
                                     ReadFileBytes(tree.PathOf("part2.csv")));
        for (const char* format : {"--lines", "--csv", "--json", "--jsonl"})
        {
            std::vector<std::string> whole = options;
            whole.insert(whole.end(), {"-0", "--files-from", "all"});
            std::vector<std::string> sum = {"--sum", "part1.csv", "part2.csv"};
            std::vector<std::string> stream = {"--sum", "-"};
            if (formats)
            {
                sum.insert(sum.end(), {"--formats", "all"});
                stream.insert(stream.end(), {"--formats", "all"});
            }
            if (std::string(format) != "--lines")
            {
                whole.push_back(format);
                sum.push_back(format);
                stream.push_back(format);
            }
            const ProcessResult one = CliIn(tree.Root(), whole);
            const ProcessResult summed = CliIn(tree.Root(), sum);
            const ProcessResult streamed =
                CliIn(tree.Root(), stream, ReadFileBytes(tree.PathOf("both.csv")));
            ASSERT_EQ(one.exitCode, 0) << one.err;
            EXPECT_EQ(summed.exitCode, 0) << summed.err;
            EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
            EXPECT_EQ(summed.err, "");
            if (std::string(format) == "--json")
            {
                // The head names the reports rather than the paths.
                const auto doc = WithHiddenUnknown(nlohmann::json::parse(one.out));
                const auto sumDoc = nlohmann::json::parse(summed.out);
                EXPECT_EQ(sumDoc["reports"], (nlohmann::json{"part1.csv", "part2.csv"}));
                for (const char* key : {"files", "totals", "complete"})
                {
                    EXPECT_EQ(sumDoc[key], doc[key]) << key;
                    EXPECT_EQ(nlohmann::json::parse(streamed.out)[key], doc[key]) << key;
                }
                continue;
            }
            if (std::string(format) == "--jsonl" && formats)
            {
                const auto parsed = [](const std::string& text)
                {
                    std::vector<nlohmann::json> objects;
                    std::istringstream in(text);
                    for (std::string line; std::getline(in, line);)
                        objects.push_back(nlohmann::json::parse(line));
                    return objects;
                };
                std::vector<nlohmann::json> expected;
                for (const nlohmann::json& object : parsed(one.out))
                    expected.push_back(WithHiddenUnknown(object));
                EXPECT_EQ(parsed(summed.out), expected);
                EXPECT_EQ(parsed(streamed.out), expected);
                continue;
            }
            EXPECT_EQ(summed.out, one.out) << format << " " << options.size();
            EXPECT_EQ(streamed.out, one.out) << format << " " << options.size();
        }
    }
}

TEST(Cli, SumRefusesWhatIsNoReportOfTheSameColumns)
{
    TempTree tree;
    tree.AddFile("a.pdf", SmallPdf(2));
    const ProcessResult plain = CliIn(tree.Root(), {"--csv", "a.pdf"});
    const ProcessResult exact = CliIn(tree.Root(), {"--csv", "--exact", "a.pdf"});
    tree.AddFile("plain.csv", plain.out);
    tree.AddFile("exact.csv", exact.out);
    tree.AddFile("mixed.csv", plain.out + exact.out);
    tree.AddFile("bad-row.csv", plain.out + "PDF,x,1,b.pdf\r\n");
    tree.AddFile("open-quote.csv", plain.out + "PDF,1,1,\"b.pdf\r\n");
    tree.AddFile("empty.csv", "");
    tree.AddFile("other.csv", "name,value\r\n");
    const std::string colourHeader =
        "type,pages,kilobytes,path,counted,colour_pages,mono_pages,colour_page_list\r\n";
    tree.AddFile("colour.csv", colourHeader + "PDF,4,1,a.pdf,exact,2,1,\"1,3\"\r\n");
    const struct
    {
        std::vector<std::string> reports;
        std::string message;
    } cases[] = {
        {{"plain.csv", "exact.csv"},
         "leaftally-cli: 'exact.csv' has the columns type,pages,kilobytes,path,counted, not those "
         "of 'plain.csv': reports of counts with other options do not add up (see --help)\n"},
        {{"mixed.csv"},
         "leaftally-cli: 'mixed.csv' holds a report of other columns from record 3 on"},
        {{"bad-row.csv"},
         "leaftally-cli: 'bad-row.csv', record 3: not a row of a report written by --csv"},
        {{"open-quote.csv"}, "leaftally-cli: 'open-quote.csv', record 3: not a row"},
        {{"plain.csv", "empty.csv"}, "leaftally-cli: 'empty.csv' is empty"},
        {{"other.csv"}, "leaftally-cli: 'other.csv' is not a report written by --csv"},
        {{"exact.csv", "colour.csv"},
         "leaftally-cli: 'colour.csv' has the columns "
         "type,pages,kilobytes,path,counted,colour_pages,mono_pages,colour_page_list, not those "
         "of 'exact.csv'"},
        {{"colour.csv", "exact.csv"}, "leaftally-cli: 'exact.csv' has the columns "},
        {{"plain.csv", "gone.csv"},
         "leaftally-cli: cannot read 'gone.csv': No such file or directory\n"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"--sum"};
        args.insert(args.end(), c.reports.begin(), c.reports.end());
        const ProcessResult run = CliIn(tree.Root(), args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    // Colour pages that are not those listed; lists out of order, past the
    // pages, of runs that touch or with a trailing comma; more pages than
    // the file has; a list that is no list.
    for (const char* row : {"PDF,4,1,b.pdf,exact,1,0,1-2", "PDF,4,1,b.pdf,exact,2,0,\"3,1\"",
                            "PDF,4,1,b.pdf,exact,1,0,5", "PDF,4,1,b.pdf,exact,2,0,\"1,2\"",
                            "PDF,4,1,b.pdf,exact,3,2,1-3", "PDF,4,1,b.pdf,exact,1,0,\"1,\"",
                            "PDF,4,1,b.pdf,exact,2,0,2-1", "PPTX,4,1,b.pptx,exact,0,0,x",
                            "PDF,4294967295,1,b.pdf,exact,2,0,\"4294967295,1\""})
    {
        tree.AddFile("bad-colour.csv", colourHeader + row + "\r\n");
        const ProcessResult run =
            CliIn(tree.Root(), {"--sum", "--formats", "all", "bad-colour.csv"});
        EXPECT_EQ(run.exitCode, 2) << row;
        EXPECT_EQ(run.err, "leaftally-cli: 'bad-colour.csv', record 2: not a row of a report "
                           "written by --csv (see --help)\n")
            << row;
    }
}

// The sum's result lines: those of the formats --formats names, in its
// order; with none named, PPT and PDF, then the others as their first rows
// come. A row of a format not named is no row of such a count.
TEST(Cli, SumOrdersItsFormatsPredictably)
{
    TempTree tree;
    tree.AddFile("a.pdf", SmallPdf(2));
    tree.AddFile("deck.pptx", formatfiles::Pptx(4, {2}));
    tree.AddFile("scan.tif", formatfiles::MakeTiff({{}, {}, {}}));
    const ProcessResult report =
        CliIn(tree.Root(), {"--csv", "--formats", "all", "scan.tif", "a.pdf", "deck.pptx"});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    tree.AddFile("report.csv", report.out);
    const auto namesOf = [](const std::string& lines)
    {
        std::string names;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);)
            names += line.substr(0, line.find(" files")) + ";";
        return names;
    };
    const struct
    {
        std::vector<std::string> formats;
        std::string lines;
    } cases[] = {
        {{}, "  PPT;  PDF;  TIF;  PPTX;  All;"},
        {{"--formats", "pptx,tif,pdf"}, "  PPTX;  TIF;  PDF;  All;"},
        {{"--formats", "tif,docx,pptx,pdf"}, "  TIF;  DOCX;  PPTX;  PDF;  All;"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {"--sum", "report.csv"};
        args.insert(args.end(), c.formats.begin(), c.formats.end());
        const ProcessResult run = CliIn(tree.Root(), args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(namesOf(run.out), c.lines);
        // What one count of the same files with those formats prints.
        std::vector<std::string> count = {"scan.tif", "a.pdf", "deck.pptx"};
        count.insert(count.end(), c.formats.begin(), c.formats.end());
        if (c.formats.empty())
            count.insert(count.end(), {"--formats", "ppt,pdf,tif,pptx"});
        EXPECT_EQ(run.out, CliIn(tree.Root(), count).out);
    }
    const ProcessResult narrower =
        CliIn(tree.Root(), {"--sum", "--formats", "pdf,tif", "report.csv"});
    EXPECT_EQ(narrower.exitCode, 2);
    EXPECT_EQ(narrower.out, "");
    EXPECT_EQ(narrower.err, "leaftally-cli: 'report.csv', record 4: a file of type PPTX, which "
                            "--formats does not name (see --help)\n");
}

// A count of one folder reads as it always has, in every format, whatever
// several PATHs and lists have added: "folder", not "paths".
TEST(Cli, OneFolderReportsAreByteForByteAsBefore)
{
    TempTree tree;
    tree.AddFile("one.pdf", SmallPdf(2));
    const std::string path = tree.PathOf("one.pdf");
    const struct
    {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{tree.Root()},
         "  PPT files : 0 files / 0 pages / 0 kb  \n  PDF files : 1 files / 2 pages / 0 kb  \n"
         "  All files : 1 files / 2 pages / 0 kb  \n"},
        {{"--csv", tree.Root()}, "type,pages,kilobytes,path\r\nPDF,2,0," + path + "\r\n"},
        {{"--json", tree.Root()},
         "{\n  \"folder\": \"" + tree.Root() +
             "\",\n  \"files\": [\n    {\n      \"type\": \"PDF\",\n      \"pages\": 2,\n"
             "      \"kilobytes\": 0,\n      \"path\": \"" +
             path +
             "\"\n    }\n  ],\n  \"totals\": {\n"
             "    \"PPT\": {\n      \"files\": 0,\n      \"pages\": 0,\n      \"kilobytes\": 0\n   "
             " },\n"
             "    \"PDF\": {\n      \"files\": 1,\n      \"pages\": 2,\n      \"kilobytes\": 0\n   "
             " },\n"
             "    \"All\": {\n      \"files\": 1,\n      \"pages\": 2,\n      \"kilobytes\": 0\n   "
             " }\n"
             "  },\n  \"complete\": true\n}\n"},
    };
    for (const auto& c : cases)
    {
        const ProcessResult run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}
