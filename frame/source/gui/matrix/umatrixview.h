// UMatrixView, the list and table view: a scroll view whose content is a UMatrixClient painting
// rows times columns of a UMatrixDef, with the row count, row geometry and row selection; and
// USelectAllNoneView, the overlay that adds select-all and select-none to its context menu.
#pragma once

#include "base/bitset.h"
#include "gui/view/uscrollview.h"

#include <cstdint>

namespace vorn {

class CmObject;
class UBitmap;
class UColumnList;
class UColumnView;
class UMatrixClient;
class UMatrixDef;
class UScale;

// Selection changes and row-count changes reach the dependents as the deferred message 1.
// A definition must be attached before the view is shown or gets input. GUI thread only.
class UMatrixView : public UScrollView
{
public:
    VORN_DECLARE_CMCLASS(UMatrixView, UScrollView)

    // Style bits beyond the scroll view's.
    static constexpr uint64_t kInvalidateOnChange = 1ull << 7;
    static constexpr uint64_t kKeepEditOnMove = 1ull << 14;
    static constexpr uint64_t kVerticalGrid = 1ull << 19;
    static constexpr uint64_t kHorizontalGrid = 1ull << 20;
    static constexpr uint64_t kRowSelection = 1ull << 21;
    static constexpr uint64_t kSingleSelection = 1ull << 22;
    static constexpr uint64_t kNeverEmpty = 1ull << 23;
    static constexpr uint64_t kDefinitionSelection = 1ull << 24;
    static constexpr uint64_t kClickSelectsOne = 1ull << 25;
    static constexpr uint64_t kFocusCell = 1ull << 26;
    static constexpr uint64_t kAcceptsDrops = 1ull << 27;
    static constexpr uint64_t kDialogList = 1ull << 28;
    static constexpr uint64_t kTypeAhead = 1ull << 29;
    static constexpr uint64_t kKeepOnClick = 1ull << 30;
    static constexpr uint64_t kDoubleGrid = 1ull << 31;
    static constexpr uint64_t kFocusWithoutKeyFocus = 1ull << 32;
    static constexpr uint64_t kFullHeightGrid = 1ull << 33;
    static constexpr uint64_t kStretchLastColumn = 1ull << 34;

    // The second style word.
    enum Style2 : int32_t
    {
        kStateHook = 0x1,
        kFillFocus = 0x2,
        kStripes = 0x4,
        kFillAboveBottom = 0x8,
        kSortHighlight = 0x10,
        kSortHighlightBold = 0x20,
        kBoldSelection = 0x40,
        kBoldFirstColumn = 0x80,
        kFocusRow = 0x100,
        kFocusRowSelectsOne = 0x200,
        kLeaveLeft = 0x400,
        kLeaveRight = 0x800,
        kEditSelectedOnly = 0x4000,
        kEditFirstColumnAtOnce = 0x8000,
        kKeepHorizontalScroll = 0x10000,
    };

    // Takes over the caller's references to the definition and the column list; without a list
    // one resizable, movable column of width 100 is made. A header height of -1 is the scheme's.
    UMatrixView(const URect& frame, uint64_t style, UMatrixDef* definition, UColumnList* columns,
                int32_t headerHeight, int32_t style2);
    // Shares the definition, column list and row scale without references: the copy must not
    // outlive the original. Gets a client of its own.
    UMatrixView(const UMatrixView& other);
    UMatrixView& operator=(const UMatrixView&) = delete;
    CmObject* clone() const override { return new UMatrixView(*this); }

    virtual int32_t getColumnCount() const;
    // A negative or unchanged count changes nothing; see the selection rules of the styles.
    virtual void setRowCount(int32_t count);
    virtual int32_t getRowCount() const { return rowCount_; }
    virtual void setRowHeight(int32_t height);
    virtual int32_t getRowHeight() const;
    virtual bool isRowSelected(int32_t row) const;
    // Rows outside the list are ignored.
    virtual void selectRow(int32_t row);
    virtual void deselectRow(int32_t row);
    virtual void selectAll();
    // Also clears the focus row.
    virtual void deselectAll();
    virtual void scrollCellIntoView(int32_t columnPosition, int32_t row);
    // -1 redraws the visible area now; other rows outside the list do nothing.
    virtual void invalidateRow(int32_t row);
    // The selected rows (at most 20) drawn one under the other; owned by the caller. Null when
    // nothing is selected or the bitmap cannot be made.
    virtual UBitmap* createDragImage();
    // No reference added.
    virtual UScale* getRowScale() const { return rowScale_; }
    // Keeps a reference to the new scale and releases the old one; nothing is relaid out.
    virtual void setRowScale(UScale* scale);
    // Takes over the caller's reference; null or the same definition changes nothing.
    virtual void setDefinition(UMatrixDef* definition);
    // The client's frame sized to the rows and columns, never smaller than the visible area.
    virtual URect& computeClientRect(URect& rect) const;

