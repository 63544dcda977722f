// UFullScreenWindow, a window that covers one whole monitor (video shown full screen).
#pragma once

#include "gui/app/uwindow.h"

#include <cstdint>

namespace vorn {

// Never moved back inside a monitor's visible area by the window placement. GUI thread only.
class UFullScreenWindow : public UWindow
{
public:
    VORN_DECLARE_TYPE(UFullScreenWindow, UWindow)

    // The window kind of full-screen windows.
    static constexpr int32_t kFullScreenKind = 4;

    // Titled "FullScreen", over the bounding box of all monitors until moved onto one.
    explicit UFullScreenWindow(uint32_t style = 0);

    int32_t getWindowKind() const override { return kFullScreenKind; }
    bool keepsInsideMonitor() const override { return false; }

    // Gives the window the whole rectangle of the monitor that holds the screen point; false
    // (the window left where it is) when no monitor holds it, else setFrame's answer.
    bool moveToScreenAt(const UPoint& screen);

    // With kCloseKeys a press of the secondary button closes the window later.
    void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers) override;
    // With kCloseKeys Escape closes the window later.
    bool keyDown(const UKeyCode& key) override;

protected:
    ~UFullScreenWindow() override = default;
};

} // namespace vorn
