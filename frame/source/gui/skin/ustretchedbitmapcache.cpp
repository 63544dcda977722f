// The stretched bitmap caches: rounding, making the stretched copies, and the skin's variant.
#include "gui/skin/ustretchedbitmapcache.h"

#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uimage.h"

#include <climits>
#include <new>

namespace vorn {

UStretchedBitmapCache::UStretchedBitmapCache(UBitmap* source, int32_t mode) : mode_(mode)
{
    if (mode & kStep16)
        step_ |= 16;
    if (mode & kStep32)
        step_ |= 32;
    if (mode & kStep64)
        step_ |= 64;
    setSource(source);
}

UStretchedBitmapCache::~UStretchedBitmapCache()
{
    clearEntries();
    if (source_)
        source_->release();
}

void UStretchedBitmapCache::clearEntries()
{
    for (auto& entry : entries_)
        entry.second->release();
    entries_.clear();
}

void UStretchedBitmapCache::setSource(UBitmap* source)
{
    if (source == source_)
        return;
    if (source)
        source->addRef();
    if (source_)
        source_->release();
    source_ = source;
    clearEntries();
}

int32_t UStretchedBitmapCache::roundLength(int32_t length) const
{
    if (step_ == 0 || length == 0)
        return length;
    // In 64 bits: a length near the top of the range (a wildcard side) would overflow.
    const int64_t rounded = int64_t(length) + step_ - length % step_;
    return rounded > INT32_MAX ? INT32_MAX : int32_t(rounded);
}

UBitmap* UStretchedBitmapCache::getStretched(int32_t length, const URect&, const URect&)
{
    if (!source_)
        return nullptr;
    const int32_t key = roundLength(length);
    for (auto& entry : entries_) {
        if (entry.first == key)
            return entry.second;
    }
    int32_t width = length;
    int32_t height = length;
    if (mode_ & kKeepWidth)
        width = source_->getWidth();
    if (mode_ & kKeepHeight)
        height = source_->getHeight();
    width = roundLength(width);
    height = roundLength(height);
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* stretched = new (std::nothrow) UDIBitmap(Point(width, height), 32);
    if (!stretched || !stretched->hasPixels()) {
        if (stretched)
            stretched->release();
        return nullptr;
    }
    {
        IPtr<UOffscreen> device = IPtr<UOffscreen>::adopt(new (std::nothrow) UOffscreen(stretched, nullptr));
        if (device)
            source_->draw(*device, Rect(0, 0, source_->getWidth(), source_->getHeight()), Rect(0, 0, width, height), 3);
    }
    entries_.insert(entries_.begin(), {key, stretched});
    return stretched;
}

void UStretchedBitmapCache::draw(UDrawPort& port, const URect& rect, const URect& update)
{
    if (UBitmap* stretched = getStretched(rect.getHeight(), rect, update))
        drawBitmapRepeatedH(port, stretched, rect, update);
}

USkinStretchedBitmapCache::USkinStretchedBitmapCache(const char* bitmapName, int32_t mode)
    : UStretchedBitmapCache(nullptr, mode), name_(bitmapName)
{
    setSource(findSource());
}

void USkinStretchedBitmapCache::skinChanged()
{
    setSource(findSource());
}

UBitmap* USkinStretchedBitmapCache::findSource() const
{
    UIWizard* wizard = UIWizard::getGlobal();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    return description && !name_.isEmpty() ? description->getBitmap(name_.text8()) : nullptr;
}

} // namespace vorn
