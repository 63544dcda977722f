// The switch variants: UIconSwitch (an icon over the strip), UBlinkSwitch (blinks with a tempo
// while a condition holds), UStateTextSwitch (one of two texts by state), UTransparentButton
// (drawn from the scheme) and UCustomSwitch (drawn by a function of its creator).
#pragma once

#include "gui/controls/uswitch.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ufont.h"

#include <cstdint>
#include <functional>

namespace vorn {

// GUI thread only. Both icons (either may be null) are held with a reference.
class UIconSwitch : public USwitch
{
public:
    VORN_DECLARE_CMCLASS(UIconSwitch, USwitch)

    UIconSwitch() = default;
    // A new two-state value, no second icon.
    UIconSwitch(const URect& frame, UBitmap* strip, UBitmap* icon, uint32_t style);
    UIconSwitch(const URect& frame, UBitmap* strip, UBitmap* icon, UBitmap* icon2, uint32_t style, UValue* value);
    UIconSwitch(const UIconSwitch& other) = default;

    CmObject* clone() const override { return new UIconSwitch(*this); }
    // The strip's frame (also for a disabled value), then the icon of the value centred and
    // moved by the offset.
    bool drawContent(const URect& rect) override;

    // Each replaces the icon (retained; the old one released) and redraws a shown switch.
    virtual void setIcon(UBitmap* icon);
    virtual void setIcon2(UBitmap* icon);
    virtual UBitmap* getIcon() const { return icon_.get(); }
    UBitmap* getIcon2() const { return icon2_.get(); }
    void setIconOffset(const UPoint& offset) { iconOffset_ = offset; }
    // The icon's top-left corner as it is drawn now.
    UPoint getIconPosition() const;

protected:
    ~UIconSwitch() override = default;

private:
    // The second icon when there is one and the value is not 0, else the first.
    UBitmap* currentIcon() const;

    UPoint iconOffset_;
    IPtr<UBitmap> icon_;
    IPtr<UBitmap> icon2_;
};

// An on/off switch that, while its value is on and the blink value stands at its minimum, shows
// its pressed frames in the second half of every beat of the rate. It depends on both values
// (either may be null) but holds no reference: a value that announces its destruction is
// forgotten. GUI thread only.
class UBlinkSwitch : public USwitch
{
public:
    VORN_DECLARE_CMCLASS(UBlinkSwitch, USwitch)

    UBlinkSwitch() = default;
    // Style "onoff" and "immediate"; the period is 60000 / rate milliseconds (at least 1).
    UBlinkSwitch(const URect& frame, UBitmap* strip, UValue* value, UValue* blinkValue, UValue* rateValue, uint32_t rate);
    // The values depended on as well; not blinking until a change report finds it should.
    UBlinkSwitch(const UBlinkSwitch& other);

    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Idle": the highlight follows the clock (answer 1); others go to the switch.
    int64_t notify(FMessage* message) override;
    CmObject* clone() const override { return new UBlinkSwitch(*this); }

    bool isBlinking() const { return blinking_; }
    uint32_t getPeriod() const { return period_; }

protected:
    // Leaves the idle clients and stops depending on the values.
    ~UBlinkSwitch() override;

private:
    static uint32_t periodOf(int64_t rate);
    void startBlinking();
    void stopBlinking();
    void forget(UValue*& value);

    UValue* blinkValue_ = nullptr;
    UValue* rateValue_ = nullptr;
    uint32_t period_ = 60000;
    bool blinking_ = false;
};

// A strip switch that prints its off or on text (each with its font) over the strip. GUI thread
// only.
class UStateTextSwitch : public USwitch
{
public:
    VORN_DECLARE_CMCLASS(UStateTextSwitch, USwitch)

    UStateTextSwitch();
    // A new two-state value.
    UStateTextSwitch(const URect& frame, UBitmap* strip, const ConstString& offText, const ConstString& onText,
                     uint32_t style);
    UStateTextSwitch(const URect& frame, UBitmap* strip, const ConstString& offText, const ConstString& onText,
                     UValue* value, uint32_t style);
    UStateTextSwitch(const UStateTextSwitch& other) = default;

    CmObject* clone() const override { return new UStateTextSwitch(*this); }
    // The strip, then (for an enabled value) the text of the state centred in the text rectangle.
    bool drawContent(const URect& rect) override;

    void setTextRect(const URect& rect) { textRect_ = rect; }
    const URect& getTextRect() const { return textRect_; }
    void setOnFont(const UFont& font) { onFont_ = font; }
    void setOffFont(const UFont& font) { offFont_ = font; }
    const UFont& getOnFont() const { return onFont_; }
    const UFont& getOffFont() const { return offFont_; }
    // Whether the on text shows now; false for kinds that show no text.
    bool showsOnText(bool& anyText) const;

protected:
    ~UStateTextSwitch() override = default;

private:
    void initFonts();

    UFont onFont_;
    UFont offFont_;
    FString onText_;
    FString offText_;
    URect textRect_;
};

// A button drawn from the scheme: background, bevel, optional bitmap and the view's name as its
// title. GUI thread only.
class UTransparentButton : public USwitchBase
{
public:
    VORN_DECLARE_CMCLASS(UTransparentButton, USwitchBase)

    UTransparentButton() = default;
    // A new two-state value each.
    UTransparentButton(const URect& frame, UBitmap* bitmap, uint32_t style);
    UTransparentButton(const URect& frame, const ConstString& title, uint32_t style);
    UTransparentButton(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style, const ConstString& title);
    UTransparentButton(const UTransparentButton& other) = default;

    CmObject* clone() const override { return new UTransparentButton(*this); }
    // A button with a bitmap, a title or "nodraw" is operated even when "dragtransparent".
    bool isOperable() const override { return bitmap_ || !name_.isEmpty() || hasStyle(kNoDraw) || USwitchBase::isOperable(); }
    bool drawContent(const URect& rect) override;

    // 1 while pressed, 2 while hovered with "rollover", else 0.
    int32_t getPressState() const;
    // Where the title starts: the bitmap's width + 6 with a bitmap, else 0.
    int32_t getTextLeft() const;

protected:
    ~UTransparentButton() override = default;
};

// A strip switch (the strip may be null) whose look a function of its creator draws. GUI thread
// only.
class UCustomSwitch : public USwitch
{
public:
    VORN_DECLARE_CMCLASS(UCustomSwitch, USwitch)

    // Draws the switch: the port on it, its bounds, whether it is pressed, and its value.
    using DrawFunction = std::function<void(UDrawPort& port, const URect& bounds, bool pressed, UValue* value)>;

    UCustomSwitch() = default;
    // A new two-state value.
    UCustomSwitch(const URect& frame, DrawFunction draw, uint32_t style, UBitmap* strip);
    UCustomSwitch(const URect& frame, UValue* value, DrawFunction draw, uint32_t style, UBitmap* strip);
    UCustomSwitch(const UCustomSwitch& other) = default;

    CmObject* clone() const override { return new UCustomSwitch(*this); }
    // The strip's drawing when there is a strip, then the function.
    bool drawContent(const URect& rect) override;

protected:
    ~UCustomSwitch() override = default;

private:
    DrawFunction draw_;
};

} // namespace vorn
