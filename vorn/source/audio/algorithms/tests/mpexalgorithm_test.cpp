// Tests of the MPEX stretcher over Rubber Band: a test tone keeps its pitch and fills the
// requested length when stretched, a pitch factor moves its spectrum peak, parameters lock with
// an input, positioning restarts the stretch, and the description and preset.
#include "audio/algorithms/mpexalgorithm.h"

#include "audio/algorithms/tests/memoryinput.h"
#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorn {
namespace {

constexpr double kRate = 44100.0;
// One and a half seconds at kRate.
constexpr int64_t kFrames = 66150;

IPtr<MemoryInput> toneInput(double frequency, int64_t frames)
{
    return IPtr<MemoryInput>::adopt(new MemoryInput({sineTone(frequency, kRate, frames)}, kRate));
}

// The whole output, pulled in chunks of the given size.
std::vector<float> pullAll(MpexAlgorithm& mpex, int32_t chunk, tresult& result)
{
    const int64_t length = mpex.getTargetLength(mpex.getInput());
    // One chunk more than the target, because the last request may start close to the end and
    // still asks for a full chunk.
    std::vector<float> out(size_t(length) + size_t(chunk));
    int64_t done = 0;
    result = 0;
    // The loop goes on asking after the target is reached, so a render that delivers too much
    // shows up as a longer result instead of being cut off here.
    while (done < length + chunk) {
        // One pointer only: this helper serves mono inputs.
        float* pointers[] = {out.data() + done};
        int32_t produced = 0;
        result = mpex.process(chunk, pointers, produced);
        // A failed call ends the loop with its result left for the caller, and its frames are not
        // counted. No frames with result 0 is the normal end.
        if (result != 0 || produced == 0)
            break;
        done += produced;
    }
    out.resize(size_t(done));
    return out;
}

// The first and the last frame whose magnitude reaches the level; -1 without any.
std::pair<int64_t, int64_t> soundingSpan(const std::vector<float>& signal, float level)
{
    // Both stay -1 when nothing reaches the level, which callers must check before they rely on an
    // upper bound for first.
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::fabs(signal[i]) >= level) {
            if (first < 0)
                first = int64_t(i);
            last = int64_t(i);
        }
    return {first, last};
}

TEST(MpexAlgorithm, StretchKeepsThePitchAndFillsTheRequestedLength)
{
    for (double factor : {1.5, 0.75}) {
        auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
        // The factor has to be set before setInput, which locks the parameters.
        ASSERT_TRUE(mpex->setStretchFactor(factor));
        auto input = toneInput(440.0, kFrames);
        ASSERT_EQ(mpex->setInput(input), 0) << factor;
        tresult result = 0;
        // 1000 does not divide the target lengths, so the last call must deliver a partial chunk:
        // 225 frames of 99225 for the factor 1.5.
        const std::vector<float> out = pullAll(*mpex, 1000, result);
        ASSERT_EQ(result, 0) << factor;
        // The fraction is dropped: 66150 * 0.75 = 49612.5 gives 49612 frames.
        const int64_t length = int64_t(double(kFrames) * factor);
        ASSERT_EQ(int64_t(out.size()), length) << factor;
        // The stretcher's latency is compensated and the tone lasts to the end: within 30 ms.
        const auto [first, last] = soundingSpan(out, 0.1f);
        EXPECT_GE(first, 0) << factor;
        EXPECT_LT(first, 1323) << factor;
        EXPECT_GT(last, length - 1323) << factor;
        const size_t middle = out.size() / 2;
        // Mere resampling would put the tone at about 293 Hz for 1.5 and 587 Hz for 0.75, both
        // outside the 380 to 500 Hz searched.
        EXPECT_NEAR(spectrumPeak(out, middle - 8192, 16384, kRate, 380.0, 500.0, 1.0), 440.0, 3.0) << factor;
    }
}

