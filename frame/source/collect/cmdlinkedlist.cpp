// The doubly linked object list: node handling, insertion, removal at both ends and lookups.
#include "collect/cmdlinkedlist.h"

#include "base/classfactory.h"
#include "collect/linkchain.h"

#include <new>

namespace vorn {

namespace {

// Keeps the items in a chain of heap nodes with a pointer to each end. The insertions find a
// neighbouring node by end, index, equality or iterator and pass both neighbours to linkBetween.
// The single removals take a node out with unlink, and where the item is to be released this
// happens only afterwards, so the list is whole again before an item's own code can run. Iterators
// point straight at nodes, so a node removed by any route but removeAtIterator leaves an iterator
// standing on it invalid.
FUnknown* createDLinkedList() { return new CmDLinkedList; }

} // namespace

MetaClass CmDLinkedList::metaClass("CmDLinkedList", &createDLinkedList, nullptr, &CmContainer::metaClass);

CmDLinkedList::CmDLinkedList(const CmDLinkedList& other) : CmContainer(other) { copyItemsFrom(other); }

// The nodes belong to this class, so they must be freed here, before the base destructor runs.
CmDLinkedList::~CmDLinkedList() { CmDLinkedList::removeAll(); }

CmDLinkedList& CmDLinkedList::assign(const CmDLinkedList& other)
{
    // Without this test removeAll would empty the source before it is copied.
    if (&other == this)
        return *this;
    // Must come first: the old items have to be released under the present mode, which
    // copyItemsFrom replaces with the other's.
    removeAll();
    copyItemsFrom(other);
    return *this;
}

CmObject* CmDLinkedList::clone() const { return new (std::nothrow) CmDLinkedList(*this); }

CmDLinkedList::Node* CmDLinkedList::findNode(const CmObject* item) const
{
    if (!item)
        return nullptr;
    for (Node* node = head_; node; node = node->next)
        if (node->item == item)
            return node;
    return nullptr;
}

CmDLinkedList::Node* CmDLinkedList::findEqualNode(const CmObject* key) const
{
    return findEqualLink<NodeWalk>(head_, key);
}

CmDLinkedList::Node* CmDLinkedList::nodeAt(int32_t index) const
{
    // The upper bound is strict, so an index equal to count_ finds no node; insertAt handles that
    // case itself.
    if (index < 0 || index >= count_)
        return nullptr;
    Node* node = head_;
    for (int32_t i = 0; i < index && node; ++i)
        node = node->next;
    return node;
}

CmDLinkedList::Node* CmDLinkedList::nodeOf(const CmIterator& iterator) const
{
    auto* own = dynamic_cast<const CmDLinkedListIterator*>(&iterator);
    // An own iterator gives its exact node, which matters when a pointer is held twice: in A, B, A
    // an iterator on the last A gets that node, whereas findNode would answer the first. When it
    // is done, node_ is null and the callers insert nothing.
    if (own && own->list_ == this)
        return own->node_;
    return findNode(iterator.current());
}

bool CmDLinkedList::linkBetween(Node* before, Node* after, CmObject* item)
{
    if (!item)
        return false;
    // Allocated before any link is touched, so a failure leaves the chain as it was.
    Node* node = new (std::nothrow) Node{after, item, before};
    if (!node)
        return false;
    // A null neighbour makes the new node that end of the list; in an empty list both are null and
    // the node becomes head and tail alike.
    if (before)
        before->next = node;
    else
        head_ = node;
    if (after)
        after->previous = node;
    else
        tail_ = node;
    ++count_;
    retainItem(item);
    return true;
}

CmObject* CmDLinkedList::unlink(Node* node)
{
    if (node->previous)
        node->previous->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        tail_ = node->previous;
    --count_;
    CmObject* item = node->item;
    delete node;
    return item;
}

bool CmDLinkedList::add(CmObject* item) { return append(item); }

bool CmDLinkedList::append(CmObject* item) { return linkBetween(tail_, nullptr, item); }

bool CmDLinkedList::prepend(CmObject* item) { return linkBetween(nullptr, head_, item); }

bool CmDLinkedList::insertAt(int32_t index, CmObject* item)
{
    // With three items, indices 0 to 2 go in front of a node, 3 appends and 4 is refused.
    if (index < 0 || index > count_)
        return false;
    if (index == count_)
        return append(item);
    Node* node = nodeAt(index);
    return node && linkBetween(node->previous, node, item);
}

bool CmDLinkedList::insertAfter(const CmObject* key, CmObject* item)
{
    Node* node = item ? findEqualNode(key) : nullptr;
    return node && linkBetween(node, node->next, item);
}

bool CmDLinkedList::insertBefore(const CmObject* key, CmObject* item)
{
    Node* node = item ? findEqualNode(key) : nullptr;
    return node && linkBetween(node->previous, node, item);
}

bool CmDLinkedList::insertAfterIterator(const CmIterator& iterator, CmObject* item)
{
    Node* node = item ? nodeOf(iterator) : nullptr;
    return node && linkBetween(node, node->next, item);
}

bool CmDLinkedList::insertBeforeIterator(const CmIterator& iterator, CmObject* item)
{
    Node* node = item ? nodeOf(iterator) : nullptr;
    return node && linkBetween(node->previous, node, item);
}

CmObject* CmDLinkedList::removeFirst() { return head_ ? unlink(head_) : nullptr; }

CmObject* CmDLinkedList::removeLast() { return tail_ ? unlink(tail_) : nullptr; }

bool CmDLinkedList::remove(CmObject* item)
{
    Node* node = findNode(item);
    if (!node)
        return false;
    releaseItem(unlink(node));
    return true;
}

bool CmDLinkedList::removeAtIterator(CmIterator& iterator)
{
    // The search goes by pointer, so with duplicates the node removed can lie before the
    // iterator's own; the iterator then stays where it is, since its node lives on.
    Node* node = findNode(iterator.current());
    if (!node)
        return false;
    // The iterator must not be left on the freed node.
    auto* own = dynamic_cast<CmDLinkedListIterator*>(&iterator);
    if (own && own->list_ == this && own->node_ == node)
        own->node_ = node->next;
    releaseItem(unlink(node));
    return true;
}

// Out of range, at answers null, which remove refuses. In A, B, A index 2 yields the pointer A, so
// the first node goes and B, A remain.
bool CmDLinkedList::removeAt(int32_t index) { return remove(at(index)); }

void CmDLinkedList::removeAll()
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

bool CmDLinkedList::replaceAt(int32_t index, CmObject* item)
{
    Node* node = item ? nodeAt(index) : nullptr;
    if (!node)
        return false;
    CmObject* old = node->item;
    // The new item is in place before the old one is released, so code run by the release finds
    // the node already updated.
    node->item = item;
    releaseItem(old);
    return true;
}

CmObject* CmDLinkedList::at(int32_t index) const
{
    Node* node = nodeAt(index);
    return node ? node->item : nullptr;
}

CmObject* CmDLinkedList::find(const CmObject* key) const
{
    Node* node = findEqualNode(key);
    return node ? node->item : nullptr;
}

bool CmDLinkedList::contains(const CmObject* key) const { return findEqualNode(key) != nullptr; }

bool CmDLinkedList::containsObject(const CmObject* item) const { return findNode(item) != nullptr; }

int32_t CmDLinkedList::countEqual(const CmObject* key) const { return countEqualLinks<NodeWalk>(head_, key); }

int32_t CmDLinkedList::indexOf(const CmObject* key) const { return indexOfEqualLink<NodeWalk>(head_, key); }

int32_t CmDLinkedList::indexOfIterator(const CmIterator& iterator) const
{
    return indexOfObjectLink<NodeWalk>(head_, iterator.current());
}

CmIterator* CmDLinkedList::newIterator() const { return new (std::nothrow) CmDLinkedListIterator(this); }

// Answers the item it stands on and then steps: over A, B the calls give A, B, null. Once done,
// previous answers null too, until first or last places the iterator again.
CmObject* CmDLinkedListIterator::next()
{
    if (!node_)
        return nullptr;
    CmObject* item = node_->item;
    node_ = node_->next;
    return item;
}

// Also answers before it steps: in A, B one call of next leaves the iterator on B, so previous
// then answers B, not A, and moves to A.
CmObject* CmDLinkedListIterator::previous()
{
    if (!node_)
        return nullptr;
    CmObject* item = node_->item;
    node_ = node_->previous;
    return item;
}

} // namespace vorn
