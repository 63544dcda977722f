// Tests of the native-control wrapper: the native control made on entering a shown window and
// released on leaving, and what reaches it: value, text, enabled state, focus, bounds, repaints.
#include "gui/controls/uplatformcontrol.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/values/tests/valuetesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// Records every call it gets; tells its log when it goes.
class FakeNative : public FObject, public IPlatformControl
{
public:
    explicit FakeNative(std::vector<std::string>& log) : log_(log) {}

    // These three forward to FObject, so that a call through either base class works on the same
    // reference count.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    void setText(const char16_t* text) override
    {
        String s(text);
        // The text pointer can't be added to a std::string when it is null, so null is logged as
        // an empty text.
        log_.push_back(std::string("text ") + (s.text8() ? s.text8() : ""));
    }
    void setEnabled(bool enabled) override { log_.push_back(enabled ? "enable" : "disable"); }
    void setValue(UValue* value) override { log_.push_back("value " + std::to_string(value->getValue())); }
    void setBounds(const URect& bounds) override
    {
        log_.push_back("bounds " + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + ","
                       + std::to_string(bounds.right) + "," + std::to_string(bounds.bottom));
    }
    void invalidate(const URect& area) override { log_.push_back("invalidate"); }
    void setFocus() override { log_.push_back("focus"); }
    void killFocus() override { log_.push_back("kill focus"); }

protected:
    // Protected, so the object can go only through release(). The entry "gone" therefore tells
    // that the last reference was dropped.
    ~FakeNative() override { log_.push_back("gone"); }

private:
    std::vector<std::string>& log_;
};

// A platform control whose platform layer makes a FakeNative (or none).
class FakeButton : public UPlatformControl
{
public:
    FakeButton(const URect& frame, UValue* value, std::vector<std::string>& log)
        : UPlatformControl(frame, ConstString("button"), value, 0), log_(log)
    {
    }

    bool makesNative = true;
    std::vector<URect> madeAt;

protected:
    IPlatformControl* createPlatformControl(const URect& bounds) override
    {
        // Noted before the choice below, so a failed attempt to make a native control is counted
        // too.
        madeAt.push_back(bounds);
        // The new object starts with a reference that passes to the caller; the "gone" after
        // closing the window shows that it is given up again.
        return makesNative ? new FakeNative(log_) : nullptr;
    }

private:
    std::vector<std::string>& log_;
};

class PlatformControlTest : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        // The window is left closed, so a test can add and set up its button before the native
        // control is made. The holder's offset of (20, 10) makes coordinates within the parent
        // differ from those within the window.
        window = new UWindow(URect(100, 200, 300, 300), ConstString("native"));
        holder = new UView(URect(20, 10, 150, 90), ConstString("holder"));
        window->addView(holder);
    }
    void TearDown() override
    {
        window->release();
        // Value changes are delivered by this call and not when they are made, so none is left
        // waiting for the next test.
        valuetest::flushChanges();
    }

    UWindow* window = nullptr;
    UView* holder = nullptr;
    // As a member it outlives the native controls, which still write to it when the window is
    // released in TearDown.
    std::vector<std::string> log;
};

} // namespace

TEST_F(PlatformControlTest, NativeControlIsMadeInWindowCoordinatesWhenTheWindowOpens)
{
    UIntValue* value = new UIntValue(0, 10);
    value->setValue(4);
    value->setEnabled(false);
    FakeButton* button = new FakeButton(URect(5, 6, 45, 26), value, log);
    holder->addView(button);
    EXPECT_EQ(button->getPlatformControl(), nullptr);
    ASSERT_TRUE(window->open());
    ASSERT_NE(button->getPlatformControl(), nullptr);
    ASSERT_EQ(button->madeAt.size(), 1u);
    // The button's frame plus the holder's offset: 5 + 20 = 25 and 6 + 10 = 16. The window's own
    // position on the screen, (100, 200), is not part of it.
    EXPECT_EQ(button->madeAt[0], URect(25, 16, 65, 36));
    // A new native control is given the value first and then the disabled state.
    EXPECT_EQ(log, (std::vector<std::string>{"value 4", "disable"}));
    EXPECT_TRUE(button->isTypeOf("UControl", true));
    EXPECT_FALSE(button->isTypeOf("UControl", false));

    log.clear();
    window->close();
    // Closing releases only the native control. The button itself stays in its holder and can
    // still be asked.
    EXPECT_EQ(button->getPlatformControl(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"gone"}));
    value->release();
}

