// Tests of deinterleaveToArrangement: equal layouts, widening, mixdown and speaker mapping, and
// that only the written range of each destination channel changes.
#include "vstprocessor/deinterleavetoarrangement.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

// Runs deinterleaveToArrangement on generated interleaved sources and compares each destination
// sample exactly with what the layout pair should give. Deinterleaved makes one call into buffers
// prefilled with a marker value, and its holds method then checks a channel over its whole length,
// margins included. The gain cases differ: mono spread to several channels and stereo summed to
// mono are scaled, while the other layout pairs are expected at unity gain even when 0.5 is
// passed. The remaining tests call the function directly for the gain taken from the mixer, for
// refused arguments and for allocations.
constexpr float kUntouched = -7.0f;
// The written range starts at index 3 and five samples follow it, so a write before or after the
// range hits a marker. With 9 frames a channel has 17 samples, of which 3 to 11 are written.
constexpr int32_t kOffset = 3;
constexpr int32_t kMargin = 5;

// Source sample of channel k in frame f.
float sourceSample(int32_t k, int32_t f)
{
    // Channel 2 in frame 3 gives 3003. The values stay distinct below 1000 frames and are exact as
    // floats; being positive, they cannot be mistaken for the marker or for silence.
    return static_cast<float>((k + 1) * 1000 + f);
}

// One finished call and its result: the constructor does the work and the tests only read the
// channels afterwards.
struct Deinterleaved
{
    Deinterleaved(const ASpeakerArrangement& from, const ASpeakerArrangement& to, int32_t frames, float gain)
        : frames(frames), channels(to.countSpeakers(), std::vector<float>(kOffset + frames + kMargin, kUntouched))
    {
        const int32_t stride = from.countSpeakers();
        // An arrangement without speakers would need no samples, but an empty vector may hand out
        // a null pointer, and a null source means that nothing is written. One element keeps the
        // pointer valid, so that the silence expected of an empty source can be tested.
        std::vector<float> source(std::max<size_t>(1, static_cast<size_t>(stride) * frames));
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t k = 0; k < stride; ++k)
                source[static_cast<size_t>(f) * stride + k] = sourceSample(k, f);
        std::vector<float*> pointers;
        for (auto& channel : channels)
            pointers.push_back(channel.data());
        // The buffer pointers are those of the channel starts; the offset is left to the function
        // to apply, so it is under test too.
        deinterleaveToArrangement(frames, source.data(), from, pointers.data(), to, kOffset, gain);
    }

    // Destination channel k holds source channel from (or silence for -1) times gain in the
    // written range, and nothing was written outside it.
    ::testing::AssertionResult holds(int32_t k, int32_t from, float gain = 1.0f) const
    {
        const std::vector<float>& channel = channels[k];
        for (size_t i = 0; i < channel.size(); ++i) {
            const int32_t f = static_cast<int32_t>(i) - kOffset;
            const bool written = f >= 0 && f < frames;
            // Exact comparison works because the expected value is formed by the same single float
            // multiplication. For source channel 1, frame 2 and gain 0.5 it is 2002 * 0.5 = 1001,
            // expected at index 5.
            const float expected = !written ? kUntouched : from < 0 ? 0.0f : sourceSample(from, f) * gain;
            if (channel[i] != expected)
                return ::testing::AssertionFailure()
                       << "channel " << k << " index " << i << " is " << channel[i] << ", not " << expected;
        }
        return ::testing::AssertionSuccess();
    }

    int32_t frames;
    std::vector<std::vector<float>> channels;
};

// The order of the list is the channel order, so the same speakers can be given in different
// orders.
ASpeakerArrangement arrangementOf(std::initializer_list<int32_t> speakers)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : speakers)
        arrangement.addSpeaker(type);
    return arrangement;
}

TEST(DeinterleaveToArrangement, EqualCountsDeinterleaveChannelByChannel)
{
    for (int32_t type : {ASpeakerArrangement::kMono, ASpeakerArrangement::kStereo, ASpeakerArrangement::k50,
                         ASpeakerArrangement::k51, ASpeakerArrangement::k71Cine}) {
        const ASpeakerArrangement layout(type);
        for (int32_t frames : {1, 4, 7, 64}) {
            // A gain of 0.5 is passed, yet holds is called with its default of 1: equal speaker
            // counts, mono to mono included, must copy unscaled.
            const Deinterleaved run(layout, layout, frames, 0.5f);
            for (int32_t k = 0; k < layout.countSpeakers(); ++k)
                EXPECT_TRUE(run.holds(k, k)) << "type " << type << ", " << frames << " frames";
        }
    }
}

