// Bytes kept in memory up to a bound and in a temporary file past it, given
// back whole and in order, and kept in memory where no file can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#endif

#include "files/byte_spool.h"
#include "tests/temp_tree.h"

namespace
{
// Bytes that differ from one offset to the next, over every byte value, so
// that a block given twice, dropped or out of place shows.
std::string PatternOf(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) % 256);
    return bytes;
}

// Appends `bytes` in pieces of `piece`, checking after each that memory
// holds less than the bound; returns whether it always did.
bool AppendInPieces(ByteSpool& spool, std::string_view bytes, std::size_t piece, std::size_t bound)
{
    bool held = true;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
    {
        spool.Append(bytes.substr(at, piece));
        held = held && spool.BytesInMemory() < std::max<std::size_t>(bound, 1);
    }
    return held;
}

// Everything a reader of `spool` gives, failing the test on a read error.
std::string ReadAll(const ByteSpool& spool)
{
    ByteSpool::Reader reader = spool.Read();
    std::string bytes;
    for (std::string_view block;;)
    {
        int error = 0;
        if (!reader.NextBlock(block, error))
        {
            ADD_FAILURE() << "read error " << error << " after " << bytes.size() << " bytes";
            return bytes;
        }
        if (block.empty())
            return bytes;
        bytes.append(block);
    }
}
} // namespace

TEST(ByteSpool, GivesBackExactlyTheBytesAppendedAcrossTheMemoryBound)
{
    const struct
    {
        std::size_t bound;
        std::size_t total;
        std::size_t piece;
    } cases[] = {
        {64, 0, 1},
        {64, 1, 1},
        {64, 63, 1},
        {64, 64, 1},
        {64, 65, 1},
        {64, 64, 64},
        {64, 65, 64},
        {64, 127, 7},
        {64, 128, 64},
        {64, 129, 7},
        {64, 1000, 1000}, // one piece past the bound
        {0, 10, 3},       // every piece spilled as it comes
        // Spilled bytes read back in several blocks, the last one short.
        {4096, 600000, 44},
    };
    for (const auto& c : cases)
    {
        const std::string what = "bound " + std::to_string(c.bound) + ", " +
                                 std::to_string(c.total) + " bytes in pieces of " +
                                 std::to_string(c.piece);
        const std::string bytes = PatternOf(c.total);
        ByteSpool spool(c.bound);
        EXPECT_TRUE(AppendInPieces(spool, bytes, c.piece, c.bound)) << what;
        EXPECT_EQ(spool.SpillError(), 0) << what;
        EXPECT_EQ(spool.Size(), c.total) << what;
        EXPECT_EQ(spool.SpilledBytes() + spool.BytesInMemory(), c.total) << what;
        EXPECT_EQ(spool.SpilledBytes() > 0, c.total > 0 && c.total >= c.bound) << what;
        // Each reader starts from the first byte.
        EXPECT_EQ(ReadAll(spool), bytes) << what;
        EXPECT_EQ(ReadAll(spool), bytes) << what << ", read again";
    }
}

TEST(ByteSpool, ReadsAnyStretchWhereverItIsKept)
{
    const std::string bytes = PatternOf(1000);
    ByteSpool spool(64);
    AppendInPieces(spool, bytes, 7, 64);
    ASSERT_GT(spool.SpilledBytes(), 0u);
    ASSERT_GT(spool.BytesInMemory(), 0u);
    const auto spilled = static_cast<std::size_t>(spool.SpilledBytes());
    const struct
    {
        std::size_t offset;
        std::size_t size;
    } stretches[] = {
        {0, 0},       {0, 1},   {0, 1000}, {spilled - 3, 3}, {spilled - 3, 10},
        {spilled, 5}, {999, 1}, {1000, 0}, {17, 500},
    };
    for (const auto& stretch : stretches)
    {
        std::string out = "left over";
        int error = 0;
        EXPECT_TRUE(spool.ReadAt(stretch.offset, stretch.size, out, error))
            << stretch.offset << "+" << stretch.size << ": " << error;
        EXPECT_EQ(out, bytes.substr(stretch.offset, stretch.size))
            << stretch.offset << "+" << stretch.size;
    }
    // Past the end: nothing, and an error.
    for (const auto& past : {std::pair<std::size_t, std::size_t>{1000, 1}, {999, 2}, {1001, 0}})
    {
        std::string out;
        int error = 0;
        EXPECT_FALSE(spool.ReadAt(past.first, past.second, out, error));
        EXPECT_NE(error, 0);
        EXPECT_TRUE(out.empty());
    }
}

