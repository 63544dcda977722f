// UOptionPopup, an option menu that opens a pop-up of its own making in place of the text menu;
// USubRects and USubRectView, a grid of equal items picked in a pop-up window while the button is
// held; NoteInfoPopupControl, the option menu that opens such a grid below itself.
#pragma once

#include "gui/controls/uoptionmenu.h"

#include <cstdint>

namespace vorn {

// GUI thread only.
class UOptionPopup : public UOptionMenu
{
public:
    VORN_DECLARE_CMCLASS(UOptionPopup, UOptionMenu)

    UOptionPopup(const URect& frame, uint32_t style, UValue* value, const ConstString& name, int32_t displayWidth);
    UOptionPopup(const UOptionPopup& other) = default;

    CmObject* clone() const override { return new UOptionPopup(*this); }
    // runPopup's answer while the value is enabled; true (nothing opens) when it is disabled.
    bool mouseDown(const UPoint& point) override;
    // Opens the subclass's pop-up; answers whether the click was handled. Nothing here: false.
    virtual bool runPopup(const UPoint& point) { return false; }

protected:
    ~UOptionPopup() override = default;
};

// A grid of count items of one size, run items to a column (order 1) or to a row (any other
// order). Plain base class, no reference count.
class USubRects
{
public:
    USubRects(int16_t run, int16_t count, int16_t itemWidth, int16_t itemHeight, int16_t order);
    USubRects(const USubRects& other) = default;
    virtual ~USubRects() = default;

    static constexpr int16_t kColumnOrder = 1;

    // The item's rectangle in the grid's coordinates; a run below 1 counts as 1.
    virtual void getRect(int32_t index, URect& out) const;
    // The union of every item's rectangle; empty without items.
    virtual void getBounds(URect& out) const;

    int16_t getRun() const { return run_; }
    int16_t getCount() const { return count_; }

protected:
    int16_t run_;
    int16_t count_;
    int16_t itemWidth_;
    int16_t itemHeight_;
    int16_t order_;
};

// A view of the grid's items, each drawn by the subclass. GUI thread only.
class USubRectView : public UView, public USubRects
{
public:
    VORN_DECLARE_CMCLASS(USubRectView, UView)

    // Its frame is the grid's bounds.
    USubRectView(int16_t run, int16_t count, int16_t itemWidth, int16_t itemHeight, int16_t order);
    USubRectView(const USubRectView& other) = default;

    CmObject* clone() const override { return new USubRectView(*this); }
    // drawItem (i, false) for every item in index order.
    bool drawContent(const URect& rect) override;
    // Draws one item plain or highlighted; nothing here.
    virtual void drawItem(int32_t index, bool highlighted) {}

    // Shows the grid in a pop-up window at the screen point (moved inside the desktop) while the
    // mouse button state lasts and answers the item under the mouse when it changes: -1 when
    // there is none, or when the window went before. Runs modally; GUI thread only.
    int32_t trackPopup(const UPoint& screenPoint);
    // The first item whose rectangle holds the point (view coordinates), -1 when none does.
    int32_t findItem(const UPoint& point) const;

protected:
    ~USubRectView() override = default;
};

// GUI thread only. Holds a reference to the grid.
class NoteInfoPopupControl : public UOptionMenu
{
public:
    VORN_DECLARE_CMCLASS(NoteInfoPopupControl, UOptionMenu)

    // "size-display", display width 0; the value's range becomes 0 to the grid's count - 1.
    NoteInfoPopupControl(const URect& frame, const ConstString& name, USubRectView* grid, UValue* value);
    NoteInfoPopupControl(const NoteInfoPopupControl& other);
    NoteInfoPopupControl& operator=(const NoteInfoPopupControl&) = delete;

    CmObject* clone() const override { return new NoteInfoPopupControl(*this); }
    // Opens the grid at the left edge, 18 pixels below the top, and sets a picked item as a user
    // edit; true.
    bool mouseDown(const UPoint& point) override;

    USubRectView* getGrid() const { return grid_; }

protected:
    ~NoteInfoPopupControl() override;

private:
    USubRectView* grid_ = nullptr;
};

} // namespace vorn
