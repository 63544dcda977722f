// The object arrays: storage and growth, removal, sorted insertion and merging, sorting.
#include "collect/cmarray.h"

#include "base/arraygrowth.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace vorn {

namespace {

// Stores object pointers in one contiguous block, where size_ counts the items in use and count_
// the slots allocated. An insertion secures a free slot first, then writes the pointer and retains
// the item; a removal takes the pointer out of its slot before it releases the item. The plain
// array leaves the order to its caller and offers sorted insertion on request, while the ordered
// one finds each place itself by binary search and so relies on the items keeping their compare
// order. The iterator reads the same block and size directly, so it sees changes made while it is
// in use.
constexpr int32_t kDefaultGrowth = 10;

FUnknown* createArray() { return new CmArray(0, kDefaultGrowth); }
FUnknown* createOrderedArray() { return new CmOrderedArray(0, kDefaultGrowth); }

// The sum is formed in 64 bits, so two large positions cannot overflow. For an empty range with hi
// one below lo the answer is lo - 1, or 0 when lo is 0, because the division truncates towards
// zero: (3, 2) gives 2 and (0, -1) gives 0.
int32_t midpoint(int32_t lo, int32_t hi) { return int32_t((int64_t(lo) + hi) / 2); }

// The binary search on item.compare(items[mid]) within [lo, hi], then the step forward to the
// first item that compares greater than the item: behind every equal item met from there.
// The answer lies in lo to hi + 1 whatever the items' compare answers.
int32_t searchPosition(CmObject* const* items, const CmObject* item, int32_t lo, int32_t hi)
{
    const int32_t start = lo;
    const int32_t end = hi + 1;
    int32_t mid = midpoint(lo, hi);
    while (hi >= lo) {
        const int32_t c = item->compare(items[mid]);
        if (c == 0)
            break;
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
        mid = midpoint(lo, hi);
    }
    // Without a hit mid ends one below lo, which can be start - 1 in a window that begins above 0;
    // max brings it back inside. For 20 in 10, 20, 20, 30 the search hits position 1 and the loop
    // steps over both 20s to 3.
    int32_t position = std::max(mid, start);
    while (position < end && item->compare(items[position]) >= 0)
        ++position;
    return position;
}

// Restores the heap below root within items[0, end).
void siftDown(CmObject** items, int32_t root, int32_t end)
{
    for (;;) {
        // Computed in 64 bits because root * 2 + 1 can leave the 32-bit range in a very large
        // array.
        const int64_t left = int64_t(root) * 2 + 1;
        if (left >= end)
            return;
        int32_t child = int32_t(left);
        // The greater child is the one to move up, otherwise it would end below a smaller sibling.
        // The bound is tested first because the last parent may have a left child alone.
        if (child + 1 < end && items[child]->compare(items[child + 1]) < 0)
            ++child;
        if (items[root]->compare(items[child]) >= 0)
            return;
        std::swap(items[root], items[child]);
        root = child;
    }
}

} // namespace

// CmContainer stands as the parent because CmArrayBase declares no metaclass of its own.
MetaClass CmArray::metaClass("CmArray", &createArray, nullptr, &CmContainer::metaClass);
MetaClass CmOrderedArray::metaClass("CmOrderedArray", &createOrderedArray, nullptr, &CmContainer::metaClass);

CmArrayBase::CmArrayBase(int32_t initialCapacity, int32_t growth) : growth_(growth)
{
    if (initialCapacity > 0)
        allocate(initialCapacity);
}

// This reserves slots and leaves size_ at 0. The concrete constructors copy the items afterwards,
// because a virtual call made from here would not reach their add.
CmArrayBase::CmArrayBase(const CmArrayBase& other) : CmContainer(other), growth_(other.growth_)
{
    if (other.count_ > 0)
        allocate(other.count_);
}

CmArrayBase::CmArrayBase(const CmContainer& other) : growth_(kDefaultGrowth)
{
    if (other.count() > 0)
        allocate(other.count());
}

CmArrayBase::~CmArrayBase()
{
    CmArrayBase::removeAll();
    freeBlock();
}

bool CmArrayBase::allocate(int32_t capacity)
{
    // The trailing parentheses set the slots to null. When the allocation fails count_ stays as it
    // was, so the array does not claim slots it lacks and a later add can try to grow.
    items_ = new (std::nothrow) CmObject*[size_t(capacity)]();
    if (!items_)
        return false;
    count_ = capacity;
    return true;
}

