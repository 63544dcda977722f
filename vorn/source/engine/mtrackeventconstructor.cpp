// The registry of track-event constructors.
#include "engine/mtrackeventconstructor.h"

#include "base/onetimeprocedure.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn {

namespace {

// Owns the constructors until the process ends.
std::vector<std::unique_ptr<MTrackEventConstructor>>& trackConstructors()
{
    // A function-local static is built on the first call, so a kind may register from its own
    // static initialiser whatever order the units are initialised in.
    static std::vector<std::unique_ptr<MTrackEventConstructor>> constructors;
    return constructors;
}

MTrackEventConstructor* firstAccepting(FUnknown* source, MRoot* root)
{
    // Registration order is the priority: the search stops at the first constructor that accepts,
    // and later ones are not asked.
    for (const auto& constructor : trackConstructors())
        if (constructor->canCreate(source, root))
            return constructor.get();
    return nullptr;
}

// The constructors register with their kinds; this unit's own start-up step has nothing to do.
bool startTrackConstructors() { return true; }

const OneTimeProcedure gStart(true, &startTrackConstructors, "MTrackEventConstructor", 50);

} // namespace

void registerTrackEventConstructor(MTrackEventConstructor* constructor)
{
    // The entry deletes its constructor, so a pointer must be registered just once and must come
    // from new.
    if (constructor)
        trackConstructors().emplace_back(constructor);
}

bool unregisterTrackEventConstructor(MTrackEventConstructor* constructor)
{
    auto& constructors = trackConstructors();
    auto it = std::find_if(constructors.begin(), constructors.end(),
                           [&](const auto& held) { return held.get() == constructor; });
    if (it == constructors.end())
        return false;
    // Erasing destroys the owning pointer and with it the constructor, so the caller's pointer is
    // dead afterwards. The remaining entries keep their order.
    constructors.erase(it);
    return true;
}

int32_t countTrackEventConstructors()
{
    return int32_t(trackConstructors().size());
}

MTrackEvent* createTrackEventFor(FUnknown* source, MRoot* root)
{
    MTrackEventConstructor* constructor = firstAccepting(source, root);
    // The choice is final: if the accepting constructor returns null, that null goes to the caller
    // and no other constructor is tried.
    return constructor ? constructor->create(source, root) : nullptr;
}

bool canCreateTrackEventFor(FUnknown* source, MRoot* root)
{
    return firstAccepting(source, root) != nullptr;
}

} // namespace vorn
