// The scheme element kinds of a skin description: the "scheme" section and its "color", "size"
// and "font" entries, and the making of a font object from a "font" entry.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/ftagnode.h"

#include <cstdint>

namespace vorn {

class UFont;

// The colour-group flags of "group" ("hue" 1 ... "lum75" 256) with the choice "chassis" 65536 or
// "display" 131072 (the colour-theme group an entry belongs to).
uint32_t parseColorGroup(const char* text);
// The flag names joined by "|", then "|" and the chassis/display name when both are not empty.
void formatColorGroup(uint32_t group, String& text);

// The "scheme" section: name and data only; its children are the entries below and "cursor".
class FSchemeNode : public FTagNode
{
public:
    FTagNode* newInstance() const override { return new FSchemeNode; }
    int32_t getKind() const override { return kTagScheme; }
    bool isKind(int32_t code) const override { return code == kTagScheme || code == kTagUnknown; }
};

// A named colour: "value" (a colour text; one that does not parse leaves the colour as it is) and
// "group".
class FColorNode : public FTagNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The name and data, then the colour's three channels.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FColorNode; }
    int32_t getKind() const override { return kTagColor; }
    bool isKind(int32_t code) const override { return code == kTagColor || code == kTagUnknown; }

    const UColor& getColor() const { return color_; }
    void setColor(const UColor& color) { color_ = color; }
    uint32_t getGroup() const { return group_; }
    void setGroup(uint32_t group) { group_ = group; }

private:
    UColor color_;
    uint32_t group_ = 0;
};

// A named metric: "value", the first decimal number of the text. A missing or empty "value"
// takes the default scheme's metric of the element's name, when the scheme has one of that name.
class FSizeNode : public FTagNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The name and data, then the value.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FSizeNode; }
    int32_t getKind() const override { return kTagSize; }
    bool isKind(int32_t code) const override { return code == kTagSize || code == kTagUnknown; }

    int32_t getValue() const { return value_; }
    void setValue(int32_t value) { value_ = value; }

private:
    int32_t value_ = 0;
};

// A named font: "face" (face names separated by ","), "size" (12), "style" ("bold" 1, "italic" 2,
// "underline" 4, "strikeout" 8, "anti-aliased" 256, "mono-spacing" 512), "mode" (exactly
// "opaque" gives 1) and "color" (a colour text, "black"). Complete when its face or its name is
// not empty.
class FFontNode : public FTagNode
{
public:
    FFontNode();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The name and data, face, size, style, mode, then the colour text.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    bool isComplete() const override { return !face_.isEmpty() || !name_.isEmpty(); }
    FTagNode* newInstance() const override { return new FFontNode; }
    int32_t getKind() const override { return kTagFont; }
    bool isKind(int32_t code) const override { return code == kTagFont || code == kTagUnknown; }

    const String& getFace() const { return face_; }
    int32_t getSize() const { return size_; }
    int16_t getStyle() const { return style_; }
    int16_t getMode() const { return mode_; }
    const String& getColorText() const { return colorText_; }

    // Fills the element from a font: face, size, style and mode, and the font colour's text.
    void setFromFont(const UFont& font);
    // The font object of the element, first success wins: the first installed face of the face
    // list, then the first standard face of it, then (for a scheme font name) a copy of that
    // font of the current scheme. False, out unchanged, when none of them gives a font.
    bool makeFont(UFont& out) const;

private:
    String face_;
    int32_t size_ = 12;
    int16_t style_ = 0;
    int16_t mode_ = 0;
    String colorText_;
};

// The free forms of FFontNode::makeFont and setFromFont.
bool makeFontFromElement(const FFontNode& element, UFont& out);
void setFontFromElement(FFontNode& element, const UFont& font);

// The creation functions of the tag table.
FTagNode* createSchemeNode();
FTagNode* createColorNode();
FTagNode* createSizeNode();
FTagNode* createFontNode();

} // namespace vorn
