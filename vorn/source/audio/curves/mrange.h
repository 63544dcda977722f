// MRange, a span between two positions, and MRanges, a sorted list of disjoint spans.
#pragma once

#include "base/fobject.h"
#include "collect/cmarray.h"

namespace vorn {

// A span start ... end; empty when start >= end. A plain value: it may live on the stack or in
// typed arrays as well as be reference counted.
class MRange : public CmObject
{
public:
    VORN_DECLARE_TYPE(MRange, CmObject)

    MRange(double start = 0.0, double end = 0.0) : start(start), end(end) {}
    MRange(const MRange& other) : CmObject(), start(other.start), end(other.end) {}
    MRange& operator=(const MRange& other)
    {
        start = other.start;
        end = other.end;
        return *this;
    }
    ~MRange() override = default;

    CmObject* clone() const override { return new MRange(*this); }

    // end = b when b > a, else a.
    void set(double a, double b);
    // Widens to a and b without a test for emptiness.
    void unite(double a, double b);
    // As set when empty, else as unite.
    void include(double a, double b);
    // Keeps the length; an empty range stays empty at x.
    void moveTo(double x);
    // Strictly inside a valid range.
    bool contains(double x) const;
    // A valid range overlapping a ... b; touching is no overlap.
    bool overlaps(double a, double b) const;
    bool isEmpty() const { return start >= end; }

    double start;
    double end;
};

// The spans of a selection or a command: sorted by start, valid and disjoint with a gap between
// neighbours, as addRange keeps them. Not locked: one thread at a time.
class MRanges : public CmObject
{
public:
    VORN_DECLARE_TYPE(MRanges, CmObject)

    MRanges();
    MRanges(const MRanges& other);
    ~MRanges() override = default;

    CmObject* clone() const override { return new MRanges(*this); }

    // Adds a ... b (a <= b), merging with the spans it overlaps or touches.
    void addRange(double a, double b);
    void removeAllRanges() { ranges.removeAll(); }
    int32_t count() const { return ranges.count(); }
    // False for an index outside the items.
    bool getRange(int32_t index, double& start, double& end) const;
    // The index must lie within the items.
    double getStart(int32_t index) const { return item(index)->start; }
    double getEnd(int32_t index) const { return item(index)->end; }
    bool overlaps(double a, double b) const;
    // The index of the first span ending at or after a, count() when none; found by halving, as
    // the spans' ends rise with their order.
    int32_t firstEndingFrom(double a) const;
    // Whether one span covers a ... b, narrowed by a positive tolerance at both ends.
    bool covers(double a, double b, double tolerance) const;
    // The part of a ... b within the first span overlapping it.
    bool getOverlap(double a, double b, double& start, double& end) const;
    // False when empty.
    bool getBounds(double& min, double& max) const;
    // Removes the spans outside a ... b and trims the ones crossing its ends.
    void clip(double a, double b);
    // Empties other and fills it with the parts of the spans within a ... b; true when any.
    bool intersect(double a, double b, MRanges& other) const;
    // Replaces the spans by the pieces of from ... to that they leave uncovered.
    void invert(double from, double to);

private:
    MRange* item(int32_t index) const { return static_cast<MRange*>(ranges.at(index)); }

    CmArray ranges;
};

} // namespace vorn
