// UScrollView, which shows part of a larger content view through a clip view with optional scroll
// bars, header strip and frame; UScrollClient, that clip view; and UScroller, the auto-scroller
// of drags near an edge.
#pragma once

#include "gui/graphics/ubrush.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class FMessage;
class UScrollClient;

// The scroll position lives in two values, one per axis, which the scroll view depends on: every
// change of a value, whoever makes it, moves the content and shifts the pixels already on screen.
// The content sits in the client at minus the scroll position (in pixels). GUI thread only.
class UScrollView : public UView
{
public:
    VORN_DECLARE_CMCLASS(UScrollView, UView)

    // Style bits; derived views use bits above these.
    enum Style : uint64_t
    {
        kHorizontalBar = 0x1,
        kVerticalBar = 0x2,
        kHeader = 0x4,
        kHeaderGap = 0x8,
        kSunkenFrame = 0x10,
        kBorder = 0x20,
        kHeaderFollowsScroll = 0x40,
        kNoClientBackground = 0x80,
        kBackgroundAroundContent = 0x100,
        kVerticalRangeOutside = 0x200,
        kHorizontalRangeOutside = 0x400,
        kRepaintOnScroll = 0x800,
        kWheelHorizontal = 0x1000,
        kHideAccessories = 0x2000,
        kKeepInlineEdit = 0x4000,
        kAutoHorizontalBar = 0x8000,
        kAutoVerticalBar = 0x10000,
        kContentFollowsWidth = 0x20000,
        kContentFollowsHeight = 0x40000,
    };

    // Bits of scrollRectIntoView.
    enum ScrollFlags : int32_t
    {
        kThrottle = 0x1,
        kAnimate = 0x2,
    };

    // Directions of scrollByLine and scrollByPage.
    enum Direction : int32_t
    {
        kLeft = -1,
        kRight = 1,
        kUp = -2,
        kDown = 2,
    };

    // The duration of an animated scroll and the default interval of throttleScroll.
    static constexpr int32_t kAnimationDuration = 350;
    static constexpr int32_t kDefaultThrottleInterval = 40;
    // Automatic bars appear only beyond this many pixels of overflow.
    static constexpr int32_t kAutoBarHysteresis = 16;
    // Accessory views beside a shorter bar are hidden.
    static constexpr int32_t kAccessoryMinBarLength = 45;

    // A frame width (height) of -1 takes the content's width (height), plus a bar when there is
    // one; a header height of -1 takes the default scheme's header height. The content (may be
    // null) is taken over with the caller's reference.
    UScrollView(const URect& frame, int32_t style, UView* content, int32_t headerHeight);
    // Every field; the copy depends on the same two values with references of its own, and has a
    // new client and bars only as the copied style asks.
    UScrollView(const UScrollView& other);
    UScrollView& operator=(const UScrollView&) = delete;

    CmObject* clone() const override { return new UScrollView(*this); }
    // A change of either value scrolls the content.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Wheel" scrolls; "ContextMenu" answers 0; the rest goes to the content.
    int64_t notify(FMessage* message) override;
    // The sunken frame or the border, by the scheme.
    bool drawContent(const URect& rect) override;
    // A middle-button drag scrolls by hand until the button is released; other clicks route.
    bool mouseDown(const UPoint& point) override;
    bool sizeChanged(const URect& previousSize) override;
    // The size rectangle lies inside the frame or border.
    void updateSizeFromFrame() override;
    // Stops the view's running scroll animations first.
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;

    // No reference added; null without content.
    UView* getContent() const { return content_; }
    // The old content is removed from the client but not released: the client's reference passes
    // to the caller, who must hold the old content (getContent before) and release it. The new
    // content (may be null) is taken over. True.
    bool setContent(UView* content);
    UView* getHeader() const { return header_; }
    // Takes over the caller's reference and releases the old header; false (the caller keeps
    // its reference) without the header style.
    bool setHeader(UView* header);
    int32_t getHeaderHeight() const { return headerHeight_; }
    void setHeaderHeight(int32_t height);
    UScrollClient* getClient() const { return client_; }
    UView* getHorizontalBar() const { return horizontalBar_; }
    UView* getVerticalBar() const { return verticalBar_; }
    uint64_t getStyle() const { return styleFlags_; }

