// The string family: ConstString (a view of an 8-bit or 16-bit text), String (owns its text and
// switches width on demand) and FString (the general string value), with their operations.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace vorn {

class FVariant;
class IAttributes;
class IStringResult;
class String;

// A view of a terminated 8-bit (system code page) or 16-bit (UTF-16) text; it frees nothing, the
// text must outlive it. Not synchronised; a view of a stable text may be read from any thread.
// Indexes and lengths are in characters of the current width; lengths are at most kMaxLength.
class ConstString
{
public:
    static constexpr int32_t kMaxLength = (1 << 30) - 1;

    // Character classes of String::trim and String::removeCharsOfClass.
    enum CharClass : int32_t
    {
        kWhiteSpace = 0,   // white space
        kNotAlphaNum = 1,  // every character that is not a letter or digit
        kNotAlpha = 2,     // every character that is not a letter
    };

    ConstString() = default;
    // Views of a terminated text; null, or a text longer than kMaxLength, gives an empty view.
    ConstString(const char* text);
    ConstString(const char16_t* text);
    // A view of the other's text from offset on (offset 0 or negative: all of it; past the end: empty).
    ConstString(const ConstString& other, int32_t offset);
    // A view of the variant's 8-bit or 16-bit text; any other variant gives an empty view.
    explicit ConstString(const FVariant& variant);
    ConstString(const ConstString& other) = default;
    ConstString& operator=(const ConstString& other) = default;
    virtual ~ConstString() = default;

    virtual int32_t length() const;
    // The 8-bit text, never null (a static empty text when the text is 16-bit or absent). A String
    // first narrows itself to 8-bit in place: characters without an 8-bit form become '?'. The
    // pointer stays valid until the next change of the string.
    virtual const char* text8() const;
    // The 16-bit text, never null; a String first widens itself to 16-bit in place.
    virtual const char16_t* text16() const;
    // The text in the platform's wide type (the same as text16).
    virtual const char16_t* text() const;
    // The text pointer as stored, in the current width; may be null.
    virtual const void* rawBuffer() const;
    // The character at index, 0 when out of range or (for a view) of the other width. A String
    // converts itself to the asked width first.
    virtual char getChar8(int32_t index) const;
    virtual char16_t getChar16(int32_t index) const;

    bool isWide() const { return (lengthWord_ & kWideFlag) != 0; }
    bool isEmpty() const { return buffer_ == nullptr || length() == 0; }

    // Single-character classes and mappings (ASCII letters directly, others through the system
    // code page or the 16-bit case mapping).
    static char toLowerChar8(char c);
    static char toUpperChar8(char c);
    static char16_t toLowerChar16(char16_t c);
    static char16_t toUpperChar16(char16_t c);
    static bool isUpperChar8(char c);
    static bool isLowerChar8(char c);
    static bool isUpperChar16(char16_t c);
    static bool isLowerChar16(char16_t c);
    static bool isSpaceChar16(char16_t c);
    static bool isAsciiChar8(char c) { return static_cast<unsigned char>(c) < 128; }
    static bool isAsciiChar16(char16_t c) { return c < 128; }

    bool isAsciiOnly() const;
    // True only for a 16-bit text, form 0, that precomposed folding leaves at the same length.
    bool isNormalized(int32_t form = 0) const;

    // Character tests; an index at or past the end matches only 0.
    bool testChar8(int32_t index, char c) const;
    bool testChar(int32_t index, char16_t c) const;
    bool isDigit(int32_t index) const;
    // The index where the trailing run of decimal digits starts, or -1; with digits > 0 the run
    // must have exactly that many digits.
    int32_t trailingNumberIndex(int32_t digits = 0) const;

    // Searching: character indexes, -1 when not found. n < 0 uses the whole other text; end >= 0
    // limits the positions tried to end and below.
    int32_t findNext(int32_t start, const ConstString& other, int32_t n = -1, bool ignoreCase = false,
                     int32_t end = -1) const;
    int32_t findPrev(int32_t start, const ConstString& other, int32_t n = -1, bool ignoreCase = false) const;
    int32_t findNextChar8(int32_t start, char c, bool ignoreCase = false, int32_t end = -1) const;
    int32_t findNextChar16(int32_t start, char16_t c, bool ignoreCase = false, int32_t end = -1) const;
    int32_t findPrevChar8(int32_t start, char c, bool ignoreCase = false) const;
    int32_t findPrevChar16(int32_t start, char16_t c, bool ignoreCase = false) const;
    // Occurrences from start on; -1 when the character has no form in the text's width.
    int32_t countChar8(char c, int32_t start = 0, bool ignoreCase = false) const;
    int32_t countChar16(char16_t c, int32_t start = 0, bool ignoreCase = false) const;

