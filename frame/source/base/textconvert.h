// Code-page conversion (Windows-1252 as the system code page, UTF-8), case mapping, classification,
// precomposed folding and the bounds of characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn {

// Code page numbers as the conversion calls take them.
constexpr uint32_t kCodePageSystem = 0;    // the system ("ANSI") code page, fixed to Windows-1252
constexpr uint32_t kCodePageWindows1252 = 1252;
constexpr uint32_t kCodePageUtf8 = 65001;

// The character that stands for a 16-bit character without an 8-bit form in the system code page.
constexpr char kDefaultChar8 = '?';
// The character that stands for invalid UTF-8 when decoding.
constexpr char16_t kReplacementChar16 = 0xFFFD;

// Decodes 8-bit text into UTF-16. With length -1 the text is read up to and including its
// terminator, which is then counted in the answer. With a null output (or capacity 0) answers the
// number of units needed; otherwise the number written, never more than capacity. Answers 0 for a
// null text, an unknown code page or an output too small. Invalid UTF-8 becomes U+FFFD; the input
// is never read past its length.
int32_t multiByteToWide(uint32_t codePage, const char* text, int32_t length, char16_t* out, int32_t capacity);

// Encodes UTF-16 into 8-bit text, with the same length, terminator and answer rules. Characters
// without a form in Windows-1252 become kDefaultChar8 and set *usedDefault when it is given; a
// lone surrogate becomes kDefaultChar8 in 1252 and the encoded U+FFFD in UTF-8.
int32_t wideToMultiByte(uint32_t codePage, const char16_t* text, int32_t length, char* out, int32_t capacity,
                        bool* usedDefault = nullptr);

// True for the code pages the conversions know: 0 (and its number 1252) and 65001.
bool isSupportedCodePage(uint32_t codePage);

// One byte of the system code page as UTF-16 (0x80 is U+20AC; undefined bytes map to U+0081 etc.).
char16_t widenSystemChar(char c);
// One UTF-16 unit as a byte of the system code page; false when it has no form there.
bool narrowSystemChar(char16_t unit, char& out);

// Simple case mapping of one UTF-16 unit: the letters of the Basic Multilingual Plane whose mapping
// is one unit and maps back; every other unit maps to itself.
char16_t toLowerUnit(char16_t unit);
char16_t toUpperUnit(char16_t unit);
// The same for one byte of the system code page; bytes whose mapping has no 8-bit form stay.
char toLowerSystemChar(char c);
char toUpperSystemChar(char c);

// Classification of 16-bit characters: letters of the Basic Multilingual Plane, the decimal
// digits '0'-'9', and Unicode white space (tab to carriage return, space, U+0085, no-break spaces,
// the typographic spaces, line and paragraph separators, U+3000).
bool isLetterUnit(char16_t unit);
inline bool isDigitUnit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
// The length (1 to 4) of the valid UTF-8 sequence at the start of the bytes, of which available
// may be read; 0 when they do not start with one.
int32_t validUtf8Length(const unsigned char* bytes, size_t available);
// Where to cut a UTF-8 text of length bytes so that it keeps at most limit of them and ends before
// a character: at the limit, stepped back over at most the three bytes a character has after its
// first, so that a text that is not UTF-8 keeps its start. The length when it is within the limit.
size_t utf8CutBefore(const char* text, size_t length, size_t limit);
// The first half of a surrogate pair: a cut of 16-bit text right behind it splits a character.
inline bool isLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
// The second half of a surrogate pair.
inline bool isTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }
bool isWhiteSpaceUnit(char16_t unit);
// Whether a cut of the 16-bit text of length units before its unit at splits what the user sees
// as one character: the halves of a surrogate pair, a letter and its combining marks, a character
// and its variation selector, an emoji and its skin tone, emoji a zero-width joiner joins, the
// two regional indicators of a flag. Never at either end, nor beside a control character (a mark
// after a line break begins a character).
bool splitsCharacter16(const char16_t* text, size_t length, size_t at);
// The nearest place at or before at (at or after it with forward) where a cut splits no character.
size_t characterBound16(const char16_t* text, size_t length, size_t at, bool forward = false);
// The characters of the text as the user sees them, each one counted once however many units it has.
size_t countCharacters16(const char16_t* text, size_t length);
// The value of a hexadecimal digit ('0'-'9', 'A'-'F', 'a'-'f'); -1 for any other character.
// Inline: readers of hexadecimal data ask it for every character.
inline int32_t hexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int32_t(c - U'0');
    if (c >= U'A' && c <= U'F')
        return int32_t(c - U'A') + 10;
    if (c >= U'a' && c <= U'f')
        return int32_t(c - U'a') + 10;
    return -1;
}

// Composes base characters followed by combining marks into precomposed characters, as far as
// a precomposed character exists. With a null output (or capacity 0) answers the units needed
// (no terminator is written or counted); otherwise the number written, 0 when capacity is too small.
int32_t foldPrecomposed(const char16_t* text, int32_t length, char16_t* out, int32_t capacity);

} // namespace vorn
