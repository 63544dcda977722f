// Tests of the channel equaliser operator: band responses against the analytic filter, the
// cascade, pass-through, filter memory rules, arrangements, cloning and real-time processing.
#include "vstprocessor/vstopeq.h"

#include "vstprocessor/tests/eqmeasuring.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include "audio/primitives/optaudiodsp.h"
#include "audio/primitives/optaudioprimitives.h"
#include "testgate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kL = 1;
constexpr int32_t kR = 2;
constexpr int32_t kC = 3;
constexpr int32_t kFrames = 64;
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

using Block = std::vector<float>;

ASpeakerArrangement speakers(std::initializer_list<int32_t> types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

// |H(e^jw)| of the band's section, evaluated from its coefficients in double.
double analyticMagnitude(const MEqBandFilter& band, double frequency)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / band.getSampleRate());
    const double* b = band.getNumerator();
    const double* a = band.getDenominator();
    const std::complex<double> num = b[0] + b[1] * z1 + b[2] * z1 * z1;
    const std::complex<double> den = 1.0 + a[1] * z1 + a[2] * z1 * z1;
    return std::abs(num / den);
}

// An equaliser that, once given a run, makes it as a producer switches the bypass on, just before
// the switch word shows it: a block the processing thread runs between the producer's steps.
class LandingEQ : public VstOpEQ
{
public:
    void runAsBypassLands(std::function<void()> run) { run_ = std::move(run); }

protected:
    ~LandingEQ() override = default;
    void bypassLanding() override
    {
        if (run_)
            std::exchange(run_, nullptr)();
    }

private:
    std::function<void()> run_;
};

class VstOpEQTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installOptAudioprimitives();
        installOptAudioDSP();
        eq_ = IPtr<LandingEQ>::adopt(new LandingEQ());
        eq_->setBlockSize(kFrames, kFrames);
        eq_->setSampleRate(kRate);
        eq_->setSlotCount(1);
        eq_->resume();
        eq_->resetBands();
    }
    void TearDown() override
    {
        eq_ = nullptr;
        releaseOptAudioDSP();
        releaseOptAudioprimitives();
    }

    // Gives the operator the arrangement and binds each channel's input and output.
    void bind(const ASpeakerArrangement& arrangement, bool inPlace)
    {
        ASpeakerArrangement copy;
        copy.assign(arrangement);
        ASSERT_TRUE(eq_->setArrangements(&copy, &copy));
        bindChannels(inPlace);
    }

    // Binds every input channel of the operator's arrangement to a buffer of its own.
    void bindChannels(bool inPlace)
    {
        eq_->setSlotCount(1);
        const int32_t channels = eq_->getInputChannels();
        in_.assign(static_cast<size_t>(channels), Block(kFrames, 0.0f));
        out_.assign(static_cast<size_t>(channels), Block(kFrames, 0.0f));
        for (int32_t c = 0; c < channels; ++c) {
            float* input = in_[static_cast<size_t>(c)].data();
            eq_->setInputBinding(0, c, input, 1);
            eq_->setOutputBinding(0, c, inPlace ? input : out_[static_cast<size_t>(c)].data(), 1);
        }
    }

    // Runs a sine of unit amplitude through channel 0 and answers the output's amplitude at
    // that frequency over the last half, after the section has settled.
    double measuredMagnitude(double frequency)
    {
        constexpr int32_t kBlocks = 64;
        double re = 0.0;
        double im = 0.0;
        int32_t counted = 0;
        eq_->start();
        for (int32_t b = 0; b < kBlocks; ++b) {
            for (int32_t i = 0; i < kFrames; ++i) {
                const double t = double(b * kFrames + i);
                in_[0][static_cast<size_t>(i)] = float(std::sin(2.0 * kPi * frequency * t / kRate));
            }
            eq_->process();
            if (b < kBlocks / 2)
                continue;
            for (int32_t i = 0; i < kFrames; ++i) {
                const double phase = 2.0 * kPi * frequency * double(b * kFrames + i) / kRate;
                re += out_[0][static_cast<size_t>(i)] * std::cos(phase);
                im += out_[0][static_cast<size_t>(i)] * std::sin(phase);
                ++counted;
            }
        }
        return 2.0 * std::sqrt(re * re + im * im) / counted;
    }

    void fill(int32_t channel, float start)
    {
        for (int32_t i = 0; i < kFrames; ++i)
            in_[static_cast<size_t>(channel)][static_cast<size_t>(i)] = start + float(i % 7) * 0.1f - 0.3f;
    }

    // The band whose coefficients a call ran, or -1.
    int32_t bandOfCall(const testing::BiquadCall& call) const
    {
        for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b)
            if (eq_->getBand(b)->getNumerator() && testing::sectionOf(*eq_->getBand(b)) == call.coefficients)
                return b;
        return -1;
    }

    struct Probe
    {
        // The bands (bit b: band b) that started the block from memory other than zero on some
        // channel, as the block handed it to the primitive.
        uint32_t held = 0;
        int32_t calls = 0;
    };
    // Runs a block over every bound channel.
    Probe probe()
    {
        testing::RecordingDSP recorder;
        for (size_t c = 0; c < in_.size(); ++c)
            fill(int32_t(c), 0.4f - 0.3f * float(c));
        eq_->process();
        Probe probe;
        probe.calls = recorder.count();
        for (int32_t i = 0; const testing::BiquadCall* call = recorder.call(i); ++i) {
            const int32_t band = bandOfCall(*call);
            EXPECT_GE(band, 0) << "call " << i << " ran no band's coefficients";
            if (band >= 0 && call->memory != std::array<float, 4>{})
                probe.held |= 1u << band;
        }
        return probe;
    }

    // A mono equaliser whose band 0 filters and holds memory after a few blocks.
    void filterWithMemory()
    {
        bind(speakers({kL}), false);
        eq_->setBand(0, 8, true, 12.0f, 1000.0f, 0.1f);
        eq_->recalculateBands(0);
        for (int32_t b = 0; b < 3; ++b) {
            fill(0, 0.4f);
            eq_->process();
        }
        ASSERT_EQ(probe().held, 1u);
    }

    struct BandSetting
    {
        int32_t band;
        int32_t type;
        float gain;
        float frequency;
        float q;
    };

    // The first block of a fresh mono equaliser with only band 0 set so, on channel 0's input.
    Block freshBlock(int32_t type, float gain, float frequency, float q)
    {
        return freshBlock({{0, type, gain, frequency, q}});
    }

    // The first block of a fresh mono equaliser with only the given bands on, on channel 0's input.
    Block freshBlock(std::initializer_list<BandSetting> settings)
    {
        auto fresh = IPtr<VstOpEQ>::adopt(new VstOpEQ());
        fresh->setBlockSize(kFrames, kFrames);
        fresh->setSampleRate(kRate);
        fresh->resume();
        fresh->resetBands();
        ASpeakerArrangement mono = speakers({kL});
        EXPECT_TRUE(fresh->setArrangements(&mono, &mono));
        fresh->setSlotCount(1);
        for (const BandSetting& setting : settings)
            fresh->setBand(setting.band, setting.type, true, setting.gain, setting.frequency, setting.q);
        fresh->recalculateBands(-1);
        Block output(kFrames, 0.0f);
        fresh->setInputBinding(0, 0, in_[0].data(), 1);
        fresh->setOutputBinding(0, 0, output.data(), 1);
        fresh->process();
        return output;
    }

    IPtr<LandingEQ> eq_;
    std::vector<Block> in_;
    std::vector<Block> out_;
};

