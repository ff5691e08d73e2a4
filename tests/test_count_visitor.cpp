// The count run's visitor and tree walk on trees made by the tests. These
// passes run without a progress dialog and without a pause, so no display
// is needed.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <wx/stopwatch.h>
#include <wx/strconv.h>

#include "count/count_run.h"
#include "count/dir_traverser_counter.h"
#include "count/folder_listing.h"
#include "count/result_lines.h"
#include "tests/temp_tree.h"

namespace
{
class StoppingObserver : public CountObserver
{
public:
    bool StopRequested() const override { return stop; }
    bool stop = false;
};

struct Lines
{
    std::string ppt, pdf, all;
};

// Runs one pass over `folder` the way the run does, walking it the way
// `walk` says, and returns the three result lines.
Lines LinesOfPass(const std::string& folder, bool countPages, TreeWalk walk, bool* listed = nullptr)
{
    CountRun run(wxString::FromUTF8(folder), nullptr, walk);
    PassSettings settings;
    settings.countPages = countPages;
    const bool ok = run.Pass(settings);
    const wxDirTraverserCounter& counter = run.Counter();
    if (listed)
        *listed = ok;
    return {FormatPptLine(counter).utf8_string(), FormatPdfLine(counter).utf8_string(),
            FormatAllLine(counter).utf8_string()};
}

// Every pass is held to the same rules whichever way it walks the tree: the
// window walks by paths, the command line through open folders.
class CountPass : public testing::TestWithParam<TreeWalk>
{
};
class CountRunPasses : public testing::TestWithParam<TreeWalk>
{
};

const char* NameOf(TreeWalk walk)
{
    return walk == TreeWalk::Paths ? "Paths" : "OpenFolders";
}

std::string WalkName(const testing::TestParamInfo<TreeWalk>& info)
{
    return NameOf(info.param);
}
} // namespace

// How a failing case names its walk.
void PrintTo(TreeWalk walk, std::ostream* out)
{
    *out << NameOf(walk);
}

namespace
{

const Lines kZeroLines = {"  PPT files : 0 files / 0 pages / 0 kb  ",
                          "  PDF files : 0 files / 0 pages / 0 kb  ",
                          "  All files : 0 files / 0 pages / 0 kb  "};

void ExpectLines(const Lines& actual, const Lines& expected)
{
    EXPECT_EQ(actual.ppt, expected.ppt);
    EXPECT_EQ(actual.pdf, expected.pdf);
    EXPECT_EQ(actual.all, expected.all);
}
} // namespace

TEST(ClassifyPath, UsesTheLastThreeCharactersInAnyCase)
{
    const struct
    {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"/d/slides.ppt", FileKind::Ppt},
        {"/d/SLIDES.PPT", FileKind::Ppt},
        {"/d/Slides.pPt", FileKind::Ppt},
        {"/d/report.pdf", FileKind::Pdf},
        {"/d/archivepdf", FileKind::Pdf},
        {"ppt", FileKind::Ppt},
        {"/d/slides.pptx", FileKind::Other},
        {"/d/slides.ppt.bak", FileKind::Other},
        {"/d/notes.txt", FileKind::Other},
        {"pd", FileKind::Other},
        {"", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyPath(c.path), c.kind) << c.path;
}

#ifndef _WIN32
namespace
{
// Puts the file-name encoding back as it was when the test ends.
class FileNameEncoding
{
public:
    explicit FileNameEncoding(wxMBConv& conversion) : m_saved(wxConvFileName)
    {
        wxConvFileName = &conversion;
    }
    ~FileNameEncoding() { wxConvFileName = m_saved; }
    FileNameEncoding(const FileNameEncoding&) = delete;
    FileNameEncoding& operator=(const FileNameEncoding&) = delete;

private:
    wxMBConv* m_saved;
};
} // namespace

