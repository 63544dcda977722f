// UBitmapSection: section coordinates moved into the underlying bitmap's.
#include "gui/controls/ubitmapsection.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"

#include <algorithm>
#include <cstdint>

namespace vorn {

MetaClass UBitmapSection::metaClass("UBitmapSection", nullptr, nullptr, &UDelegatedBitmap::metaClass);

UBitmapSection::UBitmapSection(UBitmap* bitmap, const Rect& section) : UDelegatedBitmap(bitmap), section_(section) {}

UBitmapSection::UBitmapSection(const UBitmapSection& other) : UDelegatedBitmap(other), section_(other.section_) {}

// The origin is always (0, 0), wherever the section lies in the underlying bitmap, so callers
// never see the section's offset.
Rect UBitmapSection::getBounds() const
{
    return Rect(0, 0, getWidth(), getHeight());
}

int32_t UBitmapSection::getWidth() const
{
    // The difference is taken in 64 bits so that extreme edges cannot overflow, and an inverted
    // section counts as 0 wide: left 10 and right 4 give 0, not -6.
    return saturatedCoordinate(std::max<int64_t>(int64_t(section_.right) - section_.left, 0));
}

int32_t UBitmapSection::getHeight() const
{
    return saturatedCoordinate(std::max<int64_t>(int64_t(section_.bottom) - section_.top, 0));
}

Rect UBitmapSection::inBitmap(const Rect& rect) const
{
    // Only the section's origin is added; rect is not clipped, so callers keep it within
    // getBounds(). With a section starting at (10, 20), the source (0, 0, 5, 5) becomes (10, 20,
    // 15, 25).
    return Rect(saturatedCoordinate(int64_t(rect.left) + section_.left), saturatedCoordinate(int64_t(rect.top) + section_.top),
                saturatedCoordinate(int64_t(rect.right) + section_.left), saturatedCoordinate(int64_t(rect.bottom) + section_.top));
}

// An empty (or inverted) section shows nothing rather than the pixels beside it.
UBitmap* UBitmapSection::copyRect(const Rect& rect)
{
    return section_.isEmpty() ? nullptr : UDelegatedBitmap::copyRect(inBitmap(rect));
}

void UBitmapSection::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    // Only the source is moved; the destination is passed on as given.
    if (!section_.isEmpty())
        UDelegatedBitmap::draw(device, inBitmap(source), destination, mode);
}

bool UBitmapSection::drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination,
                               uint8_t opacity, int16_t flags)
{
    // An empty section answers false without reaching the underlying bitmap.
    return !section_.isEmpty() && UDelegatedBitmap::drawAlpha(device, inBitmap(source), destination, opacity, flags);
}

} // namespace vorn
