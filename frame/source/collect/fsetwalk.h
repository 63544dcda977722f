// FSetWalk: the guard of a writer's walk over a tree of attribute sets.
#pragma once

#include "base/fobject.h"
#include "collect/fattributes.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace vorn {

// A tree read from an old object record can hold one set under several names and in several
// sets, and program code can make a set that holds itself. The formats have no reference to a
// plain sub-set, so a set met on several paths is written once per path; each level of sharing
// doubles that. The walk refuses a set met again on its own path (it would never end) and stops
// once it has entered more sets than kCopiesPerSet times the distinct sets met plus kSlack: a
// tree without sharing, or with a set shared a few times, never comes near that. The walk holds
// a reference on every set it enters until it ends, so that a set an object made for the write
// and released once written leaves its address to no later set: each distinct set counts once.
class FSetWalk
{
public:
    enum Result
    {
        kEntered,
        kCycle,
        kTooManyCopies,
    };

    static constexpr int64_t kCopiesPerSet = 16;
    static constexpr int64_t kSlack = 1024;

    // A set of the tree. Only when it answers kEntered must leave follow.
    Result enter(FAttributes& set)
    {
        if (!onPath_.insert(&set).second)
            return kCycle;
        seen_.try_emplace(&set, &set);
        ++entered_;
        if (entered_ > kCopiesPerSet * int64_t(seen_.size()) + kSlack) {
            onPath_.erase(&set);
            return kTooManyCopies;
        }
        return kEntered;
    }
    void leave(const FAttributes& set) { onPath_.erase(&set); }

private:
    std::unordered_set<const FAttributes*> onPath_;
    std::unordered_map<const FAttributes*, IPtr<FAttributes>> seen_;
    int64_t entered_ = 0;
};

} // namespace vorn
