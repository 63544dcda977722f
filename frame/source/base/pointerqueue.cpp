// FLockedPtrList: a locked doubly linked list of pointers.
#include "base/pointerqueue.h"

namespace vorn {

void* FLockedPtrList::List::takeNode(Node* node)
{
    if (!node)
        return nullptr;
    void* item = node->item;
    unlink(node);
    return item;
}

bool FLockedPtrList::pushBack(void* item)
{
    FScopedLock guard(lock_);
    return list_.add(item);
}

bool FLockedPtrList::pushFront(void* item)
{
    FScopedLock guard(lock_);
    return list_.insertFirst(item);
}

void* FLockedPtrList::popFront()
{
    FScopedLock guard(lock_);
    return list_.takeNode(list_.firstNode());
}

void* FLockedPtrList::popBack()
{
    FScopedLock guard(lock_);
    return list_.takeNode(list_.lastNode());
}

int32_t FLockedPtrList::total() const
{
    FScopedLock guard(lock_);
    return list_.total();
}

} // namespace vorn
