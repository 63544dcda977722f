// UBitmapFont: the character sets, cell lookup, measuring, aligned and wrapped drawing, and the
// line layout that measures and draws through the font, and the font reference of the skin.
#include "gui/controls/ubitmapfont.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/utextlayout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace vorn {

namespace {

// Measures and draws text from a bitmap divided into a grid of equal cells. build fills two tables
// indexed by a character's low byte, one with its cell and one with its width in bitmap pixels;
// scaled converts such widths to the size set by setHeight. draw picks either the fallback font or
// the bitmap path, where drawAligned finds the start point and drawAt copies the cells. Wrapped
// bitmap text goes through UBitmapFontLayout, which calls back into the font for widths and lines.
// UBitmapFontReference looks a font up by name in the skin and repeats this in skinChanged.
FUnknown* createBitmapFontObject()
{
    return static_cast<CmObject*>(new (std::nothrow) UBitmapFont);
}

// The characters that follow the standard ones in the extended set, in cell order.
constexpr char16_t kExtendedTail[] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x3F, 0xB0, 0xA2, 0xA3, 0xA7, 0xA5, 0xB6, 0xDF, 0xAE, 0xA9, 0x2122, 0xB4, 0xA8, 0x2013, 0xC6, 0xD8,
    0xB0, 0xB1, 0x3F, 0x3F, 0xA5, 0xB5, 0xB6, 0xB7, 0xB8, 0x3F, 0xBA, 0xAA, 0xBA, 0x3F, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xC3, 0xC4, 0xC5, 0xC6, 0xAB, 0xBB, 0xC9, 0xC0, 0xC3, 0xD5, 0xCE, 0xCF, 0x2D,
    0xCF, 0x2D, 0x22, 0x27, 0xF7, 0x3F, 0xFF, 0xD9, 0xDA, 0xA4, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xB7,
    0xE2, 0xE3, 0xE4, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCB, 0xCC, 0xD3, 0xD4, 0x3F, 0xD2,
    0xDA, 0xDB, 0xD9, 0xF5, 0xF6, 0xF7, 0xAF, 0xF9, 0xFA, 0xFB,
};

// The 95 characters from 32 to 126 in code order, so a character's cell is its code less 32: 'A'
// (65) is in cell 33.
std::u16string standardSet()
{
    std::u16string set;
    for (char16_t c = 32; c <= 126; ++c)
        set += c;
    return set;
}

// The line layout of a bitmap font: widths, boxes and lines go through the font.
class UBitmapFontLayout : public UTextLayout
{
public:
    UBitmapFontLayout(UBitmapFont& font, const char16_t* text, const URect& rect)
        : UTextLayout(text, rect, UFont()), font_(font)
    {
        // Must run in this constructor's body: while the base is being constructed the overrides
        // below are not yet in effect and font_ is not bound.
        layout(text);
    }

    int32_t getTextWidth(const char16_t* text) override { return font_.getTextWidth(text); }
    void getTextRect(const char16_t* text, URect& out) override
    {
        out = URect(0, 0, font_.getTextWidth(text), font_.getHeight());
    }
    void drawLine(UDrawPort& port, const char16_t* text, const URect& rect, uint32_t alignment,
                  int32_t flags) override
    {
        font_.draw(text, port, rect, int32_t(alignment), flags, 4);
    }

private:
    // Not owned; the layout has to be gone before the font, which holds for the local layouts the
    // font creates.
    UBitmapFont& font_;
};

} // namespace

MetaClass UBitmapFont::metaClass("UBitmapFont", &createBitmapFontObject, nullptr, &CmObject::metaClass, 0);

// A character's place in the result is its cell number. Any name other than the three known ones
// is itself the list of characters, so "0123456789" puts '0' in cell 0 and '9' in cell 9.
std::u16string resolveCharacterSet(const char16_t* characterSet)
{
    const std::u16string name(characterSet ? characterSet : u"");
    if (name == u"standard")
        return standardSet();
    // The standard characters fill cells 0 to 94, so the tail starts at cell 95.
    if (name == u"extended")
        return standardSet() + std::u16string(kExtendedTail, std::size(kExtendedTail));
    if (name == u"capitals") {
        std::u16string set;
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            set += c;
        return set;
    }
    return name;
}

