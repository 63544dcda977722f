// UFrame: construction, the inner area, drawing through the scheme, and the swallowing styles.
#include "gui/view/uframe.h"

#include "collect/fmessage.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uframedrawport.h"

namespace vorn {

namespace {

constexpr int32_t kInset = 2;

// The scheme's brush of that index, or the default brush while the process shuts down.
UBrush schemeBrush(const UView& view, int32_t index)
{
    const UScheme* scheme = view.getScheme();
    return scheme ? UBrush(scheme->getBrush(index)) : UBrush();
}

} // namespace

UFrame::UFrame() = default;

UFrame::UFrame(const URect& frame, int32_t style, const ConstString& name)
    : UFrame(frame, style, int32_t(UScheme::kWindowBack), name)
{
}

UFrame::UFrame(const URect& frame, int32_t style, int32_t schemeBrushIndex, const ConstString& name)
    : UView(frame, name), frameStyle_(style)
{
    frameBrush_ = schemeBrush(*this, schemeBrushIndex);
    updateSizeFromFrame();
}

UFrame::UFrame(const URect& frame, int32_t style, uint32_t packedColour, const ConstString& name)
    : UView(frame, name), frameStyle_(style), frameBrush_(UColor(packedColour))
{
    updateSizeFromFrame();
}

UFrame::UFrame(const UFrame& other) : UView(other), frameStyle_(other.frameStyle_)
{
    frameBrush_.assign(other.frameBrush_);
}

int64_t UFrame::notify(FMessage* message)
{
    if (frameStyle_ == kSwallowWheelStyle && message && message->isId("Wheel"))
        return 1;
    return UView::notify(message);
}

bool UFrame::drawContent(const URect&)
{
    UFrameDrawPort port(this);
    port.setBrush(frameBrush_);
    if (frameStyle_ == kOutlineStyle || frameStyle_ == kSeparatorStyle)
        port.setPen(UPen(frameBrush_.getColor()));
    UScheme* scheme = getScheme();
    if (frameStyle_ != kInvisibleStyle && scheme) {
        URect bounds;
        getFrameBounds(bounds);
        scheme->drawElement(port, bounds, frameStyle_, name_.isEmpty() ? nullptr : name_.text16());
    }
    return true;
}

const UBrush& UFrame::getBackgroundBrush() const
{
    if (frameStyle_ >= 0 && getParent())
        return getParent()->getBackgroundBrush();
    return frameBrush_;
}

bool UFrame::mouseDown(const UPoint& point)
{
    if (frameStyle_ == kSwallowClicksStyle)
        return true;
    return UView::mouseDown(point);
}

void UFrame::setName(const ConstString& name)
{
    UView::setName(name);
    updateSizeFromFrame();
}

void UFrame::updateSizeFromFrame()
{
    const int32_t w = frameRect_.getWidth();
    const int32_t h = frameRect_.getHeight();
    if (frameStyle_ == kFilledStyle || frameStyle_ == kOutlineStyle) {
        sizeRect_ = URect(0, 0, w, h);
    } else if ((frameStyle_ == kDialogFrameStyle || frameStyle_ == kGroupFrameStyle) && !name_.isEmpty()) {
        const UScheme* scheme = getScheme();
        URect measured;
        if (scheme)
            measureStringWithFont(scheme->getFont(UScheme::kLabelFont), name_.text16(), measured);
        sizeRect_ = URect(kInset, measured.getHeight() + kInset, w - kInset, h - kInset);
    } else {
        sizeRect_ = URect(kInset, kInset, w - kInset, h - kInset);
    }
    invalidate();
}

void setClientSize(UView* view, const URect& rect, bool redraw)
{
    if (!view)
        return;
    view->updateSizeFromFrame();
    const int32_t dw = rect.getWidth() - view->getWidth();
    const int32_t dh = rect.getHeight() - view->getHeight();
    if (dw == 0 && dh == 0)
        return;
    URect frame(view->getFrameRect());
    frame.right += dw;
    frame.bottom += dh;
    view->setFrame(frame, redraw);
}

} // namespace vorn
