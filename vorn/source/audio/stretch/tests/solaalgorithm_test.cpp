// Tests of the SOLA stretcher: parameters and their lock, the grain plan, short inputs, the
// length and pitch of stretched and shifted test tones, and rendering in pieces.
#include "audio/stretch/solaalgorithm.h"
#include "audio/algorithms/tests/memoryinput.h"

#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// Drives the stretcher with generated tones and ramps held in memory and judges it by output
// length, spectral peak, sample values and grain positions. A typical test creates the algorithm,
// sets its parameters, attaches an input and then pulls output. That order matters, because
// setters are refused once an input is attached. Most tests pull through one helper that runs
// until the algorithm stops producing, so the size of its result is itself a measurement.
constexpr double kRate = 44100.0;

// T is deduced from the argument, so a test can wrap a new object without naming its type twice.
template <class T>
IPtr<T> adoptObject(T* object)
{
    return IPtr<T>::adopt(object);
}

IPtr<MemoryInput> toneInput(double frequency, int64_t frames, int32_t channels = 1)
{
    std::vector<std::vector<float>> data;
    // Each channel gets its own pitch, so their contents differ: at 440 Hz, channel 0 carries 440
    // Hz and channel 1 carries 660 Hz.
    for (int32_t c = 0; c < channels; ++c)
        data.push_back(sineTone(frequency * (1.0 + 0.5 * c), kRate, frames));
    return adoptObject(new MemoryInput(std::move(data), kRate));
}

// Pulls the whole output in chunks of the given size.
std::vector<std::vector<float>> pullAll(SolaAlgorithm& sola, int32_t channels, int32_t chunk, tresult& result)
{
    const int64_t length = sola.getTargetLength(sola.getInput());
    // The spare chunk leaves room for a full request that starts at or before the computed length.
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(size_t(length) + size_t(chunk)));
    std::vector<float*> pointers(static_cast<size_t>(channels));
    int64_t done = 0;
    result = 0;
    // Asking beyond the computed length leaves it to process to end the output, so the returned
    // size shows where it really stopped.
    while (done < length + chunk) {
        for (int32_t c = 0; c < channels; ++c)
            pointers[size_t(c)] = out[size_t(c)].data() + done;
        int32_t produced = 0;
        result = sola.process(chunk, pointers.data(), produced);
        // No frames without an error marks the end; without this test the loop would not advance.
        if (result != 0 || produced == 0)
            break;
        done += produced;
    }
    // Drops the unused tail, so that size() is the number of frames produced.
    for (auto& channel : out)
        channel.resize(size_t(done));
    return out;
}

TEST(SolaAlgorithm, SettersClampAndAreRefusedOnceAnInputIsAttached)
{
    // Each argument lies outside its range and is clamped: grain size 100 to 444, overlap 0.9 to
    // 0.5, variance -1 to 0, precision 99 to 30.
    auto sola = adoptObject(new SolaAlgorithm(100, 0.9, -1.0, 99));
    EXPECT_EQ(sola->getGrainSize(), 444);
    EXPECT_EQ(sola->getOverlap(), 0.5);
    EXPECT_EQ(sola->getVariance(), 0.0);
    EXPECT_EQ(sola->getPrecision(), 30);
    EXPECT_TRUE(sola->setGrainSize(20000));
    EXPECT_EQ(sola->getGrainSize(), 15000);
    EXPECT_TRUE(sola->setStretchOption(true));
    // Still before the attach, so this refusal does not come from the input lock.
    EXPECT_FALSE(sola->setPitchCurve(nullptr));

    auto input = toneInput(440.0, 44100);
    ASSERT_EQ(sola->setInput(input), 0);
    EXPECT_FALSE(sola->setStretchFactor(2.0));
    EXPECT_FALSE(sola->setPitchFactor(2.0));
    EXPECT_FALSE(sola->setGrainSize(3000));
    EXPECT_FALSE(sola->setOverlap(0.1));
    EXPECT_FALSE(sola->setVariance(0.5));
    EXPECT_FALSE(sola->setPrecision(2));
    EXPECT_FALSE(sola->setStretchOption(true));
    // A refused setter leaves the old value: the 2.0 tried above has not replaced 1.0.
    EXPECT_EQ(sola->getStretchFactor(), 1.0);
    EXPECT_TRUE(sola->isTypeOf("AudioAlgorithmBase"));
    EXPECT_TRUE(sola->isTypeOf("FObject"));
}

