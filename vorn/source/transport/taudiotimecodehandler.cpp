// TAudioTimeCodeHandler: the events read from the received positions and from this side's
// blocks, the hold-off and follow periods, what is sent, and the commands carried out at idle.
#include "transport/taudiotimecodehandler.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "transport/tgtransport.h"
#include "transport/transportdevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

// The handler reaches FUnknown by more than one base, so the cast names the face to hand out: the
// one whose identifier the class record carries.
FUnknown* createHandler()
{
    return static_cast<ITimeCodeInterpreter*>(new TAudioTimeCodeHandler);
}

MetaClass gHandlerRecord(nullptr, &createHandler, ITimeCodeInterpreter::iid().data(), nullptr);

// A jump of the other side's frames, and of this side's blocks, beyond these sample counts.
constexpr int64_t kRemoteJump = 5000;
constexpr int64_t kLocalJump = 10;
// Further than this the other side is moved to before it starts.
constexpr double kStartDistanceSeconds = 0.75;
constexpr int64_t kDriftSamples = 100;
// A locate past a jump first goes this far beyond it, so that the start at the jump locates.
constexpr int64_t kJumpLead = 10000;
constexpr double kWatchdogSeconds = 0.5;
// What a clear drops. The active switch, the per-block switch and the watchdog are settings and
// stay, and kLocalRunning stays because it describes this side's transport, not what was received.
constexpr uint16_t kClearedFlags = TAudioTimeCodeHandler::kRemoteRunning | TAudioTimeCodeHandler::kFrameArrived |
                                   TAudioTimeCodeHandler::kFollow | TAudioTimeCodeHandler::kCorrectionAvailable |
                                   TAudioTimeCodeHandler::kFrameEverReceived |
                                   TAudioTimeCodeHandler::kRemoteMovedWhileStopped |
                                   TAudioTimeCodeHandler::kResyncRequested;

// The follow and hold-off periods last at least two blocks.
int32_t period(double sampleRate, double seconds, int32_t blockLength)
{
    // At 48000 Hz, 0.75 s gives 36000 samples; with blocks of 512 the lower bound of 1024 plays no
    // part, and it takes over only for blocks longer than 18000.
    return static_cast<int32_t>(std::max(sampleRate * seconds, 2.0 * blockLength));
}

// Sample times wrap as 32-bit values.
int32_t sampleDistance(int32_t sampleTime, int64_t frameTime)
{
    // Subtracting as unsigned and reading the result as signed gives the short way round the wrap:
    // sample time 4 against frame time 4294967290 is 10, not a huge negative number.
    return static_cast<int32_t>(static_cast<uint32_t>(sampleTime) - static_cast<uint32_t>(frameTime));
}

} // namespace

const FUID& ITimeCodeInterpreter::iid()
{
    // gHandlerRecord calls this during static initialisation; a local static is built at the first
    // call, so no initialisation order matters.
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x48539042, 0x75A340B0, 0xBF5AC0F6, 0x2BF4F637));
    return id;
}

const FUID& ISyncClock::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x9359BB26, 0x705F45CE, 0x9D679445, 0x3B6312CB));
    return id;
}

TAudioTimeCodeHandler::TAudioTimeCodeHandler()
{
    commands_.allocate(kRingCapacity);
}

// The ring cannot be copied as a member, so the waiting commands are peeked from the other
// handler, which keeps them, and put into a ring of this one's own. The writer flag starts clear.
TAudioTimeCodeHandler::TAudioTimeCodeHandler(const TAudioTimeCodeHandler& other)
    : CmObject(other), ITimeCodeInterpreter(), ISyncClock(), flags_(other.flags_.load()),
      syncState_(other.syncState_.load(std::memory_order_relaxed)), remoteEvent_(other.remoteEvent_.load()),
      origin_(other.origin_.load()),
      remotePosition_(other.remotePosition_.load()), remoteFrameTime_(other.remoteFrameTime_.load()),
      remoteSystemTime_(other.remoteSystemTime_.load()), lastLocalPosition_(other.lastLocalPosition_),
      holdOff_(other.holdOff_.load(std::memory_order_relaxed)),
      sendCountdown_(other.sendCountdown_.load(std::memory_order_relaxed))
{
    commands_.allocate(kRingCapacity);
    TransportCommand pending[kRingCapacity];
    const int32_t count = other.commands_.peek(kRingCapacity, pending);
    for (int32_t i = 0; i < count; i++)
        commands_.put(pending[i]);
    // The copy is not an idle client: it is inactive until it is switched on.
    flags_.fetch_and(static_cast<uint16_t>(~kActive));
}

