// The catalogued byte buffer.
#include "collect/cmbuffer.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createCmBuffer() { return static_cast<CmObject*>(new CmBuffer); }

// The first piece of the announced bytes read at once; later pieces double.
constexpr uint64_t kFirstPiece = 64 * 1024;

} // namespace

MetaClass CmBuffer::metaClass("CmBuffer", &createCmBuffer, nullptr, &CmObject::metaClass);

bool CmBuffer::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("CmBuffer", true))
        return false;
    return equals(*static_cast<const CmBuffer*>(other));
}

bool CmBuffer::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeInt32u(getSize()) || !streamer.writeInt32u(getFill()))
        return false;
    return getSize() == 0 || streamer.writeRaw(getData(), getSize()) == int64_t(getSize());
}

bool CmBuffer::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    uint32_t size = 0;
    uint32_t fill = 0;
    if (!streamer.readInt32u(size) || !streamer.readInt32u(fill))
        return false;
    // The announced size is taken piece by piece, so a corrupt size cannot claim more memory
    // than the stream really holds.
    uint64_t got = 0;
    uint64_t piece = kFirstPiece;
    if (size == 0)
        setSize(0);
    while (got < size) {
        const uint64_t want = std::min<uint64_t>(piece, size - got);
        if (!setSize(uint32_t(got + want)))
            return false;
        if (streamer.readRaw(getData() + got, int64_t(want)) != int64_t(want)) {
            setSize(uint32_t(got));
            return false;
        }
        got += want;
        piece *= 2;
    }
    return setFillSize(fill);
}

} // namespace vorn
