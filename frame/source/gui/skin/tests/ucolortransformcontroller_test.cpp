// Tests of the colour transform's controller: its three values and their ranges, edits that reach
// the transform, an edit kept or cancelled, the stored form and the reset to the skin defaults.
#include "gui/skin/ucolortransformcontroller.h"

#include "collect/fattributes.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/ucolortransform.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The controller works on the same transform object that the fixture holds, so a test can change
// one side and read the other. The start numbers 10, -20 and 30 all differ, which makes a mix-up
// of the three shifts visible.
class TransformController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        transform_ = IPtr<UColorTransform>::adopt(new UColorTransform(ColorGroup::kChassis, 10, -20, 30));
        controller_ = IPtr<UColorTransformController>::adopt(new UColorTransformController(transform_.get()));
        clearStoredShifts();
    }
    // Stored shifts would reach the transforms that later tests register.
    void TearDown() override { clearStoredShifts(); }
    static void clearStoredShifts()
    {
        // Without a settings section there is nothing to clear, so a null section is passed over.
        if (FDefaults* section = getColorGroupSettings())
            for (const char* key : {"ColorTransformChassis(dH)", "ColorTransformChassis(dS)", "ColorTransformChassis(dL)"})
                section->removeKey(key);
    }
    UValue* value(const char* name) { return controller_->getValue(name); }

    SettingsSandbox sandbox_;
    IPtr<UColorTransform> transform_;
    IPtr<UColorTransformController> controller_;
};

TEST_F(TransformController, OffersTheThreeShiftsWithRangesAroundTheDefaults)
{
    ASSERT_NE(value("deltaH"), nullptr);
    ASSERT_NE(value("deltaS"), nullptr);
    ASSERT_NE(value("deltaL"), nullptr);
    EXPECT_EQ(value("other"), nullptr);
    EXPECT_EQ(value("deltaH")->getInt(), 10);
    EXPECT_EQ(value("deltaS")->getInt(), -20);
    // A range lies around the skin default, here 0, so a range of 180 gives -180 to 180.
    EXPECT_EQ(value("deltaH")->getMin(), -180);
    EXPECT_EQ(value("deltaH")->getMax(), 180);
    EXPECT_EQ(value("deltaL")->getMax(), 100);
    EXPECT_TRUE(value("deltaL")->isEnabled());

    skintest::ParsedSkin skin;
    skintest::parseSkin(R"(<skin><resources><propertycollection name="ColorTransformChassis">)"
                        R"(<property name="deltaHue" value="20"/></propertycollection></resources></skin>)",
                        skin);
    ASSERT_TRUE(skin.ok);
    // The wizard needs the description only while readSkinSettings runs. The transform keeps the
    // numbers it read, so the description can be detached before the controller takes the
    // transform over.
    UIWizard::getGlobal()->setDescription(skin.description);
    IPtr<UColorTransform> skinned = IPtr<UColorTransform>::adopt(new UColorTransform(ColorGroup::kChassis, 0, 0, 0));
    EXPECT_TRUE(skinned->readSkinSettings());
    UIWizard::getGlobal()->setDescription(nullptr);
    controller_->setTransform(skinned.get());
    // The default hue is now 20 and the range is still 180, so the limits are 20 - 180 = -160 and
    // 20 + 180 = 200. They follow from setTransform alone, without a separate sync.
    EXPECT_EQ(value("deltaH")->getMin(), -160);
    EXPECT_EQ(value("deltaH")->getMax(), 200);
    int32_t defaultHue = 0;
    ASSERT_TRUE(value("deltaH")->getDefault(defaultHue));
    EXPECT_EQ(defaultHue, 20);

    // A controller without a transform still has its three values; syncing sets the hue to 0 and
    // switches it off instead of failing.
    controller_->setTransform(nullptr);
    controller_->syncFromTransform();
    EXPECT_EQ(value("deltaH")->getInt(), 0);
    EXPECT_FALSE(value("deltaH")->isEnabled()) << "without a transform the values are off";
}

