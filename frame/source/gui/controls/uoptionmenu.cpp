// UOptionMenu: the drop-down control over an integer or menu value.
#include "gui/controls/uoptionmenu.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/upopupselector.h"
#include "gui/controls/uvaluemenu.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/matrix/ustringlist.h"
#include "gui/menus/umenu.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uframedrawport.h"
#include "gui/values/umenuvalue.h"

#include <algorithm>
#include <limits>

namespace vorn {

namespace {

// Shows a value as text with an arrow beside it and lets the user change it by mouse, wheel or
// key. In the plain layout the text field gives up the arrow's width at its right, and the arrow
// is drawn in that strip. A mouse press opens the choices in one of three ways: a pop-up list, the
// menu of a UMenuValue, or a menu built from the value's range. The list and the range menu turn
// the picked index back into a value within beginEdit and endEdit. Wheel and keys step the value
// directly, except space, which acts as a mouse press.
constexpr int32_t kLedDropDownWidth = 7;
constexpr int32_t kDropDownWidth = 12;
// The value kind (the 4 low flag bits) whose wheel direction is not reversed.
constexpr uint32_t kForwardWheelKind = 4;
constexpr uint32_t kKindMask = 0xF;

// A row's text is drawn 3 pixels in from either side.
constexpr int32_t kListTextInsets = 6;
// The pop-up list keeps this far inside the screen's edges.
constexpr int32_t kPopupScreenMargin = 8;

// The width of the screen holding the point, else of the first one; no limit without screens.
int32_t screenWidthAt(const UPoint& point)
{
    UDesktop* desktop = UDesktop::peek();
    URect screen;
    if (!desktop || !desktop->getMonitorRect(std::max(0, desktop->getMonitorAt(point)), false, screen))
        return std::numeric_limits<int32_t>::max() / 2;
    return screen.getWidth();
}

// Judges the value by the text of its present setting, so the wheel code can ask only after a step
// has landed on the entry.
bool isSeparator(UValue* value)
{
    String text;
    value->getText(text);
    return text.compare(String(u"~-~")) == 0;
}

} // namespace

MetaClass UOptionMenu::metaClass("UOptionMenu", nullptr, nullptr, &UTextDisplay::metaClass);

UOptionMenu::UOptionMenu(const URect& frame, uint32_t style, UValue* value, const ConstString& name, int32_t valueWidth)
    : UTextDisplay(frame, style, value, name, valueWidth)
{
    setAlignment(kAlignLeft);
    if (!name_.isEmpty() && !hasStyle(kNoTitle))
        setWantsFocus(true);
    // The base constructor cannot reach this class's version of the method, so the room for the
    // arrow is taken off here.
    updateSizeFromFrame();
}

int32_t UOptionMenu::getDropDownWidth() const { return hasStyle(kLed) ? kLedDropDownWidth : kDropDownWidth; }

// Looks through one UValueProxy to its target, so a menu behind a proxy is found too. Null when
// the value, or the proxy's target, is no UMenuValue; callers then fall back to the plain range.
UMenuValue* UOptionMenu::getMenuValue() const
{
    UValue* value = value_;
    if (value->isTypeOf("UValueProxy", true))
        value = static_cast<UValueProxy*>(value)->getTarget();
    return value && value->isTypeOf("UMenuValue", true) ? static_cast<UMenuValue*>(value) : nullptr;
}

UMenu* UOptionMenu::getMenu() const
{
    UMenuValue* menuValue = getMenuValue();
    return menuValue ? menuValue->getMenu() : nullptr;
}

void UOptionMenu::setMenu(UMenu* menu)
{
    auto value = IPtr<UMenuValue>::adopt(new UMenuValue(menu, false));
    // Controller and tag are taken from the value still bound, so this must come before setValue
    // replaces it.
    value->setController(value_->getControllerObject(), value_->getTag(), false);
    setValue(value);
}

void UOptionMenu::updateSizeFromFrame()
{
    // These styles use the whole frame as the field; a rollover control draws its arrow inside
    // that area instead of beside it.
    if (hasStyle(kRollover) || hasStyle(kInvisible)) {
        setRects(getFrameRect(), URect(0, 0, getFrameRect().getWidth(), getFrameRect().getHeight()));
        return;
    }
    UTextDisplay::updateSizeFromFrame();
    if (hasStyle(kNoDropDown))
        return;
    URect field = getSizeRect();
    // Held at the left edge so that a narrow control gets an empty field, not an inverted one: a
    // field from 0 to 10 less an arrow of 12 ends at 0, not at -2.
    field.right = std::max(field.left, field.right - getDropDownWidth());
    setRects(getFrameRect(), field);
}

void UOptionMenu::sizeToFit()
{
    if (!hasStyle(kCommandMenu))
        UTextDisplay::sizeToFit();
}

int32_t UOptionMenu::getFittedWidth() const
{
    return wrapCoordinate(int64_t(UTextDisplay::getFittedWidth()) + getDropDownWidth());
}

bool UOptionMenu::drawContent(const URect& rect)
{
    if (hasStyle(kInvisible) || hasStyle(kNoDraw))
        return true;
    // At its minimum the value counts as showing nothing: only the field's background is painted,
    // without text or arrow, and a transparent control paints nothing at all.
    if (hasStyle(kHideFirst) && value_->getInt() == value_->getMin()) {
        if (!hasStyle(kTransparent)) {
            UDrawPort port(this);
            port.setBrush(getFieldBrush());
            port.fillRect(URect(0, 0, getWidth(), getHeight()));
        }
        return true;
    }
    if (hasStyle(kRollover)) {
        drawRollover();
        return true;
    }
    UTextDisplay::drawContent(rect);
    if (!hasStyle(kNoDropDown)) {
        // The arrow lies to the right of the field that updateSizeFromFrame narrowed, so it goes
        // through a port for the frame.
        UFrameDrawPort port(this);
        drawDropDown(port);
    }
    return true;
}

// The flag comes from mouseEntered and mouseExited; a disabled value keeps the control in its
// resting look even under the mouse.
bool UOptionMenu::showsRollover() const { return (getFlags() & kMouseOver) != 0 && value_->isEnabled(); }

void UOptionMenu::drawRollover()
{
    UDrawPort port(this);
    if (showsRollover()) {
        UScheme& scheme = getControlScheme(this);
        const URect& field = getSizeRect();
        if (hasStyle(kTransparent))
            scheme.drawFrame(port, field, false);
        else
            scheme.drawElement(port, field, UScheme::kDataFieldElement, nullptr);
        drawDropDown(port);
    }
    drawText(port, URect(3, 0, getWidth(), getHeight()));
}

bool UOptionMenu::mouseEntered(const UPoint& point)
{
    if (!hasStyle(kRollover))
        return false;
    setMouseOver(true);
    return true;
}

bool UOptionMenu::mouseExited(const UPoint& point)
{
    if (hasStyle(kRollover))
        setMouseOver(false);
    return true;
}

const UFont& UOptionMenu::getTextFont() const
{
    // The label look below is for a rollover control at rest, and for a transparent one also under
    // the mouse; the rest use the base font.
    if (!hasStyle(kRollover) || ((getFlags() & kMouseOver) != 0 && !hasStyle(kTransparent)))
        return UTextDisplay::getTextFont();
    // One object serves all option menus, so the returned reference holds its content only until
    // the next call that gets this far.
    static UFont font;
    UScheme& scheme = getControlScheme(this);
    const UFont* own = getOwnFont();
    font = own ? *own : UFont(scheme.getFont(UScheme::kLabelFont));
    // The inactive colour replaces even that of the control's own font; while the value is enabled
    // an own font keeps its colour.
    if (!value_->isEnabled())
        font.setColor(scheme.getColor(UScheme::kLabelColorInactive));
    else if (!own)
        font.setColor(scheme.getColor(UScheme::kLabelColor));
    font.setStyle(0);
    return font;
}

// Adds the arrow's width back to the field, so that the titled field takes in the arrow as well.
URect UOptionMenu::getTitledField() const
{
    URect field = getFieldFrame();
    if (!hasStyle(kNoDropDown))
        field.right += getDropDownWidth();
    return field;
}

void UOptionMenu::drawDropDown(UDrawPort& port)
{
    UScheme& scheme = getControlScheme(this);
    const URect& field = getSizeRect();
    URect button(field.right, field.top, field.right + getDropDownWidth(), field.bottom);
    // The field fills the frame here, so the arrow is placed inward from the right edge: a width
    // of 100 and an arrow of 12 give a button from 87 to 99.
    if (hasStyle(kRollover)) {
        button.right = getWidth() - 1;
        button = URect(button.right - getDropDownWidth(), 2, button.right, getHeight() - 1);
    }
    if (hasStyle(kLed)) {
        if (!hasStyle(kTransparent) && !hasStyle(kRollover)) {
            port.setBrush(getFieldBrush());
            port.fillRect(button);
        }
        port.setPen(UPen(getLedColor()));
    } else {
        const bool pressed = (getFlags() & kHighlight) != 0;
        scheme.drawElement(port, button, pressed ? UScheme::kFlatButtonElement : UScheme::kRaisedPanelElement, nullptr);
        if (!pressed)
            button.right -= 1;
        if (value_->isEnabled())
            port.setPenColor(0);
        else
            port.setPen(scheme.getPen(UScheme::kLabelColorInactive));
    }
    scheme.drawArrow(port, button, UScheme::kArrowDown);
}

// A command menu stands for its commands, not for a current choice, so it shows the menu's title,
// or its own name when there is no menu or no title.
void UOptionMenu::getText(String& out) const
{
    if (!hasStyle(kCommandMenu)) {
        UTextDisplay::getText(out);
        return;
    }
    UMenu* menu = getMenu();
    if (menu && !menu->getTitle().isEmpty())
        out = String(menu->getTitle());
    else
        out = String(name_);
}

const FUID& IMenuPopupSelector::iid()
{
    static const FUID id = FUID::fromInts(0x7B9A5D1E, 0xF1084FC5, 0x942F6AC6, 0x19652B33);
    return id;
}

bool UOptionMenu::mouseDown(const UPoint& point)
{
    if (!value_->isEnabled())
        return true;
    // Handlers that run while the choices are open may release this control or bind another value;
    // both must last until the highlight is cleared below.
    IPtr<UOptionMenu> keepSelf(this);
    IPtr<UValue> keepValue(value_);
    UPoint corner(0, getHeight());
    localToScreen(corner);
    const UPoint where = hasStyle(kUseMouseCoords) ? UPoint(OsDisplay::instance().mousePosition()) : corner;
    setFlag(kHighlight, true);
    invalidRect(URect(0, 0, getWidth(), getHeight()));
    UMenuValue* menuValue = getMenuValue();
    const bool hasMenu = menuValue && menuValue->getMenu();
    // The list is used when there is no menu, or when the menu needs neither item states updated
    // nor command handling. With kPopupSelect and kCommandMenu a control that has a menu therefore
    // opens the menu, while one without a menu still opens the list.
    if (hasStyle(kPopupSelect) && (!hasMenu || !(style_ & (kUpdateItemStates | kCommandMenu)))) {
        popupList(where, corner);
    } else if (menuValue) {
        // A command menu keeps its range and marks no item; any other takes its range from the
        // menu as it is now, since items may have come or gone since the menu was set.
        const uint32_t options = (hasStyle(kCommandMenu) ? UValueMenu::kNoCheck : UValueMenu::kUpdateRange) |
                                 (hasStyle(kUpdateItemStates) ? UValueMenu::kUpdateItemStates : 0);
        UValueMenu::popupMenuValue(where, menuValue, options);
    } else {
        popupRange(where);
    }
    setFlag(kHighlight, false);
    invalidRect(URect(0, 0, getWidth(), getHeight()));
    return true;
}

// Takes the focus before the choices open, and then runs the same path as a press in the field. A
// press on a disabled control is still answered true, but changes nothing.
bool UOptionMenu::mouseDownInFrame(const UPoint& point)
{
    if (hasStyle(kRollover))
        return false;
    if (value_->isEnabled()) {
        if (wantsFocus())
            takeFocus();
        mouseDown(point);
    }
    return true;
}

void UOptionMenu::popupRange(const UPoint& where)
{
    // The entry chosen is one of the value the menu shows, also when another one is bound while
    // the menu is open.
    IPtr<UValue> value(value_);
    // Read before the menu opens, so the choice is compared with the setting the menu was opened
    // on, not with one made meanwhile.
    const int32_t former = value->getInt();
    const bool command = hasStyle(kCommandMenu);
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(UValueMenu::createValueMenu(value, nullptr, hasStyle(kMenuBreak) ? 1 : 0, command));
    if (!menu)
        return;
    const int32_t index = menu->popup(where);
    if (index < 0)
        return;
    value->enableNotify(false);
    const int32_t chosen = value->getMin() + index;
    value->enableNotify(true);
    value->beginEdit();
    // Picking the present entry again sets nothing, except for a command, which must run each
    // time, or with kAlwaysNotify. With a minimum of 5, index 2 gives 7.
    if (command || hasStyle(kAlwaysNotify) || chosen != former)
        value->setInt(chosen, true);
    value->endEdit(true);
}

void UOptionMenu::popupList(const UPoint& where, const UPoint& corner)
{
    // The row chosen is one of the value the list shows, also when another one is bound while
    // the list is open.
    IPtr<UValue> value(value_);
    IPtr<UMenuValue> menuValue(getMenuValue());
    if (menuValue) {
        // A menu value that brings its own selector takes over the whole choice, including setting
        // the value; nothing below runs then.
        if (IPtr<IMenuPopupSelector> selector = vorn::queryInterface<IMenuPopupSelector>(static_cast<CmObject*>(menuValue.get()))) {
            selector->popup(where, this);
            return;
        }
        menuValue->updateRange();
    }
    // Handlers run while the list is open may rebuild the menu or give the value another one:
    // the menu stays alive for this run.
    IPtr<UMenu> menu(menuValue ? menuValue->getMenu() : nullptr);
    // In tag mode a row is an item's position and the value holds that item's tag; otherwise a row
    // is the distance from the value's minimum. Selecting the current row and setting the picked
    // one must both follow the same mode.
    const bool tagMode = menu && menuValue->isTagMode();
    std::vector<String> texts;
    int32_t selected = 0;
    if (tagMode) {
        // Every item visited adds one text, so row and item index stay equal and getItem(row)
        // below finds the picked item. A tag that matches no item leaves the first row selected.
        for (int32_t i = 0; i < menu->countItems() && i < UValueMenu::kMaxEntries; ++i) {
            UMenuItem* item = menu->getItem(i);
            texts.emplace_back(item->getTitle());
            if (item->getTag() == value->getInt())
                selected = i;
        }
    } else {
        UValueMenu::collectTexts(*value, texts);
        // Computed in 64 bits, since the distance from a very low minimum may exceed int32. A
        // minimum of 10 and a value of 13 select row 3.
        selected = int32_t(int64_t(value->getInt()) - value->getMin());
    }
    if (texts.empty())
        return;
    // The first usable width wins: that of popupRect_, then the value width, then the control's
    // own. The scroll bar is added on top, so it does not take room from the texts.
    int32_t width = popupRect_.getWidth();
    if (width < 1)
        width = getValueWidth();
    if (width < 1)
        width = getWidth();
    const int32_t scrollBar = getControlScheme(this).getMetric(UScheme::kScrollBarWidth);
    width += scrollBar;
    const int32_t height = popupRect_.getHeight() >= 1 ? popupRect_.getHeight() : 100;
    IPtr<UStringList> rows = IPtr<UStringList>::adopt(
        new UStringList(URect(0, 0, width, height), UMatrixView::kRowSelection | UMatrixView::kSingleSelection, 0, nullptr));
    for (const String& text : texts)
        rows->addRowString(text.text16());
    // A wider entry widens the list to its text and the rows' insets beside the scroll bar, so
    // that no entry is cut; never past the screen the list opens on.
    rows->widenToFit(kListTextInsets + scrollBar, screenWidthAt(corner) - 2 * kPopupScreenMargin);
    if (selected >= 0 && selected < int32_t(texts.size())) {
        rows->selectRow(selected);
        rows->scrollCellIntoView(0, selected);
    }
    int32_t row = -1;
    int32_t column = 0;
    bool picked = false;
    {
        UMatrixPopupSelector selector(rows.get(), this);
        picked = selector.popup(UPoint(corner.x + popupRect_.left, corner.y + popupRect_.top), row, column, 0);
    }
    if (!picked || row < 0 || row >= int32_t(texts.size()))
        return;
    if (tagMode) {
        // A row of a menu the value no longer has means nothing to it.
        UMenuItem* item = menuValue->getMenu() == menu ? menu->getItem(row) : nullptr;
        if (!item)
            return;
        value->beginEdit();
        value->setInt(item->getTag(), true);
    } else {
        value->beginEdit();
        value->setInt(int32_t(int64_t(value->getMin()) + row), true);
    }
    value->endEdit(true);
}

int64_t UOptionMenu::notify(FMessage* message)
{
    if (!message || !message->isId("Wheel"))
        return UTextDisplay::notify(message);
    // A wheel message that is not acted on is still answered 1 and does not reach the base class.
    if (message->getInt("Axis") == 2 || !value_->isEnabled() || hasStyle(kNoWheel) || hasStyle(kCommandMenu))
        return 1;
    // The sign is turned, so a positive distance steps towards the minimum: a distance of 1 gives
    // -1 and a decrement. For the forward kind it is turned back and increments.
    double d = -message->getFloat("Distance");
    if ((value_->getFlags() & kKindMask) == kForwardWheelKind)
        d = -d;
    if (d >= -0.0001 && d <= 0.0001)
        return 1;
    IPtr<UOptionMenu> keepSelf(this);
    IPtr<UValue> keepValue(value_);
    // Lives until the return, so it spans both the step and the extra one over a separator. With a
    // separator at 3, a step up from 2 ends on 4.
    const UJoinedEdit edit(*keepValue, false);
    if (d < 0) {
        value_->decrement();
        if (isSeparator(value_))
            value_->decrement();
    } else {
        value_->increment();
        if (isSeparator(value_))
            value_->increment();
    }
    return 1;
}

bool UOptionMenu::keyDown(const UKeyCode& key)
{
    // A false answer leaves the key unused; keys with a modifier are left alone, as are all keys
    // of a command menu.
    if (hasStyle(kCommandMenu) || !value_->isEnabled() || key.modifiers != 0)
        return false;
    const int32_t current = value_->getInt();
    const int32_t minimum = value_->getMin();
    const int32_t maximum = value_->getMax();
    int32_t next = current;
    switch (key.type) {
    case UKeyType::kSpace:
        if (!wantsFocus())
            return false;
        mouseDown(UPoint(0, 0));
        return true;
    case UKeyType::kEnd:
        next = maximum;
        break;
    case UKeyType::kHome:
        next = minimum;
        break;
    case UKeyType::kUp:
    case UKeyType::kPageUp:
    case UKeyType::kPadSubtract:
        // Comparing before subtracting stops at the minimum and also brings a setting below it
        // back into range, without overflow at the lowest int32.
        next = current > minimum ? current - 1 : minimum;
        break;
    case UKeyType::kDown:
    case UKeyType::kPageDown:
    case UKeyType::kPadAdd:
        next = current < maximum ? current + 1 : maximum;
        break;
    default:
        return false;
    }
    // At the end of the range the key is still taken, but no edit is made, so nothing is reported
    // as a change.
    if (next != current)
        value_->editInt(next);
    return true;
}

} // namespace vorn
