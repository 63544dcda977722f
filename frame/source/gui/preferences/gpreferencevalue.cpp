// The single-value preference.
#include "gui/preferences/gpreferencevalue.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "storage/fdefaultpool.h"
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
      editValue_(other.editValue_),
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
    for (UValue* value : {value_.get(), defaultValue_.get(), editValue_.get()})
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
    if (changedObject == editValue_.get()) {
        if (kind_ == kButton)
            value_->copyFrom(*editValue_);
    } else if (changedObject == defaultValue_.get()) {
        value_->setController(nullptr, value_->getTag(), false);
        value_->copyFrom(*defaultValue_);
        attachLiveValue();
    } else if (changedObject == value_.get() && callback_) {
        callback_(value_.get(), kApplySetting);
    }
}

void GPreferenceValue::showSetting(UValue* value) const
{
    if (callback_)
        callback_(value, kShowSetting);
}

void GPreferenceValue::applySetting(UValue* value) const
{
    if (callback_)
        callback_(value, kApplySetting);
}

UView* GPreferenceValue::createEditor(const URect&)
{
    if (!editValue_) {
        editValue_ = IPtr<UValue>::adopt(static_cast<UValue*>(value_->clone()));
        editValue_->setController(this, kEditCopyTag, false);
    }
    showSetting(value_.get());
    // A button's copy reports every change to the live value: the fill must not flow back.
    if (kind_ == kButton)
        editValue_->setController(nullptr, kEditCopyTag, false);
    editValue_->copyFrom(*value_);
    if (kind_ == kButton)
        editValue_->setController(this, kEditCopyTag, false);
    return nullptr;
}

void GPreferenceValue::applyEdit()
{
    if (editValue_ && kind_ != kButton)
        value_->copyFrom(*editValue_);
}

void GPreferenceValue::resetToDefault()
{
    if (editValue_ && kind_ != kButton)
        editValue_->copyFrom(*defaultValue_);
}

void GPreferenceValue::endEdit()
{
    if (editValue_ && editValue_->getControllerObject() == this)
        editValue_->setController(nullptr, editValue_->getTag(), false);
    editValue_ = nullptr;
}

namespace {

enum class StoredType
{
    kText,
    kFloat,
    kInt
};

StoredType storedTypeOf(UValue& value)
{
    if (value.isA("UStringValue"))
        return StoredType::kText;
    if (value.isTypeOf("UFloatValue"))
        return StoredType::kFloat;
    return StoredType::kInt;
}

void writeValue(FDefaults& section, const char* key, UValue& value, bool onlyWhenMissing)
{
    switch (storedTypeOf(value)) {
    case StoredType::kText: {
        const FString& text = static_cast<UStringValue&>(value).getString();
        if (onlyWhenMissing)
            section.initString(key, text.text16());
        else
            section.setString(key, text.text16());
        break;
    }
    case StoredType::kFloat:
        if (onlyWhenMissing)
            section.initFloat(key, value.getFloat());
        else
            section.setFloat(key, value.getFloat());
        break;
    case StoredType::kInt:
        if (onlyWhenMissing)
            section.initInt(key, value.getInt());
        else
            section.setInt(key, value.getInt());
        break;
    }
}

void readValue(const FDefaults& section, const char* key, UValue& value)
{
    switch (storedTypeOf(value)) {
    case StoredType::kText: {
        const char16_t* text = section.getString(key);
        static_cast<UStringValue&>(value).setString(ConstString(text ? text : u""));
        break;
    }
    case StoredType::kFloat:
        value.setFloat(float(section.getFloat(key)), false);
        break;
    case StoredType::kInt:
        value.setInt(section.getInt(key));
        break;
    }
}

FDefaults* sectionOf(const GPreference& preference)
{
    if (preference.getSection().isEmpty() || preference.getKey().isEmpty())
        return nullptr;
    return FDefaultPool::instance().getSection(preference.getSection().text8(), 0, true);
}

} // namespace

void GPreferenceValue::bind(const char* section, const char* key)
{
    GPreference::bind(section, key);
    FDefaults* defaults = sectionOf(*this);
    if (!defaults)
        return;
    showSetting(value_.get());
    writeValue(*defaults, getKey().text8(), *value_, true);
}

void GPreferenceValue::storeToDefaults()
{
    FDefaults* defaults = sectionOf(*this);
    if (!defaults)
        return;
    showSetting(value_.get());
    writeValue(*defaults, getKey().text8(), *value_, false);
}

void GPreferenceValue::loadFromDefaults()
{
    FDefaults* defaults = sectionOf(*this);
    if (!defaults)
        return;
    if (!callback_) {
        readValue(*defaults, getKey().text8(), *value_);
        return;
    }
    IPtr<UValue> stored;
    if (storedTypeOf(*value_) == StoredType::kText) {
        stored = IPtr<UValue>::adopt(new UStringValue(u""));
        stored->setTag(value_->getTag());
    } else {
        stored = IPtr<UValue>::adopt(static_cast<UValue*>(value_->clone()));
        stored->setController(nullptr, value_->getTag(), false);
    }
    readValue(*defaults, getKey().text8(), *stored);
    applySetting(stored.get());
    stored = nullptr;
    showSetting(value_.get());
}

bool GPreferenceValue::store(FAttributes& attributes) const
{
    if (editValue_)
        return editValue_->store(attributes);
    showSetting(value_.get());
    return value_->store(attributes);
}

bool GPreferenceValue::restore(const FAttributes& attributes)
{
    if (editValue_)
        return editValue_->restore(attributes);
    // The callback below applies the restored value once; the live value's own report must not.
    if (callback_)
        value_->setController(nullptr, value_->getTag(), false);
    const bool restored = value_->restore(attributes);
    if (callback_)
        attachLiveValue();
    applySetting(value_.get());
    return restored;
}

int32_t GPreferenceValue::stepForCommand()
{
    if (editValue_ || (kind_ != kCheckBox && kind_ != kOptionMenu))
        return -1;
    const int32_t next = value_->getInt() == value_->getMax() ? value_->getMin() : value_->getInt() + 1;
    value_->setInt(next, true);
    return value_->getInt();
}

} // namespace vorn
