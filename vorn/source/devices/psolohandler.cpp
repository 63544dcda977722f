// Solo handlers' mutual links, and the solo manager: the solo state of one handler and the solo
// mutes of the others.
#include "devices/psolohandler.h"

#include <algorithm>

namespace vorn {

namespace {

// Takes the handler out of the list; false when it was not in it.
bool eraseFrom(std::vector<PSoloHandler*>& list, const PSoloHandler* handler)
{
    auto it = std::find(list.begin(), list.end(), handler);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

PSoloHandler::~PSoloHandler()
{
    while (!links_.empty())
        removeSoloLink(links_.back());
    while (!muteSources_.empty())
        removeMuteSource(muteSources_.back());
    while (!muteFollowed_.empty())
        muteFollowed_.back()->removeMuteSource(this);
}

void PSoloHandler::addMuteSource(PSoloHandler* source)
{
    if (!source || source == this || hasMuteSource(source))
        return;
    muteSources_.push_back(source);
    source->muteFollowed_.push_back(this);
}

void PSoloHandler::removeMuteSource(PSoloHandler* source)
{
    if (eraseFrom(muteSources_, source))
        eraseFrom(source->muteFollowed_, this);
}

bool PSoloHandler::hasMuteSource(const PSoloHandler* source) const
{
    return std::find(muteSources_.begin(), muteSources_.end(), source) != muteSources_.end();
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
    if (eraseFrom(links_, other))
        eraseFrom(other->links_, this);
}

bool PSoloHandler::isSoloLinked(const PSoloHandler* other) const
{
    return std::find(links_.begin(), links_.end(), other) != links_.end();
}

void PSoloManager::setMute(PSoloHandler* handler, bool on)
{
    // Breadth first over the mute sources; the list also keeps a cycle from running forever.
    std::vector<PSoloHandler*> reached;
    if (handler)
        reached.push_back(handler);
    for (size_t i = 0; i < reached.size(); ++i) {
        PSoloHandler* next = reached[i];
        if (next->isMuted() == on)
            continue;
        next->setBit(PSoloHandler::kMuted, next->applyMute(on));
        if (!muteGroupSources_)
            continue;
        for (PSoloHandler* source : next->muteSources_)
            if (std::find(reached.begin(), reached.end(), source) == reached.end())
                reached.push_back(source);
    }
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
