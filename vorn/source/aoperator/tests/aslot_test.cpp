// Tests of the insert folder's stored record read back: the stored slot sets beyond its slots.
#include "aoperator/aslot.h"

#include "collect/fattributes.h"
#include "gui/app/uloadreport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Restores stored records into a folder of two slots and checks that the load report warns only
// when a set beyond those slots holds a plug-in. Each case builds its own folder and record and
// clears the shared report first, so no line carries over from the case before.
TEST(ASlotFolder, TheSurplusWarningFollowsTheSetsBeyondTheSlotsAlone)
{
    // Two slots; the "State" of each stored set, 1 for one that holds a plug-in.
    const struct
    {
        std::vector<int32_t> states;
        bool warned;
    } cases[] = {
        {{0, 0, 1, 0}, true},
        {{0, 0, 0, 1}, true},
        {{1, 1, 0}, false},
        {{1, 1, 0, 0}, false},
        {{1, 1}, false},
    };
    const std::string warning = "Channel 'Audio 1' contains more insert slots than supported by this program version. "
                                "The slots are being discarded.";
    for (const auto& c : cases) {
        auto folder = IPtr<ASlotFolder>::adopt(new ASlotFolder());
        // Plain slots are enough: restoreState uses up a set for each of them without restoring a
        // plug-in, so the sets from the third on are surplus.
        for (int32_t i = 0; i < 2; ++i) {
            auto slot = IPtr<ASlot>::adopt(new ASlot());
            ASSERT_TRUE(folder->addSlot(slot.get()));
        }
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        for (const int32_t state : c.states) {
            auto* set = new FAttributes();
            set->setInt("State", state);
            stored->addSubAttributes("Slot", set);
        }
        ULoadReport::instance().clear();
        {
            ULoadCollecting collecting;
            // Mode 0 is the project load, the one mode in which surplus sets are reported.
            ASSERT_TRUE(folder->restoreState(*stored, 0, "Audio 1"));
        }
        const std::vector<String>& lines = ULoadReport::instance().getLines();
        EXPECT_EQ(lines.size(), c.warned ? size_t(1) : size_t(0)) << c.states.size() << " " << c.warned;
        // A failed EXPECT_EQ does not end the test, so the empty check keeps lines[0] from being
        // read when the warning did not come.
        if (c.warned && !lines.empty()) {
            EXPECT_EQ(std::string(lines[0].text8()), warning);
        }
    }
    ULoadReport::instance().clear();
}

} // namespace
} // namespace vorn
