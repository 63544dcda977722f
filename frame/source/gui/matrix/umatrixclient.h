// UMatrixClient, the scrolled client of a UMatrixView: it paints the rows and cells through the
// view's definition, maps between cells and pixels, and turns clicks and keys into selection
// changes, focus moves and in-place editing.
#pragma once

#include "gui/graphics/ucolor.h"
#include "gui/os/win/ukeyselector.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UMatrixView;

// Lives as the scroll view's content of its matrix view; the view pointer is not retained. The
// focus column is a column number, the rows are row indexes (-1: none). GUI thread only.
class UMatrixClient : public UView
{
public:
    VORN_DECLARE_TYPE(UMatrixClient, UView)

    static constexpr int32_t kColorCount = 11;

    // Colour slots of the colour table.
    enum ColorSlot : int32_t
    {
        kBackground = 0,
        kOtherText = 1,
        kSelectionBack = 2,
        kSelectionText = 3,
        kText = 4,
        kGrid = 5,
        kSecondGrid = 6,
        kFocus = 7,
        kFocusOnSelection = 8,
        kFocusInactive = 9,
        kStripe = 10,
    };

    // Wants the keyboard focus; the colours come from the view's scheme. The type-ahead flag is
    // kept for a searcher of typed characters.
    UMatrixClient(const URect& frame, UMatrixView* view, bool typeAhead);
    // Every field; the pointers are shared, the editor is not copied.
    UMatrixClient(const UMatrixClient& other);
    UMatrixClient& operator=(const UMatrixClient&) = delete;
    CmObject* clone() const override { return new UMatrixClient(*this); }

    bool drawSubViews(const URect& rect) override;
    // A client point: the column number, row and cell rectangle (cut at the visible right edge).
    // False, with all set to 0, off the rows or right of the columns.
    virtual bool cellAt(const UPoint& point, int32_t& column, int32_t& row, URect& cell) const;
    virtual void invalidateRow(int32_t row);
    // The cell of the n-th visible column; false for no such column or an empty cell.
    bool getCellRect(int32_t visibleIndex, int32_t row, URect& out) const;
    void scrollCellIntoView(int32_t columnPosition, int32_t row);
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;
    // A modal dialog with the skin colour "listDialogBackColor" gives the list that background.
    void applyDialogBackground();

    // Input.
    void onChanged(CmObject* changedObject, int32_t message) override;
    int64_t notify(FMessage* message) override;
    bool mouseDown(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override { return true; }
    bool mouseExited(const UPoint& point) override;
    bool keyDown(const UKeyCode& key) override;
    bool keyUp(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    bool dragEnter(const UPoint& point, UDragPack* pack) override;
    bool dragLeave(const UPoint& point, UDragPack* pack) override;
    bool dragOver(const UPoint& point, UDragPack* pack) override;
    int32_t drop(const UPoint& point, UDragPack* pack) override;
    bool ancestorMoved() override;

    // Removes an installed editor (with settleFocus the desktop focus is cleared first when the
    // editor held it), then installs the control (taking over the caller's reference) as a
    // child, optionally with the focus. Null only removes; the client then takes the focus when
    // it wants it.
    void setEditControl(UView* control, bool takeFocus, bool settleFocus);
    UView* getEditControl() const { return editControl_; }
    bool isEditing() const { return editing_; }
    // Stores the screen y of the focus row's top for the next list that gets the focus.
    void rememberFocusPosition();
    static int32_t getRememberedPosition();

    // The type-ahead search target: the first selected row (or 0), the next row wrapping around,
    // and selecting a found row alone.
    bool searchFirst(int32_t& row, String& text);
    bool searchNext(int32_t& row, String& text);
    void searchSelect(int32_t row);
    bool hasTypeAhead() const { return typeAhead_; }
    // The type-ahead searcher made with the type-ahead flag; null without it. Not retained.
    UKeySelector* getTypeAheadSearcher() const { return typeAheadSearcher_; }

    int32_t getFocusColumn() const { return focusColumn_; }
    void setFocusColumn(int32_t column) { focusColumn_ = column; }
    int32_t getFocusRow() const { return focusRow_; }
    void setFocusRow(int32_t row) { focusRow_ = row; }
    int32_t getAnchorRow() const { return anchorRow_; }
    void setAnchorRow(int32_t row) { anchorRow_ = row; }
    const UColor& getColor(int32_t slot) const;
    // Slots outside the table are ignored.
    void setColor(int32_t slot, const UColor& color);
    UMatrixView* getMatrixView() const { return view_; }
    // Not retained.
    void setMatrixView(UMatrixView* view) { view_ = view; }

protected:
    ~UMatrixClient() override;

private:
    // The focus row within the rows (and at row 0 in focus-row mode).
    void clampFocusRow();
    URect rowRect(int32_t row) const;
    int32_t rowTop(int32_t row) const;
    int32_t rowAt(int32_t y) const;
    // The visible right edge in client coordinates.
    int32_t visibleRight() const;
    // Mouse.
    bool clickSelects(int32_t column, int32_t row, bool wasSelected, bool& collapse);
    void trackSelection(int32_t pressRow, bool keep);
    bool acceptWindow();
    // Keys.
    bool navigate(const UKeyCode& key);
    bool navigateEditor(uint8_t type, uint32_t modifiers);
    bool navigateRows(uint8_t type, uint32_t modifiers);
    bool navigateCells(uint8_t type, uint32_t modifiers);
    bool toggleFocusRow();
    // The next cell from (visible index, row) for the key; false when it would leave the list.
    bool stepCell(uint8_t type, uint32_t modifiers, int32_t& visibleIndex, int32_t& row, bool wrapColumns) const;
    int32_t pageRows() const;
    int32_t topVisibleRow() const;
    void selectRange(int32_t from, int32_t to);
    void selectOnly(int32_t row);
    void applyRememberedPosition();

    // The search target as the type-ahead searcher walks it (column 0 always).
    class SearchTarget final : public IKeySelectorClient
    {
    public:
        explicit SearchTarget(UMatrixClient& client) : client_(client) {}
        bool getCurrent(int32_t& index, int32_t& column, String& text) override;
        bool getNext(int32_t& index, int32_t column, String& text) override;
        void select(int32_t index, int32_t column) override;

    private:
        UMatrixClient& client_;
    };

    UMatrixView* view_;
    UView* editControl_ = nullptr;
    // Counts the editors installed: a removal posted for an earlier editor spares a later one.
    int64_t editSerial_ = 0;
    SearchTarget searchTarget_{*this};
    UKeySelector* typeAheadSearcher_ = nullptr; // one reference, with the type-ahead flag
    bool typeAhead_ = false;
    bool dropAccepted_ = false;
    bool editing_ = false;
    int32_t focusColumn_ = -1;
    int32_t focusRow_ = -1;
    int32_t anchorRow_ = -1;
    UColor colors_[kColorCount];

    // The screen y a list left from, for the next list that gets the focus; -1 for none.
    static int32_t rememberedPosition_;
};

} // namespace vorn
