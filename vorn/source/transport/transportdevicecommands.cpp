// The interpreter of the "Transport" commands of the transport device: what each command may do
// and what it does, mostly by pressing or toggling one of the device's values; the nudges and
// returns that commands and panel buttons locate with; the transport window the device opens.
#include "transport/transportdevice.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenu.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "midi/pcapturebuffer.h"
#include "tempobeat/itempotrack.h"
#include "transport/tgtransport.h"
#include "transport/transportcommands.h"
#include "transport/transportpopup.h"
#include "transport/transportwindow.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace vorn {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix is no match: compare cuts the length to the text and then
    // finds the two unequal.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Toggle commands and the value each takes its check state from.
struct ToggleCommand
{
    const char* name;
    int32_t tag;
};

// Read by the query path of interpretCommand alone. What performing does is decided in
// performCommand, so a new toggle command needs an entry here for its check mark and a handler
// there. Cycle is in this table but not in kToggles, because performing it goes through setCycle.
constexpr ToggleCommand kToggleCommands[] = {
    {"Cycle", TransportDevice::kCycle},
    {"Use External Sync", TransportDevice::kSyncActive},
    {"Metronome On", TransportDevice::kMetronomeOn},
    {"Precount On", TransportDevice::kPrecountOn},
    {"Edit Mode", TransportDevice::kEditMode},
    {"Use Pre-roll", TransportDevice::kUsePreRoll},
    {"Use Post-roll", TransportDevice::kUsePostRoll},
    {"Tempo Track Rehearsal Mode On/Off", TransportDevice::kMasterOn},
    {"Start Record at Left Locator", TransportDevice::kRecordFromLeftLocator},
    {"Record MIDI as Note Expression", TransportDevice::kNoteExpressionRecord},
};

} // namespace

// Moves the position by one frame. Nothing happens without a global transport, while recording is
// engaged, or while the transport is in a state other than its own clock, for example in jog.
void TransportDevice::nudgeFrames(bool forward)
{
    TGTransport* global = transport();
    if (!global || recordingEngaged_ || global->state != kTransportOwnClock)
        return;
    // The stop goes through the Stop value, as a click on the button does, and not straight to the
    // transport.
    if (transportRunsOrStarts())
        press(kStop);
    // The rate is a divisor below, so zero and negative rates end the nudge here.
    const double rate = global->getFrameRate();
    if (rate <= 0.0)
        return;
    // The position is rounded to the nearest frame before the step, so repeated nudges stay on
    // frame boundaries. At 25 frames a second, 1.01 s is 25.25 frames; floor gives 25, and a
    // forward nudge goes to 26 / 25 = 1.04 s. An exact half frame rounds down, as the added
    // constant is just under 0.5.
    const double frame = std::floor(global->getPositionSeconds() * rate + 0.49999999) + (forward ? 1.0 : -1.0);
    locate(TTime(TTimeDomain::secondsDomain(), frame / rate), kLocateTarget);
}

// The size of the step follows the display format: a bar for ticks and bars, a frame for the
// timecode kinds, and one unit of the display domain for the rest.
void TransportDevice::nudgeCursor(bool forward)
{
    TGTransport* global = transport();
    if (!global || recordingEngaged_ || global->state != kTransportOwnClock)
        return;
    const TTimeDomain& domain = global->getDisplayDomain();
    if (domain.getKind() == kTimeTicks || domain.getKind() == kTimeBars) {
        nudgeBar(forward);
        return;
    }
    if (isTimecodeKind(domain.getKind())) {
        nudgeFrames(forward);
        return;
    }
    // The position is converted to the display domain first, so that adding 1.0 means one of its
    // own units, such as one second in a seconds display. Unlike nudgeFrames, this path does not
    // press Stop first.
    TTime target(domain, global->getPositionSnapshot());
    target.setValue(target.getValue() + (forward ? 1.0 : -1.0));
    locate(target, kLocateTarget);
}

