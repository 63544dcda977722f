// Tests of the built-in standard panner plug-in: the laws' gains, the bus layouts it takes from
// a mono input, its ramp lengths, its parameter handling and its blocks in dual, bypassed and
// restarted operation, and its state stream.
#include "vstaudioplug/vstplugpanner.h"

#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstparameterchanges.h"

#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace vorn {
namespace {

// A speaker is one bit, so the number of set bits is the number of channels: one for 0x80000, two
// for 0x3. The in-place test counts its channels from these masks.
constexpr Vst::SpeakerArrangement kMonoMask = 0x80000;
constexpr Vst::SpeakerArrangement kStereoMask = 0x3;

// Runs one block of frames through the panner, two input and two output channels.
class PannerBlock
{
public:
    // The pointer lists are filled once, from the finished vectors, so a test may write samples
    // into a channel but must keep its length at the number of frames.
    explicit PannerBlock(int32_t frames, int32_t inputs = 2)
        : inputs_(size_t(inputs), std::vector<float>(size_t(frames), 0.0f)),
          outputs_(2, std::vector<float>(size_t(frames), 0.0f)), frames_(frames)
    {
        for (auto& channel : inputs_)
            inputPointers_.push_back(channel.data());
        for (auto& channel : outputs_)
            outputPointers_.push_back(channel.data());
    }
    std::vector<float>& input(int32_t c) { return inputs_[size_t(c)]; }
    const std::vector<float>& output(int32_t c) const { return outputs_[size_t(c)]; }
    // Inputs and outputs are separate buffers, so the input is unchanged for the next run and an
    // output holds only the latest block. Null changes stand for a host that sends no parameter
    // record. A failed assertion here ends this method, not the test that called it.
    void run(VstPlugPanner& panner, Vst::IParameterChanges* changes = nullptr)
    {
        Vst::AudioBusBuffers in;
        in.numChannels = int32_t(inputPointers_.size());
        in.channelBuffers32 = inputPointers_.data();
        Vst::AudioBusBuffers out;
        out.numChannels = 2;
        out.channelBuffers32 = outputPointers_.data();
        Vst::ProcessData data;
        data.numSamples = frames_;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = changes;
        ASSERT_EQ(panner.process(data), kResultOk);
    }

private:
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float*> inputPointers_;
    std::vector<float*> outputPointers_;
    int32_t frames_;
};

// The points share offset 0 and stay in the order given, so the last value in the list is the
// latest point. The record must have a free queue left, and the function returns void because
// ASSERT_NE needs that.
void addChange(VstParameterChanges& changes, Vst::ParamID id, std::initializer_list<double> points)
{
    int32_t index = 0;
    Vst::IParamValueQueue* queue = changes.addParameterData(id, index);
    ASSERT_NE(queue, nullptr);
    for (double value : points)
        queue->addPoint(0, value, index);
}

// The setup comes before the activation, as the ramp length depends on rate and block size. The
// check is an EXPECT because a function that returns a value can't use ASSERT.
IPtr<VstPlugPanner> makePanner(double rate, int32_t blockFrames)
{
    auto panner = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    Vst::ProcessSetup setup;
    setup.sampleRate = rate;
    setup.maxSamplesPerBlock = blockFrames;
    EXPECT_EQ(panner->setupProcessing(setup), kResultOk);
    panner->setActive(true);
    return panner;
}

TEST(VstPlugPanner, TheLawsGiveTheirGainsWithTheCentreZone)
{
    using Gains = VstPlugPanner::Gains;
    // At the centre, law 1 gives both sides the square root of one half in single precision, about
    // -3 dB. The comparison is exact, so the gain must have these very bits.
    const Gains centre = VstPlugPanner::positionGains(VstPlugPanner::kMonoToStereo, 1, 0.5f);
    EXPECT_EQ(centre.left, 0.70710677f);
    EXPECT_EQ(centre.right, 0.70710677f);
    // The position is only 0.00005 left of the centre and must give exactly the centre's gain, so
    // a value that misses 0.5 by a rounding error still counts as centred.
    const Gains inZone = VstPlugPanner::positionGains(VstPlugPanner::kMonoToStereo, 1, 0.49995f);
    EXPECT_EQ(inZone.left, 0.70710677f);
    const Gains power = VstPlugPanner::positionGains(VstPlugPanner::kMonoToStereo, 4, 0.5f);
    // Law 4 runs along a quarter circle: position 0.5 times half of pi is an angle of pi/4. The
    // product is formed in double and then narrowed, so the exact comparison holds.
    const auto angle = static_cast<float>(0.5 * std::numbers::pi / 2.0);
    EXPECT_EQ(power.left, std::cos(angle));
    EXPECT_EQ(power.right, std::sin(angle));
    // Balance only lowers the side that is moved away from. At 0.25 the right gain is 2 * 0.25 =
    // 0.5 and the left stays 1; at 0.75 the left is 2 * (1 - 0.75) = 0.5.
    const Gains quarter = VstPlugPanner::positionGains(VstPlugPanner::kBalance, 1, 0.25f);
    EXPECT_EQ(quarter.left, 1.0f);
    EXPECT_EQ(quarter.right, 0.5f);
    const Gains threeQuarters = VstPlugPanner::positionGains(VstPlugPanner::kBalance, 4, 0.75f);
    EXPECT_EQ(threeQuarters.left, 0.5f);
    EXPECT_EQ(threeQuarters.right, 1.0f);
    // Law 0 is linear: 1 - 0.3 on the left and 0.3 on the right, which add up to 1. The
    // subtraction may round, hence the comparison with a tolerance.
    const Gains minusSix = VstPlugPanner::positionGains(VstPlugPanner::kMonoToStereo, 0, 0.3f);
    EXPECT_FLOAT_EQ(minusSix.left, 0.7f);
    EXPECT_FLOAT_EQ(minusSix.right, 0.3f);
}

TEST(VstPlugPanner, AMonoInputTakesACentreOrStereoOutputOnly)
{
    struct Case
    {
        Vst::SpeakerArrangement requested;
        Vst::SpeakerArrangement taken;
        tresult answer;
        int32_t routing;
    };
    // A refused request is answered with the nearest layout that is taken, written back into the
    // caller's mask. 0x7 holds the centre bit 0x4, which wins over the stereo pair; 0x33 has no
    // centre bit and falls back to 0x3. 0xC is two speakers and is taken whole, although it
    // contains 0x4.
    const Case cases[] = {{0x7, 0x4, kResultFalse, VstPlugPanner::kMonoCopy},
                          {0x33, 0x3, kResultFalse, VstPlugPanner::kMonoToStereo},
                          {0xC, 0xC, kResultOk, VstPlugPanner::kMonoToStereo},
                          {0x3, 0x3, kResultOk, VstPlugPanner::kMonoToStereo},
                          {0x4, 0x4, kResultOk, VstPlugPanner::kMonoCopy}};
    for (const Case& c : cases) {
        auto panner = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
        Vst::SpeakerArrangement in = kMonoMask;
        Vst::SpeakerArrangement out = c.requested;
        EXPECT_EQ(panner->setBusArrangements(&in, 1, &out, 1), c.answer) << c.requested;
        EXPECT_EQ(out, c.taken) << c.requested;
        Vst::SpeakerArrangement stored = 0;
        ASSERT_EQ(panner->getBusArrangement(Vst::kOutput, 0, stored), kResultOk);
        EXPECT_EQ(stored, c.taken) << c.requested;
        EXPECT_EQ(panner->getRouting(), c.routing) << c.requested;
    }
    // Two input buses are refused outright, and the panner keeps the stereo balance routing it was
    // made with.
    auto panner = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    Vst::SpeakerArrangement two[] = {kStereoMask, kStereoMask};
    Vst::SpeakerArrangement out = kStereoMask;
    EXPECT_EQ(panner->setBusArrangements(two, 2, &out, 1), kResultFalse);
    EXPECT_EQ(panner->getRouting(), VstPlugPanner::kBalance);
}

TEST(VstPlugPanner, TheRampLastsTheBlockUpToTenMilliseconds)
{
    struct Case
    {
        double rate;
        int32_t frames;
        int32_t ramp;
    };
    // The ramp is the shorter of the block and 10 ms, cut down to a multiple of four. At 44100 Hz,
    // 10 ms are 441 samples, so 440; at 48000 Hz they are 480, but the block has just 256; at
    // 96000 Hz 960 fit into 4096. A block of 2 leaves 0.
    const Case cases[] = {{44100.0, 1024, 440}, {48000.0, 256, 256}, {96000.0, 4096, 960}, {48000.0, 2, 0}};
    for (const Case& c : cases) {
        IPtr<VstPlugPanner> panner = makePanner(c.rate, c.frames);
        EXPECT_EQ(panner->getRampLength(), c.ramp) << c.rate << " " << c.frames;
    }
}

TEST(VstPlugPanner, ParametersTakeTheLastPointOfTheirQueue)
{
    IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
    VstParameterChanges changes(VstParameterChanges::kMaxQueues);
    // Of the two points the second one counts. The law comes from 0.75 * 4 = 3, and mode 0 changes
    // the routing of the stereo layout from balance to dual.
    addChange(changes, VstPlugPanner::kPanParameter, {0.2, 0.8});
    addChange(changes, VstPlugPanner::kPanLawParameter, {0.75});
    addChange(changes, VstPlugPanner::kStereoModeParameter, {0.0});
    PannerBlock block(64);
    block.run(*panner, &changes);
    EXPECT_FLOAT_EQ(panner->getPosition(), 0.8f);
    EXPECT_EQ(panner->getPanLaw(), 3);
    EXPECT_EQ(panner->getStereoMode(), 0);
    EXPECT_EQ(panner->getRouting(), VstPlugPanner::kDual);
}

// What heldBalance reads moves the change count; a block without changes leaves it.
TEST(VstPlugPanner, EveryChangeOfItsGainsMovesTheChangeCountAndAQuietBlockDoesNot)
{
    IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
    PannerBlock block(64);
    VstParameterChanges none;
    // One block runs before the count is read, so that whatever the start itself still changes is
    // already included.
    block.run(*panner, &none);
    uint32_t count = panner->countChanges();
    block.run(*panner, &none);
    // A host may send an empty record or none at all; neither may move the count.
    block.run(*panner);
    EXPECT_EQ(panner->countChanges(), count);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    // The state is saved before the changes begin. The stream then stands at its end, so the
    // change that loads it has to rewind first.
    ASSERT_EQ(panner->getState(stream->getIBStream()), kResultOk);
    Vst::SpeakerArrangement stereo = kStereoMask;
    Vst::ProcessSetup setup;
    setup.sampleRate = 44100.0;
    setup.maxSamplesPerBlock = 32;
    // The order matters: the pan move is the one change that runs a block, of 64 frames, and it
    // stands before the setup that lowers the largest block to 32.
    const std::function<void()> changes[] = {
        [&] {
            VstParameterChanges pan(VstParameterChanges::kMaxQueues);
            addChange(pan, VstPlugPanner::kPanParameter, {0.9});
            block.run(*panner, &pan);
        },
        [&] {
            stream->rewind();
            panner->setState(stream->getIBStream());
        },
        [&] { panner->setBusArrangements(&stereo, 1, &stereo, 1); },
        [&] { panner->setupProcessing(setup); },
        [&] { panner->setActive(true); },
        [&] { panner->setProcessing(true); },
    };
    // The count is read again after a change, so the next one is measured against its predecessor
    // and not against the start. Activating a panner that is already active must move it too.
    for (size_t k = 0; k < std::size(changes); ++k) {
        changes[k]();
        EXPECT_NE(panner->countChanges(), count) << "change " << k;
        count = panner->countChanges();
    }
}

TEST(VstPlugPanner, ABypassedDualPannerPassesEachChannelToItsSide)
{
    IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
    VstParameterChanges changes(VstParameterChanges::kMaxQueues);
    addChange(changes, VstPlugPanner::kStereoModeParameter, {0.0});
    // Without the bypass these two positions would mix both inputs into both sides, so a bypass
    // that is ignored shows in the samples.
    addChange(changes, VstPlugPanner::kPanParameter, {0.3});
    addChange(changes, VstPlugPanner::kPan2Parameter, {0.6});
    addChange(changes, VstPlugPanner::kBypassParameter, {1.0});
    PannerBlock block(64);
    // The channels differ in size and sign, and the samples rise along the block, so swapped,
    // mixed or shifted output can't pass for the input.
    for (int32_t i = 0; i < 64; ++i) {
        block.input(0)[size_t(i)] = 0.01f * float(i + 1);
        block.input(1)[size_t(i)] = -0.02f * float(i + 1);
    }
    block.run(*panner, &changes);
    // The first block takes the changes; the second, without any, is the one compared, since by
    // then the gains are steady.
    block.run(*panner);
    for (size_t i = 0; i < 64; ++i) {
        ASSERT_FLOAT_EQ(block.output(0)[i], block.input(0)[i]) << i;
        ASSERT_FLOAT_EQ(block.output(1)[i], block.input(1)[i]) << i;
    }
}

TEST(VstPlugPanner, TheFirstBlockAfterAStartHasNoRamp)
{
    IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
    Vst::SpeakerArrangement in = kMonoMask;
    Vst::SpeakerArrangement out = kStereoMask;
    ASSERT_EQ(panner->setBusArrangements(&in, 1, &out, 1), kResultOk);
    // The panner is started again after the new layout, so the next block is a first block and has
    // no earlier gains to ramp from.
    panner->setActive(true);
    ASSERT_EQ(panner->setProcessing(true), kResultOk);
    VstParameterChanges changes(VstParameterChanges::kMaxQueues);
    // Position 0 sends the mono input wholly to the left: 0.5 * 1 and 0.5 * 0, from the very first
    // frame. A ramp from the centre would show in the early frames.
    addChange(changes, VstPlugPanner::kPanParameter, {0.0});
    PannerBlock block(64, 1);
    for (auto& x : block.input(0))
        x = 0.5f;
    block.run(*panner, &changes);
    for (size_t i = 0; i < 64; ++i) {
        ASSERT_FLOAT_EQ(block.output(0)[i], 0.5f) << i;
        ASSERT_FLOAT_EQ(block.output(1)[i], 0.0f) << i;
    }
    // Panned again while processing, the gains ramp over the block.
    VstParameterChanges again(VstParameterChanges::kMaxQueues);
    // The ramp covers the 64 frames and starts from the gains last played, so frame 0 still gives
    // 0.5. Halfway, at frame 32, the left gain is near one half and the sample near 0.25, inside
    // the bounds of 0.1 and 0.4.
    addChange(again, VstPlugPanner::kPanParameter, {1.0});
    block.run(*panner, &again);
    EXPECT_FLOAT_EQ(block.output(0)[0], 0.5f);
    EXPECT_GT(block.output(0)[32], 0.1f);
    EXPECT_LT(block.output(0)[32], 0.4f);
    // With no further change the next block starts on the final gains: nothing on the left, 0.5 on
    // the right.
    block.run(*panner);
    EXPECT_FLOAT_EQ(block.output(0)[0], 0.0f);
    EXPECT_FLOAT_EQ(block.output(1)[0], 0.5f);
}

TEST(VstPlugPanner, BlocksShorterThanFourSamplesLandOnTheNewGainsAtOnce)
{
    // No ramp fits: a pan move must not divide by the empty ramp.
    IPtr<VstPlugPanner> panner = makePanner(48000.0, 2);
    ASSERT_EQ(panner->getRampLength(), 0);
    VstParameterChanges changes(VstParameterChanges::kMaxQueues);
    addChange(changes, VstPlugPanner::kPanParameter, {0.25});
    PannerBlock block(2);
    // The stereo input is balanced at 0.25, so the left keeps 0.5 * 1 and the right gets 0.5 * 0.5
    // = 0.25, in both samples.
    block.input(0) = {0.5f, 0.5f};
    block.input(1) = {0.5f, 0.5f};
    block.run(*panner, &changes);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(block.output(0)[i], 0.5f) << i;
        EXPECT_FLOAT_EQ(block.output(1)[i], 0.25f) << i;
    }
}

