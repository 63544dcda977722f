// UCustomProgressBar, the progress bar that draws itself (optional groove and percentage text),
// and UPulseAnimation, the moving display of its indeterminate style.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/skin/uanimation.h"

#include <cstdint>

namespace vorn {

class UCustomProgressBar;
class UDrawPort;

// Drives the indeterminate display of one bar on the animation clock: every 40 ms the level
// moves by 0.03 between 0 and 1 and back, and the bar is repainted at once. It has no class name
// of its own (its type tests answer those of UAnimation). Owned by the bar, which stops it before
// it goes. GUI thread only.
class UPulseAnimation : public UAnimation
{
public:
    static constexpr int32_t kPeriod = 40;

    // Made stopped; start puts it on the clock.
    explicit UPulseAnimation(UCustomProgressBar* bar);
    // The same bar, level and direction; the copy is stopped.
    UPulseAnimation(const UPulseAnimation& other) = default;
    UPulseAnimation& operator=(const UPulseAnimation&) = delete;

    CmObject* clone() const override { return new UPulseAnimation(*this); }
    // One period: the level moves, the bar is repainted; true (it keeps running).
    bool step() override;
    // The indeterminate look at the current level into the rectangle (port coordinates); true.
    bool draw(UDrawPort& port, const URect& rect) override;

    float getLevel() const { return level_; }
    bool isRising() const { return rising_; }

protected:
    ~UPulseAnimation() override = default;

private:
    UCustomProgressBar* bar_;
    float level_ = 0.0f;
    float step_ = 0.03f;
    bool rising_ = true;
};

// A display, not operable. Style bits: kFramed draws a groove and the bar 2 pixels inside it,
// kNoText leaves out the percentage, kIndeterminate replaces the bar by the pulse. Everything is
// computed from the value at paint time. GUI thread only.
class UCustomProgressBar : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UCustomProgressBar, UControl)

    enum Style : uint32_t
    {
        kFramed = 0x1,
        kNoText = 0x2,
        kIndeterminate = 0x4,
    };

    UCustomProgressBar();
    // A null value binds a UIntValue(0, 100) of the bar's own.
    UCustomProgressBar(const URect& frame, UValue* value, uint32_t style);
    // The same frame, value and style, with an animation of its own.
    UCustomProgressBar(const UCustomProgressBar& other);

    CmObject* clone() const override { return new UCustomProgressBar(*this); }
    bool drawContent(const URect& rect) override;
    void setStyle(uint32_t style) override;

    // The groove around the whole control when framed; true.
    virtual bool drawBackground(UDrawPort& port);
    // Display only.
    bool isOperable() const override { return false; }

    // Where the bar lies: the control, inset by 2 when framed (client coordinates).
    URect getBarRect() const;
    // The text the bar shows for the value ("42 %", "0 %" for an amount that is not a number); empty
    // with kNoText or without a range.
    void getBarText(String& out) const;
    // The amount shown: the value's normalized position, -1 without a range or when disabled.
    float getBarAmount() const;
    // Null unless the style has kIndeterminate; no reference added.
    UPulseAnimation* getAnimation() const { return animation_; }

protected:
    // Stops and releases the animation.
    ~UCustomProgressBar() override;

private:
    void setUpAnimation();

    UPulseAnimation* animation_ = nullptr;
};

} // namespace vorn