TAudioTimeCodeHandler::~TAudioTimeCodeHandler()
{
    // An inactive handler is not registered for the idle and has nothing to undo. An active one
    // goes through the steps of switching off, so that the controller keeps no pointer to it.
    if (!isActive())
        return;
    stopTransportIfRunning();
    clear();
    registerForIdle(false);
    show(u"Offline");
}

tresult TAudioTimeCodeHandler::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITimeCodeInterpreter>(this, iid, obj) || answerInterface<ISyncClock>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void TAudioTimeCodeHandler::setFlag(uint16_t flag, bool on)
{
    // Atomic or/and change just the given bits, so a flag set by another thread at the same moment
    // is not lost. The mask may hold several flags at once.
    if (on)
        flags_.fetch_or(flag);
    else
        flags_.fetch_and(static_cast<uint16_t>(~flag));
}

void TAudioTimeCodeHandler::setActive(bool on)
{
    // Repeating the present setting must neither register a second time nor throw away what was
    // received.
    if (on == isActive())
        return;
    if (!on)
        stopTransportIfRunning();
    setFlag(kActive, on);
    clear();
    registerForIdle(on);
    show(on ? u"Idle" : u"Offline");
}

void TAudioTimeCodeHandler::reset()
{
    clear();
}

void TAudioTimeCodeHandler::clear()
{
    // Zeroing the send countdown makes the next block send at once, and dropping the event keeps
    // process from acting on one received before the clear. The origin and the last local position
    // are kept.
    flags_.fetch_and(static_cast<uint16_t>(~kClearedFlags));
    holdOff_.store(0, std::memory_order_relaxed);
    sendCountdown_.store(0, std::memory_order_relaxed);
    remotePosition_.store(0);
    remoteFrameTime_.store(0);
    remoteEvent_.store(kNoEvent);
    syncState_.store(kFree, std::memory_order_relaxed);
    // Emptied from the reading side, so that a writer on another thread keeps a sound ring.
    TransportCommand dropped;
    while (takeCommand(dropped)) {
    }
}

void TAudioTimeCodeHandler::registerForIdle(bool on)
{
    UController* controller = UController::instance();
    if (!controller)
        return;
    if (on)
        controller->addIdleClient(this);
    else
        controller->removeIdleClient(this);
}

void TAudioTimeCodeHandler::show(const char16_t* text)
{
    if (TransportDevice* device = TransportDevice::instance())
        device->displayMessage(UTranslator::translateText(text));
}

void TAudioTimeCodeHandler::stopTransportIfRunning()
{
    // This is the run state process saw in its latest block, so a transport that was not running
    // there is left alone.
    if (!hasFlag(kLocalRunning))
        return;
    if (TGTransport* transport = TGTransport::instance())
        transport->stop();
}

void TAudioTimeCodeHandler::push(int64_t position, int64_t systemTime, int32_t kind)
{
    // The flag is tried once and never waited for, since the callers may be audio threads. Acquire
    // here and release below hand the ring's writing side from one thread to the next.
    if (writing_.test_and_set(std::memory_order_acquire))
        return;
    commands_.put({position, systemTime, kind});
    writing_.clear(std::memory_order_release);
}

bool TAudioTimeCodeHandler::takeCommand(TransportCommand& command)
{
    return commands_.get(1, &command) == 1;
}

void TAudioTimeCodeHandler::queueLocate(int64_t position)
{
    // The command carries the time of the last received frame.
    push(position, remoteSystemTime_.load(), kLocate);
}

