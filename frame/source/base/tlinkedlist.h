// TLinkedList, TStack, TQueue, TDLinkedList and TDictionary: linked lists of plain values.
#pragma once

#include "base/tarray.h"
#include "base/tcontainer.h"

#include <new>

namespace vorn {

// Singly linked nodes {next, item}; add appends.
template <class T>
class TLinkedList : public TContainer<T>
{
public:
    struct Node
    {
        Node* next;
        T item;
    };

    TLinkedList() = default;
    ~TLinkedList() override { removeAll(); }

    TContainer<T>* newInstance() const override { return new TLinkedList<T>; }
    int32_t total() const override { return this->size_; }
    bool add(const T& item) override;
    bool insertFirst(const T& item);
    bool remove(const T& item) override;
    using TContainer<T>::remove;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    TIterator<T>* newIterator() override;

    Node* firstNode() const { return first_; }
    Node* lastNode() const { return last_; }

protected:
    // Links a node in at the end; the list owns it from then on.
    void appendNode(Node* node);
    // Takes the node after previous (the first when null) out of the list without freeing it.
    void detach(Node* previous, Node* node);
    void unlink(Node* previous, Node* node);

    Node* first_ = nullptr;
    Node* last_ = nullptr;
};

template <class T>
bool TLinkedList<T>::add(const T& item)
{
    Node* node = new (std::nothrow) Node{nullptr, item};
    if (!node)
        return false;
    appendNode(node);
    return true;
}

template <class T>
void TLinkedList<T>::appendNode(Node* node)
{
    node->next = nullptr;
    if (last_)
        last_->next = node;
    else
        first_ = node;
    last_ = node;
    ++this->size_;
}

template <class T>
bool TLinkedList<T>::insertFirst(const T& item)
{
    Node* node = new (std::nothrow) Node{first_, item};
    if (!node)
        return false;
    first_ = node;
    if (!last_)
        last_ = node;
    ++this->size_;
    return true;
}

template <class T>
void TLinkedList<T>::detach(Node* previous, Node* node)
{
    if (previous)
        previous->next = node->next;
    else
        first_ = node->next;
    if (last_ == node)
        last_ = previous;
    node->next = nullptr;
    --this->size_;
}

template <class T>
void TLinkedList<T>::unlink(Node* previous, Node* node)
{
    detach(previous, node);
    delete node;
}

template <class T>
bool TLinkedList<T>::remove(const T& item)
{
    Node* previous = nullptr;
    for (Node* node = first_; node; previous = node, node = node->next) {
        if (node->item == item) {
            unlink(previous, node);
            return true;
        }
    }
    return false;
}

template <class T>
bool TLinkedList<T>::removeAt(int32_t index)
{
    if (index < 0 || index >= this->size_)
        return false;
    Node* previous = nullptr;
    Node* node = first_;
    for (int32_t i = 0; i < index; ++i) {
        previous = node;
        node = node->next;
    }
    unlink(previous, node);
    return true;
}

template <class T>
void TLinkedList<T>::removeAll()
{
    while (first_) {
        Node* next = first_->next;
        delete first_;
        first_ = next;
    }
    last_ = nullptr;
    this->size_ = 0;
}

template <class T>
class TLinkedListIterator : public TIterator<T>
{
public:
    explicit TLinkedListIterator(TLinkedList<T>& list) : list_(list), node_(list.firstNode()) {}
    bool done() const override { return node_ == nullptr; }
    T& next() override
    {
        if (!node_)
            return list_.emptyItem();
        T& item = node_->item;
        node_ = node_->next;
        return item;
    }
    // Singly linked: stepping back walks from the front.
    T& previous() override
    {
        if (!node_)
            return list_.emptyItem();
        T& item = node_->item;
        typename TLinkedList<T>::Node* before = nullptr;
        for (auto* n = list_.firstNode(); n && n != node_; n = n->next)
            before = n;
        node_ = before;
        return item;
    }
    T& current() override { return node_ ? node_->item : list_.emptyItem(); }
    void first() override { node_ = list_.firstNode(); }
    void last() override { node_ = list_.lastNode(); }

private:
    TLinkedList<T>& list_;
    typename TLinkedList<T>::Node* node_;
};

template <class T>
TIterator<T>* TLinkedList<T>::newIterator()
{
    return new TLinkedListIterator<T>(*this);
}

template <class T>
class TStack : public TLinkedList<T>
{
public:
    TContainer<T>* newInstance() const override { return new TStack<T>; }
};

template <class T>
class TQueue : public TLinkedList<T>
{
public:
    TContainer<T>* newInstance() const override { return new TQueue<T>; }
};

// Doubly linked nodes {next, previous, item}.
template <class T>
class TDLinkedList : public TContainer<T>
{
public:
    struct Node
    {
        Node* next;
        Node* previous;
        T item;
    };

