// Tests of the mixer channels' solo as a user drives it through the "solo", "soloDefeat" and
// "mute" switches: three channels, two of them routed into a group; the engine's faders follow
// the solo's mutes, a solo-safe channel keeps sounding, and a channel made during a solo is
// muted by it.
#include "vstmixer/vstchannel.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "devices/psolohandler.h"
#include "gui/values/uvalue.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

class ChannelSoloTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance(true);
        mixer_ = new VSTMixerDevice();
        group_ = mixer_->createChannel(nullptr, kChannelGroup);
        for (int i = 0; i < 3; ++i)
            channels_.push_back(mixer_->createChannel(nullptr, kChannelAudio));
        ASSERT_TRUE(group_ && channels_[0] && channels_[1] && channels_[2]);
        EngineLock lock;
        channels_[0]->setOutputBus(group_->getOwnBus());
        channels_[1]->setOutputBus(group_->getOwnBus());
    }
    void TearDown() override
    {
        PSoloManager::instance().deactivateAllSolo();
        PSoloManager::instance().setSoloMode(PSoloManager::kModeNormal);
        mixer_->release();
    }
    // Per channel 0, 1, 2 and the group: "S" when its solo switch shows on, "M" when its mute
    // switch does, "-" otherwise; checks on the way that the engine's fader follows the mute.
    std::string shown()
    {
        std::string text;
        std::vector<VSTChannel*> all = channels_;
        all.push_back(group_);
        for (VSTChannel* channel : all) {
            if (!text.empty())
                text += ' ';
            const bool muted = channel->getMuteValue()->getInt() != 0;
            text += channel->getSoloValue()->getInt() != 0 ? 'S' : '-';
            text += muted ? 'M' : '-';
            EXPECT_EQ(channel->getProcessUnit()->getPreSplitter()->muteRamp, muted);
            EXPECT_EQ(channel->isMuted(), muted);
        }
        return text;
    }

    VSTMixerDevice* mixer_ = nullptr;
    VSTChannel* group_ = nullptr;
    std::vector<VSTChannel*> channels_;
};

TEST_F(ChannelSoloTest, SoloingARoutedChannelSolosItsGroupAndMutesTheOthersUntilReleased)
{
    ASSERT_TRUE(group_->hasSource(channels_[0]) && group_->hasSource(channels_[1]));
    EXPECT_FALSE(group_->hasSource(channels_[2]));
    EXPECT_EQ(channels_[0]->getSoloValue()->getTag(), VSTChannel::kSoloTag);
    EXPECT_EQ(channels_[0]->getValueByName("soloDefeat")->getTag(), VSTChannel::kSoloDefeatTag);

    UValue* soloDisplay = mixer_->getValueByName("soloDisplay");
    ASSERT_NE(soloDisplay, nullptr);
    EXPECT_EQ(soloDisplay, PSoloManager::instance().getSoloIndicator());
    EXPECT_EQ(mixer_->getValueByName("muteDisplay"), PSoloManager::instance().getMuteIndicator());
    channels_[0]->getSoloValue()->editInt(1);
    EXPECT_EQ(shown(), "S- -M -M S-");
    EXPECT_EQ(soloDisplay->getInt(), 1);
    channels_[0]->getSoloValue()->editInt(0);
    EXPECT_EQ(shown(), "-- -- -- --");
    EXPECT_EQ(soloDisplay->getInt(), 0);

    // Soloing the group brings both channels routed into it.
    group_->getSoloValue()->editInt(1);
    EXPECT_EQ(shown(), "S- S- -M S-");
    group_->getSoloValue()->editInt(0);
    EXPECT_EQ(shown(), "-- -- -- --");
}

