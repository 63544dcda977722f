// The framework's preferences: the undo count value, and the preferences that edit the knob and
// slider modes the controls read, the undo settings, the tool tips and the drag delay.
#include "graphed/gframeworkpreferences.h"

#include "base/classfactory.h"
#include "collect/utranslator.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapp.h"
#include "gui/app/ucontroller.h"
#include "gui/app/utooltiphandler.h"
#include "gui/controls/uknob.h"
#include "gui/controls/uslider.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

namespace vorn {

namespace {

FUnknown* createMaxUndo() { return static_cast<FObject*>(new GMaxUndoValue()); }

constexpr int32_t kShowTipsChange = 1000;
constexpr int32_t kUndoCountChange = 1001;
constexpr int32_t kUndoBranchesChange = 1002;
constexpr int32_t kKnobModeChange = 1003;
constexpr int32_t kDragDelayChange = 1004;
constexpr int32_t kSliderModeChange = 1005;

void onGlobalPreferenceChanged(GApplication* application, int32_t id, UValue* value, int32_t reason)
{
    const bool apply = reason == GPreferenceValue::kApplySetting;
    switch (id) {
    case kShowTipsChange: {
        UToolTipHandler* tips = UToolTipHandler::getInstance(apply);
        if (apply && tips)
            tips->setEnabled(value->getInt() > 0);
        else if (!apply)
            value->setInt(!tips || tips->isEnabled() ? 1 : 0, false);
        break;
    }
    case kDragDelayChange: {
        UController* controller = UController::instance();
        if (apply && controller)
            controller->setDragStartDelay(value->getInt());
        else if (!apply)
            value->setInt(controller ? controller->getDragStartDelay() : UController::kDragStartDelay, false);
        break;
    }
    case kUndoCountChange:
        if (apply)
            setMaximumUndoCount(value->getInt() >= GMaxUndoValue::kUnlimited ? -1 : value->getInt());
        else
            value->setInt(getMaximumUndoCount() < 0 ? GMaxUndoValue::kUnlimited : getMaximumUndoCount(), false);
        break;
    case kUndoBranchesChange:
        if (apply)
            setUndoBranches(value->getInt() > 0);
        else
            value->setInt(getUndoBranches() ? 1 : 0, false);
        break;
    case kKnobModeChange:
        if (apply) {
            UKnob::setKnobMode(value->getInt());
            if (application)
                application->onKnobModeChanged(int16_t(UKnob::getKnobMode()));
        } else {
            value->setInt(UKnob::getKnobMode(), false);
        }
        break;
    case kSliderModeChange:
        if (apply)
            USlider::setSliderMode(value->getInt());
        else
            value->setInt(USlider::getSliderMode(), false);
        break;
    default:
        break;
    }
}

} // namespace

MetaClass GMaxUndoValue::metaClass("GMaxUndoValue", &createMaxUndo, nullptr, &UIntValue::metaClass);

void GMaxUndoValue::toString(String& out)
{
    if (getInt() == getMax())
        out = "oo";
    else
        out.fromInt64(getInt());
}

void GMaxUndoValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (text[0] >= u'0' && text[0] <= u'9')
        UIntValue::fromString(text);
    else
        setInt(getMax(), true);
}

void GApplication::registerGlobalPreferences(int32_t flags)
{
    GApplication* application = this;
    GPreferenceManager* manager = GPreferenceManager::global();
    if (!manager)
        return;
    struct Row
    {
        int32_t flag;
        const char16_t* title;
        const char* key;
        int32_t kind;
        const char16_t* folder[3];
        const char* page;
        int32_t change;
    };
    static const char* const knobModes[] = {"Circular", "Relative Circular", "Linear", nullptr};
    static const char* const sliderModes[] = {"Jump (Control)", "Touch (Control)", "Ramp", "Relative", nullptr};
    const Row rows[] = {
        {GlobalPreference::kKnobMode, u"Knob Mode", "Knob Mode", GPreferenceValue::kOptionMenu, {u"Editing", u"Controls", nullptr}, "z Controls", kKnobModeChange},
        {GlobalPreference::kSliderMode, u"Slider Mode", "Slider Mode", GPreferenceValue::kOptionMenu, {u"Editing", u"Controls", nullptr}, "z Controls", kSliderModeChange},
        {GlobalPreference::kShowTips, u"Show Tips", "Show Tips", GPreferenceValue::kCheckBox, {u"General", nullptr, nullptr}, "edit", kShowTipsChange},
        {GlobalPreference::kDragDelay, u"Drag Delay", "Drag Delay", GPreferenceValue::kNumberBox, {u"Editing", nullptr, nullptr}, "edit", kDragDelayChange},
        {GlobalPreference::kUndoCount, u"Maximum Undo Steps", "Maximum Undo", GPreferenceValue::kNumberBox, {u"General", nullptr, nullptr}, "edit undo", kUndoCountChange},
        {GlobalPreference::kUndoBranches, u"Use Undo Branches", "Undo Branches", GPreferenceValue::kCheckBox, {u"General", nullptr, nullptr}, "edit undo", kUndoBranchesChange},
    };
    for (const Row& row : rows) {
        if (!(flags & row.flag))
            continue;
        UValue* value = nullptr;
        if (row.change == kKnobModeChange || row.change == kSliderModeChange) {
            auto* list = new UStringListValue();
            for (const char* const* text = row.change == kKnobModeChange ? knobModes : sliderModes; *text; ++text)
                list->add(*text);
            value = list;
        } else if (row.change == kUndoCountChange) {
            value = new GMaxUndoValue();
        } else if (row.change == kDragDelayChange) {
            value = new UIntValue(0, 500);
        }
        const int32_t change = row.change;
        auto* preference = new GPreferenceValue(
            row.kind, row.title,
            [application, change](UValue* edited, int32_t reason) { onGlobalPreferenceChanged(application, change, edited, reason); },
            change, value);
        if (row.change == kDragDelayChange)
            preference->setUnit(u"ms");
        preference->bind("GApplication", row.key);
        const char16_t* folder[3] = {};
        for (size_t i = 0; i < 2 && row.folder[i]; ++i)
            folder[i] = UTranslator::translateText(row.folder[i]);
        manager->addPreference(preference, folder, row.page, false);
    }
}

} // namespace vorn
