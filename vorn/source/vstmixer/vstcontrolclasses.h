// The skin classes of the channel strip controls and their registration.
#pragma once

namespace vorn {

// Registers the creators of "VstSoloControl", "VstChannelBusMenuControl", "VstFxTypeMenu",
// "VstFxTypeMenuWithFirst", "VstMeter", "VstMeterSmall", "VstInputGain", "VstStudioFaderControl",
// "VstChanRemotedControl" and "VstTalkbackControl" with the view-class registry (names already
// registered stay as they are); true. Run by the start procedure "VSTControls". Start-up or GUI
// thread.
bool registerVSTControls();

} // namespace vorn
