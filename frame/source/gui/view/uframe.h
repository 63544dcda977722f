// UFrame, the plain container that draws one of the scheme's frame styles around or under its
// children with a brush of its own; and setClientSize, which sizes a view by its inner area.
#pragma once

#include "gui/graphics/ubrush.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class FMessage;

// The frame style is the scheme's element kind (UScheme::ElementKind); the negative styles
// below -3 draw nothing and give the frame a behaviour of its own. GUI thread only.
class UFrame : public UView
{
public:
    VORN_DECLARE_TYPE(UFrame, UView)

    // Styles that UFrame treats itself.
    enum Style : int32_t
    {
        kFilledStyle = -1,        // the whole rectangle in the brush, no inset
        kOutlineStyle = -3,       // a one-pixel outline in the brush colour, no inset
        kInvisibleStyle = -4,     // nothing is drawn
        kSwallowClicksStyle = -5, // mouse-downs never reach the children
        kSwallowWheelStyle = -6,  // "Wheel" messages are answered 1
        kDialogFrameStyle = 2,    // titled: the name is the title
        kGroupFrameStyle = 3,     // titled: the name is the title
        kSeparatorStyle = 17,     // drawn in the brush colour
    };

    // Empty frame, style 0, the default brush.
    UFrame();
    // The brush is a copy of the scheme's brush 17 (the window background).
    UFrame(const URect& frame, int32_t style, const ConstString& name);
    // The brush is a copy of the scheme's brush of that index (0 to 39, not checked).
    UFrame(const URect& frame, int32_t style, int32_t schemeBrush, const ConstString& name);
    // The brush is made from a packed 0x00RRGGBB colour. Pass a uint32_t: a plain int literal
    // picks the scheme-brush constructor.
    UFrame(const URect& frame, int32_t style, uint32_t packedColour, const ConstString& name);

    // A detached, childless copy with the same style and brush.
    CmObject* clone() const override { return new UFrame(*this); }
    // Answers 1 to "Wheel" for style -6, else 0.
    int64_t notify(FMessage* message) override;
    // Draws the frame style over the whole frame in the own brush; always true.
    bool drawContent(const URect& rect) override;
    // The parent's background for styles 0 and above, else the own brush.
    const UBrush& getBackgroundBrush() const override;
    // Style -5 takes every press (true) and hands none to the children.
    bool mouseDown(const UPoint& point) override;
    // A titled frame's inner area follows the title's height.
    void setName(const ConstString& name) override;
    // The inner area: the whole frame for styles -1 and -3, below the title for a named style 2
    // or 3 frame, else inset by 2 on every side. Invalidates the view.
    void updateSizeFromFrame() override;

    int32_t getFrameStyle() const { return frameStyle_; }
    const UBrush& getBrush() const { return frameBrush_; }
    // Copies the brush; the caller redraws.
    void setBrush(const UBrush& brush) { frameBrush_ = brush; }

protected:
    ~UFrame() override = default;
    UFrame(const UFrame& other);

private:
    int32_t frameStyle_ = 0;
    UBrush frameBrush_;
};

// Recomputes the view's inner area from its frame, then moves the frame's right and bottom edges
// so that the inner area gets the size of rect (its position is not used); setFrame is called
// with redraw only when the size differs.
void setClientSize(UView* view, const URect& rect, bool redraw);

} // namespace vorn
