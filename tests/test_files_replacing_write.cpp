// A file written whole in place of another: readers see the old file or the
// new one, and a write that fails leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/read_only_file.h"
#include "files/replacing_write.h"
#include "tests/temp_tree.h"

namespace
{
// Gives back what WriteReplacing returns: 0 when the file was written, an error code otherwise.
int Write(const std::string& path, const std::vector<std::string_view>& parts)
{
    return WriteReplacing(wxString::FromUTF8(path), parts);
}

// Gives its blocks, then fails with `error` in place of the next one.
class FailingSource : public ByteSource
{
public:
    FailingSource(std::vector<std::string> blocks, int error)
        : m_blocks(std::move(blocks)), m_error(error)
    {
    }

    // The block handed out is a view into m_blocks, which nothing changes after construction, so
    // it stays readable while the source lives. The error is set only together with a false
    // return; with no blocks, the very first call fails.
    bool NextBlock(std::string_view& block, int& error) override
    {
        if (m_next == m_blocks.size())
        {
            error = m_error;
            return false;
        }
        block = m_blocks[m_next++];
        return true;
    }

private:
    std::vector<std::string> m_blocks;
    int m_error;
    std::size_t m_next = 0;
};
} // namespace

TEST(ReplacingWrite, WritesThePartsInOrderAsTheWholeFile)
{
    TempTree tree;
    // The view of "d\0e" is given its length of 3, since a view made from the bare literal would
    // stop at the zero byte. The last case then joins 1 + 0 + 2 + 3 bytes into 6.
    const struct
    {
        const char* what;
        std::vector<std::string_view> parts;
        std::string contents;
    } cases[] = {
        {"nothing", {}, ""},
        {"an empty part", {""}, ""},
        {"one part", {"type,pages\r\n"}, "type,pages\r\n"},
        {"several", {"a", "", "bc", std::string_view("d\0e", 3)}, std::string("abcd\0e", 6)},
    };
    for (const auto& c : cases)
    {
        // The path is the same in each round, so from the second case on the write also replaces
        // the file the case before it left.
        const std::string path = tree.PathOf("report.csv");
        ASSERT_EQ(Write(path, c.parts), 0) << c.what;
        EXPECT_EQ(ReadWholeFile(path), c.contents) << c.what;
        // A temporary file left beside the report would show up as a second name here.
        EXPECT_EQ(ListTree(tree.Root()), std::set<std::string>{"report.csv"}) << c.what;
    }
}

TEST(ReplacingWrite, ReplacesALongerFileWhole)
{
    TempTree tree;
    // The old file has 100000 bytes and the new one 7: writing over the old bytes without cutting
    // the file would leave a long tail of x.
    tree.AddFile("r.csv", std::string(100000, 'x'));
    ASSERT_EQ(Write(tree.PathOf("r.csv"), {"short\r\n"}), 0);
    EXPECT_EQ(ReadWholeFile(tree.PathOf("r.csv")), "short\r\n");
    EXPECT_EQ(ListTree(tree.Root()), std::set<std::string>{"r.csv"});
}

TEST(ReplacingWrite, AFileThatCannotBeWrittenLeavesEverythingAsItWas)
{
    TempTree tree;
    tree.AddFile("taken/inside.txt", "x");
    tree.AddFile("plain.txt", "kept");
    const struct
    {
        const char* what;
        std::string path;
    } cases[] = {
        {"no such folder", tree.PathOf("missing/r.csv")},
        {"a folder has the name", tree.PathOf("taken")},
        {"the folder is a file", tree.PathOf("plain.txt/r.csv")},
        {"no name at all", ""},
    };
    // Taken once before the loop, so that something left by one case also fails the cases after
    // it.
    const std::set<std::string> before = ListTree(tree.Root());
    for (const auto& c : cases)
    {
        EXPECT_NE(Write(c.path, {"type,pages\r\n", std::string(70000, 'y')}), 0) << c.what;
        EXPECT_EQ(ListTree(tree.Root()), before) << c.what;
        EXPECT_EQ(ReadWholeFile(tree.PathOf("plain.txt")), "kept") << c.what;
        EXPECT_EQ(ReadWholeFile(tree.PathOf("taken/inside.txt")), "x") << c.what;
    }
}

TEST(ReplacingWrite, ASourceThatFailsLeavesTheOldFileAndGivesItsError)
{
    TempTree tree;
    tree.AddFile("r.csv", "the older report\r\n");
    const struct
    {
        const char* what;
        std::vector<std::string> blocks;
    } cases[] = {
        {"at once", {}},
        {"after some blocks", {"type,pages\r\n", std::string(70000, 'y')}},
    };
    const std::set<std::string> before = ListTree(tree.Root());
    for (const auto& c : cases)
    {
        // Made anew for each case, because a source moves forward through its blocks and cannot be
        // started again.
        FailingSource source(c.blocks, kAccessDeniedError);
        EXPECT_EQ(WriteReplacing(wxString::FromUTF8(tree.PathOf("r.csv")), source),
                  kAccessDeniedError)
            << c.what;
        EXPECT_EQ(ListTree(tree.Root()), before) << c.what;
        EXPECT_EQ(ReadWholeFile(tree.PathOf("r.csv")), "the older report\r\n") << c.what;
    }
}

#ifndef _WIN32
TEST(ReplacingWrite, TheFileIsAsReadableAsAnyTheUserMakes)
{
    TempTree tree;
    const std::string path = tree.PathOf("r.csv");
    ASSERT_EQ(Write(path, {"x"}), 0);
    // What a file made the ordinary way gets under the same umask.
    std::ofstream(tree.PathOf("plain")) << "x";
    // The plain file's stream is a temporary, closed at the end of its statement, so both files
    // are complete here. A file created with mode 0600, as mkstemp does, and then renamed into
    // place would differ under the common umask 022.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::status(tree.PathOf("plain")).permissions());
}
#endif
