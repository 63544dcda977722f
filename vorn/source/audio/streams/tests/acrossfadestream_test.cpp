// Tests of the crossfade stream: length and shifts, the gains before, during and after each
// fade, silence before the first stream's start, channel widening, curve rescaling and opens.
#include "audio/streams/acrossfadestream.h"

#include "audio/curves/basicinterpolators.h"
#include "audio/speakers/aspeakerarrangement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace vorn {
namespace {

// A stream of one constant float value on every channel.
class ConstantSource : public AudioStream
{
public:
    ConstantSource(float value, int32_t channels, int64_t frames) : value_(value), channels_(channels), frames_(frames) {}
    int32_t getChannelCount() override { return channels_; }
    int32_t getFrameSize() override { return 4 * channels_; }
    int32_t getSampleFormat() override { return kSampleFloat; }
    int32_t getSampleSize() override { return 32; }
    int64_t getFrameCount() override { return frames_; }
    // The mode is ignored, and each open makes a separate cursor that starts at frame 0.
    AudioAccessStream* openAccess(int32_t) override { return new Cursor(*this); }

private:
    class Cursor : public AudioAccessStream
    {
    public:
        explicit Cursor(ConstantSource& s) : s_(s) {}
        int32_t read(int32_t frames, void* buffer) override
        {
            // The count is cut to what is left, so a read near the end returns fewer frames than
            // asked. A cursor at 5000 of a 5100-frame source asked for 500 frames gives 100.
            const int64_t n = std::min<int64_t>(frames, s_.frames_ - position_);
            auto* out = static_cast<float*>(buffer);
            for (int64_t i = 0; i < n * s_.channels_; ++i)
                out[i] = s_.value_;
            position_ += n;
            return int32_t(n);
        }
        int32_t write(int32_t, const void*) override { return kStreamNotSupported; }
        int64_t setPosition(int64_t frame) override { return position_ = frame; }
        int64_t getPosition() override { return position_; }

    private:
        // A plain reference that holds no count on the source, so the source must outlive its
        // cursors.
        ConstantSource& s_;
        int64_t position_ = 0;
    };

    float value_;
    int32_t channels_;
    int64_t frames_;
};

// Returns a new curve through (0, from) and (1, to). The caller owns it and adopts it.
MLinearInterpolator* line(double from, double to)
{
    auto* curve = new MLinearInterpolator;
    curve->addPoint(MPoint(0.0, from));
    curve->addPoint(MPoint(1.0, to));
    return curve;
}

// The two streams differ in level (1.0 and 0.5) and in channels (1 and 2), so an expected sample
// shows how much of each stream went into it and how the mono one was widened.
struct Fixture
{
    IPtr<ConstantSource> first = IPtr<ConstantSource>::adopt(new ConstantSource(1.0f, 1, 100000));
    IPtr<ConstantSource> second = IPtr<ConstantSource>::adopt(new ConstantSource(0.5f, 2, 100000));
    IPtr<MLinearInterpolator> down = IPtr<MLinearInterpolator>::adopt(line(1.0, 0.0));
    IPtr<MLinearInterpolator> up = IPtr<MLinearInterpolator>::adopt(line(0.0, 1.0));

