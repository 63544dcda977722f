// TGTransport, the one global transport: run phases, the queue of transport commands and its
// interpreter, the clock tick that advances the positions through the project slices, and the
// periodic tasks and one-time wake-ups that follow it.
#pragma once

#include "base/fgroupqueue.h"
#include "base/flock.h"
#include "tempobeat/ttempomap.h"
#include "transport/irecord.h"
#include "transport/iwakeup.h"
#include "transport/teternaltransformer.h"
#include "transport/tpublishedpair.h"
#include "transport/ttime.h"
#include "transport/ttransport.h"
#include "transport/twalkedlist.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace vorn {

class IRefClock;
class ISignatureTrack;
class ITempoTrack;
class ITimerSource;
class TGTransportClock;

// Requests (start, stop, locate) come from any thread and are queued without a lock or an
// allocation, each request's commands as one group; the tick on the "Timer" thread carries them
// out in order (or the caller's thread at once while offline). The queue-only requests of
// real-time threads are never carried out on their thread: made while offline, they wait for the
// next thread that runs commands, at the latest the first tick once the transport is online
// again. A request that finds the queue full is dropped and counted, and changes nothing. The
// values of a request travel in its commands; the requested state is that of the request queued
// last, in the queue's order, the locate target that of the locate queued last through locate or
// carried out last, whichever is later in that order, and the start time that of the start
// carried out last. The phase and the requested state are read by other threads without a lock.
// Changes made by the tick are announced deferred; the positions are written by the tick under
// the task lock.
class TGTransport : public TTransport, public IWakeup
{
public:
    VORN_DECLARE_TYPE(TGTransport, TTransport)

    enum Phase : int32_t
    {
        kStopped = 0,
        kLocated = 1,
        kStarted = 2,
        kRunning = 3
    };
    enum Request : int32_t
    {
        kRequestStop = 0,
        kRequestLocate = 1,
        kRequestStart = 3
    };
    enum CommandKind : int32_t
    {
        kCommandStop = 0,
        kCommandStart = 1,
        kCommandStartAt = 2,
        kCommandLocate = 3,
        kCommandStartRecording = 4,
        kCommandStopRecording = 5
    };
    // At most this many requests wait in the queue for the thread that runs them.
    static constexpr int32_t kQueuedRequests = 256;
    // Codes of the transport's own wake-ups.
    static constexpr int32_t kPunchInCode = 10000;
    static constexpr int32_t kPunchOutCode = 10001;

    // A periodic task; made by addTask, freed by removeTask or with the transport.
    struct TTask
    {
        IWakeup* target;
        int32_t id;
        int32_t timing; // 0 musical, otherwise seconds
        double next;
        double period;
        bool clockBased;
    };
    // A wake-up at a project time in seconds, due when the position reaches it; owned by the
    // transport.
    struct TWakeup
    {
        IWakeup* target;
        int32_t code;
        double time;
        bool oneShot;
    };

    // The timer of the transport's clock takes its waits from the source (the default when
    // null), which must outlive the transport. The new transport becomes the global one.
    explicit TGTransport(ITimerSource* source = nullptr);
    TGTransport(const TGTransport&) = delete;
    TGTransport& operator=(const TGTransport&) = delete;

    // The global transport, or null.
    static TGTransport* instance();

    // Installs a cycle transformer as the mapping's default and current transformer, makes and
    // starts the 10 ms clock; answers whether it exists. GUI thread.
    bool initialise();
    // Removes the mapping's transformers and deletes the clock; true.
    bool shutdown();

