// VstOpExportBus, the bus through which rendered audio leaves the engine for a file: it captures
// the export range of each block into a ring of block records; VstExportThread, the one
// background thread that hands the records to the export's sink.
#pragma once

#include "vstprocessor/vstopbus.h"

#include "base/flock.h"
#include "base/fthread.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vorn {

class IAudioExportProcessor;
class VstOpExportBus;

// Drains the rings of the registered export busses into their sinks whenever a bus wakes it.
// Made by the first export bus, stopped and deleted when any export bus is destroyed, a run
// ends or a ring wait gives up; one at a time, reached through instance().
class VstExportThread : public FThread
{
public:
    VstExportThread();
    ~VstExportThread() override;

    // The current thread, or null. Any thread.
    static VstExportThread* instance();
    // Makes and starts the thread when there is none; answers it, or null when the system
    // refuses the thread. GUI thread.
    static VstExportThread* ensure();
    // Asks the thread to end (its drain stops at the next record), waits until it has ended and
    // deletes it; a later export bus makes a new one. GUI thread, while no export bus is
    // processed.
    static void stopExportThread();
    // Fails every bus registered with the thread, then stops it as stopExportThread does: the
    // run those busses belong to ends as failed at its next look at them, and nothing reads
    // their rings any more, which may then be prepared anew. GUI thread, while no export bus is
    // processed.
    static void failExport();

    uint32_t run() override;
    // Wakes the thread unless a wake-up is pending already; one covers any number of calls. Any
    // thread: it takes no lock and does not allocate, so the processing threads call it.
    void wake();
    // GUI thread.
    void registerBus(VstOpExportBus* bus);
    bool isRunning() const { return running_.load(); }

private:
    FLock busLock_{"FLock"};
    std::vector<VstOpExportBus*> busses_;
    // The thread sleeps while it is 0; changed from 0 to 1 by a wake-up, back to 0 by the
    // thread before it drains.
    std::atomic<int32_t> wakePending_{0};
    std::atomic<bool> running_{true};
};

// Three threads meet here: the processing thread runs process and pushBlock and advances only
// the write index; the export thread runs drainRing and advances only the read index; the
// rendering control thread runs waitForRing and only reads the indices. A record is handed on
// only after it is complete, so the ring needs no lock. Ranges, arrangements and buffers change
// only in control threads while the bus's unit is not processed.
class VstOpExportBus : public VstOpBus
{
public:
    VORN_DECLARE_CMCLASS(VstOpExportBus, VstOpBus)

    // A process-wide millisecond clock; tests replace it to reach the ring's time-out at once.
    using Clock = int64_t (*)();

    // The sink is not owned and must outlive the bus. Starts the export thread when there is
    // none and registers with it; where the system refuses the thread the bus has failed from
    // the start. GUI thread.
    explicit VstOpExportBus(const char* name = "", int32_t busType = kVstBusDefault,
                            IAudioExportProcessor* sink = nullptr);

    // The state and the positions; no scratch buffers, no ring and no registration with the
    // export thread until the copy's own setArrangements and prepareBuffers.
    CmObject* clone() const override { return new VstOpExportBus(*this); }

    // The samples [start, end) of the project are exported.
    void setRange(int64_t start, int64_t end)
    {
        rangeStart_ = start;
        rangeEnd_ = end;
    }
    int64_t getRangeStart() const { return rangeStart_; }
    int64_t getRangeEnd() const { return rangeEnd_; }

    // The bus's arrangements, then the ring is freed. Always true.
    bool setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output) override;
    // The bus's buffers, then the ring (about three seconds of blocks, at least 5 records).
    bool prepareBuffers(ABufferPool* pool) override;
    // Sums the sources, silences what lies before the range and captures the block. True.
    bool process() override;

    // Copies frames samples of every channel into the next record; false (nothing copied) when
    // there is no export thread or ring, or the ring is full. Processing thread.
    bool pushBlock(int64_t start, int64_t end, float* const* source, int32_t frames);
    // Hands every complete record to the sink while running holds; stops at the first refusal,
    // setting the failure flag and leaving that record in the ring. Export thread.
    void drainRing(const std::atomic<bool>& running);
    // Waits until the ring is empty (untilEmpty) or less than a quarter full. False when the bus
    // has failed, when there is no export thread, or after maxWaitMs + 10 s: then the root is
    // stopped, the export thread too, a restart is requested and the bus fails. Rendering
    // control thread.
    bool waitForRing(bool untilEmpty, int32_t maxWaitMs);

    int32_t getRingSize() const { return ringSize_; }
    // The channels of every record, taken with the arrangement and the ring; the count the sinks
    // read on the export thread, where the processing thread renews the operator's own.
    int32_t getRecordChannels() const { return recordChannels_; }
    // The records waiting for the sink. Any thread.
    int32_t countFilledRecords() const;
    int64_t getBlockStart() const { return blockStart_; }
    IAudioExportProcessor* getSink() const { return sink_; }
    bool hasFailed() const { return failed_.load(); }
    void setFailed() { failed_.store(true); }
    // Set by a freeze sink that reached its tail limit. Export thread writes, others read.
    bool isFinished() const { return finished_.load(); }
    void setFinished(bool finished) { finished_.store(finished); }
    // Frames of continuous silence written after the range end; -1 at construction.
    int32_t getSilentFrames() const { return silentFrames_.load(); }
    void setSilentFrames(int32_t frames) { silentFrames_.store(frames); }

    static void setClock(Clock clock);
    static int64_t nowMs();

protected:
    VstOpExportBus(const VstOpExportBus& other);
    // Stops the export thread, then frees the scratch buffers and the ring.
    ~VstOpExportBus() override;

    // The ring records and the scratch buffers for the current block size and channels.
    void prepareRing(ABufferPool* pool);
    void freeRing();
    // Copies the part of the block inside the range into the ring. Processing thread.
    void captureBlock();

    struct FreeAligned
    {
        void operator()(float* block) const { std::free(block); }
    };
    struct Record
    {
        int64_t start = 0;
        int64_t end = 0;
        int32_t frames = 0;
        std::vector<std::unique_ptr<float, FreeAligned>> buffers;
        std::vector<float*> channels;
    };

    std::atomic<int32_t> silentFrames_{-1};
    int64_t blockStart_ = 0;
    int64_t rangeStart_ = 0;
    int64_t rangeEnd_ = 0;
    std::vector<float*> scratch_;
    std::vector<std::unique_ptr<Record>> ring_;
    std::atomic<int32_t> writeIndex_{0};
    std::atomic<int32_t> readIndex_{0};
    int32_t ringSize_ = 0;
    int32_t recordChannels_ = 0;
    IAudioExportProcessor* sink_ = nullptr;
    std::atomic<bool> failed_{false};
    std::atomic<bool> finished_{false};
};

} // namespace vorn
