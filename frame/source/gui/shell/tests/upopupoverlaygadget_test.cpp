// Tests of popup overlays on the headless display, driven as a user drives them: the gadget
// clicked or its key command sent, the panel's controls reached with the arrow keys and pressed
// with Space, Escape closing it, the panel placed beside a clicked gadget, a template without
// controls opening nothing, a gadget the skin builds opening by a click, the masker refitted
// after a changed setting, the auto-close time on the loop's clock, the panel's resizes placed
// by the controller and the panel following its moved window.
#include "gui/shell/upopupoverlaygadget.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/udesktop.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/os/headlessbackend.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/skin/uanimationclock.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vorn {
namespace {

using shelltest::kVkEscape;
constexpr uint8_t kVkSpace = 0x20;
constexpr uint8_t kVkRight = 0x27;
constexpr uint8_t kVkLeft = 0x25;

constexpr const char* kSkin = R"(<skin><templates>
  <template name="Overlay" size="0,0,200,40">
    <switch name="left" title="Left" style="onoff" size="10,10,80,20"/>
    <switch name="right" title="Right" style="onoff" size="110,10,80,20"/>
  </template>
  <template name="NoControls" size="0,0,200,40">
    <view name="nothing" size="10,10,180,20"/>
  </template>
  <template name="TitleBar" size="0,0,600,40">
    <popupoverlaygadget template="Overlay" maskcolor="#102030" size="560,10,20,20"/>
  </template>
</templates></skin>)";

// The real loop with a clock the test moves: the auto-close time runs only when it does.
class OverlayClockLoop : public UEventLoop
{
public:
    uint32_t getTicks() override { return now; }
    uint32_t now = 1000;
};

// Runs one step of a test inside the overlay's popup loop every other delivery pass, after the
// loop dispatched the input posted meanwhile. Each step waits one pass, so that a message posted
// before it (the "OpenOverlay" that runs the loop) is always delivered first. Until the panel
// is open it waits. Past its step limit it closes the panel
// (or stops waiting), so that a test that fails never hangs.
class OverlayProbe : public CmObject
{
public:
    explicit OverlayProbe(std::function<bool(int step)> run) : run_(std::move(run)) {}
    void start() { FMessenger::instance()->postMessage(this, new FMessage("Step"), false, 1); }
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("Step"))
            return CmObject::notify(message);
        UPopupOverlayOptionPopup* popup = UPopupOverlayController::instance().getPopup();
        if (!popup || !popup->isOpen()) {
            if (steps > 0)
                stepsWhileOpen = steps;
            else if (++waits <= kStepLimit)
                start();
            return 1;
        }
        ++steps;
        if (steps > kStepLimit) {
            popup->cancel();
            return 1;
        }
        if (run_(steps))
            start();
        return 1;
    }

    static constexpr int kStepLimit = 30;
    int steps = 0;
    int stepsWhileOpen = 0;

private:
    std::function<bool(int)> run_;
    int waits = 0;
};

class PopupOverlay : public shelltest::ShellTest
{
protected:
    PopupOverlay() : shelltest::ShellTest(std::make_unique<OverlayClockLoop>())
    {
        UpdateHandler::instance();
        OsMonitor monitor;
        monitor.rect = Rect(0, 0, 1600, 1000);
        monitor.workArea = monitor.rect;
        monitor.primary = true;
        display().setMonitors({monitor});
        values->newValue(values, 1, "left");
        values->newValue(values, 2, "right");
        owner = new UWindow(URect(100, 100, 700, 500), ConstString("Owner"));
        owner->addRef();
        gadget = new UPopupOverlayGadget(URect(560, 10, 580, 30), nullptr, nullptr, values->asController(),
                                         ConstString("Overlay"), UColor(uint32_t(0x202020)));
        gadget->addRef();
        owner->addView(gadget);
        EXPECT_TRUE(owner->open());
        owner->activate();
    }
    ~PopupOverlay() override
    {
        owner->cancel();
        owner->release();
        gadget->release();
    }
    // Delivers the posted messages: an overlay opened meanwhile runs until the keys posted
    // before close it.
    void pump()
    {
        controller().flushDeferred();
        for (int i = 0; i < 50 && display().countPendingEvents() > 0; ++i)
            controller().processOne();
        for (int i = 0; i < 3; ++i)
            FMessenger::instance()->deliverPostedMessages();
        for (int i = 0; i < 50 && display().countPendingEvents() > 0; ++i)
            controller().processOne();
    }
    int32_t valueOf(const char* name) { return values->getValueByName(name)->getInt(); }
    OverlayClockLoop& loop() { return static_cast<OverlayClockLoop&>(UEventLoop::instance()); }
    // Opens the overlay by the key command's path (centred) and runs the probe inside it.
    void runOverlay(OverlayProbe* probe)
    {
        IPtr<UView> view = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("Overlay", values->asController()));
        ASSERT_NE(view.get(), nullptr);
        UPopupOverlayController::instance().open(gadget, owner, view.get(), UColor(uint32_t(0)));
        probe->start();
        pump();
        ASSERT_EQ(UPopupOverlayController::instance().getPopup(), nullptr) << "the overlay closed";
    }

    GlobalSkin skin{kSkin};
    IPtr<UValueContainer> values = IPtr<UValueContainer>::adopt(new UValueContainer());
    UWindow* owner = nullptr;
    UPopupOverlayGadget* gadget = nullptr;
};

