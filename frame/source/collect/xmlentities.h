// The entity table of the framework's XML reader and writer, and lookupXmlEntity.
#pragma once

#include <cstdint>

namespace vorn {

class Buffer;

// One named character: its byte in ISO 8859-1 and in Mac OS Roman (0xFF where Mac OS Roman has
// no such character), and whether the writer escapes it.
struct XmlEntity
{
    const char* name;
    uint8_t isoByte;
    uint8_t macByte;
    bool active;
};

// The 130 rows in table order; the table is constant and may be read from any thread.
const XmlEntity* xmlEntityTable();
int32_t xmlEntityCount();

// The byte of an entity reference without its '&' and ';': "#x" and hexadecimal digits or '#'
// and decimal digits give the number's low byte (0 when no digit follows); a name is looked up
// case-sensitively, first match, and gives its ISO 8859-1 byte, or with macTable its Mac OS
// Roman byte. Answers 0 for an unknown name and for null.
uint8_t lookupXmlEntity(const char* name, bool macTable = false);

// What appendXmlCharacters8 writes as references.
enum class XmlEscaping
{
    // '&', '<', '>' and '"' as their entities, every other byte as it is: element text whose
    // bytes stay as written.
    kMarkup,
    // Also TAB, LF, CR and every character above ASCII as a reference to the whole character
    // ("&#xe4;"), where a valid UTF-8 sequence is one character and any other byte the system
    // code page's character: attribute values that any XML reader reads back as written. The
    // first of a run of characters whose references our reader would take for the byte
    // references of one UTF-8 character, as earlier writers wrote them, goes out as UTF-8.
    kCharacters,
};

// Appends 8-bit text escaped for an attribute value or element text. The one escaper of the
// framework's XML writers. False for null or when the buffer cannot grow.
bool appendXmlCharacters8(Buffer& out, const char* text, XmlEscaping escaping);
// Appends 16-bit text as UTF-8 with '&', '<', '>' and '"' as their entities and every other
// character as it is; in an attribute value also TAB, LF and CR as references ("&#x9;"), which
// a reader would otherwise read as spaces. False for null or a failed conversion (the buffer may
// then hold part).
bool appendXmlCharacters16(Buffer& out, const char16_t* text, bool attribute);

} // namespace vorn
