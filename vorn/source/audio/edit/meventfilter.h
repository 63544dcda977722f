// MEventFilter, the test an event must pass to be visited by a filtered walk, the macro filter
// that asks several of them, and the filter by class name.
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

// Accepts events of the class or of a class derived from it; the name must outlive the filter.
class MEventTypeFilter : public MEventFilter
{
public:
    explicit MEventTypeFilter(const char* className) : className_(className) {}
    bool accept(MEvent* event) const override;

private:
    const char* className_;
};

} // namespace vorn