// One block through the panner over the buffers: inputs first, the outputs after them (an
// output may be an input, as the channel graph passes them).
void runOver(VstPlugPanner& panner, std::vector<float*> inputs, std::vector<float*> outputs, int32_t frames,
             Vst::IParameterChanges* changes)
{
    // The channel counts come from the lists, so unlike PannerBlock this can also play into a mono
    // output. The lists are the function's own copies and live until process has returned.
    Vst::AudioBusBuffers in;
    in.numChannels = int32_t(inputs.size());
    in.channelBuffers32 = inputs.data();
    Vst::AudioBusBuffers out;
    out.numChannels = int32_t(outputs.size());
    out.channelBuffers32 = outputs.data();
    Vst::ProcessData data;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    ASSERT_EQ(panner.process(data), kResultOk);
}

// The steady block of a routing, one sample at a time: the products of the position gains (law 1)
// and their sum, as the panner's formulas give them.
float steadySample(int32_t routing, int32_t channel, float a, float b, float position1, float position2)
{
    // Single precision and the order of the operations are part of the contract here: the in-place
    // test compares the result bit for bit. The second position's gains are used by the split
    // modes alone.
    const VstPlugPanner::Gains one = VstPlugPanner::positionGains(routing, 1, position1);
    const VstPlugPanner::Gains two = VstPlugPanner::positionGains(routing, 1, position2);
    // For balance at position 0.3, the left keeps gain 1 and the right takes 2 * 0.3 = 0.6. In the
    // split modes a position belongs to an input, not to a side: the first pans a, the second pans
    // b, and a side is the sum of its two shares.
    switch (routing) {
    case VstPlugPanner::kBalance:
        return channel == 0 ? a * one.left : b * one.right;
    case VstPlugPanner::kMonoToStereo:
        return channel == 0 ? a * one.left : a * one.right;
    case VstPlugPanner::kStereoToMono:
        return a * one.left + b * one.right;
    default:
        return channel == 0 ? a * one.left + b * two.left : a * one.right + b * two.right;
    }
}