TEST_F(PopupOverlay, ArrowsMoveAmongTheControlsSpacePressesAndEscapeCloses)
{
    ASSERT_TRUE(skin.installed());
    // The first control has the focus; Right reaches the right one, Right again finds nothing
    // further right and keeps it; Space presses it; Escape closes. The keys wait for the panel.
    for (uint8_t key : {kVkRight, kVkRight, kVkSpace, kVkEscape})
        pressKey(key, key == kVkSpace ? U' ' : 0);
    gadget->getValue()->setInt(1);
    controller().flushDeferred();
    EXPECT_EQ(gadget->getValue()->getInt(), 0) << "the gadget switches back when it hears of it";
    pump();
    EXPECT_EQ(valueOf("right"), 1);
    EXPECT_EQ(valueOf("left"), 0);
    EXPECT_EQ(UPopupOverlayController::instance().getPopup(), nullptr) << "closed";
    EXPECT_EQ(UPopupOverlayController::instance().getMasker(), nullptr);

    for (uint8_t key : {kVkRight, kVkLeft, kVkSpace, kVkEscape})
        pressKey(key, key == kVkSpace ? U' ' : 0);
    gadget->getValue()->setInt(1);
    pump();
    EXPECT_EQ(valueOf("left"), 1) << "Left came back to the first control";
    EXPECT_EQ(valueOf("right"), 1);
}

TEST_F(PopupOverlay, ATemplateWithoutControlsOpensNothing)
{
    ASSERT_TRUE(skin.installed());
    IPtr<UPopupOverlayGadget> empty(new UPopupOverlayGadget(URect(10, 10, 30, 30), nullptr, nullptr,
                                                             values->asController(), ConstString("NoControls"),
                                                             UColor(uint32_t(0))));
    empty->release();
    owner->addView(empty.get());
    empty->addRef();
    empty->getValue()->setInt(1);
    controller().flushDeferred();
    EXPECT_EQ(empty->getValue()->getInt(), 0);
    EXPECT_FALSE(FMessenger::instance()->hasMessages(static_cast<CmObject*>(&UPopupOverlayController::instance())))
        << "nothing to open";
}

TEST_F(PopupOverlay, AClickedGadgetAnchorsThePanelAndAKeyCommandCentresIt)
{
    ASSERT_TRUE(skin.installed());
    UPopupOverlayController& overlay = UPopupOverlayController::instance();
    IPtr<UView> view = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("Overlay", values->asController()));
    ASSERT_NE(view.get(), nullptr);
    const URect window(100, 100, 700, 500);
    // By the key command: centred in the window.
    overlay.open(gadget, owner, view.get(), UColor(uint32_t(0)));
    EXPECT_EQ(overlay.overlayRect(), window);
    EXPECT_EQ(overlay.placePopup(URect(0, 0, 200, 40)), URect(300, 280, 500, 320));
    // Clicked in the upper right quarter: right edges aligned, 6 pixels below the gadget.
    gadget->FAttributeList::setInt(ConstString(UPopupOverlayGadget::kMouseInitiated), 1);
    const URect placed = overlay.placePopup(URect(0, 0, 200, 40));
    EXPECT_EQ(placed.right, 100 + 580);
    EXPECT_EQ(placed.top, 100 + 30 + 6);
    EXPECT_EQ(placed.getWidth(), 200);
    // Let the posted opening run and close.
    pressKey(kVkEscape);
    pump();
    EXPECT_FALSE(gadget->isMouseInitiated()) << "cleared when the overlay closed";
}

