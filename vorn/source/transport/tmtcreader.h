// TMtcReader, the studio device "MTC Reader": assembles incoming MIDI timecode, locks the
// transport onto it after a run of consistent frames, follows drop-outs, standing timecode and
// full frames, and checks the incoming frame rate against the project's.
#pragma once

#include "devices/pmididevice.h"
#include "midi/pmidiport.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vorn {

class PSysexEvent;

// The reader's tolerances, as the transport device loads them from the synchronisation set-up
// and the synchronisation dialog edits them; the reader takes them from the transport device
// whenever it starts reading (the dialog's apply starts it anew).
struct TMtcTolerances
{
    int32_t lockValue = 6;       // frames, twice "LockFrames"
    int32_t dropOutFrames = 10;  // task steps of 0.04 s without a new frame
    int32_t inhibitMilliseconds = 500;
    bool detectFrameRate = false; // bit 0 of "TimecodeFlags"
};

// receiveEvent runs on the MIDI input's thread, the task on the transport's clock thread, the
// rest on the GUI thread. What more than one of them touches (the lock state, the drop-out
// count, the inhibit time, the full frame held for the task, the tolerances and the switch) is
// atomic; the other counters are the input thread's own, started again by it after a start.
class TMtcReader : public PMidiDevice, public IMidiReceiver, public IWakeup
{
public:
    VORN_DECLARE_CMCLASS(TMtcReader, PMidiDevice)

    static constexpr int32_t kTaskId = 0;
    enum LockState : int32_t
    {
        kIdle = 0,
        kLocking = 1,
        kLocked = 3
    };

    // Drives the global transport; null makes a reader that never reads.
    explicit TMtcReader(TGTransport* transport = TGTransport::instance());

    bool activate() override;
    bool deactivate() override;
    // Following incoming timecode switched on and off ("SyncActivate", "SyncDeactivate").
    void syncActivate();
    void syncDeactivate();
    // "Idle" (GUI thread, while reading) sets a frame rate adopted on the input's thread as the
    // project's.
    int64_t notify(FMessage* message) override;
    // Kind 101: the synchronisation set-up's page choosing the timecode input; other kinds as
    // the MIDI device's.
    UView* createSetupView(int32_t kind) override;
    // The tolerances until reading starts again. GUI thread, also while the input delivers.
    void setTolerances(const TMtcTolerances& tolerances);

    // Always 0: the event stays available to the input's other receivers.
    int32_t receiveEvent(PMidiEvent* event) override;
    void dropEventsOf(const void* sender) override {}
    void wakeup(int32_t id, double time) override;

    bool isLocked() const { return lockState_.load(std::memory_order_relaxed) == kLocked; }
    int32_t getLockState() const { return lockState_.load(std::memory_order_relaxed); }
    // "Idle", "Offline", the lock text of the rate, or the rate mismatch text, made from the
    // status the input and the clock thread leave. GUI thread.
    std::string getStatusText() const;
    // The timecode kind of an incoming rate code 0..3.
    static int32_t kindOfRateCode(int32_t code);

protected:
    ~TMtcReader() override;

private:
    void startReading();
    void stopReading();
    // What the status shows; the text is made only when it is asked for, so that the input and
    // the clock thread leave it without allocating or locking.
    enum Status : uint32_t
    {
        kShowsIdle = 0,
        kShowsOffline = 1,
        kShowsLock = 2,
        kShowsMismatch = 3,
    };
    // The status with the timecode kind it names (the lock's, or the incoming one of a mismatch).
    void show(Status status, int32_t kind = 0)
    {
        status_.store(status | static_cast<uint32_t>(kind & 0xFF) << 8, std::memory_order_release);
    }
    // The lock text, or the mismatch text while the incoming rate differs.
    void showLock();
    // Hands a status not shown yet to the transport device's sync status display, translated.
    // GUI thread.
    void showStatusOnDevice();
    double nowMilliseconds() const;
    void receiveSysex(const PSysexEvent& event);
    // The machine-control commands of a universal real-time message: a locate while idle moves
    // the transport.
    void receiveMachineCommands(const uint8_t* bytes, int32_t count);
    void receiveQuarterFrame(const PMidiEvent& event);
    void completeFrame();
    // The incoming timecode of the fields, in frames of the reader's kind; false when the fields
    // are out of range.
    bool buildTime(double& frames) const;
    double toProjectSeconds(double frames) const;
    // Queues the locate, never carries it out here: it is called on the MIDI input's thread.
    void moveTransport(double frames);
    void checkRate(int32_t rateCode);
    // The project's kind the incoming rate is checked against: one adopted counts from then on.
    int32_t projectKind() const;
    // Sets the adopted rate as the project's, on the GUI thread: the transport tells its
    // dependents at once.
    void applyAdoptedRate();
    std::string mismatchText(int32_t incomingKind) const;
    static std::string lockText(int32_t kind);

    TGTransport* transport_;
    // The tolerances, set on the GUI thread and read by the input's thread, each on its own.
    std::atomic<int32_t> lockValue_{TMtcTolerances().lockValue};
    std::atomic<int32_t> dropOutFrames_{TMtcTolerances().dropOutFrames};
    std::atomic<int32_t> inhibitMilliseconds_{TMtcTolerances().inhibitMilliseconds};
    std::atomic<bool> detectFrameRate_{TMtcTolerances().detectFrameRate};
    // Switched on the GUI thread, read by the input's thread at each event.
    std::atomic<bool> syncActive_{false};
    // Counted up (release) by every start of reading, with the frame rate kind it starts at: the
    // input's thread starts its own frame state again at its next event after a new count, as
    // it may be delivering while the GUI thread starts.
    std::atomic<uint32_t> readingStarts_{0};
    std::atomic<int32_t> startKind_{kTime25};
    uint32_t readingStartsSeen_ = 0;
    bool deviceActive_ = false;
    std::atomic<int32_t> lockState_{kIdle};
    TGTransport::TTask* task_ = nullptr;
    int32_t previousPiece_ = -1;
    uint8_t lowNibble_ = 0;
    int32_t timecodeKind_ = kTime25;
    std::atomic<int32_t> dropOutCounter_{0};
    int32_t lockCounter_ = 0;
    int32_t repeatCounter_ = 15;
    bool skipNextFrame_ = true;
    bool parked_ = false;
    double mtcFrames_ = 0.0;
    double previousFrames_ = -1.0;
    // Published by the flag (release), taken by the task (acquire).
    std::atomic<double> fullFrameFrames_{0.0};
    std::atomic<bool> fullFrameReceived_{false};
    std::atomic<uint32_t> status_{kShowsOffline};
    // The status the transport device shows; GUI thread only.
    uint32_t statusOnDevice_ = ~0u;
    double pieceZeroTime_ = 0.0;
    double frameTime_ = 0.0;
    int32_t hours_ = 0;
    int32_t minutes_ = 0;
    int32_t seconds_ = 0;
    int32_t frames_ = 0;
    std::atomic<double> inhibitUntil_{0.0};
    int32_t rateMismatchCount_ = 0;
    // The incoming kind of a reported rate mismatch; -1 for none.
    int32_t pendingMismatch_ = -1;
    // A project kind adopted from the incoming rate on the input's thread, until the GUI thread
    // sets it; -1 for none.
    std::atomic<int32_t> adoptedKind_{-1};
};

} // namespace vorn
