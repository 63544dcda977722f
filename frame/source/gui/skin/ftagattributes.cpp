// The typed attribute values of skin description elements, their readers and writers.
#include "gui/skin/ftagattributes.h"

#include "base/rect.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/utranslator.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

namespace vorn {

const StyleEntry kJustificationStyles[] = {
    {"left", 1}, {"right", 2}, {"top", 16}, {"bottom", 32}, {"wordwrap", 64}, {nullptr, 0},
};

const StyleEntry kAttachmentStyles[] = {
    {"left", 256}, {"top", 512}, {"right", 1024}, {"bottom", 2048}, {nullptr, 0},
};

const StyleEntry kTextDisplayStyles[] = {
    {"border", 1},
    {"no-title", 2},
    {"title-right", 4},
    {"hide-inactive", 8},
    {"size-display", 16},
    {"led", 32},
    {"ledmixmap", 64},
    {"fit-string", 128},
    {"no-navigation", 256},
    {"transparent", 512},
    {"showdefault", 1024},
    {"double-click", 2048},
    {"autotooltip", 4096},
    {"nodraw", 8192},
    {"fit-path", 32768},
    {"right-click", 65536},
    {nullptr, 0},
};

// The display styles again, then the edit flags.
const StyleEntry kTextEditStyles[] = {
    {"border", 1},
    {"no-title", 2},
    {"title-right", 4},
    {"hide-inactive", 8},
    {"size-display", 16},
    {"led", 32},
    {"ledmixmap", 64},
    {"fit-string", 128},
    {"no-navigation", 256},
    {"transparent", 512},
    {"showdefault", 1024},
    {"double-click", 2048},
    {"autotooltip", 4096},
    {"nodraw", 8192},
    {"fit-path", 32768},
    {"right-click", 65536},
    {"immediate", 131072},
    {"always-notify", 262144},
    {"no-focus-rightclick", 2097152},
    {nullptr, 0},
};

namespace {

// Letters, digits and "-" continue a word. Digits count so that "sat" is not found inside
// "sat25": a written colour group would otherwise read back with extra bits.
bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first occurrence of the name, when it stands there as a whole word.
bool findWholeWord(const char* text, const char* name)
{
    if (!text || !name || !*name)
        return false;
    const char* found = std::strstr(text, name);
    return found && isWholeWordAt(text, int32_t(found - text), int32_t(std::strlen(name)));
}

void joinNames(String& out, const char* name)
{
    if (!out.isEmpty())
        out.append8("|");
    out.append8(name);
}

// Valid UTF-8 holding at least one multi-byte sequence.
bool looksLikeUtf8(const char* text)
{
    bool multiByte = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        int32_t follow = 0;
        if (*p < 0x80)
            follow = 0;
        else if ((*p & 0xE0) == 0xC0 && *p >= 0xC2)
            follow = 1;
        else if ((*p & 0xF0) == 0xE0)
            follow = 2;
        else if ((*p & 0xF8) == 0xF0 && *p <= 0xF4)
            follow = 3;
        else
            return false;
        ++p;
        for (int32_t i = 0; i < follow; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
        }
        multiByte = multiByte || follow > 0;
    }
    return multiByte;
}

// The 16-bit form of a description's 8-bit text: UTF-8 when it is valid UTF-8, else the system
// code page (descriptions are written in either).
void widenDescriptionText(const char* text, String& out)
{
    if (looksLikeUtf8(text)) {
        out.assignUtf8(text);
    } else {
        out.assign8(text);
        out.toWideString(kCodePageSystem);
    }
}

String& translationBuffer()
{
    static String buffer;
    return buffer;
}

// Sets the integers, in decimal and joined by commas, as the attribute's text.
template <class... Values>
void setIntegers(CmArray& list, const char* name, Values... values)
{
    // Up to 11 characters a number, and a comma or the terminator after each.
    char buffer[12 * sizeof...(Values)];
    char* at = buffer;
    for (const int32_t value : {int32_t(values)...}) {
        if (at != buffer)
            *at++ = ',';
        at = std::to_chars(at, buffer + sizeof buffer, value).ptr;
    }
    *at = 0;
    setAttribute(list, name, buffer);
}

// Whether the "*" at star stands between numbers (a digit beside it, blanks aside), where it
// multiplies; a "*" of its own is the largest integer.
bool isMultiplication(const char* text, const char* star)
{
    const char* before = star;
    while (before > text && (before[-1] == ' ' || before[-1] == '\t'))
        --before;
    const char* after = star + 1;
    while (*after == ' ' || *after == '\t')
        ++after;
    return (before > text && before[-1] >= '0' && before[-1] <= '9') || (*after >= '0' && *after <= '9');
}

// The text with each "*" replaced by the largest integer, as rectangles and sizes read it: the
// text itself when it holds none (most do), else the copy made in expanded.
const char* expandWildcards(const char* text, String& expanded)
{
    if (!std::strchr(text, '*'))
        return text;
    expanded.assign8(text);
    replaceWildcards(expanded, "2147483647");
    return expanded.text8();
}

} // namespace

