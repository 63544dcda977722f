// The entity table of the framework's XML reader and writer, and lookupXmlEntity.
#include "collect/xmlentities.h"

#include "base/buffer.h"
#include "base/textconvert.h"

#include <array>
#include <charconv>
#include <climits>
#include <cstring>

namespace vorn {

namespace {

const XmlEntity kEntities[] = {
    {"quot", 0x22, 0x22, true},
    {"amp", 0x26, 0x26, true},
    {"lt", 0x3C, 0x3C, true},
    {"gt", 0x3E, 0x3E, true},
    {"bsol", 0x5C, 0x5C, false},
    {"apos", 0x27, 0x27, false},
    {"excl", 0x21, 0x21, false},
    {"num", 0x23, 0x23, false},
    {"dollar", 0x24, 0x24, true},
    {"percnt", 0x25, 0x25, false},
    {"lpar", 0x28, 0x28, false},
    {"rpar", 0x29, 0x29, false},
    {"ast", 0x2A, 0x2A, false},
    {"plus", 0x2B, 0x2B, false},
    {"comma", 0x2C, 0x2C, false},
    {"hyphen", 0x2D, 0x2D, false},
    {"period", 0x2E, 0x2E, false},
    {"sol", 0x2F, 0x2F, false},
    {"colon", 0x3A, 0x3A, false},
    {"semi", 0x3B, 0x3B, false},
    {"equals", 0x3D, 0x3D, false},
    {"quest", 0x3F, 0x3F, false},
    {"commat", 0x40, 0x40, false},
    {"lsqb", 0x5B, 0x5B, false},
    {"rsqb", 0x5D, 0x5D, false},
    {"circ", 0x5E, 0x5E, true},
    {"horbar", 0x5F, 0x5F, false},
    {"grave", 0x60, 0x60, true},
    {"lcub", 0x7B, 0x7B, false},
    {"verbar", 0x7C, 0x7C, false},
    {"rcub", 0x7D, 0x7D, false},
    {"tilde", 0x7E, 0x7E, false},
    {"nl", 0x0A, 0x0A, true},
    {"cr", 0x0D, 0x0D, true},
    {"nbsp", 0xA0, 0xFF, true},
    {"iexcl", 0xA1, 0xC1, false},
    {"cent", 0xA2, 0xA2, false},
    {"pound", 0xA3, 0xA3, false},
    {"curren", 0xA4, 0xDB, false},
    {"yen", 0xA5, 0xB4, false},
    {"brvbar", 0xA6, 0xFF, false},
    {"sect", 0xA7, 0xA4, false},
    {"uml", 0xA8, 0xAC, false},
    {"copy", 0xA9, 0xA9, false},
    {"ordf", 0xAA, 0xBB, false},
    {"laquo", 0xAB, 0xC7, false},
    {"not", 0xAC, 0xC2, false},
    {"reg", 0xAE, 0xA8, false},
    {"macr", 0xAF, 0xF8, false},
    {"deg", 0xB0, 0xA1, false},
    {"plusmn", 0xB1, 0xB1, false},
    {"sup2", 0xB2, 0xFF, false},
    {"sup3", 0xB3, 0xFF, false},
    {"acute", 0xB4, 0xAB, false},
    {"micro", 0xB5, 0xB5, false},
    {"para", 0xB6, 0xA6, false},
    {"middot", 0xB7, 0xE1, false},
    {"cedil", 0xB8, 0xFC, false},
    {"sup1", 0xB9, 0xFF, false},
    {"ordm", 0xBA, 0xBC, false},
    {"raquo", 0xBB, 0xC8, false},
    {"frac14", 0xBC, 0xFF, false},
    {"frac12", 0xBD, 0xFF, false},
    {"half", 0xBD, 0xFF, false},
    {"frac34", 0xBE, 0xFF, false},
    {"iquest", 0xBF, 0xC0, false},
    {"Agrave", 0xC0, 0xCB, false},
    {"Aacute", 0xC1, 0xE7, false},
    {"Acirc", 0xC2, 0xE5, false},
    {"Atilde", 0xC3, 0xCC, false},
    {"Auml", 0xC4, 0x80, false},
    {"Aring", 0xC5, 0x81, false},
    {"AElig", 0xC6, 0xAE, false},
    {"Ccedil", 0xC7, 0x82, false},
    {"Egrave", 0xC8, 0xE9, false},
    {"Eacute", 0xC9, 0x83, false},
    {"Ecirc", 0xCA, 0xE6, false},
    {"Euml", 0xCB, 0xE8, false},
    {"Igrave", 0xCC, 0xED, false},
    {"Iacute", 0xCD, 0xEA, false},
    {"Icirc", 0xCE, 0xEB, false},
    {"Iuml", 0xCF, 0xEC, false},
    {"ETH", 0xD0, 0xFF, false},
    {"Ntilde", 0xD1, 0x84, false},
    {"Ograve", 0xD2, 0xF1, false},
    {"Oacute", 0xD3, 0xEE, false},
    {"Ocirc", 0xD4, 0xEF, false},
    {"Otilde", 0xD5, 0xCD, false},
    {"Ouml", 0xD6, 0x85, false},
    {"times", 0xD7, 0xFF, false},
    {"Oslash", 0xD8, 0xAF, false},
    {"Ugrave", 0xD9, 0xF4, false},
    {"Uacute", 0xDA, 0xF2, false},
    {"Ucirc", 0xDB, 0xF3, false},
    {"Uuml", 0xDC, 0x86, false},
    {"Yacute", 0xDD, 0xFF, false},
    {"THORN", 0xDE, 0xFF, false},
    {"szlig", 0xDF, 0xA7, false},
    {"agrave", 0xE0, 0x88, false},
    {"aacute", 0xE1, 0x87, false},
    {"acirc", 0xE2, 0x89, false},
    {"atilde", 0xE3, 0x8B, false},
    {"auml", 0xE4, 0x8A, false},
    {"aring", 0xE5, 0x8C, false},
    {"aelig", 0xE6, 0xBE, false},
    {"ccedil", 0xE7, 0x8D, false},
    {"egrave", 0xE8, 0x8F, false},
    {"eacute", 0xE9, 0x8E, false},
    {"ecirc", 0xEA, 0x90, false},
    {"euml", 0xEB, 0x91, false},
    {"igrave", 0xEC, 0x93, false},
    {"iacute", 0xED, 0x92, false},
    {"icirc", 0xEE, 0x94, false},
    {"iuml", 0xEF, 0x95, false},
    {"eth", 0xF0, 0xFF, false},
    {"ntilde", 0xF1, 0x96, false},
    {"ograve", 0xF2, 0x98, false},
    {"oacute", 0xF3, 0x97, false},
    {"ocirc", 0xF4, 0x99, false},
    {"otilde", 0xF5, 0x9B, false},
    {"ouml", 0xF6, 0x9A, false},
    {"divide", 0xF7, 0xD6, false},
    {"oslash", 0xF8, 0xBF, false},
    {"ugrave", 0xF9, 0x9D, false},
    {"uacute", 0xFA, 0x9C, false},
    {"ucirc", 0xFB, 0x9E, false},
    {"uuml", 0xFC, 0x9F, false},
    {"yacute", 0xFD, 0xFF, false},
    {"thorn", 0xFE, 0xFF, false},
    {"yuml", 0xFF, 0xD8, false},
};

constexpr int32_t kEntityCount = int32_t(sizeof(kEntities) / sizeof(kEntities[0]));
static_assert(kEntityCount == 130, "the entity table has 130 rows");

// Digits are accumulated modulo 2^32, as a 32-bit number read from text would wrap; only the
// low byte is used.
uint8_t numericReference(const char* digits, bool hex)
{
    uint32_t value = 0;
    bool any = false;
    for (const char* p = digits; *p; ++p) {
        int digit = -1;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (hex && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (hex && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        if (digit < 0)
            break;
        value = value * (hex ? 16u : 10u) + uint32_t(digit);
        any = true;
    }
    return any ? uint8_t(value & 0xFF) : 0;
}

} // namespace

const XmlEntity* xmlEntityTable() { return kEntities; }

int32_t xmlEntityCount() { return kEntityCount; }

uint8_t lookupXmlEntity(const char* name, bool macTable)
{
    if (!name)
        return 0;
    if (name[0] == '#') {
        if (name[1] == 'x')
            return numericReference(name + 2, true);
        return numericReference(name + 1, false);
    }
    for (const XmlEntity& entity : kEntities) {
        if (std::strcmp(entity.name, name) == 0)
            return macTable ? entity.macByte : entity.isoByte;
    }
    return 0;
}

namespace {

// The length and character of the valid UTF-8 sequence of two to four bytes at p, or 0.
int32_t utf8Sequence(const uint8_t* p, uint32_t& character)
{
    const uint8_t lead = p[0];
    const int32_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4                               ? 4
                                                                                        : 0;
    if (length == 0)
        return 0;
    const uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high)
        return 0;
    character = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int32_t i = 1; i < length; ++i) {
        if (i > 1 && (p[i] < 0x80 || p[i] > 0xBF))
            return 0;
        character = (character << 6) | (p[i] & 0x3F);
    }
    return length;
}

// The entity of a markup character, or null.
const char* markupEntity(uint32_t c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

// The reference of a tab or line break in an attribute value, as the 8-bit escaping writes it,
// or null.
const char* lineBreakReference(char16_t c)
{
    switch (c) {
    case '\t': return "&#x9;";
    case '\n': return "&#xa;";
    case '\r': return "&#xd;";
    default: return nullptr;
    }
}

// The character the 8-bit escaping writes for the non-ASCII byte at p, and the bytes it takes:
// a valid UTF-8 sequence is its character, any other byte the system code page's.
int32_t characterAt(const uint8_t* p, uint32_t& character)
{
    const int32_t length = utf8Sequence(p, character);
    if (length > 0)
        return length;
    character = widenSystemChar(char(*p));
    return 1;
}

// Whether the references of the character and the characters after it at p would form a run
// that the reader takes for the byte references of one UTF-8 sequence, as earlier writers gave
// them: the character of a lead byte, then characters of continuation bytes, each written by a
// reference (a byte of 0x80 or above).
bool startsByteReferenceRun(uint32_t lead, const uint8_t* p)
{
    const int32_t needed = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                           : lead >= 0xF0 && lead <= 0xF4                               ? 3
                                                                                        : 0;
    for (int32_t k = 1; k <= needed; ++k) {
        if (*p < 0x80)
            return false;
        uint32_t next = 0;
        p += characterAt(p, next);
        const uint32_t low = k == 1 && lead == 0xE0 ? 0xA0 : k == 1 && lead == 0xF0 ? 0x90 : 0x80;
        const uint32_t high = k == 1 && lead == 0xED ? 0x9F : k == 1 && lead == 0xF4 ? 0x8F : 0xBF;
        if (next < low || next > high)
            return false;
    }
    return needed > 0;
}

} // namespace

// What each byte asks of appendXmlCharacters8: 0 nothing, 1 a stop in both escapings (the
// markup characters and the terminator), 2 a stop only for kCharacters. The plain runs between
// stops are found by one table look-up per byte and copied in one piece.
constexpr std::array<uint8_t, 256> kEscapeClasses = [] {
    std::array<uint8_t, 256> classes{};
    classes[0] = classes['&'] = classes['<'] = classes['>'] = classes['"'] = 1;
    classes['\t'] = classes['\n'] = classes['\r'] = 2;
    for (size_t c = 0x80; c < classes.size(); ++c)
        classes[c] = 2;
    return classes;
}();

bool appendXmlCharacters8(Buffer& out, const char* text, XmlEscaping escaping)
{
    if (!text)
        return false;
    // A byte stops the run when its class minus 1 lies below the limit; class 0 wraps to 255.
    const uint8_t limit = escaping == XmlEscaping::kCharacters ? 2 : 1;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    for (;;) {
        const uint8_t* run = p;
        while (uint8_t(kEscapeClasses[*p] - 1) >= limit)
            ++p;
        if (p > run && !out.putData(run, uint32_t(p - run)))
            return false;
        const uint8_t c = *p;
        if (c == 0)
            return true;
        int32_t length = 1;
        if (const char* entity = markupEntity(c)) {
            if (!out.putText8(entity))
                return false;
        } else {
            uint32_t character = c;
            if (c >= 0x80)
                length = characterAt(p, character);
            // Such a run would be read as the one character of those bytes: its first character
            // goes out as itself, in the document's UTF-8, which no reader merges.
            if (c >= 0x80 && startsByteReferenceRun(character, p + length)) {
                const char bytes[2] = {char(0xC0 | (character >> 6)), char(0x80 | (character & 0x3F))};
                if (!out.putData(bytes, 2))
                    return false;
                p += length;
                continue;
            }
            char digits[16] = {'&', '#', 'x'};
            char* end = std::to_chars(digits + 3, digits + 12, character, 16).ptr;
            *end++ = ';';
            if (!out.putData(digits, uint32_t(end - digits)))
                return false;
        }
        p += length;
    }
}

// The runs between the escaped characters are converted in one piece each, straight into the
// buffer.
bool appendXmlCharacters16(Buffer& out, const char16_t* text, bool attribute)
{
    if (!text)
        return false;
    const char16_t* run = text;
    for (const char16_t* p = text;; ++p) {
        const char16_t c = *p;
        const char* entity = markupEntity(c);
        if (!entity && attribute)
            entity = lineBreakReference(c);
        if (!entity && c != 0)
            continue;
        if (p > run) {
            if (p - run > INT32_MAX / 3)
                return false;
            const int32_t units = int32_t(p - run);
            const uint32_t fill = out.getFill();
            if (!out.grow(fill + uint32_t(units) * 3))
                return false;
            const int32_t bytes = wideToMultiByte(kCodePageUtf8, run, units, reinterpret_cast<char*>(out.getData() + fill),
                                                  units * 3);
            if (bytes <= 0 || !out.setFillSize(fill + uint32_t(bytes)))
                return false;
        }
        if (c == 0)
            return true;
        if (!out.putText8(entity))
            return false;
        run = p + 1;
    }
}

} // namespace vorn
