// The run's page step: files given back in the walk's order, with the same
// pages, however many workers count them; a stop gives nothing more back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "count/count_run.h"
#include "tests/temp_tree.h"

namespace
{
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";
const std::string kFiveSlides = LEAFTALLY_TEST_DATA_DIR "/five_slides.ppt";

class Recorder : public CountObserver
{
public:
    void OnCounted(const CountedFile& file) override
    {
        rows.push_back(file.path.utf8_string() + " " + std::to_string(file.pages));
    }
    bool StopRequested() const override { return stopAfter != 0 && rows.size() >= stopAfter; }

    std::vector<std::string> rows;
    std::size_t stopAfter = 0;
};

// Small files, counted where they are found, and large ones past the
// threshold, counted by the workers, mixed in one folder.
void MakeMixedTree(TempTree& tree)
{
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "f" + std::to_string(i);
        if (i % 5 == 0)
            tree.AddFile(name + ".pdf", "%PDF-1.4 " +
                                            std::string(PageCounting::kInlineBytes + 10 + i, ' ') +
                                            "<< /Type /Pages /Count " + std::to_string(i) + " >>");
        else if (i % 2 == 0)
            tree.AddCopyOf(name + ".pdf", kTenPages);
        else
            tree.AddCopyOf(name + ".ppt", kFiveSlides);
    }
}
} // namespace

TEST(PageCounting, WorkersGiveFilesBackInWalkOrderWithTheSamePages)
{
    TempTree tree;
    MakeMixedTree(tree);
    const wxString root = wxString::FromUTF8(tree.Root());

    Recorder alone;
    CountRun aloneRun(root, &alone);
    RunSettings settings;
    settings.firstPass = false;
    ASSERT_TRUE(aloneRun.Run(settings));
    ASSERT_EQ(alone.rows.size(), 40u);

    for (TreeWalk walk : {TreeWalk::Paths, TreeWalk::OpenFolders})
    {
        for (unsigned workers : {0u, 1u, 3u})
        {
            Recorder recorder;
            CountRun run(root, &recorder, walk);
            settings.workers = workers;
            ASSERT_TRUE(run.Run(settings));
            EXPECT_EQ(recorder.rows, alone.rows)
                << workers << " workers, walk " << static_cast<int>(walk);
            EXPECT_EQ(run.Counter().m_pages, aloneRun.Counter().m_pages);
            EXPECT_EQ(run.Counter().m_pdfPages, aloneRun.Counter().m_pdfPages);
        }
    }
}

#ifdef __linux__
namespace
{
std::size_t ThreadsOfThisProcess()
{
    std::size_t threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        (void)task;
        ++threads;
    }
    return threads;
}

// Notes the most threads the process had while files were given back.
class ThreadCounter : public CountObserver
{
public:
    void OnCounted(const CountedFile& file) override
    {
        (void)file;
        ++files;
        mostThreads = std::max(mostThreads, ThreadsOfThisProcess());
    }

    std::size_t files = 0;
    std::size_t mostThreads = 0;
};
} // namespace

TEST(PageCounting, WorkersStartOnlyForAFileWorthHandingOver)
{
    TempTree small;
    for (int i = 0; i < 20; ++i)
        small.AddCopyOf("f" + std::to_string(i) + ".pdf", kTenPages);
    TempTree mixed;
    MakeMixedTree(mixed);

    const struct
    {
        const TempTree& tree;
        std::size_t files;
        std::size_t threadsAdded;
    } cases[] = {
        {small, 20, 0}, // every file counted by the walking thread, no worker ever started
        {mixed, 40, 3}, // the large files need the three workers
    };
    for (const auto& c : cases)
    {
        const std::size_t before = ThreadsOfThisProcess();
        ThreadCounter counter;
        CountRun run(wxString::FromUTF8(c.tree.Root()), &counter, TreeWalk::OpenFolders);
        RunSettings settings;
        settings.firstPass = false;
        settings.workers = 3;
        ASSERT_TRUE(run.Run(settings));
        EXPECT_EQ(counter.files, c.files);
        EXPECT_EQ(counter.mostThreads, before + c.threadsAdded) << c.files << " files";
        // None is left behind once the run has ended.
        EXPECT_EQ(ThreadsOfThisProcess(), before);
    }
}
#endif

