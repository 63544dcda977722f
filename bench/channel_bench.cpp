// Benchmarks of mixer channels' units run by the processing root: audio channels made as the mixer
// makes them (equaliser, fader, the standard panner's effect at a balance position), each fed by
// a drifting source in its track's place with a pre-fader send into an effect bus, its main
// output into the output bus; against the same arithmetic in one plain loop, and spread over 1, 4
// and all processors. And one metering splitter's block alone, with and without its meter.
#include "ratio.h"
#include "rootbench.h"

#include "vstaudioplug/vstplugpanner.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "gui/app/uapplication.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn {
namespace {

constexpr float kVolume = 0.8f;
constexpr float kPan = 0.7f;
constexpr float kSendLevel = 0.5f;

// The largest block of the benchmarks.
constexpr int32_t kMaxFrames = 512;

// The channel's input, in its track's place: a stereo bus whose samples drift a little each
// block. It keeps its samples apart and writes them into its output every block, as a track
// does, since the channel processes that output in place.
class DriftSource : public VstOpBus
{
public:
    DriftSource() : VstOpBus("source"), levels_(2 * kMaxFrames, 0.0f)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        float* const* outputs = getOutputs(0);
        const int32_t frames = std::min(blockFrames_, kMaxFrames);
        for (int32_t c = 0; c < 2; ++c) {
            float* levels = levels_.data() + c * kMaxFrames;
            float* samples = outputs[c];
            for (int32_t i = 0; i < frames; ++i) {
                levels[i] = levels[i] * 0.999f + 0.001f;
                samples[i] = levels[i];
            }
        }
        return true;
    }

private:
    std::vector<float> levels_;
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
        // A mixer channel builds its send slots from the application's define, as the product
        // sets it: one send, which the benchmark feeds.
        UApplication::setDefine("kNumSendsSlotFx", 1);
        for (int32_t c = 0; c < channels; ++c) {
            auto mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio", nullptr, nullptr));
            VstProcessChannel* channel = mixerChannel->getProcessUnit();
            auto source = IPtr<DriftSource>::adopt(new DriftSource());
            root->addChild(channel);
            channel->setSource(source);
            channel->setOutputBus(static_cast<VstOpBus*>(output->getOperator()));
            channel->setVolume(kVolume);
            mixerChannel->getPanner()->setPanX(kPan);
            auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
            {
                // A send set on the splitter itself changes the unit's targets and the effect
                // bus's sources, which a running root takes in only with a restart: under a stop,
                // as the channel's own send connection makes it (nothing while the graph is built
                // before its start).
                VstScopedRootStop change(root.get());
                channel->getPreSplitter()->setSend(0, send, static_cast<VstOpBus*>(effects->getOperator()));
                channel->getPreSplitter()->setSendLevel(0, kSendLevel);
                channel->getPreSplitter()->setSendEnabled(0, true);
                channel->rebuildConnectedOutputs();
                channel->prepareBuffers();
            }
            sources.push_back(source);
            sends.push_back(send);
            mixerChannels.push_back(mixerChannel);
        }
        UApplication::removeDefine("kNumSendsSlotFx");
        bench::startOverThreads(*root, threads);
    }
    ~ChannelGraph()
    {
        root->stopProcessing();
        root->createWorkers({});
        for (auto& mixerChannel : mixerChannels)
            root->removeChild(mixerChannel->getProcessUnit());
        mixerChannels.clear();
        root->removeChild(output);
        root->removeChild(effects);
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
    }

    void runBlock() { bench::runRootBlock(*root, position); }

    IPtr<BenchRoot> root;
    IPtr<VstProcessBus> output;
    IPtr<VstProcessBus> effects;
    std::vector<IPtr<DriftSource>> sources;
    std::vector<IPtr<VstOpOutputPatcher>> sends;
    std::vector<IPtr<VSTAudioChannel>> mixerChannels;
    int64_t position = 0;
};

// The root on the driver thread alone against the channels' arithmetic in one plain loop: the
// source's drift, the send's level, the fader and the balance law's gain of each side.
void BM_ChannelsAgainstPlainLoop(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    ChannelGraph graph(channels, frames, 1);
    const VstPlugPanner::Gains pan = VstPlugPanner::positionGains(VstPlugPanner::kBalance, 1, kPan);
    const float sideGains[2] = {kVolume * pan.left, kVolume * pan.right};
    std::vector<float> plainSamples(static_cast<size_t>(channels * frames * 2), 0.0f);
    std::vector<float> mainSum(static_cast<size_t>(frames * 2), 0.0f);
    std::vector<float> sendSum(static_cast<size_t>(frames * 2), 0.0f);
    const auto plainBlock = [&plainSamples, &mainSum, &sendSum, &sideGains, channels, frames] {
        std::fill(mainSum.begin(), mainSum.end(), 0.0f);
        std::fill(sendSum.begin(), sendSum.end(), 0.0f);
        for (int32_t c = 0; c < channels * 2; ++c) {
            float* samples = plainSamples.data() + c * frames;
            float* main = mainSum.data() + (c & 1) * frames;
            float* send = sendSum.data() + (c & 1) * frames;
            const float gain = sideGains[c & 1];
            for (int32_t i = 0; i < frames; ++i) {
                samples[i] = samples[i] * 0.999f + 0.001f;
                send[i] += samples[i] * kSendLevel;
                main[i] += samples[i] * gain;
            }
        }
        benchmark::DoNotOptimize(mainSum.data());
        benchmark::DoNotOptimize(sendSum.data());
    };
    // Past the fader's and the panner's first ramps.
    for (int32_t b = 0; b < 16; ++b) {
        graph.runBlock();
        plainBlock();
    }
    bench::compareSideBySide(state, 8, [&graph] { graph.runBlock(); }, plainBlock);
    // Both ran as many blocks: the output and the effect bus hold the plain loop's sums, or the
    // graph did other arithmetic than the one it is compared with.
    const auto differs = [frames](const IPtr<VstProcessBus>& unit, const std::vector<float>& sums) {
        float* const* heard = static_cast<VstOpBus*>(unit->getOperator())->getOutputs(0);
        for (int32_t side = 0; side < 2; ++side) {
            const float expected = sums[static_cast<size_t>(side * frames + frames - 1)];
            if (std::fabs(heard[side][frames - 1] - expected) > 1e-4f * std::fabs(expected) + 1e-6f)
                return true;
        }
        return false;
    };
    if (differs(graph.output, mainSum))
        state.SkipWithError("the channels' output differs from the plain loop's");
    if (differs(graph.effects, sendSum))
        state.SkipWithError("the channels' sends differ from the plain loop's");
}

BENCHMARK(BM_ChannelsAgainstPlainLoop)->ArgsProduct({{64, 256, 1024}, {32, 64, 256, 512}});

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
