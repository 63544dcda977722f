// Tests of a channel's parameter identifiers: numbers and four-character codes mapped to the
// channel, its panner, its equaliser, its send slots and the plug-ins of its insert slots, the
// codes it knows but does not map, the identifiers automation plays, and the playback of the
// volume and mute automation into the channel graph.
#include "vstmixer/vstchannel.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "automation/idevicenodeautomation.h"
#include "devices/psolohandler.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t code(const char (&text)[5], int32_t step = 0)
{
    return static_cast<int32_t>(uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
                                uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]))) +
           step;
}

// A group channel with four sends and three insert slots, the third one holding a plug-in.
class ChannelParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t i = 0; i < 4; ++i) {
            auto send = IPtr<ASendSlot>::adopt(new ASendSlot());
            ASSERT_TRUE(channel->getSends()->addSlot(send));
        }
        for (int32_t i = 0; i < 3; ++i) {
            auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
            if (i == 2)
                slot->setPluginOperator(plugin);
            ASSERT_TRUE(channel->getInserts()->addSlot(slot));
        }
    }

    IPtr<VSTGroupChannel> channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    IPtr<VstOpEQ> plugin = IPtr<VstOpEQ>::adopt(new VstOpEQ());
};

TEST_F(ChannelParametersTest, IdentifiersMapToTheOwnerAndItsTag)
{
    enum Owner
    {
        kChannel,
        kPanner,
        kEqualiser,
        kSend0,
        kSend1,
        kSend3,
        kPlugin,
    };
    struct Case
    {
        int32_t identifier;
        int32_t tag;
        Owner owner;
    };
    const Case cases[] = {
        {1025, 1025, kChannel},
        {5007, 1025, kChannel},
        {1027, 1027, kChannel},
        {1026, 4201, kPanner},
        {code("PAN1"), 4202, kPanner},
        {1066, 4203, kPanner},
        {1098, 4235, kPanner},
        {code("EQE0"), 4099, kEqualiser},
        {code("EQO0", 2), 4121, kEqualiser},
        {code("EQG0", 3), 4130, kEqualiser},
        {code("EQF0"), 4131, kEqualiser},
        {code("EQQ0", 1), 4136, kEqualiser},
        {code("FXO0"), 4096, kSend0},
        {code("FXP0", 1), 4098, kSend1},
        {code("FXG3"), 4097, kSend3},
        {1098 + 2 * 256, 4100, kPlugin},
        {1098 + 2 * 256 + 5, 4205, kPlugin},
        {6000 + 2 * 256 + 17, 4217, kPlugin},
        {static_cast<int32_t>(2u << 22 | 20u << 16 | 7u), 4208, kPlugin},
        {static_cast<int32_t>(2u << 22 | 21u << 16 | 9u), 4100, kPlugin},
    };
    for (const Case& c : cases) {
        int32_t tag = 0;
        CmObject* target = nullptr;
        ASSERT_TRUE(channel->mapParameterId(c.identifier, tag, target)) << c.identifier;
        EXPECT_EQ(tag, c.tag) << c.identifier;
        CmObject* expected = nullptr;
        switch (c.owner) {
        case kChannel:
            expected = channel.get();
            break;
        case kPanner:
            expected = channel->getPanner();
            break;
        case kEqualiser:
            expected = channel->getEqualiserDevice();
            break;
        case kSend0:
        case kSend1:
        case kSend3:
            expected = channel->getSends()->getSlot(c.owner == kSend0 ? 0 : c.owner == kSend1 ? 1 : 3);
            break;
        case kPlugin:
            expected = plugin.get();
            break;
        }
        EXPECT_EQ(target, expected) << c.identifier;
    }
}

TEST_F(ChannelParametersTest, UnmappedIdentifiersAnswerFalseWithTheirCode)
{
    struct Case
    {
        int32_t identifier;
        int32_t tag;
    };
    const Case cases[] = {
        {1058, -2},
        {code("MVL0"), -2},
        {code("MVL0", 127), -2},
        {code("MVL0", 128), -1},
        // A send the channel does not have, a slot without plug-in, a band past the fourth.
        {code("FXG0", 7), -1},
        {1098 + 256, -1},
        {code("EQQ0", 4), -1},
        {99999, -1},
    };
    for (const Case& c : cases) {
        int32_t tag = 0;
        CmObject* target = channel.get();
        EXPECT_FALSE(channel->mapParameterId(c.identifier, tag, target)) << c.identifier;
        EXPECT_EQ(tag, c.tag) << c.identifier;
        EXPECT_EQ(target, nullptr) << c.identifier;
    }
}

TEST(VSTChannelParameters, AChannelWithoutSendsDoesNotMapSendCodes)
{
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    for (int32_t identifier : {code("FXG3"), 1058}) {
        int32_t tag = 0;
        CmObject* target = nullptr;
        EXPECT_FALSE(channel->mapParameterId(identifier, tag, target)) << identifier;
        EXPECT_EQ(tag, -1) << identifier;
    }
}

