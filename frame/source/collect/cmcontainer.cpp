// The container base: generic lookups and algorithms over any container's iterator.
#include "collect/cmcontainer.h"

#include "collect/fattributes.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmheldcopies.h"
#include "collect/cmstreamcontext.h"

#include <memory>

namespace vorn {

namespace {

using IteratorHolder = std::unique_ptr<CmIterator>;

// Every item read comes with a reference of its own that nobody else will release: a container
// saved as holding plain pointers keeps them as references, so they go with it.
uint16_t ownershipAfterReading(uint16_t savedMode, int32_t itemsRead)
{
    return savedMode == CmContainer::kHoldsPlain && itemsRead > 0 ? uint16_t(CmContainer::kAddsReference) : savedMode;
}

} // namespace

MetaClass CmContainer::metaClass("CmContainer", nullptr, nullptr, &CmObject::metaClass);

bool CmIterator::setTo(const CmObject* item)
{
    first();
    while (!done() && current() != item)
        next();
    return true;
}

CmObject* CmIterator::skipForward(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        next();
    return current();
}

CmObject* CmIterator::skipBack(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        previous();
    return current();
}

void CmContainer::retainItem(CmObject* item) const
{
    if (item && ownership_ == kAddsReference)
        item->addRef();
}

void CmContainer::releaseItem(CmObject* item) const
{
    if (item && (ownership_ == kTakesOver || ownership_ == kAddsReference))
        item->release();
}

CmObject* CmContainer::at(int32_t index) const
{
    if (index < 0 || index >= total())
        return nullptr;
    IteratorHolder it(newIterator());
    if (!it)
        return nullptr;
    for (int32_t i = 0; i < index && !it->done(); ++i)
        it->next();
    return it->current();
}

CmObject* CmContainer::find(const CmObject* key) const
{
    if (!key)
        return nullptr;
    IteratorHolder it(newIterator());
    if (!it)
        return nullptr;
    while (!it->done()) {
        CmObject* item = it->next();
        if (key->isEqual(item))
            return item;
    }
    return nullptr;
}

bool CmContainer::contains(const CmObject* key) const { return find(key) != nullptr; }

bool CmContainer::containsObject(const CmObject* item) const
{
    if (!item)
        return false;
    IteratorHolder it(newIterator());
    if (!it)
        return false;
    while (!it->done())
        if (it->next() == item)
            return true;
    return false;
}

int32_t CmContainer::countEqual(const CmObject* key) const
{
    if (!key)
        return 0;
    IteratorHolder it(newIterator());
    if (!it)
        return 0;
    int32_t equal = 0;
    while (!it->done())
        if (key->isEqual(it->next()))
            ++equal;
    return equal;
}

int32_t CmContainer::indexOf(const CmObject* key) const
{
    if (!key)
        return -1;
    IteratorHolder it(newIterator());
    if (!it)
        return -1;
    for (int32_t index = 0; !it->done(); ++index)
        if (key->isEqual(it->next()))
            return index;
    return -1;
}

namespace {

// Walks the items the other container holds now; a container that grows while it is walked
// (this container copying itself) is not walked into its new items.
template <class Visit>
void walkItems(const CmContainer& other, Visit visit)
{
    IteratorHolder it(other.newIterator());
    if (!it)
        return;
    const int32_t items = other.count();
    for (int32_t i = 0; i < items && !it->done(); ++i)
        visit(it->next());
}

} // namespace

void CmContainer::copyItemsFrom(const CmContainer& other)
{
    ownership_ = other.ownership_;
    appendAll(other);
}

bool CmContainer::appendAll(const CmContainer& other)
{
    if (ownership_ != kTakesOver) {
        walkItems(other, [this](CmObject* item) { add(item); });
        return true;
    }
    HeldCopies copies;
    walkItems(other, [this, &copies](CmObject* item) {
        // The copy's reference goes to this container; a refused copy is dropped.
        bool made = false;
        CmObject* copy = copies.copyOf(*item, &made);
        if (!copy || add(copy))
            return;
        copy->release();
        if (made)
            return;
        // A copy held already can be refused where an object has one place only (a link is in
        // one intrusive list): this place gets a copy of its own.
        copy = copies.separateCopyOf(*item);
        if (copy && !add(copy))
            copy->release();
    });
    return true;
}

bool CmContainer::addAll(const CmContainer& other, bool keepReferences)
{
    walkItems(other, [this, keepReferences](CmObject* item) {
        // A refused item keeps the references it had: nothing is handed over then.
        if (!add(item))
            return;
        if (ownership_ == kAddsReference && !keepReferences)
            item->release();
        else if (ownership_ != kAddsReference && keepReferences)
            item->addRef();
    });
    return true;
}

bool CmContainer::addEach(const CmContainer& other)
{
    walkItems(other, [this](CmObject* item) { add(item); });
    return true;
}

bool CmContainer::removeAllOf(const CmContainer& other)
{
    // Removing from the container being walked would pull the items from under its iterator.
    if (&other == this) {
        removeAll();
        return true;
    }
    walkItems(other, [this](CmObject* item) { remove(item); });
    return true;
}

void CmContainer::forEach(CmObjectFilter& visitor) const
{
    IteratorHolder it(newIterator());
    if (!it)
        return;
    while (!it->done())
        if (!visitor.test(it->next()))
            return;
}

CmObject* CmContainer::findFirst(CmObjectFilter& filter) const
{
    IteratorHolder it(newIterator());
    if (!it)
        return nullptr;
    while (!it->done()) {
        CmObject* item = it->next();
        if (filter.test(item))
            return item;
    }
    return nullptr;
}

CmObject* CmContainer::findLast(CmObjectFilter& filter) const
{
    IteratorHolder it(newIterator());
    if (!it)
        return nullptr;
    it->last();
    while (!it->done()) {
        CmObject* item = it->previous();
        if (filter.test(item))
            return item;
    }
    return nullptr;
}

bool CmContainer::collect(CmObjectFilter& filter, CmContainer& target) const
{
    IteratorHolder it(newIterator());
    if (!it)
        return false;
    bool passed = false;
    while (!it->done()) {
        CmObject* item = it->next();
        if (filter.test(item)) {
            passed = true;
            target.add(item);
        }
    }
    return passed;
}

CmContainer* CmContainer::selectEqual(const CmObject* key) const
{
    ClassFactory* factory = ClassFactory::instance();
    FUnknown* created = factory ? factory->createInstanceByName("CmLinkedList") : nullptr;
    CmObject* object = toCmObject(created);
    if (!object || !object->isTypeOf("CmContainer", true)) {
        if (created)
            created->release();
        return nullptr;
    }
    CmContainer* selection = static_cast<CmContainer*>(object);
    selection->setOwnership(kHoldsPlain);
    IteratorHolder it(newIterator());
    if (!it || !key)
        return selection;
    while (!it->done()) {
        CmObject* item = it->next();
        if (item->isEqual(key))
            selection->add(item);
    }
    return selection;
}

bool CmContainer::writeBinary(CmStreamContext& archive) const
{
    // A container without an iterator writes no items, so its count says none either.
    IteratorHolder it(newIterator());
    const int32_t items = it ? count() : 0;
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeInt16u(ownership_) || !streamer.writeInt32(items))
        return false;
    for (int32_t i = 0; i < items && !it->done(); ++i)
        if (!archive.writeObject(it->next(), true))
            return false;
    return true;
}

