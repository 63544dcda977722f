// VstCtrlInternalEffect: the operator's creation, pending parameter changes and output values.
#include "vstaudioplug/vstctrlinternaleffect.h"

#include "base/classfactory.h"
#include "collect/cmuid.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/utranslator.h"
#include "gui/app/uloadreport.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstprocessor/vstopeffect.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

FUnknown* createController()
{
    return static_cast<CmObject*>(new VstCtrlInternalEffect());
}

} // namespace

// Stored insert slots name their controller class, which a restore makes by that name.
MetaClass VstCtrlInternalEffect::metaClass("VstCtrlInternalEffect", &createController, nullptr, &CmObject::metaClass);

VstCtrlInternalEffect::VstCtrlInternalEffect(int32_t kind) : kind_(kind) {}

VstCtrlInternalEffect::~VstCtrlInternalEffect() = default;

VstOpEffect* VstCtrlInternalEffect::instantiate(VstAudioComponent* component, const char* name, const FUID& classId)
{
    name_ = name ? name : "";
    classId_ = classId;
    operator_ = new VstOpEffect();
    operator_->setAudioComponent(component);
    operator_->setController(this);
    operator_->setName(name);
    if (ringSize_ == 0) {
        makeParameterSlots(kMaxLearntParameters);
        slotOf_.reserve(kMaxLearntParameters);
        learnsIds_ = true;
    }
    return operator_;
}

bool VstCtrlInternalEffect::store(FAttributes& attributes) const
{
    if (classId_.isValid()) {
        auto id = IPtr<CmUID>::adopt(new CmUID(classId_.data()));
        attributes.storeObject("Plugin UID", *id);
    }
    attributes.setString8("Plugin Name", name_.c_str(), true);
    auto* state = new FMemoryStream();
    const bool written = writeComponentState(*state);
    if (refusedState_ && written && !isAsAfterRefusal(*state)) {
        // The plug-in changed: what it writes now, and at every later store, is newer than the
        // refused state, which is never stored again.
        refusedState_ = nullptr;
        stateAfterRefusal_.reset();
    }
    if (refusedState_ && (!written || isAsAfterRefusal(*state))) {
        // The plug-in refused the stored state and has not changed since, or writes none now:
        // that state is still the user's, not the plug-in's default.
        state->release();
        state = new FMemoryStream();
        state->writeRaw(refusedState_->getData(), refusedState_->getSize());
    } else if (!written) {
        state->release();
        return true;
    }
    attributes.setObject("audioComponent", state, true);
    return true;
}

bool VstCtrlInternalEffect::isAsAfterRefusal(const FMemoryStream& state) const
{
    return stateAfterRefusal_ && stateAfterRefusal_->size() == size_t(state.getSize()) &&
           std::equal(stateAfterRefusal_->begin(), stateAfterRefusal_->end(), state.getData());
}

bool VstCtrlInternalEffect::isStoredClass(const FAttributes& attributes) const
{
    const FAttributes* stored = attributes.getAttributes("Plugin UID");
    FUID id;
    return stored && CmUID::fromAttributeText(stored->getString8("GUID"), id) && id == classId_;
}

bool VstCtrlInternalEffect::restore(const FAttributes& attributes)
{
    if (!classId_.isValid() || !isStoredClass(attributes))
        return true;
    auto state = IPtr<CmObject>::adopt(attributes.getObject("audioComponent", "FMemoryStream"));
    // An empty stream holds no state.
    auto* stream = static_cast<FMemoryStream*>(state.get());
    refusedState_ = nullptr;
    stateAfterRefusal_.reset();
    if (stream && stream->getSize() > 0) {
        stream->rewind();
        if (!readComponentState(*stream))
            keepRefusedState(stream);
    }
    return true;
}

void VstCtrlInternalEffect::keepRefusedState(FMemoryStream* stream)
{
    refusedState_ = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    refusedState_->writeRaw(stream->getData(), stream->getSize());
    auto current = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    if (writeComponentState(*current))
        stateAfterRefusal_.emplace(current->getData(), current->getData() + current->getSize());
    String warning;
    warning.printf16(UTranslator::translateText(u"The plug-in \"%s\" did not accept its stored settings and starts with its own. They are saved again until the plug-in is changed."),
                     String(name_.c_str()).text16());
    ULoadReport::instance().addLine(warning);
}

bool VstCtrlInternalEffect::writeComponentState(FMemoryStream& stream) const
{
    VstAudioComponent* component = operator_ ? operator_->getAudioComponent() : nullptr;
    return component && component->getState(*stream.getIBStream());
}

bool VstCtrlInternalEffect::readComponentState(FMemoryStream& stream)
{
    VstAudioComponent* component = operator_ ? operator_->getAudioComponent() : nullptr;
    return component && component->setState(*stream.getIBStream());
}

bool VstCtrlInternalEffect::queryFlag(const char* name) const
{
    if (!name || std::strcmp(name, "isExternalEffect") != 0)
        return false;
    VstAudioComponent* component = operator_ ? operator_->getAudioComponent() : nullptr;
    return component && component->queryFlag(name);
}

void VstCtrlInternalEffect::restartWithChangedBusses()
{
    changed(kMsgBussesChanging);
    if (operator_) {
        const bool wasOn = operator_->isEnabled();
        if (wasOn)
            operator_->setEnabled(false);
        const bool instrument = kind_ == kKindInstrument || kind_ == kKindInstrumentTrack;
        operator_->renegotiateArrangements(instrument, !instrument);
        operator_->setSuppressArrangementChanges(true);
        if (wasOn)
            operator_->setEnabled(true);
    }
    changed(kMsgBussesChanged);
    if (operator_)
        operator_->setSuppressArrangementChanges(false);
}