    // Requests; each answers whether it was queued: false when the queue was full (the request
    // is dropped and counted) and, for the stop, while the transport device's record lock is on.
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    // As stop and locate, but never carry the commands out on the calling thread, also not
    // while offline: for real-time threads (the MIDI input), which neither wait nor allocate here.
    // The next thread that runs commands carries them out. queueStop leaves the lead time as it
    // is: asking the listeners for their latencies takes their lock. False when the queue is
    // full (the request is dropped and counted) or, for the stop, under the record lock. With
    // locateDisplays the transport device's displays are told to show the position again once the
    // locate has run, by the thread that runs it.
    bool queueStop();
    bool queueLocate(const TTime& position, bool locateDisplays = false);
    // Stores the locators under the task lock, re-synchronises the mapping and tells the
    // listeners.
    void setLocators(const TTime& left, const TTime& right) override;
    double getLatency() override { return leadTime_.load(); }
    bool setState(int32_t newState) override;
    // Locates to the position and starts at the system time (later by a negative position's
    // amount); ignored while offline. Only queues, never waits: real-time threads may call it.
    // True.
    bool startAt(double systemTime, const TTime& position);
    // Locates again to the time, the target of the last locate asked for (found where the
    // commands run) or the position, also to the same place. Whether the locate was queued.
    bool relocate(const TTime* time);
    // Re-anchors a running playback: stop, locate and start so that the lead time after now the
    // transport stands where it would have.
    void restart();
    // Locates at once under the task lock, then starts again when a start was requested.
    void locateNow(const TTime& time);
    // Consumers (the tick, and callers that run commands while offline) take turns under a lock
    // that the producers of commands never take.
    void runCommands();
    // Commands dropped because the queue was full. Any thread.
    int64_t getDroppedCommands() const { return droppedCommands_.load(std::memory_order_relaxed); }
    // Polls every 5 ms, at most 5 s, until the requests asked for through start, stop, locate
    // and relocate have been carried out, together with everything queued before them; other
    // queue-only requests of real-time threads are not waited for (offline they wait for the
    // next of those requests, which carries them out with it, or else the first tick online).
    // True when they have been carried out, so also the caller's own request asked for before;
    // a request that was dropped is the caller's to ask again. Never on the audio thread.
    bool waitForCommands();
    // Polls every 5 ms, at most 5 s, until nothing is queued, so that a dropped request asked
    // again finds room; true when the queue is empty. Never on the audio thread.
    bool waitForEmptyQueue();
    // Set by the project list before it stops the transport for a switch of the active project;
    // the transport clears it once it has carried out (or skipped) the next stop, so the
    // listeners that hear that stop can tell it from the user's. Any thread.
    void setProjectSwitchFlag(bool on) { projectSwitch_.store(on ? 1 : 0); }
    bool isSwitchingProject() const { return projectSwitch_.load() != 0; }
    bool hasPendingCommands();
    // For a real-time thread: never waits; true also while a command is on its way from the
    // queue to the one that runs it.
    bool mayHavePendingCommands();
    // The project position (seconds) at which the transport stops by itself (negative: never),
    // located there afterwards when asked; ignored while offline. A position, not an engine
    // time: its callers stop at a locator or marker and locate back to it, and the engine time
    // line moves away from the project's at every locate. Any thread but a real-time one: waits
    // for the task lock.
    void setAutoStop(double projectTime, bool locateAfter);
    // The task lock, for callers that must not race the tick.
    void lock() { taskLock_.lock(); }
    void unlock() { taskLock_.unlock(); }
    // Never waits: false while a tick or another holder has the task lock.
    bool tryLock() { return taskLock_.tryLock(); }

    // Bit 0 is set while an export or freeze renders. Any thread.
    void setExportFlag(bool on) { on ? exportFlags_.fetch_or(1) : exportFlags_.fetch_and(~1); }
    bool isExporting() const { return (exportFlags_.load() & 1) != 0; }

    // The tick of the transport clock; does nothing while offline, where the renderer advances
    // the transport and queued requests wait. A tempo map published since the last tick comes
    // into force first: while started or running on its own clock, the position moves to the
    // seconds the new map gives its musical position (the last step's, counted by the old map),
    // the engine time runs on and the mapping follows, as at a loop's jump.
    void tick();
    // Moves an offline transport to the engine time, in steps of at most 10 ms.
    void advanceOffline(double engineTime);

