// VstOpEffect: the hosted plug-in's set-up, activation, negotiation, side chains and blocks.
#include "vstprocessor/vstopeffect.h"

#include "devices/pdevicenode.h"

#include "vstaudioplug/vstctrlinternaleffect.h"

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {

namespace {

// Runs a hosted plug-in's audio component as an operator of the processing graph. Changes of block
// size, rate or component only mark the set-up as due, and it is sent before the plug-in is next
// enabled, negotiated with or given buffers. Bus changes run with the plug-in inactive and end by
// rewiring the side chain. A block collects events and parameter changes for its time span, guards
// the inputs, calls the plug-in, guards the outputs and dispatches what the plug-in sent back. A
// plain panner can take a shorter path, beginDirect followed by finishDirect, over the same
// buffers and silence flags.
FUnknown* createEffect()
{
    return new VstOpEffect();
}

// About -200 dB of full scale: inaudible, yet far above the denormal range near 1e-38 that slows
// floating-point units. It also serves as the level below which a side chain counts as silent.
constexpr float kAntiDenormal = 1e-10f;
constexpr int32_t kSideChainUidBase = 4000000;

ASpeakerArrangement& sharedEmptyArrangement()
{
    // Made on first use and not freed, so references stay valid to the end of the program. It
    // stands for "no speakers" in several places, so nobody may change it.
    static ASpeakerArrangement* empty = [] {
        auto* arrangement = new ASpeakerArrangement();
        return arrangement;
    }();
    return *empty;
}

bool isArrangement(const CmObject* object)
{
    return object && object->isTypeOf("ASpeakerArrangement");
}

// The result borrows its pointers: it holds no references and is valid only while the list lives.
std::vector<CmObject*> pointersOf(const std::vector<IPtr<CmObject>>& list)
{
    std::vector<CmObject*> plain;
    for (const IPtr<CmObject>& entry : list)
        plain.push_back(entry.get());
    return plain;
}

} // namespace

// findDirectPanner compares an object's meta class with this one to tell the plain effect from its
// subclasses.
MetaClass VstOpEffect::metaClass("VstOpEffect", &createEffect, nullptr, &VstOperator::metaClass);

VstOpEffect::VstOpEffect(const char* name)
{
    if (name && *name)
        VstOperator::setName(name);
    // Starts off; the plug-in is switched on through setEnabled, which first sends a set-up that
    // is due.
    enabled_ = false;
}

// The clone shares the plug-in and the controller instead of making new ones, and takes a
// reference to each. The side-chain bus and the direct panner are not taken over. The flush
// counters are atomics, which cannot be copied, so their values are loaded.
VstOpEffect::VstOpEffect(const VstOpEffect& other)
    : VstOperator(other),
      audioComponent_(other.audioComponent_),
      processBlock_(other.processBlock_),
      needsSetup_(other.needsSetup_),
      suppressArrangementChanges_(other.suppressArrangementChanges_),
      sideChainActive_(other.sideChainActive_),
      reactivateOnResume_(other.reactivateOnResume_),
      deactivateOnSuspend_(other.deactivateOnSuspend_),
      arrangementResetPending_(other.arrangementResetPending_),
      setupSamples_(other.setupSamples_),
      pendingInputSilence_(other.pendingInputSilence_),
      outputSilence_(other.outputSilence_),
      flushRequest_(other.flushRequest_.load()),
      flushDone_(other.flushDone_.load()),
      flushOnRequestOnly_(other.flushOnRequestOnly_)
{
    if (audioComponent_)
        audioComponent_->addRef();
    controller_ = other.controller_;
    if (controller_)
        controller_->addRef();
    // The copied node list names the original's side-chain bus, which stays the original's.
    if (other.sideChainBus_)
        children_.erase(std::remove(children_.begin(), children_.end(), other.sideChainBus_), children_.end());
}

VstOpEffect::~VstOpEffect()
{
    removeSideChainBus();
    if (audioComponent_)
        audioComponent_->release();
    // Cleared before setController, which reads audioComponent_ and would otherwise call a
    // component already released.
    audioComponent_ = nullptr;
    setController(nullptr);
}

void VstOpEffect::setController(VstCtrlInternalEffect* controller)
{
    // The new reference is taken before the old one is dropped, so passing the controller already
    // held does not destroy it.
    if (controller)
        controller->addRef();
    if (controller_) {
        controller_->forgetOperator(this);
        controller_->release();
    }
    controller_ = controller;
    // Taken from the component held at this moment. setAudioComponent does not renew it, so the
    // component has to be set before the controller.
    flushOnRequestOnly_ = audioComponent_ && audioComponent_->answersOnDemandFlush();
}

void VstOpEffect::requestFlush()
{
    int32_t done = flushDone_.load(std::memory_order_relaxed);
    // A request is pending while the two counters differ. With both at 7 this makes the request 8;
    // a second call expects 7, finds 8 and changes nothing, so repeated requests merge into one
    // flush.
    flushRequest_.compare_exchange_strong(done, done + 1, std::memory_order_relaxed);
}

bool VstOpEffect::isEffect(const CmObject* object)
{
    return object && object->isTypeOf("VstOpEffect");
}

// ---------------------------------------------------------------------------------------------
// Names and the node's configuration

void VstOpEffect::setName(const char* text)
{
    VstOperator::setName(text);
    if (!sideChainBus_)
        return;
    String busName = deviceNameText(text);
    ASpeakerArrangement* input = sideChainBus_->getInputArrangement(0);
    // A bus of two channels, or of none, has the effect's plain name; others get the arrangement's
    // name in brackets. The name thus depends on the bus's channels, so code that changes them
    // calls setName again with the current name.
    if (input && input->countSpeakers() > 0 && input->countSpeakers() != 2) {
        busName.append8(" [");
        busName.append16(input->getArrangementName());
        busName.append8("]");
    }
    sideChainBus_->setName(deviceNameUtf8(busName).c_str());
}

void VstOpEffect::adoptName(CmObject* source)
{
    // Anything but a process node, null included, leaves the name as it is.
    if (source && source->isTypeOf("VstProcessNode"))
        setName(deviceNameUtf8(static_cast<VstProcessNode*>(source)->getName()).c_str());
}

void VstOpEffect::setBlockSize(int32_t blockFrames, int32_t rampFrames)
{
    // Tested before the base call overwrites the old value. The plug-in is not told here: the flag
    // waits for the next point where a set-up is sent.
    if (blockFrames != blockFrames_)
        needsSetup_ = true;
    VstOperator::setBlockSize(blockFrames, rampFrames);
}

void VstOpEffect::setSampleRate(double rate)
{
    // A NaN on either side counts as a change. sendSetup then replaces a NaN rate by its default,
    // since NaN > 0 is false.
    if (rate != sampleRate_ || std::isnan(rate) || std::isnan(sampleRate_))
        needsSetup_ = true;
    VstOperator::setSampleRate(rate);
}

void VstOpEffect::suspend()
{
    if (deactivateOnSuspend_ && enabled_) {
        // Remembered separately because setEnabled(false) clears enabled_, and resume could not
        // tell an effect that was on from one that was off.
        reactivateOnResume_ = true;
        setEnabled(false);
    } else {
        reactivateOnResume_ = false;
    }
    VstOperator::suspend();
}

void VstOpEffect::resume()
{
    VstOperator::resume();
    // Before the activation below, as a VST 3 plug-in takes its processing set-up only while
    // inactive.
    if (needsSetup_)
        sendSetup();
    if (reactivateOnResume_) {
        reactivateOnResume_ = false;
        setEnabled(true);
    }
}

void VstOpEffect::setEnabled(bool on)
{
    // Comes before enabled_ changes: an effect still off gets its set-up without being switched
    // off and on inside sendSetup.
    if (on && needsSetup_)
        sendSetup();
    enabled_ = on;
    if (audioComponent_)
        audioComponent_->setActive(on);
}

void VstOpEffect::setProcessMode(int32_t mode)
{
    VstOperator::setProcessMode(mode);
    // Forced, since a change of mode does not raise needsSetup_. sendSetup takes the mode from the
    // root and the controller, not from this argument.
    prepareProcessing(true);
}

void VstOpEffect::reset()
{
    if (!enabled_)
        return;
    // Switching a plug-in off and on is the VST 3 way to make it drop its running state, such as
    // tails. A set-up that is due goes out in between.
    setEnabled(false);
    setEnabled(true);
}

void VstOpEffect::start()
{
    // Processing may be switched on only in an active plug-in, so a disabled effect ignores the
    // call.
    if (!enabled_)
        return;
    VstOperator::start();
    if (audioComponent_)
        audioComponent_->setProcessing(true);
}

void VstOpEffect::stop()
{
    if (!enabled_)
        return;
    VstOperator::stop();
    if (audioComponent_)
        audioComponent_->setProcessing(false);
}

void VstOpEffect::setAudioComponent(VstAudioComponent* component)
{
    if (component)
        component->addRef();
    if (audioComponent_)
        audioComponent_->release();
    audioComponent_ = component;
    // The panner was found through the old component and may go with it; the next prepareBuffers
    // looks for it again.
    directPanner_ = nullptr;
    needsSetup_ = true;
}

// ---------------------------------------------------------------------------------------------
// Processing set-up

bool VstOpEffect::sendSetup()
{
    // Cleared first, because the setEnabled(true) below would otherwise send the set-up a second
    // time. It also means that a refused set-up is not repeated until something marks it as due
    // again.
    needsSetup_ = false;
    Vst::ProcessSetup setup;
    // An offline run (the transport's offline state) renders through the root's offline mode;
    // the plug-in of an offline audio process renders offline whatever the engine does.
    const bool offlineProcess = controller_ && controller_->getKind() == VstCtrlInternalEffect::kKindOfflineProcess;
    setup.processMode = (root_ && root_->isOffline()) || offlineProcess ? Vst::kOffline : Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    // The defaults for block and rate serve an effect that has not been given its own yet, so the
    // plug-in does not see a zero.
    setup.maxSamplesPerBlock = blockFrames_ > 0 ? blockFrames_ : 1024;
    setup.sampleRate = sampleRate_ > 0.0 ? sampleRate_ : 44100.0;
    // The plug-in has to be inactive during setupProcessing. Its former state is put back
    // afterwards, whether it accepted or not.
    const bool wasEnabled = enabled_;
    if (wasEnabled)
        setEnabled(false);
    const bool done = audioComponent_ && audioComponent_->setupProcessing(setup);
    if (wasEnabled)
        setEnabled(true);
    processBlock_.numSamples = setup.maxSamplesPerBlock;
    // A plug-in that refused the set-up keeps the one it took: it is never handed more samples
    // than that one allows (none before it took any).
    if (done)
        setupSamples_ = setup.maxSamplesPerBlock;
    return done;
}

bool VstOpEffect::prepareProcessing(bool force)
{
    // With nothing due and no force the answer is true without a call; otherwise it is the
    // plug-in's own answer, false also without a component.
    if (!needsSetup_ && !force)
        return true;
    return sendSetup();
}

// ---------------------------------------------------------------------------------------------
// Arrangements

ASpeakerArrangement* VstOpEffect::getInputArrangement(int32_t bus)
{
    // While a reset is pending each input bus appears to have no speakers. setArrangements calls
    // the base's version to see the real ones.
    if (arrangementResetPending_)
        return &sharedEmptyArrangement();
    return VstOperator::getInputArrangement(bus);
}

void VstOpEffect::collectPluginArrangements(int32_t direction, int32_t first, std::vector<IPtr<CmObject>>& list)
{
    const int32_t count = audioComponent_ ? audioComponent_->getBusCount(Vst::kAudio, direction) : 0;
    for (int32_t b = first; b < count; ++b) {
        // adopt takes over the reference that new created. The list's pointer holds one of its
        // own, so the arrangement outlives this pass of the loop.
        auto arrangement = IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement());
        if (audioComponent_->getBusArrangement(direction, b, *arrangement))
            list.push_back(IPtr<CmObject>(arrangement.get()));
    }
}

