// PMidiDevice, the studio device base of the MIDI generators and readers, and Midi::Device::Device,
// the description of an external MIDI device with its timing correction.
#pragma once

#include "devices/pdevice.h"

#include <string>

namespace vorn {

// GUI thread. The device's settings (PStudio::getDeviceSettings) may name the port its output 0
// sends to ("OutputDevice", "OutputPort") and the port its input 0 listens to ("InputDevice",
// "InputPort").
class PMidiDevice : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(PMidiDevice, PDevice)
    explicit PMidiDevice(const char* name = nullptr);

    // Connects output 0 and input 0 to the registered MIDI ports the settings name; a side
    // whose port is not there yet waits for it and is connected when it registers. True.
    bool activate() override;
    // Ends the waits and drops the connections activate made, and only those. True.
    bool deactivate() override;
    // Connects output 0 and input 0 again to the ports the settings name now.
    void reconnect();
    // Kind 100: the panel choosing the MIDI input and output (PMidiSetupView); other kinds none.
    UView* createSetupView(int32_t kind) override;

protected:
    ~PMidiDevice() override = default;

private:
    // The peer a side is connected to or waits for, by its device's name and its own; empty
    // names for none. A connection that was there before activation stays at deactivation.
    struct NamedPeer
    {
        std::string device;
        std::string port;
        bool existed = false;
    };
    NamedPeer connectNamed(PPort* own, const char* deviceKey, const char* portKey);
    static void dropNamed(PPort* own, NamedPeer& named);

    NamedPeer outputPeer_;
    NamedPeer inputPeer_;
};

namespace Midi::Device {

// An external device behind a MIDI port; it reacts late by its timing correction.
class Device : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(Device, PDevice)
    explicit Device(const char* name = nullptr);

    // Seconds on the event-time scale; 0 means none.
    double getTimingCorrection() const { return timingCorrection_; }
    void setTimingCorrection(double seconds) { timingCorrection_ = seconds; }

protected:
    ~Device() override = default;

private:
    double timingCorrection_ = 0.0;
};

} // namespace Midi::Device

} // namespace vorn
