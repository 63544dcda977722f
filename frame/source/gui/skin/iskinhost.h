// ISkinHost and ISkinColors: what a loaded module asks of the program to load its own skin and
// to build views, windows and dialogs from its templates with its own controller.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class IPlugView;
class IPlugViewObsolete;

// Results: kResultOk, kResultFalse (failed, nothing built), kInvalidArgument. Objects handed out
// carry one reference for the caller. The controller arguments are the module's components (the
// interfaces of iplugcontroller.h), or null. GUI thread only.
class ISkinHost : public FUnknown
{
public:
    // {83424C65-EFD3-4800-BD10-8C370499F9D4}; the three further identifiers give the same
    // interface.
    static const FUID& iid();
    static const FUID& iid2();
    static const FUID& iid3();
    static const FUID& iid4();

    // The path must be a framework path (FNPath), else kInvalidArgument.
    virtual tresult loadSkinFromPath(FUnknown* path) = 0;
    // The module's raw-data resource of that name read as skin XML.
    virtual tresult loadSkinFromResource(void* module, const char16_t* name) = 0;
    // The module's raw-data resource of that name holding a skin pack.
    virtual tresult loadSkinPack(void* module, const char16_t* name) = 0;
    // Merges the text into the skin; kResultOk.
    virtual tresult mergeSkinText(const char* xml) = 0;
    // kResultOk when the dialog ended confirmed.
    virtual tresult runDialog(const char* templateName, FUnknown* controller) = 0;
    // A document window (openWindow), a panel (openWindow2) built from the template. The
    // windows of these and of the pop-up operations are handed out as their IWindow.
    virtual tresult openWindow(const char* templateName, FUnknown* controller, FUnknown** window) = 0;
    virtual tresult openWindow2(const char* templateName, FUnknown* controller, FUnknown** window) = 0;
    virtual tresult createView(const char* templateName, FUnknown* controller, FUnknown** view) = 0;
    virtual tresult getBitmap(const char* name, FUnknown** bitmap) = 0;
    // The built view as an older or a current plug-in editor.
    virtual tresult createLegacyPlugView(const char* templateName, FUnknown* controller, IPlugViewObsolete** view) = 0;
    virtual tresult createPlugView(const char* templateName, FUnknown* controller, IPlugView** view) = 0;
    // A pop-up built from the template; with closeOnDeactivate it closes when it loses the
    // activation.
    virtual tresult openPopup(const char* templateName, FUnknown* controller, bool closeOnDeactivate,
                              FUnknown** window) = 0;
    // A pop-up that closes after the time (milliseconds, above 0).
    virtual tresult openPopupTimed(const char* templateName, FUnknown* controller, int32_t milliseconds,
                                   FUnknown** window) = 0;

protected:
    ~ISkinHost() override = default;
};

// The skin's colours by name, as 0xRRGGBB; answered under FUnknown's identifier.
class ISkinColors : public FUnknown
{
public:
    // The first "color" of the skin's scheme section of that name (case-sensitive) whose colour
    // the skin resolves, with its "group" flags; kResultFalse (outputs untouched) when none.
    virtual tresult getColorEntry(const char* name, uint32_t* colour, uint32_t* group) = 0;
    // The skin's colour of the name; kResultFalse (output untouched) when there is none.
    virtual tresult getColor(const char* name, uint32_t* colour) = 0;

protected:
    ~ISkinColors() override = default;
};

} // namespace vorn
