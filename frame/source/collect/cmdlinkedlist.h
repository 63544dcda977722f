// CmDLinkedList, the doubly linked list of CmObject pointers, and its cursor CmDLinkedListIterator.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

class CmDLinkedListIterator;

// One heap node per item, linked both ways: both ends and steps in either direction are constant
// time, lookups walk the list. The same pointer may be held more than once, null never.
// Not locked: one thread at a time, or readers only.
class CmDLinkedList : public CmContainer
{
public:
    VORN_DECLARE_CMCLASS(CmDLinkedList, CmContainer)

    CmDLinkedList() = default;
    // Empty, then copyItemsFrom(other): the other's mode, clones of its items in mode 1.
    CmDLinkedList(const CmDLinkedList& other);
    // Releases the items by the mode.
    ~CmDLinkedList() override;
    CmDLinkedList& operator=(const CmDLinkedList& other) { return assign(other); }

    // The number of items, as count.
    int32_t size() const { return count(); }

    // Appends.
    bool add(CmObject* item) override;
    // Removes the first node holding the iterator's current item; an iterator of this list that
    // stands on that node moves on to the following one. False when the iterator is done.
    bool removeAtIterator(CmIterator& iterator) override;
    // Removes the first node holding that very pointer and releases it by the mode.
    bool remove(CmObject* item) override;
    // Removes the first node holding the pointer found at the index; false out of range.
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    // The lookups ask each item's isEqual with the key; a null key finds nothing.
    CmObject* find(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    bool containsObject(const CmObject* item) const override;
    int32_t countEqual(const CmObject* key) const override;
    // The index of the first item whose isEqual accepts the key; -1 for a null key or none.
    int32_t indexOf(const CmObject* key) const override;
    // A new iterator on the head, deleted by the caller; null when it cannot be allocated.
    CmIterator* newIterator() const override;
    CmObject* clone() const override;

    // The insertions answer false for a null item, and when the node cannot be allocated (the
    // list unchanged); they retain the item by the mode.
    bool append(CmObject* item);
    bool prepend(CmObject* item);
    // 0 <= index <= count: count appends, 0 prepends, else in front of the node at the index.
    bool insertAt(int32_t index, CmObject* item);
    // Next to the first node whose item's isEqual accepts the key (equality, not identity);
    // false when there is none.
    bool insertAfter(const CmObject* key, CmObject* item);
    bool insertBefore(const CmObject* key, CmObject* item);
    // Next to the node an iterator of this list stands on, without a search (for another
    // iterator, the first node holding its current item); false when the iterator is done.
    bool insertAfterIterator(const CmIterator& iterator, CmObject* item);
    bool insertBeforeIterator(const CmIterator& iterator, CmObject* item);

    // Unlink the head (tail) node in constant time and hand its item to the caller without
    // releasing it; null when empty.
    CmObject* removeFirst();
    CmObject* removeLast();
    // Releases the old item by the mode and stores the new one without adding a reference in any
    // mode (in mode 2 the caller hands one over); false for null or out of range.
    bool replaceAt(int32_t index, CmObject* item);
    // The index of the iterator's current item by identity, -1 when none.
    int32_t indexOfIterator(const CmIterator& iterator) const;
    // The same under the name view code uses.
    int32_t indexOfCurrent(const CmIterator& iterator) const { return indexOfIterator(iterator); }
    // add for every item of the other container in its order (mode 2 adds references); true.
    bool addAll(const CmContainer& other) { return addEach(other); }
    using CmContainer::addAll;
    // Empties this list, then copyItemsFrom(other); nothing on self-assignment.
    CmDLinkedList& assign(const CmDLinkedList& other);

private:
    struct Node
    {
        Node* next;
        CmObject* item;
        Node* previous;
    };

    Node* findNode(const CmObject* item) const;
    Node* findEqualNode(const CmObject* key) const;
    Node* nodeAt(int32_t index) const;
    // The node an iterator of this list stands on; for any other iterator the first node
    // holding its current item.
    Node* nodeOf(const CmIterator& iterator) const;
    // Links a new node between the two neighbours (either may be null at an end) and retains
    // the item.
    bool linkBetween(Node* before, Node* after, CmObject* item);
    // Unlinks and frees the node and answers its item, not released.
    CmObject* unlink(Node* node);

    Node* head_ = nullptr;
    Node* tail_ = nullptr;

    friend class CmDLinkedListIterator;
};

// Stands on one node (none = done).
class CmDLinkedListIterator : public CmIterator
{
public:
    explicit CmDLinkedListIterator(const CmDLinkedList* list) : CmIterator(list), list_(list), node_(list->head_) {}

    bool done() const override { return node_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return node_ ? node_->item : nullptr; }
    void first() override { node_ = list_->head_; }
    void last() override { node_ = list_->tail_; }

private:
    const CmDLinkedList* list_;
    CmDLinkedList::Node* node_;

    friend class CmDLinkedList;
};

} // namespace vorn
