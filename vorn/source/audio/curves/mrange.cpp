// MRange and MRanges.
#include "audio/curves/mrange.h"

#include <algorithm>

namespace vorn {

// Keeps single spans and an ascending list of separate spans, used to collect, query, cut and
// invert stretches of an axis. addRange merges whatever overlaps or touches, and firstEndingFrom
// relies on the resulting order for its binary search, which in turn serves addRange and overlaps.
// The list owns its spans, so filling one list from another makes copies. The overlap tests are
// strict: spans that merely touch do not overlap.
void MRange::set(double a, double b)
{
    start = a;
    end = b > a ? b : a;
}

void MRange::unite(double a, double b)
{
    if (a < start)
        start = a;
    if (b > end)
        end = b;
}

// An empty range must not take part in the union: at 0..0, unite(5, 7) would give 0..7, while set
// gives 5..7.
void MRange::include(double a, double b)
{
    if (isEmpty())
        set(a, b);
    else
        unite(a, b);
}

void MRange::moveTo(double x)
{
    // The length is taken before start moves, and the comparison below keeps end from falling
    // under start.
    double length = end - start;
    start = x;
    end = x + length > x ? x + length : x;
}

// Both ends are excluded: 2..5 contains neither 2 nor 5.
bool MRange::contains(double x) const
{
    return !isEmpty() && start < x && x < end;
}

bool MRange::overlaps(double a, double b) const
{
    return !isEmpty() && a < end && b > start;
}

// The spans double their capacity as they grow: a fixed step would copy every span again each
// few additions, and a selection or an edit of many events adds one span per event.
MRanges::MRanges() : ranges(0, -1)
{
    ranges.setOwnership(CmContainer::kTakesOver);
}

MRanges::MRanges(const MRanges& other) : CmObject(), ranges(0, -1)
{
    ranges.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.count(); ++i)
        ranges.add(new MRange(*other.item(i)));
}

// Expects a <= b. With 0..2, 5..8 and 10..12, adding 6..11 widens the second span to 5..11, then
// absorbs the third, leaving 0..2 and 5..12.
void MRanges::addRange(double a, double b)
{
    MRange* target = nullptr;
    // The spans before ending before a stay as they are.
    int32_t next = firstEndingFrom(a);
    for (; next < count() && !target; ++next) {
        MRange* range = item(next);
        if (range->start > b) {
            auto* added = new MRange(a, b);
            if (!ranges.insertAt(next, added))
                added->release();
            return;
        }
        if (range->end < a)
            continue;
        range->start = std::min(range->start, a);
        range->end = std::max(range->end, b);
        target = range;
    }
    if (!target) {
        auto* added = new MRange(a, b);
        if (!ranges.add(added))
            added->release();
        return;
    }
    int32_t firstRemoved = next;
    // One below firstRemoved means there is nothing to remove.
    int32_t lastRemoved = next - 1;
    for (; next < count(); ++next) {
        MRange* range = item(next);
        if (range->end <= target->end) {
            lastRemoved = next;
            continue;
        }
        // A span reaching past the target hands over its end. Later ones start beyond that end, so
        // the scan can stop.
        if (range->start <= target->end) {
            target->end = range->end;
            lastRemoved = next;
        }
        break;
    }
    // Removing from the back keeps the remaining indexes valid.
    for (int32_t i = lastRemoved; i >= firstRemoved; --i)
        ranges.removeAt(i);
}

bool MRanges::getRange(int32_t index, double& start, double& end) const
{
    if (index < 0 || index >= count())
        return false;
    start = item(index)->start;
    end = item(index)->end;
    return true;
}

bool MRanges::overlaps(double a, double b) const
{
    // Only the first span ending after a can: every later one starts later.
    int32_t first = firstEndingFrom(a);
    // A span ending exactly at a only touches, and the next one ends later, so one step is enough.
    if (first < count() && item(first)->end == a)
        ++first;
    return first < count() && a < item(first)->end && b > item(first)->start;
}

// Answers count() when all spans end before a. For ends 2, 8 and 12, a value of 8 gives 1, 9 gives
// 2 and 13 gives 3.
int32_t MRanges::firstEndingFrom(double a) const
{
    int32_t low = 0;
    int32_t high = count();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (item(middle)->end < a)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// One span has to cover the whole stretch. With tolerance 0.5, a query for 1..5 is met by a span
// of 1.5..4.5.
bool MRanges::covers(double a, double b, double tolerance) const
{
    if (tolerance > 0.0) {
        a += tolerance;
        b -= tolerance;
    }
    for (int32_t i = 0; i < count(); ++i)
        if (item(i)->start <= a && item(i)->end >= b)
            return true;
    return false;
}

// Reports the first overlapping span cut to a..b; start and end stay untouched when there is none.
bool MRanges::getOverlap(double a, double b, double& start, double& end) const
{
    for (int32_t i = 0; i < count(); ++i) {
        const MRange* range = item(i);
        if (a < range->end && b > range->start) {
            start = std::max(a, range->start);
            end = std::min(b, range->end);
            return true;
        }
    }
    return false;
}

bool MRanges::getBounds(double& min, double& max) const
{
    if (count() == 0)
        return false;
    min = item(0)->start;
    max = item(0)->end;
    for (int32_t i = 1; i < count(); ++i) {
        min = std::min(min, item(i)->start);
        max = std::max(max, item(i)->end);
    }
    return true;
}

void MRanges::clip(double a, double b)
{
    // Runs backwards so that a removal does not shift spans still to be visited. Clipping 0..4 and
    // 6..9 to 2..7 leaves 2..4 and 6..7.
    for (int32_t i = count() - 1; i >= 0; --i) {
        MRange* range = item(i);
        if (range->start > b || range->end < a) {
            ranges.removeAt(i);
            continue;
        }
        if (a > range->start)
            range->start = a;
        if (b < range->end)
            range->end = b;
    }
}

bool MRanges::intersect(double a, double b, MRanges& other) const
{
    // The other list must not be this one, as it is emptied before the spans are read.
    other.removeAllRanges();
    bool added = false;
    for (int32_t i = 0; i < count(); ++i) {
        const MRange* range = item(i);
        if (a < range->end && b > range->start) {
            other.addRange(std::max(a, range->start), std::min(b, range->end));
            added = true;
        }
    }
    return added;
}

// Replaces the spans by the gaps between them within from..to; spans outside that window are
// dropped. With 2..4 and 6..8, inverting over 0..10 gives 0..2, 4..6 and 8..10.
void MRanges::invert(double from, double to)
{
    MRanges pieces;
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t i = 0; i < count(); ++i) {
        if (item(i)->end > from && item(i)->start < to) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Nothing lies in the window, so all of it is one gap.
    if (first < 0) {
        pieces.ranges.add(new MRange(from, to));
    } else {
        if (item(first)->start > from)
            pieces.ranges.add(new MRange(from, item(first)->start));
        for (int32_t i = first; i <= last; ++i)
            if (i + 1 < count() && item(i + 1)->start < to)
                pieces.ranges.add(new MRange(item(i)->end, item(i + 1)->start));
        if (item(last)->end < to)
            pieces.ranges.add(new MRange(item(last)->end, to));
    }
    // The gaps were read from the old spans, so these can go only now.
    ranges.removeAll();
    for (int32_t i = 0; i < pieces.count(); ++i)
        ranges.add(new MRange(*pieces.item(i)));
}

} // namespace vorn
