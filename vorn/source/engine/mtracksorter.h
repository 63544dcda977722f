// MTrackSorter, the track implementations kept ascending by their mixer order value, equal
// values in insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

class MTrack;

// Holds no references: it lives for one numbering pass over tracks the tree keeps alive.
class MTrackSorter
{
public:
    // Inserts behind every track whose value is not above the track's.
    void insert(MTrack* track);
    // Where a track of that value goes: 0 when empty or below the first, the count when not
    // below the last, else behind the last entry not above it.
    int32_t insertionIndex(int32_t value) const;
    // The first entry of that value; -1 when none has it.
    int32_t indexOf(int32_t value) const;
    int32_t count() const { return int32_t(tracks_.size()); }
    MTrack* at(int32_t index) const { return tracks_[size_t(index)]; }

private:
    std::vector<MTrack*> tracks_;
};

} // namespace vorn
