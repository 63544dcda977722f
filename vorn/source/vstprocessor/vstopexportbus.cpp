// VstOpExportBus and VstExportThread: capturing the export range into the ring, the ring's hand
// over to the sink on the export thread, and the renderer's wait for the ring.
#include "vstprocessor/vstopexportbus.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/iaudioexportprocessor.h"
#include "vstprocessor/vstprocessroot.h"

#include "base/classfactory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace vorn {

namespace {

// The factory passes no arguments, so the bus has no sink: it registers with the export thread
// like the others, but drainRing fails it at its first record.
FUnknown* createExportBus()
{
    return new VstOpExportBus();
}

// The atomic covers the pointer, not the life of the object behind it: a caller that has loaded it
// may still be using the thread, which is why stopExportThread is called only while no export bus
// is processed.
std::atomic<VstExportThread*> gExportThread{nullptr};

// A steady clock never steps back, so a change of the system time cannot stretch or cut a ring
// wait.
int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<VstOpExportBus::Clock> gClock{&steadyMs};

constexpr int32_t kThreadEndWaitMs = 6000;
constexpr int32_t kMinRingSize = 5;

float* alignedBlock(int32_t frames)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the bytes are rounded up
    // to 16: 5 frames are 20 bytes and become 32, 100 frames are 400 and stay 400. The block is
    // not initialised, and null comes back when memory runs out.
    size_t bytes = (static_cast<size_t>(frames) * sizeof(float) + 15) / 16 * 16;
    return static_cast<float*>(std::aligned_alloc(16, bytes));
}

} // namespace

MetaClass VstOpExportBus::metaClass("VstOpExportBus", &createExportBus, nullptr, &VstOpBus::metaClass);

// VstExportThread

VstExportThread::VstExportThread() : FThread("FThread")
{
    busses_.reserve(10);
}

VstExportThread::~VstExportThread() = default;

VstExportThread* VstExportThread::instance()
{
    return gExportThread.load();
}

VstExportThread* VstExportThread::ensure()
{
    VstExportThread* thread = gExportThread.load();
    if (thread)
        return thread;
    thread = new VstExportThread();
    thread->setPriority(3);
    thread->start();
    // A thread the system refused (the thread limit, no room for its stack) would drain no
    // ring: without one, the busses fail at once instead of waiting for it.
    if (thread->getHandle() == 0) {
        delete thread;
        return nullptr;
    }
    // Published only once it is known to run, so pushBlock never finds a thread that was refused.
    gExportThread.store(thread);
    return thread;
}

void VstExportThread::stopExportThread()
{
    // Cleared first: a bus that pushes from now on finds no thread and fails.
    VstExportThread* thread = gExportThread.exchange(nullptr);
    // Every bus destructor comes through here; after the first one the pointer is null and the
    // call does nothing.
    if (!thread)
        return;
    // The flag falls before the wake-up, so a thread woken by it sees that it has to end. The
    // count must really become 1: a notify alone would leave the thread asleep in wait(0).
    if (thread->running_.exchange(false)) {
        thread->wakePending_.store(1);
        thread->wakePending_.notify_one();
    }
    // The drain ends at the next record; a sink still inside a write after the usual wait is
    // waited for, as its caller frees the sink and the busses next.
    if (!thread->waitForEnd(kThreadEndWaitMs))
        thread->waitForEnd(-1);
    // The list of registered busses goes with the thread; a thread made later starts with an empty
    // one.
    delete thread;
}

void VstExportThread::failExport()
{
    // Only the GUI thread changes the list of busses: reading it here needs no lock, which would
    // wait for a whole drain.
    if (VstExportThread* thread = gExportThread.load()) {
        // The busses are marked before the stop, because the list is deleted together with the
        // thread.
        for (VstOpExportBus* bus : thread->busses_)
            bus->setFailed();
    }
    stopExportThread();
}

