// The window factory register.
#include "gui/workspace/uwindowmanager.h"

#include "gui/workspace/uwindowfactory.h"

#include <algorithm>
#include <cstring>

namespace vorn {

UWindowManager& UWindowManager::instance()
{
    static IPtr<UWindowManager> manager = IPtr<UWindowManager>::adopt(new UWindowManager);
    return *manager;
}

UWindowManager::~UWindowManager()
{
    for (UWindowFactory* factory : factories_)
        factory->release();
}

void UWindowManager::addFactory(UWindowFactory* factory)
{
    if (!factory)
        return;
    factory->addRef();
    factories_.push_back(factory);
}

bool UWindowManager::removeFactory(UWindowFactory* factory)
{
    auto found = std::find(factories_.begin(), factories_.end(), factory);
    if (found == factories_.end())
        return false;
    factories_.erase(found);
    factory->release();
    return true;
}

UWindowFactory* UWindowManager::findFactory(const char* factoryId) const
{
    if (!factoryId)
        return nullptr;
    for (UWindowFactory* factory : factories_)
        if (const char* id = factory->getFactoryID(); id && std::strcmp(id, factoryId) == 0)
            return factory;
    return nullptr;
}

UWindowFactory* UWindowManager::findFactoryForWindow(UWindow* window) const
{
    for (UWindowFactory* factory : factories_)
        if (factory->ownsWindow(window))
            return factory;
    return nullptr;
}

} // namespace vorn
