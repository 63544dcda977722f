// MEventFilter, the test an event must pass to be visited by a filtered walk, and the macro
// filter that asks several of them.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

class MEvent;

// Filters are plain objects owned by whoever sets them; accessors and walks keep pointers only.
class MEventFilter
{
public:
    virtual ~MEventFilter() = default;
    // Whether the event is visited; called for non-null events only.
    virtual bool accept(MEvent* event) const = 0;
};

// Accepts an event when every filter it holds accepts it (and when it holds none).
class MEventMacroFilter : public MEventFilter
{
public:
    // Null filters are ignored.
    void add(const MEventFilter* filter)
    {
        if (filter)
            filters_.push_back(filter);
    }
    bool accept(MEvent* event) const override
    {
        for (const MEventFilter* filter : filters_)
            if (!filter->accept(event))
                return false;
        return true;
    }

private:
    std::vector<const MEventFilter*> filters_;
};

} // namespace vorn