TEST(DeinterleaveToArrangement, EqualCountsNeverReorderChannels)
{
    // Stereo against Ls Rs, and L R C against C L R: channel k goes to channel k.
    const Deinterleaved stereo(ASpeakerArrangement(ASpeakerArrangement::kStereo), ASpeakerArrangement(2), 9, 1.0f);
    EXPECT_TRUE(stereo.holds(0, 0));
    EXPECT_TRUE(stereo.holds(1, 1));
    const Deinterleaved turned(arrangementOf({1, 2, 3}), arrangementOf({3, 1, 2}), 9, 1.0f);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_TRUE(turned.holds(k, k));
}

TEST(DeinterleaveToArrangement, MonoIntoStereoCarriesTheScaledSourceTwice)
{
    const ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    const ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    // Mixdown gain 1 (pan law mode 2) and 0.5 (mode 0).
    for (float gain : {1.0f, 0.5f, 0.70710677f}) {
        // Frame 0 is 1000, so at gain 0.5 both sides must hold 500.
        const Deinterleaved run(mono, stereo, 13, gain);
        EXPECT_TRUE(run.holds(0, 0, gain)) << gain;
        EXPECT_TRUE(run.holds(1, 0, gain)) << gain;
    }
}

TEST(DeinterleaveToArrangement, TheMixdownGainComesFromTheMixersPanLaw)
{
    const ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    const ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    const float source[4] = {0.5f, -0.25f, 1.0f, 0.125f};
    struct Case { int32_t mode; float gain; };
    const Case cases[] = {{2, 1.0f}, {0, 0.5f}, {3, 0.59460354f}};
    auto* mixer = new VSTMixerDevice();
    // The calls below pass no gain, so the function must find it through the current mixer; this
    // makes sure that is the one whose pan law is set here.
    ASSERT_EQ(VSTMixerDevice::getMixerDevice(), mixer);
    for (const Case& c : cases) {
        mixer->setPanLaw(c.mode);
        float left[4] = {}, right[4] = {};
        float* out[] = {left, right};
        // Leaving out the last argument selects the mixer's gain. In mode 0 the first sample
        // becomes 0.5 * 0.5 = 0.25 on both sides.
        deinterleaveToArrangement(4, source, mono, out, stereo, 0);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(left[i], source[i] * c.gain) << "mode " << c.mode;
            EXPECT_EQ(right[i], left[i]);
        }
    }
    // Without the mixer the gain must fall back to 0.70710677. The last mode set gave 0.59460354,
    // so a gain kept from the mixer would show as a different first sample.
    mixer->release();
    float left[4] = {}, right[4] = {};
    float* out[] = {left, right};
    deinterleaveToArrangement(4, source, mono, out, stereo, 0);
    EXPECT_EQ(left[0], 0.5f * 0.70710677f);
}

TEST(DeinterleaveToArrangement, NarrowerSourcesFillTheFirstChannelsAndSilenceTheRest)
{
    const ASpeakerArrangement surround(ASpeakerArrangement::k51);
    const Deinterleaved fromStereo(ASpeakerArrangement(ASpeakerArrangement::kStereo), surround, 11, 0.5f);
    // Stereo into a wider layout is copied at unity gain despite the 0.5 passed; only the mono
    // source below is scaled, and it fills the first two channels.
    EXPECT_TRUE(fromStereo.holds(0, 0));
    EXPECT_TRUE(fromStereo.holds(1, 1));
    for (int32_t k = 2; k < 6; ++k)
        EXPECT_TRUE(fromStereo.holds(k, -1));

    const Deinterleaved fromMono(ASpeakerArrangement(ASpeakerArrangement::kMono), surround, 11, 0.5f);
    EXPECT_TRUE(fromMono.holds(0, 0, 0.5f));
    EXPECT_TRUE(fromMono.holds(1, 0, 0.5f));
    for (int32_t k = 2; k < 6; ++k)
        EXPECT_TRUE(fromMono.holds(k, -1));

    const Deinterleaved fromQuadro(ASpeakerArrangement(ASpeakerArrangement::kQuadro), surround, 11, 0.5f);
    // Widening goes by channel index and not by speaker position: source channel 2 lands in
    // destination channel 2, which is C in 5.1.
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_TRUE(fromQuadro.holds(k, k));
    EXPECT_TRUE(fromQuadro.holds(4, -1));
    EXPECT_TRUE(fromQuadro.holds(5, -1));

    // An empty source still has its frames written: the destination must be silenced and not left
    // with its old content.
    const Deinterleaved fromNothing(ASpeakerArrangement(), ASpeakerArrangement(ASpeakerArrangement::kStereo), 4, 1.0f);
    EXPECT_TRUE(fromNothing.holds(0, -1));
    EXPECT_TRUE(fromNothing.holds(1, -1));
}

