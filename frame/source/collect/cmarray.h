// CmArray, the growable array of CmObject pointers, and CmOrderedArray, its twin kept in compare
// order; CmArrayBase, the storage both share; CmArrayIterator, the cursor over either.
#pragma once

#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

// The storage of the two array kinds: a block of capacity item slots (the container's count
// field holds the capacity, total() answers it) with the items at positions 0 to count() - 1.
// Growth step: a positive step adds that many slots when an add finds the array full, a negative
// one doubles the capacity (10 slots from 0), 0 keeps the capacity fixed.
// Not locked: one thread at a time, or readers only.
class CmArrayBase : public CmContainer
{
public:
    // Removes the items by the mode, then frees the block.
    ~CmArrayBase() override;

    int32_t count() const override { return size_; }
    bool removeAtIterator(CmIterator& iterator) override;
    bool removeAt(int32_t index) override;
    // Keeps the capacity: the next adds need no allocation.
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    CmObject* find(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    bool containsObject(const CmObject* item) const override;
    // The number of items whose own isEqual accepts the key; 0 for a null key.
    int32_t countEqual(const CmObject* key) const override;
    // The first position whose item's own isEqual accepts the key; -1 for a null key or none.
    int32_t indexOf(const CmObject* key) const override;
    CmIterator* newIterator() const override;

    // 0 removes every item and frees the block; a smaller capacity than the count releases the
    // items behind it by the mode. False (nothing changed) for a negative capacity or when the
    // block cannot be allocated.
    bool setCapacity(int32_t capacity);
    // True when an add has a free slot, growing by the step if needed; false for step 0 or
    // when the allocation fails.
    bool ensureSpace();
    int32_t getGrowth() const { return growth_; }

    // The first position holding that very pointer, -1 when none.
    int32_t indexOfObject(const CmObject* item) const;
    // Sorts in place so that no item compares greater than its right neighbour; not stable.
    void sort();

protected:
    CmArrayBase(int32_t initialCapacity, int32_t growth);
    // The other's growth step and capacity, no items yet: the concrete class copies them.
    CmArrayBase(const CmArrayBase& other);
    // Growth step 10 and the other's item count as capacity, no items yet.
    explicit CmArrayBase(const CmContainer& other);

    // Empties this array and takes the other's growth step, capacity, mode and items.
    void assignFrom(const CmArrayBase& other);
    // Opens a slot at the index (0 to count) and stores the item there, retained by the mode;
    // the caller has made space.
    void placeAt(int32_t index, CmObject* item);

    CmObject** items_ = nullptr;
    int32_t size_ = 0;
    int32_t growth_;

private:
    // Frees the block; the items must have been removed.
    void freeBlock();
    bool allocate(int32_t capacity);

    friend class CmArrayIterator;
};

class CmArray : public CmArrayBase
{
public:
    VORN_DECLARE_CMCLASS(CmArray, CmContainer)

    explicit CmArray(int32_t initialCapacity = 0, int32_t growth = 10);
    CmArray(const CmArray& other);
    explicit CmArray(const CmContainer& other);
    CmArray& operator=(const CmArray& other);

    // Appends; false for null or when the array cannot grow.
    bool add(CmObject* item) override;
    // Removes the first slot holding that very pointer.
    bool remove(CmObject* item) override;
    CmObject* clone() const override;
    // The growth step (32 bits, a doubling step written as 10), then the container's form.
    bool writeBinary(CmStreamContext& archive) const override;
    // The step read applies from the end of the read on: the items read always find room.
    bool readBinary(CmStreamContext& archive) override;

    // 0 <= index <= count; false for null, out of range or when the array cannot grow.
    bool insertAt(int32_t index, CmObject* item);
    // Releases the old item by the mode and retains the new one; false for null or out of range.
    bool replaceAt(int32_t index, CmObject* item);
    // The position of the iterator's current item by identity, -1 when none.
    int32_t indexOfIterator(const CmIterator& iterator) const;
    // False when either index is outside the items; true without a move when they are equal.
    bool swap(int32_t i, int32_t j);

    // Inserts into a compare-sorted array: behind the items equal to it, except that an item
    // equal to the first goes in front of it.
    bool addSorted(CmObject* item);
    // Where addSorted puts the item within positions lo to hi (the last index when hi is not in
    // 1 to count - 1); -1 for null, 0 for an empty array.
    int32_t insertPosition(const CmObject* item, int32_t lo, int32_t hi) const;
    // Merges the items of a compare-sorted container into this sorted array in one pass;
    // false when the space cannot be allocated (nothing added then).
    bool addAllSorted(const CmContainer& other);
};

class CmOrderedArray : public CmArrayBase
{
public:
    VORN_DECLARE_CMCLASS(CmOrderedArray, CmContainer)

    explicit CmOrderedArray(int32_t initialCapacity = 0, int32_t growth = 10);
    CmOrderedArray(const CmOrderedArray& other);
    explicit CmOrderedArray(const CmContainer& other);
    CmOrderedArray& operator=(const CmOrderedArray& other);

    // Inserts in compare order, behind every item equal to it; false for null or when the
    // array cannot grow.
    bool add(CmObject* item) override;
    // Removes the first item, from the key's sorted position on, whose isEqual accepts the key.
    bool remove(CmObject* key) override;
    // Binary search by compare (isEqual for up to two items): the first of the items that
    // compare equal to the key; -1 for a null key or none.
    int32_t indexOf(const CmObject* key) const override;
    CmObject* clone() const override;

    // Removes the slot holding that very pointer, searched from its sorted position on.
    bool removeIdentical(const CmObject* item);
    // Where add puts the item; -1 for null or a full array.
    int32_t insertIndex(const CmObject* item) const;
};

// The cursor over either array kind: a position that next and previous move; a position past
// either end stays there.
class CmArrayIterator : public CmIterator
{
public:
    explicit CmArrayIterator(const CmArrayBase* array) : CmIterator(array), array_(array) {}

    bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override { index_ = 0; }
    void last() override { index_ = array_->size_ - 1; }
    // Moves the position by n directly; nothing for n <= 0.
    CmObject* skipForward(int32_t n) override;
    CmObject* skipBack(int32_t n) override;

private:
    const CmArrayBase* array_;
    int32_t index_ = 0;
};

} // namespace vorn
