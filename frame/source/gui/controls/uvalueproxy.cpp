// UValueProxy: target exchange, forwarded value operations and the relayed change reports.
#include "gui/controls/uvalueproxy.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"

namespace vorn {

namespace {

// The cast names the base through which the object becomes an FUnknown; the creator below goes
// through IValue2 instead.
FUnknown* createValueProxy() { return static_cast<CmObject*>(new UValueProxy()); }

// Components make proxies by class id and get their value interface.
FUnknown* createProxyInterface() { return static_cast<IValue2*>(new UValueProxy()); }

const FUID& proxyClassId()
{
    // A function-local static is built on first use, so the id is ready when the static creator
    // below asks for it during start-up, and its bytes stay valid afterwards.
    static const FUID id = FUID::fromInts(0xE0D57FEA, 0x26C34C06, 0xAAD697C8, 0xD61F8B57);
    return id;
}

const MetaClass proxyInterfaceCreator(nullptr, &createProxyInterface, proxyClassId().data(), nullptr);

// The UValue behind any of its interfaces, with one reference; null for another object.
IPtr<UValue> valueBehind(FUnknown* unknown)
{
    void* object = nullptr;
    if (!unknown || unknown->queryInterface(FObject::iid().data(), &object) != kResultOk || !object)
        return {};
    // The untyped pointer is read as IDependent first and only then cast down to FObject, because
    // a direct cast from void* would not adjust the address between the two bases.
    auto* base = static_cast<FObject*>(static_cast<IDependent*>(object));
    // Adopting takes over the reference that queryInterface gave, so it is dropped on both
    // returns; the result below takes one of its own.
    IPtr<FObject> held = IPtr<FObject>::adopt(base);
    if (!base->isTypeOf("UValue", true))
        return {};
    return IPtr<UValue>(static_cast<UValue*>(base));
}

IValue2* retainedInterface(UValue* value) { return value ? value->retainParameter() : nullptr; }

} // namespace

MetaClass UValueProxy::metaClass("UValueProxy", createValueProxy, nullptr, &UValue::metaClass);

const FUID& IValueProxy::iid()
{
    static const FUID id = FUID::fromInts(0x24D943E2, 0x14504302, 0x9D43C313, 0x0C41CC2A);
    return id;
}

// The proxy's own face comes first, then the interfaces of UValue, then those of the target. An
// interface found only at the target is answered by the target, so calls through it do not pass
// through the proxy.
tresult UValueProxy::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IValueProxy::iid().equals(iid)) {
        // The face is a member of the proxy, so the reference is counted on the proxy that
        // contains it.
        addRef();
        *obj = static_cast<IValueProxy*>(&face_);
        return kResultOk;
    }
    const tresult own = UValue::queryInterface(iid, obj);
    if (own == kResultOk || !target_)
        return own;
    return target_->queryInterface(iid, obj);
}

tresult UValueProxy::ProxyFace::setTarget(FUnknown* value)
{
    // Null, or an object that is not a UValue, gives an empty pointer and so clears the target;
    // the answer is kResultOk in every case. The local reference keeps the value alive until the
    // proxy has taken its own.
    IPtr<UValue> target = valueBehind(value);
    proxy_.setTarget(target.get());
    return kResultOk;
}

IValue2* UValueProxy::ProxyFace::getTarget() { return retainedInterface(proxy_.getTarget()); }

IValue2* UValueProxy::ProxyFace::getFinalTarget() { return retainedInterface(proxy_.getFinalTarget()); }

UValueProxy::UValueProxy(UValue* target)
{
    // The tag is set before the target, whose own tag then replaces it; without a target it stays
    // -1.
    UValue::setTag(-1);
    setTarget(target);
}

UValueProxy::UValueProxy(const UValueProxy& other) : UValue(other) { setTarget(other.target_); }

// Clearing the target removes the proxy from its dependents and gives back the reference, so the
// target cannot report to a destroyed proxy.
UValueProxy::~UValueProxy() { setTarget(nullptr); }

