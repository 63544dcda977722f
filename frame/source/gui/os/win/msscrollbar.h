// MsScrollBar: the native scroll bar of a "UScrollBar": its scroll information from the bound
// value, its arrows, page areas and thumb, and the scroll codes that move the value.
#pragma once

#include "gui/os/win/mscontrol.h"

namespace vorn {

class UTimer;

// Vertical for a nonzero style of the framework control. A scrolling gesture (the first scroll
// code until the end code) is "tracking": while it lasts, value changes do not move the thumb.
// An arrow or page area held down repeats its step, first after kRepeatDelay and then every
// kRepeatInterval milliseconds, while the mouse stays over it. GUI thread only.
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

    static constexpr int32_t kRepeatDelay = 400;
    static constexpr int32_t kRepeatInterval = 50;

    explicit MsScrollBar(UPlatformControl* control);
    // The copy has no repeat timer of its own.
    CmObject* clone() const override { return new MsScrollBar(*this); }
    ~MsScrollBar() override;

    // The repeat timer's "Timer" messages; 0 for any other message.
    int64_t notify(FMessage* message) override;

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
    // True while a held arrow or page area repeats its step.
    bool isRepeating() const;

protected:
    MsScrollBar(const MsScrollBar& other);

    void paint(OsGraphics& g) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;

private:
    // The steps and the page of a UScrollBar (from its value); any other control steps by 1 per
    // line and by 5 per page and shows a page of 1.
    int32_t lineStep() const;
    int32_t pageStep() const;
    int32_t pageSize() const;
    // The scroll code of the pressed arrow or page area; -1 for other parts.
    int32_t codeForPart(Part part) const;
    void stopRepeat();
    // Ends the press as its release does: no repeat, the thumb at its tracked place, the end of
    // the scroll told.
    void endPress();
    // Ends a press whose capture the window system ended (the window hid, a modal window took
    // the mouse), its release gone elsewhere, as a release would; true when there was one.
    bool endLostPress();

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
    Point mouse_;
    IPtr<UTimer> repeat_;
};

} // namespace vorn