TEST(SolaAlgorithm, DefaultsGiveTheSpecifiedOverlapHopAndGrainPlan)
{
    auto sola = adoptObject(new SolaAlgorithm);
    ASSERT_TRUE(sola->setStretchFactor(1.0));
    auto input = toneInput(440.0, 44100);
    ASSERT_EQ(sola->setInput(input), 0);
    // The overlap is a fifth of the 3480-frame grain, 696, and the hop is the remainder, 3480 -
    // 696 = 2784.
    EXPECT_EQ(sola->getOverlapLength(), 696);
    EXPECT_EQ(sola->getHopSize(), 2784);
    EXPECT_EQ(sola->getGrainCount(), 44100 / 2784 + 1);
    const int32_t last = sola->getGrainCount() - 1;
    // There are 16 grains, so last is 15 and starts at output frame 41760. That leaves 2340
    // frames, and 44099 - 2340 - 0.5 truncates to 41758.
    EXPECT_EQ(sola->getGrainPosition(last), int64_t(std::trunc((44099.0 - (44100 - last * 2784)) - 0.5)));
    // The fixed grains before the last share position 40618, from which a whole grain of 3480
    // frames still ends inside the source.
    for (int32_t k = sola->getFirstFixedGrain(); k < last; ++k)
        EXPECT_EQ(sola->getGrainPosition(k), int64_t(std::trunc(44099.0 - 3480 - 0.5)));
    // Nothing has been rendered yet, so the first grain has no position.
    EXPECT_EQ(sola->getGrainPosition(0), SolaAlgorithm::kNotPlaced);
    // Starts as true so that the false expected below must have been written by checkSettings.
    bool changes = true;
    EXPECT_EQ(sola->checkSettings(&changes), 0);
    EXPECT_FALSE(changes);
}

TEST(SolaAlgorithm, ShortInputsAreTiledFromTheTargetPosition)
{
    // Each sample holds its own index, so an output value names the source frame it came from.
    std::vector<float> ramp(50);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    auto input = adoptObject(new MemoryInput({ramp}, kRate));
    auto sola = adoptObject(new SolaAlgorithm);
    sola->setStretchFactor(3.0);
    ASSERT_EQ(sola->setInput(input), 0);
    int64_t actual = 0;
    // The target is 150 frames long, so 80 remain from position 70. The first comes from source
    // frame 70 % 50 = 20, the last from 149 % 50 = 49.
    ASSERT_EQ(sola->setPosition(70, &actual), 0);
    std::vector<float> out(80);
    float* pointers[] = {out.data()};
    int32_t produced = 0;
    ASSERT_EQ(sola->process(80, pointers, produced), 0);
    EXPECT_EQ(produced, 80);
    for (int32_t i = 0; i < 80; ++i)
        EXPECT_EQ(out[size_t(i)], float((70 + i) % 50)) << i;
}

TEST(SolaAlgorithm, StretchReachesTheLengthAndKeepsThePitchOfATone)
{
    for (double factor : {0.6, 1.0, 1.5, 2.5}) {
        auto sola = adoptObject(new SolaAlgorithm);
        sola->setStretchFactor(factor);
        auto input = toneInput(440.0, 66150);
        ASSERT_EQ(sola->setInput(input), 0);
        tresult result = 0;
        auto out = pullAll(*sola, 1, 1024, result);
        ASSERT_EQ(result, 0) << factor;
        EXPECT_EQ(int64_t(out[0].size()), int64_t(66150 * factor)) << factor;
        // Centres the window away from both ends. The shortest output, at 0.6, has about 39690
        // frames and still holds all 16384.
        const size_t middle = out[0].size() / 2;
        const double peak = spectrumPeak(out[0], middle - 8192, 16384, kRate, 400.0, 480.0, 1.0);
        EXPECT_NEAR(peak, 440.0, 3.0) << factor;
    }
}

