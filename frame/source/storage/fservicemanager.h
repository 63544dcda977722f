// The host context handed to components and modules, and FServiceManager, which starts the
// service classes of its categories after start-up and stops them at the end, with
// FServiceCategory and FServiceInstance.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

namespace vorn {

class CmContainer;
class FComponentDescription;
class FComponentRegistry;
class IPluginBase;
class UView;

// The host context: one object from first use to exit whose queries ask the added interface
// objects in the order they were added (the first that answers decides); kNoInterface and null
// when none does. Its reference count does not change. GUI thread; the list is not locked.
FUnknown* getHostContext();
// Adds an interface object without taking a reference: the caller keeps it alive until it
// removes it.
void addHostContextInterface(FUnknown* object);
// Removes the first entry that is the object.
void removeHostContextInterface(FUnknown* object);

// A service category: its name and the context its services are started with (not counted).
class FServiceCategory : public CmObject
{
public:
    VORN_DECLARE_TYPE(FServiceCategory, CmObject)

    FServiceCategory(const ConstString& name, FUnknown* context) : name_(name), context_(context) {}

    const String& getName() const { return name_; }
    FUnknown* getContext() const { return context_; }
    void setContext(FUnknown* context) { context_ = context; }

protected:
    ~FServiceCategory() override = default;

private:
    FString name_;
    FUnknown* context_;
};

// One running service: its plug-in base interface and the instance, each with one reference.
// Destroying the record stops the service and releases both.
class FServiceInstance : public CmObject
{
public:
    // Takes over the caller's references to both.
    FServiceInstance(IPluginBase* service, FUnknown* instance, const FUID& classId);

    // True when no service is held; else terminates it: false (the service kept) when it
    // refuses, true when it stopped and was released.
    bool stop();

    IPluginBase* getService() const { return service_; }
    FUnknown* getInstance() const { return instance_; }
    const FUID& getClassID() const { return classId_; }

protected:
    ~FServiceInstance() override;

private:
    IPluginBase* service_;
    FUnknown* instance_;
    FUID classId_;
};

// The one service manager of the program (create); it starts with the category "Service" and
// the host context. GUI thread only.
class FServiceManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(FServiceManager, CmObject)

    // Makes the program's service manager (released at exit) when there is none yet.
    static void create();
    // The program's service manager, or null before create.
    static FServiceManager* instance();

    // With the registry whose classes it starts (the program's registry by default); the
    // registry must outlive the manager.
    explicit FServiceManager(FComponentRegistry* registry = nullptr);

    // A category of that name gets the context when one is given; else a new category is
    // appended with the context, or the host context when none is given.
    void registerCategory(const ConstString& name, FUnknown* context);
    // Adds the classes of every category, in category and registry order.
    void collectServices(CmContainer& container) const;
    // Starts every available class of every category with the category's context; a class that
    // fails is marked unavailable. Answers the number started.
    int32_t startAll();
    // Creates, asks for the plug-in base and initialises with the context; keeps the running
    // service. False when any step fails (nothing is kept then).
    bool startService(FComponentDescription& description, FUnknown* context);
    // False when it runs already or is unknown; else tries the categories of its category name.
    bool startServiceByID(const FUID& classId);
    // False when it does not run or refuses to stop (it keeps running then).
    bool stopService(const FUID& classId);
    // The running service's interface (no reference added), or null.
    IPluginBase* getService(const FUID& classId) const;
    // Stops and releases every running service; true.
    bool stopAll();
    // Writes the availability of every category's classes to the user defaults.
    void storeAvailability();
    // The service list: a list view filling the parent (added to it when given) with an
    // "Active" check box and the description of every service class. Null when there is no
    // service class. The view lives in the parent's tree; the manager must outlive it. A view:
    // the GUI's matrix views define it.
    UView* createManagerView(UView* parent);

    int32_t countRunning() const { return running_.count(); }

protected:
    ~FServiceManager() override;

private:
    FServiceInstance* findRunning(const FUID& classId) const;
    FComponentRegistry& registry() const;

    FComponentRegistry* registry_;
    CmLinkedList categories_;
    CmLinkedList running_;
};

} // namespace vorn
