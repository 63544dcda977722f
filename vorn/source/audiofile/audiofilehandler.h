// AudioFileHandler, the base of the readers and writers of an audio file's header, the format
// record they fill and AudioFileReader, the cursor on the stored frames behind a header.
#pragma once

#include "audio/streams/audiostream.h"
#include "audiofile/abroadcastchunkhandler.h"
#include "base/fobject.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {

class FFileStream;
class FStream;

// The format of the frames a file stores: samples as AudioStream describes them (format, bits
// per stored sample, byte order), interleaved, frame count frames.
struct AudioFileFormat
{
    int32_t channels = 0;
    double sampleRate = 0.0;
    int32_t sampleFormat = kSampleSigned;
    int32_t sampleSize = 0;
    int32_t byteOrder = 0;
    int64_t frames = 0;
    // The speakers of the channels as a Wave channel mask; written where the header has room,
    // read from the extensible format (0 where a header names no speakers).
    uint32_t channelMask = 0;
    // The broadcast-wave values a Wave or Wave64 header carries in its "bext" chunk; none for
    // a file without one. A Wave header is written with the chunk when they are present.
    std::optional<BroadcastInfo> broadcast;
    // The bytes from the start of one stored frame to the next as a Wave or Wave64 header gives
    // them (its block align), padding behind the samples included; 0 for frames stored one
    // right behind the other (also read so from a header of block align 0).
    int32_t frameStride = 0;

    int32_t getFrameSize() const { return channels * (sampleSize / 8); }
    int32_t getFrameStride() const { return frameStride > 0 ? frameStride : getFrameSize(); }
};

// Reads a header into the format it serves or writes one from it. The format is not owned and
// must outlive the handler. Headers are read from and written to the start of the stream; the
// sample data follows at the data offset. One thread at a time.
class AudioFileHandler
{
public:
    // The sizes of Wave and AIFF headers are 32-bit fields: they count no more data bytes than
    // this.
    static constexpr int64_t kMaxDataBytes = 0xFFFFFFFFll;
    // No audio device or converter runs near ten megahertz: a rate beyond it is a damaged header.
    static constexpr double kMaxSampleRate = 10000000.0;
    static constexpr int32_t kMaxChannels = 32767;
    // The sub-format identifiers of the Wave extensible format end in these 14 bytes; the first
    // two bytes hold the plain format tag.
    static const uint8_t kWaveSubFormatTail[14];

    AudioFileHandler(const AudioFileHandler&) = delete;
    AudioFileHandler& operator=(const AudioFileHandler&) = delete;
    virtual ~AudioFileHandler() = default;

    // Reads the header into the format and the data offset. False, with the format left
    // undefined, for anything but a complete header; the frame count never reaches past the
    // stream's end (the Wave and Wave64 readers take it from the stream's length where the
    // header's count cannot be right).
    virtual bool parseHeader(FStream& stream) = 0;
    // Writes the header of a file of no frames yet at the start of the stream and leaves the
    // stream at the data offset. False when the format has no form here or a write fails.
    virtual bool writeHeader(FStream& stream) = 0;
    // After frames frames of data were written behind the header: pads the data to the
    // chunk rules and puts the sizes, the frame count and the broadcast values of the format
    // into the header; the stream is left at its end. False when a seek or write fails or the
    // data outgrew the header's fields.
    virtual bool finishHeader(FStream& stream, int64_t frames);
    // Whether writeHeader can store the format.
    virtual bool canWrite() const = 0;

    // The position of the first byte of the first frame; 0 until a header was read or written.
    int64_t getDataOffset() const { return dataOffset_; }
    // The most frames finishHeader takes behind a written header (0 before writeHeader).
    virtual int64_t getMaxFrames() const;
    const AudioFileFormat& getFormat() const { return format_; }
    // The broadcast values finishHeader writes into the chunk the header was written with;
    // without such a chunk they are not kept.
    void setBroadcast(const BroadcastInfo& info);

    // Unsigned integers of 2, 4 and 8 bytes in the byte order asked for, and back.
    static uint32_t get16(const uint8_t* bytes, bool bigEndian);
    static uint32_t get32(const uint8_t* bytes, bool bigEndian);
    static uint64_t get64(const uint8_t* bytes, bool bigEndian);
    static void put16(uint8_t* bytes, uint32_t value, bool bigEndian);
    static void put32(uint8_t* bytes, uint32_t value, bool bigEndian);
    static void put64(uint8_t* bytes, uint64_t value, bool bigEndian);

protected:
    // Headers, metadata and padding chunks are a handful in any real file: a walk over more
    // is over bytes that are no chunk chain.
    static constexpr int32_t kMaxChunks = 512;
    // Unknown chunks, counted once both the format and the data chunk were seen, after which a
    // walk takes the rest for no chunks at all.
    static constexpr int32_t kMaxUnknownBehind = 20;

    // A header put together in memory in the handler's byte order, written in one piece.
    class HeaderBuilder
    {
    public:
        explicit HeaderBuilder(bool bigEndian) : bigEndian_(bigEndian) {}
        void identifier(const char* text) { bytes(text, 4); }
        void word64(uint64_t value);
        void word(uint32_t value);
        void half(uint32_t value);
        void bytes(const void* data, int32_t size);
        void zeros(int32_t size);
        int32_t size() const { return int32_t(bytes_.size()); }
        // Puts the outer size of a 32-bit form (all bytes behind its field at offset 4) in.
        void putOuterSize();
        // Writes the header as built at the stream's start; false when the write fails.
        bool writeTo(FStream& stream);
        // The bytes a filler chunk holds so that a header of the length (the filler's own
        // 8 bytes not counted) ends at a multiple of 4; 0 for none.
        static uint32_t fillerBefore(uint32_t length) { return length % 4 == 0 ? 0 : 4 - length % 4; }

