// TransportDevice's panel actions: what the transport panel's buttons and fields do (start, stop,
// record and count-in, cycle, locators, time formats, record modes).
#include "transport/transportdevice.h"

#include "base/fstreamer.h"
#include "base/fuid.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "devices/pstudio.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/uview.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "tempobeat/itempotrack.h"
#include "transport/tgtransport.h"
#include "transport/itransportdisplay.h"
#include "transport/tmetronome.h"
#include "transport/tmetronomecontroller.h"
#include "transport/transportcommands.h"
#include "transport/transportpopup.h"
#include "transport/transportvaluetable.h"
#include "transport/tsyncdialog.h"
#include "transport/ttempovalue.h"
#include "transport/ttimedomainvalue.h"
#include "transport/ttimevalue.h"
#include "transport/tvudslave.h"
#include "transport/ualphavalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace vorn {

namespace {

TTime secondsTime(double value)
{
    return TTime(TTimeDomain::secondsDomain(), value);
}

// A marker button pressed with a modifier sets its marker (locator) instead of going there.
bool modifierHeld()
{
    UController* controller = UController::instance();
    // Any modifier counts; without a controller the answer is false.
    return controller && controller->getModifiers() != 0;
}

// A switch clicked with Ctrl opens its set-up instead and is set back.
bool ctrlHeld()
{
    UController* controller = UController::instance();
    return controller && (controller->getModifiers() & UModifier::kCtrl);
}

} // namespace

// ---- panel actions ----

