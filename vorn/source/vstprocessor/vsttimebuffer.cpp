// VSTTimeBuffer: filling the ring from the source, publishing ranges and the lock-free read.
#include "vstprocessor/vsttimebuffer.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/memorypool.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// Keeps one contiguous range of sample frames in a ring that loading threads fill from the source
// while the real-time thread copies out of it without a lock. request and prefill choose where the
// new frames go, fill first publishes what the write leaves of the held range and then reads the
// source, and finishFill publishes the outcome. read copies between two looks at the overwrite
// count and discards a copy that a fill overtook. Positions and ring indexes are tied together
// only by the published entry, so frames must be in the ring before the entry naming them is
// published.
constexpr int32_t kSourceFailure = static_cast<int32_t>(0x80000000u);

} // namespace

VSTTimeBuffer::VSTTimeBuffer(IVSTTimeBufferSource* source) : source_(source) {}

VSTTimeBuffer::~VSTTimeBuffer()
{
    resize(0, 0);
}

bool VSTTimeBuffer::resize(int32_t channels, int32_t frames)
{
    FScopedLock guard(lock_);
    if (channels < 0)
        channels = channelCount_;
    if (frames < 0)
        frames = capacity_;
    if (channels > kMaxChannels)
        return false;
    // An unchanged size keeps the frames and the published range. After a failed allocation
    // channelCount_ is 0, so asking again for the same channels gets past this test and tries
    // anew.
    if (channels == channelCount_ && frames == capacity_)
        return true;
    // The range is emptied before the block goes, so no entry names frames of freed memory.
    publishLocked(VSTTimeBufferEntry());
    freeAligned(block_);
    block_ = nullptr;
    std::fill(std::begin(channels_), std::end(channels_), nullptr);
    capacity_ = frames;
    channelCount_ = channels;
    if (channels > 0 && frames > 0) {
        // Each channel's guards sit between its ring and the next channel: 2 channels of 1024
        // frames have a stride of 1028 floats and take 8224 bytes.
        const size_t stride = static_cast<size_t>(frames) + kGuardFrames;
        const size_t bytes = static_cast<size_t>(channels) * stride * sizeof(float);
        block_ = static_cast<float*>(allocAligned(bytes, 16));
        if (block_) {
            std::memset(block_, 0, bytes);
            for (int32_t i = 0; i < channels; ++i)
                channels_[i] = block_ + static_cast<size_t>(i) * stride;
        } else {
            // With no channels, request, prefill and read all refuse, although the capacity keeps
            // the requested value.
            channelCount_ = 0;
        }
    }
    publishLocked(VSTTimeBufferEntry());
    lastReadIndex_.store(0, std::memory_order_relaxed);
    return true;
}

void VSTTimeBuffer::invalidate()
{
    publish(VSTTimeBufferEntry());
}

void VSTTimeBuffer::getRange(int64_t& start, int64_t& end) const
{
    // Both ends come from one copy of the entry; fetching them separately could pair the start of
    // one publication with the end of another.
    const VSTTimeBufferEntry entry = currentEntry();
    start = entry.start;
    end = entry.end;
}

bool VSTTimeBuffer::contains(int64_t start, int64_t end) const
{
    const VSTTimeBufferEntry entry = currentEntry();
    return start >= entry.start && end <= entry.end;
}

void VSTTimeBuffer::publish(const VSTTimeBufferEntry& entry)
{
    FScopedLock guard(lock_);
    publishLocked(entry);
}

