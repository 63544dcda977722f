// USkinBitmap: lookup by name in the loaded skin, forwarding and resizing.
#include "gui/skin/uskinbitmap.h"

#include "base/classfactory.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udrawdevice.h"

namespace vorn {

// Stands in for a bitmap of the loaded skin by passing bitmap calls on to the one it holds. The
// constructor and skinChanged() fetch that bitmap by name, and resize() may swap it for a scaled
// copy that lasts until the next fetch. Whatever skinBitmap_ points to carries one reference of
// this object's own, so each path that replaces or drops the pointer releases it first. A null
// pointer is a normal state, which the forwarding methods test on every call.
MetaClass USkinBitmap::metaClass("USkinBitmap", nullptr, nullptr, &UBitmap::metaClass);

USkinBitmap::USkinBitmap(const char* name) : UBitmap(Point(0, 0)), name_(name ? name : "")
{
    skinChanged();
}

// Shares the other's current bitmap without a new look-up, so a copy of a resized object starts
// with the resized bitmap too.
USkinBitmap::USkinBitmap(const USkinBitmap& other)
    : UBitmap(Point(0, 0)), ISkinDependent(other), skinBitmap_(other.skinBitmap_), name_(other.name_)
{
    if (skinBitmap_)
        skinBitmap_->addRef();
}

USkinBitmap::~USkinBitmap()
{
    if (skinBitmap_)
        skinBitmap_->release();
}

void USkinBitmap::skinChanged()
{
    // Done before the wizard is asked, so that without a wizard the pointer is null and not left
    // on a released bitmap.
    if (skinBitmap_) {
        skinBitmap_->release();
        skinBitmap_ = nullptr;
    }
    UIWizard* wizard = UIWizard::peekGlobal();
    if (!wizard)
        return;
    skinBitmap_ = wizard->findBitmap(name_.text8());
    // This reference is the one given back by the destructor, by resize() or by the next
    // skinChanged().
    if (skinBitmap_)
        skinBitmap_->addRef();
}

bool USkinBitmap::resize(const Point& size)
{
    if (!skinBitmap_)
        return false;
    // False here means that nothing changed: a 20 x 10 bitmap asked for 20 x 10 keeps its pixels.
    if (skinBitmap_->getWidth() == size.x && skinBitmap_->getHeight() == size.y)
        return false;
    // Fetches the skin's own bitmap again, so scaling never builds on an earlier scaled copy: 100
    // x 100 resized to 10 x 10 and then to 50 x 50 is drawn from the 100 x 100 pixels.
    skinChanged();
    if (!skinBitmap_)
        return false;
    auto* copy = new UDIBitmap(size, 32);
    // An earlier resized copy is already gone at this point, so a failure leaves the skin's own
    // bitmap in place at its own size.
    if (!copy->hasPixels()) {
        copy->release();
        return false;
    }
    copy->copyFromBitmap(skinBitmap_, skinBitmap_->getBounds(), copy->getBounds(), UDrawDevice::kTransferColorKey);
    // Released only after the drawing above, which still reads from it. The new copy needs no
    // addRef(), as its creation reference passes to skinBitmap_.
    skinBitmap_->release();
    skinBitmap_ = copy;
    return true;
}

OsSurface* USkinBitmap::getHandle()
{
    return skinBitmap_ ? skinBitmap_->getHandle() : nullptr;
}

Rect USkinBitmap::getBounds() const
{
    return skinBitmap_ ? skinBitmap_->getBounds() : Rect(0, 0, 0, 0);
}

int32_t USkinBitmap::getWidth() const
{
    return skinBitmap_ ? skinBitmap_->getWidth() : 0;
}

int32_t USkinBitmap::getHeight() const
{
    return skinBitmap_ ? skinBitmap_->getHeight() : 0;
}

int32_t USkinBitmap::getBitsPerPixel() const
{
    return skinBitmap_ ? skinBitmap_->getBitsPerPixel() : 0;
}

void USkinBitmap::setTransparentColor(const UColor& key)
{
    if (skinBitmap_)
        skinBitmap_->setTransparentColor(key);
}

void USkinBitmap::makeOpaque()
{
    if (skinBitmap_)
        skinBitmap_->makeOpaque();
}

bool USkinBitmap::hasTransparency() const
{
    return skinBitmap_ && skinBitmap_->hasTransparency();
}

const UColor* USkinBitmap::getTransparentColor() const
{
    return skinBitmap_ ? skinBitmap_->getTransparentColor() : nullptr;
}

bool USkinBitmap::createPixels()
{
    return skinBitmap_ && skinBitmap_->createPixels();
}

bool USkinBitmap::createScreenBitmap()
{
    return skinBitmap_ && skinBitmap_->createScreenBitmap();
}

void USkinBitmap::copyFromDevice(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination)
{
    if (skinBitmap_)
        skinBitmap_->copyFromDevice(device, source, destination);
}

void USkinBitmap::copyFromBitmap(UBitmap* bitmap, const Rect& source, const Rect& destination, int16_t mode)
{
    if (skinBitmap_)
        skinBitmap_->copyFromBitmap(bitmap, source, destination, mode);
}

// After resize() this paints the scaled copy, so the skin's own bitmap keeps its pixels and the
// next skinChanged() drops the paint along with the copy.
void USkinBitmap::fill(const UColor& colour)
{
    if (skinBitmap_)
        skinBitmap_->fill(colour);
}

UBitmap* USkinBitmap::copyRect(const Rect& rect)
{
    return skinBitmap_ ? skinBitmap_->copyRect(rect) : nullptr;
}

void USkinBitmap::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    if (skinBitmap_)
        skinBitmap_->draw(device, source, destination, mode);
}

bool USkinBitmap::drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination,
                            uint8_t opacity, int16_t flags)
{
    return skinBitmap_ && skinBitmap_->drawAlpha(device, source, destination, opacity, flags);
}

} // namespace vorn
