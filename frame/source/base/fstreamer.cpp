// Typed binary reading and writing, the IBStream streamer and size-framed sections.
#include "base/fstreamer.h"

#include "base/buffer.h"
#include "base/ibstream.h"
#include "base/textconvert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

// Goes through a byte array with memcpy, so integers and floating-point values take the same path
// without a pointer cast between types. The 16-bit value 0x1234 lies in memory as 34 12 and comes
// back as 12 34; a one-byte value is unchanged.
template <class T>
void swapBytes(T& value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
}

// The first piece of an announced length that is read at once; later pieces double.
constexpr int64_t kFirstPiece = 64 * 1024;

constexpr uint8_t kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};

// Encodes a terminated 16-bit text into the buffer, terminator included; false when it fails.
bool encodeText(uint32_t codePage, const char16_t* text, Buffer& out)
{
    // The length -1 stands for a terminated text, so the size counts the terminator and an empty
    // text still passes the test below.
    const int32_t needed = wideToMultiByte(codePage, text, -1, nullptr, 0);
    if (needed <= 0 || !out.setSize(uint32_t(needed)))
        return false;
    const int32_t written = wideToMultiByte(codePage, text, -1, reinterpret_cast<char*>(out.getData()), needed);
    // The fill size is what writeStringUtf8 sends to the stream, so it is set to the bytes
    // converted.
    return written > 0 && out.setFillSize(uint32_t(written));
}

// Stream calls take a 32-bit size. A request of 3,000,000,000 bytes is cut to 2,147,483,647, and
// the caller sees from the smaller count that not everything went through.
int32_t clampToCall(int64_t size)
{
    return int32_t(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
}

} // namespace

// The value is passed by copy, so swapping it here leaves the caller's variable alone. The swap
// depends on any byte order other than 0, not on kBigEndian itself.
template <class T>
bool FStreamer::writeValue(T value)
{
    if (byteOrder_ != kLittleEndian)
        swapBytes(value);
    return writeRaw(&value, sizeof(T)) == int64_t(sizeof(T));
}

// Reads into a local, so a short read cannot leave half a value with the caller: it gets 0
// instead. The bytes that did arrive are consumed all the same.
template <class T>
bool FStreamer::readValue(T& value)
{
    T read;
    if (readRaw(&read, sizeof(T)) != int64_t(sizeof(T))) {
        value = T(0);
        return false;
    }
    if (byteOrder_ != kLittleEndian)
        swapBytes(read);
    value = read;
    return true;
}

// Goes value by value because the byte order applies to single elements, not to the block. A null
// array is accepted when count is 0 or less; after a failure the elements already written stay in
// the stream.
template <class T>
bool FStreamer::writeArray(const T* values, int32_t count)
{
    if (count > 0 && !values)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!writeValue(values[i]))
            return false;
    return true;
}

template <class T>
bool FStreamer::readArray(T* values, int32_t count)
{
    if (count > 0 && !values)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!readValue(values[i]))
            return false;
    return true;
}

bool FStreamer::writeInt8(int8_t value) { return writeValue(value); }
bool FStreamer::readInt8(int8_t& value) { return readValue(value); }
bool FStreamer::writeInt8u(uint8_t value) { return writeValue(value); }
bool FStreamer::readInt8u(uint8_t& value) { return readValue(value); }
bool FStreamer::writeInt16(int16_t value) { return writeValue(value); }
bool FStreamer::readInt16(int16_t& value) { return readValue(value); }
bool FStreamer::writeInt16u(uint16_t value) { return writeValue(value); }
bool FStreamer::readInt16u(uint16_t& value) { return readValue(value); }
bool FStreamer::writeInt32(int32_t value) { return writeValue(value); }
bool FStreamer::readInt32(int32_t& value) { return readValue(value); }
bool FStreamer::writeInt32u(uint32_t value) { return writeValue(value); }
bool FStreamer::readInt32u(uint32_t& value) { return readValue(value); }
bool FStreamer::writeInt64(int64_t value) { return writeValue(value); }
bool FStreamer::readInt64(int64_t& value) { return readValue(value); }
bool FStreamer::writeInt64u(uint64_t value) { return writeValue(value); }
bool FStreamer::readInt64u(uint64_t& value) { return readValue(value); }
bool FStreamer::writeFloat(float value) { return writeValue(value); }
bool FStreamer::readFloat(float& value) { return readValue(value); }
bool FStreamer::writeDouble(double value) { return writeValue(value); }
bool FStreamer::readDouble(double& value) { return readValue(value); }

