// The value base, its parameter interface and the plug-in target adapter.
#include "gui/values/uvalue.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/stringobject.h"
#include "base/updatehandler.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslatedstring.h"
#include "gui/ueventhookservice.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace vorn {

namespace {

// Implements the base value, an on/off state kept in a flag word, and the adapter that links a
// value to a plug-in target. Two kinds of report leave a value: changed goes to dependents,
// usually deferred through the update handler, while edited goes at once to the edit listener, the
// activity broadcaster and the controller. The setters announce changes, and the edit variants
// call the setter first and then edited, so observers see the new state. Much of the base is
// written on virtual getInt, setInt, getMin and getMax, so derived values with other storage reuse
// it. UPlugTarget sits in the controller's place and forwards edits and gestures to the interfaces
// its target offers.
const UTranslatedString kTextOn("On");
const UTranslatedString kTextOff("Off");

// One listener serves all values and is held as a plain pointer without a reference. Whoever sets
// it must clear it before the listener is destroyed.
UValueEditListener* gEditListener = nullptr;

FUnknown* createUValue() { return static_cast<CmObject*>(new UValue); }
FUnknown* createUPlugTarget() { return new UPlugTarget; }

} // namespace

// Each interface id is a function-local static, built on first use, so it is ready even when asked
// for during static initialisation. The numbers are the identity of the interface: changing one
// makes queryInterface fail for code built with the old number.
const FUID& IParameter::iid()
{
    static const FUID id = FUID::fromInts(0x655C7FDD, 0x83CA4A61, 0x859010CA, 0xEB65C1F2);
    return id;
}

const FUID& IValue::iid()
{
    static const FUID id = FUID::fromInts(0xAFD861D6, 0xCF194476, 0x9BADA79E, 0x7A0DD34E);
    return id;
}

const FUID& IValue2::iid()
{
    static const FUID id = FUID::fromInts(0xC85048C1, 0x32BE4ECF, 0xB0BEA138, 0xFFEE6AA2);
    return id;
}

const FUID& IStringRepresentation::iid()
{
    static const FUID id = FUID::fromInts(0xFB9E0B7A, 0x8DEF4668, 0xB02DB4D9, 0xA385BFE7);
    return id;
}

const FUID& IStringRepresentationTarget::iid()
{
    static const FUID id = FUID::fromInts(0x64BD6E01, 0x317D4941, 0x9D94A2F5, 0xB725B15C);
    return id;
}

const FUID& IValueEditTarget::iid()
{
    static const FUID id = FUID::fromInts(0x5BEBEEDE, 0xFD9B43FC, 0x89111626, 0x831002C3);
    return id;
}

const FUID& IValueChangeTarget::iid()
{
    static const FUID id = FUID::fromInts(0x27CC7462, 0xEEA44CD2, 0xAB715861, 0xFC2B2F3A);
    return id;
}

const FUID& IFloatValue::iid()
{
    static const FUID id = FUID::fromInts(0x747EB628, 0x1A15499F, 0xAB4E3D68, 0x5389A8E1);
    return id;
}

const FUID& IValueTransform::iid()
{
    static const FUID id = FUID::fromInts(0x0D0B5200, 0x93E945F7, 0xABD978E7, 0x8CA09439);
    return id;
}

const FUID& IValueTransformTarget::iid()
{
    static const FUID id = FUID::fromInts(0x04067145, 0xC57E4B7F, 0x84F428D9, 0x187B56B2);
    return id;
}

const FUID& IStringList::iid()
{
    static const FUID id = FUID::fromInts(0x7F16B71D, 0xEF5F49CA, 0xA5C5D1A7, 0x9B14780F);
    return id;
}

MetaClass UValue::metaClass("UValue", &createUValue, nullptr, &CmObject::metaClass);

UValue::UValue() = default;

UValue::UValue(uint32_t flags) : flags_(flags) {}

UValue::UValue(const UValue& other)
    : CmObject(), IValue2(), IStringRepresentationTarget(), flags_(other.flags_), tag_(other.tag_),
      controller_(other.controller_), representation_(other.representation_)
{
    // The flags were copied, including kControllerOwned, so the copy needs its own reference to
    // match the release in its destructor. A controller that is not owned is shared without one.
    if (controller_ && hasFlag(kControllerOwned))
        controller_->addRef();
    if (representation_)
        representation_->addRef();
}