// Returns null both without a bitmap and when memory runs out, so callers have to test the result.
UBitmapFont* createBitmapFont(UBitmap* bitmap, const char16_t* characterSet, int16_t columns, int32_t givenWidth)
{
    if (!bitmap)
        return nullptr;
    return new (std::nothrow) UBitmapFont(bitmap, characterSet, columns, givenWidth);
}

// The building constructors delegate here first, so characters that build does not list keep
// kNoCell.
UBitmapFont::UBitmapFont()
{
    std::fill(std::begin(cellIndex_), std::end(cellIndex_), kNoCell);
    std::fill(std::begin(width_), std::end(width_), int16_t(0));
}

UBitmapFont::UBitmapFont(UBitmap* bitmap, int16_t columns) : UBitmapFont()
{
    build(bitmap, u"standard", columns, 0);
}

UBitmapFont::UBitmapFont(UBitmap* bitmap, const char16_t* characterSet, int16_t columns, int32_t givenWidth)
    : UBitmapFont()
{
    build(bitmap, characterSet, columns, givenWidth);
}

// The bitmap is shared under a further reference, while the tables and the fallback font are
// copied, so later width or fallback changes stay with one font.
UBitmapFont::UBitmapFont(const UBitmapFont& other)
    : CmObject(other), cellWidth_(other.cellWidth_), cellHeight_(other.cellHeight_),
      scaledWidth_(other.scaledWidth_), height_(other.height_), bitmap_(other.bitmap_), columns_(other.columns_)
{
    if (bitmap_)
        bitmap_->addRef();
    std::memcpy(cellIndex_, other.cellIndex_, sizeof cellIndex_);
    std::memcpy(width_, other.width_, sizeof width_);
    if (other.fallback_)
        fallback_.reset(new (std::nothrow) UFont(*other.fallback_));
}

UBitmapFont::~UBitmapFont()
{
    if (bitmap_)
        bitmap_->release();
}

CmObject* UBitmapFont::clone() const
{
    return new (std::nothrow) UBitmapFont(*this);
}

// Takes a reference to the bitmap without releasing an earlier one, so it expects a font that
// holds none yet.
void UBitmapFont::build(UBitmap* bitmap, const char16_t* characterSet, int16_t columns, int32_t givenWidth)
{
    bitmap_ = bitmap;
    if (bitmap_)
        bitmap_->addRef();
    // Keeps the divisions and remainders by the column count away from zero.
    columns_ = columns < 1 ? int16_t(1) : columns;
    const std::u16string set = resolveCharacterSet(characterSet);
    const int32_t count = int32_t(set.size());
    // Rounded up so that a partly filled last row counts. 95 characters in 16 columns need 6 rows,
    // and a bitmap of 160 x 96 then has cells of 10 x 16.
    const int32_t rows = (count + columns_ - 1) / columns_;
    cellWidth_ = bitmap_ ? bitmap_->getWidth() / columns_ : 0;
    cellHeight_ = bitmap_ && rows > 0 ? bitmap_->getHeight() / rows : 0;
    scaledWidth_ = cellWidth_;
    height_ = cellHeight_;
    // Characters with the same low byte share an entry and the later one wins: in the set "ABA",
    // 'A' ends up at cell 2. Cells beyond the 16-bit range are not entered.
    for (int32_t i = 0; i < count && i <= INT16_MAX; ++i)
        cellIndex_[set[size_t(i)] & 0xFF] = int16_t(i);
    const int32_t width = givenWidth >= 1 ? givenWidth : cellWidth_;
    std::fill(std::begin(width_), std::end(width_), int16_t(width > INT16_MAX ? INT16_MAX : width));
}

