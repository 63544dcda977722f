// URationalValueBox, the field of a fraction: a text edit between an up/down box for the
// numerator at its left and one for the denominator at its right.
#pragma once

#include "gui/controls/utextdisplay.h"

#include <cstdint>

namespace vorn {

class UTextEdit;
class UUpDownBox;

// GUI thread only. The children share the box's value (the edit) or step values of their own
// (0 to 10000) whose edits set the fraction.
class URationalValueBox : public UTextDisplay
{
public:
    VORN_DECLARE_CMCLASS(URationalValueBox, UTextDisplay)

    // The tags of the numerator's and the denominator's up/down values.
    static constexpr int32_t kNumeratorTag = 6;
    static constexpr int32_t kDenominatorTag = 7;
    static constexpr int32_t kStepMaximum = 10000;

    // value null: a URationalValue of its own.
    URationalValueBox(const URect& frame, uint32_t style, const ConstString& title, UValue* value);

    // The fraction's changes reach the up/down boxes; their edits set the fraction. The value may
    // be the fraction or a proxy that stands for one.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The children draw.
    bool drawContent(const URect& rect) override { return true; }
    bool updateRect(const URect& rect) override { return true; }
    bool isOperable() const override { return true; }
    void setTextFont(const UFont& font) override;
    void setAlignment(uint8_t alignment) override;
    void setBackgroundBrush(const UBrush& brush) override;
    // The edit gets the style without "border".
    void setStyle(uint32_t style) override;

    UTextEdit* getEdit() const { return edit_; }
    UUpDownBox* getNumeratorBox() const { return numerator_; }
    UUpDownBox* getDenominatorBox() const { return denominator_; }

protected:
    // Detaches the step values from the box.
    ~URationalValueBox() override;

private:
    // Shows the fraction's numerator and denominator in the up/down boxes.
    void showFraction();

    UTextEdit* edit_ = nullptr;
    UUpDownBox* numerator_ = nullptr;
    UUpDownBox* denominator_ = nullptr;
};

} // namespace vorn
