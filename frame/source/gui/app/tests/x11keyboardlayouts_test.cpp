// Tests of key translation on a private X server set to the German and French layouts: the keys
// get the virtual keys of the Windows layouts, AltGr types its characters, a held key repeats,
// and the key codes' keyboard grid shows what the layout's keys type.
#include "gui/os/x11backend.h"

#include "gui/app/ukeycode.h"
#include "gui/os/tests/privatexserver.h"
#include "gui/os/tests/xkeyevent.h"
#include "gui/os/win/mswindow.h"

// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vorn {
namespace {

struct KeyRecorder : OsWindowListener
{
    int paints = 0;
    std::vector<OsKeyEvent> keys;
    void onPaint(OsWindow&, OsGraphics&, const Rect&) override { ++paints; }
    bool onKey(OsWindow&, const OsKeyEvent& e) override
    {
        keys.push_back(e);
        return true;
    }
};

bool pumpUntil(OsDisplay& display, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        display.processEvents(20);
        if (done())
            return true;
    }
    return false;
}

// Sets the server's layout with the system's own tool; false when it is missing or fails.
bool setLayout(const std::string& display, const char* layout)
{
    const char* argv[] = {"setxkbmap", "-display", display.c_str(), layout, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "setxkbmap", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class X11KeyboardLayouts : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.start("320x240x24"));
        if (!setLayout(server_.name(), GetParam()))
            GTEST_SKIP() << "setxkbmap cannot set the layout";
        display_ = X11Display::open(server_.name().c_str());
        ASSERT_NE(display_, nullptr);
        OsWindowParams params;
        params.clientRect = Rect(10, 10, 110, 60);
        params.style = OsWindowStyle::kCaption | OsWindowStyle::kAppWindow;
        window_ = display_->createWindow(params, &recorder_);
        ASSERT_NE(window_, nullptr);
        window_->show(OsShowCommand::show);
        ASSERT_TRUE(pumpUntil(*display_, [&] { return recorder_.paints > 0; }));
    }
    void TearDown() override
    {
        window_.reset();
        display_.reset();
    }

    // Sends a press or release (the event type given) of the key that types the symbol to the
    // window from the connection given, with the modifier state and server time, unflushed.
    void sendKey(Display* from, int type, KeySym symbol, unsigned int state, Time time = CurrentTime)
    {
        XEvent key =
            makeKeyEvent(from, Window(window_->nativeHandle()), type, XKeysymToKeycode(from, symbol), state, time);
        XSendEvent(from, key.xkey.window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &key);
    }

    // Sends the key that types the symbol, pressed or released, with the modifier state, and
    // answers the key event the window heard (a default one when none came).
    OsKeyEvent send(KeySym symbol, unsigned int state, bool press = true)
    {
        Display* dpy = display_->display();
        const size_t before = recorder_.keys.size();
        sendKey(dpy, press ? KeyPress : KeyRelease, symbol, state);
        XFlush(dpy);
        if (!pumpUntil(*display_, [&] { return recorder_.keys.size() > before; }))
            return OsKeyEvent{};
        return recorder_.keys.back();
    }

    // Sends a press or release of the M key with the server time given, unflushed, as the
    // server sends the events of a key it repeats.
    void postM(int type, Time time) { sendKey(display_->display(), type, XK_m, 0, time); }

    // Queues a press of the key that types the symbol, unread, and answers the virtual key the
    // display names the first queued press by (0 when none came), taking it from the queue.
    uint8_t queuedPress(KeySym symbol, unsigned int state)
    {
        Display* other = server_.connection();
        sendKey(other, KeyPress, symbol, state);
        XSync(other, False);
        uint8_t queued = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (queued == 0 && std::chrono::steady_clock::now() < end)
            queued = display_->queuedKeyPress(false);
        display_->queuedKeyPress(true);
        return queued;
    }

    PrivateXServer server_;
    std::unique_ptr<X11Display> display_;
    std::unique_ptr<OsWindow> window_;
    KeyRecorder recorder_;
};

struct LayoutCase
{
    KeySym symbol;
    unsigned int state;
    uint8_t virtualKey;
    char32_t character;
};

