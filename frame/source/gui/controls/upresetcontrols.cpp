// The preset controller, the preset option menu with in-place renaming, and the preset view.
#include "gui/controls/upresetcontrols.h"

#include "collect/utranslatedstring.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/utextedit.h"
#include "gui/menus/umenu.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uscheme.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/upresetlistvalue.h"
#include "gui/view/uframe.h"
#include "storage/fpresetlist.h"
#include "storage/fpresetpool.h"

#include <string_view>

namespace vorn {

namespace {

// Connects preset lists to the controls that store, remove, rename and choose presets.
// UPresetController hands out action values by name and turns their changes into calls on its
// UPresetListValue. UPresetOptionMenu shows that value, opens a preset menu for lists with
// sublists, and on an Alt press lays a text edit over itself whose end renames the preset.
// UPresetView packs such a menu and two buttons into a frame and reaches the value through the
// menu. In each class the work starts in onChanged or mouseDown, and the list value does the
// storing.
const UTranslatedString kSavePreset("Save Preset");
const UTranslatedString kRemovePreset("Remove Preset");
const UTranslatedString kPresets("Presets");
const UTranslatedString kStore("Store");
const UTranslatedString kRemove("Remove");

constexpr uint32_t kPresetControlStyle = 0x4000001;
constexpr uint32_t kMidiPlugBits = 0x220;
constexpr uint32_t kViewMenuStyle = 0x40020;
constexpr int32_t kWideMenuWidth = 88;
constexpr int32_t kWideButtonWidth = 78;

// Answers no modifiers without a controller, so the Alt rename cannot start then.
uint32_t currentModifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

// The element's option properties decide the preset menu's style, else its "style" attribute.
uint32_t presetControlStyle(FTagNode& element)
{
    uint32_t style = kPresetControlStyle;
    // One option property is enough to take this branch, and the "style" attribute is then not
    // read at all, even if none of the three names below is present.
    if (countProperties(element, nullptr) > 0) {
        if (getPropertyBool(element, "midiplugstyle", false))
            style = (style & ~1u) | kMidiPlugBits;
        if (getPropertyBool(element, "invisible", false))
            style |= UOptionMenu::kInvisible;
        if (getPropertyBool(element, "hidefirst", false))
            style |= UOptionMenu::kHideFirst;
    } else if (FControlNode* control = FControlNode::cast(&element)) {
        int32_t written = 0;
        // A style that can be read replaces the default completely; otherwise the default stays.
        // kPopDown is added below in every case.
        if (getControlDisplayStyle(control->getKeptAttributes(), written))
            style = uint32_t(written);
    }
    return style | UOptionMenu::kPopDown;
}

} // namespace

// ---- UPresetController ----

UPresetController::UPresetController(UPresetListValue* value) : value_(value) {}

// The copy shares the value objects and takes a reference to each one that exists. The action
// values are not redirected: those made by the other controller keep it as their controller.
UPresetController::UPresetController(const UPresetController& other)
    : FController(other), value_(other.value_), store_(other.store_), remove_(other.remove_), rename_(other.rename_),
      storeRemoveMenu_(other.storeRemoveMenu_)
{
    for (CmObject* held : {static_cast<CmObject*>(value_), static_cast<CmObject*>(store_),
                           static_cast<CmObject*>(remove_), static_cast<CmObject*>(rename_),
                           static_cast<CmObject*>(storeRemoveMenu_)})
        if (held)
            held->addRef();
}

// An action value is detached only if it still names this controller, so values shared through a
// copy keep reporting to the one that made them. The list value is released here although the
// constructor taking it adds no reference: that constructor takes over one from its caller.
UPresetController::~UPresetController()
{
    // A control may hold an action value beyond this controller: it must not report to it.
    for (UValue* action : {store_, remove_, rename_, static_cast<UValue*>(storeRemoveMenu_)})
        if (action && action->getControllerObject() == this)
            action->setController(nullptr, action->getTag(), false);
    for (CmObject* held : {static_cast<CmObject*>(value_), static_cast<CmObject*>(store_),
                           static_cast<CmObject*>(remove_), static_cast<CmObject*>(rename_),
                           static_cast<CmObject*>(storeRemoveMenu_)})
        if (held)
            held->release();
}

// Creates the value on first request and stores it in the caller's slot, so later requests get the
// same object. Naming this controller is what brings its changes to onChanged. The slot owns the
// reference and the destructor releases it.
UValue* UPresetController::actionValue(UValue*& slot)
{
    if (!slot) {
        slot = new UValue;
        slot->setController(this, 0, false);
    }
    return slot;
}

// A null name is treated as empty and matches nothing. The answered pointers stay owned by this
// controller.
UValue* UPresetController::getValue(const char* name)
{
    const std::string_view asked(name ? name : "");
    if (asked == "preset list")
        return value_;
    if (asked == "store preset")
        return actionValue(store_);
    if (asked == "remove preset")
        return actionValue(remove_);
    if (asked == "rename preset")
        return actionValue(rename_);
    if (asked == "storeremovemenu") {
        // Built once, on the first request. The item tags are what onChanged later reads back from
        // the value to tell saving from removing.
        if (!storeRemoveMenu_) {
            IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu);
            menu->appendItem(kSavePreset.text(), kSaveItemTag, nullptr);
            menu->appendSeparator();
            menu->appendItem(kRemovePreset.text(), kRemoveItemTag, nullptr);
            storeRemoveMenu_ = new UMenuValue(menu.get(), true);
            storeRemoveMenu_->setController(this, 0, false);
        }
        return storeRemoveMenu_;
    }
    return nullptr;
}