TEST(VstPlugPanner, AStereoModeSwitchedWhilePlayingRampsFromTheSamplesOfTheLastBlock)
{
    // The balance law scales each side by its own gain, the split modes feed both sides from
    // both inputs: a switch between them is a change of gains like a move of the pan.
    struct Switch
    {
        const char* name;
        double from;
        double to;
    };
    // The normalized values 0, 0.5 and 1 are the modes 0, 1 and 2: dual, combined and balance.
    const Switch switches[] = {
        {"balance to dual", 1.0, 0.0},
        {"balance to combined", 1.0, 0.5},
        {"dual to balance", 0.0, 1.0},
        {"combined to balance", 0.5, 1.0},
        {"dual to combined", 0.0, 0.5},
    };
    for (const Switch& change : switches) {
        SCOPED_TRACE(change.name);
        IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
        PannerBlock block(64);
        for (int32_t c = 0; c < 2; ++c)
            std::fill(block.input(c).begin(), block.input(c).end(), 0.5f);
        VstParameterChanges start(VstParameterChanges::kMaxQueues);
        addChange(start, VstPlugPanner::kStereoModeParameter, {change.from});
        addChange(start, VstPlugPanner::kPanParameter, {0.3});
        addChange(start, VstPlugPanner::kPan2Parameter, {0.8});
        block.run(*panner, &start);
        // The first block takes the starting mode and positions; this one plays them steadily and
        // is what the switch must continue from.
        block.run(*panner);
        // Three blocks are joined per side: the steady one, the one with the switch and the one
        // after it. The output is copied because the next run writes over it.
        std::vector<float> heard[2];
        for (int32_t c = 0; c < 2; ++c)
            heard[c] = block.output(c);
        VstParameterChanges mode(VstParameterChanges::kMaxQueues);
        addChange(mode, VstPlugPanner::kStereoModeParameter, {change.to});
        block.run(*panner, &mode);
        for (int32_t c = 0; c < 2; ++c)
            heard[c].insert(heard[c].end(), block.output(c).begin(), block.output(c).end());
        block.run(*panner);
        for (int32_t c = 0; c < 2; ++c) {
            heard[c].insert(heard[c].end(), block.output(c).begin(), block.output(c).end());
            // The input is steady: a side moves only by the ramp's steps, two inputs of 0.5
            // whose gains (at most 1.5 under the -3 dB law) change over 60 samples or more.
            float largest = 0.0f;
            // Neighbouring samples are compared across the joins as well, so a jump at a block's
            // border counts like one inside it. The bound is 2 * 0.5 * 1.5 / 60 = 0.025.
            for (size_t i = 1; i < heard[c].size(); ++i)
                largest = std::max(largest, std::fabs(heard[c][i] - heard[c][i - 1]));
            EXPECT_LT(largest, 2.0f * 0.5f * 1.5f / 60.0f) << "side " << c;
            // The last block plays the new mode's gains.
            EXPECT_FLOAT_EQ(heard[c].back(), steadySample(panner->getRouting(), c, 0.5f, 0.5f, 0.3f, 0.8f))
                << "side " << c;
        }
    }
}

