// Tests of the project setup dialog's values: the frame-rate value, the values shown for a
// setup, the user's edits and applying them to the project and the user defaults.
#include "project/parrsetupcontroller.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "gui/menus/umenu.h"
#include "gui/values/umenuvalue.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "project/tests/projecttesting.h"
#include "storage/fdefaultpool.h"
#include "transport/ttimedomainvalue.h"
#include "transport/ttimevalue.h"
#include "vstprocessor/vstdeck.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using Tag = PArrangeSetupController::Tag;

// The value holds an index from 0 to 9 into the offered rates, not the kind itself. An index
// outside is moved to the nearest end, so -3 gives the first rate and 12 the last.
TEST(TFrameRateValue, IndexesTheTenSelectableRates)
{
    IPtr<TFrameRateValue> value = IPtr<TFrameRateValue>::adopt(new TFrameRateValue(kTime25));
    EXPECT_EQ(value->getInt(), 3);
    EXPECT_EQ(value->getMax(), 9);
    String name;
    value->toString(name);
    EXPECT_EQ(std::string(name.text8()), "25 fps");
    const std::pair<int32_t, int32_t> cases[] = {{0, kTime2398}, {5, kTime2997Drop}, {9, kTime60},
                                                 {-3, kTime2398}, {12, kTime60}};
    for (const auto& [index, kind] : cases) {
        value->setInt(index);
        EXPECT_EQ(value->getFrameType(), kind) << index;
    }
    // Setting by kind has to find an index for it. A kind outside the list cannot be kept, so it
    // is gone after this call and only the fallback entry remains.
    value->setFrameType(kTimeTicks);
    EXPECT_EQ(value->getInt(), 2) << "a kind that is not offered reads as the third entry";
}

// Fixture that builds the dialog's controller over a project whose setup differs from the defaults
// in bar offset, pan law, frame type and length. A test changes that setup or adds devices first
// and calls make() afterwards, because the controller takes its values when it is constructed.
// Then it edits values and applies them.
class SetupControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        project = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
        project->setAuthor(ConstString("Ada"));
        PArrangeSetup& setup = *project->getSetup();
        setup.setBarOffset(2);
        setup.setPanLaw(3);
        setup.setFrameType(kTime25);
        setup.getLength().setValue(300.0);
    }
    void TearDown() override
    {
        // The controller goes first, while its project still exists. The section goes too, because
        // applying writes the user defaults, which would otherwise seed setups in later tests.
        controller.reset();
        FDefaultPool::instance().removeSection(PArrangeSetup::kDefaultsSection, 0);
    }
    // The fixture keeps the controller and the caller gets a plain pointer, which is valid only
    // until the next make() or reset().
    PArrangeSetupController* make()
    {
        controller = IPtr<PArrangeSetupController>::adopt(new PArrangeSetupController(project.get()));
        return controller.get();
    }
    bool apply()
    {
        FMessage message("apply");
        // A result of 1 means that the controller handled the message, so a test asserting apply()
        // stops when nothing was applied.
        return controller->notify(&message) == 1;
    }

    // Declared first and so destroyed last: the project list outlives the project and the
    // controller below it.
    test::ProjectListScope projects;
    IPtr<PArrangement> project;
    IPtr<PArrangeSetupController> controller;
};

TEST_F(SetupControllerTest, ShowsTheSetupAndTheProjectsTexts)
{
    PArrangeSetupController* values = make();
    String text;
    values->getValueText(Tag::kAuthorTag, text);
    EXPECT_EQ(std::string(text.text8()), "Ada");
    // The dialog shows the bar offset with the opposite sign, so the stored 2 appears as -2.
    // Applying turns it round again.
    EXPECT_EQ(values->getInt(Tag::kBarOffsetTag), -2);
    EXPECT_EQ(values->getInt(Tag::kPanLawTag), 4) << "code 3 shows as equal power";
    EXPECT_EQ(values->getInt(Tag::kFrameRateTag), 3);
    // Menu values are indexes, not the quantities themselves: 0 stands for 16 bits here, and 3 on
    // the line above for 25 fps.
    EXPECT_EQ(values->getInt(Tag::kSampleSizeTag), 0);
    EXPECT_EQ(values->getInt(Tag::kUserModifiedTag), 0);
    EXPECT_FALSE(values->isValueEnabled(Tag::kApplyTag));
    auto* length = static_cast<TTimeValue*>(values->findValue(Tag::kLengthTag));
    EXPECT_EQ(length->getTime().getKind(), kTime25) << "the times show in the project's timecode";
    EXPECT_DOUBLE_EQ(length->getSeconds(), 300.0);
    // Without audio device: no rates, no record file types, the warning stays.
    EXPECT_EQ(values->getInt(Tag::kSampleRateTag), 0);
    EXPECT_EQ(values->findValue(Tag::kRecordFileTypeTag), nullptr);
    EXPECT_EQ(values->getInt(Tag::kSampleRateWarningTag), 1);
}

