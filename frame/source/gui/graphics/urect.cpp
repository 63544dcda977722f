// URect and UPoint: class records, attribute form and binary form.
#include "gui/graphics/urect.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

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
