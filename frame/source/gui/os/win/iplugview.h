// The plug-in editor interfaces: IPlugView (a plug-in's editor), IPlugFrame (its host side),
// ViewRect, and IPlugViewValueLookup (controllers that name the host value under a point).
#pragma once

#include "base/fobject.h"
#include "gui/os/win/iplatformwindow.h"

namespace vorn {

class String;
class UValue;

// Results of the plug-in interfaces.
constexpr tresult kResultTrue = kResultOk;

// A rectangle as the plug-in interfaces pass it; converted to and from URect field by field.
struct ViewRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t getWidth() const { return right - left; }
    int32_t getHeight() const { return bottom - top; }
    bool operator==(const ViewRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

inline ViewRect toViewRect(const Rect& r)
{
    return ViewRect{r.left, r.top, r.right, r.bottom};
}

inline URect toURect(const ViewRect& r)
{
    return URect(r.left, r.top, r.right, r.bottom);
}

class IPlugView;

// The host side of an editor; called by the plug-in on the GUI thread.
class IPlugFrame : public FUnknown
{
public:
    static const FUID& iid();

    // The plug-in asks for a new size of its view.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

// A plug-in's editor, called by the host on the GUI thread in this order over one attachment:
// setFrame, attached, any of the others, removed, setFrame(null).
class IPlugView : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult isPlatformTypeSupported(const char* type) = 0;
    // parent is the native window to draw into (a NativeHandle), type its platform type.
    virtual tresult attached(void* parent, const char* type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(bool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

// Offered by controllers that can tell which host value a point of a plug-in editor edits.
class IPlugViewValueLookup : public FUnknown
{
public:
    static const FUID& iid();

    // True when a value was found: value (no reference added) and its name are set.
    virtual bool lookup(IPlugView* view, const UPoint& where, bool flag, UValue*& value, String& name) = 0;
};

} // namespace vorn
