// UOffscreen: the draw device that draws into memory: into a bitmap, or for a window's double
// buffering into the one process-wide screen-sized surface.
#pragma once

#include "gui/graphics/uphysicaldrawdevice.h"

#include <memory>

namespace vorn {

class OsWindow;
class UBitmap;
class UOffscreen;

// What an offscreen asks of the view that owns it; the view layer installs it from a static
// initialiser. Without it no owner counts as a view. GUI thread.
class IOffscreenOwnerViews
{
public:
    virtual ~IOffscreenOwnerViews() = default;
    // False when the owner is no view; else tells the view that the offscreen draws for it
    // (drawing) or no longer does, and answers true.
    virtual bool tellOwnerView(FObject* owner, UOffscreen& offscreen, bool drawing) = 0;
    // The native window of the window the owner view is in; null when the owner is no view or
    // its window has no native window.
    virtual OsWindow* ownerNativeWindow(FObject* owner) = 0;
};

// GUI thread only.
class UOffscreen : public UPhysicalDrawDevice
{
public:
    VORN_DECLARE_CMCLASS(UOffscreen, UPhysicalDrawDevice)

    // Empty bounds, no bitmap, no context.
    UOffscreen();
    // A bitmap offscreen: draws straight into the bitmap (which the caller keeps alive and which
    // is marked modified when the offscreen goes); owner may be null. Without a context when the
    // bitmap has no drawing surface (depths other than 32 bits).
    UOffscreen(UBitmap* bitmap, FObject* owner);
    // A view offscreen for owner over the area bounds in window coordinates (the view layer moves
    // the view's rectangle into its window first). It has a context only after open.
    UOffscreen(FObject* owner, const Rect& windowBounds);
    // Draws into the same context; the copy never deletes it.
    UOffscreen(const UOffscreen& other);
    ~UOffscreen() override;

    CmObject* clone() const override { return new UOffscreen(*this); }

    // Readies a view offscreen on the shared surface. With tellOwner the owner view is told (once)
    // that this offscreen draws for it, and told again when the offscreen goes. False while
    // another view offscreen exists, when the shared surface cannot be made or when the bounds
    // reach beyond it.
    bool open(bool tellOwner = false);
    // Copies the bounds to the same place on target (raster operation not-xor for mode 2, else a
    // copy), limited by clip when given; the target's context keeps that clip, its selection cache
    // does not know it. False for a null target or one without context; true without drawing for
    // empty bounds.
    bool copyTo(UPhysicalDrawDevice* target, const Rect* clip, int16_t mode);

    // Copies the owner window's pixels under the bounds into the offscreen, at the same place.
    // False when the owner is not in a window with a native window, or the offscreen has no
    // context.
    bool grabFromWindow();

    int32_t getLowerLimit() const override { return -5; }
    int32_t getUpperLimit() const override;

    const URect& getBounds() const { return bounds_; }
    UBitmap* getBitmap() const { return bitmap_; }

    // The number of view offscreens that exist.
    static int32_t countLive();
    // The shared surface of the desktop's size, made when missing; null when it cannot be made.
    static OsSurface* getSharedScreenBitmap();
    // Made anew, for a changed display.
    static void recreateSharedScreenBitmap();
    static void deleteSharedScreenBitmap();

    // Installs what offscreens ask of their owner views (not owned; null removes). Static
    // initialisers only.
    static void setOwnerViews(IOffscreenOwnerViews* views);

private:

    URect bounds_;
    UBitmap* bitmap_ = nullptr;
    bool ownerTold_ = false;
    bool isViewOffscreen_ = false;
    std::unique_ptr<OsGraphics> ownContext_;
};

} // namespace vorn
