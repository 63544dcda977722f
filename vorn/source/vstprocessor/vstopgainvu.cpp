// VstOpGainVu, VstOpSplitter and VstOpMerger: arrangements, activity and their sample loops.
#include "vstprocessor/vstopgainvu.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createGainVu()
{
    return new VstOpGainVu();
}

FUnknown* createSplitter()
{
    return new VstOpSplitter();
}

FUnknown* createMerger()
{
    return new VstOpMerger();
}

// Returns the arrangement by value, so each constructor below holds its own local copy and passes
// its address on.
ASpeakerArrangement genericSpeakers(int32_t count)
{
    ASpeakerArrangement arrangement;
    arrangement.setGenericSpeakers(count);
    return arrangement;
}

} // namespace

// An object made through these factories comes from the default constructor: an empty name, and
// for the splitter and merger the one-to-two and two-to-one speaker layouts set there.
MetaClass VstOpGainVu::metaClass("VstOpGainVu", &createGainVu, nullptr, &VstOperator::metaClass);
MetaClass VstOpSplitter::metaClass("VstOpSplitter", &createSplitter, nullptr, &VstOperator::metaClass);
MetaClass VstOpMerger::metaClass("VstOpMerger", &createMerger, nullptr, &VstOperator::metaClass);

// ---------------------------------------------------------------------------------------------
// Gain and meter

VstOpGainVu::VstOpGainVu(const char* name)
{
    setName(name);
}

// The copy gets as many peak slots as the original but all at 0, so a clone can meter at once
// without another setArrangements and does not show the original's levels.
VstOpGainVu::VstOpGainVu(const VstOpGainVu& other)
    : VstOperator(other), gain(other.gain), peaks_(other.peaks_.size(), 0.0f), metering_(other.metering_)
{
}

bool VstOpGainVu::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    // When this answers false the peaks keep their size and values, and the caller still gets
    // true.
    if (!takeUnitedArrangement(input, output, true))
        return true;
    peaks_.assign(static_cast<size_t>(getInputChannels()), 0.0f);
    return true;
}

// The operator has no need of its own for the signal: it asks downstream here and upstream in
// isOutputActive. The speaker passes through unchanged because both sides carry the same set.
bool VstOpGainVu::isInputActive(int32_t bus, int32_t speaker)
{
    return askTargetInputActive(bus, speaker);
}

bool VstOpGainVu::isOutputActive(int32_t bus, int32_t speaker)
{
    return askSourceOutputActive(bus, speaker);
}

void VstOpGainVu::setMetering(bool on)
{
    // Runs on every call, so switching metering on again while it is already on also restarts the
    // peaks.
    std::fill(peaks_.begin(), peaks_.end(), 0.0f);
    metering_ = on;
}