bool VstOpEffect::pluginHolds(int32_t direction, const std::vector<IPtr<CmObject>>& list)
{
    // An empty list proposes nothing and so cannot be contradicted. Only bus 0 is compared, by its
    // speaker mask, and a plug-in that cannot report that bus is taken as agreeing.
    if (list.empty())
        return true;
    ASpeakerArrangement held;
    const Vst::SpeakerArrangement proposed =
        isArrangement(list[0]) ? static_cast<ASpeakerArrangement*>(list[0].get())->getSpeakerMask() : 0;
    return !audioComponent_->getBusArrangement(direction, 0, held) || held.getSpeakerMask() == proposed;
}

bool VstOpEffect::applyBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs)
{
    auto apply = [this](const std::vector<CmObject*>& list, bool input) {
        // Each side keeps at least one bus, so bus 0 can be asked for even when the list is empty.
        // An empty output list gives one output bus without speakers, and an entry that is no
        // arrangement counts the same.
        const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(list.size()));
        if (input)
            setInputBusCount(count);
        else
            setOutputBusCount(count);
        for (int32_t b = 0; b < count; ++b) {
            CmObject* entry = b < static_cast<int32_t>(list.size()) ? list[size_t(b)] : nullptr;
            const ASpeakerArrangement* arrangement =
                isArrangement(entry) ? static_cast<ASpeakerArrangement*>(entry) : &sharedEmptyArrangement();
            if (input)
                setInputArrangement(b, arrangement);
            else
                setOutputArrangement(b, arrangement);
        }
    };
    apply(inputs, true);
    apply(outputs, false);
    // After both sides are set, since the channel buffers follow from the new arrangements.
    allocateBuffers();
    return true;
}

