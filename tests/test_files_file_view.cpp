// Views of a file: a page that cannot be read ends the work that touched it,
// not the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/file_view.h"
#include "files/read_only_file.h"
#include "tests/test_pages_util.h"

namespace
{
struct Touch
{
    const unsigned char* at;
    unsigned char seen;
};

void Read(void* context)
{
    auto& touch = *static_cast<Touch*>(context);
    touch.seen = *static_cast<const volatile unsigned char*>(touch.at);
}

class FileViewTest : public PagesTempDir
{
protected:
    // Writes `bytes` to `name` and opens it into m_file.
    void OpenNew(const std::string& name, const std::string& bytes)
    {
        std::string reason;
        ASSERT_TRUE(m_file.Open(WriteFile(name, bytes), reason)) << reason;
    }

    ReadOnlyFile m_file;
};
} // namespace

TEST_F(FileViewTest, APageCutOffUnderTheViewEndsTheWorkAndTheThreadGoesOn)
{
    if (!FileView::Available())
        GTEST_SKIP() << "this platform reads instead of mapping";
    const std::size_t page = FileView::Alignment();
    ASSERT_NO_FATAL_FAILURE(OpenNew("shrinks.bin", std::string(3 * page, 'x')));
    const int fd = m_file.Descriptor();
    FileView view;
    ASSERT_TRUE(view.Map(fd, 0, 3 * page));
    EXPECT_EQ(FileView::CurrentLength(fd), static_cast<std::int64_t>(3 * page));

    // Another program cuts the file to its first page.
    std::filesystem::resize_file(m_dir / "shrinks.bin", page);
    EXPECT_EQ(FileView::CurrentLength(fd), static_cast<std::int64_t>(page));

    Touch gone{view.Data() + 2 * page, 0};
    Touch kept{view.Data(), 0};
    EXPECT_FALSE(RunReadingViews(&Read, &gone));
    EXPECT_TRUE(RunReadingViews(&Read, &kept));
    EXPECT_EQ(kept.seen, 'x');
    // Caught again: the first catch left nothing blocked.
    EXPECT_FALSE(RunReadingViews(&Read, &gone));
}

TEST_F(FileViewTest, OffsetsOffTheAlignmentAndEmptyViewsAreRefused)
{
    if (!FileView::Available())
        GTEST_SKIP() << "this platform reads instead of mapping";
    const std::size_t page = FileView::Alignment();
    ASSERT_NO_FATAL_FAILURE(OpenNew("two_pages.bin", std::string(2 * page, 'y')));
    const int fd = m_file.Descriptor();
    FileView view;
    EXPECT_FALSE(view.Map(fd, 1, page));
    EXPECT_EQ(view.Data(), nullptr);
    EXPECT_FALSE(view.Map(fd, 0, 0));
    ASSERT_TRUE(view.Map(fd, page, page));
    EXPECT_EQ(view.Data()[page - 1], 'y');
}
