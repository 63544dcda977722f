// GActionNode: the tree operations with which an undo history records, reorders and removes
// actions.
#include "gui/menus/gactionnode.h"

#include "gui/menus/gaction.h"

#include <algorithm>

namespace vorn {

namespace {
// Maintains the tree of an undo history, where a node holds an action and marks one child as the
// continuation of the selected path. A lone child is stored in selected_ alone; from the second on
// children_ holds them all, and removeChild returns to the single form. addChild sets the child's
// parent link, while removeChild leaves it to the caller; unlink and moveBelow are built on the
// two. Serial numbers come from one counter shared by all nodes.
uint64_t gLastSerial = 0;
} // namespace

GActionNode::GActionNode(GAction* action) : action_(action), serial_(++gLastSerial)
{
    if (action_) {
        action_->addRef();
        action_->setNode(this);
    }
}

GActionNode::~GActionNode()
{
    if (action_) {
        // The action may have been linked to another node since, and that link must survive. The
        // check comes before release, which may destroy the action.
        if (action_->getNode() == this)
            action_->setNode(nullptr);
        action_->release();
    }
}

void GActionNode::renewSerial() { serial_ = ++gLastSerial; }

int32_t GActionNode::countChildren() const
{
    if (!children_.empty())
        return int32_t(children_.size());
    return selected_ ? 1 : 0;
}

GActionNode* GActionNode::getChild(int32_t index) const
{
    if (!children_.empty())
        return index >= 0 && index < int32_t(children_.size()) ? children_[size_t(index)] : nullptr;
    return index == 0 ? selected_ : nullptr;
}

int32_t GActionNode::indexOfChild(const GActionNode* child) const
{
    if (!child)
        return -1;
    if (children_.empty())
        return child == selected_ ? 0 : -1;
    auto it = std::find(children_.begin(), children_.end(), child);
    return it == children_.end() ? -1 : int32_t(it - children_.begin());
}

GActionNode* GActionNode::getOtherChild() const
{
    for (GActionNode* child : children_)
        if (child != selected_)
            return child;
    return nullptr;
}

bool GActionNode::selectChild(GActionNode* child)
{
    if (child == selected_)
        return true;
    // Only a child can be selected: a node that is not one would break the tree's path.
    if (indexOfChild(child) < 0)
        return false;
    selected_ = child;
    return true;
}

bool GActionNode::addChild(GActionNode* child, bool select, int32_t index)
{
    if (!child)
        return false;
    // The former parent is not told, so the child must have been removed there first, as unlink
    // and moveBelow do.
    child->parent_ = this;
    // The first child becomes selected whatever select and index say.
    if (!selected_) {
        selected_ = child;
        return true;
    }
    // Changes to the array form. The lone child goes in first, so that index 0 puts the new one
    // before it and -1 after it.
    if (children_.empty()) {
        children_.reserve(5);
        children_.push_back(selected_);
    }
    if (index < 0 || index >= int32_t(children_.size()))
        children_.push_back(child);
    else
        children_.insert(children_.begin() + index, child);
    if (select)
        selected_ = child;
    return true;
}

bool GActionNode::removeChild(GActionNode* child)
{
    if (!child)
        return false;
    if (children_.empty()) {
        if (child != selected_)
            return false;
        selected_ = nullptr;
        return true;
    }
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return false;
    children_.erase(it);
    if (child == selected_)
        selected_ = children_.empty() ? nullptr : children_.front();
    // Back to the single form: when B is removed from A and B, A remains in selected_ and the
    // array is emptied.
    if (children_.size() == 1) {
        selected_ = children_.front();
        children_.clear();
    }
    return true;
}

bool GActionNode::unlink()
{
    GActionNode* parent = parent_;
    if (!parent)
        return false;
    // Position and selection are read before removeChild, which changes both.
    int32_t index = parent->indexOfChild(this);
    const bool onSelectedPath = parent->selected_ == this;
    parent->removeChild(this);
    std::vector<GActionNode*> children;
    for (int32_t i = 0; i < countChildren(); ++i)
        children.push_back(getChild(i));
    GActionNode* selected = selected_;
    for (GActionNode* child : children) {
        // The children take consecutive places from the node's own: in A, N, B, children X and Y
        // of N give A, X, Y, B.
        parent->addChild(child, onSelectedPath && child == selected, index);
        if (index >= 0)
            ++index;
    }
    children_.clear();
    selected_ = nullptr;
    parent_ = nullptr;
    return true;
}

bool GActionNode::moveBelow(GActionNode* newParent)
{
    if (!parent_ || !newParent || newParent == parent_ || newParent == this || newParent->hasManyChildren())
        return false;
    if (!unlink())
        return false;
    GActionNode* former = newParent->selected_;
    if (former)
        newParent->removeChild(former);
    newParent->addChild(this, true, -1);
    // unlink left this node without children, so the former child becomes its lone one. In the
    // chain A, B, C, moving C below A gives A, C, B.
    if (former)
        addChild(former, true, -1);
    return true;
}

} // namespace vorn
