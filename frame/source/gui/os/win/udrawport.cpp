// UDrawPort: mapping of a view's drawing calls onto its device, and the clip the port keeps.
#include "gui/os/win/udrawport.h"

#include "base/classfactory.h"
#include "collect/tcontainer.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/upath.h"
#include "gui/view/uview.h"

#include <memory>

namespace vorn {

MetaClass UDrawPort::metaClass("UDrawPort", nullptr, nullptr, &UDrawDevice::metaClass);

namespace {

UPhysicalDrawDevice* physicalOf(UDrawDevice* device)
{
    return device && device->isTypeOf("UPhysicalDrawDevice") ? static_cast<UPhysicalDrawDevice*>(device) : nullptr;
}

} // namespace

UDrawPort::UDrawPort(UView* view) : view_(view)
{
    if (!view)
        return;
    UPoint offset(0, 0);
    device_ = view->getDrawDevice(offset);
    if (!device_)
        return;
    // A view offscreen (no bitmap of its own) is laid out in window coordinates; every other
    // device in the coordinates of the view that owns it.
    UPoint origin = offset;
    if (device_->isA("UOffscreen") && !static_cast<UOffscreen*>(device_)->getBitmap()) {
        origin = UPoint(0, 0);
        view->addOffsetToWindow(origin);
    }
    transform_.translate(origin);
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->beginDraw();
    device_->getClipRect(savedClip_);
    startClip(savedClip_);
}

UDrawPort::UDrawPort(UView* view, UOffscreen* offscreen, const URect* sourceRect, int16_t copyMode)
    : view_(view), sourceRect_(sourceRect), copyMode_(copyMode)
{
    if (!view) {
        if (offscreen)
            offscreen->release();
        return;
    }
    UPoint origin(0, 0);
    view->addOffsetToWindow(origin);
    transform_.translate(origin);
    URect deviceClip;
    if (offscreen && offscreen->open()) {
        device_ = offscreen;
        flags_ |= kCopyOutOnEnd;
        device_->getClipRect(savedClip_);
        deviceClip = savedClip_;
    } else {
        URect area = offscreen ? offscreen->getBounds() : URect();
        if (offscreen)
            offscreen->release();
        UPoint unused(0, 0);
        device_ = view->getDrawDevice(unused);
        if (!device_)
            return;
        // The clip given back is the one the device had before the port narrowed it.
        device_->getClipRect(savedClip_);
        deviceClip = area;
        clipRectTo(deviceClip, savedClip_);
    }
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->beginDraw();
    startClip(deviceClip);
}

void UDrawPort::startClip(const URect& deviceClip)
{
    URect visible;
    view_->getVisibleRect(visible);
    const int32_t ox = transform_.offsetX;
    const int32_t oy = transform_.offsetY;
    URect limit(deviceClip.left - ox, deviceClip.top - oy, deviceClip.right - ox, deviceClip.bottom - oy);
    clipRectTo(visible, limit);
    clip_ = visible;
    setClipRect(clip_);
}

UDrawPort::UDrawPort(UView* view, UDrawDevice* device, const URect& area) : view_(view), device_(device)
{
    if (!device_)
        return;
    device_->addRef();
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->beginDraw();
    device_->getClipRect(savedClip_);
    clip_ = area;
    clipRectTo(clip_, savedClip_);
    setClipRect(clip_);
}

UDrawPort::UDrawPort(const UDrawPort& other)
    : UDrawDevice(other), view_(other.view_), flags_(other.flags_), savedClip_(other.savedClip_),
      clip_(other.clip_), transform_(other.transform_), device_(other.device_), sourceRect_(other.sourceRect_),
      copyMode_(other.copyMode_)
{
    if (device_)
        device_->addRef();
}

UDrawPort::~UDrawPort()
{
    if (!device_)
        return;
    device_->setClipRect(savedClip_);
    if (flags_ & kCopyOutOnEnd)
        copyOut();
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->endDraw();
    device_->release();
}

void UDrawPort::copyOut()
{
    if (!device_->isTypeOf("UOffscreen") || static_cast<UOffscreen*>(device_)->getBitmap())
        return;
    UOffscreen* offscreen = static_cast<UOffscreen*>(device_);
    // A view without parent is its window: the window's own screen device takes the copy (a
    // second screen device would replace the window's registration).
    UView* targetView = view_->getParent() ? view_->getParent() : view_->getWindow();
    UPoint unused(0, 0);
    UDrawDevice* target = targetView ? targetView->getDrawDevice(unused) : nullptr;
    UPhysicalDrawDevice* physical = physicalOf(target);
    if (physical) {
        URect kept;
        physical->getClipRect(kept);
        // The copy area: the sourceRect when given, else the port's clip, in device coordinates.
        URect area = sourceRect_ ? *sourceRect_ : clip_;
        transform(area);
        physical->setClipRect(area);
        physical->applyClip();
        offscreen->copyTo(physical, nullptr, copyMode_);
        physical->setClipRect(kept);
    }
    if (target)
        target->release();
}

void UDrawPort::transform(URect& r) const
{
    transform_.transformRect(r);
}

UPolygon UDrawPort::mapped(const UPolygon& polygon) const
{
    UPolygon copy = polygon;
    for (size_t i = 0; i + 1 < copy.values.size(); i += 2) {
        Point p(copy.values[i], copy.values[i + 1]);
        transform_.transform(p);
        copy.values[i] = p.x;
        copy.values[i + 1] = p.y;
    }
    return copy;
}

void UDrawPort::preparePath(UPath* path) const
{
    if (!path)
        return;
    path->offsetX = transform_.offsetX;
    path->offsetY = transform_.offsetY;
    path->scaleX = transform_.scaleX;
    path->scaleY = transform_.scaleY;
}

void UDrawPort::lineTo(const UPoint& point)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->lineTo(p);
}