bool VSTTimeBuffer::request(int64_t start, int64_t end)
{
    FScopedLock guard(lock_);
    if (!block_ || channelCount_ == 0 || end < start || end - start > capacity_)
        return false;
    // Stays current for the whole call, since publications happen under the lock held here.
    const VSTTimeBufferEntry held = currentEntry();
    const int64_t s = held.start;
    const int64_t e = held.end;
    // The new range joins the held one at one end. A range reaching past both ends is read
    // whole, so that the buffer holds all of it.
    const bool joins = !held.isEmpty() && e >= start && end >= s && (start < s || start == e) && (e < end || end == s) &&
                       !(start < s && end > e);
    VSTTimeBufferEntry next;
    int32_t ringIndex = 0;
    int32_t frames = 0;
    int64_t position = start;
    // Taken when the new range ends exactly where the held one starts. With capacity 100 and [100,
    // 160) at indexes 20 to 80, a request for [40, 100) writes 60 frames from wrap(-40) = 60. The
    // union would be 120 long, so its far end is cut: [40, 140), with both indexes at 60.
    if (joins && start < s) {
        ringIndex = wrap(start + held.startIndex - s);
        frames = static_cast<int32_t>(s - start);
        next = {start, e, ringIndex, held.endIndex};
        if (e - start > capacity_) {
            next.end = start + capacity_;
            next.endIndex = ringIndex;
        }
    } else if (joins) {
        // Taken when the new range starts exactly at the held end. With capacity 100 and [100,
        // 160) at indexes 20 to 80, a request for [160, 210) writes 50 frames from index 80 and
        // ends at index 30. 110 positions do not fit, so the oldest 10 go: [110, 210) starts at
        // index 30.
        ringIndex = held.endIndex;
        frames = static_cast<int32_t>(end - e);
        position = e;
        const int32_t endIndex = wrap(static_cast<int64_t>(held.endIndex) + frames);
        next = {s, end, held.startIndex, endIndex};
        if (end - s > capacity_) {
            next.start = end - capacity_;
            next.startIndex = endIndex;
        }
    } else {
        // A range that overlaps the held one or lies within it also comes here and is read whole.
        // A full-ring request leaves endIndex equal to the capacity, not wrapped to 0; fill copes
        // with that as a start index.
        frames = static_cast<int32_t>(end - start);
        next = {start, end, 0, frames};
    }
    int32_t written = 0;
    const int32_t result = fill(held, position, ringIndex, frames, written);
    return finishFill(result, held, ringIndex, written, next);
}

bool VSTTimeBuffer::prefill(int64_t start, int64_t end, bool fromEnd)
{
    FScopedLock guard(lock_);
    if (!block_ || channelCount_ == 0 || end < start || end - start > capacity_)
        return false;
    const int32_t half = capacity_ / 2;
    // Half a ring at most, so that the write ends no later than the last read index and leaves the
    // half ring from there on untouched.
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(end - start, half));
    // With a capacity of 100, [0, 80) becomes [30, 80).
    if (fromEnd)
        start = end - length;
    // With capacity 100 and a last read index of 30, the write starts at wrap(-20) = 80 and runs
    // through the ring's end up to index 30.
    const int32_t ringIndex = wrap(static_cast<int64_t>(lastReadIndex_.load(std::memory_order_relaxed)) - half);
    const VSTTimeBufferEntry held = currentEntry();
    int32_t written = 0;
    const int32_t result = fill(held, start, ringIndex, length, written);
    // On success the loaded part alone is published; what was held before is no longer readable,
    // even where its frames are still in the ring.
    return finishFill(result, held, ringIndex, written,
                      {start, start + length, ringIndex, wrap(static_cast<int64_t>(ringIndex) + length)});
}

bool VSTTimeBuffer::read(int64_t start, int64_t end, float** buffers)
{
    const int64_t frames = end - start;
    if (frames <= 0 || frames > capacity_ || !block_ || channelCount_ == 0 || !buffers)
        return false;
    const int32_t count = static_cast<int32_t>(frames);
    // A fill that overwrites frames publishes the shrunk range first and then counts the
    // overwrite, so a copy that saw the count unchanged before and after copied one range only.
    // One body, without calls of its own but the copies: the block's fixed cost is small.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        // Must be loaded before the entry: an overwrite falling between the two loads would
        // otherwise already be in the count and go unnoticed.
        const uint32_t before = overwrites_.load(std::memory_order_acquire);
        const VSTTimeBufferEntry held = currentEntry();
        if (held.isEmpty() || start < held.start || end > held.end || start >= held.end)
            return false;
        // A published entry is no longer than the ring and its index lies inside it, so one
        // subtraction wraps the start: no division on the real-time path. An index still outside
        // the ring (an entry of another capacity) is refused rather than copied from.
        int64_t index = held.startIndex + (start - held.start);
        if (index >= capacity_)
            index -= capacity_;
        if (index >= capacity_)
            return false;
        const auto ringIndex = static_cast<int32_t>(index);
        lastReadIndex_.store(ringIndex, std::memory_order_relaxed);
        // The copy splits at the ring's end: 30 frames from index 90 of 100 are 10 from there and
        // 20 from index 0.
        const int32_t first = std::min(count, capacity_ - ringIndex);
        for (int32_t k = 0; k < channelCount_; ++k) {
            // A null buffer skips that channel; the others are still copied.
            if (!buffers[k])
                continue;
            gOptAudioprimitives->copy(first, channels_[k] + ringIndex, buffers[k]);
            if (first < count)
                gOptAudioprimitives->copy(count - first, channels_[k], buffers[k] + first);
        }
        // Keeps the copies above ahead of the second load of the count, and pairs with the release
        // fence in fill.
        std::atomic_thread_fence(std::memory_order_acquire);
        // A range that was merely extended meanwhile leaves the count alone, so it does not cost a
        // retry.
        if (overwrites_.load(std::memory_order_relaxed) == before)
            return true;
    }
    // Giving up after two attempts bounds the time the real-time thread can spend here.
    return false;
}

