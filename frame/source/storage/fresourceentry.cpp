// FResourceEntry: its class record and copy.
#include "storage/fresourceentry.h"

#include "base/classfactory.h"

namespace vorn {

namespace {
FUnknown* createResourceEntry() { return new FResourceEntry; }
} // namespace

MetaClass FResourceEntry::metaClass("FResourceEntry", &createResourceEntry, nullptr, &FFileArchiveNode::metaClass);

FResourceEntry::FResourceEntry(const FResourceEntry& other)
    : FFileArchiveNode(other), flags_(other.flags_), offset_(other.offset_), storedSize_(other.storedSize_),
      size_(other.size_), name_(other.name_)
{
}

} // namespace vorn
