// VSTTimeBuffer, the ring of sample frames between the loading threads and the real-time thread,
// with the history of held ranges that lets the real-time side read without a lock.
#pragma once

#include "base/flock.h"

#include <atomic>
#include <cstdint>

namespace vorn {

// The sample source of a time buffer: the channel's audio reader. Called by the buffer's
// filling operations, under the buffer's lock, on the loading threads.
class IVSTTimeBufferSource
{
public:
    // The data is not there yet: the buffer keeps what it held.
    static constexpr int32_t kNotReady = static_cast<int32_t>(0x80000002u);

    // Reads frames from position into one buffer per channel; negative on failure.
    virtual int32_t read(int64_t position, int32_t frames, int32_t channelCount, float** buffers) = 0;
    virtual bool isRangeReady(int64_t start, int64_t end, bool backwards) = 0;
    // The source's delay in samples.
    virtual int64_t getDelay() = 0;
    // Lets the source load the buffer again when what it holds no longer fits the positions
    // (the playback slices changed); true when it did. Loading threads; the base does nothing.
    virtual bool refresh(int64_t from, int64_t to, bool fromEnd) { return false; }

protected:
    ~IVSTTimeBufferSource() = default;
};

// A range of positions [start, end) and the ring indexes at which they lie; start equal to end
// holds nothing.
struct VSTTimeBufferEntry
{
    int64_t start = 0;
    int64_t end = 0;
    int32_t startIndex = 0;
    int32_t endIndex = 0;

    bool isEmpty() const { return start == end; }
};

// One ring of capacity frames per channel (at most kMaxChannels), each followed by 4 guard
// samples that repeat the ring's last frame for interpolating readers.
// request, prefill, resize, publish and invalidate take the buffer's lock: loading threads and
// the GUI thread. read, getRange and contains take no lock and never allocate: the real-time
// thread. A range is changed only by publishing a new history entry, so a reader sees a whole one.
// Before a fill overwrites frames of the range held, the buffer publishes what stays of that range
// and counts an overwrite; a read that an overwrite overtook while it copied tries once more and
// otherwise answers false, so a copied block never mixes two ranges. The block itself is freed by
// resize, which owners call only while the engine is suspended.
class VSTTimeBuffer
{
public:
    static constexpr int32_t kMaxChannels = 16;
    static constexpr int32_t kGuardFrames = 4;
    static constexpr int32_t kHistorySize = 5;

    // The source is not counted; it outlives the buffer.
    explicit VSTTimeBuffer(IVSTTimeBufferSource* source);
    VSTTimeBuffer(const VSTTimeBuffer&) = delete;
    VSTTimeBuffer& operator=(const VSTTimeBuffer&) = delete;
    virtual ~VSTTimeBuffer();

    // A negative argument keeps that dimension; 0 frees the block. True, also when the block
    // could not be had (the channel count is 0 then); false, changing nothing, for more than
    // kMaxChannels channels.
    bool resize(int32_t channels, int32_t frames);
    // Publishes an empty range.
    void invalidate();
    // Runs the change under the buffer's lock, so that no loading thread is inside a fill (and
    // so inside the source) meanwhile. Not on the real-time thread; the change must not fill.
    template <class Change>
    void changeSource(Change change)
    {
        FScopedLock guard(lock_);
        change();
    }
    void getRange(int64_t& start, int64_t& end) const;
    // True when [start, end) lies inside the range held.
    bool contains(int64_t start, int64_t end) const;
    void publish(const VSTTimeBufferEntry& entry);
    // Makes the buffer hold [start, end), reading only what extends the range held when the new
    // range joins it. False without a block, for a reversed range or one longer than the ring, or
    // when the source fails (the buffer is empty after, except for kNotReady, which keeps it).
    bool request(int64_t start, int64_t end);
    // Loads up to half the ring (the last part of the range with fromEnd) so that it lies half a
    // ring before the last read index. Fails as request.
    bool prefill(int64_t start, int64_t end, bool fromEnd);
    // Copies [start, end) into one buffer per channel. False when the range is empty, longer than
    // the ring or not wholly held, without a block, or when fills overwrote the frames twice
    // while they were copied (the buffers then hold no valid block).
    bool read(int64_t start, int64_t end, float** buffers);
    // The source's answers; false and 0 without a source.
    bool isRangeReady(int64_t start, int64_t end, bool backwards) const;
    int64_t getSourceDelay() const;
    // The source's refresh; false without a source.
    bool refreshFromSource(int64_t from, int64_t to, bool fromEnd);