TEST(DeinterleaveToArrangement, StereoIntoMonoSumsWithTheMixdownGain)
{
    const ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    for (float gain : {0.5f, 1.0f}) {
        const Deinterleaved run(ASpeakerArrangement(ASpeakerArrangement::kStereo), mono, 10, gain);
        // holds knows one source channel per destination, so the sum is checked here. Frame 9 at
        // gain 0.5 is (1009 + 2009) * 0.5 = 1509. The two checks after the loop cover the samples
        // next to the written range.
        for (int32_t f = 0; f < 10; ++f)
            EXPECT_EQ(run.channels[0][kOffset + f], (sourceSample(0, f) + sourceSample(1, f)) * gain);
        EXPECT_EQ(run.channels[0][kOffset - 1], kUntouched);
        EXPECT_EQ(run.channels[0][kOffset + 10], kUntouched);
    }
}

TEST(DeinterleaveToArrangement, WiderSourcesAreMappedBySpeakerPosition)
{
    // sources names, for each destination channel, the source channel expected there, with -1 for
    // silence.
    struct Case { int32_t from; int32_t to; std::vector<int32_t> sources; };
    const Case cases[] = {
        // 5.1 (L R C Lfe Ls Rs) into stereo: L and R only.
        {ASpeakerArrangement::k51, ASpeakerArrangement::kStereo, {0, 1}},
        // Into mono: Mono shares Left's position.
        {ASpeakerArrangement::k51, ASpeakerArrangement::kMono, {0}},
        // Into Ls Rs: the surround pair.
        {ASpeakerArrangement::k51, 2, {4, 5}},
        // 7.1 Cine (L R C Lfe Ls Rs Lc Rc) into 5.1: Lc and Rc are dropped.
        {ASpeakerArrangement::k71Cine, ASpeakerArrangement::k51, {0, 1, 2, 3, 4, 5}},
        // 5.1 into C Lfe.
        {ASpeakerArrangement::k51, 5, {2, 3}},
        // 7.1 Cine into LRS: no surround speaker in the source.
        {ASpeakerArrangement::k71Cine, 7, {0, 1, -1}},
    };
    for (const Case& c : cases) {
        const ASpeakerArrangement to(c.to);
        // The 0.5 must have no effect here. 5.1 into mono therefore gives 1000 in frame 0, the
        // plain left channel, where a scaled one would give 500.
        const Deinterleaved run(ASpeakerArrangement(c.from), to, 9, 0.5f);
        // Stops the test before the loop could index past the end of sources.
        ASSERT_EQ(to.countSpeakers(), static_cast<int32_t>(c.sources.size()));
        for (int32_t k = 0; k < to.countSpeakers(); ++k)
            EXPECT_TRUE(run.holds(k, c.sources[k])) << c.from << " into " << c.to;
    }
}

TEST(DeinterleaveToArrangement, NoFramesOrNoBuffersWriteNothing)
{
    const ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    std::vector<float> left(8, kUntouched), right(8, kUntouched);
    float* out[] = {left.data(), right.data()};
    // Four stereo frames take the first eight values, the last four of them zero. Even those would
    // show as a write, since the marker is not zero.
    const float source[16] = {1, 2, 3, 4};
    deinterleaveToArrangement(0, source, stereo, out, stereo, 0, 1.0f);
    deinterleaveToArrangement(-4, source, stereo, out, stereo, 0, 1.0f);
    deinterleaveToArrangement(4, nullptr, stereo, out, stereo, 0, 1.0f);
    deinterleaveToArrangement(4, source, stereo, nullptr, stereo, 0, 1.0f);
    // One missing buffer cancels the whole call: the left channel has a valid pointer but must
    // stay untouched as well.
    float* missing[] = {left.data(), nullptr};
    deinterleaveToArrangement(4, source, stereo, missing, stereo, 0, 1.0f);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(left[i], kUntouched);
        EXPECT_EQ(right[i], kUntouched);
    }
}

TEST(DeinterleaveToArrangement, AllocatesNothingOnTheRealTimeThread)
{
    const ASpeakerArrangement cine(ASpeakerArrangement::k71Cine);
    const ASpeakerArrangement surround(ASpeakerArrangement::k51);
    // All buffers are built before the guard's scope, so that the count concerns the two calls
    // alone.
    std::vector<float> source(8 * 256, 0.25f);
    std::vector<std::vector<float>> channels(6, std::vector<float>(256));
    float* out[6];
    for (int32_t k = 0; k < 6; ++k)
        out[k] = channels[k].data();
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard realtime;
        // The first call takes the path that maps speakers from a wider source, the second the
        // plain copy between equal counts. The second overwrites the same outputs and reads only 6
        // * 256 of the 2048 samples.
        deinterleaveToArrangement(256, source.data(), cine, out, surround, 0, 0.5f);
        deinterleaveToArrangement(256, source.data(), surround, out, surround, 0, 0.5f);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    // Shows that the work was really done up to the last frame of the last channel, and unscaled,
    // since 0.25 was not halved.
    EXPECT_EQ(channels[5][255], 0.25f);
}

} // namespace
} // namespace vorn
