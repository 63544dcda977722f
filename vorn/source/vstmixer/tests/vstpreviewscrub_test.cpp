// Tests of the preview channel's scrubbing: a start puts the channel's scrub clock at the sample
// and captures the mouse for the view; an end gives the capture back, waits at most 100 ms for
// the clock to come to rest and puts it back at the start. Blocks of a scrubbed file are read
// out of the channel's time buffer at the clock's speed, and the buffer's window follows the
// play position.
#include "vstmixer/vstpreviewaudiochannel.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/tests/previewtesting.h"
#include "audiofile/audiofile.h"
#include "gui/app/udesktop.h"
#include "gui/app/upointercapture.h"
#include "gui/controls/tests/controltesting.h"
#include "transport/tscrubclockprovider.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstrenderer.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/tests/rootratetesting.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstrecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

class PreviewScrubTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        window_->setStyleFlags(window_->getStyleFlags() | UWindow::kNeverActivate);
        view_ = new UView(URect(0, 0, 300, 200), ConstString("waveform"));
        show(view_);
        UDesktop::instance()->setActiveWindow(nullptr);
        mixer_ = new VSTMixerDevice();
        channel_ = mixer_->getPreviewChannel();
        ASSERT_NE(channel_, nullptr);
        clock_ = channel_->getScrubClock();
        ASSERT_NE(clock_, nullptr);
        ASSERT_GT(engine_->getSampleRate(), 0.0);
    }
    void TearDown() override
    {
        mixer_->release();
        ControlTest::TearDown();
    }
    double seconds(int64_t sample) const { return double(sample) / engine_->getSampleRate(); }

    IPtr<VstProcessRoot> root_ = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    IPtr<VstDeck> engine_ = IPtr<VstDeck>::adopt(new VstDeck(root_.get()));
    // The engine's blocks run at the hardware's rate, the project's.
    testing::RootPlayingAt playing_{*root_, engine_->getSampleRate()};
    VSTMixerDevice* mixer_ = nullptr;
    VSTPreviewAudioChannel* channel_ = nullptr;
    TScrubClockProvider* clock_ = nullptr;
    UView* view_ = nullptr;
};

TEST_F(PreviewScrubTest, TheMixersGlobalClockJoinsTheIdlePassFromCreationToDestruction)
{
    IPtr<TScrubClockProvider> global(mixer_->getScrubClock());
    EXPECT_TRUE(global->isAttached());
    EXPECT_TRUE(clock_->isAttached()) << "the preview channel's own clock";
    mixer_->release();
    mixer_ = new VSTMixerDevice();
    EXPECT_FALSE(global->isAttached());
    EXPECT_TRUE(mixer_->getScrubClock()->isAttached());
}

TEST_F(PreviewScrubTest, AStartPutsTheClockAtTheSampleAndCapturesTheMouseForTheView)
{
    EXPECT_FALSE(clock_->isMouseCaptured());
    channel_->setScrubbing(true);
    channel_->startAt(3 * 44100, view_);
    EXPECT_EQ(channel_->getPreviewPosition(), 3 * 44100);
    EXPECT_DOUBLE_EQ(clock_->getPosition(), seconds(3 * 44100));
    EXPECT_TRUE(clock_->isMouseCaptured());
    EXPECT_TRUE(UMouseHandlers::exists());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), window_) << "the scrubbed view's window is active";
    EXPECT_EQ(clock_->getState(), 1) << "at rest until the mouse moves";

    channel_->stopScrubClock();
    EXPECT_FALSE(clock_->isMouseCaptured());
    EXPECT_FALSE(UMouseHandlers::exists());
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), nullptr) << "no window was active before";
    EXPECT_TRUE(loop().slept.empty()) << "a clock at rest is not waited for";
}

// With a pull factor the engine runs at its rate times the factor: the channel's samples and its
// clock's are the same samples, at the start and back at it after the end.
TEST_F(PreviewScrubTest, WithAPullFactorTheClockStandsAtTheChannelsSample)
{
    engine_->setSampleRate(48000.0, 1.001, false);
    ASSERT_EQ(engine_->getPullFactor(), 1.001);
    channel_->setScrubbing(true);
    channel_->startAt(96096, nullptr);
    const double started = clock_->getPositionSamples();
    channel_->stopScrubClock();
    const double ended = clock_->getPositionSamples();
    engine_->setSampleRate(44100.0, 1.0, false);
    EXPECT_NEAR(started, 96096.0, 1e-6);
    EXPECT_NEAR(ended, 96096.0, 1e-6);
}

