// The colour set-up dialog's controller: its values, its special views and its commands.
#include "graphed/ucolorsetupcontroller.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "graphed/ucolorset.h"
#include "graphed/ucolorsetcontroller.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucolorcell.h"
#include "gui/dialogs/ucolorpickers.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/ulabel.h"

#include <cstring>
#include <string>

namespace vorn {

namespace {

// Edits a working copy of the caller's colour set and keeps the edit cell, the RGB numbers, the
// HLS numbers, the colour circle and the luminance bar on one edit colour. The dialog's template
// drives the setup: getValue and createView make parts on request, so later code tests the view
// pointers before using them. Edits then arrive through onChanged for values and through notify
// for grids and selectors. They end in setEditColor, or in showRgb when the HLS numbers must stay
// as given. The caller's set is left alone until keepEdits copies the working entries back.
constexpr int32_t kStandardColours = 30;

// Widens a copy, because set names may come in as 8-bit text while the translator is asked with
// 16-bit text. A key without a translation comes back as itself.
String translatedText(const ConstString& text)
{
    String key(text);
    key.toWideString();
    const char16_t* translated = UTranslator::translateText(key.text16());
    return String(ConstString(translated ? translated : key.text16()));
}

// The set's name as the dialog shows it.
String shownSetName(const UColorSet* set)
{
    if (!set)
        return String();
    // The rename is for display only; the set keeps its stored name.
    if (set->getSetName().compare(ConstString("Event Colors")) == 0)
        return translatedText(ConstString(u"Project Colors"));
    return translatedText(set->getSetName());
}

// One row per value name the template may ask for; getValue builds the value from its row.
struct NamedValue
{
    const char* name;
    // The three numbers of a colour model share one tag, so a change to one makes onChanged read
    // all three again.
    int32_t tag;
    // True makes an integer value limited to 0..255; false makes a plain command value, for which
    // initial is not used.
    bool number;
    int32_t initial;
};

// The starting numbers agree with each other: red, green and blue at 255 and luminance 255 with
// saturation 0 both mean white.
constexpr NamedValue kValues[] = {
    {"red", UColorSetupController::kRgbTag, true, 255},
    {"green", UColorSetupController::kRgbTag, true, 255},
    {"blue", UColorSetupController::kRgbTag, true, 255},
    {"hue", UColorSetupController::kHlsTag, true, 0},
    {"sat", UColorSetupController::kHlsTag, true, 0},
    {"lum", UColorSetupController::kHlsTag, true, 255},
    {"apply", UColorSetupController::kApplyTag, false, 0},
    {"reset", UColorSetupController::kResetTag, false, 0},
    {"insert", UColorSetupController::kInsertTag, false, 0},
    {"remove", UColorSetupController::kRemoveTag, false, 0},
    {"incSat", UColorSetupController::kIncSatTag, false, 0},
    {"decSat", UColorSetupController::kDecSatTag, false, 0},
    {"incLum", UColorSetupController::kIncLumTag, false, 0},
    {"decLum", UColorSetupController::kDecLumTag, false, 0},
};

} // namespace

// Each set stored here carries one reference of its own, from addRef, clone or new, which the
// destructor gives back.
UColorSetupController::UColorSetupController(UColorSet* basicSet, UColorSet* customSet, const char* templateName)
    : UDialogController(templateName)
{
    if (basicSet) {
        basicSet_ = basicSet;
        basicSet_->addRef();
    } else {
        basicSet_ = new UColorSet(ConstString("Standard Colors"));
        // Here i is a standard colour number; getRGB turns it into the packed value that the set
        // takes.
        for (int32_t i = 0; i < kStandardColours; ++i)
            basicSet_->addColor(ConstString(UColor::getStandardColorTitle(i)), UColor(i).getRGB());
    }
    if (customSet) {
        customSet_ = customSet;
        customSet_->addRef();
        // Edits go to the clone, so cancelling needs no undo step.
        workingSet_ = static_cast<UColorSet*>(customSet->clone());
    } else {
        workingSet_ = new UColorSet();
    }
}

UColorSetupController::~UColorSetupController()
{
    // Values go first, since they were made with a pointer to this controller. The grid
    // controllers then go before the sets they were built on.
    removeAllValues();
    for (UColorSetController* controller : {basicController_, customController_})
        if (controller)
            controller->release();
    for (UColorSet* set : {basicSet_, customSet_, workingSet_})
        if (set)
            set->release();
}

void UColorSetupController::makeTitle(String& title) const
{
    title = workingSet_->getSetName().isEmpty() ? translatedText(ConstString(u"Color Setup")) : shownSetName(workingSet_);
}

UValue* UColorSetupController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    // Looking up before making lets repeated requests for a name share one value and its current
    // number.
    if (UValue* known = getValueByName(name))
        return known;
    for (const NamedValue& entry : kValues) {
        if (std::strcmp(entry.name, name) != 0)
            continue;
        UValue* value = entry.number ? newIntValue(0, 255, this, entry.tag, name) : newValue(this, entry.tag, name);
        if (!value)
            return nullptr;
        if (entry.number)
            value->setInt(entry.initial);
        // A fixed-size set cannot gain or lose entries, so these two commands start disabled. The
        // test is made once, when the value is created.
        if ((entry.tag == kInsertTag || entry.tag == kRemoveTag) && workingSet_->isFixedSize())
            value->setEnabled(false);
        return value;
    }
    return nullptr;
}

