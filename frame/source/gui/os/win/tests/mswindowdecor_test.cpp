// Tests of the native windows' classes and icon, their system menus, the show animation, the
// display of tooltips and the pointer warp, driven headless.
#include "gui/os/win/mswindow.h"

#include "base/ftimer.h"
#include "collect/fmemorystream.h"
#include "collect/rawresourceref.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;
using viewtest::ProbeView;

// Fixes its window kind at construction, so a test can choose which system menu rules apply, and
// logs pointer moves in the window's own coordinates.
class KindWindow : public UWindow
{
public:
    KindWindow(const URect& frame, uint32_t style, int32_t kind)
        : UWindow(frame, style, ConstString("decor")), kind_(kind)
    {
    }
    int32_t getWindowKind() const override { return kind_; }
    void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers) override
    {
        // Other mouse events are left out of the log, but the base class still gets each event, so
        // logging does not change how the window behaves.
        if (kind == kMouseMoved)
            moves.push_back(point);
        UWindow::onMouseEvent(kind, point, buttons, modifiers);
    }

    std::vector<UPoint> moves;

private:
    int32_t kind_;
};

// The program's icon resource: a 3 x 2 picture, opaque red but for a half-transparent blue pixel
// at (2, 1).
void provideClassIcon()
{
    // Both statics live to the end of the program, so the encoded bytes stay valid as long as the
    // resource that refers to them, and repeated calls encode the picture once.
    static const std::string png = [] {
        IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(3, 2), 32));
        picture->fill(UColor(uint16_t(0xFF00), uint16_t(0), uint16_t(0)));
        picture->setPixel(Point(2, 1), 0x80000080); // premultiplied: blue 0x80 at alpha 0x80
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setFileType(pngImageType());
        // A non-fatal EXPECT is needed here: the ASSERT macros return without a value, which a
        // lambda that returns a string cannot do.
        EXPECT_TRUE(exportImage(*picture, *stream, false, 0));
        return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }();
    // The length is passed along because PNG data contains zero bytes and cannot be measured like
    // a C string.
    static const RawResource resource(MsWindow::kClassIconResource, png.data(), int32_t(png.size()));
}

// Holds one reference to each window in the list and gives them back after the test. Settings that
// MsWindow keeps statically are reset there too, so that no test depends on the one before it.
class MsWindowDecorTest : public HeadlessTest
{
protected:
    void TearDown() override
    {
        // The windows go before the base class tears down, while what it set up for them still
        // exists.
        for (UWindow* w : windows)
            w->release();
        windows.clear();
        // Frame handles and animation are static state of MsWindow. Left set, they would turn the
        // next test's windows into document windows or animate them.
        MsWindow::setApplicationFrame(0, 0, 0);
        MsWindow::setAnimation(0, 200);
        HeadlessTest::TearDown();
    }

    // The window is put in the list before it is opened, so TearDown releases it even when opening
    // fails. Callers get a borrowed pointer and must not release it themselves, unless they also
    // clear the list.
    KindWindow* openWindow(const URect& frame, uint32_t style, int32_t kind = 0)
    {
        auto* w = new KindWindow(frame, style, kind);
        windows.push_back(w);
        EXPECT_TRUE(w->open());
        return w;
    }

    MsWindow* msOf(UWindow* w) { return MsWindow::toMsWindow(w->getPlatformWindow()); }
    // A shown framed window at (100, 100) with a view at (20, 20, 120, 60) in it, for a tooltip;
    // the pointer has to rest 20 ms for a tip.
    struct TippedWindow
    {
        KindWindow* window;
        ProbeView* view;
        MsWindow* platform;
    };
    // The display's double-click time sets how long the pointer must rest. The view covers the
    // screen from (120, 120) to (220, 160), because the window's client area starts at (100, 100);
    // the tests' point (150, 140) therefore lies on it. The returned pointers are borrowed.
    TippedWindow openTippedWindow()
    {
        display().setDoubleClickTime(20);
        KindWindow* w = openWindow(URect(100, 100, 400, 300), UWindow::kFramed, 0);
        w->show();
        auto* view = new ProbeView(URect(20, 20, 120, 60), viewtest::kBlue);
        w->addView(view);
        return {w, view, msOf(w)};
    }
    // The cast is unchecked and holds only because the fixture runs on a headless display.
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    // Runs the GUI thread's timers until done answers true or two seconds have passed.
    static bool runTimersUntil(const std::function<bool()>& done)
    {
        // The steady clock keeps the limit right even if the system time is changed during the
        // wait.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            // No message loop runs in these tests, so timers fire only when they are dispatched
            // here. The condition is checked after each dispatch, as a timer is what normally
            // makes it true.
            dispatchThreadTimers();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Running out of time is reported by the answer alone, so the caller has to assert it.
        return false;
    }

