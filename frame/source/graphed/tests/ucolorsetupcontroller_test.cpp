// Tests of the colour set-up dialog's controller on a template built through the skin builder:
// the basic set, the edit colour and its numbers, the commands and what OK and Cancel keep.
#include "graphed/ucolorsetupcontroller.h"

#include "collect/fmessenger.h"
#include "graphed/ucolorset.h"
#include "graphed/ucolorsetcontroller.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucolorcell.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/dialogs/ucolorpickers.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "gui/view/tests/viewtesting.h"
#include "gui/view/ulabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorn {
namespace {

using viewtest::findView;

using controltest::ControlTest;

// The view names are how the tests reach the controller's parts. SetupTest has a name for each of
// them, so one open() gives both cell grids, both labels, the edit cell and the two selectors.
// SetupDialogTest has only the custom grid and the edit cell, plus the ok and cancel buttons a
// modal run needs.
constexpr const char* kTemplate = R"(<skin><templates><template name="SetupTest" size="0,0,600,400">
  <view name="BasicColors" size="0,0,200,120"/>
  <view name="CustomColors" size="0,130,200,250"/>
  <view name="BasicSetName" size="210,0,400,20"/>
  <view name="CustomSetName" size="210,30,400,50"/>
  <view name="ChooseColorCell" size="210,60,240,90"/>
  <view name="RoundSelector" size="250,60,351,161"/>
  <view name="LumSelector" size="360,60,380,160"/>
</template>
<template name="SetupDialogTest" size="0,0,300,300" buttons="ok|cancel">
  <view name="CustomColors" size="0,0,200,200"/>
  <view name="ChooseColorCell" size="210,0,240,30"/>
</template></templates></skin>)";


// Builds the views of a template around one controller without opening a window. Tests act on the
// controller's named values as a user would on the controls, then compare the working set, the
// edit cell and the set they passed in.
class ColorSetupTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        skintest::parseSkin(kTemplate, skin_);
        ASSERT_TRUE(skin_.ok);
        UIWizard* wizard = UIWizard::getGlobal();
        // Remembered before the wizard is given the test's description, because the wizard is
        // global and TearDown has to put the earlier one back for the next test.
        previous_ = IPtr<UIDescription>(wizard->getDescription());
        wizard->setDescription(skin_.description);
        // Two entries are enough to tell first from last. Their colours, 0x112233 and 0x445566,
        // are the numbers later tests expect wherever an entry must have stayed untouched.
        custom_ = IPtr<UColorSet>::adopt(new UColorSet(ConstString("My Colors")));
        custom_->addColor(ConstString("one"), 0x112233);
        custom_->addColor(ConstString("two"), 0x445566);
    }
    void TearDown() override
    {
        // The views go before the controller they were built with, and both go before the earlier
        // description returns.
        top_.reset();
        controller_.reset();
        UIWizard::getGlobal()->setDescription(previous_.get());
        ControlTest::TearDown();
    }
    // Replaces the controller and, unless buildTemplate is false, the view tree too. Tests pass
    // false when the values alone are enough or when they build the views from another
    // description. A null basic set makes the controller supply its own.
    void open(UColorSet* basic, UColorSet* custom, bool buildTemplate = true)
    {
        controller_ = IPtr<UColorSetupController>::adopt(new UColorSetupController(basic, custom, "SetupTest"));
        if (buildTemplate)
            top_ = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("SetupTest", controller_->asController()));
    }
    UValue* value(const char* name) { return controller_->getValue(name); }
    // A command is a value like the colour numbers: setting it to 1 is the button press, and
    // passing true lets the change reach the controller.
    void press(const char* name) { value(name)->setInt(1, true); }
    // Returns the name of the index-th label in the order findView visits the tree, or an empty
    // string when there are fewer. The type test comes first in the condition, so seen counts
    // labels alone: for index 1 the first label compares 0 with 1 and fails, the second compares 1
    // with 1 and is found.
    std::string label(int32_t index)
    {
        int32_t seen = 0;
        UView* found = findView(top_.get(), [&](UView* v) { return v->isTypeOf("ULabel", true) && seen++ == index; });
        return found ? String(found->getName()).text8() : "";
    }

    skintest::ParsedSkin skin_;
    IPtr<UIDescription> previous_;
    IPtr<UColorSet> custom_;
    IPtr<UColorSetupController> controller_;
    IPtr<UView> top_;
};