// Copies the target's controller and tag to the proxy and answers whether either differed, so
// callers can skip a needless report. Needs a target.
bool UValueProxy::takeBinding()
{
    CmObject* controller = target_->getControllerObject();
    const int32_t tag = target_->UValue::getTag();
    if (controller == getControllerObject() && tag == UValue::getTag())
        return false;
    UValue::setController(controller, tag, false);
    return true;
}

// Follows the chain of proxies from the candidate until it meets this proxy, a plain value or an
// empty proxy. If A stands for B, giving B the target A is found at the second step; a proxy given
// itself, at the first.
bool UValueProxy::wouldCycle(UValue* target) const
{
    for (UValue* value = target; value; ) {
        if (value == this)
            return true;
        value = value->isTypeOf("UValueProxy", true) ? static_cast<UValueProxy*>(value)->getTarget() : nullptr;
    }
    return false;
}

void UValueProxy::setTarget(UValue* target)
{
    // A proxy that came to stand for itself would forward every request round the ring forever.
    if (wouldCycle(target))
        return;
    // Setting the same target again keeps the reference and the registration, and reports only
    // when the controller or tag had changed.
    if (target && target == target_) {
        if (takeBinding())
            reportTargetChange();
        return;
    }
    // The old target's controller goes with it, while the tag stays until a new target brings its
    // own.
    if (target_)
        UValue::setController(nullptr, UValue::getTag(), false);
    replaceTarget(target);
    if (target_)
        takeBinding();
    reportTargetChange();
}

void UValueProxy::reportTargetChange()
{
    UController* controller = UController::instance();
    if (!controller || controller->isMainThread())
        FObject::changed(kMsgChanged);
    else
        UValue::changed(kMsgChanged);
}

// The old target is released before the new one is retained, so the caller must keep the new one
// alive and must not pass the current one; setTarget handles that case earlier.
void UValueProxy::replaceTarget(UValue* target)
{
    UValue* previous = target_;
    // Cleared first, so that a message arriving during the removal or release finds no target and
    // is ignored by onChanged.
    target_ = nullptr;
    if (previous) {
        FObject::removeDependent(static_cast<IDependent*>(previous), this);
        previous->release();
    }
    if (target) {
        target->addRef();
        target_ = target;
        target_->addDependent(static_cast<IDependent*>(this));
    }
}

void UValueProxy::forgetDyingTarget()
{
    // Only the registration is undone; a release would count down an object that is already being
    // destroyed.
    FObject::removeDependent(static_cast<IDependent*>(target_), this);
    target_ = nullptr;
}

// Both must get the same binding: were only the proxy's set, the target's next change would make
// takeBinding overwrite it.
void UValueProxy::setControllerForBoth(CmObject* controller, int32_t tag)
{
    UValue::setController(controller, tag, false);
    if (target_)
        target_->setController(controller, tag, false);
    FObject::changed(kMsgChanged);
}

// Answers the last proxy of the chain when that one is empty, and null only when this proxy has no
// target itself.
UValue* UValueProxy::getFinalTarget() const
{
    UValue* value = target_;
    while (value && value->isTypeOf("UValueProxy", true)) {
        UValue* next = static_cast<UValueProxy*>(value)->getTarget();
        if (!next)
            break;
        value = next;
    }
    return value;
}

void UValueProxy::onChanged(CmObject* changedObject, int32_t message)
{
    if (!target_ || changedObject != static_cast<CmObject*>(target_))
        return;
    if (message == kMsgDestroyed) {
        // The target is going: it is neither released nor told anything more.
        forgetDyingTarget();
        UValue::setController(nullptr, UValue::getTag(), false);
        // Reported as a plain change, since relaying kMsgDestroyed would tell the proxy's
        // dependents that the proxy itself is going.
        FObject::changed(kMsgChanged);
        return;
    }
    // The binding is refreshed before the message is passed on, so listeners already see the
    // target's present controller and tag.
    takeBinding();
    FObject::changed(message);
}

