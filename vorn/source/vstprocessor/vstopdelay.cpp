// VstOpDelay and VstOpBypass: delay lines, the bypass's mirrored busses, its buffer binding and
// its in-place delay.
#include "vstprocessor/vstopdelay.h"

#include "vstprocessor/abufferpool.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "base/classfactory.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// Delays audio channels by whole samples through one ring buffer per channel, and stands in for an
// effect by passing the channels its main input and output share with the effect's latency. Set-up
// calls size the lines and place one pair of positions that the channels share; each processed
// block then moves both on. The bypass owns such a delay as a child and binds it to its own input
// buffers, so the delay has to run before the bypass copies those buffers to its outputs.
FUnknown* createDelay()
{
    return new VstOpDelay();
}

FUnknown* createBypass()
{
    return new VstOpBypass();
}

} // namespace

MetaClass VstOpDelay::metaClass("VstOpDelay", &createDelay, nullptr, &VstOperator::metaClass);
MetaClass VstOpBypass::metaClass("VstOpBypass", &createBypass, nullptr, &VstOperator::metaClass);

// ---------------------------------------------------------------------------------------------
// Delay

VstOpDelay::VstOpDelay(const char* name, const ASpeakerArrangement* arrangement, int32_t delaySamples,
                       int32_t blockFrames)
    : delay_(delaySamples)
{
    setName(name);
    // Set before setArrangements, because the lines made there are sized from blockFrames_ and
    // delay_.
    blockFrames_ = blockFrames;
    ASpeakerArrangement copy;
    if (arrangement)
        copy.assign(*arrangement);
    setArrangements(&copy, &copy);
}

VstOpDelay::VstOpDelay(const VstOpDelay& other)
    : VstOperator(other), delay_(other.delay_), hasLines_(other.hasLines_)
{
    // Lines, length and positions are not copied. newLines makes the entries first, since
    // reallocate only sizes entries that exist.
    if (hasLines_) {
        newLines();
        reallocate();
    }
}

// Makes one zero-length line per input channel. They hold nothing until reallocate gives them
// their length, so each caller runs that next.
void VstOpDelay::newLines()
{
    lines_.assign(static_cast<size_t>(getInputChannels()), std::vector<float>());
    hasLines_ = true;
}

bool VstOpDelay::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    // A false answer leaves the lines and the samples still waiting in them untouched.
    if (!takeUnitedArrangement(input, output, hasLines_))
        return true;
    newLines();
    reallocate();
    return true;
}

void VstOpDelay::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    const int32_t old = blockFrames_;
    VstOperator::setBlockSize(blockFrames, rampFrames);
    // Compared with the value the base stored. A change of the ramp alone keeps the lines and
    // their content.
    if (blockFrames_ != old)
        reallocate();
}

void VstOpDelay::stop()
{
    // Length and positions can stay as they are: with zeros throughout, any read position gives
    // silence.
    for (std::vector<float>& line : lines_)
        std::fill(line.begin(), line.end(), 0.0f);
}

bool VstOpDelay::setDelay(int32_t samples)
{
    if (samples == delay_)
        return true;
    // Stored even without lines, so that the first arrangement set later builds its lines with
    // this delay.
    delay_ = samples;
    if (hasLines_)
        return reallocate();
    // Refused as the lines would refuse it: the latency reported stays one the graph can
    // compensate.
    if (delay_ > kMaxLatencySamples) {
        delay_ = 0;
        return false;
    }
    return true;
}

int32_t VstOpDelay::addChannel()
{
    lines_.clear();
    addInputChannel(0);
    int32_t added = addOutputChannel(0);
    // Both sides have grown by now. newLines counts the input channels, so it has to follow
    // addInputChannel; the samples waiting in the older channels are lost.
    allocateBuffers();
    newLines();
    reallocate();
    return added;
}

