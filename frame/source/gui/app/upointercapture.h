// UPointerCapture, the relative pointer capture of scrubbing controls, and UMouseHandlers, the
// process-wide list of objects that hear every mouse move with the view under the pointer.
#pragma once

#include "gui/app/uwindow.h"
#include "gui/graphics/urect.h"

namespace vorn {

class CmObject;
class UView;

// An object in the list of mouse handlers. Answers whether it used the move.
class IMouseMoveHandler
{
public:
    virtual bool onMouseMove(UView* view) = 0;

protected:
    ~IMouseMoveHandler() = default;
};

// The list is made when the first handler joins and deleted when the last one leaves, so that a
// move costs nothing while nobody listens. GUI thread only. Handlers are not owned: a handler
// leaves before it goes. A handler that leaves while a move is handed out is not told any more.
class UMouseHandlers
{
public:
    // Nothing for null or for a handler listed already.
    static void join(IMouseMoveHandler* handler);
    static void leave(IMouseMoveHandler* handler);
    static bool exists();
    // Every listed handler hears the move, in the order they joined; the windows call it for
    // every move they get, with the innermost view under the pointer (null: none).
    static void mouseMoved(UView* view);
};

// While active, every reading answers how far the pointer moved since the last one and puts it
// back at the park point, so that it never reaches a screen edge. GUI thread only. The saved
// active window is retained, so that one closed meanwhile is refused when it is handed back.
class UPointerCapture : public IMouseMoveHandler
{
public:
    // Where the pointer is parked until a capture starts.
    static constexpr int32_t kDefaultParkX = 400;
    static constexpr int32_t kDefaultParkY = 300;

    UPointerCapture() = default;
    UPointerCapture(const UPointerCapture&) = delete;
    UPointerCapture& operator=(const UPointerCapture&) = delete;
    // Ends a capture that is still active.
    ~UPointerCapture();

    // Starts following the mouse for the view: the park point becomes the centre of the main
    // monitor, the view's window becomes the active window (the active one is saved) and the
    // controller's suspend flag is cleared so that the windows keep reporting moves. Nothing
    // while active or when the object is not a view.
    void begin(CmObject* object);
    // Leaves the list of mouse handlers and gives back the suspend flag and the saved window.
    // Nothing when not active.
    void end();
    // The movement since the last reading; false with (0, 0) when not active or nothing moved.
    // Otherwise the pointer is put at the park point.
    bool readOffset(UPoint& offset);
    // The pointer's screen position less the last parked one becomes the offset. False without
    // a view, for a view in no window, or when not active.
    bool onMouseMove(UView* view) override;

    bool isActive() const { return active_; }
    const UPoint& getParkPoint() const { return park_; }

private:
    bool active_ = false;
    bool savedSuspended_ = false;
    UPoint offset_;
    bool moved_ = false;
    IPtr<UWindow> savedWindow_;
    UPoint last_;
    UPoint park_{kDefaultParkX, kDefaultParkY};
};

} // namespace vorn
