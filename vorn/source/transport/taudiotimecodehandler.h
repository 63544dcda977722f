// TAudioTimeCodeHandler, which keeps this machine's transport with another's over an audio link,
// and its two faces: ITimeCodeInterpreter (the positions received) and ISyncClock (the corrected
// position it offers the engine).
#pragma once

#include "audio/streams/tringbuffer.h"
#include "base/fobject.h"

#include <atomic>
#include <cstdint>

namespace vorn {

class ITimeCodeInterpreter : public FUnknown
{
public:
    static const FUID& iid();

    virtual void setActive(bool on) = 0;
    // A position (samples) and run flag received from the other side; reception thread.
    virtual void frameReceived(int64_t position, bool running, int64_t systemTimeNs, int64_t frameTime,
                               int32_t blockLength) = 0;
    // A locate to the position (samples, origin included) for the idle to carry out.
    virtual void queueLocate(int64_t position) = 0;
    virtual void setOrigin(int64_t samples) = 0;
};

class ISyncClock : public FUnknown
{
public:
    static const FUID& iid();

    // 0 with the other side's position (samples, without origin) at the sample time, once after
    // each start, jump or drift; 2 when there is none. Audio thread.
    virtual int32_t getSyncPosition(int32_t sampleTime, int64_t& position) = 0;
    virtual bool isResyncPending() = 0;
    virtual int32_t reservedQuery() = 0;
};

// The audio link's threads call frameReceived, queueLocate and process; they write the command
// ring and never call the transport or the device. The GUI thread's idle reads the ring and makes
// every request. The handler never waits for a lock: a command that meets a full ring, or
// another thread writing it, is dropped.
class TAudioTimeCodeHandler : public CmObject, public ITimeCodeInterpreter, public ISyncClock
{
public:
    VORN_DECLARE_TYPE(TAudioTimeCodeHandler, CmObject)

    enum Flag : uint16_t
    {
        kActive = 1 << 0,
        kDispatchPerBlockOnly = 1 << 1,
        kRemoteRunning = 1 << 2,
        kFrameArrived = 1 << 3,
        kLocalRunning = 1 << 4,
        kFollow = 1 << 5,
        kCorrectionAvailable = 1 << 6,
        kFrameEverReceived = 1 << 7,
        kRemoteMovedWhileStopped = 1 << 8,
        kWatchdog = 1 << 9,
        kResyncRequested = 1 << 10,
    };
    enum SyncState : int16_t
    {
        kFree = 0,
        kHoldingOff = 1,
        kFollowing = 2,
    };
    enum Event : int16_t
    {
        kNoEvent = 0,
        kStarted = 1,
        kStopped = 2,
        kMoved = 3,
        kJumped = 4,
    };
    enum CommandKind : int32_t
    {
        kLocate = 0,
        kStopAndLocate = 1,
        kStartInStep = 2,
        kStatus = 3,
    };
    struct TransportCommand
    {
        int64_t position = 0;   // samples, origin included
        int64_t systemTime = 0; // nanoseconds
        int32_t kind = kLocate;
    };
    // One slot stays free: the ring holds four commands.
    static constexpr int32_t kRingCapacity = 5;

    TAudioTimeCodeHandler();
    TAudioTimeCodeHandler(const TAudioTimeCodeHandler& other);
    TAudioTimeCodeHandler& operator=(const TAudioTimeCodeHandler&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new TAudioTimeCodeHandler(*this); }

    // GUI thread. On registers for the idle and shows "Idle"; off stops the transport when this
    // side runs, unregisters and shows "Offline". Either clears what was received.
    void setActive(bool on) override;
    void frameReceived(int64_t position, bool running, int64_t systemTimeNs, int64_t frameTime,
                       int32_t blockLength) override;
    void queueLocate(int64_t position) override;
    void setOrigin(int64_t samples) override { origin_.store(samples); }

    int32_t getSyncPosition(int32_t sampleTime, int64_t& position) override;
    bool isResyncPending() override { return hasFlag(kResyncRequested); }
    int32_t reservedQuery() override { return 0; }

    // Once per audio block, audio thread: position (samples, without origin) and running are
    // this side's; on return they hold what to send. Answers whether to send now.
    bool process(int64_t& position, bool& running, double sampleRate, int32_t blockLength, int32_t sampleTime);
    // "Idle" carries out the queued commands (GUI thread) and answers 1; other messages 0.
    int64_t notify(FMessage* message) override;
    void onIdle();
    // Clears what was received, keeping the active switch. GUI thread.
    void reset();
    // Reader side (GUI thread): the oldest queued command; false when none.
    bool takeCommand(TransportCommand& command);

    bool hasFlag(uint16_t flag) const { return (flags_.load() & flag) != 0; }
    void setFlag(uint16_t flag, bool on);
    bool isActive() const { return hasFlag(kActive); }
    int16_t getSyncState() const { return syncState_.load(std::memory_order_relaxed); }
    int64_t getRemotePosition() const { return remotePosition_.load(); }

protected:
    ~TAudioTimeCodeHandler() override;

private:
    void clear();
    void push(int64_t position, int64_t systemTime, int32_t kind);
    void dispatch(int16_t event);
    // The other side's position at the sample time, counted on from its last frame.
    int64_t remoteAt(int32_t sampleTime) const;
    void show(const char16_t* text);
    void stopTransportIfRunning();
    void registerForIdle(bool on);

    std::atomic<uint16_t> flags_{kWatchdog};
    // The sync state, the hold-off and the send countdown are the audio thread's, but the GUI
    // thread clears them and reads the state: relaxed atomics, as nothing else is published
    // through them.
    std::atomic<int16_t> syncState_{kFree};
    std::atomic<int16_t> remoteEvent_{kNoEvent};
    std::atomic<int64_t> origin_{0};
    std::atomic<int64_t> remotePosition_{0};
    std::atomic<int64_t> remoteFrameTime_{0};
    std::atomic<int64_t> remoteSystemTime_{0};
    int64_t lastLocalPosition_ = 0;
    std::atomic<int32_t> holdOff_{0};
    std::atomic<int32_t> sendCountdown_{0};
    TRingBuffer<TransportCommand> commands_;
    // Held by the thread writing the ring; a second writer drops its command.
    std::atomic_flag writing_ = ATOMIC_FLAG_INIT;
};

} // namespace vorn
