// VstOpChannelSplitter and its variants: sends with their patchers, link tables, ramps and
// tails, the ramped volume and the peak meters.
#include "vstprocessor/vstopchannelsplitter.h"

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoppatcher.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

// Splits a channel's input into the main output on bus 0 and a number of sends on the busses after
// it, each send running through a source patcher and an output patcher to its target bus.
// Arrangement changes and buffer preparation build per-channel link lists of the sends in use. A
// block then takes over the owner's requests, works out the send ramps, splits the channels and at
// last runs the patchers on the filled send buffers. The owner's side writes requested states and
// levels, and a change counter tells the block when to copy the states. The variants add a ramped
// volume, peak metering or both, around the same send steps.
FUnknown* createSplitter()
{
    return new VstOpChannelSplitter();
}

FUnknown* createVolumeSplitter()
{
    return new VstOpChannelVolumeSplitter();
}

FUnknown* createVuSplitter()
{
    return new VstOpChannelVuSplitter();
}

FUnknown* createVuVolumeSplitter()
{
    return new VstOpChannelVuVolumeSplitter();
}

} // namespace

MetaClass VstOpChannelSplitter::metaClass("VstOpChannelSplitter", &createSplitter, nullptr, &VstOperator::metaClass);
MetaClass VstOpChannelVolumeSplitter::metaClass("VstOpChannelVolumeSplitter", &createVolumeSplitter, nullptr,
                                                &VstOpChannelSplitter::metaClass);
MetaClass VstOpChannelVuSplitter::metaClass("VstOpChannelVuSplitter", &createVuSplitter, nullptr,
                                            &VstOpChannelSplitter::metaClass);
// The parent is the meter variant, as among the C++ classes: the volume here is a second
// implementation with its own targetVolume and does not come from the volume variant.
MetaClass VstOpChannelVuVolumeSplitter::metaClass("VstOpChannelVuVolumeSplitter", &createVuVolumeSplitter, nullptr,
                                                  &VstOpChannelVuSplitter::metaClass);

// Send i feeds output bus i + 1, since bus 0 is the main output: three sends make four output
// busses. sendRamps_ holds all start gains and then all steps, so with three sends the step of
// send 1 lies at index 4. A negative count is taken as none.
VstOpChannelSplitter::VstOpChannelSplitter(const char* name, int32_t sendCount)
    : sendCount_(std::max(sendCount, 0))
{
    setName(name);
    setOutputBusCount(sendCount_ + 1);
    const auto n = static_cast<size_t>(sendCount_);
    sends_ = std::vector<Send>(n);
    sendBuffers_.assign(n, nullptr);
    sendStartGains_.assign(n, 1.0f);
    sendSteps_.assign(n, 0.0f);
    sendRamps_.assign(2 * n, 0.0f);
}

// The channel links and the link table are not copied, so the clone's first setArrangements builds
// them even when the speakers match the ones copied with the operator state.
VstOpChannelSplitter::VstOpChannelSplitter(const VstOpChannelSplitter& other)
    : VstOperator(other), inverseBlockFrames_(other.inverseBlockFrames_),
      sendBuffers_(other.sendBuffers_.size(), nullptr), sendStartGains_(other.sendStartGains_.size(), 1.0f),
      sendSteps_(other.sendSteps_.size(), 0.0f), sendRamps_(other.sendRamps_.size(), 0.0f),
      sends_(other.sends_.size()), changeCount_(other.changeCount_.load()), appliedCount_(other.appliedCount_),
      metering_(other.metering_.load(std::memory_order_relaxed)), sendCount_(other.sendCount_),
      tailBlocks_(other.tailBlocks_), silenceCheckArmed_(other.silenceCheckArmed_)
{
    // The node copy lists the original's patchers: the clone's sends have none, and only their
    // gains and levels.
    children_.clear();
    for (size_t i = 0; i < sends_.size(); ++i) {
        sends_[i].gain = other.sends_[i].gain;
        sends_[i].level.store(other.sends_[i].level.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
}

// The splitter holds one reference on each installed patcher. An output patcher is detached from
// its bus and taken out of the children before its change is announced, and the reference goes
// last, so that the patcher is alive through all of these steps.
VstOpChannelSplitter::~VstOpChannelSplitter()
{
    for (Send& send : sends_) {
        if (VstOpOutputPatcher* patcher = send.outputPatcher) {
            patcher->detach();
            removeChild(patcher);
            patcher->changed(kMsgChanged);
            patcher->release();
        }
        if (VstOpPatcher* source = send.sourcePatcher) {
            removeChild(source);
            source->release();
        }
    }
}

void VstOpChannelSplitter::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    // Zero for an empty block size, so that updateTailLength can multiply by it without a division
    // by zero.
    inverseBlockFrames_ = blockFrames > 0 ? 1.0 / blockFrames : 0.0;
    VstOperator::setBlockSize(blockFrames, rampFrames);
}

// ---------------------------------------------------------------------------------------------
// Arrangements and link tables

bool VstOpChannelSplitter::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    ASpeakerArrangement united;
    ASpeakerArrangement::uniteOf(input, output, united);
    ASpeakerArrangement* current = getInputArrangement(0);
    // Equal speakers alone are not enough to leave early: a splitter whose links were never built,
    // such as a fresh clone, has to go on.
    if (current && united.hasSameSpeakers(*current) && !channelLinks_.empty())
        return true;
    // The table is emptied before anything is reallocated because allocateBuffers keeps a table
    // that is not empty; the old one would have rows for the old number of channels.
    channelLinks_.clear();
    linkTable_.clear();
    linkSlots_ = 0;
    setInputArrangement(0, &united);
    for (int32_t bus = 0; bus < countOutputBusses(); ++bus)
        setOutputArrangement(bus, &united);
    channelLinks_.resize(static_cast<size_t>(getInputChannels()));
    // Each channel has sendCount_ entries, enough for a link to every send: two channels and three
    // sends take six.
    linkSends_.assign(channelLinks_.size() * static_cast<size_t>(sendCount_), 0);
    allocateBuffers();
    // The links get their rows here, after allocateBuffers has made the table they point into.
    selectFirstSlot();
    for (int32_t s = 0; s < sendCount_; ++s) {
        if (VstOpPatcher* source = sends_[static_cast<size_t>(s)].sourcePatcher) {
            // Passed on to the send's output patcher, which routes its input anew from the new
            // speakers and rebuilds its links: the source patcher's own refresh leaves the links
            // into the output patcher on the old speakers, and the send would carry nothing.
            source->setArrangement(&united, true);
            refreshSourcePatcher(s);
        }
    }
    return true;
}