UView* UPresetController::createView(FTagNode* element, UIDescription* description)
{
    if (!element || !value_ || std::string_view(element->getName().text8()) != "preset control")
        return nullptr;
    URect frame;
    // Only a view element carries a rectangle; for other kinds the menu starts with a default
    // frame.
    if (element->isKind(kTagView))
        frame = URect(static_cast<FViewNode*>(element)->getRect());
    return new UPresetOptionMenu(frame, presetControlStyle(*element), value_);
}

void UPresetController::onChanged(CmObject* changedObject, int32_t message)
{
    if (!value_ || !changedObject)
        return;
    if (changedObject == storeRemoveMenu_) {
        // The menu value holds the tag of the chosen item, so it is handled apart from the action
        // values below, where any nonzero number counts as a press.
        const int32_t tag = storeRemoveMenu_->getInt();
        if (tag == kSaveItemTag)
            value_->storePreset(nullptr);
        else if (tag == kRemoveItemTag)
            value_->removePreset();
        return;
    }
    // changedObject is not null here, so a slot that was never requested cannot match. A value
    // going back to 0 after a press triggers nothing.
    const auto* action = static_cast<CmObject*>(changedObject);
    if (action == store_ && store_->getInt() != 0)
        value_->storePreset(nullptr);
    else if (action == remove_ && remove_->getInt() != 0)
        value_->removePreset();
    else if (action == rename_ && rename_->getInt() != 0)
        value_->renamePreset(nullptr);
}

// ---- UPresetOptionMenu ----

UPresetOptionMenu::UPresetOptionMenu(const URect& frame, uint32_t style, UValue* value)
    : UOptionMenu(frame, style | kPopDown, value, ConstString(u""), -1)
{
}

// Checks the type before casting, because the menu can be given any UValue. Callers take null as a
// sign to fall back to plain option menu behaviour or to skip the rename.
UPresetListValue* UPresetOptionMenu::presetValue() const
{
    UValue* value = getValue();
    return value && value->isTypeOf("UPresetListValue", true) ? static_cast<UPresetListValue*>(value) : nullptr;
}

