// UFullScreenWindow: placed on the monitor under a point, closed by the secondary button or
// Escape when it has the close keys.
#include "gui/shell/ufullscreenwindow.h"

#include "gui/app/ukeycode.h"
#include "gui/os/osdisplay.h"

namespace vorn {

namespace {

constexpr uint32_t kSecondaryButton = 4;

} // namespace

UFullScreenWindow::UFullScreenWindow(uint32_t style)
    : UWindow(URect(OsDisplay::instance().virtualScreen()), style, ConstString("FullScreen"))
{
}

bool UFullScreenWindow::moveToScreenAt(const UPoint& screen)
{
    for (const OsMonitor& monitor : OsDisplay::instance().monitors())
        if (monitor.rect.pointInside(Point(screen.x, screen.y)))
            return setFrame(URect(monitor.rect), true);
    return false;
}

void UFullScreenWindow::onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers)
{
    if (kind == kMouseDown && (getStyleFlags() & kCloseKeys) && (buttons & kSecondaryButton)) {
        postClose();
        return;
    }
    UWindow::onMouseEvent(kind, point, buttons, modifiers);
}

bool UFullScreenWindow::keyDown(const UKeyCode& key)
{
    if ((getStyleFlags() & kCloseKeys) && key.type == UKeyType::kEscape) {
        postClose();
        return true;
    }
    return UWindow::keyDown(key);
}

} // namespace vorn
