// VstProcessContext: filling the per-block context from the transport, shifted copies for
// plug-ins, and mapping through the ring of playback-slice lists.
#include "vstprocessor/vstprocesscontext.h"

#include "vstprocessor/vstprocesstimer.h"

#include "tempobeat/itempotrack.h"
#include "tempobeat/ttempomap.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"
#include "transport/ttime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>

namespace vorn {

namespace {

using Context = Vst::ProcessContext;

// Ticks between two MIDI clocks: 24 clocks per quarter note.
constexpr double kTicksPerClock = kTicksPerQuarter / 24.0;
// A position computed through the tempo map lands a hair beside the clock it stands on.
constexpr double kClockTolerance = 1e-6;

// The tempo for one block: the map its slices were cut under or, without slices of the present
// tracks, the project tempo track's map in force (the one the clock has anchored the position
// to), held by the caller for the whole block so that an edit on the GUI thread meanwhile
// reaches a later block whole; else the transport's tempo track itself, which nothing changes
// while it is shared.
class BlockTempo
{
public:
    BlockTempo(const TTempoMap* map, ITempoTrack& track) : map_(map), track_(track) {}
    double secondsToTicks(double seconds) const
    {
        return map_ ? map_->secondsToTicks(seconds) : track_.secondsToTicks(seconds);
    }
    double ticksToSeconds(double ticks) const { return map_ ? map_->ticksToSeconds(ticks) : track_.ticksToSeconds(ticks); }
    float getTempoAt(double ticks) const { return map_ ? map_->getTempoAt(ticks) : track_.getTempoAt(ticks); }

private:
    const TTempoMap* map_;
    ITempoTrack& track_;
};

// The sample nearest to the seconds: a whole count of samples in seconds lands a rounding either
// side of it, which a truncation would take one sample early.
int64_t nearestSample(double seconds, double sampleRate)
{
    return static_cast<int64_t>(std::floor(seconds * sampleRate + 0.5));
}

// A block's start this share of a sample before a slice's end lies on it: a pass's end summed in
// seconds lands a rounding either side of the engine's sample there.
constexpr double kOnSliceEnd = 1e-4;

// The offset of the slice the position maps through; 0 when no slice holds it. A position where
// one slice ends and the next begins (a cycle's end) maps through the first, but a block's start
// there (within onEnd seconds) plays the next slice and maps through that one.
double offsetThroughSlices(const TProjectSlices& slices, double seconds, bool blockStart, double onEnd)
{
    // The slice is found for the start moved onto the end, the position mapped as it is.
    const double at = blockStart ? seconds + onEnd : seconds;
    const TProjectSlice* ending = nullptr;
    for (int32_t i = 0; i < slices.total(); ++i) {
        const TProjectSlice& slice = slices[i];
        if (at < slice.start + slice.offset || at > slice.end + slice.offset)
            continue;
        if (!blockStart || at < slice.end + slice.offset)
            return slice.offset;
        if (!ending)
            ending = &slice;
    }
    return ending ? ending->offset : 0.0;
}

} // namespace

void VstProcessContext::holdBlockClock(const BlockClock& clock)
{
    const uint32_t writes = clockWrites_.load();
    clockWrites_.store(writes + 1);
    clockRunning_.store(clock.timer.running);
    clockOffline_.store(clock.offline);
    clockSamplePosition_.store(clock.timer.samplePosition);
    clockStartPosition_.store(clock.timer.startPosition);
    clockRunCount_.store(clock.timer.runCount);
    clockOfflinePosition_.store(clock.offlinePosition);
    clockWrites_.store(writes + 2);
}

VstProcessContext::BlockClock VstProcessContext::getBlockClock() const
{
    for (;;) {
        const uint32_t writes = clockWrites_.load();
        BlockClock clock;
        clock.timer.running = clockRunning_.load();
        clock.offline = clockOffline_.load();
        clock.timer.samplePosition = clockSamplePosition_.load();
        clock.timer.startPosition = clockStartPosition_.load();
        clock.timer.runCount = clockRunCount_.load();
        clock.offlinePosition = clockOfflinePosition_.load();
        if ((writes & 1) == 0 && clockWrites_.load() == writes)
            return clock;
    }
}

bool VstProcessContext::update(double sampleRate, double sampleRateInverse, bool playing, int64_t systemTimeNs,
                               int64_t projectSamples)
{
    TGTransport* transport = TGTransport::instance();
    ITempoTrack* tempoTrack = transport ? transport->getTempoTrack() : nullptr;
    if (!tempoTrack)
        return false;
    context_.sampleRate = sampleRate;
    sampleRateInverse_ = sampleRateInverse;
    const bool offline = transport->state == kTransportOffline;

    uint32_t state = offline || playing ? Context::kPlaying : 0;
    if (transport->isCycleActive())
        state |= Context::kCycleActive;
    if (transport->isRecording())
        state |= Context::kRecording;
    state |= Context::kSystemTimeValid;

    context_.systemTime = systemTimeNs;
    context_.projectTimeSamples = projectSamples;
    // Counted in before the slice list loads: the map the list carries stays while this holds.
    const TTempoMapSlot* maps = transport->getPublishedTempoMap();
    std::optional<TTempoMapSlot::Reader> inForce;
    if (maps)
        inForce.emplace(*maps, TTempoMapSlot::kInForce);
    const TTempoMap* map = inForce ? inForce->get() : nullptr;
    double seconds = double(projectSamples) * sampleRateInverse;
    // Offline the renderer's position is the project position already.
    if (!offline) {
        mapping_.store(true, std::memory_order_seq_cst);
        const int32_t index = sliceIndex_.load(std::memory_order_seq_cst);
        const double offset = offsetThrough(index, seconds, true, kOnSliceEnd * sampleRateInverse);
        if (index >= 0 && lists_[index].map && lists_[index].tracksChange == TGTransport::getTracksChange())
            map = lists_[index].map;
        mapping_.store(false, std::memory_order_release);
        if (offset != 0.0) {
            // The pass's offset rounded once, not each block's position: every block of a pass
            // moves by the same whole count of samples, also where the offset ends in half a
            // sample and the positions' own roundings would fall either way.
            context_.projectTimeSamples = projectSamples + nearestSample(-offset, sampleRate);
            seconds -= offset;
        }
    }
    const BlockTempo tempo(map, *tempoTrack);
    const double ticks = tempo.secondsToTicks(seconds);
    context_.projectTimeMusic = ticks / kTicksPerQuarter;
    context_.tempo = tempo.getTempoAt(ticks);

    const TPublishedPair::Pair locators = transport->getLocatorSeconds();
    const double left = locators.first;
    const double right = locators.second;
    context_.cycleStartMusic = tempo.secondsToTicks(left) / kTicksPerQuarter;
    context_.cycleEndMusic = tempo.secondsToTicks(right) / kTicksPerQuarter;
    state |= Context::kProjectTimeMusicValid | Context::kTempoValid | Context::kCycleValid;
    cycleSeconds_ = right - left;

    BarInfo bar;
    if (ISignatureTrack* signature = transport->getSignatureTrack(); signature && signature->barInfo(ticks, bar)) {
        context_.timeSigNumerator = bar.numerator;
        context_.timeSigDenominator = bar.denominator;
        context_.barPositionMusic = double(bar.barStart) / kTicksPerQuarter;
        state |= Context::kBarPositionValid | Context::kTimeSigValid;
    }

    const int32_t kind = transport->getFrameRateKind();
    const double frameRate = transport->getFrameRate();
    context_.frameRate.framesPerSecond = static_cast<uint32_t>(frameRate + 0.5);
    context_.frameRate.flags = (isDropFrameKind(kind) ? Vst::FrameRate::kDropRate : 0)
                               | (isPulldownKind(kind) ? Vst::FrameRate::kPullDownRate : 0);
    const double offsetSubframes = TransportDevice::getPublishedTimecodeStartSeconds() * frameRate * 80.0;
    // The offset counts subframes in 32 bits, a little over twelve days at 25 fps: a start
    // further out, as a project file may hold, gives the nearest offset it can count.
    const double nudged = offsetSubframes + (offsetSubframes < 0.0 ? -1e-4 : 1e-4);
    context_.smpteOffsetSubframes =
        std::isnan(nudged) ? 0
                           : static_cast<int32_t>(std::clamp(nudged, double(INT32_MIN), double(INT32_MAX)));
    state |= Context::kSmpteValid;

    // The clock at or before the block start: below zero the clocks count down from 0.
    const double clock = std::floor(ticks / kTicksPerClock + kClockTolerance) * kTicksPerClock;
    const double clockSamples = tempo.ticksToSeconds(clock) * sampleRate;
    context_.samplesToNextClock =
        std::min(0, static_cast<int32_t>(clockSamples - double(context_.projectTimeSamples)));
    state |= Context::kClockValid;

    context_.state = state;
    return true;
}

bool VstProcessContext::copyShifted(Vst::ProcessContext& out, double offsetSeconds) const
{
    out = context_;
    if ((context_.state & Context::kPlaying) == 0 || offsetSeconds == 0.0)
        return true;
    double x = offsetSeconds;
    const double quartersPerSecond = context_.tempo / 60.0;
    double music = x * quartersPerSecond + context_.projectTimeMusic;
    // The right locator's sample plays the loop start: a shift onto it, within half a sample as
    // the seconds and quarters round, lands there.
    const double halfSample = 0.5 * sampleRateInverse_ * quartersPerSecond;
    if ((context_.state & Context::kCycleActive) != 0 && music > context_.cycleEndMusic - halfSample
        && context_.projectTimeMusic >= context_.cycleStartMusic && context_.projectTimeMusic < context_.cycleEndMusic) {
        // Only a cycle whose end the clock, as the block began, has not started beyond loops the
        // shifted position.
        const double startMusic =
            double(clockStartPosition_.load()) * sampleRateInverse_ * quartersPerSecond;
        if (context_.cycleEndMusic > startMusic) {
            music -= context_.cycleEndMusic - context_.cycleStartMusic;
            x -= cycleSeconds_;
        }
    }
    out.projectTimeSamples += nearestSample(x, context_.sampleRate);
    out.projectTimeMusic = music;
    if (context_.timeSigDenominator > 0) {
        const double bar = double(context_.timeSigNumerator) * 4.0 / double(context_.timeSigDenominator);
        if (music < context_.barPositionMusic)
            out.barPositionMusic = context_.barPositionMusic - bar;
        else if (music > context_.barPositionMusic + bar)
            out.barPositionMusic = context_.barPositionMusic + bar;
    }
    return true;
}

double VstProcessContext::offsetThrough(int32_t index, double seconds, bool blockStart, double onEnd)
{
    return index >= 0 ? offsetThroughSlices(lists_[index].slices, seconds, blockStart, onEnd) : 0.0;
}

double VstProcessContext::mapTime(double seconds)
{
    mapping_.store(true, std::memory_order_seq_cst);
    const double offset = offsetThrough(sliceIndex_.load(std::memory_order_seq_cst), seconds, false, 0.0);
    mapping_.store(false, std::memory_order_release);
    return seconds - offset;
}

bool VstProcessContext::isDiscontinuous(double from, double to)
{
    const double mappedLength = mapTime(to) - mapTime(from);
    return std::fabs(mappedLength - (to - from)) >= 1e-4;
}

void VstProcessContext::refreshSlices(double playSeconds)
{
    // A refill left out marks the lists stale until a later one has run from its start.
    if (mapping_.load(std::memory_order_seq_cst)) {
        missedRefills_.fetch_add(1, std::memory_order_seq_cst);
        return;
    }
    // Under the transport's task lock no tick re-anchors the position to another tempo map and
    // the tracks stay. Only tried: the tick's tasks take locks that a caller may hold.
    TGTransport* transport = TGTransport::instance();
    if (transport && !transport->tryLock()) {
        missedRefills_.fetch_add(1, std::memory_order_seq_cst);
        return;
    }
    struct Unlock
    {
        TGTransport* transport;
        ~Unlock()
        {
            if (transport)
                transport->unlock();
        }
    } unlock{transport};
    FScopedLock guard(refreshLock_);
    const uint32_t missed = missedRefills_.load(std::memory_order_seq_cst);
    const TTempoMapSlot* maps = transport ? transport->getPublishedTempoMap() : nullptr;
    std::optional<TTempoMapSlot::Reader> anchored;
    if (maps)
        anchored.emplace(*maps, TTempoMapSlot::kInForce);
    const TTempoMap* map = anchored ? anchored->get() : nullptr;
    const uint64_t generation = map ? map->getGeneration() : 0;
    const uint64_t tracksChange = TGTransport::getTracksChange();
    TEternalToProjectTransformer* mapping = TEternalToProjectTransformer::instance();
    const int32_t version = mapping ? mapping->getChangeCount() : -1;
    const int32_t current = sliceIndex_.load(std::memory_order_seq_cst);
    if (current >= 0 && version == sliceVersion_ && lists_[current].generation == generation
        && lists_[current].tracksChange == tracksChange && std::fabs(sliceTime_ - playSeconds) <= kRefreshDistance) {
        servedRefills_.store(missed, std::memory_order_seq_cst);
        return;
    }
    const int32_t next = current == kSliceLists - 1 ? 0 : current + 1;
    SliceList& list = lists_[next];
    list.slices.removeAll();
    if (mapping)
        mapping->getProjectSlices(std::max(playSeconds - kSliceReach, 0.0), playSeconds + kSliceReach,
                                  TTimeDomain::secondsDomain(), list.slices);
    list.map = map;
    list.generation = generation;
    list.tracksChange = tracksChange;
    sliceVersion_ = version;
    sliceTime_ = playSeconds;
    // Published while the map is held, kept after: a block that loads this list finds its map.
    sliceIndex_.store(next, std::memory_order_seq_cst);
    if (anchored)
        maps->keep(*anchored);
    servedRefills_.store(missed, std::memory_order_seq_cst);
}

bool VstProcessContext::waitForSlices(int32_t timeoutMs) const
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(std::max(timeoutMs, 0));
    const uint32_t missed = missedRefills_.load(std::memory_order_seq_cst);
    const auto served = [&] {
        return static_cast<int32_t>(servedRefills_.load(std::memory_order_seq_cst) - missed) >= 0;
    };
    while (!hasSlices() || !served()) {
        if (steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

bool VstProcessContext::refreshAndWait(double playSeconds, int32_t timeoutMs)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        refreshSlices(playSeconds);
        if (waitForSlices(0))
            return true;
        if (steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
}

const TProjectSlices* VstProcessContext::getCurrentSlices() const
{
    const int32_t index = sliceIndex_.load(std::memory_order_acquire);
    return index >= 0 ? &lists_[index].slices : nullptr;
}

} // namespace vorn
