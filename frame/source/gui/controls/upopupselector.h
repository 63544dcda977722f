// Popup selectors: UPopupSelector (what a popup asks of the view it shows about cells),
// UMatrixPopupSelector over a list view with its popup run, and USelectorPopupWindow, which runs
// the picking with the mouse and the keys.
#pragma once

#include "gui/controls/upopupwindow.h"

#include <cstdint>

namespace vorn {

class CmObject;
class UMatrixView;
class UScrollView;

// How a selector popup talks to the view it shows. Not reference counted. GUI thread only.
class UPopupSelector
{
public:
    virtual ~UPopupSelector() = default;

    // The cell under a point of the view's coordinates; false when there is none.
    virtual bool findCell(const UPoint& point, int32_t& row, int32_t& column) = 0;
    // Shows (on) or removes the highlight of a cell.
    virtual void highlightCell(int32_t row, int32_t column, bool on) = 0;
    // The current selection; false when there is none.
    virtual bool getSelection(int32_t& row, int32_t& column) = 0;
    // Lets the selector consume a click at a point of the view's coordinates; the base does not.
    virtual bool handleClick(const UPoint& point) { return false; }

    // Shows the view (which must not be in another view) at the screen point, kept 8 pixels
    // inside the monitor that holds it, as a child of the owner's window (owner may be null),
    // and runs the picking through the selector until the popup closes. The listener (may be
    // null) hears "Before Open" ("Window", "Owner") and "Before Close" ("Window"). True when a
    // cell was picked (row and column hold it); false when the user cancelled, and at once,
    // changing nothing, while another selector popup is open. GUI thread only.
    static bool runPopup(UView* view, UPopupSelector* selector, UView* owner, CmObject* listener, const UPoint& point,
                         int32_t& row, int32_t& column, uint32_t style);
};

// The popup window of a selector: shows the view (a child of its own from construction until
// takeView) and writes the picked cell and whether one was picked to the caller's locations,
// which must outlive the window. Closes when it is deactivated. GUI thread only.
class USelectorPopupWindow : public UPopupWindow
{
public:
    VORN_DECLARE_TYPE(USelectorPopupWindow, UPopupWindow)

    // Adds the view (with a reference of its own), clears result and preselects the selector's
    // selection into row and column.
    USelectorPopupWindow(const URect& frame, uint32_t style, UView* view, UPopupSelector* selector, int32_t& row,
                         int32_t& column, bool& result);

    // Hands the view's reference back to the caller and removes it from the window; null when
    // it is no longer there.
    UView* takeView();

    bool mouseDown(const UPoint& point) override;
    bool mouseUp(const UPoint& point) override { return true; }
    bool mouseMoved(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override { return mouseMoved(point); }
    bool mouseExited(const UPoint& point) override { return true; }
    // Return and Enter pick the selection, Escape cancels; other keys go to the first view of
    // the shown view's tree (the view, then its descendants depth-first) that takes them.
    bool keyDown(const UKeyCode& key) override;
    bool keyUp(const UKeyCode& key) override { return true; }

protected:
    ~USelectorPopupWindow() override = default;

private:
    // A point of the window's client coordinates in the view's.
    UPoint toView(const UPoint& point) const;
    // Moves the highlight to the cell under the point of the view's coordinates.
    void trackCell(const UPoint& point);
    // Holding the button: scrolls while the pointer is above or below the view, follows the
    // cells, and picks the cell under the release.
    void runDrag();
    // Scrolls by a step when the pointer (view coordinates) lies above or below the view and the
    // interval of its distance has passed since the last scroll.
    void autoScroll(const UPoint& point, uint32_t& lastScroll);
    // A value with no cell (row and column both negative) becomes false; closes the window.
    void closeWith(bool value);

    UView* view_;
    UScrollView* scrollView_ = nullptr;
    UPopupSelector* selector_;
    int32_t& row_;
    int32_t& column_;
    bool& result_;
};

// A selector over a list view. Holds a reference to the owner (the control that opens the
// popup) and to the matrix view; the listener is not retained and must outlive the selector.
// GUI thread only.
class UMatrixPopupSelector : public UPopupSelector
{
public:
    UMatrixPopupSelector(UMatrixView* view, UView* owner);
    // The listener hears "Before Open" ("Window", "Owner") and "Before Close" ("Window").
    UMatrixPopupSelector(UMatrixView* view, UView* owner, CmObject* listener);
    ~UMatrixPopupSelector() override;
    UMatrixPopupSelector(const UMatrixPopupSelector&) = delete;
    UMatrixPopupSelector& operator=(const UMatrixPopupSelector&) = delete;

    // The cell of the list's client area under the point.
    bool findCell(const UPoint& point, int32_t& row, int32_t& column) override;
    // Selects the row (on) or deselects it.
    void highlightCell(int32_t row, int32_t column, bool on) override;
    // The first selected row; the column is left as it is.
    bool getSelection(int32_t& row, int32_t& column) override;

    // Shows the list at the screen point (kept 8 pixels inside the monitor that holds it) and
    // runs the picking until the popup closes. True when a cell was picked (row and column
    // hold it); false when the user cancelled, and at once, changing nothing, while another
    // selector popup is open.
    bool popup(const UPoint& point, int32_t& row, int32_t& column, uint32_t style);

    // The selector popup that is open now, or null; no reference added.
    static USelectorPopupWindow* getOpenPopup();

    UMatrixView* getMatrixView() const { return view_; }
    UView* getOwner() const { return owner_; }

private:
    UMatrixView* view_;
    UView* owner_;
    CmObject* listener_;
};

} // namespace vorn
