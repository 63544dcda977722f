// The option pop-up, the item grids and their pop-up picking, and the note-info pop-up control.
#include "gui/controls/uoptionpopup.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/upopupwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/osdisplay.h"
#include "gui/values/uvalue.h"

#include <vector>

namespace vorn {

namespace {

// Runs option menus that open something other than the text menu, above all a grid of equal cells.
// USubRects does the cell arithmetic, USubRectView shows the cells and tracks the mouse over them
// in a window of its own, and NoteInfoPopupControl opens such a view on a click and stores the
// picked index in its value. trackPopup runs events while it waits, so objects used after it
// returns must be kept referenced across it.
constexpr int32_t kGridOffset = 18;
constexpr uint32_t kSettleMilliseconds = 100;
// Two readings of the buttons that disagree are read again, this often at most.
constexpr int32_t kButtonReadings = 100;
constexpr int32_t kWhite = 1;

// The union of the monitors; the rectangle itself when there are none.
Rect desktopRect(const Rect& fallback)
{
    const std::vector<OsMonitor> monitors = OsDisplay::instance().monitors();
    if (monitors.empty())
        return fallback;
    Rect all = monitors.front().rect;
    for (const OsMonitor& monitor : monitors)
        all.join(monitor.rect);
    return all;
}

} // namespace

// ---- UOptionPopup

MetaClass UOptionPopup::metaClass("UOptionPopup", nullptr, nullptr, &UOptionMenu::metaClass);

UOptionPopup::UOptionPopup(const URect& frame, uint32_t style, UValue* value, const ConstString& name,
                           int32_t displayWidth)
    : UOptionMenu(frame, style, value, name, displayWidth)
{
}

bool UOptionPopup::mouseDown(const UPoint& point)
{
    if (!value_->isEnabled())
        return true;
    // Events handled inside runPopup may drop the last other reference to the control or its
    // value; these two keep both alive until it returns.
    IPtr<UOptionPopup> keepSelf(this);
    IPtr<UValue> keepValue(value_);
    return runPopup(point);
}

// ---- USubRects

USubRects::USubRects(int16_t run, int16_t count, int16_t itemWidth, int16_t itemHeight, int16_t order)
    : run_(run), count_(count), itemWidth_(itemWidth), itemHeight_(itemHeight), order_(order)
{
}

// Column order fills downwards, row order across. With a run of 4 and items of 20 by 10, index 6
// starts at (20, 20) in column order (6 / 4 = 1, 6 % 4 = 2) and at (40, 10) in row order.
void USubRects::getRect(int32_t index, URect& out) const
{
    const int16_t i = int16_t(index);
    const int32_t run = run_ < 1 ? 1 : run_;
    int32_t left, top;
    if (order_ == kColumnOrder) {
        left = (i / run) * itemWidth_;
        top = (i % run) * itemHeight_;
    } else {
        left = (i % run) * itemWidth_;
        top = (i / run) * itemHeight_;
    }
    out = URect(left, top, left + itemWidth_, top + itemHeight_);
}

void USubRects::getBounds(URect& out) const
{
    out = URect();
    for (int32_t i = 0; i < count_; ++i) {
        URect item;
        getRect(i, item);
        out.join(item);
    }
}

// ---- USubRectView

MetaClass USubRectView::metaClass("USubRectView", nullptr, nullptr, &UView::metaClass);

USubRectView::USubRectView(int16_t run, int16_t count, int16_t itemWidth, int16_t itemHeight, int16_t order)
    : UView(URect(), ConstString("")), USubRects(run, count, itemWidth, itemHeight, order)
{
    URect bounds;
    // The object is still under construction, so a subclass's getRect is not reached from here:
    // one that lays its items out differently has to set the frame itself.
    USubRects::getBounds(bounds);
    setFrame(bounds, false);
}

bool USubRectView::drawContent(const URect&)
{
    for (int32_t i = 0; i < count_; ++i)
        drawItem(i, false);
    return true;
}

int32_t USubRectView::findItem(const UPoint& point) const
{
    for (int32_t i = 0; i < count_; ++i) {
        URect item;
        static_cast<const USubRects*>(this)->getRect(i, item);
        if (item.pointInside(point))
            return i;
    }
    return -1;
}

int32_t USubRectView::trackPopup(const UPoint& screenPoint)
{
    UController* controller = UController::instance();
    // A grid that already has a parent is refused, so a second run cannot start while the first
    // has it in a window.
    if (!controller || getParent())
        return -1;
    IPtr<USubRectView> keepSelf(this);
    URect rect(0, 0, getWidth(), getHeight());
    rect.moveTo(Point(screenPoint.x, screenPoint.y));
    rect.moveInto(desktopRect(rect));
    // With the view at the window's origin, mouse positions and item rectangles share the same
    // coordinates.
    setFrame(URect(0, 0, rect.getWidth(), rect.getHeight()), false);

    // The window's own reference goes when it closes; this one lasts the run.
    IPtr<UPopupWindow> window(new UPopupWindow(rect, 0, ConstString("")));
    window->setBackgroundBrush(UBrush(UColor(kWhite)));
    // This extra reference goes to the window with addView. It is released below only if
    // removeView still finds the view there.
    addRef();
    window->addView(this);
    int32_t result = -1;
    if (window->show()) {
        // The button state after this pause is the baseline. If the button is still held, letting
        // go picks; if a quick click is already over, the next press does.
        controller->sleepMilliseconds(kSettleMilliseconds);
        uint32_t start = getMouseButtons();
        for (int32_t i = 0; i < kButtonReadings && getMouseButtons() != start; ++i)
            start = getMouseButtons();
        int32_t highlighted = -1;
        while (window->isOpen()) {
            controller->yieldStep();
            // yieldStep can run handlers that close the window or take the view out of it, so both
            // are checked before anything is drawn.
            if (!window->isOpen() || getParent() != window.get())
                break;
            UPoint position;
            const int32_t item = getMousePosition(position) ? findItem(position) : -1;
            if (item != highlighted) {
                if (highlighted >= 0)
                    drawItem(highlighted, false);
                if (item >= 0)
                    drawItem(item, true);
                highlighted = item;
            }
            if (getMouseButtons() != start) {
                // Off the items this is -1, which ends the run without a choice.
                result = item;
                break;
            }
        }
    }
    if (window->removeView(this))
        release();
    window->hide();
    // Closing alone would keep the window's own reference: cancelling gives it up.
    window->cancel();
    controller->pumpUntilIdle();
    return result;
}

// ---- NoteInfoPopupControl

MetaClass NoteInfoPopupControl::metaClass("NoteInfoPopupControl", nullptr, nullptr, &UOptionMenu::metaClass);

NoteInfoPopupControl::NoteInfoPopupControl(const URect& frame, const ConstString& name, USubRectView* grid,
                                           UValue* value)
    : UOptionMenu(frame, kSizeDisplay, value, name, 0), grid_(grid)
{
    if (grid_) {
        grid_->addRef();
        // Item index and value are the same number: 12 items give the range 0 to 11.
        value_->setMin(0);
        value_->setMax(grid_->getCount() - 1);
    }
}

NoteInfoPopupControl::NoteInfoPopupControl(const NoteInfoPopupControl& other) : UOptionMenu(other), grid_(other.grid_)
{
    // Copies share one grid, each with its own reference to match the release in the destructor.
    if (grid_)
        grid_->addRef();
}

NoteInfoPopupControl::~NoteInfoPopupControl()
{
    if (grid_)
        grid_->release();
}

bool NoteInfoPopupControl::mouseDown(const UPoint&)
{
    if (!grid_)
        return true;
    IPtr<NoteInfoPopupControl> keepSelf(this);
    IPtr<UValue> keepValue(value_);
    UPoint where(0, kGridOffset);
    localToScreen(where);
    const int32_t picked = grid_->trackPopup(where);
    if (picked >= 0)
        value_->setInt(picked, true);
    return true;
}

} // namespace vorn
