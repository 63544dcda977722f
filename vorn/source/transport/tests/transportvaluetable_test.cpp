// Tests of the transport device's value table: size, unique names and tags, lookups both ways.
#include "transport/transportvaluetable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

// Names and tags serve as lookup keys, so a repeated one would leave a row that its own key cannot
// find. Since tags are unique, 0 may also occur just once, and "markerWindow" has it.
TEST(TransportValueTable, HoldsNinetyTwoRowsWithUniqueNamesAndTags)
{
    ASSERT_EQ(TransportValueTable::getRowCount(), 92);
    std::set<std::string> names;
    std::set<int32_t> tags;
    for (int32_t i = 0; i < TransportValueTable::getRowCount(); ++i)
    {
        const TransportValueRow* row = TransportValueTable::getRow(i);
        ASSERT_NE(row, nullptr) << i;
        // insert() answers false in second when the key is already there, so the failure names the
        // later row of a pair.
        EXPECT_TRUE(names.insert(row->name).second) << row->name;
        EXPECT_TRUE(tags.insert(row->tag).second) << row->tag;
    }
}

TEST(TransportValueTable, EveryRowIsFoundByItsNameAndByItsTag)
{
    for (int32_t i = 0; i < TransportValueTable::getRowCount(); ++i)
    {
        const TransportValueRow* row = TransportValueTable::getRow(i);
        ASSERT_NE(row, nullptr);
        // These compare pointers, not contents: both lookups must lead to the very row that
        // getRow(i) returns, and indexOf() must give back i.
        EXPECT_EQ(TransportValueTable::findByName(row->name), row) << row->name;
        EXPECT_EQ(TransportValueTable::findByTag(row->tag), row) << row->name;
        EXPECT_EQ(TransportValueTable::indexOf(row->name), i) << row->name;
    }
}

TEST(TransportValueTable, KnownRowsCarryTheirTagKindAndRange)
{
    struct Case
    {
        const char* name;
        int32_t tag;
        TransportValueKind kind;
        int32_t minimum;
        int32_t maximum;
        int32_t initial;
    };
    // Kinds without a numeric range carry 0, 0, 0. The numbered buttons are sampled at both ends:
    // "markerButton15" comes 14 after "markerButton1" and its tag 1214 is 14 after 1200, so a
    // shifted series would show here.
    const Case cases[] = {
        {"start", 4015, TransportValueKind::kSwitch, 0, 1, 0},
        {"stop", 4016, TransportValueKind::kSwitch, 0, 1, 1},
        {"markerWindow", 0, TransportValueKind::kSwitch, 0, 1, 0},
        {"time", 4023, TransportValueKind::kTime, 0, 0, 0},
        {"time2", 4102, TransportValueKind::kTimeProxy, 0, 0, 0},
        {"preRoll", 4032, TransportValueKind::kPreroll, 0, 0, 0},
        {"timeFormat2", 4103, TransportValueKind::kTimeFormat, 0, 0, 0},
        {"timeDomain", 4104, TransportValueKind::kTimeDomain, 0, 0, 0},
        {"tempo", 4026, TransportValueKind::kTempo, 0, 0, 0},
        {"signature", 4027, TransportValueKind::kSignature, 0, 0, 0},
        {"message", 4098, TransportValueKind::kText, 0, 0, 0},
        {"midiCycleRecordMode", 4108, TransportValueKind::kTextList, 0, 0, 0},
        {"midiOutActivity", 4111, TransportValueKind::kInteger, 0, 127, 0},
        {"shuttleMode", 4042, TransportValueKind::kInteger, 0, 1, 1},
        {"shuttleSpeed", 4043, TransportValueKind::kInteger, 0, 1000, 500},
        {"jog", 4044, TransportValueKind::kWheel, 0, 1000, 500},
        {"markerButton1", 1200, TransportValueKind::kSwitch, 0, 1, 0},
        {"markerButton15", 1214, TransportValueKind::kSwitch, 0, 1, 0},
        {"markerButtonR", 1305, TransportValueKind::kSwitch, 0, 1, 0},
        {"shuttleFw 1x", 2000, TransportValueKind::kSwitch, 0, 1, 0},
        {"shuttleBw 8x", 2007, TransportValueKind::kSwitch, 0, 1, 0},
        {"shuttleFw 1/2x", 2008, TransportValueKind::kSwitch, 0, 1, 0},
        {"shuttleBw 1/8x", 2013, TransportValueKind::kSwitch, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        const TransportValueRow* row = TransportValueTable::findByName(c.name);
        // Ends the test on a missing row, because the checks below read through the pointer.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->tag, c.tag) << c.name;
        EXPECT_EQ(row->kind, c.kind) << c.name;
        EXPECT_EQ(row->minimum, c.minimum) << c.name;
        EXPECT_EQ(row->maximum, c.maximum) << c.name;
        EXPECT_EQ(row->initial, c.initial) << c.name;
    }
}

TEST(TransportValueTable, ValuesReachableOnlyByTagOrNameAreNotRows)
{
    // Marker buttons by number, the locator buttons and the note-expression switch are
    // addressed by tag alone; "prerolling" and "autoQuantize" by name alone.
    const int32_t tagOnly[] = {1000, 1011, 1100, 1111, 1300, 1301, 1302, 1303, 4121, -1};
    for (int32_t tag : tagOnly)
        EXPECT_EQ(TransportValueTable::findByTag(tag), nullptr) << tag;
    // "Start" differs from the row "start" by its capital alone, so names are compared with case.
    // The empty name must not match a row either.
    const char* missing[] = {"prerolling", "autoQuantize", "Start", "shuttleFw 16x", ""};
    for (const char* name : missing)
    {
        EXPECT_EQ(TransportValueTable::findByName(name), nullptr) << name;
        // The -1 for an unknown name is no valid index, and getRow(-1) answers null, so passing
        // the result on unchecked gives null again.
        EXPECT_EQ(TransportValueTable::indexOf(name), -1) << name;
    }
    EXPECT_EQ(TransportValueTable::findByName(nullptr), nullptr);
    // Valid indices run from 0 to one below the row count, with 92 rows 0 to 91. The index just
    // outside either end gives null.
    EXPECT_EQ(TransportValueTable::getRow(-1), nullptr);
    EXPECT_EQ(TransportValueTable::getRow(TransportValueTable::getRowCount()), nullptr);
}

// Checks minimum <= initial <= maximum for each row. A row whose range is 0 to 0 passes only with
// the initial value 0, as the kinds without a range have it.
TEST(TransportValueTable, RangesHoldTheirInitialValues)
{
    for (int32_t i = 0; i < TransportValueTable::getRowCount(); ++i)
    {
        const TransportValueRow* row = TransportValueTable::getRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_LE(row->minimum, row->initial) << row->name;
        EXPECT_LE(row->initial, row->maximum) << row->name;
    }
}

} // namespace
} // namespace vorn
