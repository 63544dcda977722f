// The singly linked object list: node handling, insertion, sorted insertion, removal and lookups.
#include "collect/cmlinkedlist.h"

#include "base/classfactory.h"
#include "collect/linkchain.h"

#include <new>

namespace vorn {

namespace {

// Chains heap nodes from head_ to tail_, each holding one non-null item pointer. Single nodes
// enter through linkAfter and leave through unlink, which keep head_, tail_ and count_ in step;
// removeAll drops the whole chain at once. unlink neither frees nor releases, so its callers
// delete the node and then release the item or hand it out. Iterators hold raw node pointers, so
// removing a node invalidates those standing on it, except the one given to removeAtIterator.
FUnknown* createLinkedList() { return new CmLinkedList; }

} // namespace

MetaClass CmLinkedList::metaClass("CmLinkedList", &createLinkedList, nullptr, &CmContainer::metaClass);

CmLinkedList::CmLinkedList(const CmLinkedList& other) : CmContainer(other) { copyItemsFrom(other); }

// The nodes are private to this class, so they must be freed here, before the base destructor
// runs.
CmLinkedList::~CmLinkedList() { CmLinkedList::removeAll(); }

CmLinkedList& CmLinkedList::assign(const CmLinkedList& other)
{
    // Without this check removeAll would empty the source before it is copied.
    if (&other == this)
        return *this;
    removeAll();
    copyItemsFrom(other);
    return *this;
}

CmObject* CmLinkedList::clone() const { return new (std::nothrow) CmLinkedList(*this); }

// Compares pointers, not isEqual, and keeps before one node behind to supply the link back that
// the nodes lack. predecessor is written only on a hit; null there means the head, which is how
// linkAfter and unlink read it.
CmLinkedList::Node* CmLinkedList::findNode(const CmObject* item, Node** predecessor) const
{
    Node* before = nullptr;
    for (Node* node = head_; node; before = node, node = node->next)
        if (node->item == item) {
            if (predecessor)
                *predecessor = before;
            return node;
        }
    return nullptr;
}

CmLinkedList::Node* CmLinkedList::nodeAt(int32_t index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    Node* node = head_;
    for (int32_t i = 0; i < index && node; ++i)
        node = node->next;
    return node;
}

bool CmLinkedList::linkAfter(Node* predecessor, CmObject* item)
{
    if (!item)
        return false;
    Node* node = new (std::nothrow) Node{nullptr, item};
    if (!node)
        return false;
    if (!predecessor) {
        node->next = head_;
        head_ = node;
    } else {
        node->next = predecessor->next;
        predecessor->next = node;
    }
    // A node with nothing behind it is the new tail. In an empty list predecessor and head_ are
    // null, so the first node becomes both head and tail.
    if (!node->next)
        tail_ = node;
    ++count_;
    retainItem(item);
    return true;
}

CmObject* CmLinkedList::unlink(Node* predecessor, Node* node)
{
    if (predecessor)
        predecessor->next = node->next;
    else
        head_ = node->next;
    // Removing the only node sets tail_ to null along with head_, which append relies on for the
    // next item.
    if (tail_ == node)
        tail_ = predecessor;
    --count_;
    return node->item;
}

bool CmLinkedList::add(CmObject* item) { return append(item); }

bool CmLinkedList::append(CmObject* item) { return linkAfter(tail_, item); }

bool CmLinkedList::prepend(CmObject* item) { return linkAfter(nullptr, item); }

bool CmLinkedList::insertAt(int32_t index, CmObject* item)
{
    if (index < 0 || index > count_)
        return false;
    if (index == 0)
        return prepend(item);
    if (index == count_)
        return append(item);
    return linkAfter(nodeAt(index - 1), item);
}

bool CmLinkedList::insertBefore(const CmObject* existing, CmObject* item)
{
    if (!item || !existing)
        return false;
    Node* predecessor = nullptr;
    // The result of the search has to be tested, because a null predecessor also stands for a
    // match at the head.
    if (!findNode(existing, &predecessor))
        return false;
    return linkAfter(predecessor, item);
}

bool CmLinkedList::insertAfter(const CmObject* existing, CmObject* item)
{
    if (!item || !existing)
        return false;
    Node* node = findNode(existing, nullptr);
    return node && linkAfter(node, item);
}

bool CmLinkedList::insertBeforeIterator(const CmIterator& iterator, CmObject* item)
{
    return insertBefore(iterator.current(), item);
}

bool CmLinkedList::insertAfterIterator(const CmIterator& iterator, CmObject* item)
{
    return insertAfter(iterator.current(), item);
}

bool CmLinkedList::insertAfterNode(const CmLinkedListIterator& at, CmObject* item)
{
    if (!item || at.list_ != this || !at.node_)
        return false;
    return linkAfter(const_cast<Node*>(at.node_), item);
}

bool CmLinkedList::removeAfterNode(const CmLinkedListIterator& at)
{
    if (at.list_ != this || !at.node_ || !at.node_->next)
        return false;
    Node* node = at.node_->next;
    CmObject* item = unlink(const_cast<Node*>(at.node_), node);
    delete node;
    // Released last, when the chain is whole again and the node is gone, as the release may reach
    // back into the list.
    releaseItem(item);
    return true;
}

// Expects a list already sorted by compare. With [1, 3, 3, 5] an item 3 fails both end tests,
// passes the two 3s and is linked in front of 5; on [3, 3] the tail test comes first and a further
// 3 is appended.
bool CmLinkedList::addSorted(CmObject* item)
{
    if (!item)
        return false;
    if (!head_ || item->compare(tail_->item) >= 0)
        return append(item);
    if (item->compare(head_->item) <= 0)
        return prepend(item);
    Node* predecessor = head_;
    while (predecessor->next && item->compare(predecessor->next->item) >= 0)
        predecessor = predecessor->next;
    return linkAfter(predecessor, item);
}

CmObject* CmLinkedList::removeFirst()
{
    if (!head_)
        return nullptr;
    Node* node = head_;
    CmObject* item = unlink(nullptr, node);
    delete node;
    return item;
}

CmObject* CmLinkedList::removeLast()
{
    if (!tail_)
        return nullptr;
    // The node in front of the tail can only be found from the head; with a single node the loop
    // does not run and predecessor stays null.
    Node* predecessor = nullptr;
    for (Node* node = head_; node != tail_; node = node->next)
        predecessor = node;
    Node* node = tail_;
    CmObject* item = unlink(predecessor, node);
    delete node;
    return item;
}

bool CmLinkedList::remove(CmObject* item)
{
    if (!item)
        return false;
    Node* predecessor = nullptr;
    Node* node = findNode(item, &predecessor);
    if (!node)
        return false;
    unlink(predecessor, node);
    delete node;
    releaseItem(item);
    return true;
}

bool CmLinkedList::removeAtIterator(CmIterator& iterator)
{
    CmObject* item = iterator.current();
    if (!item)
        return false;
    Node* predecessor = nullptr;
    Node* node = findNode(item, &predecessor);
    if (!node)
        return false;
    // The iterator must not be left on the freed node.
    auto* own = dynamic_cast<CmLinkedListIterator*>(&iterator);
    // An iterator on a later duplicate keeps its place, since that node survives: on [a, b, a]
    // standing on the second a, the first a is removed.
    if (own && own->list_ == this && own->node_ == node)
        own->node_ = node->next;
    unlink(predecessor, node);
    delete node;
    releaseItem(item);
    return true;
}

bool CmLinkedList::removeAt(int32_t index) { return remove(at(index)); }

void CmLinkedList::removeAll()
{
    // Detached first: an item released here that reaches back into the list finds it empty.
    Node* node = head_;
    head_ = nullptr;
    tail_ = nullptr;
    count_ = 0;
    while (node) {
        Node* following = node->next;
        releaseItem(node->item);
        delete node;
        node = following;
    }
}

bool CmLinkedList::replaceAt(int32_t index, CmObject* item)
{
    Node* node = item ? nodeAt(index) : nullptr;
    if (!node)
        return false;
    CmObject* old = node->item;
    node->item = item;
    releaseItem(old);
    return true;
}

CmObject* CmLinkedList::at(int32_t index) const
{
    Node* node = nodeAt(index);
    return node ? node->item : nullptr;
}

CmObject* CmLinkedList::find(const CmObject* key) const
{
    Node* node = findEqualLink<NodeWalk>(head_, key);
    return node ? node->item : nullptr;
}

// Works because the list holds no null item, so null from find can only mean no match.
bool CmLinkedList::contains(const CmObject* key) const { return find(key) != nullptr; }

bool CmLinkedList::containsObject(const CmObject* item) const { return item && findNode(item, nullptr); }

int32_t CmLinkedList::countEqual(const CmObject* key) const { return countEqualLinks<NodeWalk>(head_, key); }

int32_t CmLinkedList::indexOf(const CmObject* key) const { return indexOfEqualLink<NodeWalk>(head_, key); }

int32_t CmLinkedList::indexOfObject(const CmObject* item) const { return indexOfObjectLink<NodeWalk>(head_, item); }

int32_t CmLinkedList::indexOfIterator(const CmIterator& iterator) const { return indexOfObject(iterator.current()); }

CmIterator* CmLinkedList::newIterator() const { return new (std::nothrow) CmLinkedListIterator(this); }

CmObject* CmLinkedListIterator::next()
{
    if (!node_)
        return nullptr;
    CmObject* item = node_->item;
    node_ = node_->next;
    return item;
}

// Answers the item stood on, then steps back; on the head that leaves the iterator done. After
// last() on [a, b, c] the calls give c, b, a, then null.
CmObject* CmLinkedListIterator::previous()
{
    if (!node_)
        return nullptr;
    CmObject* item = node_->item;
    const CmLinkedList::Node* before = nullptr;
    for (const CmLinkedList::Node* node = list_->head_; node && node != node_; node = node->next)
        before = node;
    node_ = before;
    return item;
}

} // namespace vorn
