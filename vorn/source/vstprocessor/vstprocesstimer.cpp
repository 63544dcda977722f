// VstProcessTimer: the engine clock's advance, its conversions and its clients.
#include "vstprocessor/vstprocesstimer.h"

#include "velkor/pvelkorclocksource.h"

#include "audio/primitives/optaudioprimitives.h"

#include "base/clampedint.h"
#include "base/fbarrier.h"
#include "base/onetimeprocedure.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vorn {

namespace {

// Asked for from the GUI, driver and engine threads, so the first clock is made by whichever
// thread asks first and the others take that one.
std::atomic<VstProcessTimer*> gTimer{nullptr};

// The farthest sample the clock counts to (some 1.6 million years at 44.1 kHz): far enough inside
// 64 bits that the sums of the positions and a conversion's distance stay inside them too.
constexpr double kFarthestSample = 2305843009213693952.0;

// A count of samples, truncated; one beyond the farthest sample (a far locate, a damaged file's
// time) is held there, where its conversion was undefined, and one that is not a number is 0.
int64_t samplesOf(double samples)
{
    return truncateToInt64(std::clamp(samples, -kFarthestSample, kFarthestSample));
}

// The nanoseconds from earlier to later, exact as before wherever the integers' difference is
// one; from a start time held at the end of the nanoseconds, without overflowing the integers.
double nanosecondsBetween(int64_t later, int64_t earlier)
{
    int64_t difference = 0;
    if (__builtin_sub_overflow(later, earlier, &difference))
        return static_cast<double>(later) - static_cast<double>(earlier);
    return static_cast<double>(difference);
}

bool releaseTimer()
{
    if (VstProcessTimer* timer = gTimer.exchange(nullptr))
        timer->release();
    return true;
}

OneTimeProcedure gReleaseTimer(false, &releaseTimer, "VstProcessTimer", 50);

constexpr double kNsPerSecond = 1e9;

} // namespace

VstProcessTimer::VstProcessTimer() = default;

VstProcessTimer* VstProcessTimer::getInstance()
{
    VstProcessTimer* timer = gTimer.load(std::memory_order_acquire);
    if (timer)
        return timer;
    auto* made = new VstProcessTimer();
    if (gTimer.compare_exchange_strong(timer, made, std::memory_order_acq_rel))
        return made;
    made->release();
    return timer;
}

tresult VstProcessTimer::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IRefClock>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

int32_t VstProcessTimer::setReference(double systemTimeSeconds, double positionSeconds)
{
    FScopedLock guard(&commandLock_);
    beginCommandWrite();
    // The nearest sample: a sample's seconds land a rounding either side of it.
    startPosition_.store(samplesOf(std::floor(positionSeconds * getSampleRate() + 0.5)));
    startTimeNs_.store(truncateToInt64(systemTimeSeconds * kNsPerSecond));
    armed_.store(true);
    endCommandWrite();
    return 0;
}

void VstProcessTimer::advance(int64_t systemTimeNs, int64_t driverSamplePosition, int32_t frames)
{
    PVelkorClockSource* source = source_.load();
    bool stopped = false;
    if (running_.load()) {
        bool jumped = driverSamplePosition != lastDriverPosition_.load() + frames;
        if (jumped || (source && source->isDiscontinuity(systemTimeNs, driverSamplePosition, frames))) {
            stopRun();
            restarted_.store(true);
            samplePosition_.fetch_add(frames);
            stopped = true;
        }
    }
    lastSystemTimeNs_.store(systemTimeNs);
    lastDriverPosition_.store(driverSamplePosition);

    if (stopped) {
        // The block was counted with the stop.
    } else if (armed_.load() && !running_.load()) {
        int64_t position = 0;
        int32_t answer = source ? source->getEnginePosition(driverSamplePosition, position)
                                : PVelkorClockSource::kPositionNotAvailable;
        const bool answered = answer == PVelkorClockSource::kPositionAvailable
                              || answer == PVelkorClockSource::kPositionNotAvailable;
        if (answered && !startRun(answer == PVelkorClockSource::kPositionAvailable ? &position : nullptr,
                                  systemTimeNs, driverSamplePosition))
            samplePosition_.fetch_add(frames);
    } else {
        samplePosition_.fetch_add(frames);
    }
    // Counted before the clients are told, who may read the clock.
    changes_.fetch_add(1);

    bool running = running_.load();
    int64_t reported = running ? samplePosition_.load() : startPosition_.load();
    for (std::atomic<IVstClockClient*>& slot : clients_) {
        if (IVstClockClient* client = slot.load())
            client->clockAdvanced(driverSamplePosition, reported, running);
    }
}