TEST_F(PopupOverlay, TheKeyCommandOpensOnlyWhileTheGadgetsWindowIsInFront)
{
    ASSERT_TRUE(skin.installed());
    ASSERT_TRUE(UPopupOverlayGadget::registerCommands());
    EXPECT_NE(GCommandManager::instance()->findCommand("Windows", "Inline: Settings"), nullptr);
    gadget->setString8(ConstString("commandCategory"), "Windows", true);
    gadget->setString8(ConstString("commandName"), "Inline: Settings", true);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Windows", "Inline: Settings"));
    FMessage interpret("Interpret");
    interpret.setObject("Action", action.get(), false);
    IPtr<GAction> other = IPtr<GAction>::adopt(new GAction("Windows", "Inline: View Layout"));
    FMessage otherInterpret("Interpret");
    otherInterpret.setObject("Action", other.get(), false);
    EXPECT_EQ(gadget->notify(&otherInterpret), 0) << "another gadget's command";

    IPtr<UWindow> front(new UWindow(URect(800, 100, 1000, 300), ConstString("Front")));
    ASSERT_TRUE(front->open());
    front->activate();
    ASSERT_NE(UDesktop::instance()->getActiveWindow(), owner);
    EXPECT_EQ(gadget->notify(&interpret), 0) << "its window is not in front";
    front->cancel();

    owner->activate();
    ASSERT_EQ(UDesktop::instance()->getActiveWindow(), owner);
    pressKey(kVkSpace, U' ');
    pressKey(kVkEscape);
    EXPECT_EQ(gadget->notify(&interpret), 1);
    pump();
    EXPECT_EQ(valueOf("left"), 1) << "the overlay opened and its first control was pressed";
}

// The first gadget below the view, searched deeply; null when none.
UPopupOverlayGadget* findGadget(UView* view)
{
    if (view->isTypeOf("UPopupOverlayGadget", true))
        return static_cast<UPopupOverlayGadget*>(view);
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child))
        if (UPopupOverlayGadget* found = findGadget(child))
            return found;
    return nullptr;
}

TEST_F(PopupOverlay, AGadgetTheSkinBuildsOpensItsTemplateByAClick)
{
    ASSERT_TRUE(skin.installed());
    UView* bar = UIWizard::getGlobal()->createView("TitleBar", values->asController());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(owner->addView(bar));
    UPopupOverlayGadget* built = findGadget(bar);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(std::string(built->getTemplateName().text8()), "Overlay");
    EXPECT_TRUE(built->getColour().equals(UColor(uint32_t(0x102030)))) << "the mask colour";
    EXPECT_EQ(built->getFrameRect(), URect(560, 10, 580, 30));

    // A click opens it; Space presses its first control; Escape closes it.
    IPtr<OverlayProbe> probe = IPtr<OverlayProbe>::adopt(new OverlayProbe([&](int step) {
        if (step == 1) {
            pressKey(kVkSpace, U' ');
            pressKey(kVkEscape);
        }
        return true;
    }));
    probe->start();
    click(built);
    // The click's change reaches the gadget on the loop's next pass.
    pump();
    pump();
    EXPECT_EQ(probe->stepsWhileOpen, 1) << "opened, and closed by the keys of its first step";
    EXPECT_EQ(valueOf("left"), 1) << "the template's panel opened for the controller";
    EXPECT_EQ(UPopupOverlayController::instance().getPopup(), nullptr) << "closed";
    EXPECT_FALSE(built->isMouseInitiated());
}

TEST_F(PopupOverlay, EightSecondsWithoutAKeyCloseThePanelAndAKeyRestartsTheTime)
{
    ASSERT_TRUE(skin.installed());
    bool openAfterKey = false;
    bool openBeforeTimeout = false;
    IPtr<OverlayProbe> probe = IPtr<OverlayProbe>::adopt(new OverlayProbe([&](int step) {
        switch (step) {
        case 1:
            loop().now += 7000;
            pressKey(kVkRight);
            return true;
        case 2:
            // The key came 7 seconds after the opening: the time starts again from here.
            loop().now += 7000;
            return true;
        case 3:
            openAfterKey = UPopupOverlayController::instance().getPopup() != nullptr;
            loop().now += 999;
            return true;
        case 4:
            openBeforeTimeout = UPopupOverlayController::instance().getPopup() != nullptr;
            loop().now += 1;
            return true;
        default:
            return true;
        }
    }));
    runOverlay(probe.get());
    EXPECT_TRUE(openAfterKey) << "14 seconds after the opening, 7 after the key";
    EXPECT_TRUE(openBeforeTimeout) << "7999 ms after the key";
    EXPECT_EQ(probe->stepsWhileOpen, 4) << "closed on the pass after 8000 ms without a key";
    EXPECT_EQ(UPopupOverlayController::instance().getMasker(), nullptr) << "the masker went with it";
}

