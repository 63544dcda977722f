// The scroll view, its clip view and the auto-scroller.
#include "gui/view/uscrollview.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uplatformcontrol.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uanimationclock.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/view/uscrollvalue.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vorn {

namespace {

// Name of the attribute under which throttleScroll keeps, on the scrolled view itself, the time of
// that view's last scroll.
constexpr const char* kLastScroll = "lastScroll";

// The scroll bar made when the scheme makes none: a platform control that the platform layer
// fronts with its native scroll bar (vertical for a nonzero style).
class NativeScrollBar : public UPlatformControl
{
public:
    NativeScrollBar(const URect& frame, UValue* value, uint32_t style)
        : UPlatformControl(frame, ConstString(), value, style)
    {
    }
    NativeScrollBar(const NativeScrollBar& other) = default;

    const char* className() const override { return "NativeScrollBar"; }
    // Passes for a "UScrollBar", which is what the platform layer makes its scroll bar for.
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "NativeScrollBar") || classNameIs(name, "UScrollBar")
               || (askBase && UPlatformControl::isTypeOf(name, true));
    }
    CmObject* clone() const override { return new NativeScrollBar(*this); }

protected:
    ~NativeScrollBar() override = default;
};

// What the scroll animations of a view drive: property 0 is the vertical value, 1 the
// horizontal one. The view is not retained; it stops its animations before it goes.
class ScrollAnimationTarget : public FObject, public IValueAnimationTarget
{
public:
    enum Property : int32_t
    {
        kVertical = 0,
        kHorizontal = 1,
    };

    explicit ScrollAnimationTarget(UScrollView* view) : view_(view) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    // A step edits the value and does not touch the content: the content moves when the value's
    // change message reaches onChanged. An id other than the two properties is ignored but still
    // answered with true.
    bool setAnimatedValue(int32_t id, double value) override
    {
        if (id == kVertical)
            UScrollView::setValueChecked(view_->getVerticalValue(), truncateToInt32(value));
        else if (id == kHorizontal)
            UScrollView::setValueChecked(view_->getHorizontalValue(), truncateToInt32(value));
        return true;
    }

protected:
    ~ScrollAnimationTarget() override = default;

private:
    UScrollView* view_;
};

FUnknown* createScrollView() { return static_cast<CmObject*>(new UScrollView(URect(), 0, nullptr, 0)); }
FUnknown* createScrollClient() { return static_cast<CmObject*>(new UScrollClient(URect())); }
FUnknown* createScroller() { return static_cast<CmObject*>(new UScroller(0)); }

// Positions and pixel offsets are computed in 64 bits and brought back through here, so a result
// out of range stops at the nearest limit instead of wrapping to the other sign.
int32_t clampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Milliseconds since an arbitrary start, wrapping as the system tick count does.
uint32_t tickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast wraps after 2^32 milliseconds, about 49.7 days. Use the result only in unsigned
    // differences, as throttleScroll does; comparing two counts directly fails across the wrap.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Only a UScrollValue has line and page steps, a visible size and a snapper. Null, or a plain
// value put in by setHorizontalValue or setVerticalValue, answers null, and the callers then leave
// those features out.
UScrollValue* asScrollValue(UValue* value)
{
    return value && value->isTypeOf("UScrollValue") ? static_cast<UScrollValue*>(value) : nullptr;
}

// The desktop marks a forgotten inline edit with this value.
bool isRealView(const UView* view)
{
    return view && view != reinterpret_cast<const UView*>(intptr_t(-1));
}

void fillWith(UView* view, const UBrush& brush, const URect& rect)
{
    // The strips that UScrollClient::drawSubViews computes often have no area, so they are dropped
    // before a draw port is set up.
    if (rect.isEmpty())
        return;
    UDrawPort port(view);
    port.setBrush(brush);
    port.fillRect(rect);
}

} // namespace

MetaClass UScrollView::metaClass("UScrollView", &createScrollView, nullptr, &UView::metaClass);
MetaClass UScrollClient::metaClass("UScrollClient", &createScrollClient, nullptr, &UView::metaClass);
MetaClass UScroller::metaClass("UScroller", &createScroller, nullptr, &CmObject::metaClass);

// ---- UScrollView: construction

UScrollView::UScrollView(const URect& frame, int32_t style, UView* content, int32_t headerHeight)
    : UView(frame, ConstString()), styleFlags_(uint32_t(style)), content_(content), headerHeight_(headerHeight)
{
    // A header height of -1 asks for the scheme's column header height, or 0 without a scheme. It
    // is settled first because getClientRect below reads it.
    if (headerHeight_ == -1) {
        UScheme* scheme = getScheme();
        headerHeight_ = scheme ? scheme->getMetric(UScheme::kColumnHeaderHeight) : 0;
    }
    // A width or height of -1 is taken from the content, plus the bar that lies across that
    // direction. Content 200 wide with a vertical bar of 16 gives a frame 216 wide.
    if (content) {
        URect f(frameRect_);
        if (f.getWidth() == -1)
            f.right = f.left + content->getFrameRect().getWidth() + ((styleFlags_ & kVerticalBar) ? barSize() : 0);
        if (f.getHeight() == -1)
            f.bottom = f.top + content->getFrameRect().getHeight() + ((styleFlags_ & kHorizontalBar) ? barSize() : 0);
        frameRect_ = f;
    }
    // Sets the inner size from the frame just settled. The client view made next is measured from
    // that size, so this cannot come later.
    UScrollView::updateSizeFromFrame();
    client_ = new UScrollClient(getClientRect());
    client_->setAttachment(kAttachAll);
    if (content)
        client_->addView(content);
    addView(client_);
    // setAxisValue adds a reference of its own, so the one from new is dropped right after and the
    // view is left with exactly one for each value. The bars come later because createBar hands
    // them these values.
    setAxisValue(false, new UScrollValue());
    horizontalValue_->release();
    setAxisValue(true, new UScrollValue());
    verticalValue_->release();
    if (styleFlags_ & kHorizontalBar)
        createBar(false);
    if (styleFlags_ & kVerticalBar)
        createBar(true);
    updateScrollBars();
}

