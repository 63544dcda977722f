// UBitmapTextDisplay, a text display that draws its text with a bitmap font, and
// UBitmapRotateTextDisplay, which shows that text turned.
#pragma once

#include "gui/controls/utextdisplay.h"

namespace vorn {

class UBitmapFont;
class UDIBitmap;

// Keeps the text display's value, text, unit and styles, but draws only the text in its bitmap font
// (over its own background brush when it has one, else over what lies behind) and sizes itself to
// that font. GUI thread only.
class UBitmapTextDisplay : public UTextDisplay
{
public:
    VORN_DECLARE_CMCLASS(UBitmapTextDisplay, UTextDisplay)

    UBitmapTextDisplay() = default;
    // The text display with the text as title; a reference to the font (null allowed). Without a
    // value the display's own value also takes the text, so that it shows it.
    UBitmapTextDisplay(const URect& frame, uint32_t style, UValue* value, UBitmapFont* font, const ConstString& text,
                       int32_t valueWidth);
    UBitmapTextDisplay(const UBitmapTextDisplay& other);
    CmObject* clone() const override { return new UBitmapTextDisplay(*this); }

    // drawBitmapText over the whole view; no border or title.
    bool draw(const URect& updateRect) override;
    // The frame becomes the font's rectangle of the text from the frame's position (wrapped with
    // the word-wrap alignment).
    void sizeToFit() override;
    // The size rectangle is the whole frame.
    void updateSizeFromFrame() override;

    // The text and, unless a disabled value hides it, the unit; with "fit-string" shortened in the
    // middle. Nothing is drawn without a font; true.
    virtual bool drawBitmapText(UDrawPort& port, const URect& rect);
    // Shortens a text of 8 characters or more that is too wide for the rectangle to its start,
    // "..." and its end; false (unchanged) for a shorter text.
    virtual bool fitBitmapText(String& text, const URect& rect);
    // Keeps a reference to the font and announces the change; nothing when it is the current one.
    virtual void setBitmapFont(UBitmapFont* font);
    UBitmapFont* getBitmapFont() const { return bitmapFont_; }

protected:
    ~UBitmapTextDisplay() override;

private:
    UBitmapFont* bitmapFont_ = nullptr;
};

// Renders the text into a bitmap of the turned size and turns it into a cached bitmap of the
// view's size (made at the first attach, with the size the view has then), re-rendered on every
// change report of the value; draws that bitmap. GUI thread only.
class UBitmapRotateTextDisplay : public UBitmapTextDisplay
{
public:
    VORN_DECLARE_CMCLASS(UBitmapRotateTextDisplay, UBitmapTextDisplay)

    enum RotateStyle : uint32_t
    {
        kRotate90 = 0x20000,
        kRotate180 = 0x40000,
        kRotate270 = 0x80000,
        kRotate360 = 0x100000,
        kRotateStyles = 0x1E0000,
        // The bitmap keeps its per-pixel transparency instead of being copied opaque.
        kKeepsTransparency = 0x200000,
    };

    UBitmapRotateTextDisplay(const URect& frame, uint32_t style, UValue* value, UBitmapFont* font,
                             const ConstString& text, int32_t valueWidth);
    // Shares the cached bitmap.
    UBitmapRotateTextDisplay(const UBitmapRotateTextDisplay& other);
    CmObject* clone() const override { return new UBitmapRotateTextDisplay(*this); }

    bool attached(UView* parent) override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The cached bitmap at the origin; nothing before the first attach.
    bool draw(const URect& updateRect) override;

    // Null before the first attach; not referenced for the caller.
    UDIBitmap* getRotatedBitmap() const { return rotated_; }

protected:
    ~UBitmapRotateTextDisplay() override;

private:
    void render();
    int16_t bitmapOpacity() const;

    UDIBitmap* rotated_ = nullptr;
};

} // namespace vorn
