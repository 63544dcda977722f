// The older editor interfaces of the framework's own: IPlugViewObsolete, its extension
// IPlugViewObsolete2 that an editor may lack, and the host side IPlugFrameObsolete.
#pragma once

#include "gui/os/win/iplugview.h"

namespace vorn {

class IPlugFrameObsolete;

// An older editor, called by the host on the GUI thread.
class IPlugViewObsolete : public FUnknown
{
public:
    // {AA3E50FF-B788-40EE-ADCD-48E8094CEDB7}
    static const FUID& iid();

    // parent is the native window to draw into.
    virtual tresult attached(NativeHandle parent) = 0;
    virtual tresult removed() = 0;
    virtual tresult idle() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char character, uint8_t keyCode, uint8_t modifiers) = 0;
    virtual tresult onSize(ViewRect* size) = 0;
};

class IPlugViewObsolete2 : public IPlugViewObsolete
{
public:
    // {69BB5DEC-ACA8-4AE3-AC55-72639397C636}
    static const FUID& iid();

    virtual tresult onFocus(bool state) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult setFrame(IPlugFrameObsolete* frame) = 0;
    virtual tresult onKeyUp(char character, uint8_t keyCode, uint8_t modifiers) = 0;
};

// The host side of an older editor.
class IPlugFrameObsolete : public FUnknown
{
public:
    // {5D47C04F-FEBF-47D8-B98D-A1569CA40721}
    static const FUID& iid();

    // The editor asks for a new size of its view.
    virtual tresult resizeView(IPlugViewObsolete* view, ViewRect* newSize) = 0;
};

} // namespace vorn