TEST(VstPlugPanner, InPlaceBlocksGiveTheSamplesOfSeparateOutputsBitForBit)
{
    struct Case
    {
        const char* name;
        Vst::SpeakerArrangement input;
        Vst::SpeakerArrangement output;
        double stereoMode;
        double position1;
        double position2;
        int32_t routing;
    };
    // The second position matters only in the dual and combined rows. The others carry a value for
    // it that must have no effect on their output.
    const Case cases[] = {
        {"balance", kStereoMask, kStereoMask, 1.0, 0.3, 0.5, VstPlugPanner::kBalance},
        {"balance right", kStereoMask, kStereoMask, 1.0, 0.8, 0.5, VstPlugPanner::kBalance},
        {"dual", kStereoMask, kStereoMask, 0.0, 0.2, 0.9, VstPlugPanner::kDual},
        {"combined", kStereoMask, kStereoMask, 0.5, 0.4, 0.7, VstPlugPanner::kCombined},
        {"mono to stereo", kMonoMask, kStereoMask, 1.0, 0.3, 0.5, VstPlugPanner::kMonoToStereo},
        {"stereo to mono", kStereoMask, kMonoMask, 1.0, 0.6, 0.5, VstPlugPanner::kStereoToMono},
    };
    // Blocks longer than the ramp of 10 ms: each has a ramped and a steady part; an odd length
    // leaves samples after the last group of four.
    constexpr int32_t kFrames = 1023;
    for (const Case& c : cases) {
        const int32_t inputs = __builtin_popcountll(c.input);
        const int32_t outputs = __builtin_popcountll(c.output);
        IPtr<VstPlugPanner> apart = makePanner(48000.0, kFrames);
        IPtr<VstPlugPanner> inPlace = makePanner(48000.0, kFrames);
        // Both panners get the same layout and are activated again, so they start from equal gains
        // and differ only in the buffers they are given.
        for (VstPlugPanner* panner : {apart.get(), inPlace.get()}) {
            Vst::SpeakerArrangement in = c.input;
            Vst::SpeakerArrangement out = c.output;
            panner->setBusArrangements(&in, 1, &out, 1);
            panner->setActive(true);
        }
        // Two channels exist even for a mono input, because its stereo output needs a second
        // buffer in the shared set.
        std::vector<std::vector<float>> source(2, std::vector<float>(kFrames));
        std::vector<std::vector<float>> separate(2, std::vector<float>(kFrames));
        std::vector<std::vector<float>> shared(2, std::vector<float>(kFrames));
        // A first block moves to the positions, a second one moves the first position again.
        for (int32_t block = 0; block < 3; ++block) {
            // The block number is part of the phase, so the sine runs on from block to block, and
            // the channels are one radian apart so that a mix-up shows.
            for (int32_t ch = 0; ch < 2; ++ch)
                for (int32_t i = 0; i < kFrames; ++i)
                    source[size_t(ch)][size_t(i)] = std::sin(0.01f * float(i + block * kFrames) + float(ch)) * 0.9f;
            // The in-place run overwrote its inputs with outputs, so the shared buffers are filled
            // again before the pointers to them are gathered.
            shared = source;
            std::vector<float*> in;
            std::vector<float*> out;
            std::vector<float*> sharedIn;
            std::vector<float*> sharedOut;
            for (int32_t ch = 0; ch < inputs; ++ch) {
                in.push_back(source[size_t(ch)].data());
                sharedIn.push_back(shared[size_t(ch)].data());
            }
            // Output 0 lies on input 0. In dual mode the right side still needs that input after
            // the left is written, so both samples of a frame must be read before either is
            // stored.
            for (int32_t ch = 0; ch < outputs; ++ch) {
                out.push_back(separate[size_t(ch)].data());
                sharedOut.push_back(shared[size_t(ch)].data());
            }
            VstParameterChanges changes(VstParameterChanges::kMaxQueues);
            if (block == 0) {
                addChange(changes, VstPlugPanner::kStereoModeParameter, {c.stereoMode});
                addChange(changes, VstPlugPanner::kPanParameter, {c.position1});
                addChange(changes, VstPlugPanner::kPan2Parameter, {c.position2});
            } else if (block == 1) {
                // The first position moves to its mirror image, for example from 0.3 to 0.7, so
                // this block ramps. Block 2 passes an empty record and plays steadily.
                addChange(changes, VstPlugPanner::kPanParameter, {1.0 - c.position1});
            }
            runOver(*apart, in, out, kFrames, &changes);
            runOver(*inPlace, sharedIn, sharedOut, kFrames, &changes);
            // Comparing the bits is stricter than comparing floats: it tells 0.0 from -0.0, which
            // the operator == takes as equal.
            for (int32_t ch = 0; ch < outputs; ++ch)
                for (int32_t i = 0; i < kFrames; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(shared[size_t(ch)][size_t(i)]),
                              std::bit_cast<uint32_t>(separate[size_t(ch)][size_t(i)]))
                        << c.name << " block " << block << " channel " << ch << " frame " << i;
        }
        // The last block has no change: every sample takes the steady gains of the moved position.
        for (int32_t ch = 0; ch < outputs; ++ch)
            for (int32_t i = 0; i < kFrames; ++i) {
                // The source still holds the last block's input, since the separate run never
                // writes to it. The position is computed in double and narrowed once, just as the
                // queue does with the value it was given.
                const float expected = steadySample(c.routing, ch, source[0][size_t(i)], source[1][size_t(i)],
                                                    float(1.0 - c.position1), float(c.position2));
                ASSERT_EQ(std::bit_cast<uint32_t>(separate[size_t(ch)][size_t(i)]), std::bit_cast<uint32_t>(expected))
                    << c.name << " channel " << ch << " frame " << i;
            }
        // Guards against a panner that merely copies, which would pass the comparison of the two
        // runs. One changed channel is enough, as balance leaves one side at gain 1.
        bool changed = false;
        for (int32_t ch = 0; ch < outputs; ++ch)
            changed = changed || separate[size_t(ch)][kFrames - 1] != source[size_t(ch)][kFrames - 1];
        EXPECT_TRUE(changed) << c.name << ": the panner left its input as it was";
    }
}