// The stop comes with the seventh file given back: the rows are exactly
// those seven, the first seven of the walk, whoever counted them.
TEST(PageCounting, AStoppedRunGivesNothingMoreBack)
{
    TempTree tree;
    MakeMixedTree(tree);
    const wxString root = wxString::FromUTF8(tree.Root());
    RunSettings settings;
    settings.firstPass = false;
    Recorder whole;
    CountRun wholeRun(root, &whole);
    ASSERT_TRUE(wholeRun.Run(settings));
    ASSERT_EQ(whole.rows.size(), 40u);
    const std::vector<std::string> firstSeven(whole.rows.begin(), whole.rows.begin() + 7);

    for (TreeWalk walk : {TreeWalk::Paths, TreeWalk::OpenFolders})
    {
        for (unsigned workers : {0u, 2u})
        {
            SCOPED_TRACE(testing::Message()
                         << workers << " workers, walk " << static_cast<int>(walk));
            Recorder recorder;
            recorder.stopAfter = 7;
            CountRun run(root, &recorder, walk);
            settings.workers = workers;
            run.Run(settings);
            EXPECT_EQ(recorder.rows, firstSeven);
        }
    }
}

// A file cut short or written to while its pages are counted is named, and
// counted with what was found and the length it has once counted.
TEST(PageCounting, AFileThatChangesWhileItIsCountedIsNamedAndCountedAsFound)
{
    class Changes : public CountObserver
    {
    public:
        void OnChanged(const wxString& path) override { changed.push_back(ShortName(path)); }
        void OnCounted(const CountedFile& file) override { kb[ShortName(file.path)] = file.kb; }

        static std::string ShortName(const wxString& path)
        {
            return std::filesystem::path(path.utf8_string()).filename().string();
        }

        std::vector<std::string> changed;
        std::map<std::string, std::uint32_t> kb;
    };

    TempTree tree;
    const std::string page = "%PDF-1.4 << /Type /Page >> ";
    tree.AddFile("grows.pdf", page + std::string(3000, ' '));
    tree.AddFile("shrinks.pdf", page + std::string(5000, ' '));
    tree.AddFile("stays.pdf", page + std::string(4000, ' '));
    const std::map<std::string, std::uintmax_t> resized = {{"grows.pdf", 9000},
                                                           {"shrinks.pdf", 2048}};
    for (unsigned workers : {0u, 2u})
    {
        SCOPED_TRACE(workers);
        Changes changes;
        CountRun run(wxString::FromUTF8(tree.Root()), &changes, TreeWalk::OpenFolders);
        RunSettings settings;
        settings.firstPass = false;
        settings.workers = workers;
        settings.counter = [&](PageJob& job, ReadBlock& block)
        {
            const auto size = resized.find(Changes::ShortName(job.path));
            if (size != resized.end())
                std::filesystem::resize_file(job.path.utf8_string(), size->second);
            return EstimatePages(job, block);
        };
        ASSERT_TRUE(run.Run(settings));
        std::sort(changes.changed.begin(), changes.changed.end());
        EXPECT_EQ(changes.changed, (std::vector<std::string>{"grows.pdf", "shrinks.pdf"}));
        EXPECT_EQ(changes.kb, (std::map<std::string, std::uint32_t>{
                                  {"grows.pdf", 8}, {"shrinks.pdf", 2}, {"stays.pdf", 3}}));
        EXPECT_EQ(run.Counter().m_pdfKb, 13u);
        EXPECT_EQ(run.Counter().m_kb, 13u);
        // Back as they were for the next round.
        std::filesystem::resize_file(tree.PathOf("grows.pdf"), page.size() + 3000);
        std::filesystem::resize_file(tree.PathOf("shrinks.pdf"), page.size() + 5000);
    }
}

