// The string family's storage: construction, assignment, width and code-page conversion, access.
#include "base/fstring.h"

#include "base/fuid.h"
#include "base/stringdetail.h"
#include "base/textconvert.h"

#include <cstdlib>
#include <cstring>

namespace vorn {

namespace detail {
// Shared by text8 and text16 as the answer when there is no text of the asked width, so callers
// get a terminated text instead of null.
const char kEmptyText8[1] = {0};
const char16_t kEmptyText16[1] = {0};
} // namespace detail

using detail::boundedLength;
using detail::kEmptyText16;
using detail::kEmptyText8;

// ConstString ---------------------------------------------------------------------------------

ConstString::ConstString(const char* text)
{
    // The view stores the pointer without copying, so the caller's text must outlive it. A text
    // longer than kMaxLength is not cut: the view stays empty.
    const int64_t n = boundedLength(text, kMaxLength);
    if (text && n <= kMaxLength) {
        buffer_ = const_cast<char*>(text);
        setLength(static_cast<int32_t>(n));
    }
}

ConstString::ConstString(const char16_t* text)
{
    // The width is set before the text is looked at, so a null or overlong text still gives an
    // empty 16-bit string.
    setWide(true);
    const int64_t n = boundedLength(text, kMaxLength);
    if (text && n <= kMaxLength) {
        buffer_ = const_cast<char16_t*>(text);
        setLength(static_cast<int32_t>(n));
    }
}

// Shares the other's buffer and moves its start. "hello" with offset 2 gives "llo" with length 3;
// in 16-bit form the pointer moves by 4 bytes. An offset of 0 or less takes the whole text.
ConstString::ConstString(const ConstString& other, int32_t offset)
{
    setWide(other.isWide());
    buffer_ = const_cast<void*>(other.rawBuffer());
    int32_t n = other.length();
    if (buffer_ && offset > 0) {
        // Past the end the view starts at the terminator, so it is still a terminated text.
        if (offset > n)
            offset = n;
        buffer_ = static_cast<char*>(buffer_) + int64_t(offset) * (isWide() ? 2 : 1);
        n -= offset;
    }
    setLength(buffer_ ? n : 0);
}

ConstString::ConstString(const FVariant& variant)
{
    // The owner flag is masked out, since it says who holds the text and not what type it is.
    // Types other than the two string types leave the view empty.
    const uint16_t type = variant.getType() & ~uint16_t(FVariant::kOwner);
    if (type == FVariant::kString8)
        *this = ConstString(variant.getString8());
    else if (type == FVariant::kString16)
        *this = ConstString(variant.getString16());
}

int32_t ConstString::length() const { return storedLength(); }

// Does not convert: a 16-bit string answers the empty text here. String::text8 changes the width
// first and then comes here.
const char* ConstString::text8() const { return (!isWide() && buffer_) ? buffer8() : kEmptyText8; }

const char16_t* ConstString::text16() const { return (isWide() && buffer_) ? buffer16() : kEmptyText16; }

const char16_t* ConstString::text() const { return text16(); }

const void* ConstString::rawBuffer() const { return buffer_; }

char ConstString::getChar8(int32_t index) const
{
    if (isWide() || !buffer_ || index < 0 || index >= storedLength())
        return 0;
    return buffer8()[index];
}

char16_t ConstString::getChar16(int32_t index) const
{
    if (!isWide() || !buffer_ || index < 0 || index >= storedLength())
        return 0;
    return buffer16()[index];
}

// ASCII letters are handled here by the fixed distance of 32 ('A' is 65, 'a' is 97); all other
// characters go to the system code page's mapping.
char ConstString::toLowerChar8(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c + 32);
    return toLowerSystemChar(c);
}

char ConstString::toUpperChar8(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 32);
    return toUpperSystemChar(c);
}

char16_t ConstString::toLowerChar16(char16_t c) { return toLowerUnit(c); }

char16_t ConstString::toUpperChar16(char16_t c) { return toUpperUnit(c); }

