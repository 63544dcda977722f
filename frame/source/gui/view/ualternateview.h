// UAlternateView, a control whose children are alternatives: its value chooses the one child
// that is shown and enabled.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

// GUI thread only. The value is applied at the first attach, after every added child and at
// every change report of the value.
class UAlternateView : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UAlternateView, UControl)

    static constexpr uint32_t kResizeToChild = 0x1;
    static constexpr uint32_t kResizeParents = 0x2;
    static constexpr uint32_t kRequestParentResize = 0x4;
    static constexpr uint32_t kAlwaysActive = 0x8;
    static constexpr uint32_t kLimitLast = 0x10;
    static constexpr uint32_t kUseNormalized = 0x20;
    static constexpr uint32_t kResizeSetsValue = 0x40;
    // The view option an alternate view with "resizeToChild" sets on itself.
    static constexpr uint32_t kResizeToChildOption = 0x8000;

    UAlternateView(const URect& frame, UValue* value, uint32_t style);
    UAlternateView(const UAlternateView& other) = default;

    CmObject* clone() const override { return new UAlternateView(*this); }
    bool isOperable() const override { return false; }
    // A change of the value shows the child it selects.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Wheel" answers 0 (the view never scrolls its value); others go to the shown child.
    int64_t notify(FMessage* message) override;
    bool addView(UView* view) override;
    bool attached(UView* parent) override;

    // The child the value selects, or null.
    UView* getActiveChild() const;
    // Sets the value's normalized position to index / (children - 1) (1 with "limitLast" past
    // the value's maximum), as an edit with report; false with fewer than two children.
    bool selectChildByIndex(int32_t index, bool report);
    bool hasStyle(uint32_t bits) const { return (style_ & bits) != 0; }
    bool isValueApplied() const { return applied_; }

protected:
    ~UAlternateView() override = default;

private:
    // The index the value selects and the count the first child has.
    void selection(int32_t& selected, int32_t& first) const;
    void applyValue();

    bool applied_ = false;
};

} // namespace vorn
