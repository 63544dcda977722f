// VstOpRecorder and VstOpRecorderChild: the ring and its length, block capture with its
// history, reads by engine position and the child's view of its parent.
#include "vstprocessor/vstoprecorder.h"

#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

constexpr double kShortestPreRecord = 4.0;
constexpr double kLongestPreRecord = 60.0;
constexpr int32_t kMaxChildChannels = 64;

FUnknown* createRecorder()
{
    return new VstOpRecorder();
}

FUnknown* createRecorderChild()
{
    return new VstOpRecorderChild();
}

} // namespace

MetaClass VstOpRecorder::metaClass("VstOpRecorder", &createRecorder, nullptr, &VstOpBus::metaClass);
MetaClass VstOpRecorderChild::metaClass("VstOpRecorderChild", &createRecorderChild, nullptr, &VstOpRecorder::metaClass);

VstOpRecorder::VstOpRecorder(const char* name, int32_t busType, bool skipRingLength) : VstOpBus(name, busType)
{
    resetHistory();
    if (!skipRingLength)
        updateRingLength();
}

VstOpRecorder::VstOpRecorder(const VstOpRecorder& other)
    : VstOpBus(other), wantedFrames_(other.wantedFrames_), ringFrames_(other.ringFrames_),
      ringChannels_(other.ringChannels_),
      historyCount_(other.historyCount_.load()),
      capturesStarted_(other.capturesStarted_.load())
{
    for (uint32_t i = 0; i < kHistorySize; ++i)
        history_[i].store(other.history_[i].load());
}

void VstOpRecorder::HistorySlot::store(const HistoryEntry& entry)
{
    writePos.store(entry.writePos, std::memory_order_release);
    enginePosition.store(entry.enginePosition, std::memory_order_release);
    songOffset.store(entry.songOffset, std::memory_order_release);
    offsetRun.store(entry.offsetRun, std::memory_order_release);
    offsetCarried.store(entry.offsetCarried, std::memory_order_release);
    for (int32_t i = 0; i < kEarlierRuns; ++i) {
        earlier[i].offset.store(entry.earlier[i].offset, std::memory_order_release);
        earlier[i].run.store(entry.earlier[i].run, std::memory_order_release);
    }
    firstPosition.store(entry.firstPosition, std::memory_order_release);
}

VstOpRecorder::HistoryEntry VstOpRecorder::HistorySlot::load() const
{
    HistoryEntry entry;
    entry.writePos = writePos.load(std::memory_order_acquire);
    entry.enginePosition = enginePosition.load(std::memory_order_acquire);
    entry.songOffset = songOffset.load(std::memory_order_acquire);
    entry.offsetRun = offsetRun.load(std::memory_order_acquire);
    entry.offsetCarried = offsetCarried.load(std::memory_order_acquire);
    for (int32_t i = 0; i < kEarlierRuns; ++i) {
        entry.earlier[i].offset = earlier[i].offset.load(std::memory_order_acquire);
        entry.earlier[i].run = earlier[i].run.load(std::memory_order_acquire);
    }
    entry.firstPosition = firstPosition.load(std::memory_order_acquire);
    return entry;
}

void VstOpRecorder::resetHistory()
{
    for (HistorySlot& slot : history_)
        slot.store(HistoryEntry());
    historyCount_.store(0);
    capturesStarted_.store(0);
}

VstOpRecorder::HistoryEntry VstOpRecorder::latest(uint32_t* published) const
{
    for (;;) {
        const uint32_t count = historyCount_.load(std::memory_order_acquire);
        const HistoryEntry entry = history_[count % kHistorySize].load();
        // The capture rewrites this slot after publishing count + 3; until then the read is whole.
        if (historyCount_.load(std::memory_order_acquire) - count < kHistorySize - 1) {
            if (published)
                *published = count;
            return entry;
        }
    }
}

void VstOpRecorder::updateRingLength()
{
    VstDeck* deck = VstDeck::getEngineDevice();
    if (!deck)
        return;
    const double seconds = ringSeconds(deck->getPreRecordSeconds());
    wantedFrames_ = static_cast<int32_t>((seconds + 0.5) * sampleRate_) + 2 * blockFrames_;
    resizeRing();
}

double VstOpRecorder::ringSeconds(double preRecordSeconds)
{
    return std::clamp(preRecordSeconds, kShortestPreRecord, kLongestPreRecord);
}

