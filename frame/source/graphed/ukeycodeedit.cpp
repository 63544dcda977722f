// UKeyCodeEdit: capturing a key press and showing it.
#include "graphed/ukeycodeedit.h"

#include "gui/graphics/ubrush.h"
#include "gui/graphics/ufont.h"

namespace vorn {

namespace {

// The keys the field leaves to its window: virtual key and modifiers compared exactly.
constexpr struct
{
    uint8_t type;
    uint8_t modifiers;
} kWindowKeys[] = {
    {UKeyType::kTab, 0},       {UKeyType::kTab, UModifier::kShift}, {UKeyType::kPageUp, 0}, {UKeyType::kPageDown, 0},
    {UKeyType::kF1, 0},        {UKeyType::kShiftKey, 0},            {UKeyType::kControlKey, 0},
    {UKeyType::kAltKey, 0},
};

} // namespace

UKeyCodeEdit::UKeyCodeEdit(const URect& frame, uint32_t style, UValue* value)
    : UTextDisplay(frame, style, value, ConstString(), -1)
{
    setWantsFocus(true);
}

UKeyCodeEdit::UKeyCodeEdit(const UKeyCodeEdit& other) : UTextDisplay(other), key_(other.key_) {}

bool UKeyCodeEdit::keyDown(const UKeyCode& key)
{
    if (key.character == 0 &&
        (key.type == UKeyType::kShiftKey || key.type == UKeyType::kControlKey || key.type == UKeyType::kAltKey))
        return false;
    if (key.type != 0)
        for (const auto& windowKey : kWindowKeys)
            if (key.type == windowKey.type && key.modifiers == windowKey.modifiers)
                return false;
    key_ = key;
    key_.character = ConstString::toUpperChar16(key_.character);
    String text;
    key_.toString(text, true, false);
    setText(text);
    changed(kMsgChanged);
    return true;
}

void UKeyCodeEdit::clearKey()
{
    key_ = UKeyCode();
    setText(ConstString(u""));
    changed(kMsgChanged);
}

void UKeyCodeEdit::swapColors()
{
    UFont font = getTextFont();
    UBrush brush = getFieldBrush();
    const UColor text = font.color;
    font.setColor(brush.getColor());
    brush.getColor() = text;
    setTextFont(font);
    setBackgroundBrush(brush);
    invalidate();
}

void UKeyCodeEdit::onFocusGained()
{
    UTextDisplay::onFocusGained();
    swapColors();
}

void UKeyCodeEdit::onFocusLost()
{
    UTextDisplay::onFocusLost();
    swapColors();
}

} // namespace vorn