bool isWholeWordAt(const char* text, int32_t index, int32_t length)
{
    if (!text || index < 0 || length <= 0)
        return false;
    if (index > 0 && isWordChar(text[index - 1]))
        return false;
    const char after = text[index + length];
    return after == 0 || !isWordChar(after);
}

int32_t parseFlags(const char* text, const StyleEntry* table)
{
    int32_t result = 0;
    for (const StyleEntry* entry = table; text && entry && entry->name; ++entry) {
        if (findWholeWord(text, entry->name))
            result |= entry->value;
    }
    return result;
}

int32_t parseChoice(const char* text, const StyleEntry* table)
{
    for (const StyleEntry* entry = table; text && entry && entry->name; ++entry) {
        if (findWholeWord(text, entry->name))
            return entry->value;
    }
    return 0;
}

void formatFlags(int32_t value, const StyleEntry* table, String& out)
{
    out.assign8("");
    for (const StyleEntry* entry = table; entry && entry->name; ++entry) {
        if (entry->value != 0 && (entry->value & value) != 0)
            joinNames(out, entry->name);
    }
}

void formatChoice(int32_t value, const StyleEntry* table, String& out)
{
    out.assign8("");
    for (const StyleEntry* entry = table; entry && entry->name; ++entry) {
        if (entry->value == value) {
            out.assign8(entry->name);
            return;
        }
    }
}

int32_t parseJustification(const char* text, int32_t defaultValue)
{
    if (text && std::strcmp(text, "center") == 0)
        return 0;
    const int32_t flags = parseFlags(text, kJustificationStyles);
    return flags != 0 ? flags : defaultValue;
}

void formatJustification(int32_t value, int32_t defaultValue, String& out)
{
    if (value == defaultValue)
        out.assign8("");
    else if (value == 0)
        out.assign8("center");
    else
        formatFlags(value, kJustificationStyles, out);
}

int32_t parseAttachment(const char* text)
{
    if (text && std::strcmp(text, "all") == 0)
        return kAttachAll;
    return parseFlags(text, kAttachmentStyles);
}

void formatAttachment(int32_t value, String& out)
{
    if (value == kAttachAll)
        out.assign8("all");
    else
        formatFlags(value, kAttachmentStyles, out);
}

void replaceWildcards(String& text, const char* replacement)
{
    const int32_t step = replacement ? int32_t(std::strlen(replacement)) : 0;
    for (int32_t at = text.findNextChar8(0, '*'); at >= 0; at = text.findNextChar8(at + step, '*')) {
        text.remove(at, 1);
        if (step > 0)
            text.insertAt8(at, replacement);
    }
}

namespace {

const UScheme* colorNameScheme = nullptr;

} // namespace

