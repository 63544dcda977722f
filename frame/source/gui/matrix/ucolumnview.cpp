// UColumnView: header painting, hover and cursors, resizing, sorting and moving columns, and the
// show/hide context menu.
#include "gui/matrix/ucolumnview.h"

#include "base/bitset.h"
#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/ucolumnscontroller.h"
#include "gui/menus/umenu.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/graphics/ubitmap.h"
#include "gui/view/uscrollview.h"

#include <algorithm>

namespace vorn {

namespace {

// The header paints one cell for each visible column and turns mouse and menu input into changes
// of a shared UColumnList. mouseMoved sorts the point into a column to resize or a column to click
// and keeps the answer in two fields, and mouseDown picks fitting, resizing, sorting or moving
// from them. Dragging runs in loops inside mouseDown, with kPressing set so that moves arriving
// meanwhile leave those fields alone. Results go to the list, whose change message returns to
// onChanged and repaints the header while the list's other dependents follow the same message.
constexpr int32_t kTitleClipInset = 5;
constexpr int32_t kTitleInset = 3;
constexpr int32_t kLightnessContrast = 80;
constexpr int32_t kSingleColumnExtra = 30;
// The enclosing scroll view's style bit that hands the header background to the scheme.
constexpr uint64_t kSchemeHeaderStyle = 0x800;

// The scroll view the header is installed in, or null.
UScrollView* headerScrollView(const UView* header)
{
    // The parent's type is checked before the cast because a header may sit in another kind of
    // view; callers must handle null.
    UView* parent = header->getParent();
    return parent && parent->isTypeOf("UScrollView", true) ? static_cast<UScrollView*>(parent) : nullptr;
}

// Delivers the list's change at once and redraws, as the live resizing needs.
void deliverNow()
{
    if (UpdateHandler* hub = UpdateHandler::instance(!isShuttingDown()))
        hub->triggerDeferedUpdates(nullptr);
}

// Gives the window the mouse capture for a tracking loop and answers the window that held it,
// kept so that one closed during the loop is neither touched once freed nor given it back.
IPtr<UWindow> takeCapture(UDesktop* desktop, UWindow* window)
{
    IPtr<UWindow> previous(desktop ? desktop->getCaptureWindow() : nullptr);
    if (desktop)
        desktop->setCaptureWindow(window);
    return previous;
}

// Ends a tracking loop's capture: the window that held it before gets it back while it is open.
void giveCaptureBack(UDesktop* desktop, const IPtr<UWindow>& previous)
{
    // Without an earlier window that is still open the capture window becomes null.
    if (desktop)
        desktop->setCaptureWindow(previous && previous->isOpen() ? previous.get() : nullptr);
}

} // namespace

UColumnView::UColumnView(const URect& frame, UColumnList* columns, UView* client)
    : UView(frame, ConstString()), client_(client), columns_(columns)
{
    // Each non-null object is both retained and watched. The destructor undoes the two steps in
    // the opposite order, so each addRef here needs its release there.
    if (client_) {
        client_->addRef();
        FObject::addDependent(client_, this);
    }
    if (columns_) {
        columns_->addRef();
        FObject::addDependent(columns_, this);
    }
    font_ = getScheme()->getFont(UScheme::kColumnFont);
}

UColumnView::UColumnView(const UColumnView& other)
    : UView(other), client_(other.client_), columns_(other.columns_), font_(other.font_), state_(other.state_),
      background_(other.background_)
{
    // The copied pointers need references and registrations of their own, since the copy's
    // destructor gives back one of each.
    if (client_) {
        client_->addRef();
        FObject::addDependent(client_, this);
    }
    if (columns_) {
        columns_->addRef();
        FObject::addDependent(columns_, this);
    }
}

UColumnView::~UColumnView()
{
    // The setup is written while the list is still held. A list without a setup name writes
    // nothing.
    if (columns_) {
        columns_->saveSetup();
        FObject::removeDependent(columns_, this);
        columns_->release();
    }
    if (client_) {
        FObject::removeDependent(client_, this);
        client_->release();
    }
}

void UColumnView::setColumnList(UColumnList* columns)
{
    // Setting the same list again must stop here: the release below could otherwise free the very
    // list that is being set.
    if (columns == columns_)
        return;
    if (columns_) {
        FObject::removeDependent(columns_, this);
        columns_->release();
    }
    columns_ = columns;
    // Both fields point at columns of the old list, which may be freed with it.
    resizeColumn_ = nullptr;
    hoverColumn_ = nullptr;
    if (columns_) {
        columns_->addRef();
        FObject::addDependent(columns_, this);
    }
    if (isAttached()) {
        invalidate();
        // A window that is collecting updates redraws later by itself, so only the invalidation is
        // needed then.
        UWindow* window = getWindow();
        if (window && !window->isCollectingUpdates())
            window->redraw();
    }
}

void UColumnView::setBackgroundColor(const UBrush& brush)
{
    // The flag makes drawSubViews fill the header with this brush.
    state_ |= kOwnBackground;
    background_.assign(brush);
}

void UColumnView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == columns_) {
        // The area is always marked, but painted at once only when the header is shown and the
        // window is not collecting. applyWidthChange uses this to have header and content painted
        // in one redraw.
        invalidate();
        UWindow* window = getWindow();
        if (window && !window->isCollectingUpdates() && isShown())
            window->redraw();
        return;
    }
    if (changedObject && changedObject == client_ && message == kMsgSizeChanged && columns_) {
        // The header takes its client's width, with 30 added when fewer than two columns are
        // visible: a client 400 wide then gives a header of 430.
        int32_t width = client_->getFrameRect().getWidth();
        if (columns_->countVisible() < 2)
            width += kSingleColumnExtra;
        // A change of the client's height alone stops here and leaves the frame as it is.
        if (width != frameRect_.getWidth()) {
            URect frame = frameRect_;
            frame.right = frame.left + width;
            setFrame(frame, true);
        }
        return;
    }
    UView::onChanged(changedObject, message);
}

