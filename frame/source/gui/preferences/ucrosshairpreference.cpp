// UCrossHairPreference and registerCrossHairPreference.
#include "gui/preferences/ucrosshairpreference.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/ucolorselector.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/skin/uiwizard.h"
#include "gui/ucrosshair.h"
#include "gui/values/fcontroller.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uview.h"
#include "storage/fdefaultpool.h"

#include <cstdint>
#include <cstring>

namespace vorn {

namespace {

// Edits the settings held in CrossHairSettings::global() through edit values that a view asks for
// by name. loadEditValues copies the settings into the values and applyEdit copies them back, so a
// change in the view stays pending until then. The values are made on demand, so an empty slot is
// normal: the transfers skip it, and store falls back to the setting. The command,
// loadFromDefaults and restore change the settings directly and then bring the existing values
// into step.
constexpr const char* kCategory = "Preferences";
constexpr const char* kCommand = "Tools - Use Cross Hair Cursor";
constexpr const char* kSection = "UCrossHairCursor";

// The numbers index values_ and kValueNames, serve as the values' tags and give the order of the
// from arrays below. A new entry has to be added in all these places and in kValueCount.
enum ValueIndex : int32_t
{
    kEnabled = 0,
    kMaskWidth = 1,
    kMaskColor = 2,
    kLineColor = 3,
    kLineStyle = 4,
};

constexpr const char* kValueNames[] = {"enabled", "maskWidth", "maskColor", "lineColor", "lineStyle"};

// The mask width 1 to 3 shown as the band's pixels (1, 3 or 5); a typed band n gives
// (n - 1) / 2 + 1, an unreadable text 1.
class MaskWidthValue : public UIntValue
{
public:
    MaskWidthValue() : UIntValue(1, 3) {}
    CmObject* clone() const override { return new MaskWidthValue(*this); }
    void toString(String& out) override
    {
        out = String();
        // Settings 1, 2 and 3 read as "1", "3" and "5".
        out.printf8("%d", 2 * getInt() - 1);
    }
    void fromString(const char16_t* text) override
    {
        int32_t typed = 0;
        const bool read = text && ConstString(text).scanInt32(typed);
        // In 64 bits: the lowest typed number has no predecessor in 32; setInt keeps 1 to 3.
        const int64_t band = (int64_t(typed) - 1) / 2 + 1;
        // An even number falls to the band below: 4 gives 3 / 2 + 1 = 2, shown as 3 afterwards.
        // Halving also brings the result back into the range of 32 bits, so the cast loses
        // nothing.
        setInt(read ? int32_t(band) : 1, true);
    }
};

// The controller the editing view is built with: the preference's values by name.
class PreferenceController : public FController
{
public:
    explicit PreferenceController(UCrossHairPreference* preference) : preference_(preference) {}
    UValue* getValue(const char* name) override { return preference_ ? preference_->getEditValue(name) : nullptr; }
    int64_t notify(FMessage* message) override { return preference_ ? preference_->notify(message) : 0; }
    // Cuts the link when the preference goes. A holder that still has a reference to the
    // controller then gets null values and 0 from notify instead of reaching a deleted object.
    void forget() { preference_ = nullptr; }

private:
    UCrossHairPreference* preference_;
};

// The message must carry a GAction, checked before its category and name are read. Both must match
// exactly, including case.
bool isCommand(FMessage* message)
{
    auto* action = static_cast<GAction*>(message->getObject("Action"));
    if (!action || !action->isTypeOf("GAction"))
        return false;
    const String category(action->getCategory());
    const String name(action->getName());
    return std::strcmp(category.text8(), kCategory) == 0 && std::strcmp(name.text8(), kCommand) == 0;
}

} // namespace

UCrossHairPreference::UCrossHairPreference()
    : GPreference(u"Cross Hair Cursor"), controller_(new PreferenceController(this))
{
    if (GCommandManager* manager = GCommandManager::instance())
        manager->addCommandHandler(this);
}

UCrossHairPreference::UCrossHairPreference(const UCrossHairPreference& other)
    : GPreference(other), controller_(new PreferenceController(this))
{
    // Only values that exist already are shared, and their controller stays the original
    // preference. A slot empty here is filled separately by each preference later, so edits to
    // that value are not shared.
    for (int32_t i = 0; i < kValueCount; ++i)
        values_[i] = other.values_[i];
    if (GCommandManager* manager = GCommandManager::instance())
        manager->addCommandHandler(this);
}

UCrossHairPreference::~UCrossHairPreference()
{
    if (GCommandManager* manager = GCommandManager::instance())
        manager->removeCommandHandler(this);
    // Before the release, since that may delete the controller.
    static_cast<PreferenceController*>(controller_)->forget();
    controller_->release();
    // A copy shares the values: they must not report to this preference once it is gone.
    for (const IPtr<UValue>& value : values_)
        if (value && value->getControllerObject() == this)
            value->setController(nullptr, value->getTag(), false);
}

// The slot is filled once, so later requests for a name get the same object. A new value is not
// loaded from the settings here; createEditor does that once the view is built.
UValue* UCrossHairPreference::getEditValue(const char* name)
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < kValueCount; ++i) {
        if (std::strcmp(name, kValueNames[i]) != 0)
            continue;
        if (!values_[i]) {
            UValue* value = nullptr;
            switch (i) {
            case kEnabled: value = new UIntValue(0, 1); break;
            case kMaskWidth: value = new MaskWidthValue(); break;
            case kMaskColor:
            case kLineColor: value = new UColorValue(); break;
            default: value = new UIntValue(0, 1); break;
            }
            // The index becomes the tag, which the destructor passes back unchanged when it
            // detaches the value.
            value->setController(this, i, false);
            values_[i] = IPtr<UValue>::adopt(value);
        }
        return values_[i].get();
    }
    return nullptr;
}