bool UPresetOptionMenu::mouseDown(const UPoint& point)
{
    UPresetListValue* value = presetValue();
    if (!value)
        return UOptionMenu::mouseDown(point);
    // Needs a hit, a preset that may be changed, Alt held and no edit already open; otherwise the
    // press goes on to open a menu.
    if (hitTest(point) && value->isPresetModifiable() && (currentModifiers() & UModifier::kAlt) && !renameEdit_) {
        String name;
        value->getPresetName(name);
        // The edit covers the whole menu and takes over its font and brush, so the name seems to
        // be edited in place.
        renameEdit_ = new UTextEdit(getSizeRect(), 0, "", ConstString(u""), -1);
        renameEdit_->setText(name);
        renameEdit_->setTextFont(getTextFont());
        renameEdit_->setBackgroundBrush(getFieldBrush());
        addView(renameEdit_);
        // Registered before takeFocus, so that changes the edit reports from then on reach
        // onChanged, which notices the end of the editing.
        FObject::addDependent(static_cast<CmObject*>(renameEdit_), static_cast<IDependent*>(this));
        renameEdit_->takeFocus();
        return true;
    }
    FPresetList* list = value->getList();
    // Only lists with sublists need the menu built here; a missing or flat list is left to
    // UOptionMenu.
    if (list && list->countSubLists() > 0) {
        IPtr<UMenu> menu =
            IPtr<UMenu>::adopt(UPresetListValue::buildPresetMenu(list, value->getInt(), value, nullptr, false));
        // A pop-down menu opens at the lower edge: for a control 18 high the local point is (0,
        // 18). Without the style bit it opens at the upper edge. popup gets the point in screen
        // coordinates.
        UPoint where(0, (getStyle() & kPopDown) ? getHeight() : 0);
        localToScreen(where);
        menu->popup(where);
        return true;
    }
    return UOptionMenu::mouseDown(point);
}

void UPresetOptionMenu::onChanged(CmObject* changedObject, int32_t message)
{
    if (renameEdit_ && changedObject == renameEdit_) {
        UDesktop* desktop = UDesktop::peek();
        // While the edit is still the desktop's inline edit, the change is ordinary typing and
        // goes to the base class. Once it is not, or there is no desktop, the rename is finished.
        if (!desktop || desktop->getInlineEdit() != renameEdit_) {
            endRename();
            return;
        }
    }
    UOptionMenu::onChanged(changedObject, message);
}

void UPresetOptionMenu::endRename()
{
    UTextEdit* edit = renameEdit_;
    // Cleared first, so a change reported during the steps below cannot enter endRename a second
    // time.
    renameEdit_ = nullptr;
    // If the menu no longer holds a preset list value, the typed name is dropped, but the edit is
    // still taken down.
    if (UPresetListValue* value = presetValue()) {
        String text;
        edit->getText(text);
        value->renamePreset(text.text16());
    }
    // The dependency goes before the view does, so removing the edit is no longer reported here.
    // The release comes last, after the final use of edit.
    FObject::removeDependent(static_cast<CmObject*>(edit), static_cast<IDependent*>(this));
    removeView(edit);
    edit->release();
    invalidate();
}

// ---- UPresetView ----

UPresetView::UPresetView(const UPoint& position, CmObject* target, const char16_t* listName, bool wide)
{
    FPresetPool* pool = FPresetPool::instance();
    // Without a pool the list is null; the value is still created, and the menu's mouseDown copes
    // with a missing list.
    FPresetList* list = pool ? pool->getPresetList(listName, kPresetListInMemory, nullptr) : nullptr;
    IPtr<UPresetListValue> value = IPtr<UPresetListValue>::adopt(new UPresetListValue(target, list, 0));
    build(position, value.get(), wide);
}

UPresetView::UPresetView(const UPoint& position, UPresetListValue* value, bool wide)
{
    build(position, value, wide);
}