UScrollView::UScrollView(const UScrollView& other)
    : UView(other), styleFlags_(other.styleFlags_), cornerReserved_(other.cornerReserved_),
      headerHeight_(other.headerHeight_), barInsets_(other.barInsets_),
      lastHorizontalPixels_(other.lastHorizontalPixels_), lastVerticalPixels_(other.lastVerticalPixels_),
      horizontalStep_(other.horizontalStep_), verticalStep_(other.verticalStep_),
      horizontalWheelStep_(other.horizontalWheelStep_), verticalWheelStep_(other.verticalWheelStep_)
{
    // The copy gets a client view of its own with the same background, but neither content nor
    // header is set here. The two value objects are shared, so scrolling one view also changes the
    // position that the other one reads.
    client_ = new UScrollClient(other.client_ ? other.client_->getFrameRect() : getClientRect());
    client_->setAttachment(kAttachAll);
    if (other.client_)
        client_->setBackgroundBrush(other.client_->getBackgroundBrush());
    addView(client_);
    setAxisValue(false, other.horizontalValue_);
    setAxisValue(true, other.verticalValue_);
    if (styleFlags_ & kHorizontalBar)
        createBar(false);
    if (styleFlags_ & kVerticalBar)
        createBar(true);
}

UScrollView::~UScrollView()
{
    // Comes first because a running animation writes through a plain pointer to this view and
    // reads its values, which are released below.
    UAnimationService::stop(this);
    for (UValue** slot : {&horizontalValue_, &verticalValue_}) {
        if (*slot) {
            // A value may be shared and outlive this view, so the view leaves its list of
            // dependents before giving up the reference; otherwise a later change would be sent to
            // a destroyed object.
            FObject::removeDependent(static_cast<IDependent*>(*slot), this);
            (*slot)->release();
            *slot = nullptr;
        }
    }
}

// ---- geometry

int32_t UScrollView::barSize() const
{
    UScheme* scheme = getScheme();
    return scheme ? scheme->getMetric(UScheme::kScrollBarWidth) : 0;
}

void UScrollView::updateSizeFromFrame()
{
    // The sunken frame takes 2 pixels on each side, the plain border 1, and the sunken one wins
    // when both are set. A 100 by 50 frame with a sunken frame leaves the inner area (2, 2, 98,
    // 48).
    const int32_t border = (styleFlags_ & kSunkenFrame) ? 2 : (styleFlags_ & kBorder) ? 1 : 0;
    setRects(frameRect_, URect(border, border, frameRect_.getWidth() - border, frameRect_.getHeight() - border));
}

// The area left for the client view, in this view's inner coordinates. For an inner size of 200 by
// 100, a header of 20 with its gap and two bars of 16, it is (0, 22, 184, 84). The style bits
// count here, not the bar objects, so the bits have to be right before this is called.
URect UScrollView::getClientRect() const
{
    URect r(0, 0, getWidth(), getHeight());
    r.top = ((styleFlags_ & kHeader) ? headerHeight_ : 0) + ((styleFlags_ & kHeaderGap) ? 2 : 0);
    if (styleFlags_ & kHorizontalBar)
        r.bottom -= barSize();
    if (styleFlags_ & kVerticalBar)
        r.right -= barSize();
    return r;
}

// Tells whether the bars must leave the window's size grip free: the window needs both grip
// styles, and this view's lower right corner must lie less than one bar width from the window's on
// both axes. With bars of 16 in a 400 by 300 window, a corner at (390, 290) is 10 away and
// reserves the space. Without a window the answer is false, so it is worked out again for each
// layout.
void UScrollView::computeCornerReserved()
{
    cornerReserved_ = false;
    UWindow* window = getWindow();
    if (!window || window == static_cast<UView*>(this))
        return;
    const uint32_t grip = UWindow::kResizable | UWindow::kSizeGrip;
    if ((window->getStyleFlags() & grip) != grip)
        return;
    UPoint corner(frameRect_.getWidth(), frameRect_.getHeight());
    ownToWindow(corner);
    const int32_t size = barSize();
    cornerReserved_ = window->getWidth() - corner.x < size && window->getHeight() - corner.y < size;
}

// A strip along the lower edge, without height when the style bit is off. Its right end is cut by
// one bar width for either the other bar or the size grip, not twice for both. An inset of 0 or -1
// cuts nothing. For 200 by 100, bars of 16, both bars and a left inset of 20, the result is (20,
// 84, 184, 100).
URect UScrollView::horizontalBarRect(bool accessories)
{
    computeCornerReserved();
    const int32_t size = barSize();
    URect r(0, getHeight(), getWidth(), getHeight());
    if (styleFlags_ & kHorizontalBar)
        r.top -= size;
    if ((styleFlags_ & kVerticalBar) || cornerReserved_)
        r.right -= size;
    if (barInsets_.right > 0)
        r.right -= barInsets_.right;
    if (barInsets_.left > 0)
        r.left += barInsets_.left;
    return accessories ? applyAccessoryRule(r, false) : r;
}

// The counterpart for the right edge. It starts at the client area's top, so the bar stands below
// the header, and setHeaderHeight has to place it again.
URect UScrollView::verticalBarRect(bool accessories)
{
    computeCornerReserved();
    const int32_t size = barSize();
    URect r(getWidth(), getClientRect().top, getWidth(), getHeight());
    if (styleFlags_ & kVerticalBar)
        r.left -= size;
    if ((styleFlags_ & kHorizontalBar) || cornerReserved_)
        r.bottom -= size;
    if (barInsets_.bottom > 0)
        r.bottom -= barInsets_.bottom;
    if (barInsets_.top > 0)
        r.top += barInsets_.top;
    return accessories ? applyAccessoryRule(r, true) : r;
}

// Accessories are children placed in the space the insets keep free at the ends of a bar. When the
// bar gets too short they are hidden and the bar takes over their space; once it is long enough
// they are shown again. The rectangle passed in must already be cut by the insets. With a left
// inset of 20 and a short bar starting at 20, a child at 5 is hidden and the bar starts at 0.
URect UScrollView::applyAccessoryRule(URect bar, bool vertical)
{
    if (!(styleFlags_ & kHideAccessories))
        return bar;
    const int32_t before = vertical ? barInsets_.top : barInsets_.left;
    const int32_t after = vertical ? barInsets_.bottom : barInsets_.right;
    const int32_t farEnd = vertical ? bar.bottom : bar.right;
    const bool shortBar = (vertical ? bar.getHeight() : bar.getWidth()) < kAccessoryMinBarLength;
    for (UView* child : subViewsSnapshot()) {
        if (child == client_ || child == horizontalBar_ || child == verticalBar_ || child == header_)
            continue;
        // Only the child's near edge along the bar counts, not its position across it. With a
        // right inset of 20 and a bar ending at 164, children whose left edge lies from 164 to 183
        // belong to the far end.
        const int32_t edge = vertical ? child->getFrameRect().top : child->getFrameRect().left;
        const bool inBefore = before > 0 && edge >= 0 && edge < before;
        const bool inAfter = after > 0 && edge >= farEnd && edge < farEnd + after;
        if (!inBefore && !inAfter)
            continue;
        if (shortBar)
            child->hide();
        else
            child->show();
    }
    if (shortBar) {
        if (vertical) {
            bar.top -= std::max(before, 0);
            bar.bottom += std::max(after, 0);
        } else {
            bar.left -= std::max(before, 0);
            bar.right += std::max(after, 0);
        }
    }
    return bar;
}