    // A new task, or null for a null target or a period that is not positive (it would never
    // leave its repeat loop). A clock-based task with musical timing is made but never runs. Any
    // thread.
    TTask* addTask(IWakeup* target, int32_t id, double period, int32_t timing, bool clockBased);
    // False for null or a task of another transport.
    bool removeTask(TTask* task);
    void setTaskPeriod(TTask* task, double period);
    TWakeup* addWakeup(IWakeup* target, int32_t code, double time, bool oneShot);
    // True; a wake-up that is not in the list is left alone.
    bool removeWakeup(TWakeup* wakeup);

    // The record lock of the transport device: while on, neither a stop of the transport nor a
    // stop of recording has any effect.
    void setRecordLock(bool on) { deviceRecordLock_.store(on); }
    bool isRecordLocked() const { return deviceRecordLock_.load(); }

    // Recorders, told in registration order; not owned.
    bool addRecord(IRecord* recorder);
    bool removeRecord(IRecord* recorder);
    // False (no recorder told) unless the run state is normal.
    bool startRecording();
    // False under the record lock or when nothing records (nor was announced to).
    bool stopRecording();
    // False when the queue is full.
    bool queueStartRecording();
    // False under the record lock or when the queue is full.
    bool queueStopRecording();
    // Cancels the record start a count-in queued: the queued stop of recording undoes it once the
    // start has run and is harmless before. False under the record lock.
    bool cancelRecordStart() { return queueStopRecording(); }
    bool isRecording() const { return recording_.load(); }
    // Whether a locate may be asked for now: not while recording (a locate ends the take) and
    // not while an offline pass renders. Any thread.
    bool isLocateAllowed() const { return !recording_.load() && state != kTransportOffline; }
    // "PreRecording" announces a recording, so that a stop of it is carried out although it has
    // not started. Answers 0.
    int64_t notify(FMessage* message) override;

    // Punch points: while a switch is on, a wake-up (not one-shot) at its time starts or stops
    // recording in every pass that crosses it. These and recordAt arm their wake-ups under the
    // task lock: not for real-time threads.
    void setPunchInOn(bool on);
    void setPunchOutOn(bool on);
    void setPunchInTime(const TTime& time);
    void setPunchOutTime(const TTime& time);
    // Recording starts at the time in this pass only; the punch-in switch and its wake-up stay
    // as they are.
    void recordAt(const TTime& time);
    // Published as they are set, for the tick's readers such as the metronome's task. Any
    // thread; never waits.
    TTime getPunchInTime() const { return TTime(TTimeDomain::secondsDomain(), punchInTime_.load()); }
    TTime getPunchOutTime() const { return TTime(TTimeDomain::secondsDomain(), punchOutTime_.load()); }
    TTime getRecordStartTime() const { return TTime(TTimeDomain::secondsDomain(), recordStartTime_.load()); }
    bool isPunchInOn() const { return punchInOn_.load(); }
    bool isPunchOutOn() const { return punchOutOn_.load(); }

    double getCycleLength() const { return rightLocator_.getValue() - leftLocator_.getValue(); }
    // Nothing while recording or when unchanged; switching on installs the cycle transformer.
    void setCycleOn(bool on);
    bool isCycleOn() const { return cycleOn_ && state != kTransportOffline; }
    bool isCycleActive() const { return cycleActive_ && state != kTransportOffline; }
    // The cycle transformer skips: the left locator lies after the right one.
    bool isSkipActive() const;
    // The installed transformer is a play-order engine of the arranger.
    static bool isPlayOrderActive();
    // Takes over the caller's reference of the mapping of system to engine time (the audio
    // engine's clock); null installs a fresh reference clock. Under the task lock; the clock
    // given up is released once no conversion of another thread is inside it (the wait is one
    // conversion long).
    void setReferenceClock(IRefClock* clock);
    // No reference added: valid until the next setReferenceClock. GUI thread.
    IRefClock* getReferenceClock() const { return referenceClock_.load(); }
    // System to engine time and back; the time itself while offline. Any thread: no lock, no
    // allocation.
    double systemToEngineTime(double time) const;
    double engineToSystemTime(double time) const;
    double toSystemTime(const TTime& time) const { return engineToSystemTime(time.getSeconds()); }
    double engineToProjectTime(double time) const;
    // The time stamps of MIDI events are on the system time scale: the event time of a playback
    // (engine) time, and "now" on that scale.
    double playbackToEventTime(double time) const { return engineToSystemTime(time); }
    double getCurrentPosition() const { return getClockTime(); }
    // "Now" on the event-time scale as the clock's source reads it at the call, where
    // getCurrentPosition holds the time of the last tick: for the MIDI ports' threads, which
    // send and stamp between the ticks. The renderer's engine time while offline, and the last
    // tick's time while no clock is made. Any thread: no lock.
    double getEventTimeNow() const;
    double systemToProjectTime(double time) const { return engineToProjectTime(systemToEngineTime(time)); }