// Finds out whether the main output lies in the input's own buffers on every channel. The metering
// variants then skip a block that has nothing else to do, so this is worked out again wherever
// buffers or the current slot change; a stale true would leave a separate output unwritten.
void VstOpChannelSplitter::refreshPassThrough()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    bool same = inputs && outputs && getInputChannels() == getOutputChannels();
    for (int32_t c = 0; same && c < getInputChannels(); ++c)
        same = outputs[c] == inputs[c];
    passThrough_ = same;
}

// Makes the link table once per set of buffers, with a row of sendCount_ pointers for each slot
// and channel: two slots, two channels and three sends take 12. At least one slot is assumed.
// Without sends or channel links there is no table, and linkRow then answers null.
void VstOpChannelSplitter::allocateBuffers()
{
    VstOperator::allocateBuffers();
    refreshPassThrough();
    if (sendCount_ <= 0 || channelLinks_.empty() || !linkTable_.empty())
        return;
    linkSlots_ = std::max(slotCount_, 1);
    linkTable_.assign(static_cast<size_t>(linkSlots_) * channelLinks_.size() * static_cast<size_t>(sendCount_), nullptr);
}

// Rows lie slot by slot and, within a slot, channel by channel. With two channels and three sends,
// slot 1 and channel 1 start at (1 * 2 + 1) * 3 = 9. A slot out of range or a missing table gives
// null, which prepareBuffers and gatherSendList take as a channel without links.
float** VstOpChannelSplitter::linkRow(int32_t slot, size_t c)
{
    if (slot < 0 || slot >= linkSlots_ || linkTable_.empty())
        return nullptr;
    return linkTable_.data() + (static_cast<size_t>(slot) * channelLinks_.size() + c) * static_cast<size_t>(sendCount_);
}

void VstOpChannelSplitter::releaseBuffers()
{
    VstOperator::releaseBuffers();
    linkTable_.clear();
    linkSlots_ = 0;
    // The links point into the table just cleared, so they are reset with it; a count left behind
    // would promise buffers that no longer exist.
    for (ChannelLink& link : channelLinks_) {
        link.linkBuffers = nullptr;
        link.linkCount = 0;
    }
    refreshPassThrough();
}

void VstOpChannelSplitter::selectFirstSlot()
{
    VstOperator::selectFirstSlot();
    for (size_t c = 0; c < channelLinks_.size(); ++c)
        channelLinks_[c].linkBuffers = linkRow(0, c);
    refreshPassThrough();
}

// Switches the links to the rows of another buffer slot. Just the buffer pointers are kept per
// slot: linkCount and linkSends_ exist once per channel and stay as they are.
void VstOpChannelSplitter::setCurrentSlot(int32_t slot)
{
    VstOperator::setCurrentSlot(slot);
    for (size_t c = 0; c < channelLinks_.size(); ++c)
        channelLinks_[c].linkBuffers = linkRow(slot, c);
    refreshPassThrough();
}

bool VstOpChannelSplitter::prepareBuffers(ABufferPool* pool)
{
    VstOperator::prepareBuffers(pool);
    ASpeakerArrangement* arrangement = getInputArrangement(0);
    for (int32_t c = 0; arrangement && c < arrangement->countSpeakers() && static_cast<size_t>(c) < channelLinks_.size();
         ++c) {
        // The list is closed up, leaving out sends whose target does not use the speaker, so
        // linkSends_ records which send each entry belongs to. With three sends of which send 1 is
        // unused, channel 1 gets the buffers of busses 1 and 3 as entries 0 and 1, and
        // linkSends_[3] = 0 and linkSends_[4] = 2.
        ChannelLink& link = channelLinks_[static_cast<size_t>(c)];
        link.linkCount = 0;
        if (!link.linkBuffers)
            continue;
        const int32_t speaker = arrangement->getSpeakerType(c);
        for (int32_t s = 0; s < sendCount_; ++s) {
            float* const* outputs = getOutputs(s + 1);
            if (!outputs || !askTargetInputActive(s + 1, speaker))
                continue;
            link.linkBuffers[link.linkCount] = outputs[c];
            linkSends_[static_cast<size_t>(c * sendCount_ + link.linkCount)] = s;
            ++link.linkCount;
        }
    }
    for (Send& send : sends_) {
        if (send.sourcePatcher)
            send.sourcePatcher->prepareBuffers(pool);
        if (send.outputPatcher)
            send.outputPatcher->prepareBuffers(pool);
        // Asked after both patchers are prepared and kept as a flag, so that the block chooses
        // between publishBlock and process without asking again.
        send.publishes = send.outputPatcher && send.outputPatcher->onlyPublishes() ? 1 : 0;
    }
    refreshPassThrough();
    return true;
}

