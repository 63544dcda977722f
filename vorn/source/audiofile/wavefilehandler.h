// WaveFileHandler, the reader and writer of the header of RIFF "WAVE" files.
#pragma once

#include "audiofile/audiofilehandler.h"

namespace vorn {

// Reads integer (1 to 32 bits, 8 and fewer unsigned) and IEEE float (32 and 64-bit) samples,
// plain or in the extensible format; writes 8-bit unsigned, 16, 24 and 32-bit signed and 32
// and 64-bit float samples, little-endian. The extensible format is written for more than two
// channels and for 32-bit integer samples, the plain format for the others (24-bit stereo
// too); the data starts at a multiple of 4 bytes (a "Fake" filler chunk makes it so). The first "bext" chunk,
// before or behind the data, is read into the format's broadcast values; a format with
// broadcast values is written with the chunk before the format chunk.
class WaveFileHandler final : public AudioFileHandler
{
public:
    explicit WaveFileHandler(AudioFileFormat& format) : AudioFileHandler(format, false) {}

    // Data whose size fills the 32-bit field (another writer's sign of data beyond it) and that
    // no chunk follows is taken, like a data size of 0, to the file's end.
    bool parseHeader(FStream& stream) override;
    bool writeHeader(FStream& stream) override;
    bool canWrite() const override;
    // Data beyond what the 32-bit sizes hold is finished with a data size of 0 and an outer
    // size that ends at the data header, as a file of no frames yet: readers take such data
    // from the file's length.
    bool finishHeader(FStream& stream, int64_t frames) override;
    int64_t getMaxFrames() const override;

    // Reads the body of a Wave format chunk (size bytes at body) into the format's channels,
    // rate, sample format, size, byte order, frame stride (the block align as stored) and the
    // extensible format's channel mask as stored (0 for the other formats and where the
    // extension holds none); the Wave64 format chunk (wave64) has the same body, where 32-bit
    // extensible samples are float unless the integer sub-format is held. Tags 0 (8-bit
    // samples), 1, 3 and 0xFFFE are read; false for a body too short, another tag, a block align
    // other than 0 too small for a frame's samples or values no file holds.
    static bool parseFormatBody(FStream& stream, int64_t body, int64_t size, AudioFileFormat& format, bool wave64);
    // Whether the format has a form in a Wave or Wave64 file: the samples are stored in it.
    static bool hasWaveForm(const AudioFileFormat& format);

private:
    bool writeSizes(FStream& stream, int64_t frames, int64_t dataBytes) override;
    // Whether an odd chunk of the file is followed by a pad byte, as the rules ask but not every
    // writer does: the chain is walked both ways, and the way that meets more known chunks (as
    // many, and fewer that look like no chunk) wins; a tie is taken as padded.
    static bool isPadded(FStream& stream, int64_t length);
};

} // namespace vorn