void UScrollView::placeHorizontalBar(bool accessories)
{
    if (horizontalBar_)
        horizontalBar_->setFrame(horizontalBarRect(accessories), true);
}

void UScrollView::placeVerticalBar(bool accessories)
{
    if (verticalBar_)
        verticalBar_->setFrame(verticalBarRect(accessories), true);
}

int32_t UScrollView::getVisibleWidth() const
{
    return client_ ? client_->getFrameRect().getWidth() : 0;
}

int32_t UScrollView::getVisibleHeight() const
{
    return client_ ? client_->getFrameRect().getHeight() : 0;
}

void UScrollView::setClientBackground(const UBrush& brush)
{
    if (client_)
        client_->setBackgroundBrush(brush);
}

const UBrush& UScrollView::getClientBackgroundBrush() const
{
    return client_ ? client_->getBackgroundBrush() : UView::getBackgroundBrush();
}

// ---- content, header, steps, values

bool UScrollView::setContent(UView* content)
{
    if (content_)
        client_->removeView(content_);
    content_ = content;
    // Forgets the last applied offsets. A range starting at 0 has no position -1, so the next
    // change message lines the new content up even when the position is the same as before.
    lastHorizontalPixels_ = -1;
    lastVerticalPixels_ = -1;
    if (content_)
        client_->addView(content_);
    updateScrollBars();
    return true;
}

bool UScrollView::setHeader(UView* header)
{
    // Without the header style nothing is taken over, and the present header stays as it is.
    if (!(styleFlags_ & kHeader))
        return false;
    if (header == header_) {
        // The view holds this header already: the caller's reference is not needed.
        if (header)
            header->release();
        return true;
    }
    if (header_) {
        // removeView does not give the reference back, so it is released separately. A null header
        // passes through here too and simply removes the old one.
        removeView(header_);
        header_->release();
    }
    header_ = header;
    if (header_)
        addView(header_);
    return true;
}

void UScrollView::setHeaderHeight(int32_t height)
{
    headerHeight_ = height;
    // The client area starts below the header, so its frame changes first; the ranges are then
    // computed from the new visible height.
    client_->setFrame(getClientRect(), true);
    updateScrollBars();
    placeVerticalBar(false);
}

bool UScrollView::setScrollSteps(int32_t horizontal, int32_t vertical)
{
    // A step above 0 makes the axis count in units of that many pixels; otherwise the position is
    // in pixels. The ranges depend on this and are computed anew.
    horizontalStep_ = horizontal;
    verticalStep_ = vertical;
    updateScrollBars();
    return true;
}

void UScrollView::setWheelSteps(int32_t horizontal, int32_t vertical)
{
    horizontalWheelStep_ = horizontal;
    verticalWheelStep_ = vertical;
}

// Swaps the value of one axis: the view stops listening to the old value, listens to the new one
// and passes it on to the bar. The ranges are not updated, so that the constructors can use this
// before there are any bars; the public setters do that afterwards.
void UScrollView::setAxisValue(bool vertical, UValue* value)
{
    UValue*& slot = vertical ? verticalValue_ : horizontalValue_;
    // Also guards the reference count: setting the same value again would release it before the
    // addRef below.
    if (value == slot)
        return;
    if (slot) {
        FObject::removeDependent(static_cast<IDependent*>(slot), this);
        slot->release();
    }
    slot = value;
    if (value) {
        value->addRef();
        value->addDependent(static_cast<IDependent*>(this));
    }
    UView* bar = vertical ? verticalBar_ : horizontalBar_;
    if (bar && bar->isTypeOf("UControl"))
        static_cast<UControl*>(bar)->setValue(value);
}

void UScrollView::setHorizontalValue(UValue* value)
{
    if (value == horizontalValue_)
        return;
    setAxisValue(false, value);
    updateScrollBars();
}

void UScrollView::setVerticalValue(UValue* value)
{
    if (value == verticalValue_)
        return;
    setAxisValue(true, value);
    updateScrollBars();
}

void UScrollView::setHorizontalPosition(int32_t position)
{
    if (horizontalValue_)
        horizontalValue_->setValue(position);
}

void UScrollView::setVerticalPosition(int32_t position)
{
    if (verticalValue_)
        verticalValue_->setValue(position);
}

int32_t UScrollView::getHorizontalPosition() const
{
    return horizontalValue_ ? horizontalValue_->getInt() : 0;
}

int32_t UScrollView::getVerticalPosition() const
{
    return verticalValue_ ? verticalValue_->getInt() : 0;
}

void UScrollView::setHorizontalBarInsets(int32_t left, int32_t right)
{
    // -1 is stored and later counts as no inset; anything smaller leaves that side as it was.
    if (left >= -1)
        barInsets_.left = left;
    if (right >= -1)
        barInsets_.right = right;
    placeHorizontalBar(false);
    updateScrollBars();
}

void UScrollView::setVerticalBarInsets(int32_t top, int32_t bottom)
{
    if (top >= -1)
        barInsets_.top = top;
    if (bottom >= -1)
        barInsets_.bottom = bottom;
    placeVerticalBar(false);
    updateScrollBars();
}

// ---- bars and ranges

void UScrollView::createBar(bool vertical)
{
    // The style bit of the bar has to be set already, since the bar rectangles are computed from
    // it. The maximum of 10 is provisional: updateRanges replaces it as soon as there is content,
    // unless the range is set from outside.
    UValue* value = vertical ? verticalValue_ : horizontalValue_;
    // The bar starts with a range to show; a smaller maximum only, so that no position is cut.
    if (value && value->getMax() < 10)
        value->setMax(10);
    const URect rect = vertical ? verticalBarRect(false) : horizontalBarRect(false);
    const int32_t orientation = vertical ? 1 : 0;
    UScheme* scheme = getScheme();
    // The scheme may supply a bar of its own, and the native one steps in when it does not or when
    // there is no scheme. Both get the same value object, so a move of the bar reaches the view as
    // a change of that value.
    UControl* bar = scheme ? scheme->createControl(UScheme::kScrollBarControl, rect, orientation, value, nullptr)
                           : nullptr;
    if (!bar)
        bar = new NativeScrollBar(rect, value, uint32_t(orientation));
    bar->setAttachment(vertical ? (kAttachTop | kAttachRight | kAttachBottom) : (kAttachLeft | kAttachRight | kAttachBottom));
    (vertical ? verticalBar_ : horizontalBar_) = bar;
    addView(bar);
}