void UPresetView::build(const UPoint& position, UPresetListValue* value, bool wide)
{
    const UScheme& scheme = getControlScheme(this);
    const int32_t m0 = scheme.getMetric(UScheme::kMargin);
    const int32_t m1 = scheme.getMetric(UScheme::kButtonHeight);
    const int32_t m3 = scheme.getMetric(UScheme::kDataFieldHeight);
    // The 248 covers the menu of 88, two buttons of 78 and 4 spare. With a margin of 8 the width
    // is 280, the menu spans 8 to 96, Store 104 to 182 and Remove 190 to 268.
    const int32_t width = wide ? 4 * m0 + 248 : 100;
    const int32_t height = wide ? m1 + m0 + 20 : m0 + 2 * m1 + m3 + 34;
    setFrame(URect(position.x, position.y, position.x + width, position.y + height), false);

    auto* frame = new UFrame(URect(0, 0, width, height), UFrame::kGroupFrameStyle, ConstString(kPresets.text()));
    frame->setBrush(UBrush());
    addView(frame);
    const URect client = frame->getSizeRect();
    URect menuRect;
    URect storeRect;
    URect removeRect;
    if (wide) {
        menuRect = URect(m0, 0, m0 + kWideMenuWidth, m1);
        storeRect = URect(menuRect.right + m0, 0, menuRect.right + m0 + kWideButtonWidth, m1);
        removeRect = URect(storeRect.right + m0, 0, storeRect.right + m0 + kWideButtonWidth, m1);
    } else {
        // Stacked from the bottom up, so each rectangle depends on the one before it. With a
        // margin of 8, buttons 20 high and a field height of 18 the view is 100 x 100: Remove
        // spans 72 to 92, Store 44 to 64 and the menu 18 to 36.
        const URect inset(m0, m0, client.getWidth() - m0, client.getHeight() - m0);
        removeRect = URect(inset.left, inset.bottom - m1, inset.right, inset.bottom);
        storeRect = URect(inset.left, removeRect.top - m0 - m1, inset.right, removeRect.top - m0);
        menuRect = URect(inset.left, storeRect.top - m0 - m3, inset.right, storeRect.top - m0);
    }
    menu_ = new UPresetOptionMenu(menuRect, kViewMenuStyle, value);
    frame->addView(menu_);
    const struct
    {
        const char16_t* title;
        int32_t tag;
        URect rect;
    } buttons[] = {{kStore.text(), kStoreTag, storeRect}, {kRemove.text(), kRemoveTag, removeRect}};
    for (const auto& b : buttons) {
        // Each button gets its own value, with this view as controller and the tag that tells the
        // two apart in onChanged.
        IPtr<UValue> pressed = IPtr<UValue>::adopt(new UValue);
        pressed->setController(this, b.tag, false);
        // The scheme may answer no control; that button is then left out and the rest of the view
        // still works.
        if (UControl* button =
                getControlScheme(this).createControl(UScheme::kTextButtonControl, b.rect, 0, pressed.get(), b.title))
            frame->addView(button);
    }
}

// The view keeps no pointer of its own to the list value but asks the menu each time, so it
// follows whatever value the menu holds.
UPresetListValue* UPresetView::getPresetValue() const
{
    UValue* value = menu_ ? menu_->getValue() : nullptr;
    return value && value->isTypeOf("UPresetListValue", true) ? static_cast<UPresetListValue*>(value) : nullptr;
}

void UPresetView::onChanged(CmObject* changedObject, int32_t message)
{
    // The type test must come before the cast, as other objects may report changes here too.
    if (!changedObject || !changedObject->isTypeOf("UValue", true))
        return;
    auto* value = static_cast<UValue*>(changedObject);
    UPresetListValue* presets = getPresetValue();
    // A change to 0 is the button being let go, not a press, and is ignored, so one click does not
    // store or remove twice.
    if (!presets || value->getInt() == 0)
        return;
    if (value->getTag() == kStoreTag)
        presets->storePreset(nullptr);
    else if (value->getTag() == kRemoveTag)
        presets->removePreset();
}

} // namespace vorn