    // Pixels per value unit; -1 or 0 means the values count pixels. Then updateScrollBars; true.
    bool setScrollSteps(int32_t horizontal, int32_t vertical);
    int32_t getHorizontalStep() const { return horizontalStep_; }
    int32_t getVerticalStep() const { return verticalStep_; }
    // Pixels per wheel notch; -1 or 0 is automatic.
    void setWheelSteps(int32_t horizontal, int32_t vertical);

    // No reference added.
    UValue* getHorizontalValue() const { return horizontalValue_; }
    UValue* getVerticalValue() const { return verticalValue_; }
    // The view retains the value and depends on it, the bar is bound to it; null leaves the axis
    // without value.
    void setHorizontalValue(UValue* value);
    void setVerticalValue(UValue* value);
    // In value units; the getters answer 0 without value.
    void setHorizontalPosition(int32_t position);
    void setVerticalPosition(int32_t position);
    int32_t getHorizontalPosition() const;
    int32_t getVerticalPosition() const;

    // Insets of -1 or more are stored (-1: none), -2 or less keep the old one.
    void setHorizontalBarInsets(int32_t left, int32_t right);
    void setVerticalBarInsets(int32_t top, int32_t bottom);
    const URect& getBarInsets() const { return barInsets_; }
    bool isCornerReserved() const { return cornerReserved_; }

    // The client's size; 0 without client.
    int32_t getVisibleWidth() const;
    int32_t getVisibleHeight() const;
    // Where the client belongs, in this view's client coordinates.
    URect getClientRect() const;
    void setClientBackground(const UBrush& brush);
    const UBrush& getClientBackgroundBrush() const;

    // Style bits 0x1 and 0x2 add (remove) the bars, 0x2000 re-places them with the accessory
    // rule; answer whether a bar was made (removed).
    bool addScrollBars(uint64_t bits);
    bool removeScrollBars(uint64_t bits);
    // The automatic bars, else the ranges; nothing without content.
    void updateScrollBars();
    // The values' ranges and steps from the client's and the content's sizes.
    void updateRanges();

    // kLeft/kRight move the horizontal, kUp/kDown the vertical value by a line (page); false for
    // another direction or a value that is no UScrollValue.
    bool scrollByLine(int32_t direction);
    bool scrollByPage(int32_t direction);
    // Scrolls so that the rectangle (content coordinates) shows, aligning the nearer edge; see
    // ScrollFlags. Animated while the controller's animation switch is on, the running scroll
    // animations of the view stop and each axis that moves gets a 350 ms eased animation on the
    // animation clock (true); otherwise answers whether a value changed.
    bool scrollRectIntoView(const URect& rect, int32_t flags);
    // The position each value needs for the range [start, end) (content coordinates) to show;
    // 0 without value.
    int32_t computeVerticalTarget(int32_t top, int32_t bottom) const;
    int32_t computeHorizontalTarget(int32_t left, int32_t right) const;
    // The same for a value with its step (pixels per unit) and any visible range [visibleStart,
    // visibleEnd) of the same coordinates: the current position when the range shows already or
    // exceeds the visible range on both sides, else the one that aligns the nearer edge
    // (snapped, constrained).
    int32_t computeTarget(UValue* value, int32_t step, int32_t start, int32_t end, int32_t visibleStart,
                          int32_t visibleEnd) const;

    // Edits the value to the position as a user edit; answers whether its position changed,
    // false without value.
    static bool setValueChecked(UValue* value, int32_t position);
    // Adds the offsets of the view and its ancestors to the point, stopping below the first
    // ancestor that is a "UScrollClient" or a window.
    static UPoint& toScrollClientCoordinates(const UView* view, UPoint& point);
    // Keeps at least the interval (40 ms for 0 or less) between two calls for the view by
    // sleeping the calling thread; the time goes into the view's "lastScroll" attribute.
    static void throttleScroll(UView* view, int32_t interval);

protected:
    // Stops the animations, leaves both values and releases them.
    ~UScrollView() override;

    // The bar rectangles in this view's client coordinates (the corner reservation recomputed
    // first); with accessories, the accessory rule hides or shows the views beside the bar.
    URect horizontalBarRect(bool accessories);
    URect verticalBarRect(bool accessories);
    // Re-places a bar (with redraw); nothing without that bar.
    void placeHorizontalBar(bool accessories);
    void placeVerticalBar(bool accessories);
    // The scheme's thickness of a scroll bar.
    int32_t barSize() const;