TEST_F(VstOpEQTest, BandsFollowTheAnalyticResponseOfTheirSection)
{
    struct Case
    {
        int32_t type;
        float frequency;
        float gain;
        float q;
        double probe;
    };
    // Probe frequencies complete whole cycles over the measured half (2048 samples).
    const Case cases[] = {
        {8, 1500.0f, 12.0f, 0.1f, 1500.0},   // parametric, at its centre
        {8, 1500.0f, 12.0f, 0.1f, 375.0},    // parametric, below it
        {8, 3000.0f, -9.0f, 0.3f, 6000.0},   // parametric cut, above it
        {6, 2000.0f, 0.0f, 0.1f, 187.5},     // high-pass, in its stop band
        {6, 2000.0f, 0.0f, 0.1f, 12000.0},   // high-pass, in its pass band
        {7, 1000.0f, 0.0f, 0.1f, 8250.0},    // low-pass, in its stop band
        {9, 6000.0f, 6.0f, 0.5f, 15000.0},   // high shelf, on the shelf
        {12, 200.0f, -6.0f, 0.5f, 93.75},    // low shelf, on the shelf
    };
    bind(speakers({kL}), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " probe " << c.probe);
        eq_->setBand(0, c.type, true, c.gain, c.frequency, c.q);
        eq_->recalculateBands(0);
        ASSERT_TRUE(eq_->getBand(0)->isActive());
        const double expected = analyticMagnitude(*eq_->getBand(0), c.probe);
        EXPECT_NEAR(measuredMagnitude(c.probe), expected, 2e-3 * std::max(expected, 1.0));
    }
    // A parametric band lifts its centre by exactly its gain.
    eq_->setBand(0, 8, true, 12.0f, 1500.0f, 0.1f);
    eq_->recalculateBands(0);
    EXPECT_NEAR(20.0 * std::log10(analyticMagnitude(*eq_->getBand(0), 1500.0)), 12.0, 0.05);
}

TEST_F(VstOpEQTest, TwoActiveBandsCascadeTheSameWithSeparateOrSharedBuffers)
{
    auto configure = [this] {
        eq_->setBand(1, 8, true, 9.0f, 800.0f, 0.1f);
        eq_->setBand(3, 9, true, -6.0f, 8000.0f, 0.5f);
        eq_->recalculateBands(-1);
    };
    bind(speakers({kL}), false);
    configure();
    Block separate;
    for (int32_t b = 0; b < 4; ++b) {
        fill(0, float(b) * 0.05f);
        eq_->process();
        separate.insert(separate.end(), out_[0].begin(), out_[0].end());
    }
    bind(speakers({kL, kR}), true);
    configure();
    Block shared;
    for (int32_t b = 0; b < 4; ++b) {
        fill(0, float(b) * 0.05f);
        const Block input = in_[0];
        eq_->process();
        shared.insert(shared.end(), in_[0].begin(), in_[0].end());
        if (b == 0) {
            EXPECT_NE(in_[0], input);
        }
    }
    EXPECT_EQ(separate, shared);
}