TEST_F(ColorSetupTest, WithoutABasicSetTheStandardColoursAreShown)
{
    open(nullptr, custom_.get());
    ASSERT_NE(top_, nullptr);
    UColorSet* basic = controller_->getBasicSet();
    ASSERT_EQ(basic->count(), 30);
    // The expected colour is asked of UColor, so the test does not repeat the palette and needs no
    // change if the palette does.
    EXPECT_EQ(basic->getColor(5), UColor(5).getRGB());
    EXPECT_EQ(std::string(basic->getSetName().text8()), "Standard Colors");
    // The basic set's label stands before the custom one in the template, which makes it label 0.
    EXPECT_EQ(label(0), "Standard Colors");
    EXPECT_EQ(label(1), "My Colors");
    ASSERT_NE(controller_->getBasicController(), nullptr);
    EXPECT_EQ(controller_->getBasicController()->countCells(), 30);
    EXPECT_EQ(controller_->getCustomController()->countCells(), 2);
    EXPECT_NE(controller_->getEditCell(), nullptr);
    EXPECT_NE(controller_->getColorCircle(), nullptr);
    EXPECT_NE(controller_->getLumSelector(), nullptr);
}

TEST_F(ColorSetupTest, MovingRedToZeroUpdatesTheEditColourNumbersAndSelectors)
{
    open(nullptr, custom_.get());
    // The edit colour starts with red 255, green 128 and blue 64. Taking red to 0 must leave the
    // other two alone, which gives 0x008040.
    controller_->setEditColor(UColor(0xFF8040u));
    value("red")->setInt(0, true);
    EXPECT_EQ(controller_->getEditCell()->getColor().getRGB(), 0x008040u);
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t luminance = 0;
    // The expected hue, saturation and luminance come from the same conversion UColor offers
    // everyone, so rounding cannot make the numbers differ.
    UColor(0x008040u).getHSL(hue, saturation, luminance);
    EXPECT_EQ(value("hue")->getInt(), hue);
    EXPECT_EQ(value("sat")->getInt(), saturation);
    EXPECT_EQ(value("lum")->getInt(), luminance);
    EXPECT_EQ(controller_->getColorCircle()->getHue(), hue);
    EXPECT_EQ(controller_->getLumSelector()->getLuminance(), luminance);
}

TEST_F(ColorSetupTest, HlsNumbersAndDragsSetTheRgbNumbers)
{
    open(nullptr, custom_.get());
    // Hue and saturation are set without passing true, so the controller acts once, on the last
    // number, when all three are in place. Full saturation at middle luminance and hue 0 is red.
    value("hue")->setInt(0);
    value("sat")->setInt(255);
    value("lum")->setInt(128, true);
    EXPECT_EQ(value("red")->getInt(), 255);
    EXPECT_EQ(value("green")->getInt(), 0);
    // The message a drag on the colour circle would send. It names the circle as sender and
    // carries hue and saturation but no luminance. Hue 85 is a third of 255.
    FMessage drag("HLS Change");
    drag.setInt("Hue", 85);
    drag.setInt("Sat", 255);
    drag.setObject("Sender", controller_->getColorCircle(), false);
    controller_->notify(&drag);
    EXPECT_EQ(value("hue")->getInt(), 85);
    EXPECT_GT(value("green")->getInt(), 200) << "a third round the circle is green";
    // The luminance selector needs the hue as well, so a drag on the circle must be passed on to
    // it.
    EXPECT_EQ(controller_->getLumSelector()->getHue(), 85);
}

TEST_F(ColorSetupTest, InsertWithNothingSelectedAppendsANewSelectedColour)
{
    open(nullptr, custom_.get());
    // The inserted entry takes its colour from the edit colour, so a value found in neither entry
    // shows where it came from.
    controller_->setEditColor(UColor(0x0000FFu));
    press("insert");
    UColorSet* working = controller_->getWorkingSet();
    ASSERT_EQ(working->count(), 3);
    EXPECT_EQ(std::string(working->getName(2).text8()), "New Color");
    EXPECT_EQ(working->getColor(2), 0x0000FFu);
    // The new entry at index 2 becomes the selected one, so a following apply or remove would act
    // on it.
    EXPECT_EQ(controller_->getCustomController()->selectedIndex(), 2);
    EXPECT_EQ(custom_->count(), 2) << "the caller's set waits for OK";
}

TEST_F(ColorSetupTest, RemoveSelectsTheNewLastEntryAndLeavesNothingWhenEmpty)
{
    open(nullptr, custom_.get());
    // Remove works on the selected entry. The last one is chosen because its index no longer
    // exists afterwards and the selection has to move.
    ASSERT_TRUE(controller_->getCustomController()->select(1));
    press("remove");
    EXPECT_EQ(controller_->getWorkingSet()->count(), 1);
    EXPECT_EQ(controller_->getCustomController()->selectedIndex(), 0);
    // Moving the selection to entry 0 also loads that entry's colour into the edit cell.
    EXPECT_EQ(controller_->getEditCell()->getColor().getRGB(), 0x112233u);
    press("remove");
    EXPECT_EQ(controller_->getWorkingSet()->count(), 0);
    // With the last entry gone there is nothing to select, and -1 says so.
    EXPECT_EQ(controller_->getCustomController()->selectedIndex(), -1);
}