// One character of 256 or above sends the whole string to the fallback, so a string does not mix
// both fonts. Without a fallback, such characters are looked up by their low byte.
bool UBitmapFont::usesFallback(const char16_t* text) const
{
    if (!fallback_ || !text)
        return false;
    for (const char16_t* p = text; *p; ++p) {
        if (*p >= 256)
            return true;
    }
    return false;
}

int32_t UBitmapFont::scaled(int64_t width) const
{
    // With cells 10 wide drawn at 20, a width of 35 becomes 70. A cell width of 0 gives 0 instead
    // of a division by zero.
    return cellWidth_ > 0 ? saturatedCoordinate(width * scaledWidth_ / cellWidth_) : 0;
}

int32_t UBitmapFont::getTextWidth(const char16_t* text)
{
    if (!text)
        return 0;
    if (usesFallback(text))
        return getStringWidthWithFont(*fallback_, text);
    // Summed in 64 bits so that a long string cannot overflow, and scaled once at the end.
    int64_t sum = 0;
    for (const char16_t* p = text; *p; ++p)
        sum += width_[*p & 0xFF];
    return scaled(sum);
}

int32_t UBitmapFont::getHeight()
{
    return height_;
}

void UBitmapFont::measureText(const char16_t* text, URect& rect, int32_t flags)
{
    // When wrapping, the given width is the limit and only the bottom moves; otherwise right and
    // bottom are both set from the top left corner.
    if (flags & kWordWrap) {
        UBitmapFontLayout layout(*this, text, rect);
        rect.bottom = saturatedCoordinate(int64_t(rect.top) + layout.getTotalHeight());
        return;
    }
    rect.right = saturatedCoordinate(int64_t(rect.left) + getTextWidth(text));
    rect.bottom = saturatedCoordinate(int64_t(rect.top) + getHeight());
}

void UBitmapFont::measureWrapped(const char16_t* text, URect& rect)
{
    // The layout gets the largest possible area, so the width does not limit the lines; the widest
    // one then sets the right edge.
    UBitmapFontLayout layout(*this, text, URect(0, 0, INT32_MAX, INT32_MAX));
    rect.right = saturatedCoordinate(int64_t(rect.left) + layout.getWidestLine());
    rect.bottom = saturatedCoordinate(int64_t(rect.top) + layout.getTotalHeight());
}

void UBitmapFont::draw(const char16_t* text, UDrawPort& port, const URect& rect, int32_t flags, int32_t margin,
                       int16_t mode)
{
    // The same test as in getTextWidth, so text is drawn with the font that measured it.
    if (usesFallback(text))
        drawWithFallback(text, port, rect, flags, margin, mode);
    else
        drawAligned(text, port, rect, flags, margin, mode);
}

void UBitmapFont::drawAligned(const char16_t* text, UDrawPort& port, const URect& rect, int32_t flags,
                              int32_t margin, int16_t mode)
{
    if (!text)
        return;
    if (flags & kWordWrap) {
        UBitmapFontLayout layout(*this, text, rect);
        layout.draw(port, flags);
        return;
    }
    const int64_t width = getTextWidth(text);
    int64_t x, y;
    // The low four bits align across, and centring ignores the margin. In a rectangle from 0 to
    // 100 with text 40 wide and margin 4, left starts at 4, right at 56 and centred at 30.
    switch (flags & 0xF) {
    case 1: x = int64_t(rect.left) + margin; break;
    case 2: x = int64_t(rect.right) - width - margin; break;
    default: x = rect.left + (int64_t(rect.right) - rect.left - width) / 2; break;
    }
    // The next four bits align down: 0x10 top, 0x20 bottom, anything else centred. Text larger
    // than the rectangle gets a start before its edge.
    switch (flags & 0xF0) {
    case 0x10: y = rect.top; break;
    case 0x20: y = int64_t(rect.bottom) - height_; break;
    default: y = rect.top + (int64_t(rect.bottom) - rect.top - height_) / 2; break;
    }
    drawAt(text, port, UPoint(saturatedCoordinate(x), saturatedCoordinate(y)), mode);
}