void TransportDevice::handleValueChange(UValue* value)
{
    // Whatever the change does to the winding, the jog mode or the rolls reaches the other
    // threads.
    struct Publish
    {
        TransportDevice& device;
        ~Publish()
        {
            // The destructor runs on each way out of the method, the early return included, so no
            // case has to publish for itself.
            device.publishMotion();
            device.publishRolls();
        }
    } publish{*this};
    TGTransport* global = transport();
    // When offline, or without a value, the change is not acted on; the buttons are only set back
    // to what the transport does.
    if (!value || (global && global->state == kTransportOffline)) {
        updateButtonStates();
        return;
    }
    const int32_t tag = value->getTag();
    // Buttons that act once per press test this, so the change back to 0 does nothing.
    const bool on = value->getInt() != 0;
    switch (tag) {
    case kStart:
        onStart();
        return;
    case kStop:
        onStop();
        return;
    case kRecord:
        onRecord();
        return;
    case kForward:
    case kFastForward:
    case kRewind:
    case kFastRewind:
        onWind(tag);
        // In edit mode what follows the transport follows the wind too.
        if (intOf(kEditMode))
            rereadTransportSettings();
        return;
    case kOneButtonRecord:
        if (on)
            onOneButtonRecord();
        return;
    case kPunchIn:
    case kPunchOut:
    case kPunchInTime:
    case kPunchOutTime:
        onPunch(tag, on);
        return;
    case kCycle:
        onCycle();
        return;
    case kCycleLeftTime:
    case kCycleRightTime:
        onLocators();
        return;
    case kToLeftLocator:
    case kToRightLocator:
        if (on)
            locate(timeValue(tag == kToLeftLocator ? kCycleLeftTime : kCycleRightTime)->getTime());
        return;
    case kSetLeftLocator:
    case kSetRightLocator:
        // The locator gets the displayed time as a reported edit, as if it had been typed into the
        // field.
        if (on)
            timeValue(tag == kSetLeftLocator ? kCycleLeftTime : kCycleRightTime)
                ->setTimeAndReportEdit(timeValue(kDisplayTime)->getTime());
        return;
    case kMarkerButtonL:
    case kMarkerButtonR:
        if (on)
            press(tag == kMarkerButtonL ? (modifierHeld() ? kSetLeftLocator : kToLeftLocator)
                                        : (modifierHeld() ? kSetRightLocator : kToRightLocator));
        return;
    case kGotoNextMarker:
    case kGotoPrevMarker:
        if (on)
            gotoNeighbourMarker(tag == kGotoNextMarker);
        return;
    case kReturnToZero:
        if (on)
            returnToZero();
        return;
    case kGotoEnd:
        if (on)
            gotoEnd();
        return;
    case kNudgeUp:
    case kNudgeDown:
        if (on)
            nudgeCursor(tag == kNudgeUp);
        return;
    case kNudgeUpFrame:
    case kNudgeDownFrame:
        if (on)
            nudgeFrames(tag == kNudgeUpFrame);
        return;
    case kStepBar:
    case kStepBackBar:
        if (on)
            nudgeBar(tag == kStepBar);
        return;
    case kTime:
        onTime();
        return;
    case kDisplayTime:
        // A change of the displayed position does not locate at once. Each further change moves
        // the deadline on, and onStart and onRecord use the displayed position if they come while
        // it is pending.
        if (global)
            pendingLocateDeadline_ = global->getClockTime() + kDelayedLocateSeconds;
        return;
    case kTimeFormat:
        onTimeFormat();
        return;
    case kTimeFormat2:
        onTimeFormat2();
        return;
    case kSwapTimeFormats:
        if (on)
            onSwapTimeFormats();
        return;
    case kTempo:
        onTempo();
        return;
    case kSignature:
        onSignature();
        return;
    case kMasterOn:
        // The click has already flipped the value, so the opposite of on is the state before it.
        // It is restored before the set-up opens; the other Ctrl cases below work alike.
        if (ctrlHeld()) {
            show(kMasterOn, on ? 0 : 1);
            openTempoTrack();
            return;
        }
        onMasterOn(on);
        return;
    case kEditMode:
    case kPreRoll:
    case kPostRoll:
        rereadTransportSettings();
        return;
    case kUsePreRoll:
    case kUsePostRoll: {
        const bool pre = tag == kUsePreRoll;
        // Pre-roll and count-in exclude each other; the metronome hears the precount go off.
        if (pre && on && intOf(kPrecountOn)) {
            show(kPrecountOn, 0);
            tellMetronome();
        }
        // With Ctrl the other roll follows; it sees the same state and leaves this one alone.
        const int32_t partner = pre ? kUsePostRoll : kUsePreRoll;
        if (ctrlHeld() && intOf(partner) != int32_t(on))
            findValue(partner)->editInt(on ? 1 : 0);
        // The length field of a roll can be edited only while that roll is switched on.
        values_->enableValue(pre ? kPreRoll : kPostRoll, on);
        rereadTransportSettings();
        return;
    }
    case kPrecountOn:
        if (ctrlHeld()) {
            // A precount switched off while pre-roll is on stays off: the two exclude each other.
            if (intOf(kUsePreRoll) && !on)
                return;
            show(kPrecountOn, on ? 0 : 1);
            openMetronomeSetup();
            return;
        }
        // Precount on puts pre-roll out; precount off also ends a count-in that is running.
        if (on)
            show(kUsePreRoll, 0);
        else
            stopCountIn();
        // The pre-roll value is read again here because the lines above may just have cleared it.
        values_->enableValue(kPreRoll, intOf(kUsePreRoll) != 0);
        tellMetronome();
        changed(kMsgChanged);
        return;
    case kMetronomeOn:
        if (ctrlHeld()) {
            show(kMetronomeOn, on ? 0 : 1);
            openMetronomeSetup();
            return;
        }
        tellMetronome();
        changed(kMsgChanged);
        return;
    case kMidiRecordMode:
    case kMidiCycleRecordMode:
        onRecordModes(tag == kMidiRecordMode);
        return;
    case kShuttleSpeed:
        onShuttleWheel();
        return;
    case kSyncActive:
        if (ctrlHeld()) {
            show(kSyncActive, on ? 0 : 1);
            openSyncDialog();
            return;
        }
        setSyncActive(on);
        reapplyCycle();
        return;
    case kJog:
        onJog();
        return;
    case kJogLeft:
    case kJogRight:
        if (on)
            onJogStep(tag == kJogRight);
        return;
    default:
        // Numbered buttons are ranges of tags, and the marker number is the distance from the
        // first tag plus one: kToMarkerFirst + 2 goes to marker 3. The shuttle tags are passed on
        // when switched off as well, the marker tags only when on.
        if (tag >= kShuttleFirst && tag <= kShuttleLast)
            onShuttlePlay(tag);
        else if (on && tag >= kMarkerButtonFirst && tag < kMarkerButtonFirst + kMarkerButtons)
            modifierHeld() ? setMarkerHere(tag - kMarkerButtonFirst + 1) : gotoMarker(tag - kMarkerButtonFirst + 1);
        else if (on && tag >= kToMarkerFirst && tag < kToMarkerFirst + kNumberedMarkers)
            gotoMarker(tag - kToMarkerFirst + 1);
        else if (on && tag >= kSetMarkerFirst && tag < kSetMarkerFirst + kNumberedMarkers)
            setMarkerHere(tag - kSetMarkerFirst + 1);
        return;
    }
}