UColumn* UColumnView::columnAt(const UPoint& point) const
{
    if (!columns_ || point.y < 0 || point.y >= getHeight())
        return nullptr;
    // A point beyond the last visible column gives -1, answered as null.
    const int32_t index = columns_->visibleIndexAtX(point.x);
    return index >= 0 ? columns_->getVisibleColumn(index) : nullptr;
}

bool UColumnView::drawSubViews(const URect& rect)
{
    if (!columns_)
        return true;
    UScheme* scheme = getScheme();
    UScrollView* scrollView = headerScrollView(this);
    {
        UDrawPort port(this);
        // A copy, because the contrast step below may change the colour for this paint only; font_
        // keeps the scheme's colour.
        UFont font(font_);
        if (!scrollView || !(scrollView->getStyle() & kSchemeHeaderStyle)) {
            const UBrush& back = getBackgroundBrush();
            port.setBrush(back);
            port.fillRect(rect);
            int32_t hue = 0;
            int32_t saturation = 0;
            int32_t textLightness = 0;
            int32_t backLightness = 0;
            font.color.getHSL(hue, saturation, textLightness);
            int32_t backHue = 0;
            int32_t backSaturation = 0;
            back.getColor().getHSL(backHue, backSaturation, backLightness);
            // Text too close in lightness to its background takes the opposite lightness with its
            // own hue and saturation. Text at 60 on a background at 40 differs by 20, less than
            // 80, and is drawn at 255 - 40 = 215.
            if (std::abs(textLightness - backLightness) < kLightnessContrast) {
                UColor contrast;
                contrast.setHSL(hue, saturation, 255 - backLightness);
                font.setColor(contrast);
            }
        }
        // Fills the whole header, whether or not the branch above has already painted a
        // background.
        if (state_ & kOwnBackground) {
            port.setBrush(background_);
            URect bounds;
            getBounds(bounds);
            port.fillRect(bounds);
        }
        port.setFont(font);
        URect bounds;
        getBounds(bounds);
        const int32_t visible = columns_->countVisible();
        // With no visible column the header is drawn as one empty cell.
        if (visible == 0) {
            scheme->drawCellFrame(port, bounds, false);
            return UView::drawSubViews(rect);
        }
        // Kept because drawColumnTitle narrows the clip; it is set again before each cell and
        // before the rest of the header.
        URect clip;
        port.getClipRect(clip);
        const int32_t gap = scheme->getMetric(UScheme::kColumnHeaderSpacing);
        int32_t x = 0;
        int32_t end = 0;
        for (int32_t i = 0; i < visible; ++i) {
            UColumn* column = columns_->getVisibleColumn(i);
            // Cells are placed by the sum of the full column widths, the same sums mouseMoved
            // uses. The spacing below trims only the painted cell, so hit testing need not know
            // about it.
            URect cell(x, 0, x + column->getWidth(), getHeight());
            if (visible == 1) {
                // A single visible column is painted across the whole header, whatever its own
                // width.
                cell.right = getWidth();
            } else {
                // A positive spacing is taken from the left of every cell but the first, a
                // negative one from the right of every cell but the last. For widths 100 and 80, a
                // spacing of 2 paints 0 to 100 and 102 to 180, and one of -2 paints 0 to 98 and
                // 100 to 180.
                if (gap > 0 && i > 0)
                    cell.left += gap;
                if (gap < 0 && i < visible - 1)
                    cell.right += gap;
            }
            // This cell and all later ones lie right of the area to be painted.
            if (cell.left > rect.right)
                break;
            port.setClipRect(clip);
            drawColumnTitle(port, cell, column);
            x += column->getWidth();
            end = cell.right;
        }
        port.setClipRect(clip);
        // The part behind the last cell gets an empty frame, so the header looks continuous up to
        // its right edge.
        if (end < getWidth())
            scheme->drawCellFrame(port, URect(end, 0, getWidth(), getHeight()), false);
    }
    return UView::drawSubViews(rect);
}