    // The project's tempo and signature tracks (counted); a null track is replaced by a default
    // one of the class registry. The musical domain, and a musical display domain, follow them.
    // The engine's blocks, which read the tracks unguarded, are stopped meanwhile: not from them.
    bool setTracks(ITempoTrack* tempoTrack, ISignatureTrack* signatureTrack);
    ITempoTrack* getTempoTrack() const { return tempoTrack_; }
    // The published maps of the tempo track when it is the project's, which the GUI thread
    // edits while the blocks and the clock read it; null for a track that nothing changes while
    // it is shared. Stays while the tracks stay.
    const TTempoMapSlot* getPublishedTempoMap() const { return tempoMaps_; }
    // Counts every setTracks of every transport, so that what was read from tracks that are gone
    // is told apart from what the present ones give. Any thread.
    static uint64_t getTracksChange() { return tracksChanges_.load(std::memory_order_acquire); }

    ISignatureTrack* getSignatureTrack() const { return signatureTrack_; }
    // Beats per minute; 0 without a tempo track.
    float getTempo(double seconds) const;
    float getTempoAt(const TTime& time) const { return getTempo(time.getSeconds()); }
    double secondsToTicks(double seconds) const;
    double ticksToSeconds(double ticks) const;
    // False without a signature track.
    bool getSignatureAtBar(int32_t bar, int32_t& numerator, int32_t& denominator) const;
    const TTimeDomain& getMusicalDomain() const { return musicalDomain_; }
    const TTimeDomain& getDisplayDomain() const { return displayDomain_; }
    // 0 the musical domain, 10 samples at the sample rate, any other a linear kind.
    void setDisplayDomainKind(int32_t kind);
    bool hasMusicalLocators() const { return musicalLocators_; }
    // After a change of the active project's tempo or signature: with musical locators, the
    // locators and the punch times are set again from the musical copies of the locators, so
    // their seconds follow the new tempo; then a change is announced. GUI thread.
    void reapplyLocators();

    // False (unchanged) unless finite and above 0.
    bool setSampleRate(double rate);
    double getSampleRate() const { return sampleRate_; }
    double getNominalSampleRate() const { return sampleRate_ / getSampleRateFactor(); }
    double getSampleRateFactor() const;
    void setSampleRateFactor(double factor);
    int32_t getFrameRateKind() const { return frameRateKind_.load(std::memory_order_relaxed); }
    bool setFrameRateKind(int32_t kind);
    double getFrameRate() const { return frameRateOfKind(getFrameRateKind()); }

    // The position in seconds, published with every move of it: any thread, never waits.
    double getPositionSeconds() const { return positionSeconds_.load(std::memory_order_relaxed); }
    // In ticks; follows the position while running when there is a tempo track.
    double getMusicalPosition() const { return musicalPosition_.getValue(); }
    double getPositionSamples() const { return getPositionSeconds() * sampleRate_; }
    double getPositionFrames() const { return getPositionSeconds() * getFrameRate(); }

