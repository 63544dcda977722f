// UColorSelector, through which a colour is picked in the platform's colour dialog or in the
// framework's own UColorSelectorDialog (standard colours, value and red, green, blue settings,
// a preview and the colour as text).
#pragma once

#include "gui/graphics/ucolor.h"
#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class UColorCell;
class UColorCellArray;
class UColorValue;
class UIntValue;
class USlider;
class UTextEdit;
class UValueBox;

// Reference counted; GUI thread only.
class UColorSelector : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColorSelector, CmObject)

    // Black.
    explicit UColorSelector(int32_t usePlatformDialog = 0);
    // Announces change 1 once the colour is stored.
    UColorSelector(const UColor& colour, int32_t usePlatformDialog);
    UColorSelector(const UColorSelector& other);

    CmObject* clone() const override { return new UColorSelector(*this); }

    // Stores the colour and announces change 1 to the dependents.
    void setColor(const UColor& colour);
    const UColor& getColor() const { return colour_; }
    bool usesPlatformDialog() const { return usePlatformDialog_ != 0; }

    // The platform's dialog (true when the user confirmed a colour) or runDialog.
    bool run();
    // Runs a UColorSelectorDialog of 400 x 310 over this selector modally; always true. The
    // colour changes only through OK and Apply.
    bool runDialog();

protected:
    ~UColorSelector() override = default;

private:
    UColor colour_;
    int32_t usePlatformDialog_ = 0;
};

// The modal dialog of UColorSelector. Its values report their edits to it by tag; the views
// belong to its view tree. GUI thread only.
class UColorSelectorDialog : public UModalDialog
{
public:
    VORN_DECLARE_CMCLASS(UColorSelectorDialog, UModalDialog)

    // The tags the values report with.
    enum Tag : int32_t
    {
        kOkTag = 0,
        kApplyTag = 1,
        kCancelTag = 2,
        kStandardColorTag = 3,
        kValueSettingTag = 4,
        kComponentTag = 6,
        kResultTag = 7,
    };

    // The dialog of the rectangle's size over the selector (not retained; may be null: OK then
    // only closes and Apply does nothing).
    UColorSelectorDialog(const URect& frame, UColorSelector* selector);

    // Edits of the dialog's values by tag; other objects and tags are ignored.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The pieces, for the look and for tests; owned by the dialog.
    UIntValue* getValueSetting() const { return valueSetting_.get(); }
    UIntValue* getRed() const { return red_.get(); }
    UIntValue* getGreen() const { return green_.get(); }
    UIntValue* getBlue() const { return blue_.get(); }
    UIntValue* getStandardColorIndex() const { return standardIndex_.get(); }
    UColorValue* getResult() const { return result_.get(); }
    UColorCellArray* getCellArray() const { return cellArray_; }
    UColorCell* getPreview() const { return preview_; }
    USlider* getValueSlider() const { return valueSlider_; }
    // The slider of component 0 red, 1 green, 2 blue; null for another index.
    USlider* getComponentSlider(int32_t index) const;
    UValueBox* getValueBox() const { return valueBox_; }
    UTextEdit* getResultEdit() const { return resultEdit_; }
    const UColor& getBaseColor() const { return baseColour_; }

protected:
    // Detaches the values from the dialog, then releases them.
    ~UColorSelectorDialog() override;

private:
    // A label, a value box and a slider (tag) over the value on the row at y.
    USlider* addSettingRow(UView* frame, const char16_t* label, const URect& labelRect, int32_t y, UIntValue* value,
                           int32_t tag, UValueBox** box);
    void standardColorChosen();
    void valueSettingEdited();
    void componentEdited();
    void resultEdited();
    // The preview's and the result's colour (no user edit).
    void showColor(const UColor& colour);
    // The colour, or white for black.
    void takeBaseColor(const UColor& colour);

    UColorSelector* model_ = nullptr;
    UColor baseColour_;
    USlider* valueSlider_ = nullptr;
    UValueBox* valueBox_ = nullptr;
    IPtr<UIntValue> valueSetting_;
    IPtr<UIntValue> red_;
    IPtr<UIntValue> green_;
    IPtr<UIntValue> blue_;
    IPtr<UIntValue> standardIndex_;
    IPtr<UColorValue> result_;
    UColorCellArray* cellArray_ = nullptr;
    UColorCell* preview_ = nullptr;
    USlider* componentSliders_[3] = {};
    UTextEdit* resultEdit_ = nullptr;
};

} // namespace vorn
