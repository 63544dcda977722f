// MTrackList's class record.
#include "engine/mtracklist.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
FUnknown* createTrackList() { return new MTrackList; }
} // namespace

MetaClass MTrackList::metaClass("MTrackList", &createTrackList, nullptr, &MListNode::metaClass);

} // namespace vorn
