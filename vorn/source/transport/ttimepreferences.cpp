// The time display preferences: their change handler and their entries, made at start-up when
// the preference manager exists.
#include "transport/ttimepreferences.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/utranslatedstring.h"
#include "collect/utranslator.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/uvaluebox.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/uview.h"
#include "gui/values/unumericvalue.h"
#include "transport/ttime.h"

#include <cmath>
#include <utility>

namespace vorn {

namespace {

// Ties two process-wide time settings, the subframe flag and the PPQ base, to entries in the
// preference manager. A one-time procedure adds both entries with one shared handler, which picks
// the setting by the value's tag and either loads it into the value or stores the value in it;
// only a store that changed something redraws the windows. While the tick entry is edited, its row
// pairs the edit value with a second value that is kept at four times it.
const UTranslatedString kTransportFolder("Transport");
const UTranslatedString kMidiFolder("MIDI");
const UTranslatedString kShowSubframesTitle("Show Timecode Subframes");

// Every open window but the modal dialogs draws again, so that its time displays follow a new
// setting.
void redrawOpenWindows()
{
    UDesktop* desktop = UDesktop::peek();
    if (!desktop)
        return;
    for (UWindow* window : desktop->getWindows())
        if (!window->isTypeOf("UModalDialog", true))
            window->invalidate();
}

bool addEntries()
{
    if (GPreferenceManager* manager = GPreferenceManager::global())
        addTimeDisplayPreferences(*manager);
    // True even without a manager or when the manager took neither entry, so the result does not
    // tell whether entries exist.
    return true;
}

// Must stay below the strings above: objects of one file are initialized in order, and the entries
// read those strings.
const OneTimeProcedure gTimeValuePreferences(true, &addEntries, "TTimeValue", 50);

} // namespace

bool timeDisplayPreferenceChanged(UValue* value, int32_t reason)
{
    if (!value)
        return false;
    // Every reason other than kShowSetting is handled as an apply.
    const bool show = reason == GPreferenceValue::kShowSetting;
    switch (value->getTag()) {
    case kShowSubframesTag: {
        if (show) {
            value->setInt(hasTimeDisplayFlag(kShowTimecodeSubframes) ? 1 : 0);
            return false;
        }
        const int32_t before = getTimeDisplayFlags();
        // Changes just the subframe bit and keeps the other display flags. A box that already
        // matches the setting leaves after equal to before, so nothing is redrawn.
        const int32_t after = value->getInt() != 0 ? (before | kShowTimecodeSubframes) : (before & ~kShowTimecodeSubframes);
        setTimeDisplayFlags(after);
        return after != before;
    }
    case kTicksPerSixteenthTag: {
        if (show) {
            // The base counts ticks per quarter note, so 480 shows as 120. A base that is no
            // multiple of four is rounded: 481 gives 120.25, shown as 120, and applying that
            // stores 480.
            value->setInt(static_cast<int32_t>(std::round(getPPQBase() * 0.25)));
            return false;
        }
        const double before = getPPQBase();
        setPPQBase(value->getInt() * 4.0);
        // Compares what the setting holds now, read back after the store, not the number that was
        // typed.
        return getPPQBase() != before;
    }
    default:
        return false;
    }
}

MetaClass TPPQBasePref::metaClass("TPPQBasePref", nullptr, nullptr, &GPreferenceValue::metaClass);

TPPQBasePref::TPPQBasePref(ChangeCallback callback)
    : GPreferenceValue(kNumberBox, nullptr, std::move(callback), kTicksPerSixteenthTag, new UIntValue(60, 1000))
{
}

namespace {

// A label as wide as its translated text in the scheme's dialog font.
UView* rowLabel(int32_t left, int32_t height, const char16_t* key, const UFont& font)
{
    const char16_t* text = UTranslator::translateText(key);
    URect measured;
    measureStringWithFont(font, text, measured);
    // This pointer gives up its reference on return, so the label has to hold its own for the text
    // to stay.
    IPtr<UValue> shown = IPtr<UValue>::adopt(new UStringValue(text));
    auto* label = new UTextDisplay(URect(left, 0, left + measured.getWidth() + 2, height),
                                   UTextDisplay::kNoTitle | UTextDisplay::kTransparent, shown.get(), ConstString(), -1);
    label->setTextFont(font);
    return label;
}

} // namespace

UView* TPPQBasePref::createEditor(const URect& rect)
{
    // The base makes and fills the edit copy; its plain row gives way to this one.
    if (UView* plain = GPreferenceValue::createEditor(rect))
        plain->release();
    // Exists only after the base call above, which is why that call comes first although its row
    // is dropped.
    UValue* edit = getEditValue();
    if (!edit)
        return nullptr;
    // The range leaves room for the largest product, 4 * 1000 = 4000.
    if (!ppqDisplay_)
        ppqDisplay_ = IPtr<UValue>::adopt(new UIntValue(0, 10000));
    ppqDisplay_->setInt(4 * edit->getInt());
    const int32_t height = rect.getHeight();
    const UFont font(UDelegatingScheme::getDialogScheme()->getFont(UScheme::kTinyLabelFont));
    auto* row = new UView(rect, ConstString());
    UView* first = rowLabel(0, height, u"MIDI Display Resolution: 1/16 = ", font);
    row->addView(first);
    // From here x is the running left edge within the row; it follows the measured labels, so
    // longer translations push the later controls right.
    int32_t x = first->getFrameRect().right + 2;
    auto* ticks = new UValueBox(URect(x, 0, x + 80, height), 1, edit, ConstString(), -1);
    ticks->setUnit(ConstString(UTranslator::translateText(u"Ticks")));
    row->addView(ticks);
    x += 80 + 10;
    UView* second = rowLabel(x, height, u"PPQBase: ", font);
    row->addView(second);
    x = second->getFrameRect().right;
    row->addView(new UTextDisplay(URect(x, 0, x + 40, height), UTextDisplay::kNoTitle, ppqDisplay_.get(), ConstString(), -1));
    // Fits the row to its content, whatever width was asked for: x + 40 is the right edge of the
    // last display.
    row->setFrame(URect(rect.left, rect.top, rect.left + x + 40, rect.top + height), false);
    return row;
}

void TPPQBasePref::onChanged(CmObject* changedObject, int32_t message)
{
    // Other senders, and changes outside an edit, skip the display but still reach the base.
    if (ppqDisplay_ && changedObject && changedObject == getEditValue())
        ppqDisplay_->setInt(4 * getEditValue()->getInt());
    GPreferenceValue::onChanged(changedObject, message);
}

void TPPQBasePref::endEdit()
{
    // Cleared before the base ends the edit, so a change reported during that call finds no
    // display to update.
    ppqDisplay_ = nullptr;
    GPreferenceValue::endEdit();
}

bool addTimeDisplayPreferences(GPreferenceManager& manager)
{
    auto handler = [](UValue* value, int32_t reason) {
        if (timeDisplayPreferenceChanged(value, reason))
            redrawOpenWindows();
    };

    auto* subframes = new GPreferenceValue(GPreferenceValue::kCheckBox, kShowSubframesTitle.text(), handler,
                                           kShowSubframesTag, nullptr);
    subframes->bind("TTimeValue", "Show Timecode Subframes");
    const char16_t* transportPath[] = {kTransportFolder.text(), nullptr};
    const bool addedSubframes = manager.addPreference(subframes, transportPath, nullptr, false);

    auto* ticks = new TPPQBasePref(handler);
    ticks->bind("MIDI", "TicksPerBeat");
    const char16_t* midiPath[] = {kMidiFolder.text(), nullptr};
    const bool addedTicks = manager.addPreference(ticks, midiPath, nullptr, false);
    // Both additions have already run, so a refused first entry does not keep the second one out.
    return addedSubframes || addedTicks;
}

} // namespace vorn
