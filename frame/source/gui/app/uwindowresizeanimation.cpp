// UWindowResizeAnimation: the frame steps of a window gliding to a new rectangle.
#include "gui/app/uwindowresizeanimation.h"

#include "collect/fattributevalue.h"

namespace vorn {

namespace {

const ConstString kAttribute("ResizeAnimation");

// One edge at the share value, truncated towards zero.
int32_t edgeAt(int32_t from, int32_t to, double value)
{
    return static_cast<int32_t>(double(from) + (double(to) - double(from)) * value);
}

} // namespace

UWindowResizeAnimation::UWindowResizeAnimation(UWindow* window, const URect& start, const URect& end)
    : window_(window), start_(start), end_(end)
{
    if (window_) {
        window_->addRef();
        window_->addCloseListener(this);
    }
}

UWindowResizeAnimation::~UWindowResizeAnimation()
{
    // Dropped by the service without having stopped: the window must not keep a dead listener.
    if (window_) {
        window_->removeCloseListener(this);
        window_->release();
    }
}

bool UWindowResizeAnimation::setAnimatedValue(int32_t, double value)
{
    if (!window_)
        return false;
    IPtr<UWindowResizeAnimation> self(this);
    if (!window_->isOpen()) {
        stop();
        return false;
    }
    // The window's own frame, past an override that redirects frame requests (a popup that
    // posts them to its controller would otherwise see each step come back later).
    window_->UWindow::setFrame(URect(edgeAt(start_.left, end_.left, value), edgeAt(start_.top, end_.top, value),
                                     edgeAt(start_.right, end_.right, value), edgeAt(start_.bottom, end_.bottom, value)),
                               true);
    // The window and its attribute hold each other: the last step breaks the link.
    if (value >= 1.0)
        stop();
    return true;
}

void UWindowResizeAnimation::windowClosing(IWindow* window)
{
    IPtr<UWindowResizeAnimation> self(this);
    if (UWindow* closing = UWindow::fromInterface(window))
        UAnimationService::stop(closing);
    stop();
}

void UWindowResizeAnimation::stop()
{
    if (!window_)
        return;
    IPtr<UWindowResizeAnimation> self(this);
    UWindow* window = window_;
    window_ = nullptr;
    window->removeCloseListener(this);
    FStringIDAttribute* held = window->find(kAttribute);
    if (held && held->getObject() == this)
        window->FAttributeList::remove(kAttribute);
    window->release();
}

bool UWindow::animateToRect(const URect& target, int32_t duration)
{
    const URect start(getFrameRect());
    if (FStringIDAttribute* held = find(kAttribute)) {
        CmObject* running = held->getObject();
        if (running && running->isTypeOf("UWindowResizeAnimation", false))
            static_cast<UWindowResizeAnimation*>(running)->stop();
    }
    UAnimationService::stop(this);
    // Nothing glides on a window that is not on the screen, nor in no time: it takes the target
    // at once.
    if (!isOpen() || duration <= 0) {
        UWindow::setFrame(target, false);
        return true;
    }
    auto* animation = new UWindowResizeAnimation(this, start, target);
    UAnimationService::start(animation, -1, 0.0, 1.0, duration, this);
    if (!setObject(kAttribute, animation, kTakeOver))
        animation->release();
    return true;
}

} // namespace vorn
