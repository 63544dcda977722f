// UMatrixView: construction, row count and selection, client geometry, change handling, the drag
// image; and the select-all overlay.
#include "gui/matrix/umatrixview.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/utranslator.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/ucolumnview.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/uscale.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"

#include <algorithm>

namespace vorn {

namespace {

// The null columns and definition are allowed: the constructor makes a list of its own for the
// first and setDefinition() ignores the second.
FUnknown* createMatrixView() { return new UMatrixView(URect(), 0, nullptr, nullptr, -1, 0); }

// The scroll view's own style bits; the matrix's bits above them stay out of its constructor.
constexpr uint64_t kScrollStyleMask = 0x7FFFF;
constexpr uint64_t kHeaderFollows = UScrollView::kHeaderFollowsScroll;
constexpr int32_t kDefaultColumnWidth = 100;
// Limits the height of the drag image; further selected rows are left out of it.
constexpr int32_t kMaxDragRows = 20;

// Ends collecting updates and redraws the window, unless it was collecting before.
void endCollecting(UWindow* window, bool wasCollecting)
{
    // With an outer collection still running, its owner does the redraw. A null window comes from
    // a view that is not shown, for which nothing was collected.
    if (!window || wasCollecting)
        return;
    window->collectUpdates(false);
    window->redraw();
}

} // namespace

MetaClass UMatrixView::metaClass("UMatrixView", &createMatrixView, nullptr, &UScrollView::metaClass);

// The order of the steps matters: the columns and the row scale must exist before the client is
// sized, the header before the final client rectangle is computed, and the definition is bound
// last, when the view is ready for its calls.
UMatrixView::UMatrixView(const URect& frame, uint64_t style, UMatrixDef* definition, UColumnList* columns,
                         int32_t headerHeight, int32_t style2)
    : UScrollView(frame, int32_t(style & kScrollStyleMask), nullptr, headerHeight), columns_(columns), style2_(style2)
{
    // The base constructor got the low 19 bits; the full 64-bit word goes in here, before the
    // first hasStyle() test of a matrix bit.
    styleFlags_ = style;
    if (!columns_) {
        // From here on columns_ is not null, which the width calculations and getColumnCount()
        // rely on without a test.
        columns_ = new UColumnList(UColumnList::kMovable | UColumnList::kResizable);
        columns_->addColumn(kDefaultColumnWidth, ConstString(), -1, 0);
    }
    FObject::addDependent(columns_, this);
    updateSizeFromFrame();

    UScheme* scheme = getScheme();
    rowScale_ = new UScale(1.0, 0.0, 1.0);
    rowScale_->setDefaultStepSize(scheme->getMetric(UScheme::kListRowHeight));

    // The height of 100 is provisional; applyClientRect() below replaces it once the header is
    // known.
    const URect clientFrame(0, 0, std::max(getVisibleWidth(), columns_->totalVisibleWidth()), 100);
    matrixClient_ = new UMatrixClient(clientFrame, this, hasStyle(kTypeAhead));
    setContent(matrixClient_);

    if (hasStyle(kFullHeightGrid))
        styleFlags_ |= kVerticalGrid;
    if (!hasStyle(kFocusCell | kRowSelection))
        matrixClient_->setWantsFocus(false);
    // The definition is asked before setDefinition() hands it this view, so an override of
    // canFocusCell() must cope with a view pointer that is still null.
    if (hasStyle(kFocusCell) && definition && definition->canFocusCell(0, 0)) {
        matrixClient_->setFocusColumn(0);
        matrixClient_->setFocusRow(0);
    }
    if (hasStyle(kHeader)) {
        styleFlags_ |= kHeaderFollows;
        auto* header = new UColumnView(URect(0, 0, getWidth(), headerHeight_), columns_, matrixClient_);
        if (setHeader(header) && hasStyle(kStretchLastColumn))
            header->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
    }
    // computeClientRect() takes the header's height off the minimum, so this has to follow
    // setHeader().
    applyClientRect();
    updateScrollBars();
    setDefinition(definition);
}

// The copy borrows the definition, the columns and the row scale: its ownership flags are false
// and its destructor leaves them alone, so they must outlive it. A row height set through either
// view therefore changes the scale of both. The client is cloned, since it belongs to one view.
UMatrixView::UMatrixView(const UMatrixView& other)
    : UScrollView(other), rowScale_(other.rowScale_), rowCount_(other.rowCount_), tracking_(other.tracking_),
      selectColumn_(other.selectColumn_), definition_(other.definition_), columns_(other.columns_),
      selection_(other.selection_), style2_(other.style2_), ownsDefinition_(false),
      ownsColumns_(false), ownsRowScale_(false)
{
    if (other.matrixClient_) {
        matrixClient_ = static_cast<UMatrixClient*>(other.matrixClient_->clone());
        matrixClient_->setMatrixView(this);
        setContent(matrixClient_);
    }
}

UMatrixView::~UMatrixView()
{
    if (definition_ && ownsDefinition_) {
        // Someone else may still hold the definition, so its pointer back to this view is cleared
        // before the reference goes.
        definition_->setMatrixView(nullptr);
        definition_->release();
    }
    if (rowScale_ && ownsRowScale_)
        rowScale_->release();
    if (columns_ && ownsColumns_) {
        // The dependency is removed while the list is certain to exist; left in place, it would
        // let a surviving list notify a destroyed view.
        FObject::removeDependent(columns_, this);
        columns_->release();
    }
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
}

int32_t UMatrixView::getColumnCount() const { return columns_->getColumnCount(); }

void UMatrixView::setRowCount(int32_t count)
{
    // A negative count is ignored rather than taken as 0, and an unchanged count causes no repaint
    // and no change message.
    if (count < 0 || count == rowCount_)
        return;
    const int32_t old = rowCount_;
    int32_t target = -1;
    if (count >= 1) {
        if (hasStyle(kDefinitionSelection)) {
            bool found = false;
            // Without a focus row, the focus goes to the first row that the definition reports as
            // selected within the new count.
            if (matrixClient_->getFocusRow() == -1 && definition_) {
                for (int32_t i = 0; i < count; ++i) {
                    if (definition_->isRowSelected(i)) {
                        matrixClient_->setFocusRow(i);
                        found = true;
                        break;
                    }
                }
            }
            // Row 0 is asked for when the first rows arrive and the search above set no focus; a
            // later change of the count leaves the definition's selection alone.
            if (hasStyle(kNeverEmpty) && !found)
                target = old == 0 ? 0 : -1;
        } else if (hasStyle(kNeverEmpty)) {
            // A list that must keep a selection gets one: row 0 when its first rows come, the
            // new last row when its selection falls off the end. Other lists only lose it.
            if (old == 0)
                target = 0;
            else if (count < old && selection_.findFirstSet() >= count)
                target = count - 1;
        }
    }
    // The target was worked out from the old state but is applied after this, because selectRow()
    // refuses rows at or above rowCount_.
    rowCount_ = count;
    selection_.setSize(uint32_t(count));
    if (target >= 0) {
        // selectRow() moves the focus when there is none, so clearing it here makes the focus
        // follow the new selection.
        matrixClient_->setFocusRow(-1);
        selectRow(target);
    }
    applyClientRect();
    updateScrollBars();
    // The rectangle starts from the client's current position and depends on the scroll bar
    // styles, so it is worked out again after updateScrollBars() has run.
    applyClientRect();
    if (getClient())
        getClient()->invalidate();
    deferUpdate(kMsgChanged);
}

void UMatrixView::setRowHeight(int32_t height)
{
    // The height lives in the scale as its default step, so the client's extent and the scroll
    // bars must be brought up to date after it.
    rowScale_->setDefaultStepSize(height);
    applyClientRect();
    updateScrollBars();
    matrixClient_->invalidate();
}

int32_t UMatrixView::getRowHeight() const { return rowScale_->getDefaultStepSize(); }

bool UMatrixView::isRowSelected(int32_t row) const
{
    // The test comes before the cast, which would turn -1 into a huge bit index.
    if (row < 0)
        return false;
    if (hasStyle(kDefinitionSelection))
        return definition_ && definition_->isRowSelected(row);
    return selection_.getBit(uint32_t(row));
}

void UMatrixView::selectRow(int32_t row)
{
    if (row < 0 || row >= rowCount_)
        return;
    // deselectAll() also clears the focus row, so the test further down puts the focus on the
    // newly selected row.
    if (hasStyle(kSingleSelection))
        deselectAll();
    // The definition keeps the state here: selection_ stays untouched, and the view neither
    // repaints the row nor sends a change message, so both are up to the definition.
    if (hasStyle(kDefinitionSelection)) {
        if (definition_)
            definition_->rowSelected(row);
        if (matrixClient_->getFocusRow() == -1)
            matrixClient_->setFocusRow(row);
        return;
    }
    // The first row of a new selection becomes the anchor. The test has to precede setBit(), after
    // which the set is no longer empty.
    if (selection_.isEmpty())
        matrixClient_->setAnchorRow(row);
    selection_.setBit(uint32_t(row));
    // The bit is set first, so a definition that asks isRowSelected() from this call gets the new
    // state.
    if (definition_)
        definition_->rowSelected(row);
    if (matrixClient_->getFocusRow() == -1)
        matrixClient_->setFocusRow(row);
    matrixClient_->invalidateRow(row);
    deferUpdate(kMsgChanged);
}

void UMatrixView::deselectRow(int32_t row)
{
    if (row < 0)
        return;
    if (hasStyle(kDefinitionSelection)) {
        if (definition_)
            definition_->rowDeselected(row);
        return;
    }
    selection_.clearBit(uint32_t(row));
    // A deselected row gives up the focus as well; with a definition-held selection the focus
    // stays where it was.
    if (row == matrixClient_->getFocusRow())
        matrixClient_->setFocusRow(-1);
    if (definition_)
        definition_->rowDeselected(row);
    matrixClient_->invalidateRow(row);
    deferUpdate(kMsgChanged);
}

void UMatrixView::selectAll()
{
    UWindow* window = getWindow();
    // Collecting nests through the returned old state: with single selection, selectRow() calls
    // deselectAll(), which finds collecting on and leaves it on, so the outer loop is not broken
    // up by redraws.
    const bool wasCollecting = window ? window->collectUpdates(true) : false;
    for (int32_t i = 0; i < rowCount_; ++i) {
        // Rows already selected are skipped, so the definition does not hear rowSelected() for
        // them again.
        if (!isRowSelected(i))
            selectRow(i);
    }
    if (window)
        window->collectUpdates(wasCollecting);
}

// Works row by row instead of clearing the bits at once, so that the definition hears
// rowDeselected() for the selected rows and they are repainted. The focus can stay on a row that
// was not selected; deselectAll() clears that too.
void UMatrixView::deselectAllRows()
{
    for (int32_t i = 0; i < rowCount_; ++i) {
        if (isRowSelected(i))
            deselectRow(i);
    }
}

void UMatrixView::deselectAll()
{
    // Read before the loop, because deselectRow() resets the focus when it reaches the focus row,
    // and the row is still needed for the repaint at the end.
    const int32_t focusRow = matrixClient_->getFocusRow();
    UWindow* window = getWindow();
    const bool wasCollecting = window ? window->collectUpdates(true) : false;
    deselectAllRows();
    if (window)
        window->collectUpdates(wasCollecting);
    matrixClient_->setFocusRow(-1);
    // The focus row may not have been selected, in which case the loop did not repaint it and its
    // focus drawing would stay on screen.
    if (focusRow >= 0 && focusRow < rowCount_)
        matrixClient_->invalidateRow(focusRow);
}

void UMatrixView::scrollCellIntoView(int32_t columnPosition, int32_t row)
{
    matrixClient_->scrollCellIntoView(columnPosition, row);
}

void UMatrixView::invalidateRow(int32_t row)
{
    // Row -1 stands for the whole client, which is updated at once; other rows outside the list
    // are ignored.
    if (row == -1) {
        if (getClient())
            getClient()->updateNow();
    } else if (row >= 0 && row < rowCount_) {
        matrixClient_->invalidateRow(row);
    }
}

// Draws the selected rows without gaps, one below the other, and hands the caller the reference to
// the bitmap. The answer is null without a selection, a definition, a usable size or pixels.
UBitmap* UMatrixView::createDragImage()
{
    const int32_t selected = countSelected();
    const int32_t rowHeight = getRowHeight();
    if (selected <= 0 || !definition_ || rowHeight <= 0 || getWidth() <= 0)
        return nullptr;
    // With 35 rows selected and a row height of 18, the image holds 20 rows and is 360 pixels
    // high.
    const int32_t rows = std::min(selected, kMaxDragRows);
    const int32_t width = getWidth();
    const int32_t height = rows * rowHeight;
    auto* bitmap = new UDIBitmap(Point(width, height), 32);
    if (!bitmap->hasPixels()) {
        bitmap->release();
        return nullptr;
    }
    auto* offscreen = new UOffscreen(bitmap, this);
    {
        // The port lives in its own block so that it is gone before the offscreen it draws to is
        // released.
        UDrawPort port(this, offscreen, URect(0, 0, width, height));
        int32_t top = 0;
        for (int32_t row = 0; row < rowCount_ && top < height; ++row) {
            if (!isRowSelected(row))
                continue;
            // Column 0 is drawn across the full width of the view; the other columns do not appear
            // in the image.
            definition_->drawCell(port, URect(0, top, width, top + rowHeight), 0, row);
            top += rowHeight;
        }
    }
    offscreen->release();
    return bitmap;
}

void UMatrixView::setRowScale(UScale* scale)
{
    if (scale == rowScale_)
        return;
    // The view takes a reference of its own and the caller keeps theirs, unlike setDefinition()
    // and setColumnList(), which take over the caller's.
    if (scale)
        scale->addRef();
    if (rowScale_ && ownsRowScale_)
        rowScale_->release();
    rowScale_ = scale;
    ownsRowScale_ = true;
}

// Takes over the caller's reference: there is no addRef(), and the definition is marked as owned.
// An owned predecessor is detached and released, while one borrowed by a copied view is just
// replaced and keeps its own view pointer.
void UMatrixView::setDefinition(UMatrixDef* definition)
{
    if (!definition || definition == definition_)
        return;
    if (definition_ && ownsDefinition_) {
        definition_->setMatrixView(nullptr);
        definition_->release();
    }
    definition_ = definition;
    ownsDefinition_ = true;
    definition_->setMatrixView(this);
}

URect& UMatrixView::computeClientRect(URect& rect) const
{
    // Starting from the current frame keeps the left and top edges, and with them the scroll
    // position; the right and bottom edges are computed anew.
    if (matrixClient_)
        rect = matrixClient_->getFrameRect();
    UScheme* scheme = getScheme();
    rect.right = rect.left + std::max(getVisibleWidth(), columns_->totalVisibleWidth());
    int32_t extent = 0;
    // The position of the row after the last one is the total height of the rows.
    rowScale_->getStepPosition(rowCount_, extent);
    int32_t minimum = getHeight() - getRowHeight();
    if (hasStyle(kHorizontalBar))
        minimum -= scheme->getMetric(UScheme::kScrollBarWidth);
    if (getHeader())
        minimum -= headerHeight_;
    // The client is stretched below a short list. A view 200 high with rows of 20, a header of 24
    // and no horizontal bar has a minimum of 156: rows reaching to 100 give a height of 156, rows
    // reaching to 600 give 600.
    rect.bottom = rect.top + std::max(extent, minimum);
    return rect;
}

bool UMatrixView::getComputedClientRect(URect& rect) const
{
    computeClientRect(rect);
    return !rect.isEmpty();
}

void UMatrixView::applyClientRect()
{
    // Allows calls at a time when there is no client yet.
    if (!matrixClient_)
        return;
    URect rect;
    computeClientRect(rect);
    matrixClient_->setFrame(rect, false);
}

void UMatrixView::updateClientSize()
{
    applyClientRect();
    invalidate();
}

// Changes of the columns or the row scale are turned into new client geometry and a repaint. Those
// of other objects go to the base class and then to the definition.
void UMatrixView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject != columns_ || !columns_) {
        if (changedObject != rowScale_ || !rowScale_) {
            UScrollView::onChanged(changedObject, message);
            if (definition_)
                definition_->onChanged(changedObject, message);
            return;
        }
    }
    if (!matrixClient_)
        return;
    // The definition hears of a new sort order before anything is repainted, so it can put its
    // rows in order first.
    if (changedObject == columns_ && columns_->hasFlag(UColumnList::kSortChanged) && definition_)
        definition_->onChanged(columns_, message);
    UWindow* window = isShown() ? getWindow() : nullptr;
    const bool wasCollecting = window ? window->collectUpdates(true) : false;
    URect rect;
    computeClientRect(rect);
    if (rect != matrixClient_->getFrameRect()) {
        matrixClient_->setFrame(rect, false);
        updateScrollBars();
    }
    if (hasStyle(kInvalidateOnChange)) {
        URect visible;
        if (getVisibleRect(visible)) {
            // With this style the visible part is repainted as a whole and the client is not told
            // what changed.
            invalidRect(visible);
            endCollecting(window, wasCollecting);
        } else if (window) {
            // Nothing is visible, so the old collecting state is restored without a redraw.
            window->collectUpdates(wasCollecting);
        }
        return;
    }
    matrixClient_->onChanged(changedObject, message);
    endCollecting(window, wasCollecting);
}