void UColumnView::drawColumnTitle(UDrawPort& port, const URect& rect, UColumn* column)
{
    if (!column)
        return;
    UScheme* scheme = getScheme();
    URect clip;
    port.getClipRect(clip);
    scheme->drawCellFrame(port, rect, false);
    URect title = rect;
    // The marker takes a square as wide as the header is high and pushes the title right by that
    // much. In a header 24 high it starts (24 - 18) / 2 = 3 from the left and top, and the title
    // area starts at 24.
    if (columns_->hasFlag(UColumnList::kSortable) && column->getNumber() == columns_->getSortingColumn()) {
        const int32_t side = rect.getHeight();
        scheme->drawTriangleMarker(port, UPoint(rect.left + (side - 18) / 2, rect.top + (side - 18) / 2),
                                   columns_->isDescending());
        title.left += side;
    }
    // The text ends 5 before the cell's right edge and stays within the clip it was given, so a
    // long title does not run into the next cell. The old clip is put back at the end.
    URect textClip = rect;
    textClip.right -= kTitleClipInset;
    clipRectTo(textClip, clip);
    port.setClipRect(textClip);
    UBitmap* bitmap = nullptr;
    // The bitmap is looked up by the column's name without spaces, so "Play Count" gives
    // "bmColumnPlayCount". Using the name and not the title keeps the lookup independent of
    // translation. When nothing is found, the title is drawn as text.
    if (column->hasFlag(UColumn::kBitmapTitle)) {
        String name("bmColumn");
        String plain(column->getName());
        plain.removeChars16(u" ");
        name.append(plain);
        if (UIWizard* wizard = UIWizard::peekGlobal())
            bitmap = wizard->findBitmap(name.text8());
    }
    if (bitmap) {
        const int32_t top = title.top + (title.getHeight() - bitmap->getHeight()) / 2;
        port.drawBitmapAt(bitmap, UPoint(title.left + kTitleInset, top), 0);
    } else {
        port.drawString(column->getTitle().text16(), title, UDrawDevice::kAlignLeft, kTitleInset);
    }
    port.setClipRect(clip);
}