// An input whose reads fail from a frame on, as a file that becomes unreadable does.
class FailingInput : public MemoryInput
{
public:
    FailingInput(std::vector<std::vector<float>> channels, int64_t failFrom)
        : MemoryInput(std::move(channels), kRate), failFrom(failFrom)
    {
    }
    tresult read(int64_t frames, float** out, int64_t& framesRead) override
    {
        // Gives no frames and the result 1, just as MemoryInput does at its end. What differs is
        // the position, which is still short of getLength().
        if (getPosition() >= failFrom) {
            framesRead = 0;
            return 1;
        }
        // The read is shortened so that the position stops exactly at failFrom: at 33000 with
        // failFrom 33075, a request for 1000 frames gives 75 and the next one fails.
        return MemoryInput::read(std::min(frames, failFrom - getPosition()), out, framesRead);
    }

private:
    int64_t failFrom;
};

// A source that cannot be read is a failed render, not silence in place of the rest of the
// target: the audio after the failure is not lost unnoticed.
TEST(MpexAlgorithm, AReadFailureFailsTheRenderInsteadOfEndingInSilence)
{
    auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
    // The input still reports its full length, so the target stays at kFrames while only the first
    // 33075 frames can be read.
    auto input = IPtr<FailingInput>::adopt(new FailingInput({sineTone(440.0, kRate, kFrames)}, kFrames / 2));
    ASSERT_EQ(mpex->setInput(input), 0);
    tresult result = 0;
    const std::vector<float> out = pullAll(*mpex, 1000, result);
    EXPECT_EQ(result, IAudioAlgorithm::kRenderFailed);
    // The frames before the failure may come out, but the missing rest must not be filled up to
    // the target length.
    EXPECT_LT(int64_t(out.size()), kFrames);
}

// One sample that is no number or infinite (a damaged float file) is a moment of silence: the
// tone after it comes out as a tone, not as values that are no number to the end of the target.
TEST(MpexAlgorithm, ASampleThatIsNotFiniteDoesNotSpoilTheRestOfTheStretch)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
        ASSERT_TRUE(mpex->setStretchFactor(1.5));
        std::vector<float> tone = sineTone(440.0, kRate, kFrames);
        // Source frame 16537, which the factor 1.5 places near target frame 24800.
        tone[size_t(kFrames / 4)] = bad;
        auto input = IPtr<MemoryInput>::adopt(new MemoryInput({tone}, kRate));
        ASSERT_EQ(mpex->setInput(input), 0) << bad;
        tresult result = 0;
        const std::vector<float> out = pullAll(*mpex, 1000, result);
        ASSERT_EQ(result, 0) << bad;
        ASSERT_EQ(int64_t(out.size()), int64_t(double(kFrames) * 1.5)) << bad;
        // Frame 49612 of 99225, far behind the damaged spot, so whatever is not finite here would
        // have spread through the stretcher's state.
        const size_t from = out.size() / 2;
        const auto finite = [](float x) { return std::isfinite(x); };
        EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(from), out.end(), finite)) << bad;
        EXPECT_NEAR(spectrumPeak(out, from, 16384, kRate, 380.0, 500.0, 1.0), 440.0, 3.0) << bad;
    }
}

