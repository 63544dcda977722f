// UActiveWindowSaver: remembers the active window while a control's drag makes its own window
// the active one, and gives the activation back at its end.
#pragma once

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"

namespace vorn {

// GUI thread; lives for one drag. The remembered window is retained, so it may close meanwhile.
class UActiveWindowSaver
{
public:
    // Remembers the desktop's active window and activates the window (null: only remembers).
    explicit UActiveWindowSaver(UWindow* window)
    {
        UDesktop* desktop = UDesktop::peek();
        previous_ = desktop ? desktop->getActiveWindow() : nullptr;
        if (previous_)
            previous_->addRef();
        if (window && window != previous_)
            window->activate();
    }
    // Gives the activation back to the remembered window unless it has closed.
    ~UActiveWindowSaver()
    {
        if (!previous_)
            return;
        if (previous_->isOpen())
            previous_->activate();
        previous_->release();
    }
    UActiveWindowSaver(const UActiveWindowSaver&) = delete;
    UActiveWindowSaver& operator=(const UActiveWindowSaver&) = delete;

private:
    UWindow* previous_ = nullptr;
};

} // namespace vorn