bool VSTTimeBuffer::isRangeReady(int64_t start, int64_t end, bool backwards) const
{
    return source_ ? source_->isRangeReady(start, end, backwards) : false;
}

int64_t VSTTimeBuffer::getSourceDelay() const
{
    return source_ ? source_->getDelay() : 0;
}

// Reaches the source without taking the buffer's lock, unlike the reads of a fill, which run under
// it.
bool VSTTimeBuffer::refreshFromSource(int64_t from, int64_t to, bool fromEnd)
{
    return source_ ? source_->refresh(from, to, fromEnd) : false;
}

// The pointer leads into the block, so it is valid until resize replaces or frees that block.
const float* VSTTimeBuffer::getChannel(int32_t channel) const
{
    return channel >= 0 && channel < channelCount_ ? channels_[channel] : nullptr;
}

// The caller must hold the lock, as the version scheme allows for one writer at a time. The slot
// after the current one is rewritten, so readers of the current entry are undisturbed until the
// history has gone round.
void VSTTimeBuffer::publishLocked(const VSTTimeBufferEntry& entry)
{
    const int32_t next = (current_.load(std::memory_order_relaxed) + 1) % kHistorySize;
    HistoryEntry& slot = history_[next];
    const uint32_t version = slot.version.load(std::memory_order_relaxed);
    slot.version.store(version + 1, std::memory_order_relaxed);
    // Keeps the odd version ahead of the fields: a reader that sees a new field then also finds
    // the version changed.
    std::atomic_thread_fence(std::memory_order_release);
    slot.start.store(entry.start, std::memory_order_relaxed);
    slot.end.store(entry.end, std::memory_order_relaxed);
    slot.startIndex.store(entry.startIndex, std::memory_order_relaxed);
    slot.endIndex.store(entry.endIndex, std::memory_order_relaxed);
    slot.version.store(version + 2, std::memory_order_release);
    // Switched last, so readers are directed to the slot once it is complete.
    current_.store(next, std::memory_order_release);
}

int32_t VSTTimeBuffer::wrap(int64_t index) const
{
    // Without a ring the modulo below would divide by zero.
    if (capacity_ <= 0)
        return 0;
    int64_t wrapped = index % capacity_;
    // The remainder takes the sign of the index: -20 in a ring of 100 leaves -20, which becomes
    // 80.
    if (wrapped < 0)
        wrapped += capacity_;
    return static_cast<int32_t>(wrapped);
}

