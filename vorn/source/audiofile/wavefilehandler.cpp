// The Wave header: reading the "fmt ", "data" and "bext" chunks, writing a new header and
// patching its sizes and broadcast values when the data is complete.
#include "audiofile/wavefilehandler.h"

#include "collect/fstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace vorn {

namespace {

uint32_t blockAlignOf(const AudioFileFormat& format)
{
    return uint32_t(format.getFrameSize());
}

// The chunk identifiers of Wave files this handler knows of, whether it reads them or not.
bool isKnownChunk(const uint8_t* identifier)
{
    static const char* const known[] = {"RIFF", "fmt ", "data", "cue ", "elm1", "iXML", "umid", "strc", "acid",
                                        "Fake", "minf", "ovwf", "smpl", "Junk", "regn", "inst", "bext"};
    return std::any_of(std::begin(known), std::end(known),
                       [&](const char* name) { return std::memcmp(identifier, name, 4) == 0; });
}

// The last 14 bytes of the ambisonic B-format sub-formats of the extensible format.
constexpr uint8_t kAmbisonicSubFormatTail[14] = {0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86,
                                                 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};

double storedRate(const AudioFileFormat& format)
{
    return std::floor(format.sampleRate + 0.5);
}

} // namespace

bool WaveFileHandler::parseHeader(FStream& stream)
{
    // The walk goes to the stream's end, whatever the outer size says: a truncated file and a
    // recording whose header was never finished hold their frames behind a size that is wrong.
    const int64_t end = lengthOf(stream);
    uint8_t head[12];
    if (end < 12 || !readAt(stream, 0, head, 12) || !isIdentifier(head, "RIFF") || !isIdentifier(head + 8, "WAVE"))
        return false;
    const bool padded = isPadded(stream, end);
    bool formatSeen = false;
    int64_t dataAt = -1;
    int64_t dataSize = 0;
    int32_t knownBehind = 0;
    int32_t unknownBehind = 0;
    bool endsInGarbage = false;
    format_.broadcast.reset();
    // The walk goes on behind the data, where other writers put their metadata chunks; chunks
    // that reach past the end are not read.
    int64_t position = 12;
    for (int32_t n = 0; n < kMaxChunks && position + 8 <= end; ++n) {
        if (!readAt(stream, position, head, 8))
            return false;
        const int64_t body = position + 8;
        const int64_t size = get32(head + 4, false);
        const bool essentialsSeen = formatSeen && dataAt >= 0;
        if (!formatSeen && isIdentifier(head, "fmt ")) {
            if (!parseFormatBody(stream, body, size, format_, false))
                return false;
            // The two five-channel masks are read as 0x10F, the one this system writes for them.
            if (format_.channelMask == 0x1F || format_.channelMask == 0x2F)
                format_.channelMask = 0x10F;
            formatSeen = true;
        } else if (isIdentifier(head, "bext")) {
            readBroadcastChunk(stream, body, size);
        } else if (dataAt < 0 && isIdentifier(head, "data")) {
            dataAt = body;
            dataSize = size;
        }
        if (essentialsSeen && isKnownChunk(head)) {
            ++knownBehind;
        } else if (essentialsSeen && ++unknownBehind == kMaxUnknownBehind) {
            endsInGarbage = dataSize < format_.getFrameStride();
            break;
        }
        position = body + size + (padded ? size & 1 : 0);
    }
    if (!formatSeen || dataAt < 0)
        return false;
    // The data counts frames of block align bytes, or of the frame size where another writer
    // left the block align 0. Known chunks behind the data tell that a header with no frames was
    // finished so.
    const int32_t stride = format_.getFrameStride();
    const int64_t declared = stride > 0 ? dataSize / stride : 0;
    // Writers that cannot count data beyond the 32-bit size leave 0 there, or the largest size
    // the field holds: such data, with no chunk behind it, runs to the file's end.
    const bool outgrown = knownBehind == 0 && dataSize > kMaxDataBytes - stride;
    format_.frames =
        framesHeld(end, dataAt, stride, outgrown ? 0 : declared, !outgrown && knownBehind > 0 && !endsInGarbage);
    dataOffset_ = dataAt;
    return true;
}

