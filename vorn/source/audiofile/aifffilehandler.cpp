// The AIFF and AIFC header: reading the "COMM" and "SSND" chunks, writing a new header and
// patching its sizes when the data is complete.
#include "audiofile/aifffilehandler.h"

#include "collect/fstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

// Bytes from the start of the file to the fields the finishing step patches.
constexpr int64_t kFrameCountAt = 22;

struct Compression
{
    const char* type;
    int32_t bits; // 0: as the common chunk says
    int32_t sampleFormat;
    int32_t byteOrder;
    // The common chunk's sample size counts where it lies within 1 to 32 bits: the plain integer
    // types name a byte order, not a width, and other writers store 8, 24 and 32-bit samples
    // under them.
    bool widthOfCommon = false;
};

constexpr Compression kCompressions[] = {
    {"NONE", 0, kSampleSigned, 1},  {"twos", 16, kSampleSigned, 1, true}, {"sowt", 16, kSampleSigned, 0, true},
    {"in24", 24, kSampleSigned, 1}, {"in32", 32, kSampleSigned, 1},       {"fl32", 32, kSampleFloat, 1},
    {"FL32", 32, kSampleFloat, 1},  {"fl64", 64, kSampleFloat, 1},        {"FL64", 64, kSampleFloat, 1},
};

// The names written with the float types: a count byte and 21 characters, 22 bytes in all.
constexpr const char kFloat32Name[] = "32-bit Floating Point";
constexpr const char kFloat64Name[] = "64-bit Floating Point";

} // namespace

double AIFFFileHandler::readExtended(const uint8_t bytes[10])
{
    const uint32_t signAndExponent = get16(bytes, true);
    const uint64_t mantissa = get64(bytes + 2, true);
    if ((signAndExponent & 0x8000) != 0 || (signAndExponent & 0x7FFF) == 0x7FFF)
        return std::numeric_limits<double>::quiet_NaN();
    if (signAndExponent == 0 && mantissa == 0)
        return 0.0;
    return std::ldexp(double(mantissa), int32_t(signAndExponent) - 16383 - 63);
}

void AIFFFileHandler::writeExtended(double value, uint8_t bytes[10])
{
    int32_t exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    // The fraction lies in [0.5, 1): scaled by 2^64 it is the mantissa with its integer bit on
    // top, exactly, as a double has 53 bits.
    const auto mantissa = uint64_t(std::ldexp(fraction, 64));
    put16(bytes, uint32_t(exponent - 1 + 16383), true);
    put32(bytes + 2, uint32_t(mantissa >> 32), true);
    put32(bytes + 6, uint32_t(mantissa & 0xFFFFFFFFu), true);
}

