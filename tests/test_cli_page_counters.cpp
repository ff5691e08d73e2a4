// The page counter of `leaftally-cli --exact`, given the files as the walk
// hands them over.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "count/page_counters.h"
#include "tests/test_pages_util.h"

namespace
{
class ExactPageCounter : public PagesTempDir
{
};
} // namespace

// What the walk opened is what is counted; a file that cannot be read is
// reported as one (the run then ends with status 1), never as a document
// that could not be read exactly.
TEST_F(ExactPageCounter, CountsTheFileTheWalkOpenedAndReportsOneItCannotRead)
{
    const PageCounterFn count = PageCounterFor(true);
    ReadBlock block;

    PageJob opened;
    opened.kind = FileKind::Pdf;
    opened.path = WriteFile("doc.pdf", ReadTestData("exact/lo.pdf"));
    std::string reason;
    ASSERT_TRUE(opened.file.Open(opened.path, reason, nullptr, &opened.length)) << reason;
#ifndef _WIN32
    // The name leads to a FIFO by the time the pages are counted.
    ASSERT_EQ(::unlink((m_dir / "doc.pdf").c_str()), 0);
    ASSERT_EQ(::mkfifo((m_dir / "doc.pdf").c_str(), 0600), 0);
#endif
    const PageOutcome counted = count(opened, block);
    EXPECT_TRUE(counted.exact);
    EXPECT_EQ(counted.pages, 10u);
    EXPECT_EQ(counted.readError, 0);
    EXPECT_EQ(counted.fallbackReason, "");

    PageJob unopened;
    unopened.kind = FileKind::Pdf;
    unopened.path = PathOf("gone.pdf");
    unopened.length = 1000;
    const PageOutcome unread = count(unopened, block);
    EXPECT_FALSE(unread.exact);
    EXPECT_NE(unread.readError, 0);
    EXPECT_EQ(unread.fallbackReason, "");
}
