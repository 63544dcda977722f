// Tests of popup overlays on the headless display, driven as a user drives them: the gadget
// clicked or its key command sent, the panel's controls reached with the arrow keys and pressed
// with Space, Escape closing it, the panel placed beside a clicked gadget, and a template
// without controls opening nothing.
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
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"

#include <gtest/gtest.h>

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
</templates></skin>)";

class PopupOverlay : public shelltest::ShellTest
{
protected:
    PopupOverlay()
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

} // namespace
} // namespace vorn
