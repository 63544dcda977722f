// CmContainer, the base of the collections of CmObject pointers with their ownership modes;
// CmIterator, its cursor; CmObjectFilter, the predicate and visitor; CmPtrContainer, one pointer.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class CmContainer;

// A cursor over one container. Not reference counted: whoever asked for it deletes it. It stays
// valid while the container is changed only through the container's removeAtIterator.
class CmIterator
{
public:
    explicit CmIterator(const CmContainer* container) : container_(container) {}
    virtual ~CmIterator() = default;

    // True when there is no current item.
    virtual bool done() const = 0;
    // The current item (null when done), then one step on.
    virtual CmObject* next() = 0;
    // The current item (null when done), then one step back.
    virtual CmObject* previous() = 0;
    // The current item, null when done.
    virtual CmObject* current() const = 0;
    virtual void first() = 0;
    virtual void last() = 0;
    // Moves to the first position holding that very pointer, or to the end; always true.
    virtual bool setTo(const CmObject* item);
    // Steps n times (none for n <= 0) and answers the current item.
    virtual CmObject* skipForward(int32_t n);
    virtual CmObject* skipBack(int32_t n);

    const CmContainer* getContainer() const { return container_; }

protected:
    const CmContainer* container_;
};

// The predicate of the filter algorithms and the visitor of forEach, where false stops the walk.
class CmObjectFilter
{
public:
    virtual ~CmObjectFilter() = default;
    virtual bool test(CmObject* item) = 0;
};

// Ownership modes: kHoldsPlain holds items without references; kTakesOver takes over the caller's
// reference on add, releases on removal and clones when copying in; kAddsReference adds a
// reference on add and releases on removal. Set the mode before the first add.
// Not locked: one thread at a time, or readers only.
class CmContainer : public CmObject
{
public:
    enum Ownership : uint16_t
    {
        kHoldsPlain = 0,
        kTakesOver = 1,
        kAddsReference = 2,
    };

    VORN_DECLARE_CMCLASS(CmContainer, CmObject)

    CmContainer() = default;
    CmContainer& operator=(const CmContainer&) = delete;
    // The base does nothing to the items; every concrete container releases them by its mode.
    ~CmContainer() override = default;

    uint16_t getOwnership() const { return ownership_; }
    void setOwnership(uint16_t mode) { ownership_ = mode; }

    // The count field: the number of items, for arrays their capacity.
    virtual int32_t total() const { return count_; }
    virtual int32_t count() const { return count_; }
    virtual bool isEmpty() const { return count() == 0; }
    // False for a null item or when the container cannot take it; unchanged then.
    virtual bool add(CmObject* item) = 0;
    // Removes the item the iterator stands on; false when it stands on none.
    virtual bool removeAtIterator(CmIterator& iterator) = 0;
    virtual bool remove(CmObject* item) = 0;
    virtual bool removeAt(int32_t index) = 0;
    virtual void removeAll() = 0;
    // Null out of range.
    virtual CmObject* at(int32_t index) const;
    // The first item the key's isEqual accepts; null for a null key or none.
    virtual CmObject* find(const CmObject* key) const;
    virtual bool contains(const CmObject* key) const;
    // True when an item is that very pointer.
    virtual bool containsObject(const CmObject* item) const;
    virtual int32_t countEqual(const CmObject* key) const;
    // The position of the first item the key's isEqual accepts; -1 for a null key or none.
    virtual int32_t indexOf(const CmObject* key) const;
    // A new iterator on the first item, deleted by the caller; null for a container without one.
    virtual CmIterator* newIterator() const = 0;
    // Takes the other's mode, then adds its items in order (clones in mode 1). Items present stay.
    virtual void copyItemsFrom(const CmContainer& other);

