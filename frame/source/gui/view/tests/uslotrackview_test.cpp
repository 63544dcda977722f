// Tests of the slot rack: the slots it shows for a source and how it follows slot updates.
#include "gui/view/uslotrackview.h"

#include "collect/fmessage.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vorn {

namespace {

// Stands in for a slot source, so that the tests decide which slots are used and can read back
// which ones the rack shows. The rack asks it for the slot count and the free slots and has it
// create the views; createSlotView() notes the index of each view, and shown() looks the rack's
// children up in that map. A test changes used first and then calls updateSlot() or notify(), as
// nothing here tells the rack.
class Slots : public ISlotViewSource
{
public:
    explicit Slots(int32_t count) : used(size_t(count), false) {}
    int32_t countSlots(int32_t kind) override
    {
        kinds.push_back(kind);
        return int32_t(used.size());
    }
    bool isSlotEmpty(int32_t, int32_t index) override { return !used[size_t(index)]; }
    UView* createSlotView(int32_t, int32_t index) override
    {
        UView* view = new UView(URect(0, 0, 40, 10), ConstString(""));
        slotOf[view] = index;
        return view;
    }
    // The slot of every child, in order.
    std::vector<int32_t> shown(const UView* rack)
    {
        std::vector<int32_t> result;
        for (UView* child = rack->getFirstSubView(); child; child = rack->getNextSubView(child))
            result.push_back(slotOf[child]);
        return result;
    }
    std::vector<bool> used;
    std::vector<int32_t> kinds;
    // Keyed by address: a view created at a reused address overwrites the old entry.
    std::map<const UView*, int32_t> slotOf;
};

} // namespace

// The rack shows slot 0 up to one past the highest used, within the eight there are: 4 gives 0 to
// 5, 7 gives 0 to 7 with no free slot after it, and no used slot gives slot 0 alone.
TEST(USlotRackView, ShowsTheSlotsUpToTheHighestUsedAndOneFreeSlot)
{
    struct Case
    {
        std::vector<int32_t> used;
        std::vector<int32_t> shown;
    };
    const Case cases[] = {
        {{0, 1, 2}, {0, 1, 2, 3}},
        {{}, {0}},
        {{7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{4}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        Slots slots(8);
        for (int32_t i : c.used)
            slots.used[size_t(i)] = true;
        USlotRackView* rack = new USlotRackView(URect(0, 0, 40, 0), 3, &slots);
        EXPECT_EQ(slots.shown(rack), c.shown);
        EXPECT_EQ(slots.kinds.front(), 3);
        // A column: the slots stand below each other.
        EXPECT_EQ(rack->getLastSubView()->getFrameRect().top, 10 * int32_t(c.shown.size() - 1));
        rack->release();
    }
}

TEST(USlotRackView, UpdatesTrimFreeSlotsToOneAndGrowToANewlyUsedSlot)
{
    Slots slots(8);
    slots.used[0] = slots.used[1] = slots.used[2] = true;
    UView* parent = new UView(URect(5, 5, 100, 100), ConstString(""));
    USlotRackView* rack = new USlotRackView(URect(0, 0, 40, 0), 0, &slots);
    parent->addView(rack);
    // Slot 1 is now the highest used, so slot 2 becomes the one free slot and the view of slot 3
    // goes. Three views of ten pixels make the rack 30 high.
    slots.used[2] = false;
    FMessage update("Update Slot");
    update.setInt("Index", 2);
    EXPECT_EQ(rack->notify(&update), 1);
    EXPECT_EQ(slots.shown(rack), (std::vector<int32_t>{0, 1, 2}));
    // The parent follows the rack's size and keeps its corner.
    EXPECT_EQ(parent->getFrameRect(), URect(5, 5, 45, 35));
    slots.used[6] = true;
    EXPECT_TRUE(rack->updateSlot(6));
    EXPECT_EQ(slots.shown(rack), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(parent->getFrameRect(), URect(5, 5, 45, 85));
    slots.used[7] = true;
    EXPECT_TRUE(rack->updateSlot(7));
    EXPECT_EQ(slots.shown(rack).size(), 8u);
    // The source has slots 0 to 7. Others must be refused before isSlotEmpty() is asked, as it
    // indexes used unchecked.
    EXPECT_FALSE(rack->updateSlot(8));
    EXPECT_FALSE(rack->updateSlot(-1));
    parent->release();
}

TEST(USlotRackView, WithoutASourceOrAViewThereIsNothingToShow)
{
    USlotRackView* rack = new USlotRackView(URect(0, 0, 40, 0), 0, nullptr);
    EXPECT_EQ(rack->countSubViews(), 0);
    EXPECT_FALSE(rack->updateSlot(0));
    rack->release();
}

} // namespace vorn
