// UDIBitmap and UDibPalette: pixel memory, header and colour table, the bitmap operations that
// read and write pixels, loading from picture files and streams, and drawing.
#include "gui/graphics/udibitmap.h"

#include "base/classfactory.h"
#include "collect/fstream.h"
#include "collect/rawresourceref.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/ossurface.h"
#include "storage/fpath.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// The largest pixel memory a bitmap takes.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

FUnknown* createDIBitmap()
{
    return static_cast<CmObject*>(new UDIBitmap());
}

bool isSupportedDepth(int32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bytes per row, rounded up to a multiple of 4. Five pixels at 24 bits take 15 bytes and give 16;
// 33 pixels at 1 bit take 5 bytes and give 8. The 64-bit arithmetic keeps width * 4 from
// overflowing for large widths.
int64_t strideFor(int64_t width, int32_t bits)
{
    int64_t bytes;
    if (bits == 1)
        bytes = (width + 7) / 8;
    else if (bits == 4)
        bytes = (width + 1) / 2;
    else
        bytes = width * (bits / 8);
    return (bytes + 3) & ~int64_t(3);
}

} // namespace

MetaClass UDIBitmap::metaClass("UDIBitmap", &createDIBitmap, nullptr, &UBitmap::metaClass, 0);

// A count of 0 or less leaves the palette empty, and larger counts are cut to 65536 entries.
UDibPalette::UDibPalette(int32_t count)
{
    if (count > 0)
        colors_.assign(size_t(std::min(count, 1 << 16)), 0);
}

void UDibPalette::set(int32_t index, uint32_t rgb)
{
    if (index >= 0 && index < getCount())
        colors_[size_t(index)] = rgb;
}

// An index out of range gives 0, which is also black; getColor tells the two apart by its result.
uint32_t UDibPalette::get(int32_t index) const
{
    return index >= 0 && index < getCount() ? colors_[size_t(index)] : 0;
}

bool UDibPalette::getColor(int32_t index, UColor& out) const
{
    if (index < 0 || index >= getCount())
        return false;
    out.setRGB(colors_[size_t(index)]);
    return true;
}

// Linear search over the full 32 bits, so an entry with a nonzero top byte does not match a plain
// 0x00RRGGBB value. Among duplicates the lowest index wins.
int32_t UDibPalette::indexOf(uint32_t rgb) const
{
    for (int32_t i = 0; i < getCount(); ++i) {
        if (colors_[size_t(i)] == rgb)
            return i;
    }
    return -1;
}

UDIBitmap::UDIBitmap() : UBitmap(Point(1, 1))
{
}

UDIBitmap::UDIBitmap(const Point& size, int32_t bitsPerPixel, const UDibPalette* palette) : UBitmap(size)
{
    opacity_ = 255;
    createSection(bitsPerPixel, palette);
}

// The copy is made at 32 bits whatever the depth of other. Only another UDIBitmap has an opacity
// to take over, hence the type test before the cast.
UDIBitmap::UDIBitmap(UBitmap* other) : UBitmap(other ? Point(other->getWidth(), other->getHeight()) : Point(1, 1))
{
    if (!other)
        return;
    if (createSection(32, nullptr))
        copyFromBitmap(other, other->getBounds(), getBounds(), UDrawDevice::kTransferCopy);
    if (other->isTypeOf("UDIBitmap"))
        opacity_ = static_cast<UDIBitmap*>(other)->opacity_;
}

// The reference on the path is kept until destruction, even when loading fails.
UDIBitmap::UDIBitmap(FPath* path, int32_t loadFlags) : UBitmap(Point(1, 1))
{
    if (!path)
        return;
    path->addRef();
    source_ = path;
    adoptLoaded(loadImage(*path, loadFlags));
}

UDIBitmap::UDIBitmap(FStream* stream, int32_t loadFlags) : UBitmap(Point(1, 1))
{
    if (stream)
        adoptLoaded(loadImage(*stream, loadFlags));
}

