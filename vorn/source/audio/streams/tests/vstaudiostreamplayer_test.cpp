// Tests of the stream players: creation, the format answers, opening over the mixer's preview
// channel, the producer's writes and the engine's pulls (the test pulls as the engine does),
// stopping, closing and the hand-over to the GUI thread.
#include "audio/streams/vstaudiostreamplayer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "gui/app/tests/controllertesting.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstpreviewaudiochannel.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Not a multiple of the 50 frames after which sample() repeats, so a player that handed out the
// same block twice would be caught: block 1 starts at frame 64, where 448 % 50 = 48 gives 0.73,
// while block 0 starts at 0.25.
constexpr int32_t kBlock = 64;

// Buffers for a pull of kBlock frames into a number of outputs, each set to a marker first.
struct Outputs
{
    // The marker 99 lies outside what sample() yields and is not silence either, so an output
    // frame the player left unwritten fails the comparison instead of passing as a zero.
    explicit Outputs(int32_t count) : samples(size_t(count), std::vector<float>(kBlock, 99.0f))
    {
        // The pointers are taken once the vectors have their final size. They point into this
        // object's own samples, so a copy of an Outputs would still write into the original; tests
        // make a new one for each pull instead.
        for (auto& channel : samples)
            pointers.push_back(channel.data());
    }
    float* const* data() { return pointers.data(); }
    int16_t count() const { return int16_t(pointers.size()); }
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
};

// A value from 0.25 to 0.74 that depends on frame and channel, so it cannot be mistaken for
// silence, and neighbouring frames and swapped channels show. Frame 0 gives 0.25 on channel 0 and
// 0.28 on channel 1; frame 1 gives 0.32 on channel 0.
float sample(int64_t frame, int32_t channel)
{
    return 0.25f + float((frame * 7 + channel * 3) % 50) * 0.01f;
}

// Lays the samples out as the player's write takes them, frame by frame with the channels side by
// side. Two channels from frame 0 give 0.25, 0.28, 0.32, 0.35, so the vector holds frames *
// channels values.
std::vector<float> interleaved(int32_t channels, int64_t first, int32_t frames)
{
    std::vector<float> samples;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            samples.push_back(sample(first + f, c));
    return samples;
}

// Runs without a controller or an engine: the test thread opens and closes the players directly
// and calls pullSamples itself, which makes every block and position predictable.
class VSTAudioStreamPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installOptAudioprimitives();
        // The preview channel needs an output bus to play into, so without this one no open would
        // succeed. A failed assertion here keeps the test body from running.
        ASSERT_NE(mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false), nullptr);
        VSTAudioStreamPlayer::installCreateFunction();
    }
    // Runs after the test body has returned, even after a failed assertion, so players held in the
    // body's local pointers are let go while the mixer still exists.
    void TearDown() override
    {
        AudioStreamPlayer::setCreateFunction(nullptr);
        mixer->release();
        releaseOptAudioprimitives();
    }

    static IPtr<VSTAudioStreamPlayer> make(int32_t channels)
    {
        return IPtr<VSTAudioStreamPlayer>::adopt(new VSTAudioStreamPlayer(channels));
    }
    // Uses EXPECT because ASSERT cannot leave a function that returns a value: after a failed open
    // the test goes on with an unconnected player. The cast picks the player's AudioAccessStream
    // base, the type openAccess answers.
    static IPtr<VSTAudioStreamPlayer> open(int32_t channels)
    {
        IPtr<VSTAudioStreamPlayer> player = make(channels);
        EXPECT_EQ(player->openAccess(AudioStream::kWriteMode), static_cast<AudioAccessStream*>(player.get()));
        return player;
    }
    // Passes the player a count of frames, not of samples; the buffer is sized from the player's
    // own channel count. The frames carry the pattern from first on, and the result is the
    // player's answer unchanged.
    int32_t write(VSTAudioStreamPlayer& player, int64_t first, int32_t frames)
    {
        const std::vector<float> samples = interleaved(player.getChannelCount(), first, frames);
        return player.write(frames, samples.data());
    }

    // A plain pointer whose one reference the fixture holds until TearDown releases it.
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTAudioStreamPlayerTest, CreateAnswersAPlayerOnlyWhileACreateFunctionIsInstalled)
{
    // SetUp has already installed the function, so it is taken out first to see create answer
    // null.
    AudioStreamPlayer::setCreateFunction(nullptr);
    EXPECT_EQ(AudioStreamPlayer::create(2), nullptr);
    VSTAudioStreamPlayer::installCreateFunction();
    auto player = IPtr<AudioStreamPlayer>::adopt(AudioStreamPlayer::create(3));
    ASSERT_NE(player.get(), nullptr);
    EXPECT_TRUE(player->isA("VSTAudioStreamPlayer"));
    for (const char* base : {"AudioStreamPlayer", "AudioStream", "CmObject", "FObject"})
        EXPECT_TRUE(player->isTypeOf(base)) << base;
    EXPECT_EQ(player->getChannelCount(), 3);
    // Three channels of 32-bit floats: 3 * 4 = 12 bytes a frame.
    EXPECT_EQ(player->getFrameSize(), 12);
    EXPECT_EQ(player->getSampleFormat(), kSampleFloat);
    EXPECT_EQ(player->getSampleSize(), 32);
    EXPECT_EQ(player->getFrameFormat(), 0);
    EXPECT_EQ(player->getByteOrder(), 0);
    EXPECT_EQ(player->getFrameCount(), 0);
    EXPECT_EQ(player->getSampleRate(), 44100.0f);
    // The player only takes samples in. Reading answers 0 frames and must not touch the
    // destination, which is null here; a requested position is ignored and 0 answered.
    EXPECT_EQ(player->read(10, nullptr), 0);
    EXPECT_EQ(player->setPosition(500), 0);
}

