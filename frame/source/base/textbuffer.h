// FixedString16: a view over a caller's fixed-size array of 16-bit characters, and the free
// copies it is built on.
#pragma once

#include <cstdint>

namespace vorn {

// Copies stop after copying a terminator; a count n < 0 means as many as fit. Every copy sets
// the destination's last slot (capacity - 1) to 0 and nothing else: a copy cut short by n is
// not terminated behind the copied characters. A capacity of 0 or less, or a null array,
// writes nothing.

// Characters before the terminator, at most capacity of them; a negative capacity does not
// limit the count. 0 for a null text.
int32_t fixedLength16(const char16_t* text, int32_t capacity);
// At most min(n, capacity) characters of src into dst.
void fixedCopy16(char16_t* dst, int32_t capacity, const char16_t* src, int32_t n = -1);
// The same from 8-bit text; each byte is widened with sign extension (0xE9 becomes 0xFFE9).
void fixedWiden(char16_t* dst, int32_t capacity, const char* src, int32_t n = -1);
// The same into 8-bit text; each character keeps its low byte.
void fixedNarrow(char* dst, int32_t capacity, const char16_t* src, int32_t n = -1);

// The view does not own the array, which must hold capacity characters while it is used.
class FixedString16
{
public:
    FixedString16(char16_t* buffer, int32_t capacity) : buffer_(buffer), capacity_(capacity) {}

    char16_t* getBuffer() const { return buffer_; }
    int32_t getCapacity() const { return capacity_; }

    int32_t getLength() const { return fixedLength16(buffer_, capacity_); }
    void assign(const char16_t* src, int32_t n = -1) { fixedCopy16(buffer_, capacity_, src, n); }
    // Copies from the current length on, at most capacity - length characters.
    void append(const char16_t* src, int32_t n = -1);
    // At most min(capacity, dstCapacity) characters into dst.
    void copyTo(char16_t* dst, int32_t dstCapacity) const;
    void fromAscii(const char* src, int32_t n = -1) { fixedWiden(buffer_, capacity_, src, n); }
    void toAscii(char* dst, int32_t dstCapacity) const;

    // Read the text as a decimal number, white space first allowed; true when one number was
    // read. A number beyond the 64-bit (or double) range is refused; out is set only on success.
    bool scanFloat(double& out) const;
    bool scanInt(int64_t& out) const;
    // Write at most capacity - 1 characters and a terminator; printFloat gives precision
    // decimals (a negative precision gives 6, as in C).
    void printFloat(double x, int32_t precision);
    void printInt(int64_t v);

private:
    // The text as 8-bit characters for the C number readers; characters beyond ASCII become
    // a character that ends any number.
    void toScanText(char* out, int32_t outCapacity) const;
    void writePrinted(const char* text);

    char16_t* buffer_;
    int32_t capacity_;
};

} // namespace vorn
