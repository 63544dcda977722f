// tellListed, the walk over a list of listeners that may change while each one is told.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

namespace vorn {

// Calls each entry listed now that is still listed when its turn comes, in list order, until a
// call answers true; true when one did. A listener may add or remove listeners, itself among
// them, while it is told: the walk goes over a copy, so one removed meanwhile is not told and
// one added meanwhile waits for the next walk. An entry listed n times is told at most as often
// as it is still listed. A list of references (IPtr) holds each entry for its call.
template <class List, class Call>
bool tellListed(const List& list, Call call)
{
    using Entry = std::decay_t<decltype(*std::begin(list))>;
    const std::vector<Entry> entries(std::begin(list), std::end(list));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const auto before = std::count(entries.begin(), entries.begin() + int64_t(i), entry);
        if (before < std::count(std::begin(list), std::end(list), entry) && call(entry))
            return true;
    }
    return false;
}

} // namespace vorn
