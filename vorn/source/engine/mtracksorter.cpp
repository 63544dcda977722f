// MTrackSorter: binary searches over the mixer order values.
#include "engine/mtracksorter.h"

#include "engine/mtrack.h"

#include <algorithm>

namespace vorn {

namespace {
int32_t valueOf(const MTrack* track)
{
    return track->getMixerIndex();
}
} // namespace

int32_t MTrackSorter::insertionIndex(int32_t value) const
{
    // The empty test must come first, because front() and back() need an entry. With values 2, 5,
    // 5, 9: 1 gives 0, 9 gives 4, and 5 goes to the search, which lands on the 9 and gives 3.
    if (tracks_.empty() || value < valueOf(tracks_.front()))
        return 0;
    if (value >= valueOf(tracks_.back()))
        return count();
    auto behind = std::upper_bound(tracks_.begin(), tracks_.end(), value,
                                   [](int32_t v, const MTrack* track) { return v < valueOf(track); });
    return int32_t(behind - tracks_.begin());
}

void MTrackSorter::insert(MTrack* track)
{
    // The sort value is read from the track at each comparison, so mixer indices must not change
    // while tracks are held here.
    if (track)
        tracks_.insert(tracks_.begin() + insertionIndex(valueOf(track)), track);
}

int32_t MTrackSorter::indexOf(int32_t value) const
{
    // Finds the first entry not below the value, which may be a larger one, hence the equality
    // test. With 2, 5, 5, 9: 5 gives 1, while 6 lands on the 9 and gives -1.
    auto first = std::lower_bound(tracks_.begin(), tracks_.end(), value,
                                  [](const MTrack* track, int32_t v) { return valueOf(track) < v; });
    return first != tracks_.end() && valueOf(*first) == value ? int32_t(first - tracks_.begin()) : -1;
}

} // namespace vorn