TEST_F(VstOpEQTest, WithNoActiveBandTheSignalPassesExactly)
{
    // After the defaults every band is off; then enabled bands at 0 dB outside types 4 to 7.
    for (int32_t step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        if (step == 1) {
            eq_->setBand(0, 8, true, 0.0f, 1000.0f, 0.1f);
            eq_->setBand(2, 9, true, 0.0f, 5000.0f, 0.5f);
            eq_->recalculateBands(-1);
        }
        bind(speakers({kL, kR}), false);
        eq_->setOutputBinding(0, 1, in_[1].data(), 1);
        fill(0, 0.25f);
        fill(1, -0.5f);
        const Block before = in_[1];
        eq_->process();
        EXPECT_EQ(out_[0], in_[0]);
        EXPECT_EQ(in_[1], before);
    }
    // The bypass also passes a filtering band's signal, and a silent input gives zeros.
    eq_->setBand(0, 8, true, 12.0f, 1000.0f, 0.1f);
    eq_->recalculateBands(0);
    eq_->setParameter(1.0f, VstOpEQ::kTagBypass);
    eq_->setInputBinding(0, 1, in_[1].data(), 0);
    eq_->setOutputBinding(0, 1, out_[1].data(), 1);
    out_[1].assign(kFrames, 5.0f);
    eq_->process();
    EXPECT_EQ(out_[0], in_[0]);
    EXPECT_EQ(out_[1], Block(kFrames, 0.0f));
}

// The block filters exactly while some band is active, however the band became so: its switch,
// its gain (for the shelving and peak types) or a pass type, which filters at 0 dB.
TEST_F(VstOpEQTest, BandParametersDecideAtOnceWhetherTheBlockIsFiltered)
{
    struct Step
    {
        int32_t tag;
        float value;
        bool filters;
    };
    const Step steps[] = {
        {VstOpEQ::kTagBandOn + 1, 1.0f, false},    {VstOpEQ::kTagBandGain + 1, 6.0f, true},
        {VstOpEQ::kTagBandGain + 1, 0.0f, false},  {VstOpEQ::kTagBandType + 1, 4.0f, true},
        {VstOpEQ::kTagBandOn + 1, 0.0f, false},    {VstOpEQ::kTagBandOn + 1, 1.0f, true},
        {VstOpEQ::kTagBandType + 1, 8.0f, false},
    };
    bind(speakers({kL}), false);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tag * 100 + int32_t(step.value));
        eq_->setParameter(step.value, step.tag);
        eq_->recalculateBands(1);
        fill(0, 0.25f);
        out_[0].assign(kFrames, 9.0f);
        eq_->process();
        if (step.filters)
            EXPECT_NE(out_[0], in_[0]);
        else
            EXPECT_EQ(out_[0], in_[0]);
    }
    // A copy of a filtering equaliser filters too.
    eq_->setParameter(12.0f, VstOpEQ::kTagBandGain + 1);
    eq_->recalculateBands(1);
    auto copy = IPtr<VstOpEQ>::adopt(static_cast<VstOpEQ*>(eq_->clone()));
    copy->setSlotCount(1);
    copy->setInputBinding(0, 0, in_[0].data(), 1);
    copy->setOutputBinding(0, 0, out_[0].data(), 1);
    fill(0, 0.25f);
    copy->process();
    EXPECT_NE(out_[0], in_[0]);
}

// A unit that lets go of the equaliser after another unit bound it leaves that binding as it is:
// the equaliser's changes of whether it filters still move the later unit's count.
TEST_F(VstOpEQTest, LettingGoOfAnOlderCounterKeepsTheNewerBinding)
{
    std::atomic<uint32_t> older{0};
    std::atomic<uint32_t> newer{0};
    bind(speakers({kL}), false);
    eq_->setParameter(6.0f, VstOpEQ::kTagBandGain + 1);
    eq_->recalculateBands(1);
    ASSERT_TRUE(eq_->filtersNothing());
    eq_->countFilteringOn(&older);
    eq_->countFilteringOn(&newer);
    eq_->stopCountingOn(&older);
    eq_->setParameter(1.0f, VstOpEQ::kTagBandOn + 1);
    ASSERT_FALSE(eq_->filtersNothing());
    EXPECT_EQ(newer.load(), 1u);
    EXPECT_EQ(older.load(), 0u);
    eq_->stopCountingOn(&newer);
    eq_->setParameter(0.0f, VstOpEQ::kTagBandOn + 1);
    ASSERT_TRUE(eq_->filtersNothing());
    EXPECT_EQ(newer.load(), 1u) << "the newer unit let go of it";
}

// The controller sends a band's switch without a recalculation: it reaches the next block at
// once. A gain or type waits for its recalculation, and the switch the block runs with it is the
// one its coefficients were made under.
TEST_F(VstOpEQTest, ASwitchReachesTheBlockAtOnceAndAGainWithItsCoefficients)
{
    bind(speakers({kL}), false);
    eq_->setBand(1, 8, false, 6.0f, 1000.0f, 0.1f);
    eq_->recalculateBands(1);
    const std::array<float, 5> lifted = testing::sectionOf(*eq_->getBand(1));
    auto ranSet = [this](const std::array<float, 5>* expected) {
        testing::RecordingDSP recorder;
        fill(0, 0.3f);
        eq_->process();
        if (!expected)
            return recorder.count() == 0 && out_[0] == in_[0];
        return recorder.count() == 1 && recorder.call(0)->coefficients == *expected;
    };
    EXPECT_TRUE(ranSet(nullptr));
    eq_->setParameter(1.0f, VstOpEQ::kTagBandOn + 1);
    EXPECT_TRUE(ranSet(&lifted));
    eq_->setParameter(0.0f, VstOpEQ::kTagBandGain + 1);
    EXPECT_TRUE(ranSet(&lifted)) << "the handed set still lifts";
    eq_->recalculateBands(1);
    EXPECT_TRUE(ranSet(nullptr));
    // A switch of a band waiting for its recalculation comes with it.
    eq_->setParameter(6.0f, VstOpEQ::kTagBandGain + 1);
    eq_->setParameter(0.0f, VstOpEQ::kTagBandOn + 1);
    eq_->setParameter(1.0f, VstOpEQ::kTagBandOn + 1);
    EXPECT_TRUE(ranSet(nullptr));
    eq_->recalculateBands(1);
    EXPECT_TRUE(ranSet(&lifted));
}

