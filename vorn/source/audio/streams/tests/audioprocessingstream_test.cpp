// Tests of the processing streams: the window over a source read as floats, nested opens, the
// refusals, the gain curve's knots and exact tail, the linear fades, and silence past the end.
#include "audio/streams/audioprocessingstream.h"

#include "audio/curves/basicinterpolators.h"
#include "audio/speakers/aspeakerarrangement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

// A source of interleaved 16-bit frames in memory.
class PcmSource : public AudioStream
{
public:
    // Samples are interleaved, so their number should be a multiple of channels; getFrameCount
    // divides and drops an incomplete last frame. channels must not be 0.
    PcmSource(std::vector<int16_t> samples, int32_t channels) : samples_(std::move(samples)), channels_(channels) {}

    int32_t getChannelCount() override { return channels_; }
    int32_t getFrameSize() override { return 2 * channels_; }
    float getSampleRate() override { return 48000.0f; }
    int64_t getFrameCount() override { return int64_t(samples_.size()) / channels_; }
    AudioAccessStream* openAccess(int32_t mode) override
    {
        // Counts refused attempts too, since it runs before refuse is checked.
        ++opens;
        return refuse ? nullptr : new Cursor(*this);
    }

    int32_t opens = 0;
    bool refuse = false;

private:
    class Cursor : public AudioAccessStream
    {
    public:
        explicit Cursor(PcmSource& s) : source_(s) {}
        int32_t read(int32_t frames, void* buffer) override
        {
            // Limits the read to the frames left and returns that short count, leaving the rest of
            // the buffer untouched: at frame 1190 of 1200, asking for 20 gives 10. The lower bound
            // turns a negative request into 0.
            const int64_t n = std::max<int64_t>(0, std::min<int64_t>(frames, source_.getFrameCount() - position_));
            std::memcpy(buffer, source_.samples_.data() + position_ * source_.channels_,
                        size_t(n) * size_t(source_.getFrameSize()));
            position_ += n;
            return int32_t(n);
        }
        int32_t write(int32_t, const void*) override { return kStreamNotSupported; }
        int64_t setPosition(int64_t frame) override
        {
            // A negative position is refused without moving. One past the end is pulled back to
            // the end, so position_ stays within the samples and the pointer arithmetic in read
            // remains valid.
            if (frame < 0)
                return -1;
            position_ = std::min(frame, source_.getFrameCount());
            return position_;
        }
        int64_t getPosition() override { return position_; }

    private:
        // A plain reference that holds no count, so the source has to outlive its cursors.
        PcmSource& source_;
        int64_t position_ = 0;
    };

    std::vector<int16_t> samples_;
    int32_t channels_;
};

// Tests mostly pass 16384, which becomes 16384 / 32768 = 0.5 as a float, so an output sample is
// half the gain applied to it.
IPtr<PcmSource> constantSource(int64_t frames, int32_t channels, int16_t value)
{
    return IPtr<PcmSource>::adopt(new PcmSource(std::vector<int16_t>(size_t(frames * channels), value), channels));
}

std::vector<float> readAll(AudioAccessStream& access, int32_t frames, int32_t channels)
{
    // Samples the read does not fill keep -99, which no expected value matches. The vector is then
    // cut to the frames reported, and a negative error code gives an empty one.
    std::vector<float> out(size_t(frames * channels), -99.0f);
    const int32_t got = access.read(frames, out.data());
    out.resize(size_t(std::max(got, 0) * channels));
    return out;
}