TEST_P(X11KeyboardLayouts, KeysGetTheirLayoutsVirtualKeysAndCharacters)
{
    const std::string layout = GetParam();
    // Mod5 is the AltGr level of both layouts.
    const std::vector<LayoutCase> cases =
        layout == "de" ? std::vector<LayoutCase>{{XK_z, 0, 'Z', U'z'},
                                                 {XK_y, ShiftMask, 'Y', U'Y'},
                                                 {XK_q, Mod5Mask, 'Q', U'@'},
                                                 {XK_e, Mod5Mask, 'E', U'\u20AC'},
                                                 {XK_adiaeresis, 0, 0xDE, U'\u00E4'},
                                                 {XK_ssharp, 0, 0xDB, U'\u00DF'},
                                                 {XK_7, Mod5Mask, '7', U'{'}}
                       : std::vector<LayoutCase>{{XK_a, 0, 'A', U'a'},
                                                 {XK_eacute, 0, '2', U'\u00E9'},
                                                 {XK_eacute, ShiftMask, '2', U'2'},
                                                 {XK_agrave, Mod5Mask, '0', U'@'},
                                                 {XK_ugrave, 0, 0xC0, U'\u00F9'},
                                                 {XK_m, 0, 'M', U'm'}};
    for (const LayoutCase& c : cases) {
        const OsKeyEvent key = send(c.symbol, c.state);
        send(c.symbol, c.state, false);
        EXPECT_TRUE(key.down) << layout << " " << std::hex << c.symbol;
        EXPECT_EQ(key.virtualKey, c.virtualKey) << layout << " " << std::hex << c.symbol;
        EXPECT_EQ(key.character, c.character) << layout << " " << std::hex << c.symbol;
        EXPECT_EQ(key.modifiers & OsModifier::kAlt, 0u) << "AltGr is not Alt";
        EXPECT_EQ(queuedPress(c.symbol, c.state), c.virtualKey) << layout << " " << std::hex << c.symbol << " queued";
    }
}

// A key's release names the character its press typed, so that whoever matches releases to
// presses by the character (a plug-in's own keyboard) lets the same key go.
TEST_P(X11KeyboardLayouts, AReleaseCarriesTheCharacterOfItsPress)
{
    const std::string layout = GetParam();
    const std::vector<LayoutCase> cases =
        layout == "de" ? std::vector<LayoutCase>{{XK_y, ShiftMask, 'Y', U'Y'},
                                                 {XK_q, Mod5Mask, 'Q', U'@'},
                                                 {XK_adiaeresis, 0, 0xDE, U'\u00E4'},
                                                 {XK_plus, 0, 0xBB, U'+'}}
                       : std::vector<LayoutCase>{{XK_eacute, 0, '2', U'\u00E9'},
                                                 {XK_ugrave, 0, 0xC0, U'\u00F9'},
                                                 {XK_m, ShiftMask, 'M', U'M'}};
    for (const LayoutCase& c : cases) {
        const OsKeyEvent press = send(c.symbol, c.state);
        const OsKeyEvent release = send(c.symbol, c.state, false);
        EXPECT_EQ(press.character, c.character) << layout << " " << std::hex << c.symbol;
        EXPECT_FALSE(release.down) << layout << " " << std::hex << c.symbol;
        EXPECT_EQ(release.virtualKey, c.virtualKey) << layout << " " << std::hex << c.symbol;
        EXPECT_EQ(release.character, c.character) << layout << " " << std::hex << c.symbol;
    }
}

TEST_P(X11KeyboardLayouts, AHeldKeyRepeatsUntilItIsReleased)
{
    const OsKeyEvent first = send(XK_m, 0);
    const OsKeyEvent second = send(XK_m, 0);
    const OsKeyEvent third = send(XK_m, 0);
    const OsKeyEvent release = send(XK_m, 0, false);
    EXPECT_FALSE(first.repeat);
    EXPECT_TRUE(second.repeat);
    EXPECT_TRUE(third.repeat);
    EXPECT_FALSE(release.down);
    EXPECT_EQ(release.virtualKey, first.virtualKey);
    EXPECT_FALSE(send(XK_m, 0).repeat) << "pressed anew after the release";
}

