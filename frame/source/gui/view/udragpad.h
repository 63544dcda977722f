// UDragPad, a control that the user drags onto another drag pad to connect the two; the gesture
// is reported through both pads' values, which jump to their maximum and back.
#pragma once

#include "collect/cmarray.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

class UDragPack;

// A drop is accepted only when the target accepts every type the source offers. While its
// value is at the maximum the pad draws its highlight. GUI thread only.
class UDragPad : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UDragPad, UControl)

    enum Style : uint32_t
    {
        kIgnoreTouching = 0x1,
        kFramed = 0x2,
        kFilled = 0x4,
        kAllowCopy = 0x8,
    };
    // Pads whose enlarged rectangles meet are never connected with "ignore-touching".
    static constexpr int32_t kTouchMargin = 10;

    // The types are texts split at "|"; the colour is 0xRRGGBB; the margins inset the highlight.
    UDragPad(const URect& frame, UValue* value, const ConstString& sourceTypes, const ConstString& targetTypes,
             uint32_t style, uint32_t colour, const URect& margins);
    // Deep copies of the type lists, the colour and the margins; the value is shared.
    UDragPad(const UDragPad& other);
    UDragPad& operator=(const UDragPad&) = delete;
    CmObject* clone() const override { return new UDragPad(*this); }

    // The object when it is or derives from a UDragPad, else null.
    static UDragPad* cast(CmObject* object);

    // The highlight while the value is at its maximum; nothing else, children included.
    bool draw(const URect& updateRect) override;
    // Starts the drag once the mouse left the drag threshold; a drop on another pad reports the
    // connection through both values. A pad offering no type behaves as a plain control.
    bool mouseDown(const UPoint& point) override;
    bool dragEnter(const UPoint& point, UDragPack* pack) override;
    bool dragLeave(const UPoint& point, UDragPack* pack) override;
    bool dragOver(const UPoint& point, UDragPack* pack) override;
    // 0 refused, 2 copy (allowed and Alt held), else 1.
    int32_t drop(const UPoint& point, UDragPack* pack) override;

    // The acceptance test of this pad as the target of the pack's pad.
    bool acceptsDrag(UDragPack* pack) const;

    const CmArray& getSourceTypes() const { return sourceTypes_; }
    const CmArray& getTargetTypes() const { return targetTypes_; }
    // The highlight rectangle in own coordinates.
    URect getHighlightRect() const;
    const UColor& getColor() const { return color_; }

protected:
    ~UDragPad() override = default;

private:
    static void splitTypes(const ConstString& text, CmArray& out);
    void setToMaximum(bool maximum);
    void report(bool maximum);

    CmArray sourceTypes_;
    CmArray targetTypes_;
    UColor color_;
    URect margins_;
    // The pad a drop of this pad's drag landed on, while the drag runs; not retained.
    UDragPad* dropTarget_ = nullptr;
};

} // namespace vorn
