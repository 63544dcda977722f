// VstOpChannelMerger: the merger bus, its wiring and the per-block pass-through, ramped sum and
// click.
#include "vstprocessor/vstopchannelmerger.h"

#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "base/classfactory.h"

namespace vorn {

namespace {

// Passes a channel's signal from input bus 0 to the output, adds the sum of a merger bus it owns
// and then renders the click. A change of speakers unites both proposals, reallocates the buffers
// and wires the bus again under a stop of the root, so that process finds the bus's channels on
// input bus 1. Within a block the outputs are copied or cleared first; then the bus runs, and its
// sum is ramped in place and added to what the first step wrote. The gain reached is kept from
// block to block as the start of the next ramp.
FUnknown* createChannelMerger()
{
    return new VstOpChannelMerger();
}

} // namespace

MetaClass VstOpChannelMerger::metaClass("VstOpChannelMerger", &createChannelMerger, nullptr, &VstOperator::metaClass);

VstOpChannelMerger::VstOpChannelMerger(const char* name)
{
    setName(name);
    setInputBusCount(2);
    mergerBus_ = new VstOpBus("merger bus", kVstBusDefault);
    addChild(mergerBus_);
}

VstOpChannelMerger::VstOpChannelMerger(const VstOpChannelMerger& other)
    : VstOperator(other),
      busGainTarget(other.busGainTarget),
      clickGainLeft(other.clickGainLeft),
      clickGainRight(other.clickGainRight),
      clickEnabled(other.clickEnabled),
      busGainCurrent_(other.busGainCurrent_)
{
    // The node copy lists the original's merger bus among the children: the copy has its own.
    children_.clear();
    mergerBus_ = new VstOpBus("merger bus", kVstBusDefault);
    addChild(mergerBus_);
    // Null while no speakers were set: the new bus then stays unwired until setArrangements runs.
    if (ASpeakerArrangement* arrangement = getInputArrangement(0)) {
        mergerBus_->setArrangements(arrangement, arrangement);
        reconnectMergerBus();
    }
}

VstOpChannelMerger::~VstOpChannelMerger()
{
    // The bus leaves the child list while this reference still keeps it alive; releasing first
    // could leave a dead child in the list.
    removeChild(mergerBus_);
    mergerBus_->release();
}

bool VstOpChannelMerger::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    ASpeakerArrangement united;
    ASpeakerArrangement::uniteOf(input, output, united);
    ASpeakerArrangement* current = getInputArrangement(0);
    if (current && united.hasSameSpeakers(*current))
        return true;
    // The channels routed into the bus change with it, and so the links of their units: under
    // one stop of the root they run in, so that none of them runs a block on links being made
    // again.
    VstScopedRootStop change(mergerBus_->findSourcesRoot(), VstScopedRootStop::Wait::kUntilLeft);
    setInputArrangement(0, &united);
    setInputArrangement(1, &united);
    setOutputArrangement(0, &united);
    // The order counts: reconnectMergerBus reads the speakers from the bus's output, so the bus
    // needs its new arrangement first, and the sources attach last, to a bus already wired.
    allocateBuffers();
    mergerBus_->setArrangements(&united, &united);
    reconnectMergerBus();
    mergerBus_->reattachSources();
    return true;
}

// Links by speaker type rather than by position. With no arrangement on the bus the loop does not
// start and nothing is wired.
void VstOpChannelMerger::reconnectMergerBus()
{
    ASpeakerArrangement* arrangement = mergerBus_->getOutputArrangement(0);
    for (int32_t s = 0; arrangement && s < arrangement->countSpeakers(); ++s) {
        const int32_t speaker = arrangement->getSpeakerType(s);
        connectInput(mergerBus_, 0, speaker, 1, speaker);
    }
}

bool VstOpChannelMerger::prepareBuffers(ABufferPool* pool)
{
    mergerBus_->prepareBuffers(pool);
    return VstOperator::prepareBuffers(pool);
}

bool VstOpChannelMerger::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    const int32_t channels = getInputChannels();
    // Leaves before busGainCurrent_ moves, so a gain change still waiting is ramped in the next
    // block that has buffers.
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    // An output that shares the input's buffer already holds the signal. A separate one is cleared
    // when the input is inactive, because the sum is added to it below and would otherwise land on
    // old samples.
    for (int32_t i = 0; i < channels; ++i) {
        if (!outActive[i] || outputs[i] == inputs[i])
            continue;
        if (inActive[i])
            gOptAudioprimitives->copy(blockFrames_, inputs[i], outputs[i]);
        else
            gOptAudioprimitives->fill(blockFrames_, outputs[i], 0.0f);
    }
    const float target = busGainTarget;
    if (mergerBus_->process()) {
        float* const* sums = getInputs(1);
        const uint8_t* sumActive = getInputActivity(1);
        // From 1.0 to 0.5 with rampInverse_ at 0.01 the step is -0.005. A settled gain gives 0,
        // and if it is also 1.0 the scaling below is skipped.
        const float step = (target - busGainCurrent_) * static_cast<float>(rampInverse_);
        for (int32_t i = 0; sums && sumActive && i < channels; ++i) {
            if (!outActive[i] || !sumActive[i])
                continue;
            // The sum is brought to its gain in the bus's own buffer, then added.
            if (step != 0.0f || busGainCurrent_ != 1.0f)
                gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, sums[i], sums[i], nullptr, nullptr,
                                                   nullptr, 0, busGainCurrent_, step);
            gOptAudioprimitives->addWithGain(blockFrames_, sums[i], outputs[i], 1.0f);
        }
    }
    // Moves on even when the bus answered false, so a gain changed meanwhile is not ramped once
    // the bus sounds again.
    busGainCurrent_ = target;
    renderClick(outputs, channels);
    return true;
}

void VstOpChannelMerger::renderClick(float* const* outputs, int32_t channels)
{
    VstAudioClick* click = VstAudioClick::getInstance();
    if (!clickEnabled || !click || !root_ || channels < 1)
        return;
    const VstProcessContext::BlockClock clock = root_->readClock();
    const int64_t position = getTimeOffsetSamples() + clock.projectPosition(true);
    const bool running = clock.isRunning();
    if (channels >= 2) {
        click->render(clickReader_, running, blockFrames_, position, clickGainLeft, clickGainRight, outputs[0],
                      outputs[1]);
    } else {
        // A single output gets the mean of both gains, 1.0 and 0.5 giving 0.75; the scratch buffer
        // stands in for the second channel that render writes.
        const float gain = (clickGainLeft + clickGainRight) * 0.5f;
        click->render(clickReader_, running, blockFrames_, position, gain, gain, outputs[0],
                      VstProcessRoot::getScratchBuffer());
    }
}

} // namespace vorn
