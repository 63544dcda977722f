// URect and UPoint: class records, attribute form and binary form.
#include "gui/graphics/urect.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <utility>

namespace vorn {

namespace {

FUnknown* createRect()
{
    return static_cast<CmObject*>(new URect());
}

FUnknown* createPoint()
{
    return static_cast<CmObject*>(new UPoint());
}

// A short read leaves 0, whatever the streamer did with the value.
void readCoordinate(FStreamer& streamer, int32_t& value)
{
    if (!streamer.readInt32(value))
        value = 0;
}

} // namespace

MetaClass URect::metaClass("URect", &createRect, nullptr, &CmObject::metaClass);
MetaClass UPoint::metaClass("UPoint", &createPoint, nullptr, &CmObject::metaClass);

URect::URect(const Point& origin, int32_t width, int32_t height)
    : Rect(origin.x, origin.y, int32_t(uint32_t(origin.x) + uint32_t(width)),
           int32_t(uint32_t(origin.y) + uint32_t(height)))
{
}

void URect::splitMove(const Rect& other, Rect& stripA, Rect& stripB, Rect& overlap) const
{
    const Rect& r = *this;
    const Rect& s = other;
    if (!Rect::intersects(r, s) || (r.left == s.left && r.top == s.top)) {
        stripA = Rect(0, 0, 0, 0);
        stripB = Rect(0, 0, 0, 0);
        overlap = r;
        return;
    }
    const bool leftOfThis = s.left < r.left;
    if (s.top < r.top) {
        stripA = Rect(r.left, s.bottom, r.right, r.bottom);
        stripB = leftOfThis ? Rect(s.right, r.top, r.right, s.bottom) : Rect(r.left, r.top, s.left, s.bottom);
        overlap = leftOfThis ? Rect(r.left, r.top, s.right, s.bottom) : Rect(s.left, r.top, r.right, s.bottom);
    } else {
        stripA = Rect(r.left, r.top, r.right, s.top);
        stripB = leftOfThis ? Rect(s.right, s.top, r.right, r.bottom) : Rect(r.left, s.top, s.left, r.bottom);
        overlap = leftOfThis ? Rect(r.left, s.top, s.right, r.bottom) : Rect(s.left, s.top, r.right, r.bottom);
    }
}

void URect::normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

void URect::setCorners(const Point& topLeft, const Point& bottomRight)
{
    left = topLeft.x;
    top = topLeft.y;
    right = bottomRight.x;
    bottom = bottomRight.y;
}

bool URect::store(FAttributes& attributes) const
{
    attributes.setInt("L", left);
    attributes.setInt("T", top);
    attributes.setInt("R", right);
    attributes.setInt("B", bottom);
    return true;
}

bool URect::restore(const FAttributes& attributes)
{
    attributes.getInt32("L", left);
    attributes.getInt32("T", top);
    attributes.getInt32("R", right);
    attributes.getInt32("B", bottom);
    return true;
}

bool URect::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    readCoordinate(s, top);
    readCoordinate(s, left);
    readCoordinate(s, bottom);
    readCoordinate(s, right);
    return archive.getResult() == 0;
}

bool URect::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    s.writeInt32(top);
    s.writeInt32(left);
    s.writeInt32(bottom);
    s.writeInt32(right);
    return archive.getResult() == 0;
}

bool UPoint::store(FAttributes& attributes) const
{
    attributes.setInt("H", x);
    attributes.setInt("V", y);
    return true;
}

bool UPoint::restore(const FAttributes& attributes)
{
    attributes.getInt32("H", x);
    attributes.getInt32("V", y);
    return true;
}

bool UPoint::readBinary(CmStreamContext& archive)
{
    readFrom(archive.getStreamer());
    return archive.getResult() == 0;
}

bool UPoint::writeBinary(CmStreamContext& archive) const
{
    writeTo(archive.getStreamer());
    return archive.getResult() == 0;
}

bool UPoint::readFrom(FStreamer& streamer)
{
    readCoordinate(streamer, x);
    readCoordinate(streamer, y);
    return true;
}

bool UPoint::writeTo(FStreamer& streamer) const
{
    streamer.writeInt32(x);
    streamer.writeInt32(y);
    return true;
}

} // namespace vorn
