// THashTable: plain values in buckets chosen by a hash function.
#pragma once

#include "base/tcontainer.h"

#include <new>

namespace vorn {

template <class T>
class THashTable : public TContainer<T>
{
public:
    using HashFunction = uint32_t (*)(const T& item, uint32_t bucketCount);

    struct Node
    {
        Node* next;
        T item;
    };
    struct Bucket
    {
        int32_t count;
        Node* first;
        Node* last;
    };

    // A bucket count of 0 or less becomes 1.
    THashTable(HashFunction hash, int32_t buckets) : hash_(hash)
    {
        this->size_ = buckets > 0 ? buckets : 1;
        buckets_ = new Bucket[this->size_]();
    }
    ~THashTable() override
    {
        removeAll();
        delete[] buckets_;
    }

    TContainer<T>* newInstance() const override { return new THashTable<T>(hash_, 10); }
    int32_t total() const override { return count_; }
    // No duplicate check: an item added twice is held twice.
    bool add(const T& item) override;
    bool remove(const T& item) override;
    using TContainer<T>::remove;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    T& at(int32_t index) override;
    T& find(const T& item) override;
    bool contains(const T& item) override;
    TIterator<T>* newIterator() override;

    Bucket* bucketAt(int32_t index) const { return &buckets_[index]; }

private:
    Bucket* bucketOf(const T& item) const { return &buckets_[hash_(item, uint32_t(this->size_)) % uint32_t(this->size_)]; }
    void unlink(Bucket* bucket, Node* previous, Node* node);

    HashFunction hash_;
    int32_t count_ = 0;
    Bucket* buckets_;
};

template <class T>
bool THashTable<T>::add(const T& item)
{
    if (!hash_)
        return false;
    Node* node = new (std::nothrow) Node{nullptr, item};
    if (!node)
        return false;
    Bucket* bucket = bucketOf(item);
    if (bucket->last)
        bucket->last->next = node;
    else
        bucket->first = node;
    bucket->last = node;
    ++bucket->count;
    ++count_;
    return true;
}

template <class T>
void THashTable<T>::unlink(Bucket* bucket, Node* previous, Node* node)
{
    if (previous)
        previous->next = node->next;
    else
        bucket->first = node->next;
    if (bucket->last == node)
        bucket->last = previous;
    delete node;
    --bucket->count;
    --count_;
}

template <class T>
bool THashTable<T>::remove(const T& item)
{
    if (!hash_)
        return false;
    Bucket* bucket = bucketOf(item);
    Node* previous = nullptr;
    for (Node* node = bucket->first; node; previous = node, node = node->next) {
        if (node->item == item) {
            unlink(bucket, previous, node);
            return true;
        }
    }
    return false;
}

template <class T>
bool THashTable<T>::removeAt(int32_t index)
{
    if (index < 0 || index >= count_)
        return false;
    for (int32_t b = 0; b < this->size_; ++b) {
        Bucket* bucket = &buckets_[b];
        if (index >= bucket->count) {
            index -= bucket->count;
            continue;
        }
        Node* previous = nullptr;
        Node* node = bucket->first;
        while (index-- > 0) {
            previous = node;
            node = node->next;
        }
        unlink(bucket, previous, node);
        return true;
    }
    return false;
}

template <class T>
void THashTable<T>::removeAll()
{
    for (int32_t b = 0; b < this->size_; ++b) {
        Bucket& bucket = buckets_[b];
        while (bucket.first) {
            Node* next = bucket.first->next;
            delete bucket.first;
            bucket.first = next;
        }
        bucket.last = nullptr;
        bucket.count = 0;
    }
    count_ = 0;
}

template <class T>
T& THashTable<T>::at(int32_t index)
{
    if (index < 0 || index >= count_)
        return this->empty_;
    for (int32_t b = 0; b < this->size_; ++b) {
        Bucket& bucket = buckets_[b];
        if (index >= bucket.count) {
            index -= bucket.count;
            continue;
        }
        Node* node = bucket.first;
        while (index-- > 0)
            node = node->next;
        return node->item;
    }
    return this->empty_;
}

template <class T>
T& THashTable<T>::find(const T& item)
{
    if (!hash_)
        return this->empty_;
    for (Node* node = bucketOf(item)->first; node; node = node->next)
        if (node->item == item)
            return node->item;
    return this->empty_;
}

template <class T>
bool THashTable<T>::contains(const T& item)
{
    if (!hash_)
        return false;
    for (Node* node = bucketOf(item)->first; node; node = node->next)
        if (node->item == item)
            return true;
    return false;
}

// Walks the buckets in index order, each from its first node to its last.
template <class T>
class THashTableIterator : public TIterator<T>
{
public:
    explicit THashTableIterator(THashTable<T>& table) : table_(table) { first(); }
    bool done() const override { return node_ == nullptr; }
    T& next() override
    {
        if (!node_)
            return table_.emptyItem();
        T& item = node_->item;
        node_ = node_->next;
        if (!node_)
            seekForward(bucket_ + 1);
        return item;
    }
    T& previous() override
    {
        if (!node_)
            return table_.emptyItem();
        T& item = node_->item;
        typename THashTable<T>::Node* before = nullptr;
        for (auto* n = table_.bucketAt(bucket_)->first; n && n != node_; n = n->next)
            before = n;
        node_ = before;
        if (!node_)
            seekBackward(bucket_ - 1);
        return item;
    }
    T& current() override { return node_ ? node_->item : table_.emptyItem(); }
    void first() override { seekForward(0); }
    void last() override { seekBackward(table_.size() - 1); }

private:
    void seekForward(int32_t from)
    {
        node_ = nullptr;
        for (bucket_ = from; bucket_ < table_.size(); ++bucket_) {
            node_ = table_.bucketAt(bucket_)->first;
            if (node_)
                return;
        }
    }
    void seekBackward(int32_t from)
    {
        node_ = nullptr;
        for (bucket_ = from; bucket_ >= 0; --bucket_) {
            node_ = table_.bucketAt(bucket_)->last;
            if (node_)
                return;
        }
    }

    THashTable<T>& table_;
    typename THashTable<T>::Node* node_ = nullptr;
    int32_t bucket_ = 0;
};

template <class T>
TIterator<T>* THashTable<T>::newIterator()
{
    return new THashTableIterator<T>(*this);
}

} // namespace vorn
