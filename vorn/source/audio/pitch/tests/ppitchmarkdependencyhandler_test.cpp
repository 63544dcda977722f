// Tests of the pitch-mark dependency handler: a change of the medium's audio drops its pitch
// marks, other changes keep them.
#include "audio/pitch/ppitchmarkdependencyhandler.h"
#include "audio/pitch/ppitchmarklist.h"

#include "collect/fattributevalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Works through the shared registry of dependents, as the handler hears of a medium only by
// mediumChanged; each step changes the flags or the stored entry and looks at what is left.
TEST(PPitchMarkDependencyHandler, AnAudioChangeDropsTheKeptPitchMarks)
{
    auto descriptor = IPtr<PMediaDescriptor>::adopt(new PMediaDescriptor);
    auto* marks = new PPitchMarkList;
    ASSERT_TRUE(descriptor->attributes().setObject(PPitchMarkList::kDataType, marks, FAttributeList::kTakeOver));
    descriptor->attributes().setInt("other", 3);
    MediumDependents& dependents = MediumDependents::instance();
    // The registry is shared by the whole process and may already hold handlers, so the end
    // compares with this count, not with zero.
    const int32_t before = dependents.count();
    dependents.add(&PPitchMarkDependencyHandler::instance());

    descriptor->setChangeFlags(0x1);
    dependents.mediumChanged(descriptor);
    EXPECT_NE(descriptor->attributes().find(PPitchMarkList::kDataType), nullptr);
    // Adds 0x400 to the 0x1 that left the marks alone, so that bit alone causes the drop.
    descriptor->setChangeFlags(0x401);
    dependents.mediumChanged(descriptor);
    EXPECT_EQ(descriptor->attributes().find(PPitchMarkList::kDataType), nullptr);
    EXPECT_NE(descriptor->attributes().find("other"), nullptr);

    // Same key and flags, but an integer: the key alone must not get an entry dropped.
    descriptor->attributes().setInt(PPitchMarkList::kDataType, 7);
    dependents.mediumChanged(descriptor);
    EXPECT_NE(descriptor->attributes().find(PPitchMarkList::kDataType), nullptr);
    EXPECT_TRUE(PPitchMarkDependencyHandler::instance().canApplyCommand(descriptor, nullptr));
    dependents.remove(&PPitchMarkDependencyHandler::instance());
    EXPECT_EQ(dependents.count(), before);
}

} // namespace
} // namespace vorn
