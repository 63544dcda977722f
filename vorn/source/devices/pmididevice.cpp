// The MIDI devices' class records and constructors.
#include "devices/pmididevice.h"

#include "devices/pmidisetupview.h"
#include "devices/pport.h"
#include "devices/pportregistry.h"
#include "devices/pstudio.h"

#include "base/classfactory.h"
#include "storage/fdefaultpool.h"

#include <string>

namespace vorn {

namespace {
FUnknown* createMidiDevice() { return new PMidiDevice; }
FUnknown* createMidiDeviceDescription() { return new Midi::Device::Device; }
} // namespace

MetaClass PMidiDevice::metaClass("PMidiDevice", &createMidiDevice, nullptr, &PDevice::metaClass);
MetaClass Midi::Device::Device::metaClass("Midi::Device::Device", &createMidiDeviceDescription, nullptr, &PDevice::metaClass);

PMidiDevice::PMidiDevice(const char* name) : PDevice(name, name) {}

bool PMidiDevice::activate()
{
    if (!outputPeer_)
        outputPeer_ = connectNamed(getOutput(0), "OutputDevice", "OutputPort");
    if (!inputPeer_)
        inputPeer_ = connectNamed(getInput(0), "InputDevice", "InputPort");
    return true;
}

bool PMidiDevice::deactivate()
{
    // A peer that went away disconnected itself first: only a peer still connected is touched.
    if (PPort* output = getOutput(0); output && output->isConnectedTo(outputPeer_))
        output->disconnect(outputPeer_);
    if (PPort* input = getInput(0); input && input->isConnectedTo(inputPeer_))
        input->disconnect(inputPeer_);
    outputPeer_ = nullptr;
    inputPeer_ = nullptr;
    return true;
}

void PMidiDevice::reconnect()
{
    PMidiDevice::deactivate();
    PMidiDevice::activate();
}

UView* PMidiDevice::createSetupView(int32_t kind)
{
    return kind == 100 ? new PMidiSetupView(this) : nullptr;
}

PPort* PMidiDevice::connectNamed(PPort* own, const char* deviceKey, const char* portKey)
{
    FDefaults* settings = PStudio::getDeviceSettings(getName(), false);
    if (!own || !settings)
        return nullptr;
    const char* device = settings->getString8(deviceKey);
    const char* port = settings->getString8(portKey);
    if (!device || !port)
        return nullptr;
    PPort* peer = PPortRegistry::instance().findPeer(*own, device, port);
    if (!peer || own->isConnectedTo(peer))
        return nullptr;
    return own->connect(peer) ? peer : nullptr;
}

Midi::Device::Device::Device(const char* name) : PDevice(name, name) {}

} // namespace vorn