bool UMatrixView::setEnabled(bool enable)
{
    const bool result = UScrollView::setEnabled(enable);
    // Called after the base class has switched the state, so the definition finds the new one; the
    // base class's result plays no part.
    if (hasStyle2(kStateHook) && definition_)
        definition_->viewStateChanged();
    return result;
}

void UMatrixView::setName(const ConstString& name)
{
    if (UView* header = getHeader()) {
        // A single column takes the view's name as its header title; with several columns the
        // titles are left alone.
        if (columns_->getColumnCount() == 1) {
            columns_->getColumn(0)->setTitle(name);
            header->invalidate();
        }
    }
    UScrollView::setName(name);
}

bool UMatrixView::sizeChanged(const URect& previousSize)
{
    UScrollView::sizeChanged(previousSize);
    if (!matrixClient_)
        return true;
    UView* header = getHeader();
    if (header && isLastColumnStretched()) {
        URect visible;
        // A header without a visible rectangle counts as fully visible; one that is partly clipped
        // leaves the columns as they are.
        const bool fullyVisible = !header->getVisibleRect(visible) || visible.getWidth() == header->getWidth();
        const int32_t total = columns_->totalVisibleWidth();
        const int32_t headerWidth = header->getWidth();
        UColumn* last = columns_->getVisibleColumn(columns_->countVisible() - 1);
        if (fullyVisible && total != headerWidth && last && !last->isFixedWidth()) {
            // The last column absorbs the difference. With a header of 500, columns totalling 440
            // and a last column of 120, it becomes 180; a header of 400 would make it 80, unless
            // its minimum width is larger.
            last->setWidth(std::max(last->getMinWidth(), last->getWidth() + headerWidth - total));
            header->invalidate();
        }
    }
    URect rect;
    computeClientRect(rect);
    const URect& current = matrixClient_->getFrameRect();
    // Comparing the sizes is enough, because computeClientRect() takes the left and top edges from
    // this same frame.
    if (rect.getWidth() != current.getWidth() || rect.getHeight() != current.getHeight()) {
        matrixClient_->setFrame(rect, false);
        updateScrollBars();
        if (isAttached() && getClient())
            getClient()->updateNow();
    }
    return true;
}