int32_t VstOpRecorder::fittingRingFrames(int32_t channels, int32_t frames)
{
    if (channels <= 0)
        return frames;
    return static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX / (int64_t(channels) * int64_t(sizeof(float)))));
}

void VstOpRecorder::resizeRing()
{
    // A take reads the ring as far back as it holds: a shorter ring keeps less before the start.
    ringFrames_ = fittingRingFrames(ringChannels_, wantedFrames_);
    const int64_t bytes = int64_t(ringChannels_) * ringFrames_ * 4;
    const bool enabled = isEnabled();
    if (bytes == ringBytes_ && enabled == (ring_ != nullptr))
        return;
    ring_.reset();
    ringBytes_ = 0;
    ringRefused_ = false;
    if (enabled && bytes > 0) {
        const size_t size = (static_cast<size_t>(bytes) + 15) & ~size_t(15);
        if (auto* memory = static_cast<float*>(std::aligned_alloc(16, size))) {
            std::memset(memory, 0, size);
            ring_.reset(memory);
            ringBytes_ = static_cast<int32_t>(bytes);
        } else {
            ringRefused_ = true;
        }
    }
    resetHistory();
}

float* VstOpRecorder::getChannelBuffer(int32_t i) const
{
    float* const* outputs = getOutputs(0);
    if (!outputs || i < 0 || i >= getOutputChannels())
        return nullptr;
    // A channel left on the scratch buffer holds what any operator wrote there last.
    return outputs[i] == VstProcessRoot::getScratchBuffer() ? VstProcessRoot::getSilenceBuffer() : outputs[i];
}

void VstOpRecorder::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    VstOpBus::setEnabled(enabled);
    resizeRing();
}

void VstOpRecorder::resume()
{
    VstOpBus::resume();
    updateRingLength();
    if (ring_)
        std::memset(ring_.get(), 0, static_cast<size_t>(ringBytes_));
    resetHistory();
}

bool VstOpRecorder::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    bool result = VstOpBus::setArrangements(input, output);
    ringChannels_ = getOutputChannels();
    resizeRing();
    return result;
}

void VstOpRecorder::start()
{
    VstOpBus::start();
    // A unit resumed after a change while the engine runs on keeps what it captured: only a
    // restart of the root starts the engine position again.
    const int64_t restarts = root_ ? root_->countRestarts() : 0;
    if (root_ && restarts == restartsSeen_)
        return;
    restartsSeen_ = restarts;
    publishNoCapture();
}

void VstOpRecorder::publishNoCapture()
{
    const uint32_t count = historyCount_.load(std::memory_order_relaxed);
    HistoryEntry entry;
    entry.writePos = history_[count % kHistorySize].writePos.load(std::memory_order_relaxed);
    capturesStarted_.store(count + 1, std::memory_order_relaxed);
    history_[(count + 1) % kHistorySize].store(entry);
    historyCount_.store(count + 1, std::memory_order_release);
}

bool VstOpRecorder::process()
{
    if (!VstOpBus::process())
        clearOutputs();
    captureBlock();
    return true;
}

