// MBezierCurveAbstract, a cubic Bezier curve in view coordinates that can be chained with its
// neighbours, and MBezierCurve, the curve that keeps its four points itself.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class UDrawPort;

// The geometry works through the eight point operations, so subclasses choose where the points
// live. Links are plain pointers: whoever links curves keeps them alive and unlinks them before
// releasing one. GUI thread only.
class MBezierCurveAbstract : public CmObject
{
public:
    VORN_DECLARE_TYPE(MBezierCurveAbstract, CmObject)

    virtual void setStartPoint(const UPoint& point) = 0;
    virtual void setControlPoint1(const UPoint& point) = 0;
    virtual void setControlPoint2(const UPoint& point) = 0;
    virtual void setEndPoint(const UPoint& point) = 0;
    virtual UPoint& getStartPoint(UPoint& point) const = 0;
    virtual UPoint& getControlPoint1(UPoint& point) const = 0;
    virtual UPoint& getControlPoint2(UPoint& point) const = 0;
    virtual UPoint& getEndPoint(UPoint& point) const = 0;

    // Set one point and keep the chain joined and smooth, one curve along the chain.
    void moveStartPoint(const UPoint& point);
    void moveControlPoint1(const UPoint& point);
    void moveControlPoint2(const UPoint& point);
    void moveEndPoint(const UPoint& point);
    void moveBy(int32_t dx, int32_t dy);
    void setControlPointsTied(bool tied, bool fromControlPoint1);
    bool areControlPointsTied() const { return controlPointsTied; }
    // Aligns the previous curve's end point with this start point.
    bool setPrevious(MBezierCurveAbstract* curve);
    // Aligns the next curve's start point and its control point 1 with this end.
    bool setNext(MBezierCurveAbstract* curve);
    MBezierCurveAbstract* getNext() const { return next; }
    MBezierCurveAbstract* getPrevious() const { return previous; }
    // While set, this curve passes none of its changes on; for rigid moves of a chain.
    void setLinkGuard(bool value) { linkGuard = value; }

    // Whether the point lies within the tolerance of the curve's 2048 leaf segments.
    bool hitTest(const UPoint& point, int32_t tolerance) const;
    // The rectangle spanned by the four points; true.
    bool getBounds(URect& bounds) const;
    // The curve as 2^(depth + 1) segments in standard colour 15; thickness passes push the control
    // points away from the chord one unit each.
    void draw(UDrawPort& port, int32_t depth, int32_t thickness) const;
    // Dashes of dashLength along the segments.
    void drawDashed(UDrawPort& port, int32_t depth, int32_t dashLength) const;

protected:
    MBezierCurveAbstract() = default;
    MBezierCurveAbstract(const MBezierCurveAbstract& other);
    ~MBezierCurveAbstract() override = default;

    MBezierCurveAbstract* next = nullptr;
    MBezierCurveAbstract* previous = nullptr;
    bool controlPointsTied = false;
    bool linkGuard = false;
};

class MBezierCurve : public MBezierCurveAbstract
{
public:
    VORN_DECLARE_TYPE(MBezierCurve, CmObject)
    static MetaClass metaClass;
    const MetaClass* getMetaClass() const override { return &metaClass; }

    explicit MBezierCurve(const UPoint& point = UPoint(0, 0));
    MBezierCurve(const MBezierCurve& other);
    ~MBezierCurve() override = default;
    CmObject* clone() const override { return new MBezierCurve(*this); }

    void setStartPoint(const UPoint& point) override { startPoint = point; }
    void setControlPoint1(const UPoint& point) override { controlPoint1 = point; }
    void setControlPoint2(const UPoint& point) override { controlPoint2 = point; }
    void setEndPoint(const UPoint& point) override { endPoint = point; }
    UPoint& getStartPoint(UPoint& point) const override { return point = startPoint; }
    UPoint& getControlPoint1(UPoint& point) const override { return point = controlPoint1; }
    UPoint& getControlPoint2(UPoint& point) const override { return point = controlPoint2; }
    UPoint& getEndPoint(UPoint& point) const override { return point = endPoint; }

    // The four points as 32-bit pairs, then the tied flag as a 16-bit boolean.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

private:
    UPoint startPoint;
    UPoint controlPoint1;
    UPoint controlPoint2;
    UPoint endPoint;
};

} // namespace vorn
