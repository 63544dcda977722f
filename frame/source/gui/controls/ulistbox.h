// UListBox: a control that shows every possible value of its value as a row of a list and sets
// the value to the row the user picks.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class UMatrixView;

// Row r shows the value minimum + r; a UStringListValue has one row per entry, any other value
// maximum - minimum + 1 rows. The list follows every change of the value. GUI thread only.
class UListBox : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UListBox, UControl)

    // The list style bit that keeps a row selected: the current value's row is selected at once.
    static constexpr uint64_t kSelectCurrent = 0x800000;

    // The style is the inner list's (UMatrixView styles); the control's own style is 0. A title
    // gives the list one column of width 100 carrying it. A null value binds a UIntValue(0, 100).
    UListBox(const URect& frame, uint64_t style, const ConstString& title, UValue* value);
    // Shares the value; the copy builds an inner list of its own with the same style and title.
    UListBox(const UListBox& other);
    UListBox& operator=(const UListBox&) = delete;
    CmObject* clone() const override { return new UListBox(*this); }

    // A change of the value refreshes the rows and the selection and, unless the list itself
    // made the change, redraws the whole control; then the list box announces message 1.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Sets the row count from the value (a count that does not fit changes nothing), selects the
    // current value's row when select is true and it is not selected, and widens the column to
    // the widest text.
    void refresh(bool select);
    // The number of rows the value asks for; negative when the range is inverted by more than one,
    // -1 as well when it is beyond any list.
    int32_t countRows() const;
    // The inner list; owned by the view tree.
    UMatrixView* getList() const { return list_; }
    // The row's text: the value's text at minimum + row.
    void getRowText(int32_t row, String& out) const;
    // Sets the value to minimum + row as a user edit.
    void selectValueRow(int32_t row);

protected:
    ~UListBox() override = default;

private:
    // Builds the inner list with the frame's size and adds it as the only child.
    void buildList();
    // The row of a value of the range, kept to int32: a range over all of int32 puts rows past
    // it (such a list has no rows).
    int32_t rowOf(int32_t value) const;

    uint64_t listStyle_ = 0;
    String title_;
    UMatrixView* list_ = nullptr;
    // Set while the list itself changes the value.
    int32_t changing_ = 0;
};

} // namespace vorn