UValue::~UValue()
{
    if (representation_)
        representation_->release();
    if (controller_ && hasFlag(kControllerOwned))
        controller_->release();
    // Cleared before the dependents are told, so nothing they call on this value can reach a
    // controller that may be gone.
    controller_ = nullptr;
    if (UpdateHandler* hub = UpdateHandler::instance(false)) {
        IDependent* self = static_cast<IDependent*>(this);
        // Sent at once, because a deferred message would arrive after the object is gone. What is
        // still queued for this value is then cancelled.
        hub->triggerUpdates(self, kMsgDestroyed);
        hub->cancelUpdates(self);
    }
}

tresult UValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IValue2::iid().equals(iid) || IValue::iid().equals(iid) || IParameter::iid().equals(iid)) {
        // The caller receives its own reference and must release it. One IValue2 pointer answers
        // all three ids.
        addRef();
        *obj = static_cast<IValue2*>(this);
        return kResultOk;
    }
    if (answerInterface<IStringRepresentationTarget>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void UValue::changed(int32_t message)
{
    // A change made while messages are held back is not remembered, so nothing is announced for it
    // later.
    if (hasFlag(kSilentUntilDependent | kNotifySuspended))
        return;
    UpdateHandler* hub = UpdateHandler::instance(true);
    // Without an update handler the message cannot be deferred, so it is delivered directly, as
    // with kImmediate.
    if (hasFlag(kImmediate) || !hub) {
        CmObject::changed(message);
        return;
    }
    hub->deferUpdates(static_cast<IDependent*>(this), message);
}

bool UValue::readBinary(CmStreamContext& archive)
{
    int32_t value = 0;
    if (!archive.getStreamer().readInt32(value))
        return false;
    // Reading goes through setInt, so it announces a change when there is one but never reports an
    // edit.
    setInt(value);
    return true;
}

bool UValue::writeBinary(CmStreamContext& archive) const
{
    // The getters are not const: the value is only read here.
    UValue& self = const_cast<UValue&>(*this);
    archive.getStreamer().writeInt32(self.getInt());
    return archive.getResult() == 0;
}

bool UValue::store(FAttributes& attributes) const
{
    UValue& self = const_cast<UValue&>(*this);
    // The getters are virtual, so a derived value with its own number and range is stored
    // correctly without overriding this method.
    attributes.setInt("Value", self.getInt());
    attributes.setInt("Min", self.getMin());
    attributes.setInt("Max", self.getMax());
    return true;
}

bool UValue::restore(const FAttributes& attributes)
{
    int32_t number = 0;
    // The range is restored before the value. In a class whose setInt limits the number, a stored
    // 50 of 0 to 100 would otherwise be cut to the old range. Attributes that are missing leave
    // their part unchanged.
    if (attributes.getInt32("Min", number))
        setMin(number);
    if (attributes.getInt32("Max", number))
        setMax(number);
    if (attributes.getInt32("Value", number))
        setInt(number);
    return true;
}

void UValue::setController(CmObject* controller, int32_t tag, bool owned)
{
    // The owned controller set again stays held: releasing it first would free it. A reference
    // handed over for it is one too many.
    if (controller && controller == controller_ && hasFlag(kControllerOwned)) {
        if (owned)
            controller->release();
        tag_ = tag;
        return;
    }
    // The old reference is given up while the flag still describes the old controller; the flag is
    // rewritten for the new one below.
    if (controller_ && hasFlag(kControllerOwned))
        controller_->release();
    controller_ = controller;
    tag_ = tag;
    // An owned controller comes with a reference that this value now has to release. Otherwise
    // only the pointer is kept, and the caller must keep the controller alive or take it off
    // first.
    if (owned && controller)
        flags_ |= kControllerOwned;
    else
        flags_ &= ~uint32_t(kControllerOwned);
}

void UValue::setTag(int32_t tag) { tag_ = tag; }

void UValue::setInt(int32_t value)
{
    // Comparing the flag word before and after shows whether the state really flipped. Any number
    // other than 0 counts as on, so setting 5 and then 1 announces at most once.
    const uint32_t before = flags_;
    setFlagBits(kStateOn, value != 0);
    if (flags_ != before)
        changed(kMsgChanged);
}

int32_t UValue::getInt() { return hasFlag(kStateOn) ? 1 : 0; }

int32_t UValue::getMin() { return 0; }

void UValue::setMin(int32_t) {}

int32_t UValue::getMax() { return 1; }

void UValue::setMax(int32_t) {}

int32_t UValue::constrain(int32_t value)
{
    // The bounds are held in 64 bits because the span of a full int32 range does not fit in 32.
    const int64_t minimum = getMin();
    const int64_t maximum = getMax();
    if (isWrapping() && minimum < maximum) {
        if (value >= minimum && value <= maximum)
            return value;
        const int64_t span = maximum - minimum + 1;
        // With a range of 0 to 9 the span is 10: 12 gives offset 2. For -1 the remainder is -1,
        // since % keeps the sign, and adding the span gives 9.
        int64_t offset = (int64_t(value) - minimum) % span;
        if (offset < 0)
            offset += span;
        return int32_t(minimum + offset);
    }
    int64_t result = value;
    if (result < minimum)
        result = minimum;
    // The maximum is applied last, so it wins if the range is ever reversed.
    if (result > maximum)
        result = maximum;
    return int32_t(result);
}

void UValue::setNormalized(float x)
{
    const double minimum = getMin();
    const double maximum = getMax();
    // The distance from the minimum is truncated before the minimum is added. For -10 to 10 and x
    // = 0.74, 14.8 becomes 14 and the result is 4. With the base range of 0 to 1, only an x of 1
    // or more switches on.
    setInt(truncateToInt32(std::trunc((maximum - minimum) * double(x)) + minimum));
}

void UValue::setNotify(bool notify) { setFlagBits(kNotifySuspended, !notify); }

void UValue::setImmediate(bool immediate) { setFlagBits(kImmediate, immediate); }

void UValue::decrement()
{
    const int32_t value = getInt();
    // At the minimum nothing happens, not even an edit report.
    if (value != getMin())
        editInt(value - 1);
}

void UValue::increment()
{
    const int32_t value = getInt();
    if (value != getMax())
        editInt(value + 1);
}

void UValue::copyFrom(UValue& other) { editInt(other.getInt()); }

// The base has no default. A derived value overrides this and setDefault; until then
// resetToDefault and getDefaultFloat return false.
bool UValue::getDefault(int32_t&) { return false; }

bool UValue::setDefault(int32_t) { return false; }

void UValue::tellObservers()
{
    // The hidden flag silences the listener only; the broadcaster below is told regardless.
    if (gEditListener && !hasFlag(kHiddenFromListener))
        gEditListener->valueEdited(this);
    if (IActivityBroadcaster* activity = UEventHookService::broadcaster)
        activity->parameterEdited(static_cast<IValue2*>(this));
}

void UValue::edited()
{
    tellObservers();
    // The controller is called last and directly, inside the caller's stack, so it may change or
    // even release this value before the call returns.
    if (controller_)
        controller_->onChanged(this, kMsgChanged);
}

void UValue::beginEdit()
{
    flags_ |= kEditing;
    tellObservers();
    if (hasFlag(kWantsEditMessages) && controller_) {
        FMessage message("BeginEdit");
        message.setObject("Value", this, false);
        controller_->notify(&message);
        // The controller is tested again because notify may have removed it. A UPlugTarget has
        // just passed the gesture on to its target, so no edit report follows for it.
        if (controller_ && controller_->isTypeOf("UPlugTarget", true))
            return;
    }
    // An automatable value reports an edit at the start of the gesture, before its number has
    // moved.
    if (isAutomatable())
        edited();
}

void UValue::endEdit(bool success)
{
    flags_ &= ~uint32_t(kEditing);
    tellObservers();
    if (hasFlag(kWantsEditMessages) && controller_) {
        FMessage message("EndEdit");
        message.setObject("Value", this, false);
        controller_->notify(&message);
        if (controller_ && controller_->isTypeOf("UPlugTarget", true))
            return;
    }
    // A closing edit is reported only when the value asks for it at the end of a gesture or is
    // automatable.
    if (!hasFlag(kEditAtGestureEnd) && !isAutomatable())
        return;
    // The controller may drop the last outside reference during edited, and the flags are still
    // written after it.
    IPtr<UValue> keep(this);
    const uint32_t before = flags_ & kGestureFailed;
    // The failure mark is up only while edited runs, so a controller can tell a cancelled gesture
    // from a completed one. The earlier state of the bit is put back afterwards.
    setFlagBits(kGestureFailed, !success);
    edited();
    flags_ = (flags_ & ~uint32_t(kGestureFailed)) | before;
}

void UValue::formatNormalized(float x, String& out)
{
    // The text is produced by setting the value for a moment, so that toString and its overrides
    // need no second version. The earlier suspension state is remembered so that a caller who had
    // already suspended messages stays suspended.
    const bool wasSuspended = hasFlag(kNotifySuspended);
    flags_ |= kNotifySuspended;
    const int32_t remembered = getInt();
    setNormalized(x);
    toString(out);
    // The old number returns while messages are still suspended; lifting the suspension first
    // would announce a change that did not last.
    setInt(remembered);
    setFlagBits(kNotifySuspended, wasSuspended);
}

void UValue::formatInt(int32_t value, String& out)
{
    const bool wasSuspended = hasFlag(kNotifySuspended);
    flags_ |= kNotifySuspended;
    const int32_t remembered = getInt();
    // Works as formatNormalized does, but from a plain number: asked for 1 on a value that is off,
    // it writes the "On" text and leaves the value off.
    setInt(value);
    toString(out);
    setInt(remembered);
    setFlagBits(kNotifySuspended, wasSuspended);
}

void UValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    out.assign16(getInt() ? kTextOn.text() : kTextOff.text());
}

