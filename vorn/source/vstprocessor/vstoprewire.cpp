// VstOpRewire: outputs, buffers and the per-block render of a ReWire device.
#include "vstprocessor/vstoprewire.h"

#include "aoperator/vstrewiredevice.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

namespace vorn {

namespace {

// Lays out output buses from the device's channel pairs and gives the device the output buffers it
// renders into. Slot changes and buffer preparation run the base operator first, then have the
// device collect the buffers again, so process only passes on the clock state and time offset.
// Without a device, the base behaviour remains and process still succeeds.
FUnknown* createRewire()
{
    return new VstOpRewire();
}

} // namespace

MetaClass VstOpRewire::metaClass("VstOpRewire", &createRewire, nullptr, &VstOperator::metaClass);

VstOpRewire::VstOpRewire(const char* name, VSTReWireDevice* device) : device_(device)
{
    VstOperator::setName(name);
}

void VstOpRewire::configureOutputs()
{
    if (!device_)
        return;
    const int32_t n = device_->getChannelCount();
    int32_t count = 0;
    // The bus count is set before arrangements are assigned by index, so both loops must step k
    // alike: 4 channels with only pair 0 stereo go 0, 2, 3, 4, giving one stereo and two mono
    // outputs.
    for (int32_t k = 0; k < n; ++count)
        k += device_->isStereoPair(k / 2) ? 2 : 1;
    setOutputBusCount(count);
    int32_t j = 0;
    for (int32_t k = 0; k < n; ++j) {
        const bool stereo = device_->isStereoPair(k / 2);
        ASpeakerArrangement arrangement(stereo ? ASpeakerArrangement::kStereo : ASpeakerArrangement::kMono);
        setOutputArrangement(j, &arrangement);
        k += stereo ? 2 : 1;
    }
    allocateBuffers();
}

void VstOpRewire::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    if (blockFrames == blockFrames_ && rampFrames == rampFrames_)
        return;
    VstOperator::setBlockSize(blockFrames, rampFrames);
    if (device_)
        device_->releaseBuffers();
}

void VstOpRewire::setSampleRate(double rate)
{
    if (rate == sampleRate_)
        return;
    VstOperator::setSampleRate(rate);
    if (device_)
        device_->setSampleRate(rate);
}

void VstOpRewire::setCurrentSlot(int32_t slot)
{
    VstOperator::setCurrentSlot(slot);
    if (device_)
        device_->collectOutputBuffers();
}

void VstOpRewire::selectFirstSlot()
{
    VstOperator::selectFirstSlot();
    if (device_)
        device_->collectOutputBuffers();
}

bool VstOpRewire::prepareBuffers(ABufferPool* pool)
{
    // When the base preparation fails, the device collects nothing and its active channels stay as
    // they were.
    if (!VstOperator::prepareBuffers(pool))
        return false;
    if (device_) {
        device_->collectOutputBuffers();
        device_->updateActiveChannels();
    }
    return true;
}

bool VstOpRewire::process()
{
    // Without a root the device is told the clock is stopped, but it is still called to render.
    if (device_)
        device_->render(root_ && root_->isClockRunning(), timeOffset_);
    return true;
}

} // namespace vorn
