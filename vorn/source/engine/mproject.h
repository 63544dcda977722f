// MProject, the application-wide list of open projects: which root is active, the active
// project's context, and the listeners told of every opening, switch and closing.
#pragma once

#include "base/fobject.h"
#include "engine/iproject.h"
#include "engine/mcontext.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vorn {

class MEvent;
class MRoot;

// Told of the list's changes, each with the outside face of the root concerned; the list holds
// no references to its listeners.
class IProjectNotification
{
public:
    static constexpr tresult kAgree = kResultOk;
    static constexpr tresult kRefuse = kResultFalse;

    virtual ~IProjectNotification() = default;
    // The root has become the active one and has been activated.
    virtual void projectActivated(IProject* project) {}
    // The root is about to lose the active state (before it is deactivated).
    virtual void projectDeactivated(IProject* project) {}
    // The root is entering the list (before it is inserted).
    virtual void projectOpened(IProject* project) {}
    // The root is leaving the list (before it is removed).
    virtual void projectClosed(IProject* project) {}
    // kRefuse refuses the closing; any other answer agrees (kNotImplemented included).
    virtual tresult canCloseProject(IProject* project) { return kNotImplemented; }
    // The root is the active root of the list and has its context, not yet activated itself.
    virtual void projectActivating(IProject* project) {}
};

// The project list as components see it: {3D7C2813-8ABF-4AAE-A23A-11BF37214C36}, also the
// identifier of the unnamed class whose creation answers the installed list (with a reference;
// null while there is none). Nothing answered carries
// a reference. GUI thread.
class IProjectInformation : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t countProjects() = 0;
    // Null when the index is out of range.
    virtual IProject* getProject(int32_t index) = 0;
    // Null without an active project.
    virtual IProject* getActiveProject() = 0;
    // No duplicate check; removal takes the first equal entry.
    virtual void addProjectNotification(IProjectNotification* listener) = 0;
    virtual void removeProjectNotification(IProjectNotification* listener) = 0;
};

// The list holds no references to its roots: a root's document owns it and removes it from the
// list before destroying it. GUI thread.
class MProject : public CmObject, public IProjectInformation
{
public:
    VORN_DECLARE_TYPE(MProject, CmObject)

    MProject();

    // IProjectInformation with a reference, else as the object.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // The process-wide list: installed by the application after the studio and the transport,
    // cleared at teardown. Null means no project.
    static MProject* getInstance();
    static void setInstance(MProject* list);
    // The active root of the installed list, null without list or active project.
    static MRoot* getActiveRoot();

    MRoot* getActive() const { return activeRoot_; }
    int32_t countRoots() const { return int32_t(roots_.size()); }
    // Most recently activated first; null out of range.
    MRoot* getRoot(int32_t index) const;
    bool isEmpty() const { return roots_.empty(); }

    // Tells the listeners, then puts the root first; the root does not become active. The
    // window manager's workspace functions are on from the first root on. False for null or a
    // root that is in the list already.
    bool addRoot(MRoot* root);
    // False when the root is not in the list or an activation runs. The active root is marked
    // closing and deactivated without projectDeactivated; no other root becomes active. When the
    // application's current undo history is the root's, the application falls back to its
    // default one. The active root's document is deactivated; without roots the workspace
    // functions are off.
    bool removeRoot(MRoot* root);
    bool canCloseRoot(MRoot* root) const;
    // Switches the active project and answers the new root's activation; false for null, a
    // root not in the list, or while a removal or another activation runs. A playing transport
    // is stopped for the switch (with its project-switch flag set) and started again
    // afterwards, and the switch waits, at most 5 s, until the transport has carried the start
    // out. The devices' modified marks are cleared before they resume; the time editors'
    // windows collect their place and size changes meanwhile (switches on the GUI thread); the
    // project's context is the root's own edit context. The deferred changes are delivered
    // after the activation, and the posted messages and changes once more before the answer.
    // The root's undo history becomes the application's current one. The documents owning
    // the roots are deactivated and activated with them.
    bool setActiveRoot(MRoot* root);
    // While an activation or a removal runs: a root added then could not be taken out again.
    bool isChanging() const { return activating_ || closing_; }

    // The context of the active project (owned by the list), null without one. GUI thread, or
    // another thread holding the context lock.
    MContext* getContext() const { return context_.get(); }
    // Held by the list while it changes its context, by the context while it re-binds, and by a
    // player's walk on another thread for as long as it uses the context: the list never drops
    // a context a walk is inside, nor does the context change under it. Process-wide,
    // recursive; nothing else is taken while the list or the context holds it.
    static std::recursive_mutex& getContextLock();
    MEvent* getContextContainer() const;

    // IProjectInformation.
    int32_t countProjects() override { return countRoots(); }
    IProject* getProject(int32_t index) override;
    IProject* getActiveProject() override;
    void addProjectNotification(IProjectNotification* listener) override { listeners_.push_back(listener); }
    void removeProjectNotification(IProjectNotification* listener) override;

protected:
    ~MProject() override;

private:
    bool contains(MRoot* root) const;
    void moveToHead(MRoot* root);
    // Replaces the context under the context lock; false when it is the same object. The old
    // one is released after the lock, on the calling thread.
    bool setContext(IPtr<MContext> context);

    std::vector<MRoot*> roots_;
    std::vector<IProjectNotification*> listeners_;
    MRoot* activeRoot_ = nullptr;
    IPtr<MContext> context_;
    bool activating_ = false;
    bool closing_ = false;
};

} // namespace vorn
