// Module classes: their descriptions, components, raw instances and the module use they hold.
#include "storage/fplugincomponent.h"

#include "collect/cmdelegatingunknown.h"
#include "storage/fmodule.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// Holds a reference to the module and one use of it in a base that is destroyed after the
// CmDelegatingUnknown part, so the wrapped object is released while its library is still loaded
// (also when the module list has let the module go meanwhile).
struct ModuleUse
{
    // The reference keeps the FModule object alive, the use keeps its library loaded. A null
    // module is allowed and holds neither.
    explicit ModuleUse(FModule* module) : module(module)
    {
        if (module) {
            module->addRef();
            module->addUse();
        }
    }
    ~ModuleUse()
    {
        // The use ends first, since releasing the reference may destroy the module that releaseUse
        // is called on.
        if (module) {
            module->releaseUse();
            module->release();
        }
    }
    // A copy would end the same use and reference a second time.
    ModuleUse(const ModuleUse&) = delete;
    ModuleUse& operator=(const ModuleUse&) = delete;

    FModule* module;
};

// Keeps the class name and type tests of CmDelegatingUnknown.
class ModuleObjectWrapper final : private ModuleUse, public CmDelegatingUnknown
{
public:
    // ModuleUse is the first base, so it is built first and destroyed last. Swapping the bases
    // would let the library go while the wrapped object's code is still needed.
    ModuleObjectWrapper(FUnknown* object, FModule* module) : ModuleUse(module), CmDelegatingUnknown(object) {}
    // The clone wraps the same object, not a copy of it, and takes a module use of its own, so
    // either wrapper may go first.
    CmObject* clone() const override { return new ModuleObjectWrapper(getObject(), module); }

protected:
    ~ModuleObjectWrapper() override = default;
};

// The length of a terminated text within a field of n units.
template <class C>
int32_t fieldLength(const C* text, int32_t n)
{
    // The limit is tested before the unit is read, so a field filled to its end without a
    // terminator is not overrun: "abcd" in a field of 4 gives 4.
    int32_t length = 0;
    while (length < n && text[length])
        ++length;
    return length;
}

const FNPath& emptyPath()
{
    // A static, so getPath can answer a reference that outlives the call.
    static const FNPath path(kFile);
    return path;
}

} // namespace

CmObject* newModuleObjectWrapper(FUnknown* object, FModule* module)
{
    return new (std::nothrow) ModuleObjectWrapper(object, module);
}

FPluginComponent::FPluginComponent(FModule* module, const PClassInfoW& info, const ConstString& pathText)
    : FComponentDescription("", ConstString(u""), info.cardinality == 1 ? 1 : kManyInstances, nullptr,
                            nullptr),
      module_(module)
{
    name_.assign16(info.name, fieldLength(info.name, PClassInfo::kNameSize));
    category_.assign8(info.category, fieldLength(info.category, PClassInfo::kCategorySize));
    classId_ = FUID(info.cid);
    classFlags_ = info.classFlags;
    subCategories_.assign8(info.subCategories, fieldLength(info.subCategories, PClassInfo2::kSubCategoriesSize));
    version_.assign16(info.version, fieldLength(info.version, PClassInfo2::kVersionSize));
    sdkVersion_.assign16(info.sdkVersion, fieldLength(info.sdkVersion, PClassInfo2::kVersionSize));
    vendor_.assign16(info.vendor, fieldLength(info.vendor, PClassInfo2::kVendorSize));
    // A class without a vendor of its own takes the factory's.
    if (vendor_.isEmpty() && module_) {
        const PFactoryInfo& factoryInfo = module_->getFactoryInfo();
        vendor_.assign8(factoryInfo.vendor, fieldLength(factoryInfo.vendor, PFactoryInfo::kNameSize));
    }
    // URL and e-mail come from the factory alone, even when the class names its own vendor, and
    // stay empty when neither gives a vendor.
    if (!vendor_.isEmpty() && module_) {
        const PFactoryInfo& factoryInfo = module_->getFactoryInfo();
        url_.assign8(factoryInfo.url, fieldLength(factoryInfo.url, PFactoryInfo::kURLSize));
        email_.assign8(factoryInfo.email, fieldLength(factoryInfo.email, PFactoryInfo::kEmailSize));
    }
    // If the allocation fails, path_ stays null and getPath falls back to the module's path.
    if (!pathText.isEmpty())
        path_ = new (std::nothrow) FNPath(pathText, kFile);
}

FPluginComponent::~FPluginComponent()
{
    if (path_)
        path_->release();
}

