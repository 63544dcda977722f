// Tests of recording that follows the track selection: selecting a track whose kind enables it
// asks the track to arm its output, deselecting disarms it.
#include "engine/mtrackevent.h"

#include "collect/fmessenger.h"
#include "devices/pdevicenode.h"
#include "engine/mdatanode.h"
#include "engine/mtrack.h"
#include "engine/mtrackconnection.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// An output with a record-enable value.
class ArmableChannel : public PDeviceNode
{
public:
    // The device name is the one that the fixture's connection asks for.
    ArmableChannel() : PDeviceNode("Channel") {}
    // Only tag 4002 yields the value; other tags get null. The pointer stays owned by the channel.
    UValue* getValueByTag(int32_t tag) const override { return tag == 4002 ? armed.get() : nullptr; }
    IPtr<UIntValue> armed = IPtr<UIntValue>::adopt(new UIntValue(0, 1));

protected:
    ~ArmableChannel() override = default;
};

// A track kind whose preference lets recording follow the selection.
class FollowingTrack : public MTrackEvent
{
public:
    using MTrackEvent::MTrackEvent;
    // The answer can be switched in the middle of a test through follows, to play a preference
    // being turned off.
    bool enableRecordOnSelect() const override { return follows; }
    bool follows = true;

protected:
    ~FollowingTrack() override = default;
};

struct RecordOnSelectTest : ::testing::Test
{
    void SetUp() override
    {
        // The connection and the output are both in place before connect() is called. The tests
        // need a connected track, since an unconnected one arms nothing.
        MTrackConnection connection;
        connection.type = MTrackConnection::kDevice;
        connection.deviceName = FString("Channel");
        implementation->setConnection(connection);
        ASSERT_TRUE(implementation->setOutput(channel.get()));
        ASSERT_TRUE(implementation->connect());
    }
    void TearDown() override { implementation->disconnect(); }

    // Delivers what the selection posted.
    void deliver() { FMessenger::instance()->deliverPostedMessages(); }

    IPtr<ArmableChannel> channel = IPtr<ArmableChannel>::adopt(new ArmableChannel);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
    // Declared after the node and the implementation because its initializer uses both, and
    // members are initialized in the order of declaration.
    IPtr<FollowingTrack> track = IPtr<FollowingTrack>::adopt(new FollowingTrack(node.get(), implementation.get()));
};

TEST_F(RecordOnSelectTest, SelectingArmsTheOutputAndDeselectingDisarmsIt)
{
    track->setSelected(true);
    // Selecting only posts a message to the track. The value stays 0 until the messenger delivers
    // it, which is why each change of selection here is followed by deliver().
    EXPECT_TRUE(FMessenger::instance()->hasMessages(static_cast<CmObject*>(track.get()), "TriggerRecordEnable"));
    EXPECT_EQ(channel->armed->getInt(), 0) << "armed only when the message arrives";
    deliver();
    EXPECT_EQ(channel->armed->getInt(), 1);
    track->setSelected(false);
    deliver();
    EXPECT_EQ(channel->armed->getInt(), 0);
}

TEST_F(RecordOnSelectTest, NothingFollowsWhereTheKindDoesNotEnableItOrTheOutputCannotArm)
{
    track->follows = false;
    track->setSelected(true);
    EXPECT_FALSE(FMessenger::instance()->hasMessages(static_cast<CmObject*>(track.get()), "TriggerRecordEnable"));
    // Calls the update directly, without a message, to show that it asks the kind again: the track
    // is selected, yet nothing is armed while follows is false.
    track->updateRecordEnable();
    EXPECT_EQ(channel->armed->getInt(), 0);

    track->follows = true;
    // From here on the kind allows recording, so the disabled value is the one thing that keeps
    // the output from being armed.
    channel->armed->enable(false);
    track->updateRecordEnable();
    EXPECT_EQ(channel->armed->getInt(), 0) << "a disabled value is left alone";
    channel->armed->enable(true);

    // The value is enabled again by now, which leaves the missing connection as the only reason
    // for the 0 below.
    implementation->disconnect();
    track->updateRecordEnable();
    EXPECT_EQ(channel->armed->getInt(), 0) << "a track that is not connected arms nothing";
    // Disconnecting let go of the output.
    ASSERT_TRUE(implementation->setOutput(channel.get()));
    // With the output set anew and connected, the same call arms it. This shows that the earlier
    // zeros came from the blocked conditions and not from an update that does nothing.
    ASSERT_TRUE(implementation->connect());
    track->updateRecordEnable();
    EXPECT_EQ(channel->armed->getInt(), 1);
}

TEST_F(RecordOnSelectTest, ATrackThatGoesTakesTheMessagesPostedToItAlong)
{
    IPtr<MListNode> otherNode = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> otherImplementation = IPtr<MTrack>::adopt(new MTrack);
    // Held by a plain pointer so that the release below drops the last reference and destroys the
    // track while its message is still waiting.
    auto* other = new FollowingTrack(otherNode.get(), otherImplementation.get());
    other->setSelected(true);
    ASSERT_TRUE(FMessenger::instance()->hasMessages(static_cast<CmObject*>(other), "TriggerRecordEnable"));
    other->release();
    // The track is gone, so the question is asked without naming a receiver.
    EXPECT_FALSE(FMessenger::instance()->hasMessages(nullptr, "TriggerRecordEnable"));
    // Delivery after the track's end must find nothing addressed to it; a message left in the
    // queue would reach a destroyed object.
    deliver();
}

TEST_F(RecordOnSelectTest, AChildTrackAsksItsParentWhoseAnswerItTakes)
{
    IPtr<MListNode> childNode = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> childImplementation = IPtr<MTrack>::adopt(new MTrack);
    auto* child = new MTrackEvent(childNode.get(), childImplementation.get());
    // Adding the child to the node of the fixture's track is what makes that track its parent. The
    // child is a plain MTrackEvent, so its answer of true can only come from the parent.
    ASSERT_TRUE(node->addEvent(child));
    EXPECT_TRUE(child->enableRecordOnSelect());
    child->setSelected(true);
    // The message goes to the parent, whose output is the one to be armed, and none is posted to
    // the child.
    EXPECT_TRUE(FMessenger::instance()->hasMessages(static_cast<CmObject*>(track.get()), "TriggerRecordEnable"));
    EXPECT_FALSE(FMessenger::instance()->hasMessages(static_cast<CmObject*>(child), "TriggerRecordEnable"));
    track->follows = false;
    EXPECT_FALSE(child->enableRecordOnSelect());
    // The message is still pending in the shared messenger, so it is withdrawn to keep it out of
    // later tests.
    FMessenger::instance()->cancelMessages(static_cast<CmObject*>(track.get()));
}

} // namespace
} // namespace vorn
