// Tests of the load report: lines are kept only while a load collects, nested loads collect
// into the outermost one, and the lines join in their order.
#include "gui/app/uloadreport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ULoadReport, LinesAreKeptWhileALoadCollectsAndJoinInTheirOrder)
{
    ULoadReport& report = ULoadReport::instance();
    report.clear();
    report.addLine(u"before any load");
    EXPECT_TRUE(report.getLines().empty());
    {
        ULoadCollecting outer;
        EXPECT_TRUE(outer.isOutermost());
        report.addLine(u"first");
        report.addLine(u"");
        {
            ULoadCollecting inner;
            EXPECT_FALSE(inner.isOutermost());
            report.addLine(u"second");
        }
        EXPECT_TRUE(report.isCollecting());
        report.addLine(u"third");
    }
    EXPECT_FALSE(report.isCollecting());
    report.addLine(u"after the load");
    ASSERT_EQ(report.getLines().size(), size_t(3));
    EXPECT_STREQ(report.getText().text8(), "first\nsecond\nthird");
    report.clear();
    EXPECT_TRUE(report.getLines().empty());
    EXPECT_TRUE(report.getText().isEmpty());
    // A keyed line comes once until the report is cleared.
    {
        ULoadCollecting load;
        report.addLineOnce("inserts", u"too many");
        report.addLineOnce("inserts", u"too many again");
        report.addLineOnce("sends", u"other");
    }
    EXPECT_STREQ(report.getText().text8(), "too many\nother");
    report.clear();
    {
        ULoadCollecting load;
        report.addLineOnce("inserts", u"after clearing");
    }
    EXPECT_STREQ(report.getText().text8(), "after clearing");
    report.clear();
    // A stray end does not make the next load nested.
    report.endCollecting();
    ULoadCollecting next;
    EXPECT_TRUE(next.isOutermost());
}

// Lines a finished load left behind (nobody read them) belong to that load, not the next one.
TEST(ULoadReport, AnOutermostLoadStartsWithAnEmptyReport)
{
    ULoadReport& report = ULoadReport::instance();
    report.clear();
    {
        ULoadCollecting earlier;
        report.addLine(u"of the earlier load");
        report.addLineOnce("inserts", u"keyed in the earlier load");
    }
    ASSERT_EQ(report.getLines().size(), size_t(2)) << "kept until the next load begins";
    {
        ULoadCollecting next;
        EXPECT_TRUE(report.getLines().empty());
        report.addLineOnce("inserts", u"keyed in the next load");
        {
            ULoadCollecting nested;
            report.addLine(u"nested");
        }
        EXPECT_STREQ(report.getText().text8(), "keyed in the next load\nnested") << "a nested load keeps the lines";
    }
    report.clear();
}

} // namespace
} // namespace vorn