    // Runs the GUI thread's timers for a while.
    static void runTimersFor(int milliseconds)
    {
        // Waits the full time whatever happens, which suits a check that something does not occur.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            dispatchThreadTimers();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // One reference is held for each entry. A test that releases the windows early must also clear
    // the list, or TearDown would release them twice.
    std::vector<UWindow*> windows;
};

bool hasCommand(MsWindow* ms, uint32_t id)
{
    const std::vector<uint32_t>& menu = ms->getSystemMenu();
    return std::find(menu.begin(), menu.end(), id) != menu.end();
}

} // namespace

TEST_F(MsWindowDecorTest, WindowsAreMadeInTheirClassWithTheProgramIcon)
{
    // The icon must be there before the classes are registered, since the window made below is
    // expected to carry it.
    provideClassIcon();
    // Classes may still be registered from an earlier test in the same process. Dropping them
    // gives the checks a known start and makes the next window register them anew with this icon.
    MsWindow::unregisterWindowClasses();
    EXPECT_FALSE(MsWindow::isWindowClassRegistered(MsWindow::kWindowClass));

    // Opening one ordinary window registers the three classes together, including the two it does
    // not use itself.
    KindWindow* plain = openWindow(URect(10, 10, 110, 60), UWindow::kFramed | UWindow::kCaption);
    EXPECT_TRUE(MsWindow::isWindowClassRegistered(MsWindow::kWindowClass));
    EXPECT_TRUE(MsWindow::isWindowClassRegistered(MsWindow::kMdiWindowClass));
    EXPECT_TRUE(MsWindow::isWindowClassRegistered(MsWindow::kOwnDcWindowClass));
    EXPECT_FALSE(MsWindow::isWindowClassRegistered("SomeOtherClass"));
    OsWindow* native = plain->getNativeWindow();
    EXPECT_EQ(native->className(), MsWindow::kWindowClass);
    const OsIcon* icon = native->icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 3);
    EXPECT_EQ(icon->height, 2);
    // Six pixels are 3 x 2, stored row by row, so the blue pixel at (2, 1) has index 1 * 3 + 2 =
    // 5. The check is fatal because that index is read below.
    ASSERT_EQ(icon->pixels.size(), 6u);
    // The 16-bit red 0xFF00 becomes the byte 0xFF, with full alpha in the top byte.
    EXPECT_EQ(icon->pixels[0], 0xFFFF0000u);
    // The window manager takes straight colours: the blue of the half-transparent pixel is whole
    // (but for the rounding of the picture file's round trip).
    EXPECT_EQ(icon->pixels[5] & 0xFFFFFF00u, 0x80000000u);
    // Undoing the premultiplication gives 0x80 * 255 / 0x80 = 0xFF; values down to 0xF8 are
    // accepted for the rounding.
    EXPECT_GE(icon->pixels[5] & 0xFFu, 0xF8u);
    // The pointers are compared, so the window must share the class's icon object and not merely
    // have an equal picture.
    EXPECT_EQ(MsWindow::getClassIcon().get(), icon);

    // A child window that paints without an offscreen has the own-device-context class.
    auto* child = new KindWindow(URect(0, 0, 20, 20), UWindow::kOwnDeviceContext, 7);
    // The platform window is created directly, without open() and the fixture's list, so the test
    // releases it and then its framework window itself.
    IPlatformWindow* platform = MsWindow::create(child, native->nativeHandle());
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(MsWindow::toMsWindow(platform)->getOsWindow()->className(), MsWindow::kOwnDcWindowClass);
    platform->release();
    child->release();

    // The tooltip window is of the tooltip class.
    EXPECT_EQ(msOf(plain)->getTooltipWindow()->className(), "tooltips_class32");
}

