// The event filter by class name.
#include "audio/edit/meventfilter.h"

#include "engine/mevent.h"

namespace vorn {

bool MEventTypeFilter::accept(MEvent* event) const
{
    return className_ && event->isTypeOf(className_, true);
}

} // namespace vorn
