// Tests of the mixer's preview: the preview channel, starting a preview for a player (its
// target, its arrangement, its refusals) and ending it, with and without a processing root.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiostreamplayer.h"
#include "transport/itransport.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A player that is only ever told to stop.
class QuietPlayer : public AudioStreamPlayer
{
public:
    QuietPlayer() : AudioStreamPlayer(2) {}
    // Gives no stream, and write below takes no frames, so what the tests read from a player is
    // its running state, not audio.
    AudioAccessStream* openAccess(int32_t mode) override { return nullptr; }
    int32_t write(int32_t frames, const void* buffer) override { return 0; }
};

// The mixer is a raw pointer that owns one reference, while the players sit in adopting pointers.
// Each test gets a new mixer without busses, so a test that needs a preview target adds its own.
class VSTMixerPreviewTest : public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so the mixer is released while both players
    // still exist. A preview left running by a test therefore never outlives its player.
    ~VSTMixerPreviewTest() override { mixer->release(); }

    VSTMixerDevice* mixer = new VSTMixerDevice();
    IPtr<QuietPlayer> first = IPtr<QuietPlayer>::adopt(new QuietPlayer());
    IPtr<QuietPlayer> second = IPtr<QuietPlayer>::adopt(new QuietPlayer());
};

TEST_F(VSTMixerPreviewTest, ThePreviewChannelIsMadeWithTheMixerOutsideItsChannelLists)
{
    VSTPreviewAudioChannel* channel = mixer->getPreviewChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->isA("VSTPreviewAudioChannel"));
    EXPECT_TRUE(channel->isTypeOf("VSTAudioChannel"));
    EXPECT_STREQ(channel->getDeviceNodeName(), "Preview");
    // The preview channel is not counted, so code that walks the mixer's channels by index does
    // not meet it; getPreviewChannel is the way to reach it.
    EXPECT_EQ(mixer->countChannels(), 0);
    ASSERT_NE(channel->getTrack(), nullptr);
    EXPECT_EQ(channel->getChannelBus(), channel->getTrack());
    ASSERT_NE(channel->getArrangement(), nullptr);
    EXPECT_EQ(channel->getArrangement()->getArrangementType(), ASpeakerArrangement::kStereo);
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(mixer->getPreviewPlayer(), nullptr);
}

TEST_F(VSTMixerPreviewTest, ThePreviewChannelFollowsTheMutePreSendSetting)
{
    // A new mixer has the setting on. Turning it off and on again shows that the channel follows
    // each change and does not just keep its first value.
    EXPECT_TRUE(mixer->getPreviewChannel()->isMutePreSend());
    mixer->setMutePreSendInMute(false);
    EXPECT_FALSE(mixer->getPreviewChannel()->isMutePreSend());
    mixer->setMutePreSendInMute(true);
    EXPECT_TRUE(mixer->getPreviewChannel()->isMutePreSend());
}

TEST_F(VSTMixerPreviewTest, APreviewWithoutAnyOutputBusDoesNotStart)
{
    EXPECT_EQ(mixer->startPreview(first.get(), true), nullptr);
    EXPECT_FALSE(mixer->isPreviewActive());
    // Nothing here starts the player: isRunning holds from construction and turns false when the
    // player is stopped. A refused preview must leave it alone.
    EXPECT_TRUE(first->isRunning());
}

