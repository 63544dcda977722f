// PMidiDevice, the studio device base of the MIDI generators and readers, and Midi::Device::Device,
// the description of an external MIDI device with its timing correction.
#pragma once

#include "devices/pdevice.h"

namespace vorn {

class PMidiDevice : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(PMidiDevice, PDevice)
    explicit PMidiDevice(const char* name = nullptr);

protected:
    ~PMidiDevice() override = default;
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
