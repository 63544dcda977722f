// UStretchView and UOffsetView: containers whose first child is stretched, or whose children are
// shifted, in proportion to an x and a y value.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class FTagNode;
class IController;

// The shared part: the two values (either may be null; one reference each, and the view is their
// dependent) and the layout on their changes, on attaching and removal and at construction.
// GUI thread only.
class UValueLayoutView : public UControl
{
public:
    static constexpr uint32_t kInvertX = 0x1;
    static constexpr uint32_t kInvertY = 0x2;

    UValueLayoutView(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style);
    UValueLayoutView(const UValueLayoutView& other);
    UValueLayoutView& operator=(const UValueLayoutView&) = delete;

    void onChanged(CmObject* changedObject, int32_t message) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    virtual void layout() = 0;

    UValue* getXValue() const { return xValue_; }
    UValue* getYValue() const { return yValue_; }
    // The value's place in its range (0 when the range is empty), inverted by the axis's bit.
    float normalized(UValue* value, bool vertical) const;

protected:
    ~UValueLayoutView() override;

    UValue* xValue_;
    UValue* yValue_;
};

class UStretchView : public UValueLayoutView
{
public:
    VORN_DECLARE_CMCLASS(UStretchView, UControl)

    static constexpr uint32_t kStretchLeft = 0x10;
    static constexpr uint32_t kStretchTop = 0x20;
    static constexpr uint32_t kStretchRight = 0x40;
    static constexpr uint32_t kStretchBottom = 0x80;
    static constexpr uint32_t kStretchAll = 0xF0;

    // A minimum fraction of 0 takes the value's minimum divided by its maximum.
    UStretchView(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style, float xMinimum, float yMinimum);
    UStretchView(const UStretchView& other) = default;

    CmObject* clone() const override { return new UStretchView(*this); }
    // The first child spans from its fixed edge (or the centre) by the values; nothing without
    // a child.
    void layout() override;

    float getXMinimum() const { return xMinimum_; }
    float getYMinimum() const { return yMinimum_; }

protected:
    ~UStretchView() override = default;

private:
    float xMinimum_;
    float yMinimum_;
};

class UOffsetView : public UValueLayoutView
{
public:
    VORN_DECLARE_CMCLASS(UOffsetView, UControl)

    UOffsetView(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style);
    UOffsetView(const UOffsetView& other) = default;

    CmObject* clone() const override { return new UOffsetView(*this); }
    // The children move together: their left edge to (width - content width) x value, the top
    // likewise.
    void layout() override;

protected:
    ~UOffsetView() override = default;
};

// The skin's control classes "ustretchview" and "uoffsetview": the element's "xvalue" and
// "yvalue" name the controller's values, "style" and the minimum percentages shape the view.
// One reference for the caller.
UView* createStretchViewClass(FTagNode* element, IController* controller);
UView* createOffsetViewClass(FTagNode* element, IController* controller);

} // namespace vorn
