// The typed attribute values of skin description elements: integers, flag words, choices,
// justifications, attachments, rectangles, points, colours, titles and file paths read from and
// written into attribute lists; the accessors of kept control attributes and of property
// children; the translation of description texts.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class CmArray;
class FTagNode;
class UColor;
class UScheme;
struct Point;
struct Rect;

// One name of a style table and its value. Tables end with an entry whose name is null.
struct StyleEntry
{
    const char* name;
    int32_t value;
};

// "left" 1, "right" 2, "top" 16, "bottom" 32, "wordwrap" 64.
extern const StyleEntry kJustificationStyles[];
// "left" 256, "top" 512, "right" 1024, "bottom" 2048.
extern const StyleEntry kAttachmentStyles[];
// The text-display styles ("border" 1 ... "right-click" 65536).
extern const StyleEntry kTextDisplayStyles[];
// The text-display styles and the edit flags "immediate", "always-notify", "no-focus-rightclick".
extern const StyleEntry kTextEditStyles[];

constexpr int32_t kAttachAll = 3840;
// The value rectangles read "*" as.
constexpr int32_t kOpenEdge = 2147483647;

// True when the name occurs at index of text as a whole word: no letter or "-" right before or
// right after it (a digit does not continue a word: "lum" is found inside "lum25").
bool isWholeWordAt(const char* text, int32_t index, int32_t length);

// The OR of the values of every table name found as a whole word (first occurrence only); 0
// for null.
int32_t parseFlags(const char* text, const StyleEntry* table);
// The value of the first table entry found as a whole word; 0 for null or none.
int32_t parseChoice(const char* text, const StyleEntry* table);
// The names of the entries sharing a bit with the value, in table order, joined by "|"; entries
// of value 0 are never written. The text is replaced.
void formatFlags(int32_t value, const StyleEntry* table, String& out);
// The name of the first entry whose value equals the value; empty when none.
void formatChoice(int32_t value, const StyleEntry* table, String& out);
// Exactly "center": 0; otherwise the flag word over the justification table, the default when
// that is 0.
int32_t parseJustification(const char* text, int32_t defaultValue);
// Empty for the default, "center" for 0, else the justification names.
void formatJustification(int32_t value, int32_t defaultValue, String& out);
// Exactly "all": 3840; otherwise the flag word over the attachment table.
int32_t parseAttachment(const char* text);
// "all" for 3840, else the attachment names.
void formatAttachment(int32_t value, String& out);
// Replaces every "*" by the replacement until none is left (a replacement holding "*" is
// inserted once per original star).
void replaceWildcards(String& text, const char* replacement);
// "#RRGGBB", a "$" colour text, a standard colour name, or a built-in scheme colour name or a
// skin colour of names, else of the scheme of the innermost ColorNameScope, else of the default
// scheme; false, colour unchanged, otherwise.
bool parseColor(const char* text, UColor& colour, const UScheme* names = nullptr);

// While it lives, parseColor looks colour names up in the scheme (the one a skin is read into,
// the one of the wizard that builds) instead of the default scheme, whatever scheme the views
// being built take. A null scheme changes nothing. Scopes nest; not retained. GUI thread only.
class ColorNameScope
{
public:
    explicit ColorNameScope(const UScheme* scheme);
    ~ColorNameScope();
    ColorNameScope(const ColorNameScope&) = delete;
    ColorNameScope& operator=(const ColorNameScope&) = delete;

private:
    const UScheme* previous_ = nullptr;
    bool active_ = false;
};
// The integer form: "#" and hexadecimal digits keep the low 8 bits (the default when there is
// no hexadecimal number), else the first decimal number (0 when none); the default for null or
// an empty text.
int32_t parseInteger(const char* text, int32_t defaultValue);
// True when the text holds "1", or "yes" or "true" in any letter case.
bool parseBoolean(const char* text);
// Reads up to count signed integers separated by commas (blanks allowed around them); answers
// how many were read before the text ended or stopped being a number list.
int32_t parseIntegerList(const char* text, int32_t* values, int32_t count);

