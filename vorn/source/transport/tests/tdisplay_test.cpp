// Tests of the floating number displays: the time display device and its window that follows
// the transport position in a format and colours of its own, its settings page, and the
// remaining record time display, driven on the headless display.
#include "transport/tdisplay.h"


#include "base/textconvert.h"
#include "collect/tests/testlanguage.h"
#include "devices/pstudio.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/osmenu.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/umenuvalue.h"
#include "storage/fdefaultpool.h"
#include "transport/remainingrectime.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"
#include "transport/ttimedomainvalue.h"
#include "vstprocessor/vstdeck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Runs the floating displays against a headless screen, with a studio, a transport device and a
// time display device made anew for each fixture test. Kind 0 opens a window and kind 100 a
// settings page; the page's Apply message stores the settings in FDefaultPool, and open windows
// take them over. Windows and menus get their events when the test pumps the controller, and new
// positions when it sends the transport device its Idle message. Windows live on their own
// reference until they are cancelled, so the tests cancel and pump before the devices go.
struct DisplayFixture : testing::TransportFixtureOn<shelltest::ShellTest>
{
    // The studio holds references to the devices added to it, which TearDown has to let go before
    // the studio itself goes.
    IPtr<PStudio> studio;
    IPtr<TransportDevice> device;
    IPtr<TimeDisplayDevice> display;

    void SetUp() override
    {
        // The base comes first, since the devices made below work on its transport and its shell.
        TransportFixtureOn::SetUp();
        studio = IPtr<PStudio>::adopt(new PStudio());
        device = IPtr<TransportDevice>::adopt(new TransportDevice());
        // If this fails, the test body is not run but TearDown is, with the display still null.
        ASSERT_TRUE(device->activate());
        display = IPtr<TimeDisplayDevice>::adopt(new TimeDisplayDevice());
    }
    void TearDown() override
    {
        // Closed windows give up their reference in an idle, so the pending ones are let go before
        // the devices.
        controller().pumpUntilIdle();
        display = nullptr;
        device->deactivate();
        device = nullptr;
        studio->releaseDevices();
        studio = nullptr;
        // The settings outlive the devices in a pool shared by the process. Without removing them
        // the next test would start with this one's colours, formats and sizes.
        for (const char* section : {"Time Display", "TimeDisplayWindow", RemainingRecTimeDevice::kName,
                                    "RemainingRecordTimeDisplayWindow"})
            FDefaultPool::instance().removeSection(section, 0);
        TransportFixtureOn::TearDown();
    }
    TimeDisplayWindow* openWindow()
    {
        // The result is not counted for the caller. The window keeps itself alive, and a test that
        // is done with it calls cancel.
        CmObject* made = display->createView(0, device.get());
        // The type is checked by name before the cast; a null view or one of another type gives
        // null, which the callers assert against.
        return made && made->isTypeOf("TimeDisplayWindow") ? static_cast<TimeDisplayWindow*>(made) : nullptr;
    }
    static std::string textOf(TDisplayPanel* panel)
    {
        String text;
        panel->getDisplay()->getDisplayText(text);
        return text.text8();
    }
    static std::string kindName(int32_t kind)
    {
        // The name is taken from the value class itself, so the expected titles follow its wording
        // and are not written out a second time.
        IPtr<TTimeDomainValue> named = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue());
        named->selectKind(kind);
        String name;
        named->toString(name);
        return name.text8();
    }
    static constexpr uint8_t kVkDown = 0x28;
    static constexpr uint8_t kVkReturn = 0x0D;
    static constexpr uint8_t kVkEscape = 0x1B;
    // Right-clicks the window and types the keys into the menu it opens, then Escape; answers
    // how often the menu waited for a key.
    int32_t rightClick(TimeDisplayWindow* window, const std::vector<uint8_t>& keys)
    {
        HeadlessDisplay& screen = static_cast<HeadlessDisplay&>(OsDisplay::instance());
        size_t next = 0;
        int32_t passes = 0;
        // The menu runs its own loop inside the pump below and calls this whenever it waits. Each
        // wait gets one key, pressed and released.
        osSetMenuIdleHandler([&] {
            ++passes;
            // Once the keys are used up, Escape is sent, so that a menu still open ends and the
            // test does not hang.
            const uint8_t vk = next < keys.size() ? keys[next++] : kVkEscape;
            screen.injectKey(vk, true);
            screen.injectKey(vk, false);
        });
        const Point at = window->clientToScreen(Point(20, 20));
        // The pointer is moved first, so that the press comes at a place it already is.
        screen.injectMouseMove(at);
        screen.injectMouseButton(at, OsButton::kRight, true);
        screen.injectMouseButton(at, OsButton::kRight, false);
        controller().pumpUntilIdle();
        // The handler refers to locals of this method, so it must be gone before the method
        // returns.
        osSetMenuIdleHandler({});
        // Zero means that no menu came up.
        return passes;
    }
    void idle()
    {
        // This message goes to the transport device and brings the windows a new position; it is
        // not the controller's own idle.
        FMessage message("Idle");
        device->notify(&message);
    }
};

