// The MIDI devices' class records and constructors.
#include "devices/pmididevice.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
FUnknown* createMidiDevice() { return new PMidiDevice; }
FUnknown* createMidiDeviceDescription() { return new Midi::Device::Device; }
} // namespace

MetaClass PMidiDevice::metaClass("PMidiDevice", &createMidiDevice, nullptr, &PDevice::metaClass);
MetaClass Midi::Device::Device::metaClass("Midi::Device::Device", &createMidiDeviceDescription, nullptr, &PDevice::metaClass);

PMidiDevice::PMidiDevice(const char* name) : PDevice(name, name) {}

Midi::Device::Device::Device(const char* name) : PDevice(name, name) {}

} // namespace vorn
