// UBitmapFont, texts drawn from the cells of a glyph bitmap scaled to a height, aligned or wrapped
// over lines, and UBitmapFontReference, the current skin's bitmap font of a name.
#pragma once

#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/urect.h"
#include "gui/skin/uiwizard.h"

#include <memory>
#include <string>

namespace vorn {

class UDrawPort;

// Characters are looked up by the low byte of their code. GUI thread.
class UBitmapFont : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UBitmapFont, CmObject)

    static constexpr int32_t kWordWrap = 0x40;
    static constexpr int16_t kNoCell = -1;

    // A font without bitmap: every text is empty space.
    UBitmapFont();
    // The standard set with cell widths.
    UBitmapFont(UBitmap* bitmap, int16_t columns);
    // The set is "standard", "extended", "capitals" or the characters themselves in cell order.
    // A given width of 1 or more is every character's width, else the cell width. The font
    // holds a reference on the bitmap. A column count below 1 counts as 1.
    UBitmapFont(UBitmap* bitmap, const char16_t* characterSet, int16_t columns, int32_t givenWidth);
    UBitmapFont(const UBitmapFont& other);
    UBitmapFont& operator=(const UBitmapFont&) = delete;
    ~UBitmapFont() override;

    CmObject* clone() const override;

    // With a fallback and a character of code 256 or more, the fallback's width; otherwise the
    // sum of the character widths scaled to the current height.
    virtual int32_t getTextWidth(const char16_t* text);
    virtual int32_t getHeight();
    // With kWordWrap the text is laid out over lines in rect's width and bottom becomes top +
    // lines times line height; otherwise right = left + width, bottom = top + height.
    virtual void measureText(const char16_t* text, URect& rect, int32_t flags);
    // Lays the text out without a width limit: right = left + widest line, bottom = top + lines
    // times line height.
    virtual void measureWrapped(const char16_t* text, URect& rect);
    virtual void draw(const char16_t* text, UDrawPort& port, const URect& rect, int32_t flags, int32_t margin,
                      int16_t mode);
    // Flags & 0xF: 1 left (plus margin), 2 right (minus margin), else centred; flags & 0xF0: 0x10
    // top, 0x20 bottom, else centred; kWordWrap draws the lines of the text's layout.
    virtual void drawAligned(const char16_t* text, UDrawPort& port, const URect& rect, int32_t flags,
                             int32_t margin, int16_t mode);
    // Draws the characters left to right from point, each scaled into its advance at the current
    // height; a character without a cell leaves one scaled cell width blank.
    virtual void drawAt(const char16_t* text, UDrawPort& port, const UPoint& point, int16_t mode);
    // Draws with the fallback font through the port's text drawing (or its multi-line layout
    // with kWordWrap); nothing without a fallback.
    virtual void drawWithFallback(const char16_t* text, UDrawPort& port, const URect& rect, int32_t flags,
                                  int32_t margin, int16_t mode);

    void setHeight(int32_t height);
    void setCharWidth(char16_t character, int16_t width);
    void setCharWidthFactor(char16_t character, float factor);
    // Keeps a copy of font in place of the previous fallback.
    void setFallback(const UFont& font);

    int32_t getCellWidth() const { return cellWidth_; }
    int32_t getCellHeight() const { return cellHeight_; }
    int32_t getScaledWidth() const { return scaledWidth_; }
    int16_t getColumns() const { return columns_; }
    // The cell of the character's low byte, kNoCell when the set has none.
    int16_t getCellIndex(char16_t character) const { return cellIndex_[character & 0xFF]; }
    int16_t getCharWidth(char16_t character) const { return width_[character & 0xFF]; }
    UBitmap* getBitmap() const { return bitmap_; }
    const UFont* getFallback() const { return fallback_.get(); }

private:
    void build(UBitmap* bitmap, const char16_t* characterSet, int16_t columns, int32_t givenWidth);
    bool usesFallback(const char16_t* text) const;
    // width scaled from cell width to the scaled width.
    int32_t scaled(int64_t width) const;

    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    int32_t scaledWidth_ = 0;
    int32_t height_ = 0;
    UBitmap* bitmap_ = nullptr;
    int16_t columns_ = 1;
    int16_t cellIndex_[256];
    int16_t width_[256];
    std::unique_ptr<UFont> fallback_;
};

// A bitmap font known by its name in the current skin, looked up again on every skin change.
// Registered with the global wizard while it lives. GUI thread only.
class UBitmapFontReference : public ISkinDependent
{
public:
    explicit UBitmapFontReference(const char* name);
    UBitmapFontReference(const UBitmapFontReference&) = delete;
    UBitmapFontReference& operator=(const UBitmapFontReference&) = delete;

    // The global wizard's description's font of the name, else none.
    void skinChanged() override;

    // The skin's font, not retained for the caller; null when the skin has none of that name.
    UBitmapFont* getFont() const { return font_; }
    const FString& getName() const { return name_; }

private:
    FString name_;
    UBitmapFont* font_ = nullptr;
};

// Resolves a character-set text: the built-in "standard", "extended" and "capitals" sets
// (compared exactly), else the text itself.
std::u16string resolveCharacterSet(const char16_t* characterSet);

// The bitmap font made as the skin's "bitmapfont" entries make it; the caller owns the
// reference. Null for a null bitmap.
UBitmapFont* createBitmapFont(UBitmap* bitmap, const char16_t* characterSet, int16_t columns,
                              int32_t givenWidth);

} // namespace vorn
