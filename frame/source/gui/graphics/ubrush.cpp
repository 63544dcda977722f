// UBrush: class record, copying, pattern bitmap reference and persistence.
#include "gui/graphics/ubrush.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "gui/graphics/ubitmap.h"

namespace vorn {

namespace {

// Keeps a brush's settings and one counted reference on an optional pattern bitmap. Each change of
// that bitmap goes through setPatternBitmap, the destructor's included, so references taken and
// released stay balanced. The two stored forms, binary and by name, carry colour, mode, pattern,
// alpha and antialias but not the bitmap.
FUnknown* createBrush()
{
    return static_cast<CmObject*>(new UBrush());
}

} // namespace

// The 2 is the class version, which readBinary tests to tell whether an archive holds antialias.
MetaClass UBrush::metaClass("UBrush", &createBrush, nullptr, &CmObject::metaClass, 2);

int32_t modeToRasterOp(int32_t mode)
{
    return mode == 1 ? 15 : (mode == 2 ? 10 : 13);
}

UBrush::UBrush() : color(1)
{
}

UBrush::UBrush(int32_t standardIndex) : color(standardIndex)
{
}

UBrush::UBrush(const UColor& colour) : color(colour)
{
}

UBrush::UBrush(UBitmap* patternBitmap)
{
    setPatternBitmap(patternBitmap);
}

UBrush::UBrush(const UBrush& other) : CmObject(other), mode(other.mode), pattern(other.pattern), color(other.color)
{
    // patternBitmap_ is still null from its initialiser, so this takes a reference of its own and
    // releases none.
    setPatternBitmap(other.patternBitmap_);
}

UBrush::~UBrush()
{
    setPatternBitmap(nullptr);
}

void UBrush::assign(const UBrush& other)
{
    color = other.color;
    mode = other.mode;
    pattern = other.pattern;
    setPatternBitmap(other.patternBitmap_);
    alpha = other.alpha;
    antialias = other.antialias;
}

void UBrush::setPatternBitmap(UBitmap* bitmap)
{
    // Taking the new reference first matters when the same bitmap is set again: releasing first
    // could destroy it.
    if (bitmap)
        bitmap->addRef();
    UBitmap* old = patternBitmap_;
    patternBitmap_ = bitmap;
    if (old)
        old->release();
}

bool UBrush::isEqual(const UBrush& other) const
{
    return color.equals(other.color) && mode == other.mode && pattern == other.pattern && alpha == other.alpha &&
           antialias == other.antialias;
}

bool UBrush::readBinary(CmStreamContext& archive)
{
    color.readBinary(archive);
    FStreamer& s = archive.getStreamer();
    int16_t m = 0, p = 0;
    float a = 0;
    s.readInt16(m);
    s.readInt16(p);
    s.readFloat(a);
    mode = m;
    pattern = p;
    alpha = a;
    // Version 1 data ends after alpha; antialias then keeps the value it had.
    if (archive.getVersion() >= 2) {
        bool anti = false;
        s.readBool(anti);
        antialias = anti;
    }
    return archive.getResult() == 0;
}

bool UBrush::writeBinary(CmStreamContext& archive) const
{
    // Order and widths must match readBinary, with antialias last since the older version lacks
    // it.
    color.writeBinary(archive);
    FStreamer& s = archive.getStreamer();
    s.writeInt16(mode);
    s.writeInt16(pattern);
    s.writeFloat(alpha);
    s.writeBool(antialias);
    return archive.getResult() == 0;
}

bool UBrush::store(FAttributes& attributes) const
{
    attributes.storeObject("Color", color);
    attributes.setInt("Mode", mode);
    attributes.setInt("Pattern", pattern);
    attributes.setFloat("Alpha", alpha);
    attributes.setInt("Antialias", antialias ? 1 : 0);
    return true;
}

bool UBrush::restore(const FAttributes& attributes)
{
    attributes.restoreObject("Color", color);
    attributes.getInt16("Mode", mode);
    attributes.getInt16("Pattern", pattern);
    attributes.getFloat("Alpha", alpha);
    attributes.getBool("Antialias", antialias);
    return true;
}

} // namespace vorn
