// UMatrixClient: construction, the colour table, cell geometry, scrolling cells into view, row
// painting and attaching.
#include "gui/matrix/umatrixclient.h"

#include "base/fobject.h"
#include "collect/fmessenger.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/umatrixview.h"
#include "gui/matrix/uscale.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

constexpr int32_t kFocusBitmapWidth = 256;
constexpr int32_t kFocusBitmapHeight = 24;
constexpr int16_t kFocusBitmapOpacity = 50;
constexpr int32_t kFocusFallbackColour = 19;
constexpr int32_t kDialogWindowKind = 2;

// The scheme colour each slot starts with.
constexpr int32_t kSlotSchemeColors[UMatrixClient::kColorCount] = {28, 29, 30, 31, 29, 8, 7, 24, -1, -1, 8};

UDIBitmap* focusBitmap = nullptr;

// The focus-frame bitmap shared by all lists, made on first use and released at exit.
UDIBitmap* sharedFocusBitmap(UScheme* scheme)
{
    if (!focusBitmap && !isShuttingDown()) {
        auto* bitmap = new UDIBitmap(Point(kFocusBitmapWidth, kFocusBitmapHeight), 32);
        UColor color;
        if (scheme)
            scheme->getNamedColor("matrixcellfocuscolor", kFocusFallbackColour, color);
        else
            color = UColor(kFocusFallbackColour);
        bitmap->fill(color);
        bitmap->setOpacity(kFocusBitmapOpacity);
        focusBitmap = bitmap;
        addSingleton(&focusBitmap);
    }
    return focusBitmap;
}

} // namespace

int32_t UMatrixClient::rememberedPosition_ = -1;

UMatrixClient::UMatrixClient(const URect& frame, UMatrixView* view, bool typeAhead)
    : UView(frame, ConstString()), view_(view), typeAhead_(typeAhead)
{
    if (typeAhead_)
        typeAheadSearcher_ = new (std::nothrow) UKeySelector(&searchTarget_);
    setWantsFocus(true);
    UScheme* scheme = view ? view->getScheme() : UDelegatingScheme::getDefaultScheme();
    for (int32_t slot = 0; slot < kColorCount; ++slot) {
        if (kSlotSchemeColors[slot] >= 0)
            colors_[slot] = scheme->getColor(kSlotSchemeColors[slot]);
    }
    rememberedPosition_ = -1;
}

UMatrixClient::UMatrixClient(const UMatrixClient& other)
    : UView(other), view_(other.view_), typeAhead_(other.typeAhead_), dropAccepted_(other.dropAccepted_),
      focusColumn_(other.focusColumn_), focusRow_(other.focusRow_), anchorRow_(other.anchorRow_)
{
    // A searcher of its own: the original's walks the original's rows and goes with it.
    if (typeAhead_)
        typeAheadSearcher_ = new (std::nothrow) UKeySelector(&searchTarget_);
    for (int32_t slot = 0; slot < kColorCount; ++slot)
        colors_[slot] = other.colors_[slot];
}

UMatrixClient::~UMatrixClient()
{
    if (typeAheadSearcher_)
        typeAheadSearcher_->release();
    if (editControl_) {
        FObject::removeDependent(editControl_, this);
        removeView(editControl_);
        editControl_->release();
        editControl_ = nullptr;
    }
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
}

int32_t UMatrixClient::getRememberedPosition() { return rememberedPosition_; }

const UColor& UMatrixClient::getColor(int32_t slot) const { return colors_[std::clamp(slot, 0, kColorCount - 1)]; }

void UMatrixClient::setColor(int32_t slot, const UColor& color)
{
    if (slot >= 0 && slot < kColorCount)
        colors_[slot] = color;
}

int32_t UMatrixClient::rowTop(int32_t row) const
{
    int32_t top = 0;
    view_->getRowScale()->getStepPosition(row, top);
    return top;
}