// Takes over the caller's reference. A list that was borrowed by a copied view is neither released
// nor removed as a dependency here.
void UMatrixView::setColumnList(UColumnList* columns)
{
    if (!columns || columns == columns_)
        return;
    if (ownsColumns_) {
        FObject::removeDependent(columns_, this);
        columns_->release();
    }
    columns_ = columns;
    ownsColumns_ = true;
    FObject::addDependent(columns_, this);
    // Called directly to refit the client to the new widths. columns_ must already hold the new
    // list, since onChanged() recognises the sender by comparing it with that member.
    onChanged(columns_, kMsgChanged);
    if (UColumnView* header = getColumnView())
        header->setColumnList(columns_);
}

UColumnView* UMatrixView::getColumnView() const
{
    UView* header = getHeader();
    // The header may be another kind of view, so the cast depends on the type test and callers
    // must expect null.
    return header && header->isTypeOf("UColumnView", true) ? static_cast<UColumnView*>(header) : nullptr;
}

int32_t UMatrixView::getVisibleWidth() const
{
    int32_t width = getWidth();
    // The style decides, not whether a bar is showing at the moment, so the width does not jump
    // when the bar comes and goes.
    if (hasStyle(kVerticalBar))
        width -= getScheme()->getMetric(UScheme::kScrollBarWidth);
    return width;
}