TEST_F(VSTAudioStreamPlayerTest, OpeningNeedsTheWriteBitAndTakesThePreviewChannelOnce)
{
    IPtr<VSTAudioStreamPlayer> player = make(2);
    // The value 1 does not contain the write bit, so the open is refused and the player stays
    // unconnected. Two lines on, the same 1 together with the write bit does open it.
    EXPECT_EQ(player->openAccess(1), nullptr);
    EXPECT_FALSE(player->isConnected());
    EXPECT_EQ(player->openAccess(AudioStream::kWriteMode | 1), static_cast<AudioAccessStream*>(player.get()));
    EXPECT_TRUE(player->isConnected());
    // Opening a connected player again is refused, and the checks that follow show that the first
    // connection survives the attempt.
    EXPECT_EQ(player->openAccess(AudioStream::kWriteMode), nullptr);
    EXPECT_EQ(mixer->getPreviewPlayer(), player.get());
    VSTPreviewAudioChannel* channel = mixer->getPreviewChannel();
    EXPECT_EQ(channel->getTrack()->getStream(), static_cast<IAudioPlaybackStream*>(player.get()));
    EXPECT_EQ(channel->getOutputBus(), mixer->getDefaultOutputBus());
    // The pan law's mixdown gain of the mixer's mode.
    EXPECT_EQ(player->getMonoGain(), 0.70710677f);

    // Nothing was written, so there are no frames left to play. Closing also has to take the
    // stream off the track, or the channel would go on pulling from a player that is no longer
    // connected.
    EXPECT_TRUE(player->close());
    EXPECT_FALSE(player->isConnected());
    EXPECT_FALSE(player->isRunning());
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(channel->getTrack()->getStream(), nullptr);
}

TEST_F(VSTAudioStreamPlayerTest, WithoutAnOutputBusThePreviewIsNotGranted)
{
    // Takes away the bus SetUp added. The player comes from make, since open would report the
    // refusal expected here as a failure.
    mixer->removeAllChannels();
    IPtr<VSTAudioStreamPlayer> player = make(2);
    EXPECT_EQ(player->openAccess(AudioStream::kWriteMode), nullptr);
    EXPECT_FALSE(player->isConnected());
    EXPECT_FALSE(mixer->isPreviewActive());
}

TEST_F(VSTAudioStreamPlayerTest, WritesBeforeOpeningAnswerTheFramesAndCountNothing)
{
    IPtr<VSTAudioStreamPlayer> player = make(2);
    // Before the first open the frames are dropped but answered as taken, so a producer sees no
    // error. After a stop or a close the answer is kStreamFailure instead.
    EXPECT_EQ(write(*player, 0, 100), 100);
    EXPECT_EQ(player->getFrameCount(), 0);
    EXPECT_EQ(player->getPosition(), 0);
}

