// The run's page step: files given back in the walk's order, with the same
// pages, however many workers count them; a stop gives nothing more back.
#include <gtest/gtest.h>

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

    for (unsigned workers : {1u, 3u})
    {
        Recorder recorder;
        CountRun run(root, &recorder);
        settings.workers = workers;
        ASSERT_TRUE(run.Run(settings));
        EXPECT_EQ(recorder.rows, alone.rows) << workers << " workers";
        EXPECT_EQ(run.Counter().m_pages, aloneRun.Counter().m_pages);
        EXPECT_EQ(run.Counter().m_pdfPages, aloneRun.Counter().m_pdfPages);
    }
}

TEST(PageCounting, AStoppedRunGivesNothingMoreBack)
{
    TempTree tree;
    MakeMixedTree(tree);
    Recorder recorder;
    recorder.stopAfter = 7;
    CountRun run(wxString::FromUTF8(tree.Root()), &recorder);
    RunSettings settings;
    settings.firstPass = false;
    settings.workers = 2;
    run.Run(settings);
    EXPECT_GE(recorder.rows.size(), 7u);
    EXPECT_LT(recorder.rows.size(), 40u);
}
