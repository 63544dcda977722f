// Tests of the project setup: its plain defaults, seeding from the user defaults, the pan-law
// names, and its binary and attribute forms with the range checks of reading.
#include "project/parrsetup.h"

#include "collect/fattributes.h"
#include "project/tests/projecttesting.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>

namespace vorn {
namespace {

// The bytes of the fields each older class version lacks, counted from the end of the record:
// the film pull factor (3), the pull factor (2), the display offset time (its double value, the
// int32 kind and the double period of a seconds domain), three int32 and the reserved one (1).
constexpr size_t kFilmPull = 8;
constexpr size_t kPull = 8;
// The time takes 8 + 4 + 8 = 20 bytes and the four int32 take 16, which makes 36. A version 0
// record is thus shorter than the current one by 8 + 8 + 36 = 52 bytes.
constexpr size_t kVersionOneFields = 20 + 4 * 4;

// A setup whose every field differs from the plain defaults.
IPtr<PArrangeSetup> unusualSetup()
{
    IPtr<PArrangeSetup> setup = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
    // The values must also lie within what reading accepts, or the tests that read them back would
    // see them replaced. The rate of 96000 lies between 10000 and 1024000, 24 is an accepted
    // sample size, -4 is well within 5000 bars, and both factors are positive and finite.
    setup->getStart().setValue(3.5);
    setup->getLength().setValue(1200.0);
    setup->getDisplayOffset().setValue(-2.0);
    setup->setFrameType(kTime25);
    setup->setTimeType(kTimeSamples);
    setup->setBarOffset(-4);
    setup->setSampleRate(96000.0f);
    setup->setPullFactor(1.001);
    setup->setFilmPullFactor(0.999000999000999);
    setup->setSampleSize(24);
    setup->setPanLaw(2);
    setup->setRecordFileType(3);
    return setup;
}

// Joins the fields into one string, so that two setups can be compared in a single expectation and
// a failure prints both of them whole. std::to_string writes six decimals, so 0.999000999000999
// shows as 0.999001 and smaller differences go unseen; tests that need the exact value compare the
// getters. A field added to the setup has to be added here too, or the comparisons will pass over
// it.
std::string fieldsOf(const PArrangeSetup& s)
{
    return std::to_string(s.getStart().getSeconds()) + " " + std::to_string(s.getLength().getSeconds()) + " "
           + std::to_string(s.getDisplayOffset().getSeconds()) + " " + std::to_string(s.getFrameType()) + " "
           + std::to_string(s.getTimeType()) + " " + std::to_string(s.getBarOffset()) + " "
           + std::to_string(s.getSampleRate()) + " " + std::to_string(s.getPullFactor()) + " "
           + std::to_string(s.getFilmPullFactor()) + " " + std::to_string(s.getSampleSize()) + " "
           + std::to_string(s.getPanLaw()) + " " + std::to_string(s.getRecordFileType());
}

TEST(PArrangeSetup, PlainDefaults)
{
    IPtr<PArrangeSetup> setup = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
    // Passing false must give the same setup as passing nothing, that is, one not seeded from the
    // user defaults. The expectations that follow then hold for both forms.
    EXPECT_EQ(fieldsOf(*setup), fieldsOf(*IPtr<PArrangeSetup>::adopt(new PArrangeSetup(false))));
    EXPECT_EQ(setup->getStart().getSeconds(), 0.0);
    EXPECT_EQ(setup->getLength().getSeconds(), 600.0);
    EXPECT_EQ(setup->getLength().getKind(), kTimeSeconds);
    EXPECT_EQ(setup->getFrameType(), 5);
    EXPECT_EQ(setup->getTimeType(), 5);
    EXPECT_EQ(setup->getDisplayOffset().getSeconds(), 0.0);
    EXPECT_EQ(setup->getBarOffset(), 0);
    EXPECT_EQ(setup->getSampleRate(), 44100.0f);
    EXPECT_EQ(setup->getPullFactor(), 1.0);
    EXPECT_EQ(setup->getFilmPullFactor(), 1.0);
    EXPECT_EQ(setup->getSampleSize(), 16);
    EXPECT_EQ(setup->getPanLaw(), 6);
    EXPECT_EQ(setup->getRecordFileType(), 0);
}

// Different codes share a name: 2 and 3 both read "-3dB", while 4 and 7 read "0dB" as code 0 does.
// A name can therefore not be turned back into its code.
TEST(PArrangeSetup, PanLawNames)
{
    const std::pair<int32_t, const char*> cases[] = {{0, "0dB"}, {1, "-6dB"}, {2, "-3dB"}, {3, "-3dB"},
                                                     {4, "0dB"}, {5, "-4.5dB"}, {6, "Equal Power"}, {7, "0dB"}};
    for (const auto& [code, name] : cases) {
        IPtr<PArrangeSetup> setup = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
        setup->setPanLaw(code);
        // The text starts out filled because getPanLawName appends to what is there. A version
        // that replaced the text would lose the "law " in front and fail.
        String text("law ");
        setup->getPanLawName(text);
        EXPECT_EQ(std::string(text.text8()), std::string("law ") + name) << code;
    }
}

// The string comparison covers the twelve fields at once. It only means something because
// unusualSetup differs from the defaults in each of them: a field lost in the archive would come
// back as its default and show.
TEST(PArrangeSetup, TheBinaryFormReadsBackEveryField)
{
    IPtr<PArrangeSetup> setup = unusualSetup();
    IPtr<PArrangeSetup> back = readBack<PArrangeSetup>(archived(setup.get()), "PArrangeSetup");
    ASSERT_TRUE(back);
    EXPECT_EQ(fieldsOf(*back), fieldsOf(*setup));
}

TEST(PArrangeSetup, OlderBinaryVersionsKeepTheirDefaultsForTheMissingFields)
{
    IPtr<PArrangeSetup> setup = unusualSetup();
    const std::vector<uint8_t> current = archived(setup.get());
    // Indexed by the version: 52 bytes are missing in version 0, 16 in version 1, 8 in version 2
    // and none in version 3. A further version needs both a new entry here and a higher bound in
    // the loop below.
    const size_t missing[] = {kFilmPull + kPull + kVersionOneFields, kFilmPull + kPull, kFilmPull, 0};
    for (int16_t version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        // The cut works from the end of the record because later versions put their fields behind
        // the earlier ones. Were a field inserted in the middle, the older records built here
        // would no longer have the right layout.
        IPtr<PArrangeSetup> back = readBack<PArrangeSetup>(
            asOlderVersion(current, "PArrangeSetup", version, missing[version]), "PArrangeSetup");
        ASSERT_TRUE(back);
        // Length and sample rate are part of version 0 already, so they are expected from the
        // record in each round. The fields below change from default to stored value at the
        // version that brought them in.
        EXPECT_EQ(back->getLength().getSeconds(), 1200.0);
        EXPECT_EQ(back->getSampleRate(), 96000.0f);
        EXPECT_EQ(back->getDisplayOffset().getSeconds(), version >= 1 ? -2.0 : 0.0);
        EXPECT_EQ(back->getPanLaw(), version >= 1 ? 2 : 6);
        EXPECT_EQ(back->getRecordFileType(), version >= 1 ? 3 : 0);
        EXPECT_EQ(back->getBarOffset(), version >= 1 ? -4 : 0);
        EXPECT_EQ(back->getPullFactor(), version >= 2 ? 1.001 : 1.0);
        EXPECT_EQ(back->getFilmPullFactor(), version >= 3 ? 0.999000999000999 : 1.0);
    }
}

TEST(PArrangeSetup, ReadingPutsUnusableRatesAndSizesBack)
{
    struct Case
    {
        float rate;
        int32_t bits;
        float readRate;
        int32_t readBits;
    };
    // The accepted rates run from 10000 to 1024000 with both ends included, and 9999 and 1024001
    // fall just outside. A size of 20, 8 or 0 becomes 24, which is not the plain default of 16.
    // NaN is a case of its own because it compares false with both bounds, so a test for "too low
    // or too high" would let it pass.
    for (const Case& c : {Case{9999.0f, 20, 44100.0f, 24}, Case{10000.0f, 16, 10000.0f, 16},
                          Case{1024000.0f, 32, 1024000.0f, 32}, Case{1024001.0f, 8, 44100.0f, 24},
                          Case{0.0f, 0, 44100.0f, 24},
                          Case{std::numeric_limits<float>::quiet_NaN(), 24, 44100.0f, 24}}) {
        SCOPED_TRACE(c.rate);
        IPtr<PArrangeSetup> setup = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
        setup->setSampleRate(c.rate);
        setup->setSampleSize(c.bits);
        IPtr<PArrangeSetup> back = readBack<PArrangeSetup>(archived(setup.get()), "PArrangeSetup");
        ASSERT_TRUE(back);
        // The attribute form (a project document) puts them back alike: a project of no usable
        // rate would count its samples by none.
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(setup->store(*stored));
        IPtr<PArrangeSetup> restored = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
        ASSERT_TRUE(restored->restore(*stored));
        // Both forms are held to the same expectations, so a limit changed in only one of the two
        // readers fails here.
        for (PArrangeSetup* read : {back.get(), restored.get()}) {
            EXPECT_EQ(read->getSampleRate(), c.readRate);
            EXPECT_EQ(read->getSampleSize(), c.readBits);
        }
    }
}

TEST(PArrangeSetup, ReadingTakesAPullFactorThatIsNoneAsOne)
{
    // One value for each way a factor can be unusable: zero, negative, not a number and endless.
    // The last would pass a plain check for being greater than zero.
    const double unusable[] = {0.0, -1.001, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    for (double factor : unusable) {
        SCOPED_TRACE(factor);
        IPtr<PArrangeSetup> setup = unusualSetup();
        setup->setPullFactor(factor);
        setup->setFilmPullFactor(factor);
        IPtr<PArrangeSetup> back = readBack<PArrangeSetup>(archived(setup.get()), "PArrangeSetup");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getPullFactor(), 1.0);
        EXPECT_EQ(back->getFilmPullFactor(), 1.0);

        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(setup->store(*stored));
        IPtr<PArrangeSetup> restored = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
        ASSERT_TRUE(restored->restore(*stored));
        // Only the pull factor is checked here. The attribute form does not carry the film pull
        // factor, so the restored setup would merely show the 1.0 it was constructed with.
        EXPECT_EQ(restored->getPullFactor(), 1.0);
    }
    // The counterpart to the loop: without it, a reader that put 1.0 in place of any factor would
    // pass as well.
    IPtr<PArrangeSetup> back = readBack<PArrangeSetup>(archived(unusualSetup().get()), "PArrangeSetup");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPullFactor(), 1.001) << "a usable factor is kept";
}

TEST(PArrangeSetup, ReadingTakesATimeThatIsNotFiniteAsItsPlainDefault)
{
    IPtr<PArrangeSetup> setup = unusualSetup();
    // Each of the three times gets a different value that is not finite, and each must fall back
    // to its own default: 0 for the start, 600 for the length and 0 for the display offset.
    setup->getStart().setValue(std::numeric_limits<double>::quiet_NaN());
    setup->getLength().setValue(std::numeric_limits<double>::infinity());
    setup->getDisplayOffset().setValue(-std::numeric_limits<double>::infinity());
    IPtr<PArrangeSetup> back = readBack<PArrangeSetup>(archived(setup.get()), "PArrangeSetup");
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(setup->store(*stored));
    IPtr<PArrangeSetup> restored = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
    ASSERT_TRUE(restored->restore(*stored));
    for (PArrangeSetup* read : {back.get(), restored.get()}) {
        // A refused archive reads back as null, and this is the first check of the binary result
        // before it is used.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getStart().getSeconds(), 0.0);
        EXPECT_EQ(read->getLength().getSeconds(), 600.0);
        EXPECT_EQ(read->getDisplayOffset().getSeconds(), 0.0);
    }
}

// A bar offset beyond the range the setup dialog offers would overflow the bar numbers shown
// with it: every form reads it as the nearest end of that range.
TEST(PArrangeSetup, ReadingKeepsTheBarOffsetInTheRangeOfTheSetupDialog)
{
    // Values outside are moved to the nearest end instead of to the default of 0: 5001 becomes
    // 5000 and the smallest int32 becomes -5000. The end itself and an ordinary -4 pass unchanged.
    const std::pair<int32_t, int32_t> cases[] = {{std::numeric_limits<int32_t>::max(), 5000},
                                                 {std::numeric_limits<int32_t>::min(), -5000},
                                                 {5001, 5000},
                                                 {-5000, -5000},
                                                 {-4, -4}};
    for (const auto& [stored, read] : cases) {
        SCOPED_TRACE(stored);
        IPtr<PArrangeSetup> setup = unusualSetup();
        setup->setBarOffset(stored);
        IPtr<PArrangeSetup> back = readBack<PArrangeSetup>(archived(setup.get()), "PArrangeSetup");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getBarOffset(), read);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(setup->store(*attributes));
        IPtr<PArrangeSetup> restored = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
        ASSERT_TRUE(restored->restore(*attributes));
        EXPECT_EQ(restored->getBarOffset(), read);
    }
}

