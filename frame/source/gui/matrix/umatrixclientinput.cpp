// UMatrixClient input: clicks and the drag-select loop, keys and focus moves, the in-place editor,
// messages, hovering, drops, focus and the type-ahead search target.
#include "gui/matrix/umatrixclient.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Compared with the window's kind in keyDown, where it makes a row list give Tab back unhandled.
constexpr int32_t kDialogWindowKind = 2;
// Added to the controller's tick count taken at a scroll, so it sets the pace at which a drag
// selection scrolls the list.
constexpr uint32_t kAutoScrollInterval = 100;
// Tested as a bit of the click's button mask, so it also matches when other buttons are down.
constexpr uint32_t kRightButton = 4;
// The attribute of a posted editor removal that names the editor it is for.
constexpr const char* kEditSerial = "EditSerial";

// The keys that keyDown hands to the navigate methods, when they come plain or with Shift alone.
bool isNavigationKey(uint8_t type)
{
    switch (type) {
    case UKeyType::kTab:
    case UKeyType::kUp:
    case UKeyType::kDown:
    case UKeyType::kPageUp:
    case UKeyType::kPageDown:
    case UKeyType::kHome:
    case UKeyType::kEnd:
    case UKeyType::kLeft:
    case UKeyType::kRight:
        return true;
    default:
        return false;
    }
}

// The mouse handlers are given a point and no modifiers, so the click code asks the controller for
// the keys held at that moment; without a controller no key counts as held.
uint32_t currentModifiers()
{
    UController* controller = UController::instance();
    return controller ? controller->getModifiers() : 0;
}