TEST_F(VSTAudioStreamPlayerTest, AMonoPlayerFeedsBothSidesScaledByTheMixdownGain)
{
    // The expected gain for each pan law mode, in decibels about -6, -3, 0, -4.5 and -3. In mode
    // 0, frame 1 is 0.32 and must come out as 0.16 on both sides.
    const struct
    {
        int32_t mode;
        float gain;
    } cases[] = {{0, 0.5f}, {1, 0.70710677f}, {2, 1.0f}, {3, 0.59460354f}, {4, 0.70710677f}};
    for (const auto& c : cases) {
        mixer->setPanLaw(c.mode);
        IPtr<VSTAudioStreamPlayer> player = open(1);
        ASSERT_EQ(write(*player, 0, 3 * kBlock), 3 * kBlock);
        EXPECT_EQ(player->getFrameCount(), 3 * kBlock);
        for (int32_t block = 0; block < 3; ++block) {
            Outputs outputs(2);
            ASSERT_TRUE(player->pullSamples(block * kBlock, (block + 1) * kBlock, outputs.count(), outputs.data()));
            for (int32_t i = 0; i < kBlock; ++i) {
                const float expected = c.gain * sample(block * kBlock + i, 0);
                // Compared exactly, not within a tolerance, so the player has to reach the value
                // by the same single float multiplication.
                ASSERT_EQ(outputs.samples[0][size_t(i)], expected) << c.mode << " frame " << i;
                ASSERT_EQ(outputs.samples[1][size_t(i)], expected) << c.mode << " frame " << i;
            }
        }
        // Positions count frames, whatever the number of outputs: 3 * 64 = 192. The audible
        // position is the same because no output latency comes in here.
        EXPECT_EQ(player->getPosition(), 3 * kBlock);
        EXPECT_EQ(player->getAudiblePosition(), 3 * kBlock);
        EXPECT_TRUE(player->close());
    }
}

// Output o plays channel o % channels. Two channels on four outputs give 0, 1, 0, 1 and on three
// outputs 0, 1, 0, while the third channel of a three-channel player is not heard on two outputs.
// The mono gain does not apply.
TEST_F(VSTAudioStreamPlayerTest, ChannelsMapOntoTheOutputsUnscaledRepeatingForWiderOutputs)
{
    const struct
    {
        int32_t channels;
        int32_t outputs;
    } cases[] = {{2, 2}, {3, 2}, {2, 4}, {2, 3}};
    for (const auto& c : cases) {
        IPtr<VSTAudioStreamPlayer> player = open(c.channels);
        ASSERT_EQ(write(*player, 0, kBlock), kBlock);
        Outputs outputs(c.outputs);
        ASSERT_TRUE(player->pullSamples(0, kBlock, outputs.count(), outputs.data()));
        for (int32_t o = 0; o < c.outputs; ++o)
            for (int32_t i = 0; i < kBlock; ++i)
                ASSERT_EQ(outputs.samples[size_t(o)][size_t(i)], sample(i, o % c.channels))
                    << c.channels << " on " << c.outputs << ", output " << o;
        EXPECT_EQ(player->getPosition(), kBlock);
        EXPECT_TRUE(player->close());
    }
}

