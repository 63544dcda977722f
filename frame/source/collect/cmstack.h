// CmStack and CmQueue: the last-in-first-out and first-in-first-out linked object lists.
#pragma once

#include "collect/cmlinkedlist.h"

namespace vorn {

// A linked list whose head is the top. Starts in mode 0; what pop and removeBottom hand out is
// never released by the stack, whatever the mode: the caller receives the stack's reference.
// Not locked: whoever shares one across threads guards it.
class CmStack : public CmLinkedList
{
public:
    VORN_DECLARE_CMCLASS(CmStack, CmLinkedList)

    CmStack() = default;
    CmStack(const CmStack& other) = default;
    CmStack& operator=(const CmStack& other)
    {
        assign(other);
        return *this;
    }

    // False for null or when no node can be allocated.
    bool push(CmObject* object) { return prepend(object); }
    // Null when empty.
    CmObject* pop() { return removeFirst(); }
    CmObject* top() const { return at(0); }
    // The oldest entry, handed out like pop; walks the stack.
    CmObject* removeBottom() { return removeLast(); }

    CmObject* clone() const override;
};

// A linked list whose head is the front (next to leave) and whose tail is the back. Starts in
// mode 0; dequeue hands its object to the caller unreleased. Not locked, like CmStack.
class CmQueue : public CmLinkedList
{
public:
    VORN_DECLARE_CMCLASS(CmQueue, CmLinkedList)

    CmQueue() = default;
    CmQueue(const CmQueue& other) = default;
    CmQueue& operator=(const CmQueue& other)
    {
        assign(other);
        return *this;
    }

    // False for null or when no node can be allocated.
    bool enqueue(CmObject* object) { return append(object); }
    // Null when empty.
    CmObject* dequeue() { return removeFirst(); }
    CmObject* front() const { return at(0); }

    CmObject* clone() const override;
};

} // namespace vorn