// Start has several meanings, tested in this order: end a count-in, end a jog, play on from a
// wind, or start from rest. A transport that already runs is left alone, and startPosition_ keeps
// its value.
void TransportDevice::onStart()
{
    setJogMode(false);
    // Start during a count-in ends the count-in, as stop does.
    if (countingIn_) {
        stopCountIn();
        return;
    }
    if (!intOf(kStart) || !locateTarget_)
        return;
    if (TGTransport* global = transport(); global && global->state == kTransportJog) {
        // Playback starts once the shuttle clock has come to rest.
        startWaiting_ = true;
        // The start is left pending with a deadline one second ahead on the transport's clock.
        deferredStartDeadline_ = global->getClockTime() + 1.0;
        shuttleClock_->setHolding(true);
        // A clock that does not take the hold has no coming to rest to wait for, so the jog ends
        // at once at its position.
        if (!shuttleClock_->isHolding())
            endJogAt(secondsTime(shuttleClock_->getPosition()));
        return;
    }
    if (isWinding()) {
        // Playback starts where the wind has got to.
        locateTarget_->locate(timeValue(kTime)->getTime());
        locateTarget_->start();
        forwarding_ = false;
        rewinding_ = false;
        shuttleClock_->stop(false);
        for (int32_t tag : {int32_t(kFastRewind), int32_t(kFastForward)})
            show(tag, 0);
        updateButtonStates();
        return;
    }
    if (transportRunsOrStarts())
        return;
    if (pendingLocateDeadline_ > 0.0) {
        // The position shown on the panel becomes the real one before the start.
        getDisplayPosition(startPosition_);
        locate(startPosition_);
    } else {
        getPosition(startPosition_);
    }
    auto* preRoll = timeValue(kPreRoll);
    // The subtraction is made in the pre-roll's own domain, so a length in bars is taken off in
    // bars. startPosition_ is not moved: with a start at 10 s and a pre-roll of 2 s, playback
    // begins at 8 s, but a return to the start position goes to 10 s.
    if (intOf(kUsePreRoll) && preRoll->getTime().getValue() != 0.0) {
        TTime from(preRoll->getTime().getDomain(), startPosition_);
        from.setValue(from.getValue() - preRoll->getTime().getValue());
        locateTarget_->locate(from);
    }
    // onStop hands this to finishStop, so that a stop takes full effect even if the target does
    // not report that it runs.
    startedByDevice_ = true;
    locateTarget_->start();
    // For a target other than the global transport, the start having been sent is enough to count
    // as running.
    running_ = transportRunsOrStarts() || locateTarget_ != transport();
    updateButtonStates();
}

