// UOverlayDrawing.
#include "gui/view/uoverlaydrawing.h"

#include "gui/app/uoverlaywindow.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"

namespace vorn {

UOverlayDrawing::UOverlayDrawing(const UOverlayDrawing& other) : CmObject(), mode_(other.mode_) {}

UOverlayDrawing::~UOverlayDrawing()
{
    setOverlayWindow(nullptr);
}

void UOverlayDrawing::setOverlayWindow(UOverlayWindow* window)
{
    if (window == window_)
        return;
    if (window) {
        window->addRef();
        FObject::addDependent(window, this);
    }
    if (window_) {
        FObject::removeDependent(window_, this);
        window_->release();
    }
    window_ = window;
}

void UOverlayDrawing::onChanged(CmObject* changedObject, int32_t message)
{
    if (changedObject && changedObject == window_ && message == kMsgDestroyed) {
        // The window is going: no reference is left to give back.
        FObject::removeDependent(window_, this);
        window_ = nullptr;
        return;
    }
    CmObject::onChanged(changedObject, message);
}

UDrawPort* UOverlayDrawing::getDrawPort(UView* view) const
{
    return view ? new UDrawPort(view) : nullptr;
}

void UOverlayDrawing::addDirty(UDrawPort& port, const URect& rect)
{
    URect drawn = rect;
    // The port's offset is where it places the view in its window; only a scale of the drawing
    // itself changes where the rectangle lies in the view.
    UPoint scale;
    port.getScale(scale);
    if (mode_ != kOverlayWindow && (scale.x != 1 || scale.y != 1)) {
        drawn.left *= scale.x;
        drawn.right *= scale.x;
        drawn.top *= scale.y;
        drawn.bottom *= scale.y;
    }
    if (dirty_.isEmpty())
        dirty_ = drawn;
    else
        dirty_.join(drawn);
}

void UOverlayDrawing::restore(const URect& rect, UView* view, bool immediate)
{
    if (rect.isEmpty())
        return;
    switch (mode_) {
    case kOverlayWindow:
        if (window_)
            window_->updateRect(rect);
        break;
    case kInvalidate:
    case kUpdate:
        if (!view)
            break;
        if (immediate)
            view->updateRect(rect);
        else
            view->invalidRect(rect);
        break;
    case kRedraw:
        if (view)
            view->updateRect(rect);
        break;
    default:
        break;
    }
}

void UOverlayDrawing::erase(UView* view, bool immediate)
{
    if (dirty_.isEmpty())
        return;
    const URect area = dirty_;
    dirty_ = URect();
    restore(area, view, immediate);
}

} // namespace vorn