    // The position itself, for the thread that moves it (the one holding the task lock: the
    // tick, the commands it runs, the offline renderer) and the listeners that thread tells.
    // Other threads, the GUI thread among them, read getPositionSeconds or getPositionSnapshot:
    // the position moves under them.
    const TTime& getPosition() const override { return position_; }
    // The position as a time in seconds, taken at the call. Any thread; never waits.
    TTime getPositionSnapshot() const { return TTime(TTimeDomain::secondsDomain(), getPositionSeconds()); }
    const TTime& getEnginePosition() const { return enginePosition_; }
    // The engine position in seconds, for threads other than the transport's (the MIDI
    // sender's clock): enginePosition_ itself is written by the transport thread unguarded.
    double getEngineSeconds() const { return engineSeconds_.load(std::memory_order_relaxed); }
    // The target of the last locate: one asked for through locate from the moment it is queued,
    // one that is only queued (queueLocate, startAt, a relocate to the last target) from the
    // moment it is carried out.
    TTime getLocateTarget() const { return TTime(TTimeDomain::secondsDomain(), locateTarget_.load()); }
    const TTime& getLeftLocator() const { return leftLocator_; }
    const TTime& getRightLocator() const { return rightLocator_; }
    // The locators in seconds, left first, as one pair set with them: for the engine's threads,
    // which must not read the locators above while the GUI thread sets them. Never waits.
    TPublishedPair::Pair getLocatorSeconds() const { return locatorSeconds_.read(); }
    int32_t getPhase() const { return phase_.load(); }
    // Started or running.
    bool isPlaying() const
    {
        const int32_t phase = phase_.load();
        return phase == kStarted || phase == kRunning;
    }
    // What the request queued last asked for; a dropped request leaves it as it was.
    int32_t getRequestedState() const { return static_cast<int32_t>(requested_.load() & 0xFFFFFFFFu); }
    // The system time at which the start carried out last takes effect.
    double getStartTime() const { return startTime_.load(); }
    // The clock time of the last tick; the engine position while offline.
    double getClockTime() const;
    TGTransportClock* getClock() const { return clock_; }

    // The punch wake-ups: kPunchInCode starts recording, kPunchOutCode stops it unless the cycle
    // is active.
    void wakeup(int32_t code, double time) override;

protected:
    ~TGTransport() override;

private:
    enum CommandFlag : int32_t
    {
        // A locate to the target of the locate before it, or else to the locate target.
        kToLastTarget = 1,
        // After the locate the transport device's displays show the position again.
        kShowOnDisplays = 2
    };
    struct TCommand
    {
        int32_t kind;
        double value; // the position of a locate or a start at a time
        double time; // the system time of a start at a time
        // The commands right behind this one that belong to its group: dropped when this one is
        // refused, so that they do not act on a step that did not happen.
        int32_t dependents = 0;
        int32_t flags = 0;
        // The request's place in the queue's order (its position plus 1); set where it is taken.
        uint32_t order = 0;
    };
    // The commands of one request, kept together in the queue.
    struct TCommandGroup
    {
        TCommand commands[3];
        int32_t count;
    };
    static constexpr int32_t kRunnableCommands = 1024;