bool VstOpDelay::reallocate()
{
    if (!hasLines_)
        return false;
    if (delay_ > kMaxLatencySamples) {
        dropLines();
        return false;
    }
    // The ring holds a block plus the delay, so writing a whole block cannot overwrite delayed
    // samples still to be read. A block of 512 and a delay of 100 give 612; a negative value
    // counts as 0.
    lineLength_ = (blockFrames_ > 0 ? blockFrames_ : 0) + (delay_ > 0 ? delay_ : 0);
    try {
        for (std::vector<float>& line : lines_)
            line.assign(static_cast<size_t>(lineLength_), 0.0f);
    } catch (const std::bad_alloc&) {
        // Some lines may already have their length when the memory runs out, so all of them are
        // dropped to leave one consistent state.
        dropLines();
        return false;
    }
    writePosition_ = 0;
    // Reading starts the delay's length behind writing, around the ring. With length 612 and delay
    // 100 it starts at 512 and wraps to index 0 after 100 samples, where the block's first sample
    // was written.
    readPosition_ = lineLength_ - (delay_ > 0 ? delay_ : 0);
    return true;
}

void VstOpDelay::dropLines()
{
    // Swapping with a temporary gives the memory back, which clear would not do. The entries stay
    // and hasLines_ stays true, so a later setDelay can try again.
    for (std::vector<float>& line : lines_)
        std::vector<float>().swap(line);
    delay_ = 0;
    lineLength_ = 0;
    writePosition_ = 0;
    readPosition_ = 0;
}

