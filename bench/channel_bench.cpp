// Benchmarks of mixer channels' units run by the processing root: each channel's source, fader,
// a gain operator in the panner's place and a pre-fader send into an effect bus, its main output
// into the output bus; against the same arithmetic in one plain loop, and spread over 1, 4 and
// all processors. And one metering splitter's block alone, with and without its meter.
#include "ratio.h"
#include "rootbench.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopgainvu.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {
namespace {

constexpr float kVolume = 0.8f;
constexpr float kPan = 0.7f;
constexpr float kSendLevel = 0.5f;

// The channel's input: a stereo bus whose samples drift a little each block.
class DriftSource : public VstOpBus
{
public:
    DriftSource() : VstOpBus("source")
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        float* const* outputs = getOutputs(0);
        const int32_t frames = blockFrames_;
        for (int32_t c = 0; c < 2; ++c) {
            float* samples = outputs[c];
            for (int32_t i = 0; i < frames; ++i)
                samples[i] = samples[i] * 0.999f + 0.001f;
        }
        return true;
    }
};

using bench::BenchRoot;

struct ChannelGraph
{
    ChannelGraph(int32_t channels, int32_t frames, int32_t threads)
    {
        installOptAudioprimitives();
        installOptChannelSplitter();
        VstProcessRoot::allocateSharedBuffers(frames);
        root = IPtr<BenchRoot>::adopt(new BenchRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(frames, VstProcessRoot::computeRampFrames(frames, 48000.0));
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        for (IPtr<VstProcessBus>* unit : {&output, &effects}) {
            *unit = IPtr<VstProcessBus>::adopt(new VstProcessBus("bus"));
            auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("bus"));
            bus->setArrangements(&stereo, &stereo);
            (*unit)->setOperator(bus);
            root->addChild(*unit);
        }
        for (int32_t c = 0; c < channels; ++c) {
            auto pan = IPtr<VstOpGainVu>::adopt(new VstOpGainVu("pan"));
            pan->setArrangements(&stereo, &stereo);
            pan->gain = kPan;
            auto channel = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 1, pan, 0));
            auto source = IPtr<DriftSource>::adopt(new DriftSource());
            root->addChild(channel);
            channel->setSource(source);
            channel->setOutputBus(static_cast<VstOpBus*>(output->getOperator()));
            channel->setVolume(kVolume);
            auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
            channel->getPreSplitter()->setSend(0, send, static_cast<VstOpBus*>(effects->getOperator()));
            channel->getPreSplitter()->setSendLevel(0, kSendLevel);
            channel->getPreSplitter()->setSendEnabled(0, true);
            channel->rebuildConnectedOutputs();
            channel->prepareBuffers();
            pans.push_back(pan);
            sources.push_back(source);
            sends.push_back(send);
            units.push_back(channel);
        }
        std::vector<int32_t> workers;
        for (int32_t i = 1; i < threads; ++i)
            workers.push_back(i);
        root->createWorkers(workers);
        root->requestRestart();
        root->processPendingRestarts();
    }
    ~ChannelGraph()
    {
        root->stopProcessing();
        root->createWorkers({});
        for (auto& unit : units)
            root->removeChild(unit);
        units.clear();
        root->removeChild(output);
        root->removeChild(effects);
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
    }

    void runBlock() { bench::runRootBlock(*root, position); }

    IPtr<BenchRoot> root;
    IPtr<VstProcessBus> output;
    IPtr<VstProcessBus> effects;
    std::vector<IPtr<VstOpGainVu>> pans;
    std::vector<IPtr<DriftSource>> sources;
    std::vector<IPtr<VstOpOutputPatcher>> sends;
    std::vector<IPtr<VstProcessChannel>> units;
    int64_t position = 0;
};