TEST(VstPlugPanner, TheRegistryMakesTheStandardPannerByItsClassId)
{
    ASSERT_TRUE(registerStandardPanner());
    auto component = IPtr<VstAudioComponent>::adopt(VstAudioComponent::createFromRegistry(VstPlugPanner::classId()));
    ASSERT_TRUE(component);
    ASSERT_TRUE(component->hasProcessor());
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    // The class id is 32 hexadecimal digits, plus one place for the terminating zero. It is pinned
    // here because the registry finds the panner by it.
    char text[33] = {};
    VstPlugPanner::classId().toString(text);
    EXPECT_STREQ(text, "44E1149EDB3E4387BDD827FEA3A39EE7");
}

TEST(VstPlugPanner, ItsStateIsTwentyLittleEndianBytesThatAnotherPannerTakes)
{
    IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
    VstParameterChanges changes(VstParameterChanges::kMaxQueues);
    addChange(changes, VstPlugPanner::kPanParameter, {0.25});
    addChange(changes, VstPlugPanner::kPan2Parameter, {0.75});
    // Parameters are normalized but the state holds codes: 1.0 * 4 is stored as law 4. The block
    // has to run before the state is taken, since parameters arrive only with process.
    addChange(changes, VstPlugPanner::kPanLawParameter, {1.0});
    addChange(changes, VstPlugPanner::kStereoModeParameter, {0.0});
    addChange(changes, VstPlugPanner::kBypassParameter, {1.0});
    PannerBlock block(64);
    block.run(*panner, &changes);
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    ASSERT_EQ(panner->getState(stream->getIBStream()), kResultOk);
    const uint8_t expected[VstPlugPanner::kStateSize] = {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F, 4, 0, 0, 0,
                                                         0,    0,    0,    0,    1,    0,    0,    0};
    ASSERT_EQ(stream->getSize(), VstPlugPanner::kStateSize);
    // Five fields of four bytes make the twenty. Comparing raw bytes fixes the field order and the
    // byte order, which a mere round trip through the same code would not.
    EXPECT_EQ(std::memcmp(stream->getData(), expected, sizeof(expected)), 0);
    // The second panner has been neither set up nor activated: a state can be taken before either,
    // and the routing follows the loaded mode at once.
    auto other = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    stream->rewind();
    ASSERT_EQ(other->setState(stream->getIBStream()), kResultOk);
    EXPECT_FLOAT_EQ(other->getPosition(), 0.25f);
    EXPECT_FLOAT_EQ(other->getPosition2(), 0.75f);
    EXPECT_EQ(other->getPanLaw(), 4);
    EXPECT_EQ(other->getStereoMode(), 0);
    EXPECT_EQ(other->getRouting(), VstPlugPanner::kDual);
    EXPECT_TRUE(other->isBypassed());
    EXPECT_EQ(other->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(other->setState(nullptr), kInvalidArgument);
}

TEST(VstPlugPanner, AShortStateReadsItsMissingFieldsAsZero)
{
    // 0.125 and 0.625, little-endian.
    uint8_t positions[] = {0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x20, 0x3F};
    // The stream ends after the two positions, yet the call succeeds. A fresh panner plays stereo
    // as balance, so mode 0 shows that a missing field is set to zero and not left at its earlier
    // value.
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(positions, int32_t(sizeof(positions))));
    auto panner = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    ASSERT_EQ(panner->setState(stream->getIBStream()), kResultOk);
    EXPECT_FLOAT_EQ(panner->getPosition(), 0.125f);
    EXPECT_FLOAT_EQ(panner->getPosition2(), 0.625f);
    EXPECT_EQ(panner->getPanLaw(), 0);
    EXPECT_EQ(panner->getStereoMode(), 0);
    EXPECT_FALSE(panner->isBypassed());
}

