// MEventArray, MArrayNode and MArrayAccessor.
#include "engine/meventarray.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "storage/cmobjectarchive.h"
#include "engine/mevent.h"
#include "engine/mroot.h"

namespace vorn {

namespace {
FUnknown* createEventArray() { return new MEventArray; }
FUnknown* createArrayNode() { return new MArrayNode; }
} // namespace

MetaClass MEventArray::metaClass("MEventArray", &createEventArray, nullptr, &CmOrderedArray::metaClass);
MetaClass MArrayNode::metaClass("MArrayNode", &createArrayNode, nullptr, &MDataNode::metaClass);

// The links are part of the events themselves, so the events are taken off the list before it
// goes; one that outlives the array must not stay chained to it.
MEventArray::~MEventArray()
{
    while (links_.removeFirst()) {
    }
}

bool MEventArray::add(CmObject* item)
{
    if (!item || !item->isTypeOf("MEvent", true))
        return false;
    auto* event = static_cast<MEvent*>(item);
    // An event that stands alone in this list has neither a next nor a previous one, so the head
    // is compared as well to catch a second add.
    if (event->getNext() || event->getPrevious() || links_.getHead() == event)
        return false;
    // Room is made before the list is touched, so a failed growth leaves array and list as they
    // were.
    if (!ensureSpace())
        return false;
    int32_t index = insertIndex(item);
    if (index < 0)
        return false;
    // Linking comes before placeAt, while items_[index] still is the event that will follow the
    // new one. With starts 0, 4, 4, 8, a new 4 gets index 3 and is linked before the 8; a new 9
    // gets index 4, equal to size_, and is appended.
    if (index == size_)
        links_.append(event);
    else
        links_.insertBefore(static_cast<MEvent*>(items_[index]), event);
    placeAt(index, item);
    return true;
}

bool MEventArray::removeAt(int32_t index)
{
    if (index < 0 || index >= size_)
        return false;
    // Unlinked first, while the slot still names the event; after the base call the index belongs
    // to the one behind it.
    links_.remove(static_cast<CmIDLink*>(static_cast<MEvent*>(items_[index])));
    return CmOrderedArray::removeAt(index);
}

void MEventArray::removeAll()
{
    while (links_.removeFirst()) {
    }
    CmOrderedArray::removeAll();
}

MEvent* MEventArray::eventAt(int32_t index) const
{
    return static_cast<MEvent*>(at(index));
}

// ---------------------------------------------------------------------------------------------

MArrayNode::MArrayNode(const MArrayNode& other) : MDataNode(other)
{
    for (int32_t i = 0; i < other.array_.count(); ++i) {
        auto* copy = static_cast<MEvent*>(other.array_.eventAt(i)->clone());
        if (!copy)
            continue;
        // An accepted clone keeps its creation reference as the node's own; a refused one has no
        // other holder and is released here.
        if (array_.add(copy))
            copy->setParentNode(this);
        else
            copy->release();
    }
}

MArrayNode::~MArrayNode()
{
    // Each event leaves the array before its release, so the array never names a dead one. The
    // parent is cleared because an event held elsewhere outlives the node.
    while (array_.count() > 0) {
        MEvent* event = array_.eventAt(array_.count() - 1);
        array_.removeAt(array_.count() - 1);
        event->setParentNode(nullptr);
        event->release();
    }
}

bool MArrayNode::store(FAttributes& attributes) const
{
    MDataNode::store(attributes);
    for (int32_t i = 0; i < array_.count(); ++i)
        attributes.addObject("Events", array_.eventAt(i), false);
    return true;
}

bool MArrayNode::restore(const FAttributes& attributes)
{
    MDataNode::restore(attributes);
    const bool whole = restoreEventRecords(attributes, "Events", StoredEventCopies::kOfHeldEvents, [this](MEvent* event) {
        // The finite test comes before the add: a NaN start compares false with every number,
        // which would break the order the binary searches rely on.
        if (!hasFinitePosition(*event) || !array_.add(event))
            return false;
        // The node holds the reference the list gave.
        event->setParentNode(this);
        return true;
    });
    // Events left out are reported but do not fail the restore, so the rest of the node stays
    // usable.
    if (!whole)
        reportEventsLeftOut();
    return true;
}

bool MArrayNode::writeBinary(CmStreamContext& archive) const
{
    if (!MDataNode::writeBinary(archive))
        return false;
    // The count goes ahead of the events and must match the number of objects written after it, as
    // the reader takes its number of records from it.
    if (!archive.getStreamer().writeInt32(array_.count()))
        return false;
    for (int32_t i = 0; i < array_.count(); ++i) {
        if (!archive.writeObject(array_.eventAt(i)))
            return false;
    }
    return archive.getResult() == 0;
}

bool MArrayNode::readBinary(CmStreamContext& archive)
{
    if (!MDataNode::readBinary(archive))
        return false;
    return readObjectRecords(archive, "MEvent", [this](CmObject* object) {
        auto* event = static_cast<MEvent*>(object);
        // The node holds the reference the archive gave; an event already held elsewhere is
        // not taken twice, one whose position is not finite not at all.
        if (event->getParentNode() || !hasFinitePosition(*event) || !array_.add(event)) {
            // An event that already has a parent is dropped without a report; the other refusals
            // are reported. Both give back the archive's reference.
            if (!event->getParentNode())
                reportEventsLeftOut();
            event->release();
            return;
        }
        event->setParentNode(this);
    });
}

MEvent* MArrayNode::eventAt(int32_t index) const
{
    // The lock covers the lookup alone, and no reference is added here for the caller.
    lock(MAccessor::kRead, true);
    MEvent* event = array_.eventAt(index);
    lock(MAccessor::kRead, false);
    return event;
}

MAccessor* MArrayNode::newAccessor(int32_t kind) const
{
    return new MArrayAccessor(const_cast<MArrayNode*>(this), kind);
}

bool MArrayNode::removeEvent(MEvent* event)
{
    // The write accessor takes the lock when built and, when released, gives it up and passes on a
    // pending change; removal has to go this way to get both.
    MAccessor* accessor = newAccessor(MAccessor::kWrite);
    bool removed = accessor->remove(event);
    accessor->release();
    return removed;
}

bool MArrayNode::addEvent(MEvent* event)
{
    MAccessor* accessor = newAccessor(MAccessor::kWrite);
    bool added = accessor->add(event);
    accessor->release();
    return added;
}

void MArrayNode::setRoot(MRoot* root)
{
    if (root == root_)
        return;
    MDataNode::setRoot(root);
    for (int32_t i = 0; i < array_.count(); ++i)
        array_.eventAt(i)->setRoot(root);
}

// Finds the event by identity, using its start only to narrow the search. The start must therefore
// still be the one the array is sorted by; an event whose start was changed in place can be
// missed.
int32_t MArrayNode::indexOf(const MEvent* event) const
{
    int32_t n = array_.count();
    if (!event || n == 0)
        return -1;
    if (n <= 3) {
        for (int32_t i = 0; i < n; ++i)
            if (array_.eventAt(i) == event)
                return i;
        return -1;
    }
    double start = event->getStart();
    int32_t low = 0;
    int32_t high = n - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        MEvent* item = array_.eventAt(middle);
        if (item == event)
            return middle;
        if (item->getStart() != start) {
            if (item->getStart() > start)
                high = middle - 1;
            else
                low = middle + 1;
            continue;
        }
        // Several events may share the start, so the run is scanned both ways from the hit. With
        // starts 0, 4, 4, 4, 9 the search hits index 2 first; the event at 3 is found to the
        // right, the one at 1 to the left.
        for (int32_t i = middle + 1; i < n && array_.eventAt(i)->getStart() == start; ++i)
            if (array_.eventAt(i) == event)
                return i;
        for (int32_t i = middle - 1; i >= 0 && array_.eventAt(i)->getStart() == start; --i)
            if (array_.eventAt(i) == event)
                return i;
        return -1;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------

MArrayAccessor::MArrayAccessor(MArrayNode* node, int32_t kind) : MAccessor(kind), node_(node)
{
    node_->addRef();
    node_->lock(kind_, true);
    // Read under the lock taken above. An empty node gives -1, which isDone treats as finished.
    cursor_ = node_->array_.count() == 0 ? -1 : 0;
}

MArrayAccessor::~MArrayAccessor()
{
    // The lock is given up before the update is sent, and the node reference goes last because
    // both steps still use the node.
    node_->lock(kind_, false);
    if (kind_ == kWrite && node_->getPending() != 0)
        node_->deferUpdate(kMsgChanged);
    node_->release();
}

bool MArrayAccessor::isDone() const
{
    return cursor_ < 0 || cursor_ >= node_->array_.count();
}

MEvent* MArrayAccessor::current() const
{
    return isDone() ? nullptr : node_->array_.eventAt(cursor_);
}

// Returns the event under the cursor, then moves on to the next accepted one. The returned event
// itself is not tested, so the cursor has to stand on an accepted event beforehand. The cursor
// stops at the count, however often this is called.
MEvent* MArrayAccessor::next()
{
    MEvent* result = current();
    if (cursor_ < node_->array_.count())
        ++cursor_;
    while (filter_ && !isDone() && !accepts(current()))
        ++cursor_;
    return result;
}

MEvent* MArrayAccessor::previous()
{
    MEvent* result = current();
    if (cursor_ >= 0)
        --cursor_;
    while (filter_ && !isDone() && !accepts(current()))
        --cursor_;
    return result;
}

void MArrayAccessor::setTo(MEvent* event)
{
    cursor_ = 0;
    // An absent event leaves the cursor at the count, so isDone tells that it was not found.
    while (!isDone() && current() != event)
        ++cursor_;
}

void MArrayAccessor::first()
{
    cursor_ = 0;
    if (filter_ && !isDone() && !accepts(current()))
        next();
}

void MArrayAccessor::last()
{
    int32_t n = node_->array_.count();
    cursor_ = n > 0 ? n - 1 : 0;
    if (filter_ && !isDone() && !accepts(current()))
        previous();
}

void MArrayAccessor::seek(double position)
{
    const MEventArray& array = node_->array_;
    int32_t n = array.count();
    if (n < 3) {
        if (n == 2)
            MAccessor::seek(position);
        else if (n == 1)
            landOn(0);
        else
            cursor_ = -1;
        return;
    }
    // A finished cursor is put back to the front so that its event can be tried before searching.
    if (isDone())
        first();
    if (MEvent* e = current(); e && e->getStart() == position) {
        landOn(cursor_);
        return;
    }
    int32_t low = 0;
    int32_t high = n - 1;
    int32_t middle = high / 2;
    while (low <= high) {
        double start = array.eventAt(middle)->getStart();
        if (start == position) {
            landOn(middle);
            return;
        }
        if (start > position)
            high = middle - 1;
        else
            low = middle + 1;
        // Without an exact hit this ends on the last event starting before the position. With
        // starts 0, 4, 8, 12 and position 5, middle goes 1, 2, 1 and the 4 is taken. Before the
        // first event it ends at 0, since -1 / 2 truncates to 0.
        middle = (low + high) / 2;
    }
    landOn(middle < 0 ? 0 : (middle >= n ? n - 1 : middle));
}

void MArrayAccessor::landOn(int32_t index)
{
    const MEventArray& array = node_->array_;
    const int32_t n = array.count();
    const double start = array.eventAt(index)->getStart();
    while (index > 0 && array.eventAt(index - 1)->getStart() == start)
        --index;
    cursor_ = index;
    if (!filter_)
        return;
    for (int32_t i = index; i < n && array.eventAt(i)->getStart() == start; ++i)
        if (accepts(array.eventAt(i))) {
            cursor_ = i;
            return;
        }
    int32_t before = index - 1;
    while (before >= 0 && !accepts(array.eventAt(before)))
        --before;
    if (before < 0) {
        first();
        return;
    }
    cursor_ = before;
    toFirstOfEqualStarts();
}

bool MArrayAccessor::removeCurrent()
{
    if (isDone())
        return false;
    // The event is handed over while the slot still names it. The cursor stays, so the event
    // behind slides in under it.
    node_->releaseEvent(current());
    return node_->array_.removeAt(cursor_);
}

bool MArrayAccessor::remove(MEvent* event)
{
    int32_t index = node_->indexOf(event);
    if (index < 0)
        return false;
    node_->releaseEvent(event);
    // Keeps the cursor on its event: at 3, with index 1 removed, that event moves to 2.
    if (cursor_ > index)
        --cursor_;
    return node_->array_.removeAt(index);
}

bool MArrayAccessor::add(MEvent* event)
{
    // An event is in one node at a time; the only event of another node has no neighbours
    // that would show it is linked, so its node tells.
    if (!event || event->getParentNode())
        return false;
    if (!node_->array_.add(event))
        return false;
    node_->takeEvent(event);
    // The cursor stays on its event: one added at or before it is not visited, and the one
    // visited last does not come again.
    if (cursor_ >= 0 && node_->indexOf(event) <= cursor_)
        ++cursor_;
    return true;
}

bool MArrayAccessor::contains(MEvent* event) const
{
    return node_->indexOf(event) >= 0;
}

int32_t MArrayAccessor::indexOf(MEvent* event) const
{
    if (!filter_)
        return node_->indexOf(event);
    int32_t position = 0;
    for (int32_t i = 0; i < node_->array_.count(); ++i) {
        MEvent* e = node_->array_.eventAt(i);
        if (e == event)
            return accepts(e) ? position : -1;
        if (accepts(e))
            ++position;
    }
    return -1;
}

MEvent* MArrayAccessor::at(int32_t index) const
{
    if (!filter_)
        return node_->array_.eventAt(index);
    if (index < 0)
        return nullptr;
    for (int32_t i = 0; i < node_->array_.count(); ++i) {
        MEvent* e = node_->array_.eventAt(i);
        // The index counts down on accepted events only, as the comparison is skipped for the
        // others. For index 1 the second accepted event is returned.
        if (accepts(e) && index-- == 0)
            return e;
    }
    return nullptr;
}

int32_t MArrayAccessor::count() const
{
    if (!filter_)
        return node_->array_.count();
    int32_t n = 0;
    for (int32_t i = 0; i < node_->array_.count(); ++i)
        n += accepts(node_->array_.eventAt(i)) ? 1 : 0;
    return n;
}

bool MArrayAccessor::removeAll()
{
    // Backwards, so a removal shifts only slots already visited. remove leaves the node's
    // reference to its caller, hence the release.
    for (int32_t i = node_->array_.count() - 1; i >= 0; --i) {
        MEvent* e = node_->array_.eventAt(i);
        if (accepts(e) && remove(e))
            e->release();
    }
    first();
    return true;
}

} // namespace vorn
