// InputHookRegistry: handing each event to every registered hook.
#include "gui/app/inputhookregistry.h"

#include "base/onetimeprocedure.h"
#include "base/telllisted.h"

#include <algorithm>
#include <memory>

namespace vorn {

namespace {

std::unique_ptr<InputHookRegistry> gRegistry;

bool releaseRegistry()
{
    InputHookRegistry::release();
    return true;
}

const OneTimeProcedure registryTerm(false, &releaseRegistry, "UEventHandlerRegistry", 50);

} // namespace

InputHookRegistry* InputHookRegistry::get()
{
    return gRegistry.get();
}

InputHookRegistry& InputHookRegistry::instance()
{
    if (!gRegistry)
        gRegistry = std::make_unique<InputHookRegistry>();
    return *gRegistry;
}

void InputHookRegistry::registerHook(IInputHook* hook)
{
    if (hook)
        instance().addHook(hook);
}

void InputHookRegistry::unregisterHook(IInputHook* hook)
{
    if (InputHookRegistry* registry = get())
        registry->removeHook(hook);
}

void InputHookRegistry::addHook(IInputHook* hook)
{
    if (hook)
        hooks_.push_back(hook);
}

void InputHookRegistry::removeHook(IInputHook* hook)
{
    const auto found = std::find(hooks_.begin(), hooks_.end(), hook);
    if (found != hooks_.end())
        hooks_.erase(found);
    // While an event is handed out the registry stays until that ends.
    if (hooks_.empty() && offering_ == 0 && gRegistry.get() == this)
        gRegistry.reset();
}

void InputHookRegistry::release()
{
    gRegistry.reset();
}

template <class Call>
bool InputHookRegistry::offer(Call call)
{
    ++offering_;
    bool taken = false;
    // Every hook is told, also after one took the event; a hook may add or remove hooks while it
    // is told.
    tellListed(hooks_, [&](IInputHook* hook) {
        if (call(hook))
            taken = true;
        return false;
    });
    if (--offering_ == 0 && hooks_.empty() && gRegistry.get() == this)
        gRegistry.reset();
    return taken;
}

bool InputHookRegistry::keyDown(const UKeyCode& key)
{
    return offer([&](IInputHook* hook) { return hook->onKeyDown(key); });
}

bool InputHookRegistry::keyUp(const UKeyCode& key)
{
    return offer([&](IInputHook* hook) { return hook->onKeyUp(key); });
}

bool InputHookRegistry::mouseDown(UWindow* window, const UPoint& point, uint32_t buttons)
{
    return offer([&](IInputHook* hook) { return hook->onMouseDown(window, point, buttons); });
}

bool InputHookRegistry::mouseUp(UWindow* window, const UPoint& point, uint32_t buttons)
{
    return offer([&](IInputHook* hook) { return hook->onMouseUp(window, point, buttons); });
}

bool InputHookRegistry::mouseTrack(UWindow* window)
{
    return offer([&](IInputHook* hook) { return hook->onMouseTrack(window); });
}

bool InputHookRegistry::wheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical)
{
    return offer([&](IInputHook* hook) { return hook->onWheel(window, x, y, horizontal, vertical); });
}

void InputHookRegistry::mouseExit(UWindow* window)
{
    offer([&](IInputHook* hook) {
        hook->onMouseExit(window);
        return false;
    });
}

void InputHookRegistry::windowMoved(UWindow* window, int32_t x, int32_t y)
{
    offer([&](IInputHook* hook) {
        hook->onWindowMoved(window, x, y);
        return false;
    });
}

void InputHookRegistry::windowResized(UWindow* window)
{
    offer([&](IInputHook* hook) {
        hook->onWindowResized(window);
        return false;
    });
}

void InputHookRegistry::windowShown(UWindow* window, bool shown)
{
    offer([&](IInputHook* hook) {
        hook->onWindowShown(window, shown);
        return false;
    });
}

void InputHookRegistry::applicationActivated(bool active)
{
    offer([&](IInputHook* hook) {
        hook->onApplicationActivated(active);
        return false;
    });
}

} // namespace vorn
