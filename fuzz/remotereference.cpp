// Fuzz harness of remote object references as they arrive from other computers: the stream form
// read in both byte orders, and a reference that reads written back and read again.
#include "collect/fmemorystream.h"
#include "network/reference.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const int16_t order : {FStreamer::kBigEndian, FStreamer::kLittleEndian}) {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setByteOrder(order);
        stream->writeRaw(data, int64_t(size));
        stream->rewind();
        IPtr<Reference> reference = IPtr<Reference>::adopt(new Reference);
        if (!reference->readFromStream(*stream))
            continue;
        IPtr<FMemoryStream> again = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        again->setByteOrder(order);
        if (reference->writeToStream(*again)) {
            again->rewind();
            IPtr<Reference> copy = IPtr<Reference>::adopt(new Reference);
            copy->readFromStream(*again);
        }
    }
    return 0;
}
