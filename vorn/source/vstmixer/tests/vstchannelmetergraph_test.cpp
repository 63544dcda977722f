// Tests of a channel's meters fed by its running graph: a sine through a group or FX channel
// shows its level in the channel's meter values after a meter pass at each meter position
// (behind the fader by the fader's gain, after the panner what the output bus plays), silence
// falls off, an over sets the clip value, and the blocks allocate nothing for it.
#include "vstmixer/vstchannel.h"

#include "vstmixer/vstchannelvalues.h"
#include "vstprocessor/tests/channelgraphfixture.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorn {
namespace {

using testing::kChannelFrames;

constexpr int64_t kSecond = 1000000000;
constexpr int32_t kPeriod = 96;

// A group or FX channel (the parameter: its kind) fed by a sine of a set level on both sides (the
// right side a radian on) into the fixture's stereo output.
class ChannelMeterGraphTest : public testing::ChannelGraphTest, public ::testing::WithParamInterface<int32_t>
{
protected:
    void SetUp() override
    {
        testing::ChannelGraphTest::SetUp();
        if (GetParam() == kChannelFx)
            channel_ = IPtr<VSTChannel>::adopt(new VSTFxChannel("FX 1", nullptr, nullptr));
        else
            channel_ = IPtr<VSTChannel>::adopt(new VSTGroupChannel("Group 1", nullptr, nullptr));
        channel_->getPanner()->setArrangements(2, 2);
        root_->addChild(channel_->getProcessingUnit());
        channel_->setOutputBus(outputBus());
        source_ = IPtr<testing::SampleSource>::adopt(
            new testing::SampleSource([this](int64_t frame, int32_t c) { return sample(frame, c); }));
        addChannelFrom(source_, nullptr, channel_->getOwnBus());
        // The values a strip binds; the passes refresh them from then on.
        for (const char* name : {"meter0", "meter1", "allMeter"})
            ASSERT_NE(channel_->findMeterValue(name), nullptr) << name;
        startGraph();
        testing::RealtimeAllocationGuard::reset();
    }
    void TearDown() override
    {
        root_->stopProcessing();
        root_->removeChild(channel_->getProcessingUnit());
        channel_ = nullptr;
        source_ = nullptr;
        testing::ChannelGraphTest::TearDown();
    }

    float sample(int64_t frame, int32_t c) const
    {
        return static_cast<float>(level_ * std::sin(2.0 * M_PI * double(frame % kPeriod) / kPeriod + c));
    }
    // The sine's largest magnitude on side c: over one period every phase it has comes by.
    float sinePeak(int32_t c) const
    {
        float peak = 0.0f;
        for (int64_t k = 0; k < kPeriod; ++k)
            peak = std::max(peak, std::fabs(sample(k, c)));
        return peak;
    }

    // Enough blocks for the sine to pass every part of the chain for more than a period; keeps
    // the largest magnitude the output bus played on each side.
    void play()
    {
        played_[0] = played_[1] = 0.0f;
        for (int32_t b = 0; b < 6; ++b) {
            ASSERT_TRUE(runBlock(block_++));
            for (int32_t c = 0; c < 2; ++c) {
                const float* out = outputBus()->getOutputs(0)[c];
                for (int32_t i = 0; i < kChannelFrames; ++i)
                    played_[c] = std::max(played_[c], std::fabs(out[i]));
            }
        }
    }
    // A meter pass a second after the last: what fell off before is gone.
    void meterPass()
    {
        now_ += kSecond;
        ASSERT_TRUE(channel_->updateMeters(now_, false, false));
    }
    float shown(int32_t c) const
    {
        UFloatValue* value = channel_->findMeterValue(c == 0 ? "meter0" : "meter1");
        return value ? value->getFloat() : -1.0f;
    }

