// How MIDI tracks come into being: the track class "MIDI", the track constructor for MIDI parts
// and events, the default MIDI output of a new track and the record-follows-selection
// preference.
#pragma once

#include "engine/mtrackeventconstructor.h"

namespace vorn {

class GPreferenceManager;
class MMidiTrackEvent;
class MTrackConnection;
class PPortID;

// Makes a MIDI track for a MIDI part or a MIDI event that is no score event. One instance is
// registered by the start-up procedure "MMidiTrack". GUI thread.
class MMIDITrackConstructor : public MTrackEventConstructor
{
public:
    // A new track (caller's reference) asking for an automatic MIDI channel, in seconds for a
    // part in seconds; null when the root is none.
    MTrackEvent* create(FUnknown* source, MRoot* root) override;
    bool canCreate(FUnknown* source, MRoot* root) override;
};

// Enters the class "MIDI" of the category "Track Class" (no instance limit), whose creation
// makes a track by createMidiTrack for the root it is given; once, at start-up by the procedure
// "MMidiTrack". Whether the class is registered.
bool registerMidiTrackClass();
// A new MIDI track named "MIDI" (caller's reference) whose output is the default MIDI output
// when there is one, else an empty port connection; null unless the root is an MRoot. The
// caller inserts it into the project. GUI thread.
MMidiTrackEvent* createMidiTrack(MRoot* root);
// Fills the connection with the remembered MIDI output port, or with the first MIDI output port
// of the registry, which becomes the remembered one. False, leaving the connection unchanged,
// when there is no MIDI output port at all. GUI thread.
bool findDefaultMidiOutput(MTrackConnection& connection);
// The identifier of the MIDI output port last given to a track; empty at start. GUI thread.
PPortID& lastMidiOutputPort();

// "Enable Record on Selected MIDI Track": whether selecting a MIDI track enables it for
// recording; true at start. GUI thread.
bool recordFollowsMidiSelection();
void setRecordFollowsMidiSelection(bool on);
// Adds the preference's check box under "Editing" / "Project & Mixer", bound to the defaults
// section "Record", key "Enable Record on Select MIDI Track", which loads a stored value.
bool addRecordFollowsSelectionPreference(GPreferenceManager& manager);

} // namespace vorn
