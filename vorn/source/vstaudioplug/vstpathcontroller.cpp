// VstPathController: the VST 2 folders, their shared folder and their reset.
#include "vstaudioplug/vstpathcontroller.h"

#include "base/ipluginbase.h"
#include "gui/values/ustringvalue.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fservicemanager.h"

namespace vorn {

// Connects a folder-list controller to an optional service that keeps the VST 2 folders. Both
// constructors end in attach, which makes the three extra values and loads the list only when
// there is a service. A user's change arrives in onChanged, goes to the service, and the display
// is then read back from it, so it shows what the service holds and not what was asked for. The
// destructor gives back the one reference the controller holds.
const FUID& IVst2PathService::iid()
{
    static const FUID id = FUID::fromInts(0xEB26640F, 0x9E2D4606, 0x9E37C550, 0xD5ECE9D1);
    return id;
}

const FUID& IVst2PathService::classId()
{
    static const FUID id = FUID::fromInts(0x3C60A30A, 0x16594FF2, 0xB2BFCB0A, 0x5A2BDB8F);
    return id;
}

IVst2PathService* queryVst2PathService(FUnknown* object)
{
    return vorn::queryInterface<IVst2PathService>(object).detach();
}

IVst2PathService* vst2PathService()
{
    FServiceManager* services = FServiceManager::instance();
    return services ? queryVst2PathService(services->getService(IVst2PathService::classId())) : nullptr;
}

// No addRef here: the look-up already hands over the reference that the destructor releases.
VstPathController::VstPathController() : service_(vst2PathService())
{
    attach();
}

VstPathController::VstPathController(IVst2PathService* service) : service_(service)
{
    if (service_)
        service_->addRef();
    attach();
}

VstPathController::~VstPathController()
{
    if (service_)
        service_->release();
}

void VstPathController::attach()
{
    if (!service_)
        return;
    newValue(this, kAssignSharedPathTag, "assignSharedPath");
    sharedText_ = newStringValue(this, kSharedPathStringTag, "sharedPathString");
    newValue(this, kResetPathsTag, "resetPaths");
    setPathList(service_->pathList());
    refreshSharedPath();
}

void VstPathController::refreshSharedPath()
{
    if (!service_ || !sharedText_)
        return;
    // The text starts empty, so a service that gives no shared folder clears whatever was shown
    // before.
    IPtr<FNPath> shared = IPtr<FNPath>::adopt(new FNPath(kFolder));
    String text;
    if (service_->getSharedPath(shared->getIPath()) == kResultOk)
        FNFileSystem::getDisplayText(*shared, text);
    sharedText_->setString(text);
}

void VstPathController::onChanged(CmObject* changedObject, int32_t message)
{
    if (service_ && changedObject && changedObject->isTypeOf("UValue")) {
        auto* value = static_cast<UValue*>(changedObject);
        // Keeps the controller alive until the handler ends, whatever the calls below release.
        IPtr<VstPathController> self(this);
        if (value->getTag() == kAssignSharedPathTag && value->getInt() != 0) {
            IPathList* list = getPathList();
            const int32_t index = getPathListValue() ? getPathListValue()->getInt() : -1;
            CmObject* item = list ? toCmObject(list->at(index)) : nullptr;
            // The type is checked before the cast; with nothing suitable selected the service is
            // not called.
            if (item && item->isTypeOf("FPath"))
                service_->setSharedPath(static_cast<FPath*>(item)->getIPath());
            refreshSharedPath();
            return;
        }
        if (value->getTag() == kResetPathsTag && value->getInt() != 0) {
            if (service_->resetFolders() == kResultOk) {
                // A reference of its own keeps the list alive while the controller lets go of it
                // and takes it again.
                IPtr<IPathList> list(getPathList());
                setPathList(nullptr);
                setPathList(list);
            }
            return;
        }
    }
    UPathListController::onChanged(changedObject, message);
}

} // namespace vorn