// With several rows selected this is the lowest one, and -1 stands for none.
int32_t UMatrixView::getSelectedRow() const
{
    if (hasStyle(kDefinitionSelection)) {
        for (int32_t i = 0; i < rowCount_; ++i) {
            if (definition_ && definition_->isRowSelected(i))
                return i;
        }
        return -1;
    }
    const int32_t first = selection_.findFirstSet();
    return first >= 0 ? first : -1;
}

int32_t UMatrixView::countSelected() const
{
    if (!hasStyle(kDefinitionSelection))
        return int32_t(selection_.countSet());
    // A definition-held selection has no count, so each call asks the definition about all rows;
    // avoid it in inner loops on long lists.
    int32_t count = 0;
    for (int32_t i = 0; i < rowCount_; ++i)
        count += isRowSelected(i) ? 1 : 0;
    return count;
}

int32_t UMatrixView::getFocusRow() const { return matrixClient_->getFocusRow(); }

void UMatrixView::setFocusRowAndAnchor(int32_t row)
{
    matrixClient_->setFocusRow(row);
    // The anchor moves along with the focus, where setFocusRow() alone would not be relied on to
    // move it.
    matrixClient_->setAnchorRow(row);
}

int32_t UMatrixView::getFocusColumn() const { return matrixClient_->getFocusColumn(); }

