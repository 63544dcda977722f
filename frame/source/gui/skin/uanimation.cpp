// UAnimation: starting, stopping, stepping and the end message.
#include "gui/skin/uanimation.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/view/uview.h"

namespace vorn {

namespace {

// Runs the life cycle of one animation on the shared clock. A successful start schedules the
// object with itself as key, the clock then calls advance, and advance ends the animation once
// step answers false. The kStopped flag and the clock's task have to change together, which
// decides the order of steps in start and stop.
FUnknown* createAnimation()
{
    return static_cast<CmObject*>(new UAnimation());
}

} // namespace

MetaClass UAnimation::metaClass("UAnimation", &createAnimation, nullptr, &CmObject::metaClass);

UAnimation::UAnimation(CmObject* target, int32_t interval) : interval_(interval), target_(target)
{
}

// The clock has no task for the copy, so it must not look running, or start would refuse it. Flags
// 0x0013 are copied as 0x1013.
UAnimation::UAnimation(const UAnimation& other)
    : CmObject(other), IAnimationStep(), flags_(uint16_t(other.flags_ | kStopped)), interval_(other.interval_),
      target_(other.target_)
{
}

UAnimation::~UAnimation()
{
    flags_ = uint16_t(flags_ | kStopped);
    UAnimationClock::instance().unscheduleAll(this);
}

tresult UAnimation::queryInterface(const uint8_t* iid, void** obj)
{
    if (IAnimationStep::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IAnimationStep*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool UAnimation::draw(UDrawPort&, const URect&)
{
    return false;
}

bool UAnimation::start()
{
    if (isRunning() || !prepare())
        return false;
    // A failed schedule still leaves the task listed, so it is taken out again. The flag is
    // cleared only after success.
    if (!UAnimationClock::instance().schedule(this, this, interval_)) {
        UAnimationClock::instance().unscheduleAll(this);
        return false;
    }
    flags_ = uint16_t(flags_ & ~kStopped);
    return true;
}

void UAnimation::stop()
{
    // The flag is set first because leaving the clock may release the last reference and destroy
    // this object.
    flags_ = uint16_t(flags_ | kStopped);
    UAnimationClock::instance().unscheduleAll(this);
}

void UAnimation::invalidateTarget(bool now)
{
    if (!target_ || !target_->isTypeOf("UView"))
        return;
    auto* view = static_cast<UView*>(target_);
    URect all(0, 0, view->getWidth(), view->getHeight());
    if (now)
        view->updateRect(all);
    else
        view->invalidRect(all);
}

bool UAnimation::advance(int32_t)
{
    if (step())
        return true;
    // Marked stopped before the message goes out, so a receiver may call start again. That adds a
    // new task, and the false returned below drops only the old one.
    flags_ = uint16_t(flags_ | kStopped);
    if (target_) {
        FMessage message("AnimationDone");
        message.setObject("Animation", this, false);
        target_->notify(&message);
    }
    changed(kMsgChanged);
    return false;
}

} // namespace vorn