bool AIFFFileHandler::parseHeader(FStream& stream)
{
    // The walk goes to the stream's end, whatever the FORM size says: a truncated file and a
    // recording whose header was never finished hold their frames behind sizes that are wrong.
    const int64_t end = lengthOf(stream);
    uint8_t head[12];
    if (end < 12 || !readAt(stream, 0, head, 12) || !isIdentifier(head, "FORM"))
        return false;
    const bool compressed = isIdentifier(head + 8, "AIFC");
    if (!compressed && !isIdentifier(head + 8, "AIFF"))
        return false;
    bool commonSeen = false;
    int64_t soundAt = -1;
    int64_t soundSize = 0;
    // Whether chunks stand behind the sound chunk: one of the form, or headers that chain to the
    // file's end, tell that a frame count of 0 was written so; sample frames behind a header
    // never finished are neither.
    bool followed = false;
    bool chained = true;
    bool garbage = false;
    int32_t behind = 0;
    int32_t unknownBehind = 0;
    // The application chunk "KVst" (or "Kvst") marks a writer that puts no pad byte behind an
    // odd chunk and stores float samples as 32-bit AIFF samples.
    bool kvstSeen = false;
    // The walk goes on behind the sound chunk, where metadata chunks may stand; a chunk that
    // reaches past the end is not read. The position is the end of the previous chunk, its pad
    // byte not counted.
    int64_t position = 12;
    bool odd = false;
    for (int32_t n = 0; n < kMaxChunks && position + 8 <= end; ++n) {
        if (!readChunkHeader(stream, end, odd && !kvstSeen, position, head))
            return false;
        const Chunk chunk{{head[0], head[1], head[2], head[3]}, position + 8, get32(head + 4, true)};
        const bool essentialsSeen = commonSeen && soundAt >= 0;
        if (!commonSeen && isIdentifier(chunk.identifier, "COMM")) {
            if (!parseCommon(stream, chunk, compressed))
                return false;
            commonSeen = true;
        } else if (soundAt < 0 && isIdentifier(chunk.identifier, "SSND")) {
            soundAt = chunk.body;
            soundSize = chunk.size;
        } else if (isIdentifier(chunk.identifier, "APPL") && chunk.size >= 4 && readAt(stream, chunk.body, head, 4)) {
            kvstSeen = kvstSeen || isIdentifier(head, "KVst") || isIdentifier(head, "Kvst");
        }
        if (essentialsSeen) {
            ++behind;
            chained = chained && isChunkName(chunk.identifier) && chunk.body + chunk.size <= end;
            if (isKnownChunk(chunk.identifier)) {
                followed = true;
            } else if (++unknownBehind == kMaxUnknownBehind) {
                garbage = true;
                break;
            }
        }
        // A sound chunk that counts nothing was never finished: what follows is its frames.
        if (soundAt == chunk.body && soundSize == 0)
            break;
        position = chunk.body + chunk.size;
        odd = (chunk.size & 1) != 0;
    }
    // The last chunk's pad byte may be missing.
    followed = !garbage && (followed || (behind > 0 && chained && (position == end || (odd && position + 1 == end))));
    uint8_t offset[4];
    if (!commonSeen || soundAt < 0 || (soundSize > 0 && soundSize < 8) || !readAt(stream, soundAt, offset, 4))
        return false;
    if (kvstSeen && format_.sampleSize == 32)
        format_.sampleFormat = kSampleFloat;
    const int64_t dataAt = soundAt + 8 + get32(offset, true);
    const int32_t frameSize = format_.getFrameSize();
    // A whole sound chunk bounds the frames; one cut by the file's end, or never sized, leaves
    // them to the file's length, and so does one whose size fills the 32-bit field, where a
    // writer of more data left the largest count.
    int64_t declared = format_.frames;
    const bool outgrown = soundSize > kMaxDataBytes - frameSize;
    if (soundSize > 0 && !outgrown && soundAt + soundSize <= end) {
        if (dataAt > soundAt + soundSize)
            return false;
        declared = std::min(declared, (soundAt + soundSize - dataAt) / frameSize);
    }
    if (dataAt > end)
        return false;
    format_.frames = framesHeld(end, dataAt, frameSize, declared, followed);
    dataOffset_ = dataAt;
    return true;
}

bool AIFFFileHandler::readChunkHeader(FStream& stream, int64_t end, bool padded, int64_t& position, uint8_t head[8])
{
    // A pad byte is expected behind an odd chunk; one missing, or one where none was expected,
    // shows as four bytes that name no chunk, and the header is taken from the other place.
    const int64_t first = padded ? position + 1 : position;
    if (first + 8 <= end && readAt(stream, first, head, 8) && isChunkName(head)) {
        position = first;
        return true;
    }
    const int64_t second = padded ? position : position + 1;
    position = (padded || (position & 1) != 0) && second + 8 <= end ? second : first;
    return position + 8 <= end && readAt(stream, position, head, 8);
}

bool AIFFFileHandler::isKnownChunk(const uint8_t identifier[4])
{
    static constexpr const char* known[] = {"COMM", "SSND", "MARK", "INST", "APPL", "ANNO", "iXML",
                                            "COMT", "NAME", "AUTH", "(c) ", "FVER", "MIDI", "AESD"};
    return std::any_of(std::begin(known), std::end(known),
                       [&](const char* name) { return std::memcmp(identifier, name, 4) == 0; });
}

