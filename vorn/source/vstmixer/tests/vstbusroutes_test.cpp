// Tests of the routes that follow bus channels: replacing a bus in every route, removing a child
// bus, announcing a bus change and attaching a bus channel's busses again.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "vstmixer/vstbusvalue.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace vorn {
namespace {

// Speaker codes as getSpeakerType() reports them. On a stereo bus child 0 has the left speaker (1)
// and child 1 the right one (2); the tests assert this before they build routes on a child's
// index.
constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;

// A dependent that keeps the messages sent to it in their order of arrival. The tests put it on
// the stack, so it has to be taken off the object it listens to before the test function returns.
class MessageLog : public FObject
{
public:
    // Only the message is kept, not its sender, so a count tells something only while the log
    // depends on a single object.
    void update(FUnknown* changedObject, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// Each test gets a mixer of its own without channels and adds the busses it needs. The output()
// and input() helpers count per kind in the order of adding, so output(0) is the first output bus
// made, whatever inputs there are. A route set through a value is not there to read until
// deliver() has run.
class VSTBusRoutesTest : public ::testing::Test
{
protected:
    ~VSTBusRoutesTest() override { mixer->release(); }

    VSTOutputChannel* output(int32_t index) const
    {
        // The cast is unchecked; it holds because the kind asked for is the one that belongs to
        // the class.
        return static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    VSTInputChannel* input(int32_t index) const
    {
        return static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, index));
    }
    VSTAudioChannel* newAudio() const
    {
        return static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    }
    // Returns a borrowed pointer. The release gives up the reference from new, so from then on the
    // channel's slot list keeps the send alive, and the destination is set on a slot that is
    // already in its channel.
    static ASendSlot* addSend(VSTChannel* channel, VstOpBus* destination)
    {
        auto* send = new ASendSlot();
        channel->getSends()->addSlot(send);
        send->release();
        send->setDestination(destination);
        return send;
    }
    // Routes the way a value change does: the bus's uid goes into the output bus value, and the
    // channel follows it when the deferred update arrives. Without the delivery getOutputBus()
    // could still give the former bus.
    static void routeOutput(VSTChannel* channel, const VstOpBus* bus)
    {
        channel->getOutputBusValue()->setInt(bus->getBusUid());
        deliver();
    }
    // Value changes reach their dependents deferred.
    static void deliver() { UpdateHandler::instance(true)->triggerDeferedUpdates(); }

    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTBusRoutesTest, ReplacingAnOutputBusMovesOutputsSendsAndChildRoutes)
{
    mixer->addOutputBusOfType("A", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("B", ASpeakerArrangement::kStereo, false);
    VSTOutputChannel* a = output(0);
    VSTOutputChannel* b = output(1);
    // Each bus has its per-speaker children, left and right; B loses its right one.
    VstOpBus* aLeft = a->getMainBus()->getChildBus(0);
    VstOpBus* aRight = a->getMainBus()->getChildBus(1);
    VstOpBus* bLeft = b->getMainBus()->getChildBus(0);
    ASSERT_TRUE(aLeft && aRight && bLeft);
    ASSERT_EQ(aRight->getOutputArrangement(0)->getSpeakerType(0), kRight);
    ASSERT_EQ(bLeft->getOutputArrangement(0)->getSpeakerType(0), kLeft);
    // Leaves B with its left child alone, so that A's right child has no counterpart of equal
    // speakers and the route to it has nowhere to go.
    mixer->removeChildBus(b->getMainBus()->getChildBus(1));
    ASSERT_EQ(b->getMainBus()->countChildBusses(), 1);

    VSTAudioChannel* whole = newAudio();
    VSTAudioChannel* onLeft = newAudio();
    VSTAudioChannel* onRight = newAudio();
    ASSERT_TRUE(whole && onLeft && onRight);
    // A new audio channel is on the first output bus without being routed, so this one serves as
    // the route to the whole bus.
    ASSERT_EQ(whole->getOutputBus(), a->getMainBus());
    routeOutput(onLeft, aLeft);
    routeOutput(onRight, aRight);
    ASSERT_EQ(onLeft->getOutputBus(), aLeft);
    ASendSlot* send = addSend(whole, a->getMainBus());

    // Four routes are at stake: a channel on A's main bus, one on each of A's children, and a
    // send. Three of them move to B; the one on the right child stays.
    mixer->replaceBusInRoutes(a, b);
    deliver();
    EXPECT_EQ(whole->getOutputBus(), b->getMainBus());
    EXPECT_EQ(whole->getOutputBusValue()->getInt(), b->getMainBus()->getBusUid());
    EXPECT_EQ(onLeft->getOutputBus(), bLeft) << "a child route goes to the child of equal speakers";
    EXPECT_EQ(onLeft->getOutputBusValue()->getInt(), bLeft->getBusUid());
    EXPECT_EQ(onRight->getOutputBus(), aRight) << "without such a child the route stays";
    EXPECT_EQ(send->getDestination(), b->getMainBus());
}

TEST_F(VSTBusRoutesTest, ReplacingAnInputBusMovesTheRecordInputs)
{
    mixer->addInputBusOfType("In A", ASpeakerArrangement::kStereo, false);
    mixer->addInputBusOfType("In B", ASpeakerArrangement::kStereo, false);
    VSTAudioChannel* audio = newAudio();
    ASSERT_NE(audio, nullptr);
    // A record route points to the input channel's recorder, not to its input bus, and a new audio
    // channel starts on the first input's recorder.
    ASSERT_EQ(audio->getRecordInput(), input(0)->getRecorder());

    mixer->replaceBusInRoutes(input(0), input(1));
    deliver();
    EXPECT_EQ(audio->getRecordInput(), input(1)->getRecorder());
    // The value has to move along with the pointer, and the uid it holds is that of the recorder.
    EXPECT_EQ(audio->getInputBusValue()->getInt(), input(1)->getRecorder()->getBusUid());
}

TEST_F(VSTBusRoutesTest, ChannelsOfDifferentKindsLeaveTheRoutesAlone)
{
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false);
    VSTAudioChannel* audio = newAudio();
    ASSERT_NE(audio, nullptr);
    VstOpRecorder* recorder = audio->getRecordInput();
    VstOpBus* out = audio->getOutputBus();
    ASSERT_TRUE(recorder && out);

    // Three calls that must change nothing: an input replaced by an output, a channel replaced by
    // itself, and no channel to replace.
    mixer->replaceBusInRoutes(input(0), output(0));
    mixer->replaceBusInRoutes(output(0), output(0));
    mixer->replaceBusInRoutes(nullptr, output(0));
    EXPECT_EQ(audio->getRecordInput(), recorder);
    EXPECT_EQ(audio->getOutputBus(), out);
}

TEST_F(VSTBusRoutesTest, RemovingAChildBusDetachesItsRoutesFirst)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VstOpBus* main = output(0)->getMainBus();
    // The bus's per-speaker child of the left speaker.
    VstOpBus* child = main->getChildBus(0);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->getOutputArrangement(0)->getSpeakerType(0), kLeft);
    VSTAudioChannel* onChild = newAudio();
    VSTAudioChannel* onMain = newAudio();
    ASSERT_TRUE(onChild && onMain);
    routeOutput(onChild, child);
    ASSERT_EQ(onChild->getOutputBus(), child);
    ASendSlot* send = addSend(onMain, child);

