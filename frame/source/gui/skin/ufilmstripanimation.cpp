// UFilmStripAnimation: the frame order of the three modes and the drawing of the current frame.
#include "gui/skin/ufilmstripanimation.h"

#include "base/classfactory.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/graphics/urect.h"
#include "gui/os/win/udrawport.h"

namespace vorn {

MetaClass UFilmStripAnimation::metaClass("UFilmStripAnimation", nullptr, nullptr, &UAnimation::metaClass);

UFilmStripAnimation::UFilmStripAnimation(CmObject* target, UFilmStrip* strip)
    : UAnimation(target, strip ? strip->getInterval() : 0), strip_(strip), frame_(strip ? strip->getCurrentFrame() : 0)
{
    if (strip_)
        strip_->addRef();
}

UFilmStripAnimation::UFilmStripAnimation(const UFilmStripAnimation& other)
    : UAnimation(other), strip_(other.strip_), frame_(other.frame_), direction_(other.direction_)
{
    if (strip_)
        strip_->addRef();
}

UFilmStripAnimation::~UFilmStripAnimation()
{
    if (strip_)
        strip_->release();
}

int32_t UFilmStripAnimation::frameCount() const
{
    return strip_ ? strip_->getFrameCount() : 0;
}

bool UFilmStripAnimation::prepare()
{
    if (getMode() == kBackward) {
        direction_ = kBackwardDirection;
        frame_ = frameCount() - 1;
    } else {
        direction_ = kForwardDirection;
        frame_ = 0;
    }
    return true;
}

bool UFilmStripAnimation::step()
{
    if ((flags_ & kInterrupt) && isStopRequested())
        return false;
    const int32_t count = frameCount();
    bool cycleEnded = false;
    if (direction_ == kForwardDirection && frame_ >= count) {
        if (getMode() == kBoth) {
            direction_ = kBackwardDirection;
            frame_ = count - 2;
        } else {
            frame_ = 0;
            cycleEnded = true;
        }
    } else if (direction_ == kBackwardDirection && frame_ < 0) {
        if (getMode() == kBoth) {
            direction_ = kForwardDirection;
            frame_ = 0;
        } else {
            frame_ = count - 1;
        }
        cycleEnded = true;
    }
    if (cycleEnded && (getRepeat() == 0 || isStopRequested()))
        return false;
    invalidateTarget(true);
    frame_ += direction_ == kForwardDirection ? 1 : -1;
    return true;
}

bool UFilmStripAnimation::draw(UDrawPort& port, const URect& rect)
{
    if (!strip_ || frame_ < 0 || frame_ >= frameCount())
        return false;
    if (!isRunning())
        return true;
    strip_->drawFrame(port, UPoint(rect.left, rect.top), frame_, 4);
    return true;
}

} // namespace vorn
