// VstEqGraphic: its dependencies on the equaliser's values, the change collected until idle and
// the summed response curve of the bands that are on.
#include "vstmixer/vsteqgraphic.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/values/uvalue.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vsteqvalues.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// The pointer goes through IVSTEQGraphic because both bases lead to FUnknown, so a direct
// conversion would be ambiguous.
FUnknown* createUnboundGraphic()
{
    return static_cast<IVSTEQGraphic*>(new VstEqGraphic());
}

// Outside components make an unbound graphic by the interface's identifier.
MetaClass gUnboundGraphic(nullptr, &createUnboundGraphic, IVSTEQGraphic::iid().data(), nullptr);

constexpr float kLowestHz = VSTFreqValue::kMinimumHz;
constexpr float kHighestHz = VSTFreqValue::kMaximumHz;

} // namespace

const FUID& IVSTEQGraphic::iid()
{
    // Made on first use, so that gUnboundGraphic can take its bytes during static initialization.
    static const FUID id = FUID::fromInts(0x569E89F9, 0xBB984BFF, 0xB4109E38, 0xEF8A50EC);
    return id;
}

VstEqGraphic::VstEqGraphic(VstCtrlEQ* device) : device_(device)
{
    if (!device_)
        return;
    auto* self = static_cast<IDependent*>(this);
    FObject::addDependent(static_cast<IDependent*>(device_), self);
    for (UValue* value : watchedValues())
        value->addDependent(self);
    // Without a controller there are no idle passes from it, so idleClient_ records whether the
    // destructor has a registration to undo.
    if (UController* controller = UController::instance()) {
        controller->addIdleClient(this);
        idleClient_ = true;
    }
}

VstEqGraphic::~VstEqGraphic()
{
    if (idleClient_)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
    detach();
    if (UpdateHandler* hub = UpdateHandler::instance(false))
        hub->cancelUpdates(static_cast<IDependent*>(this));
}

tresult VstEqGraphic::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && iid && IVSTEQGraphic::iid().equals(iid)) {
        // The caller receives a reference of its own and has to release it.
        addRef();
        *obj = static_cast<IVSTEQGraphic*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

std::vector<UValue*> VstEqGraphic::watchedValues() const
{
    // Needs a device. The tags of one kind run consecutively over the bands, so the kind's first
    // tag plus the band number finds the value.
    std::vector<UValue*> values;
    for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b)
        for (int32_t first : {VstCtrlEQ::kTagBandOn, VstCtrlEQ::kTagBandGain, VstCtrlEQ::kTagBandFrequency,
                              VstCtrlEQ::kTagBandQ, VstCtrlEQ::kTagBandType})
            values.push_back(device_->getValueByTag(first + b));
    values.push_back(device_->getBypassValue());
    return values;
}

void VstEqGraphic::detach()
{
    // A second call does nothing, so the destructor can call this after the device's end has
    // already done so.
    if (!device_)
        return;
    auto* self = static_cast<IDependent*>(this);
    for (UValue* value : watchedValues())
        FObject::removeDependent(static_cast<IDependent*>(value), self);
    FObject::removeDependent(static_cast<IDependent*>(device_), self);
    // Cleared last, because watchedValues reads the values through device_.
    device_ = nullptr;
}

void VstEqGraphic::onChanged(CmObject* changedObject, int32_t message)
{
    if (message == kMsgDestroyed && changedObject && changedObject == device_)
        detach();
    else if (message == kMsgChanged && changedObject != device_)
        dirty_ = true;
}

int64_t VstEqGraphic::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    if (dirty_) {
        // Cleared before the announcement, so that a change arriving while the dependents react is
        // kept for the next idle pass.
        dirty_ = false;
        changed(kMsgChanged);
    }
    return 1;
}

tresult VstEqGraphic::getCurvePointCount(int32_t* count)
{
    if (!count)
        return kResultFalse;
    *count = count_;
    return kResultOk;
}

tresult VstEqGraphic::getGainRange(float* minimum, float* maximum)
{
    if (!minimum || !maximum)
        return kResultFalse;
    *minimum = -24.0f;
    *maximum = 24.0f;
    return kResultOk;
}

tresult VstEqGraphic::getFrequencyRange(float* minimum, float* maximum)
{
    if (!minimum || !maximum)
        return kResultFalse;
    *minimum = kLowestHz;
    *maximum = kHighestHz;
    return kResultOk;
}

tresult VstEqGraphic::getQRange(float* minimum, float* maximum)
{
    if (!minimum || !maximum)
        return kResultFalse;
    *minimum = 0.33f;
    *maximum = 36.0f;
    return kResultOk;
}

tresult VstEqGraphic::getCurve(int32_t count, float* values)
{
    if (!values || !device_)
        return kResultFalse;
    // The response buffer is kept between requests and rebuilt when the point count changes.
    if (count != count_) {
        count_ = count > 0 ? count : 0;
        // The grid needs its two ends even for one point, which reads the lowest frequency.
        response_.assign(count_ > 0 ? size_t(std::max(count_, 2)) : 0, MEqComplex());
        if (count_ == 0)
            return kResultFalse;
    }
    // Gains are multiplied as linear factors, which adds their decibels, so the neutral start is
    // 1.
    std::fill(values, values + count, 1.0f);
    const TGTransport* transport = TGTransport::instance();
    const double rate = transport && transport->getSampleRate() > 0.0 ? transport->getSampleRate() : 44100.0;
    const int32_t points = static_cast<int32_t>(response_.size());
    for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b) {
        if (device_->getOnValue(b)->getInt() == 0)
            continue;
        // A band of its own each time: the filter recomputes only what its setters changed.
        MEqBandFilter filter(2, 2);
        filter.setSampleRate(rate);
        filter.setEnabled(true);
        // A band frequency above half the sample rate is lowered to it: at 32000 Hz, a band at
        // 20000 Hz is computed at 16000 Hz.
        const float hz = std::min(device_->getFrequencyValue(b)->getHz(), float(rate * 0.5));
        filter.setAll(device_->getTypeValue(b)->getTypeId(), hz, device_->getGainValue(b)->getDecibels(),
                      device_->getQValue(b)->getEngineForm());
        double smallest = 0.0;
        double largest = 0.0;
        // Computes response_.size() points, which is 2 for a count of 1; the loop below then reads
        // just the first. The smallest and largest results are not used here.
        filter.computeResponse(response_.data(), kLowestHz, kHighestHz, points, smallest, largest);
        for (int32_t i = 0; i < count; ++i)
            values[i] *= static_cast<float>(response_[size_t(i)].magnitude());
    }
    // Decibels are 20 * log10(gain), and 20 / 24 is 0.8333333, so the result is in units of 24 dB.
    // A gain of 2 (about 6.02 dB) gives about 0.251, and a flat curve gives 0.
    for (int32_t i = 0; i < count; ++i)
        values[i] = std::log10(values[i]) * 0.8333333f;
    return kResultOk;
}

} // namespace vorn