// A project pulled by a factor the hardware refused runs at the hardware's rate, at which the
// previewer renders: the channel's samples are seconds at that rate, and its clock stands at them
// at the start and back at them after the end, far into a file as near its start.
TEST_F(PreviewScrubTest, AtAPullFactorTheHardwareRefusesTheClockStandsAtTheChannelsSecondsAtTheHardwaresRate)
{
    engine_->setSampleRate(44100.0, 1.001, false);
    ASSERT_EQ(engine_->getPullFactor(), 1.001);
    channel_->setScrubbing(true);
    channel_->startAt(600 * 44100, nullptr);
    const double started = clock_->getPosition();
    channel_->stopScrubClock();
    const double ended = clock_->getPosition();
    engine_->setSampleRate(44100.0, 1.0, false);
    EXPECT_DOUBLE_EQ(started, 600.0);
    EXPECT_DOUBLE_EQ(ended, 600.0);
}

TEST_F(PreviewScrubTest, AnEndWaitsAtMostATenthOfASecondThenStopsTheClockAtTheStart)
{
    channel_->setScrubbing(true);
    channel_->startAt(44100, view_);
    // The mouse moved: the clock left its rest and went on, but no engine blocks run here.
    clock_->start(seconds(44100), true, 0.5, -1.0);
    ASSERT_EQ(clock_->getState(), 0);
    channel_->stopScrubClock();
    EXPECT_EQ(loop().slept, (std::vector<uint32_t>{25, 25, 25, 25})) << "polled every 25 ms for 100 ms";
    EXPECT_EQ(clock_->getState(), 1) << "stopped with marking";
    EXPECT_FALSE(clock_->isHolding()) << "the stop request is cleared again";
    EXPECT_EQ(clock_->getSpeed(), 0.0);
    EXPECT_DOUBLE_EQ(clock_->getPosition(), seconds(44100)) << "back at the start";
    // Disabled: a request that starts the clock again brings no speed with the blocks.
    clock_->start(seconds(44100), true, 0.5, -1.0);
    for (int32_t block = 0; block < 20; ++block)
        clock_->process(256);
    EXPECT_EQ(clock_->getSpeed(), 0.0);
}

using previewtest::rampSample;
using previewtest::TempFolder;
using previewtest::writeWave;

// A ten-second stereo ramp scrubbed through the channel's own time buffer; the engine's blocks
// are pulled by hand, so the clock moves only with them.
class PreviewScrubReadTest : public PreviewScrubTest
{
protected:
    static constexpr int32_t kBlock = 512;
    static constexpr int64_t kFrames = 441000;