URect UMatrixClient::rowRect(int32_t row) const { return URect(0, rowTop(row), getWidth(), rowTop(row + 1)); }

int32_t UMatrixClient::rowAt(int32_t y) const
{
    int32_t row = -1;
    view_->getRowScale()->getStepAt(y, row);
    return y < 0 ? -1 : row;
}

int32_t UMatrixClient::visibleRight() const { return view_->getVisibleWidth() - getFrameRect().left; }

void UMatrixClient::clampFocusRow()
{
    const int32_t count = view_->getRowCount();
    if (focusRow_ >= count)
        focusRow_ = count - 1;
    if (view_->hasStyle2(UMatrixView::kFocusRow) && focusRow_ < 0 && count > 0)
        focusRow_ = 0;
}

bool UMatrixClient::cellAt(const UPoint& point, int32_t& column, int32_t& row, URect& cell) const
{
    column = 0;
    row = 0;
    cell = URect(0, 0, 0, 0);
    const int32_t count = view_->getRowCount();
    if (count <= 0)
        return false;
    const int32_t hitRow = rowAt(point.y);
    if (hitRow < 0 || hitRow >= count)
        return false;
    const UColumnList* columns = view_->getColumnList();
    const bool stretched = view_->isLastColumnStretched();
    const int32_t visible = columns->countVisible();
    const int32_t width = getWidth();
    int32_t x = 0;
    for (int32_t i = 0; i < visible; ++i) {
        UColumn* c = columns->getVisibleColumn(i);
        const int32_t right = stretched && i == visible - 1 ? width : x + c->getWidth();
        if (right > point.x && point.x >= x) {
            column = c->getNumber();
            row = hitRow;
            cell = URect(x, rowTop(hitRow), std::min(right, visibleRight()), rowTop(hitRow + 1));
            return true;
        }
        if (right > width)
            break;
        x = right;
    }
    return false;
}

bool UMatrixClient::getCellRect(int32_t visibleIndex, int32_t row, URect& out) const
{
    const UColumnList* columns = view_->getColumnList();
    const int32_t visible = columns->countVisible();
    if (visibleIndex < 0 || visibleIndex >= visible)
        return false;
    int32_t x = 0;
    for (int32_t i = 0; i < visibleIndex; ++i)
        x += columns->getVisibleColumn(i)->getWidth();
    const bool stretched = view_->isLastColumnStretched() && visibleIndex == visible - 1;
    int32_t right = stretched ? getWidth() : x + columns->getVisibleColumn(visibleIndex)->getWidth();
    right = std::min(right, visibleRight());
    if (right < x)
        return false;
    out = URect(x, rowTop(row), right, rowTop(row + 1));
    return true;
}

void UMatrixClient::invalidateRow(int32_t row)
{
    if (!isShown())
        return;
    clampFocusRow();
    invalidRect(URect(0, rowTop(row), getWidth(), rowTop(row + 1)));
}

void UMatrixClient::scrollCellIntoView(int32_t columnPosition, int32_t row)
{
    URect target(0, rowTop(row), 0, rowTop(row + 1));
    int32_t left = 0;
    int32_t right = 0;
    if (view_->getColumnList()->getColumnSpan(columnPosition, left, right)) {
        target.left = left;
        target.right = right;
    }
    URect visible;
    const bool anyVisible = getVisibleRect(visible);
    if (view_->hasStyle2(UMatrixView::kKeepHorizontalScroll) && anyVisible) {
        URect common = target;
        clipRectTo(common, visible);
        if (!common.isEmpty() && target.getWidth() / 10 < common.getWidth()) {
            target.left = visible.left;
            target.right = visible.right;
        }
    }
    if (anyVisible && target.bottom > visible.bottom) {
        // Scrolling down goes by pages: the cell comes to the top of the visible area.
        const int32_t height = target.getHeight();
        target.bottom = target.top + visible.getHeight();
        target.top = target.bottom - height;
    }
    // The client is the view's content: the rectangle is in the coordinates the view scrolls.
    view_->scrollRectIntoView(target, 0);
}