TEST_F(SetupControllerTest, ApplyingStoresTheEditsInTheSetupTheProjectAndTheDefaults)
{
    PArrangeSetupController* values = make();
    values->setValueText(Tag::kAuthorTag, u"Grace");
    values->setInt(Tag::kBarOffsetTag, 3);
    values->setInt(Tag::kFilmPullTag, 1);
    values->setInt(Tag::kSampleSizeTag, 2);
    static_cast<TTimeValue*>(values->findValue(Tag::kLengthTag))->setSeconds(20.0, false);
    // Cleared after the edits and right before applying, so that the modified state checked below
    // can only come from applying.
    project->resetModified();
    ASSERT_TRUE(apply());
    const PArrangeSetup& setup = *project->getSetup();
    EXPECT_EQ(std::string(String(project->getAuthor()).text8()), "Grace");
    EXPECT_EQ(setup.getBarOffset(), -3);
    // The pan law was not edited, yet it changes. Code 3 appears as the entry for equal power, and
    // that entry is written back as 6, so applying brings the stored code into line even without
    // an edit.
    EXPECT_EQ(setup.getPanLaw(), 6) << "equal power is stored as code 6";
    EXPECT_EQ(setup.getFilmPullFactor(), 0.999000999000999);
    EXPECT_EQ(setup.getSampleSize(), 32);
    EXPECT_EQ(setup.getSampleRate(), 44100.0f) << "no device: the rate stays";
    EXPECT_DOUBLE_EQ(setup.getLength().getSeconds(), 20.0);
    EXPECT_TRUE(project->isModified());
    // The last argument is false so that the section is not created by the lookup. If it is there,
    // applying has saved it.
    FDefaults* defaults = FDefaultPool::instance().getSection(PArrangeSetup::kDefaultsSection, 0, false);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->getInt("Bar Offset"), -3);
    EXPECT_EQ(defaults->getInt("Sample Size"), 32);
}

TEST_F(SetupControllerTest, AShortLengthIsRaisedToFifteenSeconds)
{
    PArrangeSetupController* values = make();
    auto* length = static_cast<TTimeValue*>(values->findValue(Tag::kLengthTag));
    // The value's own lower limit is taken down to 0 so that it accepts 5 s. The 15 s found
    // afterwards must then come from applying.
    length->setMinimum(TTime(TTimeDomain::secondsDomain(), 0.0));
    length->setSeconds(5.0, false);
    ASSERT_TRUE(apply());
    EXPECT_DOUBLE_EQ(project->getSetup()->getLength().getSeconds(), 15.0);
}

TEST_F(SetupControllerTest, TheDisplayFormatIsStoredAsTheFrameRateForTimecode)
{
    // A timecode format is not stored as chosen but follows the project's frame rate: 30 fps
    // chosen in a project of 25 fps is stored as kTime25. Formats that are not timecode are stored
    // unchanged.
    const std::pair<int32_t, int32_t> cases[] = {{kTime30, kTime25}, {kTimeSeconds, kTimeSeconds}, {kTimeUser, kTimeUser}};
    for (const auto& [chosen, stored] : cases) {
        PArrangeSetupController* values = make();
        static_cast<TTimeFormatValue*>(values->findValue(Tag::kTimeFormatTag))->setDomain(TTimeDomain(chosen, 44100.0));
        ASSERT_TRUE(apply());
        EXPECT_EQ(project->getSetup()->getTimeType(), stored) << chosen;
    }
}

TEST_F(SetupControllerTest, AnEditMarksTheDialogAndApplyChangesAppliesAndClearsIt)
{
    PArrangeSetupController* values = make();
    values->findValue(Tag::kBarOffsetTag)->setInt(7, true);
    EXPECT_EQ(values->getInt(Tag::kUserModifiedTag), 1);
    EXPECT_TRUE(values->isValueEnabled(Tag::kApplyTag));
    EXPECT_EQ(project->getSetup()->getBarOffset(), 2) << "not applied yet";
    // Choosing a frame rate changes the kind in which the start is shown at once, before anything
    // is applied to the setup.
    values->findValue(Tag::kFrameRateTag)->setInt(6, true);
    EXPECT_EQ(static_cast<TTimeValue*>(values->findValue(Tag::kStartTag))->getTime().getKind(), kTime30);
    // Setting the apply value works like the button: it applies the edits by itself, without the
    // message that apply() sends, and then clears the mark and disables itself again.
    values->findValue(Tag::kApplyTag)->setInt(1, true);
    EXPECT_EQ(project->getSetup()->getBarOffset(), -7);
    EXPECT_EQ(project->getSetup()->getFrameType(), kTime30);
    EXPECT_EQ(values->getInt(Tag::kUserModifiedTag), 0);
    EXPECT_FALSE(values->isValueEnabled(Tag::kApplyTag));
}