bool VstProcessTimer::startRun(const int64_t* sourcePosition, int64_t systemTimeNs, int64_t driverSamplePosition)
{
    // The transport's commands hold the lock while they write, so none lands between the armed
    // check and the start. The driver's thread never waits for one: while a command is under way
    // the block passes stopped and the next block starts the run, if the clock is still armed.
    if (!commandLock_.tryLock())
        return false;
    const bool armed = armed_.load();
    if (armed) {
        int64_t elapsed = 0;
        int64_t position = 0;
        if (sourcePosition) {
            position = *sourcePosition;
        } else {
            elapsed = samplesOf(nanosecondsBetween(systemTimeNs, startTimeNs_.load()) * getSampleRate() / kNsPerSecond);
            position = startPosition_.load() + elapsed;
        }
        runs_.fetch_add(1);
        if (sourcePosition)
            startPosition_.store(position);
        samplePosition_.store(position);
        runStart_.store(position);
        driverOffset_.store(driverSamplePosition - elapsed);
        running_.store(true);
        runs_.fetch_add(1);
    }
    commandLock_.unlock();
    return armed;
}

void VstProcessTimer::stopRun()
{
    // Disarmed as well: the clock stays stopped until the transport starts it again, rather than
    // restarting at once from the old start time; disarmed first, as in reset. Only under the
    // commands' lock, and only while the clock still runs: a locate that stopped the clock and
    // armed the next start since the running check keeps that start. While a command is under
    // way it leaves the clock armed as it means to; only the driver's thread starts a run, so
    // the stop alone never undoes one of the command's writes.
    if (!commandLock_.tryLock()) {
        running_.store(false);
        return;
    }
    if (running_.load()) {
        beginCommandWrite();
        armed_.store(false);
        running_.store(false);
        endCommandWrite();
    }
    commandLock_.unlock();
}

void VstProcessTimer::beginCommandWrite()
{
    commandBefore_.running.store(running_.load());
    commandBefore_.armed.store(armed_.load());
    commandBefore_.startPosition.store(startPosition_.load());
    commandBefore_.startTimeNs.store(startTimeNs_.load());
    commandWrites_.fetch_add(1);
}

void VstProcessTimer::endCommandWrite()
{
    changes_.fetch_add(1);
    commandWrites_.fetch_add(1);
}

VstProcessTimer::Snapshot VstProcessTimer::readSnapshot() const
{
    // While a command writes (its count odd), the fields it writes are read as they stood before
    // it, from the copy it made before it began: a reader never waits for a command, which may
    // be held between two of its stores by a thread of higher priority, as the engine's thread
    // that reads here.
    const auto once = [this](bool commandUnderWay) {
        Snapshot snapshot;
        const bool running = commandUnderWay ? commandBefore_.running.load() : running_.load();
        const int64_t startPosition = commandUnderWay ? commandBefore_.startPosition.load() : startPosition_.load();
        snapshot.state = State{running, samplePosition_.load(), startPosition, runs_.load()};
        snapshot.armed = commandUnderWay ? commandBefore_.armed.load() : armed_.load();
        snapshot.startTimeNs = commandUnderWay ? commandBefore_.startTimeNs.load() : startTimeNs_.load();
        snapshot.driverOffset = driverOffset_.load();
        snapshot.lastSystemTimeNs = lastSystemTimeNs_.load();
        snapshot.lastDriverPosition = lastDriverPosition_.load();
        return snapshot;
    };
    // Two equal reads within one command's count, with no change counted from before the first
    // to after the second, and no start under way (the run count doubled is odd while one
    // writes the positions), stood together: a value that changed between the looks and changed
    // back, as a stop and the next start do, changed the count.
    for (;;) {
        const int64_t changes = changes_.load();
        const int64_t writes = commandWrites_.load();
        const bool commandUnderWay = (writes & 1) != 0;
        Snapshot snapshot = once(commandUnderWay);
        if ((snapshot.state.runCount & 1) == 0 && once(commandUnderWay) == snapshot && changes_.load() == changes
            && commandWrites_.load() == writes) {
            snapshot.state.runCount /= 2;
            return snapshot;
        }
    }
}

