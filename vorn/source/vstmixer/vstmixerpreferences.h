// The mixer's preferences: the mute of pre-fader sends, the overload warnings and the meters'
// peak-hold time and fallbacks, bound to the mixer device.
#pragma once

#include <cstdint>

namespace vorn {

class GPreferenceManager;
class UValue;

// The preferences' numbers, which are the tags of their values.
enum VSTMixerPreference : int32_t
{
    kMutePreSendPreference = 0,
    kPeakHoldTimePreference = 1,
    kSlowFallbackPreference = 2,
    kFastFallbackPreference = 3,
    kOverloadWarningsPreference = 4,
};

// The change function of all five, by the value's tag: reason 0 loads the mixer's setting into
// the value (fallbacks in dB per second), reason 1 applies the value to the mixer. Nothing
// without a mixer device. GUI thread.
void vstMixerPreferenceChanged(UValue* value, int32_t reason);

// Adds "Mute Pre-Send when Mute" and "Warn on Processing Overloads" under "VST" and the three
// meter preferences under "VST", "Metering", each bound to its key of the section "VST"; false
// when the manager takes none.
bool addVSTMixerPreferences(GPreferenceManager& manager);

} // namespace vorn