TEST(PArrangeSetup, ATruncatedBinaryFormIsRefused)
{
    const std::vector<uint8_t> whole = archived(unusualSetup().get());
    // Each shorter length is tried, from nothing up to one byte less than the whole. That includes
    // the lengths at which an older version would end: with the last 8 bytes cut off, the film
    // pull factor is missing as in version 2, but the record still names its own version and so
    // must be refused.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(readBack<PArrangeSetup>(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)),
                                             "PArrangeSetup"))
            << cut;
}

TEST(PArrangeSetup, TheAttributeFormReadsBackAllButTheFilmPullFactor)
{
    IPtr<PArrangeSetup> setup = unusualSetup();
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(setup->store(*stored));
    IPtr<PArrangeSetup> back = IPtr<PArrangeSetup>::adopt(new PArrangeSetup);
    // The 0.5 is a marker. It has to survive restore, which shows that the attribute form leaves
    // this field untouched instead of resetting it to 1.0.
    back->setFilmPullFactor(0.5);
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_EQ(back->getFilmPullFactor(), 0.5);
    // The one field the form does not carry is set to match by hand, so that the string comparison
    // can cover the others.
    back->setFilmPullFactor(setup->getFilmPullFactor());
    EXPECT_EQ(fieldsOf(*back), fieldsOf(*setup));
}

