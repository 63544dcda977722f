// Tests of the mixer channel base: its class records, the automation-owner flag, and the mixer
// index value that is enabled exactly while it is above 0, however it was written.
#include "devices/pmixerchannel.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Follows the base pointers from the given record, so the most derived class comes first and the
// root last. A null record gives an empty list.
std::vector<std::string> recordChain(const MetaClass* record)
{
    std::vector<std::string> names;
    for (; record; record = record->base)
        names.push_back(record->className);
    return names;
}

TEST(PMixerChannel, ItsRecordsRunThroughTheChannelToTheDeviceNodeAndNeitherCanBeMadeByName)
{
    auto channel = IPtr<PMixerChannel>::adopt(new PMixerChannel("Channel", "Channel"));
    const std::vector<std::string> chain = recordChain(channel->getMetaClass());
    // Stops the test before the indexing below if the chain is too short. A longer chain passes,
    // since the device node may have bases of its own.
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(chain[0], "PMixerChannel");
    EXPECT_EQ(chain[1], "PChannel");
    EXPECT_EQ(chain[2], "PDeviceNode");
    // A null create function is what keeps a class from being made by name.
    EXPECT_EQ(PMixerChannel::metaClass.create, nullptr);
    EXPECT_EQ(PChannel::metaClass.create, nullptr);
    EXPECT_TRUE(PMixerChannel::metaClass.isDerivedFrom("PChannel"));
    EXPECT_TRUE(channel->isTypeOf("PMixerChannel", false));
    // With false the test asks for the exact class, with true it also accepts a base class.
    EXPECT_FALSE(channel->isTypeOf("PChannel", false));
    EXPECT_TRUE(channel->isTypeOf("PChannel", true));
    EXPECT_TRUE(channel->getNodeFlags() & PDeviceNode::kAutomationOwner);
}

TEST(PMixerChannel, TheMixerIndexIsEnabledExactlyWhileItIsAboveZero)
{
    auto channel = IPtr<PMixerChannel>::adopt(new PMixerChannel("Channel", "Channel"));
    UIntValue* value = channel->getMixerIndexValue();
    EXPECT_EQ(channel->getControllerValue("mixerIndex"), value);
    EXPECT_EQ(channel->getControllerValue("mixer"), nullptr);
    EXPECT_FALSE(value->isEnabled());
    const struct
    {
        int32_t written;
        int32_t kept;
        // The rows run in order on one channel, so each starts from the state the row before left.
        // Values are held to 0 through 100000: 100001 is kept as 100000 and stays enabled, then -2
        // is kept as 0 and disables the value again.
        bool enabled;
    } cases[] = {{3, 3, true}, {0, 0, false}, {100000, 100000, true}, {100001, 100000, true}, {-2, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        channel->setMixerIndex(c.written);
        EXPECT_EQ(channel->getMixerIndex(), c.kept);
        EXPECT_EQ(value->isEnabled(), c.enabled);
    }
}

TEST(PMixerChannel, AWriteToTheValueItselfEnablesOrDisablesItWhenTheChangeArrives)
{
    auto channel = IPtr<PMixerChannel>::adopt(new PMixerChannel("Channel", "Channel"));
    UIntValue* value = channel->getMixerIndexValue();
    value->setInt(4);
    // A direct write is noticed through a deferred update, so the pending updates are delivered
    // before the state is checked. The setter in the test above needs no such step.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_TRUE(value->isEnabled());
    value->setInt(0);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_FALSE(value->isEnabled());
}

TEST(PMixerChannel, ACopyHasAValueOfItsOwnThatFollowsTheSameRule)
{
    auto channel = IPtr<PMixerChannel>::adopt(new PMixerChannel("Channel", "Channel"));
    channel->setMixerIndex(5);
    auto copy = IPtr<PMixerChannel>::adopt(new PMixerChannel(*channel));
    EXPECT_NE(copy->getMixerIndexValue(), channel->getMixerIndexValue());
    EXPECT_EQ(copy->getMixerIndex(), 5);
    EXPECT_TRUE(copy->getMixerIndexValue()->isEnabled());
    // Writing to the copy's value must reach the copy alone: the original still holds 5 and stays
    // enabled.
    copy->getMixerIndexValue()->setInt(0);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_FALSE(copy->getMixerIndexValue()->isEnabled());
    EXPECT_EQ(channel->getMixerIndex(), 5);
    EXPECT_TRUE(channel->getMixerIndexValue()->isEnabled());
}

} // namespace
} // namespace vorn
