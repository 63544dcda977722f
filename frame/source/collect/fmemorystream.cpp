// Memory streams: over an own or a caller's block, and over a Buffer.
#include "collect/fmemorystream.h"

#include "base/buffer.h"
#include "base/classfactory.h"
#include "base/streambytes.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

constexpr int64_t kBlockGranule = 4096;

FUnknown* createMemoryStream() { return new FMemoryStream; }

// The bytes between the position and the end of the stream, or -1 when it cannot tell.
int64_t bytesLeft(FStream& stream)
{
    const int64_t here = stream.tell();
    const int64_t end = stream.seek(0, FStreamer::kSeekEnd);
    stream.seek(here, FStreamer::kSeekSet);
    return here >= 0 && end >= here ? end - here : -1;
}

} // namespace

MetaClass FMemoryStream::metaClass("FMemoryStream", &createMemoryStream, nullptr, &FStream::metaClass);
MetaClass FMemoryStream::identityClass(nullptr, &FMemoryStream::createIdentity, IMemoryStream::iid().data(), nullptr);

FUnknown* FMemoryStream::createIdentity()
{
    FMemoryStream* stream = new FMemoryStream;
    return &stream->identity_;
}

FMemoryStream::FMemoryStream(void* data, int32_t size)
{
    if (data && size > 0) {
        data_ = static_cast<uint8_t*>(data);
        capacity_ = size;
        size_ = size;
        ownsMemory_ = false;
    }
}

FMemoryStream::FMemoryStream(const FMemoryStream& other) : FStream(other)
{
    if (other.data_ && other.size_ > 0)
        writeRaw(other.data_, other.size_);
}

FMemoryStream::~FMemoryStream() { freeBlock(); }

void FMemoryStream::freeBlock()
{
    if (ownsMemory_)
        std::free(data_);
    data_ = nullptr;
}

void FMemoryStream::becomeEmpty()
{
    data_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    position_ = 0;
}

tresult FMemoryStream::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IMemoryStream::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IMemoryStream*>(&identity_);
        return kResultOk;
    }
    return FStream::queryInterface(iid, obj);
}

bool FMemoryStream::setSize(int64_t n)
{
    if (n <= 0) {
        freeBlock();
        becomeEmpty();
        return n == 0;
    }
    // Shrinking, or growing within the block, never reallocates.
    if (n <= capacity_) {
        size_ = n;
        return true;
    }
    if (data_ && !ownsMemory_) {
        failed_ = true;
        return false;
    }
    // A growth that cannot be had leaves the block, size and position as they were.
    if (n > std::numeric_limits<int64_t>::max() - kBlockGranule) {
        failed_ = true;
        return false;
    }
    ownsMemory_ = true;
    // A block of c bytes holding the stream's bytes, or null (the old block then stays).
    auto grown = [this](int64_t c) -> uint8_t* {
        if (uint64_t(c) > std::numeric_limits<size_t>::max())
            return nullptr;
        if (!data_)
            return static_cast<uint8_t*>(std::malloc(size_t(c)));
        if (auto* block = static_cast<uint8_t*>(std::realloc(data_, size_t(c))))
            return block;
        auto* block = static_cast<uint8_t*>(std::malloc(size_t(c)));
        if (block) {
            std::memcpy(block, data_, size_t(std::min(capacity_, c)));
            std::free(data_);
        }
        return block;
    };
    // Each growth at least doubles the block, so the bytes a stream written piece by piece
    // copies stay within a small multiple of its size where the block cannot grow in place.
    // When the doubled block cannot be had, the bytes needed are enough. Both are rounded up to
    // a multiple of 4096.
    auto rounded = [](int64_t bytes) { return (bytes + kBlockGranule - 1) / kBlockGranule * kBlockGranule; };
    const int64_t needed = rounded(n);
    const bool doubles = capacity_ <= (std::numeric_limits<int64_t>::max() - kBlockGranule) / 2;
    int64_t c = doubles ? std::max(needed, rounded(2 * capacity_)) : needed;
    uint8_t* block = grown(c);
    if (!block && c > needed) {
        c = needed;
        block = grown(c);
    }
    if (!block) {
        failed_ = true;
        return false;
    }
    data_ = block;
    capacity_ = c;
    size_ = n;
    return true;
}

