// UOptionMenu: a text display that shows the current entry of an integer or menu value and pops
// its entries up as a menu or a pop-up list when clicked; the wheel and the arrow keys step
// through them. IMenuPopupSelector, the pop-up list a menu value shows itself.
#pragma once

#include "gui/controls/utextdisplay.h"

#include <cstdint>

namespace vorn {

class UControl;
class UMenu;
class UMenuValue;

// {7B9A5D1E-F108-4FC5-942F-6AC619652B33}. A menu value that answers it shows the pop-up list of
// an option menu itself.
class IMenuPopupSelector : public FUnknown
{
public:
    static const FUID& iid();

    // Shows the entries at the screen point for the control and applies the choice.
    virtual void popup(const UPoint& where, UControl* control) = 0;
};

// GUI thread only. The field leaves room for the drop-down button at its right.
class UOptionMenu : public UTextDisplay
{
public:
    VORN_DECLARE_CMCLASS(UOptionMenu, UTextDisplay)

    enum Style : uint32_t
    {
        kNoDropDown = 0x20000,
        kPopDown = 0x40000,
        kCommandMenu = 0x80000,
        kUpdateItemStates = 0x100000,
        kMenuBreak = 0x200000,
        kPopupSelect = 0x400000,
        kRollover = 0x800000,
        kInvisible = 0x1000000,
        kHideFirst = 0x2000000,
        kAlwaysNotify = 0x4000000,
        kUseMouseCoords = 0x8000000,
        kNoWheel = 0x10000000,
    };

    // A titled menu (name not empty, no "no-title") takes the keyboard focus.
    UOptionMenu(const URect& frame, uint32_t style, UValue* value, const ConstString& name, int32_t valueWidth);
    UOptionMenu(const UOptionMenu& other) = default;

    CmObject* clone() const override { return new UOptionMenu(*this); }
    bool isOperable() const override { return true; }
    // "Wheel": the previous entry for a positive distance, the next for a negative one, skipping
    // one "~-~" separator entry; always handled. Other messages go to the text display.
    int64_t notify(FMessage* message) override;
    // Pops the entries up below the control (at the mouse with "usemousecoords"), as a menu or,
    // with "popupselect", as a pop-up list (a menu value with "commandmenu" or 0x100000 keeps its
    // menu); a choice is set as a user edit. Always true.
    bool mouseDown(const UPoint& point) override;
    // A click beside the field (on the drop-down button or the title) focuses a focus-taking
    // control and opens the entries as a click on the field does. Always taken, except with
    // "rollover".
    bool mouseDownInFrame(const UPoint& point) override;
    // Up/Down, PgUp/PgDown and Pad -/+ step by one within the range, Home and End jump to the
    // ends, Space opens the menu of a focus-taking control.
    bool keyDown(const UKeyCode& key) override;
    // The text display's field, narrowed by the drop-down button unless "nodropdown"; the whole
    // control with "rollover" or "invisible".
    void updateSizeFromFrame() override;
    // "rollover": the frame and the drop-down button show while the mouse is over the control.
    bool mouseEntered(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // "rollover" without the mouse over it, or with "transparent": the control's own font or the
    // scheme's label font, plain, in the label colour (the own font keeps its colour while the
    // value is enabled). Otherwise the text display's.
    const UFont& getTextFont() const override;
    // The text display's fitting, the drop-down button's width added (also with "nodropdown");
    // nothing for a "commandmenu".
    void sizeToFit() override;
    int32_t getFittedWidth() const override;
    // The text display's look and the drop-down button; nothing with "invisible" or "nodraw";
    // only the field's fill with "hidefirst" while the value is at its minimum. "rollover" draws
    // the text, and the frame and the button only while the mouse is over an enabled control.
    bool drawContent(const URect& rect) override;
    // The field frame and the drop-down button unless "nodropdown".
    URect getTitledField() const override;
    // "commandmenu": the menu's title when it has one, else the control's name.
    void getText(String& out) const override;

    // The menu of the menu value, or null.
    virtual UMenu* getMenu() const;
    // Binds a new index-mode menu value over the menu, with the controller (not owned) and the tag
    // of the value it replaces.
    virtual void setMenu(UMenu* menu);

    // The bound value (or the one inside a value proxy) when it is a menu value, else null.
    UMenuValue* getMenuValue() const;
    // Where the pop-up list opens: (left, top) from the control's bottom-left corner, and its
    // size: the width (0: the value display's, else the control's) plus the scroll bar, the height
    // (0: 100). Whatever the width, a longer entry widens the list to fit it.
    void setPopupRect(const URect& rect) { popupRect_ = rect; }
    const URect& getPopupRect() const { return popupRect_; }
    // The button right of the field with a down arrow, pressed while the menu is open.
    void drawDropDown(UDrawPort& port);
    // The width of the drop-down button: 7 with "led", else 12.
    int32_t getDropDownWidth() const;

protected:
    ~UOptionMenu() override = default;

private:
    bool showsRollover() const;
    void drawRollover();
    // The value-range menu of a plain value; a choice of the current entry is applied only with
    // "alwaysnotify" or "commandmenu".
    void popupRange(const UPoint& where);
    // The entries as a string list in a selector pop-up at popupRect from the bottom-left corner,
    // widened to its longest entry (at most the screen's width); a menu value that shows its own
    // list shows it where the menu would open.
    void popupList(const UPoint& where, const UPoint& corner);

    URect popupRect_;
};

} // namespace vorn