bool AIFFFileHandler::parseCommon(FStream& stream, const Chunk& chunk, bool compressed)
{
    uint8_t fields[22];
    const int32_t size = compressed ? 22 : 18;
    if (chunk.size < size || !readAt(stream, chunk.body, fields, size))
        return false;
    const auto channels = int16_t(get16(fields, true));
    const uint32_t frames = get32(fields + 2, true);
    const auto bits = int16_t(get16(fields + 6, true));
    const double rate = readExtended(fields + 8);
    Compression compression = kCompressions[0];
    if (compressed) {
        const Compression* known = nullptr;
        for (const Compression& c : kCompressions)
            if (isIdentifier(fields + 18, c.type))
                known = &c;
        if (!known)
            return false;
        compression = *known;
    }
    const bool commonWidth = compression.bits == 0 || (compression.widthOfCommon && bits >= 1 && bits <= 32);
    const int32_t stored = commonWidth ? bits : compression.bits;
    // Uncompressed samples of 1 to 32 bits fill whole bytes, left-justified.
    if (stored < 1 || (compression.bits == 0 && stored > 32) || !isPlausible(rate, channels))
        return false;
    format_.channels = channels;
    format_.sampleRate = rate;
    format_.sampleFormat = compression.sampleFormat;
    format_.sampleSize = (stored + 7) / 8 * 8;
    // Single bytes have no order: 8-bit samples of the little-endian type are those of the
    // big-endian one, and only that form can be written anew.
    format_.byteOrder = format_.sampleSize == 8 ? 1 : compression.byteOrder;
    format_.frames = frames;
    return true;
}

bool AIFFFileHandler::canWrite() const
{
    const AudioFileFormat& f = format_;
    const bool stored = f.sampleFormat == kSampleSigned  ? f.sampleSize == 8 || f.sampleSize == 16 || f.sampleSize == 24 || f.sampleSize == 32
                        : f.sampleFormat == kSampleFloat ? f.sampleSize == 32 || f.sampleSize == 64
                                                         : false;
    return stored && f.byteOrder != 0 && isPlausible(f.sampleRate, f.channels);
}

bool AIFFFileHandler::writeHeader(FStream& stream)
{
    if (!canWrite())
        return false;
    const AudioFileFormat& f = format_;
    const bool isFloat = f.sampleFormat == kSampleFloat;
    const uint32_t commonSize = isFloat ? 18 + 4 + 22 : 18;
    const uint32_t headerWithoutFiller = 12 + 8 + commonSize + 16;
    const uint32_t filler = HeaderBuilder::fillerBefore(headerWithoutFiller);

    HeaderBuilder header(true);
    header.identifier("FORM");
    header.word(0);
    header.identifier(isFloat ? "AIFC" : "AIFF");
    header.identifier("COMM");
    header.word(commonSize);
    header.half(uint32_t(f.channels));
    header.word(0);
    header.half(uint32_t(f.sampleSize));
    uint8_t rate[10];
    writeExtended(f.sampleRate, rate);
    header.bytes(rate, 10);
    if (isFloat) {
        const uint8_t nameLength = 21;
        header.identifier(f.sampleSize == 32 ? "fl32" : "fl64");
        header.bytes(&nameLength, 1);
        header.bytes(f.sampleSize == 32 ? kFloat32Name : kFloat64Name, nameLength);
    }
    if (filler != 0) {
        header.identifier("ANNO");
        header.word(filler);
        header.zeros(int32_t(filler));
    }
    header.identifier("SSND");
    header.word(8);
    header.word(0);
    header.word(0);
    return putHeader(stream, header);
}

bool AIFFFileHandler::writeSizes(FStream& stream, int64_t frames, int64_t dataBytes)
{
    return writeWordAt(stream, kFrameCountAt, uint32_t(frames)) &&
           writeWordAt(stream, dataOffset_ - 12, uint32_t(8 + dataBytes));
}

} // namespace vorn
