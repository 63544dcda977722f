// FStreamCounter: counting writes and following seeks.
#include "collect/fstreamcounter.h"

#include "base/classfactory.h"

#include <algorithm>
#include <limits>

namespace vorn {

namespace {

// Measures a write without storing it: writeRaw advances the position by the byte count, and size_
// keeps the largest position reached, also by a seek. Sums go through addClamped, so a huge count
// stops at kLargest instead of wrapping to a negative position.
FUnknown* createStreamCounter() { return static_cast<CmObject*>(new FStreamCounter); }

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// a + b, held at the largest position instead of overflowing.
int64_t addClamped(int64_t a, int64_t b)
{
    if (b > 0 && a > kLargest - b)
        return kLargest;
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b)
        return 0;
    return a + b;
}

} // namespace

MetaClass FStreamCounter::metaClass("FStreamCounter", createStreamCounter, nullptr, &FStream::metaClass);

FStreamCounter::FStreamCounter(const FStreamCounter& other)
    : FStream(other), position_(other.position_), size_(other.size_)
{
}

int64_t FStreamCounter::writeRaw(const void* buffer, int64_t size)
{
    if (size <= 0)
        return 0;
    position_ = addClamped(position_, size);
    // Overwriting does not grow the size: at position 4 of size 10, writing 3 bytes leaves
    // position 7 and size 10.
    size_ = std::max(size_, position_);
    return size;
}

int64_t FStreamCounter::seek(int64_t position, int32_t mode)
{
    int64_t to = 0;
    switch (mode) {
    case kSeekSet:
        to = position;
        break;
    case kSeekCurrent:
        to = addClamped(position_, position);
        break;
    case kSeekEnd:
        // Counts back from the end, so 3 at size 10 gives 7; the smallest int64_t has no positive
        // counterpart and is replaced before the negation.
        to = position == std::numeric_limits<int64_t>::min() ? kLargest : addClamped(size_, -position);
        break;
    default:
        return -1;
    }
    position_ = std::max<int64_t>(0, to);
    size_ = std::max(size_, position_);
    return position_;
}

void FStreamCounter::reset()
{
    position_ = 0;
    size_ = 0;
}

} // namespace vorn