    void SetUp() override
    {
        PreviewScrubTest::SetUp();
        installOptAudioprimitives();
        ASSERT_EQ(engine_->getSampleRate(), 44100.0);
        ASSERT_TRUE(writeWave(folder_.file("scrubbed.wav"), 2, 44100, kFrames, rampSample));
        file_ = IPtr<AudioFile>::adopt(new AudioFile(folder_.path("scrubbed.wav")));
        renderer_ = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file_.get(), 0, 0));
        ASSERT_NE(renderer_.get(), nullptr);
        renderer_->markExternallyPositioned();
        ASSERT_NE(channel_->getArrangement(), nullptr);
        ASSERT_EQ(channel_->getArrangement()->countSpeakers(), 2);
        renderer_->setArrangement(*channel_->getArrangement());
        channel_->prepareScrub();
        channel_->setPreviewStream(renderer_.get());
        channel_->setScrubbing(true);
    }
    void TearDown() override
    {
        channel_->setScrubbing(false);
        channel_->setPreviewStream(nullptr);
        releaseOptAudioprimitives();
        PreviewScrubTest::TearDown();
    }
    // Starts at the sample with its window loaded and the speed requested long ago, so that it
    // holds from the first block on.
    void scrubFrom(int64_t sample, double speed)
    {
        channel_->startAt(sample, nullptr);
        channel_->loadScrubWindow(sample);
        clock_->start(seconds(sample), true, speed, 1.0);
    }
    // One engine block; the window then follows the play position as the previewer keeps it.
    bool pull()
    {
        std::fill(left_.begin(), left_.end(), 7.0f);
        std::fill(right_.begin(), right_.end(), 7.0f);
        float* buffers[2] = {left_.data(), right_.data()};
        const bool played = channel_->pullSamples(0, kBlock, 2, buffers);
        channel_->loadScrubWindow(channel_->getPreviewPosition());
        return played;
    }
    // Pulls blocks until the clock's speed has settled at the one requested (the speed of this
    // block and of the one before: a flat ramp from it), then one more block; answers the
    // position that block was read from: where the clock's run of the block at that speed took it.
    double steadyBlock(double speed)
    {
        for (int32_t block = 0; block < 30; ++block)
            EXPECT_TRUE(pull()) << block;
        EXPECT_EQ(clock_->getSpeed(), speed);
        int32_t chunk = 0;
        double first = 0.0;
        EXPECT_EQ(clock_->getSpeedRamp(kBlock, chunk, first), 0.0);
        EXPECT_EQ(first, speed);
        const double before = clock_->getPositionSamples();
        EXPECT_TRUE(pull());
        const double from = clock_->getPositionSamples();
        EXPECT_DOUBLE_EQ(from, before + kBlock * speed);
        return from;
    }
    // The ramp between the file's frames, on the left, at the scrub volume.
    double ramp(double frame) const { return engine_->getScrubVolume() * (frame + 1.0) / 65536.0; }
    bool silent() const
    {
        return std::all_of(left_.begin(), left_.end(), [](float x) { return x == 0.0f; }) &&
               std::all_of(right_.begin(), right_.end(), [](float x) { return x == 0.0f; });
    }

    TempFolder folder_;
    IPtr<AudioFile> file_;
    IPtr<VSTRenderer> renderer_;
    std::vector<float> left_ = std::vector<float>(kBlock);
    std::vector<float> right_ = std::vector<float>(kBlock);
};

TEST_F(PreviewScrubReadTest, AtSpeedOneABlockAfterTheFadeInIsTheSourceAtTheScrubVolume)
{
    scrubFrom(100000, 1.0);
    ASSERT_TRUE(pull());
    EXPECT_EQ(clock_->getRampState(), TScrubClockProvider::kStarting);
    EXPECT_EQ(left_[0], 0.0f) << "the fade in starts from silence";
    EXPECT_NEAR(left_[kBlock - 1], ramp(100000.0) * (kBlock - 1) / kBlock, 0.01);
    const double from = steadyBlock(1.0);
    EXPECT_EQ(channel_->getPreviewPosition(), int64_t(from));
    for (int32_t k = 0; k < kBlock; ++k) {
        ASSERT_NEAR(left_[size_t(k)], ramp(from + k), 1e-5) << k;
        ASSERT_NEAR(right_[size_t(k)], -ramp(from + k), 1e-5) << k;
    }
}