TEST(PArrangeSetup, DefaultValuesAreLeftOutOfTheAttributeFormAndMissingKindsReadAsZero)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(IPtr<PArrangeSetup>::adopt(new PArrangeSetup)->store(*stored));
    // These four are left out while they hold their default, so a reader has to take their absence
    // as that default. The keys of the second loop are written even then.
    for (const char* key : {"Start", "DisplayOffset", "PullFactor", "RecordFile"})
        EXPECT_FALSE(stored->hasAttribute(key)) << key;
    for (const char* key : {"Length", "BarOffset", "FrameType", "TimeType", "SampleRate", "SampleSize", "PanLaw"})
        EXPECT_TRUE(stored->hasAttribute(key)) << key;
    // A missing frame or time type reads as 0 and not as the 5 of a new setup. These two must
    // therefore be written even at their default, or a stored project would come back with other
    // kinds.
    stored->removeAttribute("FrameType");
    stored->removeAttribute("TimeType");
    // Restoring into a setup filled with other values shows that absent attributes are reset and
    // not skipped: the start has to go from 3.5 to 0 and the pull factor from 1.001 to 1.
    IPtr<PArrangeSetup> back = unusualSetup();
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_EQ(back->getFrameType(), 0);
    EXPECT_EQ(back->getTimeType(), 0);
    EXPECT_EQ(back->getStart().getSeconds(), 0.0);
    EXPECT_EQ(back->getDisplayOffset().getSeconds(), 0.0);
    EXPECT_EQ(back->getPullFactor(), 1.0);
    EXPECT_EQ(back->getRecordFileType(), 0);
}

