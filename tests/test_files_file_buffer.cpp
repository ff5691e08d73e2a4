/*
 * Checks how a FileBuffer takes the leading bytes of a file, by path or through a wxFile already
 * open. Each test writes small files into the fixture's temporary folder, loads them with a chosen
 * length, and compares what the buffer then holds. The last test turns on block keeping and sends
 * files of different sizes through one buffer, so its cases depend on their order.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <wx/file.h>

#include "files/file_buffer.h"
#include "tests/test_pages_util.h"

namespace
{
using FileBufferTest = PagesTempDir;

// Copies the bytes by their count, so zero bytes survive the comparison. An empty buffer is
// answered without touching Data(), which is null after a failed load.
std::string Held(const FileBuffer& buffer)
{
    return buffer.Size() == 0
               ? std::string()
               : std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

TEST_F(FileBufferTest, HoldsTheFirstLengthBytes)
{
    const wxString path = WriteFile("data.bin", Bytes("%PDF-\x00\xFF tail"));
    FileBuffer buffer;
    // Seven bytes are the five of "%PDF-" plus the zero and the 0xFF; the tail stays out.
    ASSERT_TRUE(buffer.Load(path, 7));
    EXPECT_EQ(Held(buffer), Bytes("%PDF-\x00\xFF"));
}

TEST_F(FileBufferTest, ReadsThroughAHandleTheCallerKeeps)
{
    const wxString path = WriteFile("data.bin", "0123456789");
    wxFile file(path);
    ASSERT_TRUE(file.IsOpened());
    FileBuffer buffer;
    ASSERT_TRUE(buffer.Load(file, 4));
    EXPECT_EQ(Held(buffer), "0123");
    // The handle stays open, just past what was read.
    ASSERT_TRUE(file.IsOpened());
    EXPECT_EQ(file.Tell(), 4);
}

TEST_F(FileBufferTest, FileShorterThanTheLengthHoldsWhatWasDelivered)
{
    const wxString path = WriteFile("data.bin", "twelve bytes");
    FileBuffer buffer;
    ASSERT_TRUE(buffer.Load(path, 4096));
    EXPECT_EQ(Held(buffer), "twelve bytes");
}

TEST_F(FileBufferTest, LengthZeroIsAnEmptySuccess)
{
    FileBuffer buffer;
    EXPECT_TRUE(buffer.Load(WriteFile("empty.bin", ""), 0));
    EXPECT_EQ(buffer.Size(), 0u);
    // The length asked for decides, not the file's own: four bytes are there and none are taken.
    EXPECT_TRUE(buffer.Load(WriteFile("data.bin", "data"), 0));
    EXPECT_EQ(buffer.Size(), 0u);
}

TEST_F(FileBufferTest, FailureLeavesNothingFromAnEarlierLoad)
{
    FileBuffer buffer;
    ASSERT_TRUE(buffer.Load(WriteFile("data.bin", "data"), 4));
    EXPECT_FALSE(buffer.Load(PathOf("missing.bin"), 4));
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
}
} // namespace

TEST_F(FileBufferTest, KeptBlockServesSmallerFilesAndGrowsForLargerOnes)
{
    FileBuffer buffer;
    buffer.KeepBlock();
    const struct
    {
        const char* name;
        std::string bytes;
    } files[] = {
        {"a.bin", std::string(5000, 'a')},
        {"b.bin", "short"},
        {"c.bin", std::string(9000, 'c')},
        {"d.bin", ""},
    };
    const unsigned char* block = nullptr;
    std::size_t largest = 0;
    for (const auto& f : files)
    {
        const wxString path = WriteFile(f.name, f.bytes);
        int error = -1;
        ASSERT_TRUE(buffer.Load(path, static_cast<std::uint32_t>(f.bytes.size()), &error));
        EXPECT_EQ(Held(buffer), f.bytes) << f.name;
        // A file that fits is read into the block the buffer already has.
        if (block && f.bytes.size() <= largest)
        {
            // "short" fits the block made for 5000 bytes, and the empty d.bin the one made for
            // 9000, so Data() stays non-null even at size 0.
            EXPECT_EQ(buffer.Data(), block) << f.name;
        }
        // Growing may move the block, so the pointer is taken anew after a.bin and c.bin.
        if (f.bytes.size() > largest)
        {
            largest = f.bytes.size();
            block = buffer.Data();
        }
    }

    // A failure reports its reason and holds no bytes.
    int error = 0;
    EXPECT_FALSE(buffer.Load(PathOf("missing.bin"), 10, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(buffer.Size(), 0u);
}
