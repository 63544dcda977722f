// Tests of the user-interface script objects: a graphics view drawn by its script (pixels), the
// port outside a run, Rect, Bitmap, View, Scheme and Console, and errors and runaways of view
// scripts.
#include "gui/os/win/uiscriptcontext.h"

#include "collect/cmvariant.h"
#include "collect/fmessage.h"
#include "gui/os/win/tests/scripttesting.h"
#include "gui/os/win/ugraphicsview.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vorn {
namespace {

// Gives each test a fresh global script context whose console writes into engine, so that printed
// text and script errors can be read back from engine.console->written.
class UIScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(UIScriptContext::ensureGlobal());
        ASSERT_NE(UIScriptContext::global(), nullptr);
        UIScriptContext::global()->setConsole(engine.console);
    }
    // A test may have released the context already, since a second release does nothing. The
    // engine member outlives this call, so the console stays valid until the context is let go.
    void TearDown() override { UIScriptContext::releaseGlobal(); }

    // The value of the source run without a view.
    CmVariant evaluate(const char* source)
    {
        // The result is the value of the script's last expression. Variables declared by one call
        // remain for the next within a test, which the timer tests rely on.
        CmVariant result;
        IPtr<UIScript> script = IPtr<UIScript>::adopt(UIScript::compile(source, -1, "test"));
        EXPECT_TRUE(script && script->run(&result)) << source << "\n" << engine.console->written;
        return result;
    }

    // A graphics view at (10, 10, 30, 30) of a 40-by-40 canvas, drawn with the script; the view
    // belongs to the canvas.
    UGraphicsView* drawGraphics(DrawingCanvas& canvas, const char* source, const char* name = "graphic")
    {
        IPtr<UIScript> script = IPtr<UIScript>::adopt(UIScript::compile(source, -1, name));
        EXPECT_TRUE(script) << engine.console->written;
        // The name serves twice: the script sees it as view.title, and errors are reported under
        // the name given to compile.
        auto* view = new UGraphicsView(URect(10, 10, 30, 30), ConstString(name), script);
        EXPECT_TRUE(canvas.view->addView(view));
        // Drawing the whole canvas is what runs the script. The returned pointer is good only as
        // long as the canvas lives.
        canvas.view->draw(URect(0, 0, 40, 40));
        return view;
    }

    ScriptEngineSandbox engine;
};

TEST_F(UIScripts, ReleasingTheGlobalContextTakesOnlyItsOwnReferenceOnce)
{
    // Unlike adopt, this constructor adds a reference, so the context survives the release below
    // and its count can still be read.
    IPtr<UIScriptContext> held(UIScriptContext::global());
    ASSERT_NE(held.get(), nullptr);
    // Counts the holder's reference together with the one the global pointer keeps, so one release
    // must lower it by exactly one.
    const int32_t count = held->getRefCount();
    UIScriptContext::releaseGlobal();
    EXPECT_EQ(UIScriptContext::global(), nullptr) << "a held context is global no longer";
    EXPECT_EQ(held->getRefCount(), count - 1);
    UIScriptContext::releaseGlobal();
    EXPECT_EQ(held->getRefCount(), count - 1) << "a second release leaves the holder's reference";
    ASSERT_TRUE(UIScriptContext::ensureGlobal());
    // The comparison is sound because held keeps the old context alive, so a new one cannot be
    // placed at the same address.
    EXPECT_NE(UIScriptContext::global(), held.get()) << "the next use makes a new one";
}

TEST_F(UIScripts, AGraphicsViewScriptDrawsInTheViewsCoordinatesClippedToIt)
{
    DrawingCanvas canvas(40, 40);
    // The view's origin is (10, 10) on the canvas. The red line thus runs along row 10 from column
    // 10, the blue one down column 10 from row 15 to 25, and the green one along row 28 from
    // column 12. The green line aims for column 110 but is cut at the view's right edge, 30.
    drawGraphics(canvas, "port.setPen(255); port.moveTo(0, 0); port.lineTo(15, 0);\n"
                         "port.setPen(0xFF0000); port.moveTo(0, 5); port.lineTo(0, 15);\n"
                         "port.setPen(0x00FF00); port.moveTo(2, 18); port.lineTo(100, 18);");
    EXPECT_EQ(canvas.rgb(10, 10), 0xFF0000u) << "lineTo(0, 0) starts at the view's top-left; 255 is red";
    EXPECT_EQ(canvas.rgb(20, 10), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(10, 17), 0x0000FFu) << "0xFF0000 is blue in the script's byte order";
    EXPECT_EQ(canvas.rgb(25, 28), 0x00FF00u);
    EXPECT_EQ(canvas.rgb(29, 28), 0x00FF00u);
    EXPECT_EQ(canvas.rgb(30, 28), 0u) << "nothing is drawn outside the view";
    EXPECT_EQ(canvas.rgb(35, 28), 0u);
    // The ten rows above the view must stay untouched.
    EXPECT_EQ(canvas.countPainted(Rect(0, 0, 40, 10)), 0);
    EXPECT_EQ(UIScriptContext::global()->getPortObject()->getPort(), nullptr) << "the port is unbound after the run";
}

