// UActiveWindowSaver: remembers the active window while a control's drag makes its own window
// the active one, and gives the activation back at its end.
#pragma once

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"

namespace vorn {

// GUI thread; lives for one drag. Made through UDesktop::activateControlWindow; a window given
// in place of a control is itself the one made active. The remembered window is retained, so one
// closed meanwhile is refused by the desktop instead of being touched after it went.
class UActiveWindowSaver
{
public:
    // Remembers the desktop's active window and makes the control's window the active one;
    // nothing, then and at the end, for a control without a window or without a desktop.
    explicit UActiveWindowSaver(UView* control)
    {
        desktop_ = control && control->getWindow() ? UDesktop::peek() : nullptr;
        if (desktop_)
            desktop_->activateControlWindow(previous_, control);
    }
    // Makes the remembered window the active one again; when none was active before, the
    // control's window loses the activation.
    ~UActiveWindowSaver()
    {
        if (desktop_)
            desktop_->setActiveWindow(previous_.get());
    }
    UActiveWindowSaver(const UActiveWindowSaver&) = delete;
    UActiveWindowSaver& operator=(const UActiveWindowSaver&) = delete;

private:
    UDesktop* desktop_ = nullptr;
    IPtr<UWindow> previous_;
};

} // namespace vorn
