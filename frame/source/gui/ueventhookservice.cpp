// The event hook service: its class record, registration, broadcasting and the translation of
// window events for the input handlers.
#include "gui/ueventhookservice.h"

#include "base/classfactory.h"
#include "base/telllisted.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorn {

namespace {

// Passes window input and user activity to registered listeners through a single service object
// made on demand. Input comes in through the window layer's hook calls, is converted to the
// handlers' argument types and is offered until a handler consumes it, while window notifications
// go to the whole list. Activity comes in through the static broadcaster pointer and goes to the
// observers, whose answers are dropped. The add and remove methods tie both entrances to the
// lists: the first entry opens one and the last removal closes it.
UEventHookService* gService = nullptr;

FUnknown* createService()
{
    // instance adds no reference, so the one added below is the caller's own. Null comes back when
    // no service exists and shutdown has begun.
    UEventHookService* service = UEventHookService::instance(true);
    if (!service)
        return nullptr;
    service->addRef();
    // The service reaches FUnknown through several bases, so the cast has to name the one to go
    // through.
    return static_cast<IEventHookRegistry*>(service);
}

// Found by its identifier only.
const MetaClass serviceClass(nullptr, &createService, IEventHookRegistry::iid().data(), nullptr);

// The window layer's wheel steps as whole numbers, truncated toward zero (and held in range).
int32_t wholeSteps(double distance)
{
    // NaN and the infinities count as no turn.
    if (!std::isfinite(distance))
        return 0;
    // 2.9 gives 2, -2.9 gives -2 and 0.6 gives 0. The range tests below are needed because
    // converting an out-of-range double to an integer is undefined; 3e9 ends as 2147483647.
    const double truncated = std::trunc(distance);
    if (truncated >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (truncated <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(truncated);
}

IWindow* windowOf(UWindow* window)
{
    return window ? window->asWindowInterface() : nullptr;
}

// The mouse position the window last saw, (0, 0) when it cannot tell.
UPoint mouseIn(UWindow* window)
{
    UPoint point(0, 0);
    if (!window || !window->getMouseLocation(point))
        return UPoint(0, 0);
    return point;
}

} // namespace

IActivityBroadcaster* UEventHookService::broadcaster = nullptr;

const FUID& IActivityBroadcaster::iid()
{
    static const FUID id = FUID::fromInts(0x68F665EE, 0xF5F74CBA, 0xB9B48E22, 0x0FDB5B1C);
    return id;
}

const FUID& IEventHookRegistry::iid()
{
    static const FUID id = FUID::fromInts(0x69367430, 0x9297465D, 0xA953F7CA, 0x4DC8BAD1);
    return id;
}

UEventHookService* UEventHookService::instance(bool create)
{
    // During shutdown an existing service is still returned, but no new one is made, so even a
    // caller that passes true must expect null.
    if (!gService && create && !isShuttingDown()) {
        gService = new UEventHookService();
        addSingleton(&gService);
    }
    return gService;
}

UEventHookService::~UEventHookService()
{
    // With an empty list the hook is already gone, because removeInputHandler takes it out with
    // the last handler.
    if (inputHandlers_.total() > 0)
        InputHookRegistry::unregisterHook(this);
    // The pointer is public and may name another broadcaster, which is left in place.
    if (broadcaster == static_cast<IActivityBroadcaster*>(this))
        broadcaster = nullptr;
    inputHandlers_.removeAll();
    observers_.removeAll();
    if (gService == this)
        gService = nullptr;
}

tresult UEventHookService::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IEventHookRegistry>(this, iid, obj) || answerInterface<IActivityBroadcaster>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult UEventHookService::addInputHandler(IInputHandler* handler)
{
    // The null test comes first, so a null handler never reaches the list.
    if (!handler || !inputHandlers_.add(IPtr<IInputHandler>(handler)))
        return kInvalidArgument;
    // Only the step from none to one registers the hook; further handlers share that registration.
    if (inputHandlers_.total() == 1)
        InputHookRegistry::registerHook(this);
    return kResultOk;
}

tresult UEventHookService::removeInputHandler(IInputHandler* handler)
{
    const int32_t index = inputHandlers_.indexOf(IPtr<IInputHandler>(handler));
    // The lookup above also runs for null, but this test rejects null whatever index it gave.
    if (!handler || index < 0)
        return kInvalidArgument;
    inputHandlers_.removeAt(index);
    // The counterpart of the registration in addInputHandler, made only when the last handler has
    // gone.
    if (inputHandlers_.total() == 0)
        InputHookRegistry::unregisterHook(this);
    return kResultOk;
}

tresult UEventHookService::addActivityObserver(IActivityObserver* observer)
{
    if (!observer || !observers_.add(IPtr<IActivityObserver>(observer)))
        return kInvalidArgument;
    // A broadcaster already in place is kept, whether it is this service or another.
    if (!broadcaster)
        broadcaster = this;
    return kResultOk;
}

tresult UEventHookService::removeActivityObserver(IActivityObserver* observer)
{
    const int32_t index = observers_.indexOf(IPtr<IActivityObserver>(observer));
    if (!observer || index < 0)
        return kInvalidArgument;
    observers_.removeAt(index);
    // Senders test this pointer before reporting, so clearing it with the last observer stops
    // their calls.
    if (observers_.total() == 0 && broadcaster == static_cast<IActivityBroadcaster*>(this))
        broadcaster = nullptr;
    return kResultOk;
}

// The inner function answers false to keep tellListed going; offerUntilConsumed below uses a true
// answer to stop it.
template <class Call>
void UEventHookService::tellObservers(Call call)
{
    // The service stays alive through a call that releases it.
    IPtr<FObject> self(this);
    tellListed(observers_, [&](IActivityObserver* observer) {
        call(observer);
        return false;
    });
}

// The arguments are handed on as they came, without a copy here. The result is kResultOk even when
// no observer is listed, and the three reports below work the same way.
tresult UEventHookService::commandExecuted(const char* category, const char* name, const char16_t* title)
{
    tellObservers([&](IActivityObserver* observer) { observer->commandExecuted(category, name, title); });
    return kResultOk;
}

tresult UEventHookService::actionRecorded(const char* category, const char* name, const char16_t* title,
                                          const char16_t* description)
{
    tellObservers([&](IActivityObserver* observer) { observer->actionRecorded(category, name, title, description); });
    return kResultOk;
}

tresult UEventHookService::parameterEdited(IValue* value)
{
    tellObservers([&](IActivityObserver* observer) { observer->parameterEdited(value); });
    return kResultOk;
}

tresult UEventHookService::triggerEvent(const char* name, intptr_t argument)
{
    tellObservers([&](IActivityObserver* observer) { observer->triggerEvent(name, argument); });
    return kResultOk;
}

// Only kResultOk consumes the event. Another answer, an error code included, lets the next handler
// have it.
template <class Call>
bool UEventHookService::offerUntilConsumed(Call call)
{
    // Holds the service for the whole round, since a handler may release it from inside its call.
    IPtr<FObject> self(this);
    return tellListed(inputHandlers_, [&](IInputHandler* handler) { return call(handler) == kResultOk; });
}

template <class Call>
void UEventHookService::tellAll(Call call)
{
    IPtr<FObject> self(this);
    tellListed(inputHandlers_, [&](IInputHandler* handler) {
        call(handler);
        return false;
    });
}

bool UEventHookService::onKeyDown(const UKeyCode& key)
{
    return offerUntilConsumed(
        [&](IInputHandler* handler) { return handler->onKeyDown(key.character, key.type, key.modifiers); });
}

bool UEventHookService::onKeyUp(const UKeyCode& key)
{
    return offerUntilConsumed(
        [&](IInputHandler* handler) { return handler->onKeyUp(key.character, key.type, key.modifiers); });
}

bool UEventHookService::onMouseDown(UWindow* window, const UPoint& point, uint32_t buttons)
{
    return offerUntilConsumed([&](IInputHandler* handler) {
        // Only the low 16 bits of the buttons reach the handler: 0x10001 arrives as 1.
        return handler->onMouseDown(windowOf(window), point.x, point.y, uint16_t(buttons));
    });
}

bool UEventHookService::onMouseUp(UWindow* window, const UPoint& point, uint32_t buttons)
{
    return offerUntilConsumed([&](IInputHandler* handler) {
        return handler->onMouseUp(windowOf(window), point.x, point.y, uint16_t(buttons));
    });
}

bool UEventHookService::onMouseTrack(UWindow* window)
{
    // Without a window there is no position to report, so the move is left unconsumed and no
    // handler is asked.
    if (!window)
        return false;
    // Read once before the round, so that the handlers all get the same point even if one of them
    // takes long.
    const UPoint point = mouseIn(window);
    return offerUntilConsumed(
        [&](IInputHandler* handler) { return handler->onMouseMove(windowOf(window), point.x, point.y); });
}

bool UEventHookService::onWheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical)
{
    // The first distance is the horizontal turn's (axis 2), the second the vertical one's.
    const int32_t distance1 = wholeSteps(horizontal);
    // Each axis is cut to whole steps separately: 0.0 and -1.5 arrive as 0 and -1. A turn of less
    // than one step is still offered, with distance 0.
    const int32_t distance2 = wholeSteps(vertical);
    return offerUntilConsumed(
        [&](IInputHandler* handler) { return handler->onMouseWheel(windowOf(window), x, y, distance1, distance2); });
}

void UEventHookService::onWindowMoved(UWindow* window, int32_t x, int32_t y)
{
    tellAll([&](IInputHandler* handler) { handler->onWindowMoved(windowOf(window), x, y); });
}

void UEventHookService::onWindowResized(UWindow* window)
{
    // The size is that of the frame rectangle, taken once before the round; without a window it is
    // 0 by 0.
    const int32_t width = window ? window->getFrameRect().getWidth() : 0;
    const int32_t height = window ? window->getFrameRect().getHeight() : 0;
    tellAll([&](IInputHandler* handler) { handler->onWindowSized(windowOf(window), width, height); });
}

void UEventHookService::onWindowShown(UWindow* window, bool shown)
{
    tellAll([&](IInputHandler* handler) { handler->onWindowShown(windowOf(window), shown); });
}

} // namespace vorn
