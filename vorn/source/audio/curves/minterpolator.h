// MPoint, the point of a curve; MInterpolator, the abstract curve of ordered points with its
// x and y ranges; CompareValueToMPointX, the comparer of ordered point lookups.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"
#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

class MPoint : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(MPoint, CmObject)

    MPoint(double x = 0.0, double y = 0.0) : x(x), y(y) {}
    MPoint(const MPoint& other) : CmObject(), x(other.x), y(other.y) {}
    // From integer view coordinates.
    explicit MPoint(const Point& point) : x(point.x), y(point.y) {}
    MPoint& operator=(const MPoint& other)
    {
        x = other.x;
        y = other.y;
        return *this;
    }
    ~MPoint() override = default;

    // Exact equality of both coordinates.
    bool equals(const MPoint& other) const { return x == other.x && y == other.y; }

    CmObject* clone() const override { return new MPoint(*this); }
    // x then y as doubles; true when the context reports success.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The floats "X" and "Y"; restore leaves a field whose key is missing. Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    double x;
    double y;
};

// Orders points against one x: 0 for a point at that x (and for objects that are no points),
// -1 when the point lies right of it, 1 when left.
class CompareValueToMPointX : public CmObject
{
public:
    VORN_DECLARE_TYPE(CompareValueToMPointX, CmObject)

    explicit CompareValueToMPointX(double value) : value(value) {}
    ~CompareValueToMPointX() override = default;

    int32_t compare(const CmObject* other) const override;

    double value;
};

// The base of every kind of curve: points in ascending x with no two at one x (under the
// inserting operations), and a stored x and y range the points may leave. Edits are silent:
// the holder calls update once after editing and before evaluating again. One thread at a
// time; evaluation writes the search hint of the kinds that keep one, and allocates nothing.
class MInterpolator : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(MInterpolator, CmObject)

    ~MInterpolator() override = default;

    // Same class, same point count, coordinates equal within 1e-10 of this curve's ranges.
    bool isEqual(const CmObject* other) const override;
    // Point count, the points, then xMin, xMax, yMin, yMax. Reading replaces the points and
    // calls update when the context reports success; the points read before a failure stay.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The sub-list "Points" and the floats "XMin", "XMax", "YMin", "YMax". Restoring appends to
    // the points there are and does not call update.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override = 0;

    // Inserts a copy in x order; its index, or -1 (nothing inserted) when the x is taken.
    virtual int32_t addPoint(const MPoint& point);
    // The y of the point at that x, else a copy inserted in x order.
    virtual void setPoint(const MPoint& point);
    // A copy at the end, without an order check.
    virtual bool appendPoint(const MPoint& point);
    // The y of the first point at exactly that x; false when none.
    virtual bool setPointValue(const MPoint& point);
    // Replaces the point at the index (0 <= index < count); -1 with the old point back in place
    // when the new one duplicates another x.
    virtual int32_t replacePointAt(int32_t index, const MPoint& point);
    // replacePointAt on the first point at exactly x; -1 when none.
    virtual int32_t replacePointAtX(double x, const MPoint& point);
    // As replacePointAtX, the old point matching in x and y.
    virtual int32_t replacePoint(const MPoint& oldPoint, const MPoint& newPoint);
    // False for an index outside the points.
    virtual bool removePointAt(int32_t index);
    virtual void removeAllPoints();
    // The other's points, not its ranges; nothing for null.
    virtual void copyPointsFrom(const MInterpolator* other);
    virtual double valueAt(double x) { return getValue(x); }
    // Moves the points with the range; false (nothing changed) for an unchanged range or a zero
    // old or new width.
    virtual bool setXRange(double min, double max);
    virtual bool setYRange(double min, double max);
    virtual bool offsetX(double dx);
    virtual bool offsetY(double dy);
    virtual double getXMin() const { return xMin; }
    virtual double getXMax() const { return xMax; }
    virtual double getYMin() const { return yMin; }
    virtual double getYMax() const { return yMax; }
    virtual double getValue(double x) = 0;
    using CmObject::update;
    // Recomputes what the kind derives from its points; announces message 1.
    virtual void update();
    // Kinds that search segments start at the hint and write back the segment found.
    virtual double getValueWithHint(double x, int32_t& hint) { return getValue(x); }

    int32_t countPoints() const { return points.count(); }
    // 0 <= index < countPoints().
    double getPointX(int32_t index) const { return pointAt(index)->x; }
    double getPointY(int32_t index) const { return pointAt(index)->y; }
    double getYSpan() const { return yMax - yMin; }
    // The bounding box of the points; with none the ranges stay at the inverted extremes.
    void computeRanges();
    bool setRanges(double xMinimum, double xMaximum, double yMinimum, double yMaximum);
    bool setRangesFrom(const MInterpolator& other);
    bool setXLength(double width) { return setXRange(xMin, xMin + width); }
    bool setYLength(double height) { return setYRange(yMin, yMin + height); }
    bool setSize(double width, double height);
    bool offset(double dx, double dy);
    // With two or more points mirrors every y in the y range; answers the point count.
    int32_t invertY();
    // With two or more points mirrors every x in the x range, keeping ascending order.
    void reverseX();
    void rotate();
    bool isRising() const;
    // The index i with x(i) <= x < x(i+1) into the hint (0 left of the points, the last index
    // at or right of the last); false with no points. A far jump on more than 50 points walks at
    // most 5 steps before a binary search.
    bool findSegment(double x, int32_t& hint) const;
    // Multiplies the curve by the factor over [from, to); false when from >= to.
    bool scaleBetween(double factor, double from, double to);

protected:
    MInterpolator();
    MInterpolator(const MInterpolator& other);

    MPoint* pointAt(int32_t index) const { return static_cast<MPoint*>(points.at(index)); }
    bool insertCopyAt(int32_t index, const MPoint& point);

    CmArray points;
    double xMin = 0.0;
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
};

// The creation function of a curve kind's class record: a default-constructed curve.
template <class T>
FUnknown* createCurveKind()
{
    return static_cast<FObject*>(new T);
}

} // namespace vorn
