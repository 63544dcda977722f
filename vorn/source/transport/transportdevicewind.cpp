// The transport device's winding: forward and rewind, jog mode, the shuttle play buttons, the
// shuttle and jog wheels, the values held while their key is down, and the end of jog mode.
#include "transport/transportdevice.h"

#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/mswindow.h"
#include "gui/values/uvalue.h"
#include "remote/itransportcontrolmaster.h"
#include "transport/teternaltransformer.h"
#include "transport/tgtransport.h"
#include "transport/ualphavalue.h"

#include <cmath>

namespace vorn {

namespace {

// Speeds of the shuttle play buttons 2000 to 2013.
constexpr double kShuttleSpeeds[] = {1.0, 2.0, 4.0, 8.0, -1.0, -2.0, -4.0, -8.0, 0.5, 0.25, 0.125, -0.5, -0.25, -0.125};
// The normalised shuttle wheel positions of its dead zone, inclusive.
constexpr double kDeadZoneLow = 0.45;
constexpr double kDeadZoneHigh = 0.55;

bool shiftHeld()
{
    UController* controller = UController::instance();
    return controller && (controller->getModifiers() & UModifier::kShift);
}

} // namespace

void TransportDevice::setJogMode(bool on)
{
    TGTransport* global = transport();
    const bool wasJog = global && global->state == kTransportJog;
    if (UValue* value = findValue(kJogActive))
        value->editInt(on ? 1 : 0);
    if (!on) {
        show(kShuttleSpeed, kShuttleCentre);
        findValue(kShuttleSpeed)->setEditing(false);
        findValue(kJog)->setEditing(false);
    } else {
        show(kStop, 1);
        if (global && !wasJog) {
            if (transportRunsOrStarts())
                stop();
            global->setState(kTransportJog);
            TTime position = global->getPositionSnapshot();
            TEternalToProjectTransformer::instance()->notifyJogPosition(position);
            shuttleClock_->onTransportStop(true);
        }
        show(kStart, 1);
    }
    const bool isJog = global && global->state == kTransportJog;
    if (global && isJog != wasJog && !externalMachine_)
        global->relocate(nullptr);
}

void TransportDevice::endJogAt(const TTime& position)
{
    const bool startAfter = startWaiting_;
    startWaiting_ = false;
    deferredStartDeadline_ = 0.0;
    deferredStopDeadline_ = 0.0;
    shuttleClock_->setHolding(false);
    stop();
    locate(position);
    if (startAfter)
        start();
}

void TransportDevice::onWind(int32_t tag)
{
    const bool forward = tag == kForward || tag == kFastForward;
    bool& moving = forward ? forwarding_ : rewinding_;
    bool& other = forward ? rewinding_ : forwarding_;
    if (recordingEngaged_) {
        forwarding_ = false;
        rewinding_ = false;
        shuttleClock_->stop(false);
        updateButtonStates();
        return;
    }
    // The light of the plain wind value follows the winding, so only the changed value tells
    // whether it is held.
    if (!intOf(tag)) {
        if ((!moving && !externalShuttling_) || !locateTarget_)
            return;
        const bool wasRunning = transportRunsOrStarts();
        TTime shown;
        getDisplayPosition(shown);
        moving = false;
        shuttleClock_->stop(false);
        if (externalMachine_)
            externalMachine_->wind(0.0);
        else
            locate(shown);
        // A locate of a playing transport plays on by itself.
        if (wasRunning && (externalMachine_ || !transportRunsOrStarts()))
            locateTarget_->start();
        externalShuttling_ = false;
        // The device no longer winds by itself: the machine's positions count again.
        shuttlingWithoutExternal_ = false;
        updateButtonStates();
        return;
    }
    if (moving)
        return;
    double speed = forward ? fixWindSpeed_ : -fixWindSpeed_;
    // The machine is offered the fast speed too, not the plain one. A plain wind button
    // pressed with Shift winds fast as well.
    if (tag == kFastForward || tag == kFastRewind || shiftHeld())
        speed *= fastWindFactor_;
    if (!externalMachine_) {
        if (isStopPlaybackWhileWinding() && running_ && locateTarget_)
            locateTarget_->stop();
    } else {
        if (externalMachine_->wind(speed)) {
            other = false;
            show(forward ? kRewind : kForward, 0);
            externalShuttling_ = true;
            return;
        }
        shuttlingWithoutExternal_ = true;
        if (locateTarget_)
            locateTarget_->stop();
    }
    currentWindFactor_ = std::fabs(speed);
    TGTransport* global = transport();
    if (!global || global->state == kTransportOwnClock) {
        TTime shown;
        getDisplayPosition(shown);
        shuttleClock_->start(shown.getSeconds(), false, speed, -1.0);
    }
    other = false;
    show(forward ? kRewind : kForward, 0);
    show(forward ? kFastRewind : kFastForward, 0);
    moving = true;
    updateButtonStates();
}

void TransportDevice::onShuttlePlay(int32_t tag)
{
    if (recordingEngaged_)
        return;
    const double speed = kShuttleSpeeds[tag - kShuttleFirst];
    TGTransport* global = transport();
    if (!intOf(tag)) {
        if (endExternalShuttle())
            return;
        show(kJogActive, 0);
        getPosition(startPosition_);
        if (!shuttleNotedRunning_) {
            currentWindFactor_ = 4.0;
            press(kStop);
        } else {
            shuttleNotedRunning_ = false;
            press(kStart);
        }
        return;
    }
    if (offerExternalShuttle(speed))
        return;
    if (transportRunsOrStarts())
        shuttleNotedRunning_ = true;
    getPosition(startPosition_);
    press(kStop);
    if (global && global->state == kTransportOwnClock)
        setJogMode(true);
    currentWindFactor_ = std::fabs(speed);
    shuttleStart_ = getDisplayPosition();
    deferredStopDeadline_ = 0.0;
    shuttleClock_->setHolding(false);
    shuttleClock_->start(shuttleStart_, false, speed, -1.0);
    if (!rewinding_ && speed <= 0.0)
        windWithShuttle(false);
    if (!forwarding_ && speed > 0.0)
        windWithShuttle(true);
}

void TransportDevice::onShuttleWheel()
{
    if (recordingEngaged_)
        return;
    UValue* wheel = findValue(kShuttleSpeed);
    // In double from the integer: the float position of 550 lies just above the dead zone.
    const double v = (double(wheel->getInt()) - wheel->getMin()) / (double(wheel->getMax()) - wheel->getMin());
    TGTransport* global = transport();
    if (v >= kDeadZoneLow && v <= kDeadZoneHigh) {
        if (endExternalShuttle() || (!forwarding_ && !rewinding_))
            return;
        getPosition(startPosition_);
        currentWindFactor_ = 4.0;
        shuttleClock_->start(shuttleStart_, true, 0.0, -1.0);
        return;
    }
    if (!intOf(kJogActive))
        wheel->setEditing(true);
    if (!wheel->isEditing()) {
        // The wheel was let go.
        getPosition(startPosition_);
        if (externalMachine_) {
            externalMachine_->shuttle(0.0);
            externalShuttling_ = false;
            shuttlingWithoutExternal_ = false;
            show(kRewind, 0);
            show(kForward, 0);
        }
        shuttleClock_->start(shuttleStart_, true, 0.0, -1.0);
        return;
    }
    const double speed = v > kDeadZoneHigh ? (v - kDeadZoneHigh) / (1.0 - kDeadZoneHigh) * 4.0 : v / kDeadZoneLow * 4.0 - 4.0;
    if (offerExternalShuttle(speed)) {
        shuttleClock_->stop(false);
        show(kStart, 0);
        return;
    }
    if (shuttleClock_->isHolding()) {
        currentWindFactor_ = 4.0;
        wheel->setEditing(false);
        return;
    }
    if (global)
        pendingLocateDeadline_ = global->getClockTime() + kDelayedLocateSeconds;
    if (global && global->state == kTransportOwnClock)
        setJogMode(true);
    currentWindFactor_ = std::fabs(speed);
    shuttleStart_ = getDisplayPosition();
    shuttleClock_->start(shuttleStart_, true, speed, -1.0);
    if (v < kDeadZoneLow && !rewinding_)
        windWithShuttle(false);
    if (v > kDeadZoneHigh && !forwarding_)
        windWithShuttle(true);
}

void TransportDevice::windWithShuttle(bool forward)
{
    if (!externalMachine_) {
        press(forward ? kForward : kRewind);
        return;
    }
    // The machine refused the shuttle; a wind offered now would run it at the wind speed while
    // the device shuttles. The device winds by itself and locates the machine along (the stop
    // pressed for the shuttle has cleared that mark).
    shuttlingWithoutExternal_ = true;
    forwarding_ = forward;
    rewinding_ = !forward;
    show(forward ? kFastRewind : kFastForward, 0);
    updateButtonStates();
}

bool TransportDevice::endExternalShuttle()
{
    if (!externalMachine_)
        return false;
    // The machine's answer counts only when it had taken the shuttle: after a refusal the
    // device shuttles by itself and ends its own shuttle, whatever the machine says now.
    const bool machineShuttled = externalMachine_->shuttle(0.0) && externalShuttling_;
    externalShuttling_ = false;
    if (machineShuttled)
        return true;
    show(kRewind, 0);
    show(kForward, 0);
    shuttlingWithoutExternal_ = false;
    return false;
}

bool TransportDevice::offerExternalShuttle(double speed)
{
    if (!externalMachine_)
        return false;
    if (externalMachine_->shuttle(speed)) {
        externalShuttling_ = true;
        return true;
    }
    shuttlingWithoutExternal_ = true;
    return false;
}

void TransportDevice::onJog()
{
    if (recordingEngaged_)
        return;
    UValue* jog = findValue(kJog);
    if (!intOf(kJogActive) && !shuttleClock_->isHolding())
        jog->setEditing(true);
    if (!jog->isEditing()) {
        jog->setEditing(true);
        return;
    }
    if (!shuttleClock_->isHolding())
        setJogMode(true);
    forwarding_ = false;
    rewinding_ = false;
}

void TransportDevice::onJogStep(bool right)
{
    show(right ? kJogRight : kJogLeft, 0);
    UValue* jog = findValue(kJog);
    double x = jog->getNormalized() + (right ? 0.1 : -0.1);
    if (x <= 0.0)
        x = 1.0;
    else if (x >= 1.0)
        x = 0.0;
    jog->setNormalized(float(x));
    onJog();
}

void TransportDevice::hold(int32_t tag, int32_t keyCode)
{
    UValue* value = findValue(tag);
    if (!value)
        return;
    UKeyCode key;
    key.unpack(uint32_t(keyCode));
    const uint8_t virtualKey = keyCode == 0 ? 0 : MsWindow::virtualKeyOf(key);
    UController* controller = UController::instance();
    // Without a key that can be watched the command toggles, as from a menu.
    if (virtualKey == 0 || !controller) {
        value->editInt(value->getInt() ? 0 : 1);
        return;
    }
    if (value->getInt()) {
        value->editInt(0);
        return;
    }
    IPtr<TransportDevice> keep(this);
    value->editInt(1);
    OsDisplay& display = OsDisplay::instance();
    // The key's auto-repeats belong to the hold: left queued, each would run the command again
    // once the key is up. The last drop follows the last look at the key, by which time the
    // repeats sent before its release are queued.
    auto dropRepeats = [&display, virtualKey] {
        while (display.queuedKeyPress(false) == virtualKey)
            display.queuedKeyPress(true);
    };
    while (display.isKeyHeld(virtualKey)) {
        dropRepeats();
        controller->idle(true);
        controller->yieldStep();
    }
    dropRepeats();
    value->editInt(0);
}

} // namespace vorn
