// Popup selectors: the list view's selector and its popup run, and the picking of the selector
// popup window with the mouse, the auto-scroll of a held button and the keys.
#include "gui/controls/upopupselector.h"

#include "collect/fmessage.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/osdisplay.h"
#include "gui/skin/uscheme.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Runs a modal pick of a cell from a view shown in its own popup window. The runPopup function
// wraps the view in a USelectorPopupWindow, shows it and stays in the controller's loop until the
// window closes. Meanwhile the window turns mouse and key input into highlight changes through the
// selector, writing the cell and the outcome straight into runPopup's references. This pointer
// marks the running popup and is what keeps a second one from starting.
USelectorPopupWindow* gOpenPopup = nullptr;

// While a selector popup runs, the keys reach it first: the focus view inside it (a list's
// client) takes only the keys it knows, and Return or Escape must not go on to the windows
// behind (a dialog would take Return and close, cancelling the popup).
class PopupKeyHook : public CmObject, public IKeyboardHook
{
public:
    explicit PopupKeyHook(USelectorPopupWindow& window) : window_(window) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (answerInterface<IKeyboardHook>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    // Both base classes declare reference counting; these overrides lead both to the single count
    // in CmObject.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // The hook stays registered until the loop returns, so the isOpen test leaves keys arriving
    // after the close to others.
    bool onKeyDown(const UKeyCode& key) override { return window_.isOpen() && window_.keyDown(key); }
    bool onKeyUp(const UKeyCode& key) override { return window_.isOpen() && window_.keyUp(key); }

private:
    USelectorPopupWindow& window_;
};

// How far inside its monitor's edges a selector popup stays.
constexpr int32_t kMonitorMargin = 8;

uint32_t ticks()
{
    UController* controller = UController::instance();
    // With a constant 0 no interval ever elapses, so without a controller autoScroll does not
    // scroll.
    return controller ? controller->getTicks() : 0;
}

// The scroll view to drive: the view itself when it is one, else the only one among its
// descendants (none when there are several).
UScrollView* findOnlyScrollView(UView* view)
{
    if (view->isTypeOf("UScrollView", true))
        return static_cast<UScrollView*>(view);
    UScrollView* found = nullptr;
    std::vector<UView*> pending{view};
    while (!pending.empty()) {
        UView* current = pending.back();
        pending.pop_back();
        for (UView* child = current->getFirstSubView(); child; child = current->getNextSubView(child)) {
            if (child->isTypeOf("UScrollView", true)) {
                // A second scroll view makes the choice ambiguous, and null switches auto-scroll
                // off. Scroll views are searched inside as well, so a nested one counts as the
                // second.
                if (found)
                    return nullptr;
                found = static_cast<UScrollView*>(child);
            }
            pending.push_back(child);
        }
    }
    return found;
}

// The first view of the tree (the view, then its descendants depth-first) that takes the key.
bool offerKeyToTree(UView* view, const UKeyCode& key)
{
    // Keeps the view alive while its key handler runs, as the handler may close the popup or
    // remove views.
    IPtr<UView> holder(view);
    if (view->keyDown(key))
        return true;
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        if (offerKeyToTree(child, key))
            return true;
    return false;
}

// The rectangle moved so that it lies kMonitorMargin inside the monitor holding the point (the
// primary one when none holds it).
URect fitOntoMonitor(URect rect, const UPoint& point)
{
    std::vector<OsMonitor> monitors = OsDisplay::instance().monitors();
    if (monitors.empty())
        return rect;
    // The first monitor is the fallback, a primary one replaces it, and the one holding the point
    // wins and ends the search.
    const OsMonitor* chosen = &monitors.front();
    for (const OsMonitor& monitor : monitors) {
        if (monitor.rect.pointInside(Point(point.x, point.y))) {
            chosen = &monitor;
            break;
        }
        if (monitor.primary)
            chosen = &monitor;
    }
    // On a monitor of 1920 by 1080 at the origin the area is 8 to 1912 by 8 to 1072. A popup of
    // 300 by 200 asked for at (1800, 1000) then moves to (1612, 872).
    Rect area = chosen->rect;
    area.insetUniform(kMonitorMargin);
    // A popup larger than the monitor keeps its top-left corner inside.
    if (!rect.moveInto(area))
        rect.moveTo(Point(area.left, area.top));
    return rect;
}

// "Before Open" carries the owner, "Before Close" none (owner null).
void tellListener(CmObject* listener, const char* id, USelectorPopupWindow* window, UView* owner)
{
    if (!listener)
        return;
    FMessage message(id);
    message.setObject("Window", window, false);
    if (owner)
        message.setObject("Owner", owner, false);
    listener->notify(&message);
}

} // namespace