TEST_F(VstOpEQTest, InactiveConsumerKeepsItsBufferAndSilentInputGivesZeros)
{
    bind(speakers({kL, kR}), false);
    eq_->setBand(0, 8, true, 12.0f, 1000.0f, 0.1f);
    eq_->recalculateBands(0);
    eq_->setOutputBinding(0, 0, out_[0].data(), 0);
    eq_->setInputBinding(0, 1, in_[1].data(), 0);
    out_[0].assign(kFrames, 7.0f);
    out_[1].assign(kFrames, 7.0f);
    fill(0, 0.5f);
    fill(1, 0.5f);
    eq_->process();
    EXPECT_EQ(out_[0], Block(kFrames, 7.0f));
    EXPECT_EQ(out_[1], Block(kFrames, 0.0f));
}

TEST_F(VstOpEQTest, FilterMemoryIsClearedOnlyWhereTheRulesSay)
{
    bind(speakers({kL, kR}), false);
    for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b)
        eq_->setBand(b, 8, true, 6.0f, 500.0f * float(b + 1), 0.1f);
    eq_->recalculateBands(-1);
    constexpr uint32_t kAll = (1u << VstOpEQ::kBandCount) - 1;
    struct Case
    {
        const char* what;
        float value;
        int32_t tag;
        bool clears;
    };
    const Case cases[] = {
        {"switch on while on", 1.0f, VstOpEQ::kTagBandOn + 1, false},
        {"gain", 3.0f, VstOpEQ::kTagBandGain + 1, false},
        {"frequency", 900.0f, VstOpEQ::kTagBandFrequency + 1, false},
        {"q", 0.2f, VstOpEQ::kTagBandQ + 1, false},
        {"unknown tag", 1.0f, 4097, false},
        {"type", 8.0f, VstOpEQ::kTagBandType + 1, true},
        {"switch off", 0.0f, VstOpEQ::kTagBandOn + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eq_->setParameter(1.0f, VstOpEQ::kTagBandOn + 1);
        probe();
        ASSERT_EQ(probe().held, kAll);
        eq_->setParameter(c.value, c.tag);
        eq_->recalculateBands(1);
        // A band switched off runs no more: its memory shows when it is switched on again.
        EXPECT_EQ(probe().held, c.clears ? kAll & ~2u : kAll);
    }
    // Switching on from off clears again (memory left by a band switched off is never reused).
    eq_->setParameter(1.0f, VstOpEQ::kTagBandOn + 1);
    EXPECT_EQ(probe().held, kAll & ~2u);
    eq_->setBand(2, 8, true, 6.0f, 1500.0f, 0.1f);
    eq_->recalculateBands(2);
    EXPECT_EQ(probe().held, kAll & ~4u);
    // Bypass off keeps the memory, bypass on clears every band; start clears too.
    eq_->setParameter(0.0f, VstOpEQ::kTagBypass);
    EXPECT_EQ(probe().held, kAll);
    eq_->setParameter(1.0f, VstOpEQ::kTagBypass);
    EXPECT_TRUE(eq_->isBypassed());
    EXPECT_EQ(probe().calls, 0);
    eq_->setParameter(0.0f, VstOpEQ::kTagBypass);
    EXPECT_EQ(probe().held, 0u);
    ASSERT_EQ(probe().held, kAll);
    eq_->start();
    EXPECT_EQ(probe().held, 0u);
}

TEST_F(VstOpEQTest, ParametersAreStoredUntilRecalculated)
{
    eq_->setParameter(1.0f, VstOpEQ::kTagBandOn + 2);
    eq_->setParameter(7.0f, VstOpEQ::kTagBandType + 2);
    eq_->setParameter(-4.5f, VstOpEQ::kTagBandGain + 2);
    eq_->setParameter(3300.0f, VstOpEQ::kTagBandFrequency + 2);
    eq_->setParameter(0.25f, VstOpEQ::kTagBandQ + 2);
    const MEqBandFilter* band = eq_->getBand(2);
    EXPECT_TRUE(band->isEnabled());
    EXPECT_EQ(band->getType(), 7);
    EXPECT_EQ(band->getGain(), -4.5f);
    EXPECT_EQ(band->getFrequency(), 3300.0f);
    EXPECT_EQ(band->getQ(), 0.25f);
    EXPECT_TRUE(band->isDirty());
    eq_->recalculateBands(2);
    EXPECT_FALSE(band->isDirty());
    // The defaults put every band back, switched off and recalculated.
    eq_->resetBands();
    const int32_t types[] = {12, 8, 8, 9};
    const float frequencies[] = {100.0f, 800.0f, 2000.0f, 12000.0f};
    for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(eq_->getBand(b)->getType(), types[b]);
        EXPECT_EQ(eq_->getBand(b)->getFrequency(), frequencies[b]);
        EXPECT_FALSE(eq_->getBand(b)->isEnabled());
        EXPECT_EQ(eq_->getBand(b)->getGain(), 0.0f);
        EXPECT_EQ(eq_->getBand(b)->getSampleRate(), kRate);
        EXPECT_FALSE(eq_->getBand(b)->isDirty());
    }
    EXPECT_EQ(eq_->getBand(4), nullptr);
    // Tags and bands outside the table, and types no int32 holds, change nothing.
    eq_->setParameter(std::nanf(""), VstOpEQ::kTagBandType);
    eq_->setParameter(3e9f, VstOpEQ::kTagBandType + 1);
    eq_->setParameter(-3e9f, VstOpEQ::kTagBandType + 2);
    eq_->setParameter(1.0f, VstOpEQ::kTagBandQ + VstOpEQ::kBandCount);
    eq_->setParameter(1.0f, VstOpEQ::kTagBandOn - 1);
    eq_->setBand(-1, 7, true, 1.0f, 1.0f, 1.0f);
    eq_->setBand(4, 7, true, 1.0f, 1.0f, 1.0f);
    for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b) {
        EXPECT_EQ(eq_->getBand(b)->getType(), types[b]);
        EXPECT_FALSE(eq_->getBand(b)->isEnabled());
        EXPECT_EQ(eq_->getBand(b)->getQ(), b == 0 || b == 3 ? 0.5871503f : 0.018783292f);
    }
}

