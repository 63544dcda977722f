// UScreen: obtaining and giving back the window context and the registration with the target.
#include "gui/os/win/uscreen.h"

#include "base/classfactory.h"
#include "gui/app/uwindow.h"
#include "gui/os/oswindow.h"
#include "gui/view/uview.h"

namespace vorn {

// Gives a draw device its graphics context, the caller's or one of its own on the target window's
// native surface, and makes the device known to the target view. The destructor undoes just what
// this object did.
MetaClass UScreen::metaClass("UScreen", nullptr, nullptr, &UPhysicalDrawDevice::metaClass);

UScreen::UScreen(UView* target, OsGraphics* context) : target_(target)
{
    owner_ = target;
    if (context) {
        context_ = context;
    } else if (UWindow* window = target ? target->getWindow() : nullptr) {
        if (OsWindow* native = window->getNativeWindow()) {
            ownContext_ = std::make_unique<OsGraphics>(native->surface());
            context_ = ownContext_.get();
            ownsContext_ = true;
        }
    }
    if (target_) {
        target_->setDrawDevice(this, true);
        registered_ = true;
    }
}

// registered_ stays false here, so destroying a copy leaves the target's draw device alone.
UScreen::UScreen(const UScreen& other) : UPhysicalDrawDevice(other), target_(other.target_)
{
}

UScreen::~UScreen()
{
    releaseObjects();
    context_ = nullptr;
    // Freed after context_ is cleared, since context_ may point at it.
    ownContext_.reset();
    ownsContext_ = false;
    if (registered_ && target_)
        target_->setDrawDevice(this, false);
}

} // namespace vorn