TEST_F(VSTAudioStreamPlayerTest, AShortRingGivesSilenceAndWaitsUnlessTheProducerDrains)
{
    IPtr<VSTAudioStreamPlayer> player = open(2);
    // Ten frames are fewer than the 64 a pull asks for. The pull still succeeds, but with silence,
    // and the ten stay in the ring with the position at 0, so a late producer loses nothing.
    ASSERT_EQ(write(*player, 0, 10), 10);
    Outputs first(2);
    ASSERT_TRUE(player->pullSamples(0, kBlock, first.count(), first.data()));
    for (int32_t o = 0; o < 2; ++o)
        for (float value : first.samples[size_t(o)])
            ASSERT_EQ(value, 0.0f);
    EXPECT_EQ(player->getPosition(), 0);

    // While the producer waits until played, the engine takes the partial block and counts a
    // whole one.
    std::thread producer([&player] { player->waitUntilPlayed(true); });
    // The pull must come after the producer has started to drain, or it would only give silence
    // again. The deadline keeps a missing drain from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!player->isDraining() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(player->isDraining());
    Outputs last(2);
    // Starts at 0 again because the first pull did not move the position. This time the ten frames
    // come out, followed by 54 zeros.
    ASSERT_TRUE(player->pullSamples(0, kBlock, last.count(), last.data()));
    producer.join();
    for (int32_t o = 0; o < 2; ++o)
        for (int32_t i = 0; i < kBlock; ++i)
            ASSERT_EQ(last.samples[size_t(o)][size_t(i)], i < 10 ? sample(i, o) : 0.0f) << o << " " << i;
    // The position moves by the whole block of 64, not by the ten frames, which takes it past the
    // written count plus latency.
    EXPECT_EQ(player->getPosition(), kBlock);
    EXPECT_FALSE(player->isDraining());
    EXPECT_GE(player->getPosition(), player->getFrameCount() + player->getOutputLatency());
    EXPECT_TRUE(player->close());
}

TEST_F(VSTAudioStreamPlayerTest, AStoppedPlayerRefusesWritesAndTheEngineGetsSilenceThatCounts)
{
    IPtr<VSTAudioStreamPlayer> player = open(2);
    ASSERT_EQ(write(*player, 0, 2 * kBlock), 2 * kBlock);
    player->stop(7);
    EXPECT_FALSE(player->isRunning());
    // The refused write leaves the frame count at the 128 frames taken before the stop.
    EXPECT_EQ(write(*player, 0, 10), kStreamFailure);
    EXPECT_EQ(player->getFrameCount(), 2 * kBlock);
    Outputs outputs(2);
    ASSERT_TRUE(player->pullSamples(0, kBlock, outputs.count(), outputs.data()));
    for (int32_t o = 0; o < 2; ++o)
        for (float value : outputs.samples[size_t(o)])
            ASSERT_EQ(value, 0.0f);
    // The stored frames are not played after a stop, yet the position still moves on by the block
    // of silence.
    EXPECT_EQ(player->getPosition(), kBlock);
    EXPECT_TRUE(player->close());
    EXPECT_EQ(write(*player, 0, 10), kStreamFailure);
}

TEST_F(VSTAudioStreamPlayerTest, AWriteWaitingForRoomCountsEverythingWhenThePlayerIsStopped)
{
    IPtr<VSTAudioStreamPlayer> player = open(1);
    // One write as large as the ring cannot be stored at once, so the producer has to wait inside
    // write.
    const int32_t frames = VSTAudioStreamPlayer::kRingCapacity;
    std::atomic<int32_t> answer{0};
    std::thread producer([&] { answer.store(write(*player, 0, frames)); });
    // The producer stays half a ring ahead: it stores until less than half the ring is free,
    // then waits for room.
    const int32_t ahead = frames - frames / 2 + 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player->getBufferedFrames() < ahead && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(player->getBufferedFrames(), ahead);
    // Still 0 because write has not returned. The stop has to follow before the writer's waits run
    // out, since it would then answer -1, as the next test shows.
    EXPECT_EQ(answer.load(), 0);
    player->stop();
    producer.join();
    // A stop ends the wait as a success: all frames are answered and counted, though only part was
    // stored and none was played.
    EXPECT_EQ(answer.load(), frames);
    EXPECT_EQ(player->getFrameCount(), frames);
    EXPECT_EQ(player->getPosition(), 0);
}

TEST_F(VSTAudioStreamPlayerTest, AWriteAnswersMinusOneWhenTheEngineTakesNothingFor42Waits)
{
    IPtr<VSTAudioStreamPlayer> player = open(2);
    const int32_t frames = VSTAudioStreamPlayer::kRingCapacity;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(write(*player, 0, frames), -1);
    // 42 waits of 50 ms each, so the write holds its thread for at least 2100 ms before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(42 * 50));
    // A write that gives up adds nothing to the frame count, not even the frames it had stored.
    EXPECT_EQ(player->getFrameCount(), 0);
    // What was stored stays: half a ring plays.
    Outputs outputs(2);
    ASSERT_TRUE(player->pullSamples(0, kBlock, outputs.count(), outputs.data()));
    // Frame 5 on channel 1 is (35 + 3) % 50 = 38, so 0.63.
    EXPECT_EQ(outputs.samples[1][5], sample(5, 1));
    EXPECT_TRUE(player->close());
}

