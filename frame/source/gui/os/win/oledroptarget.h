// OleDropTarget: the drop target of a native window, which feeds the drag events of the platform's
// drag loop into the framework's drag pack; its registration per native window; and the drop
// effects, key-state bits and result codes the drag loop and its targets share.
#pragma once

#include "base/fobject.h"
#include "gui/os/oswindow.h"

#include <cstdint>

namespace vorn {

class UWindow;

// Drop effects (DROPEFFECT_ values).
namespace DropEffect {
constexpr uint32_t kNone = 0;
constexpr uint32_t kCopy = 1;
constexpr uint32_t kMove = 2;
constexpr uint32_t kLink = 4;
} // namespace DropEffect

// The key and button state of a drag (the MK_ bits).
namespace DragKeyState {
constexpr uint32_t kLeftButton = 0x1;
constexpr uint32_t kRightButton = 0x2;
constexpr uint32_t kShift = 0x4;
constexpr uint32_t kControl = 0x8;
constexpr uint32_t kMiddleButton = 0x10;
constexpr uint32_t kAlt = 0x20;
} // namespace DragKeyState

// The result codes of a drag.
constexpr tresult kDragDropDrop = 0x40100;
constexpr tresult kDragDropCancel = 0x40101;
constexpr tresult kDragDropUseDefaultCursors = 0x40102;

// The key state for the display's buttons (OsButton bits) and modifiers (OsModifier bits).
uint32_t dragKeyStateOf(uint32_t buttons, uint32_t modifiers);
// The framework's modifier bits (1 Shift, 2 Alt, 4 Ctrl) and button bits (1 left, 2 middle,
// 4 right) of a key state.
uint32_t dragModifiersOf(uint32_t keyState);
uint32_t dragButtonsOf(uint32_t keyState);

// Every call comes from the drag loop on the window's GUI thread. The window is not retained: the
// window's native side revokes the target before the window goes.
class OleDropTarget : public CmObject
{
public:
    VORN_DECLARE_TYPE(OleDropTarget, CmObject)

    explicit OleDropTarget(UWindow* window) : window_(window) {}

    UWindow* getWindow() const { return window_; }

    // The data is the drag's own data source when the data object answers it (a drag from this
    // process), else the other program's data object read through a converter. Starts the drag
    // pack or points the running one at the data and this window; the effect as dragOver gives
    // it; kResultFalse when no drag pack exists afterwards.
    tresult dragEnter(FUnknown* dataObject, uint32_t keyState, Point screen, uint32_t& effect);
    // effect: copy when the drag pack accepts with its copy flag, move when it accepts without,
    // none otherwise. kExchangeUnexpected without a drag pack.
    tresult dragOver(uint32_t keyState, Point screen, uint32_t& effect);
    // kExchangeUnexpected without a drag pack.
    tresult dragLeave();
    // effect: move for the drag pack's answer 1, copy for 2, none otherwise.
    tresult drop(FUnknown* dataObject, uint32_t keyState, Point screen, uint32_t& effect);

    // Registers the target (retained) for the native window; false when the window has one. The
    // display's drags of other programs (OsDisplay::setDropReceiver) reach the registered targets
    // from then on, as the drags of this program do.
    static bool registerDragDrop(OsWindow* window, OleDropTarget* target);
    // Drops the window's target; nothing when it has none. A drag of another program over the
    // window leaves it, and the target no longer reaches the window.
    static void revokeDragDrop(OsWindow* window);
    // Whether the very window has a target; the window is not looked at (it may be gone).
    static bool isRegistered(const OsWindow* window);
    // The target registered for the window or its nearest ancestor, or null (not referenced).
    static OleDropTarget* findFor(OsWindow* window);

protected:
    ~OleDropTarget() override = default;

private:
    UWindow* window_;
};

} // namespace vorn
