// The single-value preference.
#include "gui/preferences/gpreferencevalue.h"

#include "base/classfactory.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// The value a kind edits when none is given.
UValue* makeValue(int32_t kind, const char16_t* title)
{
    switch (kind) {
    case GPreferenceValue::kTextField:
    case GPreferenceValue::kPassword:
        return new UStringValue(title);
    case GPreferenceValue::kOptionMenu:
    case GPreferenceValue::kNumberBox:
    case GPreferenceValue::kSlider:
    case GPreferenceValue::kFramedSlider:
        return new UIntValue(0, 1000);
    default:
        return new UValue;
    }
}

} // namespace

MetaClass GPreferenceValue::metaClass("GPreferenceValue", nullptr, nullptr, &GPreference::metaClass);

GPreferenceValue::GPreferenceValue() : GPreferenceValue(kCheckBox, nullptr, nullptr) {}

GPreferenceValue::GPreferenceValue(int32_t kind, const char16_t* title, UValue* value)
    : GPreferenceValue(kind, title, nullptr, 0, value)
{
}

GPreferenceValue::GPreferenceValue(int32_t kind, const char16_t* title, ChangeCallback callback, int32_t tag,
                                   UValue* value)
    : GPreference(title), value_(IPtr<UValue>::adopt(value ? value : makeValue(kind, title))), kind_(kind)
{
    setChangeCallback(std::move(callback), tag);
    // The copy would keep the live value's controller and tag: it reports with its own.
    defaultValue_ = IPtr<UValue>::adopt(static_cast<UValue*>(value_->clone()));
    defaultValue_->setController(this, kDefaultCopyTag, false);
}

GPreferenceValue::GPreferenceValue(const GPreferenceValue& other)
    : GPreference(other),
      defaultValue_(other.defaultValue_),
      value_(other.value_),
      kind_(other.kind_),
      tag_(other.tag_),
      callback_(other.callback_),
      unit_(other.unit_),
      description_(other.description_),
      commandName_(other.commandName_)
{
}

GPreferenceValue::~GPreferenceValue()
{
    for (UValue* value : {value_.get(), defaultValue_.get()})
        if (value && value->getControllerObject() == this)
            value->setController(nullptr, value->getTag(), false);
}

void GPreferenceValue::attachLiveValue() { value_->setController(this, tag_, false); }

void GPreferenceValue::setChangeCallback(ChangeCallback callback, int32_t tag)
{
    callback_ = std::move(callback);
    if (!callback_)
        return;
    tag_ = tag;
    attachLiveValue();
    callback_(value_.get(), kShowSetting);
}

void GPreferenceValue::setUnit(const char16_t* unit) { unit_.assign16(unit ? unit : u""); }

void GPreferenceValue::setDescription(const char16_t* description)
{
    description_.assign16(description ? description : u"");
}

void GPreferenceValue::setCommandName(const char* name) { commandName_.assign8(name ? name : ""); }

void GPreferenceValue::onChanged(CmObject* changedObject, int32_t message)
{
    if (message != kMsgChanged)
        return;
    if (changedObject == defaultValue_.get()) {
        value_->setController(nullptr, value_->getTag(), false);
        value_->copyFrom(*defaultValue_);
        attachLiveValue();
    } else if (changedObject == value_.get() && callback_) {
        callback_(value_.get(), kApplySetting);
    }
}

} // namespace vorn
