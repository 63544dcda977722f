// Tests of an external effect in a channel's insert slot: the channel's signal goes out through
// the interface, comes back through its inputs and reaches the output aligned with a dry channel.
#include "aoperator/apluginslot.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/deviceporttesting.h"
#include "vstprocessor/vstopexternalplugin.h"
#include "vstprocessor/vstopoutputpatcher.h"

#include "devices/pdevice.h"

#include "base/updatehandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

using testing::DevicePort;
using testing::kChannelFrames;

// Puts an external effect into a channel and plays the audio interface for it. The effect's send
// pins write into ports of a fake device, cable() carries those buffers over to the return ports
// between blocks, and the effect reads them in the next block. The ports report latencies that
// match this detour, so the graph can be checked for delaying a dry channel by the same amount.
class ExternalInsertTest : public testing::ChannelGraphTest
{
protected:
    void SetUp() override
    {
        ChannelGraphTest::SetUp();
        // The change hub has to exist before a slot gets its operator, because the channel learns
        // of slot changes through it.
        UpdateHandler::instance(true);
        device_ = IPtr<PDevice>::adopt(new PDevice("Card", "Card"));
    }
    void TearDown() override
    {
        // The graph goes first, while the effect, slot and device it works with still exist; the
        // device goes last, after the effect whose pins are connected to its ports.
        ChannelGraphTest::TearDown();
        effect_ = nullptr;
        slot_ = nullptr;
        folder_ = nullptr;
        plugin_ = nullptr;
        device_ = nullptr;
    }

    // The direction is seen from the interface: a device input is what the channel's send writes
    // to, a device output is what its return reads from.
    DevicePort* port(const char* name, int32_t speaker, bool deviceOutput)
    {
        auto* made = new DevicePort(device_, name, speaker, !deviceOutput, kChannelFrames);
        if (deviceOutput)
            device_->addOutput(made, true);
        else
            device_->addInput(made, true);
        return made;
    }

    // A channel whose one insert is an external effect over a stereo plug-in, its send wired
    // to interface inputs 1/2 and its return to interface outputs 1/2.
    void addExternalChannel(const IPtr<testing::SampleSource>& source)
    {
        folder_ = IPtr<ASlotFolder>::adopt(new ASlotFolder());
        slot_ = IPtr<APluginSlot>::adopt(new APluginSlot());
        folder_->addSlot(slot_);
        folder_->setPreFaderCount(1);
        auto channel = IPtr<VstProcessChannel>::adopt(
            new VstProcessChannel(nullptr, folder_, nullptr, nullptr, nullptr, false, false, nullptr, nullptr));
        adoptChannel(channel, source, outputBus());
        // At gain 1 the inner plug-in leaves the level alone, so the impulse should come back at
        // its full height.
        plugin_ = IPtr<VstPlugGain>::adopt(new VstPlugGain(1.0f));
        auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin_.get())));
        effect_ = IPtr<VstOpExternalPlugin>::adopt(new VstOpExternalPlugin());
        effect_->setAudioComponent(component);
        effect_->setName("Outboard");
        effect_->setEnabled(true);
        slot_->setPluginOperator(effect_);
        ASSERT_EQ(effect_->getBusSet().countDispatchers(), 1);
        ASSERT_EQ(effect_->getBusSet().countReceivers(), 1);
        VstOpDispatcherBus* send = effect_->getBusSet().getDispatcher(0);
        VstOpReceiverBus* back = effect_->getBusSet().getReceiver(0);
        ASSERT_EQ(send->countPins(), 2);
        ASSERT_EQ(back->countPins(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            // Both ports of a pair take the speaker of the send pin, so that what leaves on one
            // side returns on the same side.
            const int32_t speaker = send->getPin(i)->getSpeakerType();
            sends_.push_back(port(i == 0 ? "in 1" : "in 2", speaker, false));
            returns_.push_back(port(i == 0 ? "out 1" : "out 2", speaker, true));
            ASSERT_TRUE(send->getPin(i)->connect(sends_.back()));
            ASSERT_TRUE(back->getPin(i)->connect(returns_.back()));
        }
        // The interface needs one buffer out and one back.
        sends_[0]->latency = kChannelFrames / 2;
        returns_[0]->latency = kChannelFrames / 2;
        // Done after connecting the pins and setting the port latencies, so that the effect works
        // from both: 32 frames out and 32 back make 64.
        effect_->followConnectedPins();
    }

    // The driver between two callbacks: what left through the inputs comes back at the outputs.
    void cable()
    {
        for (size_t i = 0; i < sends_.size(); ++i) {
            // Entry i of the sends feeds entry i of the returns, so both lists must be filled in
            // pairs.
            returns_[i]->buffer = sends_[i]->buffer;
            // Emptied after the copy, so that a block in which nothing is sent does not return the
            // previous audio once more.
            std::fill(sends_[i]->buffer.begin(), sends_[i]->buffer.end(), 0.0f);
        }
    }

    IPtr<PDevice> device_;
    IPtr<ASlotFolder> folder_;
    IPtr<APluginSlot> slot_;
    IPtr<VstPlugGain> plugin_;
    IPtr<VstOpExternalPlugin> effect_;
    std::vector<DevicePort*> sends_;
    std::vector<DevicePort*> returns_;
};

TEST_F(ExternalInsertTest, TheRoundTripThroughTheInterfaceIsCompensatedAgainstADryChannel)
{
    constexpr int64_t kAt = 100;
    addChannelFrom(testing::impulse(kAt), nullptr, outputBus());
    addExternalChannel(testing::impulse(kAt));
    startGraph();
    ASSERT_FALSE(effect_->isBypassed());
    EXPECT_EQ(effect_->getLatencySamples(), kChannelFrames);
    std::vector<float> heard;
    // The impulse at frame 100 is sent out in block 1 and comes back in block 2, at frame 164.
    // Five blocks make 320 frames, enough to show any late echo as well.
    for (int64_t b = 0; b < 5; ++b) {
        ASSERT_TRUE(runBlock(b));
        const float* left = outputBus()->getOutputs(0)[0];
        heard.insert(heard.end(), left, left + kChannelFrames);
        // Must follow the block: what block b sent is then what block b + 1 receives, a round trip
        // of exactly one block.
        cable();
    }
    EXPECT_EQ(root_->getTotalLatency(), kChannelFrames);
    // The dry channel, added first, is held back by the 64 frames the other one needs. Both
    // impulses then meet at frame 164 as 2.0; without the delay there would be 1.0 at 100 and 1.0
    // at 164.
    EXPECT_EQ(channels_[0]->getMainOutputPatcher()->getOutputDelay(), kChannelFrames);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i], i == size_t(kAt + kChannelFrames) ? 2.0f : 0.0f, 1e-6f) << i;
}

} // namespace
} // namespace vorn
