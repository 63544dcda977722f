// UToolBox and UToolBar: the tool grid, its cells, the hover hint and the tool bar view.
#include "gui/controls/utoolbox.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace vorn {

// Shows the range of an integer value as a grid of cells, lets a press on a cell choose the value
// and shows a delayed hint under a resting mouse. A matrix view lays out the cells and calls back
// through UToolBoxDef, which maps each cell to a number with toolAt and reads or edits the bound
// value. The hint runs on its own path: idle messages compare mouse positions over time, and draw
// paints the result above the children. Both constructors settle the cell size and the counts
// before buildGrid, which also registers for the idle messages.
MetaClass UToolBox::metaClass("UToolBox", nullptr, nullptr, &UControl::metaClass);
MetaClass UToolBar::metaClass("UToolBar", nullptr, nullptr, &UView::metaClass);

namespace {

constexpr uint64_t kGridStyle = 128;
constexpr int32_t kGridScrollArgument = 16;
constexpr uint16_t kAttachAllEdges = 0xF00;
constexpr int32_t kHintDrop = 24;

// An empty result means there is nothing to show, also when no value is bound.
String toolText(UValue* value, int32_t tool)
{
    String text;
    if (value)
        value->formatInt(tool, text);
    return text;
}

} // namespace

// ---- UToolBoxDef

bool UToolBoxDef::drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row)
{
    UValue* value = toolBox_->getValue();
    const int32_t tool = toolBox_->toolAt(column, row);
    // The last column can have spare cells: 7 values from 0 in 2 columns give 4 rows, and cell (1,
    // 3) maps to 7, past the maximum 6.
    if (!value || tool > value->getMax())
        return false;
    UFilmStrip* strip = toolBox_->filmStrip_;
    // With a strip the name stays empty, so that the faces below carry no text under the icon.
    const String name = strip ? String() : toolText(value, tool);
    UScheme* scheme = toolBox_->getScheme();
    if (tool == value->getInt()) {
        if (scheme)
            scheme->drawPressedButton(port, rect, name.text16(), false);
    } else if (column == toolBox_->hoveredColumn_ && row == toolBox_->hoveredRow_) {
        if (scheme)
            scheme->drawButton(port, rect, name.text16());
    } else if (!name.isEmpty() && scheme) {
        port.setFont(scheme->getFont(UScheme::kSmallDataFont));
        port.drawString(name.text16(), rect, 0, 0);
    }
    // Frames count from the value's minimum: with minimum 10, tool 12 takes frame 2. A tool beyond
    // the strip's frames gets no icon.
    const int32_t frame = tool - value->getMin();
    if (strip && frame >= 0 && frame < strip->getFrameCount()) {
        const URect icon = strip->frameRect(frame);
        // An icon smaller than the cell is centred on that axis; otherwise it starts at the cell's
        // edge.
        UPoint corner(rect.left, rect.top);
        if (icon.getWidth() < rect.getWidth())
            corner.x += (rect.getWidth() - icon.getWidth()) / 2;
        if (icon.getHeight() < rect.getHeight())
            corner.y += (rect.getHeight() - icon.getHeight()) / 2;
        strip->drawFrame(port, corner, frame, 4);
    }
    return true;
}

bool UToolBoxDef::editCell(const URect&, int32_t column, int32_t row, bool continued)
{
    UValue* value = toolBox_->getValue();
    // A negative row must be refused before toolAt, which would turn (1, -1) into the last tool of
    // column 0.
    if (continued || !value || row < 0)
        return false;
    const int32_t tool = toolBox_->toolAt(column, row);
    if (tool > value->getMax() || tool == value->getInt())
        return false;
    value->editInt(tool);
    return true;
}

bool UToolBoxDef::hoverCell(int32_t column, int32_t row)
{
    toolBox_->setHoveredCell(column, row);
    return true;
}

// ---- UToolBox