bool FStreamer::writeInt16Array(const int16_t* values, int32_t count) { return writeArray(values, count); }
bool FStreamer::readInt16Array(int16_t* values, int32_t count) { return readArray(values, count); }
bool FStreamer::writeInt16uArray(const uint16_t* values, int32_t count) { return writeArray(values, count); }
bool FStreamer::readInt16uArray(uint16_t* values, int32_t count) { return readArray(values, count); }
bool FStreamer::writeInt32Array(const int32_t* values, int32_t count) { return writeArray(values, count); }
bool FStreamer::readInt32Array(int32_t* values, int32_t count) { return readArray(values, count); }
bool FStreamer::writeInt32uArray(const uint32_t* values, int32_t count) { return writeArray(values, count); }
bool FStreamer::readInt32uArray(uint32_t* values, int32_t count) { return readArray(values, count); }

bool FStreamer::writeBool(bool value) { return writeValue(int16_t(value ? 1 : 0)); }

bool FStreamer::readBool(bool& value)
{
    // A failed read leaves 0 here, which gives the caller false.
    int16_t read = 0;
    const bool ok = readValue(read);
    value = read != 0;
    return ok;
}

// "abc" is written as the length 4 and the bytes a, b, c, 0. Null gives the length 0 and "" the
// length 1, so readString8 can tell them apart: null for the first, an empty text for the second.
bool FStreamer::writeString8(const char* text)
{
    if (!text)
        return writeInt32(0);
    const size_t length = std::strlen(text) + 1;
    // Checked before anything is written, so a text that is too long leaves the stream untouched.
    if (length > size_t(std::numeric_limits<int32_t>::max()))
        return false;
    if (!writeInt32(int32_t(length)))
        return false;
    return writeRaw(text, int64_t(length)) == int64_t(length);
}

char* FStreamer::readString8()
{
    int32_t length = 0;
    if (!readInt32(length) || length <= 0)
        return nullptr;
    char* text = nullptr;
    int64_t got = 0;
    // A length of 200000 is read in pieces of 65536, 131072 and the remaining 3392 bytes; the
    // block grows only after the piece before it has arrived.
    int64_t piece = kFirstPiece;
    while (got < length) {
        const int64_t want = std::min<int64_t>(piece, length - got);
        char* grown = static_cast<char*>(std::realloc(text, size_t(got + want)));
        if (!grown || readRaw(grown + got, want) != want) {
            // When realloc fails the old block is still valid and has to be freed; when the read
            // fails, grown has already replaced it. Freeing text in that second case would free a
            // stale pointer.
            std::free(grown ? grown : text);
            return nullptr;
        }
        text = grown;
        got += want;
        piece *= 2;
    }
    // Overwrites the last byte received, so the result is terminated even when the stream held
    // something else there.
    text[length - 1] = 0;
    return text;
}

// No length goes in front, so a reader has to find the end by the terminator or a line feed, as
// readText8 does.
int64_t FStreamer::writeText8(const char* text, bool withTerminator)
{
    if (!text)
        return 0;
    const int64_t length = int64_t(std::strlen(text)) + (withTerminator ? 1 : 0);
    return writeRaw(text, length);
}

int32_t FStreamer::readText8(char* buffer, int32_t capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    int32_t stored = 0;
    // Reading one byte at a time keeps the stream position right behind the line feed or zero
    // byte, ready for the next line.
    while (stored < capacity) {
        char c = 0;
        if (readRaw(&c, 1) != 1)
            break;
        buffer[stored++] = c;
        if (c == '\n' || c == 0)
            break;
    }
    // The bytes a, b, CR, LF give stored 4 and end 2. A line feed without a carriage return before
    // it stays in the text.
    int32_t end = stored;
    if (end > 0 && buffer[end - 1] == 0)
        --end;
    else if (end >= 2 && buffer[end - 1] == '\n' && buffer[end - 2] == '\r')
        end -= 2;
    // With capacity 4 and the bytes a, b, c, d, end is 4 and becomes 3: the terminator needs the
    // last place.
    if (end >= capacity)
        end = capacity - 1;
    buffer[end] = 0;
    return end;
}

bool FStreamer::writeStringUtf8(const char16_t* text)
{
    const char16_t* source = text ? text : u"";
    bool ascii = true;
    for (const char16_t* p = source; *p && ascii; ++p)
        ascii = *p < 128;
    Buffer encoded;
    // Encoding comes before the first write, so a text that cannot be encoded leaves nothing in
    // the stream, not even the mark.
    if (!encodeText(ascii ? kCodePageSystem : kCodePageUtf8, source, encoded))
        return false;
    if (!ascii && writeRaw(kUtf8Mark, sizeof(kUtf8Mark)) != int64_t(sizeof(kUtf8Mark)))
        return false;
    return writeRaw(encoded.getData(), encoded.getFill()) == int64_t(encoded.getFill());
}