    // Comparing: negative, 0 or positive (only the sign is defined). Case-insensitive comparison
    // folds only 'A'-'Z'. Two 8-bit texts compared exactly take an in-line path.
    int32_t compareN(const ConstString& other, int32_t n, bool ignoreCase = false) const
    {
        if (!ignoreCase && ((lengthWord_ | other.lengthWord_) & kWideFlag) == 0)
            return compareNarrow(other, n);
        return compareAt(0, other, n, ignoreCase);
    }
    int32_t compare(const ConstString& other, bool ignoreCase = false) const { return compareN(other, -1, ignoreCase); }
    // Equal texts in the case-sensitive comparison, whatever the widths.
    bool operator==(const ConstString& other) const { return compare(other) == 0; }
    int32_t compareAt(int32_t index, const ConstString& other, int32_t n = -1, bool ignoreCase = false) const;
    // Natural order: embedded decimal numbers compare by value.
    int32_t compareNatural(const ConstString& other, bool ignoreCase = false) const;
    // The first index where the texts differ (at the shorter length at the latest), -1 when equal.
    int32_t mismatchIndex(const ConstString& other, bool ignoreCase = false) const;

    // h = (h * 64 + c) mod tableSize over the characters; 0 for a null text or a table size of 0.
    static uint32_t hash8(const char* text, uint32_t tableSize);
    static uint32_t hash16(const char16_t* text, uint32_t tableSize);

    // Reading numbers at index; false without text, for index past the end, or when no number is
    // found (with skip, one character later each time, up to the end). The out value is written
    // only on success.
    bool scanInt64(int64_t& value, int32_t index = 0, bool skip = true) const;
    bool scanUInt64(uint64_t& value, int32_t index = 0, bool skip = true) const;
    bool scanInt32(int32_t& value, int32_t index = 0, bool skip = true) const;
    bool scanUInt32(uint32_t& value, int32_t index = 0, bool skip = true) const;
    bool scanHexByte(uint8_t& value, int32_t index = 0, bool skip = true) const;
    // Accepts a decimal comma: the first ',' at or after index is read as '.'.
    bool scanFloat(double& value, int32_t index = 0, bool skip = true) const;

    // Stores the text, not owned, in the variant (never a null text); the text must outlive it.
    void toVariant(FVariant& variant) const;
    // The same with the stored pointer, which may be null.
    void bufferToVariant(FVariant& variant) const;
    // Assigns characters from index (n < 0 or past the end: to the end) to destination, in this
    // text's width; false for an empty text or index past the end.
    bool extract(String& destination, int32_t index, int32_t n = -1) const;
    // Copies characters from index and a terminator into the caller's buffer, which must hold
    // them; answers the number of characters copied (0 with an empty text written on failure).
    int32_t copyTo8(char* buffer, int32_t index = 0, int32_t n = -1) const;
    int32_t copyTo16(char16_t* buffer, int32_t index = 0, int32_t n = -1) const;
    // Writes a length byte L = min(length, 255) and L + 1 characters (L + 2 bytes; one 0 byte for an
    // empty text) into out, which must hold 257 bytes; answers out.
    uint8_t* toPascalString(uint8_t* out) const;
    // Hands the text to the receiver (16-bit texts as 16-bit when it is also an IString).
    void toStringResult(IStringResult* result) const;
    // Sets the text, not owned, as the value of key through the attribute interface; true when
    // the set accepted it.
    bool storeToAttributes(IAttributes& attributes, const char* key) const;

protected:
    friend int32_t compareNaturalIgnoringCase(const ConstString& string, const ConstString& other);

    static constexpr uint32_t kLengthMask = 0x3FFFFFFFu;
    static constexpr uint32_t kWideFlag = 0x40000000u;
    static constexpr uint32_t kReservedFlag = 0x80000000u;