void UCrossHairPreference::loadEditValues()
{
    const CrossHairSettings& settings = CrossHairSettings::global();
    const int32_t from[kValueCount] = {settings.enabled ? 1 : 0, settings.maskWidth, int32_t(settings.maskColor),
                                       int32_t(settings.lineColor), settings.lineStyle};
    for (int32_t i = 0; i < kValueCount; ++i)
        if (values_[i])
            values_[i]->setInt(from[i], false);
}

// Puts the factory settings, those of a default-constructed CrossHairSettings, into the edit
// values only. The global settings keep their state until applyEdit.
void UCrossHairPreference::resetToDefault()
{
    const CrossHairSettings factory;
    const int32_t from[kValueCount] = {factory.enabled ? 1 : 0, factory.maskWidth, int32_t(factory.maskColor),
                                       int32_t(factory.lineColor), factory.lineStyle};
    for (int32_t i = 0; i < kValueCount; ++i)
        if (values_[i])
            values_[i]->setInt(from[i], false);
}

// A value no view has asked for leaves its setting untouched.
void UCrossHairPreference::applyEdit()
{
    CrossHairSettings& settings = CrossHairSettings::global();
    if (values_[kEnabled])
        settings.enabled = values_[kEnabled]->getInt() != 0;
    if (values_[kMaskWidth])
        settings.maskWidth = values_[kMaskWidth]->getInt();
    if (values_[kMaskColor])
        settings.maskColor = uint32_t(values_[kMaskColor]->getInt());
    if (values_[kLineColor])
        settings.lineColor = uint32_t(values_[kLineColor]->getInt());
    if (values_[kLineStyle])
        settings.lineStyle = values_[kLineStyle]->getInt();
}

UView* UCrossHairPreference::createEditor(const URect& rect)
{
    UIWizard* wizard = UIWizard::getGlobal();
    UView* view = wizard ? wizard->createView("CrossHairCursorPreference", controller_, nullptr) : nullptr;
    if (!view)
        return nullptr;
    // After the view is built, because building it is what requests the values; loaded earlier,
    // slots still empty would be skipped.
    loadEditValues();
    const URect& frame = view->getFrameRect();
    // Only the position comes from the rectangle; the size stays the view's own. A 300 by 200 view
    // at left 10, top 20 gets the frame 10, 20, 310, 220.
    view->setFrame(URect(rect.left, rect.top, rect.left + frame.getWidth(), rect.top + frame.getHeight()), false);
    return view;
}

bool UCrossHairPreference::getConfigurationKey(String& out) const
{
    out = String(u"Cross Hair Cursor");
    return true;
}

// Writes the global settings, so edits not yet applied are not saved here, unlike in store.
void UCrossHairPreference::storeToDefaults()
{
    const CrossHairSettings& settings = CrossHairSettings::global();
    FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, true);
    if (!section)
        return;
    section->setInt("Show Cursor", settings.enabled ? 1 : 0);
    section->setInt("Mask Width", settings.maskWidth);
    section->setInt("Mask Color", int64_t(settings.maskColor));
    section->setInt("Line Color", int64_t(settings.lineColor));
    section->setInt("Line Style", settings.lineStyle);
}

void UCrossHairPreference::loadFromDefaults()
{
    CrossHairSettings& settings = CrossHairSettings::global();
    if (FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false)) {
        int64_t value = 0;
        if (section->getIntChecked("Show Cursor", value))
            settings.enabled = value != 0;
        // The stored number is the setting 1 to 3, not the pixels shown: a 5 is ignored rather
        // than clamped, and the current width stays.
        if (section->getIntChecked("Mask Width", value) && value >= 1 && value <= 3)
            settings.maskWidth = int32_t(value);
        if (section->getIntChecked("Mask Color", value))
            settings.maskColor = uint32_t(value) & 0xFFFFFF;
        if (section->getIntChecked("Line Color", value))
            settings.lineColor = uint32_t(value) & 0xFFFFFF;
        if (section->getIntChecked("Line Style", value) && (value == 0 || value == 1))
            settings.lineStyle = int32_t(value);
    }
    // Runs even when there is no section, so pending edits are replaced by the current settings.
    loadEditValues();
}

