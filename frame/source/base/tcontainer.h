// TContainer and TIterator: the abstract container of plain values and its iterator.
#pragma once

#include <cstdint>

namespace vorn {

template <class T>
class TIterator;

// Items are held by value; a container never owns what a pointer item points to.
// Not locked: the owner guards a container shared between threads.
template <class T>
class TContainer
{
public:
    TContainer() = default;
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;
    virtual ~TContainer() = default;

    // A new empty container of the same kind, owned by the caller.
    virtual TContainer* newInstance() const = 0;
    virtual int32_t total() const = 0;
    virtual bool isEmpty() const { return total() == 0; }
    virtual int32_t size() const { return size_; }
    virtual bool add(const T& item) = 0;
    // Removes the first item equal to the iterator's current item.
    virtual bool remove(TIterator<T>& iterator);
    virtual bool remove(const T& item) = 0;
    virtual bool removeAt(int32_t index) = 0;
    virtual void removeAll() = 0;
    // The item at index, or the empty item when the index is out of range.
    virtual T& at(int32_t index);
    // The first equal item, or the empty item.
    virtual T& find(const T& item);
    virtual bool contains(const T& item);
    virtual int32_t countOf(const T& item);
    // A new iterator, deleted by the caller; invalid once the container changes.
    virtual TIterator<T>* newIterator() = 0;

    T& emptyItem() { return empty_; }

protected:
    T empty_{};
    int32_t size_ = 0;
};

template <class T>
class TIterator
{
public:
    virtual ~TIterator() = default;
    virtual bool done() const = 0;
    // The current item, then one step on; the empty item when done.
    virtual T& next() = 0;
    virtual T& previous() = 0;
    virtual T& current() = 0;
    virtual void first() = 0;
    virtual void last() = 0;
};

template <class T>
bool TContainer<T>::remove(TIterator<T>& iterator)
{
    if (iterator.done())
        return false;
    const T item = iterator.current();
    return remove(item);
}

template <class T>
T& TContainer<T>::at(int32_t index)
{
    if (index < 0)
        return empty_;
    TIterator<T>* it = newIterator();
    int32_t i = 0;
    while (!it->done()) {
        T& item = it->next();
        if (i++ == index) {
            delete it;
            return item;
        }
    }
    delete it;
    return empty_;
}

template <class T>
T& TContainer<T>::find(const T& item)
{
    TIterator<T>* it = newIterator();
    while (!it->done()) {
        T& candidate = it->next();
        if (candidate == item) {
            delete it;
            return candidate;
        }
    }
    delete it;
    return empty_;
}

template <class T>
bool TContainer<T>::contains(const T& item)
{
    TIterator<T>* it = newIterator();
    bool found = false;
    while (!found && !it->done())
        found = it->next() == item;
    delete it;
    return found;
}

template <class T>
int32_t TContainer<T>::countOf(const T& item)
{
    TIterator<T>* it = newIterator();
    int32_t count = 0;
    while (!it->done())
        if (it->next() == item)
            ++count;
    delete it;
    return count;
}

} // namespace vorn
