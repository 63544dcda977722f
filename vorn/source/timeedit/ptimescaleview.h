// PTimeScaleView, a time ruler: the background, the hook that draws on it, the play cursor and
// the clicks that set the cursor.
#pragma once

#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class ITimeScaleHook;
class PTimeScale;

// A ruler over a free-standing time scale. It draws its background, then the hook, then the
// cursor line. A click (while the cursor is shown and the hook does not take it) moves the
// cursor to the clicked pixel and announces message 1 to the dependents. GUI thread only.
class PTimeScaleView : public UView
{
public:
    VORN_DECLARE_CMCLASS(PTimeScaleView, UView)

    // Announced when a click has set the cursor.
    static constexpr int32_t kMsgCursorClicked = 1;

    explicit PTimeScaleView(const URect& frame);
    // Copies the colours, the cursor and a copy of the time scale; the hook is not copied.
    PTimeScaleView(const PTimeScaleView& other);
    PTimeScaleView& operator=(const PTimeScaleView&) = delete;
    CmObject* clone() const override { return new PTimeScaleView(*this); }

    // The scale, not retained for the caller; null without one.
    PTimeScale* getTimeScale() const { return timeScale_; }
    // Keeps a reference of its own; null removes the scale.
    void setTimeScale(PTimeScale* scale);

    // Tells the old hook it is detached and the new one it is attached. Not counted.
    void setHook(ITimeScaleHook* hook);
    ITimeScaleHook* getHook() const { return hook_; }

    void setBackgroundBrush(const UBrush& brush) { background_ = brush; }
    const UBrush& getBackgroundBrush() const override { return background_; }
    void setTextColor(const UColor& color) { textColor_ = color; }
    const UColor& getTextColor() const { return textColor_; }
    // The one colour of every scale line.
    void setSingleLineColor(const UColor& color) { lineColor_ = color; }
    const UColor& getLineColor() const { return lineColor_; }

    int32_t getCursorPixel() const { return cursorPixel_; }
    // With redraw the old and new cursor columns are invalidated.
    void setCursorPixel(int32_t pixel, bool redraw);
    void showCursor(bool show);
    bool isCursorShown() const { return cursorShown_; }

    bool drawContent(const URect& rect) override;
    bool mouseDown(const UPoint& point) override;

protected:
    ~PTimeScaleView() override;

private:
    void invalidateColumn(int32_t pixel);

    PTimeScale* timeScale_ = nullptr;
    ITimeScaleHook* hook_ = nullptr;
    UBrush background_;
    UColor textColor_;
    UColor lineColor_;
    int32_t cursorPixel_ = 0;
    bool cursorShown_ = false;
};

} // namespace vorn
