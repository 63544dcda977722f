// Tests of VstAudioClick: where a queued click lands in the blocks, which queue sounds with the
// clock stopped, the transport's stop, the pitch ranges and loaded sounds.
#include "vstprocessor/vstaudioclick.h"

#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kDuration = 4410;

// Gives the click sounds as a load would.
class SoundClick : public VstAudioClick
{
public:
    void setSound(bool accent, int64_t length, float value)
    {
        Sound& sound = accent ? accentSample_ : normalSample_;
        sound.samples.reset(new float[static_cast<size_t>(length)]);
        for (int64_t i = 0; i < length; ++i)
            sound.samples[static_cast<size_t>(i)] = value;
        sound.length = length;
    }
    float normalAmplitude() const { return normalLevel_ * 0.499999f; }
};

class VstAudioClickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldRate_ = VstProcessTimer::getInstance()->getSampleRate();
        VstProcessTimer::getInstance()->setSampleRate(kRate);
        click_ = IPtr<SoundClick>::adopt(new SoundClick());
    }
    void TearDown() override { VstProcessTimer::getInstance()->setSampleRate(oldRate_); }

    // Renders one block into fresh zeroed buffers; answers the left channel.
    std::vector<float> block(bool running, int64_t start, int32_t frames, float gainLeft = 1.0f,
                             std::vector<float>* right = nullptr)
    {
        std::vector<float> left(static_cast<size_t>(frames), 0.0f);
        std::vector<float> other(static_cast<size_t>(frames), 0.0f);
        click_->render(running, frames, start, gainLeft, 0.5f, left.data(), other.data());
        if (right)
            *right = other;
        return left;
    }

    double oldRate_ = 0.0;
    IPtr<SoundClick> click_;
};

TEST_F(VstAudioClickTest, ClickStartsInsideTheBlockAndIsConsumedWhenOver)
{
    constexpr int64_t p = 100000;
    click_->queuePlayClick(false, p);
    std::vector<float> right;
    std::vector<float> first = block(true, p - 100, 512, 1.0f, &right);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(first[static_cast<size_t>(i)], 0.0f) << i;
    // Click sample 0: envelope 1, phase 0 in the low half of the period.
    EXPECT_FLOAT_EQ(first[100], -click_->normalAmplitude());
    EXPECT_FLOAT_EQ(right[100], -click_->normalAmplitude() * 0.5f);
    int32_t nonZero = 0;
    for (size_t i = 100; i < first.size(); ++i)
        nonZero += first[i] != 0.0f ? 1 : 0;
    EXPECT_EQ(nonZero, 412);

    // The block holding the click's end: the click stops 4410 samples after p.
    int64_t lastStart = p + kDuration - 10;
    std::vector<float> last = block(true, lastStart, 512);
    EXPECT_NE(last[8], 0.0f);
    EXPECT_EQ(last[10], 0.0f);
    EXPECT_FALSE(click_->hasPendingClicks());
}

TEST_F(VstAudioClickTest, WithTheClockStoppedOnlyTheFreeQueueSounds)
{
    click_->queuePlayClick(true, 1000);
    click_->queueFreeClick(false, 1200);
    std::vector<float> stopped = block(false, 1000, 512);
    EXPECT_EQ(stopped[0], 0.0f);
    EXPECT_EQ(stopped[199], 0.0f);
    EXPECT_NE(stopped[200], 0.0f);
    EXPECT_TRUE(click_->hasPendingClicks());

    click_->stop();
    EXPECT_FALSE(click_->hasPendingClicks());
    std::vector<float> after = block(true, 1000, 512);
    for (float sample : after)
        ASSERT_EQ(sample, 0.0f);
}

TEST_F(VstAudioClickTest, PitchRanges)
{
    struct Case
    {
        float x;
        double normal;
        double accent;
    };
    for (Case c : {Case{0.5f, 500.0, 1000.0}, Case{0.0f, 250.0, 500.0}, Case{1.0f, 1000.0, 2000.0},
                   Case{0.25f, 375.0, 750.0}}) {
        click_->setNormalPitch(c.x);
        click_->setAccentPitch(c.x);
        EXPECT_DOUBLE_EQ(click_->getNormalFrequency(), c.normal) << c.x;
        EXPECT_DOUBLE_EQ(click_->getAccentFrequency(), c.accent) << c.x;
    }
}

TEST_F(VstAudioClickTest, LoadedSoundsPlayAtMostTheClickLength)
{
    struct Case
    {
        int64_t length;
        int32_t heard;
    };
    for (Case c : {Case{2205, 2205}, Case{13230, kDuration}}) {
        click_->setSound(true, c.length, 1.0f);
        click_->queuePlayClick(true, 0);
        std::vector<float> out = block(true, 0, 8192);
        // Gain 0.5, doubled.
        EXPECT_FLOAT_EQ(out[0], 1.0f);
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(c.heard - 1)], 1.0f) << c.length;
        EXPECT_EQ(out[static_cast<size_t>(c.heard)], 0.0f) << c.length;
        click_->stop();
    }
    click_->setUseSamples(false);
    click_->queuePlayClick(true, 0);
    EXPECT_NE(block(true, 0, 64)[0], 1.0f);
}

} // namespace
} // namespace vorn
