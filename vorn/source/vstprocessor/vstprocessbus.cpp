// VstProcessBus, the recorder units and VstProcessVelkorOutputs: units that schedule a bus
// operator of their own.
#include "vstprocessor/vstprocessbus.h"

#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

// The factories pass no name. A bus made here also has no operator, so its process() answers false
// until setOperator gives it one.
FUnknown* createProcessBus()
{
    return new VstProcessBus();
}

FUnknown* createProcessRecorder()
{
    return new VstProcessRecorder(nullptr, kVstBusRecorder);
}

FUnknown* createProcessBusRecorder()
{
    return new VstProcessBusRecorder(nullptr);
}

FUnknown* createProcessVelkorOutputs()
{
    return new VstProcessVelkorOutputs(nullptr, true);
}

// The mixer channels that take their input from the bus or one of its child busses.
std::vector<VSTChannel*> channelsFedBy(VstOpBus* bus)
{
    // Rebuilt from the mixer on every call, so the result holds only until channels or their input
    // busses change. Without a mixer or a bus it is empty.
    std::vector<VSTChannel*> fed;
    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    // The loop has no channel count to go by; the first index for which the mixer answers null
    // ends it.
    for (int32_t i = 0; mixer && bus; ++i) {
        VSTChannel* channel = mixer->getChannelAt(i);
        if (!channel)
            break;
        VstOpBus* input = channel->getChannelBus();
        bool fromBus = input && input == bus;
        // Only the direct children of the bus are compared, so a channel fed by a child of a child
        // bus is not found.
        for (int32_t c = 0; input && !fromBus && c < bus->countChildBusses(); ++c)
            fromBus = bus->getChildBus(c) == input;
        if (fromBus)
            fed.push_back(channel);
    }
    return fed;
}

} // namespace

MetaClass VstProcessBus::metaClass("VstProcessBus", &createProcessBus, nullptr, &VstProcessUnit::metaClass);
MetaClass VstProcessRecorder::metaClass("VstProcessRecorder", &createProcessRecorder, nullptr, &VstProcessBus::metaClass);
MetaClass VstProcessBusRecorder::metaClass("VstProcessBusRecorder", &createProcessBusRecorder, nullptr,
                                           &VstProcessRecorder::metaClass);
MetaClass VstProcessVelkorOutputs::metaClass("VstProcessVelkorOutputs", &createProcessVelkorOutputs, nullptr,
                                             &VstProcessBus::metaClass);

VstProcessBus::VstProcessBus(const char* name)
{
    if (name)
        setName(name);
}

VstProcessBus::~VstProcessBus()
{
    // Takes the operator out of the child nodes and gives back the unit's reference.
    setOperator(nullptr);
}

void VstProcessBus::placeInOrder(std::vector<VstProcessUnit*>& list)
{
    partialSums_.placeInOrder(getBus(), list);
}

void VstProcessBus::setOperator(VstOperator* op)
{
    // Setting the operator already held must change nothing: going on would release it before
    // taking it again, which could destroy it if the unit held the last reference.
    if (op == operator_)
        return;
    if (operator_) {
        // Unlinked as a child before the release, since the release may destroy the operator.
        removeChild(operator_);
        operator_->release();
    }
    operator_ = op;
    if (operator_) {
        operator_->addRef();
        addChild(operator_);
    }
    prepareBuffers();
}

VstOpBus* VstProcessBus::getBus() const
{
    // The type is checked before the cast. An operator that is no bus gives null, and the source
    // and latency queries then answer 0.
    return operator_ && operator_->isTypeOf("VstOpBus") ? static_cast<VstOpBus*>(operator_) : nullptr;
}

// A block starts with the hand-over of suspendForChange, as a channel's does: while a change is
// requested the operator is left alone.
bool VstProcessBus::process()
{
    if (!operator_ || !beginBlock())
        return false;
    return operator_->process();
}

int32_t VstProcessBus::getLatencySamples()
{
    return operator_ ? operator_->getLatencySamples() : 0;
}

