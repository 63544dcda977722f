// Helpers of the native-control tests: a framework control that answers the class name of the
// control it stands for and gets its native control from MsControl, a shown window on a
// headless display with a user's mouse and keys, and a text of characters of several units.
#pragma once

#include "gui/app/uwindow.h"
#include "gui/controls/uplatformcontrol.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/mscontrol.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn::nativetest {

// Stands for the framework class it is named after ("UTextButton", "UPlatformCheckBox", ...).
class NamedControl : public UPlatformControl
{
public:
    NamedControl(const char* className, const URect& frame, const ConstString& name, UValue* value, uint32_t style)
        : UPlatformControl(frame, name, value, style), className_(className)
    {
    }

    const char* className() const override { return className_; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, className_) || UPlatformControl::isTypeOf(name, askBase);
    }
    bool keyDown(const UKeyCode& key) override { return onKey ? onKey(key) : false; }
    bool canBeDefault() const override { return classNameIs(className_, "UTextButton"); }

    template <class T>
    T* wrapper() const
    {
        return static_cast<T*>(static_cast<MsControl*>(getPlatformControl()));
    }

    std::function<bool(const UKeyCode&)> onKey;

protected:
    IPlatformControl* createPlatformControl(const URect& bounds) override { return MsControl::createFor(this, bounds); }

private:
    const char* className_;
};

// A shown window at screen (100, 200), 400 x 300.
class NativeControlTest : public viewtest::HeadlessTest
{
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        window = makeWindow(400, 300);
        ASSERT_TRUE(window->open());
    }
    void TearDown() override
    {
        window->release();
        HeadlessTest::TearDown();
    }

    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    // A control of the class in the window; the window holds it, and the control takes over the
    // caller's reference to the new value, whose changes are delivered at once.
    NamedControl* add(const char* className, const URect& frame, UValue* value, uint32_t style = 0,
                      const char* name = "Title")
    {
        value->setImmediate(true);
        auto* control = new NamedControl(className, frame, ConstString(name), value, style);
        value->release();
        window->addView(control);
        return control;
    }

    // A press and release of the left button at a point of the window's client area.
    void clickAt(Point client)
    {
        const Point screen(client.x + 100, client.y + 200);
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, true);
        display().injectMouseButton(screen, OsButton::kLeft, false);
    }
    void pressAt(Point client)
    {
        const Point screen(client.x + 100, client.y + 200);
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, true);
    }
    void moveTo(Point client) { display().injectMouseMove(Point(client.x + 100, client.y + 200)); }
    void releaseAt(Point client)
    {
        const Point screen(client.x + 100, client.y + 200);
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, false);
    }
    void typeKey(uint8_t virtualKey, char32_t character = 0)
    {
        display().injectKey(virtualKey, true, character);
        display().injectKey(virtualKey, false, 0);
    }
    void typeText(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            const char upper = (*c >= 'a' && *c <= 'z') ? char(*c - 'a' + 'A') : *c;
            typeKey(uint8_t(upper), char32_t(*c));
        }
    }

    // The colour (0xRRGGBB) of a pixel of a native window, painted first.
    static uint32_t pixelOf(OsWindow* native, int32_t x, int32_t y)
    {
        native->update();
        return native->surface().pixelAt(x, y) & 0xFFFFFFu;
    }

    UWindow* window = nullptr;
};

// Characters of several code points each (letters with combining marks, an emoji with its skin
// tone, one with a variation selector and two joined) between two plain letters, as one text,
// and the offset of each character's start with the text's end last: the only places a caret
// may stand.
struct ClusterText
{
    std::u16string text;
    std::vector<int32_t> stops;
    size_t characters() const { return stops.size() - 1; }
};

inline ClusterText clusterText()
{
    const std::u16string characters[] = {
        u"a", u"e\u0301", u"\u304B\u3099", u"n\u0303\u0301", u"\U0001F44D\U0001F3FD", u"\u2764\uFE0F",
        u"\U0001F469\u200D\U0001F4BB", u"b",
    };
    ClusterText made{{}, {0}};
    for (const std::u16string& character : characters) {
        made.text += character;
        made.stops.push_back(int32_t(made.text.size()));
    }
    return made;
}

} // namespace vorn::nativetest