// Reading from an attribute list.
int32_t getAttributeInt(const CmArray& list, const char* name, int32_t defaultValue);
// False when missing or empty; otherwise the first decimal number (0 when none) and true.
bool readAttributeInt(const CmArray& list, const char* name, int32_t& value);
// Four numbers, "*" standing for kOpenEdge; false (rectangle unchanged) with fewer.
bool getAttributeRect(const CmArray& list, const char* name, Rect& rectangle);
// x, y, width, height; false (outputs unchanged) with fewer numbers or any letter in the text.
bool getAttributePositionAndSize(const CmArray& list, const char* name, Point& point, int32_t& width,
                                 int32_t& height);
// x, y; false (point unchanged) with fewer numbers.
bool getAttributePoint(const CmArray& list, const char* name, Point& point);
// False when missing, else parseColor.
bool getAttributeColor(const CmArray& list, const char* name, UColor& colour);
// "title" (translated when the option is on), else "titleNT" as it is; the text is emptied first.
void readTitle(const CmArray& list, String& text);
// "tip", translated when the option is on; the text is emptied first.
void readToolTip(const CmArray& list, String& text);
// The attribute's text as it stands; the empty text when missing.
void readAttributeText(const CmArray& list, const char* name, String& text);
// The attribute read as UTF-8 into a 16-bit text with every "/" made "\\"; false (text emptied)
// when missing.
bool readFilePath(const CmArray& list, const char* name, String& text);

// Writing into an attribute list.
void setAttributeInt(CmArray& list, const char* name, int32_t value);
void setAttributeRect(CmArray& list, const char* name, const Rect& rectangle);
void setAttributePoint(CmArray& list, const char* name, const Point& point);
void setAttributePositionAndSize(CmArray& list, const char* name, const Point& point, int32_t width, int32_t height);
void setAttributeColor(CmArray& list, const char* name, const UColor& colour);
void setAttributeFlags(CmArray& list, const char* name, int32_t value, const StyleEntry* table);
void setAttributeChoice(CmArray& list, const char* name, int32_t value, const StyleEntry* table);
// A 16-bit text stored as UTF-8.
void setAttributeText16(CmArray& list, const char* name, const ConstString& text);
// Appends names to the "style" the base writer set, with "|" between when both are not empty.
void extendStyleAttribute(CmArray& list, const ConstString& names);
// Appends to "style" the names of the table's bits that the style word holds.
void appendStyleNames(CmArray& list, int32_t style, const StyleEntry* table);

// The 16-bit form of a description text, translated when the translated-texts option is on;
// null for null. The answer lives in one process-wide buffer that the next call overwrites:
// copy it at once. GUI thread only.
const char16_t* translateDescriptionText(const char* text);

// The attributes a "control" element keeps for its control class; every accessor answers as if
// the attribute were missing when kept is null.
// The text, "" when missing.
const char* getControlAttribute(const CmArray* kept, const char* name);
bool getControlAttributeText(const CmArray* kept, const char* name, String& text);
bool getControlAttributeInt(const CmArray* kept, const char* name, int32_t& value);
bool getControlClass(const CmArray* kept, String& text);
// From "just": false when missing or empty; "center" 0, else the flag word.
bool getControlJustification(const CmArray* kept, int32_t& value);
// "style" over the table; 0 and false when missing or empty.
bool getControlStyle(const CmArray* kept, const StyleEntry* table, int32_t& value);
bool getControlDisplayStyle(const CmArray* kept, int32_t& value);
bool getControlEditStyle(const CmArray* kept, int32_t& value);
// True when "style" holds the whole word "default".
bool isDefaultControl(const CmArray* kept);

// The "property" children of an element, acting as its named parameters. Texts belong to the
// children.
// Property children of that name; all of them for a null name.
int32_t countProperties(const FTagNode& element, const char* name);
// Of the index-th property child; null beyond the end.
const char* getPropertyNameAt(const FTagNode& element, int32_t index);
const char* getPropertyValueAt(const FTagNode& element, int32_t index);
FTagNode* getPropertyElementAt(const FTagNode& element, int32_t index);
// The value of the index-th property child of that name; null when none.
const char* getDescriptionAttribute(const FTagNode& element, const char* name, int32_t index);
// The first property of that name as a decimal integer (0 when it holds none); the default
// when there is none.
int32_t getDescriptionInteger(const FTagNode& element, const char* name, int32_t defaultValue);
bool getPropertyBool(const FTagNode& element, const char* name, bool defaultValue);
int32_t getPropertyInt(const FTagNode& element, const char* name, int32_t defaultValue);

} // namespace vorn
