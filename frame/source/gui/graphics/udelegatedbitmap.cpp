// UDelegatedBitmap: forwarding to the delegate.
#include "gui/graphics/udelegatedbitmap.h"

#include "base/classfactory.h"

namespace vorn {

// Presents another bitmap through the UBitmap interface: calls are passed to the delegate and its
// answers come back unchanged. Without a delegate, queries answer 0, false, null or an empty
// rectangle, and the other calls do nothing. One reference on the delegate is taken at
// construction and given back at destruction, so the pointer stays valid in between. The colour
// key and the pixels live in the delegate, so a change made through one wrapper shows in others
// that share it.
MetaClass UDelegatedBitmap::metaClass("UDelegatedBitmap", nullptr, nullptr, &UBitmap::metaClass);

UDelegatedBitmap::UDelegatedBitmap(UBitmap* delegate) : UBitmap(Point(0, 0)), delegate_(delegate)
{
    if (delegate_)
        delegate_->addRef();
}

// Chains to the constructor above, which takes the extra reference. The UBitmap part starts fresh
// at 0 by 0 instead of being copied from other.
UDelegatedBitmap::UDelegatedBitmap(const UDelegatedBitmap& other) : UDelegatedBitmap(other.delegate_) {}

UDelegatedBitmap::~UDelegatedBitmap()
{
    if (delegate_)
        delegate_->release();
}

int32_t UDelegatedBitmap::getInfo(BitmapInfo* info)
{
    if (!info)
        return 1;
    // The sizes come from the virtual getters, so a derived kind that overrides them reports its
    // own size here.
    info->width = getWidth();
    info->height = getHeight();
    info->bitsPerPixel = int16_t(getBitsPerPixel());
    // storedHandle is this object's own handle_, while handle is the delegate's surface, so the
    // two can differ.
    info->storedHandle = handle_.get();
    info->handle = getHandle();
    info->stride = -1;
    return 0;
}

OsSurface* UDelegatedBitmap::getHandle()
{
    return delegate_ ? delegate_->getHandle() : nullptr;
}

Rect UDelegatedBitmap::getBounds() const
{
    return delegate_ ? delegate_->getBounds() : Rect(0, 0, 0, 0);
}

int32_t UDelegatedBitmap::getWidth() const
{
    return delegate_ ? delegate_->getWidth() : 0;
}

int32_t UDelegatedBitmap::getHeight() const
{
    return delegate_ ? delegate_->getHeight() : 0;
}

int32_t UDelegatedBitmap::getBitsPerPixel() const
{
    return delegate_ ? delegate_->getBitsPerPixel() : 0;
}

void UDelegatedBitmap::setTransparentColor(const UColor& key)
{
    if (delegate_)
        delegate_->setTransparentColor(key);
}

void UDelegatedBitmap::makeOpaque()
{
    if (delegate_)
        delegate_->makeOpaque();
}

bool UDelegatedBitmap::hasTransparency() const
{
    return delegate_ && delegate_->hasTransparency();
}

const UColor* UDelegatedBitmap::getTransparentColor() const
{
    return delegate_ ? delegate_->getTransparentColor() : nullptr;
}

void UDelegatedBitmap::copyFromDevice(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination)
{
    if (delegate_)
        delegate_->copyFromDevice(device, source, destination);
}

void UDelegatedBitmap::copyFromBitmap(UBitmap* bitmap, const Rect& source, const Rect& destination, int16_t mode)
{
    if (delegate_)
        delegate_->copyFromBitmap(bitmap, source, destination, mode);
}

UBitmap* UDelegatedBitmap::copyRect(const Rect& rect)
{
    return delegate_ ? delegate_->copyRect(rect) : nullptr;
}

void UDelegatedBitmap::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    if (delegate_)
        delegate_->draw(device, source, destination, mode);
}

bool UDelegatedBitmap::drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination,
                                 uint8_t opacity, int16_t flags)
{
    return delegate_ && delegate_->drawAlpha(device, source, destination, opacity, flags);
}

} // namespace vorn