// The estimate reads a file up to its measured length and asks for a byte
// more, so that a file of that length needs no second look at it: one
// resized after it was measured and before it was read is named all the
// same, whichever walk found it and whoever counted it, and counted with the
// kilobytes it has by then. Those that keep their length, an exact number
// of reads long among them, are not named.
TEST(PageCounting, TheEstimateNamesAFileResizedAfterItWasMeasured)
{
    class ResizeBeforeCounting : public CountObserver
    {
    public:
        bool OnProgress(const CountProgress& progress) override
        {
            const auto size = resized.find(ShortName(progress.path));
            if (size != resized.end())
                std::filesystem::resize_file(progress.path.utf8_string(), size->second);
            return true;
        }
        void OnChanged(const wxString& path) override { changed.push_back(ShortName(path)); }
        void OnCounted(const CountedFile& file) override
        {
            kb[ShortName(file.path)] = file.kb;
            pages += file.pages;
        }

        static std::string ShortName(const wxString& path)
        {
            return std::filesystem::path(path.utf8_string()).filename().string();
        }

        std::map<std::string, std::uintmax_t> resized;
        std::vector<std::string> changed;
        std::map<std::string, std::uint32_t> kb;
        std::uint64_t pages = 0;
    };

    const std::string page = "%PDF-1.4 << /Type /Page >> ";
    const std::uintmax_t read = ReadBlock::kDefaultSize;
    const std::uintmax_t large = PageCounting::kInlineBytes + 100;
    const struct
    {
        const char* name;
        std::uintmax_t size;
        std::uintmax_t resizedTo; // 0: left as it is
        std::uint32_t kb;         // once counted
    } files[] = {
        {"grows.pdf", 3000, 9000, 8},
        {"shrinks.pdf", 5000, 2048, 2},
        {"stays.pdf", 4000, 0, 3},
        {"empty-grows.pdf", 0, 4096, 4},
        {"one-read.pdf", read, 0, 256},
        {"one-read-grows.pdf", read, read + 1, 256},
        {"two-reads.pdf", 2 * read, 0, 512},
        {"two-reads-shrinks.pdf", 2 * read, 2 * read - 1, 511},
        {"large-grows.pdf", large, 2 * large, 2 * large / 1024},
        {"large-shrinks.pdf", large, read + 7, 256},
        {"large-stays.pdf", large, 0, large / 1024},
    };
    TempTree tree;
    std::vector<std::string> named;
    std::map<std::string, std::uint32_t> kb;
    for (const auto& file : files)
    {
        // Every file but the empty one holds its one page at the start.
        const std::string bytes = file.size == 0 ? std::string() : page;
        tree.AddFile(file.name, bytes + std::string(file.size - bytes.size(), ' '));
        if (file.resizedTo != 0)
            named.push_back(file.name);
        kb[file.name] = file.kb;
    }
    std::sort(named.begin(), named.end());

    for (TreeWalk walk : {TreeWalk::Paths, TreeWalk::OpenFolders})
    {
        for (unsigned workers : {0u, 2u})
        {
            SCOPED_TRACE(testing::Message()
                         << workers << " workers, walk " << static_cast<int>(walk));
            ResizeBeforeCounting observer;
            for (const auto& file : files)
                if (file.resizedTo != 0)
                    observer.resized[file.name] = file.resizedTo;
            CountRun run(wxString::FromUTF8(tree.Root()), &observer, walk);
            RunSettings settings;
            settings.firstPass = false;
            settings.workers = workers;
            ASSERT_TRUE(run.Run(settings));
            std::sort(observer.changed.begin(), observer.changed.end());
            EXPECT_EQ(observer.changed, named);
            EXPECT_EQ(observer.kb, kb);
            EXPECT_EQ(observer.pages, std::size(files) - 1);
            std::uint64_t total = 0;
            for (const auto& file : kb)
                total += file.second;
            EXPECT_EQ(run.Counter().m_pdfKb, total);
            // Back as they were for the next round.
            for (const auto& file : files)
                if (file.resizedTo != 0)
                    std::filesystem::resize_file(tree.PathOf(file.name), file.size);
        }
    }
}
