// Tests of USkinInteger: the skin's value, the default when the skin lacks it, and following a
// skin change.
#include "gui/skin/uskininteger.h"

#include "gui/app/tests/controllertesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Swaps small skins parsed from text into the global wizard and checks that one USkinInteger, made
// once, follows each change. SetUp keeps the description found on entry and TearDown puts it back,
// so a test may call load as often as it needs.
class SkinIntegerTest : public controllertest::ControllerTest
{
protected:
    void SetUp() override
    {
        wizard_ = UIWizard::getGlobal();
        ASSERT_NE(wizard_, nullptr);
        previous_ = wizard_->getDescription();
        // load replaces the wizard's description, so a reference of the test's own keeps the old
        // one alive until TearDown.
        if (previous_)
            previous_->addRef();
    }
    void TearDown() override
    {
        // Put back before the reference from SetUp is given up; in the other order the pointer
        // could already be dead here.
        wizard_->setDescription(previous_);
        if (previous_)
            previous_->release();
    }
    void load(const char* xml)
    {
        skintest::ParsedSkin skin;
        skintest::parseSkin(xml, skin);
        // A failed assertion leaves load only; the test body runs on with the description it had
        // before.
        ASSERT_TRUE(skin.ok);
        wizard_->setDescription(skin.description);
        wizard_->notifySkinDependents();
    }

    UIWizard* wizard_ = nullptr;
    UIDescription* previous_ = nullptr;
};

const char* const kWithMargin = R"(<?xml version="1.0"?>
<skin><definitions><define name="statusview.item.margin.x" value="6"/></definitions></skin>)";
const char* const kWithout = R"(<?xml version="1.0"?>
<skin><definitions><define name="trackRowHeight" value="22"/></definitions></skin>)";

TEST_F(SkinIntegerTest, HoldsTheSkinsValueAndTheDefaultAfterASkinWithoutIt)
{
    load(kWithMargin);
    USkinInteger margin("statusview.item.margin.x", 10);
    EXPECT_EQ(margin.getValue(), 6);
    load(kWithout);
    // The second skin defines only trackRowHeight, so the same object has to go from 6 to its
    // default of 10 instead of keeping the last value.
    EXPECT_EQ(margin.getValue(), 10);
    load(kWithMargin);
    EXPECT_EQ(int32_t(margin), 6);
}

} // namespace
} // namespace vorn
