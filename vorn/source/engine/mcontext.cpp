// MContext: local-to-absolute mapping of a container's events.
#include "engine/mcontext.h"

#include "engine/mevent.h"

#include <algorithm>

namespace vorn {

MContext::MContext(MEvent* container) : container_(container)
{
    origin_ = container ? container->getStart() - container->getOffset() : 0.0;
}

MContext::MContext(const MContext& parent, MEvent* container)
    : parent_(&parent), container_(container)
{
    origin_ = container ? parent.toAbsolute(container->getStart()) - container->getOffset() : parent.origin_;
}

double MContext::getAbsoluteStart(const MEvent* event) const
{
    return event ? toAbsolute(event->getStart()) : -1.0;
}

double MContext::getAbsoluteEnd(const MEvent* event) const
{
    return event ? toAbsolute(event->getStart() + event->getLength()) : -1.0;
}

double MContext::getAbsoluteLength(const MEvent* event) const
{
    return event ? event->getLength() : -1.0;
}

double MContext::getAbsoluteOffset(const MEvent* event) const
{
    return event ? event->getOffset() : -1.0;
}

void MContext::setAbsoluteStart(MEvent* event, double seconds) const
{
    if (event)
        event->setStart(toLocal(seconds));
}

void MContext::setAbsoluteLength(MEvent* event, double seconds) const
{
    if (event)
        event->setLength(std::max(0.0, seconds));
}

void MContext::setAbsoluteEnd(MEvent* event, double seconds) const
{
    if (event)
        setAbsoluteLength(event, seconds - getAbsoluteStart(event));
}

void MContext::trimStart(MEvent* event, double amount) const
{
    if (!event)
        return;
    event->setStart(event->getStart() + amount);
    event->setLength(std::max(0.0, event->getLength() - amount));
    event->setOffset(event->getOffset() + amount);
}

void MContext::trimEnd(MEvent* event, double amount) const
{
    if (event)
        event->setLength(std::max(0.0, event->getLength() - amount));
}

} // namespace vorn