UView* UColorSetupController::createView(FTagNode* element, UIDescription* description)
{
    if (!element || !element->isKind(kTagView))
        return nullptr;
    auto* node = static_cast<FViewNode*>(element);
    const std::string name = String(node->getName()).text8();
    const URect rect(node->getRect());
    if (name == "BasicColors" || name == "CustomColors") {
        const bool basic = name == "BasicColors";
        UColorSetController*& controller = basic ? basicController_ : customController_;
        // A second request for the same grid replaces its controller; the old one is released
        // first so that its reference is not lost.
        if (controller)
            controller->release();
        // The custom grid is built on the working set, not the caller's, so it shows edits that
        // are not yet accepted.
        controller = new UColorSetController(basic ? basicSet_ : workingSet_);
        UView* view = controller->createSetupView(rect);
        if (view)
            view->setFrame(rect, false);
        return view;
    }
    if (name == "BasicSetName" || name == "CustomSetName")
        return new ULabel(rect, shownSetName(name == "BasicSetName" ? basicSet_ : workingSet_), UView::kVisible, 0);
    if (name == "ChooseColorCell") {
        editCell_ = new UColorCell(rect, static_cast<UColorValue*>(nullptr), 1, 0);
        editCell_->setColor(UColor(1));
        return editCell_;
    }
    if (name == "RoundSelector") {
        UIWizard* wizard = UIWizard::peekGlobal();
        circle_ = new URoundSelector(rect, wizard ? wizard->findBitmap("bmColorCircle") : nullptr);
        return circle_;
    }
    if (name == "LumSelector") {
        lumBar_ = new ULumSelector(rect);
        return lumBar_;
    }
    return nullptr;
}

void UColorSetupController::viewCreated(UView* view, FTagNode* element)
{
    if (!element || !element->isKind(kTagView) || !customController_)
        return;
    if (String(static_cast<FViewNode*>(element)->getName()).compare(ConstString("CustomColors")) != 0)
        return;
    // A preset index for which the grid has no cell leaves the grid without a preset selection.
    UColorCell* cell = customController_->getCell(presetIndex_);
    if (!cell)
        return;
    auto* message = new FMessage("ColorCell Selected");
    message->setObject("ColorCell", cell, false);
    FMessenger::instance()->postMessage(static_cast<CmObject*>(customController_), message);
}

// A missing custom grid also reads as -1, so the commands need only one test for "nothing
// selected".
int32_t UColorSetupController::selectedCustomIndex() const
{
    return customController_ ? customController_->selectedIndex() : -1;
}

// Without an edit cell this gives standard colour 1, the same colour createView puts into a new
// cell.
UColor UColorSetupController::editCellColour() const
{
    return editCell_ ? editCell_->getColor() : UColor(1);
}