UDIBitmap::UDIBitmap(RawResourceRef* resource, int32_t loadFlags) : UBitmap(Point(1, 1))
{
    opacity_ = 255;
    if (!resource)
        return;
    // The stream is opened here and so released here, unlike the one passed to the stream
    // constructor, which stays the caller's.
    if (FStream* stream = resource->openStream()) {
        adoptLoaded(loadImage(*stream, loadFlags));
        stream->release();
    }
}

// Consumes the caller's reference on loaded, whether or not its content is taken. The opacity is
// not taken over, so this bitmap keeps its own.
void UDIBitmap::adoptLoaded(UDIBitmap* loaded)
{
    if (!loaded)
        return;
    const DibHeader* header = loaded->header_.get();
    const int32_t height = loaded->size_.y;
    // Content is taken only if the memory matches the size exactly: 10 by 4 pixels at 24 bits have
    // a stride of 32 and need 128 bytes. Otherwise this bitmap stays as it was.
    if (header && loaded->hasPixels() && loaded->size_.x > 0 && height > 0 &&
        int64_t(loaded->pixels_.size()) == int64_t(loaded->getStride()) * height) {
        // Must come before the reset, because it does nothing once the surface is gone.
        loaded->beginPixelAccess();
        // The loaded bitmap's surface wraps the pixel memory that moves here.
        loaded->handle_.reset();
        pixels_.swap(loaded->pixels_);
        header_ = std::move(loaded->header_);
        colorKey_ = std::move(loaded->colorKey_);
        size_ = loaded->size_;
    }
    loaded->release();
}

UDIBitmap::~UDIBitmap()
{
    if (source_)
        source_->release();
    // The surface may wrap pixels_, so it is dropped here. handle_ belongs to the UBitmap base,
    // whose members are destroyed after those of this class.
    handle_.reset();
}

// copyRect is not const, hence the cast. When it yields nothing, as for a bitmap without pixels,
// the clone is a default bitmap that keeps only the opacity.
CmObject* UDIBitmap::clone() const
{
    UDIBitmap* self = const_cast<UDIBitmap*>(this);
    if (UBitmap* copy = self->copyRect(getBounds()))
        return copy;
    UDIBitmap* empty = new UDIBitmap();
    empty->opacity_ = opacity_;
    return empty;
}

// Replaces header and pixels for the current size_. The old content is dropped first, the surface
// before the memory it may wrap, so a failed call leaves the bitmap without pixels. A negative
// height is recorded in the header only: size (10, -4) ends as header height -4 and size_ (10, 4).
// getRow does not look at that sign, so row 0 is at the start of the memory either way.
bool UDIBitmap::createSection(int32_t bitsPerPixel, const UDibPalette* palette)
{
    handle_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
    header_.reset();
    int32_t width = size_.x;
    int32_t height = size_.y;
    const bool topDown = height < 0;
    // INT32_MIN has no positive counterpart; it becomes 0 and is refused below.
    if (topDown)
        height = height == INT32_MIN ? 0 : -height;
    if (width <= 0 || height <= 0 || !isSupportedDepth(bitsPerPixel))
        return false;
    if (bitsPerPixel < 16 && !palette)
        return false;
    const int64_t stride = strideFor(width, bitsPerPixel);
    // Divided rather than multiplied: for sides near the ends of int32 the product passes 64 bits.
    if (stride > kMaxPixelBytes / height)
        return false;
    try {
        auto header = std::make_unique<DibHeader>();
        header->width = width;
        header->height = topDown ? -height : height;
        header->bitCount = int16_t(bitsPerPixel);
        // The table takes the palette's length, which need not be 2 to the power of the depth, so
        // readers have to check an index against the table size.
        if (bitsPerPixel < 16) {
            header->colorsUsed = palette->getCount();
            header->colorTable.resize(size_t(palette->getCount()));
            for (int32_t i = 0; i < palette->getCount(); ++i)
                header->colorTable[size_t(i)] = palette->get(i) & 0xFFFFFFu;
        }
        // Zeroed memory means black, and at 32 bits also alpha 0, until something is drawn or
        // filled.
        pixels_.assign(size_t(stride * height), 0);
        header_ = std::move(header);
    } catch (const std::bad_alloc&) {
        pixels_.clear();
        header_.reset();
        return false;
    }
    size_ = UPoint(width, height);
    return true;
}