void UScrollView::removeBar(bool vertical)
{
    UView*& bar = vertical ? verticalBar_ : horizontalBar_;
    // Goes back to the start of the axis, since the user could no longer scroll there. The content
    // is moved as well; should the change message arrive only later, onChanged computes an offset
    // of 0 and does not move it a second time.
    if (UValue* value = vertical ? verticalValue_ : horizontalValue_)
        value->setValue(0);
    if (content_) {
        URect f(content_->getFrameRect());
        if (vertical)
            f = URect(f.left, 0, f.right, f.getHeight());
        else
            f = URect(0, f.top, f.getWidth(), f.bottom);
        content_->setFrame(f, false);
    }
    removeView(bar);
    bar->release();
    bar = nullptr;
}

// True only when a bar was really made. updateScrollBars relies on that, because the ranges are
// then already up to date.
bool UScrollView::addScrollBars(uint64_t bits)
{
    // The bits are set before the bars are made, because createBar and getClientRect lay
    // everything out by them.
    styleFlags_ |= bits;
    bool created = false;
    if ((bits & kHorizontalBar) && !horizontalBar_) {
        createBar(false);
        // The other bar gives up the corner where the two now meet.
        placeVerticalBar(false);
        created = true;
    }
    if ((bits & kVerticalBar) && !verticalBar_) {
        createBar(true);
        placeHorizontalBar(false);
        created = true;
    }
    if (created) {
        client_->setFrame(getClientRect(), true);
        updateRanges();
    }
    // Applies when the accessory style is the only bit passed; the rule is otherwise applied on
    // attaching and on size changes.
    if (bits == kHideAccessories) {
        placeHorizontalBar(true);
        placeVerticalBar(true);
    }
    return created;
}

bool UScrollView::removeScrollBars(uint64_t bits)
{
    styleFlags_ &= ~bits;
    // Read before removeBar moves the content back to 0; the header correction below needs the old
    // offset.
    const int32_t scrolledLeft = content_ ? -content_->getFrameRect().left : 0;
    bool removedHorizontal = false;
    bool removedVertical = false;
    if ((bits & kHorizontalBar) && horizontalBar_) {
        removeBar(false);
        placeVerticalBar(false);
        removedHorizontal = true;
    }
    if ((bits & kVerticalBar) && verticalBar_) {
        removeBar(true);
        placeHorizontalBar(false);
        removedVertical = true;
    }
    if (!removedHorizontal && !removedVertical)
        return false;
    client_->setFrame(getClientRect(), true);
    // Content smaller than the client area is stretched to fill it along the axis whose bar went.
    // Content 180 wide in a client area of 200 becomes 200 wide; larger content keeps its size.
    if (content_) {
        URect f(content_->getFrameRect());
        const URect& c = client_->getFrameRect();
        if (removedHorizontal && f.getWidth() < c.getWidth())
            f.right = f.left + c.getWidth();
        if (removedVertical && f.getHeight() < c.getHeight())
            f.bottom = f.top + c.getHeight();
        content_->setFrame(f, true);
    }
    // A header that scrolled along sits as far to the left as the content did. With the content at
    // -50 the header is moved right by 50.
    if (removedHorizontal && (styleFlags_ & kHeaderFollowsScroll) && header_ && scrolledLeft != 0) {
        URect h(header_->getFrameRect());
        h.left += scrolledLeft;
        header_->setFrame(h, true);
    }
    updateRanges();
    return true;
}

// Decides on the automatic bars, then refreshes the ranges. It runs after changes of the content,
// the client size, the steps or the insets. Without content it does nothing.
void UScrollView::updateScrollBars()
{
    if (!content_ || !client_)
        return;
    const URect& client = client_->getFrameRect();
    const URect& content = content_->getFrameRect();
    uint64_t add = 0;
    uint64_t remove = 0;
    if (styleFlags_ & kAutoHorizontalBar) {
        // A bar appears only when the content exceeds the client area by more than the margin, but
        // goes only when the content fits completely. In between the present state stays, so a
        // small change of size does not switch the bar on and off. The sum is 64 bits wide so that
        // it cannot overflow.
        if (int64_t(client.getWidth()) + kAutoBarHysteresis < content.getWidth() && !horizontalBar_)
            add |= kHorizontalBar;
        else if (client.getWidth() >= content.getWidth() && horizontalBar_)
            remove |= kHorizontalBar;
    }
    if (styleFlags_ & kAutoVerticalBar) {
        if (int64_t(client.getHeight()) + kAutoBarHysteresis < content.getHeight() && !verticalBar_)
            add |= kVerticalBar;
        else if (client.getHeight() >= content.getHeight() && verticalBar_)
            remove |= kVerticalBar;
    }
    // At most one kind of change is made in a call, and adding goes first. Both functions refresh
    // the ranges themselves, hence the separate call below only when neither did anything.
    bool changed = add != 0 && addScrollBars(add);
    if (!changed && remove != 0)
        changed = removeScrollBars(remove);
    if (!changed)
        updateRanges();
}

namespace {

// Turns pixel sizes into a range, for pixels or for units of step pixels. With 105 visible, 1000
// of content and a step of 10 there are 10 visible units of 100, so the maximum is 90, the line
// step 1 and the page step 10 - 1 = 9. Without a step the maximum is 895, the line step 21 and the
// page step 95.
void fillRange(UValue* value, int32_t visiblePixels, int32_t contentPixels, int32_t step)
{
    if (!value)
        return;
    int64_t visible = visiblePixels;
    int64_t content = contentPixels;
    if (step > 0) {
        visible = visible / step;
        // Visible units are rounded down and content units up, so a partly filled last unit can
        // still be reached: 1001 pixels at step 10 count as 101 units.
        content = content > 0 ? (content + step - 1) / step : content / step;
    }
    // Both sizes are at least 1, even for an empty or collapsed view. As the page is never larger
    // than the content, the maximum cannot fall below 0.
    visible = std::max<int64_t>(visible, 1);
    content = std::max<int64_t>(content, 1);
    const int64_t page = std::min(visible, content);
    if (UScrollValue* scroll = asScrollValue(value)) {
        scroll->setLineStep(step > 0 ? 1 : clampToInt32(visible / 5));
        scroll->setPageStep(clampToInt32(visible - visible / 10));
        scroll->setVisibleSize(clampToInt32(page));
    }
    value->setMax(clampToInt32(content - page));
}

} // namespace