// Without a target the getters fall back on the proxy's own UValue state, but the setters below
// drop what they are given.
int32_t UValueProxy::getInt() { return target_ ? target_->getInt() : UValue::getInt(); }
int32_t UValueProxy::getMin() { return target_ ? target_->getMin() : UValue::getMin(); }
int32_t UValueProxy::getMax() { return target_ ? target_->getMax() : UValue::getMax(); }

void UValueProxy::setInt(int32_t value)
{
    if (target_)
        target_->setInt(value);
}

void UValueProxy::setMin(int32_t value)
{
    if (target_)
        target_->setMin(value);
}

void UValueProxy::setMax(int32_t value)
{
    if (target_)
        target_->setMax(value);
}

// Without a target every input gives 0, not the input itself.
int32_t UValueProxy::constrain(int32_t value) { return target_ ? target_->constrain(value) : 0; }
float UValueProxy::getFloat() { return target_ ? target_->getFloat() : UValue::getFloat(); }
float UValueProxy::getMinFloat() { return target_ ? target_->getMinFloat() : UValue::getMinFloat(); }
float UValueProxy::getMaxFloat() { return target_ ? target_->getMaxFloat() : UValue::getMaxFloat(); }

void UValueProxy::setFloat(float value, bool asEdit)
{
    if (!target_)
        return;
    target_->setFloat(value, asEdit);
    if (asEdit)
        tellEditOfUncontrolledTarget();
}

float UValueProxy::getNormalized() { return target_ ? target_->getNormalized() : 0.0f; }

void UValueProxy::setNormalized(float x)
{
    if (target_)
        target_->setNormalized(x);
}

void UValueProxy::setNormalized(float x, bool asEdit)
{
    if (!target_)
        return;
    target_->setNormalized(x, asEdit);
    if (asEdit)
        tellEditOfUncontrolledTarget();
}

void UValueProxy::setInt(int32_t value, bool asEdit)
{
    if (!target_)
        return;
    target_->setInt(value, asEdit);
    if (asEdit)
        tellEditOfUncontrolledTarget();
}

void UValueProxy::editInt(int32_t value)
{
    if (!target_)
        return;
    target_->editInt(value);
    tellEditOfUncontrolledTarget();
}

// The proxy reports the edit only when it has a controller and the target has none; a target with
// a controller is left to report for itself. The target is tested again because handlers run by
// the edit may have cleared it.
void UValueProxy::tellEditOfUncontrolledTarget()
{
    if (target_ && !target_->getControllerObject() && getControllerObject())
        UValue::edited();
}

void UValueProxy::increment()
{
    if (target_)
        target_->increment();
}

void UValueProxy::decrement()
{
    if (target_)
        target_->decrement();
}

// Without a target the answer is false and value is left untouched.
bool UValueProxy::getDefault(int32_t& value) { return target_ && target_->getDefault(value); }

bool UValueProxy::isEnabled() { return target_ ? target_->isEnabled() : true; }

void UValueProxy::toString(String& out)
{
    if (target_)
        target_->toString(out);
    else
        out = String();
}

void UValueProxy::setString(const char16_t* text, bool tellController)
{
    if (target_)
        target_->setString(text, tellController);
}

void UValueProxy::setTag(int32_t tag)
{
    // The proxy's tag is kept equal to the target's, or the next takeBinding would bring the old
    // one back.
    UValue::setTag(tag);
    if (target_)
        target_->setTag(tag);
}

void UValueProxy::setNotify(bool notify)
{
    // The proxy keeps the flag even without a target, but setTarget does not hand it to a target
    // set later; the same holds for setImmediate.
    UValue::setNotify(notify);
    if (target_)
        target_->setNotify(notify);
}

void UValueProxy::setImmediate(bool immediate)
{
    UValue::setImmediate(immediate);
    if (target_)
        target_->setImmediate(immediate);
}

} // namespace vorn