VstProcessTimer::State VstProcessTimer::readState() const
{
    return readSnapshot().state;
}

bool VstProcessTimer::readRun(Run& run) const
{
    const int64_t before = runs_.load();
    if ((before & 1) != 0 || !running_.load())
        return false;
    run.start = runStart_.load();
    run.position = samplePosition_.load();
    if (runs_.load() != before)
        return false;
    run.count = before / 2;
    return true;
}

double VstProcessTimer::systemToEngine(double systemTimeSeconds)
{
    double rate = getSampleRate();
    if (rate <= 0.0)
        return 0.0;
    const Snapshot clock = readSnapshot();
    double t = systemTimeSeconds * kNsPerSecond;
    if (clock.state.running) {
        const int64_t d = samplesOf((t - static_cast<double>(clock.lastSystemTimeNs)) * rate / kNsPerSecond);
        return static_cast<double>(clock.lastDriverPosition - clock.driverOffset + clock.state.startPosition + d) / rate;
    }
    if (clock.armed) {
        const int64_t d = samplesOf((t - static_cast<double>(clock.startTimeNs)) * rate / kNsPerSecond);
        return static_cast<double>(clock.state.startPosition + d) / rate;
    }
    const int64_t d = samplesOf((t - static_cast<double>(clock.lastSystemTimeNs)) * rate / kNsPerSecond);
    return static_cast<double>(clock.state.samplePosition + d) / rate;
}

double VstProcessTimer::engineToSystem(double positionSeconds)
{
    double rate = getSampleRate();
    if (rate <= 0.0)
        return 0.0;
    const Snapshot clock = readSnapshot();
    double s = positionSeconds * rate;
    double ns = 0.0;
    if (clock.state.running) {
        double now = static_cast<double>(clock.state.startPosition - clock.driverOffset + clock.lastDriverPosition);
        ns = static_cast<double>(clock.lastSystemTimeNs) + (s - now) / rate * kNsPerSecond;
    } else if (clock.armed) {
        ns = static_cast<double>(clock.startTimeNs)
             + (s - static_cast<double>(clock.state.startPosition)) / rate * kNsPerSecond;
    } else {
        ns = static_cast<double>(clock.lastSystemTimeNs)
             + (s - static_cast<double>(clock.state.samplePosition)) / rate * kNsPerSecond;
    }
    return static_cast<double>(truncateToInt64(ns)) / kNsPerSecond;
}

// Disarmed first, so that a snapshot taken in between reads a clock that runs or stands, never
// one armed to start from the position of the stop.
void VstProcessTimer::reset()
{
    FScopedLock guard(&commandLock_);
    beginCommandWrite();
    armed_.store(false);
    running_.store(false);
    endCommandWrite();
}

void VstProcessTimer::stopAt(int64_t position)
{
    FScopedLock guard(&commandLock_);
    beginCommandWrite();
    armed_.store(false);
    running_.store(false);
    startPosition_.store(position);
    endCommandWrite();
}

bool VstProcessTimer::sourceState()
{
    PVelkorClockSource* source = source_.load();
    return source && source->getState();
}

int32_t VstProcessTimer::addClient(IVstClockClient* client)
{
    if (!client)
        return -1;
    FScopedLock guard(&lock_);
    for (int32_t i = 0; i < kClientSlots; ++i) {
        if (!clients_[i].load()) {
            clients_[i].store(client);
            return i;
        }
    }
    return -1;
}

int32_t VstProcessTimer::removeClient(IVstClockClient* client)
{
    FScopedLock guard(&lock_);
    for (int32_t i = 0; i < kClientSlots; ++i) {
        if (clients_[i].load() == client) {
            clients_[i].store(nullptr);
            return i;
        }
    }
    return -1;
}

int64_t VstProcessTimer::nowNs()
{
    return getNanosecondClock();
}

void VstProcessTimer::silenceBeforeStart(const State& clock, int64_t blockStart, int32_t frames,
                                         float* const* outputs, int32_t channels)
{
    if (!clock.running || !outputs)
        return;
    int32_t silent = 0;
    if (sourceState())
        silent = frames;
    else if (blockStart < clock.startPosition)
        silent = static_cast<int32_t>(std::min<int64_t>(frames, clock.startPosition - blockStart));
    for (int32_t c = 0; c < channels && silent > 0; ++c)
        gOptAudioprimitives->fill(silent, outputs[c], 0.0f);
}

} // namespace vorn
