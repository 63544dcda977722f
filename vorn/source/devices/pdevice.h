// PDevice, the base of every studio device: a device node with input and output ports, a
// "Channels" node holding its channels, its device class, and the defaults of the device
// operations that derived devices override.
#pragma once

#include "devices/pdevicenode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class PPort;
class UView;

// GUI thread. The device owns its ports (one reference each) and unregisters and disconnects
// them before it releases them.
class PDevice : public PDeviceNode
{
public:
    VORN_DECLARE_CMCLASS(PDevice, PDeviceNode)

    PDevice(const char* identifierName = nullptr, const char* displayName = nullptr);

    PDevice* getOwnerDevice() override { return this; }
    // Clears the channel node first when it is the removed child.
    bool removeChild(FNode* node) override;

    // Null type: all inputs; else those whose type equals it ignoring case.
    int32_t countInputs(const char* type = nullptr) const;
    // The index-th input (of that type); null out of range.
    PPort* getInput(int32_t index, const char* type = nullptr) const;
    // The first input with exactly that name.
    PPort* findInput(const char* name) const;
    int32_t countOutputs(const char* type = nullptr) const;
    PPort* getOutput(int32_t index, const char* type = nullptr) const;
    PPort* findOutput(const char* name) const;

    // "Device Class" when none was set; setting that text clears it.
    const char* getDeviceClass() const;
    void setDeviceClass(const char* deviceClass);

    virtual bool activate() { return true; }
    virtual bool deactivate() { return true; }
    virtual bool reset() { return true; }
    // The device's parameter object with the identifier; null here.
    virtual CmObject* getParameter(int32_t id) { return nullptr; }
    virtual bool activatePorts();
    virtual bool deactivatePorts();
    virtual bool reactivatePorts();
    virtual void suspend() {}
    virtual void resume() {}
    virtual void suspendProcessing() {}
    virtual void resumeProcessing() {}
    virtual int32_t countChannels() const;
    virtual FNode* getChannel(int32_t index) const;
    virtual int32_t getChannelIndex(const FNode* channel) const;
    // Makes the "Channels" node on first use; the channel's reference passes to it.
    virtual bool addChannel(FNode* channel);
    virtual bool insertChannel(FNode* channel, int32_t index);
    // The caller receives the channel's reference; false without a channel node.
    virtual bool removeChannel(FNode* channel);
    virtual bool removeChannelAt(int32_t index);
    // A new channel of the type; null here (the engine device makes mixer channels).
    virtual FNode* createChannel(int32_t type, int32_t argument) { return nullptr; }
    virtual bool deleteChannel(FNode* channel) { return true; }
    virtual void beginChannelChanges() {}
    virtual void endChannelChanges() {}
    // Null when a device name is given and is not this device's identifier name.
    virtual PPort* findPort(const char* deviceName, const char* portName, bool input) const;
    virtual void disconnectAll();
    // Devices that keep settings in the preferences write them here.
    virtual void storeSettings() {}
    // A new panel of the kind (0 the device's window, 100 its set-up, 101 to 103 the
    // synchronisation set-up's pages), owned by the caller; null when the device has none.
    virtual UView* createSetupView(int32_t kind) { return nullptr; }
    // Devices that keep their connections in the preferences write them here.
    virtual void savePortSettings() {}
    // The port's reference passes to the device; registers it when asked.
    virtual bool addInput(PPort* port, bool registerPort = true);
    virtual bool removeInput(PPort* port);
    virtual bool addOutput(PPort* port, bool registerPort = true);
    virtual bool removeOutput(PPort* port);

    PDeviceNode* getChannelNode() const { return channelNode_; }

protected:
    // Disconnects, unregisters and releases every port.
    ~PDevice() override;

    // The "Channels" node made on the first channel; one reference for the caller.
    virtual PDeviceNode* createChannelNode();

private:
    static int32_t countOfType(const std::vector<PPort*>& ports, const char* type);
    static PPort* portOfType(const std::vector<PPort*>& ports, int32_t index, const char* type);
    static PPort* portNamed(const std::vector<PPort*>& ports, const char* name);
    bool removePort(std::vector<PPort*>& ports, PPort* port);
    bool hasChannels() const { return channelNode_ && countChildren() > 0; }

    PDeviceNode* channelNode_ = nullptr;
    std::string deviceClass_;
    std::vector<PPort*> inputs_;
    std::vector<PPort*> outputs_;
};

} // namespace vorn
