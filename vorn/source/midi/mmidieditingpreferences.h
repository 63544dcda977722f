// The MIDI entries of the preferences folder "Editing" / "MIDI": whether a split of a MIDI part
// cuts the notes and the other messages that cross the split position.
#pragma once

namespace vorn {

class GPreferenceManager;

// Adds the check boxes "Split MIDI Events" (key "MIDI-Split Events") and "Split MIDI
// Controllers" (key "MIDI-Split Controllers"), group "MIDI", under "Editing" / "MIDI", each
// showing and setting its bit of the split options (MMidiEvent::getSplitOptions). The start-up
// procedure "MMidiEditingPreferences" adds them to the global preferences. False when the
// manager refuses one. GUI thread.
bool addMidiEditingPreferences(GPreferenceManager& manager);

} // namespace vorn