// Names the change since the previous frame by comparing run flag and position, then stores the
// new state for process. A running frame is expected one block after the last: with last 100000
// and a block of 512, position 105600 is 5088 off and a jump, while 105500 is 4988 off and passes
// as normal running.
void TAudioTimeCodeHandler::frameReceived(int64_t position, bool running, int64_t systemTimeNs, int64_t frameTime,
                                          int32_t blockLength)
{
    const bool wasRunning = hasFlag(kRemoteRunning);
    const int64_t last = remotePosition_.load();
    int16_t event = kNoEvent;
    if (running) {
        if (!wasRunning)
            event = kStarted;
        else if (std::llabs(position - last - blockLength) > kRemoteJump)
            event = kJumped;
    } else if (wasRunning) {
        event = kStopped;
    } else if (position != last) {
        event = kMoved;
    }
    remoteEvent_.store(event);
    setFlag(kRemoteRunning, running);
    // Position and time must be stored before dispatch, which reads both from these members for
    // its commands.
    remotePosition_.store(position);
    remoteSystemTime_.store(systemTimeNs);
    remoteFrameTime_.store(frameTime);
    // With kDispatchPerBlockOnly the commands wait for process; otherwise they are queued here,
    // without regard to a hold-off.
    if (!hasFlag(kDispatchPerBlockOnly) && isActive())
        dispatch(event);
    // Tells process that the stored position is fresh, so it does not advance it by a block
    // itself.
    setFlag(kFrameArrived | kFrameEverReceived, true);
}

// Turns an event into commands for the idle. The ring is read oldest first, so the order of pushes
// is the order of execution.
void TAudioTimeCodeHandler::dispatch(int16_t event)
{
    const int64_t position = remotePosition_.load();
    const int64_t time = remoteSystemTime_.load();
    switch (event) {
    case kStarted:
        push(position, time, kStartInStep);
        // Arms one answer of getSyncPosition, with which the engine can correct its position after
        // the start.
        setFlag(kCorrectionAvailable, true);
        break;
    case kJumped:
        // A jump to 200000 queues a locate to 210000 and then a start at 200000. The locate must
        // come first, as the idle ignores a start while one is already requested.
        push(position + kJumpLead, time, kStopAndLocate);
        push(position, time, kStartInStep);
        setFlag(kCorrectionAvailable, true);
        break;
    case kMoved:
        // Makes the idle use a plain start for the next kStartInStep instead of one tied to a
        // system time; a stop takes this back.
        setFlag(kRemoteMovedWhileStopped, true);
        push(position, time, kStopAndLocate);
        break;
    case kStopped:
        setFlag(kRemoteMovedWhileStopped, false);
        push(position, time, kStopAndLocate);
        break;
    default:
        break;
    }
}

int64_t TAudioTimeCodeHandler::remoteAt(int32_t sampleTime) const
{
    const int64_t position = remotePosition_.load();
    // A position of 48000 at frame time 1000 reads as 48256 at sample time 1256 while the other
    // side runs. Stopped, it stays 48000 whatever the sample time.
    return hasFlag(kRemoteRunning) ? position + sampleDistance(sampleTime, remoteFrameTime_.load()) : position;
}

int32_t TAudioTimeCodeHandler::getSyncPosition(int32_t sampleTime, int64_t& position)
{
    if (!hasFlag(kCorrectionAvailable) && !hasFlag(kResyncRequested))
        return 2;
    // Cleared before the position is read, so that an event arriving meanwhile arms a further
    // answer instead of being wiped out.
    setFlag(kCorrectionAvailable | kResyncRequested, false);
    // With position 96000 at frame time 5000 and origin 48000, sample time 5256 gives 48256.
    position = remotePosition_.load() + sampleDistance(sampleTime, remoteFrameTime_.load()) - origin_.load();
    return 0;
}

