// Block-buffered streams and block readers.
#include "storage/fbufferedstream.h"

#include "collect/fmemorystream.h"
#include "storage/ffilestream.h"
#include "storage/fprogresshook.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vorn {

namespace {

constexpr int32_t kBlockUnit = 4096;

int32_t roundedBlockSize(int32_t size)
{
    if (size <= 0)
        return kBlockUnit;
    const int64_t rounded = (int64_t(size) + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
    return rounded > (int64_t(1) << 30) ? (1 << 30) : int32_t(rounded);
}

bool isFileStream(const FStream* stream) { return stream && stream->isTypeOf("FFileStream", true); }

int32_t clampToInt32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : int32_t(value));
}

} // namespace

FBufferedStream::FBufferedStream(FStream* inner, int32_t blockSize, bool writable)
    : buffer_(new (std::nothrow) uint8_t[size_t(roundedBlockSize(blockSize))]), blockSize_(roundedBlockSize(blockSize)),
      flags_(writable ? kWritable : 0)
{
    if (buffer_)
        std::memset(buffer_.get(), 0, size_t(blockSize_));
    attach(inner);
}

FBufferedStream::FBufferedStream(const FBufferedStream& other)
    : FStream(other), inner_(other.inner_), blockSize_(other.blockSize_), fill_(other.fill_),
      blockIndex_(other.blockIndex_), position_(other.position_), length_(other.length_),
      granularity_(other.granularity_), flags_(other.flags_), progress_(other.progress_)
{
    if (other.buffer_) {
        buffer_.reset(new (std::nothrow) uint8_t[size_t(blockSize_)]);
        if (buffer_)
            std::memcpy(buffer_.get(), other.buffer_.get(), size_t(blockSize_));
    }
}

FBufferedStream::~FBufferedStream()
{
    if (isWritable() && inner_)
        flush();
}

FBufferedStream* FBufferedStream::create(FStream* inner, int32_t requestedSize)
{
    if (!inner)
        return nullptr;
    int32_t size = requestedSize;
    if (isFileStream(inner)) {
        const int32_t sector = static_cast<FFileStream*>(inner)->getSectorSize();
        if (sector > 0 && (size < sector || size % sector != 0))
            size = sector;
    }
    return new FBufferedStream(inner, size, true);
}

CmObject* FBufferedStream::clone() const { return new FBufferedStream(*this); }

void FBufferedStream::attach(FStream* inner)
{
    // Changes still in the buffer belong to the stream being let go.
    if (isDirty())
        flush();
    inner_ = inner;
    fill_ = 0;
    flags_ &= uint16_t(~kDirty);
    if (!inner_) {
        position_ = length_ = blockIndex_ = 0;
        return;
    }
    setByteOrder(inner_->getByteOrder());
    position_ = inner_->tell();
    if (position_ < 0)
        position_ = 0;
    blockIndex_ = position_ / blockSize_;
    const int64_t end = inner_->seek(0, kSeekEnd);
    inner_->seek(position_, kSeekSet);
    length_ = end < 0 ? 0 : end;
}

void FBufferedStream::setProgress(FProgressHook* hook, int32_t granularity)
{
    progress_ = hook;
    granularity_ = granularity;
}

void FBufferedStream::setWritable(bool writable)
{
    flags_ = writable ? uint16_t(flags_ | kWritable) : uint16_t(flags_ & ~kWritable);
}

void FBufferedStream::setDirty(bool dirty) { flags_ = dirty ? uint16_t(flags_ | kDirty) : uint16_t(flags_ & ~kDirty); }

bool FBufferedStream::loadBlock()
{
    fill_ = 0;
    if (!inner_ || !buffer_)
        return false;
    const int64_t start = blockIndex_ * blockSize_;
    int64_t want = length_ - start;
    if (want <= 0)
        return true;
    if (want > blockSize_)
        want = blockSize_;
    if (inner_->seek(start, kSeekSet) < 0)
        return false;
    const int64_t got = inner_->readRaw(buffer_.get(), want);
    fill_ = got > 0 ? int32_t(got) : 0;
    return got == want;
}