// Near the start of the source the grains of a large stretch lie closer together than the search
// range: the search keeps to the lags inside the source instead of failing the render.
TEST(SolaAlgorithm, LargeStretchFactorsRenderFromTheStartOfTheSource)
{
    for (int32_t channels : {1, 2}) {
        // With a hop of 2784, neighbouring grains are about 111 source frames apart at factor 25
        // and only about 28 at 100.
        for (double factor : {25.0, 40.0, 100.0}) {
            auto sola = adoptObject(new SolaAlgorithm);
            sola->setStretchFactor(factor);
            auto input = toneInput(440.0, 20000, channels);
            ASSERT_EQ(sola->setInput(input), 0);
            tresult result = 0;
            auto out = pullAll(*sola, channels, 4096, result);
            ASSERT_EQ(result, 0) << factor;
            EXPECT_EQ(int64_t(out[0].size()), int64_t(20000 * factor)) << factor;
            float largest = 0.0f;
            for (const auto& channel : out)
                for (float x : channel)
                    largest = std::fmax(largest, std::fabs(x));
            // Checks all channels for grains that add up to more than 0.5 where they overlap; the
            // margin allows for rounding.
            EXPECT_LE(largest, 0.5f + 1e-3f) << factor;
            // Measures from frame 0, since the start is what is under test, and only channel 0,
            // which carries 440 Hz.
            const double peak = spectrumPeak(out[0], 0, 16384, kRate, 400.0, 480.0, 1.0);
            EXPECT_NEAR(peak, 440.0, 3.0) << channels << " channels, factor " << factor;
        }
    }
    // The same through the resampled source of a pitch shift.
    auto shifted = adoptObject(new SolaAlgorithm);
    shifted->setStretchFactor(40.0);
    shifted->setPitchFactor(1.5);
    auto input = toneInput(440.0, 20000);
    ASSERT_EQ(shifted->setInput(input), 0);
    tresult result = 0;
    auto out = pullAll(*shifted, 1, 4096, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(int64_t(out[0].size()), int64_t(20000 * 40.0));
    // The pitch factor moves the tone to 440 * 1.5 = 660 Hz but does not enter the length checked
    // above.
    EXPECT_NEAR(spectrumPeak(out[0], 0, 16384, kRate, 600.0, 720.0, 1.0), 660.0, 4.0);
}

TEST(SolaAlgorithm, PitchFactorShiftsTheToneAndKeepsTheStretchLength)
{
    for (double pitch : {0.75, 1.5, 2.0}) {
        auto sola = adoptObject(new SolaAlgorithm);
        sola->setStretchFactor(1.25);
        sola->setPitchFactor(pitch);
        auto input = toneInput(440.0, 66150);
        ASSERT_EQ(sola->setInput(input), 0);
        // Starts as false, so checkSettings must set it for a pitch or stretch other than 1.
        bool changes = false;
        EXPECT_EQ(sola->checkSettings(&changes), 0);
        EXPECT_TRUE(changes);
        tresult result = 0;
        auto out = pullAll(*sola, 1, 4096, result);
        ASSERT_EQ(result, 0) << pitch;
        EXPECT_EQ(int64_t(out[0].size()), int64_t(66150 * 1.25));
        const size_t middle = out[0].size() / 2;
        const double expected = 440.0 * pitch;
        // The 60 Hz margin keeps the unshifted 440 Hz out of every search range. For 0.75 the
        // range is 270 to 390 Hz, so a tone left alone cannot pass.
        const double peak = spectrumPeak(out[0], middle - 8192, 16384, kRate, expected - 60.0, expected + 60.0, 1.0);
        EXPECT_NEAR(peak, expected, 4.0) << pitch;
    }
}

TEST(SolaAlgorithm, RenderingInPiecesGivesTheSameSamplesAsInWholeBlocks)
{
    std::vector<std::vector<float>> reference;
    // The first size is the hop of the default settings; 1000 and 317 do not divide it, so calls
    // also end inside a hop.
    for (int32_t chunk : {2784, 1000, 317}) {
        auto sola = adoptObject(new SolaAlgorithm);
        sola->setStretchFactor(1.7);
        auto input = toneInput(300.0, 30000, 2);
        ASSERT_EQ(sola->setInput(input), 0);
        tresult result = 0;
        auto out = pullAll(*sola, 2, chunk, result);
        ASSERT_EQ(result, 0);
        // The first pass only supplies the reference for the other two.
        if (reference.empty()) {
            reference = out;
            continue;
        }
        // Must stop the test on a mismatch, since the loops below index both outputs by one size.
        ASSERT_EQ(out[0].size(), reference[0].size());
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[c].size(); ++i)
                ASSERT_NEAR(out[c][i], reference[c][i], 1e-6f) << "chunk " << chunk << " channel " << c << " at " << i;
    }
}