TEST(VstPlugPanner, AStateIsUsableOnlyWithinTheRangesOfItsFields)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        VstPlugPanner::State state;
        bool usable;
    } cases[] = {
        {{0.0f, 1.0f, 0, 0, 0}, true},   {{0.5f, 0.5f, 4, 2, 1}, true},  {{-0.1f, 0.5f, 1, 2, 0}, false},
        {{0.5f, 1.5f, 1, 2, 0}, false},  {{nan, 0.5f, 1, 2, 0}, false},  {{0.5f, 0.5f, 5, 2, 0}, false},
        {{0.5f, 0.5f, -1, 2, 0}, false}, {{0.5f, 0.5f, 1, 3, 0}, false}, {{0.5f, 0.5f, 1, 2, 2}, false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(VstPlugPanner::isUsableState(entry.state), entry.usable)
            << entry.state.position1 << " " << entry.state.position2 << " " << entry.state.panLaw << " "
            << entry.state.stereoMode << " " << entry.state.bypass;
}

// A stereo mode outside 0 to 2, from a state or a parameter, routes a stereo input to a stereo
// output as idle: the block writes nothing.
TEST(VstPlugPanner, AStereoModeOutsideItsRangeWritesNothing)
{
    // One block of a sounding stereo input into outputs of zeros, which it leaves as they are.
    const auto writesNothing = [](VstPlugPanner& panner, Vst::IParameterChanges* changes) {
        // A new block has outputs of zeros, so a single sample written by the panner, from either
        // input, makes the comparison fail.
        PannerBlock block(64);
        block.input(0).assign(64, 0.5f);
        block.input(1).assign(64, -0.25f);
        block.run(panner, changes);
        return block.output(0) == std::vector<float>(64, 0.0f) && block.output(1) == std::vector<float>(64, 0.0f);
    };
    const int32_t stateModes[] = {-1, 3, 4, 6, 7, 8, 9, 100};
    for (const int32_t mode : stateModes) {
        IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
        // The writer stores the mode as given, without limiting it, which is how an unusual mode
        // gets into the stream here.
        ASSERT_TRUE(VstPlugPanner::writeState(*stream->getIBStream(), {0.3f, 0.7f, 1, mode, 0}));
        stream->rewind();
        ASSERT_EQ(panner->setState(stream->getIBStream()), kResultOk);
        // From a state the routing is known as soon as setState returns, before a block has run.
        EXPECT_EQ(panner->getRouting(), VstPlugPanner::kIdle) << "state mode " << mode;
        EXPECT_TRUE(writesNothing(*panner, nullptr)) << "state mode " << mode;
    }
    // Normalized 1.5, 2.0, 3.0 and 4.0 give the modes 3, 4, 6 and 8.
    const double parameterValues[] = {1.5, 2.0, 3.0, 4.0};
    for (const double value : parameterValues) {
        IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
        VstParameterChanges changes(VstParameterChanges::kMaxQueues);
        addChange(changes, VstPlugPanner::kStereoModeParameter, {value});
        // A parameter takes effect only within a block, so the block has to run before the routing
        // is asked for.
        EXPECT_TRUE(writesNothing(*panner, &changes)) << "parameter " << value;
        EXPECT_EQ(panner->getRouting(), VstPlugPanner::kIdle) << "parameter " << value;
    }
}

// Values far outside 0 to 1, or no numbers, give the law, bypass and stereo mode that any value
// beyond their codes gives: the balance law, bypass for a large value, an idle stereo block.
TEST(VstPlugPanner, CodeParametersFarOutsideTheirRangeStayBeyondTheirCodes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        bool above;
    } cases[] = {{1e12, true}, {infinity, true}, {-1e12, false}, {-infinity, false}, {nan, false}};
    for (const auto& c : cases) {
        IPtr<VstPlugPanner> panner = makePanner(48000.0, 64);
        VstParameterChanges changes(VstParameterChanges::kMaxQueues);
        addChange(changes, VstPlugPanner::kPanLawParameter, {c.value});
        addChange(changes, VstPlugPanner::kBypassParameter, {c.value});
        addChange(changes, VstPlugPanner::kStereoModeParameter, {c.value});
        PannerBlock block(64);
        block.run(*panner, &changes);
        // Only the side of the range is checked, not an exact code. The bypass follows the same
        // split: on for values above, off for those below and for NaN.
        EXPECT_TRUE(c.above ? panner->getPanLaw() > 4 : panner->getPanLaw() < 0) << c.value;
        EXPECT_TRUE(c.above ? panner->getStereoMode() > 2 : panner->getStereoMode() < 0) << c.value;
        EXPECT_EQ(panner->isBypassed(), c.above) << c.value;
        EXPECT_EQ(panner->getRouting(), VstPlugPanner::kIdle) << c.value;
    }
}

} // namespace
} // namespace vorn
