// GActionBranchView: laying out the history tree as rows of blobs, and choosing a branch.
#include "graphed/gactionbranchview.h"

#include "graphed/gactioneditor.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gactionnode.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"

#include <algorithm>
#include <deque>

namespace vorn {

namespace {

// The scheme's colour of that name, else the fallback.
UColor schemeColor(const UView& view, const char* name, const UColor& fallback)
{
    // The colour starts as the fallback, which stands when there is no scheme or getColor leaves
    // it unwritten.
    UColor colour(fallback);
    if (UScheme* scheme = view.getScheme())
        scheme->getColor(name, colour);
    return colour;
}

// The skin's pictures are asked for at every drawing: a skin loaded later, or unloaded, is
// followed, and no pointer outlives its skin.
UBitmap* skinBitmap(const char* name)
{
    UIWizard* wizard = UIWizard::getGlobal();
    return wizard ? wizard->findBitmap(name) : nullptr;
}

} // namespace

GActionBranchView::GActionBranchView(GActionProcessorController* controller)
    : UView(URect(0, 0, kCellWidth, kCellHeight), ConstString()), controller_(controller)
{
    // The view holds a reference for its whole life and registers as a dependent, which is how the
    // controller's messages reach onChanged.
    if (controller_) {
        controller_->addRef();
        FObject::addDependent(static_cast<FObject*>(controller_), this);
    }
}

GActionBranchView::~GActionBranchView()
{
    if (controller_) {
        // Unregisters before the release, since that release may destroy the controller.
        FObject::removeDependent(static_cast<FObject*>(controller_), this);
        controller_->release();
    }
}

URect GActionBranchView::cellRect(int32_t row, int32_t column)
{
    return URect(kCellWidth * column, kRowSpacing * row, kCellWidth * column + kCellWidth, kRowSpacing * row + kCellHeight);
}

int32_t GActionBranchView::getRowPosition(int32_t row) const
{
    return row >= 0 && row < countRows() ? rowPositions_[size_t(row)] : kNoPosition;
}

// Gives -1 for a branch that has no row, for example one hidden by the filter; callers must test
// for it before using the row.
int32_t GActionBranchView::rowOfPosition(int32_t position) const
{
    auto it = std::find(rowPositions_.begin(), rowPositions_.end(), position);
    return it == rowPositions_.end() ? -1 : int32_t(it - rowPositions_.begin());
}

// Takes the tree apart with a list instead of recursion: a history of thousands of actions is a
// chain as deep, and nested destructors could exhaust the stack. Each blob's children are moved
// out before it dies, so its own destructor finds nothing to do.
GActionBranchView::Blob::~Blob()
{
    std::vector<std::unique_ptr<Blob>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<Blob> blob = std::move(pending.back());
        pending.pop_back();
        for (auto& child : blob->children)
            pending.push_back(std::move(child));
        // Moving the pointers out leaves null entries in the vector. Without the clear, the blob's
        // destructor would queue those nulls and dereference them.
        blob->children.clear();
    }
}

