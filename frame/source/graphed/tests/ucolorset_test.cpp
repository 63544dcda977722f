// Tests of colour sets: answers out of range, names found last, skin overrides, defaults,
// collected announcements, saturation and lightness, and both stored forms.
#include "graphed/ucolorset.h"

#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/ucolor.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks a UColorSet by what it answers and by how often it announces a change. The fixture
// registers a counting dependent on the set, so a test can edit the set and then compare the
// number of announcements with the number of edits. Each test starts from a new, empty set named
// Events, a name that is also part of the skin key and of the stored forms. The counter is
// attached before the test body and detached while both objects are still alive.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override { ++changes; }
    int changes = 0;
};

class ColorSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UpdateHandler::instance();
        FObject::addDependent(static_cast<FObject*>(set.get()), counter.get());
    }
    // Removal has to name the same pair that SetUp registered, and it runs while the fixture still
    // holds the set and the counter.
    void TearDown() override { FObject::removeDependent(static_cast<FObject*>(set.get()), counter.get()); }

    IPtr<UColorSet> set = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Events")));
    IPtr<ChangeCounter> counter = IPtr<ChangeCounter>::adopt(new ChangeCounter());
};

TEST_F(ColorSets, OutOfRangeAnswersWhiteAndTheLastNameWins)
{
    set->addColor(ConstString("Red"), 0xFF0000);
    set->addColor(ConstString("Red"), 0xAA0000);
    // The last argument inserts at index 0 and moves the others up, so the order becomes Blue at
    // 0, red 0xFF0000 at 1, red 0xAA0000 at 2.
    set->addColor(ConstString("Blue"), 0x0000FF, 0);
    EXPECT_EQ(set->getColor(-1), UColorSet::kWhite);
    EXPECT_EQ(set->getColor(set->count()), UColorSet::kWhite);
    EXPECT_EQ(std::string(set->getName(7).text8()), "Index out of range!");
    int32_t index = -1;
    ASSERT_TRUE(set->findName(ConstString("Red"), index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(set->getColorByName(ConstString("Red")), 0xAA0000u);
    // A missing name also answers white; the result of findName is what tells it apart from a
    // colour that really is white.
    EXPECT_EQ(set->getColorByName(ConstString("Green")), UColorSet::kWhite);
    EXPECT_EQ(std::string(set->getName(0).text8()), "Blue");
    EXPECT_EQ(set->indexOfColor(0xFF0000), 1);
    EXPECT_FALSE(set->findName(ConstString("red"), index));
    EXPECT_EQ(index, -1);
}

TEST_F(ColorSets, SkinColourReplacesTheAddedOne)
{
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme());
    // The key joins the set's name, the index and the colour's name, so it fits the third colour
    // added; the fourth, also Green, would need index 3.
    scheme->setSkinColor("ColorSet.Events.2.Green", UColor(0x123456u));
    USchemeScope scope(scheme);
    set->addColor(ConstString("Red"), 0xFF0000);
    set->addColor(ConstString("Blue"), 0x0000FF);
    set->addColor(ConstString("Green"), 0x00FF00);
    set->addColor(ConstString("Green"), 0x00FF00);
    EXPECT_EQ(set->getColor(2), 0x123456u);
    EXPECT_EQ(set->getColor(3), 0x00FF00u) << "the fourth colour has another key";
}

TEST_F(ColorSets, SuspendedChangesAreAnnouncedOnce)
{
    set->suspendUpdates(true);
    for (int i = 0; i < 10; ++i)
        set->addColor(ConstString("C"), uint32_t(i));
    EXPECT_EQ(counter->changes, 0);
    set->suspendUpdates(false);
    EXPECT_EQ(counter->changes, 1);
    set->setColorAt(0, 0x111111);
    EXPECT_EQ(counter->changes, 2);
    // Index 99 is outside the ten entries, so nothing is changed and nothing is announced.
    set->setColorAt(99, 0x111111);
    EXPECT_EQ(counter->changes, 2);
    set->removeAll();
    EXPECT_EQ(counter->changes, 3);
    EXPECT_EQ(set->count(), 0);
}

TEST_F(ColorSets, DefaultsComeBackAndARebuildIsAnnouncedOnce)
{
    set->addColor(ConstString("A"), 0x010101);
    set->addColor(ConstString("B"), 0x020202);
    set->saveAsDefaults();
    set->setColorAt(0, 0xFFFFFF);
    set->removeAt(1);
    // The edits above were counted too; clearing the count leaves the restoration as the only
    // source.
    counter->changes = 0;
    set->restoreDefaults();
    EXPECT_EQ(counter->changes, 1);
    ASSERT_EQ(set->count(), 2);
    EXPECT_EQ(set->getColor(0), 0x010101u);
    EXPECT_EQ(set->getColor(1), 0x020202u);
    // The saved defaults cover names as well, and one save serves repeated restores.
    set->setNameAt(0, ConstString("Renamed"));
    set->restoreDefaults();
    EXPECT_EQ(std::string(set->getName(0).text8()), "A");
}

TEST_F(ColorSets, SaturationAndLightnessStayInRange)
{
    set->addColor(ConstString("Mid"), 0x806040);
    UColor before(0x806040u);
    int32_t h0 = 0, s0 = 0, l0 = 0;
    before.getHSL(h0, s0, l0);
    set->increaseLightness(30);
    UColor lighter(set->getColor(0));
    int32_t h1 = 0, s1 = 0, l1 = 0;
    lighter.getHSL(h1, s1, l1);
    EXPECT_NEAR(l1, l0 + 30, 1);
    // 1000 is far beyond the range, so this checks clamping; 250 instead of an exact top leaves
    // room for rounding on the way through RGB.
    set->increaseSaturation(1000);
    UColor saturated(set->getColor(0));
    int32_t h2 = 0, s2 = 0, l2 = 0;
    saturated.getHSL(h2, s2, l2);
    EXPECT_GE(s2, 250);
    set->decreaseLightness(1000);
    EXPECT_EQ(set->getColor(0), 0x000000u);
}

TEST_F(ColorSets, BothStoredFormsRoundTrip)
{
    set->addColor(ConstString("A"), 0x102030);
    set->addColor(ConstString("B"), 0x405060);
    set->saveAsDefaults();
    // Changed after saving, so the current colour 0x777777 and the default 0x405060 differ and
    // each stored form must carry both.
    set->setColorAt(1, 0x777777);
    set->setFixedSize(true);

    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(set->store(*attributes));
    IPtr<UColorSet> fromAttributes = IPtr<UColorSet>::adopt(new UColorSet());
    ASSERT_TRUE(fromAttributes->restore(*attributes));

    IPtr<FMemoryStream> bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive archive(*bytes, true);
        ASSERT_TRUE(set->writeBinary(archive));
    }
    bytes->seek(0, 0);
    IPtr<UColorSet> fromBinary = IPtr<UColorSet>::adopt(new UColorSet());
    {
        CmObjectArchive archive(*bytes, false);
        ASSERT_TRUE(fromBinary->readBinary(archive));
    }
    for (UColorSet* copy : {fromAttributes.get(), fromBinary.get()}) {
        EXPECT_EQ(std::string(String(copy->getSetName()).text8()), "Events");
        ASSERT_EQ(copy->count(), 2);
        EXPECT_EQ(copy->getColor(1), 0x777777u);
        EXPECT_TRUE(copy->isFixedSize());
        copy->restoreDefaults();
        EXPECT_EQ(copy->getColor(1), 0x405060u);
    }

    // A record cut short leaves the set as it was.
    IPtr<FMemoryStream> cut = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive archive(*cut, true);
        set->writeBinary(archive);
    }
    // Half the bytes make the read fail; the set that reads them has its own name and colour, so a
    // partial overwrite would show.
    cut->setSize(cut->getSize() / 2);
    cut->seek(0, 0);
    IPtr<UColorSet> kept = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Kept")));
    kept->addColor(ConstString("Only"), 0x010203);
    {
        CmObjectArchive archive(*cut, false);
        EXPECT_FALSE(kept->readBinary(archive));
    }
    EXPECT_EQ(kept->count(), 1);
    EXPECT_EQ(std::string(String(kept->getSetName()).text8()), "Kept");
}

} // namespace
} // namespace vorn
