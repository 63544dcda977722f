// UClippingPad, an invisible control whose value tells whether its parent is smaller than the
// size the pad was built with.
#pragma once

#include "gui/controls/ucontrol.h"

namespace vorn {

// Attached to all four edges of its parent, it follows the parent's size: while the parent's frame
// is narrower or lower than the pad's design rectangle its value is at the maximum, else at the
// minimum (the value's plain setValue, no user edit). The skin's custom view class
// "clipping-pad" builds it. GUI thread only.
class UClippingPad : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UClippingPad, UControl)

    // A null value is replaced by the control's default value.
    UClippingPad(const URect& frame, UValue* value);
    UClippingPad(const UClippingPad& other) = default;
    CmObject* clone() const override { return new UClippingPad(*this); }

    bool sizeChanged(const URect& previousSize) override;
    const URect& getDesignRect() const { return designRect_; }

protected:
    ~UClippingPad() override = default;

private:
    URect designRect_;
};

} // namespace vorn
