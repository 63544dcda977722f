// forEachContentEvent, the walk over the events of a container event's content node.
#pragma once

#include "engine/maccessor.h"
#include "engine/mdatanode.h"
#include "engine/mevent.h"

#include <cstdint>
#include <type_traits>

namespace vorn {

// Calls fn with each event of the event's content node, in order, through an accessor of the
// kind; a function answering bool stops the walk with false. Nothing without content node. The
// walk steps from event to event: asking a list's accessor for each index would walk the list
// from its head every time.
template <typename Fn>
void forEachContentEvent(const MEvent* event, int32_t kind, Fn fn)
{
    MListNode* content = event ? event->getListNode() : nullptr;
    if (!content)
        return;
    IPtr<MAccessor> events = IPtr<MAccessor>::adopt(content->newAccessor(kind));
    while (MEvent* e = events->next()) {
        if constexpr (std::is_same_v<std::invoke_result_t<Fn, MEvent*>, bool>) {
            if (!fn(e))
                return;
        } else {
            fn(e);
        }
    }
}

} // namespace vorn
