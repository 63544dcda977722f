// VSTMenuControl, the channel strip's text field on a skin bitmap that pops up a menu of its
// value, with the bus menu of a routing (VSTChannelBusMenuControl) and the option menu of a
// plug-in type (VstFxTypeMenu).
#pragma once

#include "base/fstring.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UMenuValue;
class VSTBusValue;

// Draws the background part, the label and the value's text; a click pops up one entry per
// integer of the value's range. GUI thread only.
class VSTMenuControl : public UControl
{
public:
    VORN_DECLARE_CMCLASS(VSTMenuControl, UControl)

    // The background is not counted (the skin keeps it); a display width of -1 is the width of
    // the rectangle.
    VSTMenuControl(const URect& rect, UValue* value, UBitmap* background, const UPoint& offset, int32_t alignment,
                   int32_t displayWidth);
    VSTMenuControl(const VSTMenuControl& other) = default;

    CmObject* clone() const override { return new VSTMenuControl(*this); }

    // "Wheel" is taken and changes nothing; the rest goes to the control.
    int64_t notify(FMessage* message) override;
    bool drawContent(const URect& rect) override;
    // The range menu at the control's top-left corner; a choice is set as a user edit, a
    // dismissed menu leaves the value. Always true.
    bool mouseDown(const UPoint& point) override;

    void setTextStyle(const UFont& style) { textStyle_ = style; }
    const UFont& getTextStyle() const { return textStyle_; }
    // The label is drawn when its text is not empty.
    void setLabel(const ConstString& text, const URect& rect);
    void setTextInvisible(bool on) { textInvisible_ = on; }
    void setShowAtMinimum(bool on) { showAtMinimum_ = on; }
    bool getShowAtMinimum() const { return showAtMinimum_; }
    int32_t getDisplayWidth() const { return displayWidth_; }
    // The value text drawn now (before shortening); empty when none is drawn.
    void getDisplayText(String& out) const;

protected:
    ~VSTMenuControl() override = default;

    // The bound menu value, directly or inside a value proxy; null when there is none.
    UMenuValue* findMenuValue() const;

    UBitmap* background_ = nullptr;
    UFont textStyle_;
    UPoint bitmapOffset_;
    FString label_;
    URect labelRect_;
    int32_t textAlignment_ = 0;
    bool textInvisible_ = false;
    bool hasLabel_ = false;
    bool showAtMinimum_ = false;
    int32_t displayWidth_ = -1;
};

// Pops up the routing menu of its bus value; Ctrl-click selects the channel on the chosen bus.
class VSTChannelBusMenuControl : public VSTMenuControl
{
public:
    VORN_DECLARE_CMCLASS(VSTChannelBusMenuControl, VSTMenuControl)

    // Shows the value at its minimum unless the value is a send.
    VSTChannelBusMenuControl(const URect& rect, UValue* value, UBitmap* background, const UPoint& offset,
                             int32_t alignment, int32_t displayWidth);
    VSTChannelBusMenuControl(const VSTChannelBusMenuControl& other) = default;

    CmObject* clone() const override { return new VSTChannelBusMenuControl(*this); }

    // Ctrl (unless noSelectBus): posts "Change Selection Channel" for the mixer channel on the
    // chosen bus to the mixer; otherwise the routing menu below the control, the current bus
    // preselected, a choice set as a user edit. Without a bus value, the range menu. True.
    bool mouseDown(const UPoint& point) override;

    void setNoSelectBus(bool on) { noSelectBus_ = on; }
    bool isNoSelectBus() const { return noSelectBus_; }
    // The control's value, or the target of a value proxy, when it is a bus value; else null.
    VSTBusValue* findBusValue() const;

protected:
    ~VSTChannelBusMenuControl() override = default;

private:
    bool noSelectBus_ = false;
};

// Pops up the menu value's own menu, rebuilt for the popup and emptied afterwards.
class VstFxTypeMenu : public VSTMenuControl
{
public:
    VORN_DECLARE_CMCLASS(VstFxTypeMenu, VSTMenuControl)

    VstFxTypeMenu(const URect& rect, UValue* value, UBitmap* background, const UPoint& offset, int32_t alignment,
                  int32_t displayWidth);
    VstFxTypeMenu(const VstFxTypeMenu& other) = default;

    CmObject* clone() const override { return new VstFxTypeMenu(*this); }

    // A disabled value takes the click without effect; without a menu value the click is not
    // handled (false). A chosen tag above the maximum raises the maximum first.
    bool mouseDown(const UPoint& point) override;

protected:
    ~VstFxTypeMenu() override = default;
};

} // namespace vorn
