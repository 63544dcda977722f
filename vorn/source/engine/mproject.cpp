// MProject: opening, switching and closing projects.
#include "engine/mproject.h"

#include "base/classfactory.h"
#include "base/telllisted.h"
#include "base/updatehandler.h"
#include "collect/cmarray.h"
#include "collect/fmessenger.h"

#include "devices/psolohandler.h"
#include "devices/pstudio.h"
#include "engine/mcontext.h"
#include "engine/meditcontext.h"
#include "engine/mroot.h"
#include "graphed/gactioneditor.h"
#include "graphed/gapp.h"
#include "graphed/gdocument.h"
#include "gui/workspace/uwindowmanager.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "transport/tgtransport.h"

#include <algorithm>

namespace vorn {

namespace {

MProject* gProjectList = nullptr;

// Clears a flag on every way out of the scope.
struct FlagScope
{
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    bool& flag_;
};

// The wait cursor on for the scope when the GUI thread switches projects and it was off.
class WaitCursorScope
{
public:
    WaitCursorScope()
    {
        UController* controller = UController::instance();
        UDesktop* desktop = controller && controller->isMainThread() ? UDesktop::peek() : nullptr;
        if (desktop && !desktop->isWaitCursor()) {
            desktop_ = desktop;
            desktop_->setWaitCursor(true);
        }
    }
    ~WaitCursorScope()
    {
        if (desktop_ && UDesktop::peek() == desktop_)
            desktop_->setWaitCursor(false);
    }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    UDesktop* desktop_ = nullptr;
};

// The document that owns the root, when it is one.
GDocument* documentOf(MRoot* root)
{
    CmObject* document = root ? root->getDocument() : nullptr;
    return document && document->isTypeOf("GDocument") ? static_cast<GDocument*>(document) : nullptr;
}

// The workspace functions are on while any project is open.
void enableWorkspaces(bool on)
{
    UWindowManager* manager = on ? &UWindowManager::instance() : UWindowManager::peek();
    if (!manager || manager->areWorkspacesEnabled() == on)
        return;
    manager->setWorkspacesEnabled(on);
    manager->updateMenus();
}

// The studio's devices suspended for the scope, and with a switch the solo manager told that
// the active project changes.
class DeviceSuspension
{
public:
    explicit DeviceSuspension(bool switching) : switching_(switching)
    {
        if (switching_) {
            PSoloManager& solo = PSoloManager::instance();
            solo.setStateFlags(solo.getStateFlags() | PSoloManager::kSwitchingProject);
        }
        if (PStudio* studio = PStudio::instance())
            studio->suspendDevices();
    }
    ~DeviceSuspension()
    {
        if (PStudio* studio = PStudio::instance()) {
            // What the devices of the old project marked modified does not make the new one so.
            if (switching_)
                studio->clearModified();
            studio->resumeDevices();
        }
        if (switching_) {
            PSoloManager& solo = PSoloManager::instance();
            solo.setStateFlags(solo.getStateFlags() & ~uint32_t(PSoloManager::kSwitchingProject));
        }
    }
    DeviceSuspension(const DeviceSuspension&) = delete;
    DeviceSuspension& operator=(const DeviceSuspension&) = delete;

private:
    bool switching_;
};

// The time editors' windows hold back their place and size changes while the projects change
// places; ending applies what they collected and redraws them.
void collectTimeEditorUpdates(bool on)
{
    UController* controller = UController::instance();
    UDesktop* desktop = controller && controller->isMainThread() ? UDesktop::peek() : nullptr;
    if (!desktop)
        return;
    CmArray windows;
    windows.setOwnership(2);
    desktop->collectWindowsOfClass("PTimeEditController", windows);
    for (int32_t i = 0; i < windows.count(); ++i) {
        auto* window = static_cast<UWindow*>(windows.at(i));
        window->collectUpdates(on);
        if (!on)
            window->redraw();
    }
}

} // namespace

MProject::MProject() = default;

const FUID& IProjectInformation::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x3D7C2813, 0x8ABF4AAE, 0xA23A11BF, 0x37214C36));
    return id;
}

tresult MProject::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IProjectInformation>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

IProject* MProject::getProject(int32_t index)
{
    MRoot* root = getRoot(index);
    return root ? static_cast<IProject2*>(root) : nullptr;
}

IProject* MProject::getActiveProject()
{
    return activeRoot_ ? static_cast<IProject2*>(activeRoot_) : nullptr;
}

MProject::~MProject()
{
    if (gProjectList == this)
        gProjectList = nullptr;
}

namespace {

// The process-wide list's IProjectInformation with one more reference, for a component; null
// before the list exists.
FUnknown* shareProjectList()
{
    MProject* list = MProject::getInstance();
    if (!list)
        return nullptr;
    list->addRef();
    return static_cast<IProjectInformation*>(list);
}

MetaClass projectListClass(nullptr, &shareProjectList, IProjectInformation::iid().data(), nullptr);

} // namespace

MProject* MProject::getInstance()
{
    return gProjectList;
}

void MProject::setInstance(MProject* list)
{
    gProjectList = list;
}

MRoot* MProject::getActiveRoot()
{
    return gProjectList ? gProjectList->activeRoot_ : nullptr;
}