TEST_F(PopupOverlay, APanelResizedWhileOpenIsPlacedByTheControllerAndKeptToItsContentsHeight)
{
    ASSERT_TRUE(skin.installed());
    URect before;
    URect atOnce;
    URect placed;
    IPtr<OverlayProbe> probe = IPtr<OverlayProbe>::adopt(new OverlayProbe([&](int step) {
        UPopupOverlayOptionPopup* popup = UPopupOverlayController::instance().getPopup();
        if (step == 1) {
            before = popup->getFrameRect();
            popup->setFrame(URect(before.left, before.top, before.left + 300, before.top + 100), true);
            atOnce = popup->getFrameRect();
            return true;
        }
        placed = popup->getFrameRect();
        popup->postClose();
        return false;
    }));
    runOverlay(probe.get());
    EXPECT_EQ(before, URect(300, 280, 500, 320)) << "centred in the window";
    EXPECT_EQ(atOnce, before) << "not applied directly";
    EXPECT_EQ(placed, URect(250, 280, 550, 320)) << "the new width centred, no taller than the panel's content";
}

// Resizes that come faster than the message loop delivers them (a panel growing step by step
// in one pass) leave the panel at the last of them.
TEST_F(PopupOverlay, APanelResizedTwiceBeforeTheLoopRunsTakesTheLastSize)
{
    ASSERT_TRUE(skin.installed());
    URect placed;
    IPtr<OverlayProbe> probe = IPtr<OverlayProbe>::adopt(new OverlayProbe([&](int step) {
        UPopupOverlayOptionPopup* popup = UPopupOverlayController::instance().getPopup();
        if (step == 1) {
            const URect before = popup->getFrameRect();
            popup->setFrame(URect(before.left, before.top, before.left + 300, before.top + 40), true);
            popup->setFrame(URect(before.left, before.top, before.left + 400, before.top + 40), true);
            return true;
        }
        placed = popup->getFrameRect();
        popup->postClose();
        return false;
    }));
    runOverlay(probe.get());
    EXPECT_EQ(placed, URect(200, 280, 600, 320)) << "the second width, centred in the window";
}

TEST_F(PopupOverlay, AChangedSettingFitsTheMaskerToItsResizedWindow)
{
    ASSERT_TRUE(skin.installed());
    URect beforeChange;
    URect afterChange;
    IPtr<OverlayProbe> probe = IPtr<OverlayProbe>::adopt(new OverlayProbe([&](int step) {
        UPopupOverlayController& overlay = UPopupOverlayController::instance();
        if (step == 1) {
            owner->setSize(UPoint(800, 600));
            beforeChange = overlay.getMasker()->getFrameRect();
            values->getValueByName("left")->setInt(1);
            return true;
        }
        afterChange = overlay.getMasker()->getFrameRect();
        overlay.getPopup()->postClose();
        return false;
    }));
    runOverlay(probe.get());
    EXPECT_EQ(beforeChange, URect(100, 100, 700, 500)) << "a resize alone leaves the masker";
    EXPECT_EQ(afterChange, URect(100, 100, 900, 700)) << "the setting's change fits it again";
}

struct OwnerMoveCase
{
    bool byMouse;
    bool glides;
    URect expected;
};

TEST_F(PopupOverlay, AKeyOpenedPanelFollowsItsMovedWindowAndAClickOpenedOneStays)
{
    ASSERT_TRUE(skin.installed());
    // The window moves from (100, 100) to (800, 400): a key-opened panel comes back into it,
    // centred; one opened by a click stays beside where the gadget was.
    // The key-opened panel glides there in 200 ms: right after the move it has not jumped.
    const OwnerMoveCase cases[] = {
        {false, true, URect(1000, 580, 1200, 620)},
        {true, false, URect(480, 136, 680, 176)},
    };
    for (const OwnerMoveCase& c : cases) {
        SCOPED_TRACE(c.byMouse ? "by a click" : "by the key command");
        owner->setPosition(UPoint(100, 100));
        if (c.byMouse)
            gadget->FAttributeList::setInt(ConstString(UPopupOverlayGadget::kMouseInitiated), 1);
        URect before;
        URect atMove;
        bool gliding = false;
        URect after;
        IPtr<OverlayProbe> probe = IPtr<OverlayProbe>::adopt(new OverlayProbe([&](int step) {
            UPopupOverlayOptionPopup* popup = UPopupOverlayController::instance().getPopup();
            if (step == 1) {
                before = popup->getFrameRect();
                owner->setPosition(UPoint(800, 400));
                atMove = popup->getFrameRect();
                gliding = UAnimationService::isRunning(popup);
                return true;
            }
            // The glide's end, whatever part of it the loop's timer ran already.
            UAnimationClock::instance().finishAll(popup);
            after = popup->getFrameRect();
            popup->postClose();
            return false;
        }));
        runOverlay(probe.get());
        EXPECT_EQ(gliding, c.glides);
        EXPECT_EQ(atMove, before);
        EXPECT_EQ(after, c.expected);
    }
}

} // namespace
} // namespace vorn
