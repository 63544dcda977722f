// UComboBox, a text field with a drop-down list: the user types a text or picks an entry of a
// list value, and the picked entry's text becomes the text value.
#pragma once

#include "base/fstring.h"
#include "gui/controls/ucontrol.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FTagNode;
class IController;
class UFont;
class UUpDownBox;
class UView;

// The control's value is the text value; the list value gives the entries over its index range
// (any integer value whose text follows its integer; a UMenuValue with a menu pops up its menu).
// The box holds an edit view at the left and a 13-pixel arrow button at the right as children.
// GUI thread only.
class UComboBox : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UComboBox, UControl)

    // Flags.
    static constexpr uint32_t kUpdateTargetOnSelect = 0x1;
    // The arrow button's tag; its value reporting a non-zero value opens the choice.
    static constexpr int32_t kArrowTag = 100;
    static constexpr int32_t kArrowWidth = 13;
    static constexpr int32_t kDefaultListHeight = 100;

    UComboBox();
    // The edit view is a UTextEdit over the text value with the style, title and justification;
    // the list value (may be null) gets a reference. A null text value: an empty UStringValue of
    // the box's own.
    UComboBox(const URect& frame, uint32_t style, UValue* textValue, UValue* listValue, const ConstString& title,
              uint8_t justification);
    // The given edit view (the caller's reference; may be null) takes the left part.
    UComboBox(const URect& frame, UValue* textValue, UValue* listValue, UView* editView);
    // Shares the list value; the copy gets an arrow button of its own and a clone of the edit view,
    // so that its children are its own.
    UComboBox(const UComboBox& other);

    CmObject* clone() const override { return new UComboBox(*this); }
    // A non-zero report of a value other than the text value with the arrow's tag opens the
    // choice; other reports go to the control.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Down Arrow opens the choice and is consumed; other keys go to the control.
    bool keyDown(const UKeyCode& key) override;
    // Hands the focus to the edit view.
    void onFocusGained() override;

    // Removes and releases the old edit view when it is a child; the new one (the caller's
    // reference; may be null) takes the left part.
    void setEditView(UView* view);
    UView* getEditView() const { return editView_; }
    // Releases the old list value and keeps the new one (may be null) with a reference.
    void setListValue(UValue* value);
    UValue* getListValue() const { return listValue_; }
    UUpDownBox* getArrowButton() const { return arrow_; }
    void setTargetUpdateOnSelect(bool on);
    bool isTargetUpdateOnSelect() const { return (flags_ & kUpdateTargetOnSelect) != 0; }
    void setListHeight(int32_t height) { listHeight_ = height; }
    int32_t getListHeight() const { return listHeight_; }
    // Passed to the edit view when it is a text display.
    void setFont(const UFont& font);
    // Passed to the edit view when it is a text edit.
    void setJustification(uint8_t justification);

    // Opens the choice below the box and waits for it: the menu of a menu value, else a list of
    // the entry texts. Answers the chosen index (menu) or row (list), or -1 when nothing was
    // chosen, there is no list value or it has no entries.
    int32_t popup();

protected:
    ~UComboBox() override;

private:
    void makeArrow();
    URect editRect() const;
    int32_t popupList(UValue& list);
    // The entry texts of the list value from its minimum to its maximum (at most
    // UValueMenu::kMaxEntries), read with its change reporting off; the index is restored.
    void readEntries(UValue& list, std::vector<String>& texts, int32_t& first);
    // The text value takes the list value's text, its controller told only with the flag.
    void takeListText(UValue& list);

    UValue* listValue_ = nullptr;
    UView* editView_ = nullptr;
    UUpDownBox* arrow_ = nullptr;
    int32_t listHeight_ = kDefaultListHeight;
    uint32_t flags_ = kUpdateTargetOnSelect;
};

// The skin's control class "combobox": the text value named by the element, the list value named
// by "menu"; one reference for the caller, null when the element gives no text value.
UView* createComboBoxView(FTagNode* element, IController* controller);

} // namespace vorn
