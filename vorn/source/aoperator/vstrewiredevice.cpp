// VSTReWireDevice: channel set, buffer tables and channels in use of a ReWire application.
#include "aoperator/vstrewiredevice.h"

#include "vstprocessor/vstoprewire.h"

namespace vorn {

// Holds a flat table of the operator's output buffers, a matching table of channels in use, and a
// bit per stereo pair. collectOutputBuffers fills the buffer table and updateActiveChannels then
// marks its entries, so they run in that order; both walk the busses alike, which keeps an index
// meaning the same channel in both tables.
VSTReWireDevice::VSTReWireDevice(int32_t channelCount)
    : stereoPairs_(static_cast<size_t>((channelCount > 0 ? channelCount : 0) / 64 + 1), 0u),
      channelCount_(channelCount > 0 ? channelCount : 0)
{
}

VSTReWireDevice::~VSTReWireDevice()
{
    if (operator_) {
        // The unit that holds the operator may keep it past the device.
        operator_->forgetDevice();
        operator_->release();
    }
}

VstOpRewire* VSTReWireDevice::createOperator(const char* name)
{
    // The name counts only on the first call; later calls return the same operator. No reference
    // is added for the caller.
    if (!operator_)
        operator_ = new VstOpRewire(name, this);
    return operator_;
}

bool VSTReWireDevice::isStereoPair(int32_t pair) const
{
    // Each word covers 32 pairs, or 64 channels, so pair 37 is bit 5 of word 1. The limit is the
    // table's size, not the channel count: 10 channels still give one word, and pairs 0 to 31 are
    // accepted.
    if (pair < 0 || static_cast<size_t>(pair / 32) >= stereoPairs_.size())
        return false;
    return (stereoPairs_[static_cast<size_t>(pair / 32)] >> (pair % 32)) & 1u;
}

void VSTReWireDevice::setStereoPair(int32_t pair, bool stereo)
{
    if (pair < 0 || static_cast<size_t>(pair / 32) >= stereoPairs_.size())
        return;
    uint32_t& word = stereoPairs_[static_cast<size_t>(pair / 32)];
    const uint32_t bit = 1u << (pair % 32);
    word = stereo ? (word | bit) : (word & ~bit);
}

void VSTReWireDevice::releaseBuffers()
{
    channelBuffers_.clear();
    channelUsed_.clear();
}

void VSTReWireDevice::collectOutputBuffers()
{
    if (!operator_)
        return;
    size_t count = 0;
    for (int32_t bus = 0; bus < operator_->countOutputBusses(); ++bus)
        count += static_cast<size_t>(operator_->getOutputBus(bus)->countChannels());
    // Sized in a control thread by prepareBuffers; a slot change keeps the size.
    if (channelBuffers_.size() != count)
        channelBuffers_.assign(count, nullptr);
    size_t k = 0;
    for (int32_t bus = 0; bus < operator_->countOutputBusses(); ++bus) {
        float* const* outputs = operator_->getOutputs(bus);
        const int32_t channels = operator_->getOutputBus(bus)->countChannels();
        // Busses of 2 and 1 channels fill entries 0 to 2, the second bus starting at 2. A bus
        // without buffers still takes its entries, as null, so later channels keep their index.
        for (int32_t c = 0; c < channels; ++c)
            channelBuffers_[k++] = outputs ? outputs[c] : nullptr;
    }
}

void VSTReWireDevice::updateActiveChannels()
{
    channelUsed_.assign(channelBuffers_.size(), 0);
    if (!operator_)
        return;
    size_t k = 0;
    for (int32_t bus = 0; bus < operator_->countOutputBusses(); ++bus) {
        const uint8_t* active = operator_->getOutputActivity(bus);
        const int32_t channels = operator_->getOutputBus(bus)->countChannels();
        // The bound on k guards against busses that have grown since the buffers were collected.
        for (int32_t c = 0; c < channels && k < channelUsed_.size(); ++c, ++k)
            channelUsed_[k] = active && active[c] && channelBuffers_[k] ? 1 : 0;
    }
}

float* VSTReWireDevice::getChannelBuffer(int32_t channel) const
{
    return channel >= 0 && channel < countTableChannels() ? channelBuffers_[static_cast<size_t>(channel)] : nullptr;
}

bool VSTReWireDevice::isChannelUsed(int32_t channel) const
{
    return channel >= 0 && static_cast<size_t>(channel) < channelUsed_.size() && channelUsed_[static_cast<size_t>(channel)];
}

} // namespace vorn