TEST_F(UIScripts, APenFromAnythingButANumberIsBlack)
{
    DrawingCanvas canvas(40, 40);
    // The first line paints row 10 red from column 10 to 20, and the second goes over its first
    // half with the pen set from a string. Column 12 must therefore turn black while column 18
    // stays red.
    drawGraphics(canvas, "port.setPen(255); port.moveTo(0, 0); port.lineTo(10, 0);\n"
                         "port.setPen('red'); port.moveTo(0, 0); port.lineTo(5, 0);");
    EXPECT_EQ(canvas.rgb(12, 10), 0u);
    EXPECT_EQ(canvas.rgb(18, 10), 0xFF0000u);
}

TEST_F(UIScripts, ThePortOutsideARunAnswersNotHandled)
{
    USDrawDevice* port = UIScriptContext::global()->getPortObject();
    FVariant values[2];
    values[0].setInt(1);
    values[1].setInt(1);
    FVariant result;
    // No view is bound yet, so the port has nothing to draw on and declines the call.
    EXPECT_EQ(port->invoke(USDrawDevice::kLineTo, ScriptArguments{2, values}, result), kResultFalse);
    DrawingCanvas canvas(20, 20);
    // Binds a view by hand, without running a script, which is enough for the port to accept
    // calls.
    UIScriptContext::global()->setView(canvas.view);
    EXPECT_EQ(port->invoke(USDrawDevice::kLineTo, ScriptArguments{2, values}, result), kResultOk);
    EXPECT_EQ(port->invoke(USDrawDevice::kLineTo, ScriptArguments{1, values}, result), kResultOk)
        << "too few arguments do nothing";
    // Must be undone before the test ends, because the canvas is local while the global context
    // lives on until TearDown.
    UIScriptContext::global()->setView(nullptr);
    EXPECT_EQ(port->invoke(USDrawDevice::kLineTo, ScriptArguments{2, values}, result), kResultFalse);
}

TEST_F(UIScripts, ViewPropertiesAreThoseOfTheViewBeingDrawn)
{
    DrawingCanvas canvas(40, 40);
    // The frame from (10, 10) to (30, 30) gives the width and height of 20 printed by the script.
    // The assignment to title then goes through to the view's name.
    UGraphicsView* view = drawGraphics(canvas, "console.print(view.title + ' ' + view.width + 'x' + view.height);\n"
                                               "view.title = 'renamed';");
    EXPECT_EQ(engine.console->written, "graphic 20x20");
    EXPECT_EQ(std::string(view->getName().text8()), "renamed");
    FVariant value;
    EXPECT_EQ(UIScriptContext::global()->getViewObject()->getProperty(USView::kWidth, value), kResultFalse)
        << "no view is bound outside a run";
}

TEST_F(UIScripts, RectsFollowTheirArgumentsAndWidthMovesRight)
{
    // Two arguments are a size, four are edges, and a single one leaves the rectangle empty, so
    // c.right is 0. Setting r.left to 5 and then the width to 10 moves the right edge to 15.
    // Calling set with three arguments changes nothing, so b still has left 1 and bottom 4; with
    // four it becomes 1, 1, 9, 9 and its height 8.
    CmVariant result = evaluate("var r = new Rect(30, 20); var a = [r.left, r.top, r.width, r.height];\n"
                                "r.left = 5; r.width = 10; var b = new Rect(1, 2, 3, 4); var c = new Rect(7);\n"
                                "b.set(4, 3, 2); var d = [r.right, b.left, b.bottom, c.right];\n"
                                "b.set(1, 1, 9, 9); a.concat(d, [b.height]).join(',')");
    ASSERT_NE(result.getString8(), nullptr);
    EXPECT_STREQ(result.getString8(), "0,0,30,20,15,1,4,0,8");
}

