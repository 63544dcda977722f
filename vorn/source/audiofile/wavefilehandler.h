// WaveFileHandler, the reader and writer of the header of RIFF "WAVE" files.
#pragma once

#include "audiofile/audiofilehandler.h"

namespace vorn {

// Reads integer (1 to 32 bits, 8 and fewer unsigned) and IEEE float (32 and 64-bit) samples,
// plain or in the extensible format; writes 8-bit unsigned, 16, 24 and 32-bit signed and 32
// and 64-bit float samples, little-endian. The extensible format is written for more than two
// channels and for integer samples of more than 16 bits, as the Wave rules ask; the data
// starts at a multiple of 4 bytes (a "Fake" filler chunk makes it so).
class WaveFileHandler final : public AudioFileHandler
{
public:
    explicit WaveFileHandler(AudioFileFormat& format) : AudioFileHandler(format, false) {}

    bool parseHeader(FStream& stream) override;
    bool writeHeader(FStream& stream) override;
    bool canWrite() const override;

private:
    bool writeSizes(FStream& stream, int64_t frames, int64_t dataBytes) override;
    bool parseFormat(FStream& stream, const Chunk& chunk);
};

} // namespace vorn
