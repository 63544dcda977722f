// Tests of the wait for a key's release: it yields while the key is held on the keyboard, drops
// the key's repeats and ends at a press of another key, which stays queued.
#include "gui/shell/mseventhandler.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/shell/tests/shelltesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {
namespace {

// Runs the step with the number of the yield (from 1) each time a yield pumps it.
class YieldingDisplay : public HeadlessDisplay
{
public:
    bool yieldEvents() override
    {
        ++yields;
        if (step)
            step(yields);
        return HeadlessDisplay::yieldEvents();
    }
    std::function<void(int)> step;
    int yields = 0;
};

class WaitKeyRelease : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        auto display = std::make_unique<YieldingDisplay>();
        display_ = display.get();
        headless_ = OsDisplay::install(std::move(display));
        controller().addKeyboardHook(&log_);
        // The window with the keyboard focus, through which the keys reach the key dispatch.
        window_ = new UWindow(URect(100, 100, 300, 200), 0, ConstString("keys"));
        ASSERT_TRUE(window_->open());
        ASSERT_NE(display_->focusWindow(), nullptr);
    }
    void TearDown() override
    {
        if (window_) {
            window_->close();
            window_->release();
        }
        controller().removeKeyboardHook(&log_);
        OsDisplay::install(std::move(headless_));
    }

    static constexpr uint8_t kVkK = 'K';
    static constexpr uint8_t kVkL = 'L';
    YieldingDisplay* display_ = nullptr;
    UWindow* window_ = nullptr;
    std::unique_ptr<OsDisplay> headless_;
    shelltest::KeyRecorder log_;
};

} // namespace

TEST_F(WaitKeyRelease, RepeatsOfTheHeldKeyAreDroppedUntilItComesUp)
{
    display_->injectKey(kVkK, true, U'k');
    display_->step = [this](int yield) {
        if (yield == 1) {
            display_->postKey(kVkK, true, U'k');
            display_->postKey(kVkK, true, U'k');
        }
        if (yield == 4)
            display_->postKey(kVkK, false);
    };
    ASSERT_EQ(log_.downs.size(), 1u) << "the press reached the key dispatch";
    log_.downs.clear();
    EXPECT_TRUE(MsEventHandler::instance().waitKeyRelease(UKeyCode{u'k', 0, UModifier::kShift}));
    EXPECT_EQ(display_->yields, 4);
    EXPECT_EQ(display_->countPendingEvents(), 1) << "the release alone is left";
    EXPECT_EQ(display_->queuedKeyPress(false), 0);
    display_->processEvents(0);
    EXPECT_TRUE(log_.downs.empty()) << "no repeat reached the key dispatch";
    EXPECT_FALSE(display_->isKeyHeld(kVkK));
}

TEST_F(WaitKeyRelease, APressOfAnotherKeyEndsTheWaitAndIsHandledAfter)
{
    display_->injectKey(kVkK, true, U'k');
    display_->step = [this](int yield) {
        if (yield == 2)
            display_->postKey(kVkL, true, U'l');
    };
    log_.downs.clear();
    EXPECT_TRUE(controller().waitForKeyRelease(UKeyCode{u'k', 0, 0}));
    EXPECT_EQ(display_->yields, 2);
    EXPECT_TRUE(display_->isKeyHeld(kVkK)) << "the wait ended with the key still down";
    EXPECT_EQ(display_->queuedKeyPress(false), kVkL);
    display_->processEvents(0);
    ASSERT_EQ(log_.downs.size(), 1u);
    EXPECT_EQ(log_.downs[0].character, u'l');
}

TEST_F(WaitKeyRelease, AKeyNotHeldOrNotOnTheKeyboardIsNotAwaited)
{
    display_->injectKey(kVkK, true, U'k');
    const UKeyCode cases[] = {
        UKeyCode{u'j', 0, 0},                   // another letter, not held
        UKeyCode{0, UKeyType::kEscape, 0},   // a named key, not held
        UKeyCode{u'\u20AC', 0, 0},              // a character no key of the table gives
        UKeyCode{0, 0, 0},                      // no key at all
    };
    for (const UKeyCode& key : cases)
        EXPECT_FALSE(MsEventHandler::instance().waitKeyRelease(key)) << int(key.character) << " " << int(key.type);
    EXPECT_EQ(display_->yields, 0);
}

TEST_F(WaitKeyRelease, ANamedKeyIsAwaitedByItsVirtualKey)
{
    display_->injectKey(0x1B, true);
    display_->step = [this](int yield) {
        if (yield == 2)
            display_->postKey(0x1B, false);
    };
    EXPECT_TRUE(MsEventHandler::instance().waitKeyRelease(UKeyCode{0, UKeyType::kEscape, UModifier::kCtrl}));
    EXPECT_EQ(display_->yields, 2);
}

} // namespace vorn
