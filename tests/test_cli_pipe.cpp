// leaftally-cli writing into a pipe: rows go out as they are counted, and a
// reader that goes away ends the count at once and quietly.
#include <gtest/gtest.h>

#include <string>

#include "tests/process_runner.h"
#include "tests/temp_tree.h"

namespace
{
const std::string kTenPages = LEAFTALLY_TEST_DATA_DIR "/ten_pages.pdf";

// Runs `pipeline` with bash, the program's path as $0 and the tree as $1.
ProcessResult RunPipeline(const std::string& pipeline, const std::string& folder)
{
    return RunProcess({"/bin/bash", "-c", pipeline, LEAFTALLY_CLI_PATH, folder});
}
} // namespace

TEST(CliPipe, AClosedPipeEndsTheCountQuietly)
{
#ifdef _WIN32
    GTEST_SKIP() << "bash pipelines are for POSIX systems";
#else
    TempTree tree;
    for (int i = 0; i < 4000; ++i)
        tree.AddCopyOf("d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".pdf",
                       kTenPages);

    // head takes the first lines and goes: every later row or record meets a
    // closed pipe. The count's own status and its stderr come out after
    // head's lines.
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
        const ProcessResult result = RunPipeline(
            std::string("\"$0\" ") + c.format + " --jobs 2 \"$1\" 2>\"$1/err\" | head -n " +
                c.lines + "; echo \"status ${PIPESTATUS[0]}\"; cat \"$1/err\"",
            tree.Root());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.expected + "status 1\n") << c.format;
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
