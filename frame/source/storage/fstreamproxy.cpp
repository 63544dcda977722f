// Window streams over a byte range of another stream.
#include "storage/fstreamproxy.h"

namespace vorn {

FStreamProxy::FStreamProxy(FStream* inner, int64_t start, int64_t length)
    : inner_(inner), start_(start < 0 ? 0 : start), position_(start < 0 ? 0 : start), length_(length)
{
    if (inner_) {
        setFileType(inner_->getFileType());
        setByteOrder(inner_->getByteOrder());
    }
}

int64_t FStreamProxy::clampToWindow(int64_t size) const
{
    if (length_ > 0) {
        const int64_t left = start_ + length_ - position_;
        if (size > left)
            size = left;
    }
    return size;
}

int64_t FStreamProxy::readRaw(void* buffer, int64_t size)
{
    if (!inner_ || inner_->seek(position_, kSeekSet) < 0)
        return -1;
    size = clampToWindow(size);
    if (size == 0)
        return 0;
    if (size < 0)
        return -1;
    const int64_t result = inner_->readRaw(buffer, size);
    if (result < 0 || (result == 0 && length_ > 0))
        failed_ = true;
    const int64_t reached = inner_->tell();
    if (reached >= 0)
        position_ = reached;
    return result;
}

int64_t FStreamProxy::writeRaw(const void* buffer, int64_t size)
{
    if (!inner_ || inner_->seek(position_, kSeekSet) < 0)
        return -1;
    size = clampToWindow(size);
    if (size == 0)
        return 0;
    if (size < 0)
        return -1;
    const int64_t result = inner_->writeRaw(buffer, size);
    const int64_t reached = inner_->tell();
    if (reached >= 0)
        position_ = reached;
    return result;
}

int64_t FStreamProxy::seek(int64_t position, int32_t mode)
{
    if (!inner_)
        return -1;
    int64_t target = start_;
    switch (mode) {
    case kSeekSet:
        target = start_ + position;
        break;
    case kSeekCurrent:
        target = position_ + position;
        break;
    case kSeekEnd:
        if (length_ > 0) {
            target = start_ + length_ + position;
        } else {
            target = inner_->seek(position, kSeekEnd);
            if (target < 0)
                return -1;
        }
        break;
    default:
        break;
    }
    if (target < start_)
        target = start_;
    if (length_ > 0 && target > start_ + length_)
        target = start_ + length_;
    position_ = target;
    return tell();
}

void FStreamProxy::flush()
{
    if (inner_)
        inner_->flush();
}

} // namespace vorn
