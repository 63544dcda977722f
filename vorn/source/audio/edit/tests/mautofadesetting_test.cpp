// Tests of the automatic fade setting: defaults, copies, equality, both stored forms and the
// application's default setting in the user defaults.
#include "audio/edit/mautofadesetting.h"

#include "audio/curves/basicinterpolators.h"
#include "collect/fattributes.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Exercises the automatic fade setting through construction, copying, comparison, archiving,
// attribute storage and the user defaults. Many cases begin with the built-in default setting,
// adopted here so that its one reference is released when the test ends, then change a field or
// curve and compare the result by isEqual or by pointer. Curve ownership is followed through
// reference counts. The cases that use the stored application setting share one user-default
// section, so they run in a fixture that empties it around each test.
IPtr<MAutoFadeSetting> defaultSetting() { return IPtr<MAutoFadeSetting>::adopt(MAutoFadeSetting::createDefault()); }

// Leaves the user-default section as a fresh start finds it.
struct ApplicationDefaultTest : ::testing::Test
{
    // The section is emptied before the test as well as after it: a setting left by earlier code
    // would make initApplicationDefault store nothing and getApplicationDefault answer non-null at
    // the start.
    void SetUp() override { FDefaultPool::instance().removeSection("Auto Fade Settings", 0); }
    void TearDown() override { FDefaultPool::instance().removeSection("Auto Fade Settings", 0); }
};

TEST(MAutoFadeSetting, NewSettingHasNoFadesNoCurvesAndTenMilliseconds)
{
    IPtr<MAutoFadeSetting> setting = IPtr<MAutoFadeSetting>::adopt(new MAutoFadeSetting);
    EXPECT_EQ(setting->getFlags(), 0);
    EXPECT_DOUBLE_EQ(setting->getFadeLength(), 0.01);
    for (int32_t i = 0; i < MAutoFadeSetting::kCurveCount; ++i)
        EXPECT_EQ(setting->getCurve(MAutoFadeSetting::Curve(i)), nullptr);
}

TEST(MAutoFadeSetting, DefaultCurvesRiseAndFallOverOneSecond)
{
    IPtr<MAutoFadeSetting> setting = defaultSetting();
    struct Case
    {
        MAutoFadeSetting::Curve curve;
        double start;
        double end;
    };
    const Case cases[] = {{MAutoFadeSetting::kFadeIn, 0.0, 1.0},
                          {MAutoFadeSetting::kCrossfadeIn, 0.0, 1.0},
                          {MAutoFadeSetting::kFadeOut, 1.0, 0.0},
                          {MAutoFadeSetting::kCrossfadeOut, 1.0, 0.0}};
    for (const Case& c : cases) {
        MInterpolator* curve = setting->getCurve(c.curve);
        // Stops the test here when a curve is missing, since the lines below dereference it.
        ASSERT_NE(curve, nullptr);
        EXPECT_DOUBLE_EQ(curve->getValue(0.0), c.start);
        // Rising and falling lines both pass 0.5 at the middle, so this checks linearity while the
        // two ends check the direction.
        EXPECT_DOUBLE_EQ(curve->getValue(0.5), 0.5);
        EXPECT_DOUBLE_EQ(curve->getValue(1.0), c.end);
        EXPECT_DOUBLE_EQ(curve->getXMax(), 1.0);
    }
    // Equal shapes must still be separate objects, because each slot releases its own curve.
    EXPECT_NE(setting->getCurve(MAutoFadeSetting::kFadeIn), setting->getCurve(MAutoFadeSetting::kCrossfadeIn));
}

TEST(MAutoFadeSetting, CopyClonesTheCurvesAndIsEqual)
{
    IPtr<MAutoFadeSetting> setting = defaultSetting();
    // The two flags combine to 0x5, a value that the default constructor does not give, so the
    // copy has something to carry over.
    setting->setFlags(MAutoFadeSetting::kAutoFadeIn | MAutoFadeSetting::kAutoCrossfade);
    IPtr<MAutoFadeSetting> copy = IPtr<MAutoFadeSetting>::adopt(static_cast<MAutoFadeSetting*>(setting->clone()));
    EXPECT_TRUE(copy->isEqual(setting.get()));
    EXPECT_EQ(copy->getFlags(), setting->getFlags());
    // Equality was checked above; different pointers in each slot show that a later change to one
    // setting's curve cannot reach the other.
    for (int32_t i = 0; i < MAutoFadeSetting::kCurveCount; ++i)
        EXPECT_NE(copy->getCurve(MAutoFadeSetting::Curve(i)), setting->getCurve(MAutoFadeSetting::Curve(i)));
}

