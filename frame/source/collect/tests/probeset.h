// Test helpers of the object collections: sets of keyed probes made and dropped together, and a
// probe hashed by its key so that equal probes meet in one bucket.
#pragma once

#include "collect/tests/containerprobe.h"

#include <initializer_list>
#include <vector>

namespace vorn::containertest {

// A probe whose hash follows its key.
class HashedProbe : public ContainerProbe
{
public:
    using ContainerProbe::ContainerProbe;
    VORN_DECLARE_TYPE(HashedProbe, ContainerProbe)
    uint32_t hash(uint32_t tableSize) const override { return tableSize ? uint32_t(key) % tableSize : 0; }
    CmObject* clone() const override { return new HashedProbe(key, tag); }
};

// New probes of the keys, tagged 0, 1, ...; each holds the creator's reference.
template <class Probe = ContainerProbe>
std::vector<Probe*> makeProbes(const std::vector<int32_t>& keys)
{
    std::vector<Probe*> probes;
    int32_t tag = 0;
    for (int32_t key : keys)
        probes.push_back(new Probe(key, tag++));
    return probes;
}

// Drops every reference still held on the probes, destroying them.
template <class Probe>
void releaseAll(const std::vector<Probe*>& probes)
{
    for (Probe* probe : probes)
        for (int32_t n = probe->getRefCount(); n > 0; --n)
            probe->release();
}

// The reference counts of the probes, in order.
template <class Probe>
std::vector<int32_t> refCountsOf(const std::vector<Probe*>& probes)
{
    std::vector<int32_t> counts;
    for (const Probe* probe : probes)
        counts.push_back(probe->getRefCount());
    return counts;
}

} // namespace vorn::containertest