void VstOpRecorder::captureBlock()
{
    if (!ring_ || ringFrames_ <= 0)
        return;
    float* const* outputs = getOutputs(0);
    const int32_t channels = outputs ? std::min(getOutputChannels(), ringChannels_) : 0;
    const uint32_t count = historyCount_.load(std::memory_order_relaxed);
    // Told before the ring is written, so that a reader whose copy saw any of this block's samples
    // also sees that a capture began.
    capturesStarted_.store(count + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const HistorySlot& previous = history_[count % kHistorySize];
    int32_t pos = previous.writePos.load(std::memory_order_relaxed);
    int32_t remaining = blockFrames_;
    int32_t done = 0;
    // A channel left on the scratch buffer is captured as silence (getChannelBuffer). A reader may
    // copy these samples while they are written and throw its copy away afterwards (readChannels),
    // so each goes in as a relaxed atomic store: a plain copy would be a data race.
    while (remaining > 0) {
        const int32_t n = std::min(ringFrames_ - pos, remaining);
        for (int32_t c = 0; c < channels; ++c) {
            float* to = ring_.get() + size_t(c) * size_t(ringFrames_) + size_t(pos);
            const float* from = getChannelBuffer(c) + done;
            for (int32_t k = 0; k < n; ++k)
                std::atomic_ref<float>(to[k]).store(from[k], std::memory_order_relaxed);
        }
        pos += n;
        if (pos >= ringFrames_)
            pos = 0;
        remaining -= n;
        done += n;
    }
    HistoryEntry entry;
    entry.writePos = pos;
    const int64_t blockStart = root_ ? root_->getPosition() : 0;
    entry.enginePosition = blockStart + blockFrames_;
    // The ring before the first block since the reset holds no capture, only the reset's zeros;
    // before a block whose position does not follow the last one's (the engine restarted from 0)
    // it holds blocks that the new positions do not name.
    const int64_t firstPosition = previous.firstPosition.load(std::memory_order_relaxed);
    const bool follows = blockStart == previous.enginePosition.load(std::memory_order_relaxed);
    entry.firstPosition = firstPosition == kNoCapture || !follows ? blockStart : firstPosition;
    // The block's clock, held as the block began: the offset, the run it belongs to and the
    // position are one block's, whatever a locate or a stop on another thread does meanwhile.
    const VstProcessContext::BlockClock clock = root_ ? root_->readClock() : VstProcessContext::BlockClock{};
    const int64_t previousOffset = previous.songOffset.load(std::memory_order_relaxed);
    const int64_t previousRun = previous.offsetRun.load(std::memory_order_relaxed);
    if (root_ && clock.isRunning()) {
        entry.songOffset = blockStart - (clock.projectPosition(false) + getTimeOffsetSamples());
        entry.offsetRun = clock.timer.running ? clock.timer.runCount : -1;
    } else if (follows && previousOffset != kNoCapture) {
        entry.songOffset = previousOffset;
        entry.offsetRun = previousRun;
        entry.offsetCarried = true;
    }
    // The runs before keep their offsets while the positions follow on: a take punched in there
    // finds its frames in the ring at the positions that run gave them. A run ended goes first,
    // the earliest kept goes when there are more.
    if (follows) {
        const bool ended = entry.offsetRun != previousRun && previousOffset != kNoCapture && previousRun >= 0;
        const int32_t shift = ended ? 1 : 0;
        for (int32_t i = shift; i < kEarlierRuns; ++i) {
            entry.earlier[i].offset = previous.earlier[i - shift].offset.load(std::memory_order_relaxed);
            entry.earlier[i].run = previous.earlier[i - shift].run.load(std::memory_order_relaxed);
        }
        if (ended)
            entry.earlier[0] = {previousOffset, previousRun};
    }
    history_[(count + 1) % kHistorySize].store(entry);
    historyCount_.store(count + 1, std::memory_order_release);
}

bool VstOpRecorder::getCapturedRange(int64_t& first, int32_t& count)
{
    const HistoryEntry entry = latest();
    if (entry.firstPosition == kNoCapture) {
        first = entry.enginePosition;
        count = 0;
        return true;
    }
    first = std::max(entry.enginePosition + 2 * blockFrames_ - ringFrames_, entry.firstPosition);
    count = static_cast<int32_t>(entry.enginePosition - first);
    return true;
}

bool VstOpRecorder::getSongOffset(int64_t& offset, int64_t run)
{
    const HistoryEntry entry = latest();
    if (run >= 0 && entry.offsetRun != run) {
        for (const RunOffset& earlier : entry.earlier)
            if (earlier.run == run) {
                offset = earlier.offset;
                return true;
            }
        return false;
    }
    if (entry.songOffset == kNoCapture || (run < 0 && entry.offsetCarried))
        return false;
    offset = entry.songOffset;
    return true;
}

bool VstOpRecorder::read(int64_t engineStart, int32_t frames, float* dst)
{
    return readChannels(engineStart, frames, dst, nullptr, ringChannels_);
}

bool VstOpRecorder::readChannels(int64_t engineStart, int32_t frames, float* dst, const int32_t* map, int32_t count)
{
    if (!ring_ || !dst || frames < 0 || ringFrames_ <= 0)
        return false;
    uint32_t published = 0;
    const HistoryEntry entry = latest(&published);
    // A start at or past the latest captured position would read the previous lap's samples, and
    // so would the frames of a range reaching past it; a start more than a ring's length before
    // it a later lap's, and one before the first capture since the reset the zeros the reset left.
    if (entry.firstPosition == kNoCapture || engineStart >= entry.enginePosition ||
        engineStart + frames > entry.enginePosition || engineStart < entry.enginePosition - ringFrames_ ||
        engineStart < entry.firstPosition)
        return false;
    int64_t p = entry.writePos + engineStart - entry.enginePosition;
    if (p < 0)
        p += ringFrames_;
    if (p < 0 || p >= ringFrames_)
        return false;
    const int32_t n = std::min(getOutputChannels(), count);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = map ? map[i] : i;
        // A speaker the ring does not hold gets silence rather than another channel's area.
        float* area = c >= 0 && c < ringChannels_ ? ring_.get() + size_t(c) * size_t(ringFrames_) : nullptr;
        int64_t at = p;
        for (int32_t k = 0; k < frames; ++k) {
            dst[size_t(k) * size_t(n) + size_t(i)] =
                area ? std::atomic_ref<float>(area[at]).load(std::memory_order_relaxed) : 0.0f;
            if (++at == ringFrames_)
                at = 0;
        }
    }
    // A capture begun since the entry was published, even one not yet published, may have come
    // round onto the range: each overwrites the ring's oldest frames, up to a block past the
    // latest position less a ring's length, and a range reaching below that may hold a later
    // lap's samples. The fence keeps the copy's loads before the second look.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (capturesStarted_.load(std::memory_order_relaxed) == published)
        return true;
    const int64_t latestAfter = latest().enginePosition;
    return engineStart >= latestAfter + int64_t(blockFrames_) - ringFrames_;
}

