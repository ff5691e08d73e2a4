// The count run's visitor and tree walk on trees made by the tests. These
// passes run without a progress dialog and without a pause, so no display
// is needed.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/stopwatch.h>

#include "count/count_run.h"
#include "count/dir_traverser_counter.h"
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

// Runs one pass over `folder` the way the run does and returns the three
// result lines.
Lines CountPass(const std::string& folder, bool countPages, bool* listed = nullptr)
{
    CountRun run(wxString::FromUTF8(folder), nullptr);
    PassSettings settings;
    settings.countPages = countPages;
    const bool ok = run.Pass(settings);
    const wxDirTraverserCounter& counter = run.Counter();
    if (listed)
        *listed = ok;
    EXPECT_EQ(counter.m_files, counter.m_pptFiles + counter.m_pdfFiles);
    EXPECT_EQ(counter.m_kb, counter.m_pptKb + counter.m_pdfKb);
    EXPECT_EQ(counter.m_pages, counter.m_pptPages + counter.m_pdfPages);
    return {FormatPptLine(counter).utf8_string(), FormatPdfLine(counter).utf8_string(),
            FormatAllLine(counter).utf8_string()};
}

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

TEST(CountPass, SumsKilobytesPerFileNotPerType)
{
    TempTree tree;
    tree.AddFileOfSize("a.pdf", 3000);
    tree.AddFileOfSize("sub/b.pdf", 3000);
    tree.AddFileOfSize("deck.ppt", 5000);

    // 3000 bytes make 2 kb each: the PDF total is 4, not 5.
    ExpectLines(CountPass(tree.Root(), false), {"  PPT files : 1 files / 0 pages / 4 kb  ",
                                                "  PDF files : 2 files / 0 pages / 4 kb  ",
                                                "  All files : 3 files / 0 pages / 8 kb  "});
}

TEST(CountPass, CountsOnlyMatchingNames)
{
    TempTree tree;
    // Names that differ in more than case: Windows would take them for one.
    for (const char* name : {"slides.ppt", "DECK.PPT", "Talk.pPt", "archivepdf", "slides.pptx",
                             "slides.ppt.bak", "notes.txt"})
        tree.AddFileOfSize(name, 1024);
    // A folder whose name matches is entered, not counted.
    tree.AddFileOfSize("looks.pdf/inner.txt", 10);

    ExpectLines(CountPass(tree.Root(), false), {"  PPT files : 3 files / 0 pages / 3 kb  ",
                                                "  PDF files : 1 files / 0 pages / 1 kb  ",
                                                "  All files : 4 files / 0 pages / 4 kb  "});
}

TEST(CountPass, DropsTheRemainderOfEachFilesKilobytes)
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
        EXPECT_EQ(CountPass(tree.Root(), false).pdf, c.pdfLine) << c.sizes.size() << " files";
    }
}

TEST(CountPass, TakesTheKilobytesOfFilesBeyondFourGigabytes)
{
    TempTree tree;
    // 5 GiB + 1 KiB: a length cut to 32 bits before the division would
    // give 1 kb.
    tree.AddSparseFile("huge.pdf", (5ull << 30) + 1024);
    EXPECT_EQ(CountPass(tree.Root(), false).pdf, "  PDF files : 1 files / 0 pages / 5242881 kb  ");
}

TEST(CountPass, CountsHiddenFilesAndFolders)
{
    TempTree tree;
    tree.AddFileOfSize(".hidden.pdf", 2048);
    tree.AddFileOfSize(".secret/deck.ppt", 1024);
    ExpectLines(CountPass(tree.Root(), false), {"  PPT files : 1 files / 0 pages / 1 kb  ",
                                                "  PDF files : 1 files / 0 pages / 2 kb  ",
                                                "  All files : 2 files / 0 pages / 3 kb  "});
}

#ifndef _WIN32 // FIFOs and symbolic links as POSIX systems make them
TEST(CountPass, PassesOverWhatCannotBeOpenedOrIsNoRegularFile)
{
    TempTree tree;
    tree.AddFileOfSize("ok.pdf", 1024);
    // Opening a FIFO for reading would wait for a writer forever.
    tree.AddFifo("pipe.pdf");
    tree.AddFifo("pipe.txt");
    // A dangling link lists as a file but cannot be opened, even by root.
    tree.AddSymlink("gone.ppt", tree.PathOf("nowhere.ppt"));

    ExpectLines(CountPass(tree.Root(), false), {"  PPT files : 0 files / 0 pages / 0 kb  ",
                                                "  PDF files : 1 files / 0 pages / 1 kb  ",
                                                "  All files : 1 files / 0 pages / 1 kb  "});
}

TEST(CountPass, FollowsLinksButEntersNoFolderTwice)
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

    ExpectLines(CountPass(tree.PathOf("root"), false),
                {"  PPT files : 2 files / 0 pages / 2 kb  ",
                 "  PDF files : 2 files / 0 pages / 3 kb  ",
                 "  All files : 4 files / 0 pages / 5 kb  "});
}
#endif

