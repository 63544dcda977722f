// AIFFFileHandler, the reader and writer of the header of AIFF and AIFC files.
#pragma once

#include "audiofile/audiofilehandler.h"

namespace vorn {

// Reads AIFF (1 to 32-bit signed samples; 32-bit float ones in a file with a "KVst" application
// chunk) and AIFC files ("NONE", "twos", "sowt", "in24", "in32", "fl32" and "fl64" data; "twos"
// and "sowt" samples of the common chunk's width, 16 bits where it gives none of 1 to 32), with
// or without pad bytes behind odd chunks; writes 8, 16, 24 and 32-bit signed samples as AIFF
// and 32 and 64-bit float samples as AIFC, big-endian, the first frame at a multiple of 4 bytes
// (an "ANNO" chunk fills up to it). The sample rate is stored as an 80-bit extended number.
class AIFFFileHandler final : public AudioFileHandler
{
public:
    explicit AIFFFileHandler(AudioFileFormat& format) : AudioFileHandler(format, true) {}

    // The common chunk's frame count, bounded by the sound chunk's size unless that size is 0 or
    // fills the 32-bit field (data that outgrew it), and by the file's length.
    bool parseHeader(FStream& stream) override;
    bool writeHeader(FStream& stream) override;
    bool canWrite() const override;

    // The 10 bytes of an 80-bit extended number and back; reading gives NaN for negative and
    // infinite numbers, writing takes finite numbers of at least 1.
    static double readExtended(const uint8_t bytes[10]);
    static void writeExtended(double value, uint8_t bytes[10]);

private:
    bool writeSizes(FStream& stream, int64_t frames, int64_t dataBytes) override;
    bool parseCommon(FStream& stream, const Chunk& chunk, bool compressed);
    // Reads the 8 bytes of the chunk header behind a chunk that ends at the position (its pad
    // byte not counted), at the position or one byte behind it, and moves the position there;
    // false when neither can be read before the end.
    static bool readChunkHeader(FStream& stream, int64_t end, bool padded, int64_t& position, uint8_t head[8]);
    // Whether the identifier names a chunk of the form (a header behind the sound chunk that is
    // no chunk names none of them).
    static bool isKnownChunk(const uint8_t identifier[4]);
};

} // namespace vorn
