// GActionNodeIterator: the walks over the history tree.
#include "graphed/gactionnodeiterator.h"

#include "gui/menus/gactionnode.h"

namespace vorn {

const FUID& IActionNodeIterator::iid()
{
    static const FUID id = FUID::fromInts(0x6F833E93, 0x5D744936, 0xBDB24F0A, 0x4E551596);
    return id;
}

GActionNodeIterator::GActionNodeIterator(GActionNode* start, int32_t mode) : next_(start), start_(start), mode_(mode) {}

tresult GActionNodeIterator::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IActionNodeIterator>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void GActionNodeIterator::reset()
{
    // Side branches still queued from an unfinished walk would otherwise be visited twice after
    // the restart.
    queue_.clear();
    next_ = start_;
}

// Works out the successor before returning the node, so isDone already tells whether another call
// will yield one.
GActionNode* GActionNodeIterator::nextNode()
{
    GActionNode* node = next_;
    if (!node)
        return nullptr;
    if (mode_ >= 0) {
        GActionNode* chosen = nullptr;
        // An exact number wins at once; otherwise the last child with a lower number is kept. With
        // children numbered 0, 2 and 5, mode 3 descends into 2. No match ends the walk.
        for (int32_t i = 0; i < node->countChildren(); ++i) {
            GActionNode* child = node->getChild(i);
            if (child->getBranchNumber() == mode_) {
                chosen = child;
                break;
            }
            if (child->getBranchNumber() < mode_)
                chosen = child;
        }
        next_ = chosen;
    } else {
        // Side branches wait in the queue while the selected path is followed down to its leaf.
        if (mode_ == kAllNodes)
            for (int32_t i = 0; i < node->countChildren(); ++i)
                if (GActionNode* child = node->getChild(i); child != node->getSelectedChild())
                    queue_.push_back(child);
        next_ = node->getSelectedChild();
    }
    // At a leaf the oldest waiting branch is taken up, and its own side branches join the back.
    if (!next_ && !queue_.empty()) {
        next_ = queue_.front();
        queue_.pop_front();
    }
    return node;
}

GAction* GActionNodeIterator::nextAction()
{
    // A node without an action gives null in mid-walk, so loops should end on isDone.
    GActionNode* node = nextNode();
    return node ? node->getAction() : nullptr;
}

} // namespace vorn