bool CmContainer::readBinary(CmStreamContext& archive) { return readItems(archive, PassedOverItem::kReadOn); }

bool CmContainer::readBinaryWhole(CmStreamContext& archive) { return readItems(archive, PassedOverItem::kEndsRead); }

bool CmContainer::readItems(CmStreamContext& archive, PassedOverItem rule)
{
    FStreamer& streamer = archive.getStreamer();
    uint16_t mode = 0;
    int32_t items = 0;
    if (!streamer.readInt16u(mode) || !streamer.readInt32(items) || mode > kAddsReference || items < 0)
        return false;
    ownership_ = kHoldsPlain;
    bool complete = true;
    int32_t added = 0;
    for (int32_t i = 0; i < items; ++i) {
        CmObject* item = archive.readHeldObject("CmObject", true);
        if (!item) {
            // An item the archive could not make (its class unknown here) or read was passed
            // over, and its refusal stays the archive's result: the items behind it are still
            // wanted, unless the owner takes the items whole. Without a place to read on, the
            // read ends with the items read so far.
            if (rule == PassedOverItem::kEndsRead || !archive.canReadOn()) {
                complete = false;
                break;
            }
            continue;
        }
        if (!add(item)) {
            item->release();
            complete = false;
            break;
        }
        ++added;
    }
    ownership_ = ownershipAfterReading(mode, added);
    return complete;
}

bool CmContainer::store(FAttributes& attributes) const
{
    if (ownership_ != kHoldsPlain && !attributes.setInt("ownership", ownership_))
        return false;
    CmIterator* it = newIterator();
    bool stored = true;
    while (it && stored && !it->done())
        stored = attributes.addObject("obj", it->next(), false);
    delete it;
    return stored;
}

bool CmContainer::restore(const FAttributes& attributes)
{
    // Reading moves the list's position, which is bookkeeping of the set, not its content.
    FAttributes& source = const_cast<FAttributes&>(attributes);
    ownership_ = kHoldsPlain;
    int16_t mode = 0;
    if (!attributes.getInt16("ownership", mode) || mode < kHoldsPlain || mode > kAddsReference)
        mode = kHoldsPlain;
    // Walked by its count: an entry that gives no object (a stored copy of a class this program
    // does not know) answers null as the end does, and the entries after it are still wanted.
    int32_t added = 0;
    const int32_t entries = source.getListCount("obj");
    source.resetList("obj");
    for (int32_t i = 0; i < entries; ++i) {
        CmObject* item = source.getNextObject("obj");
        if (!item)
            continue;
        if (add(item))
            ++added;
        else
            item->release();
    }
    source.resetList("obj");
    ownership_ = ownershipAfterReading(uint16_t(mode), added);
    return true;
}

bool CmPtrContainer::add(CmObject* item)
{
    if (!item)
        return false;
    pointer_ = item;
    count_ = 1;
    return true;
}

bool CmPtrContainer::removeAtIterator(CmIterator&)
{
    removeAll();
    return true;
}

bool CmPtrContainer::remove(CmObject*)
{
    removeAll();
    return true;
}

bool CmPtrContainer::removeAt(int32_t)
{
    removeAll();
    return true;
}

void CmPtrContainer::removeAll()
{
    pointer_ = nullptr;
    count_ = 0;
}

} // namespace vorn
