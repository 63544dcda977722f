// Tests of the time-unit values: list indexes, names, project rates and the format answers.
#include "transport/ttimedomainvalue.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "base/fuid.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/tests/testtracks.h"
#include "transport/tests/texthelpers.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using testing::textOf;

using UnitValues = testing::TransportFixture;

// Exercises two values that choose a time unit, one listing the individual units and one grouping
// the timecode rates into a single entry. Each test selects by index, name or domain and reads
// back the resulting kind, period, tracks or ITimeFormat answers. The transport supplies sample
// rate, frame rate and tracks, so several tests change it first or change it later to see the
// value follow. The speed factor is shared as well and is put back to 1.
TEST_F(UnitValues, DomainIndexesFollowTheOfferedKinds)
{
    IPtr<TTimeDomainValue> value = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue(kTime25, 0));
    EXPECT_EQ(value->getInt(), 3);
    EXPECT_EQ(value->getMax(), 12);
    transport->setSampleRate(96000.0);
    value->setInt(8);
    EXPECT_EQ(value->getDomain().getKind(), kTimeSamples);
    EXPECT_EQ(value->getDomain().getPeriod(), 1.0 / 96000.0);
    // An index past the maximum of 12 is held to the last entry, 60 fps. Below, -4 is held to the
    // first entry in the same way.
    value->setInt(99);
    EXPECT_EQ(value->getDomain().getKind(), kTime60);
    // The user kind is not among the entries, so the index reads 0 although the domain was set.
    value->setDomain(TTimeDomain(kTimeUser, 0));
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_EQ(value->kindAtIndex(-4), kTimeTicks);
    // The minimum is fixed: setting it to 5 leaves it at 0.
    value->setMin(5);
    EXPECT_EQ(value->getMin(), 0);
}

TEST_F(UnitValues, DomainNamesSelectTheirKind)
{
    IPtr<TTimeDomainValue> value = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue());
    EXPECT_EQ(textOf(*value), "Seconds");
    value->fromString(u"29.97 dfps");
    EXPECT_EQ(value->getDomain().getKind(), kTime2997Drop);
    EXPECT_EQ(textOf(*value), "29.97 dfps");
    // A kind that is not offered selects the first entry, the project's musical domain.
    value->fromString(u"Feet+Frames 16mm");
    EXPECT_TRUE(value->getDomain().isSameUnit(transport->getMusicalDomain()));
    // Set to 24 fps first to tell the two failures apart: a known format that is not offered
    // selects the first entry, while an unknown name leaves the unit as it was.
    value->setDomain(TTimeDomain(kTime24, 0));
    value->fromString(u"no such format");
    EXPECT_EQ(value->getDomain().getKind(), kTime24);
}

TEST_F(UnitValues, MusicalKindTakesTheProjectsTracks)
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack());
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    transport->setTracks(tempo.get(), signature.get());
    IPtr<TTimeDomainValue> value = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue());
    // Entry 0 is the musical one, and choosing it picks up the tracks the transport holds.
    // Choosing entry 1 afterwards drops the tempo track again.
    value->setInt(0);
    EXPECT_EQ(value->getCategory(), ITimeFormat::kMusical);
    EXPECT_EQ(value->getTempoTrack(), static_cast<ITempoTrack*>(tempo.get()));
    EXPECT_EQ(value->getSignatureTrack(), static_cast<ISignatureTrack*>(signature.get()));
    value->setInt(1);
    EXPECT_EQ(value->getTempoTrack(), nullptr);
    // Detaches the transport from tracks that belong to this test.
    transport->setTracks(nullptr, nullptr);
}

