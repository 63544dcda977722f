// VSTRecorder, the engine's recorder as the engine root device and the settings see it: the
// process-wide nested edit lock that keeps disk streaming out while channels change, the
// recorder's own lock, the preload time and the record-start mark; IVstRecorderCallback, what it
// tells the engine root device.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class FNode;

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

// One per process, made by the engine root device and reached through instance().
class VSTRecorder : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VSTRecorder, CmObject)

    static constexpr double kDefaultPreloadSeconds = 2.0;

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
    void setPreload(double seconds);

    // True marks the record start at the transport's engine position (false when a mark exists
    // already); false clears the mark and answers true.
    bool markRecordStart(bool mark);
    bool hasRecordStart() const { return hasRecordStart_; }
    // In seconds of engine time; 0 without a mark.
    double getRecordStart() const { return recordStart_; }

    // After a change of the channel's record enable: an armed audio channel without a record
    // input cannot record and is disarmed again (false); otherwise the callback hears of the
    // change (true). GUI thread.
    bool recordStateChanged(FNode* channel);

    IVstRecorderCallback* getCallback() const { return callback_; }

protected:
    ~VSTRecorder() override;

private:
    IVstRecorderCallback* callback_;
    FLock lock_;
    double preloadSeconds_ = kDefaultPreloadSeconds;
    double recordStart_ = 0.0;
    bool hasRecordStart_ = false;
};

} // namespace vorn
