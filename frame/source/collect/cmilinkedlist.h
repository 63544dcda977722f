// The intrusive object lists, whose links live in the items: CmIDLink and CmIDLinkedList (doubly
// linked), CmILink and CmILinkedList (singly linked), and their cursors.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

class CmIDLinkedList;
class CmIDLinkedListIterator;
class CmILinkedList;
class CmILinkedListIterator;

// An item of a CmIDLinkedList: both links null while it is in no list. A copy is in no list.
class CmIDLink : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmIDLink, CmObject)

    CmIDLink() = default;
    CmIDLink(const CmIDLink&) : CmObject() {}
    // The links stay this item's own.
    CmIDLink& operator=(const CmIDLink&) { return *this; }

    CmIDLink* getNext() const { return next_; }
    CmIDLink* getPrevious() const { return previous_; }

    // A new unlinked CmIDLink; derived classes answer their own class.
    CmObject* clone() const override;

protected:
    ~CmIDLink() override = default;

private:
    CmIDLink* next_ = nullptr;
    CmIDLink* previous_ = nullptr;

    friend class CmIDLinkedList;
    friend class CmIDLinkedListIterator;
};

// An item of a CmILinkedList: its link null while it is in no list. A copy is in no list.
class CmILink : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmILink, CmObject)

    CmILink() = default;
    CmILink(const CmILink&) : CmObject() {}
    CmILink& operator=(const CmILink&) { return *this; }

    CmILink* getNext() const { return next_; }

    // A new unlinked CmILink; derived classes answer their own class.
    CmObject* clone() const override;

protected:
    ~CmILink() override = default;

private:
    CmILink* next_ = nullptr;

    friend class CmILinkedList;
    friend class CmILinkedListIterator;
};

// A doubly linked list of CmIDLink items that allocates nothing: appending, prepending,
// unlinking a known item, splicing and taking over whole lists are constant time. An item is in
// one list at a time; whether an item belongs to this list is read from its links (it is the
// head or has a previous item), which cannot tell two lists apart, so an item is removed only
// through the list that holds it. Insertions refuse an item that is linked already. Every item
// leaves the list unlinked. Not locked: one thread at a time, or readers only.
class CmIDLinkedList : public CmContainer
{
public:
    VORN_DECLARE_CMCLASS(CmIDLinkedList, CmContainer)

    CmIDLinkedList() = default;
    // Empty, then copyItemsFrom(other): in mode 1 clones of its items; in modes 0 and 2 the copy
    // stays empty.
    CmIDLinkedList(const CmIDLinkedList& other);
    // Releases the items by the mode.
    ~CmIDLinkedList() override;
    // Empties this list, then copyItemsFrom(other) as the copy does; nothing on self-assignment.
    CmIDLinkedList& operator=(const CmIDLinkedList& other);

    // Takes the other's mode and adds its items, clones in mode 1. From another CmIDLinkedList
    // in mode 0 or 2 nothing is added: its items are linked there and can be in one list only.
    void copyItemsFrom(const CmContainer& other) override;

    // Appends a CmIDLink; false for any other object.
    bool add(CmObject* item) override;
    // Unlinks the iterator's current item and releases it by the mode; an iterator of this list
    // moves on to the following item. False when the iterator is done.
    bool removeAtIterator(CmIterator& iterator) override;
    // Unlinks the item only when contains(item) answers true, which this class never does: lists
    // derived from it that answer contains make it work. remove(CmIDLink*) unlinks by the links.
    bool remove(CmObject* item) override;
    bool removeAt(int32_t index) override;
    // Every item leaves unlinked and is released by the mode.
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    // Null, false and 0 without looking at the items; findEqual and its kin scan by equality.
    CmObject* find(const CmObject*) const override { return nullptr; }
    bool contains(const CmObject*) const override { return false; }
    int32_t countEqual(const CmObject*) const override { return 0; }
    // A new iterator on the head, deleted by the caller; null when it cannot be allocated.
    CmIterator* newIterator() const override;
    CmObject* clone() const override;

