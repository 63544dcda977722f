// FStreamer: typed binary reading and writing in a chosen byte order over four raw operations;
// IBStreamer, the streamer over an IBStream; StreamSizeHolder, a section framed by a 32-bit size.
#pragma once

#include <bit>
#include <cstdint>

namespace vorn {

class IBStream;

// The formats of this system are little-endian and "byte order 0" writes values as the machine
// holds them, so the machine must be little-endian.
static_assert(std::endian::native == std::endian::little, "FStreamer assumes a little-endian machine");

// Not synchronised: one thread at a time. Every typed operation answers true when the full
// size went through; a short read stores 0 (false for booleans) in the value.
class FStreamer
{
public:
    enum ByteOrder : int16_t
    {
        kLittleEndian = 0,
        kBigEndian = 1, // any value other than 0 swaps
    };

    enum SeekMode : int32_t
    {
        kSeekSet = 0,
        kSeekCurrent = 1,
        kSeekEnd = 2,
    };

    explicit FStreamer(int16_t byteOrder = kLittleEndian) : byteOrder_(byteOrder) {}
    FStreamer(const FStreamer&) = default;
    FStreamer& operator=(const FStreamer&) = default;
    virtual ~FStreamer() = default;

    // The raw operations of a concrete streamer: bytes read, bytes written, the new position
    // (or -1) and the current position.
    virtual int64_t readRaw(void* buffer, int64_t size) = 0;
    virtual int64_t writeRaw(const void* buffer, int64_t size) = 0;
    virtual int64_t seek(int64_t position, int32_t mode) = 0;
    virtual int64_t tell() = 0;

    int16_t getByteOrder() const { return byteOrder_; }
    void setByteOrder(int16_t byteOrder) { byteOrder_ = byteOrder; }

    bool writeInt8(int8_t value);
    bool readInt8(int8_t& value);
    bool writeInt8u(uint8_t value);
    bool readInt8u(uint8_t& value);
    bool writeInt16(int16_t value);
    bool readInt16(int16_t& value);
    bool writeInt16u(uint16_t value);
    bool readInt16u(uint16_t& value);
    bool writeInt32(int32_t value);
    bool readInt32(int32_t& value);
    bool writeInt32u(uint32_t value);
    bool readInt32u(uint32_t& value);
    bool writeInt64(int64_t value);
    bool readInt64(int64_t& value);
    bool writeInt64u(uint64_t value);
    bool readInt64u(uint64_t& value);
    bool writeFloat(float value);
    bool readFloat(float& value);
    bool writeDouble(double value);
    bool readDouble(double& value);

    // Values one by one; the first failing value stops with false. A failed read leaves 0 in
    // that value and does not touch the values behind it.
    bool writeInt16Array(const int16_t* values, int32_t count);
    bool readInt16Array(int16_t* values, int32_t count);
    bool writeInt16uArray(const uint16_t* values, int32_t count);
    bool readInt16uArray(uint16_t* values, int32_t count);
    bool writeInt32Array(const int32_t* values, int32_t count);
    bool readInt32Array(int32_t* values, int32_t count);
    bool writeInt32uArray(const uint32_t* values, int32_t count);
    bool readInt32uArray(uint32_t* values, int32_t count);

    // A 16-bit 0 or 1; reading gives true for any value other than 0.
    bool writeBool(bool value);
    bool readBool(bool& value);

    // A 32-bit length L (text length + 1, 0 for null), then the text and its terminator.
    bool writeString8(const char* text);
    // A new text from the C heap (the caller frees it with std::free), or null when the length
    // cannot be read, is 0 or less, or the stream ends inside the announced bytes. The text is
    // always terminated within its L bytes. Memory is taken as the bytes arrive, so a corrupt
    // length cannot claim more than the stream really holds.
    char* readString8();

    // The text's bytes, then a zero byte when asked; answers the bytes written (0 for null).
    int64_t writeText8(const char* text, bool withTerminator);
    // Reads single bytes until a line feed or a zero byte was stored, the buffer is full or a
    // read fails; a final carriage return and line feed are both removed. The buffer is always
    // terminated (at capacity - 1 when full); answers the text's length, 0 for no capacity.
    int32_t readText8(char* buffer, int32_t capacity);

    // A text of ASCII characters only in the system code page with its terminator, any other
    // text as the mark EF BB BF followed by its UTF-8 form and terminator; null is written as
    // the empty text. True when all bytes were written.
    bool writeStringUtf8(const char16_t* text);
    // Reads bytes up to and including a zero byte (or the end of the stream) and decodes them,
    // as UTF-8 after the mark EF BB BF, else from the system code page. At most capacity units
    // go into the buffer, terminated at capacity - 1 at the latest; answers the text's length.
    // The bytes are consumed also when the buffer is null or has no capacity.
    int32_t readStringUtf8(char16_t* buffer, int32_t capacity);

private:
    template <class T>
    bool writeValue(T value);
    template <class T>
    bool readValue(T& value);
    template <class T>
    bool writeArray(const T* values, int32_t count);
    template <class T>
    bool readArray(T* values, int32_t count);

    int16_t byteOrder_;
};

// The streamer over an IBStream, which it does not hold a reference to: the caller keeps the
// stream alive while the streamer is used.
class IBStreamer : public FStreamer
{
public:
    explicit IBStreamer(IBStream* stream, int16_t byteOrder = kLittleEndian)
        : FStreamer(byteOrder), stream_(stream)
    {
    }

    // Sizes beyond what one stream call carries are cut to it; a stream that reports nothing
    // gives 0 (read, write, tell) or -1 (seek).
    int64_t readRaw(void* buffer, int64_t size) override;
    int64_t writeRaw(const void* buffer, int64_t size) override;
    int64_t seek(int64_t position, int32_t mode) override;
    int64_t tell() override;

    IBStream* getStream() const { return stream_; }

private:
    IBStream* stream_;
};

// Frames a section with a 32-bit size in front of it. Begin and end are called in pairs on
// the same streamer.
class StreamSizeHolder
{
public:
    explicit StreamSizeHolder(FStreamer& streamer) : streamer_(streamer) {}

    // Remembers the position and writes a 32-bit placeholder.
    void beginWrite();
    // Writes the size of the section into the placeholder and moves back to the end; answers
    // the size, 0 when beginWrite was not called.
    int32_t endWrite();
    // Reads the size (0 when it cannot be read or is negative) and remembers the section's end.
    int32_t beginRead();
    // Moves to the end of the section, skipping what the reader did not consume.
    void endRead();

private:
    FStreamer& streamer_;
    int64_t position_ = -1;
};

} // namespace vorn