bool VstOpDelay::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const int32_t channels = std::min(getInputChannels(), getOutputChannels());
    if (delay_ > 0 && lineLength_ > 0) {
        for (int32_t i = 0; i < channels && static_cast<size_t>(i) < lines_.size(); ++i) {
            if (!outActive[i])
                continue;
            // An inactive input gives zeros in a separate output buffer; when input and output
            // share one buffer, it is left alone.
            if (inActive[i])
                gOptAudioprimitives->delayLine(blockFrames_, inputs[i], outputs[i], lines_[static_cast<size_t>(i)].data(),
                                               lineLength_, writePosition_, readPosition_);
            else if (outputs[i] != inputs[i])
                gOptAudioprimitives->fill(blockFrames_, outputs[i], 0.0f);
        }
        // The positions belong to all channels, so they move once after the loop, and also for
        // channels skipped above. One subtraction is enough since a block is no longer than the
        // line: 512 + 512 = 1024 becomes 412 in a ring of 612.
        writePosition_ += blockFrames_;
        if (writePosition_ >= lineLength_)
            writePosition_ -= lineLength_;
        readPosition_ += blockFrames_;
        if (readPosition_ >= lineLength_)
            readPosition_ -= lineLength_;
        return true;
    }
    // Without a delay, a channel whose output is its input needs no work; the others are copied at
    // unity gain or cleared.
    for (int32_t i = 0; i < channels; ++i) {
        if (outputs[i] == inputs[i] || !outActive[i])
            continue;
        if (inActive[i])
            gOptAudioprimitives->copyWithGain(blockFrames_, inputs[i], outputs[i], 1.0f);
        else
            gOptAudioprimitives->fill(blockFrames_, outputs[i], 0.0f);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bypass

VstOpBypass::VstOpBypass(const char* name, const std::vector<const ASpeakerArrangement*>& inputs,
                         const std::vector<const ASpeakerArrangement*>& outputs)
{
    setName(name);
    setInputBusCount(static_cast<int32_t>(inputs.size()));
    setOutputBusCount(static_cast<int32_t>(outputs.size()));
    for (size_t i = 0; i < inputs.size(); ++i)
        setInputArrangement(static_cast<int32_t>(i), inputs[i]);
    for (size_t i = 0; i < outputs.size(); ++i)
        setOutputArrangement(static_cast<int32_t>(i), outputs[i]);
}

VstOpBypass::VstOpBypass(const char* name, VstOperator* effect) : effect_(effect)
{
    setName(name);
    if (!effect)
        return;
    setInputBusCount(effect->countInputBusses());
    setOutputBusCount(effect->countOutputBusses());
    // Local copies, so that the reordering below leaves the effect's own arrangements alone.
    ASpeakerArrangement in0;
    ASpeakerArrangement out0;
    if (ASpeakerArrangement* a = effect->getInputArrangement(0))
        in0.assign(*a);
    if (ASpeakerArrangement* a = effect->getOutputArrangement(0))
        out0.assign(*a);
    ASpeakerArrangement common;
    in0.intersect(out0, common);
    commonChannels_ = common.countSpeakers();
    // Gives the common speakers the same index on both sides, so process can pair channels by
    // number. If the common speakers are A and C, they stand at 0 and 1 in the input and in the
    // output, whatever places the effect has them in.
    for (int32_t i = 0; i < commonChannels_; ++i) {
        in0.moveSpeaker(common.getSpeakerType(i), i);
        out0.moveSpeaker(common.getSpeakerType(i), i);
    }
    if (countInputBusses() > 0)
        setInputArrangement(0, &in0);
    if (countOutputBusses() > 0)
        setOutputArrangement(0, &out0);
    for (int32_t bus = 1; bus < countInputBusses(); ++bus)
        setInputArrangement(bus, effect->getInputArrangement(bus));
    for (int32_t bus = 1; bus < countOutputBusses(); ++bus)
        setOutputArrangement(bus, effect->getOutputArrangement(bus));
    // Needed before setBypassDelay, which sizes the delay's lines with it and reads the
    // arrangements set above.
    blockFrames_ = effect->getBlockFrames();
    setBypassDelay(boundLatency(effect->getLatencySamples()));
}

VstOpBypass::VstOpBypass(const VstOpBypass& other)
    : VstOperator(other), commonChannels_(other.commonChannels_), latency_(other.latency_), refused_(other.refused_),
      effect_(other.effect_)
{
    // The node copy lists the original's delay as a child: the clone makes its own.
    children_.clear();
    if (other.delay_)
        setBypassDelay(other.delay_->getDelay());
}

VstOpBypass::~VstOpBypass()
{
    releaseDelay();
}

void VstOpBypass::releaseDelay()
{
    if (!delay_)
        return;
    // Taken out of the child list before the reference is dropped, so the list does not name a
    // deleted node.
    removeChild(delay_);
    delay_->release();
    delay_ = nullptr;
}

void VstOpBypass::setBypassDelay(int32_t latency)
{
    refused_ = false;
    if (latency < 1) {
        releaseDelay();
        latency_ = 0;
        return;
    }
    // An existing delay is kept and only changes its length. Asking for the length it has leaves
    // its content playing.
    if (delay_) {
        if (delay_->getDelay() != latency)
            delay_->setDelay(latency);
    } else {
        ASpeakerArrangement common;
        ASpeakerArrangement* in0 = getInputArrangement(0);
        ASpeakerArrangement* out0 = getOutputArrangement(0);
        // Without one of the two busses the common arrangement stays empty, and the latency is
        // only noted.
        if (in0 && out0)
            in0->intersect(*out0, common);
        if (common.countSpeakers() == 0) {
            latency_ = latency;
            return;
        }
        delay_ = new VstOpDelay("bypass delay", &common, latency, blockFrames_);
        addChild(delay_);
        delay_->setSlotCount(slotCount_);
    }
    // A delay whose lines were refused is 0: the channels pass undelayed, and the latency says so.
    latency_ = delay_->getDelay();
    refused_ = latency_ != latency;
}

void VstOpBypass::resume()
{
    VstOperator::resume();
    if (!effect_)
        return;
    const int32_t latency = boundLatency(effect_->getLatencySamples());
    // Compared with the delay actually held, not with latency_. After a refusal that is 0, so the
    // wanted latency is tried again at each resume.
    if (latency != (delay_ ? delay_->getDelay() : 0))
        setBypassDelay(latency);
}

bool VstOpBypass::prepareBuffers(ABufferPool* pool)
{
    if (!effect_)
        return VstOperator::prepareBuffers(pool);
    // Read and write exactly where the effect would.
    for (int32_t bus = 0; bus < countInputBusses(); ++bus) {
        ASpeakerArrangement* own = getInputArrangement(bus);
        ASpeakerArrangement* theirs = effect_->getInputArrangement(bus);
        float* const* buffers = effect_->getInputs(bus);
        const uint8_t* active = effect_->getInputActivity(bus);
        for (int32_t i = 0; own && theirs && buffers && active && i < own->countSpeakers(); ++i) {
            // Channels are matched by speaker, because the constructor may have moved the common
            // ones to other indices than the effect uses.
            int32_t j = theirs->indexOfSpeaker(own->getSpeakerType(i));
            if (j >= 0)
                setInputBinding(bus, i, buffers[j], active[j]);
        }
    }
    for (int32_t bus = 0; bus < countOutputBusses(); ++bus) {
        ASpeakerArrangement* own = getOutputArrangement(bus);
        ASpeakerArrangement* theirs = effect_->getOutputArrangement(bus);
        float* const* buffers = effect_->getOutputs(bus);
        const uint8_t* active = effect_->getOutputActivity(bus);
        for (int32_t i = 0; own && theirs && buffers && active && i < own->countSpeakers(); ++i) {
            int32_t j = theirs->indexOfSpeaker(own->getSpeakerType(i));
            if (j >= 0)
                setOutputBinding(bus, i, buffers[j], active[j]);
        }
    }
    copies_.clear();
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    // One buffer for each common channel whose output differs from its input. process takes them
    // in channel order and may use fewer, as it skips inactive channels.
    for (int32_t i = 0; inputs && outputs && i < commonChannels_; ++i) {
        if (outputs[i] != inputs[i])
            copies_.push_back(poolBuffer(pool));
    }
    if (delay_ && inputs) {
        const uint8_t* inActive = getInputActivity(0);
        ASpeakerArrangement* own = getInputArrangement(0);
        ASpeakerArrangement* delayed = delay_->getInputArrangement(0);
        for (int32_t k = 0; delayed && k < delayed->countSpeakers(); ++k) {
            int32_t i = own->indexOfSpeaker(delayed->getSpeakerType(k));
            if (i < 0)
                continue;
            // The silence buffer is never written: an input on it is delayed into a buffer of
            // the pool, which the bypass then reads in its place.
            float* source = inputs[i];
            float* line = source;
            if (source == VstProcessRoot::getSilenceBuffer()) {
                line = poolBuffer(pool);
                setInputBinding(0, i, line, inActive[i]);
            }
            // Source and output are normally one buffer, so the delay works in place and the
            // bypass finds delayed samples in its own input.
            delay_->setInputBinding(0, k, source, inActive[i]);
            delay_->setOutputBinding(0, k, line, inActive[i]);
        }
    }
    return true;
}

bool VstOpBypass::process()
{
    // Comes first because it rewrites the input buffers: channels whose output is their input are
    // finished by this call, and the copies below must take delayed samples.
    if (delay_)
        delay_->process();
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const int32_t common = std::min({commonChannels_, getInputChannels(), getOutputChannels()});
    if (!copies_.empty()) {
        // Every input is saved before any output is written: outputs may alias other inputs.
        size_t next = 0;
        for (int32_t i = 0; i < common && next < copies_.size(); ++i) {
            // If two channels have swapped buffers, writing the first output would destroy the
            // second input, hence the separate saving pass.
            if (outputs[i] != inputs[i] && outActive[i] && inActive[i])
                gOptAudioprimitives->copy(blockFrames_, inputs[i], copies_[next++]);
        }
        next = 0;
        for (int32_t i = 0; i < common; ++i) {
            if (outputs[i] == inputs[i] || !outActive[i])
                continue;
            // The tests match those of the saving pass, so next meets the copies in the same
            // order. Should one be lacking, the output gets silence.
            if (inActive[i] && next < copies_.size())
                gOptAudioprimitives->copy(blockFrames_, copies_[next++], outputs[i]);
            else
                gOptAudioprimitives->fill(blockFrames_, outputs[i], 0.0f);
        }
    }
    // These outputs have no counterpart among the inputs. They are cleared after the saving pass,
    // since they too may share an input's buffer.
    for (int32_t i = common; i < getOutputChannels(); ++i) {
        if (outActive[i])
            gOptAudioprimitives->fill(blockFrames_, outputs[i], 0.0f);
    }
    // Only bus 0 passes audio; the further output busses are silent.
    for (int32_t bus = 1; bus < countOutputBusses(); ++bus) {
        float* const* busOutputs = getOutputs(bus);
        const uint8_t* busActive = getOutputActivity(bus);
        ASpeakerArrangement* arrangement = getOutputArrangement(bus);
        for (int32_t i = 0; busOutputs && busActive && arrangement && i < arrangement->countSpeakers(); ++i) {
            if (busActive[i])
                gOptAudioprimitives->fill(blockFrames_, busOutputs[i], 0.0f);
        }
    }
    return true;
}

} // namespace vorn