// Decides each block which side leads. A local event starts a hold-off in which remote events are
// ignored; a remote event starts a follow period in which local events are ignored, as they may be
// the result of the commands just queued. Without either, drift is watched.
bool TAudioTimeCodeHandler::process(int64_t& position, bool& running, double sampleRate, int32_t blockLength,
                                    int32_t sampleTime)
{
    const bool localRunning = running;
    const int64_t local = origin_.load() + position;
    const bool active = isActive();

    // Between frames the other side's position runs on with the blocks.
    if (!hasFlag(kFrameArrived) && hasFlag(kRemoteRunning)) {
        // Both move by the same amount, so remoteAt gives the same answer as before, while the
        // stored position stays current for the commands and for the next frame's jump test.
        remotePosition_.fetch_add(blockLength);
        remoteFrameTime_.fetch_add(blockLength);
    }
    const int64_t remote = remoteAt(sampleTime);

    int16_t localEvent = kNoEvent;
    if (localRunning) {
        if (!hasFlag(kLocalRunning))
            localEvent = kStarted;
        else if (std::llabs(local - lastLocalPosition_ - blockLength) > kLocalJump)
            localEvent = kJumped;
    } else if (hasFlag(kLocalRunning)) {
        localEvent = kStopped;
    } else if (local != lastLocalPosition_) {
        localEvent = kMoved;
    }
    // Kept up even while inactive, so that switching on does not see an old position as a jump.
    lastLocalPosition_ = local;
    setFlag(kLocalRunning, localRunning);

    const int32_t holdOff = holdOff_.load(std::memory_order_relaxed);
    if (active && holdOff > 0) {
        // A hold-off after a local event lasts while its commands wait to be carried out.
        TGTransport* transport = TGTransport::instance();
        // Commands still in the ring or pending in the transport would otherwise outlast the
        // hold-off and show up later as new changes.
        const bool waiting = !commands_.isEmpty() || (transport && transport->mayHavePendingCommands());
        if (!(syncState_.load(std::memory_order_relaxed) == kHoldingOff && waiting)) {
            // A reset on the GUI thread since the read wins: the count runs on from that value only.
            int32_t expected = holdOff;
            // A period of 36000 samples with blocks of 512 ends in the 71st block, where the
            // remaining 160 are cut to 0 and the state becomes free.
            const int32_t left = std::max(holdOff - blockLength, 0);
            if (holdOff_.compare_exchange_strong(expected, left, std::memory_order_relaxed) && left == 0)
                syncState_.store(kFree, std::memory_order_relaxed);
        }
    }

    bool sendNow = false;
    if (localEvent != kNoEvent && syncState_.load(std::memory_order_relaxed) != kFollowing) {
        if (active) {
            syncState_.store(kHoldingOff, std::memory_order_relaxed);
            // A jump holds off twice as long as a start, stop or move.
            holdOff_.store(period(sampleRate, localEvent == kJumped ? 1.5 : 0.75, blockLength),
                           std::memory_order_relaxed);
        }
        // This side leads from now on: what is sent is its own position, and at once, so the other
        // side need not wait for the countdown.
        setFlag(kFollow, false);
        push(0, remoteSystemTime_.load(), kStatus);
        sendNow = true;
    }

    const int16_t remoteEvent = remoteEvent_.load();
    if (active) {
        // Local events were handled first, so when both sides change in the same block the state
        // is already kHoldingOff and this side wins.
        if (remoteEvent != kNoEvent && syncState_.load(std::memory_order_relaxed) != kHoldingOff) {
            if (remoteEvent == kStarted && !localRunning &&
                std::fabs(static_cast<double>(remote - local)) > kStartDistanceSeconds * sampleRate)
                push(remote, remoteSystemTime_.load(), kStopAndLocate);
            // A start while this side runs, or a stop while it stands, needs no command and does
            // not make this side follow.
            const bool matches =
                (remoteEvent == kStarted && localRunning) || (remoteEvent == kStopped && !localRunning);
            if (!matches) {
                setFlag(kFollow, true);
                syncState_.store(kFollowing, std::memory_order_relaxed);
                holdOff_.store(period(sampleRate, 0.75, blockLength), std::memory_order_relaxed);
                dispatch(remoteEvent);
            }
        } else if (hasFlag(kFrameArrived) && remoteEvent == kNoEvent && hasFlag(kRemoteRunning) && hasFlag(kFollow) &&
                   syncState_.load(std::memory_order_relaxed) == kFree && localRunning && !hasFlag(kResyncRequested) &&
                   std::llabs(remote - local) > kDriftSamples) {
            // Drift is corrected without a transport command: the request lets getSyncPosition
            // answer once, and no new one is made until that answer is fetched. At 48000 Hz the
            // limit of 100 samples is about 2 ms.
            syncState_.store(kFollowing, std::memory_order_relaxed);
            setFlag(kFollow | kResyncRequested, true);
            holdOff_.store(period(sampleRate, 0.75, blockLength), std::memory_order_relaxed);
        }
    }

    setFlag(kFrameArrived, false);
    remoteEvent_.store(kNoEvent);

    if (sendCountdown_.load(std::memory_order_relaxed) <= 0 || sendNow) {
        // Without events something is sent about every half second, 24000 samples at 48000 Hz.
        sendCountdown_.store(static_cast<int32_t>(0.5 * sampleRate), std::memory_order_relaxed);
        // While following, the other side's own position is returned to it, so it sees no change
        // to react to. Either position includes the origin.
        if (hasFlag(kFollow)) {
            position = remote;
            running = hasFlag(kRemoteRunning);
        } else {
            position = local;
            running = localRunning;
        }
        return true;
    }
    // Counted down in place, so that a reset meanwhile still sends with the next block.
    sendCountdown_.fetch_sub(blockLength, std::memory_order_relaxed);
    return false;
}

