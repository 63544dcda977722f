// PDefaultOutputController: its proxies of the first output-bus channel's values and their
// re-pointing when the mixer's output busses change.
#include "vstmixer/pdefaultoutputcontroller.h"

#include "base/classfactory.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"

namespace vorn {

MetaClass PDefaultOutputController::metaClass("PDefaultOutputController", nullptr, nullptr, &FController::metaClass);

namespace {

// The channel's value of that name; null when it has none.
UValue* channelValue(VSTChannel* channel, const char* name)
{
    return channel ? channel->getValueByName(name) : nullptr;
}

} // namespace

PDefaultOutputController::PDefaultOutputController(VSTMixerDevice* mixer) : mixer_(mixer), values_(new UValueContainer())
{
    if (mixer_)
        FObject::addDependent(static_cast<PMixerDevice*>(mixer_), this);
}

PDefaultOutputController::PDefaultOutputController(const PDefaultOutputController& other)
    : FController(other), mixer_(other.mixer_), values_(static_cast<UValueContainer*>(other.values_->clone()))
{
    if (mixer_)
        FObject::addDependent(static_cast<PMixerDevice*>(mixer_), this);
}

PDefaultOutputController::~PDefaultOutputController()
{
    leaveMixer();
    values_->release();
}

void PDefaultOutputController::leaveMixer()
{
    if (mixer_)
        FObject::removeDependent(static_cast<PMixerDevice*>(mixer_), this);
    mixer_ = nullptr;
}

VSTChannel* PDefaultOutputController::firstOutputChannel() const
{
    return mixer_ ? static_cast<VSTChannel*>(mixer_->getChannelOfKind(kChannelOutput, 0)) : nullptr;
}

UValue* PDefaultOutputController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (UValue* held = values_->getValueByName(name))
        return held;
    UValue* target = channelValue(firstOutputChannel(), name);
    return target ? values_->addUntaggedValue(new UValueProxy(target), name) : nullptr;
}

int32_t PDefaultOutputController::countValues() const
{
    return values_->countValues();
}

void PDefaultOutputController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!mixer_ || changedObject != static_cast<CmObject*>(static_cast<PMixerDevice*>(mixer_)))
        return;
    if (message == kMsgDestroyed || message == 3) {
        leaveMixer();
        return;
    }
    if (message == VSTMixerDevice::kMsgKindChanged + kChannelOutput || message == VSTMixerDevice::kMsgDefaultOutputChanged)
        retarget();
}

void PDefaultOutputController::retarget()
{
    VSTChannel* channel = firstOutputChannel();
    for (int32_t i = 0; i < values_->countValues(); ++i) {
        UValue* value = values_->valueAt(i);
        if (!value || !value->isTypeOf("UValueProxy"))
            continue;
        auto* proxy = static_cast<UValueProxy*>(value);
        // A proxy left without a new target keeps its last one, but takes that value's binding
        // again: the channel the proxy was bound to may be gone.
        UValue* target = channelValue(channel, values_->getNameAt(i));
        proxy->setTarget(target ? target : proxy->getTarget());
    }
}

} // namespace vorn
