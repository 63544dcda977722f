// VstProcessPartialSum and VstPartialSums: a bus's groups of sources summed on the threads that
// ran them.
#include "vstprocessor/vstprocesspartialsum.h"

#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstprocessroot.h"

namespace vorn {

// Splits the summing of a bus's sources into units the root can deal to several threads. When the
// order is built, placeInOrder puts one partial per group behind that group's sources and the
// owner behind the partials. In each block a partial then has the bus sum its group, or returns
// false and leaves that group unsummed.
bool VstProcessPartialSum::process()
{
    if (!bus_ || !owner_->isBusy() || owner_->isStopRequested())
        return false;
    bus_->sumSourceGroup(group_);
    return true;
}

int32_t VstProcessPartialSum::countSources()
{
    const int32_t first = bus_ ? bus_->getSourceGroupStart(group_) : -1;
    if (first < 0)
        return 0;
    // The last group has no next start, so it runs to the end of the sources: with starts 0, 16
    // and 32 of 40 sources, group 2 counts 8.
    const int32_t next = bus_->getSourceGroupStart(group_ + 1);
    return (next < 0 ? static_cast<int32_t>(bus_->getSources().size()) : next) - first;
}

VstProcessUnit* VstProcessPartialSum::getSource(int32_t index)
{
    // This also covers a missing bus, for which countSources answers 0.
    if (index < 0 || index >= countSources())
        return nullptr;
    VstOperator* source = bus_->getSourceAt(bus_->getSourceGroupStart(group_) + index);
    return source ? source->getOwnerUnit() : nullptr;
}

VstProcessPartialSum* VstPartialSums::get(int32_t index) const
{
    // Checked against ordered_, since units_ may still hold partials of an earlier order with more
    // groups.
    if (index < 0 || index >= ordered_)
        return nullptr;
    return units_[static_cast<size_t>(index)].get();
}

void VstPartialSums::placeInOrder(VstOpBus* bus, std::vector<VstProcessUnit*>& list)
{
    VstProcessRoot* root = owner_->getRoot();
    const int32_t groups = bus ? bus->countSourceGroups() : 0;
    const bool grouped = root && root->isMultiprocessing() && groups >= 2;
    ordered_ = grouped ? groups : 0;
    std::vector<VstProcessUnit*> after;
    if (grouped) {
        while (static_cast<int32_t>(units_.size()) < groups) {
            const auto group = static_cast<int32_t>(units_.size());
            units_.push_back(IPtr<VstProcessPartialSum>::adopt(new VstProcessPartialSum(owner_, group)));
        }
        for (int32_t g = 0; g < groups; ++g) {
            VstProcessPartialSum* partial = units_[static_cast<size_t>(g)].get();
            // Set before the insertion, because without a bus the partial reports no sources.
            partial->setBus(bus);
            partial->insertIntoOrderAfterSources(root, list);
            after.push_back(partial);
        }
    }
    // The owner's sources past the bus's own, or all of them.
    for (int32_t i = grouped ? static_cast<int32_t>(bus->getSources().size()) : 0; i < owner_->countSources(); ++i)
        after.push_back(owner_->getSource(i));
    owner_->insertIntoOrderAfter(root, list, after);
}

} // namespace vorn