TEST_F(ColorSetupTest, ApplyWritesTheEditColourIntoTheSelectedEntry)
{
    open(nullptr, custom_.get());
    controller_->setEditColor(UColor(0xABCDEFu));
    press("apply");
    EXPECT_EQ(controller_->getWorkingSet()->getColor(0), 0x112233u) << "nothing selected";
    // Selecting through the grid's controller must leave the edit colour at 0xABCDEF. If it loaded
    // the entry's colour, the second apply would write 0x112233 back and the last check would
    // fail.
    controller_->getCustomController()->select(0);
    press("apply");
    EXPECT_EQ(controller_->getWorkingSet()->getColor(0), 0xABCDEFu);
}

TEST_F(ColorSetupTest, ApplyWithoutEditCellTakesTheBasicColourButNotTheFirst)
{
    // No views are built here, because they have to come from the description without an edit cell
    // that is set below.
    open(nullptr, custom_.get(), false);
    skintest::ParsedSkin noCell;
    skintest::parseSkin(R"(<skin><templates><template name="SetupTest" size="0,0,600,400">
        <view name="BasicColors" size="0,0,200,120"/><view name="CustomColors" size="0,130,200,250"/>
        </template></templates></skin>)",
                        noCell);
    // The template keeps the name SetupTest, the one given to the controller, but offers only the
    // two grids. The controller then has no edit cell to take a colour from.
    UIWizard::getGlobal()->setDescription(noCell.description);
    top_ = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("SetupTest", controller_->asController()));
    ASSERT_EQ(controller_->getEditCell(), nullptr);
    controller_->getCustomController()->select(1);
    // Both grids have a selection now, so the first apply is refused because of the basic index 0
    // and not for want of a selected target.
    controller_->getBasicController()->select(0);
    press("apply");
    EXPECT_EQ(controller_->getWorkingSet()->getColor(1), 0x445566u) << "the first basic colour is not applied";
    controller_->getBasicController()->select(3);
    press("apply");
    EXPECT_EQ(controller_->getWorkingSet()->getColor(1), controller_->getBasicSet()->getColor(3));
}

TEST_F(ColorSetupTest, OkCopiesTheWorkingSetAndCancelLeavesTheCallersSet)
{
    open(nullptr, custom_.get());
    // Three edits of different kinds: a new entry, a luminance command and a colour number. None
    // of them may reach the caller's set before OK.
    press("insert");
    press("incLum");
    value("red")->setInt(7, true);
    // The dialog's buttons are imitated by values tied to the controller under a tag: -1 stands
    // for Cancel here and 1 for OK below.
    IPtr<UValue> cancel = IPtr<UValue>::adopt(new UValue());
    cancel->setController(controller_.get(), -1, false);
    cancel->setInt(1, true);
    EXPECT_FALSE(controller_->isAccepted());
    EXPECT_EQ(custom_->count(), 2);
    EXPECT_EQ(custom_->getColor(0), 0x112233u);
    EXPECT_EQ(custom_->getColor(1), 0x445566u);

    // OK follows Cancel on the same controller. The working set still holds the edits, so this
    // press must copy them to the caller's set.
    IPtr<UValue> ok = IPtr<UValue>::adopt(new UValue());
    ok->setController(controller_.get(), 1, false);
    ok->setInt(1, true);
    EXPECT_TRUE(controller_->isAccepted());
    UColorSet* working = controller_->getWorkingSet();
    ASSERT_EQ(custom_->count(), working->count());
    // Names are compared as well as colours, since the copy has to carry both.
    for (int32_t i = 0; i < working->count(); ++i) {
        EXPECT_EQ(custom_->getColor(i), working->getColor(i)) << i;
        EXPECT_EQ(std::string(custom_->getName(i).text8()), std::string(working->getName(i).text8())) << i;
    }
    // Both values are untied from the controller before they go out of scope at the end of the
    // test.
    cancel->setController(nullptr, 0, false);
    ok->setController(nullptr, 0, false);
}