int64_t FBufferedStream::readRaw(void* buffer, int64_t size)
{
    if (progress_ && progress_->isCanceled())
        return -1;
    if (!buffer_ || !inner_ || !buffer)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t copied = 0;
    while (size > 0) {
        if (fill_ == 0 && !loadBlock())
            flags_ |= kFailed;
        const int64_t offset = position_ % blockSize_;
        if (offset >= fill_)
            break;
        const int64_t k = size < fill_ - offset ? size : fill_ - offset;
        std::memcpy(out + copied, buffer_.get() + offset, size_t(k));
        seek(position_ + k, kSeekSet);
        size -= k;
        copied += k;
    }
    return copied;
}

int64_t FBufferedStream::seek(int64_t position, int32_t mode)
{
    int64_t target = position_;
    switch (mode) {
    case kSeekSet:
        target = position;
        break;
    case kSeekCurrent:
        target = position_ + position;
        break;
    case kSeekEnd:
        target = length_ + position;
        break;
    default:
        break;
    }
    if (target < 0)
        target = 0;
    if (!isWritable() && target > length_)
        target = length_;
    if (progress_) {
        const int64_t shown = progress_->getValue();
        const int64_t distance = shown > target ? shown - target : target - shown;
        if (distance > granularity_)
            progress_->setValue(clampToInt32(target));
    }
    if (target / blockSize_ != blockIndex_) {
        flush();
        blockIndex_ = target / blockSize_;
    }
    position_ = target;
    return position_;
}

int64_t FBufferedStream::writeRaw(const void* buffer, int64_t size)
{
    if ((progress_ && progress_->isCanceled()) || !isWritable())
        return -1;
    if (size <= 0)
        return 0;
    if (!buffer_ || !inner_ || !buffer)
        return -1;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    if (size % blockSize_ == 0 && position_ % blockSize_ == 0) {
        flush();
        inner_->seek(position_, kSeekSet);
        const int64_t written = inner_->writeRaw(in, size);
        if (written != size)
            flags_ |= kFailed;
        const int64_t reached = inner_->tell();
        if (reached >= 0) {
            if (reached > length_)
                length_ = reached;
            seek(reached, kSeekSet);
        }
        return written;
    }
    int64_t taken = 0;
    while (size > 0) {
        const int64_t offset = position_ % blockSize_;
        const int64_t k = size < blockSize_ - offset ? size : blockSize_ - offset;
        // Written back whole, a block not read back whole would put zeros over what it held.
        if (blockIndex_ * blockSize_ < length_ && fill_ == 0 && !loadBlock()) {
            flags_ |= kFailed;
            return taken;
        }
        flags_ |= kDirty;
        std::memcpy(buffer_.get() + offset, in + taken, size_t(k));
        // Bytes written past the loaded part of a block are valid data too.
        if (offset + k > fill_)
            fill_ = int32_t(offset + k);
        const int64_t next = position_ + k;
        if (next > length_)
            length_ = next;
        seek(next, kSeekSet);
        size -= k;
        taken += k;
    }
    return taken;
}

void FBufferedStream::flush()
{
    if (!buffer_)
        return;
    if (isDirty() && inner_) {
        // Only the bytes within the length: a write past them would grow the inner stream
        // beyond what was written, against a file-size limit or a nearly full disk.
        const int64_t start = blockIndex_ * blockSize_;
        int64_t count = length_ - start;
        if (count > blockSize_)
            count = blockSize_;
        if (count > 0 && (inner_->seek(start, kSeekSet) < 0 || inner_->writeRaw(buffer_.get(), count) != count))
            flags_ |= kFailed;
        flags_ &= uint16_t(~kDirty);
    }
    fill_ = 0;
    std::memset(buffer_.get(), 0, size_t(blockSize_));
}