TEST(SolaAlgorithm, WithoutVarianceEveryGrainKeepsItsNominalPosition)
{
    auto sola = adoptObject(new SolaAlgorithm(3480, 0.2, 0.0, 3));
    sola->setStretchFactor(2.0);
    auto input = toneInput(440.0, 40000, 2);
    ASSERT_EQ(sola->setInput(input), 0);
    tresult result = 0;
    // Run only for its effect: grains get their positions while rendering.
    pullAll(*sola, 2, 2048, result);
    ASSERT_EQ(result, 0);
    const int32_t hop = sola->getHopSize();
    // The nominal position is k * hop / stretch, rounded: with hop 2784 and factor 2, grain 1 lies
    // at 1392 and grain 3 at 4176. Fixed grains are placed by another rule and are left out.
    for (int32_t k = 1; k < sola->getFirstFixedGrain(); ++k)
        EXPECT_EQ(sola->getGrainPosition(k), int64_t(std::trunc(double(k) * hop / 2.0 + 0.5))) << k;
}

// An input that can be sought but not read: every render fails.
class UnreadableInput : public MemoryInput
{
public:
    using MemoryInput::MemoryInput;
    tresult read(int64_t, float**, int64_t& framesRead) override
    {
        framesRead = 0;
        return 1;
    }
};

TEST(SolaAlgorithm, BadInputsAreRefusedAndFailedReadsFailTheRender)
{
    auto sola = adoptObject(new SolaAlgorithm);
    // One channel without frames, and below an input without channels: both are refused with 3,
    // and a refused input is not kept.
    auto empty = adoptObject(new MemoryInput({std::vector<float>()}, kRate));
    EXPECT_EQ(sola->setInput(empty), 3);
    EXPECT_EQ(sola->getInput(), nullptr);
    auto none = adoptObject(new MemoryInput({}, kRate));
    EXPECT_EQ(sola->setInput(none), 3);
    float* pointers[1] = {nullptr};
    int32_t produced = 0;
    // Without an input, process reports 5.
    EXPECT_EQ(sola->process(10, pointers, produced), 5);

    sola->setStretchFactor(2000.0);
    // The out-of-range factor is reported here, and a null result pointer is accepted. It must be
    // put right before the attach, which locks the setters.
    EXPECT_EQ(sola->checkSettings(nullptr), 2);
    sola->setStretchFactor(2.0);
    auto input = adoptObject(new UnreadableInput({sineTone(440.0, kRate, 20000)}, kRate));
    // The attach itself succeeds, so the read failure first shows in process, as 6.
    ASSERT_EQ(sola->setInput(input), 0);
    // 262144 frames, more than the whole target of 40000, so a single call asks for everything.
    std::vector<float> out(1 << 18);
    pointers[0] = out.data();
    EXPECT_EQ(sola->process(int32_t(out.size()), pointers, produced), 6);
    // A zero count, a negative position and a null result pointer each give 1.
    EXPECT_EQ(sola->process(0, pointers, produced), 1);
    int64_t actual = 0;
    EXPECT_EQ(sola->setPosition(-1, &actual), 1);
    EXPECT_EQ(sola->setPosition(0, nullptr), 1);
}

TEST(SolaAlgorithm, ConfiguredCopiesTakeTheSettingsAndTheInput)
{
    auto sola = adoptObject(new SolaAlgorithm(2000, 0.3, 0.5, 5));
    sola->setStretchFactor(1.3);
    sola->setPitchFactor(1.2);
    auto input = toneInput(440.0, 20000);
    ASSERT_EQ(sola->setInput(input), 0);
    // Copied while the input is attached; the copy must refer to the same input object, not to a
    // duplicate.
    auto copy = IPtr<IAudioAlgorithm>::adopt(sola->createConfiguredCopy());
    ASSERT_TRUE(copy);
    auto* configured = static_cast<SolaAlgorithm*>(toCmObject(copy.get()));
    ASSERT_NE(configured, nullptr);
    EXPECT_EQ(configured->getStretchFactor(), 1.3);
    EXPECT_EQ(configured->getPitchFactor(), 1.2);
    EXPECT_EQ(configured->getPrecision(), 5);
    EXPECT_EQ(configured->getInput(), sola->getInput());
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("SolaAlgorithm"));
    ASSERT_TRUE(made);
    // clone gives null even for a configured object, so createConfiguredCopy is the way to
    // duplicate one.
    EXPECT_EQ(sola->clone(), nullptr);
}

} // namespace
} // namespace vorn