void UDrawPort::moveTo(const UPoint& point)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->moveTo(p);
}

void UDrawPort::moveBy(const UPoint& distance)
{
    if (!device_)
        return;
    UPoint d(distance.x * transform_.scaleX, distance.y * transform_.scaleY);
    device_->moveBy(d);
}

void UDrawPort::drawLines(int32_t* values, int32_t count)
{
    if (!device_ || !values)
        return;
    for (int32_t i = 0; i + 1 < count; i += 2) {
        Point p(values[i], values[i + 1]);
        transform_.transform(p);
        values[i] = p.x;
        values[i + 1] = p.y;
    }
    device_->drawLines(values, count);
}

void UDrawPort::eraseRect(const URect& rect)
{
    if (!device_)
        return;
    UView* window = view_ ? view_->getWindow() : nullptr;
    UView* source = window ? window : view_;
    if (source)
        device_->setBrush(source->getBackgroundBrush());
    fillRect(rect);
}

void UDrawPort::frameRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->frameRect(r);
}

void UDrawPort::fillRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->fillRect(r);
}

void UDrawPort::drawRoundRect(const URect& rect, int32_t cornerSize)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->drawRoundRect(r, cornerSize);
}

void UDrawPort::invertRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->invertRect(r);
}

void UDrawPort::drawRects(TContainer<URect*>& rects, bool fill)
{
    if (!device_)
        return;
    std::unique_ptr<TIterator<URect*>> it(rects.newIterator());
    if (!it)
        return;
    while (!it->done()) {
        URect* r = it->next();
        if (r)
            transform(*r);
    }
    device_->drawRects(rects, fill);
}

void UDrawPort::drawArc(const URect& box, float startAngle, float sweepAngle)
{
    if (!device_)
        return;
    URect r(box);
    transform(r);
    device_->drawArc(r, startAngle, sweepAngle);
}

void UDrawPort::fillPie(const URect& box, float startAngle, float sweepAngle)
{
    if (!device_)
        return;
    URect r(box);
    transform(r);
    device_->fillPie(r, startAngle, sweepAngle);
}

void UDrawPort::framePolygon(const UPolygon& polygon)
{
    if (device_)
        device_->framePolygon(mapped(polygon));
}

void UDrawPort::fillPolygon(const UPolygon& polygon)
{
    if (device_)
        device_->fillPolygon(mapped(polygon));
}