// size_ takes the new value even when the creation then fails.
bool UDIBitmap::createSection(const Point& size, int32_t bitsPerPixel, const UDibPalette* palette)
{
    size_ = UPoint(size.x, size.y);
    return createSection(bitsPerPixel, palette);
}

int32_t UDIBitmap::getStride() const
{
    return int32_t(strideFor(size_.x > 0 ? size_.x : 0, getBitsPerPixel()));
}

// A colorsUsed of 0 stands for the full table, 256 colours at 8 bits. Depths above 8 have no table
// and give 0.
int32_t UDIBitmap::getColorCount() const
{
    if (!header_ || header_->bitCount > 8)
        return 0;
    return header_->colorsUsed ? header_->colorsUsed : (1 << header_->bitCount);
}

// The caller owns the returned palette and deletes it, as copyRect does through its unique_ptr.
UDibPalette* UDIBitmap::getPalette() const
{
    if (!header_ || header_->bitCount > 8)
        return nullptr;
    UDibPalette* palette = new UDibPalette(int32_t(header_->colorTable.size()));
    for (size_t i = 0; i < header_->colorTable.size(); ++i)
        palette->set(int32_t(i), header_->colorTable[i]);
    return palette;
}

// The offset is computed in size_t. The row ends with up to 3 padding bytes that hold no pixels.
uint8_t* UDIBitmap::getRow(int32_t row)
{
    if (!hasPixels() || row < 0 || row >= size_.y)
        return nullptr;
    return pixels_.data() + size_t(row) * size_t(getStride());
}

// The surface is made on first use and shares the pixel memory instead of copying it, so pixels_
// must not be reallocated while it exists. Depths other than 32 bits are not wrapped;
// drawingSurface serves them with a copy.
OsSurface* UDIBitmap::getHandle()
{
    if (!handle_) {
        if (!hasPixels())
            createPixels();
        if (is32())
            handle_ = OsSurface::wrap(pixels_.data(), size_.x, size_.y, getStride());
    }
    return handle_.get();
}

// At 32 bits this is the shared surface and scratch is untouched. Otherwise scratch owns a
// converted copy: the pointer lasts only as long as scratch, and drawing into it does not reach
// pixels_.
OsSurface* UDIBitmap::drawingSurface(std::unique_ptr<OsSurface>& scratch)
{
    if (!hasPixels())
        return nullptr;
    if (getBitsPerPixel() == 32)
        return getHandle();
    scratch = makeSurfaceCopy();
    return scratch.get();
}

// Converts the depths below 32 bits to opaque 32-bit pixels. The colour key is not applied here.
std::unique_ptr<OsSurface> UDIBitmap::makeSurfaceCopy()
{
    std::unique_ptr<OsSurface> surface = OsSurface::create(size_.x, size_.y);
    if (!surface || !header_)
        return nullptr;
    const OsPixels& out = surface->pixels();
    const int32_t bits = header_->bitCount;
    auto tableColor = [this](uint32_t index) -> OsPixel {
        // Pixel data can hold an index beyond a short table; it becomes opaque black instead of a
        // read past the end.
        const uint32_t rgb = index < header_->colorTable.size() ? header_->colorTable[index] : 0;
        return 0xFF000000u | (rgb & 0xFFFFFFu);
    };
    for (int32_t y = 0; y < size_.y; ++y) {
        const uint8_t* row = getRow(y);
        OsPixel* d = out.row(y);
        for (int32_t x = 0; x < size_.x; ++x) {
            switch (bits) {
            case 24:
                d[x] = 0xFF000000u | (OsPixel(row[x * 3 + 2]) << 16) | (OsPixel(row[x * 3 + 1]) << 8) | row[x * 3];
                break;
            case 16: {
                const uint32_t v = uint32_t(row[x * 2]) | (uint32_t(row[x * 2 + 1]) << 8);
                // Widens 5 bits to 8 by repeating the top bits, so the full range is reached: 31
                // gives 248 + 7 = 255, 16 gives 128 + 4 = 132.
                auto expand = [](uint32_t c) { return (c << 3) | (c >> 2); };
                d[x] = 0xFF000000u | (expand((v >> 10) & 31) << 16) | (expand((v >> 5) & 31) << 8) | expand(v & 31);
                break;
            }
            case 8:
                d[x] = tableColor(row[x]);
                break;
            case 4:
                // Two pixels share a byte, the left (even) one in the high half.
                d[x] = tableColor((x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4));
                break;
            case 1:
                // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0.
                d[x] = tableColor((row[x / 8] >> (7 - (x & 7))) & 1);
                break;
            default:
                d[x] = 0;
                break;
            }
        }
    }
    surface->markDirty();
    return surface;
}