TEST(AudioProcessingStream, AWindowReadsTheSourceAsFloatsFromItsOffset)
{
    std::vector<int16_t> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(i * 100);
    auto source = IPtr<PcmSource>::adopt(new PcmSource(ramp, 2));
    // The window starts at source frame 10 and is 50 frames long; fade lengths of 0 leave the
    // samples at full gain, so only the conversion to float is tested.
    auto fade = IPtr<ASimpleFadeStream>::adopt(new ASimpleFadeStream(source, 10, 50, 0, 0));
    EXPECT_EQ(fade->getChannelCount(), 2);
    EXPECT_EQ(fade->getFrameCount(), 50);
    // Two channels of 4-byte floats; the source's own frames are 4 bytes.
    EXPECT_EQ(fade->getFrameSize(), 8);
    EXPECT_EQ(fade->getSampleFormat(), kSampleFloat);
    EXPECT_EQ(fade->getSampleSize(), 32);
    EXPECT_EQ(fade->getSampleRate(), 48000.0f);
    EXPECT_EQ(fade->getSource(), source.get());
    ASpeakerArrangement layout;
    fade->getSpeakerArrangement(layout);
    EXPECT_EQ(layout.getArrangementType(), ASpeakerArrangement::kStereo);
    AudioAccessStream* access = fade->openAccess(1);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->setPosition(5), 5);
    EXPECT_EQ(access->getPosition(), 5);
    // Position 5 counts from the window's start, so this is source frame 15. Its stereo samples
    // have the indices 30 and 31, holding 3000 and 3100.
    const std::vector<float> frames = readAll(*access, 3, 2);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0], float(30 * 100) / 32768.0f);
    EXPECT_EQ(frames[1], float(31 * 100) / 32768.0f);
    EXPECT_EQ(access->getPosition(), 8);
    EXPECT_EQ(access->write(1, frames.data()), kStreamNotSupported);
    EXPECT_TRUE(access->close());
    EXPECT_EQ(access->read(1, nullptr), kStreamFailure);
    // A closed stream refuses positioning with -1, and its position reads 0 again instead of the 8
    // reached before.
    EXPECT_EQ(access->setPosition(0), -1);
    EXPECT_EQ(access->getPosition(), 0);
}

