// TArrayBase, TArray, TOrderedArray and TAssociationArray: growable arrays of plain values.
#pragma once

#include "base/arraygrowth.h"
#include "base/tcontainer.h"

#include <algorithm>
#include <new>
#include <utility>

namespace vorn {

template <class T>
class TArrayIterator;

template <class T>
class TArrayBase : public TContainer<T>
{
public:
    // The block is allocated only for a capacity above 0. Growth step 0 refuses to grow, a
    // negative step doubles the capacity (10 slots from 0), a positive one is added to it; the
    // capacity grows to INT32_MAX at most.
    explicit TArrayBase(int32_t capacity = 0, int32_t growth = 10) : growth_(growth)
    {
        if (capacity > 0)
            setCapacity(capacity);
    }
    ~TArrayBase() override { delete[] items_; }

    int32_t total() const override { return count_; }
    bool add(const T& item) override { return insertAt(insertIndex(item), item); }
    bool remove(const T& item) override { return removeAt(indexOf(item)); }
    using TContainer<T>::remove;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    T& at(int32_t index) override { return index >= 0 && index < count_ ? items_[index] : this->empty_; }
    T& find(const T& item) override { return at(indexOf(item)); }
    bool contains(const T& item) override { return indexOf(item) >= 0; }
    int32_t countOf(const T& item) override;
    TIterator<T>* newIterator() override;

    // Where add puts the item.
    virtual int32_t insertIndex(const T& item) const = 0;
    // The index of the first equal item, or -1.
    virtual int32_t indexOf(const T& item) const = 0;

    // Inserts at 0 <= index <= total(); false when full with growth step 0 or out of memory. The
    // item may be a reference into this array.
    bool insertAt(int32_t index, const T& item);
    // Keeps the first min(total, capacity) items; 0 frees the block.
    bool setCapacity(int32_t capacity);
    int32_t getGrowth() const { return growth_; }
    void setGrowth(int32_t growth) { growth_ = growth; }

    T& operator[](int32_t index) { return at(index); }
    const T& operator[](int32_t index) const { return const_cast<TArrayBase*>(this)->at(index); }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

protected:
    bool grow();