TEST_F(VSTAudioStreamPlayerTest, OpeningAgainAfterCloseStartsTheCountersAfresh)
{
    IPtr<VSTAudioStreamPlayer> player = open(2);
    ASSERT_EQ(write(*player, 0, kBlock), kBlock);
    Outputs outputs(2);
    ASSERT_TRUE(player->pullSamples(0, kBlock, outputs.count(), outputs.data()));
    EXPECT_TRUE(player->close());
    ASSERT_EQ(player->openAccess(AudioStream::kWriteMode), static_cast<AudioAccessStream*>(player.get()));
    EXPECT_TRUE(player->isRunning());
    // Both counters stood at 64 before the close. The engine's pulls start at 0 again as well, so
    // a position carried over would not match them.
    EXPECT_EQ(player->getFrameCount(), 0);
    EXPECT_EQ(player->getPosition(), 0);
    ASSERT_EQ(write(*player, 1000, kBlock), kBlock);
    Outputs again(2);
    ASSERT_TRUE(player->pullSamples(0, kBlock, again.count(), again.data()));
    EXPECT_EQ(again.samples[0][0], sample(1000, 0));
    EXPECT_TRUE(player->close());
}

TEST_F(VSTAudioStreamPlayerTest, ASecondPlayerTakesThePreviewAndTheFirstClosingLeavesItAlone)
{
    IPtr<VSTAudioStreamPlayer> first = open(2);
    IPtr<VSTAudioStreamPlayer> second = open(2);
    // The second open stops the first player rather than failing, and from then on the first
    // refuses writes.
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(write(*first, 0, 10), kStreamFailure);
    EXPECT_EQ(mixer->getPreviewPlayer(), second.get());
    // Closing the player that lost the preview must succeed without touching the channel, or it
    // would cut off the one now playing.
    EXPECT_TRUE(first->close());
    EXPECT_EQ(mixer->getPreviewPlayer(), second.get());
    EXPECT_EQ(mixer->getPreviewChannel()->getTrack()->getStream(), static_cast<IAudioPlaybackStream*>(second.get()));
    EXPECT_TRUE(second->isConnected());
    EXPECT_TRUE(second->close());
    EXPECT_FALSE(mixer->isPreviewActive());
}

TEST_F(VSTAudioStreamPlayerTest, ReleasingAConnectedPlayerEndsThePreview)
{
    IPtr<VSTAudioStreamPlayer> player = open(2);
    ASSERT_TRUE(mixer->isPreviewActive());
    // Drops the last reference without a close. The player has to take itself off the track as it
    // goes, or the channel would be left with a pointer to a destroyed stream.
    player = nullptr;
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(mixer->getPreviewChannel()->getTrack()->getStream(), nullptr);
}

TEST_F(VSTAudioStreamPlayerTest, RemovingTheTargetOutputBusEndsThePreview)
{
    IPtr<VSTAudioStreamPlayer> player = open(2);
    ASSERT_EQ(mixer->getPreviewChannel()->getOutputBus(), mixer->getDefaultOutputBus());
    mixer->removeAllChannels();
    EXPECT_FALSE(mixer->isPreviewActive());
    EXPECT_EQ(mixer->getPreviewChannel()->getOutputBus(), nullptr);
    // The player is stopped from the mixer's side, and its owner can still close it normally
    // afterwards.
    EXPECT_FALSE(player->isRunning());
    EXPECT_TRUE(player->close());
}

