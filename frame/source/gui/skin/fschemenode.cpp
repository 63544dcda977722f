// The scheme element kinds: reading and writing colours, sizes and fonts, and making fonts.
#include "gui/skin/fschemenode.h"

#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "gui/controls/ufonttable.h"
#include "gui/graphics/ufont.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <new>
#include <vector>

namespace vorn {

namespace {

// Moves the colours, sizes and fonts of a scheme between text attributes, binary records and live
// objects. The nodes let FTagNode handle the shared part first, then treat their own fields, and a
// record's writer must keep the field order of its reader. A font node also builds a UFont from
// its face list, style word and colour text. Missing sizes and font names fall back on the schemes
// of UDelegatingScheme, so a scheme must be set before those fallbacks can give anything.
const StyleEntry kColorGroupFlags[] = {
    {"hue", 1},    {"sat", 2},     {"lum", 4},     {"sat25", 8},   {"lum25", 16},
    {"sat50", 32}, {"lum50", 64},  {"sat75", 128}, {"lum75", 256}, {nullptr, 0},
};
const StyleEntry kColorGroupChoices[] = {{"chassis", 65536}, {"display", 131072}, {nullptr, 0}};
// Separates the choice from the flags: 65536 | 131072 is 0x30000, while the flags add up to 511,
// so no bit is shared. A new choice must be added here too, or formatColorGroup hands its bit to
// the flag table.
constexpr uint32_t kColorGroupChoiceMask = 65536 | 131072;

constexpr int16_t kFontBold = 1;
constexpr int16_t kFontAntialiased = 256;
constexpr int16_t kFontMonoSpacing = 512;
const StyleEntry kFontStyles[] = {
    {"bold", kFontBold}, {"italic", 2}, {"underline", 4}, {"strikeout", 8}, {"anti-aliased", kFontAntialiased},
    {"mono-spacing", kFontMonoSpacing}, {nullptr, 0},
};
// Covers bold, italic, underline and strikeout, which go into the font's flags. 256 and 512 lie
// outside because applyStyle puts them into familyCode.
constexpr int16_t kFontFlagMask = 0x0F;
constexpr int16_t kOpaqueMode = 1;

// The quality byte of the family code (bits 16 to 23) and its anti-aliased value; the pitch bits
// (0 and 1) and the fixed pitch.
constexpr int32_t kQualityShift = 16;
constexpr int32_t kQualityMask = 0xFF << kQualityShift;
constexpr int32_t kAntialiasedQuality = 4;
constexpr int32_t kPitchMask = 0x3;
constexpr int32_t kFixedPitch = 1;

// The face list split at ",", parts trimmed, empty parts left out.
std::vector<String> splitFaces(const String& faces)
{
    std::vector<String> parts;
    const int32_t n = faces.length();
    // With no comma left, end becomes n and start n + 1, which ends the loop. "A, ,B" is cut into
    // "A", " " and "B", and the middle part trims to nothing and is dropped.
    for (int32_t start = 0; start <= n;) {
        int32_t end = faces.findNextChar16(start, u',');
        if (end < 0)
            end = n;
        String part;
        faces.extract(part, start, end - start);
        part.trim();
        if (!part.isEmpty())
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// The style word's flags, anti-aliasing and mono-spacing onto a font.
void applyStyle(UFont& font, int16_t style)
{
    font.setFlags(int16_t(style & kFontFlagMask));
    // Sets the quality byte to 4, that is 0x40000 in familyCode. Without the flag the byte keeps
    // what the font had, so a font that is already anti-aliased stays so.
    if (style & kFontAntialiased)
        font.familyCode = (font.familyCode & ~kQualityMask) | (kAntialiasedQuality << kQualityShift);
    if (style & kFontMonoSpacing)
        font.familyCode = (font.familyCode & ~kPitchMask) | kFixedPitch;
}

} // namespace

uint32_t parseColorGroup(const char* text)
{
    return uint32_t(parseFlags(text, kColorGroupFlags)) | uint32_t(parseChoice(text, kColorGroupChoices));
}

void formatColorGroup(uint32_t group, String& text)
{
    // 65537 splits into the flag part 1 and the choice 65536, giving "hue|chassis".
    formatFlags(int32_t(group & ~kColorGroupChoiceMask), kColorGroupFlags, text);
    String choice;
    formatChoice(int32_t(group & kColorGroupChoiceMask), kColorGroupChoices, choice);
    if (!text.isEmpty() && !choice.isEmpty())
        text.append8("|");
    text.append(choice);
}

// ---- color ----

void FColorNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    getAttributeColor(attributes, "value", color_);
    group_ = parseColorGroup(getAttribute(attributes, "group"));
}

void FColorNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeColor(attributes, "value", color_);
    String group;
    formatColorGroup(group_, group);
    setAttribute(attributes, "group", group.text8());
}

// ---- size ----

void FSizeNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    // A readable value ends the read here. The fallback needs name_, so the base class read has to
    // come first; without a scheme or a metric of that name it assigns nothing.
    if (readAttributeInt(attributes, "value", value_))
        return;
    const int32_t index = UScheme::sizeIndexOf(name_.text8());
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    if (index >= 0 && scheme)
        value_ = scheme->getMetric(index);
}

void FSizeNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeInt(attributes, "value", value_);
}

// ---- font ----

FFontNode::FFontNode() : colorText_("black")
{
}

void FFontNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    if (const char* face = getAttribute(attributes, "face"))
        face_.assignUtf8(face);
    readAttributeInt(attributes, "size", size_);
    style_ = int16_t(parseFlags(getAttribute(attributes, "style"), kFontStyles));
    // Other mode texts assign nothing, so a second read into the same element keeps an earlier 1,
    // while the style is replaced on each read.
    if (const char* mode = getAttribute(attributes, "mode"); mode && ConstString(mode).compare(ConstString("opaque")) == 0)
        mode_ = kOpaqueMode;
    if (const char* colour = getAttribute(attributes, "color"))
        colorText_.assign8(colour);
}

void FFontNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeText16(attributes, "face", face_);
    setAttributeInt(attributes, "size", size_);
    setAttributeFlags(attributes, "style", style_, kFontStyles);
    setAttribute(attributes, "mode", mode_ == kOpaqueMode ? "opaque" : "");
    setAttribute(attributes, "color", colorText_.text8());
}

void FFontNode::setFromFont(const UFont& font)
{
    face_.assign(font.face);
    size_ = font.size;
    int16_t style = int16_t(font.flags & kFontFlagMask);
    // The reverse of applyStyle: 0x40000 in familyCode shifts down to 4 and comes back as style
    // bit 256.
    if (((font.familyCode & kQualityMask) >> kQualityShift) == kAntialiasedQuality)
        style = int16_t(style | kFontAntialiased);
    style_ = style;
    mode_ = font.style;
    colorText_ = String();
    UColor::toString(font.color, colorText_);
    colorText_.toMultiByte(kCodePageUtf8);
}

bool FFontNode::makeFont(UFont& out) const
{
    UColor colour;
    // When the text does not parse, the font keeps the colour of its source, whether that is the
    // table, a standard font or the scheme.
    const bool hasColour = parseColor(colorText_.text8(), colour);
    const std::vector<String> faces = splitFaces(face_);
    // The whole list is tried against the installed fonts before the standard faces, so for "A,B"
    // an installed B wins over an A that is only a standard face.
    if (UFontTable* table = faces.empty() ? nullptr : UFontTable::instance()) {
        for (const String& part : faces) {
            const UFontDesc* installed = table->findFont(part);
            if (!installed)
                continue;
            // Works on a copy, so the element's size, style and colour do not change the table's
            // entry.
            UFont font(*installed);
            font.setSize(size_);
            applyStyle(font, style_);
            font.setStyle(mode_);
            if (hasColour)
                font.setColor(colour);
            out = font;
            return true;
        }
    }
    for (const String& part : faces) {
        for (int32_t index = 0; index < UFont::kStandardFaceCount; ++index) {
            // Builds a font for each standard index just to compare its face. The mode goes in
            // here, which is why this branch needs no setStyle.
            UFont font(index, size_, 0, mode_, 1.0f);
            if (font.face.compare(part, true) != 0)
                continue;
            applyStyle(font, style_);
            if (hasColour)
                font.setColor(colour);
            out = font;
            return true;
        }
    }
    const int32_t index = UScheme::fontIndexOf(name_.text8());
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    if (index < 0 || !scheme)
        return false;
    UFont font(scheme->getFont(index));
    if (hasColour)
        font.setColor(colour);
    // applyStyle would pass 0 to setFlags, so a zero style is skipped to leave the scheme font's
    // own flags alone. size_ is not applied on this path: the scheme font keeps its size.
    if (style_ != 0)
        applyStyle(font, style_);
    font.setStyle(mode_);
    out = font;
    return true;
}

bool makeFontFromElement(const FFontNode& element, UFont& out)
{
    return element.makeFont(out);
}

void setFontFromElement(FFontNode& element, const UFont& font)
{
    element.setFromFont(font);
}

FTagNode* createSchemeNode()
{
    // The nothrow form gives null instead of throwing when the node cannot be allocated, so
    // callers of these four functions must test the result.
    return new (std::nothrow) FSchemeNode;
}

FTagNode* createColorNode()
{
    return new (std::nothrow) FColorNode;
}

FTagNode* createSizeNode()
{
    return new (std::nothrow) FSizeNode;
}

FTagNode* createFontNode()
{
    return new (std::nothrow) FFontNode;
}

// ---- compiled records ----

bool FColorNode::readCompiled(FStreamer& reader)
{
    // The chain stops at the first failed read, with earlier channels already replaced. group_ is
    // not in the record and keeps its value, 0 in a new element.
    return FTagNode::readCompiled(reader) && reader.readInt16u(color_.red) && reader.readInt16u(color_.green)
           && reader.readInt16u(color_.blue);
}

bool FColorNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt16u(color_.red) && writer.writeInt16u(color_.green)
           && writer.writeInt16u(color_.blue);
}

bool FSizeNode::readCompiled(FStreamer& reader)
{
    return FTagNode::readCompiled(reader) && reader.readInt32(value_);
}

bool FSizeNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt32(value_);
}

bool FFontNode::readCompiled(FStreamer& reader)
{
    // The record holds the style unsigned, so it goes through a local. style_ changes only after a
    // complete read; face, size and mode may already be new when this returns false.
    uint16_t style = 0;
    if (!FTagNode::readCompiled(reader) || !readCompiledString(reader, face_) || !reader.readInt32(size_)
        || !reader.readInt16u(style) || !reader.readInt16(mode_) || !readCompiledString(reader, colorText_))
        return false;
    style_ = int16_t(style);
    return true;
}

bool FFontNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writeCompiledString(writer, face_) && writer.writeInt32(size_)
           && writer.writeInt16u(uint16_t(style_)) && writer.writeInt16(mode_)
           && writeCompiledString(writer, colorText_);
}

} // namespace vorn