void UValue::setStyle(int32_t style)
{
    // Only the bits inside kStyleMask are replaced, so a style cannot disturb the state and
    // behaviour flags in the same word.
    flags_ = (flags_ & ~uint32_t(kStyleMask)) | (uint32_t(style) & kStyleMask);
}

void UValue::getString(char16_t* buffer)
{
    if (!buffer)
        return;
    String text;
    toString(text);
    // The caller's buffer must hold 128 units: at most 127 of text and the closing zero. Longer
    // text is cut.
    const int32_t n = text.length() < 127 ? text.length() : 127;
    text.copyTo16(buffer, 0, n);
    buffer[n] = 0;
}

void UValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (representation_ && representation_->fromString(static_cast<IValue2*>(this), text) == kResultOk)
        return;
    // Only the exact translated "On" text switches on; any other text switches off and is reported
    // as an edit too.
    editInt(ConstString(text).compare(ConstString(kTextOn.text())) == 0 ? 1 : 0);
}

void UValue::editInt(int32_t value)
{
    // The value is set before the report, so the controller reads the new number in onChanged. The
    // call is virtual and reaches the derived class's setInt.
    setInt(value);
    edited();
}

void UValue::setPlugTarget(FUnknown* target, int32_t tag)
{
    UPlugTarget* adapter = nullptr;
    if (target) {
        adapter = new (std::nothrow) UPlugTarget(target);
        // Gesture messages are wanted only when the target can receive them through
        // IValueEditTarget.
        if (adapter && vorn::queryInterface<IValueEditTarget>(target))
            flags_ |= kWantsEditMessages;
    }
    // The reference from new passes to this value. A null target, or a failed allocation, sets no
    // controller and so removes the present one.
    setController(adapter, tag, true);
}

