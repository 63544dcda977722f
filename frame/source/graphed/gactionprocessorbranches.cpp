// GActionProcessor's branches, positions and filters: numbering the tree, moving the history to
// another branch, pruning, collecting, and the searches, removals and stepwise undo by filter.
#include "graphed/gactionprocessor.h"

#include "collect/cmarray.h"
#include "collect/cmcontainer.h"
#include "graphed/gactionnodeiterator.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gactionnode.h"

#include <deque>
#include <vector>

namespace vorn {

namespace {

bool passes(GAction* action, CmObjectFilter* filter)
{
    return action && filter && action->matchFilter(filter, 0, nullptr);
}

// Every node below the root in the order of the walk over all nodes.
std::vector<GActionNode*> allNodes(GActionNode* root)
{
    std::vector<GActionNode*> nodes;
    IPtr<GActionNodeIterator> walk = IPtr<GActionNodeIterator>::adopt(new GActionNodeIterator(root, GActionNodeIterator::kAllNodes));
    walk->nextNode();
    while (GActionNode* node = walk->nextNode())
        nodes.push_back(node);
    return nodes;
}

} // namespace

int32_t GActionProcessor::renumber()
{
    struct Entry
    {
        GActionNode* node;
        int32_t next;
        bool onSelectedPath;
    };
    int32_t counter = 0;
    currentPosition_ = 0;
    root_->setBranchNumber(0);
    // Iterative, so that a long history cannot exhaust the stack.
    std::vector<Entry> stack{{root_, 0, true}};
    while (!stack.empty()) {
        Entry& top = stack.back();
        if (top.next >= top.node->countChildren()) {
            stack.pop_back();
            continue;
        }
        GActionNode* child = top.node->getChild(top.next);
        if (top.next > 0)
            ++counter;
        ++top.next;
        const bool selected = top.onSelectedPath && child == top.node->getSelectedChild();
        if (selected)
            currentPosition_ = counter;
        child->setBranchNumber(counter);
        stack.push_back({child, 0, selected});
    }
    positionCount_ = counter + 1;
    flags_ |= kNumbersValidFlag;
    return positionCount_;
}

int32_t GActionProcessor::getCurrentPosition()
{
    if (!(flags_ & kNumbersValidFlag))
        renumber();
    return currentPosition_;
}

int32_t GActionProcessor::countPositions()
{
    if (!(flags_ & kNumbersValidFlag))
        renumber();
    return positionCount_;
}

void GActionProcessor::setPositioning(bool on)
{
    if (on) {
        flags_ |= kPositioningFlag;
        return;
    }
    flags_ &= ~kPositioningFlag;
    changed(kChangePositioningEnded);
}

IActionNodeIterator* GActionProcessor::createNodeIterator(int32_t mode)
{
    if (mode >= 0 && !(flags_ & kNumbersValidFlag))
        renumber();
    auto* iterator = new GActionNodeIterator(root_, mode);
    iterator->nextNode();
    return iterator;
}

bool GActionProcessor::goToPosition(int32_t position)
{
    if (isBusy())
        return false;
    if (!(flags_ & kNumbersValidFlag))
        renumber();
    if (position == currentPosition_ || position < 0 || position >= positionCount_)
        return false;
    setPositioning(true);
    IPtr<GActionNodeIterator> selected =
        IPtr<GActionNodeIterator>::adopt(new GActionNodeIterator(root_, GActionNodeIterator::kSelectedPath));
    IPtr<GActionNodeIterator> target = IPtr<GActionNodeIterator>::adopt(new GActionNodeIterator(root_, position));
    std::deque<GActionNode*> undoList;
    std::vector<GActionNode*> redoList;
    bool apart = false;
    while (!selected->isDone() || !target->isDone()) {
        GActionNode* mine = selected->nextNode();
        GActionNode* theirs = target->nextNode();
        if (!apart && mine == theirs) {
            if (mine && mine->getAction() && mine->getAction()->getState() == kActionUndone)
                redoList.push_back(mine);
            continue;
        }
        apart = true;
        if (mine && mine->getAction() && mine->getAction()->getState() == kActionDone)
            undoList.push_front(mine);
        if (theirs && theirs->getAction() && theirs->getAction()->getState() == kActionUndone)
            redoList.push_back(theirs);
    }
    bool failed = false;
    for (GActionNode* node : undoList) {
        if (!node->getAction()->undo()) {
            failed = true;
            break;
        }
        current_ = node->getParent();
        changed(kChangeUndone);
    }
    if (!failed)
        for (GActionNode* node : redoList) {
            node->getParent()->selectChild(node);
            if (!node->getAction()->redo()) {
                failed = true;
                break;
            }
            current_ = node;
            changed(kChangeRedone);
        }
    if (failed) {
        flags_ &= ~kNumbersValidFlag;
        sendUpdateEditMenus();
        setPositioning(false);
        return false;
    }
    if (undoList.empty() && redoList.empty()) {
        setPositioning(false);
        return false;
    }
    currentPosition_ = position;
    sendUpdateEditMenus();
    setPositioning(false);
    return true;
}

bool GActionProcessor::pruneBranches()
{
    bool deleted = false;
    for (GActionNode* node = root_; node; node = node->getSelectedChild())
        while (GActionNode* other = node->getOtherChild()) {
            deleteSubtree(other);
            deleted = true;
        }
    if (deleted)
        changed(kChangeTree);
    return deleted;
}

bool GActionProcessor::collectHistory(CmContainer& done, CmContainer& undone, CmObjectFilter* filter)
{
    std::vector<GAction*> path;
    bool beyondCurrent = current_ == root_;
    for (GActionNode* node = root_->getSelectedChild(); node; node = node->getSelectedChild()) {
        GAction* action = node->getAction();
        if (!filter || passes(action, filter)) {
            if (beyondCurrent)
                undone.add(action);
            else
                path.push_back(action);
        }
        if (node == current_)
            beyondCurrent = true;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        done.add(*it);
    return true;
}

GAction* GActionProcessor::findAction(CmObjectFilter* filter)
{
    for (GActionNode* node : allNodes(root_))
        if (passes(node->getAction(), filter))
            return node->getAction();
    return nullptr;
}

bool GActionProcessor::collectActions(CmObjectFilter* filter, CmContainer& container)
{
    bool any = false;
    for (GActionNode* node : allNodes(root_))
        if (passes(node->getAction(), filter)) {
            container.add(node->getAction());
            any = true;
        }
    return any;
}

bool GActionProcessor::removeTargets(CmObjectFilter* filter)
{
    if (!filter)
        return false;
    bool removed = false;
    CmArray extracted;
    extracted.setOwnership(CmContainer::kAddsReference);
    for (GActionNode* node : allNodes(root_)) {
        GAction* action = node->getAction();
        if (!action || !action->matchFilter(filter, 1, &extracted))
            continue;
        if (removeNode(node))
            removed = true;
    }
    if (removed) {
        sendUpdateEditMenus();
        changed(kChangeTree);
    }
    return removed;
}

GAction* GActionProcessor::findUndoableAction(CmObjectFilter* filter, bool stopAtBranch)
{
    for (GActionNode* node = current_; node && node != root_; node = node->getParent()) {
        if (passes(node->getAction(), filter))
            return node->getAction();
        if (stopAtBranch && node->hasManyChildren())
            return nullptr;
    }
    return nullptr;
}

GAction* GActionProcessor::findRedoableAction(CmObjectFilter* filter, bool stopAtBranch)
{
    for (GActionNode* node = current_->getSelectedChild(); node; node = node->getSelectedChild()) {
        if (passes(node->getAction(), filter))
            return node->getAction();
        if (stopAtBranch && node->hasManyChildren())
            return nullptr;
    }
    return nullptr;
}

bool GActionProcessor::undoUntil(CmObjectFilter* filter)
{
    GAction* target = findUndoableAction(filter, false);
    if (!target)
        return false;
    setPositioning(true);
    for (;;) {
        GAction* next = getUndoAction();
        if (!undo()) {
            setPositioning(false);
            return false;
        }
        if (next == target)
            break;
    }
    setPositioning(false);
    return true;
}

bool GActionProcessor::redoUntil(CmObjectFilter* filter)
{
    GAction* target = findRedoableAction(filter, false);
    if (!target)
        return false;
    setPositioning(true);
    bool reached = false;
    for (;;) {
        GAction* next = getRedoAction();
        if (!redo()) {
            setPositioning(false);
            return false;
        }
        if (next == target)
            reached = true;
        GAction* following = getRedoAction();
        if (!following || (reached && passes(following, filter)))
            break;
    }
    setPositioning(false);
    return true;
}

} // namespace vorn
