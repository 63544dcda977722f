// The intrusive object lists: linking and unlinking items, splicing, equality scans and cursors.
#include "collect/cmilinkedlist.h"

#include "base/classfactory.h"
#include "collect/linkchain.h"

#include <new>
#include <utility>

namespace vorn {

namespace {

FUnknown* createIDLink() { return new CmIDLink; }
FUnknown* createILink() { return new CmILink; }
FUnknown* createIDLinkedList() { return new CmIDLinkedList; }
FUnknown* createILinkedList() { return new CmILinkedList; }

CmIDLink* asIDLink(CmObject* object)
{
    return object && object->isTypeOf("CmIDLink") ? static_cast<CmIDLink*>(object) : nullptr;
}

CmILink* asILink(CmObject* object)
{
    return object && object->isTypeOf("CmILink") ? static_cast<CmILink*>(object) : nullptr;
}

} // namespace

MetaClass CmIDLink::metaClass("CmIDLink", &createIDLink, nullptr, &CmObject::metaClass);
MetaClass CmILink::metaClass("CmILink", &createILink, nullptr, &CmObject::metaClass);
MetaClass CmIDLinkedList::metaClass("CmIDLinkedList", &createIDLinkedList, nullptr, &CmContainer::metaClass);
MetaClass CmILinkedList::metaClass("CmILinkedList", &createILinkedList, nullptr, &CmContainer::metaClass);

CmObject* CmIDLink::clone() const { return new (std::nothrow) CmIDLink(*this); }

CmObject* CmILink::clone() const { return new (std::nothrow) CmILink(*this); }

// --- CmIDLinkedList ---

CmIDLinkedList::CmIDLinkedList(const CmIDLinkedList& other) : CmContainer(other) { copyItemsFrom(other); }

CmIDLinkedList::~CmIDLinkedList() { CmIDLinkedList::removeAll(); }

CmIDLinkedList& CmIDLinkedList::operator=(const CmIDLinkedList& other)
{
    if (&other == this)
        return *this;
    removeAll();
    copyItemsFrom(other);
    return *this;
}

CmObject* CmIDLinkedList::clone() const { return new (std::nothrow) CmIDLinkedList(*this); }

void CmIDLinkedList::copyItemsFrom(const CmContainer& other)
{
    if (other.getOwnership() != kTakesOver && dynamic_cast<const CmIDLinkedList*>(&other)) {
        ownership_ = other.getOwnership();
        return;
    }
    CmContainer::copyItemsFrom(other);
}

bool CmIDLinkedList::belongs(const CmIDLink* item) const
{
    return item && count_ > 0 && (item == head_ || item->previous_);
}

bool CmIDLinkedList::isFree(const CmIDLink* item) const
{
    return item && !item->next_ && !item->previous_ && item != head_;
}

CmIDLink* CmIDLinkedList::itemAt(int32_t index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    CmIDLink* item = head_;
    for (int32_t i = 0; i < index && item; ++i)
        item = item->next_;
    return item;
}

CmIDLink* CmIDLinkedList::linkOf(const CmIterator& iterator) const
{
    CmIDLink* item = asIDLink(iterator.current());
    return belongs(item) ? item : nullptr;
}

void CmIDLinkedList::linkBetween(CmIDLink* before, CmIDLink* after, CmIDLink* item)
{
    item->previous_ = before;
    item->next_ = after;
    if (before)
        before->next_ = item;
    else
        head_ = item;
    if (after)
        after->previous_ = item;
    else
        tail_ = item;
    ++count_;
    retainItem(item);
}

void CmIDLinkedList::unlink(CmIDLink* item)
{
    if (item->previous_)
        item->previous_->next_ = item->next_;
    else
        head_ = item->next_;
    if (item->next_)
        item->next_->previous_ = item->previous_;
    else
        tail_ = item->previous_;
    item->next_ = nullptr;
    item->previous_ = nullptr;
    --count_;
}

bool CmIDLinkedList::add(CmObject* item) { return append(asIDLink(item)); }

bool CmIDLinkedList::append(CmIDLink* item)
{
    if (!isFree(item))
        return false;
    linkBetween(tail_, nullptr, item);
    return true;
}

bool CmIDLinkedList::prepend(CmIDLink* item)
{
    if (!isFree(item))
        return false;
    linkBetween(nullptr, head_, item);
    return true;
}

bool CmIDLinkedList::insertAfter(CmIDLink* existing, CmIDLink* item)
{
    if (!isFree(item) || !belongs(existing))
        return false;
    linkBetween(existing, existing->next_, item);
    return true;
}

bool CmIDLinkedList::insertBefore(CmIDLink* existing, CmIDLink* item)
{
    if (!isFree(item) || !belongs(existing))
        return false;
    linkBetween(existing->previous_, existing, item);
    return true;
}

bool CmIDLinkedList::insertAfterIterator(const CmIterator& iterator, CmIDLink* item)
{
    return insertAfter(linkOf(iterator), item);
}

bool CmIDLinkedList::insertBeforeIterator(const CmIterator& iterator, CmIDLink* item)
{
    return insertBefore(linkOf(iterator), item);
}

bool CmIDLinkedList::insertAt(int32_t index, CmIDLink* item)
{
    if (index < 0 || index > count_ || !isFree(item))
        return false;
    if (index == count_)
        return append(item);
    return insertBefore(itemAt(index), item);
}

bool CmIDLinkedList::addSorted(CmIDLink* item)
{
    if (!isFree(item))
        return false;
    if (!head_ || item->compare(tail_) >= 0)
        return append(item);
    if (item->compare(head_) <= 0)
        return prepend(item);
    CmIDLink* before = head_;
    while (before->next_ && item->compare(before->next_) >= 0)
        before = before->next_;
    linkBetween(before, before->next_, item);
    return true;
}

bool CmIDLinkedList::remove(CmIDLink* item)
{
    if (!belongs(item))
        return false;
    unlink(item);
    releaseItem(item);
    return true;
}

bool CmIDLinkedList::remove(CmObject* item)
{
    if (!contains(item))
        return false;
    return remove(asIDLink(item));
}

CmIDLink* CmIDLinkedList::removeFirst()
{
    CmIDLink* item = head_;
    if (item)
        unlink(item);
    return item;
}

CmIDLink* CmIDLinkedList::removeLast()
{
    CmIDLink* item = tail_;
    if (item)
        unlink(item);
    return item;
}

bool CmIDLinkedList::removeAtIterator(CmIterator& iterator)
{
    CmIDLink* item = linkOf(iterator);
    if (!item)
        return false;
    // The iterator must not be left on an item that may be released.
    auto* own = dynamic_cast<CmIDLinkedListIterator*>(&iterator);
    if (own && own->list_ == this && own->item_ == item)
        own->item_ = item->next_;
    return remove(item);
}

bool CmIDLinkedList::removeAt(int32_t index) { return remove(itemAt(index)); }

void CmIDLinkedList::removeAll()
{
    // Detached first: an item released here that reaches back into the list finds it empty.
    CmIDLink* item = head_;
    head_ = nullptr;
    tail_ = nullptr;
    count_ = 0;
    while (item) {
        CmIDLink* following = item->next_;
        item->next_ = nullptr;
        item->previous_ = nullptr;
        releaseItem(item);
        item = following;
    }
}

bool CmIDLinkedList::removeEqual(CmIDLink* item) { return containsEqual(item) && remove(item); }

CmIDLink* CmIDLinkedList::findEqual(const CmObject* key) const { return findEqualLink<LinkWalk>(head_, key); }

bool CmIDLinkedList::containsEqual(const CmObject* key) const { return findEqual(key) != nullptr; }

int32_t CmIDLinkedList::countEqualItems(const CmObject* key) const { return countEqualLinks<LinkWalk>(head_, key); }

int32_t CmIDLinkedList::indexOfEqual(const CmObject* key) const { return indexOfEqualLink<LinkWalk>(head_, key); }

int32_t CmIDLinkedList::indexOfIterator(const CmIterator& iterator) const
{
    return indexOfObjectLink<LinkWalk>(head_, iterator.current());
}

bool CmIDLinkedList::replaceAt(int32_t index, CmIDLink* item)
{
    CmIDLink* old = itemAt(index);
    if (!old || !isFree(item))
        return false;
    CmIDLink* before = old->previous_;
    CmIDLink* after = old->next_;
    unlink(old);
    linkBetween(before, after, item);
    releaseItem(old);
    return true;
}

CmObject* CmIDLinkedList::at(int32_t index) const { return itemAt(index); }

CmIterator* CmIDLinkedList::newIterator() const { return new (std::nothrow) CmIDLinkedListIterator(this); }

bool CmIDLinkedList::takeOver(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    removeAll();
    head_ = std::exchange(other.head_, nullptr);
    tail_ = std::exchange(other.tail_, nullptr);
    count_ = std::exchange(other.count_, 0);
    ownership_ = other.ownership_;
    return true;
}

bool CmIDLinkedList::swap(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    std::swap(head_, other.head_);
    std::swap(tail_, other.tail_);
    std::swap(count_, other.count_);
    std::swap(ownership_, other.ownership_);
    return true;
}

bool CmIDLinkedList::appendList(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    if (!head_)
        return takeOver(other);
    if (!other.head_)
        return true;
    tail_->next_ = other.head_;
    other.head_->previous_ = tail_;
    tail_ = std::exchange(other.tail_, nullptr);
    other.head_ = nullptr;
    count_ += std::exchange(other.count_, 0);
    return true;
}

bool CmIDLinkedList::prependList(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    if (!head_)
        return takeOver(other);
    if (!other.head_)
        return true;
    other.tail_->next_ = head_;
    head_->previous_ = other.tail_;
    head_ = std::exchange(other.head_, nullptr);
    other.tail_ = nullptr;
    count_ += std::exchange(other.count_, 0);
    return true;
}

CmObject* CmIDLinkedListIterator::next()
{
    CmIDLink* item = item_;
    if (item)
        item_ = item->next_;
    return item;
}

CmObject* CmIDLinkedListIterator::previous()
{
    CmIDLink* item = item_;
    if (item)
        item_ = item->previous_;
    return item;
}

bool CmIDLinkedListIterator::setTo(const CmObject* item)
{
    item_ = asIDLink(const_cast<CmObject*>(item));
    return true;
}

// --- CmILinkedList ---

CmILinkedList::CmILinkedList(const CmILinkedList& other) : CmContainer(other) { copyItemsFrom(other); }

CmILinkedList::~CmILinkedList() { CmILinkedList::removeAll(); }

CmILinkedList& CmILinkedList::operator=(const CmILinkedList& other)
{
    if (&other == this)
        return *this;
    removeAll();
    copyItemsFrom(other);
    return *this;
}

CmObject* CmILinkedList::clone() const { return new (std::nothrow) CmILinkedList(*this); }

void CmILinkedList::copyItemsFrom(const CmContainer& other)
{
    if (other.getOwnership() != kTakesOver && dynamic_cast<const CmILinkedList*>(&other)) {
        ownership_ = other.getOwnership();
        return;
    }
    CmContainer::copyItemsFrom(other);
}

bool CmILinkedList::isFree(const CmILink* item) const { return item && !item->next_ && item != tail_; }

CmILink* CmILinkedList::findItem(const CmILink* item, CmILink** predecessor) const
{
    if (!item)
        return nullptr;
    CmILink* before = nullptr;
    for (CmILink* node = head_; node; before = node, node = node->next_)
        if (node == item) {
            if (predecessor)
                *predecessor = before;
            return node;
        }
    return nullptr;
}

CmILink* CmILinkedList::itemAt(int32_t index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    CmILink* item = head_;
    for (int32_t i = 0; i < index && item; ++i)
        item = item->next_;
    return item;
}

void CmILinkedList::linkAfter(CmILink* predecessor, CmILink* item)
{
    if (predecessor) {
        item->next_ = predecessor->next_;
        predecessor->next_ = item;
    } else {
        item->next_ = head_;
        head_ = item;
    }
    if (!item->next_)
        tail_ = item;
    ++count_;
}

void CmILinkedList::unlink(CmILink* predecessor, CmILink* item)
{
    if (predecessor)
        predecessor->next_ = item->next_;
    else
        head_ = item->next_;
    if (tail_ == item)
        tail_ = predecessor;
    item->next_ = nullptr;
    --count_;
}

bool CmILinkedList::add(CmObject* item) { return append(asILink(item)); }

bool CmILinkedList::append(CmILink* item)
{
    if (!isFree(item))
        return false;
    linkAfter(tail_, item);
    retainItem(item);
    return true;
}

bool CmILinkedList::prepend(CmILink* item)
{
    if (!isFree(item))
        return false;
    linkAfter(nullptr, item);
    return true;
}

bool CmILinkedList::insertAfter(CmILink* existing, CmILink* item)
{
    if (!isFree(item) || !findItem(existing, nullptr))
        return false;
    linkAfter(existing, item);
    return true;
}

bool CmILinkedList::insertBefore(CmILink* existing, CmILink* item)
{
    CmILink* predecessor = nullptr;
    if (!isFree(item) || !findItem(existing, &predecessor))
        return false;
    linkAfter(predecessor, item);
    return true;
}

bool CmILinkedList::insertAfterIterator(const CmIterator& iterator, CmILink* item)
{
    return insertAfter(asILink(iterator.current()), item);
}

bool CmILinkedList::insertBeforeIterator(const CmIterator& iterator, CmILink* item)
{
    return insertBefore(asILink(iterator.current()), item);
}

bool CmILinkedList::insertAt(int32_t index, CmILink* item)
{
    if (index < 0 || index >= count_)
        return false;
    return insertBefore(itemAt(index), item);
}

bool CmILinkedList::remove(CmILink* item)
{
    CmILink* predecessor = nullptr;
    if (!findItem(item, &predecessor))
        return false;
    unlink(predecessor, item);
    releaseItem(item);
    return true;
}

bool CmILinkedList::remove(CmObject* item)
{
    if (!contains(item))
        return false;
    return remove(asILink(item));
}

CmILink* CmILinkedList::removeFirst()
{
    CmILink* item = head_;
    if (item)
        unlink(nullptr, item);
    return item;
}

CmILink* CmILinkedList::removeLast()
{
    CmILink* item = tail_;
    if (!item)
        return nullptr;
    CmILink* predecessor = nullptr;
    findItem(item, &predecessor);
    unlink(predecessor, item);
    return item;
}

bool CmILinkedList::removeAtIterator(CmIterator& iterator)
{
    CmILink* item = asILink(iterator.current());
    CmILink* predecessor = nullptr;
    if (!findItem(item, &predecessor))
        return false;
    // The iterator must not be left on an item that may be released.
    auto* own = dynamic_cast<CmILinkedListIterator*>(&iterator);
    if (own && own->list_ == this && own->item_ == item)
        own->item_ = item->next_;
    unlink(predecessor, item);
    releaseItem(item);
    return true;
}

bool CmILinkedList::removeAt(int32_t index) { return remove(itemAt(index)); }

void CmILinkedList::removeAll()
{
    // Detached first: an item released here that reaches back into the list finds it empty.
    CmILink* item = head_;
    head_ = nullptr;
    tail_ = nullptr;
    count_ = 0;
    while (item) {
        CmILink* following = item->next_;
        item->next_ = nullptr;
        releaseItem(item);
        item = following;
    }
}

bool CmILinkedList::removeEqual(CmILink* item) { return containsEqual(item) && remove(item); }

CmILink* CmILinkedList::findEqual(const CmObject* key) const { return findEqualLink<LinkWalk>(head_, key); }

bool CmILinkedList::containsEqual(const CmObject* key) const { return findEqual(key) != nullptr; }

int32_t CmILinkedList::countEqualItems(const CmObject* key) const { return countEqualLinks<LinkWalk>(head_, key); }

int32_t CmILinkedList::indexOfEqual(const CmObject* key) const { return indexOfEqualLink<LinkWalk>(head_, key); }

int32_t CmILinkedList::indexOfIterator(const CmIterator& iterator) const
{
    return indexOfObjectLink<LinkWalk>(head_, iterator.current());
}

bool CmILinkedList::replaceAt(int32_t index, CmILink* item)
{
    CmILink* old = itemAt(index);
    if (!old || !isFree(item))
        return false;
    CmILink* predecessor = nullptr;
    findItem(old, &predecessor);
    unlink(predecessor, old);
    linkAfter(predecessor, item);
    releaseItem(old);
    return true;
}

CmObject* CmILinkedList::at(int32_t index) const { return itemAt(index); }

CmIterator* CmILinkedList::newIterator() const { return new (std::nothrow) CmILinkedListIterator(this); }

CmObject* CmILinkedListIterator::next()
{
    CmILink* item = item_;
    if (item)
        item_ = item->next_;
    return item;
}

CmObject* CmILinkedListIterator::previous()
{
    CmILink* item = item_;
    if (!item)
        return nullptr;
    CmILink* before = nullptr;
    for (CmILink* node = list_->head_; node && node != item; node = node->next_)
        before = node;
    item_ = before;
    return item;
}

} // namespace vorn
