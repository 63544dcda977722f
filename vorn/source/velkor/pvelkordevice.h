// PVelkorDevice, an opened audio driver in the studio, and PVelkorDevicePort, one of its
// ports: one per channel of the driver device, keeping the user's names and connections while
// the driver keeps a channel of the same name.
#pragma once

#include "devices/pdevice.h"
#include "devices/pport.h"
#include "devices/pportdirectmonitoring.h"
#include "velkor/iaudioport.h"

#include <cstdint>
#include <string>

namespace vorn {

class IVelkorChannel;
class IVelkorDevice;

// Port type "audio", subtype "system". A hardware output is a sink (the engine sends to it),
// a hardware input a source. The channel is used (setActive) while some connection leads to an
// enabled port. GUI thread.
class PVelkorDevicePort : public PPort, public IAudioPort, public IPortDirectMonitoring
{
public:
    VORN_DECLARE_CMCLASS(PVelkorDevicePort, PPort)

    static constexpr int32_t kNoRole = kNoSpeaker;

    // Direction 0 a hardware output, 1 a hardware input; takes a reference to the channel.
    PVelkorDevicePort(int32_t direction, PDevice* owner, IVelkorChannel* channel);
    PVelkorDevicePort(const PVelkorDevicePort& other);

    CmObject* clone() const override { return new PVelkorDevicePort(*this); }
    // IAudioPort and IPortDirectMonitoring, then the port's own interfaces.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return PPort::addRef(); }
    uint32_t release() override { return PPort::release(); }
    const char* getType() const override { return "audio"; }
    const char* getSubType() const override { return "system"; }
    bool addConnection(PPort* other) override;
    bool removeConnection(PPort* other) override;
    // A peer enabled or disabled changes whether the channel is used.
    void peerEnabledChanged(PPort* port) override { updateActivity(); }

    // True when the channel is already this port's, or when its name is the port's name (the
    // port takes it and refreshes its activity); false for another name, nothing changed. Null
    // releases the channel.
    bool bindChannel(IVelkorChannel* channel);
    IVelkorChannel* getChannel() const { return channel_; }
    // The channel's sample buffer, fixed while the device streams; null without a channel.
    // The engine's driver busses read and write it from the callback thread.
    float* getBuffer() override;
    // The output latency for a hardware output, the input latency for an input; 0 when the
    // driver cannot tell.
    int32_t getLatency() override;
    void setSpeaker(int32_t speakerType) override { role_ = speakerType; }
    int32_t getSpeaker() override { return role_; }
    // The role's speaker name; null without a role.
    const char16_t* getSpeakerName() override;
    // The channel's answer; false without a channel.
    bool supportsDirectMonitoring() override;
    void updateActivity();
    const std::u16string& getDriverTitle() const { return driverTitle_; }

protected:
    ~PVelkorDevicePort() override;

private:
    IVelkorChannel* channel_ = nullptr;
    int32_t role_ = kNoRole;
    std::u16string driverTitle_;
    std::u16string roleName_;
};

// The node name is the driver's name. Holds the driver device without a reference: it stays
// valid until it is closed or reported removed. GUI thread.
class PVelkorDevice : public PDevice
{
public:
    VORN_DECLARE_CMCLASS(PVelkorDevice, PDevice)

    // With a driver device the ports are made (outputs first) and the settings loaded.
    PVelkorDevice(const char* name, const char* title, IVelkorDevice* driverDevice);
    // A driver's display name as a device title: each character beyond ASCII becomes '?'.
    static std::string asciiTitle(const char16_t* text);

    IVelkorDevice* getDriverDevice() const { return driverDevice_; }
    void setDriverDevice(IVelkorDevice* device) { driverDevice_ = device; }

    // Direction 0 outputs, 1 inputs: ports whose channel name the driver still offers keep
    // their object; ports of lost channels go, their connections kept by hidden alias ports;
    // new channels get new ports, in channel order.
    void synchronizePorts(int32_t direction);
    void resynchronize();
    // Every port lets go of its channel (the device was unplugged); names and connections stay.
    void releaseChannels();
    // No driver is chosen: the connections of every connected port, inputs first, go to the
    // registry's hidden alias port for it, where a later device with the same name and port
    // names finds them again. The device keeps those alias ports when it goes.
    void parkConnections();
    // The connections of the replaced device's ports go to this device's ports: by display
    // name first, then by speaker role, then by position.
    void takeOverConnections(PVelkorDevice& old);

    // The section named like the device: "ClockSourceIndex", "DirectMonitor",
    // "ExternallyClocked". Nothing without a driver device.
    void loadSettings();
    void storeSettings() override;

    bool isExternallyClocked() const;
    double getRateFactor() const;
    bool setRateFactor(double factor);
    bool supportsSampleRate(double rate) const;

protected:
    // Unless the device parked its connections, the alias ports of its name go with it.
    ~PVelkorDevice() override;

private:
    bool externallyClocked_ = false;
    bool parked_ = false;
    IVelkorDevice* driverDevice_ = nullptr;
};

} // namespace vorn
