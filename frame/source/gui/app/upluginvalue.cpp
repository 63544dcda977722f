// UPluginValue: reading, writing and change reports through a component's parameter.
#include "gui/app/upluginvalue.h"

#include <algorithm>
#include <vector>

namespace vorn {

// The pointer is stored here without a reference; listen() adds it, so both constructors must call
// listen() and the destructor releases exactly once.
UPluginValue::UPluginValue(IValue* parameter, const char* name) : parameter_(parameter)
{
    name_.assign8(name ? name : "");
    listen();
}

// The copied pointer is not counted until listen() runs. The copy registers itself as a listener,
// because the other value's registration reports only to that object.
UPluginValue::UPluginValue(const UPluginValue& other) : UValue(other), IPlugController(), parameter_(other.parameter_)
{
    name_.assign(other.name_);
    listen();
}

void UPluginValue::listen()
{
    if (!parameter_)
        return;
    parameter_->addRef();
    // The smart pointer drops its reference when this function returns, so parameter2_ stays valid
    // only while the reference taken above is held.
    IPtr<IValue2> richer = vorn::queryInterface<IValue2>(parameter_);
    // Not counted: the counted parameter keeps the object alive.
    parameter2_ = richer.get();
    setImmediate(true);
    if (IPtr<IPlugParameterNotifier> notifier = vorn::queryInterface<IPlugParameterNotifier>(parameter_))
        notifier->addListener(this);
    else
        FObject::addDependent(parameter_, static_cast<IDependent*>(this));
}

// Undoes listen(): the same query picks the same channel the value registered with. Unregistering
// comes before the release, since the parameter may go with its last reference and would otherwise
// still list a dead listener.
UPluginValue::~UPluginValue()
{
    if (!parameter_)
        return;
    if (IPtr<IPlugParameterNotifier> notifier = vorn::queryInterface<IPlugParameterNotifier>(parameter_))
        notifier->removeListener(this);
    else
        FObject::removeDependent(parameter_, static_cast<IDependent*>(this));
    parameter2_ = nullptr;
    parameter_->release();
}

// The plug-in controller interface comes from the second base class, which UValue does not answer
// for, so it is tried first; everything else goes to UValue.
tresult UPluginValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IPlugController>(this, iid, obj))
        return kResultOk;
    return UValue::queryInterface(iid, obj);
}

void UPluginValue::update(FUnknown*, int32_t message) { changed(message); }

int32_t UPluginValue::getInt() { return parameter_ ? parameter_->getInt() : 0; }

int32_t UPluginValue::getMin() { return parameter_ ? parameter_->getMin() : 0; }

int32_t UPluginValue::getMax() { return parameter_ ? parameter_->getMax() : 0; }

float UPluginValue::getNormalized() { return parameter2_ ? parameter2_->getNormalized() : UValue::getNormalized(); }

void UPluginValue::toString(String& out)
{
    out.assign8("");
    if (!parameter_)
        return;
    if (!parameter2_) {
        // This getString takes no length, so the text has a fixed buffer of 128 characters. The
        // last one is forced to zero, which leaves at most 127 and keeps assign16 inside the
        // array.
        char16_t text[128] = {};
        parameter_->getString(text);
        text[127] = 0;
        out.assign16(text);
        return;
    }
    // The first call passes no buffer and only asks for the length; zero or a negative answer
    // leaves the text empty.
    int32_t size = 0;
    parameter2_->getString(nullptr, size);
    if (size <= 0)
        return;
    // The length is the component's word: a claim beyond any parameter text is cut, so that the
    // room neither overflows nor takes gigabytes.
    size = std::min(size, kMaxTextLength);
    // One element more than the length holds the terminator: a length of 5 gives 6 elements and a
    // room of 6. The last element is zeroed again after the call, whatever the parameter wrote.
    std::vector<char16_t> text(size_t(size) + 1, u'\0');
    int32_t room = size + 1;
    parameter2_->getString(text.data(), room);
    text.back() = 0;
    out.assign16(text.data());
}

void UPluginValue::setInt(int32_t value)
{
    if (!parameter_)
        return;
    const int32_t constrained = constrain(value);
    if (constrained == parameter_->getInt())
        return;
    // The flag tells the richer interface that this is a plain set and not an edit. A plain IValue
    // gets editInt in both cases.
    if (parameter2_)
        parameter2_->setInt(constrained, false);
    else
        parameter_->editInt(constrained);
}

// Unlike setInt, this passes the value on unconstrained and even when it equals the present one,
// so the parameter decides what to do with it.
void UPluginValue::editInt(int32_t value)
{
    if (parameter2_)
        parameter2_->setInt(value, true);
    else if (parameter_)
        parameter_->editInt(value);
}

void UPluginValue::fromString(const char16_t* text)
{
    if (parameter_ && text)
        parameter_->fromString(text);
}

// Without the richer interface the limit is left as it is, and getMin() goes on answering the
// parameter's own.
void UPluginValue::setMin(int32_t value)
{
    if (parameter2_)
        parameter2_->setMin(value);
}

void UPluginValue::setMax(int32_t value)
{
    if (parameter2_)
        parameter2_->setMax(value);
}

void UPluginValue::setNormalized(float x)
{
    if (parameter2_)
        parameter2_->setNormalized(x, false);
    else
        UValue::setNormalized(x);
}

void UPluginValue::beginEdit()
{
    if (parameter2_)
        parameter2_->setEditGesture(true);
    UValue::beginEdit();
}

void UPluginValue::endGesture()
{
    if (parameter2_)
        parameter2_->setEditGesture(false);
    endEdit(true);
}

bool UPluginValue::isEditing() { return parameter2_ ? parameter2_->isEditing() : UValue::isEditing(); }

void UPluginValue::setEditing(bool state)
{
    UValue::setEditing(state);
    if (parameter2_)
        parameter2_->setEditGesture(state);
}

// The setting goes to the value itself, then to the parameter by whichever interfaces it has; one
// with both hears it twice.
void UPluginValue::setNotify(bool notify)
{
    UValue::setNotify(notify);
    if (parameter2_)
        parameter2_->setNotify(notify);
    if (IPtr<IPlugParameterOptions> options = vorn::queryInterface<IPlugParameterOptions>(parameter_))
        options->setOption(IPlugParameterOptions::kNotifyOption, notify);
}

tresult UPluginValue::getParameter(const char* name, FUnknown** parameter)
{
    if (!parameter)
        return kInvalidArgument;
    // A value knows one parameter only, so any other name, or a null one, falls through to the
    // null answer.
    if (parameter_ && name && name_.compare(ConstString(name)) == 0) {
        *parameter = parameter_;
        return kResultOk;
    }
    *parameter = nullptr;
    return kResultFalse;
}

tresult UPluginValue::changed(FUnknown*, int32_t)
{
    // The call with one argument picks UValue's overload, so this does not call itself.
    changed(kMsgChanged);
    return kResultOk;
}

} // namespace vorn
