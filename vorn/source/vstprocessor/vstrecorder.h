// VSTRecorder, the engine's recorder as the engine root device and the settings see it: the
// process-wide nested edit lock that keeps disk streaming out while channels change, the
// recorder's own lock, the preload time, the record-start mark and the disk preloader that keeps
// the streamed time buffers filled ahead of the play position; IVstRecorderCallback, what it
// tells the engine root device.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "transport/irecord.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

class FNode;
class VSTAudioChannel;
class VSTTimeBuffer;
class VstProcessContext;
class VstProcessRoot;

// Told by the recorder in the GUI thread.
class IVstRecorderCallback
{
public:
    // A channel's record enable changed.
    virtual void recordStateChanged(FNode* channel) = 0;
    // A channel started or ended recording within the take.
    virtual void recordingSwitched(FNode* channel, bool started) = 0;

protected:
    ~IVstRecorderCallback() = default;
};

// One per process, made by the engine root device and reached through instance(). As the
// transport's recorder it starts and ends the takes of the armed audio channels; its preload
// thread writes them.
class VSTRecorder : public CmObject, public IRecord
{
public:
    VORN_DECLARE_CMCLASS(VSTRecorder, CmObject)

    static constexpr double kDefaultPreloadSeconds = 2.0;
    static constexpr double kMaxPreloadSeconds = 6.0;

    // The callback is not owned. Publishes the recorder.
    explicit VSTRecorder(IVstRecorderCallback* callback);

    // The process-wide recorder, or null.
    static VSTRecorder* instance();

    // The nested edit lock: the first taker enters the lock, the last releaser leaves it. GUI
    // thread; a release without a take does nothing.
    static void editLock(bool on);
    static int32_t getEditLockDepth();
    // The lock of the disk threads, entered while the edit lock is held.
    static FLock& getEditFLock();
    // The recorder's own lock, taken inside the edit lock while a channel is removed.
    FLock& getLock() { return lock_; }

    // Seconds of audio the disk streaming reads ahead: the length of the channels' time buffers.
    double getPreload() const { return preloadSeconds_; }
    // At most kMaxPreloadSeconds; a time of 0 or less, or no number, sets the default. A new
    // time resizes the streamed buffers of the engine root's freeze players (the audio
    // channels' and the instruments' outputs') with the processing root stopped once; without
    // such a buffer the root runs on. While takes run the resize waits until the last one ended
    // (then it is posted to the GUI thread). A stop that found a thread still inside a block
    // keeps the old buffers, which that block may read: the resize waits until the root's
    // order has been left (orderLeft). An unchanged time does nothing. GUI thread.
    void setPreload(double seconds);
    // Told by the processing root when a stop of it completed, at once or at a later restart:
    // no thread runs its order. A resize of the streamed buffers that waits for such a stop
    // is made now, unless takes run or the root is not the engine's. Control thread.
    void orderLeft(VstProcessRoot* root);

    // True marks the record start at the transport's engine position (false when a mark exists
    // already); false clears the mark and answers true.
    bool markRecordStart(bool mark);
    bool hasRecordStart() const { return hasRecordStart_; }
    // In seconds of engine time; 0 without a mark.
    double getRecordStart() const { return recordStart_; }

    // After a change of the channel's record enable: an armed audio channel without a record
    // input, or whose record file cannot be made in the record folder, cannot record and is
    // disarmed again (false); an armed one gets its record file where it can, and while the
    // transport records starts its take at the engine's position (without a folder for its takes
    // the user is told that nothing is recorded, tellNothingRecorded); a disarmed one ends its
    // take or drops its prepared file; the callback hears of the change (true). GUI thread.
    bool recordStateChanged(FNode* channel);

    IVstRecorderCallback* getCallback() const { return callback_; }

