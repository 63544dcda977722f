// UKeySelector: the typed prefix and the search through the owner's entries.
#include "graphed/ukeyselector.h"

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"

namespace vorn {

namespace {

constexpr uint8_t kFirstPadKey = 24;
constexpr uint8_t kLastPadKey = 39;

char16_t lower(char16_t c) { return ConstString::toLowerChar16(c); }

} // namespace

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

bool UKeySelector::matches(const String& text) const
{
    if (prefix_.empty())
        return text.length() > 0 && lower(text.getChar16(0)) == character_;
    if (text.length() <= int32_t(prefix_.size()) || lower(text.getChar16(int32_t(prefix_.size()))) != character_)
        return false;
    for (size_t i = 0; i < prefix_.size(); ++i)
        if (lower(text.getChar16(int32_t(i))) != char16_t(uint8_t(prefix_[i])))
            return false;
    return true;
}

bool UKeySelector::handleKey(const UKeyCode& key)
{
    if (key.type >= kFirstPadKey && key.type <= kLastPadKey)
        return false;
    const char16_t c = key.character;
    const bool printable = c >= 0x20 && c != 0x7F && c < 0x100;
    if (key.modifiers != 0 || !owner_ || !printable || (ConstString::isSpaceChar16(c) && prefix_.empty())) {
        endPrefix();
        return false;
    }
    character_ = lower(c);
    int32_t index = 0;
    int32_t column = 0;
    String text;
    if (!owner_->getCurrentItem(index, column, text))
        return false;
    const int32_t start = index;
    if (prefix_.empty()) {
        if (!owner_->getNextItem(index, column, text) || index == start) {
            owner_->selectItem(-1);
            return true;
        }
    }
    while (!matches(text)) {
        if (!owner_->getNextItem(index, column, text) || index == start) {
            owner_->selectItem(-1);
            return true;
        }
    }
    if (lastKeyTime_ < 0)
        if (UController* controller = UController::instance())
            controller->addIdleClient(this);
    lastKeyTime_ = UEventLoop::instance().getTicks();
    prefix_.push_back(char(uint8_t(character_)));
    owner_->selectItem(index == start ? -1 : index);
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
