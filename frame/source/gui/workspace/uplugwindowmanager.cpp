// The module window factories and their register.
#include "gui/workspace/uplugwindowmanager.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "gui/app/uwindow.h"
#include "gui/workspace/uwindowmanager.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

FUnknown* createPlugWindowManager()
{
    auto* manager = new (std::nothrow) UPlugWindowManager;
    return manager ? manager->getInterface() : nullptr;
}

MetaClass gPlugWindowManagerClass(nullptr, &createPlugWindowManager, IPlugWindowManager::iid().data(), nullptr);

} // namespace

const FUID& IPlugWindowFactory::iid()
{
    static const FUID id = FUID::fromInts(0x5D0C2B7E, 0x41A94F63, 0x8E1B3C55, 0x9A7F0D24);
    return id;
}

const FUID& IPlugWindowManager::iid()
{
    static const FUID id = FUID::fromInts(0x23F569F3, 0x6EBE44D6, 0x9C0364CE, 0x6908C3E8);
    return id;
}

UPlugWindowFactory::UPlugWindowFactory(IPlugWindowFactory* factory) : factory_(factory)
{
    if (factory_)
        factory_->addRef();
}

UPlugWindowFactory::~UPlugWindowFactory()
{
    if (factory_)
        factory_->release();
}

const char* UPlugWindowFactory::getFactoryID() const { return factory_ ? factory_->getFactoryID() : nullptr; }

bool UPlugWindowFactory::ownsWindow(UWindow* window) const
{
    const char* id = getFactoryID();
    return window && id && std::strcmp(window->getWindowName().text8(), id) == 0;
}

bool UPlugWindowFactory::belongsToContext(UWindow* window, CmObject* context) const
{
    return factory_ && window && factory_->belongsToContext(window, context) == kResultOk;
}

UWindow* UPlugWindowFactory::createWindow(CmObject* context)
{
    if (!factory_)
        return nullptr;
    FUnknown* made = factory_->createWindow(context);
    CmObject* object = made ? toCmObject(made) : nullptr;
    return object && object->isTypeOf("UWindow") ? static_cast<UWindow*>(object) : nullptr;
}

bool UPlugWindowFactory::captureState(UWindow* window, FAttributes& state, CmObject* context)
{
    return belongsToContext(window, context) && UWindowFactory::captureState(window, state, context);
}

tresult UPlugWindowManager::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IPlugWindowManager::iid().equals(iid)) {
        addRef();
        *obj = &face_;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

tresult UPlugWindowManager::Face::registerFactory(IPlugWindowFactory* factory)
{
    if (auto* wrapper = new (std::nothrow) UPlugWindowFactory(factory))
        wrapper->release();
    return kResultOk;
}

tresult UPlugWindowManager::Face::unregisterFactory(IPlugWindowFactory* factory)
{
    // Only the first wrapper of this module factory goes: another factory of the same ID (the
    // program's own or another module's) stays, and no wrapper outlives the module it calls.
    UWindowManager& manager = UWindowManager::instance();
    for (int32_t i = 0; factory && i < manager.countFactories(); ++i) {
        UWindowFactory* registered = manager.getFactory(i);
        if (registered->isTypeOf("UPlugWindowFactory") && static_cast<UPlugWindowFactory*>(registered)->wraps(factory))
            return manager.removeFactory(registered) ? kResultOk : kResultFalse;
    }
    return kResultFalse;
}

} // namespace vorn
