// ITimeScaleHook, through which an object draws on a time ruler and may take its colours and
// mouse actions.
#pragma once

#include <cstdint>

namespace vorn {

class PTimeScaleView;
class UColor;
class UDrawPort;
class UPoint;

// A plain interface, held by the ruler without counting. GUI thread.
class ITimeScaleHook
{
public:
    // Which colour getRulerColor is asked for.
    static constexpr int32_t kBackgroundColor = 0;
    static constexpr int32_t kCycleColor = 1;

    // Called after the ruler has drawn its own content.
    virtual void drawRulerContent(UDrawPort& port, PTimeScaleView& view) = 0;
    // True when the hook supplies the colour.
    virtual bool getRulerColor(UColor& out, int32_t which) { return false; }
    // True when the hook handles the move (or the click).
    virtual bool rulerMouseMoved(PTimeScaleView& view, const UPoint& point) { return false; }
    virtual bool rulerMouseDown(PTimeScaleView& view, const UPoint& point) { return false; }
    virtual void hookAttached(PTimeScaleView& view) {}
    virtual void hookDetached(PTimeScaleView& view) {}

protected:
    ~ITimeScaleHook() = default;
};

} // namespace vorn