// The user defaults live in a pool shared by the whole process, so each test removes its section
// afterwards; otherwise a later setup constructed with true would be seeded from it. section()
// creates the section when it is missing, which lets a test write single entries without saving a
// setup first.
class SetupDefaultsTest : public ::testing::Test
{
protected:
    void TearDown() override { FDefaultPool::instance().removeSection(PArrangeSetup::kDefaultsSection, 0); }
    FDefaults* section() { return FDefaultPool::instance().getSection(PArrangeSetup::kDefaultsSection, 0, true); }
};

TEST_F(SetupDefaultsTest, TheLastAppliedSetupSeedsANewProject)
{
    IPtr<PArrangeSetup> applied = unusualSetup();
    applied->saveAsDefaults();
    ASSERT_TRUE(section());
    // The defaults use their own key names: "Panlaw" and "Bar Offset" here, against "PanLaw" and
    // "BarOffset" in the attribute form. The two sets cannot be exchanged.
    EXPECT_EQ(section()->getInt("Panlaw"), 2);
    IPtr<PArrangeSetup> seeded = IPtr<PArrangeSetup>::adopt(new PArrangeSetup(true));
    EXPECT_EQ(seeded->getFrameType(), kTime25);
    EXPECT_EQ(seeded->getStart().getSeconds(), 3.5);
    EXPECT_EQ(seeded->getLength().getSeconds(), 1200.0);
    EXPECT_EQ(seeded->getDisplayOffset().getSeconds(), -2.0);
    EXPECT_EQ(seeded->getBarOffset(), -4);
    EXPECT_EQ(seeded->getSampleSize(), 24);
    EXPECT_EQ(seeded->getRecordFileType(), 3);
    EXPECT_EQ(seeded->getPanLaw(), 2);
    // The display format, rate and pull factors are not kept with the defaults.
    EXPECT_EQ(seeded->getTimeType(), kTime30);
    EXPECT_EQ(seeded->getSampleRate(), 44100.0f);
    EXPECT_EQ(seeded->getFilmPullFactor(), 1.0);
}

