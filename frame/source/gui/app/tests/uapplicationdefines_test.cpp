// Tests of the application's configuration defines: set, read, replaced, removed, and the off test.
#include "gui/app/uapplication.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(UApplicationDefines, ASetDefineReadsItsValueAndARemovedOneIsAbsent)
{
    UApplication::setDefine("testDefineCount", 8.0);
    double value = -1.0;
    EXPECT_EQ(UApplication::getDefine("testDefineCount", value), 0);
    EXPECT_EQ(value, 8.0);
    UApplication::setDefine("testDefineCount", 2.5);
    EXPECT_EQ(UApplication::getDefine("testDefineCount", value), 0);
    EXPECT_EQ(value, 2.5);
    UApplication::removeDefine("testDefineCount");
    value = -1.0;
    EXPECT_NE(UApplication::getDefine("testDefineCount", value), 0);
    EXPECT_EQ(value, -1.0);
    EXPECT_NE(UApplication::getDefine(nullptr, value), 0);
}

TEST(UApplicationDefines, ADefineIsOffWhenAbsentOrZero)
{
    struct Case
    {
        bool set;
        double value;
        bool off;
    };
    for (const Case& c : {Case{false, 0.0, true}, Case{true, 0.0, true}, Case{true, 1.0, false},
                          Case{true, -3.0, false}, Case{true, 0.5, false}}) {
        if (c.set)
            UApplication::setDefine("testDefineSwitch", c.value);
        EXPECT_EQ(UApplication::isDefineOff("testDefineSwitch"), c.off) << c.set << " " << c.value;
        UApplication::removeDefine("testDefineSwitch");
    }
}

} // namespace
} // namespace vorn
