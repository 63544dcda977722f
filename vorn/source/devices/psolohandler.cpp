// Solo handlers' mutual links, and the solo manager: the solo state of one handler and the solo
// mutes of the others.
#include "devices/psolohandler.h"

#include <algorithm>

namespace vorn {

PSoloHandler::~PSoloHandler()
{
    while (!links_.empty())
        removeSoloLink(links_.back());
}

void PSoloHandler::addSoloLink(PSoloHandler* other)
{
    if (!other || other == this || isSoloLinked(other))
        return;
    links_.push_back(other);
    other->links_.push_back(this);
}

void PSoloHandler::removeSoloLink(PSoloHandler* other)
{
    if (!isSoloLinked(other))
        return;
    links_.erase(std::find(links_.begin(), links_.end(), other));
    auto back = std::find(other->links_.begin(), other->links_.end(), this);
    if (back != other->links_.end())
        other->links_.erase(back);
}

bool PSoloHandler::isSoloLinked(const PSoloHandler* other) const
{
    return std::find(links_.begin(), links_.end(), other) != links_.end();
}

PSoloManager& PSoloManager::instance()
{
    static PSoloManager manager;
    return manager;
}

void PSoloManager::addHandler(PSoloHandler* handler)
{
    if (handler && !hasHandler(handler))
        handlers_.push_back(handler);
}

void PSoloManager::removeHandler(PSoloHandler* handler)
{
    auto it = std::find(handlers_.begin(), handlers_.end(), handler);
    if (it == handlers_.end())
        return;
    handlers_.erase(it);
    updateSoloMutes();
}

bool PSoloManager::hasHandler(const PSoloHandler* handler) const
{
    return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

bool PSoloManager::setSolo(PSoloHandler* handler, bool on)
{
    if (!handler)
        return false;
    if (handler->isSoloed() == on)
        return true;
    if (!handler->applySolo(on))
        return false;
    updateSoloMutes();
    return true;
}

bool PSoloManager::isAnySoloed() const
{
    return std::any_of(handlers_.begin(), handlers_.end(), [](const PSoloHandler* h) { return h->isSoloed(); });
}

void PSoloManager::updateSoloMutes()
{
    const bool anySoloed = isAnySoloed();
    for (PSoloHandler* handler : handlers_) {
        const bool muted = anySoloed && !handler->isSoloed();
        if (handler->isMutedBySolo() != muted)
            handler->applySoloMute(muted);
    }
}

} // namespace vorn
