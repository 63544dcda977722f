// ULabel, the plain text view that shows its name aligned in its frame and can fit itself to the
// text, and UBlinkingLabel, a label that switches itself on and off to draw attention.
#pragma once

#include "gui/graphics/ufont.h"
#include "gui/view/uview.h"

namespace vorn {

class ULabel : public UView
{
public:
    VORN_DECLARE_CMCLASS(ULabel, UView)

    // The alignment of the text: neither horizontal bit centres it horizontally, neither
    // vertical bit vertically.
    enum Alignment : uint32_t
    {
        kAlignLeft = 0x1,
        kAlignRight = 0x2,
        kAlignTop = 0x10,
        kAlignBottom = 0x20,
        kAlignTopLeft = kAlignLeft | kAlignTop,
    };
    // Which sides of the frame follow the text.
    enum AutoSize : uint32_t
    {
        kKeepFrame = 0,
        kAutoWidth = 0x1,
        kAutoHeight = 0x2,
        kAutoBoth = kAutoWidth | kAutoHeight,
    };

    ULabel();
    // The flags replace the view's flag word (kVisible shows it). The font is a copy of the
    // default scheme's label font in its label colour; with auto-size bits the label fits
    // itself to the text at once.
    ULabel(const URect& frame, const ConstString& text, uint32_t flags, uint32_t autoSize,
           uint32_t alignment = kAlignTopLeft);
    ULabel(const ULabel& other) = default;

    CmObject* clone() const override { return new ULabel(*this); }
    // The text aligned in the frame, in the label's font; on the background brush when the font
    // asks for an opaque background.
    bool drawContent(const URect& rect) override;
    // A new text refits an auto-sized label and redraws it; the same text changes nothing.
    void setName(const ConstString& name) override;
    // Redraws when the text's position depends on the dimension that changed.
    bool sizeChanged(const URect& previousSize) override;
    // Fits the auto-sized sides of the frame to the text plus the extras, keeping the aligned
    // edge (or the centre); nothing for an empty text.
    void sizeToSubViews(int32_t extraWidth, int32_t extraHeight) override;

    // Font entry index of the application's scheme with the colour and the style flags (bold 1,
    // italic 2, underline 4, strikeout 8); refits, no redraw.
    virtual void setSchemeFont(int32_t index, const UColor& color, int16_t styleFlags);
    // Refits, no redraw.
    virtual void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }
    uint32_t getAlignment() const { return alignment_; }
    uint32_t getAutoSize() const { return autoSize_; }

protected:
    ~ULabel() override = default;

private:
    void fitIfAutoSized();

    UFont font_;
    uint32_t alignment_ = kAlignTopLeft;
    uint32_t autoSize_ = kKeepFrame;
};

// Shown and hidden in turn while blinking: hidden for the first half of each period (tick count
// modulo the period up to half of it), shown for the second; shown again when blinking stops.
class UBlinkingLabel : public ULabel
{
public:
    using ULabel::ULabel;
    UBlinkingLabel(const UBlinkingLabel& other);

    CmObject* clone() const override { return new UBlinkingLabel(*this); }
    // Switching on makes the label an idle client of the controller.
    void setBlinking(bool on);
    bool isBlinking() const { return blinking_; }
    void setBlinkPeriod(uint32_t milliseconds) { blinkPeriod_ = milliseconds > 0 ? milliseconds : 1; }
    uint32_t getBlinkPeriod() const { return blinkPeriod_; }
    // "Idle": shows or hides the label by the controller's tick count; 1.
    int64_t notify(FMessage* message) override;

protected:
    ~UBlinkingLabel() override;

private:
    bool blinking_ = false;
    uint32_t blinkPeriod_ = 500;
};

} // namespace vorn