const char16_t* FPluginComponent::getFileName() const { return getPath().getName().text16(); }

const FNPath& FPluginComponent::getPath() const
{
    if (path_)
        return *path_;
    if (module_ && module_->getPath())
        return *module_->getPath();
    return emptyPath();
}

FUnknown* FPluginComponent::createRawInstance()
{
    if (!module_)
        return nullptr;
    IPluginFactory* factory = module_->getFactory(true);
    if (!factory)
        return nullptr;
    void* instance = nullptr;
    // Both the result and the pointer are tested, so a factory that reports success without an
    // object counts as refusing. The cast below is valid because the FUnknown interface was asked
    // for.
    if (factory->createInstance(classId_.data(), FUnknown::iid().data(), &instance) != kResultOk || !instance)
        return nullptr;
    return static_cast<FUnknown*>(instance);
}

// Builds a component in three steps: a raw instance, a wrapper holding the module use, then the
// registered plug-in wrappers in list order. The first of these that applies and answers an object
// ends the search; one that answers null lets the next try.
CmObject* FPluginComponent::createComponent(CmObject* context)
{
    FUnknown* instance = createRawInstance();
    if (!instance)
        return nullptr;
    CmObject* wrapper = newModuleObjectWrapper(instance, module_);
    // The wrapper keeps the instance from here on, so the factory's reference is given up. Without
    // a wrapper this frees the instance.
    instance->release();
    if (!wrapper)
        return nullptr;

    // Tells "no wrapper applies", where the plain wrapper is the component, from "some applied and
    // all declined", where the answer is null.
    bool applied = false;
    CmLinkedListIterator walk(&FPluginWrapper::wrappers());
    while (CmObject* item = walk.next()) {
        FPluginWrapper* pluginWrapper = static_cast<FPluginWrapper*>(item);
        bool applies = !pluginWrapper->getName().isEmpty() && pluginWrapper->getName().compare(category_) == 0;
        // The interface is tried only when the category did not match. The query is a mere probe,
        // so the reference it yields is released at once.
        if (!applies && pluginWrapper->getInterfaceId().isValid()) {
            void* face = nullptr;
            if (wrapper->queryInterface(pluginWrapper->getInterfaceId().data(), &face) == kResultOk && face) {
                static_cast<FUnknown*>(face)->release();
                applies = true;
            }
        }
        if (!applies)
            continue;
        applied = true;
        if (CmObject* component = pluginWrapper->wrap(wrapper, this, context)) {
            // Drops this function's own reference; the component is handed out in the wrapper's
            // place.
            wrapper->release();
            available_ = true;
            return component;
        }
    }
    if (applied) {
        wrapper->release();
        return nullptr;
    }
    available_ = true;
    return wrapper;
}

FUnknown* FPluginComponent::createInstance(bool asObject)
{
    FUnknown* instance = createRawInstance();
    if (!instance)
        return nullptr;
    if (asObject) {
        CmObject* wrapper = newModuleObjectWrapper(instance, module_);
        instance->release();
        return wrapper;
    }
    {
        // The lock covers only the list. Another thread may be adding or giving back an instance
        // meanwhile.
        FScopedLock guard(instancesLock_);
        try {
            instances_.push_back(instance);
        } catch (const std::bad_alloc&) {
            // An instance that cannot be recorded could not be given back through releaseInstance,
            // so it is released here and no use is counted.
            instance->release();
            return nullptr;
        }
    }
    // module_ is not null here, since createRawInstance answers null without a module. The call is
    // made after the list's lock is left, so the two locks are not nested.
    module_->addUse();
    return instance;
}

bool FPluginComponent::setResident(bool resident)
{
    if (!module_)
        return false;
    module_->setKeepLoaded(resident);
    return true;
}

int32_t FPluginComponent::countInstances() const
{
    // A snapshot: other threads may change the number as soon as the lock is left.
    FScopedLock guard(instancesLock_);
    return int32_t(instances_.size());
}

bool FPluginComponent::releaseInstance(FUnknown* object)
{
    {
        FScopedLock guard(instancesLock_);
        // Finding and erasing happen under one lock, so one record is given back once even if two
        // threads ask. A pointer recorded twice needs two calls.
        auto found = std::find(instances_.begin(), instances_.end(), object);
        if (found == instances_.end())
            return false;
        instances_.erase(found);
    }
    // The object goes before the module use, because ending the last use may unload the code its
    // release runs. Both happen outside the lock, so that code may call back into this component.
    object->release();
    module_->releaseUse();
    return true;
}

} // namespace vorn