// The GUI thread moves the scrub volume and quality while the engine's thread scrubs: each block
// is the source at one of the volumes all through.
TEST_F(PreviewScrubReadTest, TheScrubVolumeAndQualityChangedWhileTheEngineScrubsReachABlockWhole)
{
    engine_->setScrubVolume(0.25);
    scrubFrom(100000, 1.0);
    steadyBlock(1.0);
    std::atomic<bool> done{false};
    std::atomic<int32_t> wrong{0};
    std::thread engine([&] {
        for (int32_t block = 0; block < 100; ++block) {
            float* buffers[2] = {left_.data(), right_.data()};
            if (!channel_->pullSamples(0, kBlock, 2, buffers)) {
                wrong.fetch_add(1);
                continue;
            }
            // The block is read from where the clock's run of it took the clock.
            const double from = clock_->getPositionSamples();
            const double volume = std::abs(left_[0] * 65536.0 / (from + 1.0) - 0.25) < 0.01 ? 0.25 : 0.75;
            for (int32_t k = 0; k < kBlock; ++k)
                if (std::abs(left_[size_t(k)] - volume * (from + k + 1.0) / 65536.0) > 1e-5)
                    wrong.fetch_add(1);
        }
        done.store(true);
    });
    for (int32_t i = 0; !done.load(); ++i) {
        engine_->setScrubVolume(i % 2 ? 0.25 : 0.75);
        engine_->setScrubQualityMode(i % 2);
    }
    engine.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(PreviewScrubReadTest, AtHalfSpeedTheBlockIsResampledBetweenTheSourcesFrames)
{
    scrubFrom(200000, 0.5);
    const double from = steadyBlock(0.5);
    for (int32_t k = 0; k < kBlock; ++k)
        ASSERT_NEAR(left_[size_t(k)], ramp(from + 0.5 * k), 1e-5) << k;
}

// Both the simple and the high quality resampling reproduce the ramp between the source's frames,
// within a tenth of a frame's step.
TEST_F(PreviewScrubReadTest, WhileTheSpeedChangesEachChunkOfTheBlockIsReadAtItsOwnSpeed)
{
    for (const int32_t quality : {0, 1}) {
        SCOPED_TRACE(quality);
        engine_->setScrubQualityMode(quality);
        clock_->stop(true);
        scrubFrom(100000, 1.0);
        steadyBlock(1.0);
        clock_->start(clock_->getPosition(), true, 0.5, 2.0);
        ASSERT_TRUE(pull());
        ASSERT_EQ(clock_->getRampState(), TScrubClockProvider::kFollowing) << "at the full volume";
        int32_t chunk = 0;
        double speed = 0.0;
        const double increment = clock_->getSpeedRamp(kBlock, chunk, speed);
        ASSERT_EQ(chunk, TScrubClockProvider::kChunk);
        ASSERT_LT(increment, 0.0) << "slowing down over the block";
        const double tenthOfAFrame = 0.1 * (ramp(1.0) - ramp(0.0));
        double x = clock_->getPositionSamples();
        for (int32_t k = 0; k < kBlock; ++k) {
            if (k > 0 && k % chunk == 0)
                speed += increment;
            ASSERT_NEAR(left_[size_t(k)], ramp(x), tenthOfAFrame) << k;
            x += speed;
        }
    }
}

// A scrubbed block, read on the engine's thread, neither allocates nor waits for a lock nor touches
// a file, at either quality, while the speed changes and as the clock comes to rest.
TEST_F(PreviewScrubReadTest, AScrubbedBlockAllocatesNothingWaitsForNoLockAndTouchesNoFile)
{
    for (const int32_t quality : {0, 1}) {
        SCOPED_TRACE(quality);
        engine_->setScrubQualityMode(quality);
        clock_->stop(true);
        scrubFrom(100000, 1.0);
        ASSERT_TRUE(pull());
        testing::RealtimeAllocationGuard::reset();
        int32_t played = 0;
        for (int32_t block = 0; block < 40; ++block) {
            if (block == 10)
                clock_->start(clock_->getPosition(), true, 0.5, 2.0);
            if (block == 30)
                clock_->start(clock_->getPosition(), true, 0.0, 3.0);
            float* buffers[2] = {left_.data(), right_.data()};
            {
                testing::RealtimeAllocationGuard guard;
                played += channel_->pullSamples(0, kBlock, 2, buffers) ? 1 : 0;
            }
            channel_->loadScrubWindow(channel_->getPreviewPosition());
        }
        EXPECT_GE(played, 30);
        EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
        EXPECT_EQ(testing::RealtimeAllocationGuard::countLockWaits(), 0);
        EXPECT_EQ(testing::RealtimeAllocationGuard::countFileAccesses(), 0);
    }
}

// The previewer ends scrub mode before the engine's blocks stop reading the channel.
TEST_F(PreviewScrubReadTest, OutsideScrubModeABlockIsSilentAndTheClockStands)
{
    scrubFrom(100000, 1.0);
    for (int32_t block = 0; block < 4; ++block)
        ASSERT_TRUE(pull()) << block;
    channel_->setScrubbing(false);
    const double position = clock_->getPositionSamples();
    EXPECT_FALSE(pull());
    EXPECT_TRUE(silent());
    EXPECT_EQ(clock_->getPositionSamples(), position);
}

TEST_F(PreviewScrubReadTest, ARequestForSpeedZeroFadesTheBlockOutAndTheClockComesToRest)
{
    scrubFrom(100000, 1.0);
    for (int32_t block = 0; block < 31; ++block)
        ASSERT_TRUE(pull()) << block;
    // Requested long ago as well, right after the speed of the scrub.
    clock_->start(clock_->getPosition(), true, 0.0, 2.0);
    ASSERT_TRUE(pull());
    EXPECT_EQ(clock_->getRampState(), TScrubClockProvider::kStopping);
    EXPECT_NEAR(left_[0], ramp(clock_->getPositionSamples()), 1e-4) << "from the full volume";
    EXPECT_LT(std::fabs(left_[kBlock - 1]), std::fabs(left_[0]) / 100.0) << "to silence";
    for (int32_t block = 0; block < 10 && clock_->getState() != 1; ++block) {
        EXPECT_FALSE(pull()) << block;
        EXPECT_TRUE(silent()) << block;
    }
    EXPECT_EQ(clock_->getState(), 1) << "at rest";
}

TEST_F(PreviewScrubReadTest, BeyondTheSourceTheBlockIsSilentAndOutsideTheWindowTheStartIsCancelled)
{
    scrubFrom(kFrames + 20000, 1.0);
    for (int32_t block = 0; block < 30; ++block) {
        ASSERT_TRUE(pull()) << block;
        ASSERT_TRUE(silent()) << block;
    }
    EXPECT_EQ(clock_->getRampState(), TScrubClockProvider::kFollowing) << "the scrub goes on into silence";

    // Speed 0 ramps the clock out; the rest that follows a ramp lasts 50 ms, five blocks here.
    clock_->start(clock_->getPosition(), true, 0.0, 2.0);
    for (int32_t block = 0; block < 10 && clock_->getRampState() != TScrubClockProvider::kRest; ++block)
        pull();
    ASSERT_EQ(clock_->getRampState(), TScrubClockProvider::kRest);
    ASSERT_EQ(clock_->getState(), 0);
    // A clock that starts again where the buffer holds nothing is sent back to rest.
    channel_->loadScrubWindow(100000);
    clock_->start(clock_->getPosition(), true, 1.0, 3.0);
    EXPECT_FALSE(pull());
    EXPECT_TRUE(silent());
    EXPECT_EQ(clock_->getRampState(), TScrubClockProvider::kRest);
    EXPECT_EQ(clock_->getState(), 0) << "not stopped: the next block may start again";
    // That rest is two blocks long, not what was left of the one after the ramp.
    clock_->start(clock_->getPosition(), true, 0.0, 4.0);
    EXPECT_FALSE(pull());
    EXPECT_EQ(clock_->getState(), 0) << "one block of the rest";
    EXPECT_FALSE(pull());
    EXPECT_EQ(clock_->getState(), 1) << "at rest after the second";
}

// The renderer as the channel's preview stream, with the ranges the time buffer loaded from it
// (adjacent reads joined).
class LoadRecorder final : public IAudioPlaybackStream
{
public:
    explicit LoadRecorder(IAudioPlaybackStream& stream) : stream_(stream) {}
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override
    {
        if (!loaded.empty() && loaded.back().second == start)
            loaded.back().second = end;
        else
            loaded.emplace_back(start, end);
        return stream_.pullSamples(start, end, channelCount, buffers);
    }

    std::vector<std::pair<int64_t, int64_t>> loaded;

private:
    IAudioPlaybackStream& stream_;
};

TEST_F(PreviewScrubReadTest, TheWindowFollowsThePositionInHalfSecondSteps)
{
    // Half the buffer h = 88200, half a second q = 22050 at 44100.
    struct Case
    {
        int64_t before;
        int64_t at;
        std::vector<std::pair<int64_t, int64_t>> loaded;
        const char* what;
    } cases[] = {
        {-1, 0, {{0, 176400}}, "raised to half the buffer"},
        {-1, 300000, {{211800, 388200}}, "an empty buffer loads the whole window"},
        {300000, 322050, {}, "half a second missing above is not loaded yet"},
        {300000, 322051, {{388200, 410251}}, "more than half a second above is"},
        {300000, 277950, {}, "half a second missing below is not loaded yet"},
        {300000, 277949, {{189749, 211800}}, "more than half a second below is"},
        {300000, 430000, {{388200, 518200}}, "a window past the source's end"},
        {300000, 500000, {{411800, 588200}}, "a window apart from the one held loads all of it"},
    };
    LoadRecorder recorder(*renderer_);
    channel_->setPreviewStream(&recorder);
    for (const Case& c : cases) {
        channel_->startAt(0, nullptr);
        if (c.before >= 0)
            channel_->loadScrubWindow(c.before);
        recorder.loaded.clear();
        channel_->loadScrubWindow(c.at);
        EXPECT_EQ(recorder.loaded, c.loaded) << c.what;
    }
}

// A project pulled by a factor the hardware refused runs at the hardware's rate, at which the
// previewer renders: the window around the position spans the buffer's seconds at that rate.
TEST_F(PreviewScrubReadTest, AtAPullFactorTheHardwareRefusesTheWindowSpansSecondsAtTheHardwaresRate)
{
    engine_->setSampleRate(44100.0, 1.001, false);
    channel_->prepareScrub();
    LoadRecorder recorder(*renderer_);
    channel_->setPreviewStream(&recorder);
    channel_->startAt(0, nullptr);
    channel_->loadScrubWindow(300000);
    engine_->setSampleRate(44100.0, 1.0, false);
    const std::vector<std::pair<int64_t, int64_t>> window = {{300000 - 88200, 300000 + 88200}};
    EXPECT_EQ(recorder.loaded, window) << "two seconds at 44100 on either side of the position";
}

// The engine over the null device, which takes a new rate as the hardware does. The scrub was
// prepared at 44100; at 48000 the window of the buffer's seconds is longer than the buffer was
// sized for, and without being sized again the buffer refuses it and the scrub stays silent.
TEST(PreviewScrubAtANewRate, AfterTheHardwareTakesAHigherRateAScrubPlaysTheSource)
{
    constexpr int32_t kBlock = 512;
    testing::NullDeviceMixer rig;
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_EQ(VSTRecorder::getEngineRate(), 44100.0);
    TempFolder folder;
    ASSERT_TRUE(writeWave(folder.file("scrubbed.wav"), 2, 44100, 441000, rampSample));
    IPtr<AudioFile> file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("scrubbed.wav")));
    IPtr<VSTRenderer> renderer = IPtr<VSTRenderer>::adopt(VSTRenderer::create(file.get(), 0, 0));
    ASSERT_NE(renderer.get(), nullptr);
    renderer->markExternallyPositioned();
    VSTPreviewAudioChannel* channel = rig.mixer->getPreviewChannel();
    ASSERT_NE(channel->getArrangement(), nullptr);
    renderer->setArrangement(*channel->getArrangement());
    channel->prepareScrub();
    channel->setPreviewStream(renderer.get());
    channel->setScrubbing(true);

    rig.deck->setSampleRate(48000.0, 1.0, true);
    ASSERT_EQ(VSTRecorder::getEngineRate(), 48000.0) << "the null device takes 48000";
    TScrubClockProvider* clock = channel->getScrubClock();
    channel->startAt(100000, nullptr);
    channel->loadScrubWindow(100000);
    clock->start(100000 / 48000.0, true, 1.0, 1.0);
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    float* buffers[2] = {left.data(), right.data()};
    int32_t played = 0;
    for (int32_t block = 0; block < 30; ++block) {
        played += channel->pullSamples(0, kBlock, 2, buffers) ? 1 : 0;
        channel->loadScrubWindow(channel->getPreviewPosition());
    }
    const double from = clock->getPositionSamples();
    const double volume = rig.deck->getScrubVolume();
    channel->setScrubbing(false);
    channel->setPreviewStream(nullptr);
    rig.deck->setSampleRate(44100.0, 1.0, true);
    EXPECT_EQ(played, 30);
    ASSERT_EQ(clock->getSpeed(), 1.0);
    for (int32_t k = 0; k < kBlock; ++k)
        ASSERT_NEAR(left[size_t(k)], volume * (from + k + 1.0) / 65536.0, 1e-5) << k;
}

} // namespace
} // namespace vorn
