// VSTMixerDevice: the commands it registers and runs, and the windows its commands close.
#include "vstmixer/vstmixerdevice.h"

#include "collect/cmarray.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/view/ubaseview.h"

#include <cstring>
#include <iterator>

namespace vorn {

// The category and name in this table are the strings that VSTMixerDevice::notify compares an
// incoming action with, so a change here needs the same change there, or the command is offered
// and no longer answered.
void VSTMixerDevice::registerCommands(GCommandManager& manager)
{
    static constexpr GCommandDefinition kCommands[] = {
        {"Audio", "Constrain Delay Compensation", 0, UKeyType::kNone, 0, nullptr, nullptr},
    };
    manager.addCommands(kCommands, static_cast<int32_t>(std::size(kCommands)));
}

namespace {

// The channel-settings view a window hosts as its top view; null when it hosts none.
UBaseView* settingsViewOf(const UWindow& window)
{
    UView* top = window.getFirstSubView();
    // Both type tests are needed: the first picks the channel-settings view, the second makes the
    // cast to UBaseView valid. A window whose first sub view is something else counts as hosting
    // none.
    if (!top || !top->isTypeOf(VSTMixerDevice::kChannelSettingsWindowClass) || !top->isTypeOf("UBaseView"))
        return nullptr;
    return static_cast<UBaseView*>(top);
}

} // namespace

// Activates the last window of the collected list. When its view has another window type than the
// view of the first window, it is switched to that type beforehand. With fewer than two settings
// windows there is nothing to step to and nothing happens.
void VSTMixerDevice::showNextSettingsWindow()
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    // Held: the last window is replaced when its view takes another window type.
    CmArray windows;
    windows.setOwnership(2);
    desktop->collectWindowsOfClass(kChannelSettingsWindowClass, windows);
    if (windows.count() < 2)
        return;
    UWindow* target = static_cast<UWindow*>(windows.at(windows.count() - 1));
    UBaseView* firstView = settingsViewOf(*static_cast<UWindow*>(windows.at(0)));
    UBaseView* lastView = settingsViewOf(*target);
    if (firstView && lastView && firstView->getWindowType() != lastView->getWindowType()) {
        // Changing the type can hand back a different window, which then takes the activation; on
        // null the window found before stays the target.
        if (UWindow* made = lastView->setWindowType(firstView->getWindowType(), false, true, nullptr))
            target = made;
    }
    target->activate();
}

// The flag byController decides whether className is matched against the windows' controllers or
// against the windows themselves. The list is complete before the first close, so closing does not
// disturb the walk.
void VSTMixerDevice::closeWindows(const char* className, bool byController)
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    // Held while they close: a window may go away with its last other reference.
    CmArray windows;
    windows.setOwnership(2);
    if (byController)
        desktop->collectWindowsByControllerClass(className, windows);
    else
        desktop->collectWindowsOfClass(className, windows);
    for (int32_t i = 0; i < windows.count(); ++i)
        static_cast<UWindow*>(windows.at(i))->close();
}

// The result only says whether the name is known. notify passes perform as false for
// "CanInterpret" and true for "Interpret", so each branch must test perform before it acts;
// otherwise the mere question would already run the command.
bool VSTMixerDevice::runMixerCommand(const char* name, bool perform)
{
    static constexpr struct
    {
        const char* name;
        int32_t code;
    } kFileCommands[] = {
        {"File: Save Selected Channels", kSaveSelectedChannels}, {"File: Load Selected Channels", kLoadSelectedChannels},
        {"File: Save Instruments", kSaveInstruments},            {"File: Load Instruments", kLoadInstruments},
        {"File: Save All Mixer Settings", kSaveAllChannels},     {"File: Load All Mixer Settings", kLoadAllChannels},
    };
    for (const auto& command : kFileCommands) {
        if (std::strcmp(name, command.name) == 0) {
            if (perform)
                runMixerSettingsCommand(command.code);
            return true;
        }
    }
    // The index in this table is the position handed to setMeterPosition, so the order is fixed:
    // "Meters: Post Fader" stands at index 2 and sets position 2.
    static constexpr const char* kPositions[] = {"Meters: Input", "Meters: Post Panner", "Meters: Post Fader",
                                                 "Meters: Pre Fader"};
    for (int32_t position = 0; position < 4; ++position) {
        if (std::strcmp(name, kPositions[position]) == 0) {
            if (perform)
                setMeterPosition(position);
            return true;
        }
    }
    if (std::strcmp(name, "Meters: Reset") == 0) {
        if (perform)
            resetMeters(true);
    } else if (std::strcmp(name, "Meters: Hold Peaks") == 0) {
        if (perform)
            setMeterHold(!meterHold_);
    } else if (std::strcmp(name, "Meters: Hold Forever") == 0) {
        // Any nonzero mode goes back to 0, and 0 goes to 1, so a stored mode above 1 is also
        // switched off by one call.
        if (perform)
            setMeterHoldMode(meterHoldMode_ != 0 ? 0 : 1);
    } else if (std::strcmp(name, "Meters: Fast Release") == 0) {
        if (perform)
            setMeterFast(!meterFast_);
    } else if (std::strcmp(name, "Settings: Next Settings") == 0) {
        if (perform)
            showNextSettingsWindow();
    } else if (std::strcmp(name, "Settings: Close All") == 0) {
        if (perform)
            closeWindows(kChannelSettingsWindowClass, false);
    } else if (std::strcmp(name, "Windows: Close All Plug-Ins") == 0) {
        if (perform)
            closeWindows(kPluginEditorControllerClass, true);
    } else {
        return false;
    }
    return true;
}

} // namespace vorn
