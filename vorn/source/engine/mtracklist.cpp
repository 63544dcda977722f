// MTrackList: construction, activation in list order, the binary record and the stored "Tracks".
#include "engine/mtracklist.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "engine/mevent.h"
#include "engine/mstoreoptions.h"

namespace vorn {

namespace {
FUnknown* createTrackList() { return new MTrackList; }
} // namespace

MetaClass MTrackList::metaClass("MTrackList", &createTrackList, nullptr, &MListNode::metaClass);

MTrackList::MTrackList()
{
    flags_ |= kTrackList;
}

MTrackList::MTrackList(const ConstString& name)
{
    name_ = name;
    // Sets one bit and clears the other in a single step, leaving the remaining flags as the base
    // constructor made them.
    flags_ = (flags_ | kTrackList) & ~kIndexed;
}

MTrackList::MTrackList(const MTrackList& other) : MListNode(other)
{
    flags_ |= kTrackList;
}

MAccessor* MTrackList::newAccessor(int32_t kind) const
{
    // The method is const but the accessor can link events into the list, hence the cast.
    return new MTrackListAccessor(const_cast<MTrackList*>(this), kind);
}

bool MTrackList::activate()
{
    MDataNode::activate();
    // The node goes first, so tracks are activated inside an active list. The link is read after
    // the call, so a track must stay linked while it activates.
    for (MEvent* e = head(); e; e = static_cast<MEvent*>(e->getNext()))
        e->activate();
    return true;
}

bool MTrackList::deactivate()
{
    MDataNode::deactivate();
    for (MEvent* e = tail(); e; e = static_cast<MEvent*>(e->getPrevious()))
        e->deactivate();
    return true;
}

bool MTrackList::writeBinary(CmStreamContext& archive) const
{
    // The chain stops at the first failure, so nothing is written behind a broken part. The order
    // must match readBinary, which reads the same three parts; the final test catches an error the
    // archive has recorded.
    return MDataNode::writeBinary(archive) && archive.getStreamer().writeInt16(0) && writeEvents(archive) &&
           archive.getResult() == 0;
}

bool MTrackList::readBinary(CmStreamContext& archive)
{
    int16_t reserved = 0;
    return MDataNode::readBinary(archive) && archive.getStreamer().readInt16(reserved) && readEvents(archive) &&
           archive.getResult() == 0;
}

bool MTrackList::store(FAttributes& attributes) const
{
    // Leaving the tracks out counts as success, so the caller carries on storing.
    if (MStoreOptions::test(MStoreOptions::kOmitProjectFiles))
        return true;
    MDataNode::store(attributes);
    storeEvents(attributes, "Tracks");
    return true;
}

bool MTrackList::restore(const FAttributes& attributes)
{
    MDataNode::restore(attributes);
    // The key must be the one store uses. The result reflects the tracks alone, not the data
    // node's values.
    return restoreEvents(attributes, "Tracks");
}

} // namespace vorn