TEST_F(VstOpEQTest, ArrangementIsTheUnionAndKeepsMemoryWhenUnchanged)
{
    // One band filters: a block makes one call per channel that has memory.
    eq_->setBand(0, 8, true, 6.0f, 1000.0f, 0.1f);
    eq_->recalculateBands(0);
    auto arrange = [this](std::initializer_list<int32_t> input, std::initializer_list<int32_t> output) {
        ASpeakerArrangement in = speakers(input);
        ASpeakerArrangement out = speakers(output);
        EXPECT_TRUE(eq_->setArrangements(&in, &out));
        bindChannels(true);
    };
    arrange({kC}, {kL, kR});
    EXPECT_EQ(eq_->getInputChannels(), 3);
    EXPECT_EQ(eq_->getOutputChannels(), 3);
    EXPECT_EQ(probe().calls, 3);
    arrange({kL}, {kL, kR});
    EXPECT_EQ(eq_->getInputChannels(), 2);
    EXPECT_EQ(probe().calls, 2);
    // The same arrangements again keep the memory; a new one starts from zeros.
    arrange({kL}, {kL, kR});
    EXPECT_EQ(probe().held, 1u);
    arrange({kL, kR}, {kC});
    EXPECT_EQ(eq_->getInputChannels(), 3);
    const Probe fresh = probe();
    EXPECT_EQ(fresh.calls, 3);
    EXPECT_EQ(fresh.held, 0u);
}

TEST_F(VstOpEQTest, SilenceCheckAnswersOnceAfterArming)
{
    EXPECT_FALSE(eq_->checkSilent(0));
    eq_->armSilenceCheck(3);
    EXPECT_TRUE(eq_->checkSilent(0));
    EXPECT_FALSE(eq_->checkSilent(0));
}

TEST_F(VstOpEQTest, CloneCopiesBandsAndFlagsWithFreshMemory)
{
    bind(speakers({kL, kR}), false);
    eq_->setBand(1, 8, true, 6.0f, 1200.0f, 0.2f);
    eq_->recalculateBands(1);
    eq_->armSilenceCheck(0);
    fill(0, 0.5f);
    eq_->process();
    ASSERT_EQ(probe().held, 2u);
    auto copy = IPtr<VstOpEQ>::adopt(static_cast<VstOpEQ*>(eq_->clone()));
    ASSERT_TRUE(copy->isTypeOf("VstOpEQ"));
    const MEqBandFilter* band = copy->getBand(1);
    EXPECT_TRUE(band->isActive());
    EXPECT_EQ(band->getFrequency(), 1200.0f);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(band->getNumerator()[k], eq_->getBand(1)->getNumerator()[k]);
        EXPECT_EQ(band->getDenominator()[k], eq_->getBand(1)->getDenominator()[k]);
    }
    // Memory of its own for both channels, zeroed.
    copy->setSlotCount(1);
    for (int32_t c = 0; c < 2; ++c) {
        copy->setInputBinding(0, c, in_[static_cast<size_t>(c)].data(), 1);
        copy->setOutputBinding(0, c, out_[static_cast<size_t>(c)].data(), 1);
    }
    {
        testing::RecordingDSP recorder;
        copy->process();
        ASSERT_EQ(recorder.count(), 2);
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_EQ(recorder.call(c)->memory, (std::array<float, 4>{})) << c;
    }
    EXPECT_TRUE(copy->checkSilent(0));
}

// The band's coefficients equal those of a fresh band with its values at the rate.
void expectCoefficientsAt(const MEqBandFilter& band, double rate)
{
    MEqBandFilter fresh(2, 2);
    fresh.setSampleRate(rate);
    fresh.setEnabled(true);
    fresh.setAll(band.getType(), band.getFrequency(), band.getGain(), band.getQ());
    ASSERT_NE(band.getNumerator(), nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(band.getNumerator()[i], fresh.getNumerator()[i]) << i;
        EXPECT_DOUBLE_EQ(band.getDenominator()[i], fresh.getDenominator()[i]) << i;
    }
}

// The controller sets its bands before the engine knows its rate: the frequencies must survive
// until the rate arrives, and a new rate must give new coefficients.
TEST(VstOpEQRate, FrequenciesSetBeforeTheRateArriveIntactAndARateChangeRecalculates)
{
    auto eq = IPtr<VstOpEQ>::adopt(new VstOpEQ());
    eq->resetBands();
    eq->setParameter(15000.0f, VstOpEQ::kTagBandFrequency + 3);
    eq->setParameter(6.0f, VstOpEQ::kTagBandGain + 1);
    eq->setParameter(1.0f, VstOpEQ::kTagBandOn + 1);
    eq->recalculateBands(-1);
    EXPECT_FLOAT_EQ(eq->getBand(3)->getFrequency(), 15000.0f);
    eq->setSampleRate(kRate);
    const float frequencies[] = {100.0f, 800.0f, 2000.0f, 15000.0f};
    for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b) {
        EXPECT_EQ(eq->getBand(b)->getSampleRate(), kRate) << b;
        EXPECT_FLOAT_EQ(eq->getBand(b)->getFrequency(), frequencies[b]) << b;
        EXPECT_FALSE(eq->getBand(b)->isDirty()) << b;
    }
    expectCoefficientsAt(*eq->getBand(1), kRate);
    // At 22.05 kHz the top band sits below the new limit; back at the first rate it is 15 kHz.
    eq->setSampleRate(22050.0);
    EXPECT_FLOAT_EQ(eq->getBand(3)->getFrequency(), 22050.0f / 2.0f - 50.0f);
    expectCoefficientsAt(*eq->getBand(1), 22050.0);
    eq->setSampleRate(kRate);
    EXPECT_FLOAT_EQ(eq->getBand(3)->getFrequency(), 15000.0f);
    expectCoefficientsAt(*eq->getBand(3), kRate);
}