    // A request that leaves the requested state as it is.
    static constexpr int32_t kSameRequest = -1;
    // Any thread, never waits: false when the queue was full and the commands were dropped (the
    // requested state then stays as it was).
    // The order of the queued request goes to order when one is given.
    bool queue(std::initializer_list<TCommand> commands, int32_t request, uint32_t* order = nullptr);
    // A stop and a locate with the flags, as one request.
    bool queueLocateCommands(double seconds, int32_t flags, uint32_t* order);
    // The locate target of the request at that place in the queue's order, unless one queued
    // after it has stored its own. Takes targetLock_: never for real-time threads.
    void storeLocateTarget(uint32_t order, double seconds);
    // The requested state of the request at that place in the queue's order, unless a request
    // queued after it has already set its own. Any thread, never waits.
    void publishRequest(uint32_t order, int32_t request);
    // The request at that place in the queue's order is one that waitForCommands waits for,
    // unless one queued after it is already. Any thread, never waits.
    void noteAsked(uint32_t order);
    void runCommandsIfOffline();
    // Under taskLock_: moves what is queued behind the runnable commands, as far as it fits.
    void takeQueued();
    // Under taskLock_: the commands go right after the one being carried out.
    void insertAfterCurrent(std::initializer_list<TCommand> commands);
    void compactRunnable();
    void computeLeadTime();
    // Sets the engine position and its copy for other threads.
    void setEnginePosition(double seconds);
    // Sets the position and its copy for other threads: the one place the position is set.
    void setPositionSeconds(double seconds);
    // False when the record lock refused a stop the phase called for.
    bool executeStop();
    // Under taskLock_: drops up to count commands right behind the one being carried out.
    void dropAfterCurrent(int32_t count);
    void executeStart(const TCommand& command);
    void executeStartAt(const TCommand& command);
    // The newest locate of a burst; the transport device's displays follow when one of the
    // burst asked for it.
    void executeLocate();
    // Carried out only when it changes something; then the locate target, as of the order.
    void executeLocateTo(double target, uint32_t order);
    void stopAtAutoStop();
    void fireWakeups(double until, bool inclusive);
    // The position leaves the slice it played, which ended at passedEnd, for a slice from start:
    // the wake-ups up to passedEnd are due in this pass before the jump; those a forward jump
    // passes over are not (the cursor moves on to start), and a jump back leaves the cursor.
    // The tick and the offline advance both jump by it.
    void fireWakeupsAtJump(double passedEnd, double start);
    void removeOneShotWakeups();
    void resetWakeupCursor();
    void armPunch(TWakeup*& armed, bool on, double time, int32_t code);
    // Clears the armed punch pointers that refer to a wake-up about to be freed.
    void forgetWakeup(const TWakeup* wakeup);
    void stopRecordingIfOn();
    // The musical position from the position, while running with a tempo track: by the map
    // when there is one, else by the tempo track.
    void updateMusicalPosition(const TTempoMap* map);
    // Keeps the bar and beat of the position across a newly published tempo map, the one the
    // tick holds; while nothing re-anchors, the musical position is counted by it anew.
    void followTempoMap(const TTempoMap* map);

    using TaskList = std::vector<std::unique_ptr<TTask>>;
    void runTasks(TaskList& tasks, double time);
    static void realignTasks(TaskList& tasks, double time);
    TaskList* listOf(const TTask& task);

