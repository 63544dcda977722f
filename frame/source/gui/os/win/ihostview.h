// The interfaces between a host view and the editor of another module that fills it: the view
// side (invalidation, redraw, input state, coordinates, activation, scheme) and the client side.
#pragma once

#include "base/fobject.h"
#include "base/rect.h"

namespace vorn {

class IHostDrawDevice;
class IHostScheme;
class UFont;

// The editor object handed to IHostView::setClient; called directly, without queryInterface.
class IHostViewClient : public FUnknown
{
public:
    // Draws the area to update through the device, which must not be kept.
    virtual void draw(IHostDrawDevice* device, const Rect& updateRect) = 0;
    // 0 when the editor handled the click.
    virtual tresult onMouseDown(int32_t x, int32_t y, int32_t buttons) = 0;
};

// The further client interface a host view hands out on the message "GetIHostViewClient2".
class IHostViewClient2 : public FUnknown
{
public:
    // {86135F85-D552-4AFD-8F7C-3C4175F9B657}
    static const FUID& iid();
};

// GUI thread only; results 0 for done.
class IHostView : public FUnknown
{
public:
    // {FE89F65F-C278-4099-AD9C-9424A61BC938}, also the class id that creates a host view.
    static const FUID& iid();

    // Keeps the client with a reference; an editor with the older extension or IPlugView gives
    // the view its size.
    virtual tresult setClient(IHostViewClient* client) = 0;
    // The rectangle, or the whole view for none.
    virtual tresult invalidate(const Rect* rect) = 0;
    virtual tresult redraw(const Rect* rect) = 0;
    virtual tresult getModifiers(int32_t& modifiers) = 0;
    virtual tresult getMousePosition(int32_t& x, int32_t& y) = 0;
    // The view's own scheme interface, no reference added.
    virtual tresult getScheme(IHostScheme*& scheme) = 0;
};

class IHostViewCoordinates : public FUnknown
{
public:
    // {D47F0778-0AAA-4C74-897C-A808AC43B590}
    static const FUID& iid();

    virtual tresult localToWindow(Point& point) = 0;
    virtual tresult localToScreen(Point& point) = 0;
};

class IHostViewActivation : public FUnknown
{
public:
    // {C20ABAD5-03D5-4462-87B7-D4B21E78DCBB}
    static const FUID& iid();

    // true activates the view's window (remembering the active one), false gives the activation
    // back; kResultFailed (E_FAIL) when there is nothing to do.
    virtual tresult activate(bool state) = 0;
};

// The view's scheme by name; 1 for a name the scheme does not know.
class IHostScheme : public FUnknown
{
public:
    // {A142ACAC-FCE6-44C3-9771-DD295901F67F}
    static const FUID& iid();

    // 0x00RRGGBB.
    virtual tresult getColor(const char* name, int32_t& colour) = 0;
    virtual tresult getMetric(const char* name, int32_t& metric) = 0;
    // No reference for the caller; null for an unknown name.
    virtual tresult getFont(const char* name, const UFont*& font) = 0;
};

} // namespace vorn