    void setLength(int32_t n) const
    {
        lengthWord_ = (lengthWord_ & ~kLengthMask) | (static_cast<uint32_t>(n) & kLengthMask);
    }
    void setWide(bool wide) const { lengthWord_ = wide ? (lengthWord_ | kWideFlag) : (lengthWord_ & ~kWideFlag); }
    const char* buffer8() const { return static_cast<const char*>(buffer_); }
    const char16_t* buffer16() const { return static_cast<const char16_t*>(buffer_); }
    // The stored length, without the virtual call.
    int32_t storedLength() const { return static_cast<int32_t>(lengthWord_ & kLengthMask); }
    // The letters compareNatural takes as equal: none in other cases, 'a' to 'z' with their
    // capitals, or every letter with the capital of toUpper in the text's own width.
    enum class NaturalFold { kNone, kLatinLetters, kEveryLetter };
    int32_t compareNaturalFolded(const ConstString& other, NaturalFold fold) const;
    // Ordinal comparison of up to n bytes (n < 0: all) of two 8-bit texts, a null buffer counting
    // as empty: -1, 0 or 1, the answers of compareAt.
    int32_t compareNarrow(const ConstString& other, int32_t n) const
    {
        const int32_t ownLength = buffer_ ? storedLength() : 0;
        const int32_t otherLength = other.buffer_ ? other.storedLength() : 0;
        int32_t limit = ownLength < otherLength ? ownLength : otherLength;
        const bool cut = n >= 0 && n <= limit;
        if (cut)
            limit = n;
        if (limit > 0) {
            const int order = std::memcmp(buffer_, other.buffer_, static_cast<size_t>(limit));
            if (order != 0)
                return order < 0 ? -1 : 1;
        }
        if (cut)
            return 0;
        return ownLength == otherLength ? 0 : (ownLength < otherLength ? -1 : 1);
    }
    // The character at a valid index as an unsigned unit of either width.
    char16_t unitAt(int32_t index) const
    {
        return isWide() ? buffer16()[index] : static_cast<char16_t>(static_cast<unsigned char>(buffer8()[index]));
    }

    // Mutable: a String converts its width in place when it is read in the other width.
    mutable void* buffer_ = nullptr;
    mutable uint32_t lengthWord_ = 0;
    // Used by String only, in what is otherwise padding: the bytes of its block when growth sized
    // it, kPlacedBlock when the block is its owner's (see String::placeIn), else 0 (the block then
    // holds at least length + 1 characters). Every change of the block other than growth sets it
    // back to 0.
    mutable uint32_t blockBytes_ = 0;
    // Never the size of a grown block, which holds a character and its terminator at least.
    static constexpr uint32_t kPlacedBlock = 1;
};