uint32_t VstExportThread::run()
{
    while (running_.load()) {
        // Returns at once when the value is already 1, so a wake-up that arrives between two
        // passes is not lost.
        wakePending_.wait(0);
        int32_t pending = 1;
        // Reset before the drain, not after it: a record pushed while the rings are being drained
        // sets the value to 1 again and brings another pass. Resetting afterwards could wipe out
        // that wake-up and leave the record lying.
        wakePending_.compare_exchange_strong(pending, 0);
        // Held for the whole pass, sink writes included, so registerBus can wait as long as a
        // drain takes.
        FScopedLock guard(busLock_);
        for (VstOpExportBus* bus : busses_) {
            if (!running_.load())
                break;
            bus->drainRing(running_);
        }
    }
    return 0;
}

void VstExportThread::wake()
{
    int32_t idle = 0;
    // Only the change from 0 to 1 notifies; a call that finds 1 relies on the pass that is still
    // to come.
    if (wakePending_.compare_exchange_strong(idle, 1))
        wakePending_.notify_one();
}

void VstExportThread::registerBus(VstOpExportBus* bus)
{
    FScopedLock guard(busLock_);
    busses_.push_back(bus);
}

// VstOpExportBus

VstOpExportBus::VstOpExportBus(const char* name, int32_t busType, IAudioExportProcessor* sink)
    : VstOpBus(name, busType), sink_(sink)
{
    // A bus in no thread's list is drained by none, not even by a thread a later bus makes.
    if (VstExportThread* thread = VstExportThread::ensure())
        thread->registerBus(this);
    else
        failed_.store(true);
}

// The ring and the scratch buffers are left out while ringSize_ is copied. In a copy with
// ringSize_ 281 and an empty ring_, the size comparison in pushBlock therefore refuses every block
// until prepareRing has run.
VstOpExportBus::VstOpExportBus(const VstOpExportBus& other)
    : VstOpBus(other), silentFrames_(other.silentFrames_.load()), blockStart_(other.blockStart_),
      rangeStart_(other.rangeStart_), rangeEnd_(other.rangeEnd_), writeIndex_(other.writeIndex_.load()),
      readIndex_(other.readIndex_.load()), ringSize_(other.ringSize_),
      recordChannels_(other.recordChannels_), sink_(other.sink_),
      failed_(other.failed_.load()), finished_(other.finished_.load())
{
}

VstOpExportBus::~VstOpExportBus()
{
    // The thread keeps plain pointers to its busses and has no call to take one out, so it has to
    // end before the records it may be reading are freed. This ends the drain of the other busses
    // as well.
    VstExportThread::stopExportThread();
    freeRing();
}

void VstOpExportBus::setClock(Clock clock)
{
    gClock.store(clock ? clock : &steadyMs);
}

int64_t VstOpExportBus::nowMs()
{
    return gClock.load()();
}

bool VstOpExportBus::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    VstOpBus::setArrangements(input, output);
    freeRing();
    recordChannels_ = getOutputChannels();
    // Null entries make captureBlock skip its blocks until prepareRing has fetched the buffers.
    scratch_.assign(static_cast<size_t>(recordChannels_), nullptr);
    // Equal indices mean an empty ring, so a drain after this point does not reach for the freed
    // records.
    writeIndex_.store(0);
    readIndex_.store(0);
    return true;
}

bool VstOpExportBus::prepareBuffers(ABufferPool* pool)
{
    VstOpBus::prepareBuffers(pool);
    prepareRing(pool);
    return true;
}

void VstOpExportBus::freeRing()
{
    ring_.clear();
}