void VstProcessBus::beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output)
{
    // Unlike VstProcessChannel, which waits until every target has asked, the unit keeps no count
    // of requests and hands each call straight on to the bus.
    if (VstOpBus* bus = getBus())
        bus->compensateDelay(context);
}

void VstProcessBus::getUnitLatency(int32_t& value, VstOpOutputPatcher* output)
{
    VstOpBus* bus = getBus();
    value = bus ? bus->getInputLatency() : 0;
}

void VstProcessBus::endLatencyPass()
{
    if (VstOpBus* bus = getBus())
        bus->resetDelayCompensation();
}

int32_t VstProcessBus::countSources()
{
    VstOpBus* bus = getBus();
    return bus ? bus->countSources() : 0;
}

VstProcessUnit* VstProcessBus::getSource(int32_t index)
{
    VstOpBus* bus = getBus();
    VstOperator* source = bus ? bus->getSourceAt(index) : nullptr;
    // Null can also come back for an index inside the range, when the source has no owner unit, so
    // callers check each answer.
    return source ? source->getOwnerUnit() : nullptr;
}

bool VstProcessBus::prepareSlotBuffers(ABufferPool* pool)
{
    // Without an operator there is nothing to prepare, which counts as success.
    return operator_ ? operator_->prepareBuffers(pool) : true;
}

VstProcessRecorder::VstProcessRecorder(const char* name, int32_t busType) : VstProcessBus(name)
{
    // The reference that comes with new is given back once setOperator has taken the unit's own,
    // so the operator lives as long as the unit holds it.
    auto* recorder = new VstOpRecorder("recorder bus", busType);
    setOperator(recorder);
    recorder->release();
}

int32_t VstProcessRecorder::countTargets()
{
    return static_cast<int32_t>(channelsFedBy(getBus()).size());
}

VstProcessUnit* VstProcessRecorder::getTarget(int32_t index)
{
    // Each call walks the mixer again, so an index from countTargets fits only while the channels
    // stay as they were.
    const std::vector<VSTChannel*> fed = channelsFedBy(getBus());
    if (index < 0 || index >= static_cast<int32_t>(fed.size()))
        return nullptr;
    return fed[static_cast<size_t>(index)]->getProcessUnit();
}

VstProcessBusRecorder::VstProcessBusRecorder(const char* name) : VstProcessRecorder(name, kVstBusUnitRecorder)
{
    setEnabled(false);
    if (operator_)
        operator_->setEnabled(false);
}

int32_t VstProcessBusRecorder::startRecording()
{
    // fetch_add answers the count before the addition, so only the start that moves it from 0 to 1
    // switches. Three starts in a row answer 1, 2 and 3, and the first alone stops the root.
    const int32_t previous = recordingCount_.fetch_add(1);
    if (previous == 0)
        switchRecording(true);
    return previous + 1;
}

int32_t VstProcessBusRecorder::stopRecording()
{
    // A failed exchange reloads count, so the loop retries with the current value and never takes
    // it below zero. Afterwards count holds the value before the decrement: from 2 the call
    // answers 1 and switches nothing, from 1 it switches off and answers 0.
    int32_t count = recordingCount_.load();
    while (count > 0 && !recordingCount_.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0)
        return 0;
    if (count == 1)
        switchRecording(false);
    return count - 1;
}

bool VstProcessBusRecorder::isRecordingInto(VstOpBus* bus)
{
    VstProcessUnit* owner = bus ? bus->getOwnerUnit() : nullptr;
    return owner && owner->isTypeOf("VstProcessBusRecorder") &&
           static_cast<VstProcessBusRecorder*>(owner)->getRecordingCount() > 0;
}