VSTTimeBufferEntry VSTTimeBuffer::survivorOf(const VSTTimeBufferEntry& entry, int32_t ringIndex, int32_t frames) const
{
    if (entry.isEmpty() || frames <= 0)
        return entry;
    if (frames >= capacity_)
        return VSTTimeBufferEntry();
    // Offsets from the entry's start index: the entry holds [0, length), the fill writes
    // [offset, offset + frames) around the ring.
    const int64_t length = entry.end - entry.start;
    const int64_t offset = wrap(static_cast<int64_t>(ringIndex) - entry.startIndex);
    // The number of frames the write lays down again from the entry's start index after going
    // round. With capacity 100, an entry of 60 frames and a write of 50 at offset 60, it is 10, so
    // offsets 10 to 60 survive.
    const int64_t wrapsTo = offset + frames > capacity_ ? offset + frames - capacity_ : 0;
    int64_t from = 0;
    int64_t to = 0;
    if (offset >= length) {
        from = std::min(wrapsTo, length);
        to = length;
    } else {
        // The write begins inside the entry and may leave a piece on either side. An entry
        // describes one contiguous range, so the longer piece is kept, the earlier one on a tie: a
        // write of 20 at offset 10 of 60 leaves 10 before and 30 after, and offsets 30 to 60 stay.
        const int64_t before = std::max<int64_t>(offset - wrapsTo, 0);
        const int64_t after = std::max<int64_t>(length - (offset + frames), 0);
        if (before >= after) {
            from = wrapsTo;
            to = offset;
        } else {
            from = offset + frames;
            to = length;
        }
    }
    if (from >= to)
        return VSTTimeBufferEntry();
    return {entry.start + from, entry.start + to, wrap(entry.startIndex + from), wrap(entry.startIndex + to)};
}

int32_t VSTTimeBuffer::fill(const VSTTimeBufferEntry& held, int64_t position, int32_t ringIndex, int32_t frames,
                            int32_t& written)
{
    written = 0;
    const VSTTimeBufferEntry survivor = survivorOf(held, ringIndex, frames);
    // A write into ring frames outside the held range loses nothing, so it neither publishes nor
    // counts and readers go on undisturbed.
    if (survivor.start != held.start || survivor.end != held.end) {
        publishLocked(survivor);
        overwrites_.fetch_add(1, std::memory_order_acq_rel);
        // The count is visible before any frame of the fill is.
        std::atomic_thread_fence(std::memory_order_release);
    }
    if (ringIndex + static_cast<int64_t>(frames) > capacity_) {
        const int32_t before = capacity_ - ringIndex;
        // 0 when the start index equals the capacity; the whole write then goes to the ring's
        // start.
        if (before > 0) {
            const int32_t result = readInto(position, ringIndex, before);
            if (result < 0)
                return result;
            // Recorded before the second part is tried. If that part is not ready, finishFill
            // takes just these frames off the held range.
            written = before;
        }
        position += before;
        frames -= before;
        ringIndex = 0;
        copyLastFrameToGuards();
    }
    const int32_t result = readInto(position, ringIndex, frames);
    // A fill that ends on the ring's last frame refreshes the guard samples too.
    if (result >= 0 && frames > 0 && ringIndex + frames == capacity_)
        copyLastFrameToGuards();
    if (result >= 0)
        written += frames;
    return result;
}

void VSTTimeBuffer::copyLastFrameToGuards()
{
    for (int32_t k = 0; k < channelCount_; ++k)
        std::fill(channels_[k] + capacity_, channels_[k] + capacity_ + kGuardFrames, channels_[k][capacity_ - 1]);
}

int32_t VSTTimeBuffer::readInto(int64_t position, int32_t ringIndex, int32_t frames)
{
    // An empty read succeeds without asking the source.
    if (frames <= 0)
        return 0;
    // Differs from kNotReady, so finishFill empties the buffer.
    if (!source_)
        return kSourceFailure;
    // Large enough for the loop below, since resize refuses more than kMaxChannels channels.
    float* at[kMaxChannels];
    for (int32_t k = 0; k < channelCount_; ++k)
        at[k] = channels_[k] + ringIndex;
    return source_->read(position, frames, channelCount_, at);
}

bool VSTTimeBuffer::finishFill(int32_t result, const VSTTimeBufferEntry& held, int32_t ringIndex, int32_t written,
                               const VSTTimeBufferEntry& entry)
{
    // Any non-negative result counts as full delivery; its value is not compared with the frames
    // asked for.
    if (result >= 0) {
        publishLocked(entry);
        return true;
    }
    // Data not there yet keeps what the source did not overwrite.
    publishLocked(result == IVSTTimeBufferSource::kNotReady ? survivorOf(held, ringIndex, written)
                                                            : VSTTimeBufferEntry());
    return false;
}

} // namespace vorn