int64_t TAudioTimeCodeHandler::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    onIdle();
    return 1;
}

void TAudioTimeCodeHandler::onIdle()
{
    TGTransport* transport = TGTransport::instance();
    if (!transport)
        return;
    TransportDevice* device = TransportDevice::instance();
    // The watchdog below acts only on a transport asked to run, and the command it pushes is
    // carried out by the loop in this same call.
    const bool starting = transport->getRequestedState() == TGTransport::kRequestStart;

    // Frames that stop coming while the other side ran: stop where it was last heard.
    if (hasFlag(kWatchdog) && commands_.isEmpty() && hasFlag(kRemoteRunning) && starting &&
        transport->getClockTime() - remoteSystemTime_.load() * 1e-9 > kWatchdogSeconds)
        push(remotePosition_.load(), remoteSystemTime_.load(), kStopAndLocate);

    const double sampleRate = transport->getSampleRate();
    TransportCommand command;
    while (takeCommand(command)) {
        // Read again for each command, because the one before it may have changed the requested
        // state.
        const bool startRequested = transport->getRequestedState() == TGTransport::kRequestStart;
        // Position 144000 with origin 48000 at 48000 Hz is 2 s. Without a sample rate the time is
        // 0 rather than a division by zero.
        const double seconds = sampleRate > 0.0 ? (command.position - origin_.load()) / sampleRate : 0.0;
        const TTime time(TTimeDomain::secondsDomain(), seconds);
        switch (command.kind) {
        // A running transport is located itself; a stopped one only has the device follow the
        // position.
        case kLocate:
            if (startRequested)
                transport->locate(time);
            else if (device)
                device->followExternalPosition(time);
            break;
        case kStopAndLocate:
            // Half a sample counts as standing there.
            if (!startRequested && sampleRate > 0.0 &&
                std::fabs(transport->getPositionSeconds() - seconds) < 0.5 / sampleRate)
                break;
            // While jogging, the locate is dropped and the shown text stays.
            if (transport->state != kTransportJog) {
                if (device)
                    device->setJogMode(false);
                transport->locate(time);
                show(u"Idle");
            }
            break;
        case kStartInStep:
            if (startRequested)
                break;
            // Jogging is ended through the device's own start. Otherwise jog mode and a delayed
            // locate are cleared first, so that neither disturbs the start.
            if (transport->state == kTransportJog) {
                if (device)
                    device->start();
            } else {
                if (device) {
                    device->setJogMode(false);
                    device->cancelDelayedLocate();
                }
                if (hasFlag(kRemoteMovedWhileStopped))
                    transport->start();
                else
                    transport->startAt(command.systemTime * 1e-9, time);
            }
            show(hasFlag(kDispatchPerBlockOnly) ? u"Slave" : u"Sync");
            break;
        case kStatus:
            show(hasFlag(kLocalRunning) ? u"Master" : u"Idle");
            break;
        default:
            break;
        }
    }
}

} // namespace vorn