// The player on a thread of its own hands the preview channel's taking and giving back to the
// GUI thread, which performs it when it runs its idle pass.
class VSTAudioStreamPlayerHandOverTest : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        installOptAudioprimitives();
        ASSERT_NE(mixer->addOutputBusOfType("Stereo Out", ASpeakerArrangement::kStereo, false), nullptr);
    }
    void TearDown() override
    {
        mixer->release();
        releaseOptAudioprimitives();
    }
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTAudioStreamPlayerHandOverTest, OpenAndCloseFromAProducerThreadRunInTheGuiThread)
{
    auto player = IPtr<VSTAudioStreamPlayer>::adopt(new VSTAudioStreamPlayer(2));
    std::atomic<bool> opened{false};
    AudioAccessStream* access = nullptr;
    std::thread producer([&] {
        // The plain access is written before the atomic flag is set and read only after the join,
        // so the two threads do not race on it.
        access = player->openAccess(AudioStream::kWriteMode);
        opened.store(true);
    });
    // Joined before the answer is checked: the open gives up on its own when no idle pass
    // performs it.
    const bool performed = idleUntil(opened);
    producer.join();
    ASSERT_TRUE(performed);
    EXPECT_EQ(access, static_cast<AudioAccessStream*>(player.get()));
    EXPECT_TRUE(player->isConnected());
    EXPECT_EQ(mixer->getPreviewPlayer(), player.get());

    std::atomic<bool> closed{false};
    bool answer = false;
    std::thread closer([&] {
        // Stopped first, so closing needs no engine to play the rest.
        player->stop();
        answer = player->close();
        closed.store(true);
    });
    const bool closePerformed = idleUntil(closed);
    closer.join();
    ASSERT_TRUE(closePerformed);
    EXPECT_TRUE(answer);
    EXPECT_FALSE(player->isConnected());
    EXPECT_FALSE(mixer->isPreviewActive());
}

TEST_F(VSTAudioStreamPlayerHandOverTest, AHandOverTheGuiThreadDoesNotPerformFailsAfter42Steps)
{
    auto player = IPtr<VSTAudioStreamPlayer>::adopt(new VSTAudioStreamPlayer(2));
    // Starts out non-null, so that the null checked below can only come from openAccess.
    AudioAccessStream* access = player.get();
    const auto started = std::chrono::steady_clock::now();
    std::thread producer([&] { access = player->openAccess(AudioStream::kWriteMode); });
    // The join blocks the GUI thread, so no idle pass can run while the producer waits.
    producer.join();
    // One step fewer than the 42 of the name: 41 * 50 = 2050 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(41 * 50));
    EXPECT_EQ(access, nullptr);
    EXPECT_FALSE(player->isConnected());
    // The request is withdrawn: a later idle pass takes nothing.
    controller().idle(false);
    EXPECT_FALSE(player->isConnected());
    EXPECT_FALSE(mixer->isPreviewActive());
}

// An engine whose suspension takes long: the GUI thread's open is still running when a poll of
// the waiting thread looks at the player.
class SlowSuspendingDeck : public VstDeck
{
public:
    using VstDeck::VstDeck;
    void suspendProcessing() override
    {
        // Longer than two of the 50 ms steps, so the waiting thread looks at the player at least
        // once while the open is half done. The real suspension follows only after the sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        VstDeck::suspendProcessing();
    }
};

TEST_F(VSTAudioStreamPlayerHandOverTest, AWaiterAnswersTheOpenTheGuiThreadIsStillPerforming)
{
    // The test deck becomes the process's engine deck and its end leaves none, so it is made
    // only where there is none to put back.
    ASSERT_EQ(VstDeck::getEngineDevice(), nullptr);
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<VstDeck>::adopt(new SlowSuspendingDeck(root.get()));
    auto player = IPtr<VSTAudioStreamPlayer>::adopt(new VSTAudioStreamPlayer(2));
    std::atomic<bool> opened{false};
    AudioAccessStream* access = nullptr;
    bool connectedOnAnswer = false;
    std::thread producer([&] {
        access = player->openAccess(AudioStream::kWriteMode);
        // Read in the producer's thread straight after the answer. A check after the join would
        // come too late to notice an answer given before the connection was complete.
        connectedOnAnswer = player->isConnected();
        opened.store(true);
    });
    const bool performed = idleUntil(opened);
    producer.join();
    ASSERT_TRUE(performed);
    EXPECT_EQ(access, static_cast<AudioAccessStream*>(player.get()));
    EXPECT_TRUE(connectedOnAnswer);
    EXPECT_EQ(mixer->getPreviewPlayer(), player.get());
    player->stop();
    // Called from the GUI thread itself, so it needs no idle pass to perform it.
    EXPECT_TRUE(player->close());
    // Done before the local pointers go, which happens in reverse order: player, deck, then the
    // root the deck was built on.
    deck->deactivate();
}

} // namespace
} // namespace vorn