void UColorSetupController::showHls(int32_t hue, int32_t saturation, int32_t luminance)
{
    // The bar takes luminance before saturation, unlike this method's own parameters. All three
    // are int32_t, so a swap would still compile.
    if (lumBar_)
        lumBar_->setValues(hue, luminance, saturation);
    if (circle_)
        circle_->setHueAndSaturation(hue, saturation);
}

// Leaves the HLS numbers and selectors alone, so a colour that came from them is not converted
// back over them.
void UColorSetupController::showRgb(const UColor& colour)
{
    const uint32_t packed = colour.getRGB();
    for (const char* name : {"red", "green", "blue"})
        if (UValue* value = getValue(name)) {
            // The name's first letter picks the byte of the packed 0xRRGGBB value: 0x204060 gives
            // red 32, green 64 and blue 96.
            const int32_t shift = name[0] == 'r' ? 16 : (name[0] == 'g' ? 8 : 0);
            value->setInt(int32_t((packed >> shift) & 0xFF));
        }
    if (editCell_)
        editCell_->setColor(colour);
}

void UColorSetupController::setEditColor(const UColor& colour)
{
    if (editCell_)
        editCell_->setColor(colour);
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t luminance = 0;
    colour.getHSL(hue, saturation, luminance);
    // getValue makes a number that does not exist yet, so a colour can be set before the template
    // has asked for the HLS values.
    getValue("hue")->setInt(hue);
    getValue("sat")->setInt(saturation);
    getValue("lum")->setInt(luminance);
    showHls(hue, saturation, luminance);
    showRgb(colour);
}

// A negative index is accepted and does nothing, which the remove and reset commands rely on when
// the set ends up empty.
void UColorSetupController::selectCustom(int32_t index)
{
    if (customController_ && index >= 0 && customController_->select(index))
        setEditColor(UColor(workingSet_->getColor(index)));
}

// keepEdits still uses members after the dialog has closed, so the caller must hold a reference to
// this controller, as onChanged does.
void UColorSetupController::acceptDialog()
{
    if (UWindow* dialog = getDialog()) {
        dialog->endModal(true);
        dialog->close();
    }
    keepEdits();
}

void UColorSetupController::keepEdits()
{
    accepted_ = true;
    // Without a caller's set the accepted flag is the only result; the edited colours remain in
    // the working set.
    if (!customSet_)
        return;
    customSet_->suspendUpdates(true);
    // Emptying first makes the caller's set end with the working entries in their order. Only
    // entry names and colours are carried over.
    customSet_->removeAll();
    for (int32_t i = 0; i < workingSet_->count(); ++i)
        customSet_->addColor(workingSet_->getName(i), workingSet_->getColor(i));
    customSet_->suspendUpdates(false);
}