TEST(MAutoFadeSetting, EqualityComparesFlagsLengthAndEachCurve)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(MAutoFadeSetting&);
    };
    const Case cases[] = {
        {"flags", [](MAutoFadeSetting& s) { s.setFlags(MAutoFadeSetting::kAutoFadeOut); }},
        {"length", [](MAutoFadeSetting& s) { s.setFadeLength(0.5); }},
        {"missing curve", [](MAutoFadeSetting& s) { s.setCurve(MAutoFadeSetting::kCrossfadeOut, nullptr); }},
        {"other curve",
         [](MAutoFadeSetting& s) {
             // Starts at 0 like the default fade-in but ends at 0.5 instead of 1, so only the
             // curve's content differs. The new object's reference passes to setCurve, and nothing
             // is released here.
             auto* curve = new MLinearInterpolator;
             curve->appendPoint(MPoint(0.0, 0.0));
             curve->appendPoint(MPoint(1.0, 0.5));
             curve->update();
             s.setCurve(MAutoFadeSetting::kFadeIn, curve);
         }},
    };
    IPtr<MAutoFadeSetting> reference = defaultSetting();
    for (const Case& c : cases) {
        IPtr<MAutoFadeSetting> changed = defaultSetting();
        // Checked before the change, so that the inequality below can come from nothing but the
        // change.
        EXPECT_TRUE(changed->isEqual(reference.get())) << c.what;
        c.change(*changed);
        EXPECT_FALSE(changed->isEqual(reference.get())) << c.what;
        // Asked in both directions, since a comparison that looked only at its own curves could
        // miss one that is missing on one side.
        EXPECT_FALSE(reference->isEqual(changed.get())) << c.what;
    }
}

TEST(MAutoFadeSetting, BinaryFormReadsBackEqualWithAMissingCurve)
{
    IPtr<MAutoFadeSetting> setting = defaultSetting();
    setting->setFlags(MAutoFadeSetting::kAutoFadeOut);
    setting->setFadeLength(0.25);
    // The gap is in the third of four slots, so the fourth curve comes back in its place only if
    // the null record is written and read too.
    setting->setCurve(MAutoFadeSetting::kCrossfadeIn, nullptr);
    IPtr<MAutoFadeSetting> back = readBack<MAutoFadeSetting>(archived(setting.get()), "MAutoFadeSetting");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(setting.get()));
    EXPECT_EQ(back->getCurve(MAutoFadeSetting::kCrossfadeIn), nullptr);
}

TEST(MAutoFadeSetting, TruncatedBinaryFormIsRefused)
{
    std::vector<uint8_t> bytes = archived(defaultSetting().get());
    // Cuts off the last byte, then half of the data, then all but 30 bytes, so that reading ends
    // at different depths. The cast gives the list a single element type, which the loop needs.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(30)}) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(readBack<MAutoFadeSetting>(shorter, "MAutoFadeSetting")) << cut;
    }
}

TEST(MAutoFadeSetting, AttributeFormRestoresEqual)
{
    IPtr<MAutoFadeSetting> setting = defaultSetting();
    setting->setFlags(MAutoFadeSetting::kAutoFadeIn);
    setting->setFadeLength(0.125);
    setting->setCurve(MAutoFadeSetting::kFadeOut, nullptr);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(setting->store(*stored));
    EXPECT_FALSE(stored->hasAttribute("FadeOut Curve"));
    EXPECT_TRUE(stored->hasAttribute("Crossfade Out Curve"));
    // Starts with a fade-out curve of its own, so the comparison succeeds only if restoring drops
    // the curve that was not stored.
    IPtr<MAutoFadeSetting> back = defaultSetting();
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_TRUE(back->isEqual(setting.get()));
}

