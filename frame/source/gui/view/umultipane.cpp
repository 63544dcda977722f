// UMultiPane: showing the active pane, the tab strip's place, keys, clicks, sizing and drawing.
#include "gui/view/umultipane.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// Keeps one pane of a tab view on show as its child, while the other panes wait in the pane list
// outside the child list. Ctrl+Tab and the removal of the shown pane lead to setActivePane, which
// swaps the child, tells the new pane and then hands the index to the tab view. layoutStrip places
// the tabs again after a change of panes, size or attachment, and draw relies on the strip
// rectangle it left. The frame is split between strip and pane area in updateSizeFromFrame, with
// the same tabHeight that layoutStrip uses, so the two must change together.
FUnknown* createMultiPane() { return static_cast<CmObject*>(new UMultiPane); }

constexpr int32_t kStripInset = 6;

// The pane's place in the tab order; -1 for a view that is no pane.
int32_t paneIndex(const UTabView& tabs, const UView* view)
{
    // The search goes through the pane list and not the children, so hidden panes are found too.
    for (int32_t i = 0; i < tabs.countPanes(); ++i) {
        if (tabs.getPane(i) == view)
            return i;
    }
    return -1;
}

} // namespace

MetaClass UMultiPane::metaClass("UMultiPane", createMultiPane, nullptr, &UTabView::metaClass);

UMultiPane::UMultiPane() : UMultiPane(URect(), 0) {}

UMultiPane::UMultiPane(const URect& frame, int32_t style) : UTabView(frame, style)
{
    // No pane is shown yet, so that the first one added is.
    UTabView::setActivePane(-1);
    // While the base constructors run, a virtual call cannot reach this class's override, so the
    // pane area with room for the tabs is worked out here.
    updateSizeFromFrame();
    setWantsFocus(true);
}

int32_t UMultiPane::tabHeight() const
{
    // The height may be asked for before a scheme can be reached, as in the constructor; the
    // default metric then stands in.
    const UScheme* scheme = getScheme();
    return scheme ? scheme->getMetric(UScheme::kTabHeight) : UScheme::defaultMetric(UScheme::kTabHeight);
}

// The inner rectangle is in the view's own coordinates, starting at 0, 0. With a frame of 300 by
// 200 and tabs 20 high, tabs at the top give (0, 20, 300, 200) and tabs at the bottom (0, 0, 300,
// 180). The top bit wins when both are set; with neither, the pane area is the whole frame.
void UMultiPane::updateSizeFromFrame()
{
    const URect& frame = getFrameRect();
    URect inner(0, 0, frame.getWidth(), frame.getHeight());
    if (getStyle() & kTabsTop)
        inner.top += tabHeight();
    else if (getStyle() & kTabsBottom)
        inner.bottom -= tabHeight();
    setRects(frame, inner);
}

void UMultiPane::layoutStrip()
{
    if (!isAttached() || (getStyle() & kHideTabs))
        return;
    // This comes before setTabBarRect, so that the strip rectangle worked out below is the one
    // that stands.
    layoutTabs();
    const URect& frame = getFrameRect();
    const int32_t width = frame.getWidth();
    const int32_t height = tabHeight();
    // Only left and right are settled here; top and bottom follow by edge. A 300 by 200 frame with
    // tabs 20 high at the bottom ends as (6, 180, 294, 200), or (0, 180, 300, 200) without the
    // pane frame.
    URect strip = (getStyle() & kHideFrame) ? URect(0, 0, width, 0) : URect(kStripInset, 0, width - kStripInset, 0);
    if (getStyle() & kTabsTop) {
        strip.bottom = height;
    } else {
        strip.bottom = frame.getHeight();
        strip.top = strip.bottom - height;
    }
    setTabBarRect(strip);
}