// The scalar biquad, whose first section of a block, once armed, waits at a gate between reading
// the band's memory and writing it back, as every variant holds it meanwhile.
class GatedDSP : public OptAudioDSPGeneric
{
public:
    int32_t biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1, float a2,
                   float& x1, float& x2, float& y1, float& y2) override
    {
        float held[4] = {x1, x2, y1, y2};
        const int32_t answer =
            OptAudioDSPGeneric::biquad(count, src, dst, b0, b1, b2, a1, a2, held[0], held[1], held[2], held[3]);
        if (armed_.exchange(false))
            gate_.pass(std::chrono::milliseconds(20000));
        x1 = held[0];
        x2 = held[1];
        y1 = held[2];
        y2 = held[3];
        return answer;
    }
    void arm() { armed_.store(true); }
    bool waitEntered() { return gate_.waitEntered(); }
    void open() { gate_.open(); }

private:
    std::atomic<bool> armed_{false};
    testing::TestGate gate_;
};

// The controller changes a band while a block filters on the processing thread: the block that
// follows starts the band from cleared memory with the new values, as a fresh equaliser with the
// same band does, and the processing thread allocates nothing for it.
TEST_F(VstOpEQTest, ABandChangedWhileABlockFiltersStartsTheNextBlockFresh)
{
    filterWithMemory();
    ASSERT_FALSE(HasFatalFailure());
    GatedDSP gated;
    struct Installed
    {
        explicit Installed(OptAudioDSP* dsp) : before(gOptAudioDSP) { gOptAudioDSP = dsp; }
        ~Installed() { gOptAudioDSP = before; }
        OptAudioDSP* before;
    } installed(&gated);
    gated.arm();
    testing::RealtimeAllocationGuard::reset();
    std::thread block([this] {
        testing::RealtimeAllocationGuard guard;
        eq_->process();
        eq_->process();
    });
    const bool entered = gated.waitEntered();
    if (entered)
        eq_->setBand(0, 8, true, -6.0f, 3000.0f, 0.3f);
    eq_->recalculateBands(0);
    gated.open();
    block.join();
    ASSERT_TRUE(entered);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);

    // The block thread's second block ran on the same input: it is the one after the change.
    fill(0, 0.4f);
    EXPECT_EQ(out_[0], freshBlock(8, -6.0f, 3000.0f, 0.3f));
}

// A preset gives every band by setBand and recalculates them after: a block between the two runs
// the band as it was, and the first block on the new coefficients starts from cleared memory, as
// a fresh equaliser with the same band does.
TEST_F(VstOpEQTest, ABandsClearComesWithItsNewCoefficients)
{
    filterWithMemory();
    ASSERT_FALSE(HasFatalFailure());
    eq_->setBand(0, 8, true, -6.0f, 3000.0f, 0.3f);
    fill(0, 0.4f);
    eq_->process();
    eq_->recalculateBands(0);
    fill(0, 0.4f);
    eq_->process();
    EXPECT_EQ(out_[0], freshBlock(8, -6.0f, 3000.0f, 0.3f));
}

