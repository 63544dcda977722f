// Tests of UScrollValue: the steps, the announced visible size and the snapping grid.
#include "gui/view/uscrollvalue.h"

#include "base/updatehandler.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// Counts the changes a value announces.
class ChangeCounter : public CmObject
{
public:
    // Other messages sent to dependents are ignored, so the count stands for value changes alone.
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

// Stops every 20 units.
class GridSnapper : public IScrollSnapper
{
public:
    // Works for positions from 0 up, because the remainder of a negative number would be negative.
    // A position on a stop gives the following stop for kAbove: 40 becomes 60. In the default mode
    // a tie goes up: 30 lies 10 from both 20 and 40 and becomes 40.
    int32_t snap(int32_t position, int32_t mode) override
    {
        const int32_t below = position - position % 20;
        switch (mode) {
        case kBelow: return below;
        case kAbove: return below + 20;
        default: return position - below < below + 20 - position ? below : below + 20;
        }
    }
};

} // namespace

TEST(UScrollValue, StartsEmptyWithVisibleSizeUnset)
{
    IPtr<UScrollValue> value = IPtr<UScrollValue>::adopt(new UScrollValue());
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 0);
    EXPECT_EQ(value->getInt(), 0);
    // -1 marks a visible size that nobody has set yet.
    EXPECT_EQ(value->getVisibleSize(), -1);
    EXPECT_TRUE(value->isTypeOf("UIntValue"));
    // With false as second argument only the exact class matches, not a base class.
    EXPECT_FALSE(value->isTypeOf("UIntValue", false));
}

TEST(UScrollValue, StepsBelowOneAreStoredAsOne)
{
    IPtr<UScrollValue> value = IPtr<UScrollValue>::adopt(new UScrollValue());
    value->setLineStep(0);
    value->setPageStep(-3);
    EXPECT_EQ(value->getLineStep(), 1);
    EXPECT_EQ(value->getPageStep(), 1);
    value->setLineStep(7);
    value->setPageStep(90);
    EXPECT_EQ(value->getLineStep(), 7);
    EXPECT_EQ(value->getPageStep(), 90);
}

TEST(UScrollValue, VisibleSizeIsAnnouncedOnlyWhenItChanges)
{
    IPtr<UScrollValue> value = IPtr<UScrollValue>::adopt(new UScrollValue());
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
    // In immediate mode the count can be read right after each setter, without triggering the
    // deferred updates.
    value->setImmediate(true);
    value->addDependent(static_cast<IDependent*>(counter.get()));
    // Equal to the initial value, so this is no change.
    value->setVisibleSize(-1);
    EXPECT_EQ(counter->changes, 0);
    value->setVisibleSize(40);
    EXPECT_EQ(counter->changes, 1);
    value->setVisibleSize(40);
    EXPECT_EQ(counter->changes, 1);
    EXPECT_EQ(value->getVisibleSize(), 40);
    // The counter is declared last and destroyed first, so it has to leave the value's dependents
    // before that.
    FObject::removeDependent(static_cast<IDependent*>(value.get()), counter.get());
}

TEST(UScrollValue, NewPositionsSnapToTheNearestStop)
{
    IPtr<UScrollValue> value = IPtr<UScrollValue>::adopt(new UScrollValue());
    GridSnapper grid;
    // The range has to reach 200, or the stop above 199 could not be taken.
    value->setMax(200);
    value->setSnapper(&grid);
    EXPECT_EQ(value->getInt(), 0) << "installing moves nothing";
    // 29 is 9 above 20 and 11 below 40, so it goes down; 199 is 19 above 180 and 1 below 200, so
    // it goes up.
    const struct
    {
        int32_t set;
        int32_t expected;
    } cases[] = {{29, 20}, {31, 40}, {30, 40}, {199, 200}, {7, 0}};
    for (const auto& c : cases) {
        value->setValue(c.set);
        EXPECT_EQ(value->getInt(), c.expected) << c.set;
    }
    value->setValue(40);
    // With a snapper the line step comes from the distance between the stops, here 60 - 40.
    EXPECT_EQ(value->getLineStep(), 20) << "the stops around 40 are 40 and 60";
}

TEST(UScrollValue, SettingTheCurrentPositionDoesNotSnap)
{
    IPtr<UScrollValue> value = IPtr<UScrollValue>::adopt(new UScrollValue());
    value->setMax(100);
    // Set before the snapper is installed, so the value rests between two stops.
    value->setValue(33);
    GridSnapper grid;
    value->setSnapper(&grid);
    // Were this snapped, 33 would become 40, its nearest stop.
    value->setValue(33);
    EXPECT_EQ(value->getInt(), 33);
    value->increment();
    EXPECT_EQ(value->getInt(), 40) << "increments snap as well";
}

TEST(UScrollValue, CopySharesTheSnapperAndKeepsTheFigures)
{
    IPtr<UScrollValue> value = IPtr<UScrollValue>::adopt(new UScrollValue());
    GridSnapper grid;
    value->setMax(100);
    value->setValue(60);
    value->setVisibleSize(30);
    value->setLineStep(3);
    value->setPageStep(27);
    value->setSnapper(&grid);
    // The clone comes back with a reference of its own, which is why it is adopted and not merely
    // assigned.
    IPtr<UScrollValue> copy = IPtr<UScrollValue>::adopt(static_cast<UScrollValue*>(value->clone()));
    EXPECT_EQ(copy->getInt(), 60);
    EXPECT_EQ(copy->getMax(), 100);
    EXPECT_EQ(copy->getVisibleSize(), 30);
    EXPECT_EQ(copy->getPageStep(), 27);
    // The same address as in the original: the snapper is shared, not cloned.
    EXPECT_EQ(copy->getSnapper(), &grid);
    EXPECT_STREQ(copy->className(), "UScrollValue");
}

} // namespace vorn
