// VSTReWireDevice, the host side of a ReWire application: its channel set, the engine's output
// buffers it renders into and the channels in use.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class VstOpRewire;

// The device renders the connected application's channels straight into its operator's output
// buffers. Without a ReWire library on this platform no application connects and render writes
// nothing; a device that talks to one overrides render. The tables change in a control thread
// while processing is stopped; render and collectOutputBuffers run on the real-time thread of the
// ReWire unit and allocate nothing once the table has its size.
class VSTReWireDevice : public CmObject
{
public:
    VORN_DECLARE_TYPE(VSTReWireDevice, CmObject)

    // A device of channelCount channels; bit p of the stereo-pair table (a bit per pair of
    // channels 2p and 2p + 1) marks pair p stereo.
    explicit VSTReWireDevice(int32_t channelCount = 0);
    VSTReWireDevice(const VSTReWireDevice&) = delete;

    // The device's operator, named after the device; made once, owned by the device.
    VstOpRewire* createOperator(const char* name);
    VstOpRewire* getOperator() const { return operator_; }

    int32_t getChannelCount() const { return channelCount_; }
    bool isStereoPair(int32_t pair) const;
    void setStereoPair(int32_t pair, bool stereo);

    virtual void setSampleRate(double rate) { sampleRate_ = rate; }
    double getSampleRate() const { return sampleRate_; }
    // Drops the channel tables.
    virtual void releaseBuffers();
    // The operator's current output buffers, output bus by bus and channel by channel, in the
    // flat channel table.
    virtual void collectOutputBuffers();
    // A channel is used when its output's activity byte is set and it has a buffer.
    virtual void updateActiveChannels();
    // Renders the block into the channel table; the base renders nothing.
    virtual void render(bool transportRunning, double timeOffsetSeconds) {}

    int32_t countTableChannels() const { return static_cast<int32_t>(channelBuffers_.size()); }
    // Null outside the table.
    float* getChannelBuffer(int32_t channel) const;
    bool isChannelUsed(int32_t channel) const;

protected:
    ~VSTReWireDevice() override;

    VstOpRewire* operator_ = nullptr;
    std::vector<float*> channelBuffers_;
    std::vector<uint8_t> channelUsed_;
    std::vector<uint32_t> stereoPairs_;
    double sampleRate_ = 0.0;
    int32_t channelCount_ = 0;
};

} // namespace vorn
