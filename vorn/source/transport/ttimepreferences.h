// The time display preferences: timecode subframes on or off, and the tick resolution of musical
// positions in ticks per sixteenth note, bound to the process-wide time settings.
#pragma once

#include <cstdint>

namespace vorn {

class GPreferenceManager;
class UValue;

// Tags of the two entries.
constexpr int32_t kShowSubframesTag = 0;
constexpr int32_t kTicksPerSixteenthTag = 1;

// The change handler of both entries, by the value's tag: reason 0 shows the setting in the
// value, reason 1 applies the value to the setting. Answers true when an apply changed the
// setting. GUI thread.
bool timeDisplayPreferenceChanged(UValue* value, int32_t reason);

// Adds the entries "Transport"/"Show Timecode Subframes" (defaults "TTimeValue", "Show Timecode
// Subframes") and "MIDI"/tick resolution 60 to 1000 (defaults "MIDI", "TicksPerBeat"); an apply
// that changes a setting has every open window but the modal dialogs draw again. False when the
// manager takes neither.
bool addTimeDisplayPreferences(GPreferenceManager& manager);

} // namespace vorn