    // The insertions answer false for a null or already linked item and, where an existing item
    // or an iterator is involved, when that is not in this list; they retain the item by the mode.
    bool append(CmIDLink* item);
    bool prepend(CmIDLink* item);
    bool insertAfter(CmIDLink* existing, CmIDLink* item);
    bool insertBefore(CmIDLink* existing, CmIDLink* item);
    bool insertAfterIterator(const CmIterator& iterator, CmIDLink* item);
    bool insertBeforeIterator(const CmIterator& iterator, CmIDLink* item);
    // 0 <= index <= count: count appends, 0 prepends, else in front of the item at the index.
    bool insertAt(int32_t index, CmIDLink* item);
    // In the order of the new item's compare: behind the items equal to it, except that an item
    // equal to the head goes in front of it.
    bool addSorted(CmIDLink* item);

    // Unlinks the item when it belongs to this list by its links, releases it by the mode.
    bool remove(CmIDLink* item);
    // Unlink the head (tail) and hand it to the caller without releasing it; null when empty.
    CmIDLink* removeFirst();
    CmIDLink* removeLast();
    // The head (tail) without unlinking it; null when empty. Constant time.
    CmIDLink* getHead() const { return head_; }
    CmIDLink* getTail() const { return tail_; }
    // remove(item) when an item of the list is equal to it.
    bool removeEqual(CmIDLink* item);
    // Scans asking each item's isEqual with the key; a null key finds nothing.
    CmIDLink* findEqual(const CmObject* key) const;
    bool containsEqual(const CmObject* key) const;
    int32_t countEqualItems(const CmObject* key) const;
    int32_t indexOfEqual(const CmObject* key) const;
    // The index of the iterator's current item, -1 when it is not in the list.
    int32_t indexOfIterator(const CmIterator& iterator) const;
    // Links the item in place of the one at the index, releases that by the mode and retains the
    // new one; false for null, a linked item or out of range.
    bool replaceAt(int32_t index, CmIDLink* item);

    // Empties this list (releasing by its mode), then takes the other's items, count and mode;
    // the other is left empty. No reference changes hands. False for itself.
    bool takeOver(CmIDLinkedList& other);
    // Exchanges items, counts and modes; false for itself.
    bool swap(CmIDLinkedList& other);
    // Splice all of the other's items behind (in front of) this list's, leaving the other empty;
    // into an empty list as takeOver. Items move with their references, modes are not compared.
    // False for itself.
    bool appendList(CmIDLinkedList& other);
    bool prependList(CmIDLinkedList& other);

private:
    // The link test: the head, or an item with a previous item.
    bool belongs(const CmIDLink* item) const;
    bool isFree(const CmIDLink* item) const;
    CmIDLink* itemAt(int32_t index) const;
    // The CmIDLink the iterator stands on when it belongs to this list, else null.
    CmIDLink* linkOf(const CmIterator& iterator) const;
    void linkBetween(CmIDLink* before, CmIDLink* after, CmIDLink* item);
    // Unlinks the item and clears its links; not released.
    void unlink(CmIDLink* item);

    CmIDLink* head_ = nullptr;
    CmIDLink* tail_ = nullptr;

    friend class CmIDLinkedListIterator;
};

// Stands on one item (none = done).
class CmIDLinkedListIterator : public CmIterator
{
public:
    explicit CmIDLinkedListIterator(const CmIDLinkedList* list)
        : CmIterator(list), list_(list), item_(list->head_)
    {
    }

    bool done() const override { return item_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return item_; }
    void first() override { item_ = list_->head_; }
    void last() override { item_ = list_->tail_; }
    // Makes the item current when it is a CmIDLink, without asking the list; else done. True.
    bool setTo(const CmObject* item) override;

private:
    const CmIDLinkedList* list_;
    CmIDLink* item_;

    friend class CmIDLinkedList;
};