// Agrees on busses with the plug-in and applies the outcome to this operator. Callers make sure
// there is a component and that it is inactive. With ownLists the lists are proposed as they are;
// otherwise the first entry of each is a wish for the main bus.
bool VstOpEffect::negotiate(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs, bool ownLists)
{
    if (needsSetup_)
        sendSetup();
    std::vector<IPtr<CmObject>> in;
    std::vector<IPtr<CmObject>> out;
    if (ownLists) {
        for (CmObject* entry : inputs)
            in.push_back(IPtr<CmObject>(entry));
        for (CmObject* entry : outputs)
            out.push_back(IPtr<CmObject>(entry));
    } else {
        // One proposal for bus 0; the plug-in keeps its other busses as they are.
        CmObject* input = inputs.empty() ? nullptr : inputs.front();
        CmObject* output = outputs.empty() ? nullptr : outputs.front();
        // A wish without speakers leaves the list empty, so no bus is proposed on that side. For a
        // plug-in with a side chain, a mono wish gives mono for bus 0 followed by what bus 1 has
        // now.
        if (isArrangement(input) && static_cast<ASpeakerArrangement*>(input)->countSpeakers() > 0) {
            in.push_back(IPtr<CmObject>(input));
            collectPluginArrangements(Vst::kInput, 1, in);
        }
        if (isArrangement(output) && static_cast<ASpeakerArrangement*>(output)->countSpeakers() > 0) {
            out.push_back(IPtr<CmObject>(output));
            collectPluginArrangements(Vst::kOutput, 1, out);
        }
    }
    // A plug-in that answers success but keeps another main bus than proposed is taken as one
    // that refused: the channels of the chain must be the ones the plug-in reads and writes.
    // Its further busses may keep their own (a side chain's missing channels read silence).
    if (!audioComponent_->setBusArrangements(pointersOf(in), pointersOf(out)) || !pluginHolds(Vst::kInput, in) ||
        !pluginHolds(Vst::kOutput, out)) {
        // After a refusal the plug-in decides: its present arrangements replace the proposal and
        // are handed back to it. That answer is not tested, as they are its own.
        in.clear();
        out.clear();
        collectPluginArrangements(Vst::kInput, 0, in);
        collectPluginArrangements(Vst::kOutput, 0, out);
        audioComponent_->setBusArrangements(pointersOf(in), pointersOf(out));
    }
    // From here the operator follows the agreed lists, whichever side they came from.
    applyBusArrangements(pointersOf(in), pointersOf(out));
    if (in.size() > 1 && isArrangement(in[1]) && sideChainBus_) {
        auto* wanted = static_cast<ASpeakerArrangement*>(in[1].get());
        ASpeakerArrangement* current = sideChainBus_->getOutputArrangement(0);
        if (!current || !current->hasSameSpeakers(*wanted)) {
            // The sends into the bus change with it, and so the routing between their units
            // and this one: under one stop of the root, whose fades and restart the other
            // units go through, where holding each sending unit would drop its blocks. The
            // plug-in is out of its slot while its busses change, so the root is found through
            // the senders: without the stop their buffers would be made again under their blocks.
            VstScopedRootStop change(sideChainBus_->findSourcesRoot(), VstScopedRootStop::Wait::kUntilLeft);
            // The bus takes the plug-in's speakers on both sides. Its senders are attached again
            // afterwards, and the name is renewed because it may show the channel layout.
            sideChainBus_->setArrangements(wanted, wanted);
            sideChainBus_->reattachSources();
            setName(deviceNameUtf8(getName()).c_str());
        }
    }
    // A main bus without channels is not activated.
    if (getInputChannels() > 0)
        audioComponent_->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    if (getOutputChannels() > 0)
        audioComponent_->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    // The bus counts and speakers may be new, so the old connections of the side-chain inputs no
    // longer hold.
    connectSideChains();
    return true;
}

