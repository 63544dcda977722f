// The medium descriptor and the list of medium dependents.
#include "media/pmediadescriptor.h"

#include <algorithm>

namespace vorn {

const FUID& IMediumDependent::iid()
{
    static const FUID id = FUID::fromInts(0x1D5C0B47, 0x3E2A4C8F, 0x9B6D27A1, 0x5F4E8C30);
    return id;
}

MediumDependents& MediumDependents::instance()
{
    static MediumDependents list;
    return list;
}

void MediumDependents::add(IMediumDependent* dependent)
{
    if (dependent)
        dependents.push_back(dependent);
}

void MediumDependents::remove(IMediumDependent* dependent)
{
    auto at = std::find(dependents.begin(), dependents.end(), dependent);
    if (at != dependents.end())
        dependents.erase(at);
}

void MediumDependents::mediumChanged(PMediaDescriptor* descriptor)
{
    // A copy: a dependent may remove itself while it is told.
    const std::vector<IMediumDependent*> told = dependents;
    for (IMediumDependent* dependent : told)
        dependent->mediumChanged(descriptor);
}

} // namespace vorn
