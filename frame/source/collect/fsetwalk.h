// FSetWalk: the guard of a writer's walk over a tree of attribute sets.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace vorn {

class FAttributes;

// A tree read from an old object record can hold one set under several names and in several
// sets, and program code can make a set that holds itself. The formats have no reference to a
// plain sub-set, so a set met on several paths is written once per path; each level of sharing
// doubles that. The walk refuses a set met again on its own path (it would never end) and stops
// once it has entered more sets than kCopiesPerSet times the distinct sets met plus kSlack: a
// tree without sharing, or with a set shared a few times, never comes near that.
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

    // A set of the tree; fresh for a set made for this write (an object stored itself into it),
    // which is distinct even when it sits where a set released earlier in the write was. Only
    // when it answers kEntered must leave follow.
    Result enter(const FAttributes& set, bool fresh)
    {
        if (!onPath_.insert(&set).second)
            return kCycle;
        if (fresh)
            ++fresh_;
        else
            seen_.insert(&set);
        ++entered_;
        if (entered_ > kCopiesPerSet * (int64_t(seen_.size()) + fresh_) + kSlack) {
            onPath_.erase(&set);
            return kTooManyCopies;
        }
        return kEntered;
    }
    void leave(const FAttributes& set) { onPath_.erase(&set); }

private:
    std::unordered_set<const FAttributes*> onPath_;
    std::unordered_set<const FAttributes*> seen_;
    int64_t fresh_ = 0;
    int64_t entered_ = 0;
};

} // namespace vorn