TEST_F(ChannelSoloTest, ASoloSafeChannelKeepsSoundingAndCannotBeSoloed)
{
    channels_[2]->getSoloDefeatValue()->editInt(1);
    EXPECT_TRUE(channels_[2]->isSoloDefeated());
    channels_[0]->getSoloValue()->editInt(1);
    EXPECT_EQ(shown(), "S- -M -- S-");
    channels_[2]->getSoloValue()->editInt(1);
    EXPECT_EQ(shown(), "S- -M -- S-") << "the switch goes back to 0";
    channels_[2]->getSoloDefeatValue()->editInt(0);
    EXPECT_EQ(shown(), "S- -M -M S-");
    EXPECT_EQ(channels_[2]->getSoloDefeatValue()->getInt(), 0);

    // With the defeat mode (Alt held) the solo switch toggles the defeat instead.
    PSoloManager::instance().setSoloMode(PSoloManager::kModeDefeat);
    channels_[2]->getSoloValue()->editInt(1);
    EXPECT_TRUE(channels_[2]->isSoloDefeated());
    EXPECT_EQ(channels_[2]->getSoloDefeatValue()->getInt(), 1);
    EXPECT_EQ(shown(), "S- -M -- S-");
}

TEST_F(ChannelSoloTest, UnmutingAChannelTheSoloMutedAddsItAndTheUsersMuteComesBack)
{
    channels_[2]->getMuteValue()->editInt(1);
    channels_[0]->getSoloValue()->editInt(1);
    EXPECT_EQ(shown(), "S- -M -M S-");
    channels_[1]->getMuteValue()->editInt(0);
    EXPECT_EQ(shown(), "S- S- -M S-");
    channels_[0]->getSoloValue()->editInt(0);
    EXPECT_EQ(shown(), "-M S- -M S-") << "the group still sounds for channel 1";
    channels_[1]->getSoloValue()->editInt(0);
    EXPECT_EQ(shown(), "-- -- -M --") << "only the user's mute is left";
    // Delivering the values' queued changes changes nothing.
    UpdateHandler::instance(true)->triggerDeferedUpdates();
    EXPECT_EQ(shown(), "-- -- -M --");
}

TEST_F(ChannelSoloTest, AChannelMadeDuringASoloIsMutedByIt)
{
    channels_[0]->setMute(false);
    channels_[0]->getSoloValue()->editInt(1);
    VSTChannel* late = mixer_->createChannel(nullptr, kChannelAudio);
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->isMuted());
    EXPECT_EQ(late->getMuteValue()->getInt(), 1);
    ASSERT_NE(late->getProcessUnit(), nullptr);
    EXPECT_TRUE(late->getProcessUnit()->getPreSplitter()->muteRamp);
    channels_[0]->getSoloValue()->editInt(0);
    EXPECT_FALSE(late->isMuted());
    EXPECT_FALSE(late->getProcessUnit()->getPreSplitter()->muteRamp);
}

TEST_F(ChannelSoloTest, InputBusChannelsAreNeverMutedByASoloButTakeTheirOwnMute)
{
    channels_[0]->getSoloValue()->editInt(1);
    ASSERT_NE(mixer_->addInputBusOfType("In", ASpeakerArrangement::kStereo, false), nullptr);
    auto* input = static_cast<VSTChannel*>(mixer_->getChannelOfKind(kChannelInput, 0));
    ASSERT_NE(input, nullptr);
    PSoloManager& solo = PSoloManager::instance();
    EXPECT_TRUE(solo.isRegistered(input));
    EXPECT_FALSE(solo.isSoloable(input));
    EXPECT_FALSE(input->isMuted()) << "made during a solo";
    channels_[0]->getSoloValue()->editInt(0);
    channels_[1]->getSoloValue()->editInt(1);
    EXPECT_FALSE(input->isMuted());
    EXPECT_FALSE(input->getProcessUnit()->getPreSplitter()->muteRamp);
    input->getMuteValue()->editInt(1);
    EXPECT_TRUE(input->isMuted());
    EXPECT_TRUE(input->getProcessUnit()->getPreSplitter()->muteRamp);
    channels_[1]->getSoloValue()->editInt(0);
    solo.unmuteAll();
    EXPECT_FALSE(input->isMuted());
}

} // namespace
} // namespace vorn