bool parseColor(const char* text, UColor& colour, const UScheme* names)
{
    if (!text || !*text)
        return false;
    if (UColor::fromString(text, colour))
        return true;
    const UScheme* scheme = names ? names : colorNameScheme ? colorNameScheme : UDelegatingScheme::getDefaultScheme();
    return scheme && scheme->getColor(text, colour);
}

ColorNameScope::ColorNameScope(const UScheme* scheme)
{
    if (!scheme)
        return;
    previous_ = colorNameScheme;
    colorNameScheme = scheme;
    active_ = true;
}

ColorNameScope::~ColorNameScope()
{
    if (active_)
        colorNameScheme = previous_;
}

int32_t parseInteger(const char* text, int32_t defaultValue)
{
    if (!text || !*text)
        return defaultValue;
    const ConstString view(text);
    if (text[0] == '#') {
        uint8_t byte = 0;
        return view.scanHexByte(byte, 1, true) ? int32_t(byte) : defaultValue;
    }
    int32_t value = 0;
    return view.scanInt32(value, 0, true) ? value : 0;
}

bool parseBoolean(const char* text)
{
    if (!text)
        return false;
    const ConstString view(text);
    return std::strchr(text, '1') != nullptr || view.findNext(0, ConstString("yes"), -1, true) >= 0
           || view.findNext(0, ConstString("true"), -1, true) >= 0;
}

int32_t parseIntegerList(const char* text, int32_t* values, int32_t count)
{
    int32_t read = 0;
    const char* p = text;
    while (p && values && read < count) {
        while (*p == ' ' || *p == '\t')
            ++p;
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            ++p;
        }
        if (*p < '0' || *p > '9')
            break;
        int64_t number = 0;
        while (*p >= '0' && *p <= '9') {
            if (number <= int64_t(INT32_MAX) + 1)
                number = number * 10 + (*p - '0');
            ++p;
        }
        number = negative ? -number : number;
        if (number > INT32_MAX)
            number = INT32_MAX;
        if (number < INT32_MIN)
            number = INT32_MIN;
        while (*p == ' ' || *p == '\t')
            ++p;
        // A number followed by an operator is the start of arithmetic, not a number of the list.
        if (*p == '+' || *p == '-' || *p == '*' || *p == '/')
            break;
        values[read++] = int32_t(number);
        if (*p != ',')
            break;
        ++p;
    }
    return read;
}

int32_t getAttributeInt(const CmArray& list, const char* name, int32_t defaultValue)
{
    return parseInteger(getAttribute(list, name), defaultValue);
}

bool readAttributeInt(const CmArray& list, const char* name, int32_t& value)
{
    const char* text = getAttribute(list, name);
    if (!text || !*text)
        return false;
    int32_t number = 0;
    value = ConstString(text).scanInt32(number, 0, true) ? number : 0;
    return true;
}

bool getAttributeRect(const CmArray& list, const char* name, Rect& rectangle)
{
    const char* text = getAttribute(list, name);
    if (!text)
        return false;
    String expanded;
    int32_t values[4] = {};
    if (parseIntegerList(expandWildcards(text, expanded), values, 4) != 4)
        return false;
    rectangle = Rect(values[0], values[1], values[2], values[3]);
    return true;
}

bool getAttributePositionAndSize(const CmArray& list, const char* name, Point& point, int32_t& width,
                                 int32_t& height)
{
    const char* text = getAttribute(list, name);
    if (!text)
        return false;
    for (const char* p = text; *p; ++p) {
        if (isAsciiLetter(*p) || (*p == '*' && isMultiplication(text, p)))
            return false;
    }
    String expanded;
    int32_t values[4] = {};
    if (parseIntegerList(expandWildcards(text, expanded), values, 4) != 4)
        return false;
    point = Point(values[0], values[1]);
    width = values[2];
    height = values[3];
    return true;
}