USelectorPopupWindow::USelectorPopupWindow(const URect& frame, uint32_t style, UView* view, UPopupSelector* selector,
                                           int32_t& row, int32_t& column, bool& result)
    : UPopupWindow(frame, style, ConstString("")),
      view_(view),
      selector_(selector),
      row_(row),
      column_(column),
      result_(result)
{
    // This is the reference that takeView hands out and runPopup finally releases.
    view_->addRef();
    addView(view_);
    scrollView_ = findOnlyScrollView(view_);
    // Stays false unless closeWith records a pick, so a close by deactivation counts as cancelled.
    result_ = false;
    setPopupState(kCloseOnDeactivate, true);
    // Starting from the existing selection lets trackCell remove its highlight when the pointer
    // reaches another cell.
    selector_->getSelection(row_, column_);
}

UView* USelectorPopupWindow::takeView()
{
    if (!view_ || !removeView(view_))
        return nullptr;
    UView* view = view_;
    view_ = nullptr;
    // Points into the tree of the view just given away, so it must not outlive view_ here.
    scrollView_ = nullptr;
    return view;
}

UPoint USelectorPopupWindow::toView(const UPoint& point) const
{
    UPoint local(point);
    if (view_)
        view_->windowToLocal(local);
    return local;
}

void USelectorPopupWindow::trackCell(const UPoint& point)
{
    int32_t row = -1;
    int32_t column = -1;
    if (!view_->hitTest(point) || !selector_->findCell(point, row, column)) {
        // A failed findCell may have written to its outputs; both go back to -1, which means no
        // cell.
        row = -1;
        column = -1;
    }
    if (row == row_ && column == column_)
        return;
    // The old highlight goes off before the new one comes on. With a list, moving from row 2,
    // column 0 to row 2, column 1 deselects row 2 and selects it again; the reverse order would
    // leave the row deselected.
    if (row_ != -1 || column_ != -1)
        selector_->highlightCell(row_, column_, false);
    row_ = row;
    column_ = column;
    if (row != -1 || column != -1)
        selector_->highlightCell(row, column, true);
}

bool USelectorPopupWindow::mouseMoved(const UPoint& point)
{
    if (view_)
        trackCell(toView(point));
    return true;
}

bool USelectorPopupWindow::mouseDown(const UPoint& point)
{
    // Closing can drop the window's own reference, so this one keeps the members valid until the
    // method returns.
    IPtr<USelectorPopupWindow> self(this);
    if (!view_)
        return true;
    IPtr<UView> view(view_);
    const UPoint local = toView(point);
    // A click outside the window cancels; one inside the window but beside the view is swallowed
    // and the popup stays open.
    if (!view->hitTest(local)) {
        if (!hitTest(point))
            closeWith(false);
        return true;
    }
    if (selector_->handleClick(local))
        return true;
    // A control inside the view gets the click itself, so using it does not start a pick.
    CmTypeFilter controls("UControl");
    if (view->findViewAt(local, true, &controls)) {
        view->mouseDown(local);
        return true;
    }
    runDrag();
    return true;
}

void USelectorPopupWindow::autoScroll(const UPoint& point, uint32_t& lastScroll)
{
    const int32_t height = view_->getHeight();
    if (!scrollView_ || (point.y >= 0 && point.y <= height))
        return;
    // The step is one position unit, unless the scroll view's vertical step is 1 or less and a
    // scheme supplies metric 7 instead.
    int32_t step = 1;
    if (scrollView_->getVerticalStep() <= 1)
        if (UScheme* scheme = scrollView_->getScheme())
            step = scheme->getMetric(7);
    const bool above = point.y < 0;
    const int32_t distance = above ? -point.y : point.y - height;
    // The further out the pointer, the shorter the wait in ticks: 5 pixels give 105, 25 give 105 -
    // 2 * 15 = 75, and from 70 on the floor of 5 applies.
    const uint32_t interval = uint32_t(std::max(5, 105 - (distance / 10) * 15));
    const uint32_t now = ticks();
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps past zero.
    if (now - lastScroll <= interval)
        return;
    lastScroll = now;
    scrollView_->setVerticalPosition(scrollView_->getVerticalPosition() + (above ? -step : step));
}

void USelectorPopupWindow::runDrag()
{
    UController* controller = UController::instance();
    // Counting from now makes the first scroll wait a full interval too.
    uint32_t lastScroll = ticks();
    UPoint position;
    while (getMouseButtons() != 0) {
        if (view_->getMousePosition(position)) {
            autoScroll(position, lastScroll);
            trackCell(position);
        }
        if (controller) {
            controller->yieldStep();
            if (controller->isEscapePressed()) {
                closeWith(false);
                return;
            }
        }
        // Handlers run by yieldStep may have closed the popup or taken the view, so this is
        // checked before view_ is used again.
        if (!view_ || !isOpen() || isClosing())
            return;
    }
    // Releasing outside the view leaves the popup open for another click; releasing on the view
    // where there is no cell closes it as cancelled.
    if (view_->getMousePosition(position) && view_->hitTest(position))
        closeWith(row_ >= 0 || column_ >= 0);
}

