// Wave64FileHandler, the reader and writer of the header of Wave64 files.
#pragma once

#include "audiofile/audiofilehandler.h"

namespace vorn {

// Wave64 files hold the Wave format and data chunks under 16-byte chunk identifiers, with 64-bit
// chunk sizes that count the 24-byte chunk header, every chunk starting at a multiple of 8
// bytes. Reads and writes the samples the Wave handler does. A new header holds the format
// chunk (format tag 1, 3 for float samples, the extensible format for three or more
// channels), a marker chunk of no loops and the data chunk; the first "bext" chunk, before or
// behind the data, is read into the format's broadcast values, none is written. The data starts at offset 264 for format tag 1.
class Wave64FileHandler final : public AudioFileHandler
{
public:
    explicit Wave64FileHandler(AudioFileFormat& format) : AudioFileHandler(format, false) {}

    bool parseHeader(FStream& stream) override;
    bool writeHeader(FStream& stream) override;
    // Puts the 64-bit sizes in: the riff chunk's counts the whole file, the data chunk's its
    // header and the data. The data ends the file, unpadded.
    bool finishHeader(FStream& stream, int64_t frames) override;
    bool canWrite() const override;
    int64_t getMaxFrames() const override;

    // The 16 bytes of a chunk identifier as they stand in the file.
    using Identifier = uint8_t[16];
    static const Identifier kRiff;
    static const Identifier kWave;
    static const Identifier kFormat;
    static const Identifier kData;
    static const Identifier kMarker;
    static const Identifier kBroadcast;

private:
    bool writeSizes(FStream& stream, int64_t frames, int64_t dataBytes) override;
};

} // namespace vorn
