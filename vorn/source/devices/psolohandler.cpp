// PSoloHandler: mutual solo links.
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

} // namespace vorn
