// UOffscreen: bitmap and view offscreens, the shared screen-sized surface and the copy to a device.
#include "gui/graphics/uoffscreen.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/ossurface.h"
#include "gui/os/oswindow.h"
#include "gui/os/platforminfo.h"

#include <algorithm>

namespace vorn {

namespace {

// Gives drawing code a surface away from the screen and copies the result to a target device. An
// offscreen over a bitmap draws on the bitmap's own surface from construction on; one for a view
// gets its context in open, on a single screen-sized surface shared by the process. The count of
// live view offscreens keeps two of them from using that surface at once. Grabbing from the window
// and copying need a context, so a view offscreen must be opened first.
int32_t gLiveCount = 0;
OsSurface* gSharedSurface = nullptr;
// Borrowed, not deleted here; it may be null, and each use tests for that.
IOffscreenOwnerViews* gOwnerViews = nullptr;

FUnknown* createOffscreen()
{
    return static_cast<CmObject*>(new UOffscreen());
}

bool initOffscreen()
{
    UOffscreen::getSharedScreenBitmap();
    return true;
}

bool termOffscreen()
{
    UOffscreen::deleteSharedScreenBitmap();
    return true;
}

const OneTimeProcedure gInit(true, &initOffscreen, "UOffscreen", 50);
const OneTimeProcedure gTerm(false, &termOffscreen, "UOffscreen", 50);

} // namespace

MetaClass UOffscreen::metaClass("UOffscreen", &createOffscreen, nullptr, &UPhysicalDrawDevice::metaClass);

UOffscreen::UOffscreen() = default;

// A null bitmap leaves the offscreen without bounds from it, and a bitmap without a surface gives
// bounds but no context.
UOffscreen::UOffscreen(UBitmap* bitmap, FObject* owner) : bitmap_(bitmap)
{
    owner_ = owner;
    if (!bitmap)
        return;
    bounds_ = bitmap->getBounds();
    if (OsSurface* surface = bitmap->getHandle()) {
        ownContext_ = std::make_unique<OsGraphics>(*surface);
        context_ = ownContext_.get();
    }
}

UOffscreen::UOffscreen(FObject* owner, const Rect& windowBounds) : bounds_(windowBounds), isViewOffscreen_(true)
{
    owner_ = owner;
    ++gLiveCount;
}

UOffscreen::UOffscreen(const UOffscreen& other)
    : UPhysicalDrawDevice(other), bounds_(other.bounds_), bitmap_(other.bitmap_), ownerTold_(other.ownerTold_),
      isViewOffscreen_(other.isViewOffscreen_)
{
    // The copy counts as well, to balance the decrement in its destructor.
    if (isViewOffscreen_)
        ++gLiveCount;
}

UOffscreen::~UOffscreen()
{
    releaseObjects();
    if (isViewOffscreen_)
        --gLiveCount;
    // The plain pointer is cleared before the context it may point to is destroyed.
    context_ = nullptr;
    ownContext_.reset();
    // Only an owner that accepted the notice in open is told of the end.
    if (ownerTold_ && gOwnerViews)
        gOwnerViews->tellOwnerView(owner_, *this, false);
    // Drawing went straight to the bitmap's surface, so the bitmap has to learn that its pixels
    // may have changed.
    if (bitmap_)
        bitmap_->markModified();
}

void UOffscreen::setOwnerViews(IOffscreenOwnerViews* views) { gOwnerViews = views; }

bool UOffscreen::grabFromWindow()
{
    OsWindow* native = gOwnerViews ? gOwnerViews->ownerNativeWindow(owner_) : nullptr;
    if (!native || !context_)
        return false;
    // Source and destination use the same coordinates: bounds starting at (100, 50) are read from
    // and written to (100, 50).
    context_->bitBlt(bounds_, native->surface(), Point(bounds_.left, bounds_.top), OsRop::kSrcCopy);
    return true;
}

bool UOffscreen::open(bool tellOwner)
{
    // The count includes this offscreen when it is a view's, so 1 means it is alone and 2 means
    // another one exists.
    if (gLiveCount > 1)
        return false;
    if (tellOwner && !ownerTold_ && gOwnerViews)
        ownerTold_ = gOwnerViews->tellOwnerView(owner_, *this, true);
    if (context_)
        return true;
    OsSurface* shared = getSharedScreenBitmap();
    if (!shared)
        return false;
    // Drawing keeps window coordinates, so the edges matter and not the size: on a surface 1920
    // wide, bounds from 1800 to 2000 are refused although they are only 200 wide.
    if (bounds_.right > shared->width() || bounds_.bottom > shared->height())
        return false;
    ownContext_ = std::make_unique<OsGraphics>(*shared);
    context_ = ownContext_.get();
    return true;
}

bool UOffscreen::copyTo(UPhysicalDrawDevice* target, const Rect* clip, int16_t mode)
{
    OsGraphics* targetContext = target ? target->getNativeContext() : nullptr;
    if (!targetContext)
        return false;
    // Nothing to copy counts as success, even before open has made a context.
    if (bounds_.isEmpty())
        return true;
    if (!context_)
        return false;
    if (clip)
        targetContext->setClipRect(*clip);
    const uint32_t rop = mode == 2 ? OsRop::kNotSrcXor : OsRop::kSrcCopy;
    targetContext->bitBlt(bounds_, context_->surface(), Point(bounds_.left, bounds_.top), rop);
    return true;
}

int32_t UOffscreen::getUpperLimit() const
{
    // The sum is taken in 64 bits and then capped, so it cannot overflow: right 800 and bottom 600
    // give 810.
    return int32_t(std::min<int64_t>(std::max(bounds_.right, bounds_.bottom) + int64_t(10), INT32_MAX));
}

int32_t UOffscreen::countLive()
{
    return gLiveCount;
}

OsSurface* UOffscreen::getSharedScreenBitmap()
{
    // The surface keeps the desktop size measured here until it is deleted;
    // recreateSharedScreenBitmap measures again.
    if (!gSharedSurface) {
        Rect desktop;
        PlatformInfo::instance()->getDesktopRect(desktop);
        gSharedSurface = OsSurface::create(desktop.getWidth(), desktop.getHeight()).release();
    }
    return gSharedSurface;
}

void UOffscreen::recreateSharedScreenBitmap()
{
    deleteSharedScreenBitmap();
    getSharedScreenBitmap();
}

void UOffscreen::deleteSharedScreenBitmap()
{
    delete gSharedSurface;
    // Cleared so that the next request makes a new surface.
    gSharedSurface = nullptr;
}

} // namespace vorn