bool FMemoryStream::trimCapacity()
{
    if (!ownsMemory_)
        return false;
    if (size_ == capacity_)
        return true;
    capacity_ = size_;
    if (size_ == 0) {
        freeBlock();
        return true;
    }
    if (uint8_t* block = static_cast<uint8_t*>(std::realloc(data_, size_t(size_))))
        data_ = block;
    return true;
}

bool FMemoryStream::truncate()
{
    // A position outside the used bytes cuts nothing (beyond) or everything (before the start).
    size_ = std::clamp<int64_t>(position_, 0, size_);
    return trimCapacity();
}

void FMemoryStream::clear()
{
    position_ = 0;
    size_ = 0;
}

uint8_t* FMemoryStream::detachData()
{
    uint8_t* data = data_;
    data_ = nullptr;
    capacity_ = 0;
    ownsMemory_ = true;
    failed_ = false;
    position_ = 0;
    return data;
}

void FMemoryStream::assign(const FMemoryStream& other)
{
    if (&other == this)
        return;
    freeBlock();
    becomeEmpty();
    ownsMemory_ = true;
    failed_ = false;
    setByteOrder(other.getByteOrder());
    if (other.data_ && other.size_ > 0)
        writeRaw(other.data_, other.size_);
}

void FMemoryStream::moveFrom(FMemoryStream& other)
{
    if (&other == this)
        return;
    freeBlock();
    data_ = other.data_;
    capacity_ = other.capacity_;
    size_ = other.size_;
    position_ = other.position_;
    ownsMemory_ = other.ownsMemory_;
    failed_ = other.failed_;
    setByteOrder(other.getByteOrder());
    other.becomeEmpty();
    other.ownsMemory_ = true;
    other.failed_ = false;
}

int64_t FMemoryStream::readRaw(void* buffer, int64_t size)
{
    if (!data_ || !buffer || size <= 0 || position_ < 0)
        return 0;
    if (size > size_ - position_) {
        size = size_ - position_;
        if (size <= 0) {
            position_ = size_;
            return 0;
        }
    }
    copyStreamBytes(buffer, data_ + position_, size_t(size));
    position_ += size;
    return size;
}

int64_t FMemoryStream::writeRaw(const void* buffer, int64_t size)
{
    if (failed_ || !buffer || size <= 0 || position_ < 0 || size > std::numeric_limits<int64_t>::max() - position_)
        return 0;
    const int64_t oldSize = size_;
    const int64_t end = position_ + size;
    if (end > size_) {
        if (end > capacity_)
            setSize(end);
        else
            size_ = end;
    }
    if (!data_ || failed_ || capacity_ < end)
        return 0;
    // A write beyond the end must not expose whatever the block held in between.
    if (position_ > oldSize)
        std::memset(data_ + oldSize, 0, size_t(position_ - oldSize));
    copyStreamBytes(data_ + position_, buffer, size_t(size));
    position_ = end;
    return size;
}

int64_t FMemoryStream::seek(int64_t position, int32_t mode)
{
    int64_t target = position_;
    switch (mode) {
    case kSeekSet: target = position; break;
    case kSeekCurrent:
        if (__builtin_add_overflow(position_, position, &target))
            target = position_;
        break;
    case kSeekEnd:
        if (__builtin_add_overflow(size_, position, &target) || target > size_)
            target = size_;
        break;
    default: break;
    }
    position_ = target;
    return position_;
}

bool FMemoryStream::copyFrom(FStream& source, int64_t n)
{
    if (n < 0 || &source == this)
        return false;
    FMemoryStream* memory = source.isTypeOf("FMemoryStream") ? static_cast<FMemoryStream*>(&source) : nullptr;
    if (!memory)
        return FStream::copyFrom(source, n);
    if (position_ < 0 || n > std::numeric_limits<int64_t>::max() - position_)
        return false;
    int64_t available = 0;
    if (memory->data_ && memory->position_ >= 0 && memory->position_ < memory->size_)
        available = memory->size_ - memory->position_;
    const int64_t count = std::min(n, available);
    // The size is set to the copy's end only when the source holds all n bytes: a short source
    // leaves the bytes it gave on top of what the stream held, and no size counting bytes that
    // were never written.
    if (count == n)
        setSize(position_ + n);
    const int64_t written = count > 0 ? writeRaw(memory->data_ + memory->position_, count) : 0;
    memory->seek(count, kSeekCurrent);
    return written == n;
}

