// GActionBranchView: laying out the history tree as rows of blobs, and choosing a branch.
#include "graphed/gactionbranchview.h"

#include "graphed/gactioneditor.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/ucontroller.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gactionnode.h"

#include <algorithm>
#include <deque>

namespace vorn {

GActionBranchView::GActionBranchView(GActionProcessorController* controller)
    : UView(URect(0, 0, kCellWidth, kCellHeight), ConstString()), controller_(controller)
{
    if (controller_) {
        controller_->addRef();
        FObject::addDependent(static_cast<FObject*>(controller_), this);
    }
}

GActionBranchView::~GActionBranchView()
{
    if (controller_) {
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

int32_t GActionBranchView::rowOfPosition(int32_t position) const
{
    auto it = std::find(rowPositions_.begin(), rowPositions_.end(), position);
    return it == rowPositions_.end() ? -1 : int32_t(it - rowPositions_.begin());
}

void GActionBranchView::walk(GActionNode* node, Blob& attachTo, int32_t column, int32_t& rows, int32_t& branches,
                             bool skipped)
{
    CmObjectFilter* filter = controller_->getActiveFilter();
    for (int32_t i = 0; i < node->countChildren(); ++i) {
        GActionNode* child = node->getChild(i);
        if (i > 0)
            ++branches;
        GAction* action = child->getAction();
        if (!action || !filter || action->matchFilter(filter, 0, nullptr)) {
            if (attachTo.children.empty()) {
                if (rowPositions_.empty())
                    rowPositions_.push_back(branches);
            } else {
                ++rows;
                rowPositions_.push_back(branches);
            }
            largestColumn_ = std::max(largestColumn_, column);
            auto blob = std::make_unique<Blob>();
            blob->action = action;
            blob->row = rows;
            blob->column = column;
            blob->skipped = skipped;
            Blob& added = *blob;
            attachTo.children.push_back(std::move(blob));
            walk(child, added, column + 1, rows, branches, false);
        } else {
            walk(child, attachTo, column, rows, branches, true);
        }
    }
}

void GActionBranchView::buildLayout()
{
    root_ = std::make_unique<Blob>();
    rowPositions_.clear();
    largestColumn_ = 0;
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    if (!processor)
        return;
    root_->action = processor->getRoot()->getAction();
    int32_t rows = 0;
    int32_t branches = 0;
    walk(processor->getRoot(), *root_, 0, rows, branches, false);
    URect extent = cellRect(std::max(countRows() - 1, 0), largestColumn_);
    setFrame(URect(0, 0, std::max(extent.right, int32_t(kCellWidth)), std::max(extent.bottom, int32_t(kCellHeight))), true);
}

const GActionBranchView::Blob* GActionBranchView::findBlob(const GAction* action) const
{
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

bool GActionBranchView::selectAt(const UPoint& point, bool doubleClick)
{
    GActionProcessor* processor = controller_ ? controller_->getProcessor() : nullptr;
    if (!processor || countRows() == 0)
        return false;
    const int32_t row = std::clamp(point.y / kRowSpacing, 0, countRows() - 1);
    const int32_t position = getRowPosition(row);
    if (position == kNoPosition)
        return false;
    controller_->setSelectedPosition(position);
    if (doubleClick && position != processor->getCurrentPosition())
        processor->goToPosition(position);
    return true;
}

bool GActionBranchView::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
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
        const int32_t row = rowOfPosition(selected) + (key.type == UKeyType::kUp ? -1 : 1);
        if (row >= 0 && getRowPosition(row) != kNoPosition)
            controller_->setSelectedPosition(getRowPosition(row));
        return true;
    }
    if (key.type == UKeyType::kReturn || key.type == UKeyType::kEnter) {
        if (controller_->getSelectedPosition() >= 0)
            processor->goToPosition(controller_->getSelectedPosition());
        return true;
    }
    return UView::keyDown(key);
}

bool GActionBranchView::attached(UView* parent)
{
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
        buildLayout();
        break;
    case 1003:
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