// Tells the window a change of a value with the tag and integer 1, as its buttons do.
void sendButtonChange(UWindow* window, int32_t tag)
{
    // The smart pointer takes over the reference that comes with new, so the value needs no
    // release here after the window has seen it.
    IPtr<UValue> value = IPtr<UValue>::adopt(new UValue());
    value->setTag(tag);
    value->setInt(1);
    window->onChanged(value, kMsgChanged);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Editor

void UMatrixClient::setEditControl(UView* control, bool takeFocusNow, bool settleFocus)
{
    // The fields are cleared and the dependency is cut before the focus moves and the view goes.
    // Whatever these steps call back into then finds no editor: onChanged posts no second removal,
    // and a nested call does not release the same control twice.
    if (editControl_) {
        UView* old = editControl_;
        editControl_ = nullptr;
        editing_ = false;
        FObject::removeDependent(old, this);
        // Done while the old editor is still a child and still holds the focus; after removeView
        // there would be no focus of its own left to clear.
        if (settleFocus && old->hasFocus()) {
            if (UDesktop* desktop = UDesktop::peek())
                desktop->clearFocus();
        }
        removeView(old);
        // Gives back the reference taken over from the caller when the editor was installed.
        old->release();
    }
    // Reached with or without an editor removed above, so a plain call with null also brings the
    // focus back to the client. When a new control follows, this step is skipped and the focus is
    // left to takeFocusNow.
    if (!control) {
        if (wantsFocus() && !hasFocus())
            takeFocus();
        return;
    }
    // The pointer and the new serial are in place before the control can report a change, so a
    // removal it asks for carries its own number. The pointer must also be set before the focus
    // moves: onFocusLost looks at it and then leaves out the repaint.
    editControl_ = control;
    ++editSerial_;
    editing_ = true;
    FObject::addDependent(control, this);
    addView(control);
    if (takeFocusNow)
        control->takeFocus();
}

// Hears two senders: the installed editor, whose changes end the editing, and the column list,
// whose changes make the painted cells out of date. The rest goes to the base class.
void UMatrixClient::onChanged(CmObject* changedObject, int32_t message)
{
    if (editControl_ && changedObject == editControl_) {
        // A new size leaves the editor in place, and a destroyed one must not be asked for again;
        // other messages from the editor count as the end of its work.
        if (message != kMsgSizeChanged && message != kMsgDestroyed) {
            auto* reset = new FMessage("ResetEditControl");
            reset->setInt(kEditSerial, editSerial_);
            // Posted instead of done at once, because the editor is still in the middle of its own
            // notification and setEditControl would release it there. Example: editor 3 posts a
            // removal marked 3; if editor 4 is installed before the message arrives, notify sees 3
            // against 4 and leaves editor 4 alone.
            FMessenger::instance()->postMessage(static_cast<CmObject*>(this), reset);
        }
        return;
    }
    // The editor was placed on a cell rectangle that the changed columns no longer guarantee, so
    // it goes before the visible part is painted again. A client that is not attached leaves the
    // change to the base class.
    if (changedObject && changedObject == view_->getColumnList() && isAttached()) {
        if (editControl_)
            setEditControl(nullptr, false, true);
        URect visible;
        if (getVisibleRect(visible))
            updateRect(visible);
        return;
    }
    UView::onChanged(changedObject, message);
}

bool UMatrixClient::ancestorMoved()
{
    // The editor is closed when the list is moved, unless the style keeps it. Its focus is not
    // cleared first, as settleFocus is false.
    if (editControl_ && !view_->hasStyle(UMatrixView::kKeepEditOnMove))
        setEditControl(nullptr, false, true);
    return UView::ancestorMoved();
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool UMatrixClient::mouseDown(const UPoint& point)
{
    // The base class comes first so that a child view, such as the open editor, can take the
    // press; a press it took must not change the selection.
    if (UView::mouseDown(point))
        return true;
    // A disabled list uses up the press without any effect.
    if (!view_->isEnabled())
        return true;
    UMatrixDef* definition = view_->getDefinition();
    if (!definition)
        return false;
    int32_t column = 0;
    int32_t row = 0;
    URect cell;
    // A press beside the cells still closes the editor and is reported to the definition with row
    // -1. The column passed to editCell comes from the x position alone, and the rectangle is the
    // zeroed one cellAt leaves. If the definition declines, the selection is cleared, but just
    // with kKeepOnClick and without kNeverEmpty.
    if (!cellAt(point, column, row, cell)) {
        setEditControl(nullptr, false, true);
        definition->cellHit(-1, -1, false);
        const bool answer = definition->editCell(cell, view_->getColumnList()->columnNumberAtX(point.x), -1, false);
        if (!answer && view_->hasStyle(UMatrixView::kKeepOnClick) && !view_->hasStyle(UMatrixView::kNeverEmpty))
            view_->deselectAll();
        return answer;
    }
    definition->cellHit(row, column, true);
    setEditControl(nullptr, false, true);
    // Taken before clickSelects changes the selection; the edit rule further down needs to know
    // how the row stood when the press came.
    const bool wasSelected = view_->isRowSelected(row);
    const int32_t selectColumn = view_->getSelectColumn();
    // A select column of -1 lets a press in any column select the row; otherwise a press in
    // another column goes down the focus path.
    const bool selects = view_->hasStyle(UMatrixView::kRowSelection) && (selectColumn == -1 || selectColumn == column);
    bool collapse = false;
    if (!selects) {
        if (view_->hasStyle(UMatrixView::kFocusCell) && (column != focusColumn_ || row != focusRow_)) {
            // A cell that refuses the focus ends the press here, so it is not offered for editing
            // either. The cell that already has the focus is not asked again.
            if (!definition->canFocusCell(column, row))
                return true;
            // Both rows are repainted because the focus mark leaves one and appears on the other;
            // the old row is kept since focusRow_ is overwritten first.
            const int32_t old = focusRow_;
            focusColumn_ = column;
            focusRow_ = row;
            invalidateRow(old);
            invalidateRow(row);
        }
    } else if (!clickSelects(column, row, wasSelected, collapse)) {
        return true;
    }
    if (view_->hasStyle(UMatrixView::kDialogList)) {
        UController* controller = UController::instance();
        // The row is already selected at this point, so the window that is accepted finds the
        // double-clicked row as the selection.
        if (controller && controller->isDoubleClick() && acceptWindow())
            return true;
    }
    const bool columnChanged = focusColumn_ != column;
    focusColumn_ = column;
    focusRow_ = row;
    if (columnChanged)
        invalidateRow(row);
    // With kEditSelectedOnly the first press on a row just selects it and a later press edits it.
    // Column 0 is exempt when kEditFirstColumnAtOnce is set.
    if (!wasSelected && view_->hasStyle2(UMatrixView::kEditSelectedOnly) &&
        !(column == 0 && view_->hasStyle2(UMatrixView::kEditFirstColumnAtOnce)))
        return true;
    if (definition->editCell(cell, column, row, false)) {
        // The new editor gets this press.
        UView::mouseDown(point);
        return true;
    }
    // The reduction to one row waits until the definition has declined to edit, so an editor
    // opened on one of several selected rows leaves the others selected.
    if (collapse) {
        view_->deselectAll();
        view_->selectRow(row);
    }
    return false;
}

// Applies the press to the selection and tells mouseDown whether to go on with double-click and
// editing. The collapse flag asks mouseDown to reduce a kept multiple selection to the pressed row
// later.
bool UMatrixClient::clickSelects(int32_t column, int32_t row, bool wasSelected, bool& collapse)
{
    const uint32_t modifiers = currentModifiers();
    UController* controller = UController::instance();
    const bool rightButton = controller && (controller->getClickButtons() & kRightButton) != 0;
    const bool keepOnClick = view_->hasStyle(UMatrixView::kKeepOnClick);
    const bool selectsOne = view_->hasStyle(UMatrixView::kClickSelectsOne);
    const bool single = view_->hasStyle(UMatrixView::kSingleSelection);
    // A press on a selected row leaves the selection as it is for now. Example: rows 2, 3 and 4
    // are selected and row 3 is pressed with kKeepOnClick; all three stay, collapse is set, and if
    // the press ends on row 3 without an editor, row 3 is left alone selected. A right press
    // without kKeepOnClick and kClickSelectsOne keeps all three for good.
    const bool keep = wasSelected && (keepOnClick || rightButton);
    collapse = keep && (keepOnClick || selectsOne) && view_->countSelected() > 1;
    const bool shiftOrControl = (modifiers & (UModifier::kShift | UModifier::kCtrl)) != 0;
    if (!selectsOne || shiftOrControl) {
        // In focus-row mode a press toggles its row. Without single selection and
        // kFocusRowSelectsOne, plain presses therefore add up; with kFocusRowSelectsOne, Ctrl is
        // needed to keep the other rows.
        if (view_->hasStyle2(UMatrixView::kFocusRow)) {
            if (wasSelected) {
                view_->deselectRow(row);
            } else {
                if (single || (!(modifiers & UModifier::kCtrl) && view_->hasStyle2(UMatrixView::kFocusRowSelectsOne)))
                    view_->deselectAll();
                view_->selectRow(row);
            }
        } else if (!(modifiers & UModifier::kCtrl)) {
            trackSelection(row, keep);
        } else if (!wasSelected) {
            if (single)
                view_->deselectAll();
            view_->selectRow(row);
        } else if (!(single && view_->hasStyle(UMatrixView::kNeverEmpty))) {
            view_->deselectRow(row);
        }
    } else if (!keep) {
        view_->deselectAll();
        view_->selectRow(row);
    }
    // The tracking loop may have run until the release, so the mouse is looked up again. Off the
    // cells or without a position the press counts as ended on its own row.
    int32_t endRow = row;
    UPoint mouse;
    if (getMousePosition(mouse)) {
        int32_t c = 0;
        int32_t r = 0;
        URect cell;
        if (cellAt(mouse, c, r, cell))
            endRow = r;
    }
    return endRow == row && !shiftOrControl;
}

// Runs its own loop from the press to the release and returns when the selection is settled. Each
// pass applies the move from the previous row to the current one, redraws, waits if it scrolled,
// and reads the mouse again. With keep, a plain press leaves the selected rows as they are.
void UMatrixClient::trackSelection(int32_t pressRow, bool keep)
{
    view_->setTracking(true);
    UController* controller = UController::instance();
    UWindow* window = getWindow();
    // If the window was collecting updates already, the loop does not flush them and leaves that
    // to whoever started it.
    const bool wasCollecting = window && window->isCollectingUpdates();
    const bool multiple = !view_->hasStyle(UMatrixView::kSingleSelection);
    const bool shift = (currentModifiers() & UModifier::kShift) != 0;
    const int32_t count = view_->getRowCount();
    // Marks rows inside a Shift range that were selected before the press, so that a shrinking
    // drag does not deselect them. It has one entry for each row counted at the start.
    std::vector<bool> preSelected(size_t(std::max(count, 0)), false);
    // Rows added while the loop runs (a list refreshed by an idle task) were not selected before.
    const auto wasPreSelected = [&preSelected](int32_t row) {
        return row >= 0 && size_t(row) < preSelected.size() && preSelected[size_t(row)];
    };
    int32_t anchor = anchorRow_;
    int32_t previous = -1;
    int32_t current = pressRow;
    for (;;) {
        if (window)
            window->collectUpdates(true);
        bool scrolled = false;
        uint32_t scrollTime = 0;
        if (current != previous) {
            // The press itself, with previous still -1, does not scroll; just moves do.
            if (previous != -1) {
                URect cell = rowRect(current);
                const bool down = current > previous;
                // Moving down, the point lies two pixels below the row, so the edge of the next
                // row comes into view and the drag can go on: a row ending at y 60 asks for y 62.
                // Moving up, the row's own top is enough.
                const UPoint target = down ? UPoint(cell.right - 1, cell.bottom + 2) : UPoint(cell.left, cell.top);
                if (view_->scrollRectIntoView(URect(target.x, target.y, target.x, target.y), 0)) {
                    scrolled = true;
                    scrollTime = controller ? controller->getTicks() : 0;
                }
            }
            // Single selection moves one row along: the press clears whatever was selected, later
            // moves clear just the row left behind.
            if (!multiple) {
                if (!view_->isRowSelected(current)) {
                    if (previous == -1)
                        view_->deselectAll();
                    else
                        view_->deselectRow(previous);
                    view_->selectRow(current);
                }
            } else if (previous == -1) {
                // A press without Shift, or with an anchor outside the rows, starts a new range;
                // the anchor is read back after selectRow has run.
                if (!shift || anchor < 0 || anchor >= count) {
                    if (!keep)
                        view_->deselectAll();
                    view_->selectRow(current);
                    anchor = anchorRow_;
                } else {
                    const int32_t low = std::min(anchor, current);
                    const int32_t high = std::max(anchor, current);
                    // Shift makes the range from the anchor to the pressed row the whole
                    // selection. With anchor 2 and a press on 5, rows 2 to 5 are selected and
                    // others are cleared. The bound is the count preSelected was sized with, so
                    // the index fits.
                    for (int32_t i = 0; i < count; ++i) {
                        const bool inside = i >= low && i <= high;
                        if (inside && view_->isRowSelected(i))
                            preSelected[size_t(i)] = true;
                        else if (inside)
                            view_->selectRow(i);
                        else if (view_->isRowSelected(i))
                            view_->deselectRow(i);
                    }
                    // Written back after the select calls, so that the next Shift press measures
                    // from the same row whatever those calls did to the anchor.
                    anchorRow_ = anchor;
                }
            } else {
                // Walks the rows passed since the last pass, so a fast mouse skips none. Example
                // with anchor 5: from 8 up to 6, rows 7 and 8 leave; from 6 up to 3, row 6 leaves
                // while 4 and 3 enter. The anchor row fits neither test and stays selected.
                const bool down = current > previous;
                for (int32_t i = std::min(previous, current); i <= std::max(previous, current); ++i) {
                    const bool leaves = down ? (i < anchor && i < current) : (i > anchor && i > current);
                    const bool enters = down ? (i > anchor && i > previous) : (i < anchor && i < previous);
                    if (leaves && !wasPreSelected(i))
                        view_->deselectRow(i);
                    else if (enters)
                        view_->selectRow(i);
                }
            }
            previous = current;
        }
        // The changes of one pass are shown together, before the wait, so the user sees the
        // selection follow the mouse.
        if (window && !wasCollecting) {
            window->collectUpdates(false);
            window->redraw();
        }
        // Counts from the moment of the scroll, so time spent on painting is part of the interval
        // and not added to it.
        if (scrolled && controller)
            controller->waitUntil(scrollTime + kAutoScrollInterval);
        UPoint mouse;
        if (getMousePosition(mouse)) {
            int32_t c = 0;
            int32_t r = 0;
            URect cell;
            // Off the cells the current row stays as it was, and the next pass changes nothing.
            if (cellAt(mouse, c, r, cell))
                current = r;
        }
        // yieldStep lets the program go on between passes; the loop also ends when it answers
        // false, or after one pass when there is no controller.
        if (getMouseButtons() == 0 || !controller || !controller->yieldStep())
            break;
    }
    view_->setTracking(false);
}

// Confirms the window around the list: a modal dialog is told of a button change with tag 1, a
// popup is closed by a posted request, so it is still there while the current event is handled.
// False for other windows lets the caller go on with the click.
bool UMatrixClient::acceptWindow()
{
    UWindow* window = getWindow();
    if (!window)
        return false;
    if (window->isTypeOf("UModalDialog", true)) {
        sendButtonChange(window, 1);
        return true;
    }
    if (window->isTypeOf("UPopupWindow", true)) {
        window->postClose();
        return true;
    }
    return false;
}

bool UMatrixClient::mouseMoved(const UPoint& point)
{
    if (!view_->isEnabled())
        return true;
    UMatrixDef* definition = view_->getDefinition();
    int32_t column = 0;
    int32_t row = 0;
    URect cell;
    // Off the cells nothing is reported, so the definition keeps the last hovered cell until the
    // mouse leaves the client.
    if (!definition || !cellAt(point, column, row, cell))
        return false;
    return definition->hoverCell(column, row);
}

bool UMatrixClient::mouseExited(const UPoint& point)
{
    if (view_->isEnabled()) {
        // Column and row -1 tell the definition that no cell is hovered any more.
        if (UMatrixDef* definition = view_->getDefinition())
            definition->hoverCell(-1, -1);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

bool UMatrixClient::dragEnter(const UPoint& point, UDragPack* pack)
{
    UMatrixDef* definition = view_->getDefinition();
    if (!view_->hasStyle(UMatrixView::kAcceptsDrops) || !definition)
        return false;
    int32_t column = 0;
    int32_t row = 0;
    URect cell;
    // cellAt leaves zeros when it fails, which would name the first cell, so the definition is
    // given -1 for both instead and can still accept a drop on the empty area.
    if (!cellAt(point, column, row, cell)) {
        column = -1;
        row = -1;
    }
    // The answer given on entering is kept, and dragOver and dragLeave repeat it without asking
    // the definition again for the cell under the mouse.
    dropAccepted_ = definition->canAcceptDrop(pack, column, row);
    return dropAccepted_;
}

bool UMatrixClient::dragLeave(const UPoint& point, UDragPack* pack)
{
    return view_->hasStyle(UMatrixView::kAcceptsDrops) && dropAccepted_;
}

bool UMatrixClient::dragOver(const UPoint& point, UDragPack* pack)
{
    return view_->hasStyle(UMatrixView::kAcceptsDrops) && dropAccepted_;
}

int32_t UMatrixClient::drop(const UPoint& point, UDragPack* pack)
{
    UMatrixDef* definition = view_->getDefinition();
    if (!view_->hasStyle(UMatrixView::kAcceptsDrops) || !definition)
        return 0;
    int32_t column = 0;
    int32_t row = 0;
    URect cell;
    // The cell is looked up anew, since the mouse may have moved far from where the drag entered;
    // -1 again stands for the empty area.
    if (!cellAt(point, column, row, cell)) {
        column = -1;
        row = -1;
    }
    definition->drop(pack, column, row);
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool UMatrixClient::keyUp(const UKeyCode& key) { return view_->keyUp(key); }

// Offers the key in a fixed order: the definition, the type-ahead searcher, Return and Escape, the
// navigation methods, paging and at last the view. A step that returns true hides the key from
// those after it, so moving one changes which keys reach the others.
bool UMatrixClient::keyDown(const UKeyCode& key)
{
    UMatrixDef* definition = view_->getDefinition();
    if (definition && definition->handleKey(key))
        return true;
    if (typeAheadSearcher_ && typeAheadSearcher_->onKey(key))
        return true;
    const uint8_t type = key.type;
    const uint32_t modifiers = key.modifiers;
    if (type == UKeyType::kReturn || type == UKeyType::kEnter) {
        // In a dialog list the key is used up even if acceptWindow found no window to confirm.
        if (view_->hasStyle(UMatrixView::kDialogList)) {
            acceptWindow();
            return true;
        }
        if (!view_->hasStyle(UMatrixView::kFocusCell))
            return false;
        // The keypad Enter of a key command (the transport's Start) is left to its command.
        if (type == UKeyType::kEnter)
            if (GCommandManager* commands = GCommandManager::instance(); commands && commands->findKeyCommand(key))
                return false;
        // The focus may be unset, point past a shortened list or lie in a hidden column. The row
        // test and the index test catch these, and the key is then left unhandled.
        if (definition && focusRow_ >= 0 && focusRow_ < view_->getRowCount()) {
            const int32_t visibleIndex = view_->getColumnList()->visibleIndexOf(focusColumn_);
            URect cell;
            if (visibleIndex >= 0 && getCellRect(visibleIndex, focusRow_, cell))
                return definition->editCell(cell, focusColumn_, focusRow_, false);
        }
        return false;
    }
    if (type == UKeyType::kSpace && modifiers == UModifier::kCtrl && view_->hasStyle2(UMatrixView::kFocusRow))
        return toggleFocusRow();
    // Tag -1 is the counterpart of the tag 1 that acceptWindow sends.
    if (type == UKeyType::kEscape && view_->hasStyle(UMatrixView::kDialogList)) {
        if (UWindow* window = getWindow())
            sendButtonChange(window, -1);
        return true;
    }
    if ((modifiers == 0 || modifiers == UModifier::kShift) && isNavigationKey(type)) {
        const bool sideKey = type == UKeyType::kLeft || type == UKeyType::kRight;
        // Left and Right with an open editor skip navigation and end up at the view, while the
        // other navigation keys close the editor and move on.
        if (!(sideKey && editControl_)) {
            // An empty list has nowhere to move. Tab and the arrows that may leave the list are
            // given back unhandled; the other navigation keys are swallowed. The navigate methods
            // below can count on at least one row.
            if (view_->getRowCount() <= 0) {
                if (type == UKeyType::kTab || (type == UKeyType::kLeft && view_->hasStyle2(UMatrixView::kLeaveLeft)) ||
                    (type == UKeyType::kRight && view_->hasStyle2(UMatrixView::kLeaveRight)))
                    return false;
                return true;
            }
            if (editControl_)
                return navigateEditor(type, modifiers);
            if (view_->hasStyle(UMatrixView::kRowSelection) && !view_->hasStyle2(UMatrixView::kFocusRow)) {
                // The value 0 means that Tab does not move through the rows and falls through to
                // the view. It stays -1 for the other keys, and for Tab in a cell-focus list
                // without the leaving styles.
                int32_t answer = -1;
                if (type == UKeyType::kTab) {
                    UWindow* window = getWindow();
                    if (window && window->getWindowKind() == kDialogWindowKind)
                        return false;
                    if (view_->hasStyle2(UMatrixView::kLeaveLeft | UMatrixView::kLeaveRight) ||
                        !view_->hasStyle(UMatrixView::kFocusCell))
                        answer = 0;
                    else if (view_->getColumnList()->countVisible() == 1)
                        return false;
                }
                if (answer != 0)
                    return navigateRows(type, modifiers);
            } else if (view_->hasStyle(UMatrixView::kFocusCell) && type != UKeyType::kTab) {
                return navigateCells(type, modifiers);
            }
        }
    }
    // The page keys that move no focus page through the list itself, the scroll view nearest
    // to the client, when it has rows out of sight: the view's own handling asks only scroll
    // views around the list, which page a list whose rows all fit.
    UValue* rows = view_->getVerticalValue();
    if (modifiers == 0 && (type == UKeyType::kPageUp || type == UKeyType::kPageDown) && rows &&
        rows->getMax() > rows->getMin() &&
        view_->scrollByPage(type == UKeyType::kPageUp ? UScrollView::kUp : UScrollView::kDown))
        return true;
    return view_->keyDown(key);
}

// The whole rows that fit, so a height of 105 with rows of 20 gives 5. At least 1, so that a very
// low list still pages by a row.
int32_t UMatrixClient::pageRows() const
{
    const int32_t rowHeight = view_->getRowHeight();
    URect visible;
    if (rowHeight <= 0 || !getVisibleRect(visible))
        return 1;
    return std::max(1, visible.getHeight() / rowHeight);
}

int32_t UMatrixClient::topVisibleRow() const
{
    URect visible;
    if (!getVisibleRect(visible))
        return 0;
    // Raised to 0 because the paging sums in stepCell need a real row.
    return std::max(0, rowAt(visible.top));
}

// Works out the move without touching the focus or the selection. When it returns false, the index
// and row are unchanged, so callers may go on using them. Up, Down, the page keys, Home and End
// keep the column.
bool UMatrixClient::stepCell(uint8_t type, uint32_t modifiers, int32_t& visibleIndex, int32_t& row,
                             bool wrapColumns) const
{
    const int32_t columns = view_->getColumnList()->countVisible();
    const int32_t last = view_->getRowCount() - 1;
    const bool backwards = (modifiers & UModifier::kShift) != 0;
    switch (type) {
    case UKeyType::kTab:
        // Tab reads the cells like text, going from the end of a row to the start of the next, and
        // with Shift the other way. It does so whatever wrapColumns says, which counts just for
        // Left and Right.
        if (!backwards) {
            if (visibleIndex + 1 < columns) {
                ++visibleIndex;
            } else if (row < last) {
                visibleIndex = 0;
                ++row;
            } else {
                return false;
            }
        } else if (visibleIndex > 0) {
            --visibleIndex;
        } else if (row > 0) {
            visibleIndex = columns - 1;
            --row;
        } else {
            return false;
        }
        return true;
    case UKeyType::kLeft:
        if (visibleIndex > 0) {
            --visibleIndex;
            return true;
        }
        // With a single visible column there is no wrapping, so Left and Right do not turn into Up
        // and Down.
        if (wrapColumns && columns > 1 && row > 0) {
            visibleIndex = columns - 1;
            --row;
            return true;
        }
        return false;
    case UKeyType::kRight:
        if (visibleIndex + 1 < columns) {
            ++visibleIndex;
            return true;
        }
        if (wrapColumns && columns > 1 && row < last) {
            visibleIndex = 0;
            ++row;
            return true;
        }
        return false;
    case UKeyType::kUp:
        if (row <= 0)
            return false;
        --row;
        return true;
    case UKeyType::kDown:
        if (row >= last)
            return false;
        ++row;
        return true;
    case UKeyType::kPageUp:
        if (row <= 0)
            return false;
        // Moves at least one row and at best a page measured from the top of the view. With row
        // 12, top row 10 and 5 rows a page, the target is min(11, 6), which is row 6.
        row = std::max(0, std::min(row - 1, topVisibleRow() - pageRows() + 1));
        return true;
    case UKeyType::kPageDown:
        if (row >= last)
            return false;
        // Aims at the first row below the visible page: with row 12, top row 10 and 5 rows a page,
        // max(13, 15) gives row 15, cut at the last row.
        row = std::min(last, std::max(row + 1, topVisibleRow() + pageRows()));
        return true;
    case UKeyType::kHome:
        if (row == 0)
            return false;
        row = 0;
        return true;
    case UKeyType::kEnd:
        if (row == last)
            return false;
        row = last;
        return true;
    default:
        return false;
    }
}

// Closes the editor and steps on with the key until the definition opens an editor in some cell,
// taking the focus and the row selection along. If no cell accepts, both go back to where they
// started. The key counts as used either way.
bool UMatrixClient::navigateEditor(uint8_t type, uint32_t modifiers)
{
    UMatrixDef* definition = view_->getDefinition();
    setEditControl(nullptr, false, true);
    // Home and End just close the editor and leave the focus where it is.
    if (type == UKeyType::kHome || type == UKeyType::kEnd)
        return true;
    UColumnList* columns = view_->getColumnList();
    const int32_t startColumn = focusColumn_;
    const int32_t startRow = focusRow_;
    int32_t visibleIndex = std::max(0, columns->visibleIndexOf(focusColumn_));
    int32_t row = std::max(0, focusRow_);
    // Remembers the cells already offered, so that the walk ends if a step comes back to one of
    // them.
    std::vector<std::pair<int32_t, int32_t>> tried{{visibleIndex, row}};
    const bool rowSelection = view_->hasStyle(UMatrixView::kRowSelection);
    while (stepCell(type, modifiers, visibleIndex, row, false)) {
        if (std::find(tried.begin(), tried.end(), std::make_pair(visibleIndex, row)) != tried.end())
            break;
        tried.emplace_back(visibleIndex, row);
        const int32_t oldRow = focusRow_;
        focusColumn_ = columns->columnNumberOfVisible(visibleIndex);
        focusRow_ = row;
        if (rowSelection && oldRow != row) {
            view_->deselectRow(oldRow);
            view_->selectRow(row);
            // Set again after the select calls, so the walk goes on from this row even if they
            // changed the focus row.
            focusRow_ = row;
        }
        if (view_->hasStyle(UMatrixView::kFocusCell)) {
            invalidateRow(oldRow);
            invalidateRow(row);
        }
        // Scrolling comes before getCellRect: a scroll afterwards would move the cell away from
        // the rectangle the editor is given.
        scrollCellIntoView(columns->positionOf(columns->getVisibleColumn(visibleIndex)), row);
        URect cell;
        if (definition && getCellRect(visibleIndex, row, cell) && definition->editCell(cell, focusColumn_, row, true))
            return true;
    }
    // No cell took the editor. The selection follows the focus back, and both the row reached and
    // the starting row are repainted.
    if (focusColumn_ != startColumn || focusRow_ != startRow) {
        const int32_t oldRow = focusRow_;
        if (rowSelection && oldRow != startRow) {
            view_->deselectRow(oldRow);
            view_->selectRow(startRow);
        }
        focusColumn_ = startColumn;
        focusRow_ = startRow;
        invalidateRow(oldRow);
        invalidateRow(startRow);
    }
    return true;
}

void UMatrixClient::selectOnly(int32_t row)
{
    view_->deselectAll();
    view_->selectRow(row);
}

// Walks the whole list, so rows outside the range are cleared too, but calls the view just for
// rows whose state has to change. The ends may come in either order.
void UMatrixClient::selectRange(int32_t from, int32_t to)
{
    const int32_t low = std::min(from, to);
    const int32_t high = std::max(from, to);
    for (int32_t i = 0; i < view_->getRowCount(); ++i) {
        const bool inside = i >= low && i <= high;
        if (inside && !view_->isRowSelected(i))
            view_->selectRow(i);
        else if (!inside && view_->isRowSelected(i))
            view_->deselectRow(i);
    }
}

// Keys in a row-selecting list: the target row becomes the selection, or the moving end of a Shift
// range, while Left and Right change the focus column alone. A target of -1 means the selection
// stays; the focus cell is still scrolled into view.
bool UMatrixClient::navigateRows(uint8_t type, uint32_t modifiers)
{
    UMatrixDef* definition = view_->getDefinition();
    UColumnList* columns = view_->getColumnList();
    const int32_t count = view_->getRowCount();
    const int32_t last = count - 1;
    const int32_t first = view_->getSelectedRow();
    int32_t lastSelected = -1;
    // Searches from the bottom for the last selected row, and is skipped when nothing is selected.
    for (int32_t i = last; i >= 0 && first >= 0; --i) {
        if (view_->isRowSelected(i)) {
            lastSelected = i;
            break;
        }
    }
    int32_t target = -1;
    int32_t visibleIndex = std::max(0, columns->visibleIndexOf(focusColumn_));
    const int32_t startIndex = visibleIndex;
    int32_t row = std::max(0, std::min(focusRow_, last));
    switch (type) {
    case UKeyType::kUp:
    case UKeyType::kDown: {
        const bool down = type == UKeyType::kDown;
        int32_t candidate = 0;
        if (first >= 0) {
            // Moves the end of the range that is not the anchor. With anchor 3 and rows 3 to 6
            // selected, Shift and Up aims at 5 and the range shrinks to 3 to 5. With anchor 6 and
            // the same rows, it aims at 2 and the range grows. With nothing selected, both keys
            // start at row 0.
            const int32_t base = anchorRow_ == first ? lastSelected : first;
            candidate = down ? base + 1 : base - 1;
        }
        if (candidate >= 0 && candidate <= last)
            target = candidate;
        break;
    }
    case UKeyType::kHome:
        if (!view_->isRowSelected(0))
            target = 0;
        break;
    case UKeyType::kEnd:
        if (!view_->isRowSelected(last))
            target = last;
        break;
    case UKeyType::kPageUp:
    case UKeyType::kPageDown:
        // Paging starts from the focus row, not from the selection as Up and Down do.
        if (stepCell(type, 0, visibleIndex, row, false))
            target = row;
        break;
    case UKeyType::kLeft:
    case UKeyType::kRight:
        if (!stepCell(type, 0, visibleIndex, row, false)) {
            const bool leaveKey = type == UKeyType::kLeft ? view_->hasStyle2(UMatrixView::kLeaveLeft)
                                                          : view_->hasStyle2(UMatrixView::kLeaveRight);
            // At the edge the list gives the key back and stores the height of its focus row,
            // which the next list uses to go on beside it.
            if (leaveKey) {
                rememberFocusPosition();
                return false;
            }
        }
        break;
    case UKeyType::kTab:
        // Within a row Tab changes just the column; a target is set when the step went over to
        // another row.
        if (stepCell(type, modifiers, visibleIndex, row, false) && row != focusRow_)
            target = row;
        break;
    default:
        break;
    }
    const int32_t newColumn = columns->columnNumberOfVisible(visibleIndex);
    if (visibleIndex != startIndex && newColumn >= 0) {
        focusColumn_ = newColumn;
        if (definition)
            definition->canFocusCell(focusColumn_, std::max(focusRow_, 0));
        invalidateRow(focusRow_);
    } else if (target >= 0 && target != focusRow_ && definition) {
        definition->cellHit(target, -1, false);
    }
    if (target >= 0) {
        // The definition hears of the row before it is selected, and not at all if the row is
        // selected already.
        if (!view_->isRowSelected(target) && definition)
            definition->previewRow(target);
        const bool shift = (modifiers & UModifier::kShift) != 0 && type != UKeyType::kTab;
        const bool single = view_->hasStyle(UMatrixView::kSingleSelection);
        const int32_t oldFocus = focusRow_;
        if (shift && anchorRow_ >= 0 && anchorRow_ < count) {
            // Saved around the select calls and put back, so that repeated Shift moves keep
            // measuring from the same row.
            const int32_t anchor = anchorRow_;
            if (single)
                selectOnly(target);
            else
                selectRange(anchor, target);
            anchorRow_ = anchor;
            if (view_->hasStyle(UMatrixView::kFocusCell)) {
                invalidateRow(oldFocus);
                invalidateRow(target);
            }
        } else if (shift && !single) {
            view_->selectRow(target);
        } else {
            selectOnly(target);
        }
        focusRow_ = target;
    }
    const int32_t shownRow = std::max(0, focusRow_);
    scrollCellIntoView(columns->positionOf(columns->getVisibleColumn(visibleIndex)), shownRow);
    // Tab goes on to edit the cell it reached. If the definition declines, navigateEditor
    // continues in the same direction from this cell.
    if (type == UKeyType::kTab && visibleIndex >= 0 && definition) {
        URect cell;
        if (getCellRect(visibleIndex, shownRow, cell) && definition->editCell(cell, focusColumn_, shownRow, true))
            return true;
        return navigateEditor(type, modifiers);
    }
    return true;
}

// Moves the cell focus and passes over cells the definition refuses: if Down from row 4 finds row
// 5 refused and row 6 accepted, the focus lands on row 6. If the walk runs out of cells, the focus
// stays where it was.
bool UMatrixClient::navigateCells(uint8_t type, uint32_t modifiers)
{
    UMatrixDef* definition = view_->getDefinition();
    UColumnList* columns = view_->getColumnList();
    const bool leaveLeft = view_->hasStyle2(UMatrixView::kLeaveLeft);
    const bool leaveRight = view_->hasStyle2(UMatrixView::kLeaveRight);
    const int32_t startColumn = focusColumn_;
    const int32_t startRow = focusRow_;
    int32_t visibleIndex = std::max(0, columns->visibleIndexOf(focusColumn_));
    int32_t row = std::max(0, std::min(focusRow_, view_->getRowCount() - 1));
    std::vector<std::pair<int32_t, int32_t>> tried{{visibleIndex, row}};
    for (;;) {
        const bool atEdge = (type == UKeyType::kLeft && visibleIndex == 0) ||
                            (type == UKeyType::kRight && visibleIndex == columns->countVisible() - 1);
        const bool leaves = atEdge && ((type == UKeyType::kLeft && leaveLeft) || (type == UKeyType::kRight && leaveRight));
        // Left and Right wrap to the neighbouring row just in lists without a leaving style; with
        // one of them set, the edge of a row is an end.
        if (leaves || !stepCell(type, modifiers, visibleIndex, row, !(leaveLeft || leaveRight))) {
            // The fields may hold a refused cell from the walk. They are put back before
            // rememberFocusPosition, which reads focusRow_ to work out the height.
            if (focusColumn_ != startColumn || focusRow_ != startRow) {
                focusColumn_ = startColumn;
                focusRow_ = startRow;
            }
            if (leaves) {
                rememberFocusPosition();
                return false;
            }
            return true;
        }
        if (std::find(tried.begin(), tried.end(), std::make_pair(visibleIndex, row)) != tried.end()) {
            focusColumn_ = startColumn;
            focusRow_ = startRow;
            return true;
        }
        tried.emplace_back(visibleIndex, row);
        const int32_t column = columns->columnNumberOfVisible(visibleIndex);
        // Set before the definition is asked, so it already finds the candidate as the focus
        // during canFocusCell; that is why the exits above restore the starting cell.
        focusColumn_ = column;
        focusRow_ = row;
        if (!definition || definition->canFocusCell(column, row)) {
            scrollCellIntoView(columns->positionOf(columns->getVisibleColumn(visibleIndex)), row);
            // The refused cells in between need no repaint, as the focus did not stay on them.
            invalidateRow(startRow);
            invalidateRow(row);
            return true;
        }
    }
}

// Ctrl and Space in focus-row mode: switches the selection of the focus row and keeps the focus on
// it. The key is used up even when there is no row.
bool UMatrixClient::toggleFocusRow()
{
    clampFocusRow();
    const int32_t row = focusRow_;
    if (row < 0)
        return true;
    if (view_->isRowSelected(row)) {
        view_->deselectRow(row);
        focusRow_ = row;
        invalidateRow(row);
    } else {
        // The other rows are cleared one by one before the row is added, so a row that is being
        // switched on ends up alone. Switching a row off leaves the others as they are.
        if (view_->hasStyle(UMatrixView::kSingleSelection) || view_->hasStyle2(UMatrixView::kFocusRowSelectsOne)) {
            for (int32_t i = 0; i < view_->getRowCount(); ++i) {
                if (i != row && view_->isRowSelected(i)) {
                    view_->deselectRow(i);
                    invalidateRow(i);
                }
            }
        }
        view_->selectRow(row);
        focusRow_ = row;
    }
    // Announced once, after the rows have reached their final state.
    view_->announceSelection();
    UColumnList* columns = view_->getColumnList();
    // A focus column that has no position counts as the first one, so the row is still brought
    // into view.
    scrollCellIntoView(std::max(0, columns->positionOf(columns->findColumn(focusColumn_))), row);
    return true;
}

void UMatrixClient::rememberFocusPosition()
{
    // Kept in screen coordinates, since the next list has its own origin and scroll position; an
    // unset focus row counts as row 0.
    UPoint p(0, rowTop(std::max(focusRow_, 0)));
    localToScreen(p);
    rememberedPosition_ = p.y;
}

// Takes up the height another list left behind, so that the focus moves sideways between lists at
// about the same level.
void UMatrixClient::applyRememberedPosition()
{
    if (!view_->hasStyle2(UMatrixView::kLeaveLeft | UMatrixView::kLeaveRight) || rememberedPosition_ < 0)
        return;
    UPoint p(0, rememberedPosition_);
    screenToLocal(p);
    // Used up before the row count is looked at, so an empty list also clears it and no later list
    // picks up an old height.
    rememberedPosition_ = -1;
    const int32_t count = view_->getRowCount();
    if (count <= 0)
        return;
    const bool focusRowMode = view_->hasStyle2(UMatrixView::kFocusRow);
    int32_t row = 0;
    // A height above the first row leaves the focus alone, except in focus-row mode, where row 0
    // takes it. A height below the rows is cut to the last one: in a list of 10 rows, 14 becomes
    // 9.
    if (p.y < 0) {
        if (!focusRowMode)
            return;
    } else {
        row = std::min(std::max(rowAt(p.y), 0), count - 1);
    }
    focusRow_ = row;
    if (view_->hasStyle(UMatrixView::kRowSelection) && !focusRowMode) {
        if (!view_->isRowSelected(row)) {
            if (UMatrixDef* definition = view_->getDefinition())
                definition->previewRow(row);
        }
        selectOnly(row);
        // Set again in case the select calls changed the focus row.
        focusRow_ = row;
    }
    UColumnList* columns = view_->getColumnList();
    scrollCellIntoView(std::max(0, columns->positionOf(columns->findColumn(focusColumn_))), row);
    invalidateRow(row);
}

// ---------------------------------------------------------------------------------------------
// Focus and messages

void UMatrixClient::onFocusGained()
{
    // The focus has come to the client itself, so an open editor is over; there is no editor focus
    // to settle first.
    if (editControl_)
        setEditControl(nullptr, false, false);
    if (UMatrixDef* definition = view_->getDefinition())
        definition->focusChanged(true);
    if (view_->hasStyle(UMatrixView::kFocusCell))
        invalidate();
    // Comes last, so the definition knows of the focus before it is asked to preview a row.
    applyRememberedPosition();
}

void UMatrixClient::onFocusLost()
{
    if (UMatrixDef* definition = view_->getDefinition())
        definition->focusChanged(false);
    // When the focus goes to an editor just installed, editControl_ is already set and the cells
    // are not repainted.
    if (view_->hasStyle(UMatrixView::kFocusCell) && !editControl_)
        invalidate();
}

int64_t UMatrixClient::notify(FMessage* message)
{
    UMatrixDef* definition = view_->getDefinition();
    if (message->isId("ResetEditControl")) {
        // An editor that changed as the next one opened (its text taken as a click left it)
        // asked for its own removal, which is done already.
        if (message->hasAttribute(kEditSerial) && message->getInt(kEditSerial) != editSerial_)
            return 1;
        setEditControl(nullptr, false, true);
        return 1;
    }
    if (message->isId("RequestFocus")) {
        takeFocus();
        return 1;
    }
    if (message->isId("ContextMenu")) {
        CmObject* where = message->getObject("Where");
        if (!definition || !where || !where->isTypeOf("UPoint", true))
            return 0;
        const UPoint& point = *static_cast<UPoint*>(where);
        int32_t column = 0;
        int32_t row = 0;
        URect cell;
        // A menu off the cells is declined here and the definition does not hear of it.
        if (!cellAt(point, column, row, cell))
            return 0;
        message->setInt("Column", column);
        message->setInt("Row", row);
        // The point is made relative to the cell: a press at (50, 45) in a cell that starts at
        // (40, 40) becomes (10, 5). The definition finds the cell, the point and the rectangle as
        // attributes of the same message.
        message->setObject("CellPoint", new UPoint(point.x - cell.left, point.y - cell.top), true);
        message->setObject("CellRect", new URect(cell), true);
        return definition->notify(message);
    }
    if (message->isId("MenuSelect"))
        return definition ? definition->notify(message) : 0;
    if (message->isId("Interpret")) {
        CmObject* action = message->getObject("Action");
        if (!action || !action->isTypeOf("GAction", true))
            return 0;
        auto* command = static_cast<GAction*>(action);
        if (command->getCategory().compare(ConstString("Navigate")) != 0)
            return 0;
        // Navigation commands are turned into key codes and sent through keyDown, so they follow
        // the same styles and the same order as real keys. Back and Fore act as Up and Down.
        static const struct
        {
            const char* name;
            uint8_t type;
            uint8_t modifiers;
        } kCommands[] = {
            {"Left", UKeyType::kLeft, 0},   {"Right", UKeyType::kRight, 0}, {"Up", UKeyType::kUp, 0},
            {"Down", UKeyType::kDown, 0},   {"Back", UKeyType::kUp, 0},     {"Fore", UKeyType::kDown, 0},
            {"Toggle Selection", UKeyType::kSpace, uint8_t(UModifier::kCtrl)},
        };
        for (const auto& entry : kCommands) {
            if (command->getName().compare(ConstString(entry.name)) == 0)
                return keyDown(UKeyCode(0, entry.type, entry.modifiers)) ? 1 : 0;
        }
        return 0;
    }
    // Acts like Ctrl and Space, so it switches the focus row's selection when the list is in
    // focus-row mode.
    if (message->isId("FocusHit"))
        return keyDown(UKeyCode(0, UKeyType::kSpace, uint8_t(UModifier::kCtrl))) ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Type-ahead search target

bool UMatrixClient::searchFirst(int32_t& row, String& text)
{
    UMatrixDef* definition = view_->getDefinition();
    if (view_->getRowCount() <= 0 || !definition)
        return false;
    // The search starts at the selection, so typing on continues from the row the user is at.
    row = std::max(view_->getSelectedRow(), 0);
    return definition->getSearchText(row, text);
}

bool UMatrixClient::searchNext(int32_t& row, String& text)
{
    UMatrixDef* definition = view_->getDefinition();
    const int32_t count = view_->getRowCount();
    if (count <= 0 || !definition)
        return false;
    // In a list of 5 rows, 2 becomes 3 and 4 goes round to 0; a row outside the list also starts
    // again at 0. The wrapping has no end of its own, so the caller has to notice when it has been
    // round.
    row = row + 1 < count && row >= 0 ? row + 1 : 0;
    return definition->getSearchText(row, text);
}

void UMatrixClient::searchSelect(int32_t row)
{
    // A row that no longer exists, as after the list became shorter, leaves the selection
    // untouched.
    if (row < 0 || row >= view_->getRowCount())
        return;
    view_->deselectAll();
    view_->scrollCellIntoView(0, row);
    view_->selectRow(row);
}

bool UMatrixClient::SearchTarget::getCurrent(int32_t& index, int32_t& column, String& text)
{
    // The definition appends the row's text.
    column = 0;
    text.assign16(u"");
    return client_.searchFirst(index, text);
}

bool UMatrixClient::SearchTarget::getNext(int32_t& index, int32_t column, String& text)
{
    // Cleared for the same reason as in getCurrent: the text of the row before would otherwise
    // stand in front of this one.
    text.assign16(u"");
    return client_.searchNext(index, text);
}

// The column is not used, because the search selects whole rows.
void UMatrixClient::SearchTarget::select(int32_t index, int32_t column) { client_.searchSelect(index); }

} // namespace vorn
