// The host context and the service manager.
#include "collect/fservicemanager.h"

#include "base/ipluginbase.h"
#include "collect/cmarray.h"
#include "collect/fcomponentregistry.h"
#include "collect/utranslator.h"
#include "gui/app/uapplication.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/matrix/uservicematrixdef.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vorn {

namespace {

// Starts, finds and stops plug-in services described by the component registry, and supplies the
// shared context object they can be initialized with. A category ties a registry category name to
// a context; startAll walks the categories and passes their available components to startService,
// which files a record of a started service in running_. That list takes over its records, and a
// record's destructor terminates a service it still holds. Lookup, stopping and the refusal of a
// second start by identifier all rest on searching that list. The context itself answers interface
// queries by asking its registered objects in turn.
class HostContext final : public FUnknown
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        // Objects are asked in the order they were added, so the first one that knows an interface
        // hides later ones that know it too.
        for (FUnknown* object : objects)
            if (object->queryInterface(iid, obj) == kResultOk)
                return kResultOk;
        if (obj)
            *obj = nullptr;
        return kNoInterface;
    }
    // The counts are constant because the one context is a static object; a release must not
    // delete it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    std::vector<FUnknown*> objects;
};

HostContext& hostContext()
{
    // Made on first use, so objects can be added during static initialization without depending on
    // the order of source files.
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
        // Only the pointer is stored, with no reference added; the object must be removed again
        // before it is destroyed.
        hostContext().objects.push_back(object);
    } catch (const std::bad_alloc&) {
    }
}

void removeHostContextInterface(FUnknown* object)
{
    std::vector<FUnknown*>& objects = hostContext().objects;
    // Takes out one entry per call, so an object added twice needs two removals; an unknown object
    // changes nothing.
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
    // Null after a successful stop, when only the instance reference is left to give back.
    // Otherwise the service is terminated before its reference goes.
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
    // A service that refuses to terminate keeps its reference, so the record remains valid and
    // stop can be tried again.
    if (service_->terminate() != kResultOk)
        return false;
    service_->release();
    // Keeps the destructor from terminating and releasing the service a second time.
    service_ = nullptr;
    return true;
}

void FServiceManager::create()
{
    // A repeated call keeps the existing manager, and none is made once shutdown has begun.
    if (gServiceManager || isShuttingDown())
        return;
    gServiceManager = new (std::nothrow) FServiceManager;
    if (gServiceManager)
        addSingleton(&gServiceManager);
}

FServiceManager* FServiceManager::instance() { return gServiceManager; }

FServiceManager::FServiceManager(FComponentRegistry* registry) : registry_(registry)
{
    // Ownership is set on both lists before registerCategory appends the first item below.
    categories_.setOwnership(CmContainer::kTakesOver);
    running_.setOwnership(CmContainer::kTakesOver);
    registerCategory(ConstString("Service"), getHostContext());
}

FServiceManager::~FServiceManager()
{
    // Services go first, while the categories whose contexts they were started with still exist.
    running_.removeAll();
    categories_.removeAll();
}

FComponentRegistry& FServiceManager::registry() const
{
    // Without a registry of its own the manager uses the shared one, looked up anew at each call.
    return registry_ ? *registry_ : FComponentRegistry::instance();
}

void FServiceManager::registerCategory(const ConstString& name, FUnknown* context)
{
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next()) {
        FServiceCategory* category = static_cast<FServiceCategory*>(item);
        // Names stay unique: a known name only has its context replaced, and a null context leaves
        // the old one in place. Services already started are not initialized again with the new
        // context.
        if (category->getName().compare(name) == 0) {
            if (context)
                category->setContext(context);
            return;
        }
    }
    FServiceCategory* category = new (std::nothrow) FServiceCategory(name, context ? context : getHostContext());
    // A failed append leaves the new category with this method, which has to release it.
    if (category && !categories_.append(category))
        category->release();
}

