// Benchmark of the standard panner plug-in's block: a mono block panned to stereo and a stereo
// block under the dual panner, each through the plug-in's processing call at steady gains,
// against a plain loop that multiplies by the same two (four) gains.
#include "vstaudioplug/vstplugpanner.h"

#include "ratio.h"
#include "vstaudioplug/vstparameterchanges.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vorn;

namespace {

// Measures what the panner costs per block beyond the bare multiplications. Block owns the sample
// buffers and the process data that points at them, and steadyPanner returns an activated plug-in
// for a given input arrangement. Each benchmark then hands compareSideBySide two callables working
// on the same Block: one calls process, the other multiplies by gains fetched beforehand from
// positionGains. Both use the same output buffers, so neither side's output is kept for the other.
constexpr int32_t kFrames = 512;

struct Block
{
    explicit Block(int32_t inputs)
        : in(size_t(inputs), std::vector<float>(kFrames)), out(2, std::vector<float>(kFrames))
    {
        // Values run from -1.0 to 0.99 in a fixed pattern, shifted per channel: sample 6 of
        // channel 0 is 222 % 200 = 22, giving -0.78.
        for (size_t c = 0; c < in.size(); ++c)
            for (int32_t i = 0; i < kFrames; ++i)
                in[c][size_t(i)] = float((i * 37 + int32_t(c) * 11) % 200) / 100.0f - 1.0f;
        for (auto& channel : in)
            inPointers.push_back(channel.data());
        for (auto& channel : out)
            outPointers.push_back(channel.data());
        // The buses and data keep raw pointers into this object's own members, so a Block must
        // stay where it was constructed and its vectors must not grow afterwards.
        inBus.numChannels = inputs;
        inBus.channelBuffers32 = inPointers.data();
        outBus.numChannels = 2;
        outBus.channelBuffers32 = outPointers.data();
        data.numSamples = kFrames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
    }
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float*> inPointers;
    std::vector<float*> outPointers;
    Vst::AudioBusBuffers inBus;
    Vst::AudioBusBuffers outBus;
    Vst::ProcessData data;
};

// The input arrangement has to fit the Block processed later: 0x80000 goes with one input channel,
// 0x3 with two. Arrangement and setup are set before activation.
IPtr<VstPlugPanner> steadyPanner(Vst::SpeakerArrangement input)
{
    auto panner = IPtr<VstPlugPanner>::adopt(new VstPlugPanner());
    Vst::SpeakerArrangement in = input;
    Vst::SpeakerArrangement out = 0x3;
    panner->setBusArrangements(&in, 1, &out, 1);
    Vst::ProcessSetup setup;
    setup.sampleRate = 48000.0;
    setup.maxSamplesPerBlock = kFrames;
    panner->setupProcessing(setup);
    panner->setActive(true);
    return panner;
}

void MonoToStereoBlock(benchmark::State& state)
{
    IPtr<VstPlugPanner> panner = steadyPanner(0x80000);
    Block block(1);
    const VstPlugPanner::Gains gains = VstPlugPanner::positionGains(VstPlugPanner::kMonoToStereo, 1, 0.5f);
    bench::compareSideBySide(
        state, 64, [&] { panner->process(block.data); },
        [&] {
            const float* in = block.in[0].data();
            float* left = block.out[0].data();
            float* right = block.out[1].data();
            for (int32_t i = 0; i < kFrames; ++i) {
                left[i] = in[i] * gains.left;
                right[i] = in[i] * gains.right;
            }
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        });
}

void DualStereoBlock(benchmark::State& state)
{
    IPtr<VstPlugPanner> panner = steadyPanner(0x3);
    Block block(2);
    VstParameterChanges dual(1);
    int32_t index = 0;
    dual.addParameterData(VstPlugPanner::kStereoModeParameter, index)->addPoint(0, 0.0, index);
    block.data.inputParameterChanges = &dual;
    panner->process(block.data);
    // The mode change goes with one block only; left in place, the pointer would hand the same
    // point to the plug-in on each timed call.
    block.data.inputParameterChanges = nullptr;
    // Once more, so that the gains stand at their targets.
    panner->process(block.data);
    // The dual mode with the positions the plug-in starts from.
    const VstPlugPanner::Gains one = VstPlugPanner::positionGains(VstPlugPanner::kDual, 1, 0.5f);
    const VstPlugPanner::Gains two = VstPlugPanner::positionGains(VstPlugPanner::kDual, 1, 0.5f);
    bench::compareSideBySide(
        state, 64, [&] { panner->process(block.data); },
        [&] {
            const float* a = block.in[0].data();
            const float* b = block.in[1].data();
            float* left = block.out[0].data();
            float* right = block.out[1].data();
            for (int32_t i = 0; i < kFrames; ++i) {
                // Both inputs feed each output, four multiplications a frame. At frame 0, a is
                // -1.0 and b is -0.89, so left becomes -one.left - 0.89 * two.left.
                left[i] = a[i] * one.left + b[i] * two.left;
                right[i] = a[i] * one.right + b[i] * two.right;
            }
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        });
}

} // namespace

BENCHMARK(MonoToStereoBlock);
BENCHMARK(DualStereoBlock);
