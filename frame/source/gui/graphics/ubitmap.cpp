// UBitmap: the abstract bitmap's surface, colour key, transfers and alpha drawing.
#include "gui/graphics/ubitmap.h"

#include "base/classfactory.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/osgraphics.h"
#include "gui/os/ossurface.h"

#include <new>

namespace vorn {

// Implements the common behaviour of bitmaps on top of a drawing-layer surface that is made on
// first need. Drawing enters through draw, which sends the disabled modes to drawDisabled and the
// others through drawingSurface to transferSurface; drawAlpha blends the same surface instead.
// Subclasses can steer this by overriding createPixels, drawingSurface and the size and depth
// queries. A completed copy into the bitmap ends with markModified.
MetaClass UBitmap::metaClass("UBitmap", nullptr, nullptr, &CmObject::metaClass);

const FUID& IBitmap::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x3B0C7E51, 0x94A04D2E, 0x8F6D21C4, 0x5E7A9B13));
    return id;
}

UBitmap::UBitmap(const Point& size) : size_(size)
{
}

UBitmap::~UBitmap() = default;

// The cast matters because the object has two bases and the caller needs the address of the
// IBitmap part. The added reference is the caller's to release.
tresult UBitmap::queryInterface(const uint8_t* iid, void** obj)
{
    if (IBitmap::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IBitmap*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

int32_t UBitmap::getInfo(BitmapInfo* info)
{
    if (!info)
        return 1;
    info->width = getWidth();
    info->height = getHeight();
    info->bitsPerPixel = int16_t(getBitsPerPixel());
    // Read before getHandle runs, because that call may create the surface and fill the same
    // field.
    info->storedHandle = handle_.get();
    info->handle = getHandle();
    info->stride = 0;
    return 0;
}

OsSurface* UBitmap::getHandle()
{
    // The result of createPixels is not looked at: a class that cannot make pixels leaves handle_
    // empty and null is returned.
    if (!handle_)
        createPixels();
    return handle_.get();
}

bool UBitmap::createScreenBitmap()
{
    // A subclass that can make its own pixels does so in this call, so the screen surface is the
    // fallback.
    if (getHandle())
        return true;
    if (size_.x <= 0 || size_.y <= 0)
        return false;
    handle_ = OsSurface::create(size_.x, size_.y);
    if (!handle_)
        return false;
    markModified();
    return true;
}

void UBitmap::setTransparentColor(const UColor& key)
{
    colorKey_ = std::make_unique<UColor>(key);
    markModified();
}

void UBitmap::makeOpaque()
{
    colorKey_.reset();
}

void UBitmap::copyFromDevice(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination)
{
    OsGraphics* context = device.getNativeContext();
    OsSurface* target = getHandle();
    if (!context || !target)
        return;
    OsGraphics g(*target);
    if (source.getWidth() == destination.getWidth() && source.getHeight() == destination.getHeight())
        g.bitBlt(destination, context->surface(), Point(source.left, source.top), OsRop::kSrcCopy);
    else
        g.stretchBlt(destination, context->surface(), source, OsRop::kSrcCopy, OsStretchMode::halftone);
    markModified();
}

void UBitmap::copyFromBitmap(UBitmap* bitmap, const Rect& source, const Rect& destination, int16_t mode)
{
    {
        // The inner block destroys the offscreen first, so dependents are told after drawing has
        // ended.
        UOffscreen offscreen(this, nullptr);
        offscreen.drawBitmap(bitmap, source, destination, mode);
    }
    markModified();
}

OsSurface* UBitmap::drawingSurface(std::unique_ptr<OsSurface>&)
{
    return getHandle();
}

// Works on a 32-bit copy, so the bitmap keeps its own pixels. The copy is blended at full opacity;
// the faint look comes from the lowered alpha of its pixels.
bool UBitmap::drawDisabled(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, bool forcedKey)
{
    const int32_t width = source.getWidth();
    const int32_t height = source.getHeight();
    IPtr<UDIBitmap> faded = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(Point(width, height), 32));
    if (!faded || !faded->hasPixels())
        return false;
    const Rect whole(0, 0, width, height);
    faded->copyFromBitmap(this, source, whole, UDrawDevice::kTransferCopy);
    const bool ownAlpha = getBitsPerPixel() == 32;
    const bool keyed = colorKey_ || forcedKey;
    // A forced key without a colour key leaves no pixel out.
    const uint32_t keyRgb = colorKey_ ? colorKey_->getRGB() : 0;
    // The copy was drawn through the drawing layer: its rows are read after the layer's flush.
    OsSurface* surface = faded->getHandle();
    if (surface)
        surface->pixels();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = faded->getRow(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            const uint32_t sum = uint32_t(p[0]) + p[1] + p[2];
            // White sums to 765: here grey becomes 765 / 11 = 69 and alpha 255 / 4 = 63. The last
            // branch goes darker, 765 / 11 / 3 = 23, and gives alpha 80 to pixels without their
            // own.
            if (ownAlpha && !keyed) {
                p[0] = p[1] = p[2] = uint8_t(sum / 11);
                p[3] = uint8_t(p[3] / 4);
            } else if (colorKey_ && ((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]) == keyRgb) {
                // The colour bytes can stay, since a key makes keyed true and premultiplyAlpha
                // then applies the zero alpha below.
                p[3] = 0;
            } else {
                p[0] = p[1] = p[2] = uint8_t(sum / 11 / 3);
                p[3] = ownAlpha ? uint8_t(p[3] / 4) : 80;
            }
        }
    }
    if (surface)
        surface->markDirty();
    // Skipped when the first branch ran, which scaled colour and alpha together; multiplying again
    // would darken the pixels.
    if (!ownAlpha || keyed)
        faded->premultiplyAlpha();
    faded->markModified();
    return faded->drawAlpha(device, whole, destination, 255, 6);
}

void UBitmap::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    if (isDisabledMode(mode)) {
        drawDisabled(device, source, destination, mode == UDrawDevice::kTransferDisabledKeyed);
        return;
    }
    // Owns the converted copy if drawingSurface makes one, so it has to live until the transfer is
    // done.
    std::unique_ptr<OsSurface> scratch;
    if (OsSurface* surface = drawingSurface(scratch))
        transferSurface(*surface, device, source, destination, mode);
}

void UBitmap::transferSurface(OsSurface& surface, UPhysicalDrawDevice& device, const Rect& source,
                              const Rect& destination, int16_t mode)
{
    OsGraphics* context = device.getNativeContext();
    if (!context)
        return;
    if (mode == UDrawDevice::kTransferColorKey && colorKey_) {
        context->transparentBlt(destination, surface, source, colorKey_->toNativeColor());
        return;
    }
    if (source.getWidth() == destination.getWidth() && source.getHeight() == destination.getHeight())
        context->bitBlt(destination, surface, Point(source.left, source.top), OsRop::kSrcCopy);
    else
        context->stretchBlt(destination, surface, source, OsRop::kSrcCopy, OsStretchMode::halftone);
}

bool UBitmap::drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, uint8_t opacity,
                        int16_t)
{
    OsGraphics* context = device.getNativeContext();
    if (opacity == 0 || !context)
        return false;
    std::unique_ptr<OsSurface> scratch;
    OsSurface* surface = drawingSurface(scratch);
    if (!surface)
        return false;
    context->alphaBlend(destination, *surface, source, opacity, getBitsPerPixel() == 32);
    return true;
}

void UBitmap::markModified()
{
    // Set before the message, so a dependent that asks isModified during the call gets true.
    modified_ = 1;
    changed(kMsgChanged);
}

} // namespace vorn