TEST_F(UnitValues, FormatAnswersAboutTheChosenUnit)
{
    struct Case
    {
        int32_t kind;
        int32_t category;
        // A rounded rate of -1 marks a unit without a frame rate.
        int64_t rounded;
        int32_t flags;
    };
    // 29.97 drop frame is a drop-frame and a 1000/1001 rate: its flags tell it from 30 drop frame.
    constexpr int32_t kBoth = FrameRateInfo::kDropFrame | FrameRateInfo::kPulldown;
    const Case cases[] = {{kTime2997Drop, ITimeFormat::kTimecode, 30, kBoth},
                          {kTime30Drop, ITimeFormat::kTimecode, 30, FrameRateInfo::kDropFrame},
                          {kTime2997, ITimeFormat::kTimecode, 30, FrameRateInfo::kPulldown},
                          {kTime2398, ITimeFormat::kTimecode, 24, FrameRateInfo::kPulldown},
                          {kTime60, ITimeFormat::kTimecode, 60, 0},
                          {kTimeSamples, ITimeFormat::kSamples, -1, 0},
                          {kTimeFeet35, ITimeFormat::kFilm, -1, 0},
                          {kTimeSeconds, ITimeFormat::kSeconds, -1, 0}};
    for (const Case& c : cases) {
        IPtr<TTimeDomainValue> value = IPtr<TTimeDomainValue>::adopt(new TTimeDomainValue(c.kind, 48000));
        IPtr<ITimeFormat> format = queryInterface<ITimeFormat>(static_cast<CmObject*>(value.get()));
        ASSERT_TRUE(format);
        EXPECT_EQ(format->getCategory(), c.category) << c.kind;
        FrameRateInfo info;
        // The format answers 0 when it has filled in the rate and 1 when the unit has none, so
        // info is read only in the first case.
        EXPECT_EQ(format->getFrameRate(info), c.rounded < 0 ? 1 : 0) << c.kind;
        if (c.rounded >= 0) {
            EXPECT_EQ(info.roundedFramesPerSecond, c.rounded);
            // The exact rate stays beside the rounded one: 29.97 fps reports 30 as its rounded
            // rate.
            EXPECT_EQ(info.framesPerSecond, frameRateOfKind(c.kind));
            EXPECT_EQ(info.flags, c.flags);
        }
        int32_t film = -1;
        EXPECT_EQ(format->getFilmFormat(film), isFilmKind(c.kind) ? 0 : 1);
        if (isFilmKind(c.kind)) {
            EXPECT_EQ(film, 1);
        }
    }
}

TEST_F(UnitValues, FormatValueGroupsTheTimecodeRates)
{
    IPtr<TTimeFormatValue> value = IPtr<TTimeFormatValue>::adopt(new TTimeFormatValue(TTimeDomain(kTime2997Drop, 0)));
    transport->setFrameRateKind(kTime2997Drop);
    EXPECT_EQ(value->getInt(), 2);
    EXPECT_EQ(textOf(*value), "Timecode");
    EXPECT_EQ(value->getMax(), 3);
    value->setDomain(TTimeDomain(kTimeUser, 0));
    // Unlike the value with the full list, this one shows a unit it does not offer as entry 1.
    EXPECT_EQ(value->getInt(), 1);
    // The timecode entry has no rate of its own; choosing it by name takes the transport's current
    // kind.
    transport->setFrameRateKind(kTime30);
    value->fromString(u"Timecode");
    EXPECT_EQ(value->getDomain().getKind(), kTime30);
    // A project frame-rate change moves the timecode entry along.
    transport->setFrameRateKind(kTime24);
    EXPECT_EQ(value->getDomain().getKind(), kTime24);
    value->fromString(u"Samples");
    EXPECT_EQ(value->getInt(), 3);
    ASSERT_TRUE(transport->setSampleRate(22050.0));
    EXPECT_EQ(value->getDomain().getPeriod(), 1.0 / 22050.0);
    // The factor is 1 beforehand so that setting 2 is a real change, which the assertion needs.
    // Doubling the speed halves the film frame period from 1/24 to 1/48 s.
    setSpeedFactor(1.0);
    value->setDomain(TTimeDomain(kTimeFeet16, 0));
    ASSERT_TRUE(setSpeedFactor(2.0));
    EXPECT_DOUBLE_EQ(value->getDomain().getPeriod(), 1.0 / 48.0);
    setSpeedFactor(1.0);
}

TEST(TTimeFormatValue, IsMadeByItsClassIdentifier)
{
    const FUID id = FUID::fromInts(0xE4EF4265, 0xC9C047C3, 0x9BC1B1AF, 0x3400DB8F);
    FUnknown* made = ClassFactory::instance()->createInstance(id.data());
    ASSERT_NE(made, nullptr);
    CmObject* object = toCmObject(made);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isA("TTimeFormatValue"));
    IPtr<ITimeFormat> format = queryInterface<ITimeFormat>(made);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->getCategory(), ITimeFormat::kSeconds);
    EXPECT_EQ(ITimeFormat::iid(), FUID::fromInts(0x5CEE91C3, 0xF2C74CE3, 0xBE559AB4, 0x7985B275));
    EXPECT_EQ(static_cast<UValue*>(object)->getKind(), 1);
    // Gives back the reference that createInstance returned; the format pointer holds its own
    // until the scope ends.
    made->release();
}

} // namespace
} // namespace vorn