bool VstOpGainVu::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const int32_t channels = std::min(getInputChannels(), getOutputChannels());
    for (int32_t i = 0; i < channels; ++i) {
        float* in = inputs[i];
        float* out = outputs[i];
        // In place, at a gain of exactly 1.0 and without metering, the buffer already holds the
        // result. Metering still needs the pass to measure the samples, and a gain of 0.5 needs it
        // to scale them.
        if (!outActive[i] || (gain == 1.0f && !metering_ && out == in))
            continue;
        // An inactive input leaves its peak as it was: a held 0.8 stays 0.8 through silent blocks.
        if (!inActive[i]) {
            if (out != in)
                gOptAudioprimitives->fill(blockFrames_, out, 0.0f);
        } else if (metering_ && static_cast<size_t>(i) < peaks_.size()) {
            gOptAudioprimitives->scaleWithPeak(blockFrames_, in, out, peaks_[static_cast<size_t>(i)], gain);
        } else {
            // Also taken while metering when the channel has no peak slot, so the audio passes
            // with its gain even before the peaks are sized.
            gOptAudioprimitives->copyWithGain(blockFrames_, in, out, gain);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Splitter

VstOpSplitter::VstOpSplitter(const char* name)
{
    setName(name);
    ASpeakerArrangement one = genericSpeakers(1);
    ASpeakerArrangement two = genericSpeakers(2);
    setInputArrangement(0, &one);
    setOutputArrangement(0, &two);
}

VstOpSplitter::VstOpSplitter(const char* name, const ASpeakerArrangement* output)
{
    setName(name);
    ASpeakerArrangement one = genericSpeakers(1);
    setInputArrangement(0, &one);
    setOutputArrangement(0, output);
}

bool VstOpSplitter::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    // The input argument is ignored: process reads only input channel 0, which the constructors
    // set up. The buffers are allocated after the new output is in place.
    setOutputArrangement(0, output);
    allocateBuffers();
    return true;
}

bool VstOpSplitter::isInputActive(int32_t bus, int32_t speaker)
{
    ASpeakerArrangement* outputs = getOutputArrangement(0);
    // One interested consumer is enough, since a single input feeds all outputs. Without an output
    // arrangement the answer is false.
    for (int32_t i = 0; outputs && i < outputs->countSpeakers(); ++i) {
        if (askTargetInputActive(0, outputs->getSpeakerType(i)))
            return true;
    }
    return false;
}

bool VstOpSplitter::isOutputActive(int32_t bus, int32_t speaker)
{
    const uint8_t* active = getInputActivity(bus);
    // The speaker plays no part, as every output carries the same input channel. The channel count
    // is checked before the first flag is read.
    return active && getInputBus(bus)->countChannels() > 0 && active[0] != 0;
}

bool VstOpSplitter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const int32_t channels = getOutputChannels();
    bool anyActive = false;
    for (int32_t k = 0; k < channels; ++k)
        anyActive = anyActive || outActive[k];
    if (!anyActive)
        return true;
    for (int32_t k = 0; k < channels; ++k) {
        if (!outActive[k])
            continue;
        if (inActive[0]) {
            // Only output 0 is checked for sharing the input's buffer, and is then left alone,
            // which keeps the input intact for the outputs copied after it.
            if (k > 0 || outputs[0] != inputs[0])
                gOptAudioprimitives->copyWithGain(blockFrames_, inputs[0], outputs[k], 1.0f);
        } else {
            // Clears output 0 even when it shares the input's buffer, unlike the gain operator,
            // which leaves a shared buffer untouched.
            gOptAudioprimitives->fill(blockFrames_, outputs[k], 0.0f);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Merger

VstOpMerger::VstOpMerger(const char* name)
{
    setName(name);
    ASpeakerArrangement one = genericSpeakers(1);
    ASpeakerArrangement two = genericSpeakers(2);
    setInputArrangement(0, &two);
    setOutputArrangement(0, &one);
}

VstOpMerger::VstOpMerger(const char* name, const ASpeakerArrangement* input)
{
    setName(name);
    ASpeakerArrangement one = genericSpeakers(1);
    setInputArrangement(0, input);
    setOutputArrangement(0, &one);
}

bool VstOpMerger::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    // The output argument is ignored, as process writes only the one output channel the
    // constructors set up.
    setInputArrangement(0, input);
    allocateBuffers();
    return true;
}

bool VstOpMerger::isInputActive(int32_t bus, int32_t speaker)
{
    ASpeakerArrangement* outputs = getOutputArrangement(0);
    // Every input speaker gets the same answer, because all of them end in the one output.
    return outputs && outputs->countSpeakers() > 0 && askTargetInputActive(0, outputs->getSpeakerType(0));
}

bool VstOpMerger::isOutputActive(int32_t bus, int32_t speaker)
{
    ASpeakerArrangement* inputs = getInputArrangement(0);
    for (int32_t i = 0; inputs && i < inputs->countSpeakers(); ++i) {
        if (askSourceOutputActive(0, inputs->getSpeakerType(i)))
            return true;
    }
    return false;
}

bool VstOpMerger::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    // The channel count is tested before the flag of output 0, so that flag is read only when the
    // channel exists.
    if (!inputs || !outputs || !inActive || !outActive || getOutputChannels() < 1 || !outActive[0])
        return true;
    const int32_t channels = getInputChannels();
    bool anyActive = false;
    for (int32_t i = 0; i < channels; ++i)
        anyActive = anyActive || inActive[i];
    if (anyActive)
        gOptAudioprimitives->mixToOne(blockFrames_, inputs, outputs[0], channels, 1.0f);
    else
        gOptAudioprimitives->fill(blockFrames_, outputs[0], 0.0f);
    return true;
}

} // namespace vorn
