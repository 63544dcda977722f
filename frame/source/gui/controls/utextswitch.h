// UTextSwitch, a switch whose title (its name) is drawn over its strip or over the scheme's
// button face, which can size itself to the title and be renamed in place, and
// UBitmapTextSwitch, which draws that title with bitmap fonts chosen by its state.
#pragma once

#include "gui/controls/uswitch.h"
#include "gui/graphics/ufont.h"

#include <cstdint>

namespace vorn {

class UBitmapFont;
class UStringValue;
class UTextEdit;

// GUI thread only. The title value is what an in-place rename edits; the name follows it when
// the edit ends.
class UTextSwitch : public USwitch
{
public:
    VORN_DECLARE_CMCLASS(UTextSwitch, USwitch)

    // Style flag of an in-place rename on a double click (the bit of "clickthrough").
    static constexpr uint32_t kEdit = kClickThrough;
    // Justification bits of the title; 0 centres it both ways.
    enum Justification : int32_t
    {
        kJustifyLeft = 0x1,
        kJustifyRight = 0x2,
        kJustifyTop = 0x10,
        kJustifyBottom = 0x20,
        kJustifyWordWrap = 0x40,
    };

    UTextSwitch();
    // A new two-state value; kinds other than push, button and repeat take the scheme's colour
    // 20 for the title.
    UTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style);
    // The value (null: a new two-state value).
    UTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style, UValue* value);
    // The title is the text value's text; the value is held with a reference.
    UTextSwitch(const URect& frame, UBitmap* strip, uint32_t style, UValue* value, UStringValue* textValue);
    UTextSwitch(const UTextSwitch& other);
    CmObject* clone() const override { return new UTextSwitch(*this); }

    // The end of an in-place edit posts "Remove EditControl" to the switch.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Remove EditControl" ends the rename: the name becomes the title value's text.
    int64_t notify(FMessage* message) override;
    bool drawContent(const URect& rect) override;
    // A double click on an "edit" switch opens the in-place editor; otherwise as every switch.
    bool mouseDown(const UPoint& point) override;
    // With "autowidth" the switch keeps "respectwidth" and sizes itself to a new title.
    void setName(const ConstString& name) override;
    // Without a strip, or with "autowidth", the width the title needs, placed by the attach bits.
    virtual void sizeToFit();

    virtual int32_t getTitleWidth() const;
    virtual void drawTitle(UDrawPort& port, const URect& rect, const UColor& colour);

    void setTextFont(const UFont& font) { textFont_ = font; }
    const UFont& getTextFont() const { return textFont_; }
    void setTextOffset(const UPoint& offset) { textOffset_ = offset; }
    void setJustification(int32_t bits) { justification_ = bits; }
    int32_t getJustification() const { return justification_; }
    UStringValue* getTextValue() const { return textValue_; }
    UTextEdit* getEditControl() const { return editControl_; }

protected:
    ~UTextSwitch() override;

private:
    void initFont(bool kindColour);
    // The lit state of the drawing.
    bool isLit() const;

    UFont textFont_;
    UPoint textOffset_;
    UStringValue* textValue_ = nullptr;
    UTextEdit* editControl_ = nullptr;
    int32_t justification_ = 0;
};

// The title in the bitmap font of the state: disabled, pressed (value 1), rollover while hovered,
// else normal. Holds a reference on each font, so that it may outlive the skin that made them.
// GUI thread only.
class UBitmapTextSwitch : public UTextSwitch
{
public:
    VORN_DECLARE_CMCLASS(UBitmapTextSwitch, UTextSwitch)

    UBitmapTextSwitch();
    UBitmapTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style);
    UBitmapTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style, UValue* value);
    UBitmapTextSwitch(const URect& frame, UBitmap* strip, uint32_t style, UValue* value, UStringValue* textValue);
    UBitmapTextSwitch(const UBitmapTextSwitch& other);
    CmObject* clone() const override { return new UBitmapTextSwitch(*this); }

    // 0 without a normal font, else its width of the title plus the margin.
    int32_t getTitleWidth() const override;
    // The state's font draws the title with the justification and the margin; the colour is not
    // used. Nothing without a font.
    void drawTitle(UDrawPort& port, const URect& rect, const UColor& colour) override;

    // A missing pressed font is the normal one, a missing rollover font the pressed one, a
    // missing disabled font the rollover one.
    void setBitmapFonts(UBitmapFont* normal, UBitmapFont* pressed, UBitmapFont* rollover, UBitmapFont* disabled);
    UBitmapFont* getFontNormal() const { return fontNormal_; }
    UBitmapFont* getFontPressed() const { return fontPressed_; }
    UBitmapFont* getFontRollover() const { return fontRollover_; }
    UBitmapFont* getFontDisabled() const { return fontDisabled_; }
    // Added to the title's width and kept between a left or right aligned title and the edge.
    void setTextMargin(int32_t margin) { textMargin_ = margin; }
    int32_t getTextMargin() const { return textMargin_; }

protected:
    ~UBitmapTextSwitch() override;

private:
    IPtr<UBitmapFont> fontNormal_;
    IPtr<UBitmapFont> fontPressed_;
    IPtr<UBitmapFont> fontRollover_;
    IPtr<UBitmapFont> fontDisabled_;
    int32_t textMargin_ = 0;
};

} // namespace vorn
