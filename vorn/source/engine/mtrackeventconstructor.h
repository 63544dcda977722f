// MTrackEventConstructor, the maker of a track for a source object (a file, clip, part or event
// dropped on the track list), and the process-wide registry of them.
#pragma once

#include <cstdint>

namespace vorn {

class FUnknown;
class MRoot;
class MTrackEvent;

class MTrackEventConstructor
{
public:
    virtual ~MTrackEventConstructor() = default;
    // A new track event (caller's reference) for the source in that project; null when it
    // cannot make one.
    virtual MTrackEvent* create(FUnknown* source, MRoot* root) = 0;
    virtual bool canCreate(FUnknown* source, MRoot* root) = 0;
};

// Appends the constructor to the registry, which owns it from now on; null is ignored. The
// kinds register at start-up; the registry is read from the GUI thread afterwards.
void registerTrackEventConstructor(MTrackEventConstructor* constructor);
// Deletes the constructor when it is registered and takes it out; false otherwise.
bool unregisterTrackEventConstructor(MTrackEventConstructor* constructor);
int32_t countTrackEventConstructors();
// The first registered constructor that accepts the source makes the track; null when none
// accepts it.
MTrackEvent* createTrackEventFor(FUnknown* source, MRoot* root);
bool canCreateTrackEventFor(FUnknown* source, MRoot* root);

} // namespace vorn