TEST_P(X11KeyboardLayouts, AHeldKeysReleaseAndPressOfOneTimeAreARepeatAndNoRelease)
{
    // A server without detectable auto-repeat repeats a held key as a release and a press
    // of the same time once the key was held for the repeat delay: the key stays down, and the
    // press is a repeat. A typist's quick release and press before that delay are two presses,
    // even where the server gives both one time.
    Display* dpy = display_->display();
    unsigned int delay = 0;
    unsigned int interval = 0;
    ASSERT_TRUE(XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval));
    ASSERT_GT(delay, 1u);
    const Time held = 1000 + delay;
    postM(KeyPress, 1000);
    postM(KeyRelease, held);
    postM(KeyPress, held);
    postM(KeyRelease, held + 30);
    postM(KeyPress, held + 30);
    postM(KeyRelease, held + 200);
    postM(KeyPress, held + 300);
    postM(KeyRelease, held + 300 + delay / 2);
    postM(KeyPress, held + 300 + delay / 2);
    postM(KeyRelease, held + 300 + delay);
    // The server writes a repeat's release and press together; a round trip queues every event
    // before the first is read, where a flush alone could let a loaded server's press come late.
    XSync(dpy, False);
    const bool downs[] = {true, true, true, false, true, false, true, false};
    const bool repeats[] = {false, true, true, false, false, false, false, false};
    const size_t count = sizeof downs / sizeof downs[0];
    ASSERT_TRUE(pumpUntil(*display_, [&] { return recorder_.keys.size() >= count; }));
    display_->processEvents(50);
    ASSERT_EQ(recorder_.keys.size(), count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(recorder_.keys[i].down, downs[i]) << i;
        EXPECT_EQ(recorder_.keys[i].repeat, repeats[i]) << i;
        EXPECT_EQ(recorder_.keys[i].virtualKey, 'M') << i;
    }
}

// With the server's auto-repeat switched off (as "xset r off" does) a held key is never
// repeated: a release and press of one time after the repeat delay are the typist's own.
TEST_P(X11KeyboardLayouts, AReleaseAndPressOfOneTimeAreNoRepeatWhileTheServerRepeatsNoKey)
{
    Display* dpy = display_->display();
    unsigned int delay = 0;
    unsigned int interval = 0;
    ASSERT_TRUE(XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval));
    XKeyboardControl control{};
    control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(dpy, KBAutoRepeatMode, &control);
    const Time held = 1000 + delay + 100;
    postM(KeyPress, 1000);
    postM(KeyRelease, held);
    postM(KeyPress, held);
    postM(KeyRelease, held + 30);
    XFlush(dpy);
    const bool downs[] = {true, false, true, false};
    const size_t count = sizeof downs / sizeof downs[0];
    const bool arrived = pumpUntil(*display_, [&] { return recorder_.keys.size() >= count; });
    display_->processEvents(50);
    control.auto_repeat_mode = AutoRepeatModeOn;
    XChangeKeyboardControl(dpy, KBAutoRepeatMode, &control);
    XSync(dpy, False);
    ASSERT_TRUE(arrived) << recorder_.keys.size();
    ASSERT_EQ(recorder_.keys.size(), count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(recorder_.keys[i].down, downs[i]) << i;
        EXPECT_FALSE(recorder_.keys[i].repeat) << i;
    }
}

TEST_P(X11KeyboardLayouts, AQueuedKeypadPressIsNamedByTheVirtualKeyOfItsKeyRecordWithNumLockOnAndOff)
{
    // A wait for a keypad key's release looks for the virtual key its record gives back: its
    // queued presses and the key held must be named by it, whatever Num Lock sends.
    const unsigned int numLock = Mod2Mask;
    const struct
    {
        KeySym symbol;
        unsigned int state;
    } cases[] = {{XK_KP_End, 0},   {XK_KP_End, numLock},    {XK_KP_Right, 0}, {XK_KP_Right, numLock},
                 {XK_KP_Delete, 0}, {XK_KP_Delete, numLock}, {XK_KP_Enter, 0}, {XK_KP_Add, 0}};
    for (const auto& c : cases) {
        const OsKeyEvent key = send(c.symbol, c.state);
        send(c.symbol, c.state, false);
        ASSERT_TRUE(key.down) << XKeysymToString(c.symbol);
        const uint8_t recorded = MsWindow::virtualKeyOf(MsWindow::keyCodeOf(key));
        EXPECT_NE(recorded, 0) << XKeysymToString(c.symbol);
        EXPECT_EQ(queuedPress(c.symbol, c.state), recorded)
            << XKeysymToString(c.symbol) << (c.state ? " with Num Lock" : " without Num Lock");
    }
}