void UValue::enable(bool state)
{
    const uint32_t before = flags_;
    setFlagBits(kEnabled, state);
    if (flags_ != before)
        changed(kMsgChanged);
}

void UValue::setEditGesture(bool begin)
{
    if (begin)
        beginEdit();
    else
        endEdit(true);
}

void UValue::getString(char16_t* buffer, int32_t& size)
{
    String text;
    toString(text);
    // Without a buffer only the needed size is returned, the closing zero included: 3 for "On".
    if (!buffer) {
        size = text.length() + 1;
        return;
    }
    if (size <= 0)
        return;
    // One unit is reserved for the closing zero, so "Off" with a size of 3 is cut to "Of".
    const int32_t n = text.length() < size - 1 ? text.length() : size - 1;
    text.copyTo16(buffer, 0, n);
    buffer[n] = 0;
}

void UValue::parseWithoutController(const char16_t* text)
{
    CmObject* controller = controller_;
    // The pointer is only set aside; its reference and the ownership flag stay as they are. The
    // edit made by fromString thus skips the controller but still reaches the listener and the
    // broadcaster.
    controller_ = nullptr;
    fromString(text);
    controller_ = controller;
}

void UValue::setString(const char16_t* text, bool tellController)
{
    if (!text)
        return;
    if (tellController)
        fromString(text);
    else
        parseWithoutController(text);
}

void UValue::setInt(int32_t value, bool asEdit)
{
    setInt(value);
    if (asEdit)
        edited();
}

void UValue::setFloat(float value, bool asEdit) { setInt(truncateToInt32(value), asEdit); }

void UValue::setMinFloat(float value) { setMin(truncateToInt32(value)); }

void UValue::setMaxFloat(float value) { setMax(truncateToInt32(value)); }

float UValue::getNormalized()
{
    const double minimum = getMin();
    const double maximum = getMax();
    // A range of a single number has no width to divide by, so it is reported as 0.
    if (maximum == minimum)
        return 0.0f;
    // Subtracting in double avoids int32 overflow in wide ranges. 50 in a range of 0 to 100 gives
    // 0.5.
    return float((double(getInt()) - minimum) / (maximum - minimum));
}

void UValue::setNormalized(float x, bool asEdit)
{
    setNormalized(x);
    if (asEdit)
        edited();
}

