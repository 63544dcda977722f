// UFilmStrip: frame geometry, the current frame's transform and the drawing of frames and portions.
#include "gui/controls/ufilmstrip.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udrawdevice.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

FUnknown* createFilmStrip() { return static_cast<CmObject*>(new UFilmStrip()); }

constexpr int16_t kCopy = 4;

} // namespace

MetaClass UFilmStrip::metaClass("UFilmStrip", createFilmStrip, nullptr, &UBitmap::metaClass);

UFilmStrip::UFilmStrip() = default;

UFilmStrip::UFilmStrip(UDIBitmap* strip, int32_t frameCount, int32_t horizontal, int32_t interval, int32_t firstFrame)
    : strip_(strip), frameCount_(frameCount > 0 ? frameCount : 1), horizontal_(horizontal), interval_(interval)
{
    if (strip_)
        strip_->addRef();
    setFrame(firstFrame);
}

UFilmStrip::UFilmStrip(const UFilmStrip& other)
    : UBitmap(Point(other.getWidth(), other.getHeight())), strip_(other.strip_), frameCount_(other.frameCount_),
      horizontal_(other.horizontal_), currentFrame_(other.currentFrame_), interval_(other.interval_),
      offset_(other.offset_), scale_(other.scale_)
{
    if (strip_)
        strip_->addRef();
}

UFilmStrip::~UFilmStrip()
{
    if (strip_)
        strip_->release();
}

int32_t UFilmStrip::getWidth() const
{
    if (!strip_)
        return 0;
    return horizontal_ ? strip_->getWidth() / frameCount_ : strip_->getWidth();
}

int32_t UFilmStrip::getHeight() const
{
    if (!strip_)
        return 0;
    return horizontal_ ? strip_->getHeight() : strip_->getHeight() / frameCount_;
}

URect UFilmStrip::frameRect(int32_t n) const
{
    // Wide, then held at the ends of int32: a frame far outside the strip (a skin's default frame
    // may be any number) lies beyond the strip's ends.
    const int64_t w = getWidth();
    const int64_t h = getHeight();
    if (horizontal_)
        return URect(saturatedCoordinate(n * w), 0, saturatedCoordinate(n * w + w), int32_t(h));
    return URect(0, saturatedCoordinate(n * h), int32_t(w), saturatedCoordinate(n * h + h));
}

int32_t UFilmStrip::frameIndexForValue(float x) const
{
    x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
    // In float a count near INT32_MAX rounds up to 2^31, which int32 cannot hold.
    const float index = float(frameCount_ - 1) * x + 0.5f;
    return index < 2147483648.0f ? int32_t(index) : frameCount_ - 1;
}

URect UFilmStrip::frameRectForValue(float x) const { return frameRect(frameIndexForValue(x)); }

void UFilmStrip::setFrame(int32_t n)
{
    currentFrame_ = n;
    const URect r = frameRect(n);
    offset_ = UPoint(r.left, r.top);
}

void UFilmStrip::drawFrame(UDrawDevice& port, const UPoint& position, int32_t n, int16_t mode)
{
    if (!strip_)
        return;
    port.drawBitmap(strip_, frameRect(n), URect(position, getWidth(), getHeight()), mode);
}

void UFilmStrip::drawFrameForValue(UDrawDevice& port, const UPoint& position, float x, int16_t mode)
{
    drawFrame(port, position, frameIndexForValue(x), mode);
}

URect UFilmStrip::portionRect(float x) const
{
    const int32_t k = int32_t(float(frameCount_) * x);
    if (horizontal_)
        return URect(0, 0, k * getWidth(), getHeight());
    return URect(0, 0, getWidth(), k * getHeight());
}

void UFilmStrip::drawPortion(UDrawDevice& port, const UPoint& position, float x)
{
    const URect portion = portionRect(x);
    if (!strip_ || portion.isEmpty())
        return;
    port.drawBitmap(strip_, portion, URect(position, portion.getWidth(), portion.getHeight()), kCopy);
}

Rect UFilmStrip::toStrip(const Rect& rect) const
{
    // Wide, then held at the ends of int32, as the frame's origin may be.
    const auto x = [this](int32_t v) { return saturatedCoordinate(int64_t(v) * scale_.x + offset_.x); };
    const auto y = [this](int32_t v) { return saturatedCoordinate(int64_t(v) * scale_.y + offset_.y); };
    return Rect(x(rect.left), y(rect.top), x(rect.right), y(rect.bottom));
}

OsSurface* UFilmStrip::getHandle() { return strip_ ? strip_->getHandle() : nullptr; }

int32_t UFilmStrip::getBitsPerPixel() const { return strip_ ? strip_->getBitsPerPixel() : 0; }

void UFilmStrip::setTransparentColor(const UColor& key)
{
    if (strip_)
        strip_->setTransparentColor(key);
}

void UFilmStrip::makeOpaque()
{
    if (strip_)
        strip_->makeOpaque();
}

bool UFilmStrip::hasTransparency() const { return strip_ && strip_->hasTransparency(); }

const UColor* UFilmStrip::getTransparentColor() const { return strip_ ? strip_->getTransparentColor() : nullptr; }

void UFilmStrip::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    if (strip_)
        strip_->draw(device, toStrip(source), destination, mode);
}

bool UFilmStrip::drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, uint8_t opacity,
                           int16_t flags)
{
    return strip_ && strip_->drawAlpha(device, toStrip(source), destination, opacity, flags);
}

UBitmap* UFilmStrip::copyRect(const Rect& rect) { return strip_ ? strip_->copyRect(toStrip(rect)) : nullptr; }

} // namespace vorn