// A control a skin places near the end of the coordinate range gets its native control with the
// right edge held at that end.
TEST_F(PlatformControlTest, NativeBoundsNearTheEndOfTheCoordinateRangeEndThere)
{
    UIntValue* value = new UIntValue(0, 10);
    FakeButton* button = new FakeButton(URect(2147483600, 6, 2147483640, 26), value, log);
    holder->addView(button);
    ASSERT_TRUE(window->open());
    ASSERT_EQ(button->madeAt.size(), 1u);
    // The left edge, 2147483600 + 20, still fits. The right one would be 2147483660, beyond
    // INT32_MAX (2147483647), and is held there instead of overflowing, so the width shrinks from
    // 40 to 27.
    EXPECT_EQ(button->madeAt[0], URect(2147483620, 16, INT32_MAX, 36));
    EXPECT_EQ(button->getWindowBounds(), URect(2147483620, 16, INT32_MAX, 36));
    window->close();
    value->release();
}

TEST_F(PlatformControlTest, ValueTextEnabledStateAndFocusReachTheNativeControl)
{
    UIntValue* value = new UIntValue(0, 10);
    FakeButton* button = new FakeButton(URect(5, 6, 45, 26), value, log);
    holder->addView(button);
    ASSERT_TRUE(window->open());
    log.clear();

    value->setValue(7);
    valuetest::flushChanges();
    button->setName(ConstString("OK"));
    // The button is enabled already, so this is not forwarded, and neither is the second of the
    // two calls that disable it: three calls leave one "disable" in the log.
    button->setEnabled(true);
    button->setEnabled(false);
    button->setEnabled(false);
    // The button is disabled at this point and the focus is still passed on, because it is the
    // value's enabled state that decides.
    button->onFocusGained();
    button->onFocusLost();
    EXPECT_EQ(log, (std::vector<std::string>{"value 7", "text OK", "disable", "focus", "kill focus"}));

    // The native control paints itself: immediate updates do nothing, invalidation goes to it.
    log.clear();
    EXPECT_TRUE(button->updateRect(URect(0, 0, 5, 5)));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(button->invalidRect(URect(0, 0, 5, 5)));
    EXPECT_EQ(log, (std::vector<std::string>{"invalidate"}));

    // Focus is taken only while the value is enabled.
    log.clear();
    value->setEnabled(false);
    valuetest::flushChanges();
    button->onFocusGained();
    // Disabling the value sends the value once more, but no second "disable", since the native
    // control was told that before, and no "focus".
    EXPECT_EQ(log, (std::vector<std::string>{"value 7"}));
    value->release();
}

TEST_F(PlatformControlTest, MovingAnAncestorMovesTheNativeControl)
{
    FakeButton* button = new FakeButton(URect(5, 6, 45, 26), nullptr, log);
    holder->addView(button);
    ASSERT_TRUE(window->open());
    log.clear();

    holder->setFrame(URect(30, 40, 160, 120), false);
    ASSERT_FALSE(log.empty());
    // Only the last entry is compared, since a move may report more than once. The holder's new
    // corner (30, 40) plus the button's (5, 6) gives 35, 46.
    EXPECT_EQ(log.back(), "bounds 35,46,75,66");

    log.clear();
    button->setFrame(URect(0, 0, 20, 10), false);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "bounds 30,40,50,50");
}

TEST_F(PlatformControlTest, WithoutNativeControlAttachingAnswersFalseAndNothingIsForwarded)
{
    FakeButton* button = new FakeButton(URect(5, 6, 45, 26), nullptr, log);
    // Has to be set before the window opens, as that is when the native control is asked for.
    button->makesNative = false;
    holder->addView(button);
    ASSERT_TRUE(window->open());
    EXPECT_EQ(button->madeAt.size(), 1u);
    // Attaching again by hand shows the answer that opening the window doesn't pass on: false,
    // while the window itself opened all the same.
    EXPECT_FALSE(button->attached(holder));
    button->setName(ConstString("x"));
    button->setEnabled(false);
    button->onFocusGained();
    EXPECT_TRUE(log.empty());

    // A detached control makes none.
    FakeButton* loose = new FakeButton(URect(0, 0, 10, 10), nullptr, log);
    EXPECT_FALSE(loose->attached(nullptr));
    EXPECT_TRUE(loose->madeAt.empty());
    // Never added to a view, so the test still owns it and has to release it.
    loose->release();
}

} // namespace vorn
