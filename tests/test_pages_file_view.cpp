// Views of a file: a page that cannot be read ends the work that touched it,
// not the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pages/file_view.h"
#include "pages/read_only_file.h"
#include "tests/test_pages_util.h"

namespace
{
// Context handed through the `void*` of `RunReadingViews` to `Read`: `at` is the address to load,
// `seen` receives the byte.
struct Touch
{
    const unsigned char* at;
    unsigned char seen;
};

void Read(void* context)
{
    auto& touch = *static_cast<Touch*>(context);
    // The volatile access forces a real load from the mapped page; a plain one could be dropped or
    // merged, and the page might never be touched.
    touch.seen = *static_cast<const volatile unsigned char*>(touch.at);
}

using FileViewTest = PagesTempDir;
} // namespace

TEST_F(FileViewTest, APageCutOffUnderTheViewEndsTheWorkAndTheThreadGoesOn)
{
    if (!FileView::Available())
        GTEST_SKIP() << "this platform reads instead of mapping";
    const std::size_t page = FileView::Alignment();
    const wxString path = WriteFile("shrinks.bin", std::string(3 * page, 'x'));
    ReadOnlyFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    FileView view;
    ASSERT_TRUE(view.Map(file.Descriptor(), 0, 3 * page));
    EXPECT_EQ(FileView::CurrentLength(file.Descriptor()), static_cast<std::int64_t>(3 * page));

    // Another program cuts the file to its first page.
    std::filesystem::resize_file(m_dir / "shrinks.bin", page);
    EXPECT_EQ(FileView::CurrentLength(file.Descriptor()), static_cast<std::int64_t>(page));

    // With the file down to one page, offset `2 * page` lies a whole page past its end, so loading
    // it faults, while offset 0 is still backed by the file.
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
    const wxString path = WriteFile("two_pages.bin", std::string(2 * page, 'y'));
    ReadOnlyFile file;
    std::string reason;
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    FileView view;
    // The length is valid here, so only the offset of 1, not a multiple of the alignment, can
    // cause the refusal.
    EXPECT_FALSE(view.Map(file.Descriptor(), 1, page));
    EXPECT_EQ(view.Data(), nullptr);
    EXPECT_FALSE(view.Map(file.Descriptor(), 0, 0));
    ASSERT_TRUE(view.Map(file.Descriptor(), page, page));
    // The view starts at file offset `page`, so index `page - 1` is file byte `2 * page - 1`, the
    // last one.
    EXPECT_EQ(view.Data()[page - 1], 'y');
}