// Goes to a bar line taken from the signature track, so the length of the step follows the
// signature at the position. The same conditions as in nudgeFrames block it, and a position for
// which the track has no bar leaves everything as it is.
void TransportDevice::nudgeBar(bool forward)
{
    TGTransport* global = transport();
    if (!global || recordingEngaged_ || global->state != kTransportOwnClock)
        return;
    ISignatureTrack* signatures = global->getSignatureTrack();
    if (!signatures)
        return;
    const TTimeDomain& musical = global->getMusicalDomain();
    const double ticks = global->getPositionSnapshot().getValueIn(musical);
    BarInfo bar;
    if (!signatures->barInfo(ticks, bar))
        return;
    // Measured in ticks. A position this close to a bar line counts as standing on it; without
    // this, a position a rounding error away from the line would step to that same line and seem
    // not to move.
    constexpr double kTolerance = 0.001;
    double target = 0.0;
    if (forward) {
        target = double(bar.barEnd);
        // On the bar line already, the bar that begins there is looked up and its end taken. With
        // bars of 1920 ticks, a position of 1919.9995 first gets the target 1920, lies within the
        // tolerance and goes on to 3840.
        if (std::fabs(ticks - target) < kTolerance && signatures->barInfo(target, bar))
            target = double(bar.barEnd);
    } else {
        target = double(bar.barStart);
        // From inside a bar the step back goes to that bar's own start. From the start itself the
        // bar one tick earlier is looked up: at 1920, barInfo(1919) gives the start 0. If that
        // lookup fails, the target stays at the current bar's start.
        if (std::fabs(ticks - target) < kTolerance && signatures->barInfo(target - 1.0, bar))
            target = double(bar.barStart);
    }
    locate(TTime(musical, target), kLocateTarget);
}

// With an offset of zero or more this goes to 0. With a negative offset there are two targets, and
// repeated calls alternate between them.
void TransportDevice::returnToZero()
{
    const double offset = displayOffset_.getSeconds();
    double target = 0.0;
    // An offset of -10 s makes the first target 10 s. From 25 s the transport goes to 10 s; from
    // 10 s, or anywhere before it except 0, it goes to 0; and from exactly 0 it goes to 10 s
    // again.
    if (offset < 0.0) {
        target = -offset;
        TTime position;
        getPosition(position);
        if (position.getSeconds() <= target && position.getSeconds() != 0.0)
            target = 0.0;
    }
    locate(TTime(TTimeDomain::secondsDomain(), target));
}

// Goes straight to the end. The offer to the application is made in performCommand, so the panel's
// Goto End value, which calls this method, does not make it.
void TransportDevice::gotoEnd()
{
    TTime end;
    getEnd(end);
    locate(end);
}

// Kind 0 is the one view made here; other kinds give null. A window that is already open is
// returned as it is, so calling this twice does not make a second one.
UWindow* TransportDevice::createView(int32_t kind)
{
    if (kind != 0)
        return nullptr;
    if (UWindow* open = findTransportWindow())
        return open;
    return createTransportWindow(this, true);
}

// Hands the action to the controller of the transport window. With open set the window is created
// if needed; otherwise a closed window gives false and the caller can fall back. True means that a
// controller was notified, not that it used the action, as its answer is not read.
bool TransportDevice::passToWindow(GAction* action, bool open)
{
    UWindow* window = open ? createView(0) : findTransportWindow();
    CmObject* controller = window ? toCmObject(window->getController()) : nullptr;
    if (!controller)
        return false;
    FMessage message("Interpret");
    message.setObject("Action", action, false);
    controller->notify(&message);
    return true;
}

// With perform false this answers whether the command is available and sets the check mark of the
// menu item that asks. With perform true the work and the answer are those of performCommand.
// Actions of another category get 0 before their name is looked at.
int32_t TransportDevice::interpretCommand(GAction* action, bool perform)
{
    if (action->getCategory().compare(ConstString(TransportCommands::kCategory)) != 0)
        return 0;
    const FString& name = action->getName();
    if (perform)
        return performCommand(action, name);
    const std::string text = name.text8();
    // The item is checked while the window is open. The question must not open the window, hence
    // findTransportWindow and not createView. An action without a menu item is still answered with
    // 1.
    if (text == "Panel") {
        if (CmObject* item = action->getObject("CommandMenuItem"); item && item->isTypeOf("UMenuItem"))
            static_cast<UMenuItem*>(item)->setChecked(findTransportWindow() != nullptr);
        return 1;
    }
    for (const ToggleCommand& toggleCommand : kToggleCommands)
        if (text == toggleCommand.name) {
            // The menu item that asks shows the switch's state.
            CmObject* item = action->getObject("CommandMenuItem");
            UValue* value = findValue(toggleCommand.tag);
            if (value && item && item->isTypeOf("UMenuItem"))
                static_cast<UMenuItem*>(item)->setChecked(value->getInt() != 0);
            return 1;
        }
    // This has to be asked before the table loop below, which answers 1 for whatever name it
    // lists, while this command is available only when retrospectiveRecordCommand says so.
    if (text == "Retrospective Record")
        return retrospectiveRecordCommand(true) ? 1 : 0;
    // The remaining registered names count as available whatever state the transport is in.
    const GCommandDefinition* table = TransportCommands::getTable();
    for (int32_t i = 0; i < TransportCommands::getTableSize(); ++i)
        if (text == table[i].name)
            return 1;
    return 0;
}