TEST(CountPass, CountsNothingForAMissingOrEmptyFolder)
{
    TempTree tree;
    bool listed = true;
    ExpectLines(CountPass(tree.PathOf("does-not-exist"), false, &listed), kZeroLines);
    EXPECT_FALSE(listed);

    listed = true;
    ExpectLines(CountPass("", true, &listed), kZeroLines);
    EXPECT_FALSE(listed);

    tree.AddFileOfSize("plain.pdf", 10);
    ExpectLines(CountPass(tree.PathOf("plain.pdf"), false, &listed), kZeroLines);
    EXPECT_FALSE(listed);
}

TEST(CountPass, CountsPagesOnlyInThePageCountingPass)
{
    TempTree tree;
    tree.AddCopyOf("docs/ten_pages.pdf", LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf");
    tree.AddCopyOf("five_slides.ppt", LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt");
    tree.AddFile("empty.pdf", "");

    const Lines first = CountPass(tree.Root(), false);
    const Lines second = CountPass(tree.Root(), true);
    EXPECT_NE(first.all.find("3 files / 0 pages /"), std::string::npos) << first.all;
    EXPECT_NE(second.ppt.find("1 files / 5 pages /"), std::string::npos) << second.ppt;
    EXPECT_NE(second.pdf.find("2 files / 10 pages /"), std::string::npos) << second.pdf;
    EXPECT_NE(second.all.find("3 files / 15 pages /"), std::string::npos) << second.all;
    // Kilobytes are the same in both passes.
    EXPECT_EQ(first.all.substr(first.all.rfind('/')), second.all.substr(second.all.rfind('/')));
}

TEST(CountPass, StopRequestEndsThePassBeforeTheNextFile)
{
    TempTree tree;
    tree.AddFileOfSize("a.pdf", 1024);
    tree.AddFileOfSize("sub/b.ppt", 1024);

    StoppingObserver observer;
    observer.stop = true;
    CountRun run(wxString::FromUTF8(tree.Root()), &observer);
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

TEST(CountRunPasses, FirstPassNeitherReportsNorPauses)
{
    TempTree tree;
    tree.AddFileOfSize("a.pdf", 1024);
    tree.AddFileOfSize("b.ppt", 1024);
    tree.AddFileOfSize("c.txt", 1024);

    RecordingObserver observer;
    CountRun run(wxString::FromUTF8(tree.Root()), &observer);
    EXPECT_TRUE(run.FirstPass());
    EXPECT_EQ(run.Counter().m_files, 2u);
    EXPECT_TRUE(observer.progressTotals.empty());
    EXPECT_EQ(observer.pauseSlices, 0);
    EXPECT_EQ(observer.counted.size(), 2u); // counted files are still told
}

TEST(CountRunPasses, ProgressTotalIsTheFirstPassCount)
{
    TempTree tree;
    for (const char* name : {"a.pdf", "b.ppt", "sub/c.PDF"})
        tree.AddFileOfSize(name, 100);
    tree.AddFileOfSize("d.txt", 100);

    RecordingObserver observer;
    CountRun run(wxString::FromUTF8(tree.Root()), &observer);
    run.FirstPass();
    // A file that appears between the passes is counted, against the old total.
    tree.AddFileOfSize("late.pdf", 100);
    run.PageCountingPass(0);

    EXPECT_EQ(observer.progressTotals, (std::vector<std::uint32_t>(4, 3u)));
    EXPECT_EQ(observer.progressDone, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(run.Counter().m_files, 4u);
    EXPECT_EQ(run.Counter().m_expected, 3u);
}

TEST(CountRunPasses, PauseFollowsEveryFileAndAStopEndsItPromptly)
{
    TempTree tree;
    // More files that do not match than files that do, so that a pause
    // after matching files alone cannot pass.
    tree.AddFileOfSize("a.pdf", 10);
    for (const char* name : {"b.txt", "c.txt", "d.txt"})
        tree.AddFileOfSize(name, 10);

    {
        RecordingObserver observer;
        CountRun run(wxString::FromUTF8(tree.Root()), &observer);
        run.FirstPass();
        wxStopWatch watch;
        run.PageCountingPass(60);
        EXPECT_GE(watch.Time(), 4 * 60);
    }
    {
        // A pause of two minutes, stopped during the first wait.
        RecordingObserver observer;
        observer.stopAfterSlices = 2;
        CountRun run(wxString::FromUTF8(tree.Root()), &observer);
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

TEST(CountPass, ReportsWhatCannotBeOpenedButNeverSocketsOrFifos)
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
        CountRun run(wxString::FromUTF8(tree.Root()), &observer);
        PassSettings settings;
        settings.countPages = countPages;
        run.Pass(settings);
        EXPECT_EQ(run.Counter().m_files, 1u);
        EXPECT_EQ(Sorted(observer.unreadable),
                  (Reports{{"gone.ppt", ENOENT}, {"gone.txt", ENOENT}}));
    }
}

TEST(CountPass, ReportsFilesAnOrdinaryUserMayNotReadInEachPass)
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
                CountRun run(wxString::FromUTF8(tree.Root()), &observer);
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

TEST(CountPass, EntersNoFolderOnceStopped)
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
            CountRun run(wxString::FromUTF8(tree.Root()), &observer);
            run.FirstPass();
            if (observer.unlistable.size() != 1 || observer.unlistable[0].second != EACCES)
                return 1;
            return run.Counter().Stopped() ? 0 : 2;
        });
}
#endif