UToolBox::UToolBox(const URect& frame, const ConstString& title, UValue* value, int32_t columns, UFilmStrip* filmStrip)
    : UControl(frame, title, value, 0), filmStrip_(filmStrip), cell_(0, 0, kMinimumCell, kMinimumCell),
      columns_(std::max(columns, 1))
{
    // The reference taken here is released in the destructor. Frame 0 sets the cell size for the
    // whole grid: an icon of 16 by 32 gives cells of 26 by 32.
    if (filmStrip_) {
        filmStrip_->addRef();
        const URect icon = filmStrip_->frameRect(0);
        cell_ = URect(0, 0, std::max(icon.getWidth(), kMinimumCell), std::max(icon.getHeight(), kMinimumCell));
    }
    UValue* bound = getValue();
    // Counted in 64 bits, since a full int32 range has more values than int32 can hold; an
    // inverted range counts as 0.
    const int64_t count = bound ? std::max<int64_t>(int64_t(bound->getMax()) - bound->getMin() + 1, 0) : 0;
    // A value of a huge range cannot give a grid taller than coordinates reach.
    const int64_t rows = count / columns_ + (count % columns_ ? 1 : 0);
    rows_ = int32_t(std::min<int64_t>(rows, INT32_MAX / cell_.getHeight()));
    columns_ = std::min(columns_, INT32_MAX / cell_.getWidth());
    buildGrid();
}

UToolBox::UToolBox(const UToolBox& other)
    : UControl(other), filmStrip_(other.filmStrip_), cell_(other.cell_), hoverPoint_(other.hoverPoint_),
      hoverTime_(other.hoverTime_), showHint_(other.showHint_), hoveredColumn_(other.hoveredColumn_),
      hoveredRow_(other.hoveredRow_), columns_(other.columns_), rows_(other.rows_)
{
    if (filmStrip_)
        filmStrip_->addRef();
    // The copy needs its own grid, because a grid's definition points back to the one tool box it
    // was made for.
    buildGrid();
}

UToolBox::~UToolBox()
{
    // Leaving the idle clients comes first, so that no idle message can reach a tool box that is
    // being destroyed.
    if (UController* controller = UController::instance())
        controller->removeIdleClient(this);
    if (filmStrip_)
        filmStrip_->release();
}

void UToolBox::buildGrid()
{
    auto* columns = new (std::nothrow) UColumnList;
    if (columns)
        for (int32_t i = 0; i < columns_; ++i)
            columns->addColumn(cell_.getWidth(), ConstString());
    auto* definition = new (std::nothrow) UToolBoxDef(this);
    grid_ = new (std::nothrow) UMatrixView(URect(0, 0, columns_ * cell_.getWidth(), rows_ * cell_.getHeight()),
                                           kGridStyle, definition, columns, kGridScrollArgument, 0);
    if (grid_) {
        grid_->setRowCount(rows_);
        grid_->setRowHeight(cell_.getHeight());
        if (!addView(grid_))
            grid_ = nullptr;
    }
    // The box is fitted to the grid before the grid is attached to its edges, so that the
    // attachment only concerns later size changes.
    sizeToSubViews(0, 0);
    if (grid_)
        grid_->setAttachment(kAttachAllEdges);
    if (UController* controller = UController::instance())
        controller->addIdleClient(this);
}

int32_t UToolBox::toolAt(int32_t column, int32_t row) const
{
    UValue* value = getValue();
    const int32_t rows = grid_ ? grid_->getRowCount() : rows_;
    // With minimum 0 and 4 rows, column 1, row 2 is tool 6. The wide sum and the clamp keep
    // extreme values from wrapping round to a valid tool.
    const int64_t tool = int64_t(value ? value->getMin() : 0) + int64_t(column) * rows + row;
    return int32_t(std::clamp<int64_t>(tool, INT32_MIN, INT32_MAX));
}

void UToolBox::invalidateCell(int32_t column, int32_t row)
{
    URect rect;
    if (grid_ && column >= 0 && row >= 0 && grid_->getCellRect(column, row, rect))
        grid_->invalidRect(rect);
}