TEST_F(SetupControllerTest, TheRatesMenuListsTheHardwaresRatesFirstAndApplyingTakesTheChosenOne)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    // The device has to be in the studio before make(). Without one, the controller offers no
    // rates and creates no value for the record file type.
    ASSERT_TRUE(studio->addDevice(new test::TwoRateDevice, 0));
    PArrangeSetupController* values = make();
    auto* rates = static_cast<UMenuValue*>(values->findValue(Tag::kSampleRateTag));
    ASSERT_TRUE(rates->getMenu());
    UMenu& menu = *rates->getMenu();
    ASSERT_EQ(menu.countItems(), 13);
    EXPECT_EQ(std::string(String(menu.getItem(0)->getTitle()).text8()), "44.100 kHz");
    EXPECT_EQ(std::string(String(menu.getItem(1)->getTitle()).text8()), "48.000 kHz");
    EXPECT_EQ(std::string(String(menu.getItem(3)->getTitle()).text8()), "11.025 kHz");
    // The value counts along the standard list and not by menu position: 44.100 kHz is item 0 of
    // the menu but has the value 3. Code that takes the value as a menu position would pick
    // another rate.
    EXPECT_EQ(values->getInt(Tag::kSampleRateTag), 3) << "44100 Hz is the standard list's fourth rate";
    EXPECT_EQ(values->getInt(Tag::kSampleRateWarningTag), 1) << "44100 Hz is not what the hardware runs at";
    ASSERT_NE(values->findValue(Tag::kRecordFileTypeTag), nullptr);
    values->findValue(Tag::kSampleRateTag)->setInt(4, true);
    EXPECT_EQ(values->getInt(Tag::kSampleRateWarningTag), 0);
    ASSERT_TRUE(apply());
    EXPECT_EQ(project->getSetup()->getSampleRate(), 48000.0f);
    studio->releaseDevices();
}

TEST_F(SetupControllerTest, ANewProjectTakesTheHardwaresRateWhenItDoesNotSupportTheSetups)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    ASSERT_TRUE(studio->addDevice(new test::TwoRateDevice, 0));
    // An empty section is enough for seeding. The sample rate is not among the saved defaults, so
    // the setup constructed with true takes the device's 48000, while the one constructed with
    // false keeps 44100.
    FDefaultPool::instance().getSection(PArrangeSetup::kDefaultsSection, 0, true);
    IPtr<PArrangeSetup> seeded = IPtr<PArrangeSetup>::adopt(new PArrangeSetup(true));
    EXPECT_EQ(seeded->getSampleRate(), 48000.0f) << "seeded from the device";
    IPtr<PArrangeSetup> plain = IPtr<PArrangeSetup>::adopt(new PArrangeSetup(false));
    EXPECT_EQ(plain->getSampleRate(), 44100.0f);
    IPtr<PArrangement> supported = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    EXPECT_EQ(supported->getSetup()->getSampleRate(), 44100.0f) << "the device supports 44100 Hz";
    studio->releaseDevices();
}

// The dialog follows a rate the engine changes to while its project is the active one; while
// another project is active, the engine runs by that one's rate, which neither goes into this
// project's setup nor makes this setup the engine's and the transport's.
TEST_F(SetupControllerTest, TheEnginesRateGoesIntoTheSetupOnlyWhileItsProjectIsTheActiveOne)
{
    IPtr<PArrangement> other = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    other->getSetup()->setBarOffset(0);
    auto engine = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    // Constructing the deck makes it the engine device, and the rest of the test relies on that.
    ASSERT_EQ(VstDeck::getEngineDevice(), engine.get());
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "its project active" : "another project active");
        ASSERT_TRUE(projects.get()->setActiveRoot((active ? project : other)->getRoot()));
        // The engine goes back to 44100 before the controller is made, so that the 48000 set
        // afterwards is a real change in both rounds.
        engine->setSampleRate(44100.0, 1.0, false);
        project->getSetup()->setSampleRate(44100.0f);
        make();
        engine->setSampleRate(48000.0, 1.0, false);
        // Updates are delivered later, not within setSampleRate. Without this call the controller
        // would not have heard of the new rate when the expectations run.
        UpdateHandler::instance()->triggerDeferedUpdates();
        EXPECT_EQ(project->getSetup()->getSampleRate(), active ? 48000.0f : 44100.0f);
        EXPECT_EQ(other->getSetup()->getSampleRate(), 44100.0f) << "the other project's setup is its own";
        // Dropped here and not left to the next make(), so that the former controller does not
        // hear the engine being set back to 44100 at the start of the next round. After the last
        // round it also goes before the local engine does.
        controller.reset();
    }
}

TEST_F(SetupControllerTest, OffersTheBarOffsetAndTheVideoFrameRateOnly)
{
    PArrangeSetupController* values = make();
    EXPECT_TRUE(values->testCondition("PROJECT_BAR_OFFSET"));
    EXPECT_TRUE(values->testCondition("GET_FRAMERATE_FROM_VIDEO"));
    EXPECT_FALSE(values->testCondition("VST_PULLUP_PULLDOWN"));
    // A null name must be answered with false and not be compared as text.
    EXPECT_FALSE(values->testCondition(nullptr));
}

} // namespace
} // namespace vorn