void CmArrayBase::freeBlock()
{
    delete[] items_;
    items_ = nullptr;
    count_ = 0;
}

void CmArrayBase::assignFrom(const CmArrayBase& other)
{
    if (&other == this)
        return;
    // The old items must go while this array still has its own ownership mode, since the copy at
    // the end brings in the other's. The self-test above matters for the same step: it would empty
    // the source.
    removeAll();
    freeBlock();
    growth_ = other.growth_;
    if (other.count_ > 0)
        allocate(other.count_);
    copyItemsFrom(other);
}

bool CmArrayBase::setCapacity(int32_t capacity)
{
    if (capacity < 0)
        return false;
    if (capacity == 0) {
        removeAll();
        freeBlock();
        return true;
    }
    CmObject** block = new (std::nothrow) CmObject*[size_t(capacity)]();
    if (!block)
        return false;
    // The array is complete in its new block before the items cut off are released, so a
    // release that reaches back into the array sees a consistent one.
    CmObject** old = items_;
    const int32_t oldSize = size_;
    const int32_t kept = std::min(size_, capacity);
    // With nothing to keep the old block may be null, which memcpy must not be given.
    if (kept > 0)
        std::memcpy(block, old, size_t(kept) * sizeof(CmObject*));
    items_ = block;
    size_ = kept;
    count_ = capacity;
    // Shrinking 5 items to capacity 3 keeps positions 0 to 2 and releases 3 and 4 from the old
    // block, which is therefore deleted last.
    for (int32_t i = kept; i < oldSize; ++i)
        releaseItem(old[i]);
    delete[] old;
    return true;
}

bool CmArrayBase::ensureSpace()
{
    if (size_ < count_)
        return true;
    const int32_t capacity = grownCapacity(count_, growth_);
    // The comparison turns a growth that yields no larger capacity, as with step 0, into a refusal
    // instead of a pointless reallocation.
    return capacity > count_ && setCapacity(capacity);
}

void CmArrayBase::placeAt(int32_t index, CmObject* item)
{
    // The ranges overlap, hence memmove. With 4 items and index 1 the three pointers at 1 to 3
    // move to 2 to 4; at index 4 there is nothing to move.
    if (index < size_)
        std::memmove(items_ + index + 1, items_ + index, size_t(size_ - index) * sizeof(CmObject*));
    items_[index] = item;
    ++size_;
    retainItem(item);
}

bool CmArrayBase::removeAtIterator(CmIterator& iterator)
{
    // The iterator gives up its item, not its position, so the first slot holding that pointer is
    // removed. An iterator past either end gives null, which is not found and answers false.
    const int32_t index = indexOfObject(iterator.current());
    return index >= 0 && removeAt(index);
}

bool CmArrayBase::removeAt(int32_t index)
{
    if (index < 0 || index >= size_)
        return false;
    CmObject* item = items_[index];
    std::memmove(items_ + index, items_ + index + 1, size_t(size_ - index - 1) * sizeof(CmObject*));
    // The gap is closed and the size lowered before the release, so a release that reaches back
    // into the array no longer meets the item.
    --size_;
    items_[size_] = nullptr;
    releaseItem(item);
    return true;
}

void CmArrayBase::removeAll()
{
    for (int32_t i = 0; i < size_; ++i) {
        CmObject* item = items_[i];
        // Cleared before the release, so the block does not keep a pointer to an object that may
        // be destroyed by it.
        items_[i] = nullptr;
        releaseItem(item);
    }
    size_ = 0;
}

CmObject* CmArrayBase::at(int32_t index) const { return index >= 0 && index < size_ ? items_[index] : nullptr; }

// A key that is not found gives -1, which at turns into null. indexOf is virtual, so in a
// CmOrderedArray this is the binary search.
CmObject* CmArrayBase::find(const CmObject* key) const { return at(indexOf(key)); }

bool CmArrayBase::contains(const CmObject* key) const { return indexOf(key) > -1; }

bool CmArrayBase::containsObject(const CmObject* item) const { return indexOfObject(item) > -1; }

int32_t CmArrayBase::countEqual(const CmObject* key) const
{
    if (!key)
        return 0;
    int32_t equal = 0;
    for (int32_t i = 0; i < size_; ++i)
        if (items_[i]->isEqual(key))
            ++equal;
    return equal;
}