// Settles the record lock first, then a jog or one button recording, then the shuttle state, and
// at last ends either the count-in or the playback. It can return early twice: when the user keeps
// recording, and when a jog has yet to come to rest.
void TransportDevice::onStop()
{
    TGTransport* global = transport();
    // Taken before the question: the idle passes of its modal run light the buttons again.
    const bool stopOn = intOf(kStop) != 0;
    if (intOf(kRecordLock)) {
        // Kept recording, the lights show the running transport again: the stop may have put
        // out Start before it asked.
        if (!askStopRecording()) {
            updateButtonStates();
            return;
        }
        // The same three steps as Unlock Record; leaving one out would keep the button disabled or
        // the transport locked.
        show(kRecordLock, 0);
        values_->enableValue(kRecord, true);
        if (global)
            global->setRecordLock(false);
    }
    if (UValue* prerolling = values_->getValueByName(kPrerollingName))
        prerolling->setInt(0);
    bool jogEnds = false;
    TTime jogEnd;
    if (!oneButtonRecord_) {
        if (global && global->state == kTransportJog && shuttleClock_->getState() != 1) {
            shuttleClock_->setHolding(true);
            if (shuttleClock_->isHolding()) {
                // The rest of the stop is put off, with a deadline half a second ahead. Nothing
                // below has been reset yet, so recordPressed_ and startedByDevice_ still hold for
                // the stop that follows.
                deferredStopDeadline_ = global->getClockTime() + 0.5;
                return;
            }
            // A clock that cannot hold comes to rest here, and the transport goes where it got
            // to (the default clock forgets its position once stopped).
            jogEnds = true;
            jogEnd = secondsTime(shuttleClock_->getPosition());
        }
    } else {
        // Takes back the punch-out that onOneButtonRecord switched on for this recording.
        show(kPunchOut, 0);
        if (global)
            global->setPunchOutOn(false);
        oneButtonRecord_ = false;
    }
    // Both flags are copied before they are cleared, because finishStop needs their values from
    // before the stop.
    const bool pressedRecord = recordPressed_;
    const bool startedHere = startedByDevice_;
    recordPressed_ = false;
    startedByDevice_ = false;
    shuttleClock_->stop(false);
    show(kJogActive, 0);
    if (global) {
        if (global->state != kTransportOwnClock) {
            global->setState(kTransportOwnClock);
            shuttleClock_->onTransportStop(false);
        }
        // Removes a stop point that is still set, such as the one from "Play until Next Marker";
        // otherwise it would end a later playback.
        global->setAutoStop(-1.0, false);
    }
    show(kShuttleSpeed, kShuttleCentre);
    currentWindFactor_ = 4.0;
    // During a count-in the transport has not been started yet, so there is only the count-in to
    // end.
    if (countingIn_) {
        stopCountIn();
    } else if (stopOn && locateTarget_) {
        finishStop(pressedRecord, startedHere);
        // Comes after finishStop, which may locate by itself, so that the place where the jog
        // ended is the final one.
        if (jogEnds)
            locate(jogEnd);
    }
    machineControlState_ = 0;
}

// Handles three cases: playback or recording is stopped and the position settled; a transport at
// rest goes back to its start position; and a wind ends where it is. The caller must have made
// sure that locateTarget_ is set.
void TransportDevice::finishStop(bool pressedRecord, bool startedHere)
{
    TGTransport* global = transport();
    const bool wasMoving = transportRunsOrStarts();
    // A transport that does not report motion still gets the stop if an external machine is in use
    // or if this device has just sent a start or a record.
    if (wasMoving || externalMachine_ || pressedRecord || startedHere) {
        if (!wasMoving) {
            show(kStart, 0);
            show(kRecord, 0);
        }
        locateTarget_->stop();
        // A wind the device ran itself (the machine had refused it) stops where it got to.
        const bool winding = isWinding();
        if (!winding) {
            // With return to start switched on, or without a global transport, the position
            // becomes startPosition_; otherwise it stays where playback stopped. Started at 10 s
            // and stopped at 14 s, that is 10 s or 14 s. During a wind kTime is left alone and
            // keeps the wind's position.
            TTime now = startPosition_;
            if (!isReturnToStartOnStop() && global)
                now = global->getPositionSnapshot();
            timeValue(kTime)->setTime(now);
        }
        // A target other than the global transport is sent a locate only when it has to return to
        // the start.
        if (locateTarget_ == global || isReturnToStartOnStop()) {
            locateTarget_->locate(timeValue(kTime)->getTime());
            timeValue(kDisplayTime)->setTime(timeValue(kTime)->getTime());
        }
        releaseWindValues();
        forwarding_ = false;
        rewinding_ = false;
        externalShuttling_ = false;
        shuttlingWithoutExternal_ = false;
    } else if (!isWinding()) {
        // This return only goes back: a position at or before startPosition_ stays. It is what a
        // second press of Stop does.
        if (global && global->getPositionSnapshot().isGreater(startPosition_))
            locate(startPosition_);
    } else {
        releaseWindValues();
        forwarding_ = false;
        rewinding_ = false;
        shuttleClock_->stop(false);
        // Where the wind ended becomes the new start position, so that the next stop does not jump
        // back to the old one.
        if (global)
            startPosition_ = global->getPositionSnapshot();
        updateButtonStates();
    }
}

void TransportDevice::releaseWindValues()
{
    for (int32_t tag : {int32_t(kRewind), int32_t(kForward), int32_t(kFastRewind), int32_t(kFastForward)})
        show(tag, 0);
}