// A character without another case, such as a digit, maps to itself and therefore counts as both
// upper and lower case.
bool ConstString::isUpperChar8(char c) { return !(c >= 'a' && c <= 'z') && toUpperChar8(c) == c; }

bool ConstString::isLowerChar8(char c) { return !(c >= 'A' && c <= 'Z') && toLowerChar8(c) == c; }

bool ConstString::isUpperChar16(char16_t c) { return toUpperChar16(c) == c; }

bool ConstString::isLowerChar16(char16_t c) { return toLowerChar16(c) == c; }

// Tab, line feed and carriage return do not count as spaces here.
bool ConstString::isSpaceChar16(char16_t c)
{
    return c == 0x0020 || c == 0x00A0 || (c >= 0x2002 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool ConstString::isAsciiOnly() const
{
    const int32_t n = storedLength();
    if (!buffer_)
        return true;
    for (int32_t i = 0; i < n; ++i) {
        if (isWide() ? !isAsciiChar16(buffer16()[i]) : !isAsciiChar8(buffer8()[i]))
            return false;
    }
    return true;
}

// Asks foldPrecomposed for the resulting size only and compares it with the present length. An
// 8-bit string or a form other than 0 answers false, while an empty 16-bit string counts as
// normalized.
bool ConstString::isNormalized(int32_t form) const
{
    if (!isWide() || form != 0)
        return false;
    const int32_t n = storedLength();
    if (!buffer_ || n == 0)
        return true;
    return foldPrecomposed(buffer16(), n, nullptr, 0) == n;
}

// Behind the end a string matches just the character 0, so a caller can test for the terminator
// without knowing the length. For a 16-bit string c is widened from the system code page before
// the comparison.
bool ConstString::testChar8(int32_t index, char c) const
{
    if (index < 0)
        return false;
    if (!buffer_ || index >= storedLength())
        return c == 0;
    if (!isWide())
        return buffer8()[index] == c;
    return buffer16()[index] == widenSystemChar(c);
}

bool ConstString::testChar(int32_t index, char16_t c) const
{
    if (index < 0)
        return false;
    if (!buffer_ || index >= storedLength())
        return c == 0;
    if (isWide())
        return buffer16()[index] == c;
    char byte = 0;
    // A 16-bit character that has no form in the system code page cannot be in an 8-bit string, so
    // it does not match.
    return narrowSystemChar(c, byte) && buffer8()[index] == byte;
}

bool ConstString::isDigit(int32_t index) const
{
    if (!buffer_ || index < 0 || index >= storedLength())
        return false;
    return isDigitUnit(isWide() ? buffer16()[index] : detail::unitOf(buffer8()[index]));
}

// Walks back from the last character while it finds digits. "Track12" gives 5; with digits 2 the
// answer is the same, with digits 3 it is -1. A value of 0 or less accepts a number of any length.
int32_t ConstString::trailingNumberIndex(int32_t digits) const
{
    const int32_t n = storedLength();
    if (!buffer_ || n == 0 || !isDigit(n - 1))
        return -1;
    int32_t start = n - 1;
    while (start > 0 && isDigit(start - 1))
        --start;
    if (digits > 0 && n - start != digits)
        return -1;
    return start;
}

// String --------------------------------------------------------------------------------------

String::String(const char* text, int32_t n, bool terminated)
{
    // A null text leaves the string as its members were initialised, without a buffer.
    if (text)
        assign8(text, n, terminated);
}

String::String(const char16_t* text, int32_t n, bool terminated)
{
    setWide(true);
    if (text)
        assign16(text, n, terminated);
}

String::String(const FVariant& variant) { fromVariant(variant); }

String::String(const ConstString& other, int32_t n)
{
    setWide(other.isWide());
    assign(other, n);
}

String::String(const String& other) : String(static_cast<const ConstString&>(other), -1) {}

String::String(String&& other) noexcept { moveFrom(other); }

String& String::operator=(const String& other) { return assign(other); }

String& String::operator=(String&& other) noexcept { return moveFrom(other); }

// releaseBlock leaves a placed block alone, so whoever provided it still has to release it.
String::~String()
{
    freeBuffer();
    setWide(false);
}

// Const because text8 and text16 convert the buffer of a const string. The width is not set here,
// so a caller that needs another width sets it afterwards.
void String::freeBuffer() const
{
    releaseBlock();
    buffer_ = nullptr;
    blockBytes_ = 0;
    setLength(0);
}

void String::releaseBlock() const
{
    if (!isPlaced())
        std::free(buffer_);
}

// Gives the text a heap block of the asked size. A heap block can be reallocated, but a placed one
// does not belong to the heap and is copied to a new block, cut to the smaller of both sizes. On
// failure the old block and text stay in use.
bool String::moveBlock(size_t bytes, size_t kept)
{
    if (!isPlaced()) {
        void* moved = std::realloc(buffer_, bytes);
        if (!moved)
            return false;
        buffer_ = moved;
        return true;
    }
    void* fresh = std::malloc(bytes);
    if (!fresh)
        return false;
    std::memcpy(fresh, buffer_, kept < bytes ? kept : bytes);
    buffer_ = fresh;
    blockBytes_ = 0;
    return true;
}

// The size of the block that placeIn needs, terminator included: "abc" takes 4 bytes in 8-bit and
// 8 bytes in 16-bit form.
size_t String::placedBytes(const ConstString& text)
{
    return (size_t(text.length()) + 1) * (text.isWide() ? 2 : 1);
}

// The block must hold at least placedBytes(text) bytes and outlive its use by this string. The
// text must not lie in this string's own buffer, which is given up before the text is read.
void String::placeIn(void* block, const ConstString& text)
{
    freeBuffer();
    const bool wide = text.isWide();
    setWide(wide);
    const void* source = text.rawBuffer();
    const int32_t n = source ? text.length() : 0;
    // An empty text has no buffer, as everywhere else.
    if (n == 0)
        return;
    std::memcpy(block, source, (size_t(n) + 1) * (wide ? 2 : 1));
    buffer_ = block;
    // Marks the block as not from the heap. The methods that put a heap block in its place set
    // this back to 0; if they did not, that block would not be freed.
    blockBytes_ = kPlacedBlock;
    setLength(n);
}

// Guards against a source text inside this string's own buffer, which resize could move or free
// before it is copied. For a 16-bit "hello" of 12 bytes and a text starting at its third unit, the
// last 8 bytes are copied. False means that memory ran out; a text from elsewhere gives true and a
// null copy.
bool String::copyIfOwned(const void* text, void*& copy) const
{
    copy = nullptr;
    if (!buffer_ || !text)
        return true;
    const size_t width = isWide() ? 2 : 1;
    const char* start = static_cast<const char*>(buffer_);
    const char* end = start + (size_t(storedLength()) + 1) * width;
    const char* p = static_cast<const char*>(text);
    if (p < start || p >= end)
        return true;
    // The buffer is terminated, so the copy runs from text to the end of the buffer.
    const size_t bytes = size_t(end - p);
    copy = std::malloc(bytes);
    if (!copy)
        return false;
    std::memcpy(copy, p, bytes);
    return true;
}

// Converts the string itself, although the method is const: pointers from an earlier text16 become
// invalid, and two threads must not call this on one string at once. When the conversion fails the
// string stays 16-bit and the answer is the empty text.
const char* String::text8() const
{
    if (isWide())
        narrowBuffer(kCodePageSystem);
    return ConstString::text8();
}

const char16_t* String::text16() const
{
    if (!isWide())
        widenBuffer(kCodePageSystem);
    return ConstString::text16();
}

char String::getChar8(int32_t index) const
{
    if (isWide())
        narrowBuffer(kCodePageSystem);
    return ConstString::getChar8(index);
}

// The first call on an 8-bit string widens the whole text, not just the character asked for.
char16_t String::getChar16(int32_t index) const
{
    if (!isWide())
        widenBuffer(kCodePageSystem);
    return ConstString::getChar16(index);
}

// Prepares the block for n characters and a terminator, but does not store the length: the caller
// does that once the text is in place. The width is switched without converting anything, and
// without pad the places behind the old text are not filled. A refused size or failed allocation
// leaves the string as it was.
bool String::resize(int32_t n, bool wide, bool pad)
{
    if (n < 0 || n > kMaxLength)
        return false;
    if (n == 0) {
        freeBuffer();
        setWide(wide);
        return true;
    }
    const int32_t oldLength = buffer_ ? storedLength() : 0;
    const size_t newBytes = (size_t(n) + 1) * (wide ? 2 : 1);
    if (!buffer_) {
        void* fresh = std::malloc(newBytes);
        if (!fresh)
            return false;
        buffer_ = fresh;
        blockBytes_ = 0;
        // A new block starts as an empty text; the characters behind this terminator are still
        // undefined.
        std::memset(buffer_, 0, wide ? 2 : 1);
    } else if (const size_t oldBytes = (size_t(oldLength) + 1) * (isWide() ? 2 : 1); newBytes != oldBytes) {
        // Skipped when the byte count stays the same, even across widths: 7 characters in 8-bit
        // and 3 in 16-bit form both take 8 bytes. A placed block then stays in use.
        if (!moveBlock(newBytes, oldBytes))
            return false;
        blockBytes_ = 0;
    }
    setWide(wide);
    if (wide) {
        char16_t* units = static_cast<char16_t*>(buffer_);
        if (n < oldLength)
            units[n] = 0;
        if (pad) {
            for (int32_t i = oldLength; i < n; ++i)
                units[i] = u' ';
            units[n] = 0;
        }
    } else {
        char* bytes = static_cast<char*>(buffer_);
        if (n < oldLength)
            bytes[n] = 0;
        if (pad) {
            for (int32_t i = oldLength; i < n; ++i)
                bytes[i] = ' ';
            bytes[n] = 0;
        }
    }
    return true;
}

// The common path of assign8 and assign16. With terminated set, the text is measured, and a
// negative n means up to its terminator; without it a negative n is refused. A refused length or
// failed allocation keeps the old text, while a null text or length 0 empties the string.
template <class Char>
String& String::assignUnits(const Char* text, int32_t n, bool terminated)
{
    constexpr bool wide = sizeof(Char) == 2;
    if (text && text == buffer_)
        return *this;
    if (terminated) {
        const int64_t counted = n < 0 ? boundedLength(text, kMaxLength) : detail::cappedLength(text, n);
        if (counted > kMaxLength)
            return *this;
        n = static_cast<int32_t>(counted);
    } else if (n < 0) {
        return *this;
    }
    if (n > kMaxLength)
        return *this;
    if (n == 0 || !text) {
        freeBuffer();
        setWide(wide);
        return *this;
    }
    void* copy = nullptr;
    // Has to come before resize, after which a text pointing into the old buffer could no longer
    // be read.
    if (!copyIfOwned(text, copy))
        return *this;
    detail::HeapBlock owned(copy);
    if (owned)
        text = static_cast<const Char*>(owned.get());
    if (!resize(n, wide))
        return *this;
    std::memcpy(buffer_, text, size_t(n) * sizeof(Char));
    // The source need not have a terminator at n, so one is written here.
    static_cast<Char*>(buffer_)[n] = 0;
    setLength(n);
    return *this;
}

String& String::assign8(const char* text, int32_t n, bool terminated) { return assignUnits(text, n, terminated); }

String& String::assign16(const char16_t* text, int32_t n, bool terminated)
{
    return assignUnits(text, n, terminated);
}

// Takes the width of the other string along, even when it is empty. An n that is negative or
// beyond the other's length means the whole text.
String& String::assign(const ConstString& other, int32_t n)
{
    const int32_t available = other.length();
    if (n < 0 || n > available)
        n = available;
    const void* text = other.rawBuffer();
    if (!text)
        n = 0;
    if (other.isWide())
        return assign16(static_cast<const char16_t*>(text), n, false);
    return assign8(static_cast<const char*>(text), n, false);
}

// Stores the bytes as they are and then decodes them. When decoding fails they remain as an 8-bit
// string.
String& String::assignUtf8(const char* text)
{
    assign8(text);
    toWideString(kCodePageUtf8);
    return *this;
}

String& String::fill8(char c, int32_t n)
{
    if (n < 0 || n > kMaxLength)
        return *this;
    if (!resize(n, false))
        return *this;
    // For n = 0 resize has freed the buffer, so there is nothing to write to.
    if (n > 0) {
        std::memset(buffer_, static_cast<unsigned char>(c), size_t(n));
        static_cast<char*>(buffer_)[n] = 0;
    }
    setLength(n);
    return *this;
}

String& String::fill16(char16_t c, int32_t n)
{
    if (n < 0 || n > kMaxLength)
        return *this;
    if (!resize(n, true))
        return *this;
    char16_t* units = static_cast<char16_t*>(buffer_);
    for (int32_t i = 0; i < n; ++i)
        units[i] = c;
    if (n > 0)
        units[n] = 0;
    setLength(n);
    return *this;
}

// Takes over the caller's buffer, which must come from the C heap, since it is later passed to
// std::free or std::realloc. The text must be terminated unless it is longer than kMaxLength.
String& String::take(void* buffer, bool wide)
{
    // Handing over the buffer already held must not free it first.
    if (buffer == buffer_ && buffer)
        return *this;
    freeBuffer();
    setWide(wide);
    if (!buffer)
        return *this;
    buffer_ = buffer;
    int64_t n = wide ? boundedLength(static_cast<char16_t*>(buffer), kMaxLength)
                     : boundedLength(static_cast<char*>(buffer), kMaxLength);
    if (n > kMaxLength) {
        // Longer than a string can say: cut at the largest length (inside the caller's text).
        n = kMaxLength;
        if (wide)
            static_cast<char16_t*>(buffer)[n] = 0;
        else
            static_cast<char*>(buffer)[n] = 0;
    }
    setLength(static_cast<int32_t>(n));
    return *this;
}

// Takes over the other's block without copying when it is on the heap. The other string ends up
// empty and without a buffer.
String& String::moveFrom(String& other)
{
    if (&other == this)
        return *this;
    if (other.isPlaced()) {
        // The block stays with the other's owner: the text is copied.
        assign(other);
        // Just forgets the placed block, so that the other is left empty as after an ordinary
        // move.
        other.freeBuffer();
        return *this;
    }
    freeBuffer();
    buffer_ = other.buffer_;
    blockBytes_ = other.blockBytes_;
    setLength(other.storedLength());
    setWide(other.isWide());
    other.buffer_ = nullptr;
    other.blockBytes_ = 0;
    other.setLength(0);
    return *this;
}

void String::swap(String& other)
{
    if (&other == this)
        return;
    // Exchanging the pointers would let a placed block wander into another string, so the texts go
    // through a third string, and both end up on the heap.
    if (isPlaced() || other.isPlaced()) {
        String held;
        held.moveFrom(*this);
        moveFrom(other);
        other.moveFrom(held);
        return;
    }
    void* buffer = buffer_;
    const uint32_t blockBytes = blockBytes_;
    const int32_t n = storedLength();
    const bool wide = isWide();
    buffer_ = other.buffer_;
    blockBytes_ = other.blockBytes_;
    setLength(other.storedLength());
    setWide(other.isWide());
    other.buffer_ = buffer;
    other.blockBytes_ = blockBytes;
    other.setLength(n);
    other.setWide(wide);
}

// The caller gets a block to release with std::free, or null for a string without a buffer; the
// string is empty afterwards. A placed block cannot be given away, so its text is handed out as a
// heap copy, which is null when memory runs out.
void* String::detachBuffer()
{
    if (isPlaced()) {
        const size_t bytes = placedBytes(*this);
        void* copy = std::malloc(bytes);
        if (copy)
            std::memcpy(copy, buffer_, bytes);
        freeBuffer();
        return copy;
    }
    void* buffer = buffer_;
    buffer_ = nullptr;
    blockBytes_ = 0;
    setLength(0);
    return buffer;
}

// The first byte is the length, so at most 255 characters follow: the bytes 3, a, b, c give "abc".
// They must not lie in this string's buffer, which is freed first.
String& String::fromPascalString(const uint8_t* bytes)
{
    freeBuffer();
    setWide(false);
    if (!bytes || bytes[0] == 0)
        return *this;
    const int32_t n = bytes[0];
    if (!resize(n, false))
        return *this;
    std::memcpy(buffer_, bytes + 1, size_t(n));
    static_cast<char*>(buffer_)[n] = 0;
    setLength(n);
    return *this;
}

// Asks for the size, converts into a new block and replaces the old one only when all of it
// succeeded. On failure the string keeps its 8-bit text.
bool String::widenBuffer(uint32_t codePage) const
{
    if (isWide())
        return true;
    if (!isSupportedCodePage(codePage))
        return false;
    const int32_t n = storedLength();
    if (!buffer_ || n == 0) {
        // An empty buffer of the old width is too short to be read in the new one.
        freeBuffer();
        setWide(true);
        return true;
    }
    // The length n is passed without the terminator, so needed does not count it either and the
    // block gets one unit more.
    const int32_t needed = multiByteToWide(codePage, buffer8(), n, nullptr, 0);
    if (needed <= 0 || needed > kMaxLength)
        return false;
    char16_t* fresh = static_cast<char16_t*>(std::malloc((size_t(needed) + 1) * 2));
    if (!fresh)
        return false;
    if (multiByteToWide(codePage, buffer8(), n, fresh, needed) != needed) {
        std::free(fresh);
        return false;
    }
    fresh[needed] = 0;
    releaseBlock();
    buffer_ = fresh;
    blockBytes_ = 0;
    // The length ends at the first zero unit, or at needed, where the terminator was just written.
    setLength(static_cast<int32_t>(boundedLength(fresh, needed)));
    setWide(true);
    return true;
}

bool String::narrowBuffer(uint32_t codePage) const
{
    if (!isWide())
        return true;
    if (!isSupportedCodePage(codePage))
        return false;
    const int32_t n = storedLength();
    if (!buffer_ || n == 0) {
        freeBuffer();
        setWide(false);
        return true;
    }
    // The byte count can exceed the number of units: the single unit U+00E4 takes 2 bytes in
    // UTF-8, so 3 are allocated.
    const int32_t needed = wideToMultiByte(codePage, buffer16(), n, nullptr, 0);
    if (needed <= 0 || needed > kMaxLength)
        return false;
    char* fresh = static_cast<char*>(std::malloc(size_t(needed) + 1));
    if (!fresh)
        return false;
    if (wideToMultiByte(codePage, buffer16(), n, fresh, needed) != needed) {
        std::free(fresh);
        return false;
    }
    fresh[needed] = 0;
    releaseBlock();
    buffer_ = fresh;
    blockBytes_ = 0;
    setLength(static_cast<int32_t>(boundedLength(fresh, needed)));
    setWide(false);
    return true;
}

bool String::toWideString(uint32_t codePage) { return widenBuffer(codePage); }

// An 8-bit string does not record its code page, so its bytes are read as the system code page
// before they are encoded again. If the second step fails, the string stays 16-bit.
bool String::toMultiByte(uint32_t codePage)
{
    if (!isSupportedCodePage(codePage))
        return false;
    if (!isWide()) {
        if (codePage == kCodePageSystem || codePage == kCodePageWindows1252)
            return true;
        // Re-encodes: through 16-bit into the asked code page.
        if (!widenBuffer(kCodePageSystem))
            return false;
    }
    return narrowBuffer(codePage);
}

bool String::normalize(int32_t form)
{
    if (!isWide())
        return false;
    if (!buffer_)
        return true;
    if (form != 0)
        return false;
    const int32_t n = storedLength();
    if (n == 0)
        return true;
    // The first call gives the size and the second fills the new block. The old text is released
    // only when both agree, so a failure changes nothing.
    const int32_t needed = foldPrecomposed(buffer16(), n, nullptr, 0);
    if (needed <= 0)
        return false;
    char16_t* fresh = static_cast<char16_t*>(std::malloc((size_t(needed) + 1) * 2));
    if (!fresh)
        return false;
    if (foldPrecomposed(buffer16(), n, fresh, needed) != needed) {
        std::free(fresh);
        return false;
    }
    fresh[needed] = 0;
    releaseBlock();
    buffer_ = fresh;
    blockBytes_ = 0;
    setLength(static_cast<int32_t>(boundedLength(fresh, needed)));
    return true;
}

// Setting a character behind the end pads the gap with spaces: "ab" with 'x' at index 4 becomes
// "ab  x". Setting 0 ends the text there: "hello" with 0 at index 2 becomes "he".
bool String::setChar8(int32_t index, char c)
{
    if (isWide())
        return setChar16(index, widenSystemChar(c));
    const int32_t n = storedLength();
    if (index < 0)
        return false;
    if (c == 0 && index == n)
        return true;
    if (index >= n) {
        // Counted in 64 bits because the largest index plus 1 would overflow 32 bits. A zero at
        // index 4 needs just 4 characters, as it becomes the terminator.
        const int64_t extended = int64_t(index) + (c == 0 ? 0 : 1);
        if (extended > kMaxLength || !resize(static_cast<int32_t>(extended), false, true))
            return false;
        setLength(static_cast<int32_t>(extended));
        if (c == 0)
            return true;
    }
    if (!buffer_)
        return false;
    static_cast<char*>(buffer_)[index] = c;
    if (c == 0) {
        // The result is not needed: the zero just written already ends the text, so the length is
        // right even when the block could not shrink.
        resize(index, false);
        setLength(index);
    }
    return true;
}

bool String::setChar16(int32_t index, char16_t c)
{
    // setChar8 and setChar16 pass the call to each other by width, so it ends after one step. A
    // character with no 8-bit form is refused and the string stays as it is, without being
    // widened.
    if (!isWide()) {
        char byte = 0;
        if (!narrowSystemChar(c, byte))
            return false;
        return setChar8(index, byte);
    }
    const int32_t n = storedLength();
    if (index < 0)
        return false;
    if (c == 0 && index == n)
        return true;
    if (index >= n) {
        const int64_t extended = int64_t(index) + (c == 0 ? 0 : 1);
        if (extended > kMaxLength || !resize(static_cast<int32_t>(extended), true, true))
            return false;
        setLength(static_cast<int32_t>(extended));
        if (c == 0)
            return true;
    }
    if (!buffer_)
        return false;
    static_cast<char16_t*>(buffer_)[index] = c;
    if (c == 0) {
        resize(index, true);
        setLength(index);
    }
    return true;
}

// Changes one unit in place at the string's present width, so the buffer does not move and the
// length stays the same. An index outside the text is ignored.
void String::toLowerAt(int32_t index)
{
    if (!buffer_ || index < 0 || index >= storedLength())
        return;
    if (isWide())
        static_cast<char16_t*>(buffer_)[index] = toLowerChar16(buffer16()[index]);
    else
        static_cast<char*>(buffer_)[index] = toLowerChar8(buffer8()[index]);
}

void String::toUpperAt(int32_t index)
{
    if (!buffer_ || index < 0 || index >= storedLength())
        return;
    if (isWide())
        static_cast<char16_t*>(buffer_)[index] = toUpperChar16(buffer16()[index]);
    else
        static_cast<char*>(buffer_)[index] = toUpperChar8(buffer8()[index]);
}

} // namespace vorn