// Calls pixels() for its effect on the surface and drops the result. Direct pixel work such as
// fill calls this first and pixelsChanged afterwards.
void UDIBitmap::beginPixelAccess()
{
    if (handle_)
        handle_->pixels();
}

void UDIBitmap::pixelsChanged()
{
    if (handle_)
        handle_->markDirty();
    markModified();
}

// At 32 bits with an opacity of 0 to 255 the key is also turned into alpha: matching pixels get 0,
// the others 255, and earlier alpha values are lost. Premultiplying then clears the colour of the
// matching pixels. In other cases only the base class handles the key.
void UDIBitmap::setTransparentColor(const UColor& key)
{
    UBitmap::setTransparentColor(key);
    if (is32() && opacity_ >= 0 && opacity_ <= 255) {
        const uint8_t r = uint8_t(key.red >> 8), g = uint8_t(key.green >> 8), b = uint8_t(key.blue >> 8);
        forEachPixel32([&](uint8_t* p) { p[3] = (p[0] == b && p[1] == g && p[2] == r) ? 0 : 255; });
        premultiplyAlpha();
    }
}

// Only alpha changes; colour that premultiplying has darkened or cleared is not restored.
void UDIBitmap::makeOpaque()
{
    UBitmap::makeOpaque();
    forEachPixel32([](uint8_t* p) { p[3] = 255; });
}

// Judged by depth, not by content: a 32-bit bitmap counts as transparent even when every alpha is
// 255.
bool UDIBitmap::hasTransparency() const
{
    return colorKey_ != nullptr || getBitsPerPixel() == 32;
}

void UDIBitmap::fill(const UColor& colour)
{
    const uint8_t r = uint8_t(colour.red >> 8), g = uint8_t(colour.green >> 8), b = uint8_t(colour.blue >> 8);
    const int32_t bits = getBitsPerPixel();
    if (!hasPixels() || (bits != 32 && bits != 24)) {
        UBitmap::fill(colour);
        return;
    }
    beginPixelAccess();
    // Each row starts again from getRow, which skips the padding at the end of the previous one.
    for (int32_t y = 0; y < size_.y; ++y) {
        uint8_t* p = getRow(y);
        for (int32_t x = 0; x < size_.x; ++x) {
            *p++ = b;
            *p++ = g;
            *p++ = r;
            if (bits == 32)
                *p++ = 255;
        }
    }
    pixelsChanged();
}

UBitmap* UDIBitmap::copyRect(const Rect& rect)
{
    // Swapped edges are put in order before clipping, so the copy can be smaller than the
    // rectangle asked for.
    Rect r(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
           std::max(rect.top, rect.bottom));
    Rect clamped;
    if (!hasPixels() || !Rect::getIntersection(r, getBounds(), clamped) || clamped.isEmpty())
        return nullptr;
    const int32_t bits = getBitsPerPixel();
    // Below 8 bits a pixel need not start on a byte boundary, so the byte copy further down cannot
    // serve it.
    if (bits < 8)
        return UBitmap::copyRect(rect);
    std::unique_ptr<UDibPalette> palette(getPalette());
    UDIBitmap* copy = new UDIBitmap(Point(clamped.getWidth(), clamped.getHeight()), bits, palette.get());
    if (!copy->hasPixels()) {
        copy->release();
        return nullptr;
    }
    beginPixelAccess();
    const int32_t bytesPerPixel = bits / 8;
    // Copied row by row because the strides differ: at 24 bits a source 10 pixels wide has 32
    // bytes per row, a copy 5 pixels wide has 16.
    for (int32_t y = 0; y < clamped.getHeight(); ++y)
        std::memcpy(copy->getRow(y), getRow(clamped.top + y) + clamped.left * bytesPerPixel,
                    size_t(clamped.getWidth() * bytesPerPixel));
    copy->opacity_ = opacity_;
    if (colorKey_)
        copy->setTransparentColor(*colorKey_);
    return copy;
}