// Answers true once per arming: the call itself disarms the check, so asking a second time gives
// false until it is armed again. The bus makes no difference.
bool VstOpChannelSplitter::checkSilent(int32_t bus)
{
    bool armed = silenceCheckArmed_;
    silenceCheckArmed_ = false;
    return armed;
}

// The input is needed as soon as one consumer uses the speaker, be it the main output's or a
// send's: a channel whose main output is unused must still be fed for its sends. The bus argument
// plays no part, as there is one input.
bool VstOpChannelSplitter::isInputActive(int32_t bus, int32_t speaker)
{
    for (int32_t b = 0; b < countOutputBusses(); ++b) {
        if (askTargetInputActive(b, speaker))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Send management

void VstOpChannelSplitter::joinSend(int32_t index, VstOpOutputPatcher* outputPatcher, VstOpBus* target)
{
    // Relies on the source patcher being there already; setSend makes it before calling. Both
    // ends, the source before the output patcher and the bus after it, are set before the rebuild,
    // and the change is announced once the new links stand.
    VstOpPatcher* source = sends_[static_cast<size_t>(index)].sourcePatcher;
    // Until the next preparation looks at the new link, its blocks run all its steps.
    sends_[static_cast<size_t>(index)].publishes = 0;
    source->setNext(outputPatcher);
    outputPatcher->setPrevious(source);
    outputPatcher->setDestination(target);
    // Held while installed: the send slot that owns the patcher may release it first.
    VstOpOutputPatcher*& held = sends_[static_cast<size_t>(index)].outputPatcher;
    if (held != outputPatcher) {
        outputPatcher->addRef();
        if (held)
            held->release();
        held = outputPatcher;
    }
    addChild(outputPatcher);
    outputPatcher->rebuild();
    outputPatcher->changed(kMsgChanged);
}

void VstOpChannelSplitter::setSend(int32_t index, VstOpOutputPatcher* outputPatcher, VstOpBus* target)
{
    if (!validSend(index))
        return;
    // The unit's targets and the bus's sources change: under a stop, whose restart puts the
    // unit before the bus in the order and starts the bus's reading of the send.
    VstScopedRootStop change(root_, VstScopedRootStop::Wait::kUntilLeft);
    Send& send = sends_[static_cast<size_t>(index)];
    if (!target || !outputPatcher) {
        // With nothing installed at this index the patcher passed in is detached instead, so a
        // caller can take a patcher off its bus through this call even if the splitter never held
        // it.
        if (VstOpOutputPatcher* patcher = send.outputPatcher ? send.outputPatcher : outputPatcher) {
            patcher->detach();
            removeChild(patcher);
            patcher->changed(kMsgChanged);
        }
        if (send.outputPatcher)
            send.outputPatcher->release();
        if (VstOpPatcher* source = send.sourcePatcher) {
            removeChild(source);
            source->release();
        }
        send.sourcePatcher = nullptr;
        send.outputPatcher = nullptr;
        send.publishes = 0;
        // Called once the pointers are null: there is nothing to rebuild then, but
        // hasSourcePatchers_ is counted anew without this send.
        refreshSourcePatcher(index);
        // Requested and applied state are cleared together, without a counted change, and the tail
        // ends at once, so that no later block tries to run a patcher that is gone.
        send.requested = 0;
        send.on = 0;
        send.tail = 0;
        return;
    }
    // A source patcher from before is kept when just the output patcher or the target changes, and
    // its links from this splitter stay; only a new one has to be connected below.
    const bool made = !send.sourcePatcher;
    if (made) {
        auto* source = new VstOpPatcher("send source patcher");
        addChild(source);
        source->setArrangement(getInputArrangement(0), false);
        send.sourcePatcher = source;
    }
    joinSend(index, outputPatcher, target);
    if (made)
        refreshSourcePatcher(index);
}

// Hands a send with its patchers, gain, level and requested state to the same index of another
// splitter. The source patcher's one reference moves along with the pointer. The output patcher
// gets a second reference for the other splitter, and clearSend then gives up the one held here.
void VstOpChannelSplitter::moveSend(int32_t index, VstOpChannelSplitter* other)
{
    if (!validSend(index) || !other || !other->validSend(index))
        return;
    Send& mine = sends_[static_cast<size_t>(index)];
    Send& theirs = other->sends_[static_cast<size_t>(index)];
    VstOpPatcher* source = mine.sourcePatcher;
    VstOpOutputPatcher* patcher = mine.outputPatcher;
    if (source) {
        removeChild(source);
        other->addChild(source);
        // Passed on to the send's output patcher, which routes and links anew from the other
        // splitter's speakers, as a change of the splitter's speakers does.
        source->setArrangement(other->getInputArrangement(0), true);
    }
    if (patcher) {
        removeChild(patcher);
        other->addChild(patcher);
        // Taken before the other splitter's old patcher is released, so that the patcher survives
        // even if both are the same one.
        patcher->addRef();
    }
    if (theirs.outputPatcher)
        theirs.outputPatcher->release();
    theirs.sourcePatcher = source;
    theirs.outputPatcher = patcher;
    theirs.publishes = 0;
    theirs.gain = mine.gain;
    theirs.level.store(mine.level.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other->refreshSourcePatcher(index);
    // The requested state is passed through the other splitter's change count, as setSendEnabled
    // does it: its next beginSends applies it. A send switched on this way that has no tail there
    // fades in from zero.
    if (theirs.sourcePatcher && theirs.requested != mine.requested) {
        theirs.requested = mine.requested;
        other->changeCount_.fetch_add(1);
        other->noteOwnerChange();
    }
    clearSend(index);
}

// Forgets the send without detaching its patcher or touching the children. The source patcher is
// not released, so its reference must have passed to another holder before, as it has in moveSend.
void VstOpChannelSplitter::clearSend(int32_t index)
{
    if (!validSend(index))
        return;
    Send& send = sends_[static_cast<size_t>(index)];
    send.sourcePatcher = nullptr;
    if (send.outputPatcher)
        send.outputPatcher->release();
    send.outputPatcher = nullptr;
    send.publishes = 0;
    refreshSourcePatcher(index);
    send.requested = 0;
    send.on = 0;
    send.tail = 0;
}

// Rebuilds the source patcher of a send and connects its input to output bus index + 1, speaker by
// speaker. hasSourcePatchers_ is worked out again even when the send has no patcher, which is what
// callers that have just cleared one rely on.
void VstOpChannelSplitter::refreshSourcePatcher(int32_t index)
{
    if (validSend(index)) {
        if (VstOpPatcher* source = sends_[static_cast<size_t>(index)].sourcePatcher) {
            // Rebuilding first: a link's rebuild drops the connections into its input.
            source->rebuild();
            const ASpeakerArrangement& arrangement = source->getArrangement();
            for (int32_t k = 0; k < arrangement.countSpeakers(); ++k) {
                const int32_t speaker = arrangement.getSpeakerType(k);
                source->connectInput(this, index + 1, speaker, 0, speaker);
            }
        }
    }
    hasSourcePatchers_ = std::any_of(sends_.begin(), sends_.end(), [](const Send& send) { return send.sourcePatcher; });
}

// Leaves the applied state alone, as that belongs to the block. A send without a source patcher
// and a repeated request are ignored, so that the counter moves only for a real change.
void VstOpChannelSplitter::setSendEnabled(int32_t index, bool on)
{
    if (!validSend(index) || !sends_[static_cast<size_t>(index)].sourcePatcher)
        return;
    const uint8_t value = on ? 1 : 0;
    if (sends_[static_cast<size_t>(index)].requested == value)
        return;
    // Written before the count goes up: the release here pairs with the acquire in beginSends, so
    // a block that sees the new count also sees this request.
    sends_[static_cast<size_t>(index)].requested = value;
    changeCount_.fetch_add(1, std::memory_order_release);
    noteOwnerChange();
}

// Tells what the owner asked for, which may be ahead of what the current block plays.
bool VstOpChannelSplitter::isLastSendEnabled() const
{
    return sendCount_ > 0 && sends_.back().sourcePatcher && sends_.back().requested;
}

VstOpBus* VstOpChannelSplitter::getSendBus(int32_t index) const
{
    VstOpOutputPatcher* patcher = getSendPatcher(index);
    return patcher ? patcher->getDestination() : nullptr;
}

VstOpOutputPatcher* VstOpChannelSplitter::getSendPatcher(int32_t index) const
{
    return validSend(index) ? sends_[static_cast<size_t>(index)].outputPatcher : nullptr;
}

int32_t VstOpChannelSplitter::getSendLatency(int32_t index) const
{
    if (!validSend(index))
        return 0;
    VstOpPatcher* source = sends_[static_cast<size_t>(index)].sourcePatcher;
    VstOpOutputPatcher* patcher = sends_[static_cast<size_t>(index)].outputPatcher;
    return (source ? source->getLatencySamples() : 0) + (patcher ? patcher->getLatencySamples() : 0);
}

// The output patcher's delay alone, the same figure updateTailLength measures the tails by.
int32_t VstOpChannelSplitter::getSendOutputLatency(int32_t index) const
{
    VstOpOutputPatcher* patcher = getSendPatcher(index);
    return patcher ? patcher->getOutputDelay() : 0;
}

// Needs no counted change: prepareSendGains reads the level in each block it prepares and ramps a
// running send from its present gain towards it.
void VstOpChannelSplitter::setSendLevel(int32_t index, float level)
{
    if (validSend(index)) {
        sends_[static_cast<size_t>(index)].level.store(level, std::memory_order_relaxed);
        noteOwnerChange();
    }
}

int32_t VstOpChannelSplitter::getSendTail(int32_t index) const
{
    return validSend(index) ? sends_[static_cast<size_t>(index)].tail : 0;
}

float VstOpChannelSplitter::getSendGain(int32_t index) const
{
    return validSend(index) ? sends_[static_cast<size_t>(index)].gain : 0.0f;
}

bool VstOpChannelSplitter::isSendStopped(int32_t index) const
{
    return !validSend(index) || sends_[static_cast<size_t>(index)].stopped != 0;
}

// ---------------------------------------------------------------------------------------------
// Start, stop, tails

void VstOpChannelSplitter::updateTailLength()
{
    // Two blocks are the least a send needs. A block sets the tail of a send that is on to
    // tailBlocks_ and runSendTails takes one off, leaving 1; that 1 lets the next block continue
    // from the present gain, or fade out if the send was switched off. With a length of 1 the tail
    // would be 0 after each block, and the send would start from silence every time.
    tailBlocks_ = 2;
    int32_t longest = 0;
    for (const Send& send : sends_) {
        if (send.outputPatcher)
            longest = std::max(longest, send.outputPatcher->getOutputDelay());
    }
    // Adds the blocks that the longest output delay spans: 1000 frames in blocks of 512 give 1.95
    // + 1, cut to 2, so the tail is 4 blocks and what is still in the delay gets played out.
    if (sendCount_ > 0 && longest > 0)
        tailBlocks_ += static_cast<int32_t>(longest * inverseBlockFrames_ + 1.0);
}

void VstOpChannelSplitter::start()
{
    if (!isEnabled())
        return;
    // Gains start at their levels without a ramp, so that a send still in its tail does not glide
    // up from the gain of an earlier run.
    for (Send& send : sends_)
        send.gain = send.level.load(std::memory_order_relaxed);
    updateTailLength();
}

// The stopped mark keeps a patcher from being stopped twice and tells runSendTails to start it
// again before it next runs. Tails are left as they are.
void VstOpChannelSplitter::stop()
{
    if (!isEnabled())
        return;
    for (Send& send : sends_) {
        if (send.outputPatcher && !send.stopped)
            send.outputPatcher->stop();
        send.stopped = 1;
    }
}

// Takes over the requested states when the change count has moved, and answers whether this block
// has to deal with the sends at all: after a change, or while a tail is running. The acquire makes
// the requests written before the count visible here.
bool VstOpChannelSplitter::beginSends()
{
    const int32_t count = changeCount_.load(std::memory_order_acquire);
    // Every other write of the requested states writes the applied ones with them: only a
    // counted change needs the copy, not each block a tail runs.
    if (count != appliedCount_) {
        for (Send& send : sends_)
            send.on = send.requested;
        appliedCount_ = count;
        touching_ = true;
    } else {
        touching_ = anyTail_;
    }
    return touching_;
}

// Works out a start gain and a step for each send. A send with a tail goes on from its present
// gain, to the level or down to zero; one just switched on rises from zero, unless runningOnly
// holds it back; the rest are not fed. With a gain of 0.8, a level of 0.5 and r at 0.01 the step
// is -0.003, or -0.008 when the send is switched off.
void VstOpChannelSplitter::prepareSendGains(bool runningOnly, bool toSilence)
{
    const auto r = static_cast<float>(rampInverse_);
    bool every = true;
    for (size_t i = 0; i < sends_.size(); ++i) {
        Send& send = sends_[i];
        // Read once: the block ramps to this level and finishSends leaves the gain at it, even
        // when the owner writes another while the block runs.
        const float level = send.level.load(std::memory_order_relaxed);
        send.target = level;
        float start = 0.0f;
        float step = 0.0f;
        bool fed = true;
        if (send.tail >= 1) {
            start = send.gain;
            step = send.on && !toSilence ? (level - send.gain) * r : -send.gain * r;
        } else if (send.on && !runningOnly) {
            step = level * r;
        } else {
            fed = false;
        }
        sendRamps_[i] = start;
        sendRamps_[sends_.size() + i] = step;
        send.fed = fed ? 1 : 0;
        every = every && fed;
    }
    everySendFed_ = every;
}

// Picks the linked sends of a channel that are fed in this block. If a channel links sends 0 and 2
// of three and only send 2 is fed, the list has one entry: buffer 1 of the row, start gain
// sendRamps_[2] and step sendRamps_[5]. The answer points into arrays shared by all channels, so
// it has to be used before the next call.
VstOpChannelSplitter::SendList VstOpChannelSplitter::gatherSendList(int32_t c)
{
    const ChannelLink& link = channelLinks_[static_cast<size_t>(c)];
    if (!link.linkBuffers)
        return {};
    const int32_t* linked = linkSends_.data() + static_cast<size_t>(c) * static_cast<size_t>(sendCount_);
    int32_t count = 0;
    for (int32_t k = 0; k < link.linkCount; ++k) {
        const auto s = static_cast<size_t>(linked[k]);
        if (!sends_[s].fed)
            continue;
        sendBuffers_[static_cast<size_t>(count)] = link.linkBuffers[k];
        sendStartGains_[static_cast<size_t>(count)] = sendRamps_[s];
        sendSteps_[static_cast<size_t>(count)] = sendRamps_[sends_.size() + s];
        ++count;
    }
    return {sendBuffers_.data(), sendStartGains_.data(), sendSteps_.data(), count};
}

// Runs the patchers of the sends that have blocks left and takes one block off each. A stopped
// patcher is started first, and the last block of a tail stops it again. anyTail_ is what makes
// the next beginSends touch the sends without a new change.
void VstOpChannelSplitter::runSendTails()
{
    bool any = false;
    for (Send& send : sends_) {
        if (send.tail <= 0)
            continue;
        VstOpOutputPatcher* patcher = send.outputPatcher;
        if (patcher && send.stopped) {
            patcher->start();
            send.stopped = 0;
        }
        if (patcher && send.publishes)
            patcher->publishBlock();
        else if (patcher)
            patcher->process();
        if (--send.tail == 0) {
            if (patcher)
                patcher->stop();
            send.stopped = 1;
        }
        any = any || send.tail > 0;
    }
    anyTail_ = any;
}

// Belongs after the last channel, because the patchers read the send buffers the channels fill. A
// send that is on gets its full tail back and keeps the gain its ramp reached; one that is off has
// just faded out and stays at zero while the rest of its tail runs.
void VstOpChannelSplitter::finishSends()
{
    for (Send& send : sends_) {
        if (send.on) {
            send.tail = tailBlocks_;
            send.gain = send.target;
        } else {
            send.gain = 0.0f;
        }
    }
    runSendTails();
}

// Clears what an inactive input would have filled. The send buffers need it too: their patchers
// still run in this block and would otherwise read old samples. A main output that shares the
// input's buffer is left alone.
void VstOpChannelSplitter::silenceChannel(int32_t c, const SendList& list)
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (outputs && outActive && outActive[c] && (!inputs || outputs[c] != inputs[c]))
        gOptAudioprimitives->fill(blockFrames_, outputs[c], 0.0f);
    for (int32_t k = 0; k < list.count; ++k)
        gOptAudioprimitives->fill(blockFrames_, list.buffers[k], 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Volume

VstOpChannelVolumeSplitter::VstOpChannelVolumeSplitter(const VstOpChannelVolumeSplitter& other)
    : VstOpChannelSplitter(other), targetVolume(other.targetVolume.load(std::memory_order_relaxed)),
      muteRamp(other.muteRamp.load(std::memory_order_relaxed)),
      changeFade(other.changeFade.load(std::memory_order_relaxed)), fadeSendsOnMute(other.fadeSendsOnMute.load(std::memory_order_relaxed)),
      currentVolume_(other.currentVolume_), fusedVolume_(other.fusedVolume_), sendsSteady_(other.sendsSteady_)
{
}

void VstOpChannelVolumeSplitter::bindChangeCounter(std::atomic<uint32_t>* counter)
{
    VstOpChannelSplitter::bindChangeCounter(counter);
    targetVolume.bind(counter);
    muteRamp.bind(counter);
    changeFade.bind(counter);
    fadeSendsOnMute.bind(counter);
}

// Takes the target at once, so that the first block does not ramp from the volume held before the
// pause.
void VstOpChannelVolumeSplitter::resume()
{
    VstOpChannelSplitter::resume();
    currentVolume_ = targetVolume.load(std::memory_order_relaxed);
}

void VstOpChannelVolumeSplitter::start()
{
    if (!isEnabled())
        return;
    VstOpChannelSplitter::start();
    currentVolume_ = targetVolume.load(std::memory_order_relaxed);
    // Has to follow the base's start, which puts the send gains at their levels. Starting muted
    // means starting at zero; otherwise the first block would sound while it ramped down. The
    // sends join in under the conditions that fade them in process.
    if (isMuted()) {
        currentVolume_ = 0.0f;
        if (changeFade.load(std::memory_order_relaxed) || fadeSendsOnMute.load(std::memory_order_relaxed)) {
            for (Send& send : sends_)
                send.gain = 0.0f;
        }
    }
}

bool VstOpChannelVolumeSplitter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const bool touches = beginSends();
    // The change fade is read once, so that a block counted as a fade block is one that faded.
    const bool fading = changeFade.load(std::memory_order_relaxed);
    const bool muted = fading || muteRamp.load(std::memory_order_relaxed);
    if (fading)
        changeFadeBlocks_.store(changeFadeBlocks_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    // The change fade silences the sends whatever the mute does to them.
    const bool fadeSends = fading || (muted && fadeSendsOnMute.load(std::memory_order_relaxed));
    const float target = muted ? 0.0f : targetVolume.load(std::memory_order_relaxed);
    const auto r = static_cast<float>(rampInverse_);
    const bool lists = touches || fadeSends;
    // While fading, running sends ramp to zero and a send that is not running yet is not begun.
    // Once the gain is zero, the start and step are zero as well, so later muted blocks feed
    // silence.
    if (lists)
        prepareSendGains(fadeSends, fadeSends);
    for (int32_t c = 0; c < getInputChannels(); ++c) {
        const SendList list = lists ? sendListOf(c) : SendList();
        if (!inActive[c]) {
            silenceChannel(c, list);
            continue;
        }
        // The split also runs when the main output is unused, as long as a send takes the channel.
        if (outActive[c] || list.count > 0)
            gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, inputs[c], outputs[c], list.buffers,
                                               list.startGains, list.steps, list.count, currentVolume_,
                                               (target - currentVolume_) * r);
    }
    // Set after the last channel: each of them ramps from the same starting volume.
    currentVolume_ = target;
    // Unlike finishSends, this runs the tails before renewing them, so a send held back by the
    // fade is not run on a buffer that was not filled. It still gets a tail, and with its gain at
    // zero the first block after the fade ramps it up to its level. anyTail_ is gathered again
    // because the renewed tails came after runSendTails had counted.
    if (fadeSends) {
        runSendTails();
        bool any = false;
        for (Send& send : sends_) {
            if (send.on)
                send.tail = tailBlocks_;
            send.gain = 0.0f;
            any = any || send.tail > 0;
        }
        anyTail_ = any;
    } else if (touches) {
        finishSends();
    }
    return true;
}

// Tells whether the coming block can run with constant gains, so that runFused may apply a second
// gain in the same pass. A mute, a waiting send change, a volume still to be ramped or an inactive
// channel refuses it. With the volume at 1.0 and a target of 0.5 the answer is false, and the
// block has to go through process. The target is read once into fusedVolume_, so a later write by
// the owner does not slip into the checked block.
bool VstOpChannelVolumeSplitter::prepareFused()
{
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    fusedVolume_ = targetVolume.load(std::memory_order_relaxed);
    if (!getInputs(0) || !getOutputs(0) || !inActive || !outActive || blockFrames_ <= 0 ||
        isMuted() ||
        changeCount_.load(std::memory_order_acquire) != appliedCount_ ||
        !((fusedVolume_ - currentVolume_) * static_cast<float>(rampInverse_) == 0.0f))
        return false;
    for (int32_t c = 0; c < getInputChannels(); ++c)
        if (!inActive[c] || !outActive[c])
            return false;
    return fusedSendsHold();
}

bool VstOpChannelVolumeSplitter::fusedSendsHold()
{
    sendsSteady_ = false;
    // Without a waiting change the block touches the sends while a tail runs.
    if (!anyTail_)
        return true;
    // The gains and fed marks made here are the ones runFused and captureSteadyFused use for their
    // lists.
    prepareSendGains();
    bool steady = true;
    for (size_t i = 0; i < sends_.size(); ++i) {
        // The fused split takes start gains but no steps, so one send still ramping rules it out.
        if (sends_[i].fed && !(sendRamps_[sends_.size() + i] == 0.0f))
            return false;
        const Send& send = sends_[i];
        // Steady asks for more than constant gains: a send that was switched off and sits at zero
        // has a step of zero and may be fused, but its tail is still counting down, so the block
        // cannot be repeated as it is.
        steady = steady && (!send.fed || (send.on && send.tail >= 1 && send.gain == send.target));
    }
    // A channel links each send once at most: with no more sends than the fused pass takes no
    // list is longer.
    constexpr int32_t limit = OptChannelSplitter::kMaxHeldDestinations;
    for (int32_t c = 0; sendCount_ > limit && c < getInputChannels(); ++c)
        if (sendListOf(c).count > limit)
            return false;
    sendsSteady_ = steady;
    return true;
}

// Needs a true answer from prepareFused for this same block, since it trusts the gains prepared
// there and checks nothing again. Each channel is split with the volume and its own post gain, and
// the peak is gathered only when a tap is given. The sends are finished as in process.
void VstOpChannelVolumeSplitter::runFused(const float* postGains, VSTPeakTap* peaks)
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    // The sends as prepareFused found them: a change counted since then waits for the next
    // block, whose gains are made for it, rather than meeting the gains made without it.
    const bool touches = anyTail_;
    for (int32_t c = 0; c < getInputChannels(); ++c) {
        const SendList list = touches ? sendListOf(c) : SendList();
        float peak = 0.0f;
        gOptChannelSplitter->splitWithTwoGains(blockFrames_, inputs[c], outputs[c], list.buffers, list.startGains,
                                               list.count, currentVolume_, postGains[c], peaks ? &peak : nullptr);
        if (peaks)
            peaks->raise(c, peak);
    }
    currentVolume_ = fusedVolume_;
    if (touches)
        finishSends();
}

// Writes down a block that can be repeated without going through the splitter's state: buffers,
// gains, volume and the patchers to run. It follows a successful prepareFused. The record points
// at the buffers and does not copy them, so it is stale once they are reallocated. A refusal may
// leave it partly filled, so the answer has to be looked at before use.
bool VstOpChannelVolumeSplitter::captureSteadyFused(SteadyFused& record)
{
    // Stricter than prepareFused, which accepts a tiny difference whose step comes out as zero: a
    // repeated block would never arrive at the target.
    if (getInputChannels() != 2 || !(fusedVolume_ == currentVolume_))
        return false;
    // As runFused plays the block: it touches the sends while a tail runs. A block that touches
    // them leaves them as it found them only when every send it feeds is steady; it then runs the
    // output patcher of each send that is on, the sends with a tail.
    const bool touches = anyTail_;
    if (touches && !sendsSteady_)
        return false;
    record = SteadyFused();
    record.volume = currentVolume_;
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    for (int32_t c = 0; c < 2; ++c) {
        SteadyFused::Channel& channel = record.channels[c];
        channel.input = inputs[c];
        channel.output = outputs[c];
        if (!touches)
            continue;
        // sendListOf answers a list that the next channel's may overwrite: copied at once.
        const SendList list = sendListOf(c);
        if (list.count > OptChannelSplitter::kMaxHeldDestinations)
            return false;
        for (int32_t k = 0; k < list.count; ++k) {
            channel.sends[k] = list.buffers[k];
            channel.sendGains[k] = list.startGains[k];
        }
        channel.sendCount = list.count;
    }
    for (const Send& send : sends_) {
        if (!touches || !send.on || !send.outputPatcher)
            continue;
        // The record has room for kMaxSteadyTails patchers; with more the block is refused rather
        // than played with some of them left out.
        if (record.tailCount == kMaxSteadyTails)
            return false;
        record.tails[record.tailCount] = send.outputPatcher;
        record.publishes[record.tailCount] = send.publishes != 0;
        ++record.tailCount;
    }
    return true;
}

// Plays a captured block from the record alone. Gains, tails and the volume are not updated, as a
// steady block leaves them as they were; a change made by the owner therefore shows only when the
// caller goes back to preparing blocks. The patchers run after both channels, whose splits fill
// the buffers they read.
void VstOpChannelVolumeSplitter::runSteadyFused(int32_t frames, const SteadyFused& record, const float* postGains,
                                                VSTPeakTap* peaks)
{
    for (int32_t c = 0; c < 2; ++c) {
        const SteadyFused::Channel& channel = record.channels[c];
        float peak = 0.0f;
        gOptChannelSplitter->splitWithTwoGains(frames, channel.input, channel.output, channel.sends, channel.sendGains,
                                               channel.sendCount, record.volume, postGains[c], peaks ? &peak : nullptr);
        if (peaks)
            peaks->raise(c, peak);
    }
    for (int32_t k = 0; k < record.tailCount; ++k) {
        if (record.publishes[k])
            record.tails[k]->publishBlock();
        else
            record.tails[k]->process();
    }
}

// ---------------------------------------------------------------------------------------------
// Meter

VstOpChannelVuSplitter::VstOpChannelVuSplitter(const VstOpChannelVuSplitter& other)
    : VstOpChannelSplitter(other)
{
}

// The number of channels is noted before the base changes it. Peaks are dropped when it differs or
// when there were no links yet, as the cells would no longer match the channels; new speakers in
// the same number keep them.
bool VstOpChannelVuSplitter::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    const int32_t old = getInputChannels();
    const bool hadLinks = !channelLinks_.empty();
    VstOpChannelSplitter::setArrangements(input, output);
    if (!hadLinks || old != getInputChannels())
        peakCells_.clear();
    return true;
}

void VstOpChannelVuSplitter::setMetering(bool on)
{
    // Cleared before metering is switched on, so that the first reading does not show a peak from
    // an earlier run.
    peakCells_.clear();
    metering_.store(on, std::memory_order_relaxed);
    noteOwnerChange();
}

// Gathers the block's peak in a local variable and passes it to the channel's cell once, after the
// split.
void VstOpChannelVuSplitter::splitMetered(int32_t c, float* input, float* output, const SendList& list)
{
    float peak = 0.0f;
    gOptChannelSplitter->splitWithPeak(blockFrames_, rampFrames_, input, output, list.buffers, list.startGains,
                                       list.steps, list.count, peak);
    peakCells_.raise(c, peak);
}

bool VstOpChannelVuSplitter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const bool touches = beginSends();
    const bool metering = isMetering();
    // With the output in the input's buffers, no sends to run and no peak to take, the block is
    // already done. Inactive channels need no clearing either, since silenceChannel leaves shared
    // buffers alone.
    if (passThrough_ && !touches && !metering)
        return true;
    if (touches)
        prepareSendGains();
    for (int32_t c = 0; c < getInputChannels(); ++c) {
        const SendList list = touches ? sendListOf(c) : SendList();
        if (!inActive[c]) {
            silenceChannel(c, list);
            continue;
        }
        if (metering) {
            splitMetered(c, inputs[c], outputs[c], list);
        } else if (list.count > 0) {
            // A shared buffer already carries the main output, so just the sends are written. With
            // a separate output the main signal goes along in the same pass, at a constant gain of
            // 1.0.
            if (outputs[c] == inputs[c])
                gOptChannelSplitter->split(blockFrames_, rampFrames_, inputs[c], list.buffers, list.startGains,
                                           list.steps, list.count);
            else
                gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, inputs[c], outputs[c], list.buffers,
                                                   list.startGains, list.steps, list.count, 1.0f, 0.0f);
        } else if (outActive[c] && outputs[c] != inputs[c]) {
            gOptAudioprimitives->copy(blockFrames_, inputs[c], outputs[c]);
        }
    }
    if (touches)
        finishSends();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Meter and volume

