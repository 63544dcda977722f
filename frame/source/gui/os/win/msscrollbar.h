// MsScrollBar: the native scroll bar of a "UScrollBar": its scroll information from the bound
// value, its arrows, page areas and thumb, and the scroll codes that move the value.
#pragma once

#include "gui/os/win/mscontrol.h"

namespace vorn {

// Vertical for a nonzero style of the framework control. A scrolling gesture (the first scroll
// code until the end code) is "tracking": while it lasts, value changes do not move the thumb.
// GUI thread only.
class MsScrollBar : public MsControl
{
public:
    VORN_DECLARE_TYPE(MsScrollBar, MsControl)
    static const char* getClassName() { return "MsScrollBar"; }

    // The scroll codes of handleScroll.
    enum ScrollCode : int32_t
    {
        kLineUp = 0,
        kLineDown = 1,
        kPageUp = 2,
        kPageDown = 3,
        kThumbPosition = 4,
        kThumbTrack = 5,
        kTop = 6,
        kBottom = 7,
        kEndScroll = 8,
    };

    // The native scroll information.
    struct ScrollInfo
    {
        int32_t minimum = 0;
        int32_t maximum = 100;
        int32_t page = 0;
        int32_t position = 0;
        int32_t trackPosition = 0;
    };

    // The parts of the bar, as hit by the mouse.
    enum Part : int32_t
    {
        kNoPart = 0,
        kArrowUp,
        kPageAreaUp,
        kThumb,
        kPageAreaDown,
        kArrowDown,
    };

    explicit MsScrollBar(UPlatformControl* control);
    CmObject* clone() const override { return new MsScrollBar(*this); }

    // The scroll information from the value, unless tracking.
    void setValue(UValue* value) override;
    // What the native control does on a scroll code: the value moves as a user edit; the first
    // code of a gesture sends "HorizontalScroll" or "VerticalScroll" to the window, kEndScroll
    // "ScrollDone".
    void handleScroll(int32_t code);

    bool isVertical() const;
    bool isTracking() const { return tracking_ != 0; }
    const ScrollInfo& getScrollInfo() const { return info_; }
    // The arrows and page areas take clicks (the value's range is not empty).
    bool areArrowsEnabled() const { return arrowsEnabled_; }
    // The part under a client point.
    Part partAt(const Point& point) const;
    // The thumb in client coordinates; empty when the bar shows no thumb.
    Rect thumbRect() const;

protected:
    MsScrollBar(const MsScrollBar& other) = default;

    void paint(OsGraphics& g) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;

private:
    // The steps and the page of the framework bar: a plain value steps by 1 per line and by 5
    // per page and shows a page of 1.
    int32_t lineStep() const { return 1; }
    int32_t pageStep() const { return 5; }
    int32_t pageSize() const { return 1; }

    void updateScrollInfo(UValue* value);
    // Along the bar: the arrow length, the track's start and length.
    int32_t length() const;
    int32_t thickness() const;
    int32_t arrowLength() const;
    // The track position a thumb at that start offset (along the bar) shows.
    int32_t positionForThumbStart(int32_t start) const;
    void notifyWindow(const char* message);

    ScrollInfo info_;
    uint8_t tracking_ = 0;
    bool arrowsEnabled_ = false;
    Part pressedPart_ = kNoPart;
    int32_t dragOffset_ = 0;
};

} // namespace vorn
