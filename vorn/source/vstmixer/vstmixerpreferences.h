// The mixer's preferences: the mute of pre-fader sends, the delay-compensation threshold, the
// overload warnings, the meters' peak-hold time and fallbacks and the input-bus metering in
// direct monitoring, bound to the mixer device.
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
    kDelayThresholdPreference = 5,
    kMapInputBusMeteringPreference = 6,
    kMuteGroupSourcesPreference = 7,
};

// The change function of all of them, by the value's tag: reason 0 loads the mixer's setting
// into the value (fallbacks in dB per second, the delay threshold in milliseconds), reason 1
// applies the value to the mixer. Nothing without a mixer device. GUI thread.
void vstMixerPreferenceChanged(UValue* value, int32_t reason);

// Adds "Mute Pre-Send when Mute", "Delay Compensation Threshold (for Recording)" and "Warn on
// Processing Overloads" under "VST" and the four meter preferences under "VST", "Metering", each
// bound to its key of the section "VST"; false when the manager takes none.
bool addVSTMixerPreferences(GPreferenceManager& manager);

} // namespace vorn
