// UAlignView, which keeps its first child aligned inside itself, and UVisibiltySwitchControl, an
// invisible control whose value follows whether it is shown.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

// GUI thread only. Only the first child is placed: after addView, after the parent view moved it
// (setChildFrame) and after a size change. With "hadjust" or "vadjust" and exactly two children
// the second fills the room beside or below the first instead.
class UAlignView : public UView
{
public:
    VORN_DECLARE_CMCLASS(UAlignView, UView)

    static constexpr int32_t kHCenter = 0x1;
    static constexpr int32_t kVCenter = 0x2;
    static constexpr int32_t kRight = 0x4;
    static constexpr int32_t kBottom = 0x8;
    static constexpr int32_t kHCenterLimitLeft = 0x10;
    static constexpr int32_t kHCenterLimitRight = 0x20;
    static constexpr int32_t kVCenterLimitTop = 0x40;
    static constexpr int32_t kVCenterLimitBottom = 0x80;
    static constexpr int32_t kHideClipped = 0x100;
    static constexpr int32_t kHAdjust = 0x200;
    static constexpr int32_t kVAdjust = 0x400;
    static constexpr int32_t kResizeToChild = 0x800;

    // group: the name of the view's group, or null.
    UAlignView(const URect& frame, int32_t style, const char* group);
    UAlignView(const UAlignView& other) = default;

    CmObject* clone() const override { return new UAlignView(*this); }
    bool addView(UView* view) override;
    bool setChildFrame(UView* child, const URect& frame, bool redraw) override;
    bool sizeChanged(const URect& previousSize) override;

    // Whether the name is the view's group.
    bool isInGroup(const char* name) const;
    int32_t getStyle() const { return style_; }
    // Places the first child by the style.
    void realign();

protected:
    ~UAlignView() override = default;

private:
    static int32_t groupHash(const char* name);

    int32_t style_;
    int32_t groupId_;
    bool aligning_ = false;
};

// Draws nothing; shown or hidden, it sets its value by its style. GUI thread only.
class UVisibiltySwitchControl : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UVisibiltySwitchControl, UControl)

    static constexpr uint32_t kShowOn = 0x1;
    static constexpr uint32_t kShowOff = 0x2;
    static constexpr uint32_t kHideOn = 0x4;
    static constexpr uint32_t kHideOff = 0x8;

    UVisibiltySwitchControl(const URect& frame, UValue* value, uint32_t style);
    UVisibiltySwitchControl(const UVisibiltySwitchControl& other) = default;

    CmObject* clone() const override { return new UVisibiltySwitchControl(*this); }
    // Takes no part in radio groups.
    bool isOperable() const override { return false; }
    // "show-on" sets the value to its maximum, else "show-off" to its minimum, as a user edit
    // and only when that changes it; then the view is shown.
    bool show() override;
    // The same with "hide-on" and "hide-off".
    bool hide() override;

protected:
    ~UVisibiltySwitchControl() override = default;

private:
    void setByStyle(uint32_t onBit, uint32_t offBit);
};

} // namespace vorn
