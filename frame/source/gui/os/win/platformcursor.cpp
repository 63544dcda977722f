// PlatformCursor: the standard kinds on the display's shapes, cursors from pictures and planes,
// and making one the process's cursor.
#include "gui/os/win/platformcursor.h"

#include "gui/graphics/udibitmap.h"
#include "gui/os/osdisplay.h"

#include <new>

namespace vorn {

namespace {

// Turns a standard kind number, a bitmap or a pair of monochrome planes into an OsCursorShape, has
// the display make a native cursor of it and wraps that in a PlatformCursor. The standard path
// looks the kind up in a fixed table and marks the result as not owned; the other two check their
// input, copy the pixels and share one helper that marks it as owned. Failures come back as null.
// A later set() hands the shared native cursor to the display.
struct StandardKind
{
    int32_t kind;
    const char* themeName;
    uint32_t fontGlyph; // of the X cursor font
};

constexpr StandardKind kArrow = {0, "default", 68};
constexpr StandardKind kStandardKinds[] = {
    {1, "crosshair", 34},    {2, "not-allowed", 0},   {3, "help", 92},  {4, "text", 152},
    {5, "ew-resize", 108},   {6, "ns-resize", 116},   {7, "nwse-resize", 14},
    {8, "nesw-resize", 12},  {9, "move", 52},         {10, "wait", 150}, {12, "pointer", 60},
    {13, "pointer", 60},
};

PlatformCursor* ownedCursor(const OsCursorShape& shape)
{
    std::shared_ptr<OsCursor> handle = OsDisplay::instance().createCursor(shape);
    if (!handle)
        return nullptr;
    return new (std::nothrow) PlatformCursor(std::move(handle), true);
}

} // namespace

const FUID& IPlatformCursor::iid()
{
    static const FUID id = FUID::fromInts(0xE6F7A48D, 0xD8B64DB5, 0xB421442A, 0xCCE06277);
    return id;
}

OsCursorShape PlatformCursor::standardShape(int32_t kind)
{
    // Starts as the arrow, so a kind missing from the table, such as 11 or -1, keeps it.
    StandardKind found = kArrow;
    for (const StandardKind& entry : kStandardKinds)
        if (entry.kind == kind)
            found = entry;
    OsCursorShape shape;
    shape.type = OsCursorShape::Type::standard;
    shape.name = found.themeName;
    shape.fontGlyph = found.fontGlyph;
    return shape;
}

PlatformCursor* PlatformCursor::createStockCursor(int32_t kind)
{
    std::shared_ptr<OsCursor> handle = OsDisplay::instance().createCursor(standardShape(kind));
    if (!handle)
        return nullptr;
    return new (std::nothrow) PlatformCursor(std::move(handle), false);
}

PlatformCursor* PlatformCursor::createBitmapCursor(UBitmap* bitmap, Point hotSpot)
{
    if (!bitmap)
        return nullptr;
    IPtr<UDIBitmap> dib;
    // A 32-bit UDIBitmap is read directly; other bitmaps are converted first, so that the loop
    // below can take the top byte of each pixel as alpha.
    if (bitmap->isTypeOf("UDIBitmap", true) && bitmap->getBitsPerPixel() == 32)
        dib = static_cast<UDIBitmap*>(bitmap);
    else
        dib = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(bitmap));
    if (!dib || !dib->hasPixels())
        return nullptr;
    OsCursorShape shape;
    shape.type = OsCursorShape::Type::picture;
    shape.width = dib->getWidth();
    shape.height = dib->getHeight();
    shape.hotSpot = hotSpot;
    // Checked before the resize, because a negative size cast to size_t would ask for a huge
    // buffer. 256 by 256 is the largest size let through.
    if (!(shape.width > 0 && shape.height > 0 && shape.width <= 256 && shape.height <= 256))
        return nullptr;
    shape.pixels.resize(size_t(shape.width) * size_t(shape.height));
    bool anyAlpha = false;
    for (int32_t y = 0; y < shape.height; ++y)
        for (int32_t x = 0; x < shape.width; ++x) {
            uint32_t pixel = 0;
            dib->getPixel(Point(x, y), pixel);
            // Rows follow each other without padding: with a width of 16, the pixel at x 2, y 1
            // lands at index 18.
            shape.pixels[size_t(y) * size_t(shape.width) + size_t(x)] = pixel;
            // One pixel with alpha is enough to leave the picture as it is. Without any,
            // 0x00FF0000 becomes 0xFFFF0000 below.
            anyAlpha = anyAlpha || (pixel >> 24) != 0;
        }
    // The cursor's mask is all clear: a picture that carries no alpha at all shows opaque.
    if (!anyAlpha)
        for (uint32_t& pixel : shape.pixels)
            pixel |= 0xFF000000u;
    return ownedCursor(shape);
}

PlatformCursor* PlatformCursor::createMonochromeCursor(Point size, const uint8_t* andPlane, const uint8_t* xorPlane,
                                                       Point hotSpot)
{
    if (!andPlane || !xorPlane)
        return nullptr;
    OsCursorShape shape;
    shape.type = OsCursorShape::Type::monochrome;
    shape.width = size.x;
    shape.height = size.y;
    shape.hotSpot = hotSpot;
    if (!(size.x > 0 && size.y > 0 && size.x <= 256 && size.y <= 256))
        return nullptr;
    // Both planes must hold at least this many bytes; the size check above keeps the product
    // positive and small.
    const size_t bytes = size_t(OsCursorShape::planeStride(size.x)) * size_t(size.y);
    shape.andPlane.assign(andPlane, andPlane + bytes);
    shape.xorPlane.assign(xorPlane, xorPlane + bytes);
    return ownedCursor(shape);
}

tresult PlatformCursor::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IPlatformCursor>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void PlatformCursor::set()
{
    OsDisplay::instance().setProcessCursor(handle_);
}

} // namespace vorn