TEST(AudioProcessingStream, OpensNestAndRefusalsAnswerNull)
{
    auto source = constantSource(100, 1, 1000);
    auto fade = IPtr<ASimpleFadeStream>::adopt(new ASimpleFadeStream(source, 0, 100, 0, 0));
    EXPECT_EQ(fade->openAccess(AudioStream::kWriteMode), nullptr);
    EXPECT_EQ(fade->openWriteAccess(0), nullptr);
    AudioAccessStream* first = fade->openAccess(1);
    AudioAccessStream* second = fade->openAccess(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The second open shares the first one's access: same pointer, and the source was opened just
    // once.
    EXPECT_EQ(source->opens, 1);
    first->close();
    // One close of two leaves the stream readable; the next one really closes it.
    EXPECT_EQ(readAll(*second, 2, 1).size(), 2u);
    second->close();
    EXPECT_EQ(second->read(1, nullptr), kStreamFailure);
    // With the stream fully closed, the next open has to ask the source again, and the source's
    // refusal comes back as null.
    source->refuse = true;
    EXPECT_EQ(fade->openAccess(1), nullptr);
    EXPECT_FALSE(IPtr<ASimpleFadeStream>::adopt(new ASimpleFadeStream(source, -1, 5, 0, 0))->isValid());
}

TEST(ASimpleFadeStream, FadesInAndOutLinearlyAndSilencesPastTheEnd)
{
    auto source = constantSource(40, 1, 16384);
    struct Case { int64_t fadeIn; int64_t fadeOut; std::vector<double> gains; };
    // Fade-in gain is frame / fadeIn and fade-out gain (10 - frame) / fadeOut, each capped at 1,
    // and they multiply: in the last case frame 3 gives 3/8 * 7/8 = 0.328125. Past frame 9 only a
    // fade-out brings silence; with fadeOut 0 the expected gain stays 1.
    const Case cases[] = {
        {4, 0, {0, 0.25, 0.5, 0.75, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {0, 4, {1, 1, 1, 1, 1, 1, 1.0, 0.75, 0.5, 0.25, 0, 0, 0, 0}},
        {0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // A window shorter than both fades gets the fade-in, then the fade-out on top.
        {8, 8, {0, 0.125, 0.25, 0.328125, 0.375, 0.390625, 0.375, 0.328125, 0.25, 0.125, 0, 0, 0, 0}},
    };
    // Frames 0 to 9 are the window (length 10, the source at 0.5); 10 to 13 lie past it.
    for (const Case& c : cases) {
        auto fade = IPtr<ASimpleFadeStream>::adopt(new ASimpleFadeStream(source, 0, 10, c.fadeIn, c.fadeOut));
        AudioAccessStream* access = fade->openAccess(1);
        ASSERT_NE(access, nullptr);
        const std::vector<float> frames = readAll(*access, 14, 1);
        ASSERT_EQ(frames.size(), 14u);
        for (size_t i = 0; i < 14; ++i)
            EXPECT_NEAR(frames[i], 0.5 * c.gains[i], 1e-7) << c.fadeIn << "/" << c.fadeOut << " frame " << i;
        access->close();
    }
}

TEST(ASimpleFadeStream, ABlockStartingPastTheEndIsSilentWithAFadeOut)
{
    auto source = constantSource(40, 2, 8192);
    auto fade = IPtr<ASimpleFadeStream>::adopt(new ASimpleFadeStream(source, 0, 10, 0, 3));
    AudioAccessStream* access = fade->openAccess(1);
    ASSERT_NE(access, nullptr);
    // Frame 12 is past the 10-frame window, but the source still has sound there. Extending the
    // fade line would give (10 - 12) / 3, a negative gain, so the result must be held at 0.
    access->setPosition(12);
    for (float x : readAll(*access, 5, 2))
        EXPECT_EQ(x, 0.0f);
    access->close();
}

TEST(AudioCurveStream, GainsFollowTheCurveAtKnotsAndExactlyNearTheEnd)
{
    auto source = constantSource(1200, 1, 16384);
    // The curve runs from 0 to 1 in x and is stretched over the 1000 frames, so frame i gets the
    // gain i / 1000.
    MLinearInterpolator rising;
    rising.addPoint(MPoint(0.0, 0.0));
    rising.addPoint(MPoint(1.0, 1.0));
    auto stream = IPtr<AudioCurveStream>::adopt(new AudioCurveStream(source, 0, &rising, 1000));
    AudioAccessStream* access = stream->openAccess(1);
    ASSERT_NE(access, nullptr);
    // Reads 100 frames beyond the curve while the source has 1200, so the zeros expected there
    // come from the stream, not from a source that ran out.
    const std::vector<float> frames = readAll(*access, 1100, 1);
    ASSERT_EQ(frames.size(), 1100u);
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(frames[size_t(i)], 0.5 * double(i) / 1000.0, 1e-6) << i;
    for (size_t i = 1000; i < 1100; ++i)
        EXPECT_EQ(frames[i], 0.0f) << i;
    // The copy rescales the caller's curve only in its own clone.
    EXPECT_EQ(rising.getXMax(), 1.0);
    access->close();
}

TEST(AudioCurveStream, KnotsAreWhereTheCurveIsEvaluated)
{
    // A curve that bends between knots shows the straight lines drawn between them.
    auto source = constantSource(600, 1, 16384);
    MPowerInterpolator bent;
    bent.addPoint(MPoint(0.0, 0.0));
    bent.addPoint(MPoint(1.0, 1.0));
    auto stream = IPtr<AudioCurveStream>::adopt(new AudioCurveStream(source, 0, &bent, 600));
    AudioAccessStream* access = stream->openAccess(1);
    ASSERT_NE(access, nullptr);
    const std::vector<float> frames = readAll(*access, 600, 1);
    ASSERT_EQ(frames.size(), 600u);
    // Takes the knots to be 100 frames apart: if the gain is a straight line between two of them,
    // the frame halfway is their average. The last segment checked is 300 to 400; the exactly
    // evaluated tail is left out, as a bent curve would not meet this condition there.
    for (int32_t knot = 0; knot < 400; knot += 100) {
        const float atKnot = frames[size_t(knot)];
        const float atNext = frames[size_t(knot + 100)];
        const float middle = frames[size_t(knot + 50)];
        EXPECT_NEAR(middle, (atKnot + atNext) / 2.0f, 2e-6) << knot;
    }
    EXPECT_GE(frames[599], frames[500]);
    // A copy is closed, holds the source itself and converts alike.
    auto copy = IPtr<AudioCurveStream>::adopt(static_cast<AudioCurveStream*>(stream->clone()));
    EXPECT_EQ(copy->getSource(), source.get());
    EXPECT_EQ(copy->getPosition(), 0);
    AudioAccessStream* copyAccess = copy->openAccess(1);
    ASSERT_NE(copyAccess, nullptr);
    // The copy reads from its own position 0 while the original is still open at its end, and must
    // match it sample for sample.
    EXPECT_EQ(readAll(*copyAccess, 600, 1), frames);
    copyAccess->close();
    access->close();
}

} // namespace
} // namespace vorn