void GActionBranchView::walk(GActionNode* root)
{
    // Depth first with a stack of its own, so that a long history cannot exhaust the thread's.
    struct Frame
    {
        GActionNode* node;
        Blob* attachTo;
        int32_t column;
        bool skipped;
        int32_t next;
    };
    CmObjectFilter* filter = controller_->getActiveFilter();
    int32_t rows = 0;
    int32_t branches = 0;
    // The root node is not matched against the filter; its blob already exists, and only its
    // descendants are walked.
    std::vector<Frame> stack{{root, root_.get(), 0, false, 0}};
    while (!stack.empty()) {
        // This reference points into the stack, and a push_back may move the stack's storage.
        // Everything needed from it is therefore read before the push that ends the pass.
        Frame& top = stack.back();
        if (top.next >= top.node->countChildren()) {
            stack.pop_back();
            continue;
        }
        GActionNode* child = top.node->getChild(top.next);
        // Each child after the first starts a new branch, counted even when the filter hides it,
        // so the numbers stay the processor's positions and not row numbers.
        if (top.next > 0)
            ++branches;
        ++top.next;
        Blob& attachTo = *top.attachTo;
        const int32_t column = top.column;
        GAction* action = child->getAction();
        if (action && filter && !action->matchFilter(filter, 0, nullptr)) {
            // A hidden action gets no blob. Its children attach to the same blob at the same
            // column, and the flag marks that something was left out before them.
            stack.push_back({child, &attachTo, column, true, 0});
            continue;
        }
        // The first visible child continues its parent's row. This works because the walk is depth
        // first: no blob has been added since the parent, so rows is still the parent's row.
        if (attachTo.children.empty()) {
            // Row 0 takes its position from the first visible action. If the root's first child is
            // hidden and childless and the second is visible, branches is already 1, so row 0
            // stands for position 1.
            if (rowPositions_.empty())
                rowPositions_.push_back(branches);
        } else {
            ++rows;
            // A further child opens a row of its own. Two visible children of the root give rows 0
            // and 1 with positions 0 and 1.
            rowPositions_.push_back(branches);
        }
        largestColumn_ = std::max(largestColumn_, column);
        auto blob = std::make_unique<Blob>();
        blob->action = action;
        blob->row = rows;
        blob->column = column;
        blob->skipped = top.skipped;
        Blob& added = *blob;
        attachTo.children.push_back(std::move(blob));
        stack.push_back({child, &added, column + 1, false, 0});
    }
}

// Rebuilds everything from the processor's tree: blobs, the row-to-position table and the largest
// column, then the frame. Without a processor it leaves an empty root and no rows, which selectAt
// and findBlob handle.
void GActionBranchView::buildLayout()
{
    root_ = std::make_unique<Blob>();
    rowPositions_.clear();
    largestColumn_ = 0;
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    if (!processor)
        return;
    root_->action = processor->getRoot()->getAction();
    walk(processor->getRoot());
    // The layout's extent, at least the parent's size; the parent (a scroll view's client)
    // lays the frame out.
    URect extent = cellRect(std::max(countRows() - 1, 0), largestColumn_);
    int32_t width = std::max(extent.right, int32_t(kCellWidth));
    int32_t height = std::max(extent.bottom, int32_t(kCellHeight));
    UView* parent = getParent();
    if (parent) {
        width = std::max(width, parent->getWidth());
        height = std::max(height, parent->getHeight());
    }
    const URect frame(0, 0, width, height);
    if (parent)
        parent->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
    // Comes last because it needs the finished blobs and a frame already large enough to hold the
    // rectangle it scrolls to.
    scrollToCurrent();
}

const GActionBranchView::Blob* GActionBranchView::findBlob(const GAction* action) const
{
    // A null action is refused at once, since it would otherwise match a blob that has no action.
    if (!root_ || !action)
        return nullptr;
    std::deque<const Blob*> queue{root_.get()};
    while (!queue.empty()) {
        const Blob* blob = queue.front();
        queue.pop_front();
        if (blob->action == action)
            return blob;
        for (const auto& child : blob->children)
            queue.push_back(child.get());
    }
    return nullptr;
}

void GActionBranchView::scrollToCurrent()
{
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    // When the filter hides the last executed action there is no blob for it, and the scroll
    // position stays as it is.
    if (const Blob* blob = processor ? findBlob(processor->getUndoAction()) : nullptr)
        makeRectVisible(cellRect(blob->row, blob->column), 0);
}

