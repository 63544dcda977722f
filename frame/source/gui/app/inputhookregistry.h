// InputHookRegistry: the process-wide registry of input hooks that see keys, mouse presses,
// wheel turns and activation changes before anybody else does.
#pragma once

#include "gui/graphics/urect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UWindow;
struct UKeyCode;

// An object that watches the input of the whole program. Answering true consumes the event.
class IInputHook
{
public:
    virtual bool onKeyDown(const UKeyCode& key) { return false; }
    virtual bool onKeyUp(const UKeyCode& key) { return false; }
    // point in the window's client coordinates; buttons 1 primary, 2 middle, 4 secondary.
    virtual bool onMouseDown(UWindow* window, const UPoint& point, uint32_t buttons) { return false; }
    // The signed wheel steps of a turn at (x, y) in the window's client coordinates.
    virtual bool onWheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical)
    {
        return false;
    }
    virtual void onMouseExit(UWindow* window) {}
    virtual void onApplicationActivated(bool active) {}

protected:
    ~IInputHook() = default;
};

// Absent until the first hook is added; GUI thread only. Hooks are not owned: a hook removes
// itself before it goes. Every event goes to every hook, in the order they were added; the
// answer is true when any of them took it.
class InputHookRegistry
{
public:
    // The registry, null while none exists.
    static InputHookRegistry* get();
    // The registry, made on first use (freed at exit).
    static InputHookRegistry& instance();

    // A hook is listed once; null is ignored.
    void addHook(IInputHook* hook);
    void removeHook(IInputHook* hook);
    int32_t countHooks() const { return int32_t(hooks_.size()); }

    bool keyDown(const UKeyCode& key);
    bool keyUp(const UKeyCode& key);
    bool mouseDown(UWindow* window, const UPoint& point, uint32_t buttons);
    bool wheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical);
    void mouseExit(UWindow* window);
    void applicationActivated(bool active);

private:
    // The hooks as they are now: a hook may add or remove hooks while it is told.
    std::vector<IInputHook*> snapshot() const { return hooks_; }
    bool isHook(const IInputHook* hook) const;

    std::vector<IInputHook*> hooks_;
};

} // namespace vorn