void UMatrixView::setFocusColumn(int32_t column) { matrixClient_->setFocusColumn(column); }

// A lone visible column fills the width even without the style.
bool UMatrixView::isLastColumnStretched() const { return hasStyle(kStretchLastColumn) || columns_->countVisible() == 1; }

UView* UMatrixView::getEditControl() const { return matrixClient_->getEditControl(); }

void UMatrixView::setEditControl(UView* control, bool takeFocus) { matrixClient_->setEditControl(control, takeFocus, true); }

bool UMatrixView::getCellRect(int32_t visibleIndex, int32_t row, URect& out) const
{
    return matrixClient_->getCellRect(visibleIndex, row, out);
}

bool UMatrixView::cellAtWindowPoint(const UPoint& point, int32_t& column, int32_t& row, URect& cell) const
{
    UScrollClient* client = getClient();
    if (!client)
        return false;
    UPoint p = point;
    // The conversion takes two steps. In the scroll client's coordinates a point outside the
    // bounds is refused, so a cell scrolled out of sight cannot be hit; the remaining point is
    // then converted for the matrix client, which looks up the cell.
    client->parentToLocal(p);
    URect bounds;
    client->getBounds(bounds);
    if (!bounds.pointInside(p))
        return false;
    matrixClient_->parentToLocal(p);
    return matrixClient_->cellAt(p, column, row, cell);
}