    uint64_t styleFlags_;
    bool cornerReserved_ = false;
    UView* content_ = nullptr;
    UScrollClient* client_ = nullptr;
    UView* header_ = nullptr;
    int32_t headerHeight_;
    URect barInsets_ = URect(-1, -1, -1, -1);
    UView* horizontalBar_ = nullptr;
    UView* verticalBar_ = nullptr;
    UValue* horizontalValue_ = nullptr;
    UValue* verticalValue_ = nullptr;
    int32_t lastHorizontalPixels_ = 0;
    int32_t lastVerticalPixels_ = 0;
    int32_t horizontalStep_ = -1;
    int32_t verticalStep_ = -1;
    int32_t horizontalWheelStep_ = -1;
    int32_t verticalWheelStep_ = -1;

private:
    // Both values are made (or given) before the bars.
    void createBar(bool vertical);
    void removeBar(bool vertical);
    void setAxisValue(bool vertical, UValue* value);
    void computeCornerReserved();
    // Hides or shows the accessory views beside a bar and answers its rectangle, widened into
    // the inset strips when it is short.
    URect applyAccessoryRule(URect bar, bool vertical);
    bool scrollByStep(int32_t direction, bool page);
    bool handleWheel(FMessage* message);
    // Tracks the mouse from the click (client point) until the buttons are released.
    bool scrollByHand(const UPoint& click);
    // An eased value animation of the property (0 vertical, 1 horizontal) owned by this view.
    void startAnimation(int32_t property, int32_t from, int32_t to);
    // The content's frame moves by (-dx, -dy) and the pixels on screen shift with it.
    void scrollContent(int32_t dx, int32_t dy);
};

// The clip view of a scroll view: its child is the content. GUI thread only.
class UScrollClient : public UView
{
public:
    VORN_DECLARE_CMCLASS(UScrollClient, UView)

    // The background is the default scheme's scroll-client brush.
    explicit UScrollClient(const URect& frame);
    UScrollClient(const UScrollClient& other);
    UScrollClient& operator=(const UScrollClient&) = delete;

    CmObject* clone() const override { return new UScrollClient(*this); }
    // Stores nothing; false.
    bool store(FAttributes& attributes) const override { return false; }
    // "ContextMenu" on this client goes to the content; the rest answers 0.
    int64_t notify(FMessage* message) override;
    // Fills the background as the scroll view's style says, then draws the children.
    bool drawSubViews(const URect& rect) override;
    const UBrush& getBackgroundBrush() const override { return backgroundBrush_; }
    // The content hears "UpdateSize" and follows the client's width or height where the style
    // asks.
    bool sizeChanged(const URect& previousSize) override;
    // Sets the child's frame, then the scroll view updates its bars; true.
    bool setChildFrame(UView* child, const URect& frame, bool redraw) override;

    void setBackgroundBrush(const UBrush& brush) { backgroundBrush_.assign(brush); }
    // The parent when it is a scroll view, else null.
    UScrollView* getScrollView() const;

protected:
    ~UScrollClient() override = default;

private:
    UBrush backgroundBrush_;
};

// Scrolls a scroll view while the mouse lies near its visible edge, during a drag: track measures
// how far, scroll applies it, spaced by the distance in milliseconds. The scroll view is not
// retained: track it again after any change of the tree. GUI thread only.
class UScroller : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UScroller, CmObject)

    // The margin in pixels around the mouse that must show, and the least interval in
    // milliseconds between two steps (drag and drop uses 20).
    explicit UScroller(int32_t distance);
    UScroller(const UScroller& other);
    UScroller& operator=(const UScroller&) = delete;

    CmObject* clone() const override { return new UScroller(*this); }

    // No scroll view, no pending distances.
    void reset();
    // Finds the scroll view above the view and how far it would scroll; true when it would.
    bool track(UView* view);
    // Applies the pending distances and delivers the deferred changes at once, then waits out the
    // interval; nothing without scroll view.
    void scroll();

    UScrollView* getScrollView() const { return scrollView_; }
    int32_t getDistance() const { return distance_; }
    int32_t getDx() const { return dx_; }
    int32_t getDy() const { return dy_; }

protected:
    ~UScroller() override = default;

private:
    UScrollView* scrollView_ = nullptr;
    int32_t distance_;
    int32_t dx_ = 0;
    int32_t dy_ = 0;
};

} // namespace vorn