// A sample that is not finite, which a plug-in or an input may hand on, gives the block its
// NaN outputs but leaves nothing in the memory: the next block is the one a fresh equaliser with
// the same band gives.
TEST_F(VstOpEQTest, ASampleThatIsNotFiniteLeavesTheNextBlockClean)
{
    const float samples[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    bind(speakers({kL}), false);
    for (const float sample : samples) {
        SCOPED_TRACE(sample);
        eq_->setBand(0, 8, true, 12.0f, 1000.0f, 0.1f);
        eq_->setBand(2, 9, true, -6.0f, 8000.0f, 0.5f);
        eq_->recalculateBands(-1);
        fill(0, 0.4f);
        in_[0][static_cast<size_t>(kFrames / 2)] = sample;
        eq_->process();
        ASSERT_FALSE(std::isfinite(out_[0].back()));
        fill(0, 0.2f);
        eq_->process();
        EXPECT_EQ(out_[0], freshBlock({{0, 8, 12.0f, 1000.0f, 0.1f}, {2, 9, -6.0f, 8000.0f, 0.5f}}));
    }
}

// The controller moves band 1 round three states while blocks run, band 0 filtering throughout: a
// high-pass at two frequencies, then a peak at 0 dB, which filters nothing. Each block runs band 0
// and either no band 1 or band 1 with one whole set of a high-pass: never a set torn between two,
// and never the switch of one state with the coefficients of another.
TEST_F(VstOpEQTest, EveryBlockRunsEachBandAsOneWholeSetWithItsSwitch)
{
    const char* asked = std::getenv("VORN_EQ_RACE_BLOCKS");
    const int32_t blocks = asked ? std::max(1, std::atoi(asked)) : 40000;
    bind(speakers({kL}), false);
    eq_->setBand(0, 8, true, 12.0f, 300.0f, 0.1f);
    eq_->setBand(1, 6, true, 0.0f, 1000.0f, 0.2f);
    eq_->recalculateBands(-1);
    const std::array<float, 5> low = testing::sectionOf(*eq_->getBand(0));
    struct State
    {
        int32_t type;
        float frequency;
    };
    const State states[3] = {{6, 1000.0f}, {6, 7000.0f}, {8, 1000.0f}};
    std::array<float, 5> sets[3];
    for (int32_t k = 0; k < 3; ++k) {
        eq_->setParameter(float(states[k].type), VstOpEQ::kTagBandType + 1);
        eq_->setParameter(states[k].frequency, VstOpEQ::kTagBandFrequency + 1);
        eq_->recalculateBands(1);
        sets[k] = testing::sectionOf(*eq_->getBand(1));
        ASSERT_EQ(eq_->getBand(1)->isActive(), k < 2);
    }
    ASSERT_NE(sets[0], sets[1]);

    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::thread controller([this, &started, &stop, &states] {
        for (int32_t k = 0; !stop.load(std::memory_order_relaxed); k = (k + 1) % 3) {
            eq_->setParameter(float(states[k].type), VstOpEQ::kTagBandType + 1);
            eq_->setParameter(states[k].frequency, VstOpEQ::kTagBandFrequency + 1);
            eq_->recalculateBands(1);
            started.store(true);
        }
    });
    while (!started.load())
        std::this_thread::yield();
    int32_t ran[3] = {0, 0, 0};
    int32_t wrong = -1;
    {
        testing::RecordingDSP recorder;
        // Past the count, on until every state ran (a loaded machine may hold a thread back).
        auto more = [&](int32_t n) { return n < blocks || (n < 50 * blocks && !(ran[0] && ran[1] && ran[2])); };
        for (int32_t n = 0; more(n) && wrong < 0; ++n) {
            recorder.clear();
            fill(0, float(n % 5) * 0.1f - 0.2f);
            eq_->process();
            const int32_t calls = recorder.count();
            int32_t state = calls == 1 ? 2 : -1;
            for (int32_t k = 0; k < 2 && calls == 2; ++k)
                if (recorder.call(1)->coefficients == sets[k])
                    state = k;
            if (state < 0 || recorder.call(0)->coefficients != low)
                wrong = n;
            else
                ++ran[state];
        }
    }
    stop.store(true);
    controller.join();
    EXPECT_EQ(wrong, -1) << "a block ran a band as no whole handed set";
    EXPECT_GT(ran[0], 0);
    EXPECT_GT(ran[1], 0);
    EXPECT_GT(ran[2], 0);
}

// The recording biquad that, once given a change, makes it in its next call, on the block's
// thread: a change the controller makes while a block filters.
class ChangingDSP : public testing::RecordingDSP
{
public:
    int32_t biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1, float a2,
                   float& x1, float& x2, float& y1, float& y2) override
    {
        const int32_t answer = RecordingDSP::biquad(count, src, dst, b0, b1, b2, a1, a2, x1, x2, y1, y2);
        if (change_)
            std::exchange(change_, nullptr)();
        return answer;
    }
    void changeInNextCall(std::function<void()> change) { change_ = std::move(change); }

private:
    std::function<void()> change_;
};

// A block that found the equaliser filtering just before the bypass went on (a straggler) runs
// on; wherever the bypass lands against it, the first block filtering after the bypass starts
// from zeros, not from the memory the straggler left.
TEST_F(VstOpEQTest, TheFirstBlockFilteringAfterABypassStartsFromZeros)
{
    enum class Landing
    {
        // Between the straggler's question and its block.
        kBeforeTheBlock,
        // The straggler's whole block runs inside the producer's switch, before the word shows it.
        kAroundTheBlock,
        kWhileTheBlockFilters,
        kOnAndOffWhileTheBlockFilters,
    };
    const std::pair<const char*, Landing> cases[] = {
        {"bypass on between the straggler's question and its block", Landing::kBeforeTheBlock},
        {"the straggler runs as the producer switches the bypass on", Landing::kAroundTheBlock},
        {"bypass on while the straggler filters", Landing::kWhileTheBlockFilters},
        {"bypass on and off while the straggler filters", Landing::kOnAndOffWhileTheBlockFilters},
    };
    constexpr std::array<float, 4> kZeros{};
    bind(speakers({kL}), false);
    eq_->setBand(0, 8, true, 12.0f, 1000.0f, 0.1f);
    eq_->recalculateBands(0);
    for (const auto& [what, landing] : cases) {
        SCOPED_TRACE(what);
        ChangingDSP dsp;
        // A block as the channel runs one: it asks first whether the equaliser filters.
        auto block = [&] {
            dsp.clear();
            fill(0, 0.4f);
            if (!eq_->filtersNothing())
                eq_->process();
            return dsp.count();
        };
        auto straggler = [&] {
            dsp.clear();
            fill(0, 0.4f);
            eq_->process();
        };
        auto bypass = [this](bool on) { eq_->setParameter(on ? 1.0f : 0.0f, VstOpEQ::kTagBypass); };
        ASSERT_EQ(block(), 1);
        ASSERT_EQ(block(), 1);
        ASSERT_NE(dsp.call(0)->memory, kZeros);

        ASSERT_FALSE(eq_->filtersNothing());
        switch (landing) {
        case Landing::kBeforeTheBlock:
            bypass(true);
            straggler();
            break;
        case Landing::kAroundTheBlock:
            // Cleared first, so that the count below shows the straggler ran inside the switch.
            dsp.clear();
            eq_->runAsBypassLands(straggler);
            bypass(true);
            break;
        case Landing::kWhileTheBlockFilters:
            dsp.changeInNextCall([&] { bypass(true); });
            straggler();
            break;
        case Landing::kOnAndOffWhileTheBlockFilters:
            dsp.changeInNextCall([&] {
                bypass(true);
                bypass(false);
            });
            straggler();
            break;
        }
        EXPECT_EQ(dsp.count(), landing == Landing::kBeforeTheBlock ? 0 : 1);
        if (landing != Landing::kOnAndOffWhileTheBlockFilters) {
            EXPECT_EQ(block(), 0) << "bypassed";
            bypass(false);
        }
        ASSERT_EQ(block(), 1);
        EXPECT_EQ(dsp.call(0)->memory, kZeros);
        // The block after it goes on from its own memory.
        ASSERT_EQ(block(), 1);
        EXPECT_NE(dsp.call(0)->memory, kZeros);
    }
}

