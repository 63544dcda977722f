// VPortMap: its stored form and the class record.
#include "vstmixer/vportmap.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createPortMap()
{
    return static_cast<FObject*>(new VPortMap());
}

} // namespace

MetaClass VPortMap::metaClass("VPortMap", &createPortMap, nullptr, &CmObject::metaClass);

VPortMap::VPortMap() = default;

VPortMap::VPortMap(const VPortMap& other) : CmObject(), count_(other.count_)
{
    std::copy(std::begin(other.ports_), std::end(other.ports_), std::begin(ports_));
}

bool VPortMap::store(FAttributes& attributes) const
{
    attributes.setInt("NumPorts", count_);
    for (int32_t i = 0; i < count_; ++i)
        attributes.addInt("Ports", ports_[i]);
    return true;
}

bool VPortMap::restore(const FAttributes& stored)
{
    const int64_t count = stored.getIntValue("NumPorts");
    if (count < 1 || count > kMaxPorts)
        return true;
    // Read through a copy: the caller's list position stays where it is.
    auto* attributes = static_cast<FAttributes*>(stored.clone());
    count_ = static_cast<int32_t>(count);
    // The list's reading starts over after its end, so only as many values as it holds are read.
    const int32_t listed = attributes->getListCount("Ports");
    for (int32_t i = 0; i < count_; ++i) {
        ports_[i] = i;
        int32_t port = 0;
        if (i < listed && attributes->getNextInt32("Ports", port))
            ports_[i] = port;
    }
    attributes->release();
    return true;
}

int32_t VPortMap::getPort(int32_t index) const
{
    return index >= 0 && index < kMaxPorts ? ports_[index] : -1;
}

} // namespace vorn