bool UCrossHairPreference::store(FAttributes& attributes) const
{
    const CrossHairSettings& settings = CrossHairSettings::global();
    // An existing edit value wins over the setting, so pending edits are included: with width 1 in
    // the settings and 3 in the view, 3 is stored.
    auto from = [this](int32_t index, int64_t setting) {
        return values_[index] ? int64_t(values_[index]->getInt()) : setting;
    };
    attributes.setInt(ConstString("Enabled"), from(kEnabled, settings.enabled ? 1 : 0));
    attributes.setInt(ConstString("MaskWidth"), from(kMaskWidth, settings.maskWidth));
    attributes.setInt(ConstString("LineStyle"), from(kLineStyle, settings.lineStyle));
    attributes.setInt(ConstString("UserMaskColor"), from(kMaskColor, settings.maskColor));
    attributes.setInt(ConstString("UserLineColor"), from(kLineColor, settings.lineColor));
    return true;
}

// Takes effect at once, without applyEdit. An attribute that is absent or out of range leaves its
// setting as it was, and the result is true even when nothing was read.
bool UCrossHairPreference::restore(const FAttributes& attributes)
{
    CrossHairSettings& settings = CrossHairSettings::global();
    bool enabled = false;
    if (attributes.getBool(ConstString("Enabled"), enabled))
        settings.enabled = enabled;
    int32_t number = 0;
    if (attributes.getInt32(ConstString("MaskWidth"), number) && number >= 1 && number <= 3)
        settings.maskWidth = number;
    if (attributes.getInt32(ConstString("LineStyle"), number) && (number == 0 || number == 1))
        settings.lineStyle = number;
    uint32_t colour = 0;
    if (attributes.getUInt32(ConstString("UserMaskColor"), colour))
        settings.maskColor = colour & 0xFFFFFF;
    if (attributes.getUInt32(ConstString("UserLineColor"), colour))
        settings.lineColor = colour & 0xFFFFFF;
    loadEditValues();
    return true;
}

int64_t UCrossHairPreference::notify(FMessage* message)
{
    if (!message)
        return 0;
    const bool perform = message->isId("Interpret");
    // "CanInterpret" only claims the command; the switch happens on "Interpret" alone.
    if ((perform || message->isId("CanInterpret")) && isCommand(message)) {
        if (perform) {
            CrossHairSettings& settings = CrossHairSettings::global();
            settings.enabled = !settings.enabled;
            // Without this a later applyEdit would undo the command: with the setting switched
            // from 0 to 1, an old value of 0 would turn it off again.
            if (values_[kEnabled])
                values_[kEnabled]->setInt(settings.enabled ? 1 : 0, false);
        }
        return 1;
    }
    if (message->isId("ColorCell Selected")) {
        CmObject* cell = message->getObject("ColorCell");
        UValue* value = cell && cell->isTypeOf("UColorCell", true) ? static_cast<UColorCell*>(cell)->getValue() : nullptr;
        if (value && value->isTypeOf("UColorValue", true)) {
            // Holds the value while the modal dialog runs, as the view and its cell may go away
            // meanwhile.
            IPtr<UValue> keep(value);
            IPtr<UColorSelector> chooser =
                IPtr<UColorSelector>::adopt(new UColorSelector(UColor(uint32_t(value->getInt())), 0));
            // When run returns false the value stays as it was. A chosen colour reaches only the
            // edit value, and the setting follows with applyEdit.
            if (chooser->run())
                value->setInt(int32_t(chooser->getColor().getRGB()));
        }
        // The message counts as handled even when the cell had no colour value or nothing was
        // chosen.
        return 1;
    }
    return 0;
}

bool registerCrossHairPreference(const char16_t* const* folderPath, bool withCommand)
{
    GPreferenceManager* preferences = GPreferenceManager::global();
    // Tested first, so that no command is registered without a preference to answer it.
    if (!preferences)
        return false;
    if (withCommand)
        if (GCommandManager* manager = GCommandManager::instance()) {
            // Static, so the table outlives this call. The preference created below answers the
            // command, since its constructor adds it to the manager's handlers.
            static const GCommandDefinition kTable[] = {{kCategory, kCommand, 0, 0, 0, nullptr, nullptr}};
            manager->addCommands(kTable, 1);
        }
    return preferences->addPreference(new UCrossHairPreference(), folderPath, nullptr, true);
}

} // namespace vorn