bool UColumnView::mouseMoved(const UPoint& point)
{
    // During a press the fields must keep the column the press began on.
    if ((state_ & kPressing) || !columns_)
        return true;
    UColumn* tooltipColumn = nullptr;
    UColumn* resize = nullptr;
    UColumn* hover = nullptr;
    const int32_t visible = columns_->countVisible();
    // A list with one column gets only a tooltip here, neither a resize nor a hover column;
    // trackClick picks such a column by itself.
    if (columns_->getColumnCount() < 2) {
        UColumn* last = columns_->getColumnCount() > 0 ? columns_->getColumn(columns_->getColumnCount() - 1) : nullptr;
        if (last && last->isVisible())
            tooltipColumn = last;
    } else {
        int32_t left = 0;
        for (int32_t i = 0; i < visible; ++i) {
            UColumn* column = columns_->getVisibleColumn(i);
            const int32_t right = left + column->getWidth();
            if (left <= point.x && point.x <= right)
                tooltipColumn = column;
            // Tested before the hover case, so the strip around a right edge resizes the column
            // left of it, even where the strip reaches into the next column. A fixed-width column
            // is passed over.
            if (columns_->hasFlag(UColumnList::kResizable) && std::abs(point.x - right) <= kResizeZone &&
                !column->isFixedWidth()) {
                resize = column;
                break;
            }
            const bool movable = columns_->hasFlag(UColumnList::kMovable) && column->isMovable();
            const bool sortable = columns_->hasFlag(UColumnList::kSortable) && column->isSortable();
            // Both edges are excluded, and a column that can be neither moved nor sorted gives no
            // hover, so a press on it does nothing.
            if (left < point.x && point.x < right && (movable || sortable)) {
                hover = column;
                break;
            }
            // The point lies before the reach of this column's edge, so later columns are not
            // asked.
            if (point.x < right + kResizeZone)
                break;
            left = right;
        }
        // The cursor is changed on entering or leaving a zone, judged by the fields from the
        // previous move. They may therefore be overwritten only after these tests.
        const bool wasZone = resizeColumn_ || hoverColumn_;
        if (resize && !resizeColumn_)
            setCursor("split-horizontal");
        else if (hover && !hoverColumn_ && hover->isMovable() && columns_->hasFlag(UColumnList::kMovable))
            setCursor("movehand");
        else if (!resize && !hover && wasZone)
            resetCursor();
        resizeColumn_ = resize;
        hoverColumn_ = hover;
    }
    // A column without a tooltip shows its title, which helps when the cell is too narrow to show
    // it in full.
    if (tooltipColumn)
        setTooltip(tooltipColumn->getTooltip().isEmpty() ? tooltipColumn->getTitle() : tooltipColumn->getTooltip());
    return true;
}

bool UColumnView::mouseEntered(const UPoint& point)
{
    // Entering counts as a move, so cursor and tooltip fit the place where the pointer came in.
    mouseMoved(point);
    return true;
}

bool UColumnView::mouseExited(const UPoint& point)
{
    // A drag may leave the header and still needs its column and cursor.
    if (state_ & kPressing)
        return true;
    if (resizeColumn_ || hoverColumn_)
        resetCursor();
    resizeColumn_ = nullptr;
    hoverColumn_ = nullptr;
    return true;
}

bool UColumnView::mouseDown(const UPoint& point)
{
    if (!columns_)
        return false;
    // The hover state of this press, in case no move reached the header before it.
    mouseMoved(point);
    // Set after the call above, because mouseMoved returns at once while this bit is set.
    state_ |= kPressing;
    // An edge takes precedence over a click on the cell. A double click there fits the column to
    // its content and does not start a drag.
    if (UColumn* column = resizeColumn_) {
        UController* controller = UController::instance();
        if (controller && controller->isDoubleClick())
            fitColumn(column);
        else
            trackResize(column, point);
    } else if (columns_->hasFlag(UColumnList::kMovable | UColumnList::kSortable)) {
        // Reached when the list is movable or sortable, since hasFlag is true for either bit;
        // trackClick then decides which one applies.
        trackClick(point);
    }
    state_ &= ~uint32_t(kPressing);
    return true;
}

void UColumnView::scrollHorizontally(int32_t x)
{
    // The header follows the horizontal scrolling of its view's content, so its x is the content's.
    if (UScrollView* scrollView = headerScrollView(this))
        scrollView->scrollRectIntoView(URect(x, 0, x, 0), 0);
}

void UColumnView::applyWidthChange()
{
    UWindow* window = getWindow();
    // Collecting holds back the redraws that the list's dependents ask for while the change is
    // delivered, so that everything is painted once below. The earlier state is restored, and if
    // someone was already collecting, the redraw is left to them.
    const bool wasCollecting = window ? window->collectUpdates(true) : false;
    // The callers set the width on the column directly, which sends no message, so the list has to
    // send it here.
    columns_->changed(kMsgChanged);
    deliverNow();
    if (window) {
        window->collectUpdates(wasCollecting);
        if (!wasCollecting)
            window->redraw();
    }
}