TEST_F(UIScripts, RectsWithEdgesFarApartKeepTheirSizesWithin32Bits)
{
    // The edges are 4000000000 apart, more than 32 bits with a sign can hold, so width and height
    // stop at 2147483647. Setting a size is limited the same way: 2000000000 + 2000000000 stops at
    // the largest value, and -2000000000 - 2000000000 at the smallest, -2147483648.
    CmVariant result = evaluate("var r = new Rect(-2000000000, -2000000000, 2000000000, 2000000000);\n"
                                "var a = [r.width, r.height]; r.left = 2000000000; r.width = 2000000000;\n"
                                "r.top = -2000000000; r.height = -2000000000; a.concat([r.right, r.bottom]).join(',')");
    ASSERT_NE(result.getString8(), nullptr);
    EXPECT_STREQ(result.getString8(), "2147483647,2147483647,2147483647,-2147483648");
}

TEST_F(UIScripts, BitmapsHaveTheirSizeAndDrawThroughThePort)
{
    // A bitmap made without arguments is one pixel wide.
    CmVariant result = evaluate("var b = new Bitmap(5, 7); var d = new Bitmap(); [b.width, b.height, d.width].join(',')");
    ASSERT_NE(result.getString8(), nullptr);
    EXPECT_STREQ(result.getString8(), "5,7,1");
    EXPECT_STREQ(evaluate("var sizes = [new Bitmap(-5, 3).width, new Bitmap(0, 3).height, new Bitmap(100000, 100000).width];\n"
                          "sizes.map(function (s) { return typeof s; }).join(',')")
                     .getString8(),
                 "undefined,undefined,undefined")
        << "sizes that give no bitmap leave the object without one";
    DrawingCanvas canvas(40, 40);
    // The second call passes a number where a bitmap belongs. It is ignored without a script
    // error, so the console stays empty.
    drawGraphics(canvas, "var b = new Bitmap(4, 4, 32); port.drawBitmap(b, 3, 3); port.drawBitmap(7, 3, 3);");
    EXPECT_EQ(engine.console->written, "");
}

TEST_F(UIScripts, SchemePropertiesAreMetricsThenColours)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    const UColor& face = scheme->getColor(0);
    // Builds the number a script sees from 16-bit channels by keeping the upper byte of each: red
    // in the lowest byte, then green, then blue. Green needs no shift, as its upper byte already
    // sits at bits 8 to 15. Pure red, 0xFFFF, gives 255, the same order that setPen takes.
    const int64_t expected = (face.red >> 8) | (face.green & 0xFF00) | (int64_t(face.blue >> 8) << 16);
    CmVariant result = evaluate("scheme.buttonface");
    EXPECT_EQ(result.getInt(), expected);
    EXPECT_EQ(evaluate("scheme.getColor('buttonface')").getInt(), expected);
    EXPECT_EQ(evaluate("scheme.margin").getInt(), scheme->getMetric(0));
    // An unknown colour name reads as 0 rather than raising an error.
    EXPECT_EQ(evaluate("scheme.getColor('no such colour')").getInt(), 0);
    // A scheme object made directly, without a script, so that properties can be asked for by id.
    USScheme object;
    FVariant value;
    // An id that stands for neither a metric nor a colour is declined, while the first colour id
    // gives the same value as buttonface above.
    EXPECT_EQ(object.getProperty(63, value), kResultFalse);
    EXPECT_EQ(object.getProperty(USScheme::kFirstColorId, value), kResultOk);
    EXPECT_EQ(value.getInt(), expected);
    EXPECT_EQ(object.setProperty(0, value), kResultFalse) << "the scheme is read only";
}

TEST_F(UIScripts, AnErrorInAViewScriptReachesTheConsoleAndTheSubviewsStillDraw)
{
    DrawingCanvas canvas(40, 40);
    // The line break puts the faulty call on the script's second line, which is the number the
    // console message must carry after the script's name.
    drawGraphics(canvas, "port.setPen(255);\nport.moveTo(0, 0); nothing.here();", "panel@draw");
    EXPECT_NE(engine.console->written.find("panel@draw(2): Error "), std::string::npos) << engine.console->written;
    // The port must be unbound after a failed run as well, or it would keep pointing at a finished
    // drawing.
    EXPECT_EQ(UIScriptContext::global()->getPortObject()->getPort(), nullptr);
}

TEST_F(UIScripts, ARunawayViewScriptIsStoppedAndTheViewStillDraws)
{
    // A small budget lets the endless loop be cut off soon. The limit of 20 seconds below is far
    // looser and serves to tell a stopped script from a hanging one.
    UIScriptContext::global()->setTimeBudget(100);
    DrawingCanvas canvas(40, 40);
    const auto start = std::chrono::steady_clock::now();
    drawGraphics(canvas, "port.setPen(255); port.moveTo(0, 0); port.lineTo(5, 0); for (;;) {}");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(engine.console->written.find("execution timeout"), std::string::npos) << engine.console->written;
    EXPECT_EQ(canvas.rgb(12, 10), 0xFF0000u) << "what was drawn before the stop stays";
    // Stopping a script by force must unbind the port just as a normal end does.
    EXPECT_EQ(UIScriptContext::global()->getPortObject()->getPort(), nullptr);
}

