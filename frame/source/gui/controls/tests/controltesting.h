// Helpers of the control tests: a controller with a scripted clock and input on a headless
// display, one open window at screen (100, 200), injected clicks and drags whose later steps run
// from inside the controls' modal loops or a pop-up's idle passes, a recorder of a value's user
// edits, bitmaps of given pixels and a plain coloured backdrop view.
#pragma once

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/os/headlessbackend.h"
#include "gui/values/uvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace vorn::controltest {

// Records every user edit of the values it is controller of (the value's integer then) and the
// messages it is sent.
class EditRecorder : public CmObject
{
public:
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (changedObject && changedObject->isTypeOf("UValue", true))
            edits.push_back(static_cast<UValue*>(changedObject)->getInt());
    }
    int64_t notify(FMessage* message) override
    {
        messages.push_back(message->getId().text8());
        return answer;
    }
    std::vector<int32_t> edits;
    std::vector<std::string> messages;
    int64_t answer = 1;
};

// Runs the next step of the test in each idle pass of a pop-up's modal loop.
class IdleStepper : public CmObject
{
public:
    std::function<void()> step;
    int64_t notify(FMessage* message) override
    {
        if (step && message->isId("Idle"))
            step();
        return 0;
    }
};

// A 32-bit bitmap whose pixels the function gives (0xRRGGBB, opaque).
inline IPtr<UDIBitmap> makeBitmap(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& colour)
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, -height), 32));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->setPixel(Point(x, y), 0xFF000000u | colour(x, y));
    return bitmap;
}

// A parent filled with one colour, so that what shows through a control can be told apart.
class BackdropView : public UView
{
public:
    static constexpr uint32_t kBackdrop = 0x307030u;

    explicit BackdropView(const URect& frame) : UView(frame, ConstString("")) {}
    bool drawContent(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(kBackdrop)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
};

class ControlTest : public controllertest::ScriptedControllerTest
{
protected:
    static constexpr int32_t kWindowLeft = 100;
    static constexpr int32_t kWindowTop = 200;

    void SetUp() override
    {
        window_ = new UWindow(URect(kWindowLeft, kWindowTop, kWindowLeft + 300, kWindowTop + 200), ConstString("test"));
        loop().script = [this](uint32_t) { runStep(); };
    }
    void TearDown() override
    {
        loop().script = nullptr;
        window_->release();
        controller().flushDeferred();
    }

    // Adds the view (taking the caller's reference) and opens the window.
    void show(UView* view)
    {
        window_->addView(view);
        if (!window_->isOpen()) {
            ASSERT_TRUE(window_->open());
        }
    }

    // The colour (0xRRGGBB) of the view's point in the window, drawn afresh.
    uint32_t pixelAt(const UView* view, int32_t x, int32_t y)
    {
        controller().flushDeferred();
        window_->redraw();
        return painttest::viewPixel(view, x, y);
    }
    static Point toScreen(const UView* view, const UPoint& local)
    {
        UPoint p = local;
        view->localToScreen(p);
        return Point(p.x, p.y);
    }

    // Presses at the view's point; every step runs in one yield of the modal loops (or right
    // after the press when no loop runs), the release follows the last step.
    void press(UView* view, const UPoint& local, std::vector<std::function<void()>> steps = {}, bool release = true)
    {
        const Point at = toScreen(view, local);
        steps_.assign(steps.begin(), steps.end());
        if (release)
            steps_.push_back([this] { display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false); });
        display().injectMouseMove(at);
        controller().setModifiers(modifiers_);
        display().injectMouseButton(at, OsButton::kLeft, true);
        while (!steps_.empty())
            runStep();
        controller().flushDeferred();
    }
    // Presses at the view's point and moves 30 pixels right and down with the button held, so
    // that a drag starts and the platform's drag loop runs (driven by the loop's idle handler
    // the caller sets); the button comes up afterwards.
    void pressAndDrag(UView* view, const UPoint& local)
    {
        loop().buttons = OsButton::kLeft;
        loop().mouse = toScreen(view, local);
        const Point far = toScreen(view, UPoint(local.x + 30, local.y + 30));
        press(view, local, {[this, far] {
                  loop().mouse = far;
                  display().injectMouseMove(far);
              }},
              false);
        loop().buttons = 0;
        display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
        controller().flushDeferred();
    }
    // A step that moves the pointer to the view's point.
    std::function<void()> moveTo(UView* view, const UPoint& local)
    {
        return [this, view, local] { display().injectMouseMove(toScreen(view, local)); };
    }
    // A step that presses (down) or releases the left button where the pointer is.
    std::function<void()> button(bool down)
    {
        return [this, down] { display().injectMouseButton(display().mousePosition(), OsButton::kLeft, down); };
    }
    // A step that presses and releases a key.
    std::function<void()> key(uint8_t virtualKey)
    {
        return [this, virtualKey] {
            display().injectKey(virtualKey, true);
            display().injectKey(virtualKey, false);
        };
    }
    // A step that advances the scripted clock.
    std::function<void()> wait(uint32_t milliseconds)
    {
        return [this, milliseconds] { loop().now += milliseconds; };
    }
    // Modifiers held from the next press on, on the display (the loop reports them to the
    // controller too).
    void holdModifiers(uint32_t bits)
    {
        controllertest::holdModifierKeys(display(), bits);
        modifiers_ = bits;
        loop().modifiers = bits;
        controller().setModifiers(bits);
    }

    void runStep()
    {
        if (steps_.empty())
            return;
        std::function<void()> step = steps_.front();
        steps_.pop_front();
        step();
    }

    UWindow* window_ = nullptr;
    std::deque<std::function<void()>> steps_;
    uint32_t modifiers_ = 0;
};

} // namespace vorn::controltest
