// UTextDisplay: a field that shows the text of its bound value (with an optional unit) in a
// font and colours of its own or of the standard look, with an optional border and a title beside
// the field, which takes dropped text.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"

#include <cstdint>

namespace vorn {

class UDrawPort;

// GUI thread only. The field is the view's client area (sizeRect); the title lies beside it.
class UTextDisplay : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UTextDisplay, UControl)

    enum Style : uint32_t
    {
        kBorder = 0x1,
        kNoTitle = 0x2,
        kTitleRight = 0x4,
        kHideInactive = 0x8,
        kSizeDisplay = 0x10,
        kLed = 0x20,
        kLedMixmap = 0x40,
        kFitString = 0x80,
        kNoNavigation = 0x100,
        kTransparent = 0x200,
        kShowDefault = 0x400,
        kDoubleClick = 0x800,
        kAutoTooltip = 0x1000,
        kNoDraw = 0x2000,
        kAcceptsDrop = 0x4000,
        kFitPath = 0x8000,
        kRightClick = 0x10000,
    };
    enum Alignment : uint8_t
    {
        kAlignLeft = 0x1,
        kAlignRight = 0x2,
        kAlignTop = 0x10,
        kAlignBottom = 0x20,
        kWordWrap = 0x40,
    };
    // The gap between title and field.
    static constexpr int32_t kTitleGap = 6;

    // No value: an empty UStringValue of its own.
    UTextDisplay();
    // value null: an empty UStringValue of its own. title becomes the view's name; valueWidth -1
    // lets the display choose the field's width when it shows a title.
    UTextDisplay(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t valueWidth);
    // Copies the look, alignment, value width and unit; shares the value.
    UTextDisplay(const UTextDisplay& other);

    // "Wheel" is not handled (0); the rest go to the control.
    int64_t notify(FMessage* message) override;
    CmObject* clone() const override { return new UTextDisplay(*this); }
    // A display: not operated by the user (the editing kinds answer true again).
    bool isOperable() const override { return false; }
    // The border and title, the background (unless "transparent") and the text; nothing with
    // "nodraw".
    bool drawContent(const URect& rect) override;
    // With a title and without "led": erases the dotted mark around the title, and draws it
    // again when focused.
    void drawFocus(bool focused) override;
    // The title's colour follows the state: redraws a shown, titled display when it changed.
    bool setEnabled(bool enable) override;
    // A shown title is redrawn before and after the change.
    void setName(const ConstString& name) override;
    // Dropping text (kAcceptsDrop only, else all four decline): a pack with text is accepted
    // with the copy cursor, and its text is set into the value (drop answers 2, copied).
    bool dragEnter(const UPoint& point, UDragPack* pack) override;
    bool dragLeave(const UPoint& point, UDragPack* pack) override;
    bool dragOver(const UPoint& point, UDragPack* pack) override;
    int32_t drop(const UPoint& point, UDragPack* pack) override;
    // A child first; otherwise "TD Mouse Down" ("Tag", "Control") to the value's controller,
    // answering whether it handled it. False without a controller or for a disabled value.
    bool mouseDown(const UPoint& point) override;
    bool hasTooltip() const override;
    // With "autotooltip" the value's text, then " - " and the control's tooltip when it has one.
    void getTooltip(String& out, const UPoint& where) const override;
    // With "size-display" the field's width follows the change of the frame's width.
    bool setFrame(const URect& frame, bool redraw) override;
    // Redraws when the size change can move the text.
    bool sizeChanged(const URect& previousSize) override;
    // The field: the frame inset by the border, narrowed to the value width beside the title.
    void updateSizeFromFrame() override;
    // A display is not edited by clicks.
    bool isEditable(const UPoint& point) const override { return false; }

    // The font is copied and made opaque; with "ledmixmap" it takes the text colour.
    virtual void setTextFont(const UFont& font);
    virtual void setAlignment(uint8_t alignment) { alignment_ = alignment; }
    virtual void setBackgroundBrush(const UBrush& brush);
    // At most the frame's width.
    virtual void setValueWidth(int32_t width);
    // The value's text; empty for a disabled value with "hide-inactive".
    virtual void getText(String& out) const;
    // Parses the text into an enabled value as a user edit; nothing for a disabled value.
    virtual void setText(const ConstString& text);
    virtual void setUnit(const ConstString& unit) { unit_ = unit; }
    // The font to draw the value's text with, in one process-wide object that the next call
    // overwrites: callers use it at once.
    virtual const UFont& getTextFont() const;
    // The value's text followed by a blank and the unit when the unit is shown.
    void getDisplayText(String& out) const;
    // The width of that text in the font it is drawn with.
    int32_t getDisplayTextWidth() const;
    // Draws the text (with the unit) into the rectangle.
    virtual void drawText(UDrawPort& port, const URect& rect);
    // A non-empty name and no "no-title".
    virtual bool hasTitle() const;
    // The border around the field and the title beside it, drawn over the whole frame; true.
    virtual bool drawBackground();
    // Only with a title: the frame's width becomes field, title and gap (keeping the right edge
    // with "title-right", else the left), through the parent when there is one.
    virtual void sizeToFit();
    // The width sizeToFit gives a titled display: its field, the gap and the whole title, with
    // what the kind draws beside the field (the drop-down button, the arrows).
    virtual int32_t getFittedWidth() const;

    void setTitleColor(const UColor& colour);
    uint8_t getAlignment() const { return alignment_; }
    int32_t getValueWidth() const { return valueWidth_; }
    const FString& getUnit() const { return unit_; }
    bool hasStyle(uint32_t bits) const { return (style_ & bits) != 0; }
    // The scheme's border width of value fields.
    int32_t getBorderWidth() const;
    // The horizontal margin of the text in the field.
    int32_t getTextInset() const;
    // The title's width in the label font.
    int32_t getTitleWidth() const;
    // The brush the field is filled with.
    const UBrush& getFieldBrush() const;
    // Whether setBackgroundBrush gave the display a brush of its own.
    bool hasOwnBackgroundBrush() const { return (ownLook_ & kOwnBrush) != 0; }
    // The field with its border, in own (frame) coordinates.
    URect getFieldFrame() const;
    // The field frame with what the control draws beside the field (a drop-down button): the
    // border takes it in, the title and its focus mark follow it.
    virtual URect getTitledField() const { return getFieldFrame(); }
    // The skin colour "datafieldledgadget", read once per process.
    const UColor& getLedColor() const { return ledColor_; }

protected:
    ~UTextDisplay() override = default;
    // The text font with its style cleared, as the text is drawn.
    UFont getDrawingFont() const;
    // The font setTextFont gave the display; null when it has none.
    const UFont* getOwnFont() const { return (ownLook_ & kOwnFont) != 0 ? &font_ : nullptr; }
    // The title beside the field (own coordinates, border included) in the label font.
    void drawTitle(UDrawPort& port, const URect& field);

private:
    enum OwnLook : uint8_t
    {
        kOwnBrush = 0x1,
        kOwnFont = 0x2,
        kOwnTitleColor = 0x4,
    };

    UFont font_;
    UBrush brush_;
    UColor titleColor_;
    uint8_t alignment_ = 0;
    uint8_t ownLook_ = 0;
    int32_t valueWidth_ = -1;
    FString unit_;
    UColor ledColor_;
};

} // namespace vorn