int32_t FStreamer::readStringUtf8(char16_t* buffer, int32_t capacity)
{
    Buffer bytes;
    bytes.setGrowth(1024);
    for (;;) {
        uint8_t c = 0;
        if (readRaw(&c, 1) != 1 || !bytes.put(c) || c == 0)
            break;
    }
    if (!buffer || capacity <= 0)
        return 0;
    buffer[0] = 0;
    if (bytes.getFill() <= 1)
        return 0;
    // The stream ended without a zero byte. The conversions below take -1 as length and need a
    // terminator to stop at.
    if (bytes.getData()[bytes.getFill() - 1] != 0 && !bytes.put(0))
        return 0;
    const bool marked = bytes.getFill() >= 3 && std::memcmp(bytes.getData(), kUtf8Mark, 3) == 0;
    const char* text = reinterpret_cast<const char*>(bytes.getData()) + (marked ? 3 : 0);
    const uint32_t codePage = marked ? kCodePageUtf8 : kCodePageSystem;
    // The count includes the terminator, so 1 means an empty text, for instance when nothing
    // follows the mark.
    const int32_t needed = multiByteToWide(codePage, text, -1, nullptr, 0);
    if (needed <= 1)
        return 0;
    Buffer decoded;
    if (!decoded.setSize(uint32_t(needed) * 2))
        return 0;
    char16_t* units = reinterpret_cast<char16_t*>(decoded.getData());
    const int32_t converted = multiByteToWide(codePage, text, -1, units, needed);
    if (converted <= 1)
        return 0;
    // With 6 units converted, terminator included, and capacity 4, length is min(5, 3) = 3.
    int32_t length = std::min(converted - 1, capacity - 1);
    // A cut right behind a pair's first half leaves that character out whole.
    if (length < converted - 1 && length > 0 && isLeadSurrogate(units[length - 1]))
        --length;
    std::memcpy(buffer, units, size_t(length) * 2);
    buffer[length] = 0;
    return length;
}

// The result of the stream call is not looked at: the count decides, and it stays 0 without a
// stream or for a size of 0 or less.
int64_t IBStreamer::readRaw(void* buffer, int64_t size)
{
    int32_t count = 0;
    if (stream_ && size > 0)
        stream_->read(buffer, clampToCall(size), &count);
    return count;
}

int64_t IBStreamer::writeRaw(const void* buffer, int64_t size)
{
    int32_t count = 0;
    if (stream_ && size > 0)
        stream_->write(buffer, clampToCall(size), &count);
    return count;
}

int64_t IBStreamer::seek(int64_t position, int32_t mode)
{
    int64_t result = -1;
    if (stream_)
        stream_->seek(position, mode, &result);
    return result;
}

int64_t IBStreamer::tell()
{
    int64_t position = 0;
    if (stream_)
        stream_->tell(&position);
    return position;
}

// The holder keeps a single position, so a section nested in another needs a holder of its own.
void StreamSizeHolder::beginWrite()
{
    position_ = streamer_.tell();
    streamer_.writeInt32(0);
}

// With the placeholder at 100 and 20 bytes of content, end is 124 and the size 124 - 100 - 4 = 20.
// Both seeks are absolute, so the streamer must be able to move back over what it has written.
int32_t StreamSizeHolder::endWrite()
{
    if (position_ < 0)
        return 0;
    const int64_t end = streamer_.tell();
    const int32_t size = int32_t(end - position_ - 4);
    streamer_.seek(position_, FStreamer::kSeekSet);
    streamer_.writeInt32(size);
    streamer_.seek(end, FStreamer::kSeekSet);
    return size;
}

int32_t StreamSizeHolder::beginRead()
{
    position_ = streamer_.tell();
    int32_t size = 0;
    // A negative size would lead the reader back in front of the section.
    if (!streamer_.readInt32(size) || size < 0)
        size = 0;
    // A size field at 100 holding 20 puts the end of the section at 124. An unreadable or negative
    // size counts as 0, so the end is then right behind the field.
    position_ += int64_t(size) + 4;
    return size;
}

// The target is absolute, so it does not matter how much of the section was read, or whether the
// reader ran past it.
void StreamSizeHolder::endRead()
{
    if (position_ >= 0)
        streamer_.seek(position_, FStreamer::kSeekSet);
}

} // namespace vorn