    private:
        std::vector<uint8_t> bytes_;
        bool bigEndian_;
    };

    // The format tags of Wave and Wave64 format chunks: integer, float and extensible samples.
    static constexpr uint32_t kWaveFormatPcm = 1;
    static constexpr uint32_t kWaveFormatFloat = 3;
    static constexpr uint32_t kWaveFormatExtensible = 0xFFFE;

    AudioFileHandler(AudioFileFormat& format, bool bigEndian) : format_(format), bigEndian_(bigEndian) {}

    // Puts the sizes and counts other than the outer size into the header of a file whose data
    // of frames frames (dataBytes bytes) is written.
    virtual bool writeSizes(FStream& stream, int64_t frames, int64_t dataBytes) = 0;
    // The most frames behind the data offset of a file whose sizes do not bound its data (0
    // before a header was written).
    int64_t getMaxFramesOfAnyLength() const;
    // Puts the outer size in, writes the built header and takes its end as the data offset;
    // false when the write fails.
    bool putHeader(FStream& stream, HeaderBuilder& header);
    // Appends the body of a Wave format chunk of the format with the tag (1 integer, 3 float or
    // 0xFFFE extensible samples) and the rate as stored: channels, rate, bytes per second, block
    // align and bits; for any tag but 1 the extension's length, and the extensible format's 22
    // bytes of valid bits, channel mask and sub-format.
    void addWaveFormatBody(HeaderBuilder& header, uint32_t tag, uint32_t rate) const;
    // Appends a "bext" chunk of the format's broadcast values (a 32-bit size field) and notes
    // where its body lies for finishHeader. Nothing without broadcast values.
    void addBroadcastChunk(HeaderBuilder& header);
    // Reads a broadcast body of size bytes at body into the format's broadcast values unless it
    // has some already. A body the stream does not hold, or one too short for the fixed fields,
    // is passed over: the file reads without it.
    void readBroadcastChunk(FStream& stream, int64_t body, int64_t size);
    // Rewrites the noted broadcast body with the format's values; true without one.
    bool rewriteBroadcastChunk(FStream& stream) const;
    // The last of finishing a header: the outer size field (at byte 4), the sizes, the broadcast
    // body, and the stream left at end; false when a write or the seek fails.
    bool closeHeader(FStream& stream, uint32_t outerSize, int64_t frames, int64_t dataBytes, int64_t end);
    // A 32-bit field in the handler's byte order; false when the seek or write fails.
    bool writeWordAt(FStream& stream, int64_t position, uint32_t value) const;

    // The stream's length with its position kept; -1 when it cannot be told.
    static int64_t lengthOf(FStream& stream);
    // Exactly size bytes at the position; false when the stream has fewer.
    static bool readAt(FStream& stream, int64_t position, void* bytes, int32_t size);
    static bool writeAt(FStream& stream, int64_t position, const void* bytes, int32_t size);
    // The frame count of a data chunk at dataOffset of a stream of length bytes that declares
    // declared frames: the declared count when the stream holds that many frames, unless it is 0
    // while frames follow and nothing shows that the header was finished (followed: chunks behind
    // the data); otherwise the whole frames from the data offset to the stream's end. This opens
    // a truncated file and a recording whose header was never finished.
    static int64_t framesHeld(int64_t length, int64_t dataOffset, int32_t frameSize, int64_t declared, bool followed);
    // A sample rate and channel count a reader accepts and a writer stores.
    static bool isPlausible(double sampleRate, int64_t channels);
    static bool isIdentifier(const uint8_t* bytes, const char* identifier);
    // Whether the four bytes can name a chunk: each a printable character.
    static bool isChunkName(const uint8_t* bytes);

    struct Chunk
    {
        uint8_t identifier[4];
        int64_t body; // position of the first byte after the header
        int64_t size; // bytes of the body, the pad byte not counted
    };

    AudioFileFormat& format_;
    int64_t dataOffset_ = 0;
    // The body of the broadcast chunk a written header holds and its length; 0 for none.
    int64_t broadcastAt_ = 0;
    int64_t broadcastRoom_ = 0;

private:
    bool bigEndian_;
};

// Reads frames as stored, without the padding behind the samples of a frame, never past the
// frame count the header gave. Holds a reference to the stream. One thread at a time.
class AudioFileReader final : public AudioAccessStream
{
public:
    // Over the frames of the format read from a header, from the data offset on.
    AudioFileReader(FStream* stream, int64_t dataOffset, const AudioFileFormat& format);

    // Whole frames delivered (fewer at the end, or when the stream comes up short); failure for
    // a closed reader, a negative count or a null buffer, and for a read that meets a failed
    // stream (a read error), so that an error is never taken for the end of the data; the
    // position then stays where the read began. An error a file stream kept from an earlier
    // read fails no later one.
    int32_t read(int32_t frames, void* buffer) override;
    int32_t write(int32_t frames, const void* buffer) override { return kStreamNotSupported; }
    // -1 for a frame outside 0 to the frame count, or a closed reader.
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override { return stream_ ? position_ : -1; }
    bool close() override;

private:
    IPtr<FStream> stream_;
    // The stream as a file stream, whose kept error each read clears first; null for others.
    FFileStream* fileStream_;
    int64_t dataOffset_;
    int64_t frames_;
    int32_t frameSize_;
    int32_t frameStride_;
    int64_t position_ = 0;
};

} // namespace vorn
