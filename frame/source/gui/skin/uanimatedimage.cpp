// UAnimatedImage: starting and stopping the film-strip animation with the view and its run value.
#include "gui/skin/uanimatedimage.h"

#include "collect/fmessage.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ufilmstripanimation.h"
#include "gui/values/uvalue.h"

#include <new>

namespace vorn {

// Ties an image view to a film-strip animation it owns and a run value it retains. Attaching,
// showing and a non-zero run value lead to startAnimation, while hiding, removal and a zero value
// stop the animation. The animation points back at this view without referencing it, so the view
// has to stop it before going away. The run value reports changes only between attached and
// removed, with following_ recording whether the view is registered.
UAnimatedImage::UAnimatedImage(const URect& frame, UBitmap* bitmap, int32_t style, UValue* runValue,
                               int32_t animationMode)
    : UImage(frame, bitmap), style_(style)
{
    if (bitmap && bitmap->isTypeOf("UFilmStrip", true)) {
        animation_ = new (std::nothrow) UFilmStripAnimation(this, static_cast<UFilmStrip*>(bitmap));
        if (animation_)
            animation_->setRepeat(animationMode);
    }
    setRunValue(runValue);
}

// Only settings are carried over, so the copy begins stopped and is not yet a dependent of the run
// value, even when the original is running and attached.
UAnimatedImage::UAnimatedImage(const UAnimatedImage& other) : UImage(other), style_(other.style_)
{
    // An animation of its own over the same strip: a shared one would name the original as its
    // target and outlive it.
    if (other.animation_) {
        animation_ = new (std::nothrow) UFilmStripAnimation(this, other.animation_->getFilmStrip());
        if (animation_) {
            animation_->setRepeat(other.animation_->getRepeat());
            animation_->setMode(other.animation_->getMode());
        }
    }
    setRunValue(other.runValue_);
}

UAnimatedImage::~UAnimatedImage()
{
    // While running, the clock holds its own reference to the animation. Releasing without
    // stopping would leave it ticking with a target pointer to a destroyed view.
    if (animation_) {
        animation_->stop();
        animation_->release();
    }
    setRunValue(nullptr);
}

void UAnimatedImage::setRunValue(UValue* value)
{
    // Returning early keeps the existing registration and avoids releasing what may be the last
    // reference to the value about to be kept.
    if (value == runValue_)
        return;
    if (runValue_) {
        // The registration has to go before the release, which may destroy the value.
        if (following_)
            FObject::removeDependent(static_cast<IDependent*>(runValue_), this);
        following_ = false;
        runValue_->release();
    }
    runValue_ = value;
    if (runValue_)
        runValue_->addRef();
}

void UAnimatedImage::setAutoStart(bool on)
{
    // Changes bit 0 alone: 41 becomes 40 when off, and 40 becomes 41 when on. A running animation
    // is not touched; the bit is read at the next show or attach.
    style_ = on ? (style_ | 1) : (style_ & ~1);
}

void UAnimatedImage::startAnimation()
{
    if (animation_)
        animation_->start();
}

void UAnimatedImage::stopAnimation()
{
    invalidate();
    if (animation_)
        animation_->stop();
}

void UAnimatedImage::onChanged(CmObject* changedObject, int32_t)
{
    if (!runValue_ || changedObject != runValue_)
        return;
    if (runValue_->getInt() != 0)
        startAnimation();
    else
        stopAnimation();
}

int64_t UAnimatedImage::notify(FMessage* message)
{
    if (message && message->isId("AnimationDone")) {
        // The animation sends this message to its target, which is this view. It is answered 1
        // even when there is nobody to pass it to.
        if (CmObject* target = getMessageTarget())
            target->notify(message);
        return 1;
    }
    return UImage::notify(message);
}

bool UAnimatedImage::drawContent(const URect& rect)
{
    if (!animation_)
        return UImage::drawContent(rect);
    UDrawPort port(this);
    animation_->draw(port, URect(0, 0, getWidth(), getHeight()));
    return true;
}

bool UAnimatedImage::show()
{
    if (isAutoStart())
        startAnimation();
    return UImage::show();
}

bool UAnimatedImage::hide()
{
    stopAnimation();
    return UImage::hide();
}

bool UAnimatedImage::attached(UView* parent)
{
    // A view attached while hidden does not start here; show starts it later. If both happen, the
    // second start is refused because the animation is already running.
    if (animation_ && isAutoStart() && isVisible())
        startAnimation();
    if (runValue_ && !following_) {
        runValue_->addDependent(this);
        following_ = true;
    }
    return UImage::attached(parent);
}

bool UAnimatedImage::removed(UView* parent)
{
    if (animation_)
        animation_->stop();
    if (runValue_ && following_) {
        FObject::removeDependent(static_cast<IDependent*>(runValue_), this);
        following_ = false;
    }
    return UImage::removed(parent);
}

} // namespace vorn
