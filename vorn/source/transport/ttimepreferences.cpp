// The time display preferences: their change handler and their entries, made at start-up when
// the preference manager exists.
#include "transport/ttimepreferences.h"

#include "base/onetimeprocedure.h"
#include "collect/utranslatedstring.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"
#include "transport/ttime.h"

#include <cmath>

namespace vorn {

namespace {

const UTranslatedString kTransportFolder("Transport");
const UTranslatedString kMidiFolder("MIDI");
const UTranslatedString kShowSubframesTitle("Show Timecode Subframes");

// Every open window but the modal dialogs draws again, so that its time displays follow a new
// setting.
void redrawOpenWindows()
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    for (UWindow* window : desktop->getWindows())
        if (!window->isTypeOf("UModalDialog", true))
            window->invalidate();
}

bool addEntries()
{
    if (GPreferenceManager* manager = GPreferenceManager::global())
        addTimeDisplayPreferences(*manager);
    return true;
}

const OneTimeProcedure gTimeValuePreferences(true, &addEntries, "TTimeValue", 50);

} // namespace

bool timeDisplayPreferenceChanged(UValue* value, int32_t reason)
{
    if (!value)
        return false;
    const bool show = reason == GPreferenceValue::kShowSetting;
    switch (value->getTag()) {
    case kShowSubframesTag: {
        if (show) {
            value->setInt(hasTimeDisplayFlag(kShowTimecodeSubframes) ? 1 : 0);
            return false;
        }
        const int32_t before = getTimeDisplayFlags();
        const int32_t after = value->getInt() != 0 ? (before | kShowTimecodeSubframes) : (before & ~kShowTimecodeSubframes);
        setTimeDisplayFlags(after);
        return after != before;
    }
    case kTicksPerSixteenthTag: {
        if (show) {
            value->setInt(static_cast<int32_t>(std::round(getPPQBase() * 0.25)));
            return false;
        }
        const double before = getPPQBase();
        setPPQBase(value->getInt() * 4.0);
        return getPPQBase() != before;
    }
    default:
        return false;
    }
}

bool addTimeDisplayPreferences(GPreferenceManager& manager)
{
    auto handler = [](UValue* value, int32_t reason) {
        if (timeDisplayPreferenceChanged(value, reason))
            redrawOpenWindows();
    };

    auto* subframes = new GPreferenceValue(GPreferenceValue::kCheckBox, kShowSubframesTitle.text(), handler,
                                           kShowSubframesTag, nullptr);
    subframes->bind("TTimeValue", "Show Timecode Subframes");
    const char16_t* transportPath[] = {kTransportFolder.text(), nullptr};
    const bool addedSubframes = manager.addPreference(subframes, transportPath, nullptr, false);

    auto* ticks = new GPreferenceValue(GPreferenceValue::kNumberBox, nullptr, handler, kTicksPerSixteenthTag,
                                       new UIntValue(60, 1000));
    ticks->bind("MIDI", "TicksPerBeat");
    const char16_t* midiPath[] = {kMidiFolder.text(), nullptr};
    const bool addedTicks = manager.addPreference(ticks, midiPath, nullptr, false);
    return addedSubframes || addedTicks;
}

} // namespace vorn
