// The frame window helpers, and the system modal bracket over the desktop's modal depth and the
// display's top-level windows.
#include "gui/os/win/winglobal.h"

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/oswindow.h"
#include "gui/os/win/mswindow.h"

#include <vector>

namespace vorn {

namespace {

// The tool windows the outermost bracket disabled; emptied only by the next outermost begin.
std::vector<NativeHandle>& disabledToolWindows()
{
    // Built on the first call and shared by beginSystemModal and endSystemModal. It holds handles,
    // not pointers, so a window destroyed while listed leaves nothing dangling.
    static std::vector<NativeHandle> windows;
    return windows;
}

NativeHandle handleOf(UWindow* window)
{
    // Zero stands for a null window, a closed one and one without a native window alike;
    // chooseDialogOwner takes it as the sign to fall back.
    OsWindow* native = window && window->isOpen() ? window->getNativeWindow() : nullptr;
    return native ? native->nativeHandle() : 0;
}

UWindow* openOfType(UDesktop* desktop, int32_t kind)
{
    UWindow* window = desktop->findWindowByType(kind);
    return window && window->isOpen() ? window : nullptr;
}

OsWindow* frameWindow()
{
    // The handle is resolved on every call, so callers must test for null: no frame may be set, or
    // the display may not find it.
    const NativeHandle frame = MsWindow::getFrameWindow();
    return frame ? OsDisplay::instance().findWindow(frame) : nullptr;
}

} // namespace

void WinGlobal::activateMainWindow()
{
    OsWindow* frame = frameWindow();
    if (frame && MsWindow::getWindowMode() == 0)
        frame->toFront();
}

void WinGlobal::enableMainWindow(bool enable)
{
    if (OsWindow* frame = frameWindow())
        frame->setEnabled(enable);
}

void WinGlobal::bringMainWindowToFront()
{
    OsWindow* frame = frameWindow();
    if (!frame || MsWindow::getWindowMode() != 0)
        return;
    if (frame->sizeState() == OsSizeState::minimized)
        frame->setSizeState(OsSizeState::restored);
    frame->toFront();
}

void WinGlobal::chooseDialogOwner(NativeHandle& holder)
{
    if (holder)
        return;
    UWindow* owner = nullptr;
    // Without a desktop the owner stays null and the frame window is used.
    if (UDesktop* desktop = UDesktop::peek()) {
        const int32_t mode = MsWindow::getWindowMode();
        owner = openOfType(desktop, 2);
        if (!owner && desktop->getActiveWindow() && desktop->getActiveWindow()->isOpen())
            owner = desktop->getActiveWindow();
        if (!owner)
            owner = openOfType(desktop, 0);
        // With only types 7 and 1 open, mode 3 yields type 7, mode 2 type 1, and mode 0 neither.
        if (!owner && mode == 3)
            owner = openOfType(desktop, 7);
        if (!owner && mode != 0)
            owner = openOfType(desktop, 1);
    }
    // Only the one chosen window is asked: if it is open but has no native window, the frame
    // window follows, not the next candidate.
    holder = handleOf(owner);
    if (!holder)
        holder = MsWindow::getFrameWindow();
}

void WinGlobal::beginSystemModal(UWindow*& saved, NativeHandle& holder)
{
    saved = MsWindow::getModalRootWindow();
    MsWindow::setModalRootWindow(nullptr);
    chooseDialogOwner(holder);
    UDesktop* desktop = UDesktop::instance();
    // Nested begins leave the list alone. For begin, begin, end, end the depth runs 0, 1, 2, 1, 0,
    // so only the first begin disables and only the last end enables.
    if (desktop->getNativeModalCount() == 0) {
        std::vector<NativeHandle>& disabled = disabledToolWindows();
        disabled.clear();
        if (holder) {
            const NativeHandle frame = MsWindow::getFrameWindow();
            // Windows already disabled are not listed, so the end does not enable them.
            for (OsWindow* w : OsDisplay::instance().topLevelWindows())
                if (w->isEnabled() && w->isVisible() && (w->style() & OsWindowStyle::kToolWindow) &&
                    w->nativeHandle() != frame)
                    disabled.push_back(w->nativeHandle());
            for (NativeHandle handle : disabled)
                if (OsWindow* w = OsDisplay::instance().findWindow(handle))
                    w->setEnabled(false);
        }
    }
    // Counted even when no owner was found, since the matching end counts down regardless.
    desktop->countNativeModal(true);
}

void WinGlobal::endSystemModal(UWindow* saved)
{
    UDesktop* desktop = UDesktop::instance();
    // An end without its begin leaves the depth where it is.
    if (desktop->getNativeModalCount() > 0)
        desktop->countNativeModal(false);
    if (desktop->getNativeModalCount() == 0) {
        // A window destroyed meanwhile is no longer found and is passed over.
        for (NativeHandle handle : disabledToolWindows())
            if (OsWindow* w = OsDisplay::instance().findWindow(handle))
                w->setEnabled(true);
    }
    // Nested ends restore too, so brackets must close in reverse order, each with its own saved
    // window.
    MsWindow::setModalRootWindow(saved);
}

} // namespace vorn
