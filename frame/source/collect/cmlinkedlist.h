// CmLinkedList, the singly linked list of CmObject pointers with head and tail, and its cursor
// CmLinkedListIterator.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

class CmLinkedListIterator;

// One heap node per item; the same pointer may be held more than once, null never. Appending,
// prepending and taking the first item are constant time; removeLast, index access and removal
// by pointer walk the list. Not locked: one thread at a time, or readers only.
class CmLinkedList : public CmContainer
{
public:
    VORN_DECLARE_CMCLASS(CmLinkedList, CmContainer)

    CmLinkedList() = default;
    // Empty, then copyItemsFrom(other): the other's mode, clones of its items in mode 1.
    CmLinkedList(const CmLinkedList& other);
    // Releases the items by the mode.
    ~CmLinkedList() override;
    CmLinkedList& operator=(const CmLinkedList& other) { return assign(other); }

    // Appends.
    bool add(CmObject* item) override;
    // Removes the first node holding the iterator's current item; an iterator of this list that
    // stands on that node moves on to the following one. False when the iterator is done.
    bool removeAtIterator(CmIterator& iterator) override;
    // Removes the first node holding that very pointer and releases it by the mode.
    bool remove(CmObject* item) override;
    // Removes the first node holding the pointer found at the index (so on [a, a] index 1
    // removes the node at 0); false out of range.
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
    // Next to the first node holding that very pointer; false when it is absent.
    bool insertBefore(const CmObject* existing, CmObject* item);
    bool insertAfter(const CmObject* existing, CmObject* item);
    // Next to the first node holding the iterator's current item; false when the iterator is done.
    bool insertBeforeIterator(const CmIterator& iterator, CmObject* item);
    bool insertAfterIterator(const CmIterator& iterator, CmObject* item);
    // Behind the very node an iterator of this list stands on, in constant time (no search: for
    // an index kept beside the list); false when the iterator is done or another list's.
    bool insertAfterNode(const CmLinkedListIterator& at, CmObject* item);
    // Removes the node behind the very node an iterator of this list stands on, in constant time,
    // and releases its item by the mode; false when the iterator is done, another list's, or on
    // the tail. An iterator standing on the removed node must not be used again.
    bool removeAfterNode(const CmLinkedListIterator& at);
    // In the order of the new item's compare: behind the items equal to it, except that an item
    // equal to the head goes in front of it.
    bool addSorted(CmObject* item);

    // Unlink the head (tail) node and hand its item to the caller without releasing it, whatever
    // the mode; null when empty.
    CmObject* removeFirst();
    CmObject* removeLast();
    // Releases the old item by the mode and stores the new one without adding a reference in any
    // mode (in mode 2 the caller hands one over); false for null or out of range.
    bool replaceAt(int32_t index, CmObject* item);

    // The index of the first node holding that very pointer, -1 when none.
    int32_t indexOfObject(const CmObject* item) const;
    // The index of the iterator's current item by identity, -1 when none.
    int32_t indexOfIterator(const CmIterator& iterator) const;
    // Empties this list, then copyItemsFrom(other); nothing on self-assignment.
    CmLinkedList& assign(const CmLinkedList& other);

private:
    struct Node
    {
        Node* next;
        CmObject* item;
    };

    // The first node holding the pointer and the node in front of it (null at the head).
    Node* findNode(const CmObject* item, Node** predecessor) const;
    Node* nodeAt(int32_t index) const;
    // Links a new node behind predecessor (at the head for null) and retains the item.
    bool linkAfter(Node* predecessor, CmObject* item);
    // Unlinks the node and answers its item; neither released nor the node freed here.
    CmObject* unlink(Node* predecessor, Node* node);

    Node* head_ = nullptr;
    Node* tail_ = nullptr;

    friend class CmLinkedListIterator;
};

// Stands on one node (none = done). previous walks from the head to find the node in front.
class CmLinkedListIterator : public CmIterator
{
public:
    explicit CmLinkedListIterator(const CmLinkedList* list) : CmIterator(list), list_(list), node_(list->head_) {}

    bool done() const override { return node_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return node_ ? node_->item : nullptr; }
    void first() override { node_ = list_->head_; }
    void last() override { node_ = list_->tail_; }

private:
    const CmLinkedList* list_;
    const CmLinkedList::Node* node_;

    friend class CmLinkedList;
};

} // namespace vorn