int32_t CmArrayBase::indexOf(const CmObject* key) const
{
    if (!key)
        return -1;
    for (int32_t i = 0; i < size_; ++i)
        if (items_[i]->isEqual(key))
            return i;
    return -1;
}

int32_t CmArrayBase::indexOfObject(const CmObject* item) const
{
    if (!item)
        return -1;
    for (int32_t i = 0; i < size_; ++i)
        if (items_[i] == item)
            return i;
    return -1;
}

CmIterator* CmArrayBase::newIterator() const { return new (std::nothrow) CmArrayIterator(this); }

void CmArrayBase::sort()
{
    // Heap sort: in place, and bounded even when the items' compare is not a consistent order.
    for (int32_t root = size_ / 2 - 1; root >= 0; --root)
        siftDown(items_, root, size_);
    // The root holds the greatest item; it is swapped behind the shrinking heap and the new root
    // sifted down. With 5 items the first loop starts at root 1, the last one with a child, and
    // this loop fills positions 4 down to 1.
    for (int32_t end = size_ - 1; end > 0; --end) {
        std::swap(items_[0], items_[end]);
        siftDown(items_, 0, end);
    }
}

CmArray::CmArray(int32_t initialCapacity, int32_t growth) : CmArrayBase(initialCapacity, growth) {}

CmArray::CmArray(const CmArray& other) : CmArrayBase(other) { copyItemsFrom(other); }

CmArray::CmArray(const CmContainer& other) : CmArrayBase(other) { copyItemsFrom(other); }

CmArray& CmArray::operator=(const CmArray& other)
{
    assignFrom(other);
    return *this;
}

CmObject* CmArray::clone() const { return new (std::nothrow) CmArray(*this); }

bool CmArray::writeBinary(CmStreamContext& archive) const
{
    // A step of -1 is written as 10, while 0 and 25 are written as they are; an array that doubled
    // therefore comes back growing by 10.
    if (!archive.getStreamer().writeInt32(growth_ < 0 ? kDefaultGrowth : growth_))
        return false;
    return CmContainer::writeBinary(archive);
}

bool CmArray::readBinary(CmStreamContext& archive)
{
    int32_t growth = 0;
    if (!archive.getStreamer().readInt32(growth))
        return false;
    // A fixed array (step 0) would refuse the items it was written with.
    growth_ = -1;
    // The step read is put in place even when the items fail to load, so the temporary doubling
    // does not outlive this call.
    const bool complete = CmContainer::readBinary(archive);
    growth_ = growth;
    return complete;
}

bool CmArray::add(CmObject* item)
{
    if (!item || !ensureSpace())
        return false;
    items_[size_++] = item;
    retainItem(item);
    return true;
}

bool CmArray::remove(CmObject* item)
{
    // Compares pointers: an equal but different object is not removed.
    const int32_t index = indexOfObject(item);
    return index >= 0 && removeAt(index);
}

bool CmArray::insertAt(int32_t index, CmObject* item)
{
    // ensureSpace comes last in the chain, so a null item or a bad index is refused without
    // growing the block.
    if (!item || index < 0 || index > size_ || !ensureSpace())
        return false;
    placeAt(index, item);
    return true;
}

bool CmArray::replaceAt(int32_t index, CmObject* item)
{
    if (!item || index < 0 || index >= size_)
        return false;
    // Retained before the old one is released: replacing an item by itself keeps it alive.
    CmObject* old = items_[index];
    items_[index] = item;
    retainItem(item);
    releaseItem(old);
    return true;
}

int32_t CmArray::indexOfIterator(const CmIterator& iterator) const { return indexOfObject(iterator.current()); }

bool CmArray::swap(int32_t i, int32_t j)
{
    if (i < 0 || i >= size_ || j < 0 || j >= size_)
        return false;
    std::swap(items_[i], items_[j]);
    return true;
}

bool CmArray::addSorted(CmObject* item)
{
    if (!item)
        return false;
    if (size_ == 0)
        return add(item);
    int32_t position;
    // The end is tested before the front, so when all items are equal to the new one it is
    // appended. In 1, 1, 3 a new 3 goes to position 3, a new 1 to position 0, and a 2 is left to
    // the search.
    if (item->compare(items_[size_ - 1]) >= 0)
        position = size_;
    else if (item->compare(items_[0]) <= 0)
        position = 0;
    else
        position = searchPosition(items_, item, 0, size_ - 1);
    return insertAt(position, item);
}

