// Fuzz harness of the chunk list: the chunk chain of a file read as an audio file reader reads
// it, then freeing, writing, merging and moving chunks in a copy of the file.
#include "fuzzinput.h"
#include "storage/fchunklist.h"

#include <cstring>
#include <deque>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses the alignment and whether sizes are big-endian; the rest is the
    // chain of chunks.
    if (size == 0)
        return 0;
    const uint16_t alignment = uint16_t(1 + (data[0] & 7));
    const bool bigEndian = (data[0] & 8) != 0;
    IPtr<FMemoryStream> file = fuzz::streamOf(data + 1, size - 1);
    const int64_t length = file->getSize();
    const uint8_t* bytes = file->getData();

    const WaveChunkID freeId("FREE");
    const WaveChunkID junk("JUNK");
    const AiffChunkID freeAiff("FREE");
    std::deque<WaveChunkID> waveIds;
    std::deque<AiffChunkID> aiffIds;
    ChunkList list(bigEndian ? static_cast<const IChunkHeader&>(freeAiff) : freeId, alignment);
    int64_t at = 0;
    for (int32_t count = 0; at + 8 <= length && count < 256; ++count) {
        char id[5] = {};
        std::memcpy(id, bytes + at, 4);
        const uint8_t* field = bytes + at + 4;
        const uint32_t chunkSize = bigEndian ? uint32_t(field[0] << 24 | field[1] << 16 | field[2] << 8 | field[3])
                                             : uint32_t(field[3] << 24 | field[2] << 16 | field[1] << 8 | field[0]);
        const IChunkHeader* header = nullptr;
        if (bigEndian)
            header = &aiffIds.emplace_back(id);
        else
            header = &waveIds.emplace_back(id);
        list.add(*header, at, chunkSize);
        at += 8 + int64_t(chunkSize);
        at += (alignment - at % alignment) % alignment;
    }
    list.truncate(length);
    for (int32_t i = 0; i < list.count(); ++i) {
        const FChunkInfo* chunk = list.at(i);
        list.dataSize(*chunk);
        list.capacity(*chunk);
        list.isFree(*chunk);
    }
    list.freeChunks(*file, junk);
    const uint8_t payload[] = {'f', 'u', 'z', 'z', 'e', 'd'};
    IPtr<FMemoryStream> chunkData = fuzz::streamOf(payload, sizeof payload);
    list.writeChunk(*file, bigEndian ? static_cast<const IChunkHeader&>(aiffIds.emplace_back("data"))
                                     : waveIds.emplace_back("data"), *chunkData);
    list.defragment(*file);
    return 0;
}