// The root on the driver thread alone against the channels' arithmetic in one plain loop.
void BM_ChannelsAgainstPlainLoop(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    ChannelGraph graph(channels, frames, 1);
    std::vector<float> plainSamples(static_cast<size_t>(channels * frames * 2), 0.0f);
    std::vector<float> mainSum(static_cast<size_t>(frames * 2), 0.0f);
    std::vector<float> sendSum(static_cast<size_t>(frames * 2), 0.0f);
    bench::compareSideBySide(
        state, 8, [&graph] { graph.runBlock(); },
        [&plainSamples, &mainSum, &sendSum, channels, frames] {
            std::fill(mainSum.begin(), mainSum.end(), 0.0f);
            std::fill(sendSum.begin(), sendSum.end(), 0.0f);
            for (int32_t c = 0; c < channels * 2; ++c) {
                float* samples = plainSamples.data() + c * frames;
                float* main = mainSum.data() + (c & 1) * frames;
                float* send = sendSum.data() + (c & 1) * frames;
                for (int32_t i = 0; i < frames; ++i) {
                    samples[i] = samples[i] * 0.999f + 0.001f;
                    send[i] += samples[i] * kSendLevel;
                    main[i] += samples[i] * kVolume * kPan;
                }
            }
            benchmark::DoNotOptimize(mainSum.data());
            benchmark::DoNotOptimize(sendSum.data());
        });
}

BENCHMARK(BM_ChannelsAgainstPlainLoop)->ArgsProduct({{64, 256, 1024}, {32, 64, 512}});

// The same graph spread over threads (0: every usable processor), with its buffer share.
void BM_ChannelsOverThreads(benchmark::State& state)
{
    bench::runGraphOverThreads<ChannelGraph>(state);
}

BENCHMARK(BM_ChannelsOverThreads)->ArgsProduct({{64, 256, 1024}, {32, 64, 512}, {1, 4, 0}})->UseRealTime();

// The channel's signal into a splitter alone: a stereo source operator that drifts a little each
// block.
class DriftOperator : public VstOperator
{
public:
    DriftOperator()
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setOutputArrangement(0, &stereo);
        setInputBusCount(0);
    }
    bool process() override
    {
        for (int32_t c = 0; c < 2; ++c) {
            float* samples = getOutputs(0)[c];
            for (int32_t i = 0; i < blockFrames_; ++i)
                samples[i] = samples[i] * 0.999f + 0.001f;
        }
        return true;
    }
};

class StereoSink : public VstOperator
{
public:
    StereoSink()
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setInputArrangement(0, &stereo);
        setOutputBusCount(0);
    }
};

// One block of a stereo post-fader splitter with one send switched off, metering (1) or not (0),
// its source's block included: the splitter's block cost with and without the peak meter.
void BM_MeteringSplitterBlock(benchmark::State& state)
{
    const auto frames = static_cast<int32_t>(state.range(0));
    installOptAudioprimitives();
    installOptChannelSplitter();
    VstProcessRoot::allocateSharedBuffers(frames);
    {
        auto pool = IPtr<ABufferPool>::adopt(new ABufferPool());
        auto source = IPtr<DriftOperator>::adopt(new DriftOperator());
        auto splitter = IPtr<VstOpChannelVuSplitter>::adopt(new VstOpChannelVuSplitter("post splitter", 1));
        auto sink = IPtr<StereoSink>::adopt(new StereoSink());
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        splitter->setArrangements(&stereo, &stereo);
        for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                                static_cast<VstOperator*>(sink.get())}) {
            op->setBlockSize(frames, VstProcessRoot::computeRampFrames(frames, 48000.0));
            op->setSampleRate(48000.0);
            op->setSlotCount(1);
        }
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t speaker = stereo.getSpeakerType(c);
            splitter->connectInput(source, 0, speaker, 0, speaker);
            sink->connectInput(splitter, 0, speaker, 0, speaker);
        }
        for (VstOperator* op : {static_cast<VstOperator*>(source.get()), static_cast<VstOperator*>(splitter.get()),
                                static_cast<VstOperator*>(sink.get())})
            op->prepareBuffers(pool);
        splitter->start();
        splitter->setMetering(state.range(1) != 0);
        for (auto _ : state) {
            source->process();
            splitter->process();
            benchmark::DoNotOptimize(splitter->getOutputs(0)[0]);
        }
        benchmark::DoNotOptimize(splitter->getPeak(0));
    }
    VstProcessRoot::releaseSharedBuffers();
    releaseOptChannelSplitter();
    releaseOptAudioprimitives();
}

BENCHMARK(BM_MeteringSplitterBlock)->ArgsProduct({{32, 64, 512}, {0, 1}});

} // namespace
} // namespace vorn
