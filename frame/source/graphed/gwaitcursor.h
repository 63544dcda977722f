// GWaitCursor, the desktop's wait cursor held for the lifetime of a scope.
#pragma once

#include "gui/app/udesktop.h"

namespace vorn {

// Shows the wait cursor while it lives; a wait cursor that was on already is left as it was.
// GUI thread only.
class GWaitCursor
{
public:
    GWaitCursor() : desktop_(UDesktop::instance()), wasOn_(desktop_ && desktop_->isWaitCursor())
    {
        if (desktop_ && !wasOn_)
            desktop_->setWaitCursor(true);
    }
    ~GWaitCursor()
    {
        if (desktop_ && !wasOn_)
            desktop_->setWaitCursor(false);
    }
    GWaitCursor(const GWaitCursor&) = delete;
    GWaitCursor& operator=(const GWaitCursor&) = delete;

private:
    UDesktop* desktop_;
    bool wasOn_;
};

} // namespace vorn