// The stored set refers to the live curves: reading them back keeps each curve with the one
// reference the setting holds.
TEST(MAutoFadeSetting, RestoringFromItsOwnStoredSetKeepsTheCurvesHeldOnce)
{
    IPtr<MAutoFadeSetting> setting = defaultSetting();
    setting->setCurve(MAutoFadeSetting::kFadeOut, nullptr);
    MInterpolator* fadeIn = setting->getCurve(MAutoFadeSetting::kFadeIn);
    // The later counts mean something only if the setting is the sole holder at the start.
    ASSERT_EQ(fadeIn->getRefCount(), 1);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(setting->store(*stored));
    ASSERT_TRUE(setting->restore(*stored));
    EXPECT_EQ(setting->getCurve(MAutoFadeSetting::kFadeIn), fadeIn);
    // The stored set still exists at this point, so a count of 1 leaves room for the setting's
    // reference alone.
    EXPECT_EQ(fadeIn->getRefCount(), 1);
    EXPECT_EQ(setting->getCurve(MAutoFadeSetting::kCrossfadeIn)->getRefCount(), 1);
    EXPECT_EQ(setting->getCurve(MAutoFadeSetting::kFadeOut), nullptr);
}

// Setting the curve already held takes over the caller's reference like any other: the setting
// keeps holding the curve once.
TEST(MAutoFadeSetting, SettingTheHeldCurveAgainReleasesTheCallersReference)
{
    IPtr<MAutoFadeSetting> setting = defaultSetting();
    MInterpolator* fadeIn = setting->getCurve(MAutoFadeSetting::kFadeIn);
    // This pointer adds its own reference, giving the count of 2 checked next, and keeps the curve
    // alive after the setting is gone.
    IPtr<MInterpolator> watch(fadeIn);
    ASSERT_EQ(fadeIn->getRefCount(), 2);
    // Makes the reference that setCurve takes over: the count goes from 2 to 3 and must be back at
    // 2 after the call.
    fadeIn->addRef();
    setting->setCurve(MAutoFadeSetting::kFadeIn, fadeIn);
    EXPECT_EQ(setting->getCurve(MAutoFadeSetting::kFadeIn), fadeIn);
    EXPECT_EQ(fadeIn->getRefCount(), 2);
    // Destroys the setting, which gives up its one reference and leaves only the watching
    // pointer's.
    setting = nullptr;
    EXPECT_EQ(fadeIn->getRefCount(), 1);
}

TEST_F(ApplicationDefaultTest, StartUpStoresTheDefaultOnlyIntoAnEmptySection)
{
    EXPECT_EQ(MAutoFadeSetting::getApplicationDefault(), nullptr);
    EXPECT_TRUE(MAutoFadeSetting::initApplicationDefault());
    MAutoFadeSetting* stored = MAutoFadeSetting::getApplicationDefault();
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->isEqual(defaultSetting().get()));
    // Changes the stored object itself, since the accessor returns no copy. The value 2.0 survives
    // the second start-up call only if that call leaves a filled section alone.
    stored->setFadeLength(2.0);
    EXPECT_TRUE(MAutoFadeSetting::initApplicationDefault());
    EXPECT_DOUBLE_EQ(MAutoFadeSetting::getApplicationDefault()->getFadeLength(), 2.0);
}

TEST_F(ApplicationDefaultTest, ProjectCopyIsACopyOfTheStoredSetting)
{
    // Nothing is stored yet, so this takes the path that builds a new default setting.
    IPtr<MAutoFadeSetting> fallback = IPtr<MAutoFadeSetting>::adopt(MAutoFadeSetting::createProjectCopy());
    EXPECT_TRUE(fallback->isEqual(defaultSetting().get()));
    IPtr<MAutoFadeSetting> mine = defaultSetting();
    mine->setFadeLength(0.75);
    ASSERT_TRUE(MAutoFadeSetting::storeAsApplicationDefault(*mine));
    IPtr<MAutoFadeSetting> copy = IPtr<MAutoFadeSetting>::adopt(MAutoFadeSetting::createProjectCopy());
    EXPECT_TRUE(copy->isEqual(mine.get()));
    // A project must get an object of its own, or editing its fades would change the application's
    // setting.
    EXPECT_NE(copy.get(), MAutoFadeSetting::getApplicationDefault());
}

TEST_F(ApplicationDefaultTest, StoringASettingWithoutAllCurvesIsRefused)
{
    IPtr<MAutoFadeSetting> incomplete = defaultSetting();
    incomplete->setCurve(MAutoFadeSetting::kCrossfadeOut, nullptr);
    EXPECT_FALSE(MAutoFadeSetting::storeAsApplicationDefault(*incomplete));
    // A refused call must also leave the section empty.
    EXPECT_EQ(MAutoFadeSetting::getApplicationDefault(), nullptr);
}

} // namespace
} // namespace vorn
