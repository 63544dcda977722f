// PMixerChannel: the class record and the mixer index value.
#include "devices/pmixerchannel.h"

#include "base/classfactory.h"
#include "gui/values/unumericvalue.h"

#include <cstring>

namespace vorn {

MetaClass PMixerChannel::metaClass("PMixerChannel", nullptr, nullptr, &PDeviceNode::metaClass);

namespace {
IPtr<UIntValue> makeMixerIndex()
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100000));
    value->enable(false);
    return value;
}
} // namespace

PMixerChannel::PMixerChannel(const char* identifierName, const char* displayName)
    : PChannel(identifierName, displayName), mixerIndex_(makeMixerIndex())
{
    setNodeFlag(kAutomationOwner, true);
}

PMixerChannel::PMixerChannel(const PMixerChannel& other) : PChannel(other), mixerIndex_(makeMixerIndex())
{
    mixerIndex_->setInt(other.mixerIndex_->getInt());
}

PMixerChannel::~PMixerChannel() = default;

UValue* PMixerChannel::getControllerValue(const char* name) const
{
    return name && std::strcmp(name, "mixerIndex") == 0 ? mixerIndex_.get() : nullptr;
}

} // namespace vorn
