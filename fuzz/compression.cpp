// Fuzz harness of the compressed streams: whole-stream decompression, reading with seeks back
// and forth, and the in-memory copy of an entry of claimed size.
#include "storage/fcompressionengine.h"
#include "fuzzinput.h"
#include "storage/fcompressionstream.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first two bytes choose the block size and the claimed size, the rest is zlib data.
    if (size < 2)
        return 0;
    const int32_t blockSize = 1 + data[0] * 97;
    const int64_t claimed = int64_t(data[1]) << (data[1] & 31);
    auto engine = IPtr<FCompressionEngine>::adopt(new ZLib::ZLibEngine);
    {
        IPtr<FMemoryStream> source = fuzz::streamOf(data + 2, size - 2);
        auto target = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        FCompressionStream::decompress(*source, *target, engine, nullptr, blockSize);
    }
    {
        IPtr<FMemoryStream> source = fuzz::streamOf(data + 2, size - 2);
        auto stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(source, engine));
        if (stream->beginDecompress(claimed)) {
            char block[512];
            stream->readRaw(block, sizeof block);
            stream->seek(blockSize, FStreamer::kSeekSet);
            stream->seek(3, FStreamer::kSeekSet);
            stream->readRaw(block, sizeof block);
            stream->isDecompressionComplete();
        }
    }
    {
        IPtr<FMemoryStream> source = fuzz::streamOf(data + 2, size - 2);
        auto stream = IPtr<FCompressionStream>::adopt(new FCompressionStream(source, engine));
        if (stream->beginDecompress(claimed)) {
            DecompressedCopy copy(stream);
            FStream* content = copy.getStream();
            char block[512];
            content->readRaw(block, sizeof block);
        }
    }
    return 0;
}