bool getAttributePoint(const CmArray& list, const char* name, Point& point)
{
    int32_t values[2] = {};
    if (parseIntegerList(getAttribute(list, name), values, 2) != 2)
        return false;
    point = Point(values[0], values[1]);
    return true;
}

bool getAttributeColor(const CmArray& list, const char* name, UColor& colour)
{
    const char* text = getAttribute(list, name);
    return text && parseColor(text, colour);
}

void readTitle(const CmArray& list, String& text)
{
    text.assign8("");
    if (const char* title = getAttribute(list, "title")) {
        text.assign16(translateDescriptionText(title));
    } else if (const char* plain = getAttribute(list, "titleNT")) {
        widenDescriptionText(plain, text);
    }
}

void readToolTip(const CmArray& list, String& text)
{
    text.assign8("");
    if (const char* tip = getAttribute(list, "tip"))
        text.assign16(translateDescriptionText(tip));
}

bool readFilePath(const CmArray& list, const char* name, String& text)
{
    text.assign8("");
    const char* path = getAttribute(list, name);
    if (!path)
        return false;
    text.assignUtf8(path);
    text.replaceChars16(u"/", u'\\');
    return true;
}

void setAttributeInt(CmArray& list, const char* name, int32_t value)
{
    setIntegers(list, name, value);
}

void setAttributeRect(CmArray& list, const char* name, const Rect& rectangle)
{
    setIntegers(list, name, rectangle.left, rectangle.top, rectangle.right, rectangle.bottom);
}

void setAttributePoint(CmArray& list, const char* name, const Point& point)
{
    setIntegers(list, name, point.x, point.y);
}

void setAttributePositionAndSize(CmArray& list, const char* name, const Point& point, int32_t width, int32_t height)
{
    setIntegers(list, name, point.x, point.y, width, height);
}

void setAttributeColor(CmArray& list, const char* name, const UColor& colour)
{
    String text;
    UColor::toString(colour, text);
    setAttribute(list, name, text.text8());
}

void setAttributeFlags(CmArray& list, const char* name, int32_t value, const StyleEntry* table)
{
    String text;
    formatFlags(value, table, text);
    setAttribute(list, name, text.text8());
}

void setAttributeChoice(CmArray& list, const char* name, int32_t value, const StyleEntry* table)
{
    String text;
    formatChoice(value, table, text);
    setAttribute(list, name, text.text8());
}

void setAttributeText16(CmArray& list, const char* name, const ConstString& text)
{
    if (!text.isWide()) {
        setAttribute(list, name, text.text8());
        return;
    }
    const int32_t needed = wideToMultiByte(kCodePageUtf8, text.text16(), -1, nullptr, 0);
    std::vector<char> bytes(size_t(needed > 0 ? needed : 1), 0);
    if (needed > 0)
        wideToMultiByte(kCodePageUtf8, text.text16(), -1, bytes.data(), needed);
    setAttribute(list, name, bytes.data());
}

void readAttributeText(const CmArray& list, const char* name, String& text)
{
    const char* value = getAttribute(list, name);
    text.assign8(value ? value : "");
}

void appendStyleNames(CmArray& list, int32_t style, const StyleEntry* table)
{
    String names;
    formatFlags(style, table, names);
    extendStyleAttribute(list, names);
}

void extendStyleAttribute(CmArray& list, const ConstString& names)
{
    String style(getAttribute(list, "style"));
    if (!names.isEmpty()) {
        if (!style.isEmpty())
            style.append8("|");
        style.append(names);
    }
    setAttribute(list, "style", style.text8());
}

const char16_t* translateDescriptionText(const char* text)
{
    if (!text)
        return nullptr;
    String wide;
    widenDescriptionText(text, wide);
    String& buffer = translationBuffer();
    if (isSkinOptionSet(kSkinTranslateTexts)) {
        const char16_t* translated = UTranslator::translateText(wide.text16());
        buffer.assign16(translated ? translated : wide.text16());
    } else {
        buffer.moveFrom(wide);
    }
    return buffer.text16();
}