void UScrollView::updateRanges()
{
    if (!content_ || !client_)
        return;
    const URect& client = client_->getFrameRect();
    const URect& content = content_->getFrameRect();
    // With this style the range belongs to whoever sets it from outside, and the view leaves it
    // alone.
    if (!(styleFlags_ & kHorizontalRangeOutside))
        fillRange(horizontalValue_, client.getWidth(), content.getWidth(), horizontalStep_);
    if (!(styleFlags_ & kVerticalRangeOutside))
        fillRange(verticalValue_, client.getHeight(), content.getHeight(), verticalStep_);
}

// ---- scrolling

bool UScrollView::scrollByStep(int32_t direction, bool page)
{
    UValue* value = nullptr;
    if (direction == kLeft || direction == kRight)
        value = horizontalValue_;
    else if (direction == kUp || direction == kDown)
        value = verticalValue_;
    // The step sizes live in the scroll value, so an unknown direction or a plain value answers
    // false. True means only that the step was passed to the value, not that the position moved.
    UScrollValue* scroll = asScrollValue(value);
    if (!scroll)
        return false;
    const int64_t step = page ? scroll->getPageStep() : scroll->getLineStep();
    scroll->setValue(clampToInt32(int64_t(scroll->getInt()) + (direction < 0 ? -step : step)));
    return true;
}

bool UScrollView::scrollByLine(int32_t direction)
{
    return scrollByStep(direction, false);
}

bool UScrollView::scrollByPage(int32_t direction)
{
    return scrollByStep(direction, true);
}

// Compares the position before and after, because the value may limit or snap the request. A
// scroll beyond the end that leaves the position where it was therefore answers false.
bool UScrollView::setValueChecked(UValue* value, int32_t position)
{
    if (!value)
        return false;
    const int32_t before = value->getInt();
    value->editInt(position);
    return value->getInt() != before;
}

// Finds the position that brings start..end into the visible range with the least movement. The
// edges are pixels; the position is in units when step is above 0. Nothing is moved here, which
// lets UScroller ask for a target without scrolling.
int32_t UScrollView::computeTarget(UValue* value, int32_t step, int32_t start, int32_t end, int32_t visibleStart,
                                   int32_t visibleEnd) const
{
    if (!value)
        return 0;
    const int32_t current = value->getInt();
    // A range that lies inside the visible one, or covers it on both sides, is neither before nor
    // after and keeps the position. With 100..200 visible, 150..180 and 50..250 change nothing.
    const bool before = start < visibleStart && end < visibleEnd;
    const bool after = start > visibleStart && end > visibleEnd;
    if (!before && !after)
        return current;
    int64_t position = step > 0 ? int64_t(current) * step : current;
    // With 100..200 visible and position 100, the range 250..280 is brought in by its end: 100 +
    // 280 - 200 = 180. The range 250..400 is longer than the visible part, so its start is aligned
    // instead: 100 + 250 - 100 = 250.
    if (start < visibleStart || int64_t(end) - start > int64_t(visibleEnd) - visibleStart)
        position += int64_t(start) - visibleStart;
    else
        position += int64_t(end) - visibleEnd;
    // Back from pixels to units: at a step of 20, a position of 5 is 100 pixels, and a target of
    // 180 pixels becomes 9.
    if (step > 0)
        position /= step;
    int32_t target = clampToInt32(position);
    if (UScrollValue* scroll = asScrollValue(value); scroll && scroll->getSnapper()) {
        IScrollSnapper* snapper = scroll->getSnapper();
        const int32_t proposal = target;
        target = snapper->snap(proposal, IScrollSnapper::kBelow);
        // Snapping down must not take a forward scroll back behind where it started.
        if (proposal > current && target <= current)
            target = snapper->snap(proposal, IScrollSnapper::kAbove);
    }
    return value->constrain(target);
}

int32_t UScrollView::computeVerticalTarget(int32_t top, int32_t bottom) const
{
    URect visible;
    if (content_)
        content_->getVisibleRect(visible);
    return computeTarget(verticalValue_, verticalStep_, top, bottom, visible.top, visible.bottom);
}

int32_t UScrollView::computeHorizontalTarget(int32_t left, int32_t right) const
{
    URect visible;
    if (content_)
        content_->getVisibleRect(visible);
    return computeTarget(horizontalValue_, horizontalStep_, left, right, visible.left, visible.right);
}

bool UScrollView::scrollRectIntoView(const URect& rect, int32_t flags)
{
    if (!content_)
        return false;
    // Both targets are computed before either value is changed, because moving the content changes
    // the visible rectangle they are measured against.
    const int32_t vertical = computeVerticalTarget(rect.top, rect.bottom);
    const int32_t horizontal = computeHorizontalTarget(rect.left, rect.right);
    UController* controller = UController::instance();
    if ((flags & kAnimate) && (!controller || controller->areAnimationsEnabled())) {
        // Ends the scroll still in progress, so that two animations do not write different
        // positions into the same value.
        UAnimationService::stop(this);
        if (verticalValue_ && vertical != verticalValue_->getInt())
            startAnimation(ScrollAnimationTarget::kVertical, verticalValue_->getInt(), vertical);
        if (horizontalValue_ && horizontal != horizontalValue_->getInt())
            startAnimation(ScrollAnimationTarget::kHorizontal, horizontalValue_->getInt(), horizontal);
        // In the animated case true does not tell whether a position changes; it is answered even
        // when both targets are already reached.
        return true;
    }
    const bool changedV = setValueChecked(verticalValue_, vertical);
    const bool changedH = setValueChecked(horizontalValue_, horizontal);
    const bool changed = changedV || changedH;
    // Waits only after a real move, so requests that change nothing cost no time.
    if (changed && (flags & kThrottle))
        throttleScroll(content_, 0);
    return changed;
}

void UScrollView::startAnimation(int32_t property, int32_t from, int32_t to)
{
    IPtr<ScrollAnimationTarget> target = IPtr<ScrollAnimationTarget>::adopt(new ScrollAnimationTarget(this));
    // This view goes along as the last argument, and the calls to stop with this view end its
    // animations. They are needed wherever the view leaves its parent or dies, since the target
    // does not keep it alive.
    UAnimationService::start(target.get(), property, from, to, kAnimationDuration, this);
}

