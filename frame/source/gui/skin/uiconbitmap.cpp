// UIconBitmap: the copy of the icon, the rendered pixels and the icon drawing.
#include "gui/skin/uiconbitmap.h"

#include "base/classfactory.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/osgraphics.h"
#include "gui/os/ossurface.h"
#include "gui/os/oswindow.h"

namespace vorn {

namespace {

constexpr int32_t kGreen = 15;

std::unique_ptr<OsSurface> copyIcon(const OsIcon* icon)
{
    if (!icon || icon->width <= 0 || icon->height <= 0 ||
        icon->pixels.size() < size_t(icon->width) * size_t(icon->height))
        return nullptr;
    auto surface = OsSurface::create(icon->width, icon->height);
    if (!surface)
        return nullptr;
    const OsPixels& pixels = surface->pixels();
    for (int32_t y = 0; y < icon->height; ++y) {
        OsPixel* row = pixels.row(y);
        for (int32_t x = 0; x < icon->width; ++x) {
            uint32_t p = icon->pixels[size_t(y) * size_t(icon->width) + size_t(x)];
            uint8_t a = uint8_t(p >> 24);
            OsColorRef c = OsColorRef(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
            row[x] = osPremultiplied(c, a);
        }
    }
    surface->markDirty();
    return surface;
}

std::unique_ptr<OsSurface> copySurface(OsSurface* source)
{
    if (!source)
        return nullptr;
    auto surface = OsSurface::create(source->width(), source->height());
    if (!surface)
        return nullptr;
    const OsPixels& from = source->pixels();
    const OsPixels& to = surface->pixels();
    for (int32_t y = 0; y < source->height(); ++y) {
        for (int32_t x = 0; x < source->width(); ++x)
            to.row(y)[x] = from.row(y)[x];
    }
    surface->markDirty();
    return surface;
}

} // namespace

MetaClass UIconBitmap::metaClass("UIconBitmap", nullptr, nullptr, &UBitmap::metaClass);

UIconBitmap::UIconBitmap(const OsIcon* icon)
    : UBitmap(icon ? Point(icon->width, icon->height) : Point(0, 0)), icon_(copyIcon(icon))
{
    if (!icon_)
        size_ = UPoint(0, 0);
    createPixels();
}

UIconBitmap::UIconBitmap(const UIconBitmap& other) : UBitmap(other.size_), icon_(copySurface(other.icon_.get()))
{
    createPixels();
}

UIconBitmap::~UIconBitmap() = default;

bool UIconBitmap::createPixels()
{
    if (!icon_)
        return false;
    auto surface = OsSurface::create(size_.x, size_.y);
    if (!surface)
        return false;
    UColor green{int32_t(kGreen)};
    surface->fill(osPixelOf(green.toNativeColor()));
    {
        OsGraphics g(*surface);
        g.alphaBlend(surface->bounds(), *icon_, icon_->bounds(), 255, true);
    }
    handle_ = std::move(surface);
    setTransparentColor(green);
    return true;
}

void UIconBitmap::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    OsGraphics* context = device.getNativeContext();
    if (!icon_ || mode == UDrawDevice::kTransferDisabled || mode == 8 || !context) {
        UBitmap::draw(device, source, destination, mode);
        return;
    }
    Rect placed(destination.left - source.left, destination.top - source.top, 0, 0);
    placed.right = placed.left + size_.x;
    placed.bottom = placed.top + size_.y;
    Rect cut;
    if (!Rect::getIntersection(placed, destination, cut) || cut.isEmpty())
        return;
    Rect from(cut.left - placed.left, cut.top - placed.top, cut.right - placed.left, cut.bottom - placed.top);
    context->alphaBlend(cut, *icon_, from, 255, true);
}

} // namespace vorn