TEST(ByteSpool, ClearingDropsEveryByteAndStartsAfresh)
{
    ByteSpool spool(64);
    spool.Append(PatternOf(1000));
    ASSERT_GT(spool.SpilledBytes(), 0u);
    spool.Clear();
    EXPECT_EQ(spool.Size(), 0u);
    EXPECT_EQ(ReadAll(spool), "");
    spool.Append("after");
    EXPECT_EQ(ReadAll(spool), "after");
}

TEST(ByteSpool, KeepsTheBytesInMemoryWhenNoSpillFileCanBeMade)
{
    TempTree tree;
    const std::string missing = tree.PathOf("missing");
    const std::string bytes = PatternOf(1000);
    {
        TemporaryFolderSetting setting(missing);
        ByteSpool spool(64);
        AppendInPieces(spool, bytes, 10, 64);
        EXPECT_NE(spool.SpillError(), 0);
        EXPECT_EQ(spool.SpilledBytes(), 0u);
        EXPECT_EQ(spool.BytesInMemory(), bytes.size());
        EXPECT_EQ(ReadAll(spool), bytes);

        // Once there is a temporary folder again, a new start spills there.
        tree.AddFolder("missing");
        spool.Clear();
        EXPECT_EQ(spool.SpillError(), 0);
        EXPECT_TRUE(AppendInPieces(spool, bytes, 10, 64));
        EXPECT_GT(spool.SpilledBytes(), 0u);
        EXPECT_EQ(ReadAll(spool), bytes);
    }
    EXPECT_TRUE(ListTree(missing).empty());
}

TEST(ByteSpool, TheSpillFileLeavesNothingInTheTemporaryFolder)
{
    TempTree tree;
    tree.AddFolder("temporary");
    const std::string folder = tree.PathOf("temporary");
    TemporaryFolderSetting setting(folder);
    {
        ByteSpool spool(64);
        spool.Append(PatternOf(1000));
        ASSERT_EQ(spool.SpillError(), 0);
        ASSERT_GT(spool.SpilledBytes(), 0u);
#ifdef _WIN32
        // Windows shows it until it is closed, which deletes it.
        EXPECT_EQ(ListTree(folder).size(), 1u);
#else
        // Nameless from the start: a program that dies leaves nothing either.
        EXPECT_TRUE(ListTree(folder).empty());
#endif
        spool.Clear();
        EXPECT_TRUE(ListTree(folder).empty());
        spool.Append(PatternOf(1000));
        ASSERT_GT(spool.SpilledBytes(), 0u);
    }
    EXPECT_TRUE(ListTree(folder).empty());
}

#ifndef _WIN32
// A write past a file-size limit fails as one on a full disk does, part way
// through, and the limit holds this process alone.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_set = false;
};

TEST(ByteSpool, KeepsWhatTheSpillFileCannotTakeInMemory)
{
    const std::string bytes = PatternOf(2000);
    ByteSpool spool(64);
    {
        FileSizeLimit limit(500);
        ASSERT_TRUE(limit.IsSet());
        AppendInPieces(spool, bytes, 10, 64);
    }
    EXPECT_EQ(spool.SpillError(), EFBIG);
    EXPECT_GT(spool.SpilledBytes(), 0u);
    EXPECT_LE(spool.SpilledBytes(), 500u);
    EXPECT_EQ(spool.Size(), bytes.size());
    EXPECT_EQ(ReadAll(spool), bytes);
}
#endif