bool WaveFileHandler::isPadded(FStream& stream, int64_t length)
{
    // Headers examined by each walk.
    constexpr int32_t kMaxHeaders = 99;
    struct Counts
    {
        int32_t known = 0;
        int32_t unknown = 0;
    };
    auto walk = [&](bool padding) {
        Counts counts;
        int64_t position = 0;
        uint8_t head[8];
        for (int32_t n = 0; n < kMaxHeaders && position + 8 <= length && readAt(stream, position, head, 8); ++n) {
            // The outer chunk is entered: its extent is the form type.
            const int64_t size = n == 0 && isIdentifier(head, "RIFF") ? 4 : get32(head + 4, false);
            if (isKnownChunk(head))
                ++counts.known;
            else if (size == 0 || position + 8 + size > length ||
                     !isChunkName(head))
                ++counts.unknown;
            position += 8 + size + (padding ? size & 1 : 0);
        }
        return counts;
    };
    const Counts padding = walk(true);
    const Counts plain = walk(false);
    return !(plain.known > padding.known || (plain.known == padding.known && plain.unknown < padding.unknown));
}

bool WaveFileHandler::parseFormatBody(FStream& stream, int64_t body, int64_t size, AudioFileFormat& format,
                                      bool wave64)
{
    uint8_t fields[40] = {};
    const auto held = int32_t(std::min<int64_t>(size, 40));
    if (size < 16 || !readAt(stream, body, fields, held))
        return false;
    const uint32_t tag = get16(fields, false);
    const uint32_t channels = get16(fields + 2, false);
    const uint32_t rate = get32(fields + 4, false);
    const uint32_t blockAlign = get16(fields + 12, false);
    // Tag 0 names no sample size: its samples are taken for 8-bit ones.
    const uint32_t bits = tag == 0 ? 8 : get16(fields + 14, false);
    bool isFloat = tag == kWaveFormatFloat;
    format.channelMask = 0;
    if (tag == kWaveFormatExtensible) {
        // The extension as far as its length and the chunk hold it (a length above 64 is passed
        // over): the channel mask in its bytes 2 to 5, the sub-format in 6 to 21. In a Wave file
        // only the float sub-format gives float samples; 32-bit samples of a Wave64 file are
        // float ones unless the integer sub-format is held.
        const uint32_t length = held >= 18 ? get16(fields + 16, false) : 0;
        const int32_t extension = length <= 64 ? std::min(int32_t(length), held - 18) : 0;
        if (extension >= 6)
            format.channelMask = get32(fields + 20, false);
        // The plain sub-formats and the ambisonic B-format ones hold the plain tag in their first
        // two bytes: one that names another coding than integer or float samples (A-law, mu-law,
        // ADPCM) gives no samples to read, and the file is refused rather than read as noise.
        const bool identified = extension >= 22 && (std::memcmp(fields + 26, kWaveSubFormatTail, 14) == 0 ||
                                                     std::memcmp(fields + 26, kAmbisonicSubFormatTail, 14) == 0);
        const uint32_t subFormat = identified ? get16(fields + 24, false) : 0;
        if (identified && subFormat != kWaveFormatPcm && subFormat != kWaveFormatFloat)
            return false;
        isFloat = wave64 && bits == 32 ? subFormat != kWaveFormatPcm : subFormat == kWaveFormatFloat;
    } else if (tag != 0 && tag != kWaveFormatPcm && !isFloat) {
        return false;
    }
    if (isFloat ? bits != 32 && bits != 64 : bits < 1 || bits > 32)
        return false;
    if (!isPlausible(rate, channels))
        return false;
    const uint32_t bytes = (bits + 7) / 8;
    // Frames lie block align bytes apart, their padding behind the samples; a block align that
    // cannot hold the samples of a frame is a damaged header.
    if (blockAlign != 0 && blockAlign < channels * bytes)
        return false;
    format.frameStride = int32_t(blockAlign);
    format.channels = int32_t(channels);
    format.sampleRate = rate;
    format.sampleFormat = isFloat ? kSampleFloat : bytes == 1 ? kSampleUnsigned8 : kSampleSigned;
    format.sampleSize = int32_t(bytes * 8);
    format.byteOrder = 0;
    return true;
}