bool USelectorPopupWindow::keyDown(const UKeyCode& key)
{
    IPtr<USelectorPopupWindow> self(this);
    if (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter) {
        // Keys handled by the view change its selection without passing through trackCell, so the
        // cell is read again here. With nothing selected the key is still consumed and the popup
        // stays open.
        if (selector_->getSelection(row_, column_))
            closeWith(!(row_ < 0 && column_ < 0));
        return true;
    }
    if (key.type == UKeyType::kEscape) {
        closeWith(false);
        return true;
    }
    return view_ && offerKeyToTree(view_, key);
}

void USelectorPopupWindow::closeWith(bool value)
{
    if (row_ < 0 && column_ < 0)
        value = false;
    // Written before the close, because runPopup returns it once the loop ends. A cancel leaves
    // the last tracked cell in row and column, so only the result tells a pick from a cancel.
    result_ = value;
    // The window is closed by acting out a deactivation, which needs this state to be set.
    setPopupState(kCloseOnDeactivate, true);
    windowActivated(false);
}

UMatrixPopupSelector::UMatrixPopupSelector(UMatrixView* view, UView* owner)
    : UMatrixPopupSelector(view, owner, nullptr)
{
}

UMatrixPopupSelector::UMatrixPopupSelector(UMatrixView* view, UView* owner, CmObject* listener)
    : view_(view), owner_(owner), listener_(listener)
{
    if (view_)
        view_->addRef();
    if (owner_)
        owner_->addRef();
}

UMatrixPopupSelector::~UMatrixPopupSelector()
{
    if (owner_)
        owner_->release();
    if (view_)
        view_->release();
}

bool UMatrixPopupSelector::findCell(const UPoint& point, int32_t& row, int32_t& column)
{
    URect cell;
    // Note that cellAtWindowPoint takes the column before the row, the reverse of findCell.
    return view_ && view_->cellAtWindowPoint(point, column, row, cell);
}

void UMatrixPopupSelector::highlightCell(int32_t row, int32_t column, bool on)
{
    if (!view_)
        return;
    if (on)
        view_->selectRow(row);
    else
        view_->deselectRow(row);
}

bool UMatrixPopupSelector::getSelection(int32_t& row, int32_t& column)
{
    row = view_ ? view_->getSelectedRow() : -1;
    return row >= 0;
}

USelectorPopupWindow* UMatrixPopupSelector::getOpenPopup()
{
    return gOpenPopup;
}

bool UMatrixPopupSelector::popup(const UPoint& point, int32_t& row, int32_t& column, uint32_t style)
{
    return runPopup(view_, this, owner_, listener_, point, row, column, style);
}

bool UPopupSelector::runPopup(UView* view, UPopupSelector* selector, UView* owner, CmObject* listener,
                              const UPoint& point, int32_t& row, int32_t& column, uint32_t style)
{
    // A view with a parent is refused because the popup window has to become its parent.
    if (gOpenPopup || !view || view->getParent())
        return false;
    UDesktop* desktop = UDesktop::instance();
    UController* controller = UController::instance();

    URect rect(0, 0, view->getWidth(), view->getHeight());
    view->setFrame(rect, false);
    rect.moveTo(Point(point.x, point.y));
    rect = fitOntoMonitor(rect, point);
    desktop->setHoverWindow(nullptr);

    bool result = false;
    // The window's own reference goes when it closes; this one lasts the run.
    IPtr<USelectorPopupWindow> window(new USelectorPopupWindow(rect, style, view, selector, row, column, result));
    // Set before the listener is told, so a popup started from its "Before Open" handler is turned
    // away.
    gOpenPopup = window.get();
    UWindow* ownerWindow = owner ? owner->getWindow() : nullptr;
    // Keeps the owner's window alive through the loop, so the child can still be removed from it
    // afterwards.
    IPtr<UWindow> ownerWindowHolder(ownerWindow);
    if (ownerWindow)
        ownerWindow->addChildWindow(window.get());
    tellListener(listener, "Before Open", window.get(), owner);

    if (window->show()) {
        desktop->setFocusView(window.get());
        // The popup may open during a mouse press; the flag is cleared for the run and put back
        // afterwards.
        const bool wasPressing = controller ? controller->setMousePressInProgress(false) : false;
        desktop->setActiveWindow(window.get());
        tellListener(listener, "Before Close", window.get(), nullptr);
        if (controller) {
            IPtr<PopupKeyHook> keys = IPtr<PopupKeyHook>::adopt(new PopupKeyHook(*window));
            controller->addKeyboardHook(keys.get());
            controller->runUntilClosed(window.get());
            controller->removeKeyboardHook(keys.get());
        }
        desktop->setActiveWindow(nullptr);
        if (controller)
            controller->setMousePressInProgress(wasPressing);
    } else {
        window->cancel();
    }

    if (ownerWindow)
        ownerWindow->removeChildWindow(window.get());
    gOpenPopup = nullptr;
    // Drops the window's reference to the view, so a caller that uses the view afterwards needs
    // its own, as UMatrixPopupSelector holds.
    if (UView* taken = window->takeView())
        taken->release();
    return result;
}

} // namespace vorn