    void onChanged(CmObject* changedObject, int32_t message) override;
    bool setEnabled(bool enable) override;
    void setName(const ConstString& name) override;
    bool sizeChanged(const URect& previousSize) override;

    // Takes over the caller's reference; null changes nothing.
    void setColumnList(UColumnList* columns);
    UColumnList* getColumnList() const { return columns_; }
    UMatrixDef* getDefinition() const { return definition_; }
    UMatrixClient* getMatrixClient() const { return matrixClient_; }
    UColumnView* getColumnView() const;
    uint64_t getMatrixStyle() const { return styleFlags_; }
    bool hasStyle(uint64_t bits) const { return (styleFlags_ & bits) != 0; }
    int32_t getStyle2() const { return style2_; }
    bool hasStyle2(int32_t bits) const { return (style2_ & bits) != 0; }
    // The view width less a vertical bar.
    int32_t getVisibleWidth() const;
    // The first selected row; -1 when none.
    int32_t getSelectedRow() const;
    int32_t countSelected() const;
    const BitSet& getSelection() const { return selection_; }
    int32_t getFocusRow() const;
    void setFocusRowAndAnchor(int32_t row);
    int32_t getFocusColumn() const;
    void setFocusColumn(int32_t column);
    void setSelectColumn(int32_t column) { selectColumn_ = column; }
    int32_t getSelectColumn() const { return selectColumn_; }
    bool isTracking() const { return tracking_; }
    void setTracking(bool on) { tracking_ = on; }
    // Style bit 34, or exactly one visible column.
    bool isLastColumnStretched() const;
    UView* getEditControl() const;
    // Installs the control (taking over the caller's reference) as the client's editor.
    void setEditControl(UView* control, bool takeFocus);
    bool getCellRect(int32_t visibleIndex, int32_t row, URect& out) const;
    // A point of this view's client coordinates; false off the client or off the cells.
    bool cellAtWindowPoint(const UPoint& point, int32_t& column, int32_t& row, URect& cell) const;
    void updateClientSize();
    // computeClientRect into rect; true when the result is not empty.
    bool getComputedClientRect(URect& rect) const;
    // Sends the deferred message 1 to the dependents.
    void announceSelection() { deferUpdate(kMsgChanged); }

protected:
    ~UMatrixView() override;

private:
    // Sets the client's frame to the computed rectangle.
    void applyClientRect();
    void deselectAllRows();

    UScale* rowScale_ = nullptr;
    int32_t rowCount_ = 0;
    bool tracking_ = false;
    int32_t selectColumn_ = -1;
    UMatrixDef* definition_ = nullptr;
    UColumnList* columns_ = nullptr;
    BitSet selection_;
    int32_t style2_ = 0;
    UMatrixClient* matrixClient_ = nullptr;
    // False for a copy, which shares the original's definition, column list and row scale
    // unreferenced, until it is given one of its own.
    bool ownsDefinition_ = true;
    bool ownsColumns_ = true;
    bool ownsRowScale_ = true;
};

// A transparent overlay over a matrix view that offers "Select All" and "Select None" in its
// context menu, for the view's selection or for a bit set. Neither is retained.
class USelectAllNoneView : public UView
{
public:
    VORN_DECLARE_TYPE(USelectAllNoneView, UView)

    USelectAllNoneView(UMatrixView* view, BitSet* bits);

    int64_t notify(FMessage* message) override;

protected:
    ~USelectAllNoneView() override = default;

private:
    UMatrixView* view_;
    BitSet* bits_;
};

} // namespace vorn
