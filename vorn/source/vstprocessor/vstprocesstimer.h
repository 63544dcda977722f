// VstProcessTimer, the engine clock: it follows the driver's sample counter from an armed start
// and converts between system time and engine position.
#pragma once

#include "transport/treferenceclock.h"

#include "base/flock.h"
#include "base/fobject.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class PVelkorClockSource;

// Told of every clock advance, on the driver thread: no allocation, locks or I/O.
class IVstClockClient
{
public:
    virtual ~IVstClockClient() = default;
    virtual void clockAdvanced(int64_t driverSamplePosition, int64_t enginePosition, bool running) = 0;
};

// One per process. advance runs on the driver thread; start, stopAt and reset come from control
// threads; the conversions may come from any thread and never lock.
class VstProcessTimer : public CmObject, public IRefClock
{
public:
    VORN_DECLARE_TYPE(VstProcessTimer, CmObject)

    static constexpr int32_t kClientSlots = 10;

    VstProcessTimer();
    VstProcessTimer(const VstProcessTimer&) = delete;
    VstProcessTimer& operator=(const VstProcessTimer&) = delete;

    // The process's clock, made on first use; released by the shut-down procedure.
    static VstProcessTimer* getInstance();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Arms the clock to start at the position (seconds) at the system time (seconds); 0.
    int32_t setReference(double systemTimeSeconds, double positionSeconds) override;
    // The engine position in seconds at a system time in seconds.
    double systemToEngine(double systemTimeSeconds) override;
    // The system time in seconds of an engine position in seconds.
    double engineToSystem(double positionSeconds) override;

    // Once per driver buffer, driver thread.
    void advance(int64_t systemTimeNs, int64_t driverSamplePosition, int32_t frames);

    // The engine's sample rate, given by the processing root.
    void setSampleRate(double rate) { sampleRate_.store(rate); }
    double getSampleRate() const { return sampleRate_.load(); }
    int64_t getSamplePosition() const { return samplePosition_.load(); }
    void setSamplePosition(int64_t position)
    {
        samplePosition_.store(position);
        changes_.fetch_add(1);
    }
    int64_t getStartPosition() const { return startPosition_.load(); }
    bool isRunning() const { return running_.load(); }
    bool isArmed() const { return armed_.load(); }
    bool isWaitingToStart() const { return isArmed() && !isRunning(); }
    // The clock's current run: counted at every start, with the position it started from.
    struct Run
    {
        int64_t count;
        int64_t start;
        int64_t position;
    };
    // The run and the clock's position in it; false while the clock is stopped or a start is
    // under way (then nothing has run behind the new run yet). Any thread, never waits.
    bool readRun(Run& run) const;
    // The clock's run state, its positions and its run count as they stood together at one
    // moment, never values from before a change on another thread mixed with values after it.
    struct State
    {
        bool running = false;
        int64_t samplePosition = 0;
        int64_t startPosition = 0;
        int64_t runCount = 0;

        // Where the clock reports the engine: its position while it runs, else where it starts.
        int64_t reportedPosition() const { return running ? samplePosition : startPosition; }
        bool operator==(const State&) const = default;
    };
    // Any thread; never waits, reads again while a change is being written.
    State readState() const;
    // The count of the current run, or of the last one while stopped. Driver thread, which is
    // the only one that starts runs, so it reads a settled count.
    int64_t getRunCount() const { return runs_.load() / 2; }
    // Answers whether a discontinuity stopped the clock since the last call, and clears it.
    bool takeRestarted() { return restarted_.exchange(false); }
    void reset();
    // Stops the clock; it reports the position until the next start.
    void stopAt(int64_t position);

    // Not owned; none removes it. Control thread, only while the driver does not call advance.
    void setSource(PVelkorClockSource* source) { source_.store(source); }
    PVelkorClockSource* getSource() const { return source_.load(); }
    // The external source's state; false without one.
    bool sourceState();
    // The start rule of the players of recorded audio, while the clock runs: a set source state
    // silences the whole block, otherwise the frames before the start position are silenced.
    // The running state and the start position are the block's (clock), not the live ones.
    // Real-time thread of the player.
    void silenceBeforeStart(const State& clock, int64_t blockStart, int32_t frames, float* const* outputs,
                            int32_t channels);

    // The client's slot, or -1 when all are taken (the client is then never called).
    int32_t addClient(IVstClockClient* client);
    // The client's former slot, or -1.
    int32_t removeClient(IVstClockClient* client);

    // The system time in nanoseconds of the monotonic clock; 0 when it cannot be read.
    static int64_t nowNs();

protected:
    ~VstProcessTimer() override = default;

private:
    // All the conversions read, with the run state, as it stood together at one moment: a locate
    // or a start on another thread between the looks would pair a run state with the positions
    // of another.
    struct Snapshot
    {
        State state;
        bool armed = false;
        int64_t startTimeNs = 0;
        int64_t driverOffset = 0;
        int64_t lastSystemTimeNs = 0;
        int64_t lastDriverPosition = 0;

        bool operator==(const Snapshot&) const = default;
    };
    // Never waits, reads again while a change is being written.
    Snapshot readSnapshot() const;
    // Starts the run from the source's position, or without one from the armed start time; false
    // when a command of the transport is under way or stopped the clock, then the block passes
    // stopped. Driver thread.
    bool startRun(const int64_t* sourcePosition, int64_t systemTimeNs, int64_t driverSamplePosition);
    // Stops the run at a discontinuity of the driver's counter or of the source. Driver thread.
    void stopRun();
    // Around the stores of a holder of commandLock_ to the run state, the start position and
    // time: the state as it stood before is copied, and the count of the writes is odd between.
    void beginCommandWrite();
    void endCommandWrite();

    std::atomic<bool> running_{false};
    std::atomic<bool> armed_{false};
    std::atomic<bool> restarted_{false};
    std::atomic<int64_t> samplePosition_{0};
    std::atomic<int64_t> startPosition_{0};
    std::atomic<int64_t> startTimeNs_{0};
    // Twice the run count, odd while a start writes the positions, so that a reader on another
    // thread sees a run's count and its positions together.
    std::atomic<int64_t> runs_{0};
    std::atomic<int64_t> runStart_{0};
    // Counted after every change of the state a snapshot reads, by whichever thread made it: two
    // equal reads between which no change was counted stood together.
    std::atomic<int64_t> changes_{0};
    // The writes under commandLock_ counted doubled, odd while one is under way, and what it
    // writes as it stood before it began.
    std::atomic<int64_t> commandWrites_{0};
    struct
    {
        std::atomic<bool> running{false};
        std::atomic<bool> armed{false};
        std::atomic<int64_t> startPosition{0};
        std::atomic<int64_t> startTimeNs{0};
    } commandBefore_;
    std::atomic<PVelkorClockSource*> source_{nullptr};
    std::atomic<IVstClockClient*> clients_[kClientSlots] = {};
    std::atomic<int64_t> lastSystemTimeNs_{0};
    std::atomic<int64_t> lastDriverPosition_{0};
    std::atomic<int64_t> driverOffset_{0};
    std::atomic<double> sampleRate_{0.0};
    FLock lock_;
    // Held by the transport's commands (setReference, stopAt, reset) while they write; the
    // driver's thread only tries it to start or stop a run.
    FLock commandLock_;
};

} // namespace vorn
