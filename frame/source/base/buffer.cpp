// The growable byte block.
#include "base/buffer.h"

#include "base/fstring.h"
#include "base/textconvert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace vorn {

namespace {

// Keeps one C-heap block with its allocated size and a fill position, at which appends write and
// get reads. Appends and prepends make room through reserve, tryGrow and reallocate, which keep
// the old block when memory runs out; setSize and grow give it up and leave the buffer empty. The
// text conversions build their result in a second block and swap it in only once the conversion
// succeeded. The room check in putData subtracts the fill from the size unsigned, so the code
// depends on the fill not exceeding the size. Sizes are 32-bit, so sums that could pass this limit
// are formed in 64 bits and compared with it first.
constexpr uint64_t kMaxSize = std::numeric_limits<uint32_t>::max();

size_t length16(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

} // namespace

Buffer::Buffer(uint32_t size)
{
    if (size > 0)
        setSize(size);
}

// When the allocation fails the size is 0 and fillAll writes nothing.
Buffer::Buffer(uint32_t size, uint8_t byte) : Buffer(size) { fillAll(byte); }

Buffer::Buffer(const void* data, uint32_t size)
{
    if (data && size > 0 && setSize(size)) {
        std::memcpy(memory_, data, size);
        fill_ = size;
    }
}

// A failed copy leaves an empty buffer; comparing the two sizes afterwards is how a caller can
// tell.
Buffer::Buffer(const Buffer& other) { copyFrom(other); }

Buffer::~Buffer() { std::free(memory_); }

bool Buffer::copyFrom(const Buffer& other)
{
    if (&other == this)
        return true;
    // Sized exactly, without rounding to the growth step. The fill is copied only after this,
    // because setSize cuts the fill to the new size.
    if (!setSize(other.size_))
        return false;
    if (size_ > 0)
        std::memcpy(memory_, other.memory_, size_);
    fill_ = other.fill_;
    growth_ = other.growth_;
    return true;
}

void Buffer::takeFrom(Buffer& other)
{
    // Without this test the block would be freed and then dropped from the buffer that still needs
    // it.
    if (&other == this)
        return;
    std::free(memory_);
    memory_ = other.memory_;
    size_ = other.size_;
    fill_ = other.fill_;
    other.memory_ = nullptr;
    other.size_ = 0;
    other.fill_ = 0;
}

uint8_t* Buffer::detach()
{
    uint8_t* memory = memory_;
    memory_ = nullptr;
    size_ = 0;
    fill_ = 0;
    return memory;
}

bool Buffer::equals(const Buffer& other) const
{
    if (&other == this)
        return true;
    return size_ == other.size_ && (size_ == 0 || std::memcmp(memory_, other.memory_, size_) == 0);
}

// Tries realloc first and falls back to a fresh block, so that the kept bytes survive whenever
// either succeeds. Bytes beyond the old size are uninitialised.
bool Buffer::setSize(uint32_t n)
{
    // An unchanged size needs no work; the answer is true when the block's presence agrees with
    // the size, so 0 on an empty buffer succeeds.
    if (n == size_)
        return (memory_ != nullptr) == (n > 0);
    if (n == 0) {
        std::free(memory_);
        memory_ = nullptr;
        size_ = 0;
        fill_ = 0;
        return true;
    }
    uint8_t* block = static_cast<uint8_t*>(std::realloc(memory_, n));
    if (!block) {
        block = static_cast<uint8_t*>(std::malloc(n));
        // The failed realloc left the old block intact, so its first min(size_, n) bytes can still
        // be copied before it is freed.
        if (block && memory_)
            std::memcpy(block, memory_, std::min(size_, n));
        // Freed even when the second attempt failed too: the lines below then set block, size and
        // fill to null and 0.
        std::free(memory_);
    }
    memory_ = block;
    size_ = block ? n : 0;
    fill_ = std::min(fill_, size_);
    return block != nullptr;
}

uint32_t Buffer::grownSize(uint32_t n)
{
    // A step of 0 would divide by zero below; it is replaced for good, so getGrowth reports the
    // default afterwards.
    if (growth_ == 0)
        growth_ = kDefaultGrowth;
    // With step 4096, n = 5000 gives (5000 + 4095) / 4096 = 2 steps, so 8192. The 64-bit sum keeps
    // an n near the limit from wrapping; a result of 2^32 is cut to 2^32 - 1.
    const uint64_t rounded = (uint64_t(n) + growth_ - 1) / growth_ * growth_;
    return uint32_t(std::min(rounded, kMaxSize));
}

bool Buffer::grow(uint32_t n)
{
    if (size_ >= n)
        return true;
    return setSize(grownSize(n));
}

bool Buffer::tryGrow(uint32_t n)
{
    return size_ >= n || reallocate(grownSize(n));
}

bool Buffer::reallocate(uint32_t n)
{
    // A failed realloc leaves the old block allocated and its bytes unchanged.
    auto* block = static_cast<uint8_t*>(std::realloc(memory_, n));
    if (!block)
        return false;
    memory_ = block;
    size_ = n;
    return true;
}

bool Buffer::shrinkToFill()
{
    // A fill of 0 frees the block altogether, since setSize(0) does.
    if (fill_ < size_)
        setSize(fill_);
    return true;
}

bool Buffer::reserve(uint64_t extra)
{
    // What was appended before stays when the memory cannot supply more.
    const uint64_t needed = uint64_t(fill_) + extra;
    return needed <= kMaxSize && tryGrow(uint32_t(needed));
}

bool Buffer::put(uint8_t byte) { return putData(&byte, 1); }

// The slow path of putData, also taken for null data. The data must lie outside this buffer's
// block, because reserve may move that block before the copy.
bool Buffer::putDataGrowing(const void* data, uint32_t n)
{
    if (!data || !reserve(n))
        return false;
    if (n > 0)
        std::memcpy(memory_ + fill_, data, n);
    fill_ += n;
    return true;
}

bool Buffer::putText8(const char* text)
{
    if (!text)
        return false;
    const size_t length = std::strlen(text);
    return length <= kMaxSize && putData(text, uint32_t(length));
}

bool Buffer::putChar16(char16_t unit) { return putData(&unit, sizeof(unit)); }

bool Buffer::putText16(const char16_t* text)
{
    if (!text)
        return false;
    const uint64_t bytes = uint64_t(length16(text)) * 2;
    return bytes <= kMaxSize && putData(text, uint32_t(bytes));
}

bool Buffer::putString16(const ConstString& string)
{
    // A String widens itself here; what is still 8-bit after that (a view, or a String that could
    // not widen) has no 16-bit text to copy and is widened into the buffer instead.
    const char16_t* text = string.text();
    // Read after text(), which may have changed the string's representation; isWide below then
    // tells which form it has now.
    const int32_t length = string.length();
    const uint64_t bytes = (uint64_t(length) + 1) * 2;
    if (bytes > kMaxSize)
        return false;
    if (string.isWide() || length == 0)
        return putData(text, uint32_t(bytes));
    if (!reserve(bytes))
        return false;
    const char* narrow = string.text8();
    uint8_t* out = memory_ + fill_;
    for (int32_t i = 0; i < length; ++i) {
        // Copied with memcpy because an odd fill would leave the 16-bit units misaligned. A text
        // of 3 characters takes 6 bytes here plus 2 for the terminator.
        const char16_t unit = widenSystemChar(narrow[i]);
        std::memcpy(out + size_t(i) * 2, &unit, 2);
    }
    std::memset(out + size_t(length) * 2, 0, 2);
    fill_ += uint32_t(bytes);
    return true;
}

bool Buffer::insertGap(uint32_t index, int32_t delta)
{
    if (delta > 0) {
        // Tested before the move, and memory_ is read only after reserve, which may have moved the
        // block.
        if (index > fill_ || !reserve(uint64_t(delta)))
            return false;
        std::memmove(memory_ + index + delta, memory_ + index, fill_ - index);
        fill_ += uint32_t(delta);
        return true;
    }
    if (delta < 0) {
        // Negated in 64 bits, since -INT32_MIN does not fit in 32.
        const uint64_t removed = uint64_t(-int64_t(delta));
        // Removing the entire fill is refused as well, so a successful removal leaves at least one
        // byte.
        if (fill_ == 0 || removed >= fill_ || index + removed > fill_)
            return false;
        // With fill 10, index 2 and delta -3, the 5 bytes from 5 on move down to 2 and the fill
        // becomes 7.
        std::memmove(memory_ + index, memory_ + index + removed, fill_ - index - removed);
        fill_ -= uint32_t(removed);
        return true;
    }
    return false;
}

bool Buffer::prependText8(const char* text)
{
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    // The gap length is a signed 32-bit value, which limits a prepended text to INT32_MAX bytes.
    // The gap is opened before anything is written, so a failure changes nothing.
    if (length > size_t(std::numeric_limits<int32_t>::max()) || !insertGap(0, int32_t(length)))
        return false;
    std::memcpy(memory_, text, length);
    return true;
}

bool Buffer::prependText16(const char16_t* text)
{
    if (!text || !*text)
        return false;
    const uint64_t bytes = uint64_t(length16(text)) * 2;
    if (bytes > uint64_t(std::numeric_limits<int32_t>::max()) || !insertGap(0, int32_t(bytes)))
        return false;
    std::memcpy(memory_, text, bytes);
    return true;
}

bool Buffer::prependByte(uint8_t byte)
{
    if (!insertGap(0, 1))
        return false;
    memory_[0] = byte;
    return true;
}

bool Buffer::prependChar16(char16_t unit)
{
    if (!insertGap(0, 2))
        return false;
    std::memcpy(memory_, &unit, 2);
    return true;
}

// Works on the allocated size and leaves the fill alone. With size 10, moving 4 bytes from 0 to 12
// grows the size to 16, and bytes 10 and 11 stay uninitialised.
bool Buffer::moveBytes(uint32_t from, uint32_t to, uint32_t n)
{
    if (n == 0 || uint64_t(from) + n > size_)
        return false;
    const uint64_t end = uint64_t(to) + n;
    if (end > size_ && (end > kMaxSize || !reallocate(uint32_t(end))))
        return false;
    std::memmove(memory_ + to, memory_ + from, n);
    return true;
}

// The fill does not move with the content. With size 8 and offset 3, bytes 0 to 4 go to 3 to 7 and
// the first 3 are set to the byte; offset 0 changes nothing.
void Buffer::shiftAll(int32_t offset, uint8_t byte)
{
    if (size_ == 0)
        return;
    const uint64_t distance = offset < 0 ? uint64_t(-int64_t(offset)) : uint64_t(offset);
    // Nothing would remain, and the subtraction for the kept count below would wrap for a larger
    // distance.
    if (distance >= size_) {
        fillAll(byte);
        return;
    }
    const uint32_t kept = size_ - uint32_t(distance);
    if (offset > 0) {
        std::memmove(memory_ + distance, memory_, kept);
        std::memset(memory_, byte, distance);
    } else if (offset < 0) {
        std::memmove(memory_, memory_ + distance, kept);
        std::memset(memory_ + kept, byte, distance);
    }
}

void Buffer::fillAll(uint8_t byte)
{
    if (size_ > 0)
        std::memset(memory_, byte, size_);
}

void Buffer::fillUnused(uint8_t byte)
{
    if (fill_ < size_)
        std::memset(memory_ + fill_, byte, size_ - fill_);
}

uint8_t& Buffer::byteAt(uint32_t index)
{
    // Per thread, so that out-of-range access from several threads does not race.
    thread_local uint8_t dummy = 0;
    if (index < size_)
        return memory_[index];
    // Cleared on each call, so a value written through an earlier out-of-range reference is not
    // read back as data.
    dummy = 0;
    return dummy;
}

uint32_t Buffer::get(void* destination, uint32_t n)
{
    if (!destination || fill_ >= size_)
        return 0;
    // The last piece may be shorter: with size 10 and fill 8, asking for 4 gives 2 bytes and the
    // next call 0. To read from the start, the fill has to be set to 0 first.
    const uint32_t count = std::min(n, size_ - fill_);
    std::memcpy(destination, memory_ + fill_, count);
    fill_ += count;
    return count;
}

bool Buffer::toHexString(String& out) const
{
    if (!memory_ || size_ == 0)
        return false;
    static const char kDigits[] = "0123456789ABCDEF";
    char* text = static_cast<char*>(std::malloc(size_t(size_) * 2 + 1));
    if (!text)
        return false;
    for (uint32_t i = 0; i < size_; ++i) {
        text[2 * i] = kDigits[memory_[i] >> 4];
        text[2 * i + 1] = kDigits[memory_[i] & 0x0F];
    }
    text[size_t(size_) * 2] = 0;
    // The malloc block is handed to the string and not freed here.
    out.take(text, false);
    return true;
}

bool Buffer::fromHexString(const char* text)
{
    // Reset first, so that each failure below leaves a fill of 0, whatever was stored.
    fill_ = 0;
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    if (length % 2 != 0 || length / 2 > kMaxSize || !setSize(uint32_t(length / 2)))
        return false;
    for (size_t i = 0; i < length / 2; ++i) {
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The pair "1a" gives 1 * 16 + 10 = 26.
        memory_[i] = uint8_t(high * 16 + low);
    }
    fill_ = uint32_t(length / 2);
    return true;
}

bool Buffer::toWideString(uint32_t codePage)
{
    if (fill_ == 0)
        return true;
    // The conversion gets -1 for the length and so depends on a terminator. From here on the fill
    // counts it.
    if (memory_[fill_ - 1] != 0 && !put(0))
        return false;
    // The converter takes its capacity as a signed 32-bit count; the limit also keeps fill_ * 2
    // within 32 bits.
    if (fill_ > uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    char16_t* block = static_cast<char16_t*>(std::malloc(size_t(fill_) * 2));
    if (!block)
        return false;
    const int32_t units = multiByteToWide(codePage, reinterpret_cast<const char*>(memory_), -1, block, int32_t(fill_));
    if (units <= 0) {
        std::free(block);
        return false;
    }
    std::free(memory_);
    memory_ = reinterpret_cast<uint8_t*>(block);
    // Computed while fill_ is still the 8-bit count. The text "abc" has fill 4 with its
    // terminator, so size becomes 8; 4 units come back and the fill becomes 6.
    size_ = fill_ * 2;
    const uint32_t bytes = uint32_t(units - 1) * 2;
    fill_ = bytes <= size_ ? bytes : 0;
    return true;
}

bool Buffer::toMultibyteString(uint32_t codePage)
{
    if (fill_ == 0)
        return true;
    if (fill_ % 2 != 0)
        return false;
    char16_t last = 0;
    // The last unit is read bytewise into a local; if it is not zero, a terminator is appended for
    // the conversion's -1 length.
    std::memcpy(&last, memory_ + fill_ - 2, 2);
    if (last != 0 && !putChar16(0))
        return false;
    if (fill_ > uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    char* block = static_cast<char*>(std::malloc(fill_));
    if (!block)
        return false;
    const int32_t bytes =
        wideToMultiByte(codePage, reinterpret_cast<const char16_t*>(memory_), -1, block, int32_t(fill_));
    if (bytes <= 0) {
        std::free(block);
        return false;
    }
    std::free(memory_);
    memory_ = reinterpret_cast<uint8_t*>(block);
    // The block's size is the old fill, so it is taken before the fill changes. A 16-bit "ab" has
    // fill 6 with its terminator: size 6, and 3 converted bytes give fill 2.
    size_ = fill_;
    fill_ = uint32_t(bytes - 1);
    return true;
}

} // namespace vorn