    // The transport's recording begins or ends: punchIn or punchOut at the engine's position.
    // Off the GUI thread (the transport's "Timer" thread) the punch is posted to the GUI thread
    // with that position, for the alerts and value changes it makes; an ending take gets its
    // stop time at once, so that nothing past it is written meanwhile.
    void startRecord() override;
    void stopRecord() override;
    // "PunchIn" and "PunchOut" (float "time", the engine's position when the transport called),
    // posted by startRecord and stopRecord; "PreloadResize", posted when the takes a new preload
    // time waited for ended. GUI thread.
    int64_t notify(FMessage* message) override;
    // The punches posted and not yet delivered are dropped, as when the engine closes; a
    // resize posted for a new preload time stays. GUI thread.
    void cancelPunches();
    // Starts a take at the time (project seconds) on every armed audio channel of the engine's
    // mixer that does not record, and has the preload thread write them; an armed channel
    // without a folder for its takes starts none, and the user is told (tellNothingRecorded).
    // GUI thread; true, or false with an alert and no take started when the preload thread
    // cannot be started.
    bool punchIn(double seconds);
    // Whether a punch in since the last call held back an armed channel on a full disk
    // (hasRecordRoom): at the recording's start, or as the track was armed while it records; a
    // cycle's lap beside a running take does not count. Whether any take runs tells the rest.
    // The answer clears it. GUI thread.
    bool takeStartHeldOnFullDisk();
    // The take starts begun so far (a punch in, or a track armed while the transport records):
    // the record room asked by the armed tracks of one start is estimated once. GUI thread.
    int64_t countStarts() const { return starts_; }
    // Ends every take at the time: each is written up to it and its file put in place, and the
    // channel's next record file is made (a channel whose file cannot be made is disarmed).
    // GUI thread; true.
    bool punchOut(double seconds);
    // The engine stops under the takes (a restart, a change of its graph): every take ends at
    // the engine's position, as punchOut ends them, and when one was running the transport's
    // recording ends too, so that the user sees it has stopped rather than playing on into no
    // take. GUI thread.
    void endTakesForEngineStop();
    // Ends the channel's take at the time, as punchOut ends them all; nothing when it records
    // none. GUI thread.
    void endTake(VSTAudioChannel* channel, double seconds);
    // Some audio channel records a take that has no stop time yet. Any thread.
    bool isRecordingActive();
    // Some audio channel records a take, ending or not. Any thread.
    bool hasTakes();
    // The engine clock's project position in seconds: the position takes start and end at.
    static double getEngineSeconds();
    // The same, with the count of the clock's run it lies in (VstProcessTimer::Run), -1 while
    // the clock stands or starts: a take starting there finds its frames by that run. Any
    // thread.
    static double getEngineSeconds(int64_t& run);
    // The rate the engine clock counts its positions at, the processing root's (the hardware's,
    // also under a project rate or pull factor the hardware does not take): the frames a take's
    // seconds stand for in its record input. Before a root set one, the engine device's effective
    // rate, else 44100. Any thread.
    static double getEngineRate();

    // The disk preloader's list of streamed time buffers (not owned: an owner removes its buffer
    // before destroying it). Adding starts the preload thread with the first buffer; false for
    // null, a buffer already in the list, or one left out as the preload thread cannot be
    // started. GUI thread.
    bool addStreamedBuffer(VSTTimeBuffer* buffer);
    // Under the streaming lock, so no preload pass is inside the buffer afterwards; none or a
    // buffer not in the list does nothing. The thread ends with the last buffer.
    void removeStreamedBuffer(VSTTimeBuffer* buffer);
    bool isStreamed(const VSTTimeBuffer* buffer);
    int32_t countStreamedBuffers();
    // One preload pass at the play position (samples): each buffer is refreshed by its source,
    // then made to hold the frames from the position plus the source's delay to half its ring
    // ahead, reading only what it lacks. Waits for the disk lock of the edit lock and takes the
    // streaming lock. The thread that renders offline, before each block; never the real-time
    // thread.
    void preload(int64_t position);
    bool isPreloadThreadRunning() const { return preloader_.joinable(); }
    // The preload thread jumps to the sample: it loads from there until the engine clock runs
    // or an offline render ends. Any thread.
    void setPreloadPosition(int64_t sample);
    // The play position (samples) the preload thread loads at: the engine clock's while it runs,
    // which ends a jump, else a pending jump's target, else where the clock starts. Any thread;
    // the preload thread asks on every pass.
    int64_t takePreloadPosition();
    // Disk streaming for a start at the time: the preloader jumps there; while rendering offline
    // that is all (true). In real time waits, polling every 10 ms for at most 1000 ms and
    // processing events when pump is set, until every streamed buffer holds the frames from
    // there; false when the wait ran out. GUI thread.
    bool prepare(double seconds, bool pump);
    // The process context whose playback slices the preload thread refreshes on every pass at
    // the play position (not owned: set to null before it goes). The thread runs while there is
    // a context or a streamed buffer; one the system refuses is asked for again by the next
    // streamed buffer or take. GUI thread.
    void setProcessContext(VstProcessContext* context);
    VstProcessContext* getProcessContext() const { return context_.load(); }
    // While set the preload thread rests: the offline render loads each block itself. Set by
    // the processing root when it switches its offline mode; its end also ends a jump.
    void setOfflineRendering(bool on);