    IPtr<VSTChannel> channel_;
    IPtr<testing::SampleSource> source_;
    double level_ = 0.5;
    float played_[2] = {0.0f, 0.0f};
    int64_t block_ = 0;
    int64_t now_ = 0;
};

TEST_P(ChannelMeterGraphTest, EachMeterPositionShowsTheLevelThere)
{
    constexpr float kFader = 0.5f;
    channel_->setVolume(kFader);
    ASSERT_EQ(channel_->getMeter().getCount(), 2);
    struct Case
    {
        int32_t position;
        const char* where;
    };
    for (const Case& c : {Case{0, "input"}, Case{2, "post-fader"}, Case{1, "post-panner"}, Case{3, "post-panner"}}) {
        channel_->setMeterPosition(c.position);
        ASSERT_NO_FATAL_FAILURE(play());
        // The first pass takes what the fader's ramp and the position change left.
        ASSERT_NO_FATAL_FAILURE(meterPass());
        ASSERT_NO_FATAL_FAILURE(play());
        ASSERT_NO_FATAL_FAILURE(meterPass());
        for (int32_t side = 0; side < 2; ++side) {
            float expected = played_[side];
            if (c.position == 0)
                expected = sinePeak(side);
            else if (c.position == 2)
                expected = sinePeak(side) * kFader;
            EXPECT_GT(expected, 0.1f) << c.where;
            EXPECT_NEAR(shown(side), expected, 1e-6f) << c.where << " side " << side;
            EXPECT_FLOAT_EQ(shown(side), channel_->getMeter().getLevel(side)) << c.where;
        }
        EXPECT_NEAR(channel_->findMeterValue("allMeter")->getFloat(), std::max(shown(0), shown(1)), 1e-7f) << c.where;
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

TEST_P(ChannelMeterGraphTest, PreAndPostFaderDifferByTheFaderGain)
{
    for (float fader : {0.25f, 2.0f}) {
        channel_->setVolume(fader);
        float levels[2];
        for (int32_t i = 0; i < 2; ++i) {
            channel_->setMeterPosition(i == 0 ? 0 : 2);
            ASSERT_NO_FATAL_FAILURE(play());
            ASSERT_NO_FATAL_FAILURE(meterPass());
            ASSERT_NO_FATAL_FAILURE(play());
            ASSERT_NO_FATAL_FAILURE(meterPass());
            levels[i] = shown(0);
        }
        ASSERT_GT(levels[0], 0.0f);
        EXPECT_NEAR(levels[1] / levels[0], fader, 1e-5f) << fader;
    }
}

TEST_P(ChannelMeterGraphTest, SilenceFallsOffAndSnapsToZero)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    const float loud = shown(0);
    ASSERT_GT(loud, 0.4f);
    source_->silent = true;
    ASSERT_NO_FATAL_FAILURE(play());
    // 100 ms later the level has fallen by the fall-off per second times 0.1.
    now_ += 100000000;
    ASSERT_TRUE(channel_->updateMeters(now_, false, false));
    const float factor = 1.0f - channel_->getMeter().getFallOff() * 0.1f;
    ASSERT_GT(factor, 0.0f);
    EXPECT_NEAR(shown(0), loud * factor, 1e-5f);
    EXPECT_LT(shown(0), loud);
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    EXPECT_EQ(shown(0), 0.0f);
    EXPECT_EQ(shown(1), 0.0f);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

TEST_P(ChannelMeterGraphTest, AnOverSetsTheClipValueAndFullScaleDoesNot)
{
    channel_->setMeterPosition(0);
    level_ = 1.0;
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    EXPECT_FLOAT_EQ(channel_->getPeakValue()->getFloat(), 1.0f);
    EXPECT_EQ(channel_->getClipValue()->getInt(), 0) << "only an input channel clips at full scale";
    level_ = 1.25;
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    EXPECT_NEAR(channel_->getPeakValue()->getFloat(), sinePeak(0), 1e-6f);
    EXPECT_GT(channel_->getPeakValue()->getFloat(), 1.0f);
    EXPECT_EQ(channel_->getClipValue()->getInt(), 1);
}

TEST_P(ChannelMeterGraphTest, WhileTheTimerRunsAheadOfTheBlocksTheMetersShowZero)
{
    testing::TestClock clock;
    // Armed at position 0 now: the next block starts the clock.
    VstProcessTimer* timer = clock.arm();
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_TRUE(timer->isRunning());
    EXPECT_FALSE(root_->lagsTimer());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    EXPECT_GT(shown(0), 0.4f);
    // The clock goes on while no block comes round: what the blocks measured before is not shown.
    ASSERT_NO_FATAL_FAILURE(play());
    timer->setSamplePosition(timer->getSamplePosition() + 10 * kChannelFrames);
    EXPECT_TRUE(root_->lagsTimer());
    now_ += 30000000;
    ASSERT_TRUE(channel_->updateMeters(now_, false, false));
    EXPECT_EQ(shown(0), 0.0f);
    EXPECT_EQ(shown(1), 0.0f);
    EXPECT_EQ(channel_->findMeterValue("allMeter")->getFloat(), 0.0f);
    // The blocks catch up from the clock's position.
    ASSERT_NO_FATAL_FAILURE(play());
    EXPECT_FALSE(root_->lagsTimer());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    EXPECT_GT(shown(0), 0.4f);
    // A stopped clock never counts as lagging.
    timer->reset();
    timer->setSamplePosition(1000 * kChannelFrames);
    EXPECT_FALSE(root_->lagsTimer());
}

TEST_P(ChannelMeterGraphTest, OnThePassAfterTheTimerStoppedTheMetersShowZero)
{
    testing::TestClock clock;
    VstProcessTimer* timer = clock.arm();
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_TRUE(timer->isRunning());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    EXPECT_GT(shown(0), 0.4f);
    // A driver buffer that does not follow the last one stops the clock; its block still runs
    // and raises the peaks, but the clock no longer runs, so the engine does not lag it.
    block_ += 10;
    ASSERT_TRUE(runBlock(block_++));
    ASSERT_FALSE(timer->isRunning());
    EXPECT_FALSE(root_->lagsTimer());
    now_ += kSecond;
    ASSERT_TRUE(channel_->updateMeters(now_, false, timer->takeRestarted()));
    EXPECT_EQ(shown(0), 0.0f);
    EXPECT_EQ(shown(1), 0.0f);
    EXPECT_EQ(channel_->findMeterValue("allMeter")->getFloat(), 0.0f);
    // The stop is reported once: the next pass shows what the blocks measure again.
    ASSERT_NO_FATAL_FAILURE(play());
    now_ += kSecond;
    ASSERT_TRUE(channel_->updateMeters(now_, false, timer->takeRestarted()));
    EXPECT_GT(shown(0), 0.4f);
}

// Editing the held maximum of all meters to 0 starts the levels and maxima anew (the peak and
// the clip stay): the next pass holds what comes after, not the loudest before the edit.
TEST_P(ChannelMeterGraphTest, AnEditOfTheHeldMaximumToZeroStartsTheMaximaAgain)
{
    channel_->setMeterPosition(0);
    UValue* held = channel_->getValueByTag(4010);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held, channel_->findMeterValue("allMeterMax"));
    ASSERT_NE(channel_->findMeterValue("meterMax0"), nullptr);
    level_ = 1.25;
    ASSERT_NO_FATAL_FAILURE(play());
    now_ += kSecond;
    ASSERT_TRUE(channel_->updateMeters(now_, true, false));
    const float loud = static_cast<UFloatValue*>(held)->getFloat();
    ASSERT_GT(loud, 1.0f);
    ASSERT_EQ(channel_->getClipValue()->getInt(), 1);
    held->setFloat(0.0f, true);
    EXPECT_EQ(channel_->getMeter().getAllMaximum(), 0.0f);
    EXPECT_EQ(channel_->getMeter().getMaximum(0), 0.0f);
    EXPECT_EQ(channel_->getMeter().getLevel(0), 0.0f);
    EXPECT_EQ(channel_->getClipValue()->getInt(), 1) << "the clip stays";
    EXPECT_GT(channel_->getPeakValue()->getFloat(), 1.0f) << "the peak stays";
    level_ = 0.5;
    ASSERT_NO_FATAL_FAILURE(play());
    now_ += kSecond;
    ASSERT_TRUE(channel_->updateMeters(now_, true, false));
    EXPECT_NEAR(static_cast<UFloatValue*>(held)->getFloat(), std::max(sinePeak(0), sinePeak(1)), 1e-6f);
    EXPECT_NEAR(channel_->findMeterValue("meterMax0")->getFloat(), sinePeak(0), 1e-6f);
}

TEST_P(ChannelMeterGraphTest, APassTooSoonAfterTheLastTakesNothing)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(meterPass());
    ASSERT_NO_FATAL_FAILURE(play());
    // Within 25 ms of the last pass the peaks stay in the graph's cells for the next one.
    EXPECT_FALSE(channel_->updateMeters(now_ + 20000000, false, false));
    ASSERT_NE(channel_->getPeakTap(), nullptr);
    EXPECT_GT(channel_->getPeakTap()->peek(0), 0.4f);
    ASSERT_NO_FATAL_FAILURE(meterPass());
    EXPECT_EQ(channel_->getPeakTap()->peek(0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChannelMeterGraphTest, ::testing::Values(kChannelGroup, kChannelFx),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == kChannelFx ? "Fx" : "Group";
                         });

} // namespace
} // namespace vorn