TEST_F(SetupDefaultsTest, AnUnusableStoredSampleSizeSeedsTwentyFourBits)
{
    section()->setInt("Sample Size", 8);
    // The stored 8 turns into 24, as in reading a project. The setup constructed with false does
    // not look at the section and keeps the plain 16.
    EXPECT_EQ(IPtr<PArrangeSetup>::adopt(new PArrangeSetup(true))->getSampleSize(), 24);
    EXPECT_EQ(IPtr<PArrangeSetup>::adopt(new PArrangeSetup(false))->getSampleSize(), 16);
}

TEST_F(SetupDefaultsTest, AStoredBarOffsetBeyondTheDialogsRangeSeedsItsNearestEnd)
{
    // Seeding has to apply the same range as reading does, since the section can hold any int32.
    section()->setInt("Bar Offset", std::numeric_limits<int32_t>::min());
    EXPECT_EQ(IPtr<PArrangeSetup>::adopt(new PArrangeSetup(true))->getBarOffset(), -5000);
}

// A time of the defaults that is not finite would carry into every position of the new project:
// it seeds the plain default, as reading a stored setup takes it.
TEST_F(SetupDefaultsTest, AStoredTimeThatIsNotFiniteSeedsItsPlainDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double endless = std::numeric_limits<double>::infinity();
    section()->setFloat("Start Time", nan);
    section()->setFloat("Length", endless);
    section()->setFloat("Display Offset", -endless);
    IPtr<PArrangeSetup> seeded = IPtr<PArrangeSetup>::adopt(new PArrangeSetup(true));
    EXPECT_EQ(seeded->getStart().getSeconds(), 0.0);
    EXPECT_EQ(seeded->getLength().getSeconds(), 600.0);
    EXPECT_EQ(seeded->getDisplayOffset().getSeconds(), 0.0);
    // Only the length is made finite; the other two entries stay as they are. Each time is thus
    // judged by itself, and one bad entry does not discard the rest of the section.
    section()->setFloat("Length", 1200.0);
    EXPECT_EQ(IPtr<PArrangeSetup>::adopt(new PArrangeSetup(true))->getLength().getSeconds(), 1200.0)
        << "a finite time is taken as it is";
}

} // namespace
} // namespace vorn
