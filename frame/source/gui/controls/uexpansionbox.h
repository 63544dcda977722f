// UExpansionBox, the plus/minus switch drawn next to collapsible sections, and its skin view
// class "ExpansionBox".
#pragma once

#include "gui/controls/uswitch.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

// A 9 x 9 plus or minus box centred in the view. GUI thread only.
class UExpansionBox : public USwitchBase
{
public:
    VORN_DECLARE_CMCLASS(UExpansionBox, USwitchBase)

    enum BoxStyle : int32_t
    {
        kFilled = 0x1,
        kTransparent = 0x4,
        kAlwaysMinus = 0x8,
        kAlwaysPlus = 0x10,
    };
    static constexpr int32_t kBoxSize = 9;

    UExpansionBox();
    // Unless always plus or minus, a click toggles the value (the "onoff" kind).
    UExpansionBox(const URect& frame, UValue* value, int32_t boxStyle, uint32_t switchStyle);
    UExpansionBox(const UExpansionBox& other) = default;

    CmObject* clone() const override { return new UExpansionBox(*this); }
    bool drawContent(const URect& rect) override;

    void setBackgroundColor(const UColor& colour) { background_ = colour; }
    void setPenColor(const UColor& colour) { pen_ = colour; }
    int32_t getBoxStyle() const { return boxStyle_; }
    // The box as drawn, in the view's coordinates.
    URect getBoxRect() const;
    // Whether the minus is shown.
    bool showsMinus() const;

protected:
    ~UExpansionBox() override = default;

private:
    int32_t boxStyle_ = kFilled;
    UColor background_ = UColor(1);
    UColor pen_ = UColor(0);
};

} // namespace vorn