TEST_F(DisplayFixture, SecondTimeDisplayOfTheStudioIsNumbered)
{
    EXPECT_STREQ(display->getName(), "Time Display");
    ASSERT_TRUE(studio->addDevice(display.get(), PDeviceNode::kBuiltIn));
    // The studio takes over one reference with the device. The extra one keeps the fixture's
    // pointer valid after the studio lets its devices go.
    display->addRef();
    IPtr<TimeDisplayDevice> second = IPtr<TimeDisplayDevice>::adopt(new TimeDisplayDevice());
    // The number comes from the devices the studio already holds, which is why the first one had
    // to be added before the second is made.
    EXPECT_STREQ(second->getName(), "Time Display 2");
    EXPECT_STREQ(second->getDeviceNodeName(), "Time Display 2");
    // An unknown view kind gives no view.
    EXPECT_EQ(display->createView(7, device.get()), nullptr);
}

TEST_F(DisplayFixture, TheWindowTitlesShowTheTranslatedNamesBeyondAscii)
{
    // The translation is in place before the devices are made and stays until the end of the
    // scope. Its accented letter is compared as UTF-16, so a detour through a narrower encoding
    // would show.
    const TestLanguage language({{u"Time Display", u"Visualizaci\u00f3n de tiempo"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    auto titleOf = [](const TimeDisplayDevice& shown) {
        String title;
        shown.getWindowTitle(title);
        const std::u16string text(title.text16());
        // The time format follows the name behind a dash and is cut off. If there is no dash, find
        // gives npos and the whole title is kept.
        return text.substr(0, text.find(u" - "));
    };
    IPtr<TimeDisplayDevice> first = IPtr<TimeDisplayDevice>::adopt(new TimeDisplayDevice());
    EXPECT_EQ(titleOf(*first), u"Visualizaci\u00f3n de tiempo");
    ASSERT_TRUE(studio->addDevice(first.get(), PDeviceNode::kBuiltIn));
    first->addRef();
    IPtr<TimeDisplayDevice> second = IPtr<TimeDisplayDevice>::adopt(new TimeDisplayDevice());
    // The number is appended to the translated name, not to the English one.
    EXPECT_EQ(titleOf(*second), u"Visualizaci\u00f3n de tiempo 2");
}

TEST_F(DisplayFixture, TheRecordTimeWindowShowsTheTranslatedTitleBeyondAscii)
{
    const TestLanguage language({{u"Record Time Max", u"Tiempo de grabaci\u00f3n"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    IPtr<RemainingRecTimeDevice> recordTime = IPtr<RemainingRecTimeDevice>::adopt(new RemainingRecTimeDevice());
    // Kind 0 makes the window, which is already titled when it is returned.
    CmObject* made = recordTime->createPanel(0);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("RemainingRecTimeDisplayWindow"));
    auto* window = static_cast<RemainingRecTimeDisplayWindow*>(made);
    EXPECT_EQ(std::u16string(window->getTitle().text16()), u"Tiempo de grabaci\u00f3n");
    window->cancel();
    controller().pumpUntilIdle();
}

TEST_F(DisplayFixture, WindowFollowsTheTransportInTheDisplaysFormat)
{
    // A known format of the transport makes the expected title definite, since the display has
    // none of its own yet.
    transport->setDisplayDomainKind(kTimeSeconds);
    TimeDisplayWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(std::string(window->getTitle().text8()), "Time Display - Seconds")
        << "without a format of its own it follows the transport's";
    device->locate(seconds(12.5));
    idle();
    const std::string shown = textOf(window);
    // The test looks for the number inside the text, so the rest of the layout is left open.
    EXPECT_NE(shown.find("12.5"), std::string::npos) << shown;

    // A format of its own, chosen on the settings page.
    IPtr<TimeDisplaySetupView> page =
        IPtr<TimeDisplaySetupView>::adopt(static_cast<TimeDisplaySetupView*>(display->createView(100, device.get())));
    ASSERT_NE(page, nullptr);
    page->getTimeFormat()->selectKind(kTimeSamples);
    page->getTextColor()->setInt(12);
    page->getBackColor()->setInt(3);
    FMessage apply("Apply");
    // One means that the page handled the message.
    EXPECT_EQ(page->notify(&apply), 1);
    EXPECT_EQ(display->getTimeFormat(), kTimeSamples);
    // The open window shows the new settings once the pending updates have run.
    controller().pumpUntilIdle();
    EXPECT_EQ(std::string(window->getTitle().text8()), "Time Display - Samples");
    EXPECT_NE(textOf(window), shown) << "shown again in samples";
    EXPECT_TRUE(window->getDisplay()->getTextFont().color.equals(UColor(12)));
    // A second page reads the values anew, so this checks what was stored and not what the first
    // page still holds.
    IPtr<TimeDisplaySetupView> again =
        IPtr<TimeDisplaySetupView>::adopt(static_cast<TimeDisplaySetupView*>(display->createView(100, device.get())));
    EXPECT_EQ(again->getTextColor()->getInt(), 12);
    EXPECT_EQ(again->getBackColor()->getInt(), 3);
    EXPECT_EQ(again->getTimeFormat()->getDomain().getKind(), kTimeSamples);

    window->cancel();
    controller().pumpUntilIdle();
    // A new position after the window has gone: the transport device must no longer reach it.
    device->locate(seconds(3.0));
    idle();
}

TEST_F(DisplayFixture, WithoutAFormatOfItsOwnTheTitleFollowsTheTransportsNewFormat)
{
    transport->setDisplayDomainKind(kTimeSeconds);
    device->locate(seconds(12.5));
    idle();
    TimeDisplayWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(std::string(window->getTitle().text8()), "Time Display - Seconds");
    const std::string before = textOf(window);

    transport->setDisplayDomainKind(kTimeSamples);
    controller().pumpUntilIdle();
    // The transport has not moved. The new text comes from the changed format, not from a new
    // position.
    idle();
    EXPECT_NE(textOf(window), before) << "shown again in samples";
    EXPECT_EQ(std::string(window->getTitle().text8()), "Time Display - " + kindName(kTimeSamples));
    window->cancel();
}

TEST_F(DisplayFixture, AStoredTimeFormatThatIsNoTimeKindFollowsTheTransport)
{
    transport->setDisplayDomainKind(kTimeSeconds);
    // The values lie above and below the time kinds, with the lowest integer as the extreme.
    for (const int32_t stored : {999, -3, INT32_MIN}) {
        // Written past the settings page, as a stored value from elsewhere would be. The section
        // is created if it is not there yet.
        FDefaultPool::instance().getSection("Time Display", 0, true)->setInt("timeFormat", stored);
        EXPECT_EQ(display->getTimeFormat(), kTimeSeconds) << stored;
        TimeDisplayWindow* window = openWindow();
        ASSERT_NE(window, nullptr);
        device->locate(seconds(12.5));
        idle();
        EXPECT_EQ(std::string(window->getTitle().text8()), "Time Display - Seconds") << stored;
        EXPECT_NE(textOf(window).find("12.5"), std::string::npos) << stored << " " << textOf(window);
        window->cancel();
        controller().pumpUntilIdle();
    }
}

TEST_F(DisplayFixture, ARightClickChoosesTheDisplaysTimeFormatFromItsMenu)
{
    transport->setDisplayDomainKind(kTimeSeconds);
    TimeDisplayWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    const int32_t before = display->getTimeFormat();
    // With Escape alone the handler still has to be called once, which proves that the menu opened
    // and was left without a choice.
    EXPECT_GT(rightClick(window, {kVkEscape}), 0) << "the menu was open";
    EXPECT_EQ(display->getTimeFormat(), before) << "nothing chosen, nothing changed";
    // Three steps down and Return. The test does not rely on which format that is, but it must be
    // another one than seconds.
    rightClick(window, {kVkDown, kVkDown, kVkDown, kVkReturn});
    const int32_t chosen = display->getTimeFormat();
    EXPECT_NE(chosen, before);
    EXPECT_EQ(std::string(window->getTitle().text8()), "Time Display - " + kindName(chosen));
    window->cancel();
}

TEST_F(DisplayFixture, AFormatChosenInOneWindowIsShownByTheDevicesOtherWindow)
{
    transport->setDisplayDomainKind(kTimeSeconds);
    device->locate(seconds(12.5));
    idle();
    TimeDisplayWindow* other = openWindow();
    // Both windows belong to the same device and share its stored format.
    TimeDisplayWindow* clicked = openWindow();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(clicked, nullptr);
    const std::string before = textOf(other);
    rightClick(clicked, {kVkDown, kVkDown, kVkDown, kVkReturn});
    const int32_t chosen = display->getTimeFormat();
    ASSERT_NE(chosen, kTimeSeconds);
    ASSERT_EQ(std::string(clicked->getTitle().text8()), "Time Display - " + kindName(chosen));

    // The transport stands still: no new position comes to redraw the other window.
    EXPECT_EQ(std::string(other->getTitle().text8()), "Time Display - " + kindName(chosen));
    // No Idle is sent after the choice, so the other window must have been redrawn by the change
    // of format itself.
    EXPECT_EQ(textOf(other), textOf(clicked));
    EXPECT_NE(textOf(other), before);
    other->cancel();
    clicked->cancel();
}

TEST_F(DisplayFixture, TheSettingsPageKeepsAFormatChosenInTheWindowWhenItIsAppliedLater)
{
    transport->setDisplayDomainKind(kTimeSeconds);
    IPtr<TimeDisplaySetupView> page =
        IPtr<TimeDisplaySetupView>::adopt(static_cast<TimeDisplaySetupView*>(display->createView(100, device.get())));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getTimeFormat()->getDomain().getKind(), kTimeSeconds);
    TimeDisplayWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    rightClick(window, {kVkDown, kVkDown, kVkDown, kVkReturn});
    const int32_t chosen = display->getTimeFormat();
    ASSERT_NE(chosen, kTimeSeconds);
    // The page has to follow. With its old value it would write seconds back when it is applied
    // for the sake of the colour.
    EXPECT_EQ(page->getTimeFormat()->getDomain().getKind(), chosen) << "the open page shows the new format";

    // Only the colour is edited on the page: its Apply leaves the window's format as it is.
    page->getTextColor()->setInt(12);
    FMessage apply("Apply");
    EXPECT_EQ(page->notify(&apply), 1);
    // Apply stores the format along with the colour, so the format survives because the page was
    // brought up to date before.
    EXPECT_EQ(display->getTimeFormat(), chosen);
    controller().pumpUntilIdle();
    EXPECT_EQ(std::string(window->getTitle().text8()), "Time Display - " + kindName(chosen));
    EXPECT_TRUE(window->getDisplay()->getTextFont().color.equals(UColor(12)));
    window->cancel();
}

TEST_F(DisplayFixture, ASettingsPageWhoseDeviceWasLetGoStillAppliesAndGoesSafely)
{
    IPtr<TimeDisplaySetupView> page =
        IPtr<TimeDisplaySetupView>::adopt(static_cast<TimeDisplaySetupView*>(display->createView(100, device.get())));
    ASSERT_NE(page, nullptr);
    // The device's owner lets it go while its page is still open in the device setup.
    display = nullptr;
    page->getTimeFormat()->selectKind(kTimeSamples);
    page->getTextColor()->setInt(12);
    FMessage apply("Apply");
    EXPECT_EQ(page->notify(&apply), 1);
    // The third argument is what comes back when nothing is stored. It differs from the expected
    // value, so a setting that was not written would show.
    EXPECT_EQ(readDisplaySetting("Time Display", "textColor", 1), 12);
    EXPECT_EQ(readDisplaySetting("Time Display", "timeFormat", -1), kTimeSamples);
    page = nullptr;
}

TEST_F(DisplayFixture, AWindowOrPageWhoseDeviceWasLetGoStillWorksAndGoesSafely)
{
    const struct
    {
        const char* what;
        bool recordTime;
        // The kind passed on when the view is made: 0 for a window, 100 for a settings page.
        int32_t kind;
    } cases[] = {{"time display window", false, 0},
                 {"record time window", true, 0},
                 {"record time page", true, 100}};
    for (const auto& row : cases) {
        IPtr<PDevice> owner;
        CmObject* made = nullptr;
        if (row.recordTime) {
            auto* recordTime = new RemainingRecTimeDevice();
            owner = IPtr<PDevice>::adopt(recordTime);
            made = recordTime->createPanel(row.kind);
        } else {
            auto* timeDisplay = new TimeDisplayDevice();
            owner = IPtr<PDevice>::adopt(timeDisplay);
            made = timeDisplay->createView(row.kind, device.get());
        }
        ASSERT_NE(made, nullptr) << row.what;
        // Copied before the device is let go; the page's settings are looked up under this name
        // afterwards.
        const std::string name = owner->getName();
        // The device's owner lets it go while its window or page is still open.
        owner = nullptr;
        if (row.kind == 100) {
            IPtr<TDisplaySetupView> page = IPtr<TDisplaySetupView>::adopt(static_cast<TDisplaySetupView*>(made));
            page->getTextColor()->setInt(13);
            FMessage apply("Apply");
            EXPECT_EQ(page->notify(&apply), 1) << row.what;
            EXPECT_EQ(readDisplaySetting(name.c_str(), "textColor", 1), 13) << row.what;
            continue;
        }
        // This takes a reference beside the window's own, so the pointer stays valid through
        // cancel; the page above is adopted instead, as nothing else holds it.
        IPtr<TDisplayPanel> window(static_cast<TDisplayPanel*>(made));
        const std::string title = window->getTitle().text8();
        // The title is emptied first. That it comes back shows that the update below really ran
        // without the device.
        window->setTitle(ConstString(u""));
        if (row.recordTime)
            window->onChanged(nullptr, kMsgChanged);
        else
            static_cast<TimeDisplayWindow*>(window.get())->showPosition(2.0);
        EXPECT_EQ(std::string(window->getTitle().text8()), title) << row.what;
        window->cancel();
        controller().pumpUntilIdle();
    }
}

TEST_F(DisplayFixture, DigitsGrowWithTheHeightAndShrinkToTheWidthButNotBelowEleven)
{
    TimeDisplayWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        int32_t width, height;
    } cases[] = {{300, 60}, {550, 110}, {130, 110}, {300, 25}};
    // The sizes cover a middle one, the largest, a tall narrow one where the width decides, and
    // the lowest one.
    for (const Case& c : cases) {
        window->setSize(UPoint(c.width, c.height));
        // Showing a position after the resize gives the text whose width the font is then measured
        // against.
        window->showPosition(1234.5);
        const UFont& font = window->getDisplay()->getTextFont();
        String text;
        window->getDisplay()->getDisplayText(text);
        EXPECT_LE(font.size, c.height) << c.width << "x" << c.height;
        EXPECT_GE(font.size, TDisplayPanel::kSmallestFont);
        // At the smallest size the text may be wider than the window, since the digits do not
        // shrink any further.
        if (font.size > TDisplayPanel::kSmallestFont) {
            EXPECT_LE(getStringWidthWithFont(font, text.text16()), c.width) << c.width << "x" << c.height;
        }
        // Below the full height it must be the width that held the size back, so one size more has
        // to be too wide.
        if (font.size < c.height) {
            UFont larger(font);
            larger.setSize(font.size + 1);
            EXPECT_GT(getStringWidthWithFont(larger, text.text16()), c.width) << "the largest size that fits";
        }
    }
    window->cancel();
}

TEST_F(DisplayFixture, WindowSizeIsHeldToItsLimitsAndStoredWhenItCloses)
{
    FDefaults* section = FDefaultPool::instance().getSection("TimeDisplayWindow", 0, true);
    // One stored size is above the limits and one below: 1000 is cut to 550 and 5 is raised to 25.
    section->setInt("Width", 1000);
    section->setInt("Height", 5);
    TimeDisplayWindow* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getWidth(), 550);
    EXPECT_EQ(window->getHeight(), 25);
    // Within the limits, and different from the size it opened with, so the values read below can
    // only stem from the closing window.
    window->setSize(UPoint(200, 90));
    window->cancel();
    controller().pumpUntilIdle();
    int32_t width = 0, height = 0;
    ASSERT_TRUE(section->getIntChecked("Width", width));
    ASSERT_TRUE(section->getIntChecked("Height", height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 90);
}

TEST(RemainingRecTime, MinutesShowAsHoursAndMinutes)
{
    struct Case
    {
        int32_t minutes;
        const char* text;
    } cases[] = {{0, "0h 00min"}, {59, "0h 59min"}, {61, "1h 01min"}, {3840, "64h 00min"}, {-5, "0h 00min"}};
    for (const Case& c : cases) {
        String text;
        RemainingRecTimeDevice::formatMinutes(c.minutes, text);
        EXPECT_EQ(std::string(text.text8()), c.text) << c.minutes;
    }
}

// A translation outside the system code page is shown whole around the numbers.
TEST(RemainingRecTime, ATranslationOutsideTheCodePageShowsWhole)
{
    // The whole format is translated, and the translation keeps both placeholders in their order,
    // as the numbers are put into it.
    TestLanguage language({{u"%dh %02dmin", u"%d\u0447 %02d\u043C\u0438\u043D"}});
    if (!language.foundNoStrings())
        GTEST_SKIP() << "the process translator holds a language of its own";
    ASSERT_TRUE(language.loaded());
    String text;
    RemainingRecTimeDevice::formatMinutes(61, text);
    // Converted to UTF-8 before the bytes are read, because the system code page may not have
    // these letters.
    text.toMultiByte(kCodePageUtf8);
    EXPECT_EQ(std::string(text.text8()), "1\xD1\x87 01\xD0\xBC\xD0\xB8\xD0\xBD");
}

TEST_F(DisplayFixture, AClosedDisplayWindowGivesUpItsOwnReferenceAtTheNextIdle)
{
    // Used by the two record time rows; the time display rows use the fixture's device.
    IPtr<RemainingRecTimeDevice> recordTime = IPtr<RemainingRecTimeDevice>::adopt(new RemainingRecTimeDevice());
    const struct
    {
        const char* how;
        bool recordTime;
        bool byUser;
        bool reopened;
    } cases[] = {{"time display, close box", false, true, false},
                 {"time display, closed by the program", false, false, false},
                 {"record time display, close box", true, true, false},
                 {"record time display, closed by the program", true, false, false},
                 {"time display, opened again before the idle", false, true, true}};
    for (const auto& row : cases) {
        CmObject* made = row.recordTime ? recordTime->createPanel(0) : display->createView(0, device.get());
        ASSERT_NE(made, nullptr) << row.how;
        // The test's own reference, so that the window can still be asked about its state after it
        // has given up its own.
        IPtr<TDisplayPanel> window(static_cast<TDisplayPanel*>(made));
        ASSERT_TRUE(window->close(row.byUser)) << row.how;
        if (row.reopened) {
            ASSERT_TRUE(window->open()) << row.how;
        }
        // One idle pass. Closing leaves the window uncancelled until here, which gives it the
        // chance to be opened again.
        controller().idle(false);
        // A window opened again must be left alone, although its close had already marked it for
        // the idle.
        EXPECT_EQ(window->isCanceled(), !row.reopened) << row.how;
        if (row.reopened) {
            EXPECT_TRUE(window->isOpen()) << row.how;
            // The reopened window still holds its own reference, so it is cancelled here before
            // the count is compared.
            window->cancel();
        }
        // Only the test's reference is left: the window goes with it, its views and the
        // devices it heard.
        EXPECT_EQ(window->getRefCount(), 1) << row.how;
    }
}

// An audio device of the studio that counts its instances, heard by the record time window.
class CountedAudioDevice : public PAudioDevice
{
public:
    CountedAudioDevice() : PAudioDevice("Counted Audio") { ++alive; }
    // This and the answers below are fixed: the device serves to be counted and to send changes,
    // and no audio runs.
    bool isClockedExternally() const override { return false; }
    bool isPullFactorSupported(double pull) const override { return pull == 1.0; }
    double getPullFactor() const override { return 1.0; }
    bool isSampleRateSupported(double rate) const override { return rate == 48000.0; }
    double getSampleRate() const override { return 48000.0; }
    void setSampleRate(double, double, bool) override {}
    double getHardwarePullFactor() const override { return 1.0; }
    double getHardwareSampleRate() const override { return 48000.0; }
    bool checkSampleRate(double, bool, std::string*) const override { return false; }
    bool checkPullFactor(double, bool, std::string*) const override { return false; }
    bool setRecordBitDepth(int32_t) override { return true; }
    int32_t getRecordBitDepth() const override { return 24; }
    int32_t suspendEngine(bool) override { return 0; }
    int32_t resumeEngine() override { return 0; }

    // Shared by the instances and not reset, so a test compares it with the value it had at the
    // start.
    static inline int alive = 0;

protected:
    // Protected, so instances are made with new and end when their last reference is released.
    ~CountedAudioDevice() override { --alive; }
};

TEST_F(DisplayFixture, RemainingRecordTimeWindowKeepsTheDevicesItHearsWhileItLives)
{
    IPtr<RemainingRecTimeDevice> recordTime = IPtr<RemainingRecTimeDevice>::adopt(new RemainingRecTimeDevice());
    const int aliveBefore = CountedAudioDevice::alive;
    auto* audio = new CountedAudioDevice();
    // There is no addRef here: the studio takes over the reference from new, and the plain pointer
    // is valid only as long as someone else holds the device.
    ASSERT_TRUE(studio->addDevice(audio, PDeviceNode::kBuiltIn));
    CmObject* made = recordTime->createPanel(0);
    ASSERT_NE(made, nullptr);
    auto* window = static_cast<RemainingRecTimeDisplayWindow*>(made);
    // A title the window would not choose itself, so that its return to the proper one shows that
    // the change was heard.
    window->setTitle(ConstString("changed"));

    // The studio lets its devices go while the window is still open.
    studio->releaseDevices();
    EXPECT_EQ(CountedAudioDevice::alive, aliveBefore + 1) << "the window still hears the device";
    // A failed expectation does not end the test, and the device may be touched only while it
    // still exists.
    if (CountedAudioDevice::alive == aliveBefore + 1) {
        audio->changed();
        EXPECT_EQ(std::string(window->getTitle().text8()), "Record Time Max") << "a change of it is heard";
    }
    window->cancel();
    // The window lets go of the device when it is destroyed, and that happens in the pump and not
    // in cancel.
    controller().pumpUntilIdle();
    EXPECT_EQ(CountedAudioDevice::alive, aliveBefore) << "it goes with the window";
}

TEST_F(DisplayFixture, RemainingRecordTimeWindowTakesItsColoursFromItsPage)
{
    IPtr<RemainingRecTimeDevice> recordTime = IPtr<RemainingRecTimeDevice>::adopt(new RemainingRecTimeDevice());
    EXPECT_STREQ(recordTime->getName(), "Record Time Max");
    // Of the kinds used here, 0 and 100 give a window and a page; 3 gives null.
    EXPECT_EQ(recordTime->createPanel(3), nullptr);
    CmObject* made = recordTime->createPanel(0);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("RemainingRecTimeDisplayWindow"));
    auto* window = static_cast<RemainingRecTimeDisplayWindow*>(made);
    EXPECT_EQ(textOf(window), "0h 00min") << "no audio engine: nothing left";
    EXPECT_EQ(std::string(window->getTitle().text8()), "Record Time Max");
    EXPECT_TRUE(window->getDisplay()->getTextFont().color.equals(UColor(1))) << "white by default";

    IPtr<TDisplaySetupView> page = IPtr<TDisplaySetupView>::adopt(static_cast<TDisplaySetupView*>(recordTime->createPanel(100)));
    ASSERT_NE(page, nullptr);
    // The page starts from the defaults, colour 1 for the text and 0 for the background, as
    // nothing has been stored yet.
    EXPECT_EQ(page->getTextColor()->getInt(), 1);
    EXPECT_EQ(page->getBackColor()->getInt(), 0);
    page->getTextColor()->setInt(14);
    FMessage apply("Apply");
    EXPECT_EQ(page->notify(&apply), 1);
    // The open window takes the new colour over once the change has been worked off.
    controller().pumpUntilIdle();
    EXPECT_TRUE(window->getDisplay()->getTextFont().color.equals(UColor(14))) << "changed without reopening";
    window->cancel();
    controller().pumpUntilIdle();
}

} // namespace
} // namespace vorn