void VstOpExportBus::prepareRing(ABufferPool* pool)
{
    const int32_t channels = getOutputChannels();
    recordChannels_ = channels;
    scratch_.assign(static_cast<size_t>(channels), nullptr);
    bool haveScratch = pool != nullptr;
    for (int32_t c = 0; c < channels && haveScratch; ++c) {
        scratch_[static_cast<size_t>(c)] = pool->acquire(blockFrames_);
        haveScratch = scratch_[static_cast<size_t>(c)] != nullptr;
    }
    freeRing();
    ringSize_ = 0;
    // Without block buffers the bus cannot capture: no ring, so every push fails.
    if (blockFrames_ > 0 && haveScratch) {
        // At 48000 Hz, blocks of 512 frames give 281 records; blocks of 32768 frames would give 4
        // and are raised to 5.
        const int32_t size = std::max(static_cast<int32_t>(sampleRate_ * 3.0 / blockFrames_), kMinRingSize);
        ring_.reserve(static_cast<size_t>(size));
        bool complete = true;
        for (int32_t r = 0; r < size && complete; ++r) {
            auto record = std::make_unique<Record>();
            record->frames = blockFrames_;
            for (int32_t c = 0; c < channels && complete; ++c) {
                record->buffers.emplace_back(alignedBlock(blockFrames_));
                // A failed allocation ends both loops. The ring is then dropped as a whole and
                // ringSize_ stays 0, so no half-built record is ever used.
                complete = record->buffers.back() != nullptr;
                record->channels.push_back(record->buffers.back().get());
            }
            ring_.push_back(std::move(record));
        }
        if (complete)
            ringSize_ = size;
        else
            ring_.clear();
    }
    readIndex_.store(0);
    writeIndex_.store(0);
}

bool VstOpExportBus::process()
{
    // When the base answers false the outputs are cleared first, so that the capture below does
    // not pick up what an earlier block left in them.
    if (!VstOpBus::process())
        clearOutputs();
    VstProcessRoot* root = getProcessRoot();
    blockStart_ = (root ? root->getProjectSamplePosition(false) : 0) + getTimeOffsetSamples();
    float* const* outputs = getOutputs(0);
    if (outputs && blockStart_ < rangeStart_) {
        // With a range start of 1000, a block of 512 frames at 900 has its first 100 samples
        // silenced, and a block at 0 all 512.
        const auto silent = static_cast<int32_t>(std::min<int64_t>(blockFrames_, rangeStart_ - blockStart_));
        for (int32_t c = 0; c < getOutputChannels(); ++c)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(silent));
    }
    captureBlock();
    return true;
}

void VstOpExportBus::captureBlock()
{
    VstProcessRoot* root = getProcessRoot();
    // A stopped clock is no failure: the block is passed over and the bus stays usable.
    if (!root || !root->isClockRunning())
        return;
    float* const* outputs = getOutputs(0);
    const int64_t s = blockStart_;
    if (s >= rangeEnd_ || !outputs || scratch_.empty() || !scratch_[0])
        return;
    int64_t d = s + blockFrames_;
    int64_t n = blockFrames_;
    // The block is cut at the range end: 512 frames from 1000 with an end of 1200 give d = 1200
    // and n = 200.
    if (d >= rangeEnd_) {
        d = rangeEnd_;
        n = std::max<int64_t>(0, rangeEnd_ - s);
    }
    const int32_t channels = getOutputChannels();
    bool pushed = true;
    if (s < rangeStart_) {
        if (rangeStart_ >= d)
            return;
        n = d - rangeStart_;
        // The block begins before the range: with s = 900, 512 frames and a range start of 1000, d
        // is 1412, n is 412 and the copy starts 100 samples into the outputs.
        const int64_t offset = rangeStart_ - s;
        for (int32_t c = 0; c < channels; ++c)
            std::memcpy(scratch_[static_cast<size_t>(c)], outputs[c] + offset, sizeof(float) * static_cast<size_t>(n));
        pushed = pushBlock(rangeStart_, d, scratch_.data(), static_cast<int32_t>(n));
    } else if (n > 0) {
        for (int32_t c = 0; c < channels; ++c)
            std::memcpy(scratch_[static_cast<size_t>(c)], outputs[c], sizeof(float) * static_cast<size_t>(n));
        pushed = pushBlock(s, d, scratch_.data(), static_cast<int32_t>(n));
    }
    // One lost block would leave a gap in the file, so it fails the whole bus; waitForRing reports
    // it to the renderer.
    if (!pushed)
        failed_.store(true);
}