bool FMemoryStream::writeTo(FStream& target)
{
    if (&target == this)
        return false;
    if (position_ != 0)
        rewind();
    if (!data_ || size_ <= 0)
        return true;
    return target.writeRaw(data_, size_) == size_;
}

bool FMemoryStream::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t length = 0;
    if (!streamer.readInt32(length) || length < 0)
        return false;
    if (length == 0)
        return true;
    FStream& source = archive.getStream();
    const int64_t left = bytesLeft(source);
    if (left >= 0 && left < length)
        return false;
    if (!setSize(length) || size_ != length)
        return false;
    rewind();
    const bool copied = copyFrom(source, length);
    rewind();
    return copied;
}

bool FMemoryStream::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    const int64_t length = data_ ? size_ : 0;
    if (length > std::numeric_limits<int32_t>::max())
        return false;
    if (!streamer.writeInt32(int32_t(length)))
        return false;
    return length == 0 || streamer.writeRaw(data_, length) == length;
}

bool FMemoryStream::store(FAttributes& attributes) const
{
    const int64_t length = data_ ? size_ : 0;
    if (length > std::numeric_limits<int32_t>::max())
        return false;
    return attributes.setBinary("Data", data_, int32_t(length), false);
}

bool FMemoryStream::restoreFrom(const char* name, const FAttributes& attributes)
{
    // An absent attribute empties the stream; a value that is no binary value (or one of more
    // bytes than the count holds) is refused and the stream left as it was.
    const FAttributeValue* value = attributes.find(name);
    const void* data = nullptr;
    uint32_t n = 0;
    if (value && !FAttributes::binaryOf(value, data, n))
        return false;
    // The attribute may refer to this very block (stored from this stream).
    if (n > 0 && data == data_ && int64_t(n) == size_) {
        rewind();
        return true;
    }
    setSize(n);
    if (n == 0)
        return true;
    if (size_ != int64_t(n))
        return false;
    rewind();
    return attributes.getBinary(name, data_, n);
}

int64_t FBufferStream::readRaw(void* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return 0;
    const int64_t fill = buffer_.getFill();
    const int64_t end = buffer_.getSize();
    if (size > end - fill) {
        if (end - fill <= 0) {
            buffer_.setFillSize(0);
            return 0;
        }
        size = end - fill;
    }
    std::memcpy(buffer, buffer_.getData() + fill, size_t(size));
    buffer_.setFillSize(uint32_t(fill + size));
    return size;
}

int64_t FBufferStream::writeRaw(const void* buffer, int64_t size)
{
    if (!buffer || size <= 0 || size > int64_t(std::numeric_limits<uint32_t>::max()))
        return 0;
    return buffer_.putData(buffer, uint32_t(size)) ? size : 0;
}

int64_t FBufferStream::seek(int64_t position, int32_t mode)
{
    const int64_t fill = buffer_.getFill();
    const int64_t end = buffer_.getSize();
    int64_t target = -1;
    bool grows = true;
    switch (mode) {
    case kSeekSet: target = position; break;
    case kSeekCurrent:
        if (__builtin_add_overflow(fill, position, &target))
            target = -1;
        break;
    case kSeekEnd:
        if (__builtin_sub_overflow(end, position, &target))
            target = -1;
        grows = false;
        break;
    default: break;
    }
    if (target >= 0 && target <= int64_t(std::numeric_limits<uint32_t>::max())) {
        if (!grows || buffer_.tryGrow(uint32_t(target)))
            buffer_.setFillSize(uint32_t(target));
    }
    return buffer_.getFill();
}

int64_t FBufferStream::tell() { return buffer_.getFill(); }

void FBufferStream::rewind() { buffer_.setFillSize(0); }

} // namespace vorn
