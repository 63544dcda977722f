// The host context and the service manager.
#include "storage/fservicemanager.h"

#include "base/ipluginbase.h"
#include "collect/cmarray.h"
#include "collect/utranslator.h"
#include "storage/fapplicationlink.h"
#include "storage/fcomponentregistry.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vorn {

namespace {

class HostContext final : public FUnknown
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        for (FUnknown* object : objects)
            if (object->queryInterface(iid, obj) == kResultOk)
                return kResultOk;
        if (obj)
            *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    std::vector<FUnknown*> objects;
};

HostContext& hostContext()
{
    static HostContext context;
    return context;
}

FServiceManager* gServiceManager = nullptr;

} // namespace

FUnknown* getHostContext() { return &hostContext(); }

void addHostContextInterface(FUnknown* object)
{
    if (!object)
        return;
    try {
        hostContext().objects.push_back(object);
    } catch (const std::bad_alloc&) {
    }
}

void removeHostContextInterface(FUnknown* object)
{
    std::vector<FUnknown*>& objects = hostContext().objects;
    auto found = std::find(objects.begin(), objects.end(), object);
    if (found != objects.end())
        objects.erase(found);
}

FServiceInstance::FServiceInstance(IPluginBase* service, FUnknown* instance, const FUID& classId)
    : service_(service), instance_(instance), classId_(classId)
{
}

FServiceInstance::~FServiceInstance()
{
    if (service_) {
        service_->terminate();
        service_->release();
    }
    if (instance_)
        instance_->release();
}

bool FServiceInstance::stop()
{
    if (!service_)
        return true;
    if (service_->terminate() != kResultOk)
        return false;
    service_->release();
    service_ = nullptr;
    return true;
}

void FServiceManager::create()
{
    if (gServiceManager || isShuttingDown())
        return;
    gServiceManager = new (std::nothrow) FServiceManager;
    if (gServiceManager)
        addSingleton(&gServiceManager);
}

FServiceManager* FServiceManager::instance() { return gServiceManager; }

FServiceManager::FServiceManager(FComponentRegistry* registry) : registry_(registry)
{
    categories_.setOwnership(CmContainer::kTakesOver);
    running_.setOwnership(CmContainer::kTakesOver);
    registerCategory(ConstString("Service"), getHostContext());
}

FServiceManager::~FServiceManager()
{
    running_.removeAll();
    categories_.removeAll();
}

FComponentRegistry& FServiceManager::registry() const
{
    return registry_ ? *registry_ : FComponentRegistry::instance();
}

void FServiceManager::registerCategory(const ConstString& name, FUnknown* context)
{
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next()) {
        FServiceCategory* category = static_cast<FServiceCategory*>(item);
        if (category->getName().compare(name) == 0) {
            if (context)
                category->setContext(context);
            return;
        }
    }
    FServiceCategory* category = new (std::nothrow) FServiceCategory(name, context ? context : getHostContext());
    if (category && !categories_.append(category))
        category->release();
}

void FServiceManager::collectServices(CmContainer& container) const
{
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next()) {
        const char* name = static_cast<FServiceCategory*>(item)->getName().text8();
        for (int32_t i = 0; FComponentDescription* description = registry().getClassDescription(name, i); ++i) {
            description->addRef();
            if (!container.add(description) || container.getOwnership() != CmContainer::kTakesOver)
                description->release();
        }
    }
}

bool FServiceManager::startService(FComponentDescription& description, FUnknown* context)
{
    CmObject* instance = description.createComponent(nullptr);
    if (!instance)
        return false;
    IPtr<IPluginBase> service = vorn::queryInterface<IPluginBase>(instance);
    if (!service) {
        instance->release();
        return false;
    }
    if (FApplicationLink* application = FApplicationLink::current())
        application->setSplashText(description.getName());
    if (service->initialize(context) == kResultOk) {
        FServiceInstance* record = new (std::nothrow) FServiceInstance(service.get(), instance, description.getClassID());
        if (record) {
            service.detach();
            if (running_.append(record))
                return true;
            // The record stops and releases what it holds.
            record->release();
            return false;
        }
    }
    service->terminate();
    service.reset();
    instance->release();
    return false;
}

int32_t FServiceManager::startAll()
{
    int32_t started = 0;
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next()) {
        FServiceCategory* category = static_cast<FServiceCategory*>(item);
        const char* name = category->getName().text8();
        const int32_t count = registry().countComponents(name);
        for (int32_t i = 0; i < count; ++i) {
            FComponentDescription* description = registry().getClassDescription(name, i);
            if (!description || !description->isAvailable())
                continue;
            if (startService(*description, category->getContext()))
                ++started;
            else
                description->setAvailable(false);
        }
    }
    return started;
}

FServiceInstance* FServiceManager::findRunning(const FUID& classId) const
{
    CmLinkedListIterator walk(&running_);
    while (CmObject* item = walk.next()) {
        FServiceInstance* record = static_cast<FServiceInstance*>(item);
        if (record->getClassID() == classId)
            return record;
    }
    return nullptr;
}

bool FServiceManager::startServiceByID(const FUID& classId)
{
    if (findRunning(classId))
        return false;
    FComponentDescription* description = registry().findByID(classId);
    if (!description)
        return false;
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next()) {
        FServiceCategory* category = static_cast<FServiceCategory*>(item);
        if (category->getName().compare(ConstString(description->getCategory())) != 0)
            continue;
        if (startService(*description, category->getContext()))
            return true;
    }
    return false;
}

bool FServiceManager::stopService(const FUID& classId)
{
    FServiceInstance* record = findRunning(classId);
    if (!record || !record->stop())
        return false;
    running_.remove(record);
    return true;
}

IPluginBase* FServiceManager::getService(const FUID& classId) const
{
    FServiceInstance* record = findRunning(classId);
    return record ? record->getService() : nullptr;
}

bool FServiceManager::stopAll()
{
    running_.removeAll();
    return true;
}

void FServiceManager::storeAvailability()
{
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next())
        registry().storeAvailability(static_cast<FServiceCategory*>(item)->getName().text8());
}

} // namespace vorn
