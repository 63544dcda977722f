// Tests of the warp scales: tab order and search, the mapping between tabs and through a context
// around its anchor, the warp factor, and the stored forms of the free-warp scale.
#include "audio/paudioclip.h"
#include "audio/warp/pwarpcontext.h"
#include "audio/warp/pwarpscale.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"
#include "transport/tests/testtracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Inserts the tabs in the order given and ignores what insertTab answers, so a refused tab would
// show only as a missing one. The local pointer to a tab goes at the end of its round, which
// leaves the scale as its holder. The clip goes straight to the constructor, so the link is made
// without putWarpScale and the clip does not hold the scale.
IPtr<PFlexornScale> scaleOf(std::initializer_list<std::pair<double, double>> tabs, PAudioClip* clip = nullptr)
{
    auto scale = IPtr<PFlexornScale>::adopt(new PFlexornScale(clip));
    for (const auto& [audio, warped] : tabs) {
        auto tab = IPtr<PWarpTab>::adopt(new PWarpTab(audio, warped));
        scale->insertTab(tab.get());
    }
    return scale;
}

// Read through getTab and countTabs, so comparing the result checks the order and the number of
// tabs at once.
std::vector<double> audioPositions(const PFlexornScale& scale)
{
    std::vector<double> positions;
    for (int32_t i = 0; i < scale.countTabs(); ++i)
        positions.push_back(scale.getTab(i)->getAudioPosition());
    return positions;
}

// Counts its attachments and maps nothing.
class CountingScale : public PWarpScale
{
public:
    // The clone starts at zero attachments; the count is not copied.
    CmObject* clone() const override { return new CountingScale; }
    void attach(PWarpContext&) override { ++attachments; }
    double warpForward(double x, const PWarpContext&) const override { return x; }
    double warpBackward(double x, const PWarpContext&) const override { return x; }
    int attachments = 0;
};

