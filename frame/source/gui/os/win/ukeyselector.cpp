// UKeySelector: the typed prefix and the search through the client's items.
#include "gui/os/win/ukeyselector.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"

namespace vorn {

namespace {

constexpr uint8_t kFirstPadKey = 24;
constexpr uint8_t kLastPadKey = 39;

char16_t lower(char16_t c) { return ConstString::toLowerChar16(c); }

// A character of its own: no C0 or C1 control, no DEL, no half of a surrogate pair.
bool isPrintable(char16_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && (c < 0xD800 || c > 0xDFFF));
}

} // namespace

UKeySelector::UKeySelector(const UKeySelector& other)
    : CmObject(other), client_(other.client_), prefix_(other.prefix_), lastKeyTime_(other.lastKeyTime_)
{
    if (lastKeyTime_ >= 0)
        if (UController* controller = UController::instance())
            controller->addIdleClient(this);
}

UKeySelector::~UKeySelector()
{
    if (lastKeyTime_ >= 0)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
}

void UKeySelector::endPrefix()
{
    if (lastKeyTime_ >= 0)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
    prefix_.clear();
    lastKeyTime_ = -1;
}

bool UKeySelector::matches(const String& text, char16_t c) const
{
    const int32_t length = int32_t(prefix_.size());
    if (text.length() <= length || lower(text.getChar16(length)) != c)
        return false;
    for (int32_t i = 0; i < length; ++i)
        if (lower(text.getChar16(i)) != prefix_[size_t(i)])
            return false;
    return true;
}

bool UKeySelector::onKey(const UKeyCode& key)
{
    if (key.type >= kFirstPadKey && key.type <= kLastPadKey)
        return false;
    // A modifier key pressed alone, as on the way to a capital, types nothing yet.
    if (key.character == 0 && key.type >= UKeyType::kShiftKey && key.type <= UKeyType::kAltKey)
        return false;
    const char16_t typed = key.character;
    // Shift only chooses the character typed; the other modifiers make the key a command.
    const bool command = (key.modifiers & ~UModifier::kShift) != 0;
    if (command || !client_ || !isPrintable(typed) || (ConstString::isSpaceChar16(typed) && prefix_.empty())) {
        endPrefix();
        return false;
    }
    const char16_t c = lower(typed);
    int32_t index = 0;
    int32_t column = 0;
    String text;
    if (!client_->getCurrent(index, column, text))
        return false;
    const int32_t start = index;
    // A new search begins after the current item, a continued one at it.
    if (prefix_.empty() && (!client_->getNext(index, column, text) || index == start))
        return true;
    while (!matches(text, c)) {
        if (!client_->getNext(index, column, text) || index == start)
            return true;
    }
    if (lastKeyTime_ < 0)
        if (UController* controller = UController::instance())
            controller->addIdleClient(this);
    lastKeyTime_ = UEventLoop::instance().getTicks();
    prefix_.push_back(c);
    if (index != start)
        client_->select(index, column);
    return true;
}

int64_t UKeySelector::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    if (lastKeyTime_ >= 0 && UEventLoop::instance().getTicks() - uint32_t(lastKeyTime_) > kTypingPause)
        endPrefix();
    return 1;
}

} // namespace vorn