    // Any thread: the preloader sizes its pass by them while resize changes them.
    int32_t getCapacity() const { return capacity_.load(std::memory_order_relaxed); }
    int32_t getChannelCount() const { return channelCount_.load(std::memory_order_relaxed); }
    // The ring of a channel, kGuardFrames guard samples after it; null outside the channels.
    const float* getChannel(int32_t channel) const;

private:
    // The entry last published, read whole: a slot being rewritten is read again. Inline, as
    // every real-time read starts with it.
    VSTTimeBufferEntry currentEntry() const
    {
        for (;;) {
            const HistoryEntry& entry = history_[current_.load(std::memory_order_acquire)];
            const uint32_t version = entry.version.load(std::memory_order_acquire);
            if (version & 1)
                continue;
            const VSTTimeBufferEntry read{entry.start.load(std::memory_order_relaxed),
                                          entry.end.load(std::memory_order_relaxed),
                                          entry.startIndex.load(std::memory_order_relaxed),
                                          entry.endIndex.load(std::memory_order_relaxed)};
            std::atomic_thread_fence(std::memory_order_acquire);
            if (entry.version.load(std::memory_order_relaxed) == version)
                return read;
        }
    }
    void publishLocked(const VSTTimeBufferEntry& entry);
    int32_t wrap(int64_t index) const;
    // Reads frames from the source into the ring from ringIndex, after publishing what stays of
    // the held range; written counts the frames the source delivered before a failure.
    int32_t fill(const VSTTimeBufferEntry& held, int64_t position, int32_t ringIndex, int32_t frames,
                 int32_t& written);
    // What stays of entry when frames from ringIndex on are written: the longer part of it that
    // lies outside those ring indexes.
    VSTTimeBufferEntry survivorOf(const VSTTimeBufferEntry& entry, int32_t ringIndex, int32_t frames) const;
    int32_t readInto(int64_t position, int32_t ringIndex, int32_t frames);
    void copyLastFrameToGuards();
    bool finishFill(int32_t result, const VSTTimeBufferEntry& held, int32_t ringIndex, int32_t written,
                    const VSTTimeBufferEntry& entry);

    // A slot is written again after kHistorySize publications; its version is odd while it is
    // written, so a reader that was overtaken sees the change and reads the current one again.
    struct HistoryEntry
    {
        std::atomic<uint32_t> version{0};
        std::atomic<int64_t> start{0};
        std::atomic<int64_t> end{0};
        std::atomic<int32_t> startIndex{0};
        std::atomic<int32_t> endIndex{0};
    };

    IVSTTimeBufferSource* source_;
    mutable FLock lock_{"VSTTimeBuffer"};
    float* block_ = nullptr;
    float* channels_[kMaxChannels] = {};
    // Written by resize under the lock.
    std::atomic<int32_t> capacity_{0};
    std::atomic<int32_t> channelCount_{0};
    // Written by read on the real-time thread, read by prefill.
    std::atomic<int32_t> lastReadIndex_{0};
    std::atomic<int32_t> current_{0};
    // Counts the fills that overwrote frames of a published range; read around every copy.
    std::atomic<uint32_t> overwrites_{0};
    HistoryEntry history_[kHistorySize];
};

} // namespace vorn