// The tabs are given out of order, so the sorted result has to come from insertTab itself and not
// from the list.
TEST(PFlexornScale, TabsStayOrderedByAudioPositionAndTheNearestTakesTheLowerOnATie)
{
    IPtr<PFlexornScale> scale = scaleOf({{300.0, 3.0}, {100.0, 1.0}, {200.0, 2.0}});
    EXPECT_EQ(audioPositions(*scale), (std::vector<double>{100.0, 200.0, 300.0}));
    PWarpTab* middle = scale->getTab(1);
    EXPECT_EQ(scale->getTabIndex(middle), 1);
    EXPECT_EQ(scale->insertTab(middle), -1) << "a tab is in a scale once";
    // The three cases put the odd value in either position: a NaN audio position, an infinite
    // warped one and a negative infinite audio one. The first element names the pair type, which
    // lets the others be bare braces.
    for (const auto& [audio, warped] : {std::pair{NAN, 1.0}, {1.0, INFINITY}, {-INFINITY, 0.0}}) {
        auto odd = IPtr<PWarpTab>::adopt(new PWarpTab(audio, warped));
        EXPECT_EQ(scale->insertTab(odd.get()), -1) << "positions that are not finite";
    }
    EXPECT_EQ(scale->countTabs(), 3);
    EXPECT_EQ(scale->getTab(3), nullptr);

    struct Case { double position; int32_t nearest; };
    // With tabs at 100, 200 and 300, position 150 is 50 from both of its neighbours and gets index
    // 0, the lower one; 250 gets 1 in the same way. Positions outside the tabs get the first or
    // the last.
    const Case cases[] = {{-50.0, 0}, {149.0, 0}, {150.0, 0}, {151.0, 1}, {250.0, 1}, {1000.0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(scale->findNearestTab(c.position), c.nearest) << c.position;
    EXPECT_EQ(scaleOf({})->findNearestTab(0.0), -1);

    // The tab moves from 200 to 400, past the one at 300, and the order is looked at only after
    // sortTabs. Whoever moves a tab directly has to sort before relying on the indices.
    middle->setAudioPosition(400.0);
    scale->sortTabs();
    EXPECT_EQ(audioPositions(*scale), (std::vector<double>{100.0, 300.0, 400.0}));
    EXPECT_TRUE(scale->removeTab(middle));
    EXPECT_FALSE(scale->removeTab(middle));
    EXPECT_EQ(scale->countTabs(), 2);
}

TEST(PFlexornScale, InsertionAnswersTheNewTabsIndexWhileTheListGrows)
{
    auto rising = IPtr<PFlexornScale>::adopt(new PFlexornScale);
    auto falling = IPtr<PFlexornScale>::adopt(new PFlexornScale);
    // Rising positions append, so each index equals the count before the insertion; falling ones
    // go to the front and answer 0. Forty rounds make both lists grow while the answers are
    // checked.
    for (int32_t i = 0; i < 40; ++i) {
        auto up = IPtr<PWarpTab>::adopt(new PWarpTab(double(i), 0.0));
        EXPECT_EQ(rising->insertTab(up.get()), i);
        auto down = IPtr<PWarpTab>::adopt(new PWarpTab(double(-i), 0.0));
        EXPECT_EQ(falling->insertTab(down.get()), 0);
    }
    // Position 9.5 goes behind the ten tabs from 0 to 9, hence index 10.
    auto middle = IPtr<PWarpTab>::adopt(new PWarpTab(9.5, 0.0));
    EXPECT_EQ(rising->insertTab(middle.get()), 10);
    // The tab at 3.0 has index 3, so its equal lands at 4 and tabs of one position keep the order
    // of their insertion.
    auto equal = IPtr<PWarpTab>::adopt(new PWarpTab(3.0, 1.0));
    EXPECT_EQ(rising->insertTab(equal.get()), 4) << "after the tabs of equal position";
}

TEST(PFlexornScale, MapsLinearlyBetweenTabsAndContinuesTheEndSegments)
{
    IPtr<PFlexornScale> scale = scaleOf({{0.0, 0.0}, {100.0, 200.0}, {300.0, 300.0}});
    struct Case { double audio; double warped; };
    // The segments have slopes 2 and 0.5. Audio 200 gives 200 + 100 * 0.5 = 250; -10 follows the
    // first slope to -20, and 500 the last to 300 + 200 * 0.5 = 400. The warped positions rise
    // too, so each case can be checked in both directions.
    const Case cases[] = {{0.0, 0.0}, {50.0, 100.0}, {100.0, 200.0}, {200.0, 250.0},
                          {300.0, 300.0}, {-10.0, -20.0}, {500.0, 400.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(scale->audioToWarped(c.audio), c.warped) << c.audio;
        EXPECT_DOUBLE_EQ(scale->warpedToAudio(c.warped), c.audio) << c.warped;
    }
    // One tab gives no slope, and it is not taken as an offset either: 70 stays 70 instead of
    // becoming 110.
    IPtr<PFlexornScale> single = scaleOf({{10.0, 50.0}});
    EXPECT_FALSE(single->isWarping());
    EXPECT_DOUBLE_EQ(single->audioToWarped(70.0), 70.0);
    EXPECT_TRUE(scale->isWarping());
}

TEST(PFlexornScale, DomainsFollowTheClipAndDefaultToSamplesAt44100)
{
    IPtr<PFlexornScale> loose = scaleOf({});
    EXPECT_EQ(loose->getSourceDomain().getKind(), kTimeSamples);
    EXPECT_DOUBLE_EQ(loose->getSourceDomain().getPeriod(), 1.0 / 44100.0);
    EXPECT_DOUBLE_EQ(loose->getWarpedDomain().getPeriod(), 1.0 / 44100.0);
    EXPECT_EQ(&PFlexornScale::defaultSourceDomain(), &PFlexornScale::defaultSourceDomain()) << "made once";

    auto clip = IPtr<PAudioClip>::adopt(new PAudioClip);
    IPtr<PFlexornScale> scale = scaleOf({}, clip.get());
    EXPECT_DOUBLE_EQ(scale->getSourceDomain().getPeriod(), 1.0 / 44100.0) << "a clip without a rate";
    // Rate and domain differ on purpose, so a mix-up of the two would show: the source domain
    // follows the clip's sample rate, the warped one the clip's domain. Both are set after the
    // scale was made, so the scale must ask the clip each time and not keep a copy.
    clip->setSampleRate(48000.0);
    clip->setDomain(TTimeDomain(kTimeSamples, 96000.0));
    EXPECT_DOUBLE_EQ(scale->getSourceDomain().getPeriod(), 1.0 / 48000.0);
    EXPECT_DOUBLE_EQ(scale->getWarpedDomain().getPeriod(), 1.0 / 96000.0);
    // A negative rate does not leave the earlier 48000 in place; the clip answers the default.
    clip->setSampleRate(-1.0);
    EXPECT_DOUBLE_EQ(clip->getSampleRate(), 44100.0);
}

TEST(PWarpContext, ChainsTheScalesInTheContextDomainAndMapsBack)
{
    auto clip = IPtr<PAudioClip>::adopt(new PAudioClip);
    clip->setSampleRate(48000.0);
    clip->setDomain(TTimeDomain(kTimeSamples, 48000.0));
    // One second of audio takes two on the clip's time line.
    IPtr<PFlexornScale> scale = scaleOf({{0.0, 0.0}, {48000.0, 96000.0}}, clip.get());
    auto warp = IPtr<PWarpContext>::adopt(new PWarpContext);
    EXPECT_DOUBLE_EQ(warp->warp(0.7), 0.7) << "an empty chain maps nothing";
    EXPECT_DOUBLE_EQ(warp->unwarp(0.7), 0.7);
    warp->addScale(scale.get());
    // Positions are distances from the anchor: with the anchor at 4 s, 0.5 s is 24000 audio
    // samples, which map to 48000 on the clip's time line, or 1 s.
    warp->setAnchor(TTime(TTimeDomain::secondsDomain(), 4.0));
    EXPECT_DOUBLE_EQ(warp->warp(0.5), 1.0);
    EXPECT_DOUBLE_EQ(warp->unwarp(1.0), 0.5);
    // The context's rate need not be the clip's: 44100 samples are 1 s here, become 2 s and come
    // back as 88200.
    warp->setDomain(TTimeDomain(kTimeSamples, 44100.0));
    EXPECT_DOUBLE_EQ(warp->warp(44100.0), 88200.0);

    // Added last, the factor works on the result of the first scale: 2 s * 1.5 is 3 s, or 132300
    // samples.
    auto factor = IPtr<PWarpFactor>::adopt(new PWarpFactor(1.5));
    warp->addScale(factor.get());
    EXPECT_DOUBLE_EQ(warp->warp(44100.0), 88200.0 * 1.5);
    // The positions include one before the anchor and one beyond the last tab (60000 samples are
    // about 1.36 s), so the continued end segments are inverted too. The tolerance allows for
    // rounding on the way through the domains.
    for (double x : {0.0, 1234.5, 60000.0, -500.0})
        EXPECT_NEAR(warp->unwarp(warp->warp(x)), x, 1e-6) << x;

    IPtr<PWarpContext> copy = IPtr<PWarpContext>::adopt(static_cast<PWarpContext*>(warp->clone()));
    EXPECT_EQ(copy->countScales(), 2);
    EXPECT_EQ(copy->getScale(0), warp->getScale(0)) << "the same scales, still linked to their clip";
    EXPECT_DOUBLE_EQ(copy->warp(44100.0), warp->warp(44100.0));
    EXPECT_TRUE(warp->removeScale(factor.get()));
    EXPECT_FALSE(warp->removeScale(factor.get()));
    EXPECT_DOUBLE_EQ(warp->warp(44100.0), 88200.0);
}

TEST(PFlexornScale, AScaleKnowsOnlyTheClipThatHoldsIt)
{
    auto clip = IPtr<PAudioClip>::adopt(new PAudioClip);
    clip->setSampleRate(48000.0);
    IPtr<PFlexornScale> scale = scaleOf({{0.0, 0.0}, {48000.0, 96000.0}});
    ASSERT_TRUE(clip->putWarpScale(scale.get()));
    EXPECT_EQ(scale->getClip(), clip.get());
    // The clone has no clip and is still equal, so the comparison leaves the clip out.
    IPtr<PFlexornScale> copy = IPtr<PFlexornScale>::adopt(static_cast<PFlexornScale*>(scale->clone()));
    EXPECT_EQ(copy->getClip(), nullptr);
    EXPECT_TRUE(copy->isEqual(scale.get()));

    auto other = IPtr<PAudioClip>::adopt(new PAudioClip);
    EXPECT_FALSE(other->putWarpScale(scale.get())) << "held by the first clip";
    EXPECT_EQ(other->getWarpScale(), nullptr);

    // A copy of the clip gets a scale of its own; the original's scale forgets a clip that goes.
    auto twin = IPtr<PAudioClip>::adopt(static_cast<PAudioClip*>(clip->clone()));
    ASSERT_NE(twin->getWarpScale(), nullptr);
    EXPECT_NE(twin->getWarpScale(), scale.get());
    EXPECT_EQ(twin->getWarpScale()->getClip(), twin.get());
    EXPECT_EQ(twin->getSampleRate(), 48000.0);
    // This drops the test's reference to the clip while the scale lives on. A link left behind
    // would make getSourceDomain ask a clip that is gone.
    clip = nullptr;
    EXPECT_EQ(scale->getClip(), nullptr);
    EXPECT_DOUBLE_EQ(scale->getSourceDomain().getPeriod(), 1.0 / 44100.0);
    EXPECT_TRUE(other->putWarpScale(scale.get())) << "free again";
}

TEST(PWarpContext, AMusicalClipIsWarpedAroundTheAnchorOnTheTempoMap)
{
    // 120 bpm up to tick 3840 (4 s), 60 bpm after.
    auto tempo = IPtr<testing::TestTempoTrack>::adopt(
        new testing::TestTempoTrack({{0.0, 120.0, false}, {3840.0, 60.0, false}}));
    auto signature = IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack);
    auto clip = IPtr<PAudioClip>::adopt(new PAudioClip);
    clip->setDomain(TTimeDomain(tempo.get(), signature.get()));
    // One second of audio spans two beats.
    IPtr<PFlexornScale> scale = scaleOf({{0.0, 0.0}, {44100.0, 960.0}}, clip.get());
    auto warp = IPtr<PWarpContext>::adopt(new PWarpContext);
    warp->addScale(scale.get());
    struct Case { double anchor; double x; double warped; };
    // From 2 s half a second of audio is one beat at 120 bpm; from 4 s one beat at 60 bpm lasts 1 s.
    const Case cases[] = {{2.0, 0.5, 0.5}, {4.0, 0.5, 1.0}, {3.5, 1.0, 1.5}};
    // In the third case the anchor, 3.5 s, is tick 3360 and the second of audio spans 960 ticks.
    // The first 480 reach tick 3840 in 0.5 s, the other 480 take 1 s at 60 bpm, 1.5 s together.
    for (const Case& c : cases) {
        warp->setAnchor(TTime(TTimeDomain::secondsDomain(), c.anchor));
        EXPECT_NEAR(warp->warp(c.x), c.warped, 1e-9) << c.anchor;
        EXPECT_NEAR(warp->unwarp(c.warped), c.x, 1e-9) << c.anchor;
    }
}

TEST(PWarpContext, SameAnchorOrDomainAttachesNothing)
{
    auto warp = IPtr<PWarpContext>::adopt(new PWarpContext);
    auto counting = IPtr<CountingScale>::adopt(new CountingScale);
    warp->addScale(counting.get());
    // A null scale is ignored: the count stays 1.
    warp->addScale(nullptr);
    EXPECT_EQ(warp->countScales(), 1);
    EXPECT_EQ(counting->attachments, 1);
    warp->setAnchor(TTime(TTimeDomain::secondsDomain(), 2.0));
    EXPECT_EQ(counting->attachments, 2);
    warp->setAnchor(TTime(TTimeDomain(kTimeSamples, 44100.0), 88200.0));
    EXPECT_EQ(counting->attachments, 2) << "the same time in another domain";
    EXPECT_EQ(warp->getAnchor().getKind(), kTimeSeconds) << "kept in the anchor's own domain";
    // No attachment follows, so seconds is the domain a new context starts with.
    warp->setDomain(TTimeDomain::secondsDomain());
    EXPECT_EQ(counting->attachments, 2);
    warp->setDomain(TTimeDomain(kTimeSamples, 44100.0));
    EXPECT_EQ(counting->attachments, 3);
}

TEST(PWarpFactor, StretchesSecondsAndFactorZeroMapsNothing)
{
    auto warp = IPtr<PWarpContext>::adopt(new PWarpContext);
    warp->setDomain(TTimeDomain(kTimeSamples, 1000.0));
    auto doubling = IPtr<PWarpFactor>::adopt(new PWarpFactor(2.0));
    // The factor is called directly, without being in the chain; the context only gives the
    // domain. 300 samples at 1000 a second are 0.3 s, doubled to 0.6 s, or 600 samples.
    EXPECT_DOUBLE_EQ(doubling->warpForward(300.0, *warp), 600.0);
    EXPECT_DOUBLE_EQ(doubling->warpBackward(600.0, *warp), 300.0);
    // Factor zero has no inverse, so it leaves positions as they are in both directions.
    auto off = IPtr<PWarpFactor>::adopt(new PWarpFactor(0.0));
    EXPECT_DOUBLE_EQ(off->warpForward(300.0, *warp), 300.0);
    EXPECT_DOUBLE_EQ(off->warpBackward(300.0, *warp), 300.0);
}

TEST(PFlexornScale, ObjectArchiveRecreatesItByNameAtVersionOne)
{
    IPtr<PFlexornScale> scale = scaleOf({{0.0, 0.0}, {1000.0, 1500.5}, {4410.0, 9000.0}});
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        ASSERT_TRUE(writer.writeObject(scale.get()));
    }
    stream->rewind();
    CmObjectArchive reader(*stream, false);
    // The caller asks for the base class and gets the derived one, chosen by the name in the
    // stream.
    auto read = IPtr<CmObject>::adopt(reader.readObject("PWarpScale"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(reader.getClassVersion("PFlexornScale"), 1);
    EXPECT_EQ(reader.getClassVersion("PWarpScale"), 0);
    // Asserted because the cast below relies on the exact class.
    ASSERT_TRUE(read->isTypeOf("PFlexornScale", false));
    EXPECT_TRUE(read->isEqual(scale.get()));
    EXPECT_EQ(static_cast<PFlexornScale*>(read.get())->getTab(1)->getWarpedPosition(), 1500.5);
}

TEST(PFlexornScale, DamagedBinaryFormsFailLeavingTheTabs)
{
    struct Case { int32_t count; int32_t doubles; double odd; };
    // In turn: a negative count, two tabs with three of their four doubles, one tab with half its
    // data, a count far beyond the stream, and a whole tab whose second double is not finite.
    const Case cases[] = {{-1, 0, 0.0}, {2, 3, 0.0}, {1, 1, 0.0}, {1000000, 2, 0.0}, {1, 2, NAN}, {1, 2, INFINITY}};
    for (const Case& c : cases) {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(&c.count, 4);
        for (int32_t i = 0; i < c.doubles; ++i) {
            // An odd of 0.0 means none. NaN compares unequal to 0.0, so it passes this test and is
            // written like the infinity.
            const double value = i == 1 && c.odd != 0.0 ? c.odd : 10.0 * i;
            stream->writeRaw(&value, 8);
        }
        stream->rewind();
        IPtr<PFlexornScale> target = scaleOf({{5.0, 7.0}});
        CmObjectArchive reader(*stream, false);
        EXPECT_FALSE(target->readBinary(reader)) << c.count;
        // In the case of two tabs and three doubles the first tab reads whole, so this also shows
        // that tabs are not replaced one by one before the form has proved good.
        ASSERT_EQ(target->countTabs(), 1) << c.count;
        EXPECT_EQ(target->getTab(0)->getWarpedPosition(), 7.0);
    }
}

TEST(PFlexornScale, AttributeFormRoundTripsAndRefusesAnIncompleteTab)
{
    IPtr<PFlexornScale> scale = scaleOf({{0.0, 0.0}, {800.0, 1200.0}});
    auto attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(scale->store(*attributes));
    // Starting with three other tabs shows that restore replaces the tabs and does not add to
    // them.
    IPtr<PFlexornScale> restored = scaleOf({{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}});
    ASSERT_TRUE(restored->restore(*attributes));
    EXPECT_TRUE(restored->isEqual(scale.get()));

    auto broken = IPtr<FAttributes>::adopt(new FAttributes);
    auto* tab = new FAttributes;
    tab->setFloat("AudioPosition", 10.0);
    broken->addSubAttributes("WarpTab", tab);
    EXPECT_FALSE(restored->restore(*broken));
    EXPECT_TRUE(restored->isEqual(scale.get())) << "left as it was";
    auto notFinite = IPtr<FAttributes>::adopt(new FAttributes);
    auto* infinite = new FAttributes;
    infinite->setFloat("AudioPosition", INFINITY);
    infinite->setFloat("WarpedPosition", 1.0);
    notFinite->addSubAttributes("WarpTab", infinite);
    EXPECT_FALSE(restored->restore(*notFinite));
    EXPECT_EQ(restored->countTabs(), 2);

    auto tabCopy = IPtr<PWarpTab>::adopt(new PWarpTab(3.0, 4.0));
    auto tabSet = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(tabCopy->store(*tabSet));
    auto made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("PWarpTab"));
    // The cast keeps a null pointer null, so the assertion below also catches a class name the
    // factory does not know.
    auto* madeTab = static_cast<PWarpTab*>(toCmObject(made.get()));
    ASSERT_NE(madeTab, nullptr);
    ASSERT_TRUE(madeTab->restore(*tabSet));
    EXPECT_TRUE(madeTab->isEqual(tabCopy.get()));
}

} // namespace
} // namespace vorn
