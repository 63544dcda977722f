// SkinHostService: the skin host a loaded module gets from the class registry, with a skin
// builder of its own so that its skin never mixes with the program's.
#pragma once

#include "gui/app/uwindow.h"
#include "gui/skin/iskinhost.h"

#include <vector>

namespace vorn {

class UIWizard;
class UView;

// Each request of one of the four ISkinHost class identifiers makes a new service with a new
// wizard, whose skins have a scheme of their own and leave the program's scheme alone. While it
// builds, the service's wizard is the current wizard. The query answers ISkinHost,
// ISkinColors (under FUnknown's identifier), the wizard's IColorTransformList, and, under the
// framework's private object identifier, the wizard itself. GUI thread only.
class SkinHostService : public CmObject, public ISkinHost, public ISkinColors, public ICloseWindowNotification
{
public:
    VORN_DECLARE_TYPE(SkinHostService, CmObject)

    SkinHostService();
    SkinHostService(const SkinHostService&) = delete;
    SkinHostService& operator=(const SkinHostService&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Skin loads run with the reset-scheme option cleared, so that the program's main scheme
    // stays; a failed load shows the validation alert and answers kResultFalse.
    tresult loadSkinFromPath(FUnknown* path) override;
    tresult loadSkinFromResource(void* module, const char16_t* name) override;
    tresult loadSkinPack(void* module, const char16_t* name) override;
    tresult mergeSkinText(const char* xml) override;
    tresult runDialog(const char* templateName, FUnknown* controller) override;
    tresult openWindow(const char* templateName, FUnknown* controller, FUnknown** window) override;
    tresult openWindow2(const char* templateName, FUnknown* controller, FUnknown** window) override;
    tresult createView(const char* templateName, FUnknown* controller, FUnknown** view) override;
    tresult getBitmap(const char* name, FUnknown** bitmap) override;
    tresult createLegacyPlugView(const char* templateName, FUnknown* controller, IPlugViewObsolete** view) override;
    tresult createPlugView(const char* templateName, FUnknown* controller, IPlugView** view) override;
    tresult openPopup(const char* templateName, FUnknown* controller, bool closeOnDeactivate,
                      FUnknown** window) override;
    tresult openPopupTimed(const char* templateName, FUnknown* controller, int32_t milliseconds,
                           FUnknown** window) override;

    tresult getColorEntry(const char* name, uint32_t* colour, uint32_t* group) override;
    tresult getColor(const char* name, uint32_t* colour) override;

    // A window the service opened is cancelled: it leaves the service's list.
    void windowClosing(IWindow* window) override;

    UIWizard* getWizard() const { return wizard_; }
    // The windows the service made that are still open, in the order they opened; not retained.
    std::vector<UWindow*> getWindows() const;

    // The class records' creation: a new service answered as its ISkinHost.
    static FUnknown* createInstance();

protected:
    // Closes every window it made that is still open at once, without asking.
    ~SkinHostService() override;

private:
    // The template built for the component's controller (one reference for the caller), the
    // wizard current meanwhile; null when nothing was built.
    UView* build(const char* templateName, FUnknown* controller);
    // Whether the template of that name gives size limits.
    bool hasSizeLimit(const char* templateName);
    tresult open(const char* templateName, FUnknown* controller, int32_t type, FUnknown** window,
                 UWindow** made = nullptr);

    // Made and not yet cancelled; a window tells its cancellation through windowClosing.
    std::vector<UWindow*> windows_;
    UIWizard* wizard_;
};

} // namespace vorn
