// UMatrixDef: the data side of a list view, which draws the cells, says which cells take the
// focus or an editor, and hears clicks, hovering, selection changes, keys and drops.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class UColor;
class UDragPack;
class UDrawPort;
class UMatrixView;
class UValue;
class UView;
struct UKeyCode;

// Rows are the view's indexes 0..row count - 1; columns are column numbers, not positions.
// Subclasses override what they need; the defaults draw nothing, allow the focus everywhere, open
// no editor and leave the selection and focus drawing to the client. GUI thread only.
class UMatrixDef : public CmObject
{
public:
    VORN_DECLARE_TYPE(UMatrixDef, CmObject)

    UMatrixDef() = default;
    // Copies the view pointer.
    UMatrixDef(const UMatrixDef& other) : CmObject(other), view_(other.view_) {}
    UMatrixDef& operator=(const UMatrixDef&) = delete;

    // The first attach of the client to a window; the result is not used.
    virtual bool initialize() { return true; }
    // One visible cell of a drawn row, with the port clipped to the cell and the text colour and
    // font set; the result is not used.
    virtual bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) { return true; }
    // After the focus cell was drawn; false lets the client draw its focus frame.
    virtual bool drawFocus(UDrawPort& port, const URect& rect, int32_t column, int32_t row) { return false; }
    // Before the cells of a selected row; false lets the client fill the row.
    virtual bool drawSelection(UDrawPort& port, const URect& rect, int32_t row) { return false; }
    // A click on a cell (row -1: outside the rows), Return on the focus cell, or a move of an
    // editor walk (continued). True when an editor was opened or the event was consumed.
    virtual bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) { return false; }
    // False refuses the focus cell.
    virtual bool canFocusCell(int32_t column, int32_t row) { return true; }
    // Every press on the client (-1, -1 off the cells) before any selection change, and keyboard
    // moves of the focus row (column -1); the result is not used.
    virtual bool cellHit(int32_t row, int32_t column, bool byMouse) { return true; }
    // The text's width in the list font (bold when asked); 0 without a view.
    virtual int32_t measureText(const ConstString& text, bool bold);
    // Every attach of the client, and enabling or disabling with the view's state style.
    virtual void viewStateChanged() {}
    // After the view selected (deselected) a row; with a definition-held selection these are the
    // selection itself.
    virtual bool rowSelected(int32_t row) { return true; }
    virtual bool rowDeselected(int32_t row) { return true; }
    // The selection test of a definition-held selection: such definitions must override it.
    virtual bool isRowSelected(int32_t row) { return true; }
    // The keyboard is about to select a row that is not selected.
    virtual void previewRow(int32_t row) {}
    // A drag over the client, and a drop (-1, -1 off the cells), with the view's drop style.
    virtual bool canAcceptDrop(UDragPack* drag, int32_t column, int32_t row) { return false; }
    virtual bool drop(UDragPack* drag, int32_t column, int32_t row) { return false; }
    // First for every key the client gets; true consumes it.
    virtual bool handleKey(const UKeyCode& key) { return false; }
    // The mouse over a cell of an enabled view ((-1, -1) when it leaves the client); the answer
    // is the client's answer to the move.
    virtual bool hoverCell(int32_t column, int32_t row) { return false; }
    // Appends the row's text for type-ahead search; true when it did.
    virtual bool getSearchText(int32_t row, String& text) { return false; }
    // Around the drawing of the rows: endRow follows every row from 0 to the last drawn one,
    // skipped rows above the update rectangle included.
    virtual void beginDraw(const URect& updateRect) {}
    virtual void endRow() {}
    virtual void endDraw() {}
    // Set by the view while it holds the definition; not retained.
    virtual void setMatrixView(UMatrixView* view) { view_ = view; }
    // The client was attached (true) or removed (false).
    virtual void viewAttached(bool attached) {}
    // The client gained (true) or lost (false) the keyboard focus.
    virtual void focusChanged(bool gained) {}

    UMatrixView* getMatrixView() const { return view_; }

    // The scheme's colour of that name into the client's colour slot; unchanged when the scheme
    // has no such colour or there is no view.
    void setColumnColor(int32_t slot, const char* name);
    void setClientColor(int32_t slot, const UColor& color);
    // Black without a view.
    UColor getClientColor(int32_t slot) const;
    // Binds the value to this definition with the tag, sets its integer and installs the edit
    // view (the caller's reference is taken over) over the cell as the client's editor with the
    // focus. The caller's reference to the value is released; the value is answered while the
    // editor holds it. Null (the value and the view released) without a view or an edit view.
    UValue* editCellValue(UValue* value, int32_t tag, int32_t initial, const URect& rect, UView* editView);
    // Follows the mouse from the press while a button is held, showing an insertion mark at the
    // row the pressed row would move to (scrolling the list near its edges); the rectangle is not
    // used. True when Escape was not pressed and the target (at most row 127) differs from the
    // start; the target holds the last row under the mouse either way. Runs nested event
    // processing on the GUI thread.
    bool trackRowMove(const URect& rect, int32_t start, int32_t& target);

protected:
    ~UMatrixDef() override = default;

private:
    UMatrixView* view_ = nullptr;
};

} // namespace vorn
