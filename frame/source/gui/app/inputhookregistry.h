// InputHookRegistry: the process-wide registry of input hooks that see keys, mouse presses and
// releases, mouse tracking, wheel turns, window moves, sizes and showing, and activation changes
// before anybody else does.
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
    // point in the window's client coordinates; buttons 1 primary, 2 middle, 4 secondary. A taken
    // press or release is not routed to the window's views.
    virtual bool onMouseDown(UWindow* window, const UPoint& point, uint32_t buttons) { return false; }
    virtual bool onMouseUp(UWindow* window, const UPoint& point, uint32_t buttons) { return false; }
    // The mouse moved over the window with no button held; taken, the window tracks no view.
    virtual bool onMouseTrack(UWindow* window) { return false; }
    // The signed wheel steps of a turn at (x, y) in the window's client coordinates.
    virtual bool onWheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical)
    {
        return false;
    }
    virtual void onMouseExit(UWindow* window) {}
    // The window's new top-left corner in its parent's (or the screen's) coordinates.
    virtual void onWindowMoved(UWindow* window, int32_t x, int32_t y) {}
    virtual void onWindowResized(UWindow* window) {}
    // Shown (true) and closed (false).
    virtual void onWindowShown(UWindow* window, bool shown) {}
    virtual void onApplicationActivated(bool active) {}

protected:
    ~IInputHook() = default;
};

// Absent until the first hook is added and again once the last one is removed (at the end of the
// event being handed out when that happens during one) or the program ends ("UEventHandlerRegistry",
// a shut-down procedure), so that events cost nothing while nobody listens. GUI thread only. Hooks
// are not owned: a hook removes itself before it goes. A hook added twice is listed twice and told
// twice, until it is removed as often. Every event goes to every hook, in the order they were
// added, also to those after a hook that removed itself; a hook no longer listed when its turn
// comes is not told. The answer is true when any took it.
class InputHookRegistry
{
public:
    // The registry, null while none exists.
    static InputHookRegistry* get();
    // The registry, made on first use (freed at exit, or when its last hook goes).
    static InputHookRegistry& instance();
    // instance().addHook; removes the hook from the registry when there is one.
    static void registerHook(IInputHook* hook);
    static void unregisterHook(IInputHook* hook);

    // Null is ignored; removing takes out the first entry of the hook.
    void addHook(IInputHook* hook);
    void removeHook(IInputHook* hook);
    // Frees the registry, whatever it still lists.
    static void release();
    int32_t countHooks() const { return int32_t(hooks_.size()); }

    bool keyDown(const UKeyCode& key);
    bool keyUp(const UKeyCode& key);
    bool mouseDown(UWindow* window, const UPoint& point, uint32_t buttons);
    bool mouseUp(UWindow* window, const UPoint& point, uint32_t buttons);
    bool mouseTrack(UWindow* window);
    bool wheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical);
    void mouseExit(UWindow* window);
    void windowMoved(UWindow* window, int32_t x, int32_t y);
    void windowResized(UWindow* window);
    void windowShown(UWindow* window, bool shown);
    void applicationActivated(bool active);

private:
    // Hands the event (a call on one hook answering whether it took it) to every hook listed now
    // that is still listed when its turn comes; the registry may go once the last handing ends.
    template <class Call>
    bool offer(Call call);

    std::vector<IInputHook*> hooks_;
    int32_t offering_ = 0;
};

} // namespace vorn
