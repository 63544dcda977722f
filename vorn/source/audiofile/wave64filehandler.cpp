// The Wave64 header: reading the riff, format, data and broadcast chunks, writing a new header
// with its marker chunk and patching the 64-bit sizes when the data is complete.
#include "audiofile/wave64filehandler.h"

#include "audiofile/wavefilehandler.h"
#include "collect/fstream.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

constexpr int64_t kChunkHeader = 24;
// The riff header: identifier, size and the form type.
constexpr int64_t kRiffHeader = 40;
constexpr int64_t kRiffSizeAt = 16;
// A marker chunk of no loops holds the count and four zero records of four 64-bit values.
constexpr int32_t kMarkerRecords = 4;
constexpr uint64_t kMarkerSize = 28 + 32 * kMarkerRecords;

bool isChunk(const uint8_t* bytes, const Wave64FileHandler::Identifier& identifier)
{
    return std::memcmp(bytes, identifier, 16) == 0;
}

int64_t alignedTo8(int64_t position)
{
    return (position + 7) & ~int64_t(7);
}

} // namespace

// The identifiers' first three groups are stored little-endian, the last eight bytes as written.
const Wave64FileHandler::Identifier Wave64FileHandler::kRiff = {
    0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const Wave64FileHandler::Identifier Wave64FileHandler::kWave = {
    0x77, 0x61, 0x76, 0x65, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const Wave64FileHandler::Identifier Wave64FileHandler::kFormat = {
    0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const Wave64FileHandler::Identifier Wave64FileHandler::kData = {
    0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const Wave64FileHandler::Identifier Wave64FileHandler::kMarker = {
    0x56, 0x62, 0xF7, 0xAB, 0x2D, 0x39, 0xD2, 0x11, 0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const Wave64FileHandler::Identifier Wave64FileHandler::kBroadcast = {
    0x62, 0x65, 0x78, 0x74, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool Wave64FileHandler::parseHeader(FStream& stream)
{
    // The walk goes to the stream's end, whatever the riff size says: a truncated file and a
    // recording whose header was never finished hold their frames behind a size that is wrong.
    const int64_t end = lengthOf(stream);
    uint8_t head[kRiffHeader];
    if (end < kRiffHeader || !readAt(stream, 0, head, int32_t(kRiffHeader)) || !isChunk(head, kRiff) ||
        !isChunk(head + 24, kWave))
        return false;
    format_.broadcast.reset();
    bool formatSeen = false;
    int64_t dataAt = -1;
    uint64_t dataSize = 0;
    bool lastWasData = false;
    int64_t position = kRiffHeader;
    // The walk goes on behind the data, where other writers put their metadata chunks; a chunk
    // that reaches past the end is not read, and ends the walk.
    for (int32_t n = 0; n < kMaxChunks && position + kChunkHeader <= end; ++n) {
        uint8_t chunk[kChunkHeader];
        if (!readAt(stream, position, chunk, int32_t(kChunkHeader)))
            return false;
        // The size counts the chunk's header.
        const uint64_t size = get64(chunk + 16, false);
        const int64_t body = position + kChunkHeader;
        const uint64_t bodyBytes = size < uint64_t(kChunkHeader) ? 0 : size - uint64_t(kChunkHeader);
        const auto bodySize = int64_t(std::min<uint64_t>(bodyBytes, uint64_t(end)));
        if (!formatSeen && isChunk(chunk, kFormat)) {
            if (size < uint64_t(kChunkHeader) || !WaveFileHandler::parseFormatBody(stream, body, bodySize, format_, true))
                return false;
            formatSeen = true;
        } else if (isChunk(chunk, kBroadcast)) {
            readBroadcastChunk(stream, body, bodySize);
        } else if (dataAt < 0 && isChunk(chunk, kData)) {
            dataAt = body;
            dataSize = bodyBytes;
        }
        // A size below the header's own cannot lead to the next chunk (the data chunk of a
        // recording whose header was never finished has size 0), and one past the end is cut:
        // either ends the walk, and a header that is no chunk, such as the first samples behind
        // a data chunk that counts none, does not stand behind the data.
        const bool ends = size < uint64_t(kChunkHeader) || size > uint64_t(end - position);
        if (ends && dataAt != body)
            break;
        lastWasData = dataAt == body;
        if (ends)
            break;
        position = alignedTo8(position + int64_t(size));
    }
    if (!formatSeen || dataAt < 0)
        return false;
    // The data counts frames of block align bytes, or of the frame size where another writer
    // left the block align 0. A chunk behind the data tells that a header with no frames was
    // finished so.
    const int32_t stride = format_.getFrameStride();
    const auto declared = stride > 0 ? int64_t(std::min<uint64_t>(dataSize / uint64_t(stride), uint64_t(end))) : 0;
    format_.frames = framesHeld(end, dataAt, stride, declared, !lastWasData);
    dataOffset_ = dataAt;
    return true;
}

bool Wave64FileHandler::canWrite() const
{
    return WaveFileHandler::hasWaveForm(format_);
}

bool Wave64FileHandler::writeHeader(FStream& stream)
{
    if (!canWrite())
        return false;
    const AudioFileFormat& f = format_;
    const bool isFloat = f.sampleFormat == kSampleFloat;
    const bool extensible = f.channels >= 3;
    const uint32_t tag = extensible ? kWaveFormatExtensible : isFloat ? kWaveFormatFloat : kWaveFormatPcm;
    const uint32_t extension = extensible ? 22 : 0;
    const uint64_t formatSize = uint64_t(kChunkHeader) + (tag == kWaveFormatPcm ? 16 : 18 + extension);

    HeaderBuilder header(false);
    header.bytes(kRiff, 16);
    // The riff size of a new file counts the form type, the format and the marker chunk; the
    // close puts the file's length in.
    header.word64(uint64_t(kRiffHeader) + formatSize + kMarkerSize);
    header.bytes(kWave, 16);
    header.bytes(kFormat, 16);
    header.word64(formatSize);
    // The rate and the bytes per second are stored truncated.
    addWaveFormatBody(header, tag, uint32_t(f.sampleRate));
    header.zeros(int32_t(alignedTo8(header.size()) - header.size()));
    header.bytes(kMarker, 16);
    header.word64(kMarkerSize);
    header.word(0);
    header.zeros(32 * kMarkerRecords);
    header.zeros(int32_t(alignedTo8(header.size()) - header.size()));
    header.bytes(kData, 16);
    header.word64(0);
    if (!header.writeTo(stream))
        return false;
    dataOffset_ = header.size();
    return true;
}

int64_t Wave64FileHandler::getMaxFrames() const
{
    // The riff size counts the whole file.
    return getMaxFramesOfAnyLength();
}

bool Wave64FileHandler::finishHeader(FStream& stream, int64_t frames)
{
    if (dataOffset_ == 0 || frames < 0 || frames > getMaxFrames())
        return false;
    // The data chunk ends the file: no padding follows it, as readers that take the data to
    // reach the end of the file would count padding as frames.
    const int64_t dataBytes = frames * format_.getFrameSize();
    const int64_t end = dataOffset_ + dataBytes;
    uint8_t field[8];
    put64(field, uint64_t(end), false);
    return writeAt(stream, kRiffSizeAt, field, 8) && writeSizes(stream, frames, dataBytes) &&
           stream.seek(end, FStreamer::kSeekSet) == end;
}

bool Wave64FileHandler::writeSizes(FStream& stream, int64_t frames, int64_t dataBytes)
{
    uint8_t field[8];
    put64(field, uint64_t(kChunkHeader + dataBytes), false);
    return writeAt(stream, dataOffset_ - 8, field, 8);
}

} // namespace vorn
