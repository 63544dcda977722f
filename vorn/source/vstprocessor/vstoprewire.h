// VstOpRewire, the operator through which a ReWire application's audio enters the engine: its
// device renders into the operator's output buffers.
#pragma once

#include "vstprocessor/vstoperator.h"

namespace vorn {

class VSTReWireDevice;

// process runs on the real-time thread of the ReWire unit; the rest while processing is stopped.
// The device is not owned: it owns the operator.
class VstOpRewire : public VstOperator
{
public:
    VORN_DECLARE_CMCLASS(VstOpRewire, VstOperator)

    // The registry's creation: no name, no device.
    VstOpRewire() = default;
    VstOpRewire(const char* name, VSTReWireDevice* device);

    CmObject* clone() const override { return new VstOpRewire(*this); }

    // One output per stereo pair or single channel of the device: stereo where the pair's bit is
    // set, else mono.
    void configureOutputs();

    // When either value changes: the node's, then the device drops its tables.
    void setBlockSize(int32_t blockFrames, int32_t rampFrames) override;
    // When the rate changes: the operator's, then the device's.
    void setSampleRate(double rate) override;
    // The operator's, then the device takes the current output buffers.
    void setCurrentSlot(int32_t slot) override;
    void selectFirstSlot() override;
    bool prepareBuffers(ABufferPool* pool) override;
    // The device renders the block; true, also without device.
    bool process() override;

    VSTReWireDevice* getDevice() const { return device_; }
    // The device is going: the operator keeps no pointer to it.
    void forgetDevice() { device_ = nullptr; }

protected:
    VstOpRewire(const VstOpRewire& other) = default;
    ~VstOpRewire() override = default;

    VSTReWireDevice* device_ = nullptr;
};

} // namespace vorn
