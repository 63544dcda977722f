// MFolderRange and the merging of a folder's event spans into ranges.
#include "engine/mfolderrange.h"

#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
// Positions closer than this count as equal.
constexpr double kPositionTolerance = 0.0001;

bool atLeast(double value, double limit) { return value >= limit || std::fabs(value - limit) < kPositionTolerance; }

// Whether the span [a, b] joins the range [g, h].
bool joins(double a, double b, double g, double h)
{
    if (h < a || b < g)
        return false;
    double overlap = std::min(b, h) - std::max(a, g);
    // Spans that only touch, such as [0, 4] and [4, 8], overlap by 0 and stay apart. A span
    // without length also ends here, even when it lies inside the range.
    if (overlap <= 0.0)
        return false;
    if ((g >= a && h <= b) || (g <= a && h >= b))
        return true;
    // [0, 4] and [2, 6] overlap by 2 with starts 2 apart, so they join. [0, 4] and [3, 10] overlap
    // by 1 with distances of 3 and 6, so they do not.
    return atLeast(overlap, std::fabs(g - a)) || atLeast(overlap, std::fabs(h - b));
}
} // namespace

MFolderRange::MFolderRange(double start, double end, MEvent* event, const MContext& ctx) : start_(start), end_(end)
{
    candidates_.push_back({IPtr<MEvent>(event), ctx.getContainer()});
}

MFolderRange::MFolderRange(MEvent* event, const MContext& ctx)
    : MFolderRange(ctx.getAbsoluteStart(event), ctx.getAbsoluteEnd(event), event, ctx)
{
}

void MFolderRange::extend(double start, double end, MEvent* event, const MContext& ctx)
{
    start_ = std::min(start_, start);
    end_ = std::max(end_, end);
    candidates_.push_back({IPtr<MEvent>(event), ctx.getContainer()});
}

void MFolderRange::extendByEvent(MEvent* event, const MContext& ctx)
{
    extend(ctx.getAbsoluteStart(event), ctx.getAbsoluteEnd(event), event, ctx);
}

void MFolderRange::merge(const MFolderRange& other)
{
    start_ = std::min(start_, other.start_);
    end_ = std::max(end_, other.end_);
    candidates_.insert(candidates_.end(), other.candidates_.begin(), other.candidates_.end());
}

// Recursive calls share one ranges list, so tracks at different depths merge into common ranges.
// The list is not cleared first, keeps creation order rather than time order, and holds a partial
// result after false. The musical and bars flags are only ever raised, so the caller sets their
// starting values.
bool computeFolderRanges(const MContext& ctx, std::vector<IPtr<MFolderRange>>& ranges, bool& recording,
                         bool* musical, bool* bars)
{
    MEvent* container = ctx.getContainer();
    IPtr<MAccessor> accessor = IPtr<MAccessor>::adopt(container ? container->newAccessor(MAccessor::kRead) : nullptr);
    if (!accessor)
        return true;
    while (MEvent* e = accessor->next())
    {
        if (e->isTrack())
        {
            MContext inner(ctx, e);
            if (!computeFolderRanges(inner, ranges, recording, musical, bars))
                return false;
            continue;
        }
        if (e->isRecording())
        {
            recording = true;
            return false;
        }
        if (e->isPointEvent())
            continue;
        if (const MListNode* content = e->getListNode()) {
            if (musical && content->getDomain().isMusical())
                *musical = true;
            if (bars && content->getDomain().getKind() == kTimeBars)
                *bars = true;
        }
        double a = ctx.getAbsoluteStart(e);
        double b = ctx.getAbsoluteEnd(e);
        MFolderRange* absorbing = nullptr;
        // The event's own span is what later ranges are tested against, not the grown one. With
        // ranges [0, 4] and [4, 8], an event [2, 6] joins both: the first grows to [0, 6], then
        // takes in the second and becomes [0, 8].
        std::vector<size_t> absorbed;
        for (size_t i = 0; i < ranges.size(); ++i)
        {
            MFolderRange* range = ranges[i];
            if (!joins(a, b, range->getStart(), range->getEnd()))
                continue;
            if (!absorbing)
            {
                absorbing = range;
                absorbing->extend(a, b, e, ctx);
                continue;
            }
            absorbing->merge(*range);
            absorbed.push_back(i);
        }
        // Erasing from the highest index down keeps the remaining recorded indices valid.
        for (auto it = absorbed.rbegin(); it != absorbed.rend(); ++it)
            ranges.erase(ranges.begin() + std::ptrdiff_t(*it));
        if (!absorbing)
            ranges.push_back(IPtr<MFolderRange>::adopt(new MFolderRange(a, b, e, ctx)));
    }
    return true;
}

} // namespace vorn
