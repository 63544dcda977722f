// MAutomationTrack, the automation of one device node: the implementation behind the device's
// automation tracks, bound to the device it plays into.
#pragma once

#include "automation/idevicenodeautomation.h"
#include "engine/mtrack.h"
#include "transport/itransport.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vorn {

class MAutomationTrackEvent;
class PAutomationCurveList;
class PDeviceNode;

// The GUI thread binds the device, switches read and write and adds and removes lanes; each
// change of a lane or of its curve builds a new playback list at once and publishes it (once
// for all its lanes after a tempo change). While read is on and the device plays automation,
// the track is a seconds task of the global transport: on every 10 ms step of the transport's
// clock thread it has the device play the step's interval from the published list, without
// allocating or locking; while the transport stands, the GUI thread's idle pass has the device
// play the position after a locate or a change, under the transport's task lock. A replaced list
// is retired until no step reads it any more; then one that nothing else holds is emptied and
// kept, to be refilled and published with the next change, and any other is released.
class MAutomationTrack : public MTrack, public IDeviceNodeAutomation, public IWakeup, public ITransport
{
public:
    VORN_DECLARE_CMCLASS(MAutomationTrack, MTrack)

    enum Flags : uint32_t
    {
        kReadEnabled = 0x2,
        kWriteEnabled = 0x4,
    };
    // The id of the transport task.
    static constexpr int32_t kTaskId = 35103;
    // The transport task's period (seconds).
    static constexpr double kTaskPeriod = 0.01;

    // Unbound, both switches off; the class record's creation makes it for a stored track.
    MAutomationTrack() = default;
    MAutomationTrack(MRoot* root, const MTrackConnection& connection);
    // The base and the switches; no device and no lanes (a copied lane joins when activated).
    MAutomationTrack(const MAutomationTrack& other);
    CmObject* clone() const override { return new MAutomationTrack(*this); }

    // Stored with the track's automation, so that a reopened project reads and writes as it was
    // saved: the binary form holds the read and write switches as 16-bit booleans (read first)
    // and then the base's form; the attribute form the base's keys and "Read" and "Write" as 0
    // or 1. Reading sets the switches as setReadEnabled and setWriteEnabled do; a binary record of
    // an older form leaves them off.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // Gives the device this track as its automation (taken back from the previous one) and
    // keeps a reference to it; null unbinds. The new device takes the track's switches. True,
    // also when the device is already bound.
    bool setDevice(PDeviceNode* device);
    void releaseDevice() { setDevice(nullptr); }
    bool hasDevice() const { return device_ != nullptr; }
    PDeviceNode* getDevice() const { return device_; }

    // Switch the track and the bound device's switch with it.
    void setReadEnabled(bool on) override;
    void setWriteEnabled(bool on) override;
    bool isReadEnabled() const { return (flags_ & kReadEnabled) != 0; }
    bool isWriteEnabled() const { return (flags_ & kWriteEnabled) != 0; }
    // Whether the transport calls the track for its intervals now.
    bool isPlaying() const { return task_ != nullptr; }

    // A lane joins (add) or leaves the lanes whose curves play; joining twice lists it once.
    void addLane(MAutomationTrackEvent* lane, bool add);
    int32_t countLanes() const { return int32_t(lanes_.size()); }
    // Whether the lane is one of those whose curves play.
    bool playsLane(const MAutomationTrackEvent* lane) const;
    // The first lane of the parameter; null when none.
    MAutomationTrackEvent* findTrackEvent(int32_t tag) const;
    // Builds and publishes a new playback list of the lanes' current curves. A lane calls it
    // when its curve was replaced.
    void invalidateCurves();
    // The published playback list, not counted; null before the first build. GUI thread.
    PAutomationCurveList* getPlaybackCurves() const { return published_.load(); }
    // How many playback lists the track has published so far. GUI thread.
    int32_t countPublished() const { return publishedCount_; }

    // The list the current transport step plays: the curves with points, but for the parameters
    // the user holds during an idle pass, whose values are read there as if sent, so that a later
    // pass sending only changes leaves them where the user let go of them. The transport's clock
    // thread, from inside a step; 0 elsewhere.
    int32_t collectParameters(double from, double to, IAutomationParameter** list, int32_t capacity) override;
    // The transport step: the device plays from the previous step's time (this one's after a
    // start) to the project time of the engine time. The first step after a start sends every
    // curve's value again, also one sent before the stop: the device may have moved meanwhile.
    void wakeup(int32_t code, double time) override;

    // While the task exists the track follows the transport: a start marks the next step as the
    // first of a run, a locate asks the next idle pass for the values at the new position. The
    // thread that runs the transport's commands.
    bool start() override;
    bool stop() override { return true; }
    bool locate(const TTime&) override;
    void setLocators(const TTime&, const TTime&) override {}

    // "Idle", while the task exists (the track is an idle client of the GUI system then): while
    // the transport stands and no start is asked for, the device plays the project position
    // once after a locate, sending every curve's value there, and once after a new playback
    // list, sending the values that changed there (the replaced curves'). Parameters whose
    // value the user holds (is editing) are sent nothing. Waits for no lock: while the
    // transport's thread holds the task lock, a later pass sends. Answers 1; other messages go
    // to the base. GUI thread.
    int64_t notify(FMessage* message) override;

protected:
    ~MAutomationTrack() override;

private:
    // The task exactly while read is on and the device plays automation.
    void updateTask();
    void stopTask();
    void setFlag(uint32_t flag, bool on);
    void releaseRetired();
    // How a play of the published list sends: as the list does (a new list every value, then
    // the changes), every value, or only the changes also on a new list.
    enum class Sending
    {
        kAsListed,
        kEverything,
        kChanges,
    };
    // The device plays the published list from one project time to another: on the clock
    // thread in a step, or elsewhere under the transport's task lock.
    void playPublished(double from, double to, Sending sending);

    IPtr<PDeviceNode> device_;
    uint32_t flags_ = 0;
    std::vector<MAutomationTrackEvent*> lanes_;
    std::atomic<PAutomationCurveList*> published_{nullptr};
    int32_t publishedCount_ = 0;
    // Set while a step reads a published list.
    std::atomic<bool> reading_{false};
    std::vector<PAutomationCurveList*> retired_;
    // A retired list nothing holds any more, emptied, which the next publication fills rather
    // than allocate one; null when there is none.
    PAutomationCurveList* spareList_ = nullptr;
    TGTransport* transport_ = nullptr;
    TGTransport::TTask* task_ = nullptr;
    // Written only while there is no task.
    IAutomationProcessor* processor_ = nullptr;
    // The clock thread's own: the list of the running step and the previous step's time.
    PAutomationCurveList* stepList_ = nullptr;
    double lastTime_ = -1.0;
    // Set by a start, taken by the next step.
    std::atomic<bool> started_{false};
    // Set by a locate, taken by the idle pass that sends the values at the position.
    std::atomic<bool> located_{false};
    // The publication whose changes reached the device, or that a run sends. GUI thread.
    int32_t sentCount_ = 0;
    bool idleClient_ = false;
    // The parameters the user holds, while the idle pass plays under the task lock; empty
    // otherwise. Written only under that lock.
    std::vector<int32_t> held_;
};

} // namespace vorn
