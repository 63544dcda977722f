// VstOpRecorder, the bus on an audio input that keeps the latest seconds of its signal in a ring
// for recording and monitoring, and VstOpRecorderChild, a sub-bus of some of its speakers.
#pragma once

#include "vstprocessor/vstopbus.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace vorn {

// process (and the capture) runs on the real-time thread of the recorder's unit; read,
// getCapturedRange and getSongOffset are called from the recording threads without a lock and
// see only history entries that a capture has filled completely. Ring size, arrangements and
// the enabled state change while processing is stopped.
class VstOpRecorder : public VstOpBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpRecorder, VstOpBus)

    // Unless skipRingLength, the ring length comes from the engine device's pre-record time.
    explicit VstOpRecorder(const char* name = "", int32_t busType = kVstBusRecorder, bool skipRingLength = false);

    // The ring length, channels and history; no ring until the next resize.
    CmObject* clone() const override { return new VstOpRecorder(*this); }

    // The engine position of the oldest valid sample and the count of samples from it to the
    // latest captured position: the ring less two blocks at most, and only what was captured
    // since the ring was last emptied or the engine position started again; a count of 0 before
    // the first capture since then. True.
    virtual bool getCapturedRange(int64_t& first, int32_t& count);
    // Copies frames samples from engineStart on, interleaved by channel, into dst; false
    // without a ring or when the range lies outside it: a start older than the ring holds or
    // before the first capture since the ring was emptied or the engine position started again,
    // or frames not yet captured.
    virtual bool read(int64_t engineStart, int32_t frames, float* dst);
    // The engine position minus the project position of the latest captured block, while the
    // engine clock ran for it; false until a block was captured with the clock running. With
    // the count of a run of the engine clock (VstProcessTimer::Run), the offset of that run
    // only, also while the clock stands after it: the blocks captured since carry it, and once
    // the clock runs again the kEarlierRuns runs before its latest one keep their offsets, until
    // the engine position starts again. A take punched in while that run ran finds its start by
    // it though the transport's stops ended the run, and its next starts began others, before
    // the take's first write. A run further back answers false.
    virtual bool getSongOffset(int64_t& offset, int64_t run = -1);
    // The runs of the engine clock before the latest whose offsets a recorder keeps: every
    // transport start begins one, and a take writes its first frames at the disk thread's next
    // pass once the GUI thread delivered its punch, well before the user starts the transport
    // this many times.
    static constexpr int32_t kEarlierRuns = 8;
    // A zeroed ring of channels x frames while enabled, none while disabled; resets the history.
    // A ring past the bound of its byte count is made at the longest length within it: the
    // pre-record is shortened, the takes are whole.
    virtual void resizeRing();
    // True when the last resize could not have the memory of the ring: a take would capture
    // nothing.
    virtual bool lacksRingMemory() const { return ringRefused_; }

    // Output buffer i of bus 0; null out of range; the silence buffer for a channel left on the
    // scratch buffer (no pool buffer could be had).
    float* getChannelBuffer(int32_t i) const;
    // Ring of the engine device's pre-record time (4 to 60 s) plus half a second and two
    // blocks; nothing without the engine device.
    void updateRingLength();
    // The seconds a ring holds for a pre-record time, less the half second and the blocks.
    static double ringSeconds(double preRecordSeconds);
    // The most frames of a ring of channels within the bound of its byte count, frames at most.
    static int32_t fittingRingFrames(int32_t channels, int32_t frames);

    void setEnabled(bool enabled) override;
    // The node behaviour, then a new ring length, an empty ring and history.
    void resume() override;
    // The bus behaviour; then, on the first start since the root restarted (or without a root),
    // nothing counts as captured until the next block: the root's restart starts the engine
    // position again from 0, so the blocks before it are named by positions the new run gives
    // again. A start of the unit alone, resumed after a change while the root runs on, keeps
    // the capture. Control thread, while no block runs; the reading threads see the previous
    // history or none, never a mix.
    void start() override;
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // Sums the sources (zeros when none delivered), then captures the block, silence for a
    // channel left on the scratch buffer; true.
    bool process() override;
    // A recorder child on the given speakers that the recorder has.
    VstOpBus* createChildBus(const char* name, ASpeakerArrangement* speakers) override;

    int32_t getRingFrames() const { return ringFrames_; }
    int32_t getRingChannels() const { return ringChannels_; }
    bool hasRing() const { return ring_ != nullptr; }