uint8_t* UDIBitmap::pixelAt(const Point& point)
{
    uint8_t* row = getRow(point.y);
    if (!row || getBitsPerPixel() != 32 || point.x < 0 || point.x >= size_.x)
        return nullptr;
    return row + point.x * 4;
}

// Hands out the four stored bytes as they are, blue first and alpha last, without undoing
// premultiplied alpha. False, with value untouched, outside the bitmap or at another depth than 32
// bits.
bool UDIBitmap::getPixel(const Point& point, uint32_t& value)
{
    uint8_t* p = pixelAt(point);
    if (!p)
        return false;
    beginPixelAccess();
    std::memcpy(&value, p, 4);
    return true;
}

bool UDIBitmap::setPixel(const Point& point, uint32_t value)
{
    uint8_t* p = pixelAt(point);
    if (!p)
        return false;
    std::memcpy(p, &value, 4);
    pixelsChanged();
    return true;
}

// Not repeatable: 200 at alpha 128 becomes 100, and a second call makes it 50. Alpha 255 is
// skipped because the shift would turn 255 into 254.
void UDIBitmap::premultiplyAlpha()
{
    forEachPixel32([](uint8_t* p) {
        const uint32_t a = p[3];
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
        } else if (a != 255) {
            for (int32_t i = 0; i < 3; ++i)
                p[i] = uint8_t((p[i] * a) >> 8);
        }
    });
}

// Reverses premultiplyAlpha up to rounding: 100 at alpha 128 gives 200 again. The cap is needed
// because 255 at alpha 255 gives 256. At alpha 0 there is no colour left to recover.
void UDIBitmap::unpremultiplyAlpha()
{
    forEachPixel32([](uint8_t* p) {
        const uint32_t a = p[3];
        if (a != 0) {
            for (int32_t i = 0; i < 3; ++i)
                p[i] = uint8_t(std::min<uint32_t>(p[i] * 256u / a, 255u));
        }
    });
}

// Colour bytes are not rescaled, so premultiplied pixels no longer match their new alpha.
void UDIBitmap::setAlpha(uint8_t value)
{
    forEachPixel32([value](uint8_t* p) { p[3] = value; });
}

// Lifts lower alphas to value and keeps higher ones: with 100, 40 becomes 100 and 180 stays. At
// 255 every pixel would end opaque, so makeOpaque does it and updates the base class too.
void UDIBitmap::raiseAlpha(uint8_t value)
{
    if (value == 255) {
        makeOpaque();
        return;
    }
    forEachPixel32([value](uint8_t* p) { p[3] = std::max(p[3], value); });
}

// Keeps alpha as the shape and replaces the colour with the premultiplied tint: red 255 at alpha
// 128 gives 127, and at alpha 255 it gives 254. The result reports only whether the opacity lies
// within 0 to 255.
bool UDIBitmap::tint(const UColor& colour)
{
    if (opacity_ < 0 || opacity_ > 255)
        return false;
    const uint32_t r = colour.red >> 8, g = colour.green >> 8, b = colour.blue >> 8;
    forEachPixel32([&](uint8_t* p) {
        const uint32_t a = p[3];
        p[0] = uint8_t((b * a) >> 8);
        p[1] = uint8_t((g * a) >> 8);
        p[2] = uint8_t((r * a) >> 8);
    });
    return true;
}

// With a valid opacity and a mode that is not a disabled one, drawing goes through drawAlpha, and
// the mode itself is not passed on. The base class draws the rest.
void UDIBitmap::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    if (!isDisabledMode(mode) && opacity_ >= 0 && opacity_ <= 255) {
        drawAlpha(device, source, destination, uint8_t(opacity_), 6);
        return;
    }
    UBitmap::draw(device, source, destination, mode);
}

} // namespace vorn