TEST_F(TransformController, AnEditReachesTheTransformAndIsUndoneUnlessKept)
{
    // beginEdit remembers the current numbers 10, -20 and 30. Edits go to the transform at once,
    // so endEdit has to put the remembered numbers back when nobody asked to keep the new ones.
    controller_->beginEdit();
    value("deltaH")->setInt(50, true);
    value("deltaL")->setInt(-40, true);
    EXPECT_EQ(transform_->getDeltaHue(), 50);
    EXPECT_EQ(transform_->getDeltaLum(), -40);
    EXPECT_TRUE(controller_->hasChanged());
    controller_->endEdit();
    EXPECT_EQ(transform_->getDeltaHue(), 10) << "cancelled: the numbers of beginEdit";
    EXPECT_EQ(transform_->getDeltaLum(), 30);
    EXPECT_FALSE(controller_->hasChanged());

    controller_->beginEdit();
    value("deltaS")->setInt(60, true);
    // keepEdits has to come between the edit and endEdit: without it the saturation of 60 would
    // fall back to -20.
    controller_->keepEdits();
    controller_->endEdit();
    EXPECT_EQ(transform_->getDeltaSat(), 60) << "kept";
}

TEST_F(TransformController, StoredFormRestoresOnlyWhenComplete)
{
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    EXPECT_TRUE(controller_->store(*attributes));
    int32_t stored = 0;
    ASSERT_TRUE(attributes->getInt32("dS", stored));
    EXPECT_EQ(stored, -20);

    // The attributes use the short keys dH, dS and dL, without the transform's name that the
    // settings keys carry.
    IPtr<FAttributes> complete = IPtr<FAttributes>::adopt(new FAttributes());
    complete->setInt("dH", 1);
    complete->setInt("dS", 2);
    complete->setInt("dL", 3);
    EXPECT_TRUE(controller_->restore(*complete));
    EXPECT_EQ(transform_->getDeltaHue(), 1);
    EXPECT_EQ(transform_->getDeltaLum(), 3);
    EXPECT_FALSE(controller_->hasChanged()) << "the restored numbers are remembered";

    // An incomplete set is no error for restore, which answers true, but none of it is applied:
    // the hue stays at 1 although 99 was given.
    IPtr<FAttributes> partial = IPtr<FAttributes>::adopt(new FAttributes());
    partial->setInt("dH", 99);
    EXPECT_TRUE(controller_->restore(*partial));
    EXPECT_EQ(transform_->getDeltaHue(), 1) << "incomplete: nothing changes";
}

TEST_F(TransformController, RevertTakesTheSkinDefaultsAndKeepsStoredKeys)
{
    FDefaults* section = getColorGroupSettings();
    ASSERT_NE(section, nullptr);
    // Reverting writes the defaults only where a key is missing. The hue keeps its 77 in the
    // section while the transform goes to 0, and the missing saturation key is created with 0,
    // which the start value of -1 below tells apart from an absent key.
    section->setInt("ColorTransformChassis(dH)", 77);
    controller_->revertToSkinDefaults();
    EXPECT_EQ(transform_->getDeltaHue(), 0);
    EXPECT_EQ(transform_->getDeltaSat(), 0);
    EXPECT_EQ(value("deltaS")->getInt(), 0) << "the values follow";
    int32_t hue = 0;
    int32_t saturation = -1;
    EXPECT_TRUE(section->getIntChecked("ColorTransformChassis(dH)", hue));
    EXPECT_EQ(hue, 77);
    EXPECT_TRUE(section->getIntChecked("ColorTransformChassis(dS)", saturation));
    EXPECT_EQ(saturation, 0);

    transform_->setDeltaLum(25);
    controller_->saveSettings();
    // Changing the lightness after the save makes sure that 25 can only come back from the
    // section. The hue of 0 shows that saveSettings overwrote the 77, as loading would otherwise
    // have brought it back.
    transform_->setDeltaLum(0);
    controller_->loadSettings();
    EXPECT_EQ(transform_->getDeltaLum(), 25);
    EXPECT_EQ(transform_->getDeltaHue(), 0) << "saving replaced the stored hue";
}

} // namespace
} // namespace vorn