protected:
    static constexpr int64_t kNoCapture = std::numeric_limits<int64_t>::min();
    struct RunOffset
    {
        int64_t offset = kNoCapture;
        int64_t run = -1;
    };
    struct HistoryEntry
    {
        int32_t writePos = 0;
        int64_t enginePosition = 0;
        // The engine position minus the project position (kNoCapture for none), the run of the
        // engine clock it belongs to (-1 for none), and whether the block carries it from an
        // earlier one as the clock stands.
        int64_t songOffset = kNoCapture;
        int64_t offsetRun = -1;
        bool offsetCarried = false;
        // The offsets and runs of the clock's runs before offsetRun, the latest first, while the
        // engine position followed on from them (kNoCapture and -1 for none).
        std::array<RunOffset, kEarlierRuns> earlier{};
        // The engine position of the first of the blocks captured one after the other since the
        // last reset; before the first capture the lowest position.
        int64_t firstPosition = kNoCapture;
    };
    // One entry of the history ring. The capture rewrites a slot four blocks after it published
    // it, so a reader that was overtaken meanwhile could mix two blocks' fields: the fields are
    // stored with release and loaded with acquire, and a reader that sees a later capture's field
    // sees the count that tells it to read again.
    struct HistorySlot
    {
        std::atomic<int32_t> writePos{0};
        std::atomic<int64_t> enginePosition{0};
        std::atomic<int64_t> songOffset{kNoCapture};
        std::atomic<int64_t> offsetRun{-1};
        std::atomic<bool> offsetCarried{false};
        struct EarlierRun
        {
            std::atomic<int64_t> offset{kNoCapture};
            std::atomic<int64_t> run{-1};
        };
        EarlierRun earlier[kEarlierRuns];
        std::atomic<int64_t> firstPosition{kNoCapture};

        void store(const HistoryEntry& entry);
        HistoryEntry load() const;
    };
    struct Free
    {
        void operator()(float* ring) const { std::free(ring); }
    };

    VstOpRecorder(const VstOpRecorder& other);
    ~VstOpRecorder() override = default;

    void resetHistory();
    // Publishes a history entry of no capture at engine position 0 as a capture publishes its
    // block, keeping the ring's write position.
    void publishNoCapture();
    void captureBlock();
    // The read with channel i taken from ring channel map[i] (count entries), or from ring
    // channel i without a map.
    bool readChannels(int64_t engineStart, int32_t frames, float* dst, const int32_t* map, int32_t count);
    // The entry the last capture published, read whole, with the count of captures published up
    // to it when asked. Any thread.
    HistoryEntry latest(uint32_t* published = nullptr) const;

    // The length the pre-record time asks for, and the ring's, which is it within the bound.
    int32_t wantedFrames_ = 0;
    int32_t ringFrames_ = 0;
    int32_t ringChannels_ = 0;
    std::unique_ptr<float, Free> ring_;
    int32_t ringBytes_ = 0;
    bool ringRefused_ = false;
    static constexpr uint32_t kHistorySize = 4;
    // The root's restart count at the last start that published no capture; -1 before one.
    int64_t restartsSeen_ = -1;
    HistorySlot history_[kHistorySize];
    // The captures published since the last reset; the latest lies in slot count % kHistorySize.
    std::atomic<uint32_t> historyCount_{0};
    // The captures begun since the last reset: one more than historyCount_ while a capture writes.
    std::atomic<uint32_t> capturesStarted_{0};

    friend class VstOpRecorderChild;
};

// Exposes some of its parent recorder's speakers without copying audio: its buffers are the
// parent's and its reads go through the parent's ring.
class VstOpRecorderChild : public VstOpRecorder
{
public:
    VORN_DECLARE_CMCLASS(VstOpRecorderChild, VstOpRecorder)

    explicit VstOpRecorderChild(const char* name = "", int32_t busType = kVstBusRecorder)
        : VstOpRecorder(name, busType, true)
    {
    }

    CmObject* clone() const override { return new VstOpRecorderChild(*this); }

    // The parent's answers; false when the parent is not a recorder.
    bool getCapturedRange(int64_t& first, int32_t& count) override;
    // The parent's ring channels of the child's speakers, in ascending parent order.
    bool read(int64_t engineStart, int32_t frames, float* dst) override;
    bool getSongOffset(int64_t& offset, int64_t run = -1) override;
    void resizeRing() override {}
    // The parent's answer: the child reads the parent's ring.
    bool lacksRingMemory() const override;
    // The outputs are the parent's buffers: nothing to do; true.
    bool process() override { return true; }
    // Each shared speaker takes the parent's buffer and activity; nothing without a recorder.
    bool prepareBuffers(ABufferPool* pool) override;

protected:
    VstOpRecorderChild(const VstOpRecorderChild& other) = default;
    ~VstOpRecorderChild() override = default;

    VstOpRecorder* parentRecorder() const;
};

} // namespace vorn
