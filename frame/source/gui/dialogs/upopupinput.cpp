// The number input pop-up.
#include "gui/dialogs/upopupinput.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/utimer.h"
#include "gui/controls/upopupwindow.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <algorithm>
#include <limits>

namespace vorn {

namespace {

constexpr int32_t kFontSize = 20;
constexpr int32_t kSpacing = 5;
constexpr int32_t kValueHeight = 31;
constexpr int32_t kValueWidth = 65;

// The digit a key types, on the main keyboard or the keypad; -1 for any other key.
int32_t digitOf(const UKeyCode& key)
{
    if (key.character >= u'0' && key.character <= u'9')
        return key.character - u'0';
    if (key.type >= UKeyType::kCharacterKey && key.type <= UKeyType::kCharacterKey + 9)
        return key.type - UKeyType::kCharacterKey;
    if (key.type >= UKeyType::kPad0 && key.type <= UKeyType::kPad0 + 9)
        return key.type - UKeyType::kPad0;
    return -1;
}

constexpr uint8_t kDeleteKey = 22;

} // namespace

bool UPopupInput::inputNumber(int32_t& out, const char16_t* prompt, int32_t flags, int32_t firstTimeout,
                              int32_t nextTimeout)
{
    IPtr<UValue> value = IPtr<UValue>::adopt(new UIntValue(0, std::numeric_limits<int32_t>::max()));
    if (!runNumberInput(value.get(), prompt, kValueWidth, flags, firstTimeout, nextTimeout))
        return false;
    out = value->getInt();
    return true;
}

bool UPopupInput::runNumberInput(UValue* value, const char16_t* prompt, int32_t valueWidth, int32_t flags,
                                 int32_t firstTimeout, int32_t nextTimeout)
{
    if (!value)
        return false;
    UPopupWindow* popup = makeNumberPopup(value, prompt, valueWidth);
    IPtr<NumberInput> input =
        IPtr<NumberInput>::adopt(new NumberInput(value, popup, flags, firstTimeout, nextTimeout));
    const bool ran = UPopupWindow::runModal(popup);
    return ran && input->isAccepted();
}

UPopupWindow* UPopupInput::makeNumberPopup(UValue* value, const char16_t* prompt, int32_t valueWidth)
{
    UScheme& scheme = *UDelegatingScheme::getDefaultScheme();
    UFont font(&scheme.getFont(UScheme::kLabelFont), kFontSize);
    font.setColor(scheme.getColor(UScheme::kDataFieldFore));
    auto* popup = new UPopupWindow(URect(0, 0, 10, 10), 0x80, ConstString("NumberInput"));
    popup->setBackgroundBrush(scheme.getBrush(UScheme::kDataFieldBack));
    int32_t x = kSpacing;
    if (prompt && *prompt) {
        URect size;
        measureStringWithFont(font, prompt, size);
        IPtr<UValue> text = IPtr<UValue>::adopt(new UStringValue(prompt));
        auto* label = new UTextDisplay(URect(x, 0, x + size.getWidth() + 4, kValueHeight),
                                       UTextDisplay::kNoTitle | UTextDisplay::kTransparent, text.get(), ConstString(), -1);
        label->setTextFont(font);
        popup->addView(label);
        x = label->getFrameRect().right + kSpacing;
    }
    auto* display = new UTextDisplay(URect(x, 0, x + valueWidth, kValueHeight),
                                     UTextDisplay::kNoTitle | UTextDisplay::kHideInactive, value, ConstString(), -1);
    UFont valueFont(font);
    valueFont.addFlags(1);
    display->setTextFont(valueFont);
    popup->addView(display);
    popup->sizeToSubViews(kSpacing, 0);
    popup->center();
    return popup;
}

UPopupInput::NumberInput::NumberInput(UValue* value, UPopupWindow* popup, int32_t flags, int32_t firstTimeout,
                                      int32_t nextTimeout)
    : value_(value), popup_(popup), firstTimeout_(firstTimeout), nextTimeout_(nextTimeout), flags_(flags)
{
    value_->addRef();
    popup_->addRef();
    if (firstTimeout_ > 0)
        timer_ = new UTimer(this, 0, firstTimeout_);
    if (UController* controller = UController::instance())
        controller->addKeyboardHook(this);
    if ((flags_ & kEmptyStart) && value_->getInt() == 0)
        value_->enable(false);
}

UPopupInput::NumberInput::~NumberInput()
{
    if (UController* controller = UController::instance())
        controller->removeKeyboardHook(this);
    if (timer_)
        timer_->dispose();
    if (popup_)
        popup_->release();
    value_->release();
}

tresult UPopupInput::NumberInput::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IKeyboardHook>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool UPopupInput::NumberInput::onKeyDown(const UKeyCode& key)
{
    if (!popup_)
        return false;
    const int32_t digit = digitOf(key);
    if (digit >= 0) {
        appendDigit(digit);
        return true;
    }
    switch (key.type) {
    case UKeyType::kBackspace:
    case kDeleteKey: eraseDigit(); return true;
    case UKeyType::kReturn:
    case UKeyType::kEnter: finish(value_->isEnabled()); return true;
    case UKeyType::kEscape: finish(false); return true;
    default: return false;
    }
}

int64_t UPopupInput::NumberInput::notify(FMessage* message)
{
    if (!message || !message->isId("Timer"))
        return 0;
    finish(value_->isEnabled());
    return 1;
}

void UPopupInput::NumberInput::appendDigit(int32_t digit)
{
    const int64_t v = value_->getInt();
    // Past the range's top the number stays at the top.
    const int64_t next = v <= 0 ? digit : std::min<int64_t>(v * 10 + digit, value_->getMax());
    value_->setInt(int32_t(next), true);
    if ((flags_ & kEmptyStart) && next > 0)
        value_->enable(true);
    restartTimer(nextTimeout_);
}

void UPopupInput::NumberInput::eraseDigit()
{
    const int32_t v = value_->getInt();
    const int32_t next = v > 0 ? v / 10 : v;
    value_->setInt(next, true);
    if ((flags_ & kEmptyStart) && next == 0)
        value_->enable(false);
    restartTimer(firstTimeout_);
}

void UPopupInput::NumberInput::restartTimer(int32_t interval)
{
    if (timer_) {
        timer_->dispose();
        timer_ = nullptr;
    }
    if (interval > 0)
        timer_ = new UTimer(this, 0, interval);
}

void UPopupInput::NumberInput::finish(bool accepted)
{
    if (!popup_)
        return;
    accepted_ = accepted;
    if (timer_) {
        timer_->dispose();
        timer_ = nullptr;
    }
    UPopupWindow* popup = popup_;
    popup_ = nullptr;
    popup->cancel();
    popup->release();
}

} // namespace vorn
