// UMenuValue, an integer choice among the items of a menu (by position or by item tag), its
// option-menu interface IOptionMenu and the scope that brackets a popup of its menu.
#pragma once

#include "gui/values/unumericvalue.h"

#include <cstdint>

namespace vorn {

class CmArray;
class UMenu;
class UMenuItem;

class IOptionMenu : public FUnknown
{
public:
    static const FUID& iid();

    virtual void setTagMode(bool state) = 0;
    virtual bool isTagMode() = 0;
    // The menu's item list, no reference added; null without a menu.
    virtual CmArray* getMenuItems() = 0;
    virtual void updateRange() = 0;
    virtual void beforePopup() = 0;
};

// Positions count the menu's leaves: submenus stand for their own items. In tag mode the integer
// is the tag of the chosen item and is not constrained. GUI thread only.
class UMenuValue : public UIntValue, public IOptionMenu
{
public:
    VORN_DECLARE_CMCLASS(UMenuValue, UIntValue)

    // Menu flags.
    enum : int32_t
    {
        kTagMode = 1,
        kRefreshBeforePopup = 2,
    };

    // Retains the menu; null makes a new empty one.
    explicit UMenuValue(UMenu* menu = nullptr, bool tagMode = false);
    UMenuValue(const UMenuValue& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }
    CmObject* clone() const override { return new UMenuValue(*this); }

    int32_t constrain(int32_t value) override;
    // To the previous or next item that is not a separator; nothing at the ends.
    void decrement() override;
    void increment() override;
    // The current item's title; " - " for none or a separator.
    void toString(String& out) override;
    void fromString(const char16_t* text) override;

    void setTagMode(bool state) override;
    bool isTagMode() override { return (menuFlags_ & kTagMode) != 0; }
    CmArray* getMenuItems() override;
    // Position mode: 0 to leaves - 1; tag mode: the smallest to the largest tag (0 and 0 for an
    // empty menu).
    void updateRange() override;
    // With kRefreshBeforePopup the menu updates its items.
    void beforePopup() override;
    virtual void afterPopup() {}

    // Releases the old menu; retains the new one (null makes an empty one) and updates the range.
    void setMenu(UMenu* menu);
    UMenu* getMenu() const { return menu_; }
    int32_t getMenuFlags() const { return menuFlags_; }
    void setMenuFlags(int32_t flags) { menuFlags_ = flags; }
    // The item the integer stands for, or null.
    UMenuItem* currentItem() const;

protected:
    ~UMenuValue() override;

private:
    // The leaf position of the current item, -1 when none.
    int32_t currentPosition() const;
    void selectPosition(int32_t position);

    UMenu* menu_ = nullptr;
    int32_t menuFlags_ = 0;
};

// While an option menu shows a menu value's menu: "BeforePopup" on creation and "AfterPopup" at
// the end go to the value's controller with "MenuValue", "Menu" and "Tag". Holds a reference to
// the value for its lifetime.
class UMenuValuePopupScope
{
public:
    explicit UMenuValuePopupScope(UMenuValue& value);
    ~UMenuValuePopupScope();
    UMenuValuePopupScope(const UMenuValuePopupScope&) = delete;
    UMenuValuePopupScope& operator=(const UMenuValuePopupScope&) = delete;

private:
    void tellController(const char* identifier);

    IPtr<UMenuValue> value_;
};

} // namespace vorn