    // As copyItemsFrom but keeps this container's mode.
    bool appendAll(const CmContainer& other);
    // Adds the other's items; in mode 2 without keepReferences the other's reference is handed
    // over (released once after the add), in modes 0 and 1 with keepReferences one is added.
    bool addAll(const CmContainer& other, bool keepReferences);
    // Adds the other's items themselves, never clones.
    bool addEach(const CmContainer& other);
    // Removes every item of the other from this container.
    bool removeAllOf(const CmContainer& other);
    // Calls the visitor with the items in order until it answers false.
    void forEach(CmObjectFilter& visitor) const;
    // Visits the items on threadCount threads at once (below 1: one per processor the process
    // may use), each on a contiguous range, the calling thread taking the last and longest one;
    // with one thread or fewer items than minimumCount the calling thread visits them in order.
    // The first false answer stops every range (a few more visits may follow) and the walk
    // answers false. The container must not change meanwhile and the visitor's test must be
    // safe on several threads.
    static bool forEachConcurrently(const CmContainer& container, CmObjectFilter& visitor, int32_t threadCount,
                                    int32_t minimumCount);
    // The first (last) item the filter accepts, null when none.
    CmObject* findFirst(CmObjectFilter& filter) const;
    CmObject* findLast(CmObjectFilter& filter) const;
    // Adds the accepted items to the target; true when at least one was accepted.
    bool collect(CmObjectFilter& filter, CmContainer& target) const;
    // A new "CmLinkedList" in mode 0, owned by the caller, of the items whose own isEqual accepts
    // the key; null when that class is not registered.
    CmContainer* selectEqual(const CmObject* key) const;

    // The mode (16 bits), the item count (32 bits), then each item as an archive object record;
    // false at the first item the archive does not write.
    bool writeBinary(CmStreamContext& archive) const override;
    // Adds the items read without adding references (the archive's reference is taken over),
    // then sets the mode read; mode 0 with items read becomes mode 2, as the container holds
    // the archive's references. An item the archive passed over (not made, not read) is left
    // out, its refusal staying the archive's result, and the others are read. False for a
    // damaged header (mode above 2, negative count) and where the archive cannot read on after
    // an item; the items read so far stay.
    bool readBinary(CmStreamContext& archive) override;
    // As readBinary, but an item the archive passes over ends the read with false (the items
    // read before it stay), for an owner that refuses its own record when any item is missing.
    bool readBinaryWhole(CmStreamContext& archive);
    // The mode as the integer "ownership" (only when not 0), then each item appended as a plain
    // pointer to the object list "obj"; false at the first item the set does not take.
    bool store(FAttributes& attributes) const override;
    // Adds every object of the list "obj" in order, taking over the reference the set hands
    // out, then sets the mode read from "ownership" (0 when absent; 0 with items read becomes
    // 2, as the container holds the set's references).
    bool restore(const FAttributes& attributes) override;

    // A new container of the same class and mode holding the items by the mode's copy rule.
    CmObject* clone() const override = 0;

protected:
    // A copy starts empty in mode 0; the concrete copy constructor then calls copyItemsFrom.
    CmContainer(const CmContainer&) : CmObject() {}

    // Adds a reference in mode 2.
    void retainItem(CmObject* item) const;
    // Releases the item in modes 1 and 2.
    void releaseItem(CmObject* item) const;

    int32_t count_ = 0;
    uint16_t ownership_ = kHoldsPlain;

private:
    enum class PassedOverItem
    {
        kReadOn,
        kEndsRead,
    };
    // The binary form of readBinary and readBinaryWhole.
    bool readItems(CmStreamContext& archive, PassedOverItem rule);
};

// Holds one plain pointer that it never treats as an object: no references, no release.
// It answers its class as CmContainer; it has no iterator and no clone.
class CmPtrContainer : public CmContainer
{
public:
    CmPtrContainer() = default;
    CmPtrContainer(const CmPtrContainer&) = delete;

    // Stores the pointer in place of an earlier one; false for null.
    bool add(CmObject* item) override;
    // Every removal clears the pointer and answers true.
    bool removeAtIterator(CmIterator& iterator) override;
    bool remove(CmObject* item) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmIterator* newIterator() const override { return nullptr; }
    CmObject* clone() const override { return nullptr; }

    // The pointer held, null when empty.
    CmObject* getPointer() const { return pointer_; }

private:
    CmObject* pointer_ = nullptr;
};

} // namespace vorn
