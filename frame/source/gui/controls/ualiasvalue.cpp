// The alias value and the value selector.
#include "gui/controls/ualiasvalue.h"

#include "base/classfactory.h"
#include "gui/values/unumericvalue.h"

namespace vorn {

namespace {

FUnknown* createAliasValue() { return static_cast<CmObject*>(new UAliasValue()); }

} // namespace

MetaClass UAliasValue::metaClass("UAliasValue", createAliasValue, nullptr, &UValueProxy::metaClass);
// Registered without a create function, unlike the alias value.
MetaClass UValueSelector::metaClass("UValueSelector", nullptr, nullptr, &UValueProxy::metaClass);

UAliasValue::UAliasValue(UValue* target) : UValueProxy(nullptr)
{
    // Set through replaceTarget(), not setTarget(), so construction reports no change.
    replaceTarget(target);
}

UAliasValue::UAliasValue(const UAliasValue& other) : UValueProxy(nullptr)
{
    // The copy shares the other's target instead of duplicating it. The qualified calls address
    // the alias's own controller and tag.
    UValue::setController(other.getControllerObject(), const_cast<UAliasValue&>(other).UValue::getTag(), false);
    replaceTarget(other.getTarget());
}

UAliasValue::~UAliasValue()
{
    if (getTarget())
        setTarget(nullptr);
}

void UAliasValue::setTarget(UValue* target)
{
    if (target == getTarget() || wouldCycle(target))
        return;
    replaceTarget(target);
    // Reported after the exchange, so dependents that read back already get the new target.
    UValue::changed(kMsgChanged);
}

void UAliasValue::setControllerForBoth(CmObject* controller, int32_t tag)
{
    // Only the target is given the controller; without one the call does nothing.
    if (getTarget())
        getTarget()->setController(controller, tag, false);
}

void UAliasValue::onChanged(CmObject* changedObject, int32_t message)
{
    if (!getTarget() || changedObject != static_cast<CmObject*>(getTarget()))
        return;
    if (message == kMsgDestroyed) {
        // Forgotten before the report, so no dependent reaches the dying target through the alias.
        forgetDyingTarget();
        UValue::changed(kMsgChanged);
        return;
    }
    FObject::changed(message);
}

UValueSelector::UValueSelector() : index_(new UIntValue(0, 1))
{
    index_->addDependent(static_cast<IDependent*>(this));
}

UValueSelector::~UValueSelector()
{
    // Unsubscribed first, so the index can no longer call back. The target is dropped before the
    // list that owns it is released.
    FObject::removeDependent(static_cast<IDependent*>(index_), this);
    index_->release();
    setTarget(nullptr);
    for (UValue* value : values_)
        value->release();
}

void UValueSelector::addValue(UValue* value)
{
    if (!value)
        return;
    // Takes over the caller's reference; the destructor releases it. Three values give the index
    // range 0 to 2.
    values_.push_back(value);
    index_->setMax(int32_t(values_.size()) - 1);
}

void UValueSelector::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == static_cast<CmObject*>(index_)) {
        if (message == kMsgChanged) {
            const int32_t at = index_->getInt();
            // An index without a value, such as 0 while the list is empty, selects no target.
            setTarget(at >= 0 && size_t(at) < values_.size() ? values_[size_t(at)] : nullptr);
        }
        return;
    }
    UValueProxy::onChanged(changedObject, message);
}

} // namespace vorn