bool VstOpEffect::setArrangements(ASpeakerArrangement* input, ASpeakerArrangement* output)
{
    if (suppressArrangementChanges_)
        return false;
    // A pending reset skips the comparison: the arrangement has to be negotiated again even if the
    // speakers are the same.
    if (!arrangementResetPending_) {
        ASpeakerArrangement* currentIn = VstOperator::getInputArrangement(0);
        ASpeakerArrangement* currentOut = VstOperator::getOutputArrangement(0);
        const ASpeakerArrangement& in = input ? *input : sharedEmptyArrangement();
        const ASpeakerArrangement& out = output ? *output : sharedEmptyArrangement();
        // Leaving here spares the plug-in being switched off and on for nothing. A null argument
        // was compared as an empty arrangement.
        if (currentIn && currentOut && currentIn->hasSameSpeakers(in) && currentOut->hasSameSpeakers(out))
            return true;
    }
    const bool wasEnabled = enabled_;
    // Bus arrangements may be changed only while the plug-in is inactive.
    if (wasEnabled)
        setEnabled(false);
    arrangementResetPending_ = false;
    if (audioComponent_)
        negotiate({input}, {output}, false);
    if (wasEnabled)
        setEnabled(true);
    return true;
}

// Unlike setArrangements, this negotiates even when nothing differs, and the lists can name more
// than the main bus.
bool VstOpEffect::setBusArrangements(const std::vector<CmObject*>& inputs, const std::vector<CmObject*>& outputs)
{
    if (suppressArrangementChanges_)
        return false;
    const bool wasEnabled = enabled_;
    if (wasEnabled)
        setEnabled(false);
    arrangementResetPending_ = false;
    if (audioComponent_)
        negotiate(inputs, outputs, true);
    if (wasEnabled)
        setEnabled(true);
    return true;
}

bool VstOpEffect::renegotiateArrangements(bool outputsOnly, bool applyToPlugin)
{
    if (!audioComponent_)
        return false;
    std::vector<IPtr<CmObject>> in;
    std::vector<IPtr<CmObject>> out;
    // The plug-in is the source here and the operator follows it. With outputsOnly the input list
    // stays empty, which applyBusArrangements turns into one input bus without speakers.
    if (!outputsOnly)
        collectPluginArrangements(Vst::kInput, 0, in);
    collectPluginArrangements(Vst::kOutput, 0, out);
    applyBusArrangements(pointersOf(in), pointersOf(out));
    return applyToPlugin ? audioComponent_->setBusArrangements(pointersOf(in), pointersOf(out)) : true;
}

// ---------------------------------------------------------------------------------------------
// Side chains

int32_t VstOpEffect::createSideChainBusses()
{
    // An earlier bus goes first, so calling this again does not leave two of them.
    removeSideChainBus();
    const int32_t inputs = audioComponent_ ? audioComponent_->getBusCount(Vst::kAudio, Vst::kInput) : 0;
    // Input 0 is the main bus, so a side chain needs at least two inputs.
    if (inputs < 2)
        return 0;
    int32_t made = 0;
    for (int32_t i = 1; i < inputs; ++i) {
        Vst::BusInfo info;
        if (!audioComponent_->getBusInfo(Vst::kAudio, Vst::kInput, i, info) || info.busType != Vst::kAux)
            continue;
        // Only bus 1 feeds the plug-in; further auxiliary inputs get no bus of their own.
        if (i != 1)
            continue;
        auto* bus = new VstOpBus("SideChain", kVstBusSideChain);
        // Lifts the bus's number into a range of its own: 17 becomes 4000017, and a number already
        // in that range stays.
        if (bus->getBusUid() < kSideChainUidBase)
            bus->setBusUid(bus->getBusUid() + kSideChainUidBase);
        ASpeakerArrangement arrangement;
        if (audioComponent_->getBusArrangement(Vst::kInput, i, arrangement))
            bus->setArrangements(&arrangement, &arrangement);
        // The reference from new is kept here; removeSideChainBus gives it back.
        sideChainBus_ = bus;
        addChild(bus);
        bus->setFlags(sideChainActive_ ? (bus->getFlags() | VstOpBus::kFlagRoutable)
                                       : (bus->getFlags() & ~VstOpBus::kFlagRoutable));
        ++made;
    }
    if (made > 0)
        setName(deviceNameUtf8(getName()).c_str());
    return made;
}

bool VstOpEffect::setSideChainActive(bool on)
{
    if (on == sideChainActive_)
        return on;
    // Set to off first, so without a bus the state ends as off whatever was asked. The answer is
    // the state reached, not the one wanted.
    sideChainActive_ = false;
    if (sideChainBus_) {
        activateSideChainInput(0, on);
        sideChainBus_->setFlags(on ? (sideChainBus_->getFlags() | VstOpBus::kFlagRoutable)
                                   : (sideChainBus_->getFlags() & ~VstOpBus::kFlagRoutable));
        sideChainBus_->setEnabled(on);
        sideChainActive_ = on;
    }
    // Runs for both directions: off only takes the connections away, on makes them again.
    connectSideChains();
    return sideChainActive_;
}

bool VstOpEffect::activateSideChainInput(int32_t index, bool on)
{
    // Side chains are counted from 0 and input busses from the main one, so side chain 0 is bus 1
    // and needs two busses.
    if (index + 1 >= countInputBusses() || !audioComponent_)
        return false;
    audioComponent_->activateBus(Vst::kAudio, Vst::kInput, index + 1, on);
    return true;
}

void VstOpEffect::connectSideChains()
{
    // Everything past the main bus is disconnected first, so calls can be repeated without
    // connections piling up.
    for (int32_t bus = 1; bus < countInputBusses(); ++bus)
        disconnectInputBus(bus);
    if (!sideChainActive_)
        return;
    const int32_t count = std::min(countSideChains(), countInputBusses() - 1);
    for (int32_t k = 0; k < count; ++k) {
        VstOpBus* chain = getSideChain(k);
        ASpeakerArrangement* arrangement = chain ? chain->getOutputArrangement(0) : nullptr;
        for (int32_t s = 0; arrangement && s < arrangement->countSpeakers(); ++s) {
            const int32_t speaker = arrangement->getSpeakerType(s);
            // Connects equal speaker types, not equal positions, so a different channel order on
            // the two sides does no harm.
            connectInput(chain, 0, speaker, k + 1, speaker);
        }
    }
}

