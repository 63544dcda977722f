// Benchmarks of mixer channels' units run by the processing root: audio channels made as the mixer
// makes them (equaliser, fader, the standard panner's effect at a balance position), each fed by
// a drifting source in its track's place with a pre-fader send into an effect bus, its main
// output into the output bus; against the same arithmetic in one plain loop, and spread over 1, 4
// and all processors, with the busses run by units of their own or, as in the program, summed in
// an effect channel's and the output channel's units. And one metering splitter's block alone,
// with and without its meter.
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
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>
#include <xmmintrin.h>

namespace vorn {
namespace {

constexpr float kVolume = 0.8f;
constexpr float kPan = 0.7f;
constexpr float kSendLevel = 0.5f;

// A loop's speed here follows where its code lies: the plain loop below took from 0.6 to 1 times
// its slowest time as its start moved by 16, 32 or 48 bytes from a cache line's, a placement that
// any change elsewhere in the program moves. So the loops the ratios rest on, the drifting
// source's and the plain loop, are each made at kPlacements offsets from a cache line's start
// (out of line, every copy starting a line of its own), and a benchmark run uses the copy that
// was fastest when each was timed alone at its first use, at 64 stereo channels of 64 frames:
// the ratios then follow the graph, not the layout, at that size and, where the placement's gain
// does not change with the size, at the others.
constexpr int32_t kPlacements = 4;
constexpr int32_t kPlacementStep = 16;

// The index of the fastest placement: run(p) is timed for each p in rounds, each placement's
// least time counting.
template <class Run>
int32_t fastestPlacement(Run&& run)
{
    using Clock = std::chrono::steady_clock;
    constexpr int32_t kRounds = 9;
    constexpr int32_t kRepeats = 64;
    double least[kPlacements];
    std::fill(std::begin(least), std::end(least), 1e30);
    for (int32_t round = 0; round < kRounds; ++round) {
        for (int32_t p = 0; p < kPlacements; ++p) {
            const auto start = Clock::now();
            for (int32_t k = 0; k < kRepeats; ++k)
                run(p);
            least[p] = std::min(least[p], std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    return static_cast<int32_t>(std::min_element(std::begin(least), std::end(least)) - std::begin(least));
}

// Pad bytes of no-operations (a few long ones) ahead of the loop move its code by as much.
template <int32_t Pad>
void padPlacement()
{
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (Pad > 0)
        asm volatile(".nops %c0" : : "i"(Pad));
#endif
}

// The drifting source's rows: each level of row r (levels + r * stride) drifts, and sample i of
// outputs[r] takes it.
using DriftRows = void (*)(float* levels, int32_t stride, float* const* outputs, int32_t rows, int32_t frames);

template <int32_t Pad>
[[gnu::noinline, gnu::aligned(64)]] void driftRows(float* levels, int32_t stride, float* const* outputs,
                                                   int32_t rows, int32_t frames)
{
    padPlacement<Pad>();
    for (int32_t r = 0; r < rows; ++r) {
        float* row = levels + r * stride;
        float* samples = outputs[r];
        for (int32_t i = 0; i < frames; ++i) {
            row[i] = row[i] * 0.999f + 0.001f;
            samples[i] = row[i];
        }
    }
}

DriftRows chosenDriftRows()
{
    static const DriftRows chosen = [] {
        constexpr DriftRows kCopies[kPlacements] = {&driftRows<0>, &driftRows<kPlacementStep>,
                                                    &driftRows<2 * kPlacementStep>,
                                                    &driftRows<3 * kPlacementStep>};
        // 64 stereo sources of 64 frames.
        constexpr int32_t kSources = 64;
        constexpr int32_t kFrames = 64;
        std::vector<float> levels(2 * kSources * kFrames, 0.0f);
        std::vector<float> samples(2 * kSources * kFrames, 0.0f);
        std::vector<float*> outputs;
        for (int32_t r = 0; r < 2 * kSources; ++r)
            outputs.push_back(samples.data() + r * kFrames);
        const int32_t fastest = fastestPlacement([&](int32_t p) {
            for (int32_t source = 0; source < kSources; ++source)
                kCopies[p](levels.data() + 2 * source * kFrames, kFrames, outputs.data() + 2 * source, 2, kFrames);
            benchmark::DoNotOptimize(samples.data());
        });
        return kCopies[fastest];
    }();
    return chosen;
}

// The channel's input, in its track's place: a stereo bus whose samples drift a little each
// block. It keeps its samples apart and writes them into its output every block, as a track
// does, since the channel processes that output in place. Its samples are one block's, both
// sides in a row: rows kept for a larger block would lie apart by more than a block and, over
// many sources, fall into few first-level cache sets.
class DriftSource : public VstOpBus
{
public:
    explicit DriftSource(int32_t frames)
        : VstOpBus("source"), frames_(frames), levels_(static_cast<size_t>(2 * frames), 0.0f)
    {
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        setArrangements(&stereo, &stereo);
    }
    bool process() override
    {
        float* const* outputs = getOutputs(0);
        const int32_t frames = std::min(blockFrames_, frames_);
        drift_(levels_.data(), frames_, outputs, 2, frames);
        return true;
    }

private:
    int32_t frames_;
    std::vector<float> levels_;
    DriftRows drift_ = chosenDriftRows();
};

using bench::BenchRoot;

// Where the channels' main outputs and sends meet: busses run by bus units of their own, or, as
// the program's mixer builds it, the input busses of an effect channel and of the output channel,
// which the effect channel feeds too, each summed inside its channel's unit; the output channel
// feeds a device bus's unit.
enum class Busses { kBusUnits, kChannelUnits };

struct ChannelGraph
{
    ChannelGraph(int32_t channels, int32_t frames, int32_t threads, Busses busses = Busses::kBusUnits)
    {
        installOptAudioprimitives();
        installOptChannelSplitter();
        VstProcessRoot::allocateSharedBuffers(frames);
        root = IPtr<BenchRoot>::adopt(new BenchRoot());
        root->setSampleRate(48000.0);
        root->setBlockSize(frames, VstProcessRoot::computeRampFrames(frames, 48000.0));
        ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
        for (IPtr<VstProcessBus>* unit : {&output, &effects}) {
            if (unit == &effects && busses == Busses::kChannelUnits)
                continue;
            *unit = IPtr<VstProcessBus>::adopt(new VstProcessBus("bus"));
            auto bus = IPtr<VstOpBus>::adopt(new VstOpBus("bus"));
            bus->setArrangements(&stereo, &stereo);
            (*unit)->setOperator(bus);
            root->addChild(*unit);
        }
        VstOpBus* mainBus = static_cast<VstOpBus*>(output->getOperator());
        VstOpBus* effectBus = effects ? static_cast<VstOpBus*>(effects->getOperator()) : nullptr;
        if (busses == Busses::kChannelUnits) {
            for (IPtr<VstOpBus>* bus : {&channelMainBus, &channelEffectBus}) {
                const int32_t type = bus == &channelMainBus ? kVstBusOutputChannel : kVstBusFxChannel;
                *bus = IPtr<VstOpBus>::adopt(new VstOpBus("bus", type));
                (*bus)->setArrangements(&stereo, &stereo);
            }
            for (IPtr<VstProcessChannel>* unit : {&outputChannel, &effectChannel}) {
                *unit = IPtr<VstProcessChannel>::adopt(new VstProcessChannel(nullptr, 0, nullptr, 0));
                root->addChild(*unit);
            }
            outputChannel->setSource(channelMainBus);
            outputChannel->setOutputBus(mainBus);
            effectChannel->setSource(channelEffectBus);
            effectChannel->setOutputBus(channelMainBus);
            mainBus = channelMainBus;
            effectBus = channelEffectBus;
        }
        // A mixer channel builds its send slots from the application's define, as the product
        // sets it: one send, which the benchmark feeds.
        UApplication::setDefine("kNumSendsSlotFx", 1);
        for (int32_t c = 0; c < channels; ++c) {
            auto mixerChannel = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio", nullptr, nullptr));
            VstProcessChannel* channel = mixerChannel->getProcessUnit();
            auto source = IPtr<DriftSource>::adopt(new DriftSource(frames));
            root->addChild(channel);
            channel->setSource(source);
            channel->setOutputBus(mainBus);
            channel->setVolume(kVolume);
            mixerChannel->getPanner()->setPanX(kPan);
            auto send = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("send"));
            {
                // A send set on the splitter itself changes the unit's targets and the effect
                // bus's sources, which a running root takes in only with a restart: under a stop,
                // as the channel's own send connection makes it (nothing while the graph is built
                // before its start).
                VstScopedRootStop change(root.get(), VstScopedRootStop::Wait::kUntilLeft);
                channel->getPreSplitter()->setSend(0, send, effectBus);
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
        // The channels do not own their input busses, which go with the graph.
        for (const IPtr<VstProcessChannel>& unit : {outputChannel, effectChannel}) {
            if (!unit)
                continue;
            unit->setOutputBus(nullptr);
            unit->setSource(nullptr);
            root->removeChild(unit);
        }
        root->removeChild(output);
        if (effects)
            root->removeChild(effects);
        releaseOptChannelSplitter();
        releaseOptAudioprimitives();
    }

    void runBlock() { bench::runRootBlock(*root, position); }

    IPtr<BenchRoot> root;
    // The output bus's unit; with channel units, the device bus's the output channel feeds.
    IPtr<VstProcessBus> output;
    // The effect bus's unit; none with channel units.
    IPtr<VstProcessBus> effects;
    IPtr<VstOpBus> channelMainBus;
    IPtr<VstOpBus> channelEffectBus;
    IPtr<VstProcessChannel> outputChannel;
    IPtr<VstProcessChannel> effectChannel;
    std::vector<IPtr<DriftSource>> sources;
    std::vector<IPtr<VstOpOutputPatcher>> sends;
    std::vector<IPtr<VSTAudioChannel>> mixerChannels;
    int64_t position = 0;
};

// The channels' arithmetic in one plain loop: the source's drift, the send's level, the fader and
// the balance law's gain of each side, each sample added straight into the two sums, and each
// channel's loudest sample of each side kept, as the channel's meter at its output keeps it.
struct PlainChannels
{
    PlainChannels(int32_t channels, int32_t frames)
        : channels(channels), frames(frames), samples(static_cast<size_t>(channels * frames * 2), 0.0f),
          mainSum(static_cast<size_t>(frames * 2), 0.0f), sendSum(static_cast<size_t>(frames * 2), 0.0f),
          peaks(static_cast<size_t>(channels * 2), 0.0f)
    {
        const VstPlugPanner::Gains pan = VstPlugPanner::positionGains(VstPlugPanner::kBalance, 1, kPan);
        sideGains[0] = kVolume * pan.left;
        sideGains[1] = kVolume * pan.right;
    }
    void runBlock();

    int32_t channels;
    int32_t frames;
    float sideGains[2] = {};
    std::vector<float> samples;
    std::vector<float> mainSum;
    std::vector<float> sendSum;
    std::vector<float> peaks;
};

template <int32_t Pad>
[[gnu::noinline, gnu::aligned(64)]] void runPlainBlock(PlainChannels& plain)
{
    padPlacement<Pad>();
    // The fields in locals: the samples' stores could alias them, which the loop would then
    // read again after every store.
    const int32_t rows = plain.channels * 2;
    const int32_t length = plain.frames;
    const float gains[2] = {plain.sideGains[0], plain.sideGains[1]};
    float* const rowsData = plain.samples.data();
    float* const mainData = plain.mainSum.data();
    float* const sendData = plain.sendSum.data();
    float* const peakData = plain.peaks.data();
    std::fill(plain.mainSum.begin(), plain.mainSum.end(), 0.0f);
    std::fill(plain.sendSum.begin(), plain.sendSum.end(), 0.0f);
    for (int32_t c = 0; c < rows; ++c) {
        float* row = rowsData + c * length;
        float* main = mainData + (c & 1) * length;
        float* send = sendData + (c & 1) * length;
        const float gain = gains[c & 1];
        float peak = 0.0f;
        for (int32_t i = 0; i < length; ++i) {
            const float sample = row[i] * 0.999f + 0.001f;
            row[i] = sample;
            send[i] += sample * kSendLevel;
            const float faded = sample * gain;
            main[i] += faded;
            peak = std::max(peak, std::fabs(faded));
        }
        peakData[c] = std::max(peakData[c], peak);
    }
    benchmark::DoNotOptimize(plain.mainSum.data());
    benchmark::DoNotOptimize(plain.sendSum.data());
    benchmark::DoNotOptimize(plain.peaks.data());
}

using PlainBlock = void (*)(PlainChannels& plain);

PlainBlock chosenPlainBlock()
{
    static const PlainBlock chosen = [] {
        constexpr PlainBlock kBlocks[kPlacements] = {&runPlainBlock<0>, &runPlainBlock<kPlacementStep>,
                                                     &runPlainBlock<2 * kPlacementStep>,
                                                     &runPlainBlock<3 * kPlacementStep>};
        PlainChannels timed(64, 64);
        return kBlocks[fastestPlacement([&timed, &kBlocks](int32_t p) { kBlocks[p](timed); })];
    }();
    return chosen;
}

void PlainChannels::runBlock()
{
    chosenPlainBlock()(*this);
}

// The same arithmetic over the buffers the graph passes its samples through, with the graph's
// kernels but without its units: each channel's source keeps its own levels and writes them into
// the channel's buffer, as the drifting source does; then, with kBuffered, the fused fader's
// kernel writes the send's buffer and the faded, panned and metered samples in place, and each
// bus mixes every channel's buffer of its side afterwards, as the graph's units do; with
// kAccumulated, a pass of its own finds each channel's peak (the adding kernels keep none) and the
// pass adds the send and the faded samples straight into the sums; with kAddedInSplit, one pass
// over each channel's buffer adds the send and the faded samples into the sums and keeps the
// peak, as a fader's split that added into the busses would. Against the plain loop they show
// what these passes cost, and the graph against the buffered loop what its units, operators and
// hand-overs cost on top. Uses the installed kernels.
enum class Passes { kBuffered, kAccumulated, kAddedInSplit };

// The one pass of kAddedInSplit, four samples a step: send += x x level, main += x x volume x
// pan, the peak of |x x volume x pan| kept. Out of line, as a kernel would be.
[[gnu::noinline]] float addSplitIntoSums(const float* samples, int32_t frames, float level, float volume, float pan,
                                         float* send, float* main)
{
    const __m128 level4 = _mm_set1_ps(level);
    const __m128 volume4 = _mm_set1_ps(volume);
    const __m128 pan4 = _mm_set1_ps(pan);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 highs = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 x = _mm_loadu_ps(samples + i);
        _mm_storeu_ps(send + i, _mm_add_ps(_mm_loadu_ps(send + i), _mm_mul_ps(x, level4)));
        const __m128 y = _mm_mul_ps(_mm_mul_ps(x, volume4), pan4);
        _mm_storeu_ps(main + i, _mm_add_ps(_mm_loadu_ps(main + i), y));
        highs = _mm_max_ps(_mm_andnot_ps(sign, y), highs);
    }
    highs = _mm_max_ps(highs, _mm_movehl_ps(highs, highs));
    highs = _mm_max_ss(highs, _mm_shuffle_ps(highs, highs, 1));
    float loudest = _mm_cvtss_f32(highs);
    for (; i < frames; ++i) {
        const float y = samples[i] * volume * pan;
        send[i] += samples[i] * level;
        main[i] += y;
        loudest = std::max(loudest, std::fabs(y));
    }
    return loudest;
}

// The largest magnitude of the samples times the gain, in a pass of its own. Out of line: inlined
// into the benchmark's function, the running peak was kept on the stack.
[[gnu::noinline]] float loudestTimes(const float* samples, int32_t frames, float gain)
{
    float loudest = 0.0f;
    for (int32_t i = 0; i < frames; ++i)
        loudest = std::max(loudest, std::fabs(samples[i] * gain));
    return loudest;
}

template <Passes passes>
struct LoopOverBuffers
{
    LoopOverBuffers(int32_t channels, int32_t frames)
        : plain(channels, frames), levels(plain.samples.size(), 0.0f), buffers(plain.samples.size(), 0.0f),
          sendBuffers(passes == Passes::kBuffered ? plain.samples.size() : 0, 0.0f)
    {
        const VstPlugPanner::Gains pan = VstPlugPanner::positionGains(VstPlugPanner::kBalance, 1, kPan);
        panGains[0] = pan.left;
        panGains[1] = pan.right;
        if constexpr (passes == Passes::kBuffered) {
            for (int32_t side = 0; side < 2; ++side) {
                for (int32_t c = side; c < channels * 2; c += 2) {
                    mainLists[side].push_back(buffers.data() + c * frames);
                    sendLists[side].push_back(sendBuffers.data() + c * frames);
                }
            }
        }
    }
    void runBlock()
    {
        const int32_t frames = plain.frames;
        for (int32_t c = 0; c < plain.channels * 2; ++c) {
            float* row = buffers.data() + c * frames;
            // One call per channel for both sides, as the graph's source makes it.
            if ((c & 1) == 0) {
                float* rows[2] = {row, row + frames};
                drift_(levels.data() + c * frames, frames, rows, 2, frames);
            }
            float peak = 0.0f;
            if constexpr (passes == Passes::kBuffered) {
                float* send = sendBuffers.data() + c * frames;
                gOptChannelSplitter->splitWithTwoGains(frames, row, row, &send, &kSendLevel, 1, kVolume,
                                                       panGains[c & 1], &peak);
            } else if constexpr (passes == Passes::kAddedInSplit) {
                float* send = plain.sendSum.data() + (c & 1) * frames;
                float* main = plain.mainSum.data() + (c & 1) * frames;
                if (c < 2) {
                    std::fill(send, send + frames, 0.0f);
                    std::fill(main, main + frames, 0.0f);
                }
                peak = addSplitIntoSums(row, frames, kSendLevel, kVolume, panGains[c & 1], send, main);
            } else {
                // The meter's pass: the sums are written by adding kernels, which keep no peak.
                peak = loudestTimes(row, frames, plain.sideGains[c & 1]);
                if (c < 2) {
                    gOptAudioprimitives->copyWithGain(frames, row, plain.sendSum.data() + c * frames, kSendLevel);
                    gOptAudioprimitives->copyWithGain(frames, row, plain.mainSum.data() + c * frames,
                                                      plain.sideGains[c]);
                } else {
                    gOptAudioprimitives->addWithGain(frames, row, plain.sendSum.data() + (c & 1) * frames, kSendLevel);
                    gOptAudioprimitives->addWithGain(frames, row, plain.mainSum.data() + (c & 1) * frames,
                                                     plain.sideGains[c & 1]);
                }
            }
            plain.peaks[c] = std::max(plain.peaks[c], peak);
        }
        if constexpr (passes == Passes::kBuffered) {
            for (int32_t side = 0; side < 2; ++side) {
                const auto count = static_cast<int32_t>(mainLists[side].size());
                gOptAudioprimitives->mixToOne(frames, mainLists[side].data(), plain.mainSum.data() + side * frames,
                                              count, 1.0f);
                gOptAudioprimitives->mixToOne(frames, sendLists[side].data(), plain.sendSum.data() + side * frames,
                                              count, 1.0f);
            }
        }
        benchmark::DoNotOptimize(plain.mainSum.data());
        benchmark::DoNotOptimize(plain.sendSum.data());
        benchmark::DoNotOptimize(plain.peaks.data());
    }

    PlainChannels plain;
    float panGains[2] = {};
    std::vector<float> levels;
    std::vector<float> buffers;
    std::vector<float> sendBuffers;
    std::vector<const float*> mainLists[2];
    std::vector<const float*> sendLists[2];
    DriftRows drift_ = chosenDriftRows();
};

// The last sample of each side of the output and the effect bus against the sums of a loop that
// ran as many blocks: false when the graph did other arithmetic than the one it is compared with.
bool heardAsSummed(const IPtr<VstProcessBus>& unit, const std::vector<float>& sums, int32_t frames)
{
    float* const* heard = static_cast<VstOpBus*>(unit->getOperator())->getOutputs(0);
    for (int32_t side = 0; side < 2; ++side) {
        const float expected = sums[static_cast<size_t>(side * frames + frames - 1)];
        if (std::fabs(heard[side][frames - 1] - expected) > 1e-4f * std::fabs(expected) + 1e-6f)
            return false;
    }
    return true;
}

// Whether the first channel's meter holds the loudest sample of each side that the loop kept for
// it.
bool meteredAsKept(const IPtr<VSTAudioChannel>& channel, const std::vector<float>& peaks)
{
    const VstOpChannelVuSplitter* meter = channel->getProcessUnit()->getOutputSplitter();
    for (int32_t side = 0; side < 2; ++side) {
        const float expected = peaks[static_cast<size_t>(side)];
        if (std::fabs(meter->getPeak(side) - expected) > 1e-4f * expected + 1e-6f)
            return false;
    }
    return true;
}

// The root on the driver thread alone against a loop of the same arithmetic (Loop: the plain or
// the buffered one), both past the fader's and the panner's first ramps.
template <class Loop>
void compareChannelsWith(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    ChannelGraph graph(channels, frames, 1);
    Loop loop(channels, frames);
    for (int32_t b = 0; b < 16; ++b) {
        graph.runBlock();
        loop.runBlock();
    }
    bench::compareSideBySide(state, 8, [&graph] { graph.runBlock(); }, [&loop] { loop.runBlock(); });
    const PlainChannels& sums = [&loop]() -> const PlainChannels& {
        if constexpr (std::is_same_v<Loop, PlainChannels>)
            return loop;
        else
            return loop.plain;
    }();
    if (!heardAsSummed(graph.output, sums.mainSum, frames))
        state.SkipWithError("the channels' output differs from the loop's");
    if (!heardAsSummed(graph.effects, sums.sendSum, frames))
        state.SkipWithError("the channels' sends differ from the loop's");
    if (!meteredAsKept(graph.mixerChannels.front(), sums.peaks))
        state.SkipWithError("the channel's meter differs from the loop's peaks");
}

void BM_ChannelsAgainstPlainLoop(benchmark::State& state)
{
    compareChannelsWith<PlainChannels>(state);
}

BENCHMARK(BM_ChannelsAgainstPlainLoop)->ArgsProduct({{64, 256, 1024}, {32, 64, 256, 512}});

// The graph against the loop over its own buffers: the cost of the graph's objects alone.
void BM_ChannelsAgainstBufferedLoop(benchmark::State& state)
{
    compareChannelsWith<LoopOverBuffers<Passes::kBuffered>>(state);
}

BENCHMARK(BM_ChannelsAgainstBufferedLoop)->ArgsProduct({{64, 256}, {32, 64, 256}});

// A loop over the graph's buffers against the plain loop (range 2: 0 buffered, 1 accumulated, 2
// added in the split): the cost of the passes alone.
void BM_BufferLoopAgainstPlainLoop(benchmark::State& state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto frames = static_cast<int32_t>(state.range(1));
    installOptAudioprimitives();
    installOptChannelSplitter();
    LoopOverBuffers<Passes::kBuffered> buffered(channels, frames);
    LoopOverBuffers<Passes::kAccumulated> accumulated(channels, frames);
    LoopOverBuffers<Passes::kAddedInSplit> added(channels, frames);
    PlainChannels plain(channels, frames);
    const int64_t passes = state.range(2);
    // Chosen before the timing, which would otherwise take the choice's time in its first batch.
    chosenPlainBlock();
    const PlainChannels& sums = passes == 2 ? added.plain : passes == 1 ? accumulated.plain : buffered.plain;
    bench::compareSideBySide(
        state, 8,
        [&] {
            if (passes == 2)
                added.runBlock();
            else if (passes == 1)
                accumulated.runBlock();
            else
                buffered.runBlock();
        },
        [&plain] { plain.runBlock(); });
    const auto differs = [](const std::vector<float>& heard, const std::vector<float>& expected) {
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::fabs(heard[i] - expected[i]) > 1e-4f * std::fabs(expected[i]) + 1e-6f)
                return true;
        return false;
    };
    if (differs(sums.mainSum, plain.mainSum) || differs(sums.sendSum, plain.sendSum) ||
        differs(sums.peaks, plain.peaks))
        state.SkipWithError("the loop's sums differ from the plain loop's");
    releaseOptChannelSplitter();
    releaseOptAudioprimitives();
}

BENCHMARK(BM_BufferLoopAgainstPlainLoop)->ArgsProduct({{64, 256}, {32, 64, 256}, {0, 1, 2}});

// The same graph spread over threads (0: every usable processor), with its buffer share.
void BM_ChannelsOverThreads(benchmark::State& state)
{
    bench::runGraphOverThreads<ChannelGraph>(state);
}

BENCHMARK(BM_ChannelsOverThreads)->ArgsProduct({{64, 256, 1024}, {32, 64, 512}, {1, 4, 0}})->UseRealTime();

// The graph with its busses summed in an effect channel's and the output channel's units, as the
// program's mixer runs them, spread over threads.
struct MixerChannelGraph : ChannelGraph
{
    MixerChannelGraph(int32_t channels, int32_t frames, int32_t threads)
        : ChannelGraph(channels, frames, threads, Busses::kChannelUnits)
    {
    }
};

void BM_MixerChannelsOverThreads(benchmark::State& state)
{
    bench::runGraphOverThreads<MixerChannelGraph>(state);
}

BENCHMARK(BM_MixerChannelsOverThreads)->ArgsProduct({{64, 256, 1024}, {32, 64, 512}, {1, 4, 0}})->UseRealTime();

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