void UToolBox::setHoveredCell(int32_t column, int32_t row)
{
    if (column == hoveredColumn_ && row == hoveredRow_)
        return;
    // The old cell has to be invalidated while the fields still name it; (-1, -1) is ignored by
    // invalidateCell.
    invalidateCell(hoveredColumn_, hoveredRow_);
    hoveredColumn_ = column;
    hoveredRow_ = row;
    invalidateCell(column, row);
}

int64_t UToolBox::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    const bool wasShown = showHint_;
    UPoint position;
    if (getMousePosition(position) && getSizeRect().pointInside(position)) {
        UController* controller = UController::instance();
        const uint32_t now = controller ? controller->getTicks() : 0;
        // Any movement restarts the delay and hides the hint, so it returns only after a new rest.
        if (position.x != hoverPoint_.x || position.y != hoverPoint_.y) {
            hoverPoint_ = position;
            hoverTime_ = now;
            showHint_ = false;
        } else if (now - hoverTime_ > kHintDelay) {
            // The unsigned difference stays right when the tick counter wraps round.
            showHint_ = true;
        }
    } else {
        showHint_ = false;
    }
    if (showHint_ != wasShown)
        updateRect(getSizeRect());
    return 1;
}

bool UToolBox::getHintRect(URect& box, String& text)
{
    UValue* value = getValue();
    int32_t column = -1;
    int32_t row = -1;
    URect cell;
    if (!value || !grid_ || !grid_->cellAtWindowPoint(hoverPoint_, column, row, cell))
        return false;
    const int32_t tool = toolAt(column, row);
    if (tool > value->getMax())
        return false;
    text = toolText(value, tool);
    if (text.isEmpty())
        return false;
    // This port only measures, so it must use the same font as drawHint, or the text would not
    // match its box.
    UDrawPort port(this);
    if (UScheme* scheme = getScheme())
        port.setFont(scheme->getFont(UScheme::kSmallLabelFont));
    // The text is shortened to the width without the padding, which the box gets back after
    // measuring.
    URect room = getSizeRect();
    room.insetEdges(4, 2, 4, 2);
    port.fitString(text, room, UDrawPort::kFitKeepEnd);
    port.measureString(text.text16(), box);
    box.insetEdges(-4, -2, -4, -2);
    const int32_t width = box.getWidth();
    const int32_t height = box.getHeight();
    box.moveTo(Point(box.left + hoverPoint_.x, box.top + hoverPoint_.y + kHintDrop));
    const URect& bounds = getSizeRect();
    if (box.left < 0)
        box.moveTo(Point(0, box.top));
    if (box.right > bounds.right)
        box.moveTo(Point(bounds.right - width, box.top));
    // Near the bottom the box moves up: with bounds ending at 200 and a height of 16 its top
    // becomes 160.
    if (box.bottom > bounds.bottom)
        box.moveTo(Point(box.left, bounds.bottom - kHintDrop - height));
    return true;
}

void UToolBox::drawHint()
{
    URect box;
    String text;
    if (!getHintRect(box, text))
        return;
    UDrawPort port(this);
    if (UScheme* scheme = getScheme()) {
        UFont font(scheme->getFont(UScheme::kSmallLabelFont));
        font.setColor(scheme->getColor(UScheme::kTooltipFore));
        port.setFont(font);
        port.setBrush(UBrush(scheme->getColor(UScheme::kTooltipBack)));
    }
    port.fillRect(box);
    port.setPenColor(0);
    port.frameRect(box);
    port.drawString(text.text16(), box, 0, 0);
}

bool UToolBox::draw(const URect& updateRect)
{
    const bool drawn = UControl::draw(updateRect);
    // The hint is drawn after the children, which would otherwise cover it.
    if (showHint_)
        drawHint();
    return drawn;
}

} // namespace vorn
