// The interfaces of a window's native counterpart: IPlatformWindow (a top-level or child window),
// IPlatformRegion (a window shape) and IPlatformPlugViewWindow (the window a plug-in editor draws in).
#pragma once

#include "base/fobject.h"
#include "collect/utranslator.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

// The result of a plug-in interface operation that cannot be carried out in the current state.
constexpr tresult kResultFailed = int32_t(0x80004005u);

class ConstString;
class UBrush;
class UColor;
class UView;
class UWindow;

// A native window handle: the OsWindow's nativeHandle(); 0 for none.
using NativeHandle = uintptr_t;

// Every operation belongs to the GUI thread that made the window.
class IPlatformWindow : public FUnknown
{
public:
    static const FUID& iid();
    // The second identifier under which the tooltip handler asks for the interface.
    static const FUID& tooltipIid();

    virtual void show(bool state) = 0;
    virtual void setTitle(const ConstString& title) = 0;
    // Moves the window to the position and gives the client area the size; neither activates
    // nor raises it.
    virtual void setPositionAndSize(const UPoint& position, const UPoint& clientSize) = 0;
    // Paints the pending area now.
    virtual void update() = 0;
    virtual void placeOnScreen() = 0;
    virtual void toFront() = 0;
    virtual void setEnabled(bool enable) = 0;
    // Client coordinates; never erases.
    virtual void invalidateRect(const URect& rect) = 0;
    virtual void drawSizeGripCorner(const URect& updateRect) = 0;
    // Bit 0 minimises, else bit 1 maximises, else restores.
    virtual void setSizeState(int32_t flags) = 0;
    virtual NativeHandle getNativeHandle() = 0;
    // Client to screen, in place.
    virtual void clientToScreen(UPoint& point) = 0;
    virtual void setWindowFlag(uint32_t flag, bool state) = 0;
    virtual void setBackground(const UBrush& brush) = 0;
    // 1 or more is opaque.
    virtual void setAlpha(float alpha) = 0;
    virtual void scrollRect(const URect& rect, const UPoint& delta) = 0;
    // Writes the position only where the window mode says so (see MsWindow).
    virtual void getPosition(bool keep, UPoint& position) = 0;
    // 0 modal with a nested loop (returns when the state leaves 0, or when the event loop stops,
    // as on a lost connection to the windowing system or on quitting: the state is then still 0
    // and the caller ends it), 1 modal without loop, 2 not modal.
    virtual void setModalState(int32_t state) = 0;
    virtual int32_t getModalState() = 0;
    virtual void setMouseCapture(bool capture) = 0;
    // False when the window has no tooltip window.
    virtual bool addTooltip(UView* view, const ConstString& text) = 0;
    virtual bool removeTooltip(UView* view) = 0;
    // The colour key; white removes it.
    virtual void setTransparentColor(const UColor& color) = 0;
    // The client rectangle the window has when restored; false when unknown.
    virtual bool getRestoredRect(URect& rect) = 0;
    // The client size limits {minimum width, minimum height, maximum width, maximum height}, 0 or
    // less for an open bound: the native window keeps the user's sizing inside them.
    virtual void setSizeLimits(const URect& limits) = 0;
};

// A window shape. Plain reference counting; GUI thread only.
class IPlatformRegion : public FUnknown
{
public:
    static const FUID& iid();

    // Makes the shape the window's; a window without native window is left alone.
    virtual void applyToWindow(UWindow* window) = 0;
    // Told after every size change of the window.
    virtual void windowResized(UWindow* window) = 0;
};

// The native window a plug-in editor draws into. GUI thread only.
class IPlatformPlugViewWindow : public FUnknown
{
public:
    static const FUID& iid();

    virtual NativeHandle getHandle() = 0;
    // Places the window in the coordinates of its parent window's client area.
    virtual void setRect(const URect& rect) = 0;
    virtual const char* getPlatformType() = 0;
    // Attaches the owning view's editor to the window; kNotImplemented (the default) leaves that
    // to the caller.
    virtual tresult attachPlugView() { return kNotImplemented; }
    // Takes the keyboard focus away when it lies in the window or one of its children;
    // kNotImplemented by default.
    virtual tresult dropFocus() { return kNotImplemented; }
};


} // namespace vorn