    int32_t growth_;
    int32_t count_ = 0;
    T* items_ = nullptr;
};

template <class T>
bool TArrayBase<T>::setCapacity(int32_t capacity)
{
    if (capacity < 0)
        return false;
    if (capacity == 0) {
        delete[] items_;
        items_ = nullptr;
        count_ = 0;
        this->size_ = 0;
        return true;
    }
    T* block = new (std::nothrow) T[capacity];
    if (!block)
        return false;
    const int32_t kept = count_ < capacity ? count_ : capacity;
    for (int32_t i = 0; i < kept; ++i)
        block[i] = std::move(items_[i]);
    delete[] items_;
    items_ = block;
    count_ = kept;
    this->size_ = capacity;
    return true;
}

template <class T>
bool TArrayBase<T>::grow()
{
    const int32_t capacity = grownCapacity(this->size_, growth_);
    return capacity > this->size_ && setCapacity(capacity);
}

template <class T>
bool TArrayBase<T>::insertAt(int32_t index, const T& item)
{
    if (index < 0 || index > count_)
        return false;
    // The item may be one of this array's own: growing frees the block it lies in, and the shift
    // may move another item over it.
    T copy(item);
    if (count_ >= this->size_ && !grow())
        return false;
    // One move of the items behind the place, a memmove for plain items.
    std::move_backward(items_ + index, items_ + count_, items_ + count_ + 1);
    items_[index] = std::move(copy);
    ++count_;
    return true;
}

template <class T>
bool TArrayBase<T>::removeAt(int32_t index)
{
    if (index < 0 || index >= count_)
        return false;
    std::move(items_ + index + 1, items_ + count_, items_ + index);
    items_[count_ - 1] = this->empty_;
    --count_;
    return true;
}

template <class T>
void TArrayBase<T>::removeAll()
{
    for (int32_t i = 0; i < count_; ++i)
        items_[i] = this->empty_;
    count_ = 0;
}

template <class T>
int32_t TArrayBase<T>::countOf(const T& item)
{
    int32_t count = 0;
    for (int32_t i = 0; i < count_; ++i)
        if (items_[i] == item)
            ++count;
    return count;
}

template <class T>
class TArrayIterator : public TIterator<T>
{
public:
    explicit TArrayIterator(TArrayBase<T>& array) : array_(array) {}
    bool done() const override { return index_ < 0 || index_ >= array_.total(); }
    T& next() override { return done() ? array_.emptyItem() : array_.at(index_++); }
    T& previous() override { return done() ? array_.emptyItem() : array_.at(index_--); }
    T& current() override { return done() ? array_.emptyItem() : array_.at(index_); }
    void first() override { index_ = 0; }
    void last() override { index_ = array_.total() - 1; }

private:
    TArrayBase<T>& array_;
    int32_t index_ = 0;
};

template <class T>
TIterator<T>* TArrayBase<T>::newIterator()
{
    return new TArrayIterator<T>(*this);
}

// Appends; searches from index 0 with "==".
template <class T>
class TArray : public TArrayBase<T>
{
public:
    explicit TArray(int32_t capacity = 0, int32_t growth = 10) : TArrayBase<T>(capacity, growth) {}
    TContainer<T>* newInstance() const override { return new TArray<T>(0, 10); }
    int32_t insertIndex(const T&) const override { return this->count_; }
    int32_t indexOf(const T& item) const override
    {
        for (int32_t i = 0; i < this->count_; ++i)
            if (this->items_[i] == item)
                return i;
        return -1;
    }
};

// Keeps its items in ascending order by "<"; equal items keep their order of insertion.
template <class T>
class TOrderedArray : public TArrayBase<T>
{
public:
    explicit TOrderedArray(int32_t capacity = 0, int32_t growth = 10) : TArrayBase<T>(capacity, growth) {}
    TContainer<T>* newInstance() const override { return new TOrderedArray<T>(0, 10); }
    int32_t insertIndex(const T& item) const override;
    int32_t indexOf(const T& item) const override;

private:
    // A binary search that ends at an equal item or at the last probe.
    int32_t probe(const T& item) const;
};

template <class T>
int32_t TOrderedArray<T>::probe(const T& item) const
{
    int32_t low = 0, high = this->count_ - 1, mid = 0;
    while (low <= high) {
        mid = low + (high - low) / 2;
        const T& candidate = this->items_[mid];
        if (candidate == item)
            return mid;
        if (candidate < item)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return mid;
}

template <class T>
int32_t TOrderedArray<T>::insertIndex(const T& item) const
{
    const int32_t count = this->count_;
    if (count == 0 || item < this->items_[0])
        return 0;
    if (!(item < this->items_[count - 1]))
        return count;
    int32_t i = probe(item);
    while (i < count && !(item < this->items_[i]))
        ++i;
    return i;
}

template <class T>
int32_t TOrderedArray<T>::indexOf(const T& item) const
{
    const int32_t count = this->count_;
    if (count <= 3) {
        for (int32_t i = 0; i < count; ++i)
            if (this->items_[i] == item)
                return i;
        return -1;
    }
    int32_t i = probe(item);
    if (!(this->items_[i] == item))
        return -1;
    while (i > 0 && this->items_[i - 1] == item)
        --i;
    return i;
}

// A key and a value, equal when the keys are equal.
template <class K, class V>
struct TAssociation
{
    K key{};
    V value{};
    bool operator==(const TAssociation& other) const { return key == other.key; }
};

template <class K, class V>
class TAssociationArray : public TArray<TAssociation<K, V>>
{
public:
    using Association = TAssociation<K, V>;
    explicit TAssociationArray(int32_t capacity = 0, int32_t growth = 10)
        : TArray<Association>(capacity, growth)
    {
    }
    TContainer<Association>* newInstance() const override { return new TAssociationArray(0, 10); }

    // The value stored under key, or null.
    V* lookup(const K& key)
    {
        Association probe;
        probe.key = key;
        const int32_t i = this->indexOf(probe);
        return i < 0 ? nullptr : &this->items_[i].value;
    }
    bool add(const K& key, const V& value) { return TArray<Association>::add(Association{key, value}); }
    using TArray<Association>::add;
    bool removeKey(const K& key)
    {
        Association probe;
        probe.key = key;
        return this->removeAt(this->indexOf(probe));
    }
};

} // namespace vorn
