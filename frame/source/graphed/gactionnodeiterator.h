// GActionNodeIterator and IActionNodeIterator: walks over an undo history's tree along the
// selected path, along the path to one branch, or over every node.
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <deque>

namespace vorn {

class GAction;
class GActionNode;

class IActionNodeIterator : public FUnknown
{
public:
    // {6F833E93-5D74-4936-BDB2-4F0A4E551596}
    static const FUID& iid();

    // The action of the next node (null for a node without one, and when done); advances.
    virtual GAction* nextAction() = 0;
    virtual bool isDone() = 0;
    // Starts again at the start node.
    virtual void reset() = 0;

protected:
    ~IActionNodeIterator() override = default;
};

// Holds plain pointers into the tree: it must not outlive a change of the tree's shape. The
// branch mode reads the nodes' branch numbers as they stand.
class GActionNodeIterator : public CmObject, public IActionNodeIterator
{
public:
    VORN_DECLARE_TYPE(GActionNodeIterator, CmObject)

    // Modes.
    static constexpr int32_t kSelectedPath = -1;
    static constexpr int32_t kAllNodes = -2;
    // Any mode of 0 or more follows the path to the branch of that number.

    GActionNodeIterator(GActionNode* start, int32_t mode);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    GAction* nextAction() override;
    bool isDone() override { return next_ == nullptr; }
    void reset() override;

    // The next node itself; null when done.
    GActionNode* nextNode();

protected:
    ~GActionNodeIterator() override = default;

private:
    std::deque<GActionNode*> queue_;
    GActionNode* next_;
    GActionNode* start_;
    int32_t mode_;
};

} // namespace vorn