void UDrawPort::drawPolyline(const UPolygon& polygon)
{
    if (device_)
        device_->drawPolyline(mapped(polygon));
}

void UDrawPort::setPenColor(int32_t standardIndex)
{
    if (device_)
        device_->setPenColor(standardIndex);
}

void UDrawPort::setPen(const UPen& pen)
{
    if (device_)
        device_->setPen(pen);
}

const UPen& UDrawPort::getPen()
{
    return device_ ? device_->getPen() : fallbackPen_;
}

void UDrawPort::setBrushColor(int32_t standardIndex)
{
    if (device_)
        device_->setBrushColor(standardIndex);
}

void UDrawPort::setBrush(const UBrush& brush)
{
    if (device_)
        device_->setBrush(brush);
}

const UBrush& UDrawPort::getBrush()
{
    return device_ ? device_->getBrush() : fallbackBrush_;
}

void UDrawPort::setFont(const UFont& font)
{
    if (!device_)
        return;
    if (transform_.scaleY == 1) {
        device_->setFont(font);
        return;
    }
    UFont scaled(font);
    scaled.setSize(font.size * transform_.scaleY);
    device_->setFont(scaled);
}

const UFont& UDrawPort::getFont()
{
    return device_ ? device_->getFont() : fallbackFont_;
}

void UDrawPort::drawStringAt(const char16_t* text, const UPoint& point)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->drawStringAt(text, p);
}

void UDrawPort::drawString(const char16_t* text, const URect& rect, uint32_t alignment, int32_t inset)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->drawString(text, r, alignment, inset);
}

void UDrawPort::drawCharAt(char16_t character, const UPoint& point)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->drawCharAt(character, p);
}

int32_t UDrawPort::getStringWidth(const char16_t* text)
{
    return device_ ? device_->getStringWidth(text) : 0;
}

void UDrawPort::measureString(const char16_t* text, URect& out)
{
    if (device_)
        device_->measureString(text, out);
    else
        out = URect(0, 0, 0, 0);
}

void UDrawPort::getFontMetrics(UFontMetrics& out)
{
    if (device_)
        device_->getFontMetrics(out);
    else
        out = UFontMetrics();
}

void UDrawPort::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode)
{
    if (!device_)
        return;
    URect d(destination);
    transform(d);
    device_->drawBitmap(bitmap, source, d, mode);
}

void UDrawPort::drawBitmapAt(UBitmap* bitmap, const UPoint& point, int16_t mode)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->drawBitmapAt(bitmap, p, mode);
}

void UDrawPort::drawBitmapAlpha(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t opacity,
                                int16_t flags)
{
    if (!device_)
        return;
    URect d(destination);
    transform(d);
    device_->drawBitmapAlpha(bitmap, source, d, opacity, flags);
}

void UDrawPort::strokePath(UPath* path, bool emit)
{
    if (!device_)
        return;
    preparePath(path);
    device_->strokePath(path, emit);
}

void UDrawPort::fillPath(UPath* path, bool emit)
{
    if (!device_)
        return;
    preparePath(path);
    device_->fillPath(path, emit);
}

void UDrawPort::pathHook(UPath* path, void* argument1, void* argument2)
{
    if (device_)
        device_->pathHook(path, argument1, argument2);
}

void UDrawPort::clipToPath(UPath* path)
{
    if (!device_)
        return;
    preparePath(path);
    device_->clipToPath(path);
}

void UDrawPort::setClipRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    clipRectTo(r, clip_);
    transform(r);
    device_->setClipRect(r);
}

void UDrawPort::getClipRect(URect& out)
{
    if (!device_) {
        out = URect(0, 0, 0, 0);
        return;
    }
    device_->getClipRect(out);
    transform_.inverseTransformRect(out);
}

bool UDrawPort::prepareText()
{
    UPhysicalDrawDevice* physical = physicalOf(device_);
    return physical && physical->prepareText();
}

bool UDrawPort::prepareFill()
{
    UPhysicalDrawDevice* physical = physicalOf(device_);
    return physical && physical->prepareFill();
}

} // namespace vorn
