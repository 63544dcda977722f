// The engine's preferences: scrub volume, scrub quality, inserts while scrubbing, automatic
// monitoring and the pre-record time, bound to the engine root device.
#pragma once

#include <cstdint>

namespace vorn {

class GPreferenceManager;
class UValue;

// The preferences' numbers, which are the tags of their values.
enum VstDeckPreference : int32_t
{
    kScrubVolumePreference = 0,
    kScrubQualityPreference = 1,
    kAutoMonitoringPreference = 2,
    kPreRecordPreference = 3,
    kScrubInsertsPreference = 4,
};

// The change function of all five, by the value's tag: reason 0 loads the engine device's
// setting into the value, reason 1 applies the value to the device. Nothing without an engine
// device. GUI thread.
void vstDeckPreferenceChanged(UValue* value, int32_t reason);

// Adds the three scrub preferences under "Transport", "Scrub", "Auto Monitoring" under "VST"
// (these four bound to their keys of the section "VstDeck") and "Audio Pre-Record Seconds", 0 to
// 60, under "Record", "Audio"; false when the manager takes none.
bool addVstDeckPreferences(GPreferenceManager& manager);

} // namespace vorn
