// UViewEventRegistry and UViewEventHandler: the skin event handlers registered for views, started
// when the view reports one of its events (mouse over and out, mouse down and up, switch on and
// off).
#pragma once

#include "base/fobject.h"

#include <array>
#include <cstdint>
#include <map>

namespace vorn {

class UView;

// What a skin runs for one event of a view. The base does nothing. GUI thread only.
class UViewEventHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(UViewEventHandler, CmObject)

    virtual void start(UView* view) {}
    virtual void stop(UView* view) {}

protected:
    ~UViewEventHandler() override = default;
};

// Process-wide; GUI thread only. Views are keys only (never called through); a view forgets its
// handlers when it is destroyed.
class UViewEventRegistry
{
public:
    enum Event : int32_t
    {
        kNoEvent = -1,
        kMouseOver = 0,
        kMouseOut = 1,
        kMouseDown = 2,
        kMouseUp = 3,
        kSwitchOn = 4,
        kSwitchOff = 5,
        kEventCount = 6,
    };

    static UViewEventRegistry& instance();

    // The handler (retained; null removes it) of one event of the view; an event outside 0 to 5
    // is ignored.
    void setHandler(UView* view, int32_t event, UViewEventHandler* handler);
    // Drops every handler of the view, stopping the one it started last.
    void removeView(UView* view);
    bool hasHandlers(const UView* view) const;
    // Drops and releases the handlers of a view that is being destroyed, starting or stopping
    // none of them; nothing once the registry has gone at exit.
    static void forgetView(const UView* view);

    // Starts the view's handler of the event, stopping first the one it started last when that
    // is another one; an event without handler, or -1, only stops the last one. False (nothing
    // done) when no handler is registered for the view.
    static bool triggerEvent(UView* view, int32_t event);

private:
    struct Handlers
    {
        std::array<UViewEventHandler*, kEventCount> byEvent{};
        UViewEventHandler* last = nullptr;
    };

    UViewEventRegistry() = default;
    ~UViewEventRegistry();
    bool trigger(UView* view, int32_t event);

    std::map<const UView*, Handlers> views_;
};

} // namespace vorn
