// leaftally-cli writing into a pipe: rows go out as they are counted, and a
// reader that goes away ends the count at once and quietly.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/process_runner.h"
#include "tests/temp_tree.h"

namespace
{
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";

// Runs `pipeline` with bash, the program's path as $0, the tree as $1 and
// `extra` as $2.
ProcessResult RunPipeline(const std::string& pipeline, const std::string& folder,
                          const std::string& extra = std::string())
{
    return RunProcess({"/bin/bash", "-c", pipeline, LEAFTALLY_CLI_PATH, folder, extra});
}
} // namespace

// The files are large enough to be handed to the workers, and there are
// enough of them that counting them all takes far longer than the bound the
// pipeline is given: the count must end with the pipe, not with the tree.
// Each folder holds a link that leads nowhere, named as the walk reaches it:
// a walk that went on after the reader left names them all.
TEST(CliPipe, AClosedPipeEndsTheCountQuietly)
{
#ifdef _WIN32
    GTEST_SKIP() << "bash pipelines are for POSIX systems";
#else
    TempTree tree;
    constexpr int kFolders = 40;
    for (int i = 0; i < 4000; ++i)
        tree.AddSparseFile("d" + std::to_string(i % kFolders) + "/f" + std::to_string(i) + ".pdf",
                           std::uint64_t{32} << 20, "%PDF-1.4\n");
    for (int i = 0; i < kFolders; ++i)
        tree.AddSymlink("d" + std::to_string(i) + "/gone.pdf", tree.PathOf("nowhere"));
    TempTree scratch;
    const std::string errors = scratch.PathOf("err");

    // head takes the first lines and goes: every later row or record meets a
    // closed pipe. A count that hangs is killed (137) long before the test's
    // own time is up.
    const struct
    {
        const char* format;
        const char* lines;
        std::string expected;
    } cases[] = {
        {"--csv", "1", "type,pages,kilobytes,path\r\n"},
        {"--json", "3", "{\n  \"folder\": \"" + tree.Root() + "\",\n  \"files\": [\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        const ProcessResult result =
            RunPipeline(std::string("timeout -s KILL 15 \"$0\" ") + c.format +
                            " --jobs 2 \"$1\" 2>\"$2\" | head -n " + c.lines +
                            "; echo \"status ${PIPESTATUS[0]}\"",
                        tree.Root(), errors);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        ASSERT_EQ(result.out, c.expected + "status 1\n");

        // Nothing but the links the walk reached before it stopped is named:
        // the closed pipe itself is no news to the one who closed it.
        std::istringstream named(ReadWholeFile(errors));
        int links = 0;
        for (std::string line; std::getline(named, line); ++links)
        {
            const std::string start = "leaftally-cli: " + tree.Root() + "/d";
            const std::string end = "/gone.pdf: No such file or directory";
            EXPECT_TRUE(line.size() > start.size() + end.size() &&
                        line.compare(0, start.size(), start) == 0 &&
                        line.compare(line.size() - end.size(), end.size(), end) == 0)
                << line;
        }
        EXPECT_LT(links, kFolders / 2);
    }
#endif
}

TEST(CliPipe, RowsAreTheSameWhateverTheJobs)
{
#ifdef _WIN32
    GTEST_SKIP() << "bash pipelines are for POSIX systems";
#else
    TempTree tree;
    for (int i = 0; i < 50; ++i)
        tree.AddCopyOf("f" + std::to_string(i) + ".pdf", kTenPages);
    tree.AddFile("big.pdf", "%PDF-1.4" + std::string(3 << 20, ' ') + "/Page /Page");
    const ProcessResult one = RunProcess({LEAFTALLY_CLI_PATH, "--csv", "--jobs", "1", tree.Root()});
    const ProcessResult three =
        RunProcess({LEAFTALLY_CLI_PATH, "--csv", "--jobs", "3", tree.Root()});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(three.exitCode, 0) << three.err;
    EXPECT_EQ(one.out, three.out);
    EXPECT_NE(one.out.find("PDF,2,3072,"), std::string::npos) << one.out;
#endif
}