TEST(VSTChannelParameters, AutomationPlaysThePannersPanAndTheChannelsVolumeAndMute)
{
    auto channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    struct Case
    {
        int32_t identifier;
        bool mapped;
        int32_t tag;
        bool onPanner;
    };
    const Case cases[] = {
        {1026, true, 4201, true}, {4202, true, 4202, true},  {4203, true, 4203, true},
        {1025, true, 1025, false}, {1027, true, 1027, false}, {4099, false, 0, false},
    };
    for (const Case& c : cases) {
        int32_t tag = 0;
        CmObject* target = nullptr;
        EXPECT_EQ(channel->mapAutomationId(c.identifier, tag, target), c.mapped) << c.identifier;
        if (!c.mapped)
            continue;
        EXPECT_EQ(tag, c.tag) << c.identifier;
        EXPECT_EQ(target, c.onPanner ? static_cast<CmObject*>(channel->getPanner()) : channel.get()) << c.identifier;
    }
}

// A parameter whose value changes when the test says so; it notes the times and modes read.
class ScriptedParameter final : public IAutomationParameter
{
public:
    ScriptedParameter(int32_t tag, float start) : value(start), tag_(tag) {}
    int32_t getTag() const override { return tag_; }
    bool readValue(double time, int32_t mode, float& out) override
    {
        times.push_back(time);
        modes.push_back(mode);
        if (!changed)
            return false;
        out = value;
        return true;
    }

    float value;
    bool changed = true;
    std::vector<double> times;
    std::vector<int32_t> modes;

private:
    int32_t tag_;
};

class ScriptedAutomation final : public IDeviceNodeAutomation
{
public:
    int32_t collectParameters(double, double, IAutomationParameter** list, int32_t capacity) override
    {
        int32_t n = 0;
        for (IAutomationParameter* parameter : parameters)
            if (n < capacity)
                list[n++] = parameter;
        return n;
    }
    void setReadEnabled(bool) override {}
    void setWriteEnabled(bool) override {}
    std::vector<IAutomationParameter*> parameters;
};

class ChannelAutomationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        automation.parameters = {&volume, &mute};
        channel->setAutomation(&automation);
    }
    void TearDown() override { channel->setAutomation(nullptr); }
    float graphFader() const { return channel->getProcessUnit()->getPreSplitter()->targetVolume; }
    bool graphMuted() const { return channel->getProcessUnit()->getPreSplitter()->muteRamp; }

    IPtr<VSTGroupChannel> channel = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
    ScriptedParameter volume{1025, channel->getVolumeValue()->normalizedFromDecibels(-6.0206)};
    ScriptedParameter mute{1027, 1.0f};
    ScriptedAutomation automation;
};

TEST_F(ChannelAutomationTest, PlaybackWritesTheFaderAndMuteIntoTheGraphAndLeavesTheValues)
{
    channel->processAutomation(1.0, 1.5);
    EXPECT_NEAR(graphFader(), 0.5f, 1e-4f);
    EXPECT_TRUE(graphMuted());
    EXPECT_EQ(volume.times, std::vector<double>{1.5});
    EXPECT_EQ(volume.modes, std::vector<int32_t>{2});
    EXPECT_NEAR(channel->getVolumeValue()->getGain(), 1.0f, 1e-5f);
    EXPECT_EQ(channel->getMuteValue()->getInt(), 0);
    // Unchanged parameters write nothing.
    volume.changed = false;
    mute.value = 0.0f;
    channel->getProcessUnit()->setVolume(0.25f);
    channel->processAutomation(1.5, 2.0);
    EXPECT_EQ(graphFader(), 0.25f);
    EXPECT_FALSE(graphMuted());
}

TEST_F(ChannelAutomationTest, AnotherChannelsSoloHoldsTheMuteAutomationBack)
{
    auto soloed = IPtr<VSTGroupChannel>::adopt(new VSTGroupChannel("Group 2", nullptr, nullptr));
    PSoloManager& solo = PSoloManager::instance();
    ASSERT_TRUE(solo.solo(soloed.get(), true, PSoloManager::kModeNormal));
    channel->processAutomation(0.0, 0.5);
    EXPECT_TRUE(mute.modes.empty());
    EXPECT_TRUE(channel->isMuteAutomationHeld());
    EXPECT_EQ(volume.modes.size(), 1u);
    solo.solo(soloed.get(), false, PSoloManager::kModeNormal);
    mute.value = 0.0f;
    channel->processAutomation(0.5, 1.0);
    EXPECT_EQ(mute.modes, std::vector<int32_t>{3});
    EXPECT_FALSE(channel->isMuteAutomationHeld());
    EXPECT_FALSE(graphMuted());
    channel->processAutomation(1.0, 1.5);
    EXPECT_EQ(mute.modes, (std::vector<int32_t>{3, 2}));
}

TEST_F(ChannelAutomationTest, ASoloedChannelPlaysItsOwnMuteAutomation)
{
    PSoloManager& solo = PSoloManager::instance();
    ASSERT_TRUE(solo.solo(channel.get(), true, PSoloManager::kModeNormal));
    channel->processAutomation(0.0, 0.5);
    solo.solo(channel.get(), false, PSoloManager::kModeNormal);
    EXPECT_EQ(mute.modes, std::vector<int32_t>{2});
    EXPECT_FALSE(channel->isMuteAutomationHeld());
}

} // namespace
} // namespace vorn