    TDLinkedList() = default;
    ~TDLinkedList() override { removeAll(); }

    TContainer<T>* newInstance() const override { return new TDLinkedList<T>; }
    int32_t total() const override { return this->size_; }
    bool add(const T& item) override;
    bool insertFirst(const T& item);
    bool remove(const T& item) override;
    using TContainer<T>::remove;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    TIterator<T>* newIterator() override;

    Node* firstNode() const { return first_; }
    Node* lastNode() const { return last_; }

protected:
    void unlink(Node* node);

    Node* first_ = nullptr;
    Node* last_ = nullptr;
};

template <class T>
bool TDLinkedList<T>::add(const T& item)
{
    Node* node = new (std::nothrow) Node{nullptr, last_, item};
    if (!node)
        return false;
    if (last_)
        last_->next = node;
    else
        first_ = node;
    last_ = node;
    ++this->size_;
    return true;
}

template <class T>
bool TDLinkedList<T>::insertFirst(const T& item)
{
    Node* node = new (std::nothrow) Node{first_, nullptr, item};
    if (!node)
        return false;
    if (first_)
        first_->previous = node;
    else
        last_ = node;
    first_ = node;
    ++this->size_;
    return true;
}

template <class T>
void TDLinkedList<T>::unlink(Node* node)
{
    if (node->previous)
        node->previous->next = node->next;
    else
        first_ = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        last_ = node->previous;
    delete node;
    --this->size_;
}

template <class T>
bool TDLinkedList<T>::remove(const T& item)
{
    for (Node* node = first_; node; node = node->next) {
        if (node->item == item) {
            unlink(node);
            return true;
        }
    }
    return false;
}

template <class T>
bool TDLinkedList<T>::removeAt(int32_t index)
{
    if (index < 0 || index >= this->size_)
        return false;
    Node* node = first_;
    for (int32_t i = 0; i < index; ++i)
        node = node->next;
    unlink(node);
    return true;
}

template <class T>
void TDLinkedList<T>::removeAll()
{
    while (first_) {
        Node* next = first_->next;
        delete first_;
        first_ = next;
    }
    last_ = nullptr;
    this->size_ = 0;
}

template <class T>
class TDLinkedListIterator : public TIterator<T>
{
public:
    explicit TDLinkedListIterator(TDLinkedList<T>& list) : list_(list), node_(list.firstNode()) {}
    bool done() const override { return node_ == nullptr; }
    T& next() override
    {
        if (!node_)
            return list_.emptyItem();
        T& item = node_->item;
        node_ = node_->next;
        return item;
    }
    T& previous() override
    {
        if (!node_)
            return list_.emptyItem();
        T& item = node_->item;
        node_ = node_->previous;
        return item;
    }
    T& current() override { return node_ ? node_->item : list_.emptyItem(); }
    void first() override { node_ = list_.firstNode(); }
    void last() override { node_ = list_.lastNode(); }

private:
    TDLinkedList<T>& list_;
    typename TDLinkedList<T>::Node* node_;
};

template <class T>
TIterator<T>* TDLinkedList<T>::newIterator()
{
    return new TDLinkedListIterator<T>(*this);
}

// Key/value associations in a doubly linked list, found by key with a linear search.
template <class K, class V>
class TDictionary : public TDLinkedList<TAssociation<K, V>>
{
public:
    using Association = TAssociation<K, V>;
    TContainer<Association>* newInstance() const override { return new TDictionary<K, V>; }

    Association* lookup(const K& key)
    {
        for (auto* node = this->first_; node; node = node->next)
            if (node->item.key == key)
                return &node->item;
        return nullptr;
    }
    bool add(const K& key, const V& value) { return TDLinkedList<Association>::add(Association{key, value}); }
    using TDLinkedList<Association>::add;
    bool removeKey(const K& key)
    {
        for (auto* node = this->first_; node; node = node->next) {
            if (node->item.key == key) {
                this->unlink(node);
                return true;
            }
        }
        return false;
    }
};

} // namespace vorn
