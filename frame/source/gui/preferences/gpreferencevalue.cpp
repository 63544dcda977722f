// The single-value preference.
#include "gui/preferences/gpreferencevalue.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslator.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/upassworddisplay.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/utextbutton.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/uvaluebox.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uframe.h"
#include "storage/fdefaultpool.h"
#include "storage/secretstore.h"

#include <algorithm>
#include <string>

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

int32_t gWidthUnit = 80;

bool initWidthUnit()
{
    GPreferenceValue::updateWidthUnit();
    return true;
}

OneTimeProcedure widthUnitInit(true, initWidthUnit, "GPreferenceValue", 50);

// A fixed text in the scheme's tiny label font and label colour.
UTextDisplay* makeLabel(const URect& frame, const char16_t* key, UScheme& scheme)
{
    IPtr<UValue> text = IPtr<UValue>::adopt(new UStringValue(UTranslator::translateText(key)));
    auto* label = new UTextDisplay(frame, UTextDisplay::kNoTitle | UTextDisplay::kTransparent, text.get(),
                                   ConstString(), -1);
    UFont font(scheme.getFont(UScheme::kTinyLabelFont));
    font.setColor(scheme.getColor(UScheme::kLabelColor));
    label->setTextFont(font);
    return label;
}

constexpr uint32_t kSliderStyle = 1032;

} // namespace

void GPreferenceValue::updateWidthUnit()
{
    gWidthUnit = UserInterfaceLanguageTable::isAsianLanguage(UserInterfaceLanguageTable::getUserLanguageIndex()) ? 120 : 80;
}

int32_t GPreferenceValue::getWidthUnit() { return gWidthUnit; }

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

UView* GPreferenceValue::createEditor(const URect& rect)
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
    return makeRow(rect);
}