TEST(MpexAlgorithm, PitchFactorTwoDoublesTheSpectrumPeak)
{
    auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
    // The stretch factor keeps its default, so the length must not change while the pitch doubles.
    ASSERT_TRUE(mpex->setPitchFactor(2.0));
    auto input = toneInput(440.0, kFrames);
    ASSERT_EQ(mpex->setInput(input), 0);
    tresult result = 0;
    const std::vector<float> out = pullAll(*mpex, 4096, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(int64_t(out.size()), kFrames);
    const size_t middle = out.size() / 2;
    // The search range leaves out the original 440 Hz, so the peak has to be the shifted tone at
    // 880 Hz.
    EXPECT_NEAR(spectrumPeak(out, middle - 8192, 16384, kRate, 700.0, 1100.0, 1.0), 880.0, 4.0);
}

TEST(MpexAlgorithm, EachChannelKeepsItsOwnTone)
{
    auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
    ASSERT_TRUE(mpex->setStretchFactor(1.25));
    auto input = IPtr<MemoryInput>::adopt(
        new MemoryInput({sineTone(440.0, kRate, 44100), sineTone(660.0, kRate, 44100)}, kRate));
    ASSERT_EQ(mpex->setInput(input), 0);
    const int64_t length = mpex->getTargetLength(input);
    std::vector<std::vector<float>> out(2, std::vector<float>(size_t(length)));
    int64_t done = 0;
    // The buffers hold exactly the target of 55125 frames, so each request is limited to what is
    // left: the last is for at most 1877 frames if the calls before it were filled.
    while (done < length) {
        float* pointers[] = {out[0].data() + done, out[1].data() + done};
        int32_t produced = 0;
        ASSERT_EQ(mpex->process(int32_t(std::min<int64_t>(2048, length - done)), pointers, produced), 0);
        // Without this stop, a call that delivers nothing would keep the loop running forever.
        ASSERT_GT(produced, 0);
        done += produced;
    }
    const size_t middle = size_t(length) / 2;
    // Both channels are searched over the same range, which holds both tones, so swapped channels
    // would fail.
    EXPECT_NEAR(spectrumPeak(out[0], middle - 8192, 16384, kRate, 380.0, 740.0, 1.0), 440.0, 3.0);
    EXPECT_NEAR(spectrumPeak(out[1], middle - 8192, 16384, kRate, 380.0, 740.0, 1.0), 660.0, 3.0);
}

TEST(MpexAlgorithm, ParametersLockWithAnInputAndRangesAreChecked)
{
    auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
    // Starts as true so that the check has to write false for the default settings.
    bool changes = true;
    EXPECT_EQ(mpex->checkSettings(&changes), 0);
    EXPECT_FALSE(changes);
    for (double factor : {8.0, 0.1, double(NAN)}) {
        // The setter takes any value, even NaN; the range is judged later by checkSettings.
        ASSERT_TRUE(mpex->setStretchFactor(factor));
        EXPECT_EQ(mpex->checkSettings(nullptr), IAudioAlgorithm::kOutOfRange) << factor;
    }
    auto input = toneInput(440.0, 4410);
    EXPECT_EQ(mpex->setInput(input), IAudioAlgorithm::kPrepareFailed) << "out of range";
    // The refused input did not lock the parameters, so the factor can still be corrected and the
    // same input set again.
    ASSERT_TRUE(mpex->setStretchFactor(2.0));
    EXPECT_FALSE(mpex->setStretchCurve(nullptr)) << "curves are not supported";
    ASSERT_EQ(mpex->setInput(input), 0);
    EXPECT_FALSE(mpex->setStretchFactor(1.0));
    EXPECT_FALSE(mpex->setPitchFactor(1.5));
    EXPECT_FALSE(mpex->setQuality(MpexAlgorithm::kFaster));
    // The refused setters left the old value in place.
    EXPECT_EQ(mpex->getStretchFactor(), 2.0);
    // 4410 source frames times 2.
    EXPECT_EQ(mpex->getTargetLength(input), 8820);

    auto empty = IPtr<MemoryInput>::adopt(new MemoryInput({std::vector<float>()}, kRate));
    auto other = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
    EXPECT_EQ(other->setInput(empty), IAudioAlgorithm::kPrepareFailed) << "nothing to stretch";
    // This input has frames but a sample rate of zero, so the rate alone makes it unusable.
    auto noRate = IPtr<MemoryInput>::adopt(new MemoryInput({sineTone(440.0, kRate, 100)}, 0.0));
    EXPECT_EQ(other->setInput(noRate), IAudioAlgorithm::kPrepareFailed);
}

TEST(MpexAlgorithm, PositioningRestartsAtTheSourceOfTheTarget)
{
    auto mpex = IPtr<MpexAlgorithm>::adopt(new MpexAlgorithm);
    ASSERT_TRUE(mpex->setStretchFactor(1.5));
    auto input = toneInput(440.0, kFrames);
    ASSERT_EQ(mpex->setInput(input), 0);
    int64_t actual = -1;
    // Positions count target frames: 60000 at the factor 1.5 corresponds to source frame 40000.
    ASSERT_EQ(mpex->setPosition(60000, &actual), 0);
    EXPECT_EQ(actual, 60000);
    std::vector<float> out(16384);
    float* pointers[] = {out.data()};
    int32_t produced = 0;
    // Ends at target frame 76384, before the target length of 99225, so the full request can be
    // met.
    ASSERT_EQ(mpex->process(16384, pointers, produced), 0);
    EXPECT_EQ(produced, 16384);
    EXPECT_EQ(mpex->getPosition(), 60000 + 16384);
    const auto [first, last] = soundingSpan(out, 0.1f);
    EXPECT_LT(first, 1323) << "no latency after the jump";
    EXPECT_NEAR(spectrumPeak(out, 4096, 8192, kRate, 380.0, 500.0, 1.0), 440.0, 4.0);
    // Frame 132300 lies beyond the target of 99225 frames and is refused, not clamped.
    EXPECT_EQ(mpex->setPosition(int64_t(kFrames * 2), &actual), IAudioAlgorithm::kBadArgument);
}

TEST(MpexPreset, IsRecreatedByItsStoredNameAndRoundTripsItsQuality)
{
    // Not the default quality, so a quality lost in the archive would show after reading.
    auto preset = IPtr<MpexPreset>::adopt(new MpexPreset(MpexAlgorithm::kFaster));
    // The stored class name differs from the type name MpexPreset. The archive has to find the
    // class by this name, so changing it would break the reading of stored presets.
    EXPECT_STREQ(preset->getMetaClass()->className, "MpexAlgoDescription");
    EXPECT_EQ(preset->getMetaClass()->version, 0);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        // The inner scope ends the writer before the stream is rewound and read.
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(preset.get()));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    auto read = IPtr<CmObject>::adopt(reader.readObject("AudioAlgorithmPreset"));
    ASSERT_NE(read, nullptr);
    // Checked before the static_cast below, which does not verify the type itself.
    ASSERT_TRUE(read->isTypeOf("MpexPreset", false));
    auto* restored = static_cast<MpexPreset*>(read.get());
    EXPECT_EQ(restored->getQuality(), MpexAlgorithm::kFaster);
    EXPECT_TRUE(restored->isEqual(static_cast<IAudioAlgorithmPreset*>(preset.get())));

    auto broken = IPtr<FAttributes>::adopt(new FAttributes);
    // A value outside the known qualities must be refused without touching the quality held so
    // far.
    broken->setInt("quality", 5);
    EXPECT_FALSE(restored->restore(*broken));
    EXPECT_EQ(restored->getQuality(), MpexAlgorithm::kFaster);

    // The caller owns the reference that createAlgorithm returns, hence adopt.
    auto algorithm = IPtr<IAudioAlgorithm>::adopt(restored->createAlgorithm());
    ASSERT_NE(algorithm, nullptr);
    // Goes from the interface to the object first, since a preset answers only the general
    // algorithm interface.
    auto* mpex = static_cast<MpexAlgorithm*>(toCmObject(algorithm.get()));
    ASSERT_NE(mpex, nullptr);
    EXPECT_EQ(mpex->getQuality(), MpexAlgorithm::kFaster);
    EXPECT_EQ(IPtr<MpexPreset>::adopt(new MpexPreset)->getQuality(), MpexAlgorithm::kFiner) << "the default";
}

