// UCheckBoxBase and its kinds: check boxes that flip their value between minimum and maximum and
// radio buttons that only switch it on, drawn as a scheme data field with a tick or a cross, a
// circle with a dot, or frames of a bitmap, with the title beside the box.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/graphics/ufont.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UColor;
class UDrawPort;

// The value is off at its minimum and on at any other value. The title is the view's name; the
// frame's width follows the box and the title. GUI thread only.
class UCheckBoxBase : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UCheckBoxBase, UControl)

    enum Options : uint16_t
    {
        kRadio = 0x1,
        kOwnFont = 0x2,
        kPush = 0x4,
    };
    // The gap between box and title.
    static constexpr int32_t kTitleGap = 5;

    // A null value gives the control a UIntValue(0, 100) of its own.
    UCheckBoxBase(const URect& frame, UValue* value, const ConstString& title);
    // The value (shared), style, own font and options.
    UCheckBoxBase(const UCheckBoxBase& other);
    UCheckBoxBase& operator=(const UCheckBoxBase&) = delete;

    CmObject* clone() const override { return new UCheckBoxBase(*this); }

    // The main scheme's font of the index with the colour and style bits (bold 1, italic 2,
    // underline 4, strike-out 8) given; refits the width.
    virtual void setSchemeFont(int32_t fontIndex, const UColor& colour, uint32_t style);
    virtual void setFont(const UFont& font);
    virtual void drawBox(UDrawPort& port) {}
    // The scheme's data-field box (flat while disabled or pressed) with a check mark, or a cross,
    // while on: the custom and cross kinds.
    void drawSchemeBox(UDrawPort& port, bool cross);
    virtual int32_t getBoxSize() const { return 0; }

    bool drawContent(const URect& rect) override;
    // Tracks the mouse until release; a release inside switches the value. Always handled.
    bool mouseDown(const UPoint& point) override;
    // Space switches the value like a click (the push option plays no part). In windows other
    // than modal dialogs and popups, a Space that is a key command is left to the command.
    bool keyDown(const UKeyCode& key) override;
    // A dotted frame around the title while the control has the focus.
    void drawFocus(bool focused) override;
    void onFocusGained() override;
    void onFocusLost() override;
    void setName(const ConstString& name) override;
    // The width becomes box, title and gaps (box size + 4 without a title).
    void sizeToSubViews(int32_t extraWidth, int32_t extraHeight) override;
    void fitWidth();

    bool isOn() const;
    bool isPressed() const { return (getFlags() & kHighlight) != 0; }
    uint16_t getOptions() const { return options_; }
    void setOption(uint16_t bits, bool on) { options_ = on ? uint16_t(options_ | bits) : uint16_t(options_ & ~bits); }
    const UFont& getOwnFont() const { return ownFont_; }
    // The font and colour the title is drawn in.
    UFont getTitleFont() const;

protected:
    ~UCheckBoxBase() override = default;
    // The box of the 13-pixel kinds, centred on the height.
    URect getSquareBox() const;
    void drawTitle(UDrawPort& port);

private:
    // Switches the value through its edit operation.
    void toggle(bool viaPush);

    UFont ownFont_;
    uint16_t options_ = 0;
};

// The scheme's data field with a tick when on.
class UCustomCheckBox : public UCheckBoxBase
{
public:
    VORN_DECLARE_CMCLASS(UCustomCheckBox, UCheckBoxBase)

    static constexpr int32_t kBoxSize = 13;

    UCustomCheckBox(const URect& frame, UValue* value, const ConstString& title);
    UCustomCheckBox(const UCustomCheckBox& other) = default;

    CmObject* clone() const override { return new UCustomCheckBox(*this); }
    void drawBox(UDrawPort& port) override;
    int32_t getBoxSize() const override { return kBoxSize; }

protected:
    ~UCustomCheckBox() override = default;
};

// The same field with a cross when on; answers to the base's class name.
class UCrossCheckBox : public UCheckBoxBase
{
public:
    UCrossCheckBox(const URect& frame, UValue* value, const ConstString& title);

    void drawBox(UDrawPort& port) override;
    int32_t getBoxSize() const override { return UCustomCheckBox::kBoxSize; }

protected:
    ~UCrossCheckBox() override = default;
};

// A circle with a dot when on; only switches its value on.
class UCustomRadioButton : public UCheckBoxBase
{
public:
    VORN_DECLARE_CMCLASS(UCustomRadioButton, UCheckBoxBase)

    UCustomRadioButton(const URect& frame, UValue* value, const ConstString& title);
    UCustomRadioButton(const UCustomRadioButton& other) = default;

    CmObject* clone() const override { return new UCustomRadioButton(*this); }
    void drawBox(UDrawPort& port) override;
    int32_t getBoxSize() const override { return UCustomCheckBox::kBoxSize; }

protected:
    ~UCustomRadioButton() override = default;
};

// The box is one of six frames stacked in the bitmap: off, off pressed, off disabled, on, on
// pressed, on disabled. Answers to the base's class name.
class UBitmapCheckBox : public UCheckBoxBase
{
public:
    // Holds a reference to the bitmap (may be null: no box).
    UBitmapCheckBox(const URect& frame, UValue* value, const ConstString& title, UBitmap* bitmap);

    void drawBox(UDrawPort& port) override;
    int32_t getBoxSize() const override;
    UBitmap* getBitmap() const { return bitmap_; }
    // The frame for the state: 3 when on, plus 2 when disabled, else plus 1 when pressed.
    int32_t getFrameIndex() const;

protected:
    ~UBitmapCheckBox() override;

private:
    UBitmap* bitmap_;
};

// The bitmap kind as a radio button.
class UBitmapRadioButton : public UBitmapCheckBox
{
public:
    UBitmapRadioButton(const URect& frame, UValue* value, const ConstString& title, UBitmap* bitmap);

protected:
    ~UBitmapRadioButton() override = default;
};

} // namespace vorn