// Tests the name against single cases, tables and prefixes in turn, and the first match decides.
// The answer is 1 for a command that was taken, 0 for one that is unknown or refused, and -1 for
// an unknown shuttle speed or a number dialog that returned 0.
int32_t TransportDevice::performCommand(GAction* action, const FString& name)
{
    const std::string text = name.text8();
    // Tags of the commands that press a value.
    static constexpr struct
    {
        const char* name;
        int32_t tag;
    } kPresses[] = {
        {"Start", kStart},
        {"Stop", kStop},
        {"Jog Left", kJogLeft},
        {"Jog Right", kJogRight},
        {"To Left Locator", kToLeftLocator},
        {"To Right Locator", kToRightLocator},
        {"Set Left Locator", kSetLeftLocator},
        {"Set Right Locator", kSetRightLocator},
    };
    // Commands that need no more than their value flipped. Record, Cycle and the joint roll
    // command take further steps and are handled by name below.
    static constexpr struct
    {
        const char* name;
        int32_t tag;
    } kToggles[] = {
        {"Auto Punch In", kPunchIn},
        {"Auto Punch Out", kPunchOut},
        {"Use External Sync", kSyncActive},
        {"Metronome On", kMetronomeOn},
        {"Precount On", kPrecountOn},
        {"Tempo Track Rehearsal Mode On/Off", kMasterOn},
        {"Start Record at Left Locator", kRecordFromLeftLocator},
        {"Edit Mode", kEditMode},
        {"Use Pre-roll", kUsePreRoll},
        {"Use Post-roll", kUsePostRoll},
        {"Record MIDI as Note Expression", kNoteExpressionRecord},
    };
    // While recording is on and locked, Record and One Button Record change nothing, yet still
    // answer 1.
    const bool recordLockedOn = intOf(kRecordLock) && intOf(kRecord);
    if (text == "Panel") {
        if (UWindow* open = findTransportWindow())
            closeTransportWindow(open);
        else
            createView(0);
        return 1;
    }
    if (text == "Metronome Setup") {
        openMetronomeSetup();
        return 1;
    }
    if (text == "Project Synchronization Setup") {
        openSyncDialog();
        return 1;
    }
    if (text == "Input Left Locator" || text == "Input Right Locator") {
        passToWindow(action, true);
        return 1;
    }
    if (text == "Input Position") {
        // Unlike the locator inputs, this one does not open the window: when none is there to take
        // the action, the popup takes the entry.
        if (!passToWindow(action, false))
            TransportPopup::togglePositionPopup(this);
        return 1;
    }
    if (text == "Return to Zero" || text == "Goto End") {
        // These two are recognised first and performed after every other name was tested.
        if (text == "Goto End") {
            if (UApplication* application = UApplication::getApplication()) {
                FMessage offer("Interpret");
                offer.setObject("Action", action, false);
                // A non-zero answer means that the application has dealt with the command, and the
                // transport stays where it is. gotoNeighbourMarker comes through here too when no
                // next marker is left.
                if (application->notify(&offer) != 0)
                    return 1;
            }
            gotoEnd();
        } else {
            returnToZero();
        }
        return 1;
    }
    for (const auto& entry : kPresses)
        if (text == entry.name) {
            press(entry.tag);
            return 1;
        }
    // Values held while the key of the command is down.
    static constexpr struct
    {
        const char* name;
        int32_t tag;
    } kHolds[] = {
        {"Rewind", kRewind},
        {"Forward", kForward},
        {"Fast Rewind", kFastRewind},
        {"Fast Forward", kFastForward},
    };
    // The shuttle play variants in the order of their values, forward before reverse.
    static constexpr const char* kShuttleVariants[] = {"1x", "2x", "4x", "8x", "1/2x", "1/4x", "1/8x"};
    for (const auto& entry : kHolds)
        if (text == entry.name) {
            hold(entry.tag, action->getKeyCommand());
            return 1;
        }
    if (startsWith(text, "Shuttle Play ")) {
        // The optional "Reverse " is cut off after the common prefix, so "Shuttle Play Reverse 2x"
        // is looked up as "2x" with reverse set.
        std::string variant = text.substr(std::strlen("Shuttle Play "));
        const bool reverse = startsWith(variant, "Reverse ");
        if (reverse)
            variant = variant.substr(std::strlen("Reverse "));
        // The index gives the tag. "2x" has i = 1, so forward is kShuttleFirst + 1 and reverse
        // kShuttleFirst + 5. "1/4x" has i = 5, so forward is kShuttleFirst + 9 and reverse
        // kShuttleFirst + 12. The order of kShuttleVariants must therefore match the order of the
        // values.
        for (int32_t i = 0; i < int32_t(std::size(kShuttleVariants)); ++i)
            if (variant == kShuttleVariants[i]) {
                // Values 2000-2007 are 1x to 8x forward then reverse; 2008-2013 the fractions.
                const int32_t tag = i < 4 ? kShuttleFirst + i + (reverse ? 4 : 0) : kShuttleFirst + 8 + (i - 4) + (reverse ? 3 : 0);
                hold(tag, action->getKeyCommand());
                return 1;
            }
        return -1;
    }
    for (const auto& entry : kToggles)
        if (text == entry.name) {
            toggle(entry.tag);
            return 1;
        }
    if (text == "StartStop") {
        // The Stop value decides: when it is lit the command starts, otherwise it stops.
        press(intOf(kStop) ? kStart : kStop);
        return 1;
    }
    if (text == "Record") {
        if (!recordLockedOn)
            toggle(kRecord);
        return 1;
    }
    // Sent by the transport panel's own menu; not a registered command.
    if (text == "One Button Record") {
        if (!recordLockedOn)
            press(kOneButtonRecord);
        return 1;
    }
    if (text == "Cycle") {
        setCycle(!isCycle());
        return 1;
    }
    if (text == "Nudge Cursor Right" || text == "Nudge Cursor Left") {
        nudgeCursor(text == "Nudge Cursor Right");
        return 1;
    }
    if (text == "Nudge +1 Frame" || text == "Nudge -1 Frame") {
        nudgeFrames(text == "Nudge +1 Frame");
        return 1;
    }
    if (text == "Step Bar" || text == "Step Back Bar") {
        nudgeBar(text == "Step Bar");
        return 1;
    }
    // Any answer but kNoMarkerCommand is final, 0 and -1 included; with that one the search goes
    // on below.
    if (const int32_t answer = performMarkerCommand(text); answer != kNoMarkerCommand)
        return answer;
    if (text == "Locate Next Marker" || text == "Locate Previous Marker") {
        const int32_t tag = text == "Locate Next Marker" ? kGotoNextMarker : kGotoPrevMarker;
        press(tag);
        // The value is put back to 0 after it has acted, so that the button does not stay lit.
        show(tag, 0);
        return 1;
    }
    if (text == "Toggle: Cycle follows when locating to Markers") {
        // Here on is the new state, not the present one: a value of 0 gives true, is set to 1 and
        // shows the "Activated" text. followCycleMarkerAt reads the value at the next locate to a
        // marker.
        const bool on = intOf(kSetCycleOnLocateMarker) == 0;
        show(kSetCycleOnLocateMarker, on ? 1 : 0);
        UPopupWindow::showMessage(UTranslator::translateText(on ? u"Activated: Cycle follows when locating to Markers"
                                                                : u"Deactivated: Cycle follows when locating to Markers"),
                                  2200);
        return 1;
    }
    if (text == "Restart") {
        // The first stop halts playback. The second finds the transport at rest, and finishStop
        // then takes it back to startPosition_ if it stands past it. Without an external machine,
        // playback begun at 10 s and restarted at 14 s so begins at 10 s again.
        press(kStop);
        press(kStop);
        press(kStart);
        return 1;
    }
    if (text == "Exchange Time Formats") {
        press(kSwapTimeFormats);
        show(kSwapTimeFormats, 0);
        return 1;
    }
    if (text == "Use Pre-/Post-Roll") {
        // Pre-roll alone decides, and both switches get the result, so switches that differ come
        // out equal: pre-roll off with post-roll on turns both on.
        const int32_t state = intOf(kUsePreRoll) ? 0 : 1;
        findValue(kUsePreRoll)->editInt(state);
        findValue(kUsePostRoll)->editInt(state);
        return 1;
    }
    if (text == "Return to Start Position") {
        locate(startPosition_);
        return 1;
    }
    if (text == "Lock Record") {
        // The lock needs a running Record; without it the command does nothing but answer 1. The
        // disabled button, the lock value and the transport's own lock belong together, and both
        // Unlock Record and onStop undo all three.
        if (intOf(kRecord)) {
            values_->enableValue(kRecord, false);
            show(kRecordLock, 1);
            if (TGTransport* global = transport())
                global->setRecordLock(true);
        }
        return 1;
    }
    if (text == "Unlock Record") {
        values_->enableValue(kRecord, true);
        show(kRecordLock, 0);
        if (TGTransport* global = transport())
            global->setRecordLock(false);
        return 1;
    }
    if (text == "Retrospective Record")
        return retrospectiveRecordCommand(false) ? 1 : 0;
    return 0;
}

} // namespace vorn
