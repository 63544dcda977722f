// Tests of the mixer's channels node: it is the mixer's "Channels" node, and it finds
// instrument channels under their older and newer names.
#include "vstmixer/vstchannelsnode.h"

#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(VSTChannelsNode, TheMixersChannelsAreChildrenOfItsChannelsNode)
{
    auto* mixer = new VSTMixerDevice();
    EXPECT_EQ(mixer->getChannelNode(), nullptr);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(audio, nullptr);
    PDeviceNode* node = mixer->getChannelNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isA("VSTChannelsNode"));
    EXPECT_STREQ(node->getName(), "Channels");
    EXPECT_EQ(mixer->findChild("Channels"), node);
    EXPECT_EQ(node->findChild("Audio 1"), audio);
    mixer->release();
}

TEST(VSTChannelsNode, SynthAndSynthChannelNamesFindEachOther)
{
    auto node = IPtr<VSTChannelsNode>::adopt(new VSTChannelsNode());
    struct Case
    {
        const char* stored;
        const char* asked;
        bool found;
    };
    const Case cases[] = {
        {"SynthChannel 2", "Synth 2", true},      {"Synth 2", "SynthChannel 2", true},
        {"Synth 2", "Synth 2", true},             {"SynthChannel 2", "SynthChannel 2", true},
        {"SynthChannel 2", "Synth 3", false},     {"Audio 1", "Synth Audio 1", false},
        {"SynthChannel", "Synth", true},          {"Group 1", "Group 2", false},
    };
    for (const Case& c : cases) {
        auto child = IPtr<PDeviceNode>::adopt(new PDeviceNode(c.stored, c.stored));
        ASSERT_TRUE(node->addChild(child)) << c.stored;
        FNode* found = node->findChild(c.asked);
        EXPECT_EQ(found, c.found ? child.get() : nullptr) << c.stored << " asked as " << c.asked;
        EXPECT_TRUE(node->removeChild(child)) << c.stored;
    }
    EXPECT_EQ(node->findChild(nullptr), nullptr);
}

} // namespace
} // namespace vorn