// Switching Record off, or on while the transport runs, goes straight to recordSwitch. From rest
// the start position is settled first, and then either a count-in or the recording begins.
void TransportDevice::onRecord()
{
    TGTransport* global = transport();
    // Tells a stop that comes meanwhile that recording was asked for. recordSwitch and
    // beginCountIn clear it; the return for external sync below leaves it set.
    recordPressed_ = true;
    if (!intOf(kRecord) || transportRunsOrStarts()) {
        stopCountIn();
        recordSwitch();
        recordPressed_ = false;
        return;
    }
    if (intOf(kSyncActive) && locateTarget_ == global)
        return;
    // Three sources in rising order of rank: the transport's position, a displayed position whose
    // locate is still pending, and the left locator if recording is to start there. The later one
    // overwrites the earlier.
    getPosition(startPosition_);
    if (pendingLocateDeadline_ > 0.0) {
        // Cleared so that the delayed locate does not come later and move a transport that is
        // already recording.
        pendingLocateDeadline_ = 0.0;
        getDisplayPosition(startPosition_);
        if (locateTarget_)
            locateTarget_->locate(startPosition_);
    }
    if (intOf(kRecordFromLeftLocator)) {
        getLeftLocator(startPosition_);
        if (locateTarget_)
            locateTarget_->locate(startPosition_);
    }
    setPunchOutStop();
    // A count-in needs a metronome and the precount switch, and gives way to pre-roll. Once it has
    // begun, the method ends without switching recording on.
    if (metronome_ && intOf(kPrecountOn) && !intOf(kUsePreRoll) && !countingIn_) {
        beginCountIn();
        return;
    }
    if (metronome_) {
        FMessage preroll("Record with Preroll");
        // The state is 1 only for a pre-roll that is switched on and longer than zero.
        preroll.setInt("State", intOf(kUsePreRoll) && getPreRoll() > 0.0 ? 1 : 0);
        metronome_->notify(&preroll);
    }
    stopCountIn();
    recordSwitch();
}

// Moves the start to a bar line, locates there and has the metronome count. metronome_ is used
// untested, so it must be set, which onRecord checks before the call.
void TransportDevice::beginCountIn()
{
    // The count-in leads into the bar that holds the record start.
    TGTransport* global = transport();
    ISignatureTrack* signature = global ? global->getSignatureTrack() : nullptr;
    BarInfo bar;
    // The extra tick keeps rounding from choosing the bar before: if 1920 ticks come out of the
    // conversion as 1919.9999, the lookup uses 1920.9999 and finds the bar that starts at 1920.
    if (signature && signature->barInfo(global->secondsToTicks(startPosition_.getSeconds()) + 1.0, bar))
        startPosition_ = secondsTime(global->ticksToSeconds(double(bar.barStart)));
    // Located at once, so that the metronome counts in towards this position.
    if (global && locateTarget_ == global)
        global->locateNow(startPosition_);
    else if (locateTarget_)
        locateTarget_->locate(startPosition_);
    countingIn_ = true;
    // Counts as recording although nothing is recorded yet, which keeps nudges, time entries and
    // locator changes away until stopCountIn clears it.
    recordingEngaged_ = true;
    running_ = false;
    forwarding_ = false;
    rewinding_ = false;
    recordPressed_ = false;
    updateButtonStates();
    FMessage countIn("CountIn");
    metronome_->notify(&countIn);
}

// An entry changes the tempo only in fixed tempo mode. In either mode the field is then filled
// from the transport, so an entry made while the tempo track is in use is replaced by the tempo at
// the displayed position.
void TransportDevice::onTempo()
{
    TGTransport* global = transport();
    ITempoTrack* tempo = global ? global->getTempoTrack() : nullptr;
    if (!tempo)
        return;
    auto* value = static_cast<TTempoValue*>(findValue(kTempo));
    if (tempo->isFixedTempo()) {
        TTime bar;
        // Has to be taken before the tempo changes, since the same time in seconds then means
        // another bar. At 120 beats a minute 4 s is beat 8; at 60 beats a minute beat 8 lies at 8
        // s.
        const bool musical = musicalPosition(bar);
        tempo->setFixedTempo(value->getFloat());
        if (musical)
            keepBarAfterTempoEdit(bar);
    }
    TTime shown;
    getDisplayPosition(shown);
    value->setFloat(global->getTempo(shown.getSeconds()));
}