bool GActionBranchView::drawContent(const URect& rect)
{
    UBitmap* executed = skinBitmap("bmExecutedActionBlob");
    UBitmap* undone = skinBitmap("bmUndoneActionBlob");
    UBitmap* executedSkipped = skinBitmap("bmExecutedSkippedActionBlob");
    UBitmap* undoneSkipped = skinBitmap("bmUndoneSkippedActionBlob");
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    // All four pictures are required up front because their sizes are read below without further
    // tests; until the skin supplies them the view draws nothing.
    if (!executed || !undone || !executedSkipped || !undoneSkipped || !processor || !root_)
        return true;
    UDrawPort port(this);
    const UColor active = schemeColor(*this, "activeBranchBackgroundColor", UColor(uint32_t(0xC8D8F0)));
    const UColor selectedBack = schemeColor(*this, "selectedBranchBackgroundColor", UColor(uint32_t(0xE8E0B0)));
    const UColor undoneText = schemeColor(*this, "undoneActionsTextColor", UColor(uint32_t(0x606060)));
    const UColor executedText = schemeColor(*this, "executedActionsTextColor", UColor(uint32_t(0xFFFFFF)));
    const UColor lineColour = schemeColor(*this, "connectionLineColor", UColor(uint32_t(0x404040)));

    // The selected branch's row, and the current one's when another is selected.
    const int32_t current = processor->getCurrentPosition();
    // A negative selected position means that none was chosen, and the selection then follows the
    // current branch.
    const int32_t selected = controller_->getSelectedPosition() < 0 ? current : controller_->getSelectedPosition();
    auto fillRow = [&](int32_t position, const UColor& colour) {
        const int32_t row = rowOfPosition(position);
        if (row < 0)
            return;
        // The band spans the width of the rectangle being drawn, not just the row's blobs, and
        // reaches 3 units above and below the cells.
        const URect cells = cellRect(row, 0);
        port.setBrush(UBrush(colour));
        port.fillRect(URect(rect.left - 1, cells.top - 3, rect.right + 1, cells.bottom + 3));
    };
    fillRow(selected, selected == current ? active : selectedBack);
    if (selected != current)
        fillRow(current, active);

    UPen wide(lineColour);
    wide.width = 2;
    UPen thin(lineColour);
    UFont font(getScheme() ? getScheme()->getFont(0) : UFont());
    std::deque<const Blob*> queue{root_.get()};
    while (!queue.empty()) {
        const Blob* blob = queue.front();
        queue.pop_front();
        for (const auto& child : blob->children)
            queue.push_back(child.get());
        // A blob without an action draws nothing; its children were queued beforehand, so they
        // still appear.
        if (!blob->action)
            continue;
        const URect cell = cellRect(blob->row, blob->column);
        if (!Rect::intersects(cell, rect))
            continue;
        const int32_t middle = cell.top + 10;
        // The picture fills the right 22 units of the cell; what remains on the left carries the
        // connecting line.
        const URect picture(cell.right - 22, cell.top + 1, cell.right, cell.bottom - 1);
        port.setPen(wide);
        if (!blob->skipped) {
            port.moveTo(UPoint(cell.left, middle));
            port.lineTo(UPoint(picture.left - 1, middle));
        } else {
            // Something was filtered out before this action: a small mark 7 units wide interrupts
            // the line, which goes on behind it with the thin pen.
            const URect square(cell.left + 2, cell.top + 7, cell.left + 9, cell.bottom - 6);
            port.moveTo(UPoint(cell.left, middle));
            port.lineTo(UPoint(square.left - 1, middle));
            port.setPen(thin);
            port.moveTo(UPoint(square.right, middle));
            port.lineTo(UPoint(picture.left - 1, middle));
            // The mark shows the state of the action directly before this one, which is the hidden
            // one, and counts as undone when there is none.
            GAction* previous = blob->action->getPreviousAction();
            UBitmap* mark = previous && previous->getState() == kActionDone ? executedSkipped : undoneSkipped;
            port.drawBitmap(mark, URect(0, 0, mark->getWidth(), mark->getHeight()), square, 0);
            port.setPen(wide);
        }
        const bool done = blob->action->getState() == kActionDone;
        UBitmap* image = done ? executed : undone;
        port.drawBitmap(image, URect(0, 0, image->getWidth(), image->getHeight()), picture, 0);
        String number;
        // The number is the place among the visible actions of the path, from 1. With the second
        // of three actions hidden, the third has column 1 and shows 2.
        number.printf8("%d", blob->column + 1);
        font.setColor(done ? executedText : undoneText);
        port.setFont(font);
        port.drawString(number.text16(), picture, 0, 0);
        // The second and later children leave from the blob's middle, down and to the right.
        int32_t from = cell.bottom;
        // Starts at 1 because the first child lies on the same row and draws its own line from the
        // cell's left edge.
        for (size_t i = 1; i < blob->children.size(); ++i) {
            const Blob& child = *blob->children[i];
            const URect target = cellRect(child.row, child.column);
            // Half of the picture's 22 units, so the line leaves from its centre.
            const int32_t x = cell.right - 11;
            const int32_t y = target.top + 10;
            port.setPen(wide);
            port.moveTo(UPoint(x, from));
            port.lineTo(UPoint(x, y));
            port.lineTo(UPoint(target.left, y));
            // The next line goes on from here instead of starting at the blob again. For children
            // on rows 1 and 3 below row 0, the second stroke runs only from row 1 to row 3.
            from = y;
        }
    }
    return true;
}