// ---------------------------------------------------------------------------------------------
// USelectAllNoneView

USelectAllNoneView::USelectAllNoneView(UMatrixView* view, BitSet* bits) : view_(view), bits_(bits)
{
    show();
    const URect& frame = view->getFrameRect();
    // The overlay takes the view's size but not its position: a frame of (50, 30, 250, 130) gives
    // (0, 0, 200, 100).
    setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
    setAttachment(kAttachAll);
}

int64_t USelectAllNoneView::notify(FMessage* message)
{
    // A bit set given at construction takes precedence over the view's own selection, both for
    // enabling the items here and for the commands below.
    const BitSet& bits = bits_ ? *bits_ : view_->getSelection();
    if (message->isId("ContextMenu")) {
        CmObject* menuObject = message->getObject("Menu");
        if (!menuObject || !menuObject->isTypeOf("UMenu", true) || !message->getObject("Where"))
            return -1;
        auto* menu = static_cast<UMenu*>(menuObject);
        if (menu->countItems() > 0)
            menu->appendSeparator();
        const uint32_t set = bits.countSet();
        // The numbers 0 and 1 come back as the tag of the MenuSelect message and must match the
        // branches there.
        UMenuItem* all = menu->appendItem(UTranslator::translateText(u"Select All"), 0, this);
        UMenuItem* none = menu->appendItem(UTranslator::translateText(u"Select None"), 1, this);
        // With 3 of 10 bits set both items are enabled; with none set the second is disabled, and
        // with an empty set both are.
        if (all)
            all->setEnabled(set < bits.getSize());
        if (none)
            none->setEnabled(set > 0);
        return 2;
    }
    if (message->isId("MenuSelect")) {
        const int64_t tag = message->getInt("Tag");
        if (tag == 0) {
            // A separate bit set is changed directly, without calls to the definition or change
            // messages; the view's selection goes through selectRow() and deselectRow() instead.
            if (bits_)
                bits_->setAll();
            else
                view_->selectAll();
        } else if (tag == 1) {
            if (bits_)
                bits_->clearAll();
            else
                view_->deselectAll();
        } else {
            return 1;
        }
        // Changing a separate bit set repaints nothing by itself, so the whole view is invalidated
        // here.
        view_->invalidate();
        return 1;
    }
    return 0;
}

} // namespace vorn