bool UValue::resetToDefault()
{
    int32_t value = 0;
    if (!getDefault(value))
        return false;
    // An automatable value gets its reset wrapped in a gesture, so a target sees a begin, the edit
    // and an end as it does for a user's edit.
    const bool gesture = isAutomatable();
    if (gesture)
        beginEdit();
    editInt(value);
    if (gesture)
        endEdit(true);
    return true;
}

// Rounded to the nearest integer, halves upward: adding 0.5 and truncating toward zero would
// turn -5.0 into -4.
bool UValue::setDefaultFloat(float value) { return setDefault(truncateToInt32(std::floor(double(value) + 0.5))); }

bool UValue::getDefaultFloat(float& value)
{
    int32_t number = 0;
    if (!getDefault(number))
        return false;
    value = float(number);
    return true;
}

bool UValue::getFlag(int32_t type)
{
    switch (type) {
    case 1:
        return isAutomatable();
    case 2:
        return hasFlag(kFlagType2);
    case 4:
        return hasFlag(kFlagType4);
    case 8:
        return hasFlag(kFlagType8);
    case 16:
        return isWrapping();
    default:
        return false;
    }
}

void UValue::setFlag(int32_t type, bool state)
{
    switch (type) {
    case 1:
        setAutomatable(state);
        break;
    case 2:
        setFlagBits(kFlagType2, state);
        break;
    case 16:
        setWrapping(state);
        break;
    // Types 4 and 8 can be read with getFlag but are ignored here, as are unknown types.
    default:
        break;
    }
}

void UValue::setRepresentation(IStringRepresentation* representation)
{
    // The new one is held before the old one is released; if both are the same object, the other
    // order could free it.
    if (representation)
        representation->addRef();
    if (representation_)
        representation_->release();
    representation_ = representation;
    // Announced even though the number is the same, because its text may now differ.
    changed(kMsgChanged);
}

void UValue::addDependent(IDependent* dependent)
{
    // A value marked silent starts announcing with its first dependent; changes made before that
    // were not kept.
    flags_ &= ~uint32_t(kSilentUntilDependent);
    UpdateHandler::instance(true);
    FObject::addDependent(static_cast<IDependent*>(this), dependent);
}

bool UValue::getRepresentationText(String& out)
{
    if (!representation_)
        return false;
    // The pointer adopts the reference that new created, so every return below frees the text
    // object.
    IPtr<StringObject> result = IPtr<StringObject>::adopt(new (std::nothrow) StringObject);
    if (!result)
        return false;
    // False tells the caller to write its own text. It covers no representation, no memory and a
    // representation that declines, and out is left untouched in each case.
    if (representation_->toString(static_cast<IValue2*>(this), static_cast<IString*>(result.get())) != kResultOk)
        return false;
    out = static_cast<const String&>(*result);
    return true;
}

IValue2* UValue::retainParameter()
{
    // The caller takes on this reference and has to release it.
    addRef();
    return static_cast<IValue2*>(this);
}

UValueEditListener* UValue::getEditListener() { return gEditListener; }

void UValue::setEditListener(UValueEditListener* listener) { gEditListener = listener; }


void UValue::setFlagBits(uint32_t bits, bool state)
{
    if (state)
        flags_ |= bits;
    else
        flags_ &= ~bits;
}

MetaClass UPlugTarget::metaClass("UPlugTarget", &createUPlugTarget, nullptr, &CmObject::metaClass);

void UPlugTarget::onChanged(CmObject* changedObject, int32_t message)
{
    if (!target_ || !changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    UValue* value = static_cast<UValue*>(changedObject);
    // The target is asked for the interface on each change, and one without it is passed over
    // quietly. The tag goes along so that one target can tell several values apart.
    if (IPtr<IValueChangeTarget> receiver = vorn::queryInterface<IValueChangeTarget>(target_))
        receiver->valueChanged(static_cast<IValue2*>(value), value->getTag());
}

int64_t UPlugTarget::notify(FMessage* message)
{
    if (!message)
        return 0;
    const bool begin = message->isId("BeginEdit");
    // Messages other than the two gesture ones answer 0, meaning not handled here.
    if (!begin && !message->isId("EndEdit"))
        return 0;
    CmObject* object = message->getObject("Value");
    if (target_ && object && object->isTypeOf("UValue", true)) {
        IValue2* value = static_cast<UValue*>(object);
        // A target without the interface is skipped, and the gesture message still answers 1.
        if (IPtr<IValueEditTarget> receiver = vorn::queryInterface<IValueEditTarget>(target_)) {
            if (begin)
                receiver->beginEdit(value);
            else
                receiver->endEdit(value);
        }
    }
    return 1;
}

} // namespace vorn
