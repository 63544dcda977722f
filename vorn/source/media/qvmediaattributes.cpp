// The media attribute handlers and their registry.
#include "media/qvmediaattributes.h"

namespace vorn::QvMedia {

namespace {

// Keeps one process-wide list of attribute handlers, made on first use and searched from the front
// by name. Adding runs the same search first, so a name stays unique, and a successful addition is
// announced as a change.
AttributeRegistry* gRegistry = nullptr;

} // namespace

AttributeRegistry::AttributeRegistry()
{
    // The array takes over the reference given to add, which is why addHandler does not release a
    // handler that was accepted.
    handlers_.setOwnership(CmContainer::kTakesOver);
}

AttributeRegistry& AttributeRegistry::instance()
{
    if (!gRegistry) {
        gRegistry = new AttributeRegistry;
        addSingleton(&gRegistry);
    }
    return *gRegistry;
}

AttributeHandler* AttributeRegistry::findHandler(const char* name) const
{
    if (!name)
        return nullptr;
    const ConstString wanted(name);
    for (int32_t i = 0; i < handlers_.count(); ++i) {
        auto* handler = static_cast<AttributeHandler*>(handlers_.at(i));
        if (handler->getName().compare(wanted) == 0)
            return handler;
    }
    return nullptr;
}

bool AttributeRegistry::addHandler(AttributeHandler* handler)
{
    if (!handler)
        return false;
    if (findHandler(handler->getName().text8()) || !handlers_.add(handler)) {
        handler->release();
        return false;
    }
    changed(kMsgChanged);
    return true;
}

} // namespace vorn::QvMedia