TEST_F(VSTMixerPreviewTest, APreviewPlaysToTheDefaultOutputAndTheSamePlayerIsRefusedWhileItRuns)
{
    // With two busses the target is a choice, so the check against getDefaultOutputBus below tells
    // more than it would with a single bus.
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    ASSERT_NE(mixer->addOutputBusOfType("Other", ASpeakerArrangement::kStereo, false), nullptr);
    VSTPreviewAudioChannel* channel = mixer->startPreview(first.get(), true);
    ASSERT_EQ(channel, mixer->getPreviewChannel());
    EXPECT_EQ(channel->getOutputBus(), mixer->getDefaultOutputBus());
    EXPECT_TRUE(mixer->isPreviewActive());
    EXPECT_EQ(mixer->getPreviewPlayer(), first.get());
    // Null means only that this call started nothing. The player's earlier preview goes on, so a
    // caller must not read null as "no preview is active".
    EXPECT_EQ(mixer->startPreview(first.get(), true), nullptr);
    EXPECT_EQ(mixer->getPreviewPlayer(), first.get());
    EXPECT_TRUE(first->isRunning());

    // Another player's preview ends the running one first.
    EXPECT_EQ(mixer->startPreview(second.get(), false), channel);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(mixer->getPreviewPlayer(), second.get());

    // Ending it for the same player does not stop that player.
    mixer->stopPreview(second.get());
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(mixer->getPreviewPlayer(), nullptr);
    // The track has let go of the player's stream too, so nothing in the channel still reads from
    // a player whose preview has ended.
    EXPECT_EQ(channel->getTrack()->getStream(), nullptr);
}

TEST_F(VSTMixerPreviewTest, ThePreviewChannelTakesTheArrangementOfItsTarget)
{
    ASSERT_NE(mixer->addOutputBusOfType("Surround", ASpeakerArrangement::k51, false), nullptr);
    VSTPreviewAudioChannel* channel = mixer->startPreview(first.get(), true);
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->getArrangement(), nullptr);
    EXPECT_EQ(channel->getArrangement()->getArrangementType(), ASpeakerArrangement::k51);
    // 5.1 is five full-range speakers and one low-frequency speaker, so 6. The channel was made as
    // stereo, so both it and its track went from 2 to 6 when the preview started.
    EXPECT_EQ(channel->getSpeakerCount(), 6);
    EXPECT_EQ(channel->getTrack()->getOutputChannels(), 6);
    EXPECT_EQ(channel->getChannelBus(), channel->getTrack());
    // Null names no player to spare, so the running one is stopped, unlike a stop that passes the
    // preview's own player.
    mixer->stopPreview(nullptr);
    EXPECT_FALSE(first->isRunning());
}

TEST_F(VSTMixerPreviewTest, NoPreviewStartsWhileTheTransportRendersOffline)
{
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    auto transport = IPtr<TGTransport>::adopt(new TGTransport);
    // Constructing the transport makes it the shared instance. The check makes sure that the
    // states set below are set on the transport others find through instance().
    ASSERT_EQ(TGTransport::instance(), transport.get());
    transport->setState(kTransportOffline);
    EXPECT_EQ(mixer->startPreview(first.get(), true), nullptr);
    EXPECT_FALSE(mixer->isPreviewActive());
    // The bus and the player are the same as in the refused call, so the transport's state alone
    // decides between refusal and start.
    transport->setState(kTransportOwnClock);
    EXPECT_NE(mixer->startPreview(first.get(), true), nullptr);
    mixer->stopPreview(nullptr);
}

// This test does not use the fixture, whose mixer would be made before the body runs. Here the
// root and the deck exist before the mixer does.
TEST(VSTMixerPreview, PlaybackPutsThePreviewUnitUnderTheProcessingRootUntilThePreviewEnds)
{
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    auto* mixer = new VSTMixerDevice();
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    auto player = IPtr<QuietPlayer>::adopt(new QuietPlayer());
    VSTPreviewAudioChannel* channel = mixer->startPreview(player.get(), true);
    ASSERT_NE(channel, nullptr);
    VstProcessChannel* unit = channel->getProcessUnit();
    EXPECT_TRUE(channel->isPlaying());
    EXPECT_TRUE(root->hasChild(unit));

    // Suspending the engine ends a preview.
    deck->suspendEngine(false);
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_FALSE(player->isRunning());
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_FALSE(root->hasChild(unit));
    deck->resumeEngine();

    EXPECT_EQ(mixer->startPreview(player.get(), true), channel);
    // The pointer is the one taken during the first preview: a later preview puts the same unit
    // back under the root.
    EXPECT_TRUE(root->hasChild(unit));
    // Released with the preview still active, so the mixer itself has to take the unit out of the
    // root, which lives on after it.
    mixer->release();
    EXPECT_FALSE(root->hasChild(unit));
    EXPECT_FALSE(player->isRunning());
}

} // namespace
} // namespace vorn
