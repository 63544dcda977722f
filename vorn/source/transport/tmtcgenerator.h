// TMTCGenerator, the studio device "MTC Generator": MIDI timecode quarter frames ahead of time
// while the transport runs, and a full frame whenever the position is set.
#pragma once

#include "devices/pmididevice.h"
#include "transport/itransport.h"
#include "transport/itransportdisplay.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <atomic>


namespace vorn {

// "MTC follows Song": the timecode jumps with cycle wraps and play-order steps.
struct TMtcFlags
{
    static inline std::atomic<bool> followsSong{false};
};

// The listener and task callbacks run on the transport's tick under its lock; activation and the
// destination list belong to the GUI thread.
class TMTCGenerator : public PMidiDevice, public ITransport, public IWakeup, public ITransportDisplay
{
public:
    VORN_DECLARE_CMCLASS(TMTCGenerator, PMidiDevice)

    static constexpr int32_t kTaskId = 1;
    // A full frame of the same position is not sent again within this time.
    static constexpr double kFullFrameResendSeconds = 2.0;
    // The user's offset of the labels, "Transport"/"MtcTimecodeOffset", lies within this many
    // seconds either way (a year): the range of the sync dialog's field.
    static constexpr double kOffsetLimitSeconds = 31536000.0;

    // The stored offset as the generator and the sync dialog take it: none when it is no number,
    // else held within kOffsetLimitSeconds either way.
    static double offsetOfStored(double seconds);
    // Publishes the stored offset (0 when none is stored) for the generators' locates, which run
    // on the transport's tick: the GUI thread calls it when it stores a new one, and activation
    // does. GUI thread.
    static void publishStoredOffset();

    // Follows the global transport; null makes a generator that never becomes active.
    explicit TMTCGenerator(TGTransport* transport = TGTransport::instance());

    // Connects to the destinations stored as "Transport"/"MTCSendPorts"; inactive without any.
    bool activate() override;
    bool deactivate() override;
    // Deactivates and activates again, so that the stored destinations are read anew. True.
    bool reconfigure();
    // Stores the output's connections as the destinations.
    void savePortSettings() override;
    bool isActive() const { return active_; }
    // True while quarter frames are held back because the transport device winds.
    bool isSuppressed() const { return suppressed_.load(); }

    // The rate bits of a timecode kind in the full frame's hours byte; 0 for kinds that are no
    // MIDI timecode rate.
    static uint8_t rateBitsOfKind(int32_t kind);

    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime& left, const TTime& right) override {}
    void wakeup(int32_t id, double time) override;
    // The transport device's shown position: while stopped, a changed position is located to,
    // so that moving it sends full frames; while playing, only a wind's position is sent, as a
    // full frame. GUI thread: it may wait for the transport's tick.
    void showPosition(double seconds) override;

protected:
    ~TMTCGenerator() override;

private:
    struct Fields
    {
        int32_t hours = 0;
        int32_t minutes = 0;
        int32_t seconds = 0;
        int32_t frames = 0;
        int32_t piece = 0;
    };

    TTimeDomain timecodeDomain() const;
    void readOffset();
    void setFieldsFrom(double frames);
    // The time a MIDI event without a stamp has: it goes out at once.
    static constexpr double kAtOnce = -1.0;
    // A full frame of the fields, at once or at the event time given.
    void sendFullFrame(double time = kAtOnce);
    void sendQuarterFrame(double time);
    void advanceQuarterFrame();
    // At a jump between the playback times: a full frame of the jump's target, and the labels
    // counting on from there.
    void followJumps(double from, double to);

    TGTransport* transport_;
    bool active_ = false;
    bool running_ = false;
    // The playback position of the next quarter frame, in frames: it runs on linearly.
    double mtcFrames_ = 0.0;
    // End of the last playback slice seen, project seconds.
    double lastSliceEnd_ = 0.0;
    // The last full frame's position, as a frame count of its kind.
    double fullFrameFrames_ = -1.0;
    int32_t fullFrameKind_ = kTime25;
    double fullFrameResendTime_ = 0.0;
    double offsetSeconds_ = 0.0;
    // The time the transport device shows for project time 0, read at each locate.
    double startSeconds_ = 0.0;
    // Quarter frames are held back while the transport device winds. Atomic, as the shown
    // position reads it on the GUI thread before it takes the task lock.
    std::atomic<bool> suppressed_{false};
    // Quarter frames (or a jump's full frame timed with them) were handed out since the last
    // withdrawal: some may still be queued.
    bool quartersQueued_ = false;
    Fields fields_;
    int32_t framesPerSecond_ = 25;
    int32_t kind_ = kTime25;
    bool dropFrame_ = false;
    TGTransport::TTask* task_ = nullptr;
    double displaySeconds_ = -1.0;
    // The slices between two wake-ups' playback times, kept from one to the next so that the
    // tick's thread cuts them into storage it has.
    TProjectSlices slices_{32, -1};
};

} // namespace vorn
