// MEventList, a self-contained list of events kept in start order, and event paths, which name
// an event by its position and the positions of its containers from the root down.
#pragma once

#include "collect/cmilinkedlist.h"

#include <cstdint>

namespace vorn {

class FStreamer;
class MDataNode;
class MEvent;

// Ownership as the container's mode (0 does not release on removal, 1 owns); a list that holds
// clones or restored events it made owns them. Membership is by identity: equality searches
// find nothing.
class MEventList : public CmIDLinkedList
{
public:
    VORN_DECLARE_CMCLASS(MEventList, CmIDLinkedList)

    MEventList() = default;
    // Owning clones of the other's events in order.
    MEventList(const MEventList& other);
    // Owning clones of the container's events, in start order (equal starts by vertical
    // position); other objects are left out.
    explicit MEventList(const CmContainer& container);
    MEventList& operator=(const MEventList&) = delete;

    CmObject* clone() const override { return new MEventList(*this); }
    CmIDLink* findEqual(const CmObject*) const { return nullptr; }
    bool containsEqual(const CmObject*) const { return false; }

    // Releases every event and appends owned clones of the source's.
    void assign(const MEventList& source);
    // Links the event in start order; false when it is in the list already.
    bool insertOrdered(MEvent* event);

    // Each event in the object list "Events" / a copy of each appended back from it, so that an
    // event the document also names in a node or another list is not linked twice.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // An int32 count, then each event as an archived object. Reading appends a copy of each event
    // read (the list then owns them), skips one that cannot be read unless the archive is broken,
    // and refuses a count the bytes left cannot hold.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MEventList() override = default;

private:
    void appendClonesOf(const CmIDLinkedList& source);
};

// Up to kMaxDepth positions, root first.
struct MEventPath
{
    static constexpr int16_t kMaxDepth = 10;
    int16_t positions[kMaxDepth] = {};
    int16_t count = 0;
};

// The positions of the event in its node and of each node's first owner in its own parent
// node, up to the root. False when a node gives no accessor, the tree is deeper than the path
// holds or an index is beyond 32767 (a position holds 16 bits); an event not found in its node
// is left out.
bool makePath(MEventPath& path, MDataNode* node, MEvent* event);
// The event at the path below the root event; null when a position is missing.
MEvent* resolvePath(const MEventPath& path, MEvent* root);
// int16 count, then the positions; little-endian as the streamer says.
bool writePath(const MEventPath& path, FStreamer& stream);
// False on a short read or a count out of range (nothing taken then).
bool readPath(MEventPath& path, FStreamer& stream);
// Removes the last position; answers the new count.
int16_t popPath(MEventPath& path);

} // namespace vorn
