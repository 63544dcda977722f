// MEventList and event paths.
#include "engine/meventlist.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

#include <limits>
#include <vector>

namespace vorn {

namespace {

// Keeps events in a linked list that owns the copies it makes, and names an event in a tree by a
// short path of positions. A list is filled from a container, another list, attributes or an
// archive through clones or copies, which are then linked by insertOrdered or append;
// insertOrdered looks at start times, while the append routes keep the order of their source.
// makePath builds a path upwards from the event's node, resolvePath follows it downwards from the
// root event, and writePath and readPath carry it through a stream under the same depth limit.
FUnknown* createEventList() { return new MEventList; }

// The index of the event among all events of the node; -1 when absent or without accessor.
int32_t indexIn(MDataNode* node, MEvent* event, bool& hasAccessor)
{
    MAccessor* accessor = node->newAccessor(MAccessor::kRead);
    // The result -1 has two causes, so this flag lets makePath give up when the node has no
    // accessor but go on when the event is just not found.
    hasAccessor = accessor != nullptr;
    if (!accessor)
        return -1;
    int32_t index = accessor->indexOf(event);
    accessor->release();
    return index;
}

// A position is stored in 16 bits: a larger index would name another event.
constexpr int32_t kMaxPosition = std::numeric_limits<int16_t>::max();

} // namespace

MetaClass MEventList::metaClass("MEventList", &createEventList, nullptr, &CmIDLinkedList::metaClass);

MEventList::MEventList(const MEventList& other) : CmIDLinkedList()
{
    appendClonesOf(other);
}

MEventList::MEventList(const CmContainer& container)
{
    setOwnership(kTakesOver);
    CmIterator* it = container.newIterator();
    if (!it)
        return;
    while (CmObject* object = it->next()) {
        if (!object->isTypeOf("MEvent", true))
            continue;
        auto* copy = static_cast<MEvent*>(object->clone());
        // A refused insert leaves the reference with the caller, so the clone has to be released
        // here.
        if (copy && !insertOrdered(copy))
            copy->release();
    }
    delete it;
}

void MEventList::appendClonesOf(const CmIDLinkedList& source)
{
    // The clones are the list's own: a list that did not own its events would lose them.
    setOwnership(kTakesOver);
    for (CmIDLink* link = source.getHead(); link; link = link->getNext()) {
        auto* copy = static_cast<MEvent*>(link->clone());
        if (copy && !append(copy))
            copy->release();
    }
}

void MEventList::assign(const MEventList& source)
{
    // Without this test, assigning a list to itself would empty it before anything was cloned.
    if (&source == this)
        return;
    setOwnership(kTakesOver);
    removeAll();
    appendClonesOf(source);
}

bool MEventList::insertOrdered(MEvent* event)
{
    // An event with a neighbour is linked already, here or in another list. The sole event of this
    // list has no neighbours, so it is recognised by being the head.
    if (!event || event->getNext() || event->getPrevious() || getHead() == event)
        return false;
    auto* first = static_cast<MEvent*>(getHead());
    if (!first || first->getStart() > event->getStart())
        return prepend(event);
    // The search runs back from the tail, so an event that starts at or after the last one is
    // placed after few steps.
    for (auto* e = static_cast<MEvent*>(getTail()); e; e = static_cast<MEvent*>(e->getPrevious())) {
        if (e->getStart() == event->getStart()) {
            // Among equal starts the event goes behind the nearest one with a smaller vertical
            // position: with 1 and 3 present, 2 passes 3 and lands after 1. Two zeros count as in
            // order, so such events keep the order of insertion.
            if (e->getVertical() < event->getVertical() || (e->getVertical() == 0 && event->getVertical() == 0))
                return insertAfter(e, event);
            continue;
        }
        if (e->getStart() < event->getStart())
            return insertAfter(e, event);
    }
    // In an ordered list this is reached when the events back to the head share the start and none
    // of them may precede the new one.
    return prepend(event);
}

bool MEventList::store(FAttributes& attributes) const
{
    for (CmIDLink* link = getHead(); link; link = link->getNext())
        attributes.addObject("Events", static_cast<MEvent*>(link), false);
    return true;
}

bool MEventList::restore(const FAttributes& attributes)
{
    setOwnership(kTakesOver);
    // The list holds copies: the document's own events may be linked in a node or another list
    // (which a plain list cannot tell when it is that list's only event).
    restoreEventRecords(attributes, "Events", StoredEventCopies::kOfEveryEvent,
                        [this](MEvent* event) { return append(event); });
    return true;
}

bool MEventList::writeBinary(CmStreamContext& archive) const
{
    return writeEventRecords(archive, *this);
}

bool MEventList::readBinary(CmStreamContext& archive)
{
    setOwnership(kTakesOver);
    // The list holds a copy of each event, as restore does: a back-reference names an event the
    // archive has linked elsewhere already.
    return readObjectRecords(archive, "MEvent", [this](CmObject* object) {
        MEvent* event = eventToHold(static_cast<MEvent*>(object), StoredEventCopies::kOfEveryEvent);
        if (event && !append(event))
            event->release();
    });
}

// ---------------------------------------------------------------------------------------------

bool makePath(MEventPath& path, MDataNode* node, MEvent* event)
{
    std::vector<int16_t> reversed;
    bool hasAccessor = true;
    if (node) {
        int32_t index = indexIn(node, event, hasAccessor);
        if (!hasAccessor || index > kMaxPosition)
            return false;
        if (index >= 0)
            reversed.push_back(int16_t(index));
    }
    for (MDataNode* at = node; at;) {
        // A node with several owners is followed through its first one, so the path names that one
        // route to the root.
        MEvent* owner = at->getOwner(0);
        MDataNode* parent = owner ? owner->getParentNode() : nullptr;
        if (!parent)
            break;
        int32_t index = indexIn(parent, owner, hasAccessor);
        if (!hasAccessor || index > kMaxPosition)
            return false;
        if (index >= 0)
            reversed.push_back(int16_t(index));
        at = parent;
    }
    if (reversed.size() > size_t(MEventPath::kMaxDepth))
        return false;
    path.count = int16_t(reversed.size());
    // The climb collected the positions leaf first. Position 2 in a node whose owner is at 5 gives
    // {2, 5}, stored as {5, 2}.
    for (int16_t i = 0; i < path.count; ++i)
        path.positions[i] = reversed[reversed.size() - 1 - size_t(i)];
    return true;
}

MEvent* resolvePath(const MEventPath& path, MEvent* root)
{
    if (path.count < 0 || path.count > MEventPath::kMaxDepth)
        return nullptr;
    // A path with count 0 resolves to the root event itself.
    MEvent* at = root;
    for (int16_t i = 0; i < path.count && at; ++i) {
        MAccessor* accessor = at->newAccessor(MAccessor::kRead);
        if (!accessor)
            return nullptr;
        at = accessor->at(path.positions[i]);
        accessor->release();
    }
    return at;
}

bool writePath(const MEventPath& path, FStreamer& stream)
{
    if (path.count < 0 || path.count > MEventPath::kMaxDepth || !stream.writeInt16(path.count))
        return false;
    return stream.writeInt16Array(path.positions, path.count);
}

bool readPath(MEventPath& path, FStreamer& stream)
{
    int16_t count = 0;
    if (!stream.readInt16(count) || count < 0 || count > MEventPath::kMaxDepth)
        return false;
    // Reading into a local leaves the caller's path untouched when the positions cannot be read.
    MEventPath read;
    if (!stream.readInt16Array(read.positions, count))
        return false;
    read.count = count;
    path = read;
    return true;
}

int16_t popPath(MEventPath& path)
{
    if (path.count > 0)
        --path.count;
    return path.count;
}

} // namespace vorn