VstOpBus* VstOpRecorder::createChildBus(const char* name, ASpeakerArrangement* speakers)
{
    auto* child = new VstOpRecorderChild(name, kVstBusRecorder);
    ASpeakerArrangement empty;
    ASpeakerArrangement common;
    ASpeakerArrangement* own = getOutputArrangement(0);
    (speakers ? *speakers : empty).intersect(own ? *own : empty, common);
    child->setArrangements(&common, &common);
    appendChildBus(child);
    child->release();
    return child;
}

// ---------------------------------------------------------------------------------------------
// Recorder child

VstOpRecorder* VstOpRecorderChild::parentRecorder() const
{
    return parent_ && parent_->isTypeOf("VstOpRecorder") ? static_cast<VstOpRecorder*>(parent_) : nullptr;
}

bool VstOpRecorderChild::getCapturedRange(int64_t& first, int32_t& count)
{
    VstOpRecorder* parent = parentRecorder();
    return parent && parent->getCapturedRange(first, count);
}

bool VstOpRecorderChild::lacksRingMemory() const
{
    const VstOpRecorder* parent = parentRecorder();
    return parent && parent->lacksRingMemory();
}

bool VstOpRecorderChild::getSongOffset(int64_t& offset, int64_t run)
{
    VstOpRecorder* parent = parentRecorder();
    return parent && parent->getSongOffset(offset, run);
}

bool VstOpRecorderChild::read(int64_t engineStart, int32_t frames, float* dst)
{
    VstOpRecorder* parent = parentRecorder();
    ASpeakerArrangement* own = getOutputArrangement(0);
    ASpeakerArrangement* theirs = parent ? parent->getOutputArrangement(0) : nullptr;
    if (!parent || !own || !theirs)
        return false;
    int32_t map[kMaxChildChannels];
    int32_t count = 0;
    for (int32_t i = 0; i < own->countSpeakers() && count < kMaxChildChannels; ++i)
        map[count++] = theirs->indexOfSpeaker(own->getSpeakerType(i));
    std::sort(map, map + count);
    return parent->readChannels(engineStart, frames, dst, map, count);
}

bool VstOpRecorderChild::prepareBuffers(ABufferPool* pool)
{
    VstOpRecorder* parent = parentRecorder();
    ASpeakerArrangement* own = getOutputArrangement(0);
    ASpeakerArrangement* theirs = parent ? parent->getOutputArrangement(0) : nullptr;
    float* const* buffers = parent ? parent->getOutputs(0) : nullptr;
    const uint8_t* active = parent ? parent->getOutputActivity(0) : nullptr;
    if (!own || !theirs || !buffers || !active)
        return true;
    for (int32_t i = 0; i < own->countSpeakers(); ++i) {
        int32_t p = theirs->indexOfSpeaker(own->getSpeakerType(i));
        if (p >= 0)
            setOutputBinding(0, i, buffers[p], active[p]);
    }
    return true;
}

} // namespace vorn