VstOpChannelVuVolumeSplitter::VstOpChannelVuVolumeSplitter(const VstOpChannelVuVolumeSplitter& other)
    : VstOpChannelVuSplitter(other), targetVolume(other.targetVolume.load(std::memory_order_relaxed)),
      currentVolume_(other.currentVolume_)
{
}

void VstOpChannelVuVolumeSplitter::bindChangeCounter(std::atomic<uint32_t>* counter)
{
    VstOpChannelVuSplitter::bindChangeCounter(counter);
    targetVolume.bind(counter);
}

void VstOpChannelVuVolumeSplitter::resume()
{
    VstOpChannelVuSplitter::resume();
    // As in the volume variant, the volume does not ramp from where it stood before the pause.
    currentVolume_ = targetVolume.load(std::memory_order_relaxed);
}

void VstOpChannelVuVolumeSplitter::start()
{
    if (!isEnabled())
        return;
    VstOpChannelVuSplitter::start();
    currentVolume_ = targetVolume.load(std::memory_order_relaxed);
}

bool VstOpChannelVuVolumeSplitter::process()
{
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    const uint8_t* inActive = getInputActivity(0);
    const uint8_t* outActive = getOutputActivity(0);
    if (!inputs || !outputs || !inActive || !outActive)
        return true;
    const bool touches = beginSends();
    // Read once: the ramp, its step and the volume the block ends at all take this target.
    const float target = targetVolume.load(std::memory_order_relaxed);
    // Compared with 1.0 and not with each other: a volume resting at 0.5 has a step of zero but
    // still has to be applied in every block.
    const bool ramps = target != 1.0f || currentVolume_ != 1.0f;
    const bool metering = isMetering();
    if (passThrough_ && !touches && !metering && !ramps)
        return true;
    const float step = (target - currentVolume_) * static_cast<float>(rampInverse_);
    if (touches)
        prepareSendGains();
    for (int32_t c = 0; c < getInputChannels(); ++c) {
        const SendList list = touches ? sendListOf(c) : SendList();
        if (!inActive[c]) {
            silenceChannel(c, list);
            continue;
        }
        // Splits the input onto itself with no sends, just to take the peak, so the meter shows
        // the signal before the volume. It must come first: when the output shares the buffer, the
        // split below overwrites the input with the scaled signal.
        if (metering)
            splitMetered(c, inputs[c], inputs[c], SendList());
        if (ramps || list.count > 0 || (outActive[c] && outputs[c] != inputs[c]))
            gOptChannelSplitter->splitWithGain(blockFrames_, rampFrames_, inputs[c], outputs[c], list.buffers,
                                               list.startGains, list.steps, list.count, currentVolume_, step);
    }
    // Kept for the whole block until here, so that all channels ramp from the same volume; the
    // next block starts at the target this one reached.
    currentVolume_ = target;
    if (touches)
        finishSends();
    return true;
}

} // namespace vorn