// A name appended to a path is the text the file-name encoding makes of it,
// whatever the encoding: a name of plain ASCII is copied as it is only where
// the encoding reads ASCII as itself, and UTF-7 does not ("+AGE-" is "a").
TEST(NameTexts, AppendWhatTheFileNameEncodingMakesOfEachName)
{
    wxConvBrokenFileNames utf8("UTF-8");
    wxMBConvUTF7 utf7;
    wxCSConv latin1("ISO-8859-1");
    const struct
    {
        const char* encoding;
        wxMBConv& conversion;
    } encodings[] = {{"UTF-8", utf8}, {"UTF-7", utf7}, {"ISO-8859-1", latin1}};
    const std::string names[] = {"report.pdf",
                                 "x+AGE-.pdf",
                                 "caf\xc3\xa9.pdf",
                                 "caf\xe9.pdf",
                                 "\xff\xfe",
                                 "back\\slash",
                                 "~{tilde~}",
                                 std::string(300, 'n') + ".ppt",
                                 std::string(255, 'n') + "\xe9"};
    const wxString prefix = "/a/b/";
    for (const auto& encoding : encodings)
    {
        SCOPED_TRACE(encoding.encoding);
        const FileNameEncoding used(encoding.conversion);
        const NameTexts texts;
        for (const std::string& name : names)
        {
            SCOPED_TRACE(name);
            const wxString expected = OpenFolder::NameText(name);
            wxString text = prefix;
            bool asItself = true;
            const bool appended = texts.Append(text, name, &asItself);
            EXPECT_EQ(appended, !expected.empty());
            EXPECT_EQ(text, appended ? prefix + expected : prefix);
            // Said to be the name's own characters exactly when it is plain
            // ASCII, in an encoding that reads ASCII as itself.
            const bool ascii =
                std::all_of(name.begin(), name.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            EXPECT_EQ(asItself, ascii && &encoding.conversion != &utf7);
            if (asItself)
            {
                EXPECT_EQ(expected, wxString(name.c_str(), wxConvISO8859_1));
            }
        }
    }
    const FileNameEncoding used(utf7);
    EXPECT_EQ(OpenFolder::NameText("x+AGE-.pdf"), "xa.pdf");
}
#endif

TEST_P(CountPass, SumsKilobytesPerFileNotPerType)
{
    TempTree tree;
    tree.AddFileOfSize("a.pdf", 3000);
    tree.AddFileOfSize("sub/b.pdf", 3000);
    tree.AddFileOfSize("deck.ppt", 5000);

    // 3000 bytes make 2 kb each: the PDF total is 4, not 5.
    ExpectLines(LinesOfPass(tree.Root(), false, GetParam()),
                {"  PPT files : 1 files / 0 pages / 4 kb  ",
                 "  PDF files : 2 files / 0 pages / 4 kb  ",
                 "  All files : 3 files / 0 pages / 8 kb  "});
}

TEST_P(CountPass, CountsOnlyMatchingNames)
{
    TempTree tree;
    // Names that differ in more than case: Windows would take them for one.
    // A name that is the ending alone matches too.
    for (const char* name : {"slides.ppt", "DECK.PPT", "Talk.pPt", "archivepdf", "slides.pptx",
                             "slides.ppt.bak", "notes.txt", "ppt", "pdf", "dir/PDF", "pd"})
        tree.AddFileOfSize(name, 1024);
    // A folder whose name matches is entered, not counted.
    tree.AddFileOfSize("looks.pdf/inner.txt", 10);

    for (bool countPages : {false, true})
        ExpectLines(LinesOfPass(tree.Root(), countPages, GetParam()),
                    {"  PPT files : 4 files / 0 pages / 4 kb  ",
                     "  PDF files : 3 files / 0 pages / 3 kb  ",
                     "  All files : 7 files / 0 pages / 7 kb  "});
}

TEST_P(CountPass, DropsTheRemainderOfEachFilesKilobytes)
{
    const struct
    {
        std::vector<std::uint64_t> sizes;
        const char* pdfLine;
    } cases[] = {
        {{0}, "  PDF files : 1 files / 0 pages / 0 kb  "},
        {{1023}, "  PDF files : 1 files / 0 pages / 0 kb  "},
        {{1024}, "  PDF files : 1 files / 0 pages / 1 kb  "},
        {{2047}, "  PDF files : 1 files / 0 pages / 1 kb  "},
        {{1536, 1536}, "  PDF files : 2 files / 0 pages / 2 kb  "},
    };
    for (const auto& c : cases)
    {
        TempTree tree;
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            tree.AddFileOfSize("f" + std::to_string(i) + ".pdf", c.sizes[i]);
        EXPECT_EQ(LinesOfPass(tree.Root(), false, GetParam()).pdf, c.pdfLine)
            << c.sizes.size() << " files";
    }
}

TEST_P(CountPass, TakesTheKilobytesOfFilesBeyondFourGigabytes)
{
    TempTree tree;
    // 5 GiB + 1 KiB: a length cut to 32 bits before the division would
    // give 1 kb.
    tree.AddSparseFile("huge.pdf", (5ull << 30) + 1024);
    EXPECT_EQ(LinesOfPass(tree.Root(), false, GetParam()).pdf,
              "  PDF files : 1 files / 0 pages / 5242881 kb  ");
}

TEST_P(CountPass, CountsHiddenFilesAndFolders)
{
    TempTree tree;
    tree.AddFileOfSize(".hidden.pdf", 2048);
    tree.AddFileOfSize(".secret/deck.ppt", 1024);
    ExpectLines(LinesOfPass(tree.Root(), false, GetParam()),
                {"  PPT files : 1 files / 0 pages / 1 kb  ",
                 "  PDF files : 1 files / 0 pages / 2 kb  ",
                 "  All files : 2 files / 0 pages / 3 kb  "});
}

#ifndef _WIN32 // FIFOs and symbolic links as POSIX systems make them
TEST_P(CountPass, PassesOverWhatCannotBeOpenedOrIsNoRegularFile)
{
    TempTree tree;
    tree.AddFileOfSize("ok.pdf", 1024);
    // Opening a FIFO for reading would wait for a writer forever.
    tree.AddFifo("pipe.pdf");
    tree.AddFifo("pipe.txt");
    // A dangling link lists as a file but cannot be opened, even by root.
    tree.AddSymlink("gone.ppt", tree.PathOf("nowhere.ppt"));

    ExpectLines(LinesOfPass(tree.Root(), false, GetParam()),
                {"  PPT files : 0 files / 0 pages / 0 kb  ",
                 "  PDF files : 1 files / 0 pages / 1 kb  ",
                 "  All files : 1 files / 0 pages / 1 kb  "});
}

TEST_P(CountPass, FollowsLinksButEntersNoFolderTwice)
{
    // The counted tree is root/; outside/ sits beside it, so its file is
    // reached only by following the link to it.
    TempTree tree;
    tree.AddFileOfSize("root/top.pdf", 1024);
    tree.AddFileOfSize("root/a/deep.ppt", 1024);
    tree.AddSymlink("root/a/up", "..");                  // a loop back to the root
    tree.AddSymlink("root/a/self", ".");                 // a loop onto itself
    tree.AddSymlink("root/twin", tree.PathOf("root/a")); // a second way into a/
    tree.AddFileOfSize("outside/far.pdf", 2048);         // reached only by a link below
    tree.AddSymlink("root/a/far", tree.PathOf("outside"));
    tree.AddSymlink("root/alias.ppt", tree.PathOf("root/a/deep.ppt")); // counts as the file

    ExpectLines(LinesOfPass(tree.PathOf("root"), false, GetParam()),
                {"  PPT files : 2 files / 0 pages / 2 kb  ",
                 "  PDF files : 2 files / 0 pages / 3 kb  ",
                 "  All files : 4 files / 0 pages / 5 kb  "});
}
#endif

TEST_P(CountPass, CountsNothingForAMissingOrEmptyFolder)
{
    TempTree tree;
    bool listed = true;
    ExpectLines(LinesOfPass(tree.PathOf("does-not-exist"), false, GetParam(), &listed), kZeroLines);
    EXPECT_FALSE(listed);

    listed = true;
    ExpectLines(LinesOfPass("", true, GetParam(), &listed), kZeroLines);
    EXPECT_FALSE(listed);

    tree.AddFileOfSize("plain.pdf", 10);
    ExpectLines(LinesOfPass(tree.PathOf("plain.pdf"), false, GetParam(), &listed), kZeroLines);
    EXPECT_FALSE(listed);
}

TEST_P(CountPass, CountsPagesOnlyInThePageCountingPass)
{
    TempTree tree;
    tree.AddCopyOf("docs/ten_pages.pdf", LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf");
    tree.AddCopyOf("five_slides.ppt", LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt");
    tree.AddFile("empty.pdf", "");

    const Lines first = LinesOfPass(tree.Root(), false, GetParam());
    const Lines second = LinesOfPass(tree.Root(), true, GetParam());
    EXPECT_NE(first.all.find("3 files / 0 pages /"), std::string::npos) << first.all;
    EXPECT_NE(second.ppt.find("1 files / 5 pages /"), std::string::npos) << second.ppt;
    EXPECT_NE(second.pdf.find("2 files / 10 pages /"), std::string::npos) << second.pdf;
    EXPECT_NE(second.all.find("3 files / 15 pages /"), std::string::npos) << second.all;
    // Kilobytes are the same in both passes.
    EXPECT_EQ(first.all.substr(first.all.rfind('/')), second.all.substr(second.all.rfind('/')));
}

TEST_P(CountPass, StopRequestEndsThePassBeforeTheNextFile)
{
    TempTree tree;
    tree.AddFileOfSize("a.pdf", 1024);
    tree.AddFileOfSize("sub/b.ppt", 1024);

    StoppingObserver observer;
    observer.stop = true;
    CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
    run.FirstPass();
    EXPECT_EQ(run.Counter().m_files, 0u);
    EXPECT_TRUE(run.Counter().Stopped());

    // The next pass starts afresh once the request is withdrawn.
    observer.stop = false;
    run.PageCountingPass(0);
    EXPECT_EQ(run.Counter().m_files, 2u);
}

namespace
{
// Remembers what a run reported, and can stop it after a number of pause
// slices.
class RecordingObserver : public CountObserver
{
public:
    bool OnProgress(const CountProgress& progress) override
    {
        progressTotals.push_back(progress.expected);
        progressDone.push_back(progress.filesDone);
        return true;
    }
    void OnCounted(const CountedFile& file) override { counted.push_back(file.path.utf8_string()); }
    bool StopRequested() const override
    {
        return stopAfterSlices >= 0 && pauseSlices >= stopAfterSlices;
    }
    void WaitDuringPause(long remainingMs) override
    {
        ++pauseSlices;
        CountObserver::WaitDuringPause(remainingMs);
    }

    std::vector<std::uint32_t> progressTotals;
    std::vector<std::uint32_t> progressDone;
    std::vector<std::string> counted;
    int pauseSlices = 0;
    int stopAfterSlices = -1;
};
} // namespace

TEST_P(CountRunPasses, FirstPassNeitherReportsNorPauses)
{
    TempTree tree;
    tree.AddFileOfSize("a.pdf", 1024);
    tree.AddFileOfSize("b.ppt", 1024);
    tree.AddFileOfSize("c.txt", 1024);

    RecordingObserver observer;
    CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
    EXPECT_TRUE(run.FirstPass());
    EXPECT_EQ(run.Counter().m_files, 2u);
    EXPECT_TRUE(observer.progressTotals.empty());
    EXPECT_EQ(observer.pauseSlices, 0);
    EXPECT_EQ(observer.counted.size(), 2u); // counted files are still told
}

TEST_P(CountRunPasses, ProgressTotalIsTheFirstPassCount)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.ppt", "sub/c.PDF"})
        tree.AddFileOfSize(name, 100);
    tree.AddFileOfSize("d.txt", 100);

    RecordingObserver observer;
    CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
    run.FirstPass();
    // A file that appears between the passes is counted, against the old total.
    tree.AddFileOfSize("late.pdf", 100);
    run.PageCountingPass(0);

    EXPECT_EQ(observer.progressTotals, (std::vector<std::uint32_t>(4, 3u)));
    EXPECT_EQ(observer.progressDone, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(run.Counter().m_files, 4u);
    EXPECT_EQ(run.Counter().m_expected, 3u);
}

TEST_P(CountRunPasses, PauseFollowsEveryFileAndAStopEndsItPromptly)
{
    TempTree tree;
    // More files that do not match than files that do, so that a pause
    // after matching files alone cannot pass.
    tree.AddFileOfSize("a.pdf", 10);
    for (const char* name : {"b.txt", "c.txt", "d.txt"})
        tree.AddFileOfSize(name, 10);

    {
        RecordingObserver observer;
        CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
        run.FirstPass();
        wxStopWatch watch;
        run.PageCountingPass(60);
        EXPECT_GE(watch.Time(), 4 * 60);
    }
    {
        // A pause of two minutes, stopped during the first wait.
        RecordingObserver observer;
        observer.stopAfterSlices = 2;
        CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
        run.FirstPass();
        wxStopWatch watch;
        run.PageCountingPass(120000);
        EXPECT_LT(watch.Time(), 5000);
        EXPECT_TRUE(run.Counter().Stopped());
        EXPECT_EQ(observer.pauseSlices, 2);
    }
}

#ifndef _WIN32 // sockets, FIFOs, file modes and users as POSIX systems have them
namespace
{
// Remembers the files and folders a pass reports as unreadable or
// unlistable, by name, and can ask the pass to stop at the first folder
// that cannot be listed.
class ProblemObserver : public CountObserver
{
public:
    void OnUnreadable(const wxString& path, int error) override
    {
        unreadable.push_back({path.AfterLast('/').utf8_string(), error});
    }
    void OnUnlistable(const wxString& path, int error) override
    {
        unlistable.push_back({path.AfterLast('/').utf8_string(), error});
        stop = stopAtUnlistable;
    }
    bool StopRequested() const override { return stop; }

    std::vector<std::pair<std::string, int>> unreadable;
    std::vector<std::pair<std::string, int>> unlistable;
    bool stopAtUnlistable = false;
    bool stop = false;
};

// Runs `body` in a child process as an ordinary user (nobody, when the
// tests run as root, who may read anything), and expects it to exit with 0;
// `body` returns the exit code, each failed check its own.
void ExpectAsOrdinaryUser(const std::function<int()>& body)
{
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(100);
            std::_Exit(body());
        },
        testing::ExitedWithCode(0), "");
}

using Reports = std::vector<std::pair<std::string, int>>;

Reports Sorted(Reports reports)
{
    std::sort(reports.begin(), reports.end());
    return reports;
}
} // namespace

TEST_P(CountPass, ReportsWhatCannotBeOpenedButNeverSocketsOrFifos)
{
    TempTree tree;
    tree.AddFileOfSize("ok.pdf", 10);
    tree.AddSocket("sock");
    tree.AddSocket("sub/sock.pdf");
    tree.AddFifo("pipe.ppt");
    tree.AddFifo("pipe.txt");
    tree.AddSymlink("gone.ppt", tree.PathOf("nowhere.ppt"));
    tree.AddSymlink("gone.txt", tree.PathOf("nowhere.txt"));

    for (bool countPages : {false, true})
    {
        SCOPED_TRACE(countPages ? "page-counting pass" : "first pass");
        ProblemObserver observer;
        CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
        PassSettings settings;
        settings.countPages = countPages;
        run.Pass(settings);
        EXPECT_EQ(run.Counter().m_files, 1u);
        EXPECT_EQ(Sorted(observer.unreadable),
                  (Reports{{"gone.ppt", ENOENT}, {"gone.txt", ENOENT}}));
    }
}

TEST_P(CountPass, ReportsFilesAnOrdinaryUserMayNotReadInEachPass)
{
    TempTree tree;
    ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
    tree.AddFileOfSize("open.pdf", 2048);
    tree.AddFileOfSize("secret.pdf", 2048);
    tree.AddFileOfSize("secret.txt", 10);
    ASSERT_EQ(::chmod(tree.PathOf("secret.pdf").c_str(), 0), 0);
    ASSERT_EQ(::chmod(tree.PathOf("secret.txt").c_str(), 0), 0);

    ExpectAsOrdinaryUser(
        [&]
        {
            for (bool countPages : {false, true})
            {
                ProblemObserver observer;
                CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
                PassSettings settings;
                settings.countPages = countPages;
                run.Pass(settings);
                if (run.Counter().m_files != 1 || run.Counter().m_kb != 2)
                    return 1;
                if (Sorted(observer.unreadable) !=
                    Reports{{"secret.pdf", EACCES}, {"secret.txt", EACCES}})
                    return 2;
            }
            return 0;
        });
}

TEST_P(CountPass, NamesAFolderThatCannotBeListedOnceHoweverItIsReached)
{
    TempTree tree;
    ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
    tree.AddFileOfSize("locked/a.pdf", 10);
    tree.AddFileOfSize("open/b.pdf", 1024);
    tree.AddSymlink("open/again", tree.PathOf("locked"));
    tree.AddSymlink("twice", tree.PathOf("locked"));
    ASSERT_EQ(::chmod(tree.PathOf("locked").c_str(), 0), 0);

    ExpectAsOrdinaryUser(
        [&]
        {
            for (bool countPages : {false, true})
            {
                ProblemObserver observer;
                CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
                PassSettings settings;
                settings.countPages = countPages;
                run.Pass(settings);
                if (run.Counter().m_files != 1 || !observer.unreadable.empty())
                    return 1;
                // Which of the three ways in is named depends on the order
                // the file system lists them in; the folder is named once.
                if (observer.unlistable.size() != 1 || observer.unlistable[0].second != EACCES)
                    return 2;
            }
            return 0;
        });
}

namespace
{
// Deletes every file of `doomed` but the one about to be counted, the first
// time a file is about to be counted.
class DeletingObserver : public ProblemObserver
{
public:
    bool OnProgress(const CountProgress& progress) override
    {
        if (first.empty())
        {
            first = progress.path.AfterLast('/').utf8_string();
            for (const std::string& path : doomed)
                if (path.substr(path.rfind('/') + 1) != first)
                    std::remove(path.c_str());
        }
        return true;
    }

    std::vector<std::string> doomed;
    std::string first;
};
} // namespace

TEST_P(CountPass, NamesFilesThatVanishDuringThePass)
{
    TempTree tree;
    const std::vector<std::string> names = {"a.pdf", "b.ppt", "c.pdf", "d.PDF"};
    DeletingObserver observer;
    for (const std::string& name : names)
    {
        tree.AddFileOfSize(name, 2048);
        observer.doomed.push_back(tree.PathOf(name));
    }

    CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
    PassSettings settings;
    settings.countPages = true;
    run.Pass(settings);

    // The file being counted stays; the three listed with it are gone by the
    // time the pass reaches them, and each is named.
    EXPECT_EQ(run.Counter().m_files, 1u);
    EXPECT_EQ(run.Counter().m_kb, 2u);
    Reports expected;
    for (const std::string& name : names)
        if (name != observer.first)
            expected.push_back({name, ENOENT});
    EXPECT_EQ(Sorted(observer.unreadable), expected);
    EXPECT_TRUE(observer.unlistable.empty());
}

TEST_P(CountPass, WalksATreeDeeperThanTheDescriptorsItMayOpen)
{
    // 300 levels, under a limit of 200 open descriptors: a walk that held
    // every folder above it open would run out.
    TempTree tree;
    std::string path;
    for (int level = 1; level <= 300; ++level)
    {
        path += "d/";
        if (level == 1 || level == 150 || level == 300)
            tree.AddFileOfSize(path + "f" + std::to_string(level) + ".pdf", 1024);
    }
    tree.AddFileOfSize(path + "deck.ppt", 2048);

    EXPECT_EXIT(
        {
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 200;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                std::_Exit(100);
            ProblemObserver observer;
            CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
            PassSettings settings;
            settings.countPages = true;
            run.Pass(settings);
            const wxDirTraverserCounter& counter = run.Counter();
            if (!observer.unreadable.empty() || !observer.unlistable.empty())
                std::_Exit(1);
            std::_Exit(counter.m_pdfFiles == 3 && counter.m_pptFiles == 1 && counter.m_kb == 5 ? 0
                                                                                               : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST_P(CountPass, EntersNoFolderOnceStopped)
{
    TempTree tree;
    ASSERT_EQ(::chmod(tree.Root().c_str(), 0755), 0);
    tree.AddFileOfSize("one/a.pdf", 10);
    tree.AddFileOfSize("two/b.pdf", 10);
    ASSERT_EQ(::chmod(tree.PathOf("one").c_str(), 0), 0);
    ASSERT_EQ(::chmod(tree.PathOf("two").c_str(), 0), 0);

    // The first folder that cannot be listed stops the pass (as a cancel
    // would): the second is not even tried.
    ExpectAsOrdinaryUser(
        [&]
        {
            ProblemObserver observer;
            observer.stopAtUnlistable = true;
            CountRun run(wxString::FromUTF8(tree.Root()), &observer, GetParam());
            run.FirstPass();
            if (observer.unlistable.size() != 1 || observer.unlistable[0].second != EACCES)
                return 1;
            return run.Counter().Stopped() ? 0 : 2;
        });
}
#endif

INSTANTIATE_TEST_SUITE_P(EachWalk, CountPass,
                         testing::Values(TreeWalk::Paths, TreeWalk::OpenFolders), WalkName);
INSTANTIATE_TEST_SUITE_P(EachWalk, CountRunPasses,
                         testing::Values(TreeWalk::Paths, TreeWalk::OpenFolders), WalkName);
