// VstProcessPartialSum, the unit that sums one group of a bus's sources on the thread the root
// deals it to, and VstPartialSums, which a unit that sums its input bus places them with.
#pragma once

#include "vstprocessor/vstprocessunit.h"

#include "base/fobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class VstOpBus;

// Sums one group of its owner's bus's own sources (VstOpBus::sumSourceGroup) on the thread the
// root deals it to, in a level after the group's sources and before the owner: the group's
// buffers are read where its sources were just processed, and the bus's block reads one sum per
// group. Never a child of the root: made, placed in the order and kept by its owner's
// VstPartialSums.
class VstProcessPartialSum : public VstProcessUnit
{
public:
    VORN_DECLARE_TYPE(VstProcessPartialSum, VstProcessUnit)

    VstProcessPartialSum(VstProcessUnit* owner, int32_t group) : owner_(owner), group_(group) {}
    VstProcessPartialSum(const VstProcessPartialSum&) = delete;

    // Works for its owner alone: null.
    CmObject* clone() const override { return nullptr; }
    // The group's sum, unless the owner may be changing: while a hold is asked for, and after
    // one granted inside a block until the owner's next block (the unit's busy mark; see
    // VstProcessUnit::beginBlock), the bus's own block sums the group. Real-time thread.
    bool process() override;
    // The units of the group's sources; null outside the range.
    int32_t countSources() override;
    VstProcessUnit* getSource(int32_t index) override;

    VstProcessUnit* getOwner() const { return owner_; }
    // The bus whose group the unit sums: the owner's bus when the owner placed it in the order.
    // Control thread.
    void setBus(VstOpBus* bus) { bus_ = bus; }

private:
    ~VstProcessPartialSum() override = default;

    VstProcessUnit* owner_;
    VstOpBus* bus_ = nullptr;
    int32_t group_;
};

// The partial-sum units of the bus a unit sums in its own block (a bus unit's operator, a
// channel's input bus), and the unit's placement with them. The owner lists the bus's own
// sources first among its sources (VstOpBus::getSourceAt's order); its later sources (a child
// bus's, a side chain's) follow.
class VstPartialSums
{
public:
    explicit VstPartialSums(VstProcessUnit* owner) : owner_(owner) {}
    VstPartialSums(const VstPartialSums&) = delete;
    VstPartialSums& operator=(const VstPartialSums&) = delete;

    // The owner's last step of collectProcessOrder. With workers and a bus that sums in groups
    // (see VstOpBus::kSourceGroupSize): first a partial-sum unit per group after the group's
    // sources, then the owner after those and after its later sources, so that the groups are
    // summed on the threads dealt their units while the bus's block only adds their sums. Else,
    // and for no bus, the owner after all its sources. Control thread.
    void placeInOrder(VstOpBus* bus, std::vector<VstProcessUnit*>& list);
    // The units in the order the root last built with workers; 0 in an order without them, in
    // which the bus's block sums every group itself.
    int32_t count() const { return ordered_; }
    // Null outside those units.
    VstProcessPartialSum* get(int32_t index) const;

private:
    VstProcessUnit* owner_;
    // Only grows: a unit an order holds lives until the owner goes.
    std::vector<IPtr<VstProcessPartialSum>> units_;
    int32_t ordered_ = 0;
};

} // namespace vorn
