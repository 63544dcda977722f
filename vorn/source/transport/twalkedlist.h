// TWalkedList, a list of pointers that its entries may change while it is walked.
#pragma once

#include "base/tlinkedlist.h"

#include <cstdint>

namespace vorn {

// The entries in the order they were added; not owned, the same entry may be added twice and is
// then called twice. An entry may add and remove entries, itself or others, while it is called:
// one removed before the walk reaches it is not called, one added is called from the next walk
// on. A removal during a walk only clears the entry, so that no walk steps onto a freed node;
// the cleared entries go when the outermost walk ends. Neither a walk nor a removal allocates.
// The owner serialises all calls under its own lock.
template <class T>
class TWalkedList
{
public:
    // Appends the entry; false for null (nothing is added) or when the node cannot be made.
    bool add(T* item) { return item && items_.add(item); }
    // Removes the first entry equal to the item; false when there is none.
    bool remove(T* item)
    {
        if (!item)
            return false;
        if (walks_ == 0)
            return items_.remove(item);
        for (auto* node = items_.firstNode(); node; node = node->next) {
            if (node->item == item) {
                node->item = nullptr;
                cleared_++;
                return true;
            }
        }
        return false;
    }
    int32_t total() const { return items_.total() - cleared_; }

    // Calls the call on every entry there was when the walk began and that is still there when
    // its turn comes.
    template <class Call>
    void forEach(Call call)
    {
        auto* const last = items_.lastNode();
        walks_++;
        for (auto* node = items_.firstNode(); node; node = node == last ? nullptr : node->next)
            if (T* item = node->item)
                call(*item);
        if (--walks_ == 0)
            for (; cleared_ > 0; cleared_--)
                items_.remove(nullptr);
    }

private:
    TLinkedList<T*> items_;
    int32_t walks_ = 0;
    int32_t cleared_ = 0;
};

} // namespace vorn