// Keeps successive scrolls of a view at least the interval apart, in milliseconds, by putting the
// calling thread to sleep. The time is stored on the view, so different views do not slow each
// other down. The first call only records the time.
void UScrollView::throttleScroll(UView* view, int32_t interval)
{
    if (!view)
        return;
    uint32_t now = tickCount();
    if (FStringIDAttribute* last = view->find(ConstString(kLastScroll))) {
        const int32_t spacing = interval > 0 ? interval : kDefaultThrottleInterval;
        // The unsigned sum and difference, read as signed, stay right when the tick count wraps.
        // Last scroll at 1000, spacing 50 and now 1030 leave 20 to wait; at 1100 the result is -50
        // and there is no wait.
        const int32_t wait = int32_t(uint32_t(last->getInt()) + uint32_t(spacing) - now);
        if (wait > 0) {
            // Limited to one spacing, so a stored time that lies ahead of the clock cannot cause a
            // long sleep.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, spacing)));
            now += uint32_t(std::min(wait, spacing));
        }
    }
    view->setInt(ConstString(kLastScroll), int64_t(now));
}

// Changes the given point in place and returns it. It climbs parent by parent and stops at the
// first scroll client or window above the view, so the result is in that ancestor's coordinates;
// with neither it goes on to the topmost view.
UPoint& UScrollView::toScrollClientCoordinates(const UView* view, UPoint& point)
{
    if (!view)
        return point;
    view->localToParent(point);
    for (const UView* p = view->getParent(); p; p = p->getParent()) {
        if (p->isA("UScrollClient") || p->isTypeOf("UWindow"))
            break;
        p->localToParent(point);
    }
    return point;
}

// Here a change of a value becomes a movement of the content. Both axes are looked at whichever
// value reported, so changes on both are applied in one scroll. Changes of other objects and other
// messages are passed over.
void UScrollView::onChanged(CmObject* changedObject, int32_t message)
{
    if (!content_ || message != kMsgChanged || !changedObject)
        return;
    if (changedObject != horizontalValue_ && changedObject != verticalValue_)
        return;
    int32_t dx = 0;
    int32_t dy = 0;
    if (horizontalValue_) {
        const int64_t position = horizontalValue_->getInt();
        const int32_t pixels = clampToInt32(horizontalStep_ > 0 ? position * horizontalStep_ : position);
        if (pixels != lastHorizontalPixels_) {
            lastHorizontalPixels_ = pixels;
            // The distance is measured from where the content really is, not from the last offset.
            // At a step of 20, position 3 means 60 pixels; content at -40 gives 60 - 40 = 20 and
            // ends up at -60.
            dx = clampToInt32(int64_t(pixels) + content_->getFrameRect().left);
        }
    }
    if (verticalValue_) {
        const int64_t position = verticalValue_->getInt();
        const int32_t pixels = clampToInt32(verticalStep_ > 0 ? position * verticalStep_ : position);
        if (pixels != lastVerticalPixels_) {
            lastVerticalPixels_ = pixels;
            dy = clampToInt32(int64_t(pixels) + content_->getFrameRect().top);
        }
    }
    if (dx == 0 && dy == 0)
        return;
    // Redrawing and ending an inline edit run code outside this view, which could drop the last
    // reference to it before the scroll is done.
    IPtr<UView> holder(this);
    UWindow* window = getWindow();
    const bool shown = window && isShown();
    if (dx != 0 && (styleFlags_ & kHeaderFollowsScroll) && header_) {
        // Paints what is still pending first, because scrollContent may shift the pixels on the
        // screen as they are.
        if (shown)
            window->redraw();
        URect h(header_->getFrameRect());
        h.left -= dx;
        header_->setFrame(h, false);
        header_->invalidate();
    }
    UDesktop* desktop = UDesktop::peek();
    UView* edit = desktop ? desktop->getInlineEdit() : nullptr;
    // An inline edit inside this view is ended before the content moves under it, unless the style
    // keeps it. The check for a real view has to come first: the marker for a forgotten edit is
    // not an object and must not be called.
    if (isRealView(edit) && edit->isDescendantOf(this) && !(styleFlags_ & kKeepInlineEdit)) {
        desktop->endInlineEdit(window);
        if (shown)
            window->redraw();
    }
    scrollContent(dx, dy);
}

// Moves the content by (-dx, -dy) and brings the screen up to date in the cheapest way: only
// marking while updates are collected, repainting everything when the style asks for it, and
// otherwise shifting the pixels already there, so that only the uncovered strip needs painting.
void UScrollView::scrollContent(int32_t dx, int32_t dy)
{
    UWindow* window = getWindow();
    const bool shown = window && isShown();
    bool redrawNow = false;
    if (shown) {
        if (client_->isCollectingUpdates()) {
            client_->invalidate();
        } else if (styleFlags_ & kRepaintOnScroll) {
            client_->invalidate();
            redrawNow = true;
        } else {
            const URect& frame = client_->getFrameRect();
            // If the distance is at least the client size, no pixel can be reused. A client area
            // 0..200 wide moved by 250 becomes 250..450, which does not meet the old one, so all
            // of it is repainted.
            URect moved(frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy);
            Rect common;
            if (!Rect::getIntersection(moved, frame, common) || common.isEmpty()) {
                client_->invalidate();
            } else {
                URect visible;
                if (client_->getVisibleRect(visible)) {
                    UPoint origin(0, 0);
                    client_->localToWindow(origin);
                    const URect inWindow(visible.left + origin.x, visible.top + origin.y, visible.right + origin.x,
                                         visible.bottom + origin.y);
                    if (IPlatformWindow* platform = window->getPlatformWindow())
                        platform->scrollRect(inWindow, UPoint(-dx, -dy));
                    else
                        client_->invalidate();
                }
            }
            redrawNow = true;
        }
    }
    const URect& f = content_->getFrameRect();
    // No redraw is requested, as the screen was dealt with above; asking for one would repaint the
    // whole content. A positive dx moves it to the left.
    content_->setFrame(URect(f.left - dx, f.top - dy, f.right - dx, f.bottom - dy), false);
    if (redrawNow)
        window->redraw();
}

// ---- events

int64_t UScrollView::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("Wheel"))
        return handleWheel(message) ? 1 : 0;
    if (message->isId("ContextMenu"))
        return 0;
    return content_ ? content_->notify(message) : 0;
}