void UMultiPane::setActivePane(int32_t index)
{
    // The early return for the active index means that a caller who wants the same index shown
    // afresh must first set the tab view's index to -1, as removeView does.
    if (index == getActivePane() || countPanes() == 0)
        return;
    UView* pane = getPane(index);
    if (!pane)
        return;
    // Swapping children and notifying the pane run code outside this method; the reference keeps
    // this view alive until the last line has used it.
    IPtr<UMultiPane> keepSelf(this);
    UWindow* window = getWindow();
    // Only the collecting started here is ended here.
    const bool started = window && !window->collectUpdates(true);
    // The loop takes the first child until none is left. A refused removal must end it, or the
    // same child would come up again without end.
    while (UView* child = getFirstSubView()) {
        if (!UView::removeView(child))
            break;
        // The child list's reference; the pane list keeps its own.
        child->release();
    }
    // The child list gets a reference of its own, given back here if the view is not taken in. The
    // pane list's reference is untouched, so the pane outlives its next hiding.
    pane->addRef();
    if (!UView::addView(pane))
        pane->release();
    FMessage message("SetActivePane");
    message.setPointer("View", pane);
    message.setInt("Index", index);
    // The pane is told before the tab view gets the new index, so during this call getActivePane
    // still gives the old one. The index travels in the message for that reason.
    pane->notify(&message);
    UTabView::setActivePane(index);
    if (started) {
        window->collectUpdates(false);
        invalidate();
        window->redraw();
    }
}

void UMultiPane::setPaneValue(UValue* value)
{
    // The value is brought to the shown pane before it is bound, so that its own reports of
    // these changes cannot choose another pane.
    if (value) {
        IPtr<UValue> keep(value);
        // The maximum is raised but never lowered: with four panes a maximum of 1 becomes 3, while
        // 7 stays.
        if (value->getMax() < countPanes() - 1)
            value->setMax(countPanes() - 1);
        if (getActivePane() >= 0)
            value->setInt(getActivePane());
    }
    // The flag is off only while the value is bound, and the caller's setting is put back
    // afterwards.
    const bool respect = isRespectValue();
    setRespectValue(false);
    setValue(value);
    setRespectValue(respect);
}

bool UMultiPane::addView(UView* view)
{
    if (!UTabView::addView(view))
        return false;
    // One more tab changes the layout of the strip; before the view is attached this does nothing,
    // and attached catches up.
    layoutStrip();
    return true;
}

bool UMultiPane::removeView(UView* view)
{
    if (!view)
        return false;
    // Parent and index are read before the tab view drops the pane, because afterwards its place
    // in the list can no longer be found.
    const bool shown = view->getParent() == this;
    const int32_t index = paneIndex(*this, view);
    UTabView::removeView(view);
    // With pane 2 shown, taking out pane 0 makes the active index 1. The child stays as it is, so
    // the tab view's method is called and not the override, which would swap children.
    if (!shown && index >= 0 && index < getActivePane()) {
        // The shown pane moves down one place in the list: its index follows it.
        UTabView::setActivePane(getActivePane() - 1);
    } else if (shown) {
        // The pane is still a child here; once it is taken out, the child list's reference is
        // released, matching the addRef in setActivePane.
        if (UView::removeView(view))
            view->release();
        // Without this reset, removing pane 0 would leave index 0 active, and setActivePane(0)
        // would return without showing the new first pane.
        UTabView::setActivePane(-1);
        if (countPanes() > 0)
            setActivePane(0);
    }
    layoutStrip();
    return false;
}

bool UMultiPane::keyDown(const UKeyCode& key)
{
    const int32_t count = countPanes();
    if (key.type != UKeyType::kTab || !(key.modifiers & UModifier::kCtrl) || count == 0)
        return UTabView::keyDown(key);
    // Going back is a step of count - 1 forward, which keeps the sum from turning negative: with
    // three panes and pane 0 shown, (0 + 2) % 3 gives 2. An active index of -1 counts as 0. With a
    // single shown pane the index does not change, yet the key is still consumed.
    const int32_t step = (key.modifiers & UModifier::kShift) ? count - 1 : 1;
    setActivePane((std::max(getActivePane(), 0) + step) % count);
    invalidate();
    return true;
}