int32_t CmArray::insertPosition(const CmObject* item, int32_t lo, int32_t hi) const
{
    if (!item)
        return -1;
    if (size_ == 0)
        return 0;
    // A hi of 0 stands for the last index, which lets addAllSorted start with an open window of 0
    // and 0.
    if (hi <= 0 || hi >= size_)
        hi = size_ - 1;
    lo = std::max(lo, 0);
    // Reached when an earlier answer was the end of the array: with 3 items and lo 3, hi becomes 2
    // and the answer is 3.
    if (lo > hi)
        return std::min(lo, size_);
    // The shortcuts for the two ends apply when the window touches that end; a narrower window
    // goes straight to the search.
    if (hi == size_ - 1 && item->compare(items_[size_ - 1]) >= 0)
        return size_;
    if (lo == 0 && item->compare(items_[0]) <= 0)
        return 0;
    return searchPosition(items_, item, lo, hi);
}

bool CmArray::addAllSorted(const CmContainer& other)
{
    // The other's items are taken first: merging an array into itself then works too.
    const int32_t announced = other.count();
    if (announced <= 0)
        return true;
    std::unique_ptr<CmObject*[]> incoming(new (std::nothrow) CmObject*[size_t(announced)]);
    std::unique_ptr<int32_t[]> positions(new (std::nothrow) int32_t[size_t(announced)]);
    if (!incoming || !positions)
        return false;
    int32_t n = 0;
    if (std::unique_ptr<CmIterator> it{other.newIterator()}) {
        // The bound on n protects the two buffers, sized by the announced count, from an iterator
        // that delivers more.
        while (n < announced && !it->done())
            if (CmObject* item = it->next())
                incoming[n++] = item;
    }
    if (n == 0)
        return true;
    if (int64_t(size_) + n > std::numeric_limits<int32_t>::max())
        return false;
    // Grows once to the exact total rather than by the growth step. Until this has succeeded the
    // array is unchanged.
    if (count_ < size_ + n && !setCapacity(size_ + n))
        return false;

    // The first and last item of the batch decide for the whole of it, which relies on the batch
    // being sorted. The size test comes first because an empty array has no last item to compare
    // with.
    if (size_ == 0 || incoming[0]->compare(items_[size_ - 1]) >= 0) {
        std::memcpy(items_ + size_, incoming.get(), size_t(n) * sizeof(CmObject*));
    } else if (incoming[n - 1]->compare(items_[0]) <= 0) {
        std::memmove(items_ + n, items_, size_t(size_) * sizeof(CmObject*));
        std::memcpy(items_, incoming.get(), size_t(n) * sizeof(CmObject*));
    } else {
        // Positions against the items as they were, found inwards from both ends of the batch,
        // each one narrowing the window of the next.
        int32_t lo = 0;
        int32_t hi = 0;
        for (int32_t left = 0, right = n - 1; left <= right; ++left, --right) {
            positions[left] = insertPosition(incoming[left], lo, hi);
            lo = positions[left];
            if (right == left)
                break;
            positions[right] = insertPosition(incoming[right], lo, hi);
            hi = positions[right];
        }
        // A batch out of order (or an inconsistent compare) must still give rising positions.
        for (int32_t k = 1; k < n; ++k)
            positions[k] = std::clamp(positions[k], positions[k - 1], size_);
        // One pass from the back: the old items from position p(k) on move up by k + 1.
        int32_t upper = size_;
        // Merging 20, 40 into 10, 30, 50 gives positions 1 and 2. For k = 1 the 50 moves from 2 to
        // 4 and 40 lands on 3; for k = 0 the 30 moves from 1 to 2 and 20 lands on 1. Going
        // forwards would overwrite old items not yet moved.
        for (int32_t k = n - 1; k >= 0; --k) {
            const int32_t p = positions[k];
            std::memmove(items_ + p + k + 1, items_ + p, size_t(upper - p) * sizeof(CmObject*));
            items_[p + k] = incoming[k];
            upper = p;
        }
    }
    size_ += n;
    for (int32_t k = 0; k < n; ++k)
        retainItem(incoming[k]);
    return true;
}

CmOrderedArray::CmOrderedArray(int32_t initialCapacity, int32_t growth) : CmArrayBase(initialCapacity, growth) {}

CmOrderedArray::CmOrderedArray(const CmOrderedArray& other) : CmArrayBase(other) { copyItemsFrom(other); }

