// The MIDI timecode reader: quarter frames assembled into timecode, the lock count and the start
// of the transport at the incoming position, drop-outs and standing timecode, full frames, and
// the frame-rate check.
#include "transport/tmtcreader.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "devices/pmidisetupview.h"
#include "gui/app/ucontroller.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/transportdevice.h"
#include "transport/ttimefields.h"

#include <cmath>
#include <cstdio>

namespace vorn {

namespace {

// Locks the transport to incoming MIDI timecode. receiveEvent passes quarter frames and sysex to
// their parsers, which fill the time fields; buildTime checks and converts these. A time completed
// from quarter frames goes to completeFrame, whose lock state decides when the transport starts,
// stops or is moved, while full frames and locate commands move it directly. The wakeup task ends
// a lock after a drop-out and carries out a full frame that had to wait. The GUI thread switches
// reading on and off, and on idle it applies an adopted frame rate and shows the status the other
// threads left.
FUnknown* createTimecodeReader() { return new TMtcReader(nullptr); }

// Standing timecode is chased after this many repeated frames.
constexpr int32_t kRepeatFrames = 15;

// The project kinds that count as the incoming kind: 29.97 as 30, 24.98 as 25, 23.98 as 24.
int32_t normalisedKind(int32_t kind)
{
    // An incoming rate code yields only 24, 25, 30 drop or 30, so the project's kind is brought to
    // one of these before the comparison. kTime60 passes unchanged and therefore matches no
    // incoming code.
    switch (kind) {
    case kTime2997Drop:
        return kTime30Drop;
    case kTime2997:
        return kTime30;
    case kTime2498:
        return kTime25;
    case kTime2398:
        return kTime24;
    default:
        return kind;
    }
}

} // namespace

MetaClass TMtcReader::metaClass("TMtcReader", &createTimecodeReader, nullptr, &PMidiDevice::metaClass);

UView* TMtcReader::createSetupView(int32_t kind)
{
    if (kind != 101)
        return PMidiDevice::createSetupView(kind);
    return new PMidiCustomSetupView(this, {{u"MTC Input", u"MIDI In port for MIDI Timecode"}}, 32, 160);
}

TMtcReader::TMtcReader(TGTransport* transport) : PMidiDevice("MTC Reader"), transport_(transport)
{
    addInput(new PMidiInput(this, "MTC MIDI Input", this), false);
}

TMtcReader::~TMtcReader()
{
    deactivate();
    // The input was given this object as its receiver, so the pointer is cleared before the object
    // goes.
    if (auto* input = static_cast<PMidiInput*>(getInput(0)))
        input->setReceiver(nullptr);
}

int32_t TMtcReader::kindOfRateCode(int32_t code)
{
    static constexpr int32_t kinds[4] = {kTime24, kTime25, kTime30Drop, kTime30};
    return kinds[code & 3];
}

bool TMtcReader::activate()
{
    // Reading runs while both the device and the sync switch are on, and whichever comes second
    // starts it. Without a transport deviceActive_ stays false, which keeps startReading and
    // stopReading from using a null pointer.
    if (!deviceActive_ && transport_) {
        deviceActive_ = true;
        if (syncActive_)
            startReading();
    }
    return true;
}

bool TMtcReader::deactivate()
{
    if (deviceActive_) {
        if (syncActive_)
            stopReading();
        deviceActive_ = false;
    }
    return true;
}

void TMtcReader::syncActivate()
{
    if (deviceActive_ && !syncActive_) {
        // Set before reading starts, because receiveEvent drops whatever arrives while the switch
        // is off.
        syncActive_ = true;
        startReading();
    }
    syncActive_ = true;
}

void TMtcReader::syncDeactivate()
{
    if (deviceActive_ && syncActive_)
        stopReading();
    syncActive_ = false;
}

int64_t TMtcReader::notify(FMessage* message)
{
    if (message && message->isId("Idle")) {
        applyAdoptedRate();
        showStatusOnDevice();
    } else if (message && message->isId("SyncActivate")) {
        syncActivate();
    } else if (message && message->isId("SyncDeactivate")) {
        syncDeactivate();
    }
    return 0;
}

void TMtcReader::setTolerances(const TMtcTolerances& tolerances)
{
    lockValue_.store(tolerances.lockValue, std::memory_order_relaxed);
    dropOutFrames_.store(tolerances.dropOutFrames, std::memory_order_relaxed);
    inhibitMilliseconds_.store(tolerances.inhibitMilliseconds, std::memory_order_relaxed);
    detectFrameRate_.store(tolerances.detectFrameRate, std::memory_order_relaxed);
}

void TMtcReader::startReading()
{
    if (const TransportDevice* device = TransportDevice::instance()) {
        TMtcTolerances tolerances;
        tolerances.lockValue = device->getLockFrames();
        tolerances.dropOutFrames = device->getDropOutFrames();
        tolerances.inhibitMilliseconds = device->getInhibitMilliseconds();
        tolerances.detectFrameRate = (device->getTimecodeFlags() & 1) != 0;
        setTolerances(tolerances);
    }
    task_ = transport_->addTask(this, kTaskId, 0.04, 1, true);
    // An adoption left from an earlier run would otherwise stand in for the project's kind in
    // checkRate.
    adoptedKind_.store(-1);
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
    lockState_.store(kIdle, std::memory_order_relaxed);
    startKind_.store(transport_->getFrameRateKind(), std::memory_order_relaxed);
    // Raised after startKind_ is stored: the input thread that sees the new count by its acquire
    // load also sees the kind belonging to it.
    readingStarts_.fetch_add(1, std::memory_order_release);
    PMidiDevice::activate();
    show(kShowsIdle);
    showStatusOnDevice();
}

void TMtcReader::stopReading()
{
    PMidiDevice::deactivate();
    lockState_.store(kIdle, std::memory_order_relaxed);
    transport_->stop();
    transport_->removeTask(task_);
    task_ = nullptr;
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    // A rate still waiting has to be set now, as the next start clears it.
    applyAdoptedRate();
    show(kShowsOffline);
    // No idle comes for the reader from now on.
    showStatusOnDevice();
}

void TMtcReader::showStatusOnDevice()
{
    // The input's thread and the clock thread only leave the status; the text is made here.
    const uint32_t status = status_.load(std::memory_order_acquire);
    TransportDevice* device = TransportDevice::instance();
    // statusOnDevice_ begins as all ones, a value show cannot produce, so the first status is
    // displayed whatever it is. Without a device the status is not marked as shown and is tried
    // again at the next call.
    if (status == statusOnDevice_ || !device)
        return;
    statusOnDevice_ = status;
    const std::string text = getStatusText();
    String translated(UTranslator::translateText(String().assignUtf8(text.c_str()).text16()));
    device->displayMessage(translated.text16());
}

double TMtcReader::nowMilliseconds() const { return transport_->getCurrentPosition() * 1000.0; }

int32_t TMtcReader::receiveEvent(PMidiEvent* event)
{
    if (!event || !syncActive_.load() || !transport_)
        return 0;
    // Only timecode comes on the input's thread alone: another source of the input delivers on
    // its own thread (a source that goes releases its keys on the GUI thread), so anything else
    // is let go before the input thread's own state is touched.
    const bool sysex = event->isTypeOf("PSysexEvent");
    if (!sysex && event->getStatus() != 0xF1)
        return 0;
    const uint32_t starts = readingStarts_.load(std::memory_order_acquire);
    if (starts != readingStartsSeen_) {
        readingStartsSeen_ = starts;
        // Keeps the first time after a start from counting as a repeat: even 00:00:00:00 differs
        // from -1.
        previousFrames_ = -1.0;
        hours_ = minutes_ = seconds_ = frames_ = 0;
        timecodeKind_ = startKind_.load(std::memory_order_relaxed);
    }
    if (sysex)
        receiveSysex(*static_cast<PSysexEvent*>(event));
    else
        receiveQuarterFrame(*event);
    return 0;
}

void TMtcReader::receiveQuarterFrame(const PMidiEvent& event)
{
    // Timecode that arrives while the user shuttles cannot start a lock until a while after.
    if (TransportDevice::isShuttlingPublished()) {
        // Every piece that arrives during shuttling moves the deadline on, so by default the wait
        // ends 500 ms after the last one. No frame completes meanwhile, so an existing lock can
        // run out in wakeup.
        inhibitUntil_.store(nowMilliseconds() + inhibitMilliseconds_.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
        return;
    }
    const uint8_t data = event.getData1();
    const int32_t piece = (data >> 4) & 7;
    // After a gap the fields may mix two times, so the next completed one is thrown away: if 5
    // follows 2, pieces 6 and 7 still finish a time, but completeFrame skips it. Timecode running
    // backwards ends up here at each piece and never completes.
    if (piece != (previousPiece_ + 1) % 8) {
        previousPiece_ = piece;
        skipNextFrame_ = true;
        return;
    }
    previousPiece_ = piece;
    // The time being spelled out belongs to the moment of piece 0, although it is known only at
    // piece 7. completeFrame hands this moment to startAt together with the position.
    if (piece == 0)
        pieceZeroTime_ = event.getTime();
    const uint8_t nibble = data & 0x0F;
    if (piece % 2 == 0) {
        lowNibble_ = nibble;
        return;
    }
    const int32_t value = lowNibble_ | nibble << 4;
    switch (piece) {
    case 1: frames_ = value; break;
    case 3: seconds_ = value; break;
    case 5: minutes_ = value; break;
    default:
        // Piece 7 carries the rate above the top hour bit: 0x61 is hour 1 with rate code 3. The
        // rate is checked before buildTime because checkRate may change the kind the fields are
        // converted in.
        hours_ = value & 0x1F;
        checkRate((value >> 5) & 3);
        if (buildTime(mtcFrames_))
            completeFrame();
        break;
    }
}

bool TMtcReader::buildTime(double& frames) const
{
    // Rounding up turns 29.97 into 30, so frame numbers 0 to 29 pass. When a field is out of range
    // the caller's frames value is left untouched.
    const int32_t perSecond = static_cast<int32_t>(std::ceil(frameRateOfKind(timecodeKind_)));
    if (hours_ > 23 || minutes_ > 59 || seconds_ > 59 || frames_ >= perSecond)
        return false;
    const TTime anyTime(TTimeDomain(timecodeKind_, transport_->getSampleRate()), 0.0);
    const int64_t numbers[TTimeFields::kMaxFields] = {0, hours_, minutes_, seconds_, frames_, 0, 0};
    frames = anyTime.fieldsToValue(numbers);
    return true;
}

double TMtcReader::toProjectSeconds(double frames) const
{
    // Both the time and the length of the day are measured in the incoming kind. The result may be
    // negative, when the timecode lies before the start of the project.
    const TTimeDomain domain(timecodeKind_, transport_->getSampleRate());
    const double seconds = TTime(domain, frames).getSeconds();
    return TransportDevice::timecodeToProjectSeconds(seconds, TTime(domain, domain.unitsPerDay()).getSeconds());
}

void TMtcReader::moveTransport(double frames)
{
    transport_->queueLocate(TTime(TTimeDomain::secondsDomain(), toProjectSeconds(frames)));
}

void TMtcReader::completeFrame()
{
    if (skipNextFrame_) {
        skipNextFrame_ = false;
        return;
    }
    frameTime_ = pieceZeroTime_;
    // Eight pieces span two frames, so running timecode gives a difference of exactly 2, for
    // example 100 then 102. Zero means that the timecode stands still.
    const double delta = mtcFrames_ - previousFrames_;
    previousFrames_ = mtcFrames_;
    if (delta == 0.0) {
        if (parked_)
            return;
        lockState_.store(kIdle, std::memory_order_relaxed);
        if (transport_->isPlaying())
            transport_->queueStop();
        // From 15, the sixteenth repeat brings the count to -1 and moves the transport once. After
        // that parked_ makes further repeats return early, until a different time arrives.
        if (--repeatCounter_ < 0) {
            parked_ = true;
            moveTransport(mtcFrames_ - 2.0);
        }
        return;
    }
    repeatCounter_ = kRepeatFrames;
    parked_ = false;
    switch (lockState_.load(std::memory_order_relaxed)) {
    case kIdle:
        lockCounter_ = lockValue_.load(std::memory_order_relaxed);
        lockState_.store(kLocking, std::memory_order_relaxed);
        break;
    case kLocking: {
        if (nowMilliseconds() < inhibitUntil_.load(std::memory_order_relaxed))
            break;
        // Only an unbroken run counts towards the lock; a jump fills the count again.
        if (delta != 2.0) {
            lockCounter_ = lockValue_.load(std::memory_order_relaxed);
            break;
        }
        // The default of 6 goes to 4, 2 and 0, so the third consecutive time after the one that
        // left idle makes the lock.
        lockCounter_ -= 2;
        if (lockCounter_ > 0)
            break;
        const double position = toProjectSeconds(mtcFrames_);
        // More than half a second before the project start the transport waits at zero. The state
        // stays at locking with a full count, so the position is tested again after each further
        // run until it comes into range.
        if (position < -0.5) {
            // The displays are told where the locate runs: posting a message here would
            // allocate on the input's thread.
            if (transport_->getPositionSeconds() != 0.0)
                transport_->queueLocate(TTime(TTimeDomain::secondsDomain(), 0.0), true);
            lockCounter_ = lockValue_.load(std::memory_order_relaxed);
            break;
        }
        // frameTime_ and the position describe the same instant, so the transport can make up for
        // the time that the remaining pieces took to arrive.
        transport_->startAt(frameTime_, TTime(TTimeDomain::secondsDomain(), position));
        dropOutCounter_.store(dropOutFrames_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        showLock();
        lockState_.store(kLocked, std::memory_order_relaxed);
        break;
    }
    default:
        dropOutCounter_.store(dropOutFrames_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        // A transport that someone stopped ends the lock, and the inhibit time keeps the still
        // running timecode from starting it again at once. A start requested but not yet carried
        // out is not taken for a stop. The difference between frames is not looked at here, so a
        // jump alone does not end a lock.
        if (!transport_->isPlaying() && transport_->getRequestedState() != TGTransport::kRequestStart) {
            lockState_.store(kIdle, std::memory_order_relaxed);
            show(kShowsIdle);
            inhibitUntil_.store(nowMilliseconds() + inhibitMilliseconds_.load(std::memory_order_relaxed),
                                std::memory_order_relaxed);
        }
        break;
    }
}

void TMtcReader::wakeup(int32_t id, double time)
{
    if (!transport_)
        return;
    if (lockState_.load(std::memory_order_relaxed) == kLocked) {
        // Counted down in place: a frame that sets the count meanwhile is not undone.
        if (dropOutCounter_.fetch_sub(1, std::memory_order_relaxed) - 1 <= 0) {
            lockState_.store(kIdle, std::memory_order_relaxed);
            if (transport_->state != kTransportOffline)
                transport_->stop();
            inhibitUntil_.store(nowMilliseconds() + inhibitMilliseconds_.load(std::memory_order_relaxed),
                                std::memory_order_relaxed);
            show(kShowsIdle);
        }
    } else if (lockState_.load(std::memory_order_relaxed) == kIdle && !transport_->isPlaying() &&
               fullFrameReceived_.exchange(false, std::memory_order_acquire)) {
        moveTransport(fullFrameFrames_.load(std::memory_order_relaxed));
    }
}

void TMtcReader::receiveSysex(const PSysexEvent& event)
{
    const uint8_t* b = event.getBytes();
    const int32_t n = event.getByteCount();
    if (n < 4 || b[0] != 0xF0 || b[1] != 0x7F)
        return;
    if (b[3] == 0x06) {
        receiveMachineCommands(b, n);
        return;
    }
    // The exact length is tested first, which also makes the bytes read below certain to exist.
    const bool fullFrame = n == 10 && b[3] == 0x01 && b[4] == 0x01 && b[9] == 0xF7;
    const bool response = n == 11 && b[3] == 0x07 && b[4] == 0x01 && b[10] == 0xF7;
    if (!fullFrame && !response)
        return;
    if (fullFrame)
        checkRate((b[5] >> 5) & 3);
    hours_ = b[5] & 0x1F;
    // A full frame's bytes are taken unmasked, so that buildTime refuses an excessive value such
    // as 0x7F (127); in a response the upper bits are removed first.
    minutes_ = response ? b[6] & 0x3F : b[6];
    seconds_ = response ? b[7] & 0x3F : b[7];
    frames_ = response ? b[8] & 0x1F : b[8];
    // A local value keeps mtcFrames_, from which completeFrame takes its differences, free of
    // sysex times.
    double frames = 0.0;
    if (!buildTime(frames))
        return;
    if (lockState_.load(std::memory_order_relaxed) != kLocked && !transport_->isPlaying()) {
        moveTransport(frames);
    } else {
        // A later full frame replaces one that is still waiting.
        fullFrameFrames_.store(frames, std::memory_order_relaxed);
        fullFrameReceived_.store(true, std::memory_order_release);
    }
}

void TMtcReader::receiveMachineCommands(const uint8_t* b, int32_t n)
{
    constexpr uint8_t kLocate = 0x44;
    // Each command is its number, the count of its data bytes and the data; a command that
    // claims more bytes than the message holds ends the walk.
    int32_t at = 4;
    // In F0 7F 7F 06 44 06 01 hh mm ss ff sf F7 the walk starts at 4, finds count 6, and goes on
    // to 4 + 2 + 6 = 12, where F7 ends it.
    while (at + 1 < n && b[at] != 0xF7) {
        const uint8_t command = b[at];
        const int32_t count = b[at + 1];
        const uint8_t* data = b + at + 2;
        if (at + 2 + count > n)
            return;
        // The count of 6 ensures that data[1] to data[4] lie within the message. A locate is
        // ignored while locking as well as when locked.
        if (command == kLocate && count == 6 && data[0] == 0x01 &&
            lockState_.load(std::memory_order_relaxed) == kIdle) {
            checkRate((data[1] >> 5) & 3);
            hours_ = data[1] & 0x1F;
            minutes_ = data[2];
            seconds_ = data[3];
            frames_ = data[4];
            if (double frames = 0.0; buildTime(frames))
                moveTransport(frames);
        }
        at += 2 + count;
    }
}

void TMtcReader::checkRate(int32_t rateCode)
{
    const int32_t incoming = kindOfRateCode(rateCode);
    if (incoming == normalisedKind(projectKind())) {
        rateMismatchCount_ = 0;
        pendingMismatch_ = -1;
        return;
    }
    // The first two mismatches in a row are let pass and the third one acts. The count then starts
    // again, so a lasting difference is handled at every third check.
    if (++rateMismatchCount_ <= 2)
        return;
    rateMismatchCount_ = 0;
    if (detectFrameRate_.load(std::memory_order_relaxed)) {
        // The transport tells its dependents of a new kind at once: that is GUI work, which
        // the idle does, not this real-time thread.
        timecodeKind_ = incoming == kTime30Drop ? kTime2997Drop : incoming;
        adoptedKind_.store(timecodeKind_);
        pendingMismatch_ = -1;
    } else {
        pendingMismatch_ = incoming;
        show(kShowsMismatch, incoming);
    }
}

int32_t TMtcReader::projectKind() const
{
    const int32_t adopted = adoptedKind_.load();
    return adopted >= 0 ? adopted : transport_->getFrameRateKind();
}

void TMtcReader::applyAdoptedRate()
{
    // Taking and clearing in one step means that a rate adopted by the input thread just
    // afterwards is kept for the next call.
    if (const int32_t kind = adoptedKind_.exchange(-1); kind >= 0 && transport_)
        transport_->setFrameRateKind(kind);
}

std::string TMtcReader::mismatchText(int32_t incomingKind) const
{
    const int32_t project = normalisedKind(transport_->getFrameRateKind());
    // The project's rate may have been changed since the mismatch was reported; there is then
    // nothing left to show.
    if (project == incomingKind)
        return std::string();
    // The drop and non-drop kinds would print as much the same number, so letters tell them apart.
    if (project == kTime30 && incomingKind == kTime30Drop)
        return "ND <> D";
    if (project == kTime30Drop && incomingKind == kTime30)
        return "D <> ND";
    char text[32];
    // The casts cut off the fraction: a 29.97 project receiving 24 reads "29 <> 24".
    snprintf(text, sizeof text, "%d <> %d", static_cast<int>(transport_->getFrameRate()),
             static_cast<int>(frameRateOfKind(incomingKind)));
    return text;
}

void TMtcReader::showLock()
{
    // A known mismatch takes precedence, so locking does not hide it behind the lock text.
    if (pendingMismatch_ >= 0)
        show(kShowsMismatch, pendingMismatch_);
    else
        show(kShowsLock, timecodeKind_);
}

std::string TMtcReader::getStatusText() const
{
    const uint32_t status = status_.load(std::memory_order_acquire);
    // Undoes the packing in show: the low byte is the status and the bits above it the kind.
    const int32_t kind = static_cast<int32_t>(status >> 8);
    switch (status & 0xFF) {
    case kShowsIdle: return "Idle";
    case kShowsOffline: return "Offline";
    case kShowsLock: return lockText(kind);
    default: return mismatchText(kind);
    }
}

std::string TMtcReader::lockText(int32_t kind)
{
    switch (kind) {
    case kTime24: return "Lock 24";
    case kTime25: return "Lock 25";
    case kTime2997: return "Lock 29";
    case kTime30: return "Lock 30";
    case kTime2997Drop: return "Lock 29d";
    case kTime30Drop: return "Lock 30d";
    case kTime2398: return "Lock 24p";
    case kTime2498: return "Lock 25p";
    case kTime5994: return "Lock 59";
    case kTime60: return "Lock 60";
    default: return std::string();
    }
}

} // namespace vorn
