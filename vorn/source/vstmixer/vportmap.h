// VPortMap, the stored table of port indices that older projects keep.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// A count and 256 port indices; a new map counts 2 with the entries 0 and 1. Made by the class
// registry under "VPortMap" when a stored project holds one. One thread at a time.
class VPortMap : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(VPortMap, CmObject)

    static constexpr int32_t kMaxPorts = 256;

    VPortMap();
    VPortMap(const VPortMap& other);
    CmObject* clone() const override { return new VPortMap(*this); }

    // "NumPorts" and one "Ports" entry per counted port. Always true.
    bool store(FAttributes& attributes) const override;
    // A "NumPorts" of 1 to 256 becomes the count; entry i becomes i, then the next stored
    // "Ports" value when there is one. Any other count (or none) leaves the map as it was.
    // Always true.
    bool restore(const FAttributes& attributes) override;

    int32_t getCount() const { return count_; }
    // -1 outside the table.
    int32_t getPort(int32_t index) const;

protected:
    ~VPortMap() override = default;

private:
    int32_t count_ = 2;
    int32_t ports_[kMaxPorts] = {0, 1};
};

} // namespace vorn
