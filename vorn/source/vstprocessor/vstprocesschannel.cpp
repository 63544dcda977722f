// VstProcessChannel: the chain of a mixer channel, its block processing and its latency pass.
#include "vstprocessor/vstprocesschannel.h"

#include "vstprocessor/vstopfreezeplayer.h"

#include "aoperator/aslot.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopdelay.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstopgainvu.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/utranslatedstring.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorn {

namespace {

FUnknown* createProcessChannel()
{
    return new VstProcessChannel();
}

template <class T>
void releaseOperator(T*& op)
{
    if (op) {
        op->release();
        op = nullptr;
    }
}

const UTranslatedString kVstFolder("VST");
const UTranslatedString kPluginsFolder("Plug-ins");
const UTranslatedString kSilenceFlagsTitle("Activate Silence Flags");

void silenceFlagsChanged(UValue* value, int32_t reason)
{
    if (!value)
        return;
    if (reason == GPreferenceValue::kShowSetting)
        value->setInt(VstProcessChannel::areSilenceFlagsActive() ? 1 : 0);
    else
        VstProcessChannel::setSilenceFlagsActive(value->getInt() != 0);
}

bool startChannel()
{
    if (GPreferenceManager* preferences = GPreferenceManager::global())
        addChannelPreferences(*preferences);
    return true;
}

OneTimeProcedure gStart(true, &startChannel, "VstProcessChannel", 50);

} // namespace

bool addChannelPreferences(GPreferenceManager& manager)
{
    const char16_t* path[] = {kVstFolder.text(), kPluginsFolder.text(), nullptr};
    auto* preference =
        new GPreferenceValue(GPreferenceValue::kCheckBox, kSilenceFlagsTitle.text(), &silenceFlagsChanged, 0, nullptr);
    preference->bind("VST", "ActivateSilenceFlags");
    return manager.addPreference(preference, path, nullptr, false);
}

MetaClass VstProcessChannel::metaClass("VstProcessChannel", &createProcessChannel, nullptr, &VstProcessUnit::metaClass);

std::atomic<bool> VstProcessChannel::silenceFlagsActive_{true};

void VstProcessChannel::setSilenceFlagsActive(bool on)
{
    silenceFlagsActive_.store(on, std::memory_order_relaxed);
}

bool VstProcessChannel::areSilenceFlagsActive()
{
    return silenceFlagsActive_.load(std::memory_order_relaxed);
}

VstProcessChannel::VstProcessChannel() = default;

VstProcessChannel::VstProcessChannel(VSTChannel* mixerChannel, int32_t sendCount, VstOperator* panner,
                                     int32_t outputCount)
    : mixerChannel_(mixerChannel)
{
    buildChain(std::max(sendCount, 0), std::max(outputCount, 0), panner);
    setEnabled(true);
}

VstProcessChannel::VstProcessChannel(VSTChannel* mixerChannel, ASlotFolder* inserts, ASlotFolder* sends,
                                     VstOperator* eqOperator, VstOperator* panner, bool hasListen, bool hasRecordTap,
                                     ASlotFolder* outputs, ASlotFolder* foldbacks)
    : mixerChannel_(mixerChannel),
      inserts_(inserts),
      sends_(sends),
      outputs_(outputs),
      foldbacks_(foldbacks),
      hasListen_(hasListen),
      hasRecordTap_(hasRecordTap)
{
    if (hasListen_) {
        preListenPatcher_ = new VstOpOutputPatcher("pre listen patcher");
        postListenPatcher_ = new VstOpOutputPatcher("post listen patcher");
    }
    // The record tap has its own output splitter send behind the direct outputs (before the
    // listen tap), so that switching it never switches a direct output, and its own patcher.
    if (hasRecordTap_)
        recordTapPatcher_ = new VstOpOutputPatcher("record tap patcher");
    const int32_t outputSends = countFolder(outputs_) + (hasRecordTap_ ? 1 : 0) + (hasListen_ ? 1 : 0);
    buildChain(countFolder(sends_) + countFolder(foldbacks_), outputSends, panner);
    preFaderInsertCount_ = inserts_ ? inserts_->getPreFaderCount() : 0;
    watchSlots(true);
    eqPosition_ = preFaderInsertCount_;
    setEq(eqOperator);
    freezePosition_ = preFaderInsertCount_ > 0 ? preFaderInsertCount_ - 1 : 0;
    setEnabled(true);
}

void VstProcessChannel::buildChain(int32_t sendCount, int32_t outputCount, VstOperator* panner)
{
    if (mixerChannel_)
        setName(mixerChannel_->getName());
    inputSplitter_ = new VstOpChannelVuVolumeSplitter("input splitter", hasListen_ ? 1 : 0);
    addChild(inputSplitter_);
    inputSplitterPatcher_ = new VstOpPatcher("input splitter patcher");
    addChild(inputSplitterPatcher_);
    preSplitter_ = new VstOpChannelVolumeSplitter("pre splitter", sendCount);
    preSplitterPatcher_ = new VstOpPatcher("pre splitter patcher");
    addChild(preSplitterPatcher_);
    postSplitter_ = new VstOpChannelVuSplitter("post splitter", sendCount);
    postSplitterPatcher_ = new VstOpPatcher("post splitter patcher");
    addChild(postSplitterPatcher_);
    outputSplitter_ = new VstOpChannelVuSplitter("output splitter", outputCount);
    for (VstOpChannelSplitter* splitter : {static_cast<VstOpChannelSplitter*>(inputSplitter_),
                                           static_cast<VstOpChannelSplitter*>(preSplitter_),
                                           static_cast<VstOpChannelSplitter*>(postSplitter_),
                                           static_cast<VstOpChannelSplitter*>(outputSplitter_)})
        splitter->bindChangeCounter(&changeCount_);
    mainOutputPatcher_ = new VstOpOutputSplitterPatcher("main output patcher");
    addChild(mainOutputPatcher_);

    inputSplitterPatcher_->setNext(preSplitterPatcher_);
    preSplitterPatcher_->setPrevious(inputSplitterPatcher_);
    preSplitterPatcher_->setNext(postSplitterPatcher_);
    postSplitterPatcher_->setPrevious(preSplitterPatcher_);
    postSplitterPatcher_->setNext(mainOutputPatcher_);
    mainOutputPatcher_->setPrevious(postSplitterPatcher_);
    preSplitterPatcher_->setOperator(preSplitter_, false, true);
    postSplitterPatcher_->setOperator(postSplitter_, false, true);
    mainOutputPatcher_->attachSplitter(outputSplitter_);
    if (panner) {
        mainOutputPatcher_->setOperator(panner, false, true);
        panner_ = panner;
        addDependent(panner, this);
    }

    setMeterPosition(kMeterOutput);
    inputLatency_ = kLatencyUnknown;
}

int32_t VstProcessChannel::countFolder(const ASlotFolder* folder) const
{
    return folder ? folder->countSlots() : 0;
}

void VstProcessChannel::watchSlots(bool on)
{
    for (ASlotFolder* folder : {inserts_.get(), sends_.get(), outputs_.get(), foldbacks_.get()}) {
        for (int32_t i = 0; i < countFolder(folder); ++i) {
            ASlot* slot = folder->getSlot(i);
            if (on) {
                addDependent(slot, this);
                continue;
            }
            removeDependent(slot, this);
            // A slot that outlives the unit must not name it.
            if (slot->isTypeOf("ASendSlot") && static_cast<ASendSlot*>(slot)->getChannelUnit() == this)
                static_cast<ASendSlot*>(slot)->setChannelUnit(nullptr);
        }
    }
}

