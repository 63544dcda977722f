// The stream base: copying, comparing, text lines and the IBStream face.
#include "collect/fstream.h"

#include "base/buffer.h"
#include "base/classfactory.h"

#include <cstring>
#include <limits>
#include <string>

namespace vorn {

namespace {

// Builds the stream-wide helpers on the raw operations that each kind of stream supplies, such as
// readRaw, writeRaw, seek and tell. Bulk work moves through stack pieces of kPiece bytes, and a
// piece that comes back short is taken as the end of the data. copyFrom and copyTo share copyBytes
// and differ only in direction, while readLine scans byte by byte and then seeks back to fetch the
// text. BStream forwards to its owner, so both faces move one position.
constexpr int64_t kPiece = 1024;

bool copyBytes(FStream& from, FStream& to, int64_t n)
{
    // A stream copied onto itself would read and write through one position, so it is refused; n
    // of 0 succeeds without a read.
    if (n < 0 || &from == &to)
        return false;
    uint8_t piece[kPiece];
    while (n > 0) {
        const int64_t want = n < kPiece ? n : kPiece;
        const int64_t got = from.readRaw(piece, want);
        if (got <= 0)
            return false;
        if (to.writeRaw(piece, got) != got)
            return false;
        // The short piece is already written when the copy fails: for n = 2500 and a source of
        // 1500 bytes, 1024 and then 476 bytes arrive before false.
        if (got < want)
            return false;
        n -= got;
    }
    return true;
}

bool endsLine(uint8_t c) { return c == '\r' || c == '\n'; }

bool countsInLine(uint8_t c, int32_t mode)
{
    if (mode == 0)
        return true;
    if (mode == 1)
        return c != ' ' && c != '\t';
    return false;
}

} // namespace

MetaClass FStream::metaClass("FStream", nullptr, nullptr, &CmObject::metaClass);

FStream::FStream(const FStream& other) : CmObject(other), FStreamer(other), fileType_(other.fileType_) {}

tresult FStream::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IBStream::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IBStream*>(&bstream_);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool FStream::copyFrom(FStream& source, int64_t n) { return copyBytes(source, *this, n); }

bool FStream::writeTo(FStream& target)
{
    if (&target == this)
        return false;
    if (tell() != 0)
        rewind();
    uint8_t piece[kPiece];
    for (;;) {
        const int64_t got = readRaw(piece, kPiece);
        if (got < 0 || (got > 0 && target.writeRaw(piece, got) != got))
            return false;
        // A full piece may be the last one: a stream of exactly 1024 bytes needs a second read,
        // which gives 0, to end.
        if (got < kPiece)
            return true;
    }
}

bool FStream::copyTo(FStream& target, int64_t n) { return copyBytes(*this, target, n); }

bool FStream::contentEquals(FStream& other)
{
    if (&other == this)
        return true;
    if (tell() != 0)
        rewind();
    if (other.tell() != 0)
        other.rewind();
    uint8_t mine[kPiece];
    uint8_t theirs[kPiece];
    for (;;) {
        const int64_t count = readRaw(mine, kPiece);
        // Streams of different length part here, as their counts differ in the last piece; two
        // equal negative counts are caught by the second test.
        if (count != other.readRaw(theirs, kPiece) || count < 0)
            return false;
        if (std::memcmp(mine, theirs, size_t(count)) != 0)
            return false;
        if (count < kPiece)
            return true;
    }
}

int64_t FStream::writeText16(const char16_t* text, bool withTerminator)
{
    if (!text)
        return 0;
    const int64_t bytes = int64_t(std::char_traits<char16_t>::length(text)) * 2;
    int64_t written = bytes > 0 ? writeRaw(text, bytes) : 0;
    // The terminator follows only a complete text: "ab" with it answers 6, an empty text 2.
    if (withTerminator && written == bytes) {
        const char16_t zero = 0;
        written += writeRaw(&zero, 2);
    }
    return written;
}

bool FStream::readLine(Buffer& buffer, int32_t mode)
{
    const int64_t start = tell();
    uint8_t c = 0;
    if (readRaw(&c, 1) != 1)
        return false;
    int64_t length = 0; // bytes of the line before its end
    int64_t first = -1;
    int64_t last = -1;
    bool atEnd = false;
    for (;;) {
        if (endsLine(c))
            break;
        // first and last are offsets from start; for "  ab c " in mode 1 they end as 2 and 5, and
        // length as 7.
        if (countsInLine(c, mode)) {
            if (first < 0)
                first = length;
            last = length;
        }
        ++length;
        if (readRaw(&c, 1) != 1) {
            atEnd = true;
            break;
        }
    }
    int64_t next = start + length;
    if (!atEnd) {
        ++next;
        // Takes \r\n as one end together with any empty lines after it. The byte that stops the
        // loop belongs to the next line, so the seek to next gives it back.
        while (readRaw(&c, 1) == 1 && endsLine(c))
            ++next;
    }

    bool ok = true;
    if (first < 0) {
        ok = buffer.grow(1) && buffer.setFillSize(0);
        if (ok)
            buffer.getData()[0] = 0;
    } else {
        const int64_t count = last - first + 1;
        ok = count + 2 <= int64_t(std::numeric_limits<uint32_t>::max()) && buffer.grow(uint32_t(count + 2));
        if (ok) {
            seek(start + first, kSeekSet);
            const int64_t got = readRaw(buffer.getData(), count);
            const uint32_t fill = uint32_t(got > 0 ? got : 0);
            buffer.setFillSize(fill);
            buffer.getData()[fill] = 0;
        }
    }
    seek(next, kSeekSet);
    return ok;
}

tresult FStream::BStream::read(void* buffer, int32_t n, int32_t* bytesRead)
{
    const int64_t count = owner_.readRaw(buffer, n);
    // The end of the stream counts as kResultFalse too, and bytesRead is then left untouched.
    if (count <= 0)
        return kResultFalse;
    if (bytesRead)
        *bytesRead = int32_t(count);
    return kResultOk;
}

tresult FStream::BStream::write(const void* buffer, int32_t n, int32_t* bytesWritten)
{
    const int64_t count = owner_.writeRaw(buffer, n);
    if (count < 0 || count < n)
        return kResultFalse;
    if (bytesWritten)
        *bytesWritten = int32_t(count);
    return kResultOk;
}

tresult FStream::BStream::seek(int64_t position, int32_t mode, int64_t* newPosition)
{
    // An unknown mode is taken as a seek from the start.
    if (mode != kSeekCurrent && mode != kSeekEnd)
        mode = kSeekSet;
    const int64_t result = owner_.seek(position, mode);
    if (newPosition)
        *newPosition = result;
    return result < 0 ? kResultFalse : kResultOk;
}

tresult FStream::BStream::tell(int64_t* position)
{
    if (!position)
        return kInvalidArgument;
    *position = owner_.tell();
    return kResultOk;
}

} // namespace vorn