void TransportDevice::onSignature()
{
    TGTransport* global = transport();
    ISignatureTrack* signatures = global ? global->getSignatureTrack() : nullptr;
    if (!signatures)
        return;
    TTime shown;
    getDisplayPosition(shown);
    const auto* value = static_cast<TSignatureValue*>(findValue(kSignature));
    const double ticks = shown.getValueIn(global->getMusicalDomain());
    // The signature of an event at the bar entered again replaces nothing: the track keeps its
    // events and the history gets no step. A bar that only takes an earlier signature over gets
    // an event of its own.
    BarInfo bar;
    if (!signatures->barInfo(ticks, bar) || bar.signatureStart != bar.barStart ||
        bar.numerator != value->getNumerator() || bar.denominator != value->getDenominator())
        signatures->setSignature(ticks, value->getNumerator(), value->getDenominator());
    // The field is filled again from the displayed position, whether or not the track was changed.
    showSignatureAt(shown);
}

// The switch is the opposite of fixed tempo mode. Changing the mode can change the tempo at the
// position, so the bar is kept in the same way as in onTempo.
void TransportDevice::onMasterOn(bool on)
{
    TGTransport* global = transport();
    if (ITempoTrack* tempo = global ? global->getTempoTrack() : nullptr) {
        TTime bar;
        const bool musical = musicalPosition(bar);
        tempo->setFixedTempoMode(!on);
        if (musical)
            keepBarAfterTempoEdit(bar);
    }
    changed(kMsgChanged);
}

// Gives the position in the musical domain. On false, out is not touched and there is no bar to
// keep.
bool TransportDevice::musicalPosition(TTime& out) const
{
    TGTransport* global = transport();
    if (!global || !global->getMusicalDomain().isMusical())
        return false;
    out = TTime(global->getMusicalDomain(), global->getPositionSnapshot().getValueIn(global->getMusicalDomain()));
    return true;
}

// Goes to the bar noted before the edit. A playing transport is not moved, unless an external
// machine is in use.
void TransportDevice::keepBarAfterTempoEdit(const TTime& bar)
{
    TGTransport* global = transport();
    if (externalMachine_ || (global && !global->isPlaying()))
        relocate(bar);
}

void TransportDevice::openTempoTrack()
{
    IPtr<GAction> open = IPtr<GAction>::adopt(new GAction("Project", "Open Tempo Track"));
    interpretAction(open.get(), true);
}

void TransportDevice::openMetronomeSetup()
{
    // The device's own metronome comes first, then the shared instance; with neither, the
    // controller opens the dialog by itself.
    if (TMetronome* metronome = metronome_ ? metronome_ : TMetronome::instance())
        metronome->openSetupDialog();
    else
        TMetronomeController::openDialog();
}

void TransportDevice::rereadTransportSettings()
{
    if (TGTransport* global = transport())
        global->deferUpdate(kMsgChanged);
}

void TransportDevice::openSyncDialog()
{
    IPtr<CmObject> made =
        IPtr<CmObject>::adopt(FComponentRegistry::instance().createViewComponent(this, nullptr, "SyncDialog", 0));
    // The registry returns a general object or none, so the type is tested before the cast. The
    // pointer keeps the dialog alive until runModal returns.
    if (made && made->isTypeOf("TSyncDialog", true))
        static_cast<TSyncDialog*>(made.get())->runModal();
}

// Without a running count-in this does nothing, so callers need not test for one. It also puts
// Record out, because the recording the count-in led to does not take place.
void TransportDevice::stopCountIn()
{
    if (!countingIn_)
        return;
    countingIn_ = false;
    recordingEngaged_ = false;
    if (metronome_) {
        FMessage stop("CountInStop");
        metronome_->notify(&stop);
    }
    show(kRecord, 0);
    updateButtonStates();
}

// Records up to the right locator, by means of an automatic punch-out placed there.
void TransportDevice::onOneButtonRecord()
{
    TTime left, right;
    getLeftLocator(left);
    getRightLocator(right);
    // Put out before the test below, so that the button does not stay lit when the locators are
    // refused.
    show(kOneButtonRecord, 0);
    // Needs a left locator at 0 or later and a right one after it; an empty or reversed range is
    // refused.
    if (left.getSeconds() < 0.0 || !right.isGreater(left))
        return;
    // Must come before oneButtonRecord_ is set, as onCycle does not pass a change on to the
    // transport while that flag is on.
    findValue(kCycle)->editInt(0);
    timeValue(kPunchOutTime)->setTimeAndReportEdit(right);
    findValue(kPunchOut)->editInt(1);
    // Set before Record is pressed, so that a stop from then on knows it has to take the punch-out
    // back.
    oneButtonRecord_ = true;
    press(kRecord);
}