VstProcessChannel::~VstProcessChannel()
{
    releaseCountingEq();
    if (panner_)
        removeDependent(panner_, this);
    removeAllChildren();
    for (VstOpPatcher* link : {inputSplitterPatcher_, preSplitterPatcher_, postSplitterPatcher_,
                               static_cast<VstOpPatcher*>(mainOutputPatcher_), eqPatcher_, freezePatcher_}) {
        if (link) {
            link->detach();
            link->release();
        }
    }
    releaseOperator(inputSplitter_);
    releaseOperator(preSplitter_);
    releaseOperator(postSplitter_);
    releaseOperator(outputSplitter_);
    releaseOperator(preListenPatcher_);
    releaseOperator(postListenPatcher_);
    releaseOperator(recordTapPatcher_);
    watchSlots(false);
    if (freezePlayer_)
        freezePlayer_->release();
    if (VstProcessRoot* root = getRoot())
        root->requestRebuild();
}

VstOperator* VstProcessChannel::firstProcessedLink() const
{
    return frozen_ && freezePatcher_ ? freezePatcher_->getNext() : firstLinkAfterInput();
}

VstOperator* VstProcessChannel::firstLinkAfterInput() const
{
    return inputSplitterPatcher_ ? inputSplitterPatcher_->getNext() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Structure

void VstProcessChannel::setSource(VstOpBus* source)
{
    if (!inputSplitter_)
        return;
    // The chain's input and what the unit depends on change: not while blocks run.
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    if (source_)
        removeChild(source_);
    source_ = source;
    if (source_) {
        addChild(source_);
        ASpeakerArrangement* arrangement = source_->getOutputArrangement(0);
        ASpeakerArrangement empty;
        ASpeakerArrangement* used = arrangement ? arrangement : &empty;
        inputSplitter_->setArrangements(used, used);
        inputSplitterPatcher_->setArrangement(used, true);
        for (int32_t i = 0; i < used->countSpeakers(); ++i) {
            const int32_t speaker = used->getSpeakerType(i);
            if (VstOpPatcher::RouteList* routes = inputSplitterPatcher_->getInputRoutes(speaker))
                routes->clear();
            inputSplitterPatcher_->addInputRoute(speaker, inputSplitter_, 0, speaker);
            inputSplitter_->connectInput(source_, 0, speaker, 0, speaker);
        }
    } else {
        ASpeakerArrangement empty;
        inputSplitter_->setArrangements(&empty, &empty);
        inputSplitterPatcher_->setArrangement(&empty, true);
    }
    inputSplitterPatcher_->rebuild();
    prepareBuffers();
    requestReplan();
}

void VstProcessChannel::setOutputBus(VstOpBus* bus)
{
    if (!mainOutputPatcher_)
        return;
    // The unit's targets change: not while blocks run.
    VstScopedRootStop change(getRoot(), VstScopedRootStop::Wait::kUntilLeft);
    mainOutputPatcher_->setDestination(bus);
    mainOutputPatcher_->rebuild();
    mainOutputPatcher_->changed(kMsgChanged);
    rebuildConnectedOutputs();
    prepareBuffers();
    requestReplan();
}

VstOpBus* VstProcessChannel::getOutputBus() const
{
    return mainOutputPatcher_ ? mainOutputPatcher_->getDestination() : nullptr;
}

void VstProcessChannel::rebuildConnectedOutputs()
{
    std::vector<VstOpOutputPatcher*> list;
    auto add = [&list](VstOpOutputPatcher* patcher) {
        if (patcher && patcher->getDestination())
            list.push_back(patcher);
    };
    add(mainOutputPatcher_);
    if (preSplitter_ && postSplitter_) {
        for (int32_t i = 0; i < preSplitter_->getSendCount(); ++i) {
            add(preSplitter_->getSendPatcher(i));
            add(postSplitter_->getSendPatcher(i));
        }
    }
    // The direct outputs; the record tap's and the post listen patcher's sends follow them on
    // the output splitter but come last in the list.
    const int32_t directOutputs =
        outputSplitter_ ? outputSplitter_->getSendCount() - (hasListen_ ? 1 : 0) - (hasRecordTap_ ? 1 : 0) : 0;
    for (int32_t i = 0; i < directOutputs; ++i)
        add(outputSplitter_->getSendPatcher(i));
    add(preListenPatcher_);
    add(postListenPatcher_);
    add(recordTapPatcher_);
    connectedOutputs_.assign(list);
    rebuildOutputEffects();
}

void VstProcessChannel::rebuildOutputEffects()
{
    std::vector<VstOpEffect*> effects;
    for (VstOpOutputPatcher* patcher : connectedOutputs_)
        if (VstOpEffect::isEffect(patcher->getOperator()))
            effects.push_back(static_cast<VstOpEffect*>(patcher->getOperator()));
    outputEffects_.assign(effects);
}

void VstProcessChannel::flushOutputEffects()
{
    for (VstOpEffect* effect : outputEffects_)
        effect->flushParameters();
}

void VstProcessChannel::setPanner(VstOperator* effect)
{
    if (!mainOutputPatcher_)
        return;
    const int32_t latencyBefore = getLatencySamples();
    // A block that comes during the hold is not played: a playing channel dips around the swap.
    if (!suspendFadedForChange())
        return;
    if (panner_) {
        removeDependent(panner_, this);
        panner_->setEnabled(false);
    }
    // The old panner stays held until the patcher has let go of it.
    IPtr<VstOperator> old = panner_;
    mainOutputPatcher_->setOperator(effect, false, true);
    panner_ = effect;
    if (effect) {
        effect->setEnabled(true);
        addDependent(effect, this);
    }
    rebuildOutputEffects();
    prepareBuffers();
    resumeAfterChange();
    const int32_t latency = getLatencySamples();
    if (latency != latencyBefore) {
        latencySamples_ = latency;
        requestReplan();
    }
    endChangeFade();
}

void VstProcessChannel::setMeterPosition(int32_t position)
{
    if (position < kMeterOff || position > kMeterOutput || !inputSplitter_)
        return;
    meterPosition_ = position;
    // A frozen channel's input splitter does not run: its input is metered behind the fader.
    if (frozen_ && position == kMeterInput)
        position = kMeterPostFader;
    inputSplitter_->setMetering(position == kMeterInput);
    postSplitter_->setMetering(position == kMeterPostFader);
    outputSplitter_->setMetering(position == kMeterOutput);
}

double VstProcessChannel::getMeterTimeOffset() const
{
    switch (meterPosition_) {
    case kMeterInput:
        return inputSplitter_ ? inputSplitter_->getTimeOffset() : 0.0;
    case kMeterPostFader:
        return postSplitter_ ? postSplitter_->getTimeOffset() : 0.0;
    case kMeterOutput:
        return outputSplitter_ ? outputSplitter_->getTimeOffset() : 0.0;
    default:
        return 0.0;
    }
}

VSTPeakTap* VstProcessChannel::getMeterCells() const
{
    for (VstOpChannelVuSplitter* splitter : {static_cast<VstOpChannelVuSplitter*>(inputSplitter_), postSplitter_,
                                             outputSplitter_})
        if (splitter && splitter->isMetering())
            return &splitter->getPeakCells();
    return nullptr;
}

double VstProcessChannel::getLatencySeconds()
{
    return getLatencySamples() * getSampleRateInverse();
}

int64_t VstProcessChannel::getBlockNanoseconds() const
{
    return static_cast<int64_t>(getBlockFrames() * getSampleRateInverse() * 1e9);
}

VstOpVelkorOutputBus* VstProcessChannel::getDeviceOutput() const
{
    VstOpBus* bus = getOutputBus();
    return bus && bus->isTypeOf("VstOpVelkorOutputBus") ? static_cast<VstOpVelkorOutputBus*>(bus) : nullptr;
}

void VstProcessChannel::setClickEnabled(int32_t enabled)
{
    if (VstOpVelkorOutputBus* bus = getDeviceOutput())
        bus->setClickEnabled(enabled != 0);
}

void VstProcessChannel::setClickGains(float left, float right)
{
    if (VstOpVelkorOutputBus* bus = getDeviceOutput())
        bus->setClickGains(left, right);
}

void VstProcessChannel::setVolume(float volume)
{
    if (preSplitter_)
        preSplitter_->targetVolume.store(volume, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Equaliser and the placing of links

namespace {

VstOpPatcher* asLink(VstOperator* op)
{
    return VstOpPatcher::isPatcher(op) ? static_cast<VstOpPatcher*>(op) : nullptr;
}

ASpeakerArrangement copyOf(const VstOpPatcher* link)
{
    ASpeakerArrangement copy;
    if (link)
        copy.assign(link->getArrangement());
    return copy;
}

// Every input route of the link whose peer is from: it keeps its place with to as peer when it
// comes from bus 0 and against has its speaker, else it goes.
void repointInputRoutes(VstOpPatcher* link, VstOperator* from, VstOperator* to, const ASpeakerArrangement& against)
{
    const ASpeakerArrangement own = copyOf(link);
    for (int32_t i = 0; i < own.countSpeakers(); ++i) {
        VstOpPatcher::RouteList* routes = link->getInputRoutes(own.getSpeakerType(i));
        if (!routes)
            continue;
        for (auto route = routes->begin(); route != routes->end();) {
            if ((*route)->getPeer() != from) {
                ++route;
            } else if ((*route)->getPeerBus() == 0 && against.hasSpeaker((*route)->getPeerSpeakerType())) {
                (*route)->set(to, 0, (*route)->getPeerSpeakerType());
                ++route;
            } else {
                route = routes->erase(route);
            }
        }
    }
}

// Appends the routes to the link's output routes of the speaker.
void addOutputRoutes(VstOpPatcher* link, int32_t speaker, const VstOpPatcher::RouteList& routes)
{
    for (const IPtr<VstSpeakerConnection>& route : routes)
        link->addOutputRoute(speaker, route->getPeer(), route->getPeerBus(), route->getPeerSpeakerType());
}

// The link takes arrangement and its routes follow it from the one it had.
void refreshLink(VstOpPatcher* link, const ASpeakerArrangement& arrangement, const ASpeakerArrangement& oldPrevious)
{
    if (!link)
        return;
    const ASpeakerArrangement old = copyOf(link);
    link->setArrangement(&arrangement, true);
    link->autoRoute(&oldPrevious, &old, true);
    link->rebuild();
    link->changed(kMsgChanged);
}

} // namespace

VstOpPatcher* VstProcessChannel::getInsertAnchor() const
{
    return eqPatcher_ && eqPosition_ == 0 ? eqPatcher_ : inputSplitterPatcher_;
}

VstOpPatcher* VstProcessChannel::insertAnchorFor(int32_t index) const
{
    if (!inserts_ || !inputSplitterPatcher_)
        return nullptr;
    const bool preFader = index < preFaderInsertCount_;
    VstOpPatcher* anchor = preFader ? getInsertAnchor() : preSplitterPatcher_;
    const int32_t end = std::min(index, inserts_->countSlots());
    for (int32_t j = preFader ? 0 : preFaderInsertCount_; j < end; ++j) {
        ASlot* slot = inserts_->getSlot(j);
        VstOpPatcher* patcher = slot ? slot->getPatcher() : nullptr;
        if (patcher && patcher->getOperator())
            anchor = patcher;
        if (freezePatcher_ && j == freezePosition_)
            anchor = freezePatcher_;
        if (eqPatcher_ && j + 1 == eqPosition_)
            anchor = eqPatcher_;
    }
    return anchor;
}

void VstProcessChannel::setEq(VstOperator* eqOperator)
{
    if (!inputSplitter_ || (!eqOperator && !eqPatcher_))
        return;
    VstOpPatcher* anchor = nullptr;
    if (eqOperator && !eqPatcher_) {
        anchor = insertAnchorFor(eqPosition_);
        if (anchor == preSplitterPatcher_ && eqPosition_ <= preFaderInsertCount_)
            anchor = asLink(anchor->getPrevious());
        // Without a place in the chain the equaliser would hang unlinked and never run.
        if (!anchor)
            return;
    }
    // Placed or taken out while the driver plays, the equaliser is heard as a dip, as an insert is.
    if (!suspendFadedForChange())
        return;
    if (anchor) {
        eqPatcher_ = new VstOpPatcher("eq patcher");
        addChild(eqPatcher_);
        movePatcher(eqPatcher_, anchor, asLink(anchor->getNext()), false);
        eqPatcher_->changed(kMsgChanged);
    }
    // An equaliser that leaves the unit counts on it no longer, even while the unit compiles no
    // program.
    if (countingEq_ && countingEq_.get() != eqOperator)
        releaseCountingEq();
    if (eqOperator) {
        eqPatcher_->setOperator(eqOperator, false, true);
    } else {
        dropLink(eqPatcher_);
    }
    // The equaliser's buffers come from the unit's pool like every operator's of the chain.
    prepareBuffers();
    resumeAfterChange();
    endChangeFade();
}

void VstProcessChannel::setEqPosition(int32_t index)
{
    if (!eqPatcher_ || index == eqPosition_ || index < 0 || index > inserts_->countSlots())
        return;
    VstOpPatcher* anchor = insertAnchorFor(index);
    // Behind the fader, with no plug-in before it, the equaliser follows the pre splitter
    // patcher itself; only the last pre-fader place is before it.
    if (anchor == preSplitterPatcher_ && index <= preFaderInsertCount_)
        anchor = asLink(anchor->getPrevious());
    if (!suspendFadedForChange())
        return;
    movePatcher(eqPatcher_, anchor, anchor ? asLink(anchor->getNext()) : nullptr, eqPosition_ < index);
    eqPatcher_->changed(kMsgChanged);
    eqPosition_ = index;
    prepareBuffers();
    const bool replan = eqPatcher_->getLatencySamples() > 0;
    if (!replan)
        propagateOffsets();
    resumeAfterChange();
    if (replan)
        requestReplan();
    endChangeFade();
}

void VstProcessChannel::movePatcher(VstOpPatcher* patcher, VstOpPatcher* previous, VstOpPatcher* next, bool keepInput)
{
    if (!patcher || !previous || patcher == previous || patcher == next || patcher->getPrevious() == previous)
        return;
    VstOpPatcher* oldPrevious = asLink(patcher->getPrevious());
    VstOpPatcher* oldNext = asLink(patcher->getNext());

    // 1. The arrangements before the move, and the patcher's output routes set aside.
    const ASpeakerArrangement a = copyOf(previous);
    const ASpeakerArrangement b = copyOf(patcher);
    std::vector<VstOpPatcher::RouteList> aside(static_cast<size_t>(b.countSpeakers()));
    for (int32_t i = 0; i < b.countSpeakers(); ++i) {
        if (VstOpPatcher::RouteList* routes = patcher->getOutputRoutes(b.getSpeakerType(i))) {
            aside[static_cast<size_t>(i)] = *routes;
            routes->clear();
        }
    }
    // 2. Out of the old place.
    const ASpeakerArrangement d = copyOf(oldPrevious);
    if (oldPrevious)
        oldPrevious->setNext(nullptr);
    const ASpeakerArrangement c = copyOf(oldNext);
    if (oldNext)
        oldNext->setPrevious(nullptr);
    // 3. Into the new one.
    patcher->setPrevious(previous);
    previous->setNext(patcher);
    patcher->setNext(next);
    const ASpeakerArrangement e = copyOf(next);
    if (next)
        next->setPrevious(patcher);
    // 4. The patcher carries the previous link's arrangement and passes its routes on.
    patcher->setArrangement(&a, false);
    const ASpeakerArrangement r = copyOf(patcher);
    for (int32_t i = 0; i < a.countSpeakers(); ++i) {
        const int32_t speaker = a.getSpeakerType(i);
        if (VstOpPatcher::RouteList* routes = previous->getOutputRoutes(speaker)) {
            addOutputRoutes(patcher, speaker, *routes);
            routes->clear();
        }
    }
    // 5. What entered the patcher from its old previous link now enters it from the new one.
    if (oldPrevious) {
        for (int32_t i = 0; i < d.countSpeakers(); ++i) {
            const int32_t speaker = d.getSpeakerType(i);
            VstOpPatcher::RouteList* routes = oldPrevious->getOutputRoutes(speaker);
            if (!routes)
                continue;
            if (a.hasSpeaker(speaker))
                addOutputRoutes(previous, speaker, *routes);
            routes->clear();
        }
        repointInputRoutes(patcher, oldPrevious, previous, a);
    }
    // 6.
    patcher->autoRoute(&d, &b, true);
    // 7. The next link now reads the patcher.
    if (next) {
        next->setArrangement(&r, false);
        repointInputRoutes(next, previous, patcher, r);
        next->autoRoute(&a, &e, true);
    }
    // 8. The old neighbours close the gap.
    ASpeakerArrangement f;
    if (oldPrevious) {
        oldPrevious->setNext(oldNext);
        if (!keepInput) {
            oldPrevious->setArrangement(&r, false);
            if (VstOpPatcher* before = asLink(oldPrevious->getPrevious())) {
                const ASpeakerArrangement beforeArrangement = copyOf(before);
                oldPrevious->autoRoute(&beforeArrangement, &d, true);
            }
        }
        f.assign(oldPrevious->getArrangement());
        for (int32_t i = 0; i < b.countSpeakers(); ++i) {
            const int32_t speaker = b.getSpeakerType(i);
            if (f.hasSpeaker(speaker))
                addOutputRoutes(oldPrevious, speaker, aside[static_cast<size_t>(i)]);
        }
    }
    // 9.
    if (oldNext) {
        oldNext->setPrevious(oldPrevious);
        if (keepInput) {
            oldNext->setArrangement(&d, false);
            oldNext->autoRoute(&d, &c, true);
        }
        const ASpeakerArrangement g = copyOf(oldNext);
        repointInputRoutes(oldNext, patcher, oldPrevious, f);
        oldNext->rebuild();
        refreshLink(asLink(oldNext->getNext()), g, c);
        oldNext->changed(kMsgChanged);
    }
    // 10.
    if (next) {
        next->rebuild();
        refreshLink(asLink(next->getNext()), copyOf(next), e);
        next->changed(kMsgChanged);
    }
    // 11.
    patcher->rebuild();
}

void VstProcessChannel::removePatcher(VstOpPatcher* patcher)
{
    if (!patcher)
        return;
    if (VstOpPatcher* previous = asLink(patcher->getPrevious())) {
        const ASpeakerArrangement pa = copyOf(previous);
        const ASpeakerArrangement own = copyOf(patcher);
        for (int32_t i = 0; i < pa.countSpeakers(); ++i) {
            const int32_t speaker = pa.getSpeakerType(i);
            VstOpPatcher::RouteList* routes = previous->getOutputRoutes(speaker);
            if (!routes)
                continue;
            routes->clear();
            if (own.hasSpeaker(speaker))
                if (VstOpPatcher::RouteList* carried = patcher->getOutputRoutes(speaker))
                    addOutputRoutes(previous, speaker, *carried);
        }
        VstOpPatcher* next = asLink(patcher->getNext());
        previous->setNext(next);
        if (next) {
            const ASpeakerArrangement nc = copyOf(next);
            next->setPrevious(previous);
            next->setArrangement(&pa, true);
            repointInputRoutes(next, patcher, previous, pa);
            next->autoRoute(&pa, &nc, true);
            next->rebuild();
            next->changed(kMsgChanged);
        }
    }
    patcher->detach();
    patcher->changed(kMsgChanged);
}

void VstProcessChannel::dropLink(VstOpPatcher*& link)
{
    if (!link)
        return;
    removePatcher(link);
    removeChild(link);
    link->release();
    link = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queries of the unit

int32_t VstProcessChannel::countSources()
{
    // A frozen channel hears neither its source nor the side chains before its freeze point.
    VstOpBus* source = frozen_ ? nullptr : source_;
    int32_t count = source ? source->countSources() : 0;
    if (source && source->isTypeOf("VstOpTrack"))
        count = std::max(count, static_cast<VstOpTrack*>(source)->getRecorder() ? 1 : 0);
    for (VstOperator* link = firstProcessedLink(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s)
            if (VstOpBus* bus = link->getSideChain(s))
                count += bus->countSources();
    }
    return count;
}

VstProcessUnit* VstProcessChannel::getSource(int32_t index)
{
    if (index < 0)
        return nullptr;
    auto fromBus = [&index](VstOpBus* bus) -> VstProcessUnit* {
        const int32_t count = bus->countSources();
        if (index < count) {
            VstOperator* op = bus->getSourceAt(index);
            return op ? op->getOwnerUnit() : nullptr;
        }
        index -= count;
        return nullptr;
    };
    if (source_ && !frozen_) {
        if (source_->isTypeOf("VstOpTrack")) {
            VstOpRecorder* recorder = static_cast<VstOpTrack*>(source_)->getRecorder();
            if (recorder) {
                if (index == 0)
                    return recorder->getOwnerUnit();
                index -= 1;
            }
        } else if (VstProcessUnit* unit = fromBus(source_)) {
            return unit;
        }
    }
    for (VstOperator* link = firstProcessedLink(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s) {
            if (VstOpBus* bus = link->getSideChain(s))
                if (VstProcessUnit* unit = fromBus(bus))
                    return unit;
        }
    }
    return nullptr;
}

void VstProcessChannel::placeInOrder(std::vector<VstProcessUnit*>& list)
{
    // A frozen channel's block reads no input bus, and a track's sources are its recorder alone.
    const bool readsBus = source_ && !frozen_ && !source_->isTypeOf("VstOpTrack");
    partialSums_.placeInOrder(readsBus ? source_ : nullptr, list);
}

VstProcessUnit* VstProcessChannel::getTarget(int32_t index)
{
    if (index < 0 || index >= countTargets())
        return nullptr;
    VstOpBus* destination = connectedOutputs_[static_cast<size_t>(index)]->getDestination();
    return destination ? destination->getOwnerUnit() : nullptr;
}

bool VstProcessChannel::prepareSlotBuffers(ABufferPool* pool)
{
    if (source_)
        source_->prepareBuffers(pool);
    if (inputSplitter_)
        inputSplitter_->prepareBuffers(pool);
    for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext())
        link->prepareBuffers(pool);
    return true;
}

void VstProcessChannel::slotsPrepared()
{
    // The program names operators, not buffers: every slot runs the same one.
    compileProgram();
}

void VstProcessChannel::compileProgram()
{
    steady_.valid = false;
    program_.clear();
    publishedOutput_ = nullptr;
    for (VstOperator* link = firstProcessedLink(); link; link = static_cast<VstOpPatcher*>(link)->getNext())
        if (link->isEnabled())
            compileLink(static_cast<VstOpPatcher*>(link));
    VstOpEQ* eq = bindCountingEq();
    eqQuiet_ = false;
    std::vector<Run> runs;
    for (const Step& step : program_) {
        if (step.kind == Step::kRun)
            runs.push_back({step.op, eq && step.op == eq ? Run::kEqualiser : Run::kProcess});
        else if (step.kind == Step::kPanner)
            runs.push_back({step.op, Run::kPanner});
    }
    fuseOutput(runs);
    programRuns_.assign(runs);
    listHotMemory();
}

void VstProcessChannel::addHotOperator(const VstOperator* op, size_t bytes)
{
    if (!op)
        return;
    // The operator base's first lines (the node's block fields and the first busses), then the
    // derived type's own fields, from where the base's fields end.
    constexpr size_t kOperatorHead = 3 * kHotLineBytes;
    addHotMemory(op, kOperatorHead);
    const size_t baseEnd = op->baseFieldsEnd();
    if (bytes > baseEnd)
        addHotMemory(reinterpret_cast<const char*>(op) + baseEnd, bytes - baseEnd);
    // The buffer tables, then the first lines of each buffer: the prefetcher follows a buffer
    // once its block reads the start of it.
    constexpr size_t kBufferHead = 2 * kHotLineBytes;
    const size_t head = std::min(kBufferHead, static_cast<size_t>(std::max(blockFrames_, 0)) * sizeof(float));
    float* const* inputs = op->getInputs(0);
    float* const* outputs = op->getOutputs(0);
    addHotMemory(inputs, static_cast<size_t>(op->getInputChannels()) * sizeof(float*));
    addHotMemory(outputs, static_cast<size_t>(op->getOutputChannels()) * sizeof(float*));
    for (int32_t c = 0; outputs && c < op->getOutputChannels(); ++c)
        addHotMemory(outputs[c], head);
}

void VstProcessChannel::listHotMemory()
{
    clearHotMemory();
    addHotHead();
    addHotMemory(&source_, static_cast<size_t>(reinterpret_cast<const char*>(&freezePatcher_ + 1) -
                                               reinterpret_cast<const char*>(&source_)));
    addHotMemory(programRuns_.data(), programRuns_.size() * sizeof(Run));
    addHotMemory(connectedOutputs_.data(), connectedOutputs_.size() * sizeof(VstOpOutputPatcher*));
    addHotMemory(outputEffects_.data(), outputEffects_.size() * sizeof(VstOpEffect*));
    addHotOperator(source_, sizeof(VstOpBus));
    addHotOperator(inputSplitter_, sizeof(VstOpChannelVuVolumeSplitter));
    for (const Run& run : programRuns_) {
        if (run.kind != Run::kFused) {
            addHotOperator(run.op, 0);
            continue;
        }
        addHotOperator(fused_.fader, sizeof(VstOpChannelVolumeSplitter));
        addHotOperator(fused_.post, sizeof(VstOpChannelVuSplitter));
        addHotOperator(fused_.panner, sizeof(VstOpEffect));
        addHotOperator(fused_.output, sizeof(VstOpChannelVuSplitter));
    }
    for (const VstOpOutputPatcher* output : connectedOutputs_)
        addHotOperator(output, sizeof(VstOpOutputPatcher));
}

void VstProcessChannel::fuseOutput(std::vector<Run>& runs)
{
    fused_ = FusedOutput();
    VstOperator* panner = mainOutputPatcher_ ? mainOutputPatcher_->getOperator() : nullptr;
    if (!preSplitter_ || !postSplitter_ || !outputSplitter_ || !panner)
        return;
    // Consecutive runs: nothing else the program runs (an insert, an input delay, a link's
    // splitter or merger) reads or writes the samples between them.
    const Run pattern[] = {{preSplitter_, Run::kProcess},
                           {postSplitter_, Run::kProcess},
                           {panner, Run::kPanner},
                           {outputSplitter_, Run::kProcess}};
    const auto matches = [&pattern](const Run* at) {
        for (size_t k = 0; k < std::size(pattern); ++k)
            if (at[k].op != pattern[k].op || at[k].kind != pattern[k].kind)
                return false;
        return true;
    };
    for (size_t i = 0; i + std::size(pattern) <= runs.size(); ++i) {
        if (!matches(&runs[i]))
            continue;
        fused_ = {preSplitter_, postSplitter_, static_cast<VstOpEffect*>(panner), outputSplitter_};
        runs[i] = {nullptr, Run::kFused};
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                   runs.begin() + static_cast<std::ptrdiff_t>(i + std::size(pattern)));
        return;
    }
}

void VstProcessChannel::compileLink(VstOpPatcher* link)
{
    // A plain link's block is its previous link's splitters, its operator, its input delay and
    // its mergers: those go into the program themselves. The main output patcher adds its
    // splitter and output delay, and the block publishes its ring entry after the program. Links
    // that do more run whole.
    const bool mainOutput =
        link == mainOutputPatcher_ && link->getMetaClass() == &VstOpOutputSplitterPatcher::metaClass;
    if (link->getMetaClass() != &VstOpPatcher::metaClass && !mainOutput) {
        program_.push_back({link, Step::kArm});
        program_.push_back({link, Step::kRun});
        program_.push_back({link, Step::kCheck});
        return;
    }
    VstOperator* op = link->getOperator();
    if (op)
        program_.push_back({op, Step::kArm});
    VstOperator* previous = link->getPrevious();
    if (VstOpPatcher::isPatcher(previous)) {
        auto* before = static_cast<VstOpPatcher*>(previous);
        for (int32_t i = 0; i < before->countSplitters(); ++i)
            program_.push_back({before->getSplitter(i), Step::kRun});
    }
    if (op) {
        const bool direct = mainOutput && VstOpEffect::isEffect(op) && static_cast<VstOpEffect*>(op)->getDirectPanner();
        program_.push_back({op, direct ? Step::kPanner : Step::kRun});
    }
    if (VstOperator* delay = link->getInputDelay())
        program_.push_back({delay, Step::kRun});
    for (int32_t i = 0; i < link->countMergers(); ++i)
        program_.push_back({link->getMerger(i), Step::kRun});
    if (mainOutput) {
        if (VstOperator* splitter = mainOutputPatcher_->getSplitter())
            program_.push_back({splitter, Step::kRun});
        if (VstOperator* delay = mainOutputPatcher_->getOutputDelayOperator())
            program_.push_back({delay, Step::kRun});
        publishedOutput_ = mainOutputPatcher_;
    }
    program_.push_back({op, op ? Step::kCheck : Step::kLoud});
}

VstOpEQ* VstProcessChannel::bindCountingEq()
{
    VstOperator* op = eqPatcher_ ? eqPatcher_->getOperator() : nullptr;
    VstOpEQ* eq = op && op->getMetaClass() == &VstOpEQ::metaClass && op->worksInPlace() ? static_cast<VstOpEQ*>(op)
                                                                                          : nullptr;
    if (eq == countingEq_.get())
        return eq;
    releaseCountingEq();
    countingEq_ = eq;
    if (eq)
        eq->countFilteringOn(&changeCount_);
    return eq;
}

void VstProcessChannel::releaseCountingEq()
{
    if (countingEq_)
        countingEq_->stopCountingOn(&changeCount_);
    countingEq_ = nullptr;
}

void VstProcessChannel::runProgram(bool silenceFlags)
{
    if (!silenceFlags) {
        for (const Run& run : programRuns_) {
            switch (run.kind) {
            case Run::kProcess:
                run.op->process();
                break;
            case Run::kPanner:
                static_cast<VstOpEffect*>(run.op)->processDirect();
                break;
            case Run::kEqualiser:
                // The count was read before the switch: a change after that read moves the count
                // the next block finds.
                if (eqQuiet_ && eqQuietChanges_ == blockChanges_)
                    break;
                eqQuiet_ = static_cast<VstOpEQ*>(run.op)->filtersNothing();
                eqQuietChanges_ = blockChanges_;
                if (!eqQuiet_)
                    run.op->process();
                break;
            case Run::kFused:
                runFusedOutput();
                break;
            }
        }
    } else {
        steady_.valid = false;
        for (const Step& step : program_) {
            switch (step.kind) {
            case Step::kRun:
                step.op->process();
                break;
            case Step::kPanner:
                static_cast<VstOpEffect*>(step.op)->processDirect();
                break;
            case Step::kArm:
                if (silenceFlags)
                    step.op->armSilenceCheck(0);
                break;
            case Step::kCheck:
                silenceFlags = silenceFlags && step.op->checkSilent(0);
                break;
            case Step::kLoud:
                silenceFlags = false;
                break;
            }
        }
    }
    // The main output patcher is the chain's last link: its block is published once the program
    // has run.
    if (publishedOutput_)
        publishedOutput_->publishBlock();
}

void VstProcessChannel::runFusedOutput()
{
    const FusedOutput& f = fused_;
    f.panner->beginDirect();
    // The channel's count as the block read it before it chose whether its input splitter runs,
    // so that the record never pairs a later count with that earlier answer; the panner's, read
    // once after the panner took the block's changes. A count that moved since the record was
    // made means something it was made from may have changed.
    const uint32_t changes = blockChanges_;
    const uint32_t pannerChanges = f.panner->getDirectPanner()->countChanges();
    if (steady_.valid && steady_.changes == changes && steady_.pannerChanges == pannerChanges &&
        steady_.slot == currentSlot_) {
        const VstOpChannelVolumeSplitter::SteadyFused& fader = steady_.fader;
        const int32_t last = steady_.frames - 1;
        const float lastIn[2] = {fader.channels[0].input[last] * fader.volume,
                                 fader.channels[1].input[last] * fader.volume};
        if (f.panner->needsNoProtection(lastIn, steady_.gains)) {
            const float sides[2] = {steady_.gains.left, steady_.gains.right};
            VstOpChannelVolumeSplitter::runSteadyFused(last + 1, fader, sides, steady_.peaks);
            f.panner->finishHeld(steady_.gains);
            steady_.played = true;
            return;
        }
    }
    steady_.valid = false;
    const bool metering = f.output->isMetering();
    VstPlugPanner::Gains gains = {};
    const bool fusable = checkFusion(metering, gains);
    float lastIn[2] = {};
    for (int32_t c = 0; fusable && c < 2; ++c)
        lastIn[c] = f.fader->heldOutput(c, f.fader->getBlockFrames() - 1);
    if (fusable && f.panner->needsNoProtection(lastIn, gains)) {
        const float sides[2] = {gains.left, gains.right};
        VSTPeakTap* peaks = metering ? &f.output->getPeakCells() : nullptr;
        // Made from the fader as the block finds it, which a steady block leaves it as.
        const bool steady = f.fader->captureSteadyFused(steady_.fader);
        f.fader->runFused(sides, peaks);
        f.panner->finishHeld(gains);
        steady_.changes = changes;
        steady_.pannerChanges = pannerChanges;
        steady_.slot = currentSlot_;
        steady_.frames = f.fader->getBlockFrames();
        steady_.gains = gains;
        steady_.peaks = peaks;
        steady_.played = false;
        steady_.inputIdle = inputIdle_;
        f.panner->listDirectPeers(steady_.pannerPeers);
        steady_.valid = steady;
        return;
    }
    f.fader->process();
    f.post->process();
    f.panner->finishDirect();
    f.output->process();
}

bool VstProcessChannel::checkFusion(bool metering, VstPlugPanner::Gains& gains) const
{
    const FusedOutput& f = fused_;
    // The post-fader splitter and the output splitter must leave the samples as they are, and
    // the four steps share each channel's buffer, so that the one pass writes what the last
    // step would.
    float* const* faded = f.fader->getOutputs(0);
    float* const* heard = f.post->getInputs(0);
    float* const* panned = f.panner->getInputs(0);
    float* const* metered = f.output->getInputs(0);
    const uint8_t* meterActive = f.output->getInputActivity(0);
    bool fusable = f.post->isQuietBlock() && !f.post->isMetering() && f.output->isQuietBlock() && faded && heard &&
                   panned && metered && meterActive && f.fader->getInputChannels() == 2 &&
                   f.post->getInputChannels() == 2 && f.panner->getInputChannels() == 2 &&
                   f.output->getInputChannels() == 2 && f.fader->prepareFused();
    for (int32_t c = 0; fusable && c < 2; ++c)
        fusable = faded[c] == heard[c] && heard[c] == panned[c] && panned[c] == metered[c] &&
                  (!metering || meterActive[c]);
    return fusable && f.panner->heldDirectGains(gains);
}

void VstProcessChannel::prefetchBlockObjects() const
{
    const FusedOutput& f = fused_;
    // A block that replays the steady record reads none of the splitters' own lines.
    const bool steady = steady_.valid;
    if (!frozen_ && !(steady && steady_.inputIdle))
        inputSplitter_->prefetchBlockFields();
    const bool eqQuiet = eqQuiet_ && eqQuietChanges_ == countChanges();
    for (const Run& run : programRuns_)
        if (run.kind == Run::kEqualiser && !eqQuiet)
            static_cast<VstOpEQ*>(run.op)->prefetchSwitch();
    if (f.fader) {
        if (!steady) {
            f.fader->prefetchBlockFields();
            f.post->prefetchBlockFields();
            f.output->prefetchBlockFields();
        }
        __builtin_prefetch(&f.output->getPeakCells());
        f.panner->prefetchDirectFields();
    }
    for (VstOpOutputPatcher* output : connectedOutputs_)
        output->prefetchPublication();
    // The lines the operators' own lines point to: loading their pointers waits for those
    // lines, while the source's block runs on.
    if (f.fader) {
        if (!steady)
            f.fader->prefetchSendLists();
        f.panner->prefetchDirectPeers();
    }
}

void VstProcessChannel::prefetchSteadyObjects() const
{
    const FusedOutput& f = fused_;
    f.panner->prefetchDirectFields();
    for (const void* line : steady_.pannerPeers)
        if (line)
            __builtin_prefetch(line);
    if (steady_.peaks)
        __builtin_prefetch(steady_.peaks);
    for (VstOpOutputPatcher* output : connectedOutputs_)
        output->prefetchPublicationFields();
}

bool VstProcessChannel::syncSlots()
{
    return areRingsDrained(connectedOutputs_);
}

bool VstProcessChannel::isInSync()
{
    return areRingsInSync(connectedOutputs_);
}

// ---------------------------------------------------------------------------------------------
// Block processing

bool VstProcessChannel::process()
{
    if (!inputSplitter_)
        return false;
    if (!beginBlock())
        return false;
    if (!syncSlots())
        setCurrentSlot((currentSlot_ + 1) & (slotCount_ - 1));

    // A sleeping channel's block most likely ends silent, and the units of a thread that does not
    // prefetch fit its cache, where asking for lines only costs the asking: only an awake channel
    // on a prefetching thread asks for its operators' lines, which arrive while its source runs.
    // On another thread a steady block still asks for the few lines it reaches through a chain of
    // other objects, whose loads would each wait for the one before, from addresses it keeps.
    if (!sleeping_.load(std::memory_order_relaxed) && isThreadPrefetching())
        prefetchBlockObjects();
    else if (steady_.valid)
        prefetchSteadyObjects();
    VstOpFreezePlayer* player = frozen_ ? getFreezePlayer() : nullptr;
    bool signal = false;
    if (frozen_)
        signal = freezePatcher_ && freezePatcher_->process() && player && player->hasSignalAbove(kSilenceThreshold);
    else
        signal = source_ && source_->process() && source_->hasSignalAbove(kSilenceThreshold);
    if (signal) {
        silentBlocks_ = 0;
    } else {
        if (!alwaysProcess_ && silentBlocks_ >= tailBlocks_) {
            if (!sleeping_.load(std::memory_order_relaxed))
                sleep();
            steady_.valid = false;
            flushOutputEffects();
            return false;
        }
        if (source_ && !frozen_)
            source_->clearOutputs();
        if (silentBlocks_ < tailBlocks_)
            ++silentBlocks_;
    }
    const bool silenceFlags = !signal && areSilenceFlagsActive();
    if (sleeping_.load(std::memory_order_relaxed))
        wake();
    // An idle input splitter's block would change nothing: the call is left out. A block of the
    // steady record knows it idle, without its lines, while the channel's count and the slot hold.
    // The count is read once, before that answer, and the block's record is made under it: an
    // edit after the read moves the count the next block finds.
    blockChanges_ = countChanges();
    inputIdle_ = frozen_ ||
                 (steady_.valid && steady_.inputIdle && steady_.changes == blockChanges_ &&
                  steady_.slot == currentSlot_) ||
                 inputSplitter_->isIdleBlock();
    if (!inputIdle_)
        inputSplitter_->process();
    runProgram(silenceFlags);
    flushOutputEffects();
    return true;
}

void VstProcessChannel::start()
{
    if (!stopped_ || isHeldForChange())
        return;
    if (preparePending_)
        prepareBuffers();
    if (enabled_) {
        if (frozen_ && freezePatcher_)
            freezePatcher_->start();
        else if (source_)
            source_->start();
        if (sleeping_.load(std::memory_order_relaxed))
            wake();
        updateTail();
    }
    stopped_ = false;
}

void VstProcessChannel::stop()
{
    if (stopped_)
        return;
    if (enabled_) {
        if (frozen_ && freezePatcher_)
            freezePatcher_->stop();
        else if (source_)
            source_->stop();
        if (!sleeping_.load(std::memory_order_relaxed))
            sleep();
    }
    stopped_ = true;
}

void VstProcessChannel::wake()
{
    // Awake before the fader starts, fenced as fadeOutForChange's look is: either that look sees
    // the channel awake and waits for its fade, or the fader here sees the fade and starts from
    // zero.
    sleeping_.store(false, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (inputSplitter_) {
        if (!frozen_) {
            inputSplitter_->start();
            inputSplitterPatcher_->start();
        }
        for (VstOperator* link = firstProcessedLink(); link; link = static_cast<VstOpPatcher*>(link)->getNext())
            link->start();
    }
    steady_.valid = false;
}

void VstProcessChannel::sleep()
{
    if (inputSplitter_) {
        inputSplitter_->stop();
        for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext())
            link->stop();
    }
    sleeping_.store(true, std::memory_order_relaxed);
}

void VstProcessChannel::updateTail()
{
    alwaysProcess_ = false;
    tailBlocks_ = 0;
    if (!inputSplitter_)
        return;
    // A freeze exporter takes every block, and a switched-on plug-in may sound on after its
    // input fell silent (a reverb's tail): neither lets the channel sleep.
    VstOperator* freezeOperator = freezePatcher_ ? freezePatcher_->getOperator() : nullptr;
    VstOperator* panner = mainOutputPatcher_->getOperator();
    if ((freezeOperator && freezeOperator->isTypeOf("VstOpFreezeExporter")) || activePluginCount_ > 0 ||
        (panner && panner->isAlwaysProcessWanted()))
        alwaysProcess_ = true;
    int32_t tail = 0;
    for (VstOpChannelSplitter* splitter : {static_cast<VstOpChannelSplitter*>(inputSplitter_),
                                           static_cast<VstOpChannelSplitter*>(preSplitter_),
                                           static_cast<VstOpChannelSplitter*>(postSplitter_),
                                           static_cast<VstOpChannelSplitter*>(outputSplitter_)})
        tail = std::max(tail, splitter->getExtraTailBlocks());
    tailBlocks_ = std::max(tail, countPassageBlocks());
}

bool VstProcessChannel::fadeOutForChange()
{
    if (!startChangeFade())
        return false;
    ownChangeFade_ = true;
    waitForFadeOutForChange();
    return true;
}

bool VstProcessChannel::startFadeOutForSourceChange()
{
    if (!startChangeFade())
        return false;
    ++sourceChangeFades_;
    return true;
}

bool VstProcessChannel::startChangeFade()
{
    changeFadeWait_ = 0;
    VstProcessRoot* root = getRoot();
    if (!preSplitter_ || !root || root->isStopped() || root->isOffline() || !root->isDriverProcessing() ||
        isStopped() || isHeldForChange() || !isInProcessOrder())
        return false;
    // The fade's own block, then those that carry its end out of the chain.
    changeFadeWait_ = 1 + countPassageBlocks();
    changeFadeFrom_ = preSplitter_->countChangeFadeBlocks();
    changeFadeStarted_ = std::chrono::steady_clock::now();
    preSplitter_->changeFade = true;
    // Paired with wake's fence: when the wait's look finds the channel asleep, the block that
    // wakes it finds the fade and starts the fader at zero.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
}

void VstProcessChannel::waitForFadeOutForChange()
{
    // A channel asleep has played its tail out and plays silence: nothing is left to fade.
    waitForChangeFadeBlocks(changeFadeFrom_, changeFadeWait_, true);
}

void VstProcessChannel::waitForChangeFadeBlocks(int32_t from, int32_t blocks, bool whileAwake)
{
    // A driver that stopped calling processes no block: the wait ends once a few blocks' time
    // passed with none, and after kChangeFadeLimitMs in any case.
    const double rate = getSampleRate();
    const auto blockMs = rate > 0.0 ? static_cast<int64_t>(double(blockFrames_) / rate * 1000.0) + 1 : 50;
    const auto idleLimit = std::chrono::milliseconds(2 * blockMs + kChangeFadeIdleMs);
    const auto begin = changeFadeStarted_;
    auto lastProgress = begin;
    int32_t seen = from;
    while (preSplitter_->countChangeFadeBlocks() - from < blocks &&
           !(whileAwake && sleeping_.load(std::memory_order_relaxed))) {
        const auto now = std::chrono::steady_clock::now();
        const int32_t count = preSplitter_->countChangeFadeBlocks();
        if (count != seen) {
            seen = count;
            lastProgress = now;
        }
        if (now - lastProgress > idleLimit || now - begin > std::chrono::milliseconds(kChangeFadeLimitMs)) {
            ++changeFadeWaitsRunOut_;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool VstProcessChannel::suspendFadedForChange()
{
    const bool faded = fadeOutForChange();
    if (suspendForChange())
        return true;
    if (faded)
        endChangeFade();
    return false;
}

void VstProcessChannel::endChangeFade()
{
    ownChangeFade_ = false;
    liftUnheldChangeFade();
}

void VstProcessChannel::liftUnheldChangeFade()
{
    if (preSplitter_ && !ownChangeFade_ && sourceChangeFades_ == 0 && preSplitter_->changeFade.load())
        preSplitter_->changeFade = false;
}

void VstProcessChannel::startEndAfterPassage()
{
    changeFadeWait_ = 0;
    // Only the last holder's end lifts the fade, and waits for it.
    if (!preSplitter_ || !preSplitter_->changeFade.load() || ownChangeFade_ || sourceChangeFades_ > 1)
        return;
    // The block under way may have begun before the source came back: the one after it, with
    // those that carry its input to the fader, plays the source's return at the fade's zero. A
    // channel asleep counts none until that return wakes it.
    VstProcessRoot* root = getRoot();
    if (root && !root->isStopped() && !root->isOffline() && root->isDriverProcessing() && !isStopped()) {
        changeFadeWait_ = 2 + countPassageBlocks();
        changeFadeFrom_ = preSplitter_->countChangeFadeBlocks();
        changeFadeStarted_ = std::chrono::steady_clock::now();
    }
}

void VstProcessChannel::finishEndAfterPassage()
{
    if (sourceChangeFades_ > 0)
        --sourceChangeFades_;
    if (!preSplitter_ || !preSplitter_->changeFade.load() || ownChangeFade_ || sourceChangeFades_ > 0)
        return;
    waitForChangeFadeBlocks(changeFadeFrom_, changeFadeWait_, false);
    liftUnheldChangeFade();
}

int32_t VstProcessChannel::countPassageBlocks()
{
    // The last input must pass the latent operators of the chain and then an output's delay:
    // the chain's latency and the longest delay of the connected outputs together.
    int32_t longestDelay = mainOutputPatcher_->getOutputDelay();
    for (VstOpOutputPatcher* output : connectedOutputs_)
        longestDelay = std::max(longestDelay, output->getOutputDelay());
    const int32_t samples = addLatencies(getLatencySamples(), longestDelay);
    return samples > 0 && blockFrames_ > 0 ? samples / blockFrames_ + 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Latency

int32_t VstProcessChannel::getLatencySamples()
{
    int32_t value = 0;
    computeLatency(value, nullptr);
    return value;
}

void VstProcessChannel::computeLatency(int32_t& value, VstOpOutputPatcher* output)
{
    value = 0;
    if (latencyIgnored_ || !inputSplitter_)
        return;
    if (output && output == preListenPatcher_) {
        value = addLatencies(inputSplitter_->getLatencySamples(), inputSplitter_->getSendLatency(0));
        return;
    }
    // The host link of a send's output patcher: the walk stops before it and adds the send.
    VstOperator* host = nullptr;
    VstOpChannelSplitter* hostSplitter = nullptr;
    int32_t hostIndex = -1;
    for (int32_t i = 0; output && i < preSplitter_->getSendCount() && !host; ++i) {
        if (preSplitter_->getSendPatcher(i) == output) {
            host = preSplitterPatcher_;
            hostSplitter = preSplitter_;
            hostIndex = i;
        } else if (postSplitter_->getSendPatcher(i) == output) {
            host = postSplitterPatcher_;
            hostSplitter = postSplitter_;
            hostIndex = i;
        }
    }
    value = frozen_ ? 0 : boundLatency(inputSplitter_->getLatencySamples());
    for (VstOperator* link = firstProcessedLink(); link && link != host;
         link = static_cast<VstOpPatcher*>(link)->getNext())
        value = addLatencies(value, link->getLatencySamples());
    if (hostSplitter) {
        value = addLatencies(value, hostSplitter->getSendLatency(hostIndex));
        return;
    }
    for (int32_t j = 0; output && j < outputSplitter_->getSendCount(); ++j) {
        if (outputSplitter_->getSendPatcher(j) == output) {
            value = addLatencies(value, outputSplitter_->getSendLatency(j));
            return;
        }
    }
}

void VstProcessChannel::getUnitLatency(int32_t& value, VstOpOutputPatcher* output)
{
    if (inputLatency_ == kLatencyUnknown) {
        // Known as 0 while the inputs are asked: a routing cycle that leads back to this unit
        // (one the order walk breaks) ends here instead of asking round it without end.
        inputLatency_ = 0;
        int32_t latency = source_ ? source_->getInputLatency() : 0;
        if (VstOpFreezePlayer* player = frozen_ ? getFreezePlayer() : nullptr)
            latency = std::max(latency, player->getInputLatency());
        for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
            for (int32_t s = 0; s < link->countSideChains(); ++s)
                if (VstOpBus* bus = link->getSideChain(s))
                    latency = std::max(latency, bus->getInputLatency());
        }
        inputLatency_ = std::max(latency, 0);
    }
    value = inputLatency_;
}

void VstProcessChannel::endLatencyPass()
{
    clearOffsets();
    if (VstOpFreezePlayer* player = frozen_ ? getFreezePlayer() : nullptr)
        player->resetDelayCompensation();
    if (source_)
        source_->resetDelayCompensation();
    for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s)
            if (VstOpBus* bus = link->getSideChain(s))
                bus->resetDelayCompensation();
    }
    for (VstOpOutputPatcher* output : connectedOutputs_)
        output->resetDelayCompensation();
    startOffset_ = 0;
    requestCount_ = 0;
    inputLatency_ = kLatencyUnknown;
}

void VstProcessChannel::beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output)
{
    if (!source_ && !frozen_)
        return;
    requestCount_ += 1;
    startOffset_ = std::max(startOffset_, context.startOffset);
    if (requestCount_ < countTargets())
        return;
    for (VstOpOutputPatcher* patcher : connectedOutputs_)
        patcher->setCompensatingDelay(startOffset_);
    // The inputs must meet the largest offset any destination asked for; a side chain meets
    // what is left of it after the links before its own.
    context.startOffset = startOffset_;
    if (VstOpFreezePlayer* player = frozen_ ? getFreezePlayer() : nullptr)
        player->compensateDelay(context);
    context.startOffset = startOffset_;
    if (source_)
        source_->compensateDelay(context);
    int32_t done = 0;
    for (VstOperator* link = firstLinkAfterInput(); link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        for (int32_t s = 0; s < link->countSideChains(); ++s) {
            if (VstOpBus* bus = link->getSideChain(s)) {
                context.startOffset = std::max(startOffset_ - done, 0);
                bus->compensateDelay(context);
            }
        }
        done = addLatencies(done, link->getLatencySamples());
    }
    propagateOffsets();
}

void VstProcessChannel::propagateOffsets()
{
    if (!inputSplitter_)
        return;
    if (latencyIgnored_)
        clearOffsets();
    int32_t offset = startOffset_;
    VstOperator* first = inputSplitterPatcher_;
    if (frozen_ && freezePatcher_) {
        first = freezePatcher_;
    } else {
        inputSplitter_->setTimeOffset(offset);
        offset = addLatencies(offset, inputSplitter_->getLatencySamples());
    }
    for (VstOperator* link = first; link; link = static_cast<VstOpPatcher*>(link)->getNext()) {
        link->setTimeOffset(offset);
        // A freeze export bus files each block at the project sample it holds: the channel
        // starts startOffset ahead, and the links before the freeze point have delayed it by
        // their latency since, which the offset they hand on counts the other way.
        VstOperator* freezeOperator = link == freezePatcher_ && !frozen_ ? freezePatcher_->getOperator() : nullptr;
        if (freezeOperator && freezeOperator->isTypeOf("VstOpFreezeExporter"))
            freezeOperator->setTimeOffset(std::max(startOffset_ - (offset - startOffset_), 0));
        offset = addLatencies(offset, link->getLatencySamples());
    }
}

void VstProcessChannel::clearOffsets()
{
    if (!inputSplitter_)
        return;
    inputSplitter_->setTimeOffset(0);
    for (VstOperator* link = inputSplitterPatcher_; link; link = static_cast<VstOpPatcher*>(link)->getNext())
        link->setTimeOffset(0);
}

} // namespace vorn
