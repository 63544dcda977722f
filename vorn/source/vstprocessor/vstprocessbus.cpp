// VstProcessBus and VstProcessVelkorOutputs: units that schedule a bus operator of their own.
#include "vstprocessor/vstprocessbus.h"

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstmpbarrierprocess.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessroot.h"

#include "audio/speakers/aspeakerarrangement.h"

#include "base/classfactory.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createProcessBus()
{
    return new VstProcessBus();
}

FUnknown* createProcessVelkorOutputs()
{
    return new VstProcessVelkorOutputs(nullptr, true);
}

} // namespace

MetaClass VstProcessBus::metaClass("VstProcessBus", &createProcessBus, nullptr, &VstProcessUnit::metaClass);
MetaClass VstProcessVelkorOutputs::metaClass("VstProcessVelkorOutputs", &createProcessVelkorOutputs, nullptr,
                                             &VstProcessBus::metaClass);

VstProcessBus::VstProcessBus(const char* name)
{
    if (name)
        setName(name);
}

VstProcessBus::~VstProcessBus()
{
    setOperator(nullptr);
}

void VstProcessBus::setOperator(VstOperator* op)
{
    if (op == operator_)
        return;
    if (operator_) {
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
    return operator_ && operator_->isTypeOf("VstOpBus") ? static_cast<VstOpBus*>(operator_) : nullptr;
}

bool VstProcessBus::process()
{
    return operator_ ? operator_->process() : false;
}

int32_t VstProcessBus::getLatencySamples()
{
    return operator_ ? operator_->getLatencySamples() : 0;
}

void VstProcessBus::beginLatencyPass(VstLatencyPassContext& context, VstOpOutputPatcher* output)
{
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
    return source ? source->getOwnerUnit() : nullptr;
}

bool VstProcessBus::prepareSlotBuffers(ABufferPool* pool)
{
    return operator_ ? operator_->prepareBuffers(pool) : true;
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
    if (std::find(list.begin(), list.end(), this) != list.end())
        return;
    VstProcessRoot* root = getRoot();
    if (!root)
        return;
    if (!root->isMultiprocessing() || !needsExclusiveRun()) {
        VstProcessBus::collectProcessOrder(list, secondary);
        return;
    }
    for (int32_t i = 0; i < countSources(); ++i) {
        if (VstProcessUnit* source = getSource(i))
            source->collectProcessOrder(list, secondary);
    }
    if (!isEnabled())
        return;
    const int32_t threads = root->getThreadCount();
    VstMpBarrierProcess* barrier = root->createBarrier(threads);
    list.insert(list.end(), static_cast<size_t>(threads), barrier);
    list.push_back(this);
}

} // namespace vorn