// An equaliser whose producer token the test takes as another producer at work would.
class TokenHeldEQ : public VstOpEQ
{
public:
    bool takeToken() { return tryEnterProducing(); }
    void giveTokenBack() { leaveProducing(); }

protected:
    ~TokenHeldEQ() override = default;
};

// The automation posts while another producer holds the token: it goes on without waiting, and
// the next producer to finish applies the posted values and recalculates the bands.
TEST(VstOpEQPosted, ValuesPostedWhileAnotherProducerWorksAreAppliedByIt)
{
    auto eq = IPtr<TokenHeldEQ>::adopt(new TokenHeldEQ());
    eq->setSampleRate(kRate);
    eq->resetBands();
    eq->postParameter(6.0f, VstOpEQ::kTagBandGain + 1);
    eq->postParameter(1.0f, VstOpEQ::kTagBandOn + 1);
    eq->postParameter(1.0f, VstOpEQ::kTagBandOn + 2);
    eq->postParameter(0.0f, VstOpEQ::kTagBandOn + 2);
    eq->postParameter(1.0f, 4097);
    ASSERT_TRUE(eq->takeToken());
    eq->applyPostedParameters();
    EXPECT_EQ(eq->getBand(1)->getGain(), 0.0f);
    EXPECT_FALSE(eq->getBand(1)->isEnabled());
    EXPECT_TRUE(eq->filtersNothing());
    eq->giveTokenBack();
    // An edit of another band, as the controller's thread makes one.
    eq->setParameter(3.0f, VstOpEQ::kTagBandGain + 3);
    EXPECT_EQ(eq->getBand(1)->getGain(), 6.0f);
    EXPECT_TRUE(eq->getBand(1)->isEnabled());
    EXPECT_FALSE(eq->getBand(2)->isEnabled()) << "the later value of a tag wins";
    for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b)
        EXPECT_FALSE(eq->getBand(b)->isDirty()) << b;
    EXPECT_FALSE(eq->filtersNothing());
    // Without another producer the automation applies its values itself.
    eq->postParameter(1.0f, VstOpEQ::kTagBypass);
    eq->applyPostedParameters();
    EXPECT_TRUE(eq->isBypassed());
}

// The default state is asked of the bands under the token, after what the automation posted:
// the answer is that of the values the next block runs with, posted values still pending or
// applied.
TEST(VstOpEQPosted, TheDefaultStateCountsWhatTheAutomationPosted)
{
    struct Case
    {
        const char* what;
        int32_t tag;
        float value;
        bool applied;
        bool atDefault;
    };
    const Case cases[] = {
        {"gain posted", VstOpEQ::kTagBandGain + 1, 6.0f, false, false},
        {"gain back, applied", VstOpEQ::kTagBandGain + 1, 0.0f, true, true},
        {"switch posted", VstOpEQ::kTagBandOn + 2, 1.0f, false, false},
        {"switch off, applied", VstOpEQ::kTagBandOn + 2, 0.0f, true, true},
        {"bypass posted", VstOpEQ::kTagBypass, 1.0f, false, false},
        {"bypass off posted", VstOpEQ::kTagBypass, 0.0f, false, true},
        {"gain, applied", VstOpEQ::kTagBandGain + 3, -3.0f, true, false},
    };
    auto eq = IPtr<VstOpEQ>::adopt(new VstOpEQ());
    eq->setSampleRate(kRate);
    eq->resetBands();
    // What the default state looks at, as the bands and the bypass stand.
    auto settings = [&eq] {
        std::vector<float> values{eq->isBypassed() ? 1.0f : 0.0f};
        for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b) {
            values.push_back(eq->getBand(b)->isEnabled() ? 1.0f : 0.0f);
            values.push_back(eq->getBand(b)->getGain());
        }
        return values;
    };
    EXPECT_TRUE(eq->isInDefaultState());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> before = settings();
        eq->postParameter(c.value, c.tag);
        if (c.applied)
            eq->applyPostedParameters();
        else
            ASSERT_EQ(settings(), before) << "still pending";
        EXPECT_EQ(eq->isInDefaultState(), c.atDefault);
    }
}

TEST_F(VstOpEQTest, ProcessingAllocatesNothing)
{
    bind(speakers({kL, kR}), false);
    for (int32_t b = 0; b < VstOpEQ::kBandCount; ++b)
        eq_->setBand(b, 8, true, 3.0f, 400.0f * float(b + 1), 0.1f);
    eq_->recalculateBands(-1);
    fill(0, 0.1f);
    fill(1, 0.2f);
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        for (int32_t i = 0; i < 8; ++i)
            eq_->process();
        eq_->setParameter(1.0f, VstOpEQ::kTagBypass);
        eq_->process();
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

} // namespace
} // namespace vorn