CmOrderedArray::CmOrderedArray(const CmContainer& other) : CmArrayBase(other) { copyItemsFrom(other); }

CmOrderedArray& CmOrderedArray::operator=(const CmOrderedArray& other)
{
    assignFrom(other);
    return *this;
}

CmObject* CmOrderedArray::clone() const { return new (std::nothrow) CmOrderedArray(*this); }

bool CmOrderedArray::add(CmObject* item)
{
    if (!item || !ensureSpace())
        return false;
    // Asked after ensureSpace, because insertIndex answers -1 for a full array.
    const int32_t position = insertIndex(item);
    if (position < 0)
        return false;
    placeAt(position, item);
    return true;
}

int32_t CmOrderedArray::insertIndex(const CmObject* item) const
{
    if (!item || size_ == count_)
        return -1;
    // Strictly less: an item equal to the first one must go behind it, so it falls through to the
    // search.
    if (size_ == 0 || item->compare(items_[0]) < 0)
        return 0;
    if (item->compare(items_[size_ - 1]) >= 0)
        return size_;
    int32_t lo = 0;
    int32_t hi = size_ - 1;
    int32_t mid = hi / 2;
    while (hi >= lo) {
        const int32_t c = items_[mid]->compare(item);
        if (c == 0)
            break;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
        mid = midpoint(lo, hi);
    }
    // Without a hit mid may rest on either side of the gap. If the item there is greater its slot
    // is the answer; otherwise the scan starts behind it. For 20 in 10, 20, 20, 30 mid is 1 and
    // the scan ends at 3.
    if (item->compare(items_[mid]) < 0)
        return mid;
    int32_t position = mid + 1;
    while (position < size_ && item->compare(items_[position]) >= 0)
        ++position;
    return position;
}

int32_t CmOrderedArray::indexOf(const CmObject* key) const
{
    if (!key || size_ == 0)
        return -1;
    if (size_ <= 2)
        return CmArrayBase::indexOf(key);
    int32_t lo = 0;
    int32_t hi = size_ - 1;
    while (lo <= hi) {
        int32_t mid = midpoint(lo, hi);
        const int32_t c = items_[mid]->compare(key);
        if (c == 0) {
            // The search may land in the middle of an equal run. For 20 in 10, 20, 20, 20, 30 it
            // hits position 2 and steps back to 1.
            while (mid > 0 && items_[mid - 1]->compare(key) == 0)
                --mid;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

bool CmOrderedArray::remove(CmObject* key)
{
    const int32_t start = indexOf(key);
    if (start < 0)
        return false;
    // Items can tie in compare and still differ in isEqual, so the scan goes on from the first tie
    // until isEqual accepts one.
    for (int32_t i = start; i < size_; ++i)
        if (items_[i]->isEqual(key))
            return removeAt(i);
    return false;
}

bool CmOrderedArray::removeIdentical(const CmObject* item)
{
    const int32_t start = indexOf(item);
    if (start < 0)
        return false;
    for (int32_t i = start; i < size_; ++i)
        if (items_[i] == item)
            return removeAt(i);
    return false;
}

// The position ranges from -1, before the first item, to size_, behind the last; both count as
// done. The size is read anew on each call.
bool CmArrayIterator::done() const { return index_ < 0 || index_ >= array_->size_; }

CmObject* CmArrayIterator::current() const { return done() ? nullptr : array_->items_[index_]; }

CmObject* CmArrayIterator::next()
{
    // Answers the item being left, not the one arrived at. From -1 this is null and the position
    // moves to 0, so the iteration can start again after running off the front.
    CmObject* item = current();
    if (index_ < array_->size_)
        ++index_;
    return item;
}

CmObject* CmArrayIterator::previous()
{
    CmObject* item = current();
    if (index_ >= 0)
        --index_;
    return item;
}

CmObject* CmArrayIterator::skipForward(int32_t n)
{
    // The sum is taken in 64 bits and capped at size_, so a huge n ends behind the last item
    // instead of wrapping round.
    if (n > 0 && index_ < array_->size_)
        index_ = int32_t(std::min<int64_t>(int64_t(index_) + n, array_->size_));
    return current();
}

CmObject* CmArrayIterator::skipBack(int32_t n)
{
    if (n > 0 && index_ >= 0)
        index_ = int32_t(std::max<int64_t>(int64_t(index_) - n, -1));
    return current();
}

} // namespace vorn