TEST_F(UIScripts, ATimerCallsItsFunctionUntilItAnswersZero)
{
    // The timer is kept in a script variable, so the later scripts and the code below all reach
    // this same object. start() answers 1 when the timer runs.
    EXPECT_STREQ(evaluate("var ticks = 0;\n"
                          "var t = new Timer(5, function () { ticks++; return ticks < 3 ? 1 : 0; });\n"
                          "[t.start(), t.period, typeof t.onTimer].join(',')")
                     .getString8(),
                 "1,5,function");
    UIScriptContext* context = UIScriptContext::global();
    // The source is just the variable's name, so running it yields the timer object itself. It is
    // run through the engine context to get an FVariant, from which the native object can be
    // taken.
    void* handle = context->compile("t", -1, "timer");
    IPtr<UIScript> script = IPtr<UIScript>::adopt(new UIScript(handle, context));
    FVariant value;
    ASSERT_EQ(context->getEngineContext()->run(handle, &value), kResultOk);
    auto* timer = static_cast<USTimer*>(FScriptObject::fromVariant(value));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isA("USTimer"));
    EXPECT_TRUE(timer->isRunning());
    // The ticks are sent by hand, so the test does not wait for the clock.
    FMessage tick("Timer");
    // The function raises ticks to 1 and then 2, both below 3, so it answers 1 and the timer goes
    // on. The third tick makes it 3 and the answer 0.
    for (int i = 0; i < 2; ++i) {
        timer->notify(&tick);
        EXPECT_TRUE(timer->isRunning());
    }
    timer->notify(&tick);
    EXPECT_FALSE(timer->isRunning()) << "an answer of 0 stops the timer";
    EXPECT_EQ(evaluate("ticks").getInt(), 3);
    // A timer that stopped itself can be started again.
    EXPECT_EQ(evaluate("t.start()").getInt(), 1);
    EXPECT_TRUE(timer->isRunning());
    // kill stops the running timer, and the rejected period leaves the 5 from the constructor in
    // place.
    evaluate("t.kill(); t.period = 0;");
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(timer->getPeriod(), 5) << "a period of 0 is ignored";
}

TEST_F(UIScripts, ATimerWhoseFunctionAnswersNothingStopsAfterOneTick)
{
    // The timer is made without arguments, so it takes the default period, and its function is
    // assigned afterwards. The function returns no value, which must count like an answer of 0.
    evaluate("var calls = 0; var once = new Timer(); once.onTimer = function () { calls++; }; once.start();");
    UIScriptContext* context = UIScriptContext::global();
    void* handle = context->compile("once", -1, "timer");
    IPtr<UIScript> script = IPtr<UIScript>::adopt(new UIScript(handle, context));
    FVariant value;
    ASSERT_EQ(context->getEngineContext()->run(handle, &value), kResultOk);
    auto* timer = static_cast<USTimer*>(FScriptObject::fromVariant(value));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getPeriod(), USTimer::kDefaultPeriod);
    ASSERT_TRUE(timer->isRunning());
    FMessage tick("Timer");
    timer->notify(&tick);
    EXPECT_FALSE(timer->isRunning());
    // The function did run for the tick that stopped the timer.
    EXPECT_EQ(evaluate("calls").getInt(), 1);
}

TEST_F(UIScripts, ATimerWithoutFunctionDoesNotStartAndSaysSo)
{
    // The second argument is a number and not a function, so the timer has nothing to call and
    // start() throws. The script catches the error and returns its message.
    CmVariant message = evaluate("var m = ''; var idle = new Timer(20, 5);\n"
                                 "try { idle.start(); } catch (e) { m = e.message; } m");
    ASSERT_NE(message.getString8(), nullptr);
    EXPECT_STREQ(message.getString8(), "Timer::onTimer not assigned!");
    EXPECT_STREQ(evaluate("idle.onTimer = function () {}; idle.onTimer = 3; typeof idle.onTimer").getString8(),
                 "undefined")
        << "a value that is no object clears the function";
}

// Uses TEST without the fixture, so no global context is made here. The assertion also shows that
// the earlier tests released theirs.
TEST(UIScript, NothingCompilesWithoutTheGlobalContext)
{
    ASSERT_EQ(UIScriptContext::global(), nullptr);
    EXPECT_EQ(UIScript::compile("1 + 1", -1, "x"), nullptr);
}

} // namespace
} // namespace vorn