void VstProcessBusRecorder::switchRecording(bool on)
{
    // The enabled flags and taps change together while the root is stopped, so no block sees only
    // half of the switch. Without a root they are changed directly.
    VstProcessRoot* root = getRoot();
    if (root)
        root->stopProcessing();
    setEnabled(on);
    if (operator_)
        operator_->setEnabled(on);
    // The record taps that feed the recorder are switched with it: left on, a tap would send
    // into a recorder the root skips; left off, the recorder records silence. Other sources
    // (a channel's direct output, a send) feed it whatever it does.
    std::vector<IPtr<VstProcessChannel>> taps;
    VstOpBus* bus = getBus();
    for (int32_t i = 0; bus && i < bus->countSources(); ++i) {
        VstOperator* source = bus->getSourceAt(i);
        VstProcessUnit* owner = source ? source->getOwnerUnit() : nullptr;
        // A channel can feed the recorder by several ways; only when the source is its record tap
        // patcher itself is it collected.
        if (owner && owner->isTypeOf("VstProcessChannel") &&
            static_cast<VstOperator*>(static_cast<VstProcessChannel*>(owner)->getRecordTapPatcher()) == source)
            taps.emplace_back(static_cast<VstProcessChannel*>(owner));
    }
    if (on) {
        // The held references keep these channels alive until the recording stops, even if their
        // taps are aimed elsewhere meanwhile.
        tapped_ = std::move(taps);
        for (const IPtr<VstProcessChannel>& channel : tapped_)
            channel->setRecordTapEnabled(true);
    } else {
        // The taps switched on at the start, whatever feeds the recorder now, and the taps
        // aimed at it while it recorded.
        taps.insert(taps.end(), tapped_.begin(), tapped_.end());
        // A channel may now stand in the list twice, once from each collection; the second pass
        // merely sets the same value again.
        tapped_.clear();
        // stopRecording has already lowered the count to 0, so a tap still aimed at this recorder
        // is switched off, while one since aimed at another recorder with a recording stays on.
        for (const IPtr<VstProcessChannel>& channel : taps)
            channel->setRecordTapEnabled(isRecordingInto(channel->getRecordTapPatcher()->getDestination()));
    }
    if (root)
        root->resumeProcessing();
}

VstProcessVelkorOutputs::VstProcessVelkorOutputs(const char* name, bool forwardChildBusses) : VstProcessBus(name)
{
    auto* bus = new VstOpVelkorOutputBus(name ? name : "", forwardChildBusses);
    setOperator(bus);
    bus->release();
}

bool VstProcessVelkorOutputs::needsExclusiveRun() const
{
    if (!operator_ || !operator_->isTypeOf("VstOpVelkorOutputBus"))
        return false;
    // Looks at connection 0 of each speaker's pin on output 0. If the left pin's port has two
    // connections, the answer is true at once; without an arrangement it is false.
    auto* bus = static_cast<VstOpVelkorOutputBus*>(operator_);
    ASpeakerArrangement* arrangement = bus->getOutputArrangement(0);
    for (int32_t i = 0; arrangement && i < arrangement->countSpeakers(); ++i) {
        VstVelkorBusPin* pin = bus->findPinBySpeaker(arrangement->getSpeakerType(i));
        PPort* port = pin ? pin->getConnection(0) : nullptr;
        if (port && port->countConnections() > 1)
            return true;
    }
    return false;
}

void VstProcessVelkorOutputs::collectProcessOrder(std::vector<VstProcessUnit*>& list,
                                                  std::vector<VstProcessUnit*>& secondary)
{
    // The walk can reach this unit through several paths, but it may stand in the order only once.
    if (std::find(list.begin(), list.end(), this) != list.end())
        return;
    VstProcessRoot* root = getRoot();
    if (!root)
        return;
    if (!root->isMultiprocessing() || !needsExclusiveRun()) {
        VstProcessBus::collectProcessOrder(list, secondary);
        return;
    }
    // Sources are collected before the enabled check, so a disabled output unit still gets the
    // units that feed it into the order.
    for (int32_t i = 0; i < countSources(); ++i) {
        if (VstProcessUnit* source = getSource(i))
            source->collectProcessOrder(list, secondary);
    }
    if (!isEnabled())
        return;
    const int32_t threads = root->getThreadCount();
    VstMpBarrierProcess* barrier = root->createBarrier(threads);
    // The same barrier is entered once per thread: with 4 threads the list gains four entries for
    // it and then this unit, so that every thread has left the earlier units before the shared
    // ports are written.
    list.insert(list.end(), static_cast<size_t>(threads), barrier);
    list.push_back(this);
}

} // namespace vorn
