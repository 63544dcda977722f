// UWindowResizeAnimation: moves a window's frame from one rectangle to another, step by step,
// as the target of a value animation from 0 to 1 (UWindow::animateToRect starts it).
#pragma once

#include "base/fobject.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/urect.h"
#include "gui/skin/uanimationclock.h"

namespace vorn {

// Kept under "ResizeAnimation" in the window's attribute list while it runs, and by the
// animation service. It ends by reaching the end rectangle, by stop, or when the window closes.
// GUI thread only.
class UWindowResizeAnimation : public CmObject, public IValueAnimationTarget, public ICloseWindowNotification
{
public:
    VORN_DECLARE_TYPE(UWindowResizeAnimation, CmObject)

    // References the window and listens to its closing.
    UWindowResizeAnimation(UWindow* window, const URect& start, const URect& end);

    tresult queryInterface(const uint8_t* iid, void** obj) override { return CmObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Sets the window's frame to the rectangle at the share value (0 start, 1 end), each edge
    // truncated; at the end it stops. False (the animation ends) once the window is gone or closed.
    bool setAnimatedValue(int32_t id, double value) override;
    // Stops the service's animations of the window and the link to it.
    void windowClosing(IWindow* window) override;
    // Leaves the window's close listeners and attribute list and releases the window; nothing
    // once stopped. The animation may be gone on return when the attribute held the last reference.
    void stop();
    // The animated window; null once stopped.
    UWindow* getWindow() const { return window_; }
    const URect& getStart() const { return start_; }
    const URect& getEnd() const { return end_; }

private:
    ~UWindowResizeAnimation() override;

    UWindow* window_;
    URect start_;
    URect end_;
};

} // namespace vorn
