// FRiffFile: writes and reads the headers of RIFF-style chunk files on a stream, patching
// sizes after the data by seeking back.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

class FStream;

// Layout: 0x52494646, the size of everything after the form identifier (stream length - 12),
// the form identifier, then chunks of {identifier, size of the data, data} that may contain
// chunks; no padding. Words are 32-bit integers in the stream's byte order (most significant
// byte first makes the first word read "RIFF"). The stream is not owned and must outlive the
// chunker; one thread at a time.
class FRiffFile
{
public:
    static constexpr int32_t kRiffIdentifier = 0x52494646;

    explicit FRiffFile(FStream& stream) : stream_(stream) {}
    FRiffFile(const FRiffFile&) = delete;
    FRiffFile& operator=(const FRiffFile&) = delete;

    // Rewinds and writes the outer header with the size given (0 as placeholder); open chunks
    // are forgotten. False as soon as a write fails.
    bool beginForm(int32_t form, int32_t size = 0);
    // Patches the outer size from the current position (the total length) and moves back to
    // it. False for a stream shorter than the header, a length beyond the 32-bit size, or a
    // failed seek or write.
    bool endForm();
    // Writes a chunk header at the current position (the size 0 as placeholder) and opens the
    // chunk; chunks nest, each end closing the innermost one.
    bool beginChunk(int32_t identifier, int32_t size = 0);
    // Patches the innermost open chunk's size with the data written since its header and
    // moves back to the end. False when no chunk is open (a list is innermost), the size does
    // not fit 32 bits, or a seek or write fails; the chunk is closed either way.
    bool endChunk();
    // The same for a chunk whose data begins with a 4-byte type; the size counts the bytes
    // after the type.
    bool beginList(int32_t identifier, int32_t type, int32_t size = 0);
    bool endList();

    // Rewinds and reads the outer header. False, with both outputs 0, when the first word is
    // not 0x52494646, a read fails, or the size is negative or larger than the bytes the
    // stream holds after the form identifier.
    bool readForm(int32_t& form, int32_t& size);
    // Reads a chunk header at the current position. False, with both outputs 0, when a read
    // fails or the size is negative or larger than the bytes left behind the header.
    bool readChunkHeader(int32_t& identifier, int32_t& size);
    // The stream's seek (FStreamer::SeekMode); answers the new position or -1.
    int64_t seek(int64_t offset, int32_t mode);

private:
    struct OpenChunk
    {
        int64_t start;
        int32_t headerBytes; // 8 for a chunk, 12 for a list
    };

    bool beginSection(int32_t identifier, int32_t size, const int32_t* type);
    bool endSection(int32_t headerBytes);
    // The stream's length, the position left as it was; -1 when it cannot be told.
    int64_t streamLength();

    FStream& stream_;
    std::vector<OpenChunk> open_;
};

} // namespace vorn
