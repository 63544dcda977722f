// The solo manager: the solo state of one handler and the solo mutes of the others.
#include "devices/psolohandler.h"

#include <algorithm>

namespace vorn {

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