TEST_F(MsWindowDecorTest, DocumentWindowsOfTheMultipleDocumentClientHaveTheirOwnClass)
{
    OsWindowParams frameParams;
    frameParams.clientRect = Rect(0, 0, 800, 600);
    std::unique_ptr<OsWindow> frame = OsDisplay::instance().createWindow(frameParams, nullptr);
    OsWindowParams clientParams;
    clientParams.style = OsWindowStyle::kChild;
    clientParams.parent = frame.get();
    clientParams.clientRect = Rect(0, 0, 800, 600);
    std::unique_ptr<OsWindow> mdiClient = OsDisplay::instance().createWindow(clientParams, nullptr);
    // The handles must be set before the window opens, because its class and parent are chosen
    // when it is created. Two bare windows are enough to stand for the frame and its client.
    MsWindow::setApplicationFrame(0, frame->nativeHandle(), mdiClient->nativeHandle());

    // The flags ask for a maximise box, so its absence below can come only from the size limits.
    const uint32_t flags = UWindow::kResizable | UWindow::kMaximizable | UWindow::kFramed | UWindow::kCaption;
    auto* fixed = new KindWindow(URect(10, 10, 210, 110), flags, 0);
    windows.push_back(fixed);
    // The limits read as least width, least height, greatest width, greatest height: the width is
    // held at 200 while the height may go from 50 to 500. They are set before open() so that
    // creation already takes them into account.
    fixed->setSizeLimits(URect(200, 50, 200, 500));
    ASSERT_TRUE(fixed->open());
    EXPECT_EQ(fixed->getNativeWindow()->className(), MsWindow::kMdiWindowClass);
    // The width is fixed: no maximise box and no Maximize in the system menu.
    EXPECT_FALSE(hasCommand(msOf(fixed), MsWindow::kScMaximize));
    EXPECT_TRUE(hasCommand(msOf(fixed), MsWindow::kScMinimize));
    EXPECT_FALSE(display().injectSystemCommand(*fixed->getNativeWindow(), OsSystemCommand::kMaximize));
    // The document has to go before the local client and frame windows are destroyed at the end of
    // the test, so it cannot wait for TearDown. Clearing the list prevents a second release.
    for (UWindow* w : windows)
        w->release();
    windows.clear();
}

TEST_F(MsWindowDecorTest, SystemMenuKeepsOnlyWhatTheKindAllows)
{
    const uint32_t all[] = {MsWindow::kScRestore, MsWindow::kScMove, MsWindow::kScSize,
                            MsWindow::kScMinimize, MsWindow::kScMaximize, MsWindow::kScClose};
    struct Case
    {
        int32_t kind;
        uint32_t flags;
        std::vector<uint32_t> missing;
    };
    const uint32_t framed = UWindow::kFramed | UWindow::kMinimizeCaption | UWindow::kResizable;
    // Kind 0 loses Maximize when the flag is missing, while kind 5 keeps it with the very same
    // flags. Kinds 1 and 2 lose Restore, Maximize and Minimize, and for kind 2 even kMaximizable
    // does not bring Maximize back.
    const Case cases[] = {
        {0, framed | UWindow::kMaximizable, {}},
        {0, framed, {MsWindow::kScMaximize}},
        {5, framed, {}},
        {1, framed, {MsWindow::kScRestore, MsWindow::kScMaximize, MsWindow::kScMinimize}},
        {2, framed | UWindow::kMaximizable, {MsWindow::kScRestore, MsWindow::kScMaximize, MsWindow::kScMinimize}},
    };
    for (const Case& c : cases) {
        MsWindow* ms = msOf(openWindow(URect(10, 10, 110, 60), c.flags, c.kind));
        for (uint32_t id : all) {
            bool expectMissing = std::find(c.missing.begin(), c.missing.end(), id) != c.missing.end();
            // Both directions are checked: a command listed as missing must be absent, and the
            // others must be present.
            EXPECT_EQ(hasCommand(ms, id), !expectMissing) << "kind " << c.kind << " command " << std::hex << id;
        }
    }
}

