// InputHookRegistry: handing each event to every registered hook.
#include "gui/app/inputhookregistry.h"

#include <algorithm>
#include <memory>

namespace vorn {

namespace {

std::unique_ptr<InputHookRegistry> gRegistry;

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

void InputHookRegistry::addHook(IInputHook* hook)
{
    if (hook && !isHook(hook))
        hooks_.push_back(hook);
}

void InputHookRegistry::removeHook(IInputHook* hook)
{
    hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
}

bool InputHookRegistry::isHook(const IInputHook* hook) const
{
    return std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end();
}

bool InputHookRegistry::keyDown(const UKeyCode& key)
{
    bool taken = false;
    for (IInputHook* hook : snapshot())
        if (isHook(hook) && hook->onKeyDown(key))
            taken = true;
    return taken;
}

bool InputHookRegistry::keyUp(const UKeyCode& key)
{
    bool taken = false;
    for (IInputHook* hook : snapshot())
        if (isHook(hook) && hook->onKeyUp(key))
            taken = true;
    return taken;
}

bool InputHookRegistry::mouseDown(UWindow* window, const UPoint& point, uint32_t buttons)
{
    bool taken = false;
    for (IInputHook* hook : snapshot())
        if (isHook(hook) && hook->onMouseDown(window, point, buttons))
            taken = true;
    return taken;
}

bool InputHookRegistry::wheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical)
{
    bool taken = false;
    for (IInputHook* hook : snapshot())
        if (isHook(hook) && hook->onWheel(window, x, y, horizontal, vertical))
            taken = true;
    return taken;
}

void InputHookRegistry::mouseExit(UWindow* window)
{
    for (IInputHook* hook : snapshot())
        if (isHook(hook))
            hook->onMouseExit(window);
}

void InputHookRegistry::applicationActivated(bool active)
{
    for (IInputHook* hook : snapshot())
        if (isHook(hook))
            hook->onApplicationActivated(active);
}

} // namespace vorn