UView* GPreferenceValue::makeRow(const URect& rect)
{
    UScheme& scheme = *UDelegatingScheme::getDialogScheme();
    UValue* edit = editValue_.get();
    const String title(getTitle());
    const int32_t unit = gWidthUnit;
    UTextDisplay* box = nullptr;
    switch (kind_) {
    case kCheckBox: {
        const URect frame(rect.left, rect.top, rect.right, rect.top + scheme.getMetric(UScheme::kCheckBoxHeight));
        UControl* check = scheme.createControl(UScheme::kCheckBoxControl, frame, 0, edit, title.text16());
        return check ? check : new UPlatformCheckBox(frame, edit, title);
    }
    case kTextField: box = new UTextEdit(rect, 1, edit, title, 2 * unit); break;
    case kOptionMenu: return new UOptionMenu(rect, 0x40001, edit, title, 2 * unit);
    case kNumberBox: box = new UValueBox(rect, 1, edit, title, unit); break;
    case kPassword: box = new UPasswordDisplay(rect, 0, edit, title, 2 * unit); break;
    case kSlider: {
        auto* row = new UView(rect, title);
        const int32_t height = rect.getHeight();
        const int32_t sliderWidth = 2 * unit - 46;
        int32_t x = 0;
        row->addView(makeLabel(URect(x, 0, x + 20, height), u"min", scheme));
        x += 20;
        if (UControl* slider = scheme.createControl(UScheme::kSliderControl, URect(x, 0, x + sliderWidth, height),
                                                    kSliderStyle, edit, nullptr))
            row->addView(slider);
        x += sliderWidth + 3;
        row->addView(makeLabel(URect(x, 0, x + 20, height), u"max", scheme));
        x += 20 + 10;
        if (x < rect.getWidth()) {
            IPtr<UValue> text = IPtr<UValue>::adopt(new UStringValue(title.text16()));
            row->addView(new UTextDisplay(URect(x, 0, rect.getWidth(), height),
                                          UTextDisplay::kNoTitle | UTextDisplay::kTransparent, text.get(),
                                          ConstString(), -1));
        }
        return row;
    }
    case kFramedSlider: {
        const int32_t s = scheme.getMetric(UScheme::kMargin);
        const int32_t line = scheme.getMetric(UScheme::kDataFieldHeight);
        auto* frame = new UFrame(URect(rect.left, rect.top, rect.right, rect.top + 3 * s + 2 * line + 16),
                                 UFrame::kGroupFrameStyle, title);
        if (UControl* slider = scheme.createControl(UScheme::kSliderControl, URect(s, s + 16, s + 2 * unit, s + 16 + line),
                                                    kSliderStyle, edit, nullptr))
            frame->addView(slider);
        frame->addView(new UTextDisplay(URect(s, 2 * s + 16 + line, s + 2 * unit, 2 * s + 16 + 2 * line), 514, edit,
                                        ConstString(), -1));
        return frame;
    }
    case kButton: {
        const URect frame(rect.left, rect.top, rect.left + scheme.getMetric(UScheme::kButtonWidth),
                          rect.top + scheme.getMetric(UScheme::kButtonHeight));
        UControl* button = scheme.createControl(UScheme::kTextButtonControl, frame, 0, edit, title.text16());
        return button ? button : new UTextButton(frame, edit, title, 0);
    }
    default: return nullptr;
    }
    if (!unit_.isEmpty())
        box->setUnit(unit_);
    return box;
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

// The protected form of a secret text; false when it cannot be protected, and then nothing of
// it may be stored.
bool protectedForm(const FString& text, String& out)
{
    String bytes(text);
    std::string clear;
    if (!bytes.isEmpty() && bytes.toMultiByte(kCodePageUtf8))
        clear.assign(bytes.text8(), size_t(bytes.length()));
    std::string sealed;
    if (!SecretStore::protect(clear, sealed))
        return false;
    out.assign8(sealed.c_str());
    return true;
}

// The clear text of a stored secret: a protected text revealed (empty when it cannot be), a text
// written in the clear earlier as it is.
String clearForm(const char16_t* stored)
{
    String text(stored ? stored : u"");
    String bytes(text);
    if (bytes.isEmpty() || !bytes.toMultiByte(kCodePageUtf8))
        return text;
    const std::string form(bytes.text8(), size_t(bytes.length()));
    if (!SecretStore::isProtected(form))
        return text;
    std::string secret;
    String revealed;
    if (SecretStore::reveal(form, secret))
        revealed.assignUtf8(secret.c_str());
    return revealed;
}

void writeValue(FDefaults& section, const char* key, UValue& value, bool onlyWhenMissing, bool secret)
{
    switch (storedTypeOf(value)) {
    case StoredType::kText: {
        const FString& clear = static_cast<UStringValue&>(value).getString();
        String text(clear);
        if (secret && !protectedForm(clear, text))
            break;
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

void readValue(const FDefaults& section, const char* key, UValue& value, bool secret)
{
    switch (storedTypeOf(value)) {
    case StoredType::kText: {
        const char16_t* text = section.getString(key);
        if (secret)
            static_cast<UStringValue&>(value).setString(clearForm(text));
        else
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


} // namespace

void GPreferenceValue::bind(const char* section, const char* key)
{
    GPreference::bind(section, key);
    FDefaults* defaults = getDefaultsSection();
    if (!defaults)
        return;
    showSetting(value_.get());
    writeValue(*defaults, getKey().text8(), *value_, true, isSecret());
}

void GPreferenceValue::storeToDefaults()
{
    FDefaults* defaults = getDefaultsSection();
    if (!defaults)
        return;
    showSetting(value_.get());
    writeValue(*defaults, getKey().text8(), *value_, false, isSecret());
}

void GPreferenceValue::loadFromDefaults()
{
    FDefaults* defaults = getDefaultsSection();
    if (!defaults)
        return;
    if (!callback_) {
        readValue(*defaults, getKey().text8(), *value_, isSecret());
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
    readValue(*defaults, getKey().text8(), *stored, isSecret());
    applySetting(stored.get());
    stored = nullptr;
    showSetting(value_.get());
}

bool GPreferenceValue::isSecret() const { return kind_ == kPassword && storedTypeOf(*value_) == StoredType::kText; }

bool GPreferenceValue::store(FAttributes& attributes) const
{
    if (!editValue_)
        showSetting(value_.get());
    UValue& source = editValue_ ? *editValue_ : *value_;
    if (!isSecret())
        return source.store(attributes);
    String sealed;
    if (!protectedForm(static_cast<UStringValue&>(source).getString(), sealed))
        return false;
    return attributes.setString16("String", sealed.text16(), true);
}

bool GPreferenceValue::restore(const FAttributes& attributes)
{
    if (isSecret()) {
        String stored;
        if (!attributes.getString("String", stored))
            return false;
        const String clear = clearForm(stored.text16());
        if (editValue_) {
            static_cast<UStringValue&>(*editValue_).setString(clear);
            return true;
        }
        if (callback_)
            value_->setController(nullptr, value_->getTag(), false);
        static_cast<UStringValue&>(*value_).setString(clear);
        if (callback_)
            attachLiveValue();
        applySetting(value_.get());
        return true;
    }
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
    // The setting may have changed since it was last shown (a project's own mixer setting, a
    // skin's knob mode): the step starts from what it is now, read without being applied back.
    if (callback_) {
        value_->setController(nullptr, value_->getTag(), false);
        showSetting(value_.get());
        attachLiveValue();
    }
    const int32_t next = value_->getInt() == value_->getMax() ? value_->getMin() : value_->getInt() + 1;
    value_->setInt(next, true);
    return value_->getInt();
}

MetaClass GPrefBoolValue::metaClass("GPrefBoolValue", nullptr, nullptr, &GPreferenceValue::metaClass);

GPrefBoolValue::GPrefBoolValue(const char16_t* title, bool* flag)
    : GPreferenceValue(kCheckBox, title, nullptr), flag_(flag)
{
    const int32_t state = flag_ && *flag_ ? 1 : 0;
    getDefaultValue()->setInt(state);
    getValue()->setInt(state);
    getValue()->setController(this, 0, false);
}

UView* GPrefBoolValue::createEditor(const URect& rect)
{
    if (flag_)
        getValue()->setInt(*flag_ ? 1 : 0);
    return GPreferenceValue::createEditor(rect);
}

void GPrefBoolValue::bind(const char* section, const char* key)
{
    GPreference::bind(section, key);
    if (FDefaults* defaults = getDefaultsSection())
        defaults->initInt(getKey().text8(), flag_ && *flag_ ? 1 : 0);
}

void GPrefBoolValue::storeToDefaults()
{
    if (FDefaults* defaults = getDefaultsSection())
        defaults->setInt(getKey().text8(), flag_ && *flag_ ? 1 : 0);
}

void GPrefBoolValue::loadFromDefaults()
{
    FDefaults* defaults = getDefaultsSection();
    if (!defaults || !flag_)
        return;
    *flag_ = defaults->getInt(getKey().text8()) != 0;
    getValue()->setInt(*flag_ ? 1 : 0);
}

bool GPrefBoolValue::store(FAttributes& attributes) const
{
    const bool state = getEditValue() ? getEditValue()->getInt() != 0 : (flag_ && *flag_);
    attributes.setInt("State", state ? 1 : 0);
    return true;
}

bool GPrefBoolValue::restore(const FAttributes& attributes)
{
    int64_t stored = 0;
    if (!attributes.getInt64("State", stored))
        return false;
    const bool state = stored > 0;
    if (getEditValue()) {
        getEditValue()->setInt(state ? 1 : 0);
        return true;
    }
    if (flag_)
        *flag_ = state;
    getValue()->setInt(state ? 1 : 0);
    return true;
}

void GPrefBoolValue::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject == getValue() && message == kMsgChanged && !hasChangeCallback()) {
        if (flag_)
            *flag_ = getValue()->getInt() != 0;
        return;
    }
    GPreferenceValue::onChanged(changedObject, message);
}

} // namespace vorn