TEST_P(X11KeyboardLayouts, TheKeypadsDecimalKeyIsPadDecimalWithNumLockOnAndOffAlsoWhereItTypesAComma)
{
    const char32_t sign = std::string(GetParam()) == "de" ? U',' : U'.';
    for (const unsigned int state : {0u, unsigned(Mod2Mask)}) {
        const OsKeyEvent key = send(XK_KP_Delete, state);
        send(XK_KP_Delete, state, false);
        ASSERT_TRUE(key.down) << state;
        EXPECT_EQ(MsWindow::keyCodeOf(key).type, UKeyType::kPadDecimal) << GetParam() << " " << state;
        EXPECT_EQ(key.character, state ? sign : 0) << GetParam() << " " << state;
    }
}

TEST_P(X11KeyboardLayouts, AKeyLetGoWhileAnotherProgramHadTheFocusIsNoRepeatWhenPressedAgain)
{
    ASSERT_FALSE(send(XK_m, 0).repeat);
    // The key goes up while another program's window has the focus: this program hears nothing.
    Display* other = server_.connection();
    const Window otherWindow = XCreateSimpleWindow(other, DefaultRootWindow(other), 200, 150, 40, 40, 0, 0, 0);
    XMapWindow(other, otherWindow);
    XSync(other, False);
    XSetInputFocus(other, otherWindow, RevertToParent, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(pumpUntil(*display_, [&] { return display_->focusWindow() == nullptr; }));
    XSetInputFocus(other, Window(window_->nativeHandle()), RevertToParent, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(pumpUntil(*display_, [&] { return display_->focusWindow() == window_.get(); }));
    const OsKeyEvent again = send(XK_m, 0);
    EXPECT_TRUE(again.down);
    EXPECT_FALSE(again.repeat) << "a new press, not the key held on";
    send(XK_m, 0, false);
    XDestroyWindow(other, otherWindow);
    XSync(other, False);
}

TEST_P(X11KeyboardLayouts, AKeyLetGoWhileAnotherProgramGrabbedTheKeyboardIsNoRepeatWhenPressedAgain)
{
    Display* other = server_.connection();
    XSetInputFocus(other, Window(window_->nativeHandle()), RevertToParent, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(pumpUntil(*display_, [&] { return display_->focusWindow() == window_.get(); }));
    ASSERT_FALSE(send(XK_m, 0).repeat);
    // A global shortcut or a window switcher grabs the keyboard: the key goes up while the other
    // program holds it, and the focus comes back with the grab's end.
    const Window otherWindow = XCreateSimpleWindow(other, DefaultRootWindow(other), 200, 150, 40, 40, 0, 0, 0);
    XMapWindow(other, otherWindow);
    XSync(other, False);
    ASSERT_EQ(XGrabKeyboard(other, otherWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(other, False);
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    const OsKeyEvent again = send(XK_m, 0);
    EXPECT_TRUE(again.down);
    EXPECT_FALSE(again.repeat) << "a new press, not the key held on";
    send(XK_m, 0, false);
    XDestroyWindow(other, otherWindow);
    XSync(other, False);
}

TEST_P(X11KeyboardLayouts, TheKeyboardGridShowsWhatTheLayoutsKeysType)
{
    const bool german = std::string(GetParam()) == "de";
    // Scan code, its character in the German and in the French layout (unshifted).
    const struct
    {
        uint8_t scanCode;
        char32_t de;
        char32_t fr;
    } cases[] = {
        {16, U'q', U'a'},           {21, U'z', U'y'}, {30, U'a', U'q'},
        {44, U'y', U'w'},           {39, U'\u00F6', U'm'}, {2, U'1', U'&'},
        {41, U'^', U'\u00B2'},      // a dead key shows its accent
        {28, 0, 0},                 // Return types only a control character
        {59, 0, 0},                 // F1 types none
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_->characterOfScanCode(c.scanCode), german ? c.de : c.fr) << GetParam() << " " << int(c.scanCode);

    // The key codes' grid shows the layout's keys through the platform's translation.
    std::unique_ptr<OsDisplay> previous = OsDisplay::install(std::move(display_));
    EXPECT_EQ(UKeyCode::getKeyCharacter(2, 6), german ? u'z' : u'y');
    EXPECT_EQ(std::u16string(UKeyCode::getKeyLabel(3, 1)), german ? u"A" : u"Q");
    display_.reset(static_cast<X11Display*>(OsDisplay::install(std::move(previous)).release()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11KeyboardLayouts, ::testing::Values("de", "fr"));

// Layouts whose letter keys type no Latin letter.
using X11NonLatinLayouts = X11KeyboardLayouts;

TEST_P(X11NonLatinLayouts, LetterKeysGetTheVirtualKeysOfTheirPlacesOnTheUsKeyboard)
{
    const std::string layout = GetParam();
    const std::vector<LayoutCase> cases =
        layout == "ru" ? std::vector<LayoutCase>{{XK_Cyrillic_es, ControlMask, 'C', 0},
                                                 {XK_Cyrillic_ef, 0, 'A', 0},
                                                 {XK_Cyrillic_ya, ShiftMask, 'Z', 0},
                                                 {XK_Cyrillic_zhe, 0, 0xBA, 0},
                                                 {XK_Cyrillic_ha, 0, 0xDB, 0},
                                                 {XK_1, 0, '1', 0},
                                                 {XK_period, 0, 0xBF, 0}}
                       : std::vector<LayoutCase>{{XK_Greek_psi, ControlMask, 'C', 0},
                                                 {XK_Greek_alpha, 0, 'A', 0},
                                                 {XK_Greek_zeta, 0, 'Z', 0},
                                                 {XK_Greek_omega, ShiftMask, 'V', 0},
                                                 {XK_semicolon, ControlMask, 'Q', 0}};
    for (const LayoutCase& c : cases) {
        const OsKeyEvent key = send(c.symbol, c.state);
        const OsKeyEvent release = send(c.symbol, c.state, false);
        EXPECT_TRUE(key.down) << layout << " " << std::hex << c.symbol;
        EXPECT_EQ(key.virtualKey, c.virtualKey) << layout << " " << std::hex << c.symbol;
        EXPECT_EQ(release.virtualKey, c.virtualKey) << layout << " " << std::hex << c.symbol << " released";
        // A wait for the key's release knows its queued repeats by the same virtual key.
        EXPECT_EQ(queuedPress(c.symbol, c.state), c.virtualKey) << layout << " " << std::hex << c.symbol << " queued";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11NonLatinLayouts, ::testing::Values("ru", "gr"));

// Two layouts, the second one chosen: the keys outside the letters (Return, the arrows, the
// function keys, the space bar) hold symbols for the first layout only, which serve every one.
using X11SecondLayout = X11KeyboardLayouts;

TEST_P(X11SecondLayout, KeysWithoutSymbolsOfTheirOwnForTheSecondLayoutTakeThoseOfTheFirst)
{
    const bool russian = std::string(GetParam()) == "us,ru";
    const unsigned int second = XkbBuildCoreState(0, 1);
    const LayoutCase cases[] = {{XK_Return, second, 0x0D, U'\r'},
                                {XK_Escape, second, 0x1B, U'\x1B'},
                                {XK_Left, second, 0x25, 0},
                                {XK_F1, second, 0x70, 0},
                                {XK_Delete, second, 0x2E, U'\x7F'},
                                {XK_BackSpace, second, 0x08, U'\b'},
                                {XK_space, second, 0x20, U' '},
                                {XK_1, second, '1', U'1'},
                                {KeySym(russian ? XK_q : XK_z), second, uint8_t(russian ? 'Q' : 'Y'),
                                 russian ? U'\u0439' : U'y'}};
    for (const LayoutCase& c : cases) {
        const OsKeyEvent key = send(c.symbol, c.state);
        const OsKeyEvent release = send(c.symbol, c.state, false);
        EXPECT_TRUE(key.down) << GetParam() << " " << XKeysymToString(c.symbol);
        EXPECT_EQ(key.virtualKey, c.virtualKey) << GetParam() << " " << XKeysymToString(c.symbol);
        EXPECT_EQ(key.character, c.character) << GetParam() << " " << XKeysymToString(c.symbol);
        EXPECT_EQ(release.virtualKey, c.virtualKey) << GetParam() << " " << XKeysymToString(c.symbol) << " released";
        EXPECT_EQ(queuedPress(c.symbol, c.state), c.virtualKey)
            << GetParam() << " " << XKeysymToString(c.symbol) << " queued";
    }
    // The keyboard grid shows the second layout's keys.
    Display* dpy = display_->display();
    ASSERT_TRUE(XkbLockGroup(dpy, XkbUseCoreKbd, 1));
    XSync(dpy, False);
    EXPECT_EQ(display_->characterOfScanCode(2), U'1');
    EXPECT_EQ(display_->characterOfScanCode(57), U' ');
    if (!russian) {
        EXPECT_EQ(display_->characterOfScanCode(16), U'q');
    }
    XkbLockGroup(dpy, XkbUseCoreKbd, 0);
    XSync(dpy, False);
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11SecondLayout, ::testing::Values("us,ru", "us,de"));

} // namespace
} // namespace vorn