void UBitmapFont::drawAt(const char16_t* text, UDrawPort& port, const UPoint& point, int16_t mode)
{
    if (!text)
        return;
    URect clip;
    port.getClipRect(clip);
    int64_t x = point.x;
    for (const char16_t* p = text; *p; ++p) {
        const int32_t cell = cellIndex_[*p & 0xFF];
        // A character without a cell leaves a gap of one scaled cell.
        if (cell == kNoCell || !bitmap_) {
            x += scaledWidth_;
            continue;
        }
        // The source is measured in bitmap pixels and the destination in scaled ones, so drawing
        // stretches the cell. A width above the cell's would take in part of the neighbouring
        // cell.
        const int32_t w = width_[*p & 0xFF];
        const int32_t advance = scaled(w);
        // Cell 33 in 16 columns is column 1 of row 2; with cells of 10 x 16 its corner is at 10,
        // 32.
        const int32_t left = (cell % columns_) * cellWidth_;
        const int32_t top = (cell / columns_) * cellHeight_;
        const URect source(left, top, left + w, top + cellHeight_);
        const URect destination(saturatedCoordinate(x), point.y, saturatedCoordinate(x + advance),
                                saturatedCoordinate(int64_t(point.y) + height_));
        // Outside the clip rectangle only the copy is skipped; x still advances, so the characters
        // that follow keep their places.
        if (Rect::intersects(destination, clip))
            port.drawBitmap(bitmap_, source, destination, mode);
        x += advance;
    }
}

void UBitmapFont::drawWithFallback(const char16_t* text, UDrawPort& port, const URect& rect, int32_t flags,
                                   int32_t margin, int16_t mode)
{
    if (!fallback_ || !text)
        return;
    // The port keeps the fallback font after this call.
    port.setFont(*fallback_);
    if (flags & kWordWrap)
        drawMultiLineText(port, text, rect, *fallback_, flags);
    else
        port.drawString(text, rect, uint32_t(flags), margin);
}

void UBitmapFont::setHeight(int32_t height)
{
    height_ = height;
    // Keeps the cell's proportions: cells of 10 x 16 at height 32 become 20 wide. The width table
    // stays in bitmap pixels, so heights and character widths can be set in either order.
    scaledWidth_ = cellHeight_ > 0 ? saturatedCoordinate(int64_t(float(height) * float(cellWidth_) / float(cellHeight_))) : 0;
}

void UBitmapFont::setCharWidth(char16_t character, int16_t width)
{
    // In bitmap pixels, before scaling; it applies to all characters with this low byte.
    width_[character & 0xFF] = width;
}

void UBitmapFont::setCharWidthFactor(char16_t character, float factor)
{
    const float width = float(cellWidth_) * factor;
    // Limited before the cast, since converting a float outside the target's range is undefined. A
    // factor of 0.5 on cells 10 wide gives 5.
    width_[character & 0xFF] = int16_t(width < float(INT16_MIN) ? INT16_MIN : width > float(INT16_MAX) ? INT16_MAX : width);
}

void UBitmapFont::setFallback(const UFont& font)
{
    // Keeps a copy of the font. If the allocation fails there is no fallback, and all text is
    // drawn from the bitmap.
    fallback_.reset(new (std::nothrow) UFont(font));
}

UBitmapFontReference::UBitmapFontReference(const char* name) : name_(name ? name : "")
{
    skinChanged();
}

void UBitmapFontReference::skinChanged()
{
    // Cleared first, so without a wizard or a description the reference is null rather than left
    // on the previous skin's font. Users have to allow for null.
    font_ = nullptr;
    UIWizard* wizard = UIWizard::getGlobal();
    if (UIDescription* description = wizard ? wizard->getDescription() : nullptr)
        font_ = description->getBitmapFont(name_.text8());
}

} // namespace vorn