MRoot* MProject::getRoot(int32_t index) const
{
    return index >= 0 && index < countRoots() ? roots_[size_t(index)] : nullptr;
}

bool MProject::contains(MRoot* root) const
{
    return std::find(roots_.begin(), roots_.end(), root) != roots_.end();
}

void MProject::moveToHead(MRoot* root)
{
    roots_.erase(std::find(roots_.begin(), roots_.end(), root));
    roots_.insert(roots_.begin(), root);
}

std::recursive_mutex& MProject::getContextLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool MProject::setContext(IPtr<MContext> context)
{
    IPtr<MContext> old;
    {
        std::lock_guard<std::recursive_mutex> guard(getContextLock());
        if (context.get() == context_.get())
            return false;
        old = std::move(context_);
        context_ = std::move(context);
    }
    return true;
}

MEvent* MProject::getContextContainer() const
{
    return context_ ? context_->getContainer() : nullptr;
}

void MProject::removeProjectNotification(IProjectNotification* listener)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

bool MProject::addRoot(MRoot* root)
{
    if (!root || contains(root))
        return false;
    tellListed(listeners_, [root](IProjectNotification* listener) {
        listener->projectOpened(root);
        return false;
    });
    roots_.insert(roots_.begin(), root);
    enableWorkspaces(true);
    return true;
}

bool MProject::canCloseRoot(MRoot* root) const
{
    return !tellListed(listeners_, [root](IProjectNotification* listener) {
        return listener->canCloseProject(root) == IProjectNotification::kRefuse;
    });
}

bool MProject::removeRoot(MRoot* root)
{
    if (!contains(root) || activating_)
        return false;
    FlagScope closing(closing_);
    tellListed(listeners_, [root](IProjectNotification* listener) {
        listener->projectClosed(root);
        return false;
    });
    roots_.erase(std::find(roots_.begin(), roots_.end(), root));
    // Undo and Redo must not go on acting on the history of a project that is closed.
    if (GApplication* application = GApplication::get()) {
        if (application->getDefaultProcessor() == root->getActionProcessor())
            application->setDefaultProcessor(nullptr);
        if (application->getCurrentProcessor() == root->getActionProcessor())
            application->setCurrentProcessor(nullptr);
    }
    // Its Edit History window goes with it, and with the window the hold on its history.
    closeEditHistory(root->getActionProcessor());
    if (context_ && context_->getContainer() == root)
        setContext(nullptr);
    if (root == activeRoot_) {
        FlagScope activating(activating_);
        WaitCursorScope waiting;
        {
            DeviceSuspension suspended(false);
            root->markClosing();
            root->deactivate();
        }
        activeRoot_ = nullptr;
        if (GDocument* document = documentOf(root))
            document->deactivate();
    }
    if (roots_.empty())
        enableWorkspaces(false);
    return true;
}

bool MProject::setActiveRoot(MRoot* root)
{
    if (!root || closing_)
        return false;
    if (root == activeRoot_)
        return true;
    if (activating_ || !contains(root))
        return false;
    FlagScope activating(activating_);
    // Nothing plays while the projects change places; playing restarts in the new project.
    TGTransport* transport = TGTransport::instance();
    bool restart = false;
    if (transport && transport->isPlaying()) {
        transport->setProjectSwitchFlag(true);
        restart = transport->stop();
        if (!restart)
            transport->setProjectSwitchFlag(false);
    }
    WaitCursorScope waiting;
    collectTimeEditorUpdates(true);
    bool result = false;
    UpdateHandler* hub = UpdateHandler::instance(false);
    {
        // No device processes while the projects change places.
        DeviceSuspension suspended(true);
        if (MRoot* old = activeRoot_) {
            tellListed(listeners_, [old](IProjectNotification* listener) {
                listener->projectDeactivated(old);
                return false;
            });
            activeRoot_ = nullptr;
            old->deactivate();
            if (GDocument* document = documentOf(old))
                document->deactivate();
            if (context_ && context_->getContainer() == old)
                setContext(nullptr);
        }
        moveToHead(root);
        activeRoot_ = root;
        if (!context_)
            setContext(IPtr<MContext>::adopt(root->createEditContext(root)));
        tellListed(listeners_, [root](IProjectNotification* listener) {
            listener->projectActivating(root);
            return false;
        });
        result = root->activate();
        if (GDocument* document = documentOf(root))
            result = document->activate() && result;
        if (hub)
            hub->triggerDeferedUpdates();
        tellListed(listeners_, [root](IProjectNotification* listener) {
            listener->projectActivated(root);
            return false;
        });
    }
    if (restart) {
        transport->start();
        // Bounded: the transport's clock carries the start out within a tick or two.
        transport->waitForCommands();
    }
    // What the switch posted and the changes that causes reach their receivers before the
    // caller goes on.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->deliverPostedMessages();
    if (hub)
        hub->triggerDeferedUpdates();
    collectTimeEditorUpdates(false);
    // Undo and Redo act on the active project's history, which is also the default that
    // windows without a history of their own fall back to.
    if (GApplication* application = GApplication::get()) {
        application->setDefaultProcessor(root->getActionProcessor());
        application->setCurrentProcessor(root->getActionProcessor());
    }
    return result;
}

} // namespace vorn
