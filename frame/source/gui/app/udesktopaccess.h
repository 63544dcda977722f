// IDesktopAccess: how components outside the user interface reach the desktop: its front
// windows, the parameter under the mouse and the mouse position.
#pragma once

#include "base/fobject.h"

namespace vorn {

class IString;
class IValue2;

// Answered by the desktop under three identifiers, and made by the class registry from each of
// them while a desktop exists. GUI thread only. Results: 0 done, 1 nothing found or unknown.
class IDesktopAccess : public FUnknown
{
public:
    // {207C074C-5324-41C3-8979-A6F76DA5024D}; the other two identifiers answer the same.
    static const FUID& iid();
    static const FUID& secondIid();
    static const FUID& thirdIid();

    // A new proxy of the parameter under the mouse (with the hit test), one reference for the
    // caller; null when there is none.
    virtual IValue2* getValueUnderMouse() = 0;
    // The front document window (kind 0) or panel (kind 1) as its IWindow, null when none; no
    // reference added.
    virtual FUnknown* getFrontDocumentWindow() = 0;
    virtual FUnknown* getFrontPanel() = 0;
    // Searches without the hit test when *value is 1 on entry, with it otherwise. Found: a new
    // proxy (one reference for the caller) in *value, the parameter's name to the receiver when
    // one is given, and 0. Nothing found: 1, *value untouched.
    virtual tresult findValueUnderMouse(IValue2** value, IString* name) = 0;
    // Screen coordinates.
    virtual tresult getMousePosition(int32_t& x, int32_t& y) = 0;
    virtual tresult setMousePosition(int32_t x, int32_t y) = 0;

protected:
    ~IDesktopAccess() override = default;
};

class UDesktop;

// The desktop's IDesktopAccess: holds a reference to the desktop for its lifetime; any other
// interface is the desktop's.
IDesktopAccess* newDesktopAccess(UDesktop& desktop);

} // namespace vorn