bool UScrollView::handleWheel(FMessage* message)
{
    const int64_t axis = message->getInt("Axis");
    const double distance = message->getFloat("Distance");
    UController* controller = UController::instance();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    // The wheel scrolls vertically unless Shift or Ctrl is held, the style turns it or the message
    // names axis 2. Without a vertical value the horizontal one is used all the same.
    const bool verticalWheel = !(modifiers & (UModifier::kShift | UModifier::kCtrl)) && !(styleFlags_ & kWheelHorizontal)
                               && axis != 2;
    UValue* value = nullptr;
    int64_t step = 0;
    if (verticalWheel && verticalValue_) {
        value = verticalValue_;
        if (verticalWheelStep_ > 0)
            step = verticalStep_ > 0 ? verticalWheelStep_ / verticalStep_ : verticalWheelStep_;
        else
            step = (getVisibleHeight() / (verticalStep_ > 0 ? verticalStep_ : 1)) / 5;
    } else {
        if (!horizontalValue_)
            return true;
        value = horizontalValue_;
        if (horizontalWheelStep_ > 0)
            step = horizontalStep_ > 0 ? horizontalWheelStep_ / horizontalStep_ : horizontalWheelStep_;
        else
            step = (getVisibleWidth() / (horizontalStep_ > 0 ? horizontalStep_ : 1)) / -10;
    }
    // There is nothing to scroll when the content fits, so the wheel is reported as not handled.
    if (value->getMax() == value->getMin())
        return false;
    value->editInt(truncateToInt32(double(value->getInt()) - double(step) * distance));
    return true;
}

bool UScrollView::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    const uint32_t buttons = controller ? controller->getClickButtons() : 0;
    // Only a click with this button bit starts scrolling by hand; other clicks get the usual
    // treatment of a view.
    if (!(buttons & 0x2))
        return UView::mouseDown(point);
    return scrollByHand(point);
}

// Runs its own loop until the buttons are released, so it returns only when the drag is over. The
// window is told before and after, and the cursor pushed at the start has to be popped at the end.
bool UScrollView::scrollByHand(const UPoint& click)
{
    UWindow* window = getWindow();
    if (!window)
        return false;
    IPtr<UView> holder(this);
    FMessage willScroll("WillScroll");
    window->notify(&willScroll);
    // Each move is computed from these start positions and the click point, not from the previous
    // move, so limits and snapping add up no error. Start 100, click at 50 and mouse at 30 give
    // 100 + 50 - 30 = 120: the content follows the hand.
    const int32_t startV = getVerticalPosition();
    const int32_t startH = getHorizontalPosition();
    UDesktop* desktop = UDesktop::instance();
    desktop->pushCursor(UCursor::getNamed("movehand"), this);
    UController* controller = UController::instance();
    UPoint last(click);
    do {
        UPoint mouse;
        if (getMousePosition(mouse) && (mouse.x != last.x || mouse.y != last.y)) {
            last = mouse;
            // The moves show while the hand is down: the content follows each step at once.
            if (setValueChecked(verticalValue_, clampToInt32(int64_t(startV) + click.y - mouse.y)))
                UpdateHandler::instance()->triggerDeferedUpdates(static_cast<IDependent*>(verticalValue_));
            if (setValueChecked(horizontalValue_, clampToInt32(int64_t(startH) + click.x - mouse.x)))
                UpdateHandler::instance()->triggerDeferedUpdates(static_cast<IDependent*>(horizontalValue_));
        }
        if (controller)
            controller->yieldStep();
    } while (getMouseButtons() != 0 && controller && controller->getMouseButtons() != 0);
    desktop->popCursor();
    FMessage done("ScrollDone");
    window->notify(&done);
    return true;
}

// ---- layout and attachment

bool UScrollView::sizeChanged(const URect& previousSize)
{
    UView::sizeChanged(previousSize);
    UWindow* window = getWindow();
    if (!window) {
        updateScrollBars();
        return true;
    }
    // Marks are collected while the bars and the client move. The former state is kept and put
    // back at the end, so a caller that was already collecting goes on doing so.
    const bool collecting = window->collectUpdates(true);
    updateScrollBars();
    placeHorizontalBar(true);
    placeVerticalBar(true);
    if (horizontalBar_ && verticalBar_) {
        const int32_t size = barSize();
        const int32_t extra = (styleFlags_ & kSunkenFrame) ? 2 : 0;
        URect corner(getWidth() - size, getHeight() - size, getWidth() + extra, getHeight() + extra);
        // The square between the bars belongs to neither, so it is repainted here, widened by the
        // growth to cover its old place. Growing from 200 to 230 with bars of 16 starts it at 214
        // - 30 = 184, where the old corner began.
        corner.left -= std::max(0, getWidth() - previousSize.getWidth());
        corner.top -= std::max(0, getHeight() - previousSize.getHeight());
        UPoint origin(0, 0);
        localToWindow(origin);
        window->invalidRect(URect(corner.left + origin.x, corner.top + origin.y, corner.right + origin.x,
                                  corner.bottom + origin.y));
    }
    window->collectUpdates(collecting);
    return true;
}

bool UScrollView::attached(UView* parent)
{
    if (!UView::attached(parent))
        return false;
    // The bars are placed again because only now may there be a window, and with it a size grip to
    // leave free; the constructor could not know that.
    updateScrollBars();
    placeHorizontalBar(true);
    placeVerticalBar(true);
    return true;
}

bool UScrollView::removed(UView* parent)
{
    UAnimationService::stop(this);
    return UView::removed(parent);
}

bool UScrollView::drawContent(const URect& rect)
{
    UScheme* scheme = getScheme();
    if (!(styleFlags_ & (kSunkenFrame | kBorder)) || !parent_ || !scheme)
        return true;
    // The frame lies outside the client area, where this view's own port does not reach.
    UDrawPort port(parent_);
    if (styleFlags_ & kSunkenFrame) {
        // The size grip state is refreshed before drawing, since the frame is drawn differently
        // when the lower right corner is left free, be it for the grip or between two bars.
        computeCornerReserved();
        scheme->drawSunkenFrame(port, frameRect_, cornerReserved_ || (horizontalBar_ && verticalBar_));
    } else {
        port.setPen(scheme->getPen(UScheme::kFrame));
        scheme->drawElement(port, frameRect_, UScheme::kFrameRectElement, nullptr);
    }
    return true;
}

// ---- UScrollClient

UScrollClient::UScrollClient(const URect& frame) : UView(frame, ConstString())
{
    if (UScheme* scheme = getScheme())
        backgroundBrush_.assign(scheme->getBrush(UScheme::kWorkArea));
}

UScrollClient::UScrollClient(const UScrollClient& other) : UView(other)
{
    backgroundBrush_.assign(other.backgroundBrush_);
}

// Null while the client has no scroll view as its parent. The callers then use defaults, or the
// first child as the content.
UScrollView* UScrollClient::getScrollView() const
{
    return parent_ && parent_->isTypeOf("UScrollView") ? dynamic_cast<UScrollView*>(parent_) : nullptr;
}