// ---- kept control attributes ----

const char* getControlAttribute(const CmArray* kept, const char* name)
{
    const char* text = kept ? getAttribute(*kept, name) : nullptr;
    return text ? text : "";
}

bool getControlAttributeText(const CmArray* kept, const char* name, String& text)
{
    text.assign8(getControlAttribute(kept, name));
    return !text.isEmpty();
}

bool getControlAttributeInt(const CmArray* kept, const char* name, int32_t& value)
{
    return kept && readAttributeInt(*kept, name, value);
}

bool getControlClass(const CmArray* kept, String& text)
{
    return getControlAttributeText(kept, "class", text);
}

bool getControlJustification(const CmArray* kept, int32_t& value)
{
    const char* text = getControlAttribute(kept, "just");
    if (!*text)
        return false;
    value = std::strcmp(text, "center") == 0 ? 0 : parseFlags(text, kJustificationStyles);
    return true;
}

bool getControlStyle(const CmArray* kept, const StyleEntry* table, int32_t& value)
{
    const char* text = getControlAttribute(kept, "style");
    if (!*text) {
        value = 0;
        return false;
    }
    value = parseFlags(text, table);
    return true;
}

bool getControlDisplayStyle(const CmArray* kept, int32_t& value)
{
    return getControlStyle(kept, kTextDisplayStyles, value);
}

bool getControlEditStyle(const CmArray* kept, int32_t& value)
{
    return getControlStyle(kept, kTextEditStyles, value);
}

bool isDefaultControl(const CmArray* kept)
{
    return findWholeWord(getControlAttribute(kept, "style"), "default");
}

// ---- properties ----

namespace {

// The index-th property child (of that name unless name is null).
FTagNode* propertyAt(const FTagNode& element, const char* name, int32_t index)
{
    if (index < 0)
        return nullptr;
    for (int32_t i = 0; i < element.countChildren(); ++i) {
        FTagNode* child = element.getChild(i);
        if (child->getKind() != kTagProperty)
            continue;
        if (name && std::strcmp(child->getName().text8(), name) != 0)
            continue;
        if (index-- == 0)
            return child;
    }
    return nullptr;
}

} // namespace

int32_t countProperties(const FTagNode& element, const char* name)
{
    int32_t count = 0;
    while (propertyAt(element, name, count))
        ++count;
    return count;
}

const char* getPropertyNameAt(const FTagNode& element, int32_t index)
{
    const FTagNode* property = propertyAt(element, nullptr, index);
    return property ? property->getName().text8() : nullptr;
}

const char* getPropertyValueAt(const FTagNode& element, int32_t index)
{
    const FTagNode* property = propertyAt(element, nullptr, index);
    return property ? property->getData().text8() : nullptr;
}

FTagNode* getPropertyElementAt(const FTagNode& element, int32_t index)
{
    return propertyAt(element, nullptr, index);
}

const char* getDescriptionAttribute(const FTagNode& element, const char* name, int32_t index)
{
    const FTagNode* property = name ? propertyAt(element, name, index) : nullptr;
    return property ? property->getData().text8() : nullptr;
}

int32_t getDescriptionInteger(const FTagNode& element, const char* name, int32_t defaultValue)
{
    return getPropertyInt(element, name, defaultValue);
}

bool getPropertyBool(const FTagNode& element, const char* name, bool defaultValue)
{
    const char* value = getDescriptionAttribute(element, name, 0);
    return value ? parseBoolean(value) : defaultValue;
}

int32_t getPropertyInt(const FTagNode& element, const char* name, int32_t defaultValue)
{
    const char* value = getDescriptionAttribute(element, name, 0);
    if (!value)
        return defaultValue;
    int32_t number = 0;
    return ConstString(value).scanInt32(number, 0, true) ? number : 0;
}

} // namespace vorn