    // The preload thread's period in milliseconds.
    static constexpr int32_t kPreloadPeriodMs = 10;

protected:
    ~VSTRecorder() override;

private:
    void endTakes(const std::vector<IPtr<VSTAudioChannel>>& takes, double seconds);
    // Posts the punch (kPunchIn or kPunchOut) at the time to the recorder; a punch in with its
    // number (int "punch") and the engine clock's run of the time (int "run"), a punch out with
    // 0 for both.
    void postPunch(const char* identifier, double seconds, int64_t punch, int64_t run);
    // punchIn's takes at the time, which lies in the engine clock's run (-1 for none); those of
    // the posted punch in numbered punch (0 for none) get the stop time the transport's stop
    // gave before it was delivered. With only set, that channel's take alone.
    bool startTakes(double seconds, int64_t punch, int64_t run, VSTAudioChannel* only = nullptr);
    // An armed channel has no folder for its takes, neither its own nor the engine's record
    // folder: the user is told that nothing is recorded, once until the transport's recording
    // ends (a cycle's laps punch in again). GUI thread.
    void tellNothingRecorded();
    // The stop given to the posted punch in before its delivery, or -1. Under the streaming lock.
    double pendingStopOf(int64_t punch) const;
    static constexpr const char* kPunchIn = "PunchIn";
    static constexpr const char* kPunchOut = "PunchOut";
    static constexpr const char* kPreloadResize = "PreloadResize";
    // setPreload's resize of the streamed buffers, when one waits and no take runs.
    void applyPreload();
    // False when the system refuses the thread.
    bool startPreloadThread();
    void stopPreloadThread();
    // Stops the preload thread when it has nothing left to do: no buffer, context or take.
    void stopPreloadThreadWhenIdle();
    void runPreloader();
    // The pass of preload; with unlessLocked it is skipped while another thread holds the disk
    // lock (the preload thread's passes).
    void preloadPass(int64_t position, bool unlessLocked);

    IVstRecorderCallback* callback_;
    FLock lock_;
    FLock streamLock_{"FLock"};
    std::vector<VSTTimeBuffer*> streamed_;
    // The channels recording a take, held; under the streaming lock.
    std::vector<IPtr<VSTAudioChannel>> takes_;
    // The punch ins posted from the transport's thread, numbered from 1; the last one delivered
    // and the stops given to those not yet delivered, under the streaming lock.
    struct PendingStop
    {
        int64_t punch;
        double seconds;
    };
    std::atomic<int64_t> postedPunchIns_{0};
    int64_t deliveredPunchIn_ = 0;
    std::vector<PendingStop> pendingStops_;
    std::atomic<VstProcessContext*> context_{nullptr};
    std::thread preloader_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::atomic<bool> offlineRendering_{false};
    std::atomic<int64_t> jumpTarget_{0};
    std::atomic<bool> jumpPending_{false};
    double preloadSeconds_ = kDefaultPreloadSeconds;
    // A new preload time whose resize waits for the takes to end.
    bool resizePending_ = false;
    double recordStart_ = 0.0;
    bool hasRecordStart_ = false;
    bool startHeldOnFullDisk_ = false;
    // Set once tellNothingRecorded told the user, cleared as the transport's recording ends
    // (stopRecord, on the transport's thread).
    std::atomic<bool> toldNothingRecorded_{false};
    int64_t starts_ = 0;
};

} // namespace vorn