void FServiceManager::collectServices(CmContainer& container) const
{
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next()) {
        const char* name = static_cast<FServiceCategory*>(item)->getName().text8();
        for (int32_t i = 0; FComponentDescription* description = registry().getClassDescription(name, i); ++i) {
            // This reference passes to a container that takes over its items. When the add fails
            // or the container has another ownership mode, it is given back here.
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
    // From here two references are held, one through the interface pointer and one through
    // instance; each way out must hand over or release both.
    IPtr<IPluginBase> service = vorn::queryInterface<IPluginBase>(instance);
    if (!service) {
        instance->release();
        return false;
    }
    // Set before initialize runs, so the splash text names the service while it is starting.
    if (UApplication* application = UApplication::getApplication())
        application->setSplashText(description.getName());
    if (service->initialize(context) == kResultOk) {
        FServiceInstance* record = new (std::nothrow) FServiceInstance(service.get(), instance, description.getClassID());
        if (record) {
            // Hands the interface reference to the record. This must come before the append,
            // because the record gives the reference back itself when it is released after a
            // failure; keeping it in the smart pointer too would release it twice.
            service.detach();
            if (running_.append(record))
                return true;
            // The record stops and releases what it holds.
            record->release();
            return false;
        }
    }
    // Reached when initialize failed or no record could be allocated; terminate is called in both
    // cases, before the two references are dropped.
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
            // A component that fails to start is marked unavailable, so later runs of startAll
            // pass over it. The count covers successful starts only.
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
    // False also stands for a service that is already running, so the result alone does not tell
    // that from a failed start.
    if (findRunning(classId))
        return false;
    // Availability is not asked here, so a component that startAll skips can still be started by
    // its identifier.
    FComponentDescription* description = registry().findByID(classId);
    if (!description)
        return false;
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next()) {
        FServiceCategory* category = static_cast<FServiceCategory*>(item);
        // The category supplies the context; a component whose category was not registered with
        // this manager is not started.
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
    // The record leaves the list only after a successful stop; a service that refuses stays listed
    // and can still be found.
    if (!record || !record->stop())
        return false;
    running_.remove(record);
    return true;
}

IPluginBase* FServiceManager::getService(const FUID& classId) const
{
    // No reference is added in this method, so the caller must not use the pointer past the stop
    // of the service without holding its own.
    FServiceInstance* record = findRunning(classId);
    return record ? record->getService() : nullptr;
}

bool FServiceManager::stopAll()
{
    // The services are terminated by the destructors of their records, which ignore the result;
    // unlike in stopService, a refusal does not keep a service running.
    running_.removeAll();
    return true;
}

void FServiceManager::storeAvailability()
{
    CmLinkedListIterator walk(&categories_);
    while (CmObject* item = walk.next())
        registry().storeAvailability(static_cast<FServiceCategory*>(item)->getName().text8());
}

UView* FServiceManager::createManagerView(UView* parent)
{
    // Horizontal and vertical bars, header, sunken frame, vertical and horizontal grid lines.
    constexpr uint64_t kListStyle = 0x180017;
    constexpr int32_t kHeaderHeight = 16;
    constexpr int32_t kPadding = 8;
    static const char16_t* const kTitles[UServiceMatrixDef::kColumnCount] = {
        u"Active", u"Name", u"Vendor", u"File", u"Path", u"Website", u"Contact", u"Version"};

    {
        // Serves only to see whether there is anything to show; the block ends its life before the
        // view is built.
        CmArray services;
        collectServices(services);
        if (services.count() == 0)
            return nullptr;
    }
    auto* definition = new UServiceMatrixDef(*this);
    UScheme* scheme = parent ? parent->getScheme() : UDelegatingScheme::getDefaultScheme();
    const UFont& headerFont = scheme->getFont(UScheme::kColumnFont);
    const UFont& cellFont = scheme->getFont(UScheme::kListFont);
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kResizable);
    for (int32_t column = 0; column < UServiceMatrixDef::kColumnCount; ++column) {
        const char16_t* title = UTranslator::translateText(kTitles[column]);
        int32_t width = 0;
        // This column is measured by its title, the others by their widest non-empty cell text
        // without regard to the title.
        if (column == UServiceMatrixDef::kActiveColumn) {
            width = getStringWidthWithFont(headerFont, title);
        } else {
            for (int32_t row = 0; row < definition->countServices(); ++row) {
                const String text = definition->getCellText(column, row);
                if (!text.isEmpty())
                    width = std::max(width, getStringWidthWithFont(cellFont, text.text16()));
            }
        }
        // A widest text of 120 gives a column of 128. The title was already translated above and
        // goes in with the flag for untranslated adding.
        columns->addColumn(width + kPadding, ConstString(title), -1, UColumnList::kAddUntranslated);
    }
    URect frame;
    if (parent)
        parent->getBounds(frame);
    auto* view = new UMatrixView(frame, kListStyle, definition, columns, kHeaderHeight, 0);
    if (parent)
        parent->addView(view);
    view->updateClientSize();
    return view;
}

} // namespace vorn
