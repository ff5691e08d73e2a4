// Page sizes named as a print shop quotes them, and counted in the reports'
// order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scan/page_sizes.h"

namespace
{
double Points(double mm)
{
    return mm * 72 / 25.4;
}
} // namespace

TEST(PageSizeName, NamesTheNearestSheetWithinTwoMillimetres)
{
    struct Case
    {
        double width, height; // points
        const char* name;
    };
    const Case cases[] = {
        // As writers store them, in points.
        {595, 842, "A4"},
        {595.276, 841.89, "A4"},
        {842, 595, "A4"}, // landscape is the same sheet
        {2384, 3370, "A0"},
        {1684, 2384, "A1"},
        {1191, 1684, "A2"},
        {842, 1191, "A3"},
        {420, 595, "A5"},
        {298, 420, "A6"},
        {709, 1001, "B4"},
        {499, 709, "B5"},
        {612, 792, "Letter"},
        {792, 612, "Letter"},
        {612, 1008, "Legal"},
        {792, 1224, "Tabloid"},
        {1224, 792, "Tabloid"},
        {522, 756, "Executive"},
        // Slides: 10 inches wide, and the widescreen 13.333 by 7.5.
        {720, 540, "Screen 4x3"},
        {720, 405, "Screen 16x9"},
        {720, 450, "Screen 16x10"},
        {960, 540, "Widescreen"},
        // Two millimetres off on each side still names the sheet, a hair
        // more does not.
        {Points(212), Points(299), "A4"},
        {Points(208), Points(295), "A4"},
        {Points(212.2), Points(297), "212x297 mm"},
        {Points(210), Points(294.5), "210x295 mm"},
        // Anything else: whole millimetres, the smaller side first.
        {793.701, 446.457, "158x280 mm"}, // 157.5 by 280
        {Points(300.4), Points(100.6), "101x300 mm"},
        {0.1, 0.1, "1x1 mm"},
        // Nothing to name.
        {0, 842, "unknown"},
        {595, -842, "unknown"},
        {std::numeric_limits<double>::quiet_NaN(), 842, "unknown"},
        {std::numeric_limits<double>::infinity(), 842, "unknown"},
        {1e300, 1e300, "unknown"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(PageSizeName(c.width, c.height), c.name);
    }
}

TEST(PageSizeName, NoNameHoldsAReportSeparator)
{
    for (double width = 50; width < 3500; width += 37.3)
        for (double height = 50; height < 3500; height += 41.9)
            EXPECT_EQ(PageSizeName(width, height).find_first_of(":;,\"\r\n"), std::string::npos);
}

TEST(PageSizeTally, OrdersByPagesThenByNameAndFillsUpWithUnknown)
{
    PageSizeTally tally;
    tally.Add("A4", 3);
    tally.Add("A3");
    tally.Add("Letter", 3);
    tally.Add("A3", 2);
    tally.Add("B5", 0); // adds nothing
    PageSizeTally more;
    more.Add("A0");
    tally.Add(more);
    EXPECT_EQ(tally.Pages(), 10u);
    using Sizes = std::vector<std::pair<std::string, std::uint32_t>>;
    EXPECT_EQ(tally.Ordered(), (Sizes{{"A3", 3}, {"A4", 3}, {"Letter", 3}, {"A0", 1}}));
    EXPECT_EQ(tally.UpTo(14).Ordered(),
              (Sizes{{"unknown", 4}, {"A3", 3}, {"A4", 3}, {"Letter", 3}, {"A0", 1}}));
    EXPECT_EQ(tally.UpTo(10), tally);
    EXPECT_EQ(PageSizeTally().UpTo(5).Ordered(), (Sizes{{"unknown", 5}}));
    EXPECT_TRUE(PageSizeTally().UpTo(0).Empty());
}