int32_t VstOpExportBus::countFilledRecords() const
{
    // The write index may have wrapped while the read index has not: write 1 and read 4 in a ring
    // of 5 give -3, so 2 records, those in slots 4 and 0.
    int32_t filled = writeIndex_.load(std::memory_order_acquire) - readIndex_.load(std::memory_order_acquire);
    return filled < 0 ? filled + ringSize_ : filled;
}

bool VstOpExportBus::pushBlock(int64_t start, int64_t end, float* const* source, int32_t frames)
{
    VstExportThread* thread = VstExportThread::instance();
    if (!thread || ringSize_ <= 0 || ring_.size() != static_cast<size_t>(ringSize_) || frames < 0 ||
        frames > blockFrames_)
        return false;
    const int32_t write = writeIndex_.load(std::memory_order_relaxed);
    // One slot always stays free, since a full ring would otherwise look like an empty one: a ring
    // of 5 holds at most 4 records.
    const int32_t next = write + 1 < ringSize_ ? write + 1 : 0;
    // The acquire pairs with the release in drainRing: a slot is written again only after the sink
    // has finished with it.
    if (next == readIndex_.load(std::memory_order_acquire))
        return false;
    Record& record = *ring_[static_cast<size_t>(write)];
    record.start = start;
    record.end = end;
    record.frames = frames;
    // The record's channel count rules, so source needs at least as many pointers.
    for (size_t c = 0; c < record.channels.size(); ++c)
        std::memcpy(record.channels[c], source[c], sizeof(float) * static_cast<size_t>(frames));
    // The release makes the samples visible before the index moves. The wake-up follows it, or the
    // thread could look, find nothing and sleep again.
    writeIndex_.store(next, std::memory_order_release);
    thread->wake();
    return true;
}

void VstOpExportBus::drainRing(const std::atomic<bool>& running)
{
    int32_t read = readIndex_.load(std::memory_order_relaxed);
    while (running.load() && read != writeIndex_.load(std::memory_order_acquire)) {
        Record& record = *ring_[static_cast<size_t>(read)];
        if (!sink_ || !sink_->writeBlock(record.start, record.end, record.channels.data(), record.frames, this)) {
            failed_.store(true);
            return;
        }
        read = read + 1 < ringSize_ ? read + 1 : 0;
        // Stored after each record and not once at the end, so the processing thread gets room
        // during a long drain.
        readIndex_.store(read, std::memory_order_release);
    }
}

bool VstOpExportBus::waitForRing(bool untilEmpty, int32_t maxWaitMs)
{
    if (failed_.load())
        return false;
    if (!VstExportThread::instance()) {
        failed_.store(true);
        return false;
    }
    const int64_t t0 = nowMs();
    int64_t kick = t0 + 1000;
    // A ring of 281 gives 70. A ring of 5 gives 1, so there both kinds of wait last until the ring
    // is empty.
    const int32_t quarter = static_cast<int32_t>(ringSize_ * 0.25);
    for (;;) {
        const int32_t filled = countFilledRecords();
        if (filled == 0)
            return true;
        if (!untilEmpty && filled < quarter)
            return true;
        const int64_t now = nowMs();
        // After more than a second without success the thread is woken once more and given 100 ms.
        // The next kick then lies a second ahead, so a following pass can reach the time-out test.
        if (kick < now) {
            if (VstExportThread* thread = VstExportThread::instance())
                thread->wake();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kick = nowMs() + 1000;
        } else if (now > t0 + maxWaitMs + 10000) {
            break;
        }
        // A sink that refused a record leaves the ring as it is: waiting longer cannot help.
        if (failed_.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    VstProcessRoot* root = getProcessRoot();
    if (root)
        root->stopProcessing();
    // The root stops first, because the export thread may go only while no bus is processed; the
    // restart is asked for once the thread has gone.
    VstExportThread::stopExportThread();
    if (root)
        root->requestRestart();
    failed_.store(true);
    return false;
}

} // namespace vorn
