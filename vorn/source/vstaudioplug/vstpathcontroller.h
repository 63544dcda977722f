// VstPathController, the controller of the dialog "VST 2.x Plug-in Paths" over the folder list
// of the VST 2 path service, and the look-up of that optional service.
#pragma once

#include "gui/dialogs/upathlistcontroller.h"

namespace vorn {

class IPath;
class UStringValue;

// The service of the separate VST 2 component that keeps the VST 2 plug-in folders; absent
// unless that component runs. GUI thread only.
class IVst2PathService : public FUnknown
{
public:
    // {EB26640F-9E2D-4606-9E37-C550D5ECE9D1}
    static const FUID& iid();
    // The class identifier the service runs under: {3C60A30A-1659-4FF2-B2BF-CB0A5A2BDB8F}.
    static const FUID& classId();

    // The folder list the component keeps; no reference added.
    virtual IPathList* pathList() = 0;
    // kResultOk when the folders were reset to the component's defaults.
    virtual tresult resetFolders() = 0;
    // kResultOk with the shared folder written into the path.
    virtual tresult getSharedPath(IPath* path) = 0;
    virtual tresult setSharedPath(IPath* path) = 0;

protected:
    ~IVst2PathService() override = default;
};

// The running service's interface (one reference for the caller), or null when the service does
// not run.
IVst2PathService* vst2PathService();
// The service's interface of the object (one reference for the caller), or null.
IVst2PathService* queryVst2PathService(FUnknown* object);

// Adds to the folder list "assignSharedPath" (1000, a button), "sharedPathString" (1001, the
// shared folder's text) and "resetPaths" (1002, a button) when the service exists; without it
// only the list's own values are there and the list stays empty. It reports the type of its base
// and clones as one. GUI thread only.
class VstPathController : public UPathListController
{
public:
    static constexpr int32_t kAssignSharedPathTag = 1000;
    static constexpr int32_t kSharedPathStringTag = 1001;
    static constexpr int32_t kResetPathsTag = 1002;

    // Over the running service.
    VstPathController();
    // Over the given service (may be null), with a reference of its own.
    explicit VstPathController(IVst2PathService* service);

    // Tag 1000 (non-zero): the folder selected in the list becomes the shared folder. Tag 1002
    // (non-zero): the service resets its folders and the list is read again. Other tags go to
    // the folder list.
    void onChanged(CmObject* changedObject, int32_t message) override;

    IVst2PathService* getService() const { return service_; }

protected:
    ~VstPathController() override;

private:
    void attach();
    // "sharedPathString" shows the service's shared folder, or nothing when it gives none.
    void refreshSharedPath();

    IVst2PathService* service_ = nullptr;
    UStringValue* sharedText_ = nullptr;
};

} // namespace vorn
