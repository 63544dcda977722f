// Tests of the mixer channels as mixer channels of the device layer: their class records and type
// tests, the automation-owner flag over their equaliser, the mixer index among their values, and
// the index their device track's place in the project gives them.
#include "vstmixer/vstchannel.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "devices/pmixerchannel.h"
#include "engine/mdatanode.h"
#include "engine/mdevicetrackevent.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackconnection.h"
#include "engine/tests/testroots.h"
#include "gui/values/unumericvalue.h"
#include "vstmixer/vstctrleq.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// Builds one channel of each of five kinds. Synth, instrument and export channels are not among
// them, so a test that loops over this list says nothing about those.
std::vector<IPtr<VSTChannel>> everyKind()
{
    // adopt takes over the reference that new gives, so the channels are released together with
    // the returned vector.
    return {IPtr<VSTChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr)),
            IPtr<VSTChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr)),
            IPtr<VSTChannel>::adopt(new VSTFxChannel("FX 1", nullptr, nullptr)),
            IPtr<VSTChannel>::adopt(new VSTInputChannel("In", nullptr, 10000)),
            IPtr<VSTChannel>::adopt(new VSTOutputChannel("Out", nullptr, 20000))};
}

TEST(VSTChannelBase, EveryKindIsAMixerChannelByItsRecordsAndItsTypeTests)
{
    // Checked once for the shared base. The loop checks the link from each kind to VSTChannel, and
    // the two together give the whole chain up to PMixerChannel.
    EXPECT_EQ(VSTChannel::metaClass.base, &PMixerChannel::metaClass);
    for (const IPtr<VSTChannel>& channel : everyKind()) {
        SCOPED_TRACE(channel->className());
        const MetaClass* record = channel->getMetaClass();
        EXPECT_STREQ(record->className, channel->className());
        EXPECT_EQ(record->base, &VSTChannel::metaClass);
        EXPECT_TRUE(record->isDerivedFrom("PMixerChannel"));
        // With true the test accepts a base class, with false only the object's own class, so each
        // of these names must pass the first and fail the second.
        for (const char* base : {"VSTChannel", "PMixerChannel", "PChannel", "PDeviceNode"}) {
            EXPECT_TRUE(channel->isTypeOf(base, true)) << base;
            EXPECT_FALSE(channel->isTypeOf(base, false)) << base;
        }
    }
}

TEST(VSTChannelBase, TheChannelOwnsTheAutomationStateOfItsEqualiserAndPanner)
{
    for (const IPtr<VSTChannel>& channel : everyKind()) {
        SCOPED_TRACE(channel->className());
        EXPECT_TRUE(channel->getNodeFlags() & PDeviceNode::kAutomationOwner);
        VstCtrlEQ* equaliser = channel->getEqualiserDevice();
        EXPECT_EQ(equaliser->getParent(), channel.get());
        // The equaliser is a child device of the channel, and only the parent may carry the flag.
        EXPECT_FALSE(equaliser->getNodeFlags() & PDeviceNode::kAutomationOwner);
        // The pan is played by the channel itself, into its panner.
        int32_t tag = 0;
        CmObject* target = nullptr;
        // tag and target are filled in by the call. The assertion ends the test if the id is not
        // mapped, so target is compared only after a successful mapping.
        ASSERT_TRUE(channel->mapAutomationId(1026, tag, target));
        EXPECT_EQ(target, static_cast<CmObject*>(channel->getPanner()));
        EXPECT_EQ(channel->getAutomationProcessor(), static_cast<IAutomationProcessor*>(channel.get()));
    }
}

TEST(VSTChannelBase, TheMixerIndexIsAValueOfTheChannelAndOfItsStrip)
{
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    UIntValue* index = channel->getMixerIndexValue();
    // The four lookups are compared by address: each must hand out the very same value object, not
    // another one with an equal number.
    EXPECT_EQ(channel->getValueByName("mixerIndex"), index);
    EXPECT_EQ(channel->getStripValue("mixerIndex"), index);
    EXPECT_EQ(channel->getController()->getValue("mixerIndex"), index);
    EXPECT_EQ(channel->getControllerValue("mixerIndex"), index);
    // A channel without a mixer index has its value disabled; setting the index to 2 enables it.
    EXPECT_FALSE(index->isEnabled());
    channel->setMixerIndex(2);
    EXPECT_EQ(index->getInt(), 2);
    EXPECT_TRUE(index->isEnabled());
}

TEST(VSTChannelBase, TheProjectNumbersTheChannelsOfItsDeviceTracksAndLeavingItTakesTheNumberBack)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(test::newProjectRoot());
    auto first = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    auto second = IPtr<VSTFxChannel>::adopt(new VSTFxChannel("FX 1", nullptr, nullptr));
    std::vector<MDeviceTrackEvent*> tracks;
    // The casts give both pointers one type, which the braced list needs.
    for (VSTChannel* channel : {static_cast<VSTChannel*>(first.get()), static_cast<VSTChannel*>(second.get())}) {
        auto* track = new MDeviceTrackEvent(root.get(), MTrackConnection(), MDeviceTrackEvent::kGroup);
        // The track gets its channel before it joins the project and is activated.
        track->getTrack()->setOutput(channel);
        root->getListNode()->addEvent(track);
        ASSERT_TRUE(track->activate());
        tracks.push_back(track);
    }
    // Numbers start at 1 and follow the order in which the tracks were added: the group gets 1,
    // the effect channel 2. 0 means no number.
    root->updateMixerOrder();
    EXPECT_EQ(first->getMixerIndex(), 1);
    EXPECT_EQ(second->getMixerIndex(), 2);
    EXPECT_EQ(tracks[1]->getTrack()->getMixerIndex(), 2);
    // The order value is the channel's: the connection record keeps none of its own.
    EXPECT_EQ(tracks[1]->getTrack()->getConnection().secondId, 0);
    EXPECT_TRUE(second->getMixerIndexValue()->isEnabled());

    ASSERT_TRUE(tracks[1]->deactivate());
    // Queued updates are delivered before the index is read again. The second channel then falls
    // back from 2 to 0, while the first keeps its 1.
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(second->getMixerIndex(), 0);
    EXPECT_FALSE(second->getMixerIndexValue()->isEnabled());
    EXPECT_EQ(first->getMixerIndex(), 1);
    // Locals are destroyed in reverse order, the channels before the root, so this track is
    // deactivated while its channel is still held here.
    tracks[0]->deactivate();
}

} // namespace
} // namespace vorn
