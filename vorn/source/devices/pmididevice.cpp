// The MIDI devices' class records and constructors.
#include "devices/pmididevice.h"

#include "devices/pmidisetupview.h"
#include "devices/pport.h"
#include "devices/pportvalue.h"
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
    if (outputPeer_.device.empty())
        outputPeer_ = connectNamed(getOutput(0), "OutputDevice", "OutputPort");
    if (inputPeer_.device.empty())
        inputPeer_ = connectNamed(getInput(0), "InputDevice", "InputPort");
    return true;
}

bool PMidiDevice::deactivate()
{
    dropNamed(getOutput(0), outputPeer_);
    dropNamed(getInput(0), inputPeer_);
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

PMidiDevice::NamedPeer PMidiDevice::connectNamed(PPort* own, const char* deviceKey, const char* portKey)
{
    FDefaults* settings = PStudio::getDeviceSettings(getName(), false);
    if (!own || !settings)
        return {};
    // The names are the system's, in UTF-8, also when the defaults file gave them back.
    std::string device;
    std::string port;
    // "Not Connected" is what the set-up stores for no port: nothing to connect or wait for.
    if (!settings->getStringUtf8(deviceKey, device) || !settings->getStringUtf8(portKey, port) || device.empty() ||
        PPortValue::namesNoPort(device.c_str()) || PPortValue::namesNoPort(port.c_str()))
        return {};
    PPortRegistry& registry = PPortRegistry::instance();
    PPort* peer = registry.findPeer(*own, device.c_str(), port.c_str());
    NamedPeer named{device, port, peer && own->isConnectedTo(peer)};
    registry.connectToPeer(*own, device.c_str(), port.c_str());
    return named;
}

void PMidiDevice::dropNamed(PPort* own, NamedPeer& named)
{
    if (own && !named.device.empty()) {
        PPortRegistry& registry = PPortRegistry::instance();
        registry.forgetWish(*own, named.device.c_str(), named.port.c_str());
        // A peer that went away disconnected itself first: only a registered peer is touched.
        PPort* peer = registry.findPeer(*own, named.device.c_str(), named.port.c_str());
        if (peer && !named.existed && own->isConnectedTo(peer))
            own->disconnect(peer);
    }
    named = {};
}

Midi::Device::Device::Device(const char* name) : PDevice(name, name) {}

} // namespace vorn