TEST_F(ColorSetupTest, AFixedSetDisablesInsertAndRemove)
{
    // Marked before the controller is made, so that its commands show the right state from the
    // start.
    custom_->setFixedSize(true);
    open(nullptr, custom_.get(), false);
    EXPECT_FALSE(value("insert")->isEnabled());
    EXPECT_FALSE(value("remove")->isEnabled());
    EXPECT_TRUE(value("apply")->isEnabled());
    EXPECT_EQ(value("unknown"), nullptr);
    // The two calls are compared as pointers: a second request must return the same value, or a
    // number set through one would be missing from the other.
    EXPECT_EQ(value("red"), value("red")) << "made once and kept";
}

TEST_F(ColorSetupTest, EventColoursAreCalledProjectColours)
{
    // The set's own name stays "Event Colors"; the title and the label show another text for it.
    IPtr<UColorSet> events = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Event Colors")));
    open(nullptr, events.get());
    String title;
    controller_->makeTitle(title);
    EXPECT_EQ(std::string(title.text8()), "Project Colors");
    EXPECT_EQ(label(1), "Project Colors");
    // A set without a name leaves the title nothing to show, so a general one is used. No views
    // are needed to ask for it.
    IPtr<UColorSet> unnamed = IPtr<UColorSet>::adopt(new UColorSet());
    open(nullptr, unnamed.get(), false);
    controller_->makeTitle(title);
    EXPECT_EQ(std::string(title.text8()), "Color Setup");
}

TEST_F(ColorSetupTest, ThePresetEntryIsSelectedOnceTheMessageArrives)
{
    // The controller is made by hand instead of through open(), because the preset index has to be
    // given before the views are built.
    controller_ = IPtr<UColorSetupController>::adopt(new UColorSetupController(nullptr, custom_.get(), "SetupTest"));
    controller_->setPresetIndex(1);
    top_ = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("SetupTest", controller_->asController()));
    // Building the views only posts the request to select, so nothing is selected until the
    // messenger delivers it.
    EXPECT_EQ(controller_->getCustomController()->selectedIndex(), -1);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_EQ(controller_->getCustomController()->selectedIndex(), 1);
}

// The dialog run modally with a scripted user, the template in the global skin description.
class ColorSetupDialogTest : public dialogtest::DialogTest
{
protected:
    void SetUp() override
    {
        skintest::parseSkin(kTemplate, skin_);
        ASSERT_TRUE(skin_.ok);
        UIWizard* wizard = UIWizard::getGlobal();
        // Kept for TearDown, as the wizard and its description are shared by all tests in the
        // program.
        previous_ = IPtr<UIDescription>(wizard->getDescription());
        wizard->setDescription(skin_.description);
    }
    void TearDown() override { UIWizard::getGlobal()->setDescription(previous_.get()); }

    skintest::ParsedSkin skin_;
    IPtr<UIDescription> previous_;
};

TEST_F(ColorSetupDialogTest, TheModalDialogKeepsItsEditsOnlyWhenConfirmed)
{
    struct Case
    {
        uint8_t key; // pressed after inserting a colour
        bool confirmed;
    };
    // Each round has its own set and controller, so the entry inserted in the first cannot be
    // counted in the second.
    for (const Case& c : {Case{dialogtest::key::kReturn, true}, Case{dialogtest::key::kEscape, false}}) {
        auto custom = IPtr<UColorSet>::adopt(new UColorSet(ConstString("My Colors")));
        custom->addColor(ConstString("one"), 0x112233);
        auto controller = IPtr<UColorSetupController>::adopt(
            new UColorSetupController(nullptr, custom.get(), "SetupDialogTest"));
        String title;
        controller->makeTitle(title);
        bool wasRunning = false;
        // The script runs while runDialog is waiting below. It captures by reference, which works
        // because the locals live until runDialog has returned.
        then([&] {
            UWindow* dialog = controller->getDialog();
            wasRunning = dialog && dialog->isRunningModal();
            controller->getValue("insert")->setInt(1, true);
            EXPECT_EQ(controller->getWorkingSet()->count(), 2);
            // The key ends the modal run: Return confirms and Escape cancels.
            display().typeKey(c.key);
        });
        const bool result = controller->runDialog(8192, title.text16());
        EXPECT_FALSE(display().exhausted) << int(c.key);
        EXPECT_TRUE(wasRunning) << int(c.key);
        EXPECT_EQ(result, c.confirmed) << int(c.key);
        EXPECT_EQ(controller->isAccepted(), c.confirmed) << int(c.key);
        // The set starts with one entry. The inserted one makes it two after Return, and after
        // Escape it stays in the working set alone.
        EXPECT_EQ(custom->count(), c.confirmed ? 2 : 1) << int(c.key);
        EXPECT_EQ(controller->getDialog(), nullptr);
    }
}

} // namespace
} // namespace vorn