    // Both fades last 1000 frames. The first stream's fade-out begins at its frame firstOffset,
    // the second stream's fade-in at its frame 5000. A positive shift delays the fade-in, a
    // negative one the fade-out, and gain scales the second stream.
    IPtr<ACrossfadeStream> make(int64_t firstOffset, int32_t shift, float gain = 1.0f)
    {
        return IPtr<ACrossfadeStream>::adopt(
            new ACrossfadeStream(first, firstOffset, down, 1000, second, 5000, up, 1000, shift, gain));
    }
};

// Left channel of each frame of a whole read.
std::vector<float> readLeft(ACrossfadeStream& fade, int32_t frames)
{
    AudioAccessStream* access = fade.openAccess(1);
    EXPECT_NE(access, nullptr);
    EXPECT_EQ(access->setPosition(0), 0);
    // Two floats per frame, because the stereo second stream makes the crossfade stereo.
    std::vector<float> out(size_t(frames) * 2);
    // The whole length is asked for in one call, so a short count fails here, before the samples
    // are compared.
    EXPECT_EQ(access->read(frames, out.data()), frames);
    access->close();
    std::vector<float> left(static_cast<size_t>(frames));
    for (size_t f = 0; f < left.size(); ++f)
        left[f] = out[2 * f];
    return left;
}

TEST(ACrossfadeStream, EqualFadesCrossOverTheSameFramesAndEndWithTheSecondStream)
{
    Fixture x;
    auto fade = x.make(3000, 0, 0.8f);
    // The 1000 fade frames and one more, which holds the second stream alone at its full gain.
    EXPECT_EQ(fade->getFrameCount(), 1001);
    EXPECT_EQ(fade->getChannelCount(), 2);
    const std::vector<float> left = readLeft(*fade, 1001);
    // At frame 250 the sum is 0.75 * 1.0 + 0.25 * 0.8 * 0.5 = 0.85.
    for (int32_t f : {0, 1, 250, 499, 500, 777, 950, 999})
        EXPECT_NEAR(left[size_t(f)], (1.0 - f / 1000.0) * 1.0 + (f / 1000.0) * 0.8 * 0.5, 1e-5) << f;
    EXPECT_FLOAT_EQ(left[1000], 0.8f * 0.5f);
}

TEST(ACrossfadeStream, ShiftsDelayEitherFade)
{
    Fixture x;
    auto later = x.make(3000, 200);
    // 200 frames of shift, 1000 of fade and the one closing frame.
    EXPECT_EQ(later->getFrameCount(), 1201);
    const std::vector<float> a = readLeft(*later, 1201);
    // The fade-in has not begun in these frames, so the first stream is heard alone: 0.9 at frame
    // 100.
    for (int32_t f : {0, 100, 199})
        EXPECT_NEAR(a[size_t(f)], 1.0 - f / 1000.0, 1e-5) << f;
    // The fade-out is 700 frames in and the fade-in 500, which gives 0.3 + 0.25 = 0.55.
    EXPECT_NEAR(a[700], (1.0 - 0.7) + 0.5 * 0.5, 1e-5);
    // The fade-out ended at frame 1000, which leaves the second stream alone, 900 frames into its
    // fade-in.
    EXPECT_NEAR(a[1100], 0.5 * 0.9, 1e-5);

    auto earlier = x.make(3000, -200);
    EXPECT_EQ(earlier->getFrameCount(), 1201);
    const std::vector<float> b = readLeft(*earlier, 1201);
    // With a negative shift the fade-in starts at once over the first stream at full level: 1.05
    // at frame 100.
    for (int32_t f : {0, 100, 199})
        EXPECT_NEAR(b[size_t(f)], 1.0 + 0.5 * f / 1000.0, 1e-5) << f;
    EXPECT_NEAR(b[700], (1.0 - 0.5) + 0.5 * 0.7, 1e-5);
    // The first stream is heard 200 frames before its fade-out at 3000, hence 2800. The second
    // runs 1200 frames on from 5000.
    EXPECT_EQ(earlier->getFirstStreamStart(), 2800);
    EXPECT_EQ(earlier->getSecondStreamEnd(), 5000 + 1200);
}

TEST(ACrossfadeStream, TheMostNegativeShiftPlaysTheFirstStreamThatLongBeforeItsFade)
{
    Fixture x;
    const int32_t shift = std::numeric_limits<int32_t>::min();
    // Widened before the negation, because 2147483648 does not fit into an int32_t.
    const int64_t s1 = -int64_t(shift);
    // Long enough to still have frames at 5000 + s1 + 500, where the read below takes them.
    auto far = IPtr<ConstantSource>::adopt(new ConstantSource(0.5f, 2, 4 * s1));
    auto fade = IPtr<ACrossfadeStream>::adopt(
        new ACrossfadeStream(x.first, 3000, x.down, 1000, far, 5000, x.up, 1000, shift, 1.0f));
    EXPECT_EQ(fade->getFrameCount(), 1000 + s1 + 1);
    AudioAccessStream* access = fade->openAccess(1);
    ASSERT_NE(access, nullptr);
    // Halfway through the fade-out, long after the fade-in ended.
    EXPECT_EQ(access->setPosition(s1 + 500), s1 + 500);
    float out[2] = {};
    ASSERT_EQ(access->read(1, out), 1);
    // The second stream is at full level, 0.5, and the first at half of 1.0.
    EXPECT_NEAR(out[0], 0.5 * 1.0 + 1.0 * 0.5, 1e-5);
    access->close();
}

TEST(ACrossfadeStream, TheFirstStreamIsSilentBeforeItsStart)
{
    Fixture x;
    // The first stream would have to start at 50 - 200 = -150, so its first 150 frames do not
    // exist and count as silence.
    auto fade = x.make(50, -200);
    const std::vector<float> left = readLeft(*fade, 300);
    for (int32_t f : {0, 75, 149})
        EXPECT_NEAR(left[size_t(f)], 0.5 * f / 1000.0, 1e-6) << f;
    // Frame 150 meets the first stream's frame 0, at full level since the fade-out starts at frame
    // 200: 1.0 + 0.075.
    EXPECT_NEAR(left[150], 1.0 + 0.5 * 0.15, 1e-5);
}

TEST(ACrossfadeStream, TheWiderStreamSetsChannelsAndLayoutAndMonoFillsBoth)
{
    Fixture x;
    auto fade = x.make(3000, 0);
    ASpeakerArrangement layout;
    fade->getSpeakerArrangement(layout);
    EXPECT_EQ(layout.getArrangementType(), ASpeakerArrangement::kStereo);
    AudioAccessStream* access = fade->openAccess(1);
    ASSERT_NE(access, nullptr);
    std::vector<float> out(20);
    ASSERT_EQ(access->read(10, out.data()), 10);
    for (int32_t f = 0; f < 10; ++f)
        EXPECT_EQ(out[size_t(2 * f)], out[size_t(2 * f + 1)]) << f;
    access->close();
}

TEST(ACrossfadeStream, KeptCurveValuesAreNotStretched)
{
    Fixture x;
    // A curve whose values and value range run from 0 to 0.5.
    auto half = IPtr<MLinearInterpolator>::adopt(line(0.0, 1.0));
    half->setYRange(0.0, 0.5);
    for (bool keep : {true, false}) {
        // There is no fade-out curve and its length is 0, so the samples come from the second
        // stream alone.
        auto fade = IPtr<ACrossfadeStream>::adopt(
            new ACrossfadeStream(x.first, 3000, nullptr, 0, x.second, 5000, half, 1000, 0, 1.0f));
        fade->setKeepCurveValues(keep);
        const std::vector<float> left = readLeft(*fade, 1001);
        // Without a fade-out the first stream is silent from the start; the second rises.
        EXPECT_NEAR(left[999], 0.5 * (keep ? 0.5 : 1.0) * 0.999, 1e-4) << keep;
    }
}

TEST(ACrossfadeStream, OpensNestAndClosedStreamsRefuse)
{
    Fixture x;
    auto fade = x.make(3000, 0);
    std::vector<float> out(8);
    EXPECT_EQ(fade->read(2, out.data()), -1);
    EXPECT_EQ(fade->setPosition(3), -1);
    EXPECT_FALSE(fade->close());
    EXPECT_EQ(fade->openAccess(AudioStream::kWriteMode), nullptr);
    AudioAccessStream* a = fade->openAccess(1);
    AudioAccessStream* b = fade->openAccess(1);
    ASSERT_NE(a, nullptr);
    // Both opens hand out the same object and so share one position. It takes as many closes as
    // opens to shut it.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->setPosition(500), 500);
    EXPECT_TRUE(a->close());
    EXPECT_EQ(b->read(2, out.data()), 2);
    // The first close neither shut the stream nor reset its position: 500 plus the two frames just
    // read.
    EXPECT_EQ(b->getPosition(), 502);
    EXPECT_EQ(b->write(1, out.data()), kStreamNotSupported);
    EXPECT_TRUE(b->close());
    EXPECT_EQ(b->read(2, out.data()), -1);
    auto copy = IPtr<ACrossfadeStream>::adopt(static_cast<ACrossfadeStream*>(fade->clone()));
    EXPECT_EQ(copy->getFrameCount(), fade->getFrameCount());
    // The clone refers to the same source stream and does not copy it.
    EXPECT_EQ(copy->getSource(), x.first.get());
    EXPECT_EQ(readLeft(*copy, 1001), readLeft(*fade, 1001));
}

TEST(ACrossfadeStream, AShortSourceEndsTheReadWithoutMovingOn)
{
    Fixture x;
    // From frame 5000 this source has 100 frames left, too few for the 500 asked for below.
    auto shortSecond = IPtr<ConstantSource>::adopt(new ConstantSource(0.5f, 1, 5100));
    auto fade = IPtr<ACrossfadeStream>::adopt(
        new ACrossfadeStream(x.first, 3000, x.down, 1000, shortSecond, 5000, x.up, 1000, 0, 1.0f));
    AudioAccessStream* access = fade->openAccess(1);
    ASSERT_NE(access, nullptr);
    std::vector<float> out(500);
    // The read fails as a whole instead of returning the 100 frames that could be mixed, and the
    // position stays at 0.
    EXPECT_EQ(access->read(500, out.data()), kStreamFailure);
    EXPECT_EQ(access->getPosition(), 0);
    access->close();
}

} // namespace
} // namespace vorn
