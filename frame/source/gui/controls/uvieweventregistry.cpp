// UViewEventRegistry: the handler table per view and the start and stop of handlers.
#include "gui/controls/uvieweventregistry.h"

namespace vorn {

namespace {

// Set once the registry has gone at exit: views destroyed later have nothing to forget.
bool registryGone = false;

} // namespace

// The registry is a function-local static, so it is made on first use and destroyed at exit. Views
// can outlive it, which is why forgetView tests registryGone before it calls this.
UViewEventRegistry& UViewEventRegistry::instance()
{
    static UViewEventRegistry registry;
    return registry;
}

// The flag is set first, so a view destroyed while or after the handlers go no longer reaches the
// table. Each slot holds its own reference and gives it back here; last holds none and is not
// released.
UViewEventRegistry::~UViewEventRegistry()
{
    registryGone = true;
    for (auto& [view, handlers] : views_)
        for (UViewEventHandler* handler : handlers.byEvent)
            if (handler)
                handler->release();
}

void UViewEventRegistry::setHandler(UView* view, int32_t event, UViewEventHandler* handler)
{
    if (!view || event < 0 || event >= kEventCount)
        return;
    // This creates the entry even when handler is null; the check at the end erases it again if
    // all slots are empty, so hasHandlers means at least one handler.
    Handlers& handlers = views_[view];
    UViewEventHandler*& slot = handlers.byEvent[size_t(event)];
    // The new reference is taken before the old one is dropped, so setting the same handler again
    // cannot destroy it.
    if (handler)
        handler->addRef();
    if (slot) {
        if (handlers.last == slot && slot != handler) {
            slot->stop(view);
            // last is a bare pointer and would dangle once the slot lets its handler go.
            handlers.last = nullptr;
        }
        slot->release();
    }
    slot = handler;
    bool any = false;
    for (UViewEventHandler* h : handlers.byEvent)
        any = any || h != nullptr;
    if (!any)
        views_.erase(view);
}

void UViewEventRegistry::removeView(UView* view)
{
    auto it = views_.find(view);
    if (it == views_.end())
        return;
    // The copy takes over the references and the entry goes first, so a handler that calls back
    // into the registry from stop finds the view already without handlers.
    Handlers handlers = it->second;
    views_.erase(it);
    if (handlers.last)
        handlers.last->stop(view);
    for (UViewEventHandler* handler : handlers.byEvent)
        if (handler)
            handler->release();
}

void UViewEventRegistry::forgetView(const UView* view)
{
    if (registryGone)
        return;
    UViewEventRegistry& registry = instance();
    auto it = registry.views_.find(view);
    if (it == registry.views_.end())
        return;
    Handlers handlers = it->second;
    registry.views_.erase(it);
    for (UViewEventHandler* handler : handlers.byEvent)
        if (handler)
            handler->release();
}

bool UViewEventRegistry::hasHandlers(const UView* view) const { return views_.count(view) != 0; }

bool UViewEventRegistry::triggerEvent(UView* view, int32_t event) { return instance().trigger(view, event); }

bool UViewEventRegistry::trigger(UView* view, int32_t event)
{
    auto it = views_.find(view);
    if (it == views_.end())
        return false;
    Handlers& handlers = it->second;
    UViewEventHandler* next = event >= 0 && event < kEventCount ? handlers.byEvent[size_t(event)] : nullptr;
    // With handlers for events 0 and 2, event 0 starts the first, event 2 stops it and starts the
    // second, and event 3 only stops the second. Repeating an event starts its handler again
    // without a stop between.
    if (handlers.last && handlers.last != next) {
        UViewEventHandler* previous = handlers.last;
        handlers.last = nullptr;
        previous->stop(view);
    }
    if (next) {
        // The handler is held while it runs: starting it may change the table.
        IPtr<UViewEventHandler> hold(next);
        // The entry is looked up again because stop may have removed it. last is recorded before
        // start, so an event triggered from within start knows which handler to stop.
        auto again = views_.find(view);
        if (again != views_.end())
            again->second.last = next;
        next->start(view);
    }
    return true;
}

} // namespace vorn