void UColorSetupController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject || !changedObject->isTypeOf("UValue", true)) {
        UDialogController::onChanged(changedObject, message);
        return;
    }
    auto* value = static_cast<UValue*>(changedObject);
    const int32_t tag = value->getTag();
    // Accepting or cancelling closes the dialog, which may drop other references; this one keeps
    // the controller alive through the base call at the end.
    IPtr<UColorSetupController> self(this);
    if (tag == kRgbTag) {
        // Each number is limited to 0..255 and so fills just its own byte: 32, 64 and 96 pack to
        // 0x204060.
        const uint32_t packed = (uint32_t(getValue("red")->getInt()) << 16) | (uint32_t(getValue("green")->getInt()) << 8)
                                | uint32_t(getValue("blue")->getInt());
        setEditColor(UColor(packed));
    } else if (tag == kHlsTag) {
        const int32_t hue = getValue("hue")->getInt();
        const int32_t saturation = getValue("sat")->getInt();
        const int32_t luminance = getValue("lum")->getInt();
        UColor colour;
        colour.setHSL(hue, saturation, luminance);
        // Only the RGB side is derived here. Going through setEditColor would recompute the HLS
        // numbers and lose the hue of a grey, since at saturation 0 all hues give the same colour.
        showRgb(colour);
        // A command acts when its value rises above 0; the change back to 0 does nothing here.
        showHls(hue, saturation, luminance);
    } else if (value->getInt() > 0) {
        switch (tag) {
        case 1: acceptDialog(); break;
        case -1:
            accepted_ = false;
            cancelDialog();
            break;
        case kApplyTag: {
            const int32_t index = selectedCustomIndex();
            if (index < 0)
                break;
            // The edit cell takes precedence; the basic grid's selection is consulted only when
            // the template has no edit cell.
            if (editCell_) {
                workingSet_->setColorAt(index, editCell_->getColor().getRGB());
            } else if (basicController_ && basicController_->selectedIndex() >= 1) {
                workingSet_->setColorAt(index, basicSet_->getColor(basicController_->selectedIndex()));
            }
            break;
        }
        case kResetTag: {
            if (!customController_)
                break;
            int32_t index = selectedCustomIndex();
            workingSet_->restoreDefaults();
            // The defaults may hold fewer entries: index 9 with 6 entries left becomes 5. An index
            // of -1 stays -1 and selects nothing.
            if (index >= workingSet_->count())
                index = workingSet_->count() - 1;
            selectCustom(index);
            break;
        }
        case kInsertTag: {
            if (!customController_)
                break;
            int32_t index = selectedCustomIndex();
            // With nothing selected the new entry goes to the end. The count is read before
            // adding, so in a set of 5 the new entry is index 5, which is then selected.
            if (index < 0)
                index = workingSet_->count();
            workingSet_->addColor(translatedText(ConstString(u"New Color")), editCellColour().getRGB(), index);
            selectCustom(index);
            break;
        }
        case kRemoveTag: {
            int32_t index = selectedCustomIndex();
            if (index < 0)
                break;
            workingSet_->removeAt(index);
            // The selection stays at the same position, or moves to the new last entry. Removing
            // the only entry turns index 0 into -1, which selectCustom ignores.
            if (index >= workingSet_->count())
                index = workingSet_->count() - 1;
            selectCustom(index);
            break;
        }
        // The four adjustments act on the working set as a whole, not on the selected entry, and
        // do not reload the edit colour.
        case kIncSatTag: workingSet_->increaseSaturation(kStep); break;
        case kDecSatTag: workingSet_->decreaseSaturation(kStep); break;
        case kIncLumTag: workingSet_->increaseLightness(kStep); break;
        case kDecLumTag: workingSet_->decreaseLightness(kStep); break;
        default: break;
        }
    }
    UDialogController::onChanged(changedObject, message);
}

int64_t UColorSetupController::notify(FMessage* message)
{
    // The dialog's own OK button (or Return on it) reports to the dialog, which asks here before
    // it closes as confirmed: the edits are kept as for tag 1.
    if (message && message->isId("modal apply") && getDialog() && message->getObject("Window") == getDialog()) {
        keepEdits();
        return 1;
    }
    if (message && message->isId("ColorCell Selected")) {
        // The colour is read from the set the message carries, so one branch serves both the basic
        // and the custom grid.
        CmObject* set = message->getObject("ColorSet");
        if (set && set->isTypeOf("UColorSet", true))
            setEditColor(UColor(static_cast<UColorSet*>(set)->getColor(int32_t(message->getInt("Index")))));
    } else if (message && message->isId("HLS Change")) {
        const int32_t hue = int32_t(message->getInt("Hue"));
        const int32_t saturation = int32_t(message->getInt("Sat"));
        int32_t luminance = 0;
        // The bar supplies a new luminance, so only that number is stored. Another sender supplies
        // hue and saturation; the luminance then comes from its number, and the bar is updated to
        // match.
        if (lumBar_ && message->getObject("Sender") == lumBar_) {
            luminance = int32_t(message->getInt("Lum"));
            getValue("lum")->setInt(luminance);
        } else {
            getValue("hue")->setInt(hue);
            getValue("sat")->setInt(saturation);
            luminance = getValue("lum")->getInt();
            if (lumBar_)
                lumBar_->setValues(hue, luminance, saturation);
        }
        UColor colour;
        colour.setHSL(hue, saturation, luminance);
        showRgb(colour);
    }
    return UDialogController::notify(message);
}

} // namespace vorn
