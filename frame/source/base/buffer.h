// Buffer: the growable block of bytes with an allocated size, a used ("fill") size and a growth step.
#pragma once

#include <cstdint>
#include <cstring>

namespace vorn {

class ConstString;
class String;

// Not synchronised: one owner at a time. The memory comes from the C heap. Operations that
// must grow answer false when the allocation fails.
class Buffer
{
public:
    static constexpr uint32_t kDefaultGrowth = 4096;

    Buffer() = default;
    // size bytes with undefined contents, fill 0; size 0 when the allocation fails.
    explicit Buffer(uint32_t size);
    // size bytes, each set to the byte, fill 0.
    Buffer(uint32_t size, uint8_t byte);
    // A copy of size bytes, fill = size; null data gives an empty buffer.
    Buffer(const void* data, uint32_t size);
    // All size bytes, the fill and the growth step.
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer&) = delete;

    // Converts the used bytes, an 8-bit text in the code page, into its 16-bit text: afterwards
    // size = 2 x the 8-bit fill (terminator included) and fill = the 16-bit text's bytes without
    // terminator. False leaves the buffer as it was (apart from a terminator appended).
    virtual bool toWideString(uint32_t codePage);
    // Converts the used bytes, a 16-bit text, into 8-bit text in the code page, which must fit in
    // as many bytes as the 16-bit text occupied: size = that count, fill = the text without
    // terminator. False for an odd fill or a conversion that fails or does not fit, leaving
    // the buffer as it was (apart from a terminator appended).
    virtual bool toMultibyteString(uint32_t codePage);
    virtual ~Buffer();

    uint8_t* getData() const { return memory_; }
    uint32_t getSize() const { return size_; }
    uint32_t getFill() const { return fill_; }
    uint32_t getGrowth() const { return growth_; }
    void setGrowth(uint32_t growth) { growth_ = growth; }

    // Takes the other's size, all its bytes, its fill and growth step; false when the memory
    // cannot be had (the buffer is then empty).
    bool copyFrom(const Buffer& other);
    // Takes over the other's memory, size and fill, leaving it empty; the growth step stays.
    void takeFrom(Buffer& other);
    // Hands the memory to the caller, who frees it with std::free; size and fill become 0.
    uint8_t* detach();
    // Equal sizes and equal bytes over the whole allocated size (the fill does not count).
    bool equals(const Buffer& other) const;

    // Reallocates to exactly n bytes (0 frees); the fill is cut to the size. Answers false
    // when the allocation failed, the buffer then being empty.
    bool setSize(uint32_t n);
    // Makes the size at least n, in multiples of the growth step; a failed allocation empties
    // the buffer, as setSize does.
    bool grow(uint32_t n);
    // As grow, but a failed allocation leaves the buffer as it was, bytes and size.
    bool tryGrow(uint32_t n);
    // False when n exceeds the size.
    bool setFillSize(uint32_t n)
    {
        if (n > size_)
            return false;
        fill_ = n;
        return true;
    }
    bool shrinkToFill();

    // Appending at the fill; when the memory cannot supply the room, false and the buffer as it
    // was (so for prepending too).
    bool put(uint8_t byte);
    // Pieces that fit the room are copied in line; the rest grow the buffer first.
    bool putData(const void* data, uint32_t n)
    {
        if (!data || n > size_ - fill_)
            return putDataGrowing(data, n);
        if (n > 0)
            std::memcpy(memory_ + fill_, data, n);
        fill_ += n;
        return true;
    }
    // Without the terminator; false for null.
    bool putText8(const char* text);
    // Two bytes in machine order.
    bool putChar16(char16_t unit);
    bool endString16() { return putChar16(0); }
    // Without the terminator; false for null.
    bool putText16(const char16_t* text);
    // The string's 16-bit text with its terminator: 2 x (length + 1) bytes. An 8-bit String
    // widens itself in place; an 8-bit view is widened from the system code page as it is put.
    bool putString16(const ConstString& string);

    // delta > 0 opens delta uninitialised bytes at index (index at most the fill); delta < 0
    // removes -delta bytes at index, which must lie within the fill. False when nothing was done.
    bool insertGap(uint32_t index, int32_t delta);
    // Without the terminator; false for null or empty texts.
    bool prependText8(const char* text);
    bool prependText16(const char16_t* text);
    bool prependByte(uint8_t byte);
    bool prependChar16(char16_t unit);
    // Copies n bytes within the buffer (overlap allowed), growing the size to exactly to + n
    // when needed; false for n = 0, a source range beyond the size or a growth the memory cannot
    // supply (the buffer then as it was).
    bool moveBytes(uint32_t from, uint32_t to, uint32_t n);
    // Moves the whole allocated content by offset bytes, setting the uncovered bytes to the byte.
    void shiftAll(int32_t offset, uint8_t byte);
    void fillAll(uint8_t byte);
    void fillUnused(uint8_t byte);

    // The byte at index; beyond the size a per-thread dummy byte that is reset to 0 on each
    // such call, so out-of-range access never touches memory outside the block.
    uint8_t& byteAt(uint32_t index);
    // Copies up to n bytes from the fill position on and advances the fill (a read cursor here).
    uint32_t get(void* destination, uint32_t n);

    // Every one of the size bytes (not only the used ones) as two upper-case hexadecimal
    // digits into the string; false without memory.
    bool toHexString(String& out) const;
    // Reads pairs of hexadecimal digits (either case) into the bytes, fill = half the length.
    // False for null, empty or odd-length texts and at the first other character (the bytes
    // before it are stored, the fill stays 0).
    bool fromHexString(const char* text);

private:
    // The size grow makes for at least n bytes: n rounded up to the growth step, at most 2^32 - 1.
    uint32_t grownSize(uint32_t n);
    // Makes room for extra more bytes at the fill; a failed allocation keeps the buffer.
    bool reserve(uint64_t extra);
    // Grows the block to n bytes (n above the size); a failed allocation keeps the buffer.
    bool reallocate(uint32_t n);
    bool putDataGrowing(const void* data, uint32_t n);

    uint8_t* memory_ = nullptr;
    uint32_t size_ = 0;
    uint32_t fill_ = 0;
    uint32_t growth_ = kDefaultGrowth;
};

} // namespace vorn
