// tellListed, the walk over a list of listeners that may change while each one is told.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {

// Calls each entry listed now that is still listed when its turn comes, in list order, until a
// call answers true; true when one did. A listener may add or remove listeners, itself among
// them, while it is told: the walk goes over a copy, so one removed meanwhile is not told and
// one added meanwhile waits for the next walk. An entry listed n times is told at most as often
// as it is still listed.
template <class T, class Call>
bool tellListed(const std::vector<T*>& list, Call call)
{
    const std::vector<T*> entries(list);
    for (size_t i = 0; i < entries.size(); ++i) {
        T* const entry = entries[i];
        const int64_t before = std::count(entries.begin(), entries.begin() + int64_t(i), entry);
        if (before < std::count(list.begin(), list.end(), entry) && call(entry))
            return true;
    }
    return false;
}

} // namespace vorn
