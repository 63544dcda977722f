// UColumnView, the header strip of a list view: one header cell per visible column with the sort
// mark, resizing by the right edge, moving by dragging, sorting by a click, and the show/hide
// context menu.
#pragma once

#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UColumn;
class UColumnList;
class UDrawPort;
class UMenu;

// Keeps its width to the client's. Retains the list and the client and depends on both; saves
// the list's setup when destroyed. GUI thread only.
class UColumnView : public UView
{
public:
    VORN_DECLARE_TYPE(UColumnView, UView)

    enum State : uint32_t
    {
        kPressing = 0x1,
        kOwnBackground = 0x2,
    };

    // Menu tags of the context menu; a column's item is its number plus kColumnTagBase.
    static constexpr int32_t kShowAllTag = 100;
    static constexpr int32_t kHideAllTag = 101;
    static constexpr int32_t kMoreTag = 102;
    static constexpr int32_t kColumnTagBase = 103;
    // How near (in pixels) to a right edge the resize zone reaches.
    static constexpr int32_t kResizeZone = 3;

    UColumnView(const URect& frame, UColumnList* columns, UView* client);
    UColumnView(const UColumnView& other);
    UColumnView& operator=(const UColumnView&) = delete;
    CmObject* clone() const override { return new UColumnView(*this); }

    void onChanged(CmObject* changedObject, int32_t message) override;
    int64_t notify(FMessage* message) override;
    bool drawSubViews(const URect& rect) override;
    bool mouseDown(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;

    // Retains the new list and depends on it; the same list changes nothing.
    void setColumnList(UColumnList* columns);
    UColumnList* getColumnList() const { return columns_; }
    void setBackgroundColor(const UBrush& brush);
    void setHeaderFont(const UFont& font) { font_ = font; }
    const UFont& getHeaderFont() const { return font_; }
    // The column under a header point, or null.
    UColumn* columnAt(const UPoint& point) const;
    void drawColumnTitle(UDrawPort& port, const URect& rect, UColumn* column);
    // Follows the mouse until the button is released, resizing the column live.
    void trackResize(UColumn* column, const UPoint& press);
    // Sorts by the column, or moves it when the press becomes a drag.
    void trackClick(const UPoint& press);
    // One item per hideable column, then "Show All", "Hide All" and "More..." for two or more;
    // answers how many column items were added.
    int32_t buildContextMenu(UMenu& menu);
    uint32_t getState() const { return state_; }
    UColumn* getResizeColumn() const { return resizeColumn_; }
    UColumn* getHoverColumn() const { return hoverColumn_; }

protected:
    ~UColumnView() override;

private:
    // Fits the column to the width provider's preferred width.
    void fitColumn(UColumn* column);
    // Delivers a width change at once and redraws the window.
    void applyWidthChange();
    void moveColumn(UColumn* column, const UPoint& press);
    // Scrolls the view the header belongs to so that the header's x shows.
    void scrollHorizontally(int32_t x);

    UView* client_ = nullptr;
    UColumn* resizeColumn_ = nullptr;
    UColumn* hoverColumn_ = nullptr;
    UColumnList* columns_ = nullptr;
    UFont font_;
    uint32_t state_ = 0;
    UBrush background_;
};

} // namespace vorn
