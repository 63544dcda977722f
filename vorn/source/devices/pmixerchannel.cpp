// PMixerChannel: the class record and the mixer index value.
#include "devices/pmixerchannel.h"

#include "base/classfactory.h"
#include "gui/values/unumericvalue.h"

#include <cstring>

namespace vorn {

// Keeps the channel's mixer index in a value object that the channel creates for itself and
// listens to. Each constructor registers the channel as a dependent of that value and the
// destructor takes it out again. Writing the index through the setter or directly into the value
// ends in followMixerIndex, so the enabled state follows the number either way.
MetaClass PMixerChannel::metaClass("PMixerChannel", nullptr, nullptr, &PChannel::metaClass);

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
    mixerIndex_->addDependent(static_cast<IDependent*>(this));
}

PMixerChannel::PMixerChannel(const PMixerChannel& other) : PChannel(other), mixerIndex_(makeMixerIndex())
{
    // Copied before this channel registers as a dependent: setMixerIndex updates the enabled state
    // itself, so no change message is needed here.
    setMixerIndex(other.getMixerIndex());
    mixerIndex_->addDependent(static_cast<IDependent*>(this));
}

PMixerChannel::~PMixerChannel()
{
    // Must run while mixerIndex_ still holds the value, so that the value keeps no pointer to a
    // destroyed channel.
    FObject::removeDependent(static_cast<IDependent*>(mixerIndex_.get()), static_cast<IDependent*>(this));
}

UValue* PMixerChannel::getControllerValue(const char* name) const
{
    return name && std::strcmp(name, "mixerIndex") == 0 ? mixerIndex_.get() : nullptr;
}

int32_t PMixerChannel::getMixerIndex() const { return mixerIndex_->getInt(); }

void PMixerChannel::setMixerIndex(int32_t index)
{
    mixerIndex_->setInt(index);
    followMixerIndex();
}

void PMixerChannel::followMixerIndex() { mixerIndex_->enable(mixerIndex_->getInt() > 0); }

void PMixerChannel::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == mixerIndex_.get() && message == kMsgChanged)
        followMixerIndex();
    PChannel::onChanged(changedObject, message);
}

} // namespace vorn