// Brings the transport into line with the Record value. If recordingEngaged_ already agrees with
// the value, only recordPressed_ and the buttons are brought up to date.
void TransportDevice::recordSwitch()
{
    TGTransport* global = transport();
    const bool on = intOf(kRecord) != 0;
    if (on && !recordingEngaged_ && global) {
        auto* preRoll = timeValue(kPreRoll);
        // A pre-roll applies only when this record also starts the transport. For a record at 20 s
        // with a pre-roll of 4 s, playback starts at 16 s and recordAt gets 20 s.
        if (!running_ && locateTarget_ && intOf(kUsePreRoll) && preRoll->getTime().getValue() != 0.0) {
            // The pre-roll plays before the record position (the start position the record
            // button took), where recording starts as the transport passes it.
            TTime from(preRoll->getTime().getDomain(), startPosition_);
            from.setValue(from.getValue() - preRoll->getTime().getValue());
            locateTarget_->locate(from);
            locateTarget_->start();
            global->recordAt(startPosition_);
        } else {
            // A transport that already runs skips the start and is only switched over to
            // recording.
            if (!running_ && locateTarget_) {
                // The clicks from the start on are the recording's.
                if (metronome_) {
                    FMessage willRecord("WillRecord");
                    metronome_->notify(&willRecord);
                }
                locateTarget_->start();
            }
            global->queueStartRecording();
        }
        running_ = true;
        recordingEngaged_ = true;
    } else if (!on && recordingEngaged_ && global) {
        // If the setting asks for it, punch-in is switched off on the panel and in the transport,
        // so that the two agree.
        if (isDeactivatePunchInOnStop()) {
            show(kPunchIn, 0);
            global->setPunchInOn(false);
        }
        global->queueStopRecording();
        recordingEngaged_ = false;
    }
    recordPressed_ = false;
    updateButtonStates();
}

void TransportDevice::onCycle()
{
    // One button recording needs the cycle off, so a change made meanwhile is taken back.
    if (oneButtonRecord_) {
        show(kCycle, 0);
        return;
    }
    TGTransport* global = transport();
    if (!global)
        return;
    // An external machine that decides the cycle gets the request (idle step); the transport
    // does not cycle meanwhile.
    if (!recordingEngaged_)
        global->setCycleOn(!machineControlsCycle() && intOf(kCycle) != 0);
    // Shows what the transport really has. During recording the change was not passed on, so the
    // switch goes back to its earlier state.
    if (!machineControlsCycle())
        show(kCycle, global->isCycleOn() ? 1 : 0);
    changed(kMsgChanged);
}

void TransportDevice::onLocators()
{
    TGTransport* global = transport();
    if (!global)
        return;
    // Locators cannot be changed while recording. Both fields are then read back, which undoes a
    // refused entry and shows the transport's values.
    if (!recordingEngaged_)
        global->setLocators(timeValue(kCycleLeftTime)->getTime(), timeValue(kCycleRightTime)->getTime());
    timeValue(kCycleLeftTime)->setTime(global->getLeftLocator());
    timeValue(kCycleRightTime)->setTime(global->getRightLocator());
    changed(kMsgChanged);
}

void TransportDevice::onPunch(int32_t tag, bool on)
{
    TGTransport* global = transport();
    if (!global)
        return;
    switch (tag) {
    case kPunchIn:
        global->setPunchInOn(on);
        break;
    case kPunchOut:
        global->setPunchOutOn(on);
        // With stop after punch-out in force, a stop point may be waiting. Switching punch-out off
        // during the recording removes it, so that the recording goes on.
        if (!on && recordingEngaged_ && isStopAfterAutoPunchOut())
            global->setAutoStop(-1.0, false);
        break;
    case kPunchInTime:
        global->setPunchInTime(timeValue(kPunchInTime)->getTime());
        break;
    // The caller passes only the four punch tags, so what is left here is the punch-out time.
    default:
        global->setPunchOutTime(timeValue(kPunchOutTime)->getTime());
        break;
    }
    changed(kMsgChanged);
}