TEST_F(MsWindowDecorTest, TheWindowManagerOffersOnlyTheSystemMenusCommands)
{
    const uint32_t flags = UWindow::kFramed | UWindow::kMinimizeCaption;
    KindWindow* document = openWindow(URect(10, 10, 110, 60), flags, 0);
    KindWindow* dialog = openWindow(URect(200, 10, 300, 60), flags, 2);
    // Both have a minimise box, but a dialog's system menu has no Minimize.
    ASSERT_NE(dialog->getNativeWindow()->style() & OsWindowStyle::kMinimizeBox, 0u);
    // Since the box is there, the refusal can only come from the system menu. A refused command
    // must also leave the window's state alone.
    EXPECT_FALSE(display().injectSystemCommand(*dialog->getNativeWindow(), OsSystemCommand::kMinimize));
    EXPECT_FALSE(dialog->isMinimized());
    EXPECT_TRUE(display().injectSystemCommand(*document->getNativeWindow(), OsSystemCommand::kMinimize));
    EXPECT_TRUE(document->isMinimized());
    EXPECT_TRUE(display().injectSystemCommand(*document->getNativeWindow(), OsSystemCommand::kRestore));
    EXPECT_FALSE(document->isMinimized());
    // Neither may be maximised: neither has the box.
    EXPECT_FALSE(display().injectSystemCommand(*document->getNativeWindow(), OsSystemCommand::kMaximize));
}

