// UFont: the standard faces, copying, and the conversions to and from the logical-font record.
#include "gui/graphics/ufont.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "gui/os/osfont.h"

namespace vorn {

namespace {

// Keeps a table of six standard faces and converts a font between its own fields and a
// logical-font record. familyCode packs the record's pitch-and-family byte, character set and
// quality, so toLogFont takes it apart with shifts and fromLogFont packs the first two again.
// Changing the face through setFace drops the cached object, while copying a font shares it by one
// more reference. On the way to drawing, createNativeFont runs toLogFont and then
// osFontFromLogFont.
struct StandardFace
{
    const char16_t* face;
    int32_t code;
};

// 0x122 splits into character set 1 and pitch and family 0x22, 0x250 into character set 2 and
// 0x50. The quality bits are zero in each entry, so toLogFont picks the quality. Entry 0 is also
// the fallback for a bad index and an unknown face name.
const StandardFace kFaces[UFont::kStandardFaceCount] = {
    {u"System", 0x120},          {u"Arial", 0x122},           {u"Microsoft Sans Serif", 0x122},
    {u"Courier New", 0x130},     {u"Times New Roman", 0x112}, {u"Wingdings", 0x250},
};

// Runs parallel to kFaces: index 1 is Arial there and Geneva here, so the two tables must change
// together.
const char* const kPortableNames[UFont::kStandardFaceCount] = {"System", "Geneva", "Helvetica",
                                                               "Courier", "Times",  "Symbol"};

bool gSymbolAntialiasing = false;

constexpr int32_t kSymbolCharSet = 2;

FUnknown* createFont()
{
    return static_cast<CmObject*>(new UFont());
}

int32_t validFace(int32_t index)
{
    return index >= 0 && index < UFont::kStandardFaceCount ? index : 0;
}

// The font table of the program: the standard faces, found by their names without regard to case.
const StandardFace* findTableFont(const char16_t* name)
{
    for (const StandardFace& f : kFaces) {
        if (ConstString(f.face).compare(ConstString(name), true) == 0)
            return &f;
    }
    return nullptr;
}

} // namespace

MetaClass UFont::metaClass("UFont", &createFont, nullptr, &CmObject::metaClass, 0);

UFont::UFont() = default;

UFont::UFont(int32_t standardFace, int32_t size, int16_t flags, int16_t style, float floatValue)
    : size(size), flags(flags), style(style), floatValue(floatValue), color(0)
{
    const StandardFace& f = kFaces[validFace(standardFace)];
    face.assign16(f.face);
    familyCode = f.code;
}

UFont::UFont(int32_t familyCode, const char16_t* faceName, int32_t size, int16_t flags, int16_t style,
             float floatValue)
    : size(size), flags(flags), style(style), floatValue(floatValue), color(0), face(faceName), familyCode(familyCode)
{
}

UFont::UFont(const UFont& other)
    : CmObject(other), size(other.size), flags(other.flags), style(other.style), floatValue(other.floatValue),
      intValue(other.intValue), color(other.color), face(other.face), familyCode(other.familyCode)
{
    // cachedObject_ is still null from its initialiser, so this only adds a reference and releases
    // nothing.
    setCachedObject(other.cachedObject_);
}

// The delegated copy is complete before the body runs, so the size set there replaces the copied
// one.
UFont::UFont(const UFont* font, int32_t size) : UFont(font ? *font : UFont(0, 12, 0, 0, 1.0f))
{
    this->size = size;
}

UFont::~UFont()
{
    setCachedObject(nullptr);
}

void UFont::assign(const UFont& other)
{
    color = other.color;
    familyCode = other.familyCode;
    // Only the face is guarded against self-assignment; the plain fields and setCachedObject cope
    // with it.
    if (&other != this)
        face = other.face;
    style = other.style;
    size = other.size;
    flags = other.flags;
    floatValue = other.floatValue;
    intValue = other.intValue;
    setCachedObject(other.cachedObject_);
}

void UFont::setStandardFace(int32_t index)
{
    const StandardFace& f = kFaces[validFace(index)];
    setFace(f.code, f.face);
}

void UFont::setFace(int32_t code, const char16_t* faceName)
{
    setCachedObject(nullptr);
    familyCode = code;
    face.assign16(faceName ? faceName : u"");
}

void UFont::setCachedObject(FObject* object)
{
    // The new object gains its reference before the old one loses its own, so setting the same
    // object again never takes the count to zero in between.
    if (object)
        object->addRef();
    FObject* old = cachedObject_;
    cachedObject_ = object;
    if (old)
        old->release();
}

void UFont::toLogFont(LogFont& out) const
{
    // Only the symbol set passes through; any other value becomes 1, the default set.
    int32_t charSet = (familyCode >> 8) & 0xFF;
    if (charSet != kSymbolCharSet)
        charSet = 1;
    out.charSet = uint8_t(charSet);
    out.pitchAndFamily = uint8_t(familyCode & 0xFF);
    int32_t quality = (familyCode >> 16) & 0xFF;
    const char16_t* text = face.text16();
    int32_t i = 0;
    for (; i < 31 && text[i]; ++i)
        out.faceName[i] = text[i];
    // Zeroes the rest up to index 30, so a record used before keeps no tail of a longer name
    // there.
    for (; i < 31; ++i)
        out.faceName[i] = 0;
    out.escapement = 0;
    out.orientation = 0;
    out.outPrecision = 0;
    out.clipPrecision = 0;
    out.width = 0;
    out.weight = (flags & kBold) ? 700 : 400;
    // Quality 0 means automatic: 3 for a symbol face while the switch is off, else 2. A nonzero
    // quality goes out as it is.
    if (quality == 0)
        quality = (charSet == kSymbolCharSet && !gSymbolAntialiasing) ? 3 : 2;
    out.quality = uint8_t(quality);
    out.italic = (flags & kItalic) ? 1 : 0;
    out.underline = (flags & kUnderline) ? 1 : 0;
    out.strikeOut = (flags & kStrikeOut) ? 1 : 0;
    // Size 12 becomes height -12. Negating in unsigned arithmetic avoids signed overflow for the
    // smallest int32_t.
    out.height = int32_t(0u - uint32_t(size));
}

void UFont::fromLogFont(const LogFont& in)
{
    // One place longer than the record's array, so a name that fills all 32 places still ends in a
    // zero.
    char16_t name[33] = {};
    for (int32_t i = 0; i < 32 && in.faceName[i]; ++i)
        name[i] = in.faceName[i];
    if (const StandardFace* found = findTableFont(name)) {
        familyCode = (int32_t(in.charSet) << 8) | in.pitchAndFamily;
        // The table's spelling is stored, so a record naming "arial" gives "Arial".
        face.assign16(found->face);
    } else {
        setCachedObject(nullptr);
        face.assign16(kFaces[0].face);
        familyCode = kFaces[0].code;
    }
    // Only exactly 700, the weight toLogFont writes for bold, sets the flag.
    int16_t f = in.weight == 700 ? kBold : 0;
    if (in.italic)
        f |= kItalic;
    if (in.underline)
        f |= kUnderline;
    if (in.strikeOut)
        f |= kStrikeOut;
    flags = f;
    size = int32_t(0u - uint32_t(in.height));
}

void UFont::allowSymbolAntialiasing()
{
    gSymbolAntialiasing = true;
}

const char* UFont::getPortableFaceName(int32_t index)
{
    return kPortableNames[validFace(index)];
}

OsFont osFontFromLogFont(const LogFont& record)
{
    OsFont font;
    char16_t name[33] = {};
    for (int32_t i = 0; i < 32 && record.faceName[i]; ++i)
        name[i] = record.faceName[i];
    // A UTF-16 unit takes at most three bytes in UTF-8 and a surrogate pair four, so 100 bytes
    // hold 33 units and a terminator.
    char utf8[33 * 3 + 1] = {};
    wideToMultiByte(kCodePageUtf8, name, -1, utf8, sizeof utf8);
    font.face = utf8;
    font.size = record.height < 0 ? int32_t(0u - uint32_t(record.height)) : record.height;
    font.weight = record.weight;
    font.italic = record.italic != 0;
    font.underline = record.underline != 0;
    font.strikeOut = record.strikeOut != 0;
    return font;
}

std::unique_ptr<OsFont> createNativeFont(const UFont& font)
{
    // The member initialisers zero the record, so the last face character, which toLogFont does
    // not write, ends the name.
    LogFont record;
    font.toLogFont(record);
    return std::make_unique<OsFont>(osFontFromLogFont(record));
}

} // namespace vorn