bool UMatrixClient::drawSubViews(const URect& rect)
{
    UMatrixDef* definition = view_->getDefinition();
    if (!definition)
        return UView::drawSubViews(rect);
    clampFocusRow();
    UColumnList* columns = view_->getColumnList();
    UScheme* scheme = getScheme();
    const uint64_t style = view_->getMatrixStyle();
    const int32_t style2 = view_->getStyle2();
    const bool horizontalGrid = (style & UMatrixView::kHorizontalGrid) != 0;
    const bool doubleGrid = (style & UMatrixView::kDoubleGrid) != 0;
    const bool stretched = view_->isLastColumnStretched();
    const bool fillAbove = (style2 & UMatrixView::kFillAboveBottom) != 0;
    const bool sortLook = (style2 & (UMatrixView::kSortHighlight | UMatrixView::kSortHighlightBold)) != 0 &&
                          columns->hasFlag(UColumnList::kSortable);
    const int16_t sorting = int16_t(std::max(columns->getSortingColumn(), 0));
    const bool focusShown = (style & UMatrixView::kFocusCell) != 0 &&
                            (hasFocus() || (style & UMatrixView::kFocusWithoutKeyFocus) != 0) && !editControl_;
    const int32_t width = getWidth();
    const int32_t visibleCount = columns->countVisible();
    const int32_t rowCount = view_->getRowCount();
    {
        UDrawPort port(this);
        UFont cellFont(scheme->getFont(UScheme::kListFont));
        definition->beginDraw(rect);
        for (int32_t i = 0; i < rowCount; ++i) {
            const bool selected = view_->isRowSelected(i);
            URect row = rowRect(i);
            if (row.bottom < rect.top) {
                definition->endRow();
                continue;
            }
            if (row.top > rect.bottom)
                break;
            if (horizontalGrid) {
                port.setPen(UPen(colors_[kGrid]));
                if (doubleGrid) {
                    port.moveTo(UPoint(0, row.top));
                    port.lineTo(UPoint(width, row.top));
                    port.setPen(UPen(colors_[kSecondGrid]));
                }
                port.moveTo(UPoint(0, row.bottom - 1));
                port.lineTo(UPoint(width, row.bottom - 1));
                row.bottom -= 1;
            }
            if ((style2 & UMatrixView::kStripes) && (i & 1)) {
                port.setBrush(UBrush(colors_[kStripe]));
                port.fillRect(row);
            }
            if (selected && !definition->drawSelection(port, row, i)) {
                URect fill = row;
                if (fillAbove)
                    fill.bottom -= 1;
                port.setBrush(UBrush(colors_[kSelectionBack]));
                port.fillRect(fill);
            }
            URect savedClip;
            port.getClipRect(savedClip);
            int32_t x = 0;
            for (int32_t v = 0; v < visibleCount; ++v) {
                UColumn* column = columns->getVisibleColumn(v);
                const int32_t number = column->getNumber();
                const bool sorted = !sortLook || int16_t(number) == sorting;
                const bool lastStretched = stretched && v == visibleCount - 1;
                URect cell(x, row.top, lastStretched ? width : x + column->getWidth(), row.bottom);
                if (horizontalGrid)
                    cell.right -= 1;
                port.setClipRect(cell);
                if (cell.right >= rect.left) {
                    UFont font(cellFont);
                    const bool bold = (selected && (style2 & UMatrixView::kBoldSelection)) ||
                                      (sorted && sortLook && (style2 & UMatrixView::kSortHighlightBold)) ||
                                      (number == 0 && (style2 & UMatrixView::kBoldFirstColumn));
                    if (bold)
                        font.addFlags(UFont::kBold);
                    font.setColor(colors_[selected ? kSelectionText : (sorted ? kText : kOtherText)]);
                    port.setFont(font);
                    const bool focus = focusShown && i == focusRow_ && int16_t(number) == int16_t(focusColumn_);
                    if (!focus) {
                        definition->drawCell(port, cell, number, i);
                    } else {
                        URect focusRect = cell;
                        if (!lastStretched)
                            focusRect.right += 1;
                        const UColor& focusColor =
                            hasFocus() ? (colors_[kFocus].equals(colors_[kSelectionBack]) ? colors_[kFocusOnSelection]
                                                                                          : colors_[kFocus])
                                       : colors_[kFocusInactive];
                        if (style2 & UMatrixView::kFillFocus) {
                            URect fill = focusRect;
                            if (fillAbove)
                                fill.bottom -= 1;
                            port.setBrush(UBrush(focusColor));
                            port.fillRect(fill);
                            definition->drawCell(port, cell, number, i);
                            definition->drawFocus(port, cell, number, i);
                        } else {
                            definition->drawCell(port, cell, number, i);
                            if (!definition->drawFocus(port, cell, number, i)) {
                                if (UDIBitmap* bitmap = sharedFocusBitmap(scheme))
                                    port.drawBitmapTiled(bitmap, focusRect, focusRect);
                            }
                        }
                    }
                }
                x += column->getWidth();
                port.setClipRect(savedClip);
                if (x > rect.right)
                    break;
            }
            port.setClipRect(savedClip);
            definition->endRow();
        }
        definition->endDraw();

        if (style & UMatrixView::kVerticalGrid) {
            int32_t bottom = (style & UMatrixView::kFullHeightGrid) ? getHeight() : rowTop(rowCount);
            bottom = std::min(bottom, rect.bottom);
            if (rect.top < bottom) {
                if (doubleGrid && rect.left < 1) {
                    port.setPen(UPen(colors_[kSecondGrid]));
                    port.moveTo(UPoint(0, rect.top));
                    port.lineTo(UPoint(0, bottom - 1));
                }
                int32_t x = 0;
                for (int32_t v = 0; v < visibleCount; ++v) {
                    if (stretched && v == visibleCount - 1)
                        break;
                    x += columns->getVisibleColumn(v)->getWidth();
                    if (x >= rect.left) {
                        port.setPen(UPen(colors_[kGrid]));
                        port.moveTo(UPoint(x - 1, rect.top));
                        port.lineTo(UPoint(x - 1, bottom - 1));
                        if (doubleGrid) {
                            port.setPen(UPen(colors_[kSecondGrid]));
                            port.moveTo(UPoint(x, rect.top));
                            port.lineTo(UPoint(x, bottom - 1));
                        }
                    }
                    if (x > rect.right)
                        break;
                }
            }
        }
    }
    return UView::drawSubViews(rect);
}

void UMatrixClient::applyDialogBackground()
{
    UWindow* window = getWindow();
    if (!window || window->getWindowKind() != kDialogWindowKind)
        return;
    UScheme* scheme = getScheme();
    UColor color;
    if (scheme && scheme->getSkinColor("listDialogBackColor", color) &&
        colors_[kBackground].equals(scheme->getColor(UScheme::kListBack)))
        colors_[kBackground] = color;
}

bool UMatrixClient::attached(UView* parent)
{
    UView::attached(parent);
    applyDialogBackground();
    UMatrixDef* definition = view_->getDefinition();
    if (!find("kWasAttached")) {
        if (definition)
            definition->initialize();
        setInt("kWasAttached", 1);
    }
    if (definition)
        definition->viewStateChanged();
    view_->setClientBackground(UBrush(colors_[kBackground]));
    UWindow* window = getWindow();
    if (window && !window->getFocusView())
        window->setFocusView(this);
    if (definition)
        definition->viewAttached(true);
    return true;
}

bool UMatrixClient::removed(UView* parent)
{
    UView::removed(parent);
    if (UMatrixDef* definition = view_->getDefinition())
        definition->viewAttached(false);
    return true;
}

} // namespace vorn
