// FBitmapFontNode, the "bitmapfont" resource of a skin description: the bitmap and character set
// of a bitmap font, its character widths and the settings of its fallback font.
#pragma once

#include "base/fstring.h"
#include "gui/skin/ftagnode.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {

class UBitmapFont;

class UFont;

// "bitmap" (the bitmap resource holding the characters), "chars" (the characters in the bitmap,
// in order), "charwidth", "columns" (1), "givenwidth" (0) and "fallback" (font attributes
// "name:value" joined by "|"). Always complete. GUI thread only.
class FBitmapFontNode : public FTagNode
{
public:
    FBitmapFontNode();
    ~FBitmapFontNode() override;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The name and data, bitmap, character set, columns, given width, widths, fallback.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FBitmapFontNode; }
    int32_t getKind() const override { return kTagBitmapFont; }
    bool isKind(int32_t code) const override { return code == kTagBitmapFont || code == kTagUnknown; }

    const String& getBitmapName() const { return bitmapName_; }
    const String& getChars() const { return chars_; }
    const String& getCharWidths() const { return charWidths_; }
    int16_t getColumns() const { return columns_; }
    int16_t getGivenWidth() const { return givenWidth_; }
    const String& getFallback() const { return fallback_; }
    // The fallback font made by makeFallbackFont, owned by the element; null before.
    const UFont* getFallbackFont() const { return fallbackFont_.get(); }
    // The font made from the element (UIDescription::getBitmapFont), kept by the element with a
    // reference of its own; null before.
    UBitmapFont* getFont() const { return font_; }
    // Takes a reference on font and releases the previous one.
    void setFont(UBitmapFont* font);

private:
    friend const UFont& makeFallbackFont(FBitmapFontNode& element);

    String bitmapName_;
    String chars_;
    String charWidths_;
    int16_t columns_ = 1;
    int16_t givenWidth_ = 0;
    String fallback_;
    std::unique_ptr<UFont> fallbackFont_;
    UBitmapFont* font_ = nullptr;
};

// What a "charwidth" entry sets on a character (its low byte): a width in pixels, or a factor of
// the cell width (a value with "." of at most 1.0).
struct CharWidthSetter
{
    std::function<void(uint8_t character, int32_t width)> setWidth;
    std::function<void(uint8_t character, float factor)> setFactor;
};

// Reads the "charwidth" text, entries "c=N" or "[a-z]=N" each ended by "," or ";", and hands each
// character of each entry to the setter; an entry without its ending separator is not applied.
void applyCharWidths(const FBitmapFontNode& element, const CharWidthSetter& setter);
// Builds the element's fallback font from its "fallback" attributes as a "font" element would
// (a default font when that makes none) and keeps it on the element; answers it.
const UFont& makeFallbackFont(FBitmapFontNode& element);

// The creation function of the tag table.
FTagNode* createBitmapFontNode();

} // namespace vorn