bool VstOpEffect::removeSideChainBus()
{
    if (!sideChainBus_)
        return false;
    VstOpBus* bus = sideChainBus_;
    // One stop for the whole removal: each source let go would otherwise stop and restart the
    // engine on its own.
    VstScopedRootStop change(bus->getProcessRoot(), VstScopedRootStop::Wait::kUntilLeft);
    // Walks a copy of the list, because letting a source go can change the bus's own list during
    // the loop.
    for (VstOperator* source : std::vector<VstOperator*>(bus->getSources()))
        if (source && source->isTypeOf("VstOpOutputPatcher"))
            static_cast<VstOpOutputPatcher*>(source)->setDestination(nullptr);
    removeChild(bus);
    // Cleared before the release and the rewiring, so neither leaves the effect with a pointer to
    // a bus that is gone.
    sideChainBus_ = nullptr;
    bus->release();
    connectSideChains();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Buffers and latency

bool VstOpEffect::prepareBuffers(ABufferPool* pool)
{
    // Without a pool the plug-in is detached from its bus buffers, and nothing else is prepared.
    if (!pool) {
        if (!audioComponent_)
            return false;
        findDirectPanner();
        return audioComponent_->setBusBuffers(nullptr, nullptr);
    }
    // A block size or rate changed since the last set-up: the plug-in must know the block it
    // is handed before it processes one.
    if (needsSetup_)
        sendSetup();
    // The effect's second input bus reads this bus's outputs, so those get their buffers before
    // the effect binds its own.
    if (sideChainBus_)
        sideChainBus_->prepareBuffers(pool);
    if (!VstOperator::prepareBuffers(pool))
        return false;
    findDirectPanner();
    // Comes last, as the base call above puts the buffers in place. An effect without a component
    // has nothing to bind and succeeds.
    return !audioComponent_ || audioComponent_->setBusBuffers(in_.current, out_.current);
}

void VstOpEffect::findDirectPanner()
{
    // Cleared first, so that each early return below leaves the effect on the normal path.
    directPanner_ = nullptr;
    // A subclass's block does more than the plug-in's call (VstOpExternalPlugin's sends and
    // returns): only the effect itself may leave its block to the direct path.
    Vst::IAudioProcessor* processor = audioComponent_ ? audioComponent_->getProcessor() : nullptr;
    if (getMetaClass() != &VstOpEffect::metaClass || !processor || sideChainBus_ || countInputBusses() != 1 ||
        countOutputBusses() != 1)
        return;
    IPtr<FObject> plugin = vorn::queryInterface<FObject>(processor);
    if (!plugin || !plugin->isTypeOf("VstPlugPanner"))
        return;
    auto* panner = static_cast<VstPlugPanner*>(plugin.get());
    Vst::SpeakerArrangement input = 0;
    Vst::SpeakerArrangement output = 0;
    // Each speaker is one bit of the mask, so the bit count is the channel count: the stereo mask
    // 3 has two bits and fits two channels. A panner that disagrees with the operator would read
    // or write the wrong number of buffers.
    if (panner->getBusArrangement(Vst::kInput, 0, input) != kResultOk ||
        panner->getBusArrangement(Vst::kOutput, 0, output) != kResultOk ||
        __builtin_popcountll(input) != getInputChannels() || __builtin_popcountll(output) != getOutputChannels())
        return;
    // A plain pointer: the local reference ends with this method, and the component held keeps the
    // panner alive.
    directPanner_ = panner;
}

void VstOpEffect::setCurrentSlot(int32_t slot)
{
    // First the base switches the current buffers, then the plug-in is bound to them.
    VstOperator::setCurrentSlot(slot);
    // Each slot has buffers of its own: the plug-in must write the slot the block uses.
    if (audioComponent_)
        audioComponent_->rebindBusBuffers(in_.current, out_.current);
}

int32_t VstOpEffect::getLatencySamples()
{
    return audioComponent_ ? audioComponent_->getLatencySamples() : 0;
}

int32_t VstOpEffect::getTailSamples()
{
    return audioComponent_ ? audioComponent_->getTailSamples() : 0;
}

void VstOpEffect::setTimeOffset(int32_t samples)
{
    // The offset is stored first, as the latency below is computed from it.
    VstOperator::setTimeOffset(samples);
    if (!audioComponent_ || !audioComponent_->hasPresentationLatency())
        return;
    // The interface takes an unsigned count: an offset shorter than the plug-in's own latency
    // is presented without delay.
    const int64_t latency = getTimeOffsetSamples() - getLatencySamples();
    // With an offset of 1000 samples and a plug-in latency of 256 the output is presented 744
    // samples later; an offset of 100 gives 0. Each output bus gets the same value.
    const uint32_t presented = latency > 0 ? static_cast<uint32_t>(std::min<int64_t>(latency, INT32_MAX)) : 0;
    const int32_t outputs = audioComponent_->getBusCount(Vst::kAudio, Vst::kOutput);
    for (int32_t b = 0; b < outputs; ++b)
        audioComponent_->setAudioPresentationLatencySamples(Vst::kOutput, b, presented);
}

bool VstOpEffect::isExternalEffect()
{
    return controller_ && controller_->queryFlag("isExternalEffect");
}

bool VstOpEffect::isAlwaysProcessWanted()
{
    return controller_ && controller_->queryFlag("isAlwaysProcessWanted");
}

// ---------------------------------------------------------------------------------------------
// Block processing

void VstOpEffect::armSilenceCheck(int32_t bus)
{
    // One bit per bus, so bus 1 sets the value 2. The marks gather until the next block or flush
    // has used them; a bus outside 0 to 31 is ignored.
    if (bus >= 0 && bus < 32)
        pendingInputSilence_ |= 1 << bus;
}

bool VstOpEffect::checkSilent(int32_t bus)
{
    // Answers for the last block or flush, from flags that have one bit per bus.
    return bus >= 0 && bus < 32 && ((outputSilence_ >> bus) & 1) != 0;
}

void VstOpEffect::fillContext(Vst::ProcessContext& context) const
{
    if (root_)
        root_->getProcessContext().copyShifted(context, getTimeOffset());
    else
        context = Vst::ProcessContext();
    // Before the first block was filled the plug-in still gets its rate.
    if (context.sampleRate <= 0.0)
        context.sampleRate = sampleRate_;
}

double VstOpEffect::parameterTime(const Vst::ProcessContext& context) const
{
    if (!root_ || sampleRate_ <= 0.0)
        return 0.0;
    const int64_t position = root_->isOffline() ? root_->getOfflinePosition() : root_->getPosition();
    // While playing the project time of the block (with the offset); else the engine position.
    if (context.state & Vst::ProcessContext::kPlaying)
        return double(context.projectTimeSamples) / sampleRate_;
    return double(position) / sampleRate_;
}

void VstOpEffect::flushParameters()
{
    // Acts only when no processed block has taken the request since it was made, so parameters
    // reach the plug-in while no audio runs.
    if (flushRequest_.load(std::memory_order_relaxed) != flushDone_.load(std::memory_order_relaxed) && controller_ &&
        audioComponent_) {
        Vst::ProcessContext context;
        const BlockSpan span = beginBlockSpan(context);
        EffectProcessBlock block;
        // A block of zero samples hands over parameter changes without audio, so every input and
        // output bus is marked as silent.
        block.numSamples = 0;
        block.processContext = &context;
        block.inputParameterChanges = controller_->collectParameterChanges(span.from, span.to, span.playing);
        block.inputSilenceFlags = ~0;
        audioComponent_->processParametersOnly(block, false);
        pendingInputSilence_ = 0;
        outputSilence_ = ~0;
    }
    // Only this thread writes flushDone_: a plain load and store, not a locked read-modify-write
    // after every block.
    if (!flushOnRequestOnly_)
        flushDone_.store(flushDone_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

void VstOpEffect::offsetSilentInput(int32_t frames, float* channel)
{
    // The shared silence buffer stays zero: an unconnected input is read as it is. The sample is
    // tested first, so a sounding channel costs no look-up of that buffer.
    if (channel == VstProcessRoot::getSilenceBuffer())
        return;
    gOptAudioprimitives->addAlternating(frames, channel, kAntiDenormal);
}

void VstOpEffect::repairOutput(int32_t frames, float* channel, bool invalid)
{
    // Invalid samples silence the whole channel for this block, so they cannot spread into later
    // units.
    if (invalid)
        gOptAudioprimitives->fill(frames, channel, 0.0f);
    else
        gOptAudioprimitives->addAlternating(frames, channel, kAntiDenormal);
}

void VstOpEffect::protectInputs(int32_t frames)
{
    // Bus 0 from the operator's own record of it, which the block reads anyway, rather than from
    // its arrangement, a line of its own.
    float* const* main = getInputs(0);
    const int32_t channels = main ? getInputChannels() : 0;
    for (int32_t j = 0; j < channels; ++j)
        protectInput(frames, main[j]);
    // The further busses, such as the side chain, take their channel count from the connection
    // record. A bus without buffers is passed over.
    for (int32_t bus = 1; bus < countInputBusses(); ++bus) {
        float* const* inputs = getInputs(bus);
        VstConnectionArrangement* arrangement = getInputBus(bus);
        for (int32_t j = 0; inputs && arrangement && j < arrangement->countChannels(); ++j)
            protectInput(frames, inputs[j]);
    }
}

void VstOpEffect::protectOutputs(int32_t handed, int32_t frames)
{
    // The part of the block the plug-in was not asked to write. With 256 of 512 frames handed
    // over, 1024 bytes from sample 256 on are cleared, so old buffer content is not passed on as
    // sound.
    const size_t unhanded = handed < frames ? size_t(frames - handed) * sizeof(float) : 0;
    const auto protect = [&](float* channel) {
        if (channel && unhanded > 0)
            std::memset(channel + handed, 0, unhanded);
        protectOutput(frames, channel);
    };
    float* const* main = getOutputs(0);
    const int32_t channels = main ? getOutputChannels() : 0;
    for (int32_t j = 0; j < channels; ++j)
        protect(main[j]);
    for (int32_t bus = 1; bus < countOutputBusses(); ++bus) {
        float* const* outputs = getOutputs(bus);
        VstConnectionArrangement* arrangement = getOutputBus(bus);
        for (int32_t j = 0; outputs && arrangement && j < arrangement->countChannels(); ++j)
            protect(outputs[j]);
    }
}

void VstOpEffect::prepareOfflineBlock(EffectProcessBlock& block, Vst::ProcessContext& local,
                                      const Vst::ProcessContext* context, int64_t offset)
{
    // A copy, because the shift must not reach the caller's context. The block keeps a pointer to
    // it, so the caller has to keep it alive until the plug-in has run.
    local = context ? *context : Vst::ProcessContext();
    local.projectTimeSamples += offset;
    block.processContext = &local;
    if (controller_) {
        block.inputParameterChanges = controller_->collectParameterChanges(-1.0, -1.0, false);
        block.outputParameterChanges = controller_->getOutputParameterQueue();
    }
}

void VstOpEffect::finishOfflineBlock(const Vst::ProcessContext& local, int64_t offset)
{
    // Called after the plug-in has run, when its output lists are filled. The last argument is the
    // length of a sample in seconds, or 0 without a known rate.
    if (controller_)
        controller_->dispatchOutput(local.projectTimeSamples, local.systemTime, double(offset),
                                    sampleRate_ > 0.0 ? 1.0 / sampleRate_ : 0.0);
}

bool VstOpEffect::processOffline(float** inputs, float** outputs, int32_t numSamples,
                                 const Vst::ProcessContext* context, int64_t offset)
{
    if (!audioComponent_ || numSamples < 1)
        return false;
    // Works on the caller's input buffers directly, so a silent channel may come back with the
    // tiny offset in it.
    for (int32_t j = 0; inputs && j < getInputChannels(); ++j)
        protectInput(numSamples, inputs[j]);
    EffectProcessBlock block;
    Vst::ProcessContext local;
    prepareOfflineBlock(block, local, context, offset);
    // prepareOfflineBlock leaves the sample count open, as it differs between the two kinds of
    // offline call.
    block.numSamples = numSamples;
    audioComponent_->processSingleBus(inputs, getInputChannels(), outputs, getOutputChannels(), numSamples, block);
    for (int32_t j = 0; outputs && j < getOutputChannels(); ++j)
        protectOutput(numSamples, outputs[j]);
    finishOfflineBlock(local, offset);
    return true;
}

bool VstOpEffect::processOfflineVariable(Vst::OfflineVariableRequest& request, const Vst::ProcessContext* context,
                                         int64_t offset)
{
    if (!audioComponent_)
        return false;
    for (int32_t j = 0; request.inputs && request.inputSamples > 0 && j < getInputChannels(); ++j)
        protectInput(request.inputSamples, request.inputs[j]);
    EffectProcessBlock block;
    Vst::ProcessContext local;
    prepareOfflineBlock(block, local, context, offset);
    block.numSamples = request.inputSamples;
    // A failed call ends here, so nothing is dispatched and the outputs are not touched further.
    if (!audioComponent_->processOfflineVariable(request, getInputChannels(), getOutputChannels(), block))
        return false;
    // Input and output lengths may differ here. The count is limited to the buffer's capacity:
    // 1200 produced with room for 1024 gives 1024, and the guard does not run past the end.
    const int32_t produced = std::min(request.produced, request.outputCapacity);
    for (int32_t j = 0; request.outputs && produced > 0 && j < getOutputChannels(); ++j)
        protectOutput(produced, request.outputs[j]);
    finishOfflineBlock(local, offset);
    return true;
}

float VstOpEffect::getOfflineRatio()
{
    // A negative ratio says that there is no component to ask.
    return audioComponent_ ? audioComponent_->getOfflineRatio() : -1.0f;
}

bool VstOpEffect::setOfflineSampleCount(int32_t count)
{
    return audioComponent_ && audioComponent_->setOfflineSampleCount(count);
}

VstOpEffect::BlockSpan VstOpEffect::beginBlockSpan(Vst::ProcessContext& context)
{
    // This block carries the pending parameter changes itself, so a separate flush for them is no
    // longer needed.
    takeFlushRequest();
    fillContext(context);
    const double t = parameterTime(context);
    // 480 samples at 48000 last 0.01 seconds, so a block at second 2.0 covers 2.0 to 2.01. Without
    // a rate the span is empty.
    const double length = sampleRate_ > 0.0 ? blockSamples() / sampleRate_ : 0.0;
    return {t, t + length, (context.state & Vst::ProcessContext::kPlaying) != 0};
}

void VstOpEffect::beginDirect()
{
    // The changes over the span a processing call would ask for. With none pending (the usual
    // block) the call would get the empty record, which the panner reads as none: no span, no
    // context and no record are needed. No plug-in is handed the context, so it is filled on
    // the stack rather than into the operator's record, whose lines the direct block then never
    // touches.
    Vst::IParameterChanges* changes = nullptr;
    if (controller_ && controller_->hasParameterChanges()) {
        Vst::ProcessContext context;
        const BlockSpan span = beginBlockSpan(context);
        changes = controller_->collectParameterChanges(span.from, span.to, span.playing);
    } else {
        // The request is taken here too, since beginBlockSpan, which does it otherwise, is left
        // out.
        takeFlushRequest();
    }
    directPanner_->beginBlock(changes);
}

void VstOpEffect::finishDirect()
{
    const int32_t frames = blockFrames_;
    // The whole block is guarded, although the panner may be handed fewer samples than the block
    // has.
    if (frames > 0)
        protectInputs(frames);
    // The samples and silence flags a processing call would carry.
    const int32_t samples = blockSamples();
    const int32_t outputs = getOutputChannels();
    uint64_t silence = 0;
    // The panner's flags have one bit per channel, while the effect's have one per bus. A silent
    // bus 0 therefore becomes 64 set bits.
    if (samples > 0)
        silence = directPanner_->panBus(getInputs(0), getInputChannels(), (pendingInputSilence_ & 1) ? ~uint64_t(0) : 0,
                                        getOutputs(0), outputs, samples);
    // Back to one bit per bus, the form checkSilent reads after either path.
    outputSilence_ = VstAudioComponent::isBusSilent(silence, outputs) ? 1 : 0;
    if (frames > 0) {
        protectOutputs(std::max(samples, 0), frames);
    }
    pendingInputSilence_ = 0;
}

void VstOpEffect::prefetchDirectPeers() const
{
    const void* lines[3];
    listDirectPeers(lines);
    // Prefetching is only a hint to the processor: it changes no result, and absent peers are
    // passed over.
    for (const void* line : lines)
        if (line)
            __builtin_prefetch(line);
}

void VstOpEffect::listDirectPeers(const void* (&lines)[3]) const
{
    lines[0] = controller_ ? controller_->changesLine() : nullptr;
    lines[1] = directPanner_ ? directPanner_->firstBlockField() : nullptr;
    lines[2] = directPanner_ ? directPanner_->lastBlockField() : nullptr;
}

bool VstOpEffect::heldDirectGains(VstPlugPanner::Gains& gains) const
{
    const int32_t frames = blockFrames_;
    // Holds only for a stereo panner with a steady balance that accepted the whole block size.
    // heldBalance may already have written gains when the last test below fails, so they count
    // only if the answer is true.
    if (!directPanner_ || frames <= 0 || setupSamples_ < frames || getInputChannels() != 2 ||
        getOutputChannels() != 2 || !directPanner_->heldBalance(gains))
        return false;
    float* const* inputs = getInputs(0);
    float* const* outputs = getOutputs(0);
    // Both channels have to be in place, so that applying the gains to one set of buffers does the
    // whole work.
    return inputs[0] == outputs[0] && inputs[1] == outputs[1];
}

void VstOpEffect::processInPieces(int32_t frames, int32_t piece)
{
    // The block's own pointers are kept here, since the loop puts the piece's versions into the
    // record.
    Vst::ProcessContext* context = processBlock_.processContext;
    Vst::IParameterChanges* inputs = processBlock_.inputParameterChanges;
    Vst::IParameterChanges* outputs = processBlock_.outputParameterChanges;
    // 48000 samples a second at 120 beats a minute make 24000 samples per beat; 0 marks an unknown
    // tempo.
    const double samplesPerBeat = context && context->tempo > 0.0 ? context->sampleRate * 60.0 / context->tempo : 0.0;
    Vst::ProcessContext local;
    int32_t silent = ~0;
    for (int32_t start = 0, length = 0; start < frames; start += length) {
        // 1024 frames in pieces of 400 run as 400, 400 and 224. The piece has to be above 0, or
        // the loop would not advance.
        length = std::min(piece, frames - start);
        const VstSamplePiece span{start, start + length, start == 0, start + length == frames};
        inputPiece_.bind(inputs, span);
        outputPiece_.bind(outputs, span);
        processBlock_.inputParameterChanges = inputs ? &inputPiece_ : nullptr;
        processBlock_.outputParameterChanges = outputs ? &outputPiece_ : nullptr;
        // Each piece starts again from the block's context, because start counts from the
        // beginning of the block and would otherwise add up.
        if (context) {
            // The piece's place in time: its first sample, in samples, beats and nanoseconds.
            local = *context;
            if (root_ && (local.state & Vst::ProcessContext::kPlaying) && local.sampleRate > 0.0) {
                // Playing, the piece lies where the engine plays it, shifted as the block's context
                // is: past the cycle's end from the cycle's start, past a bar line in that bar.
                Vst::ProcessContext shifted;
                root_->getProcessContext().copyShifted(shifted, getTimeOffset() + start / local.sampleRate);
                local.projectTimeSamples = shifted.projectTimeSamples;
                local.projectTimeMusic = shifted.projectTimeMusic;
                local.barPositionMusic = shifted.barPositionMusic;
            } else {
                // Not playing, the time simply moves on by the samples before this piece: at 24000
                // samples per beat, start 400 is about 0.0167 beats.
                local.projectTimeSamples += start;
                if ((local.state & Vst::ProcessContext::kProjectTimeMusicValid) && samplesPerBeat > 0.0)
                    local.projectTimeMusic += start / samplesPerBeat;
            }
            local.continuousTimeSamples += start;
            if ((local.state & Vst::ProcessContext::kSystemTimeValid) && local.sampleRate > 0.0)
                local.systemTime += int64_t(start * 1e9 / local.sampleRate);
            processBlock_.processContext = &local;
        }
        processBlock_.numSamples = length;
        audioComponent_->process(processBlock_, start);
        // A bus counts as silent for the block only if it was silent in each piece, hence the AND
        // from all bits set.
        silent &= processBlock_.outputSilenceFlags;
    }
    // The record gets its block-wide pointers back, since local ends with this method and the
    // piece views show only the last piece.
    processBlock_.processContext = context;
    processBlock_.inputParameterChanges = inputs;
    processBlock_.outputParameterChanges = outputs;
    processBlock_.numSamples = piece;
    processBlock_.outputSilenceFlags = silent;
}

bool VstOpEffect::process()
{
    // Without a component the output buffers are not written.
    if (!audioComponent_)
        return false;
    if (sideChainActive_ && sideChainBus_) {
        // The bus runs first because the plug-in reads its output as input bus 1. A signal too
        // weak to matter is replaced by true zeros and flagged, so buffer and flag agree.
        if (!sideChainBus_->process() || !sideChainBus_->hasSignalAbove(kAntiDenormal)) {
            sideChainBus_->clearOutputs();
            armSilenceCheck(1);
        }
    }
    // The operator's own record: fillContext writes all of it, so no fresh one is cleared first.
    Vst::ProcessContext& context = blockContext_;
    const BlockSpan span = beginBlockSpan(context);
    processBlock_.processContext = &context;
    const int32_t frames = blockFrames_;
    if (controller_) {
        processBlock_.inputEvents =
            controller_->collectInputEvents(span.from, span.to, context.systemTime, timeOffset_);
        processBlock_.outputEvents = controller_->getOutputEventList();
        processBlock_.inputParameterChanges = controller_->collectParameterChanges(span.from, span.to, span.playing);
        processBlock_.outputParameterChanges = controller_->getOutputParameterQueue();
    }
    // After the side chain has run, since its buffers are among the ones guarded here.
    if (frames > 0)
        protectInputs(frames);
    processBlock_.inputSilenceFlags = pendingInputSilence_;
    processBlock_.numSamples = blockSamples();
    int32_t handed = std::max(processBlock_.numSamples, 0);
    // A plug-in that took a smaller set-up than the block gets several calls: 1024 frames with 512
    // allowed make two. With no samples allowed, the normal call is made and protectOutputs clears
    // the whole block.
    if (handed > 0 && frames > handed) {
        processInPieces(frames, handed);
        handed = frames;
    } else {
        audioComponent_->process(processBlock_);
    }
    outputSilence_ = processBlock_.outputSilenceFlags;
    if (frames > 0) {
        protectOutputs(handed, frames);
    }
    // Follows the plug-in's call, which fills the output events and parameter changes dispatched
    // here.
    if (controller_)
        controller_->dispatchOutput(context.projectTimeSamples, context.systemTime, timeOffset_,
                                    sampleRate_ > 0.0 ? 1.0 / sampleRate_ : 0.0);
    processBlock_.processContext = nullptr;
    // The silence marks hold for one block only and have to be set again for the next.
    pendingInputSilence_ = 0;
    return true;
}

} // namespace vorn