// A string that owns its text in a C-heap buffer of length + 1 characters. Assigning and
// shortening size the buffer exactly (a replacement that shortens the text keeps the larger
// buffer); appending, inserting and lengthening replacements grow it by doubling, so that a text
// built one character at a time costs amortised constant time per character. Not
// synchronised: even reads (text8, text16, getChar8, getChar16) may convert the buffer, so no use
// of one String may overlap with another on a different thread. Operations that cannot allocate
// leave the string as it was (or answer false where they answer a boolean).
class String : public ConstString
{
public:
    // Empty and 16-bit, without a buffer.
    String() { setWide(true); }
    // Empty, then assign8 / assign16 when the text is not null.
    String(const char* text, int32_t n = -1, bool terminated = true);
    String(const char16_t* text, int32_t n = -1, bool terminated = true);
    explicit String(const FVariant& variant);
    // A copy of n characters (n < 0: all) of the other, in the other's width.
    String(const ConstString& other, int32_t n = -1);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const ConstString& other) { return assign(other); }
    String& operator=(const char* text) { return assign8(text); }
    String& operator=(const char16_t* text) { return assign16(text); }
    ~String() override;

    const char* text8() const override;
    const char16_t* text16() const override;
    const char16_t* text() const override { return text16(); }
    char getChar8(int32_t index) const override;
    char16_t getChar16(int32_t index) const override;

    // Assignment. terminated: n < 0 means the text's length, else min(n, length); not terminated:
    // n < 0 changes nothing and n characters are copied as given. Assigning the own buffer changes
    // nothing.
    String& assign8(const char* text, int32_t n = -1, bool terminated = true);
    String& assign16(const char16_t* text, int32_t n = -1, bool terminated = true);
    String& assign(const ConstString& other, int32_t n = -1);
    // Decodes UTF-8 (invalid sequences become U+FFFD); the string ends 16-bit.
    String& assignUtf8(const char* text);
    String& fill8(char c, int32_t n);
    String& fill16(char16_t c, int32_t n);
    // Adopts a terminated buffer from the C heap (malloc), 8-bit or 16-bit; the string owns it.
    String& take(void* buffer, bool wide);
    // Takes the other's text; the other is left empty without buffer.
    String& moveFrom(String& other);
    void swap(String& other);
    // Hands the buffer (C heap, may be null) to the caller; the string is left empty. A placed
    // text is copied to the C heap first (null when it cannot be).
    void* detachBuffer();
    // For an owner that keeps the string's text in its own storage, so that owner and text take
    // one allocation: copies the text into block, which holds placedBytes(text) bytes and outlives
    // the string, and uses it as the buffer, never freeing it. A change that needs another block
    // copies the text out to the C heap; edits in place stay in the block.
    static size_t placedBytes(const ConstString& text);
    void placeIn(void* block, const ConstString& text);
    // The bytes after a leading length byte become the 8-bit text.
    String& fromPascalString(const uint8_t* bytes);

    // Width and code pages; false leaves the text as it was.
    bool toWideString(uint32_t codePage = 0);
    bool toMultiByte(uint32_t codePage = 0);
    bool normalize(int32_t form = 0);

    // Sets one character. Past the end the text is first extended with spaces: up to index when c
    // is 0, else up to index + 1. Storing 0 inside the text truncates it there. False for a negative
    // index, on allocation failure, or when the character has no form in the text's width.
    bool setChar8(int32_t index, char c);
    bool setChar16(int32_t index, char16_t c);
    void toLowerAt(int32_t index);
    void toUpperAt(int32_t index);

    // Resizes the buffer to n + 1 characters of the asked width (pad: new characters are spaces);
    // the length is left to the caller except for n = 0. False keeps the old buffer.
    bool resize(int32_t n, bool wide, bool pad = false);

    // Editing: n < 0 means all of the source. Mixed widths widen the 8-bit side.
    String& append8(const char* text, int32_t n = -1);
    String& append16(const char16_t* text, int32_t n = -1);
    String& append(const ConstString& other, int32_t n = -1);
    String& appendChar8(char c, int32_t n = 1);
    String& appendChar16(char16_t c, int32_t n = 1)
    {
        // One character into a 16-bit block that growth left room in goes in line.
        const uint32_t length = lengthWord_ & kLengthMask;
        if (n == 1 && c != 0 && isWide() && (length + 2) * 2 <= blockBytes_) {
            char16_t* units = static_cast<char16_t*>(buffer_);
            units[length] = c;
            units[length + 1] = 0;
            setLength(static_cast<int32_t>(length + 1));
            return *this;
        }
        return appendUnits16(c, n);
    }
    String& insertAt8(int32_t index, const char* text, int32_t n = -1);
    String& insertAt16(int32_t index, const char16_t* text, int32_t n = -1);
    String& insertAt(int32_t index, const ConstString& other, int32_t n = -1);
    // Replaces count characters (count < 0 or past the end: to the end) at index; never inserts.
    String& replace8(int32_t index, int32_t count, const char* text, int32_t n = -1);
    String& replace16(int32_t index, int32_t count, const char16_t* text, int32_t n = -1);
    String& replace(int32_t index, int32_t count, const ConstString& other, int32_t n = -1);
    String& remove(int32_t index, int32_t n = -1);
    // True when the length changed.
    bool trim(int32_t charClass = kWhiteSpace);
    String& removeCharsOfClass(int32_t charClass);
    // Replaces every character found in the set by c (0: by a space); true when any was replaced.
    bool replaceChars8(const char* set, char c);
    bool replaceChars16(const char16_t* set, char16_t c);
    // Removes every character found in the set; false only when the set cannot be converted.
    bool removeChars8(const char* set);
    bool removeChars16(const char16_t* set);
    // Replaces the first (or every) case-sensitive occurrence; answers the count of replacements.
    int32_t replaceText8(const char* find, const char* replacement, bool all = true);
    int32_t replaceText16(const char16_t* find, const char16_t* replacement, bool all = true);
    // Removes every occurrence; true when at least one was removed.
    bool removeText(const ConstString& other);
    String& toLower();
    String& toUpper();

    // Formatting with the C library's printf rules ("%I64d" and "%I64u" are accepted too) into a
    // buffer of 4,096 characters: longer output is cut to 4,095. In the 16-bit forms %s and %c take
    // 16-bit texts and characters, %S and %C (or %hs and %hc) 8-bit ones.
    String& printf8(const char* format, ...);
    String& vprintf8(const char* format, va_list arguments);
    String& printf16(const char16_t* format, ...);
    String& vprintf16(const char16_t* format, va_list arguments);
    // Decimal forms in the current width; fromDouble keeps one digit after the point at least.
    String& fromInt64(int64_t value);
    String& fromDouble(double value);
    // Integers, doubles and texts; any other variant empties the string and answers false.
    bool fromVariant(const FVariant& variant);
    // Takes the text of key's value through the attribute interface; false when there is none.
    bool loadFromAttributes(IAttributes& attributes, const char* key);
    // 'Audio' -> 'Audio 1', 'Audio 1' -> 'Audio 2' (separator ' '); false when width > 32.
    bool incrementTrailingNumber(uint32_t width = 0, char16_t separator = u' ', int64_t minimum = 0);
    // Hands the buffer to the variant as an owned text (an empty string: the static empty text, not
    // owned); the string is left empty.
    void passToVariant(FVariant& variant);