// A singly linked list of CmILink items that allocates nothing. Only append (the container's
// add) retains its item by the mode; the other insertions add no reference in any mode, so in
// mode 2 their caller hands one over. Items are found by walking from the head. Insertions
// refuse an item that is linked already; every item leaves the list unlinked.
// Not locked: one thread at a time, or readers only.
class CmILinkedList : public CmContainer
{
public:
    VORN_DECLARE_CMCLASS(CmILinkedList, CmContainer)

    CmILinkedList() = default;
    // Empty, then copyItemsFrom(other): in mode 1 clones of its items; in modes 0 and 2 the copy
    // stays empty.
    CmILinkedList(const CmILinkedList& other);
    // Releases the items by the mode.
    ~CmILinkedList() override;
    CmILinkedList& operator=(const CmILinkedList& other);

    // Takes the other's mode and adds its items, clones in mode 1. From another CmILinkedList
    // in mode 0 or 2 nothing is added: its items are linked there and can be in one list only.
    void copyItemsFrom(const CmContainer& other) override;

    // Appends a CmILink; false for any other object.
    bool add(CmObject* item) override;
    // Unlinks the iterator's current item and releases it by the mode; an iterator of this list
    // moves on to the following item. False when the iterator is done.
    bool removeAtIterator(CmIterator& iterator) override;
    // Unlinks the item only when contains(item) answers true, which this class never does.
    bool remove(CmObject* item) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    CmObject* find(const CmObject*) const override { return nullptr; }
    bool contains(const CmObject*) const override { return false; }
    int32_t countEqual(const CmObject*) const override { return 0; }
    CmIterator* newIterator() const override;
    CmObject* clone() const override;

    // Retains the item by the mode; false for null or a linked item.
    bool append(CmILink* item);
    // These add no reference. The existing item is searched in the list; false when absent.
    bool prepend(CmILink* item);
    bool insertAfter(CmILink* existing, CmILink* item);
    bool insertBefore(CmILink* existing, CmILink* item);
    bool insertAfterIterator(const CmIterator& iterator, CmILink* item);
    bool insertBeforeIterator(const CmIterator& iterator, CmILink* item);
    // 0 <= index < count, in front of the item at the index: it never appends.
    bool insertAt(int32_t index, CmILink* item);

    // Unlinks the item when it is in the list and releases it by the mode.
    bool remove(CmILink* item);
    // Unlink the head (tail) and hand it to the caller without releasing it; null when empty.
    CmILink* removeFirst();
    CmILink* removeLast();
    bool removeEqual(CmILink* item);
    CmILink* findEqual(const CmObject* key) const;
    bool containsEqual(const CmObject* key) const;
    int32_t countEqualItems(const CmObject* key) const;
    int32_t indexOfEqual(const CmObject* key) const;
    int32_t indexOfIterator(const CmIterator& iterator) const;
    // Links the item in place of the one at the index and releases that by the mode; adds no
    // reference. False for null, a linked item or out of range.
    bool replaceAt(int32_t index, CmILink* item);

private:
    bool isFree(const CmILink* item) const;
    // The item and the one in front of it (null at the head); null when absent.
    CmILink* findItem(const CmILink* item, CmILink** predecessor) const;
    CmILink* itemAt(int32_t index) const;
    // Links the item behind predecessor (at the head for null).
    void linkAfter(CmILink* predecessor, CmILink* item);
    void unlink(CmILink* predecessor, CmILink* item);

    CmILink* head_ = nullptr;
    CmILink* tail_ = nullptr;

    friend class CmILinkedListIterator;
};

// Stands on one item (none = done); previous walks from the head.
class CmILinkedListIterator : public CmIterator
{
public:
    explicit CmILinkedListIterator(const CmILinkedList* list) : CmIterator(list), list_(list), item_(list->head_) {}

    bool done() const override { return item_ == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return item_; }
    void first() override { item_ = list_->head_; }
    void last() override { item_ = list_->tail_; }

private:
    const CmILinkedList* list_;
    CmILink* item_;

    friend class CmILinkedList;
};

} // namespace vorn