bool GActionBranchView::selectAt(const UPoint& point, bool doubleClick)
{
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    if (!processor || countRows() == 0)
        return false;
    // Only the height of the click counts, and a click below the last row selects that row: with
    // three rows, a quotient of 5 becomes 2.
    const int32_t row = std::clamp(point.y / kRowSpacing, 0, countRows() - 1);
    const int32_t position = getRowPosition(row);
    if (position == kNoPosition)
        return false;
    controller_->setSelectedPosition(position);
    // A double click also moves the history to that branch, unless it is the current one already.
    if (doubleClick && position != processor->getCurrentPosition())
        processor->goToPosition(position);
    return true;
}

bool GActionBranchView::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    // The click counts as handled even when selectAt finds no row to select.
    selectAt(point, controller && controller->isDoubleClick());
    return true;
}

bool GActionBranchView::keyDown(const UKeyCode& key)
{
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    if (!processor)
        return UView::keyDown(key);
    const int32_t current = processor->getCurrentPosition();
    const int32_t selected = controller_->getSelectedPosition() < 0 ? current : controller_->getSelectedPosition();
    if ((key.type == UKeyType::kUp || key.type == UKeyType::kDown) && key.modifiers == 0) {
        // With no row for the selected position, rowOfPosition gives -1: Down then reaches row 0,
        // while Up gives -2 and is rejected below.
        const int32_t row = rowOfPosition(selected) + (key.type == UKeyType::kUp ? -1 : 1);
        // Past either end the selection stays put, as getRowPosition answers kNoPosition beyond
        // the last row. The key is still consumed.
        if (row >= 0 && getRowPosition(row) != kNoPosition)
            controller_->setSelectedPosition(getRowPosition(row));
        return true;
    }
    if (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter) {
        // Acts only on an explicit choice; while the selection merely follows the current branch
        // there is nowhere to go.
        if (controller_->getSelectedPosition() >= 0)
            processor->goToPosition(controller_->getSelectedPosition());
        return true;
    }
    return UView::keyDown(key);
}

void GActionBranchView::onFocusGained()
{
    UView::onFocusGained();
    invalidate();
}

void GActionBranchView::onFocusLost()
{
    UView::onFocusLost();
    invalidate();
}

bool GActionBranchView::attached(UView* parent)
{
    // The constructor leaves the tree unbuilt, with a frame of one cell; attaching builds it, and
    // message 1001 rebuilds it later.
    buildLayout();
    return UView::attached(parent);
}

void GActionBranchView::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject != controller_) {
        UView::onChanged(changedObject, message);
        return;
    }
    switch (message) {
    case 1001:
        // The one message that rebuilds the tree. The others keep the blobs and only scroll, move
        // the selection or redraw.
        buildLayout();
        invalidate();
        break;
    case 1:
    case 1002:
        scrollToCurrent();
        invalidate();
        break;
    case 1003:
        // Goes through keyDown so that the controller's step commands obey the same row limits as
        // the arrow keys.
        keyDown(UKeyCode(0, UKeyType::kDown, 0));
        break;
    case 1004:
        keyDown(UKeyCode(0, UKeyType::kUp, 0));
        break;
    default:
        invalidate();
        break;
    }
}

} // namespace vorn
