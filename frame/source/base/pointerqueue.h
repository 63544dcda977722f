// FLockedPtrList: a locked doubly linked list of pointers, used as a queue between threads.
#pragma once

#include "base/flock.h"
#include "base/tlinkedlist.h"

namespace vorn {

// Any thread may use it; every operation takes the list's lock. The items are not owned.
class FLockedPtrList
{
public:
    FLockedPtrList() = default;
    FLockedPtrList(const FLockedPtrList&) = delete;
    FLockedPtrList& operator=(const FLockedPtrList&) = delete;
    // Deletes the remaining nodes; the items they point to are not touched.
    ~FLockedPtrList() = default;

    // False only when the node cannot be allocated.
    bool pushBack(void* item);
    bool pushFront(void* item);
    // The first (last) item, removed; null when the list is empty.
    void* popFront();
    void* popBack();

    int32_t total() const;
    // The list's lock, recursive: a holder may call the operations above while keeping it, to
    // make several steps one.
    ILock& getLock() const { return lock_; }

private:
    class List : public TDLinkedList<void*>
    {
    public:
        void* takeNode(Node* node);
    };

    List list_;
    mutable FLock lock_{"FLock"};
};

} // namespace vorn