    TaskList musicalTasks_;
    TaskList secondsTasks_;
    TaskList clockTasks_;
    // Clock-based tasks with musical timing: kept until removed, never run.
    TaskList unlisted_;
    FLock wakeupLock_{"FLock"};
    std::list<std::unique_ptr<TWakeup>> wakeups_;
    std::list<std::unique_ptr<TWakeup>>::iterator wakeupCursor_;
    // Under wakeupLock_: the wake-up whose call runs, and whether it was removed meanwhile.
    TWakeup* firing_ = nullptr;
    bool firingRemoved_ = false;
    FGroupQueue<TCommandGroup> queued_{kQueuedRequests};
    // The commands taken from the queue, the first the one being carried out; under taskLock_,
    // which the thread that runs commands holds and queueing a command never takes.
    TCommand runnable_[kRunnableCommands];
    int32_t runnableBegin_ = 0;
    int32_t runnableEnd_ = 0;
    // The order of the last group taken from the queue; under taskLock_.
    uint32_t takenOrder_ = 0;
    // The count of runnable commands, for threads that do not hold taskLock_.
    std::atomic<int32_t> runnableCount_{0};
    // The order of the last request that waitForCommands waits for, and that of the last request
    // whose commands have all been carried out.
    std::atomic<uint32_t> askedOrder_{0};
    std::atomic<uint32_t> carriedOrder_{0};
    std::atomic<int64_t> droppedCommands_{0};
    FLock taskLock_{"FLock"};
    // Under taskLock_: the task runs going on, one inside another, and whether a task was
    // removed meanwhile; a removed task keeps its place, with a null target, until the outermost
    // run ends.
    int32_t taskRuns_ = 0;
    bool tasksCleared_ = false;
    // The counter's time of the last tick or step, in microseconds; the "Timer" thread and the
    // start both write it.
    std::atomic<int64_t> tickStamp_{0};
    // The slices of the tick's interval, under taskLock_: kept between ticks, so that the
    // "Timer" thread cuts them into storage it has, growing it only for more than ever before.
    TProjectSlices tickSlices_{32, -1};
    TTime position_;
    // The seconds of position_, for threads other than the one that moves it; set with it.
    std::atomic<double> positionSeconds_{0.0};
    // Seconds, and the order of the locate it belongs to; written under targetLock_ by the
    // threads that ask for locates through locate and where locates run.
    FLock targetLock_{"FLock"};
    uint32_t targetOrder_ = 0;
    std::atomic<double> locateTarget_{0.0};
    TTime enginePosition_;
    TTime musicalPosition_;
    TTime leftLocator_;
    TTime rightLocator_;
    // Written under taskLock_ with the locators.
    TPublishedPair locatorSeconds_;
    // The locators in the musical domain, set with them.
    TTime leftLocatorMusical_;
    TTime rightLocatorMusical_;
    // Under taskLock_.
    double autoStopTime_ = -1.0;
    bool locateAfterAutoStop_ = false;
    // Written by the clock's tick, read by any thread.
    std::atomic<double> clockTime_{0.0};
    // Set while clock_ exists, for the threads that read the time between its ticks.
    std::atomic<bool> clockMade_{false};
    std::atomic<int32_t> phase_{kStopped};
    // The order of the request that set it (high 32 bits) and the requested state (low 32 bits),
    // so that of two requests queued at once the one later in the queue sets it.
    std::atomic<uint64_t> requested_{kRequestStop};
    std::atomic<double> leadTime_{0.2};
    std::atomic<double> engineSeconds_{0.0};
    std::atomic<bool> deviceRecordLock_{false};
    std::atomic<uint8_t> projectSwitch_{0};
    std::atomic<int32_t> exportFlags_{0};
    FLock recordLock_{"FLock"};
    // A recorder may leave while it is told that recording starts or stops.
    TWalkedList<IRecord> recorders_;
    std::atomic<bool> recording_{false};
    std::atomic<bool> preRecording_{false};
    // Seconds.
    std::atomic<double> punchInTime_{0.0};
    std::atomic<double> punchOutTime_{0.0};
    std::atomic<double> recordStartTime_{0.0};
    // The armed punch wake-ups and recordAt's one-shot, under wakeupLock_ like the list they
    // point into (the tick clears them when it drops the wake-up); armed under the task lock as
    // well.
    TWakeup* punchInWakeup_ = nullptr;
    TWakeup* punchOutWakeup_ = nullptr;
    TWakeup* recordStartWakeup_ = nullptr;
    std::atomic<bool> punchInOn_{false};
    std::atomic<bool> punchOutOn_{false};
    bool cycleOn_ = false;
    // Read by the engine's processing thread for every block.
    std::atomic<bool> cycleActive_{false};
    TGTransportClock* clock_ = nullptr;
    // Swapped under the task lock; threads without it read it through a ClockReading.
    std::atomic<IRefClock*> referenceClock_;
    // The conversions running inside the reference clock without the task lock.
    mutable std::atomic<int32_t> clockReaders_{0};
    // The reference clock in force, kept from release while the reading lasts.
    struct ClockReading
    {
        explicit ClockReading(const TGTransport& transport);
        ClockReading(const ClockReading&) = delete;
        ClockReading& operator=(const ClockReading&) = delete;
        ~ClockReading();

        IRefClock* clock;

    private:
        std::atomic<int32_t>& readers_;
    };
    // Written where a start runs.
    std::atomic<double> startTime_{0.0};
    ITempoTrack* tempoTrack_ = nullptr;
    const TTempoMapSlot* tempoMaps_ = nullptr;
    static inline std::atomic<uint64_t> tracksChanges_{0};
    // The map generation the positions are counted by; written where the positions are.
    uint64_t tempoGeneration_ = 0;
    ISignatureTrack* signatureTrack_ = nullptr;
    TTimeDomain musicalDomain_;
    TTimeDomain displayDomain_;
    bool musicalLocators_ = false;
    double sampleRate_ = 44100.0;
    // Set on the GUI thread, read by the engine's blocks.
    std::atomic<int32_t> frameRateKind_{kTime25};
    ITimerSource* source_;
};

} // namespace vorn