TEST(MpexDescription, DescribesStretchAndPitchAndMakesAlgorithmsOfItsKindOnly)
{
    auto description = IPtr<MpexDescription>::adopt(new MpexDescription);
    EXPECT_TRUE(description->hasCapability(kCapabilityTimeStretch));
    EXPECT_TRUE(description->hasCapability(kCapabilityPitchShift));
    EXPECT_FALSE(description->hasCapability(3));
    double min = 0.0, max = 0.0;
    ASSERT_TRUE(description->getRange(kCapabilityPitchShift, &min, &max));
    EXPECT_EQ(min, 0.25);
    EXPECT_EQ(max, 4.0);
    // An unknown capability has no range and answers false.
    EXPECT_FALSE(description->getRange(5, &min, &max));
    // Without a preset the description still makes an algorithm.
    auto fromNothing = IPtr<IAudioAlgorithm>::adopt(description->createAlgorithm(nullptr));
    EXPECT_NE(fromNothing, nullptr);
    auto other = IPtr<MpexDescription>::adopt(new MpexDescription);
    EXPECT_TRUE(description->isSameKind(static_cast<IAudioAlgorithmDescription*>(other.get())));
    EXPECT_FALSE(description->isSameKind(nullptr));
    // Being of the same kind is not enough: the argument must be a preset, and a description
    // passed in its place gives null.
    EXPECT_EQ(description->createAlgorithm(static_cast<IAudioAlgorithmDescription*>(other.get())), nullptr)
        << "not a preset";
}

} // namespace
} // namespace vorn