    // Neither call names a child bus: the first passes the parent itself, the second nothing. Both
    // children have to be there still before the real removal.
    mixer->removeChildBus(main);
    mixer->removeChildBus(nullptr);
    ASSERT_EQ(main->countChildBusses(), 2) << "a bus that is no child stays";

    mixer->removeChildBus(child);
    deliver();
    ASSERT_EQ(main->countChildBusses(), 1);
    // The former right child has moved up to index 0. The removed child's pointer is only compared
    // here, not followed.
    EXPECT_NE(main->getChildBus(0), child);
    EXPECT_EQ(onChild->getOutputBus(), nullptr);
    // A uid of 0 in the value means that no bus is chosen, so the value and the channel's pointer
    // agree that the route is gone.
    EXPECT_EQ(onChild->getOutputBusValue()->getInt(), 0);
    EXPECT_EQ(send->getDestination(), nullptr);
    EXPECT_EQ(send->getDestinationOperator(), nullptr);
    EXPECT_EQ(onMain->getOutputBus(), main) << "a route to the parent stays";
}

TEST_F(VSTBusRoutesTest, ABusChangeIsAnnouncedOnTheValuesThatPointToIt)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Spare", ASpeakerArrangement::kStereo, false);
    VSTAudioChannel* audio = newAudio();
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(audio->getOutputBus(), output(0)->getMainBus());
    MessageLog log;
    audio->getOutputBusValue()->addDependent(&log);
    // Flushes whatever the set-up of the channel left pending and then empties the log, so that
    // only the announcements below are counted.
    deliver();
    log.messages.clear();
    mixer->announceBusChange(output(1)->getMainBus());
    deliver();
    // Taken before the second announcement, as both write into the same log and the result could
    // not be told apart later.
    const bool quietForOtherBus = log.messages.empty();
    mixer->announceBusChange(output(0)->getMainBus());
    deliver();
    // The log is unregistered before the results are checked. No ASSERT stands between adding and
    // removing it, since an early return would leave the value with a dependent that no longer
    // exists.
    FObject::removeDependent(static_cast<FObject*>(audio->getOutputBusValue()), &log);
    EXPECT_TRUE(quietForOtherBus);
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(VSTBusRoutesTest, ReattachingGivesTheBusChannelItsBussesAgain)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    VstProcessChannel* outUnit = output(0)->getProcessUnit();
    VstProcessChannel* inUnit = input(0)->getProcessUnit();
    ASSERT_TRUE(outUnit && inUnit);
    // Both units lose source and output bus, so whatever they have afterwards can only come from
    // reattaching.
    outUnit->setSource(nullptr);
    outUnit->setOutputBus(nullptr);
    inUnit->setSource(nullptr);
    inUnit->setOutputBus(nullptr);

    // The result equals the number of output channels, 2 here, even for a null bus, so it does not
    // tell whether anything was attached; the unit's source does, and it is still null.
    EXPECT_EQ(mixer->reattachOutputBus(nullptr), 2);
    EXPECT_EQ(outUnit->getSource(), nullptr);
    EXPECT_EQ(mixer->reattachOutputBus(output(0)->getDriverBus()), 2);
    EXPECT_EQ(outUnit->getSource(), output(0)->getMainBus());
    EXPECT_EQ(outUnit->getOutputBus(), output(0)->getDriverBus());

    EXPECT_EQ(mixer->reattachInputBus(input(0)->getInputBus()), 1);
    // The two directions are wired differently: an output unit runs from the main bus to the
    // driver bus, an input unit from the input bus to the recorder.
    EXPECT_EQ(inUnit->getSource(), input(0)->getInputBus());
    EXPECT_EQ(inUnit->getOutputBus(), input(0)->getRecorder());
}

} // namespace
} // namespace vorn