int64_t UScrollClient::notify(FMessage* message)
{
    // Passes on a context menu request only if it was aimed at the client itself, which means at
    // the empty area beside the content. The content can then offer its menu there as well.
    if (!message || !message->isId("ContextMenu") || message->getObject("BaseView") != this)
        return 0;
    UView* first = getFirstSubView();
    return first ? first->notify(message) : 0;
}

bool UScrollClient::drawSubViews(const URect& rect)
{
    UScrollView* scroll = getScrollView();
    const uint64_t style = scroll ? scroll->getStyle() : 0;
    UView* content = scroll ? scroll->getContent() : nullptr;
    // Paints four strips around the content and leaves its own area out, so the content has to
    // paint itself completely. With content of 200 by 150 in a client area of 300 by 200, the
    // right strip is (200, 0, 300, 200), the lower one (0, 150, 200, 200), and the other two are
    // empty.
    if ((style & UScrollView::kBackgroundAroundContent) && content) {
        const URect& c = content->getFrameRect();
        fillWith(this, backgroundBrush_, URect(rect.left, rect.top, std::min(rect.right, c.left), rect.bottom));
        fillWith(this, backgroundBrush_, URect(std::max(rect.left, c.left), rect.top, std::min(rect.right, c.right),
                                               std::min(rect.bottom, c.top)));
        fillWith(this, backgroundBrush_, URect(std::max(rect.left, c.right), rect.top, rect.right, rect.bottom));
        fillWith(this, backgroundBrush_, URect(std::max(rect.left, c.left), std::max(rect.top, c.bottom),
                                               std::min(rect.right, c.right), rect.bottom));
    } else if (!(style & UScrollView::kNoClientBackground)) {
        fillWith(this, backgroundBrush_, rect);
    }
    return UView::drawSubViews(rect);
}

bool UScrollClient::sizeChanged(const URect& previousSize)
{
    UScrollView* scroll = getScrollView();
    UView* content = scroll ? scroll->getContent() : getFirstSubView();
    if (content) {
        URect newSize(sizeRect_);
        // The content hears of the new size before its frame is adapted. Both rectangles are only
        // lent for the call, and the new one is a local, so the content must not keep the
        // pointers.
        FMessage message("UpdateSize");
        message.setObject("OldSize", const_cast<URect*>(&previousSize), false);
        message.setObject("NewSize", &newSize, false);
        content->notify(&message);
        const uint64_t style = scroll ? scroll->getStyle() : 0;
        // Read after the message, because the content may have changed its own frame in answer to
        // it. If both following styles are set, the height wins.
        URect f(content->getFrameRect());
        if (style & UScrollView::kContentFollowsHeight) {
            f.bottom = f.top + frameRect_.getHeight();
            content->setFrame(f, true);
        } else if (style & UScrollView::kContentFollowsWidth) {
            f.right = f.left + frameRect_.getWidth();
            content->setFrame(f, true);
        }
    }
    return UView::sizeChanged(previousSize);
}

bool UScrollClient::setChildFrame(UView* child, const URect& frame, bool redraw)
{
    // A child that wants another size comes through here, so the bars and ranges are matched to
    // the content right after its frame changes.
    if (child)
        child->setFrame(frame, redraw);
    if (UScrollView* scroll = getScrollView())
        scroll->updateScrollBars();
    return true;
}

// ---- UScroller

UScroller::UScroller(int32_t distance) : distance_(distance) {}

UScroller::UScroller(const UScroller& other)
    : CmObject(), scrollView_(other.scrollView_), distance_(other.distance_), dx_(other.dx_), dy_(other.dy_)
{
}

// The scroll view is a plain pointer without a reference. It has to stay alive from track until
// the last scroll or the next reset.
void UScroller::reset()
{
    scrollView_ = nullptr;
    dx_ = 0;
    dy_ = 0;
}

// Finds the scroll view around the given view and works out how far it should scroll for the
// present mouse position. It answers false when there is no scroll view, no mouse position or no
// need to scroll. Call it before scroll, which uses the distances stored here.
bool UScroller::track(UView* view)
{
    reset();
    UView* from = view;
    while (from) {
        UView* parent = from->getParent();
        if (!parent)
            return false;
        // By class chain: subclasses such as the matrix view scroll too.
        if (parent->isTypeOf("UScrollView", true))
            scrollView_ = dynamic_cast<UScrollView*>(parent);
        UView* grandparent = parent->getParent();
        if (!scrollView_ && grandparent && grandparent->isTypeOf("UScrollView", true))
            scrollView_ = dynamic_cast<UScrollView*>(grandparent);
        if (scrollView_)
            break;
        // Climbs two levels at a time, since both the parent and the grandparent have been
        // checked; the content of a scroll view has the client between itself and the scroll view.
        from = grandparent;
    }
    if (!scrollView_)
        return false;
    URect visible;
    view->getVisibleRect(visible);
    UPoint mouse;
    if (!view->getMousePosition(mouse))
        return false;
    // A square around the mouse that should stay visible, so scrolling starts before the pointer
    // reaches the edge. At distance 10, with rows 0..100 visible and the mouse at 95, the square
    // spans 85..106 and dy becomes 6.
    const URect around(mouse.x - distance_, mouse.y - distance_, mouse.x + 1 + distance_, mouse.y + 1 + distance_);
    UValue* vertical = scrollView_->getVerticalValue();
    UValue* horizontal = scrollView_->getHorizontalValue();
    dy_ = scrollView_->computeTarget(vertical, scrollView_->getVerticalStep(), around.top, around.bottom, visible.top,
                                     visible.bottom)
          - scrollView_->getVerticalPosition();
    dx_ = scrollView_->computeTarget(horizontal, scrollView_->getHorizontalStep(), around.left, around.right,
                                     visible.left, visible.right)
          - scrollView_->getHorizontalPosition();
    return dx_ != 0 || dy_ != 0;
}

// Repeats the stored movement from the present position with each call, until track computes a new
// one. The value stops it at the end of its range.
void UScroller::scroll()
{
    if (!scrollView_)
        return;
    if (dx_ != 0)
        UScrollView::setValueChecked(scrollView_->getHorizontalValue(), scrollView_->getHorizontalPosition() + dx_);
    if (dy_ != 0)
        UScrollView::setValueChecked(scrollView_->getVerticalValue(), scrollView_->getVerticalPosition() + dy_);
    // The deferred change messages are delivered now, so the content has moved before the wait
    // below.
    UpdateHandler::instance()->triggerDeferedUpdates();
    // The distance also serves as the interval in milliseconds; at 0 or less the default interval
    // applies.
    UScrollView::throttleScroll(scrollView_, distance_);
}

} // namespace vorn