void UColumnView::fitColumn(UColumn* column)
{
    IColumnWidth* provider = columns_->getWidthProvider();
    if (!provider)
        return;
    const int32_t margin = UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kMargin);
    // The scheme's margin is added on both sides: a preferred width of 120 with a margin of 4
    // gives 128, unless the column's minimum is larger. An unchanged width sends nothing.
    const int32_t width = std::max(column->getMinWidth(), provider->getPreferredWidth(column->getNumber()) + 2 * margin);
    if (width == column->getWidth())
        return;
    column->setWidth(width);
    applyWidthChange();
}

void UColumnView::trackResize(UColumn* column, const UPoint& press)
{
    UDesktop* desktop = UDesktop::instance();
    const IPtr<UWindow> previousCapture = takeCapture(desktop, getWindow());
    UController* controller = UController::instance();
    // Every step computes from this width and the whole distance since the press, not from the
    // previous step. From 100 with the press at 98, a mouse at 130 gives 132. A mouse at 10 gives
    // 12, raised to a minimum of 50, and moving back to 98 gives 100 again.
    const int32_t startWidth = column->getWidth();
    // yieldStep lets other events run, and one of them may take the column out of the list; this
    // reference keeps it valid until the loop ends.
    IPtr<UColumn> keep(column);
    while (getMouseButtons() != 0 && controller && controller->yieldStep()) {
        UPoint mouse;
        // Without a position the step is skipped, but the loop condition still checks the button
        // and yields.
        if (!getMousePosition(mouse))
            continue;
        if (mouse.x < 0 || mouse.x >= getWidth())
            scrollHorizontally(mouse.x);
        const int32_t width = std::max(column->getMinWidth(), startWidth + mouse.x - press.x);
        if (width != column->getWidth()) {
            column->setWidth(width);
            applyWidthChange();
        }
    }
    giveCaptureBack(desktop, previousCapture);
}

void UColumnView::trackClick(const UPoint& press)
{
    if (!columns_ || columns_->getColumnCount() == 0)
        return;
    UColumn* column = hoverColumn_;
    // mouseMoved sets no hover column for a list of one, so the only column is taken here and can
    // still be sorted by a click.
    if (!column && columns_->getColumnCount() == 1)
        column = columns_->getColumn(0);
    if (!column)
        return;
    UController* controller = UController::instance();
    // Tells a click from a drag for a column that can be both sorted and moved: a plain click
    // sorts, a drag moves.
    const bool dragged = controller && controller->isDragStarted();
    if (columns_->hasFlag(UColumnList::kSortable) && column->isSortable() && !dragged) {
        // A click on the sorting column turns the direction round; on another column it makes that
        // one the sorting column, ascending. With 3 sorting upwards, a click on 3 sorts it
        // downwards, and a click on 5 then sorts 5 upwards.
        if (column->getNumber() == columns_->getSortingColumn()) {
            columns_->setDescending(!columns_->isDescending());
            columns_->setFlag(UColumnList::kDirectionChanged, true);
        } else {
            columns_->setSortingColumn(column->getNumber());
            columns_->setDescending(false);
        }
        // The flags must be set before the message, as dependents read from them what changed; the
        // list clears them once they were told.
        columns_->setFlag(UColumnList::kSortChanged, true);
        columns_->changed(kMsgChanged);
        return;
    }
    if (column->isMovable() && columns_->hasFlag(UColumnList::kMovable))
        moveColumn(column, press);
}