bool UMultiPane::mouseDownInFrame(const UPoint& point)
{
    // The tab view's handler is named directly, because this class's mouseDown bypasses it and
    // goes to the plain view.
    if (!UTabView::mouseDown(point))
        return false;
    if (UWindow* window = getWindow())
        window->redraw();
    return true;
}

bool UMultiPane::sizeChanged(const URect& previousSize)
{
    const int32_t oldTabWidth = getTabWidth();
    layoutStrip();
    if (getTabWidth() != oldTabWidth)
        invalidate();
    // The hidden panes keep their size in step with the view, as the shown one does.
    const int32_t d = getWidth() - previousSize.getWidth();
    // The differences are new size less old: from 200 to 260 wide gives d = 60. Only panes without
    // this view as parent are moved here; the shown one is left to the plain view's handling
    // below, or it would be moved twice. A locked layout leaves the hidden panes alone.
    const int32_t e = getHeight() - previousSize.getHeight();
    if (!(getFlags() & kLayoutLocked)) {
        for (int32_t i = 0; i < countPanes(); ++i) {
            if (getPane(i)->getParent() != this)
                placeByAttachment(getPane(i), d, e);
        }
    }
    // The strip was laid out above, at its own edge and inset: the tab view's layout would put
    // it back across the top.
    return UView::sizeChanged(previousSize);
}

void UMultiPane::sizeToSubViews(int32_t extraWidth, int32_t extraHeight)
{
    if (getStyle() & kSkipResize) {
        UView::sizeToSubViews(extraWidth, extraHeight);
        return;
    }
    if (countPanes() == 0)
        return;
    URect joined(getPane(0)->getFrameRect());
    for (int32_t i = 1; i < countPanes(); ++i)
        joined.join(getPane(i)->getFrameRect());
    const URect& old = getFrameRect();
    URect frame(old);
    if (extraWidth >= 0) {
        // The last term adds back what the frame has beyond the view's own size. With old.left 10,
        // panes reaching to 300, four tabs of 90, an extra of 5 and no such difference, the right
        // edge is 10 + 360 + 5 = 375.
        const int32_t width = std::max(joined.right, countPanes() * getTabWidth());
        frame.right = old.left + width + extraWidth + (old.getWidth() - getWidth());
    }
    if (extraHeight >= 0)
        frame.bottom = old.top + joined.bottom + extraHeight + (old.getHeight() - getHeight());
    if (frame.equals(old))
        return;
    // The lock stops sizeChanged from resizing the hidden panes, whose frames have just determined
    // the new size. The earlier state is restored, so a caller's own lock survives.
    const bool wasLocked = (getFlags() & kLayoutLocked) != 0;
    setLayoutLocked(true, false);
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
    setLayoutLocked(wasLocked, false);
}

bool UMultiPane::attached(UView* parent)
{
    const bool result = UTabView::attached(parent);
    // layoutStrip returns at once for a view that is not attached, so panes added before this
    // point get their strip here.
    layoutStrip();
    return result;
}

bool UMultiPane::draw(const URect& updateRect)
{
    UView::draw(updateRect);
    UScheme* scheme = getScheme();
    if (!scheme)
        return true;
    const bool top = (getStyle() & kTabsTop) != 0;
    if (!(getStyle() & kHideFrame)) {
        UDrawPort port(this);
        const URect& frame = getFrameRect();
        URect around(0, 0, frame.getWidth(), frame.getHeight());
        // The frame stops where the strip begins: with a top strip ending at 20, it is drawn from
        // 20 down. The conditional on the left picks the edge that is assigned.
        if (!(getStyle() & kHideTabs))
            (top ? around.top : around.bottom) = top ? getTabBarRect().bottom : getTabBarRect().top;
        scheme->drawElement(port, around, top ? UScheme::kPlainDialogFrameElement : UScheme::kPlainDialogFrame2Element,
                            nullptr);
    }
    // The tabs come last, over the frame, and after the port of the block above has been
    // destroyed.
    if (!(getStyle() & kHideTabs))
        UTabView::draw(updateRect);
    return true;
}

} // namespace vorn
