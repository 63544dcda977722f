// MEventSorter, the order in which events of one list lie over each other.
#pragma once

namespace vorn {

class MEvent;

struct MEventSorter
{
    // Whether a stands before b: two priority-ordered events by priority when they differ, two
    // vertically ordered events of equal start by vertical value, all others by start.
    static bool sortsBefore(const MEvent* a, const MEvent* b);
};

} // namespace vorn