bool FBufferedStream::truncate(int64_t size)
{
    if (!isWritable() || !inner_ || !buffer_ || size < 0)
        return false;
    // The buffered block goes out only up to the new length.
    length_ = size;
    flush();
    bool cut = false;
    if (isFileStream(inner_))
        cut = static_cast<FFileStream*>(inner_.get())->truncate(size);
    else if (inner_->isTypeOf("FMemoryStream", true)) {
        // Grown within its block, a memory stream keeps the bytes the block held: the new part
        // is cleared, as a file's is.
        auto* memory = static_cast<FMemoryStream*>(inner_.get());
        const int64_t before = memory->getSize();
        cut = memory->setSize(size);
        if (cut && size > before)
            std::memset(memory->getData() + before, 0, size_t(size - before));
    }
    else
        cut = inner_->seek(0, kSeekEnd) == size;
    return cut && isOk();
}

FBlockStreamReader::FBlockStreamReader(FStream* inner, int32_t blockSize)
    : inner_(inner), blockSize_(blockSize < 1 ? 1 : blockSize)
{
    buffer_.reset(new (std::nothrow) uint8_t[size_t(blockSize_)]);
    if (inner_) {
        setByteOrder(inner_->getByteOrder());
        position_ = inner_->tell();
    }
}

FBlockStreamReader::FBlockStreamReader(const FBlockStreamReader& other)
    : FStream(other), inner_(other.inner_), blockSize_(other.blockSize_), position_(other.position_),
      bufferOffset_(other.bufferOffset_), bufferRemainder_(other.bufferRemainder_)
{
    buffer_.reset(new (std::nothrow) uint8_t[size_t(blockSize_)]);
    if (buffer_ && other.buffer_)
        std::memcpy(buffer_.get(), other.buffer_.get(), size_t(blockSize_));
    else
        bufferOffset_ = bufferRemainder_ = 0;
}

CmObject* FBlockStreamReader::clone() const { return new FBlockStreamReader(*this); }

int64_t FBlockStreamReader::readRaw(void* buffer, int64_t size)
{
    if (!inner_ || !buffer_ || !buffer || size <= 0)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t delivered = 0;
    const int64_t fromBuffer = size < bufferRemainder_ ? size : bufferRemainder_;
    std::memcpy(out, buffer_.get() + bufferOffset_, size_t(fromBuffer));
    bufferOffset_ += uint32_t(fromBuffer);
    bufferRemainder_ -= uint32_t(fromBuffer);
    size -= fromBuffer;
    delivered += fromBuffer;
    bool ended = false;
    while (size >= blockSize_) {
        const int64_t got = inner_->readRaw(out + delivered, blockSize_);
        if (got <= 0) {
            ended = true;
            break;
        }
        // The block no longer holds the bytes just behind the position.
        bufferOffset_ = 0;
        delivered += got;
        size -= got;
    }
    while (!ended && size > 0) {
        const int64_t got = inner_->readRaw(buffer_.get(), blockSize_);
        if (got <= 0)
            break;
        const int64_t k = size < got ? size : got;
        std::memcpy(out + delivered, buffer_.get(), size_t(k));
        delivered += k;
        size -= k;
        bufferOffset_ = uint32_t(k);
        bufferRemainder_ = uint32_t(got - k);
    }
    position_ += delivered;
    return delivered;
}

int64_t FBlockStreamReader::seek(int64_t position, int32_t mode)
{
    int64_t d = 0;
    if (mode == kSeekSet)
        d = position - position_;
    else if (mode == kSeekCurrent)
        d = position;
    else
        return -1;
    if ((d >= 0 && d <= int64_t(bufferRemainder_)) || (d < 0 && -d <= int64_t(bufferOffset_))) {
        bufferOffset_ = uint32_t(int64_t(bufferOffset_) + d);
        bufferRemainder_ = uint32_t(int64_t(bufferRemainder_) - d);
        position_ += d;
        return position_;
    }
    const int64_t target = position_ + d;
    if (!inner_ || target < 0 || inner_->seek(target, kSeekSet) < 0)
        return -1;
    position_ = target;
    bufferOffset_ = bufferRemainder_ = 0;
    return position_;
}

void FBlockStreamReader::flush()
{
    if (!inner_)
        return;
    inner_->flush();
    bufferOffset_ = bufferRemainder_ = 0;
    position_ = inner_->tell();
}

} // namespace vorn