bool WaveFileHandler::hasWaveForm(const AudioFileFormat& f)
{
    const bool stored = f.sampleFormat == kSampleUnsigned8   ? f.sampleSize == 8
                        : f.sampleFormat == kSampleSigned ? f.sampleSize == 16 || f.sampleSize == 24 || f.sampleSize == 32
                        : f.sampleFormat == kSampleFloat  ? f.sampleSize == 32 || f.sampleSize == 64
                                                          : false;
    // The block align and the bytes per second are 16 and 32-bit fields.
    return stored && f.byteOrder == 0 && isPlausible(storedRate(f), f.channels) && blockAlignOf(f) <= 0xFFFF &&
           storedRate(f) * blockAlignOf(f) <= double(kMaxDataBytes);
}

bool WaveFileHandler::canWrite() const
{
    return hasWaveForm(format_);
}

bool WaveFileHandler::writeHeader(FStream& stream)
{
    if (!canWrite())
        return false;
    const AudioFileFormat& f = format_;
    const bool isFloat = f.sampleFormat == kSampleFloat;
    // The plain tags give 32-bit samples to float: 32-bit integers keep the extensible
    // format's PCM sub-format.
    const bool extensible = f.channels > 2 || (!isFloat && f.sampleSize > 24);
    const uint32_t tag = extensible ? kWaveFormatExtensible : isFloat ? kWaveFormatFloat : kWaveFormatPcm;
    const uint32_t extension = extensible ? 22 : 0;
    const uint32_t formatSize = tag == kWaveFormatPcm ? 16 : 18 + extension;
    const uint32_t broadcastSize = f.broadcast ? 8 + ABroadcastChunkHandler(*format_.broadcast).getPayloadSize() : 0;
    // The filler puts the first frame at a multiple of 4 bytes.
    const uint32_t headerWithoutFiller = 12 + broadcastSize + 8 + formatSize + 8;
    const uint32_t filler = HeaderBuilder::fillerBefore(headerWithoutFiller);

    const auto rate = uint32_t(storedRate(f));
    HeaderBuilder header(false);
    header.identifier("RIFF");
    header.word(0);
    header.identifier("WAVE");
    addBroadcastChunk(header);
    if (filler != 0) {
        header.identifier("Fake");
        header.word(filler);
        header.zeros(int32_t(filler));
    }
    header.identifier("fmt ");
    header.word(formatSize);
    addWaveFormatBody(header, tag, rate);
    header.identifier("data");
    header.word(0);
    return putHeader(stream, header);
}

int64_t WaveFileHandler::getMaxFrames() const
{
    return getMaxFramesOfAnyLength();
}

bool WaveFileHandler::finishHeader(FStream& stream, int64_t frames)
{
    if (frames <= AudioFileHandler::getMaxFrames())
        return AudioFileHandler::finishHeader(stream, frames);
    if (frames > getMaxFrames())
        return false;
    // No pad byte follows: the file's length counts the frames.
    const int64_t end = dataOffset_ + frames * format_.getFrameSize();
    return closeHeader(stream, uint32_t(dataOffset_ - 8), 0, 0, end);
}

bool WaveFileHandler::writeSizes(FStream& stream, int64_t frames, int64_t dataBytes)
{
    return writeWordAt(stream, dataOffset_ - 4, uint32_t(dataBytes));
}

} // namespace vorn
