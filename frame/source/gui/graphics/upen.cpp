// UPen: class record, copying and binary form.
#include "gui/graphics/upen.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"

namespace vorn {

namespace {

FUnknown* createPen()
{
    return static_cast<CmObject*>(new UPen());
}

} // namespace

MetaClass UPen::metaClass("UPen", &createPen, nullptr, &CmObject::metaClass);

UPen::UPen(const UPen& other)
    : CmObject(other), mode(other.mode), style(other.style), width(other.width), color(other.color),
      opacity(other.opacity), antialias(other.antialias)
{
}

UPen& UPen::operator=(const UPen& other)
{
    mode = other.mode;
    style = other.style;
    width = other.width;
    color = other.color;
    opacity = other.opacity;
    antialias = other.antialias;
    return *this;
}

// Reads in the same order as writeBinary. The values carry no tags, so a field added, moved or
// resized on one side needs the same change on the other. The locals start at zero, so a read that
// leaves its argument untouched puts 0 or false into the pen, not the pen's former value.
bool UPen::readBinary(CmStreamContext& archive)
{
    color.readBinary(archive);
    FStreamer& s = archive.getStreamer();
    int16_t m = 0, st = 0;
    int32_t w = 0;
    float o = 0;
    bool a = false;
    s.readInt16(m);
    s.readInt16(st);
    s.readInt32(w);
    s.readFloat(o);
    s.readBool(a);
    mode = m;
    style = st;
    width = w;
    opacity = o;
    antialias = a;
    // The result is asked for once, after the fields are assigned, so on false the pen has already
    // changed.
    return archive.getResult() == 0;
}

bool UPen::writeBinary(CmStreamContext& archive) const
{
    color.writeBinary(archive);
    FStreamer& s = archive.getStreamer();
    s.writeInt16(mode);
    s.writeInt16(style);
    s.writeInt32(width);
    s.writeFloat(opacity);
    s.writeBool(antialias);
    return archive.getResult() == 0;
}

} // namespace vorn