bool VstCtrlInternalEffect::setParameterIds(const std::vector<Vst::ParamID>& ids)
{
    if (operator_ && operator_->isEnabled())
        return false;
    slotOf_.clear();
    for (const Vst::ParamID id : ids)
        slotOf_.emplace(id, static_cast<int32_t>(slotOf_.size()));
    makeParameterSlots(static_cast<int32_t>(slotOf_.size()));
    for (const auto& [id, slot] : slotOf_)
        edited_[slot].id = id;
    learnsIds_ = false;
    return true;
}

void VstCtrlInternalEffect::makeParameterSlots(int32_t count)
{
    edited_ = std::make_unique<EditedValue[]>(static_cast<size_t>(count));
    ringSize_ = count + 1;
    pending_ = std::make_unique<int32_t[]>(static_cast<size_t>(ringSize_));
    pendingRead_.store(0);
    pendingWrite_.store(0);
    // The read-only and automatable parameters are not told apart here: a call can report as
    // many changes as it can take.
    inputChanges_.setMaxQueues(count + 1);
    inputChanges_.clear();
    outputChanges_.setMaxQueues(count + 1);
    outputChanges_.clear();
    outputCount_.store(0);
    outputValues_ = std::make_unique<OutputValue[]>(static_cast<size_t>(count));
    outputCapacity_ = count;
}

bool VstCtrlInternalEffect::setParameter(Vst::ParamID id, Vst::ParamValue value)
{
    const auto found = slotOf_.find(id);
    int32_t slot = 0;
    if (found != slotOf_.end()) {
        slot = found->second;
    } else {
        slot = static_cast<int32_t>(slotOf_.size());
        if (!learnsIds_ || slot == ringSize_ - 1)
            return false;
        // Published to the real-time thread with the slot's first entry in the ring.
        edited_[slot].id = id;
        slotOf_.emplace(id, slot);
    }
    EditedValue& edited = edited_[slot];
    // Stored before the mark is looked at: a slot still in the ring is taken out after the
    // value is there, and one taken out before is put in again.
    edited.value.store(value);
    if (!edited.queued.exchange(true)) {
        const int32_t write = pendingWrite_.load(std::memory_order_relaxed);
        pending_[write] = slot;
        pendingWrite_.store((write + 1) % ringSize_, std::memory_order_release);
    }
    return true;
}

void VstCtrlInternalEffect::requestFlush()
{
    if (operator_)
        operator_->requestFlush();
}

Vst::IParameterChanges* VstCtrlInternalEffect::collectPendingChanges()
{
    inputChanges_.clear();
    int32_t read = pendingRead_.load(std::memory_order_relaxed);
    const int32_t write = pendingWrite_.load(std::memory_order_acquire);
    // Only what was in the ring at the start: a slot put in again meanwhile waits for the next
    // call, so no parameter gets two queues.
    while (read != write) {
        EditedValue& edited = edited_[pending_[read]];
        int32_t index = 0;
        // A parameter that finds no room waits in the ring for the next call.
        Vst::IParamValueQueue* queue = inputChanges_.addParameterData(edited.id, index);
        if (!queue)
            break;
        // Unmarked before the value is read: an edit after this puts the slot in again.
        edited.queued.store(false);
        queue->addPoint(0, edited.value.load(), index);
        read = (read + 1) % ringSize_;
    }
    pendingRead_.store(read, std::memory_order_release);
    return &inputChanges_;
}

void VstCtrlInternalEffect::dispatchOutputChanges()
{
    for (int32_t q = 0; q < outputChanges_.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = outputChanges_.getParameterData(q);
        int32_t sampleOffset = 0;
        Vst::ParamValue value = 0.0;
        if (!queue || queue->getPoint(queue->getPointCount() - 1, sampleOffset, value) != kResultOk)
            continue;
        const Vst::ParamID id = queue->getParameterId();
        if (!isParameter(id))
            continue;
        const int32_t count = outputCount_.load(std::memory_order_relaxed);
        bool found = false;
        for (int32_t i = 0; i < count; ++i) {
            OutputValue& known = outputValues_[i];
            if (known.id.load(std::memory_order_relaxed) == id) {
                known.value.store(value, std::memory_order_relaxed);
                found = true;
            }
        }
        // Room for every parameter was made with the slots: no allocation here. A new entry is
        // filled before the count lets a reader see it.
        if (!found && count < outputCapacity_) {
            outputValues_[count].id.store(id, std::memory_order_relaxed);
            outputValues_[count].value.store(value, std::memory_order_relaxed);
            outputCount_.store(count + 1, std::memory_order_release);
        }
    }
    outputChanges_.clear();
}

bool VstCtrlInternalEffect::isParameter(Vst::ParamID id) const
{
    if (learnsIds_)
        return true;
    for (int32_t slot = 0; slot + 1 < ringSize_; ++slot)
        if (edited_[slot].id == id)
            return true;
    return false;
}

bool VstCtrlInternalEffect::getOutputValue(Vst::ParamID id, Vst::ParamValue& value) const
{
    const int32_t count = outputCount_.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        const OutputValue& known = outputValues_[i];
        if (known.id.load(std::memory_order_relaxed) == id) {
            value = known.value.load(std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

} // namespace vorn
