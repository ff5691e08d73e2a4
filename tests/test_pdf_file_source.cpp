// The file source the PDF counter hands qpdf, held against qpdf's own source
// over the same bytes in memory: every answer must be the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <qpdf/BufferInputSource.hh>

#include "pdf/pdf_file_source.h"
#include "tests/test_pages_util.h"

namespace
{
// Runs a file-backed source and qpdf's in-memory one through the same random calls and compares
// them after each step. The content is written to a temporary file for the one and copied into a
// buffer for the other, so a difference comes from the reading, not the data. Both random
// generators have fixed seeds, so a failing step number can be reproduced. A second test covers
// seeks that must throw.
constexpr std::size_t kBlock = 16 * 1024;

// Bytes with line ends placed where the blocks meet: alone, as runs that
// cross a block boundary, and at the very end.
std::string Content()
{
    std::mt19937 random(7);
    std::string bytes(3 * kBlock + 1234, 'x');
    for (char& c : bytes)
        c = static_cast<char>('a' + random() % 26);
    for (std::size_t i = 500; i < bytes.size(); i += 997)
        bytes[i] = random() % 2 ? '\n' : '\r';
    // Each replacement is as long as what it replaces, so later offsets stay put. This one ends
    // the first block.
    bytes.replace(kBlock - 1, 1, "\n");
    // Three bytes fall on each side of the boundary at 32768, which splits the middle "\r\n" pair
    // between two blocks.
    bytes.replace(2 * kBlock - 3, 6, "\r\n\r\n\r\n");
    bytes.replace(3 * kBlock, 1, "\r");
    bytes.replace(bytes.size() - 2, 2, "\r\n");
    return bytes;
}

class PdfFileSourceTest : public PagesTempDir
{
};
} // namespace

TEST_F(PdfFileSourceTest, AnswersAsQpdfsOwnSourceDoes)
{
    const std::string content = Content();
    const wxString path = WriteFile("source.pdf", content);
    ReadOnlyFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    PdfFileSource ours(std::move(file), "ours", static_cast<qpdf_offset_t>(content.size()));
    // The buffer only points into this vector, which must outlive the reference source.
    std::vector<unsigned char> copy(content.begin(), content.end());
    Buffer buffer(copy.data(), copy.size());
    BufferInputSource reference("reference", &buffer);

    std::mt19937 random(11);
    std::vector<char> a(3 * kBlock), b(3 * kBlock);
    for (int step = 0; step < 20000; ++step)
    {
        const unsigned op = random() % 7;
        SCOPED_TRACE(std::to_string(step) + " op " + std::to_string(op) + " at " +
                     std::to_string(reference.tell()));
        switch (op)
        {
        case 0:
        {
            // Anywhere, a little past the end included.
            const qpdf_offset_t to = static_cast<qpdf_offset_t>(random() % (content.size() + 50));
            ours.seek(to, SEEK_SET);
            reference.seek(to, SEEK_SET);
            break;
        }
        case 1:
        {
            // From -100 to 99; the cast comes before the subtraction because unsigned arithmetic
            // would wrap.
            const qpdf_offset_t by = static_cast<qpdf_offset_t>(random() % 200) - 100;
            if (ours.tell() + by >= 0)
            {
                ours.seek(by, SEEK_CUR);
                reference.seek(by, SEEK_CUR);
            }
            break;
        }
        case 2:
        {
            // At most 2999 bytes back, far less than the content holds, so this needs no guard
            // against landing before the start.
            const qpdf_offset_t back = -static_cast<qpdf_offset_t>(random() % 3000);
            ours.seek(back, SEEK_END);
            reference.seek(back, SEEK_END);
            break;
        }
        case 3:
        case 4:
        {
            // Mostly short reads, now and then one over several blocks.
            const std::size_t length = random() % 8 == 0 ? random() % a.size() : random() % 300;
            const std::size_t got = ours.read(a.data(), length);
            ASSERT_EQ(got, reference.read(b.data(), length));
            ASSERT_EQ(std::string(a.data(), got), std::string(b.data(), got));
            break;
        }
        case 5:
            ASSERT_EQ(ours.findAndSkipNextEOL(), reference.findAndSkipNextEOL());
            break;
        case 6:
            // The character need not be the one last read; what counts is that both sources end up
            // at the same offset.
            ours.unreadCh('x');
            reference.unreadCh('x');
            break;
        }
        ASSERT_EQ(ours.tell(), reference.tell());
        ASSERT_EQ(ours.getLastOffset(), reference.getLastOffset());
    }
    ours.rewind();
    EXPECT_EQ(ours.tell(), 0);
}

TEST_F(PdfFileSourceTest, RefusesToSeekBeforeTheStart)
{
    const wxString path = WriteFile("short.pdf", "%PDF-1.4\n");
    ReadOnlyFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    PdfFileSource source(std::move(file), "short", 9);
    EXPECT_THROW(source.seek(-1, SEEK_SET), std::runtime_error);
    // With 9 bytes in the file, 10 back from the end is offset -1.
    EXPECT_THROW(source.seek(-10, SEEK_END), std::runtime_error);
    // A refused seek must leave the position where it was.
    EXPECT_EQ(source.tell(), 0);
}
