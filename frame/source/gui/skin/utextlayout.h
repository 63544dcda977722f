// UTextLayout: a text word-wrapped over lines for a rectangle, measured and drawn line by line,
// and the multi-line drawing and measuring helpers built on it.
#pragma once

#include "collect/cmlinkedlist.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/urect.h"

#include <string>

namespace vorn {

class CmString;
class UDrawPort;

// Lays the text out at construction, measuring through the layout's own font. A derived layout
// whose hooks measure otherwise calls layout() again from its constructor (the hooks are not
// virtual yet while the base is made). GUI thread.
class UTextLayout
{
public:
    enum DrawFlags : int32_t
    {
        kAlignmentMask = 0x3,
        kBottomUp = 0x20, // the last line at the bottom, the others above it
    };

    UTextLayout(const char16_t* text, const URect& rect, const UFont& font);
    UTextLayout(const UTextLayout&) = delete;
    UTextLayout& operator=(const UTextLayout&) = delete;
    virtual ~UTextLayout();

    // Sets the port's font to the layout's and draws the lines in the rectangle; the low two bits
    // of flags are each line's alignment. Without flags beyond those bits the lines are centred
    // vertically when they are lower than the rectangle.
    virtual void draw(UDrawPort& port, int32_t flags);
    virtual int32_t getTextWidth(const char16_t* text);
    // out becomes (0, 0, width, height) of the text.
    virtual void getTextRect(const char16_t* text, URect& out);
    // Hands the line to the port's text drawing; flags is the inset from the aligned edge.
    virtual void drawLine(UDrawPort& port, const char16_t* text, const URect& rect, uint32_t alignment,
                          int32_t flags);

    // Lays the text out anew for the rectangle's width, through the hooks.
    void layout(const char16_t* text);
    // Removes lines from the end until only count lines remain.
    void removeLinesFrom(int32_t count);

    int32_t countLines() const { return lines_.count(); }
    // The line's text, owned by the layout; null out of range.
    const CmString* getLine(int32_t index) const;
    int32_t getLineHeight() const { return lineHeight_; }
    // Lines times line height.
    int32_t getTotalHeight() const { return countLines() * lineHeight_; }
    // The width of the widest line.
    int32_t getWidestLine();
    const UFont& getFont() const { return font_; }

protected:
    CmLinkedList lines_;
    int32_t lineHeight_ = 0;
    UFont font_;
    URect rect_;

private:
    void addLine(const std::u16string& text, size_t start, size_t end);
};

// Lays the text out for rect, draws it with flags as UTextLayout::draw does and answers lines
// times line height.
int32_t drawMultiLineText(UDrawPort& port, const char16_t* text, const URect& rect, const UFont& font,
                          int32_t flags);
// Lines times line height of the text laid out for that width.
int32_t measureMultiLineHeight(const char16_t* text, int32_t width, const UFont& font);
// size becomes (widest line + 1, lines times line height) of the text laid out without a
// practical width limit; false when either is 0.
bool measureMultiLineText(const char16_t* text, const UFont& font, UPoint& size);

} // namespace vorn