private:
    void freeBuffer() const;
    bool isPlaced() const { return blockBytes_ == kPlacedBlock; }
    // Frees the buffer unless it is placed; leaves buffer_ as it is.
    void releaseBlock() const;
    // The buffer moved to a C-heap block of bytes, the first kept bytes copied (realloc's
    // contract, for placed texts too); false keeps the old buffer.
    bool moveBlock(size_t bytes, size_t kept);
    // Re-encode the buffer into the other width in place; false leaves it as it was. They change
    // only the mutable fields, so the reading operations may call them.
    bool widenBuffer(uint32_t codePage) const;
    bool narrowBuffer(uint32_t codePage) const;
    // When text lies inside the own buffer (which an edit may move or free), copy becomes a new
    // C-heap copy of it, else null; false when that copy cannot be made.
    bool copyIfOwned(const void* text, void*& copy) const;
    // The body of appendChar16.
    String& appendUnits16(char16_t c, int32_t n);
    // Makes the buffer hold at least n + 1 characters (n > 0) of the current width, growing it by
    // doubling when it is too small; the text and length are left as they are. False keeps the
    // old buffer.
    bool reserveFor(int32_t n);
    // Raw edits in the current width: m characters of text (which may lie in the own buffer) at
    // a valid index; false leaves the text as it was.
    bool insertUnits(int32_t index, const void* text, int32_t m);
    bool replaceUnits(int32_t index, int32_t count, const void* text, int32_t m);
    void removeUnits(int32_t index, int32_t count);
    // Removes every character for which drop(unit) answers true (8-bit characters as their byte
    // value); true when any was removed.
    template <class Predicate>
    bool removeWhere(Predicate drop);
    // The one body of assign8 and assign16.
    template <class Char>
    String& assignUnits(const Char* text, int32_t n, bool terminated);
    // Replaces the first (or every) occurrence of find, both texts in this string's width and
    // not in its buffer; the number of replacements.
    int32_t replaceEach(const String& find, const String& replacement, bool all);
};

// The general string value; the same as String, told apart by its class.
class FString : public String
{
public:
    using String::String;
    FString() = default;
    FString(const FString& other) = default;
    FString(FString&& other) noexcept = default;
    FString& operator=(const FString& other) = default;
    FString& operator=(FString&& other) noexcept = default;
    using String::operator=;
    ~FString() override = default;
};

// A copy of the string (same width) followed by the whole 8-bit text.
String concatStringText8(const ConstString& string, const char* text);
// A copy of the string followed by the whole other; 16-bit when either side is.
String concatStrings(const ConstString& string, const ConstString& other);

inline String operator+(const ConstString& string, const char* text) { return concatStringText8(string, text); }
inline String operator+(const ConstString& string, const ConstString& other) { return concatStrings(string, other); }

// Natural order as compareNatural gives it, with the case of every letter ignored (the case
// mapping of String::toUpper, where compareNatural folds only 'a' to 'z'): a small e with an acute
// accent sorts beside its capital, not behind every capital. For lists of names the user reads;
// copies both texts.
int32_t compareNaturalIgnoringCase(const ConstString& string, const ConstString& other);

// Reads a number from the 8-bit text of length bytes as strtod does in the C locale, to the bit
// (NaN payloads included); false, with value 0, when no number starts the text. The text must be
// terminated at text[length]: the length spares the scan for the end, the terminator bounds the
// forms that strtod reads.
bool parseDouble(const char* text, int32_t length, double& value);

} // namespace vorn