// The reveal is a plain calculation on a size and a progress, so neither a display nor the fixture
// is needed.
TEST(MsWindowAnimation, RevealGrowsFromTheNamedSide)
{
    struct Case
    {
        uint32_t flags;
        double progress;
        Rect expected;
    };
    // The window is 100 x 40. From right to left at 0.25 the left edge stands at 100 - 25 = 75;
    // from the centre at 0.5 a 50 x 20 part shows, with margins of 25 and 10. A blend reveals the
    // whole window at once whatever its direction, and a progress above 1 counts as 1.
    const Case cases[] = {
        {MsWindow::kAnimateLeftToRight, 0.5, Rect(0, 0, 50, 40)},
        {MsWindow::kAnimateRightToLeft, 0.25, Rect(75, 0, 100, 40)},
        {MsWindow::kAnimateTopToBottom, 0.5, Rect(0, 0, 100, 20)},
        {MsWindow::kAnimateBottomToTop, 0.5, Rect(0, 20, 100, 40)},
        {MsWindow::kAnimateLeftToRight | MsWindow::kAnimateTopToBottom, 0.5, Rect(0, 0, 50, 20)},
        {MsWindow::kAnimateCenter, 0.5, Rect(25, 10, 75, 30)},
        {MsWindow::kAnimateCenter, 0.0, Rect(50, 20, 50, 20)},
        {MsWindow::kAnimateBlend | MsWindow::kAnimateLeftToRight, 0.1, Rect(0, 0, 100, 40)},
        {MsWindow::kAnimateSlide | MsWindow::kAnimateLeftToRight, 2.0, Rect(0, 0, 100, 40)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MsWindow::animationReveal(c.flags, 100, 40, c.progress), c.expected) << std::hex << c.flags;
}

TEST_F(MsWindowDecorTest, AnAnimatedWindowEndsShownWithItsOwnOpacityAndShape)
{
    using Clock = std::chrono::steady_clock;
    MsWindow::setAnimation(MsWindow::kAnimateBlend | MsWindow::kAnimateActivate, 40);
    Clock::time_point start = Clock::now();
    KindWindow* blended = openWindow(URect(10, 10, 110, 60), UWindow::kAnimated | UWindow::kFramed, 0);
    // show() comes back only when the animation has ended, which is why the time around it can be
    // measured and the final state checked straight away.
    blended->show();
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Only a lower bound is checked, as a busy machine may take longer than the 40 ms.
    EXPECT_GE(elapsed, 40.0);
    OsWindow* native = blended->getNativeWindow();
    EXPECT_TRUE(native->isVisible());
    // A blend works through the opacity, so the window must be fully opaque again at the end.
    EXPECT_EQ(native->opacity(), 255);
    EXPECT_EQ(display().activeWindow(), native);

    // A roll from the left ends with no shape of its own left on the window, and without the
    // activation flag the window stays inactive.
    MsWindow::setAnimation(MsWindow::kAnimateLeftToRight, 30);
    KindWindow* rolled = openWindow(URect(200, 10, 300, 60), UWindow::kAnimated | UWindow::kFramed, 0);
    rolled->show();
    EXPECT_TRUE(rolled->getNativeWindow()->isVisible());
    EXPECT_EQ(rolled->getNativeWindow()->shape(), nullptr);
    // The first window is still the active one, although the second was shown after it.
    EXPECT_EQ(display().activeWindow(), native);
}

TEST_F(MsWindowDecorTest, TooltipShowsWhenThePointerRestsAndGoesOnAPress)
{
    auto [w, tipped, ms] = openTippedWindow();
    ASSERT_TRUE(ms->addTooltip(tipped, ConstString("Volume of the channel")));
    MsTooltip* tooltip = ms->getTooltip();
    OsWindow* tip = ms->getTooltipWindow();

    display().injectMouseMove(Point(150, 140));
    EXPECT_FALSE(tooltip->isShown()); // it waits for the pointer to rest
    ASSERT_TRUE(runTimersUntil([&] { return tooltip->isShown(); }));
    EXPECT_EQ(tooltip->getShownTool(), tipped);
    EXPECT_TRUE(tip->isVisible());
    // The rectangle is in screen coordinates: the left edge is at the pointer's x and the top 20
    // pixels below its y, 140 + 20 = 160.
    Rect at = tip->clientRect();
    EXPECT_EQ(at.left, 150);
    EXPECT_EQ(at.top, 160); // below the pointer
    EXPECT_GT(at.getWidth(), 40);
    // The info colour inside the border, and some text drawn in the text colour.
    OsSurface& pixels = tip->surface();
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(pixels.pixelAt(2, 1) & 0xFFFFFFu, 0xFFFFE1u);
    // The search stays two pixels away from the edges, so the border cannot be taken for text.
    bool text = false;
    for (int32_t y = 2; y < at.getHeight() - 2 && !text; ++y)
        for (int32_t x = 2; x < at.getWidth() - 2 && !text; ++x)
            text = (pixels.pixelAt(x, y) & 0xFFFFFFu) != 0xFFFFE1u;
    EXPECT_TRUE(text);
    // The tip lets the pointer through to the window below it.
    size_t movesBefore = w->moves.size();
    // The tip starts at (150, 160), so this is (155, 165) on the screen and (55, 65) in the
    // window. The view ends at y = 60 there, so the point is on the tip but off the tool.
    display().injectMouseMove(Point(at.left + 5, at.top + 5));
    ASSERT_EQ(w->moves.size(), movesBefore + 1);
    EXPECT_EQ(w->moves.back(), UPoint(at.left + 5 - 100, at.top + 5 - 100));
    EXPECT_FALSE(tooltip->isShown()); // that point lies outside the tool

    // Back on the tool it shows again; a press takes it down until the pointer leaves the tool.
    display().injectMouseMove(Point(150, 140));
    ASSERT_TRUE(runTimersUntil([&] { return tooltip->isShown(); }));
    display().injectMouseButton(Point(150, 140), OsButton::kLeft, true);
    display().injectMouseButton(Point(150, 140), OsButton::kLeft, false);
    EXPECT_FALSE(tooltip->isShown());
    EXPECT_FALSE(tip->isVisible());
    // (151, 141) is still on the tool, so this move must not start the wait again.
    display().injectMouseMove(Point(151, 141));
    // 80 ms is four times the rest time, long enough for a tip that was wrongly armed to appear.
    runTimersFor(80);
    EXPECT_FALSE(tooltip->isShown());

    EXPECT_TRUE(ms->removeTooltip(tipped));
    EXPECT_TRUE(ms->getTooltips().empty());
}

TEST_F(MsWindowDecorTest, HidingAViewTakesItsTipDownAndDestroyingItDropsItsTool)
{
    auto [w, tipped, ms] = openTippedWindow();
    ASSERT_TRUE(ms->addTooltip(tipped, ConstString("Pan")));
    MsTooltip* tooltip = ms->getTooltip();
    display().injectMouseMove(Point(150, 140));
    ASSERT_TRUE(runTimersUntil([&] { return tooltip->isShown(); }));

    tipped->hide();
    // No timers are run in between: hiding must take the tip down at once.
    EXPECT_FALSE(tooltip->isShown());
    EXPECT_EQ(ms->getTooltips().size(), 1u); // hiding keeps the tool

    tipped->show();
    // Taking the view out leaves its reference with the test, which releases it next. The tool
    // list is checked after that, when the view is gone.
    ASSERT_TRUE(w->removeView(tipped));
    tipped->release();
    EXPECT_TRUE(ms->getTooltips().empty());
}

TEST_F(MsWindowDecorTest, HidingAHiddenViewAgainStillTakesItsTipDown)
{
    auto [w, tipped, ms] = openTippedWindow();
    ASSERT_TRUE(ms->addTooltip(tipped, ConstString("Pan")));
    MsTooltip* tooltip = ms->getTooltip();
    tipped->hide();
    // The kept tool still shows its tip when the pointer rests over it.
    display().injectMouseMove(Point(150, 140));
    ASSERT_TRUE(runTimersUntil([&] { return tooltip->isShown(); }));
    // The flags are kept to show that the second hide() changes nothing on the view itself,
    // although it answers true and takes the tip down.
    const uint32_t flags = tipped->getFlags();
    EXPECT_TRUE(tipped->hide());
    EXPECT_FALSE(tooltip->isShown());
    EXPECT_EQ(tipped->getFlags(), flags) << "nothing else changes";
}

TEST_F(MsWindowDecorTest, TooltipPopsDownAfterItsTimeAndWrapsLongTexts)
{
    display().setDoubleClickTime(10);
    KindWindow* w = openWindow(URect(100, 100, 400, 300), UWindow::kFramed, 0);
    w->show();
    auto* tipped = new ProbeView(URect(0, 0, 200, 100), viewtest::kBlue);
    w->addView(tipped);
    MsWindow* ms = msOf(w);
    MsTooltip* tooltip = ms->getTooltip();
    // The tip goes down 30 ms after it is shown, even if the pointer stays on the tool.
    tooltip->setAutoPopTime(30);
    ASSERT_TRUE(ms->addTooltip(tipped, ConstString("short")));
    display().injectMouseMove(Point(110, 110));
    ASSERT_TRUE(runTimersUntil([&] { return tooltip->isShown(); }));
    int32_t oneLine = ms->getTooltipWindow()->clientRect().getHeight();
    // No mouse event is injected here, so only the timer can have taken the tip down.
    ASSERT_TRUE(runTimersUntil([&] { return !tooltip->isShown(); }));
    EXPECT_FALSE(ms->getTooltipWindow()->isVisible());

    // A text wider than the tool's limit takes several lines, none wider than the limit.
    MsTooltip::Tool narrow = ms->getTooltips()[0];
    narrow.text = String(ConstString("one two three four five six seven eight nine ten eleven twelve"));
    narrow.maxWidth = 80;
    // Adding a tool for a view that already has one replaces it, hence the count of one below.
    tooltip->addTool(narrow);
    ASSERT_EQ(ms->getTooltips().size(), 1u);
    display().injectMouseMove(Point(350, 250)); // off the tool, then back on it
    display().injectMouseMove(Point(160, 160));
    ASSERT_TRUE(runTimersUntil([&] { return tooltip->isShown(); }));
    Rect wrapped = ms->getTooltipWindow()->clientRect();
    // A tip is its lines plus 6 pixels of height. If one line gave 19, the line height would be 13
    // and three lines would need at least 3 * 13 + 6 = 45.
    const int32_t lineHeight = oneLine - 6;
    EXPECT_GE(wrapped.getHeight(), 3 * lineHeight + 6);
    // The limit applies to the text; the window around it may be 2 pixels wider.
    EXPECT_LE(wrapped.getWidth(), 80 + 2);
}

TEST_F(MsWindowDecorTest, WarpingThePointerMovesItAsTheUserWould)
{
    KindWindow* w = openWindow(URect(100, 100, 300, 200), UWindow::kFramed, 0);
    w->show();
    // The warp must also reach the window as a move: (150, 130) on the screen is (50, 30) in a
    // window at (100, 100).
    display().warpPointer(Point(150, 130));
    EXPECT_EQ(display().mousePosition(), Point(150, 130));
    ASSERT_FALSE(w->moves.empty());
    EXPECT_EQ(w->moves.back(), UPoint(50, 30));
    EXPECT_EQ(display().windowAt(Point(150, 130)), w->getNativeWindow());
    EXPECT_EQ(display().windowAt(Point(50, 50)), nullptr);
}

} // namespace vorn
