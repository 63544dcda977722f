// Fuzz harness of the RIFF chunk reader: the outer header and the chunk tree below it, lists
// descended into, in either byte order.
#include "base/fstreamer.h"
#include "collect/friffile.h"
#include "fuzzinput.h"

using namespace vorn;

namespace {

constexpr int32_t kList = 0x4C495354; // "LIST"

// Reads the chunks between the stream position and end, descending into lists.
void walk(FRiffFile& chunker, FMemoryStream& stream, int64_t end, int32_t depth, int32_t& budget)
{
    while (stream.tell() + 8 <= end && --budget > 0) {
        int32_t identifier = 0;
        int32_t size = 0;
        if (!chunker.readChunkHeader(identifier, size))
            return;
        const int64_t dataEnd = stream.tell() + size;
        int32_t type = 0;
        if (identifier == kList && depth < 32 && size >= 4 && stream.readInt32(type))
            walk(chunker, stream, dataEnd, depth + 1, budget);
        if (chunker.seek(dataEnd, FStreamer::kSeekSet) != dataEnd)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const int16_t order : {FStreamer::kBigEndian, FStreamer::kLittleEndian}) {
        IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
        stream->setByteOrder(order);
        FRiffFile chunker(*stream);
        int32_t form = 0;
        int32_t length = 0;
        if (!chunker.readForm(form, length))
            continue;
        int32_t budget = 4096;
        walk(chunker, *stream, stream->tell() + length, 0, budget);
    }
    return 0;
}