// Acts on an entry in the main time field. It is ignored while recording, without a locate target,
// and in states other than the own clock and jog.
void TransportDevice::onTime()
{
    TGTransport* global = transport();
    if (recordingEngaged_ || !locateTarget_)
        return;
    TTimeValue* time = timeValue(kTime);
    // In jog mode the shuttle clock moves on from the position entered.
    if (global && global->state == kTransportJog) {
        locateTarget_->locate(time->getTime());
        shuttleClock_->locate(time->getTime(), false);
        return;
    }
    if (global && global->state != kTransportOwnClock)
        return;
    // A playing transport plays on from the new position once the edit has ended; the locate
    // stops it meanwhile. At the project end there is nothing to play on: playback past the end
    // stops.
    if (!timeEditBegun_) {
        // Noted at the first change of an edit only: the locate below stops the transport, so a
        // later change of the same edit would find it at rest and forget that it was playing.
        timeEditBegun_ = true;
        timeEditWhileRunning_ = transportRunsOrStarts();
    }
    locateTarget_->locate(time->getTime());
    // While the edit lasts each change only locates; starting again waits for its end.
    if (time->isEditing())
        return;
    TTime end;
    getEnd(end);
    if (timeEditWhileRunning_ && time->getTime().isLess(end)) {
        // The entered position becomes the start position, so that a return to the start goes
        // there and not to where playback began before the edit.
        startPosition_ = time->getTime();
        locateTarget_->start();
    }
    timeEditBegun_ = false;
    timeEditWhileRunning_ = false;
}

// The first format is also the transport's display format, and the roll lengths are shown in it.
// The transport is set only if the kind really differs.
void TransportDevice::onTimeFormat()
{
    auto* format = static_cast<TTimeFormatValue*>(findValue(kTimeFormat));
    const TTimeDomain& domain = format->getDomain();
    if (TGTransport* global = transport(); global && global->getDisplayDomain().getKind() != domain.getKind())
        global->setDisplayDomainKind(domain.getKind());
    static_cast<TTimeDomainValue*>(findValue(kTimeDomain))->setDomain(domain);
    timeValue(kPreRoll)->setDomain(domain);
    timeValue(kPostRoll)->setDomain(domain);
}

// The second format changes the second time display alone; the transport's display domain and the
// rolls stay with the first.
void TransportDevice::onTimeFormat2()
{
    const TTimeDomain& domain = static_cast<TTimeFormatValue*>(findValue(kTimeFormat2))->getDomain();
    timeValue(kTime2)->setDomain(domain);
    static_cast<TTimeDomainValue*>(findValue(kTimeDomain2))->setDomain(domain);
}

void TransportDevice::onSwapTimeFormats()
{
    auto* first = static_cast<TTimeFormatValue*>(findValue(kTimeFormat));
    auto* second = static_cast<TTimeFormatValue*>(findValue(kTimeFormat2));
    // Both domains are copied before either value is set; with references, the first setDomain
    // could overwrite what the second still needs.
    const TTimeDomain one = first->getDomain();
    const TTimeDomain two = second->getDomain();
    if (one.getKind() == two.getKind())
        return;
    first->setDomain(two);
    second->setDomain(one);
    // Both handlers are called directly to carry the exchanged formats on to the time fields and
    // the transport.
    onTimeFormat();
    onTimeFormat2();
}

// Keeps the two record modes compatible and builds the text that shows both.
void TransportDevice::onRecordModes(bool fromRecordMode)
{
    auto* record = static_cast<UStringListValue*>(findValue(kMidiRecordMode));
    auto* cycle = static_cast<UStringListValue*>(findValue(kMidiCycleRecordMode));
    // Cycle modes 3 and 4 do not go with record mode 1. The mode just chosen wins and the other
    // falls back to 0: record mode 1 chosen with cycle mode 3 sets the cycle mode to 0, and cycle
    // mode 4 chosen with record mode 1 sets the record mode to 0.
    if ((cycle->getInt() == 3 || cycle->getInt() == 4) && record->getInt() == 1) {
        if (fromRecordMode)
            cycle->setInt(0);
        else
            record->setInt(0);
    }
    // The texts are read after the correction above, so the combined text shows the modes that
    // hold now, record mode first and cycle mode after the slash.
    String recordText, cycleText;
    record->toString(recordText);
    cycle->toString(cycleText);
    String combined(recordText);
    combined.append(ConstString("/"));
    combined.append(cycleText);
    static_cast<UStringValue*>(findValue(kMidiRecordModesCombined))->setString(combined);
}

} // namespace vorn