void UColumnView::moveColumn(UColumn* column, const UPoint& press)
{
    UDesktop* desktop = UDesktop::instance();
    const IPtr<UWindow> previousCapture = takeCapture(desktop, getWindow());
    UController* controller = UController::instance();
    IPtr<UColumn> keep(column);
    // Starts at the press, so if no position can be read the distance is 0 and nothing moves.
    UPoint last = press;
    bool cancelled = false;
    // The body runs before the button is checked, so the position is read at least once even when
    // the button is already up.
    do {
        if (controller && controller->isEscapePressed()) {
            cancelled = true;
            break;
        }
        UPoint mouse;
        if (getMousePosition(mouse)) {
            if (mouse.x < 0 || mouse.x >= getWidth())
                scrollHorizontally(mouse.x);
            last = mouse;
        }
    } while (getMouseButtons() != 0 && controller && controller->yieldStep());
    giveCaptureBack(desktop, previousCapture);
    // Looked up after the loop, since the list may have changed meanwhile; -1 means the column is
    // no longer in it.
    const int32_t from = columns_->positionOf(column);
    int32_t left = 0;
    int32_t right = 0;
    const int32_t distance = last.x - press.x;
    if (cancelled || distance == 0 || from < 0 || !columns_->getColumnSpan(from, left, right))
        return;
    // The new place: the number of columns whose visible widths end at or before the moved left edge.
    const int32_t movedLeft = left + distance;
    int32_t to = 0;
    int32_t end = 0;
    for (int32_t i = 0; i < columns_->getColumnCount(); ++i) {
        UColumn* other = columns_->getColumn(i);
        // A hidden column adds no width, yet i still counts it, because the list's moveColumn
        // takes positions among all columns.
        if (!other->isVisible())
            continue;
        end += other->getWidth();
        if (end <= movedLeft)
            to = i + 1;
    }
    if (distance > 0)
        --to;
    to = std::clamp(to, 0, columns_->getColumnCount() - 1);
    // The list sends its own change message for a real move and refuses one that an immovable
    // column blocks, so the result needs no handling here.
    columns_->moveColumn(from, to);
}

int32_t UColumnView::buildContextMenu(UMenu& menu)
{
    int32_t added = 0;
    for (int32_t i = 0; i < columns_->getColumnCount(); ++i) {
        UColumn* column = columns_->getColumn(i);
        if (!column->isHideable())
            continue;
        // The tag carries the column's number, which notify gets back by subtracting the same
        // base. The item points to this view as its target.
        if (UMenuItem* item = menu.appendItem(column->getTitle().text16(), column->getNumber() + kColumnTagBase, this))
            item->setChecked(column->isVisible());
        ++added;
    }
    // The entries for all columns, and the chooser, are offered only when at least two columns can
    // be hidden.
    if (added >= 2) {
        menu.appendSeparator();
        menu.appendItem(UTranslator::translateText(u"Show All"), kShowAllTag, this);
        menu.appendItem(UTranslator::translateText(u"Hide All"), kHideAllTag, this);
        menu.appendSeparator();
        menu.appendItem(UTranslator::translateText(u"More..."), kMoreTag, this);
    }
    return added;
}

int64_t UColumnView::notify(FMessage* message)
{
    // A list without kHideMenu gets neither the menu entries nor any handling of a selection.
    if (!columns_ || !columns_->hasHideMenu())
        return 0;
    if (message->isId("ContextMenu")) {
        CmObject* menu = message->getObject("Menu");
        if (!menu || !menu->isTypeOf("UMenu", true))
            return 0;
        return buildContextMenu(*static_cast<UMenu*>(menu)) > 0 ? 1 : 2;
    }
    if (message->isId("MenuSelect")) {
        const int64_t tag = message->getInt("Tag");
        const int64_t number = tag - kColumnTagBase;
        // Only numbers from 0 to the column count less one are taken as columns; any other tag
        // goes on to the fixed entries below.
        if (number >= 0 && number < columns_->getColumnCount()) {
            CmObject* itemObject = message->getObject("MenuItem");
            // The check mark shows the state from when the menu was built, and choosing the entry
            // reverses it: a checked column is hidden. Without a menu item the column counts as
            // unchecked and is shown.
            const bool checked = itemObject && itemObject->isTypeOf("UMenuItem", true) &&
                                 static_cast<UMenuItem*>(itemObject)->isChecked();
            columns_->setColumnVisible(int32_t(number), !checked);
            return 1;
        }
        if (tag == kShowAllTag || tag == kHideAllTag) {
            // The bits stand for column numbers. Hide All passes the empty set, and columns that
            // are not hideable stay visible all the same, because setVisibleColumns keeps them.
            BitSet numbers(uint32_t(columns_->getColumnCount()));
            if (tag == kShowAllTag)
                numbers.setAll();
            columns_->setVisibleColumns(numbers);
            return 1;
        }
        if (tag == kMoreTag) {
            // Live mode makes the header follow each edit while the dialog is open. The pointer
            // keeps the controller alive until the modal run has returned.
            IPtr<UColumnsController> chooser = IPtr<UColumnsController>::adopt(new UColumnsController(columns_, true));
            runColumnChooser(chooser);
            return 1;
        }
    }
    return 0;
}

} // namespace vorn
