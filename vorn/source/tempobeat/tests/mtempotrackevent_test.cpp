// Tests of the project's tempo and signature track events: the maps of a new project, their
// stored form in the project, refused damage, and the tempo change the updater fans out.
#include "tempobeat/mtempotrackevent.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/iprojectedit.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/tests/testcommands.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uloadreport.h"
#include "storage/cmobjectarchive.h"
#include "storage/tests/objectarchivetesting.h"
#include "tempobeat/mtempoevent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// A track that counts what it hears from the project's tempo track.
class ListeningTrack : public MTrackEvent
{
public:
    ListeningTrack(MRoot* root, bool musical)
    {
        IPtr<MListNode> node = IPtr<MListNode>::adopt(new MListNode);
        if (musical)
            node->setDomain(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
        IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
        setListNode(node.get());
        setTrack(implementation.get());
    }
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (changedObject == static_cast<CmObject*>(static_cast<MTrackEvent*>(heard)) && message == kMsgChanged)
            ++tempoNotices;
        MTrackEvent::onChanged(changedObject, message);
    }
    void invalidatePlayback() override { ++invalidations; }

    MTempoTrackEvent* heard = nullptr;
    int32_t tempoNotices = 0;
    int32_t invalidations = 0;

protected:
    ~ListeningTrack() override = default;
};

std::string written(MRoot* root)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!root->writeDocument(*stream))
        return {};
    return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
}

IPtr<MRoot> read(const std::string& document)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(document.data(), int64_t(document.size()));
    stream->seek(0, FStreamer::kSeekSet);
    String error;
    return IPtr<MRoot>::adopt(MRoot::readDocument(*stream, error));
}

TEST(MTempoTrackEvent, ANewProjectCountsMusicalTimeAt120InFourFour)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    MSignatureTrackEvent* signature = root->getSignatureTrackEvent();
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(root->getTempoTrack(), static_cast<ITempoTrack*>(tempo));
    EXPECT_EQ(root->getSignatureTrack(), static_cast<ISignatureTrack*>(signature));
    EXPECT_DOUBLE_EQ(root->getTempoTrack()->secondsToTicks(1.5), 1440.0);
    EXPECT_DOUBLE_EQ(root->getTempoTrack()->ticksToSeconds(960.0), 1.0);
    BarInfo bar;
    ASSERT_TRUE(root->getSignatureTrack()->barInfo(4000.0, bar));
    EXPECT_EQ(bar.barIndex, 2);
    EXPECT_EQ(bar.barStart, 3840);
    EXPECT_EQ(root->getGlobalTracks(),
              (std::vector<MTrackEvent*>{tempo, signature, root->getMarkerTrackEvent()}));
    for (MTrackEvent* track : root->getGlobalTracks()) {
        EXPECT_EQ(track->getRoot(), root.get());
        EXPECT_EQ(track->getParentNode(), nullptr);
        EXPECT_NE(track->getTrackFlags() & MTrackEvent::kNoMixerChannel, 0u);
    }
    EXPECT_EQ(root->getListNode()->countEvents(), 0);
}

TEST(MTempoTrackEvent, TheRegistryMakesAStandaloneTempoMapByItsInterfaceAndKnowsTheOlderName)
{
    // Asked by the interface (as the transport asks for its default track): 120 BPM, a quarter
    // of 480 ticks every half second.
    ITempoTrack* track = createDefaultTempoTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->getTempoAt(0.0), 120.0f);
    EXPECT_DOUBLE_EQ(track->secondsToTicks(1.5), 1440.0);
    EXPECT_DOUBLE_EQ(track->ticksToSeconds(4800.0), 5.0);
    track->release();

    IPtr<FUnknown> older = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("TTempoTrack"));
    ASSERT_NE(older, nullptr);
    CmObject* object = toCmObject(older.get());
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->className(), "MTempoTrackEvent");
    EXPECT_EQ(ClassFactory::instance()->findByName("TTempoTrack")->version, 1);
}

TEST(MTempoTrackEvent, RefusedValuesLeaveTheMapsAsTheyWere)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    MSignatureTrackEvent* signature = root->getSignatureTrackEvent();
    // Refused too: fixed tempos whose seconds per beat are 0 (endless), below those of the
    // largest tempo a point holds, endless (a tempo too small for a float) or beyond the
    // points' bound of 3600.
    for (float bpm : {0.0f, -60.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                      1e38f, 1e-40f, 0.01f})
        tempo->setFixedTempo(bpm);
    EXPECT_EQ(tempo->getFixedTempo(), 120.0f);
    struct { int32_t numerator, denominator; } refused[] = {{0, 4}, {3, 0}, {3, 1921}, {-1, 8}};
    for (const auto& r : refused)
        signature->setSignature(0.0, r.numerator, r.denominator);
    EXPECT_EQ(signature->getNumerator(), 4);
    EXPECT_EQ(signature->getDenominator(), 4);
    EXPECT_EQ(root->getTempoTrackEvent()->getListNode()->getPending(), 0u);
}

// A tempo set at a position that is no finite number changes no point and adds none, in a project
// or without one: the map is written and read back with the points it had.
TEST(MTempoTrackEvent, ATempoAtNoFiniteNumberIsRefusedAndTheMapIsStoredAsItWas)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MTempoTrackEvent> alone = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(100.0f));
    for (MTempoTrackEvent* tempo : {root->getTempoTrackEvent(), alone.get()}) {
        ASSERT_TRUE(tempo->setTempoAt(1920.0, 90.0f, MTempoEvent::kRamp));
        const std::vector<float> before = {tempo->points()[0]->getTempo(), 90.0f};
        for (const double position : {std::nan(""), std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(position);
            EXPECT_FALSE(tempo->setTempoAt(position, 60.0f, MTempoEvent::kJump));
            const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(tempo));
            IPtr<MTempoTrackEvent> read = readBack<MTempoTrackEvent, MTrackEvent>(bytes, "MTempoTrackEvent");
            ASSERT_TRUE(read);
            std::vector<float> tempos;
            for (const MTempoEvent* point : read->points())
                tempos.push_back(point->getTempo());
            EXPECT_EQ(tempos, before);
            EXPECT_EQ(read->points().back()->getStart(), 1920.0);
        }
    }
}

TEST(MTempoTrackEvent, TheProjectStoresAndReadsBackItsTempoAndSignature)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    root->getTempoTrackEvent()->setFixedTempo(90.0f);
    root->getTempoTrackEvent()->setFixedTempoMode(true);
    root->getSignatureTrackEvent()->setSignature(0.0, 3, 8);
    auto* track = new ListeningTrack(root.get(), true);
    ASSERT_TRUE(root->getListNode()->addEvent(track));
    root->setRoot(root.get());
    const std::string document = written(root.get());
    ASSERT_FALSE(document.empty());

    IPtr<MRoot> back = read(document);
    ASSERT_TRUE(back);
    ASSERT_NE(back->getTempoTrackEvent(), nullptr);
    EXPECT_EQ(back->getTempoTrackEvent()->getFixedTempo(), 90.0f);
    EXPECT_TRUE(back->getTempoTrackEvent()->isFixedTempo());
    EXPECT_EQ(back->getSignatureTrackEvent()->getNumerator(), 3);
    EXPECT_EQ(back->getSignatureTrackEvent()->getDenominator(), 8);
    EXPECT_EQ(back->getTempoTrackEvent()->getRoot(), back.get());
    EXPECT_FALSE(back->isModified());
    // The musical track counts through the read project's own tempo track.
    const TTimeDomain& domain = back->getListNode()->eventAt(0)->getListNode()->getDomain();
    ASSERT_TRUE(domain.isMusical());
    EXPECT_EQ(domain.getTempoTrack(), back->getTempoTrack());
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(test::storedProject(root.get())));
}

// The binary form carries the maps too (musical nodes archive their tempo and signature
// tracks); a tempo of 0 or an unusable signature in it refuses the track.
TEST(MTempoTrackEvent, TheBinaryFormKeepsTempoAndSignature)
{
    IPtr<MTempoTrackEvent> tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(96.0f));
    tempo->setFixedTempo(84.0f);
    tempo->setFixedTempoMode(true);
    IPtr<MTempoTrackEvent> readTempo = readBack<MTempoTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(tempo.get())), "MTempoTrackEvent");
    ASSERT_TRUE(readTempo);
    EXPECT_EQ(readTempo->getFixedTempo(), 84.0f);
    EXPECT_EQ(readTempo->getTempoByRule(0.0), 96.0f);
    EXPECT_TRUE(readTempo->isFixedTempo());
    IPtr<MSignatureTrackEvent> signature = IPtr<MSignatureTrackEvent>::adopt(new MSignatureTrackEvent(5, 16));
    IPtr<MSignatureTrackEvent> readSignature =
        readBack<MSignatureTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(signature.get())), "MSignatureTrackEvent");
    ASSERT_TRUE(readSignature);
    EXPECT_EQ(readSignature->getNumerator(), 5);
    EXPECT_EQ(readSignature->getDenominator(), 16);

    // The values are the last bytes of each record; the tempo track's fixed tempo comes
    // before its mode and the count of its additional attributes. A damaged fixed tempo
    // gives the default one, and the rest of the track reads.
    for (const float damaged : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(), 1e-40f, 0.01f}) {
        SCOPED_TRACE(damaged);
        std::vector<uint8_t> badTempo = archived(static_cast<MTrackEvent*>(tempo.get()));
        std::memcpy(badTempo.data() + badTempo.size() - 10, &damaged, 4);
        IPtr<MTempoTrackEvent> back = readBack<MTempoTrackEvent, MTrackEvent>(badTempo, "MTempoTrackEvent");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getFixedTempo(), 120.0f);
        EXPECT_TRUE(back->isFixedTempo());
        EXPECT_EQ(back->getTempoByRule(0.0), 96.0f);
    }
    // Tempos outside the edit box's range are read as they were stored.
    for (const float bpm : {0.5f, 400.0f}) {
        IPtr<MTempoTrackEvent> wide = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
        auto* point = static_cast<MTempoEvent*>(wide->getTempoNode()->firstPoint());
        ASSERT_NE(point, nullptr);
        point->setSecondsPerBeat(60.0f / bpm);
        wide->setFixedTempo(bpm);
        IPtr<MTempoTrackEvent> back =
            readBack<MTempoTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(wide.get())), "MTempoTrackEvent");
        ASSERT_TRUE(back) << bpm;
        EXPECT_FLOAT_EQ(back->getTempoByRule(0.0), bpm);
        EXPECT_EQ(back->getFixedTempo(), bpm);
    }
    // The numerator comes before the denominator, the four extras and the attribute count.
    std::vector<uint8_t> badSignature = archived(static_cast<MTrackEvent*>(signature.get()));
    const int16_t none = 0;
    std::memcpy(badSignature.data() + badSignature.size() - 16, &none, 2);
    EXPECT_FALSE((readBack<MSignatureTrackEvent, MTrackEvent>(badSignature, "MSignatureTrackEvent")));
    std::vector<uint8_t> cut = archived(static_cast<MTrackEvent*>(signature.get()));
    cut.resize(cut.size() - 1);
    EXPECT_FALSE((readBack<MSignatureTrackEvent, MTrackEvent>(cut, "MSignatureTrackEvent")));
}

// A stored fixed tempo that converts no time, or endless time, loses only itself: the track
// reads with the default fixed tempo of 120 BPM, its mode as stored and its points, and
// conversions in fixed mode stay finite.
TEST(MTempoTrackEvent, AnUnusableStoredFixedTempoReadsAsTheDefault)
{
    IPtr<MTempoTrackEvent> source = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(90.0f));
    source->setFixedTempoMode(true);
    for (const double damaged : {0.0, 1e-40, 0.01, 1e39, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(damaged);
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(source->store(*attributes));
        attributes->setFloat("RehearsalTempo", damaged);
        IPtr<MTempoTrackEvent> read = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(100.0f));
        EXPECT_TRUE(read->restore(*attributes));
        EXPECT_EQ(read->getFixedTempo(), 120.0f);
        EXPECT_TRUE(read->isFixedTempo());
        EXPECT_EQ(read->getTempoByRule(0.0), 90.0f);
        EXPECT_DOUBLE_EQ(read->ticksToSeconds(480.0), 0.5);
        EXPECT_DOUBLE_EQ(read->secondsToTicks(0.5), 480.0);
    }
}

// A stored map whose first point is not at 0, or whose seconds are not those its points give (or
// no finite number), is read as the map of its points with the first one at 0: every conversion
// answers a number.
TEST(MTempoTrackEvent, AStoredMapWithoutAFirstPointAtZeroCountsFromZero)
{
    constexpr double kEndless = std::numeric_limits<double>::infinity();
    constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
    struct Point
    {
        double position;
        float bpm;
        int32_t type;
        double seconds;
    };
    struct Case
    {
        const char* what;
        std::vector<Point> stored;
    };
    const Case cases[] = {
        {"first point at 960", {{960.0, 30.0f, MTempoEvent::kJump, 0.0}, {1920.0, 300.0f, MTempoEvent::kRamp, 0.0}}},
        {"first point before 0", {{-480.0, 30.0f, MTempoEvent::kJump, 0.0}, {1920.0, 300.0f, MTempoEvent::kRamp, 1.0}}},
        {"seconds going back", {{0.0, 30.0f, MTempoEvent::kJump, 0.0}, {1920.0, 300.0f, MTempoEvent::kRamp, -5.0}}},
        {"seconds standing still", {{0.0, 30.0f, MTempoEvent::kJump, 0.0}, {1920.0, 300.0f, MTempoEvent::kRamp, 0.0}}},
        {"seconds of another map", {{0.0, 30.0f, MTempoEvent::kJump, 0.0}, {1920.0, 300.0f, MTempoEvent::kRamp, 9.0}}},
        // Earlier writers stored such seconds for a ramp between far-apart tempos.
        {"endless seconds", {{0.0, 30.0f, MTempoEvent::kJump, 0.0}, {1920.0, 300.0f, MTempoEvent::kRamp, kEndless}}},
        {"seconds no number", {{0.0, 30.0f, MTempoEvent::kJump, 0.0}, {1920.0, 300.0f, MTempoEvent::kRamp, kNoNumber}}},
        {"first seconds no number", {{0.0, 30.0f, MTempoEvent::kJump, kNoNumber}, {1920.0, 300.0f, MTempoEvent::kRamp, 0.0}}},
    };
    // The map the points make with the first one at 0.
    IPtr<MTempoTrackEvent> expected = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(30.0f));
    ASSERT_TRUE(expected->getTempoNode()->addEvent(new MTempoEvent(1920.0, 300.0f, MTempoEvent::kRamp)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<MTempoTrackEvent> source = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent);
        source->getTempoNode()->clearEvents();
        for (const Point& p : c.stored) {
            auto* point = new MTempoEvent(p.position, p.bpm, p.type);
            point->setSeconds(p.seconds);
            ASSERT_TRUE(source->getTempoNode()->addEvent(point));
        }
        IPtr<MTempoTrackEvent> read =
            readBack<MTempoTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(source.get())), "MTempoTrackEvent");
        ASSERT_TRUE(read);
        for (const double ticks : {0.0, 480.0, 960.0, 1920.0, 3840.0}) {
            const double seconds = read->ticksToSeconds(ticks);
            EXPECT_TRUE(std::isfinite(seconds)) << ticks;
            EXPECT_NEAR(seconds, expected->ticksToSeconds(ticks), 1e-9) << ticks;
        }
        for (const double seconds : {0.5, 2.0, 10.0})
            EXPECT_NEAR(read->secondsToTicks(seconds), expected->secondsToTicks(seconds), 1e-3) << seconds;
    }
}

// Seconds another writer rounded differently are its own map still: they are kept as stored
// until the next change counts them anew.
TEST(MTempoTrackEvent, StoredSecondsWithinARoundingAreKeptUntilTheNextChange)
{
    IPtr<MTempoTrackEvent> source = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(30.0f));
    ASSERT_TRUE(source->getTempoNode()->addEvent(new MTempoEvent(1920.0, 300.0f, MTempoEvent::kRamp)));
    const double counted = source->ticksToSeconds(1920.0);
    const double rounded = counted * (1.0 + 1e-12);
    ASSERT_NE(rounded, counted);
    source->points().back()->setSeconds(rounded);
    IPtr<MTempoTrackEvent> read =
        readBack<MTempoTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(source.get())), "MTempoTrackEvent");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->points().back()->getSeconds(), rounded);
    // Four quarters of 300 beats per minute after the point, counted from its stored seconds.
    EXPECT_NEAR(read->ticksToSeconds(3840.0), rounded + 4.0 * double(60.0f / 300.0f), 1e-13);
    ASSERT_TRUE(read->setTempoAt(3840.0, 60.0f, MTempoEvent::kJump));
    read->updateSecondsCache();
    EXPECT_EQ(read->points()[1]->getSeconds(), counted);
}

TEST(MTempoTrackEvent, AProjectStoredWithoutGlobalTracksGetsNewOnes)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    root->setLength(30.0);
    root->setTempoTrack(nullptr);
    root->setSignatureTrack(nullptr);
    EXPECT_EQ(root->getTempoTrackEvent(), nullptr);
    const std::string document = written(root.get());
    ASSERT_EQ(document.find("Tempo Track"), std::string::npos);
    IPtr<MRoot> back = read(document);
    ASSERT_TRUE(back);
    ASSERT_NE(back->getTempoTrackEvent(), nullptr);
    ASSERT_NE(back->getSignatureTrackEvent(), nullptr);
    EXPECT_EQ(back->getTempoTrackEvent()->getFixedTempo(), 120.0f);
    EXPECT_EQ(back->getSignatureTrackEvent()->getNumerator(), 4);
    EXPECT_DOUBLE_EQ(back->getTempoTrackEvent()->getLength(), 30.0);
}

TEST(MTempoTrackEvent, ADamagedGlobalTrackRefusesTheProject)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    const std::string document = written(root.get());
    struct { const char* from; const char* to; } damages[] = {
        {"\"MTempoTrackEvent\"", "\"MTempoTrackEvend\""},
        {"\"MSignatureTrackEvent\"", "\"MSignatureTrackEvend\""},
        {"name=\"BPM\" value=\"120\"", "name=\"BPM\" value=\"0\""},
        {"name=\"BPM\" value=\"120\"", "name=\"BPM\" value=\"6e39\""},
        {"name=\"Numerator\" value=\"4\"", "name=\"Numerator\" value=\"0\""},
    };
    for (const auto& damage : damages) {
        std::string damaged = document;
        const size_t at = damaged.find(damage.from);
        ASSERT_NE(at, std::string::npos) << damage.from;
        damaged.replace(at, std::string(damage.from).size(), damage.to);
        EXPECT_FALSE(read(damaged)) << damage.from;
    }
}

using TempoPoints = std::vector<std::pair<double, float>>;

// A tempo track of the points (tick, BPM), jumps after the first.
IPtr<MTempoTrackEvent> tempoTrackOf(const TempoPoints& points)
{
    IPtr<MTempoTrackEvent> track = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(points.front().second));
    for (size_t i = 1; i < points.size(); ++i)
        track->getTempoNode()->addEvent(new MTempoEvent(points[i].first, points[i].second, MTempoEvent::kJump));
    return track;
}

TempoPoints pointsOf(MTempoTrackEvent* track)
{
    TempoPoints out;
    for (const MTempoEvent* point : track->points())
        out.emplace_back(point->getStart(), point->getTempo());
    return out;
}

constexpr size_t kNotFoundOnce = std::numeric_limits<size_t>::max();

// Where a point's position lies in a tempo track's binary record: a point's record holds its
// seconds per beat (float), seconds, position (doubles) and curve type, and the point is found
// by the bytes of its seconds per beat. kNotFoundOnce unless those bytes stand there once.
size_t storedPositionAt(const std::vector<uint8_t>& record, float secondsPerBeat)
{
    uint8_t pattern[4];
    std::memcpy(pattern, &secondsPerBeat, 4);
    const auto found = std::search(record.begin(), record.end(), pattern, pattern + 4);
    if (found == record.end() || std::search(found + 1, record.end(), pattern, pattern + 4) != record.end())
        return kNotFoundOnce;
    return size_t(found - record.begin()) + 12;
}

// A stored tempo point whose position is no finite number has no place on the map: it is left
// out, the load tells so, and the project loads with the other points, in a map whose binary
// form reads back. The first point stays, at 0 where the map pins it, with its tempo: also as the
// only point of the track.
TEST(MTempoTrackEvent, AStoredPointWithoutAFinitePositionIsLeftOut)
{
    struct Case
    {
        const char* what;
        TempoPoints stored;
        const char* damaged;     // the stored position made no finite number
        TempoPoints loaded;
        const char* told;        // a word of the load's line
    };
    const Case cases[] = {
        {"a later point", {{0.0, 80.0f}, {960.0, 60.0f}, {1920.0, 90.0f}}, "960", {{0.0, 80.0f}, {1920.0, 90.0f}}, "left out"},
        {"the first point", {{0.0, 80.0f}, {1920.0, 90.0f}}, "0", {{0.0, 80.0f}, {1920.0, 90.0f}}, "first tempo point"},
        {"the only point", {{0.0, 80.0f}}, "0", {{0.0, 80.0f}}, "first tempo point"},
    };
    for (const Case& c : cases) {
        IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
        MTempoTrackEvent* tempo = root->getTempoTrackEvent();
        // Not a new track's default tempo, so that the load shows the first point's own; one
        // whose seconds per beat a float holds exactly.
        ASSERT_TRUE(tempo->setTempoAt(0.0, c.stored.front().second, MTempoEvent::kJump)) << c.what;
        for (size_t i = 1; i < c.stored.size(); ++i)
            tempo->getTempoNode()->addEvent(new MTempoEvent(c.stored[i].first, c.stored[i].second, MTempoEvent::kJump));
        ASSERT_EQ(pointsOf(tempo), c.stored) << c.what;
        const std::string document = written(root.get());
        const std::string position = std::string("name=\"PPQ\" value=\"") + c.damaged + "\"";
        const size_t at = document.find(position);
        ASSERT_NE(at, std::string::npos) << c.what;
        ASSERT_EQ(document.find(position, at + 1), std::string::npos) << c.what;
        for (const char* damage : {"inf", "-inf", "nan"}) {
            SCOPED_TRACE(std::string(c.what) + " " + damage);
            std::string damaged = document;
            damaged.replace(at, position.size(), std::string("name=\"PPQ\" value=\"") + damage + "\"");
            IPtr<MRoot> back;
            {
                ULoadCollecting collecting;
                back = read(damaged);
            }
            const std::vector<String> told = ULoadReport::instance().getLines();
            ULoadReport::instance().clear();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(std::string(told.front().text8()).find(c.told), std::string::npos) << told.front().text8();
            ASSERT_TRUE(back);
            MTempoTrackEvent* loaded = back->getTempoTrackEvent();
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(pointsOf(loaded), c.loaded);
            IPtr<MTempoTrackEvent> again =
                readBack<MTempoTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(loaded)), "MTempoTrackEvent");
            ASSERT_TRUE(again);
            EXPECT_EQ(pointsOf(again.get()), c.loaded);
            for (const double ticks : {480.0, 1920.0, 2400.0})
                EXPECT_EQ(again->ticksToSeconds(ticks), loaded->ticksToSeconds(ticks)) << ticks;
        }
    }
}

// A tempo track refused as a whole tells nothing of a first point it would have put at the
// start: here the first point's position is no finite number, and the next point is of a class
// that is not known.
TEST(MTempoTrackEvent, ARefusedTempoTrackReportsNoFirstPointPutAtTheStart)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    ASSERT_TRUE(tempo->setTempoAt(0.0, 80.0f, MTempoEvent::kJump));
    tempo->getTempoNode()->addEvent(new MTempoEvent(960.0, 60.0f, MTempoEvent::kJump));
    std::string document = written(root.get());
    const std::string first = "name=\"PPQ\" value=\"0\"";
    const std::string point = "class=\"MTempoEvent\"";
    const size_t at = document.find(first);
    const size_t second = document.find(point, document.find(point) + 1);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(document.find(first, at + 1), std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_LT(at, second);
    document.replace(second, point.size(), "class=\"MNoTempoEvent\"");
    document.replace(at, first.size(), "name=\"PPQ\" value=\"inf\"");
    ULoadReport::instance().clear();
    IPtr<MRoot> back;
    {
        ULoadCollecting collecting;
        back = read(document);
    }
    EXPECT_FALSE(back);
    const std::vector<String> told = ULoadReport::instance().getLines();
    ULoadReport::instance().clear();
    for (const String& line : told)
        EXPECT_EQ(std::string(line.text8()).find("first tempo point"), std::string::npos) << line.text8();
}

// In the binary form too a point whose position is no finite number is left out, the first kept
// at 0 with its tempo, the load tells so, and the map is counted from the points that stay.
TEST(MTempoTrackEvent, AStoredBinaryPointWithoutAFinitePositionIsLeftOut)
{
    struct Case
    {
        const char* what;
        TempoPoints stored;
        size_t damaged;          // the point whose stored position is made no finite number
        TempoPoints loaded;
        const char* told;        // a word of the load's line
    };
    // Tempos whose seconds per beat a float holds exactly and whose bytes the record holds once.
    const Case cases[] = {
        {"a later point", {{0.0, 80.0f}, {960.0, 60.0f}, {1920.0, 96.0f}}, 1, {{0.0, 80.0f}, {1920.0, 96.0f}}, "left out"},
        {"the last point", {{0.0, 80.0f}, {960.0, 60.0f}}, 1, {{0.0, 80.0f}}, "left out"},
        {"the first point", {{0.0, 80.0f}, {1920.0, 96.0f}}, 0, {{0.0, 80.0f}, {1920.0, 96.0f}}, "first tempo point"},
        {"the only point", {{0.0, 80.0f}}, 0, {{0.0, 80.0f}}, "first tempo point"},
    };
    for (const Case& c : cases) {
        IPtr<MTempoTrackEvent> source = tempoTrackOf(c.stored);
        ASSERT_EQ(pointsOf(source.get()), c.stored) << c.what;
        // The stored seconds the points give, so that only the damage makes the map counted anew.
        source->updateSecondsCache();
        const std::vector<uint8_t> record = archived(static_cast<MTrackEvent*>(source.get()));
        const size_t at = storedPositionAt(record, source->points()[c.damaged]->getSecondsPerBeat());
        ASSERT_NE(at, kNotFoundOnce) << c.what;
        double stored = 0.0;
        std::memcpy(&stored, record.data() + at, 8);
        ASSERT_EQ(stored, c.stored[c.damaged].first) << c.what;
        const IPtr<MTempoTrackEvent> expected = tempoTrackOf(c.loaded);
        for (const double damage : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(damage));
            std::vector<uint8_t> damaged = record;
            std::memcpy(damaged.data() + at, &damage, 8);
            IPtr<MTempoTrackEvent> back;
            {
                ULoadCollecting collecting;
                back = readBack<MTempoTrackEvent, MTrackEvent>(damaged, "MTempoTrackEvent");
            }
            const std::vector<String> told = ULoadReport::instance().getLines();
            ULoadReport::instance().clear();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(std::string(told.front().text8()).find(c.told), std::string::npos) << told.front().text8();
            ASSERT_TRUE(back);
            EXPECT_EQ(pointsOf(back.get()), c.loaded);
            for (const double ticks : {480.0, 1440.0, 1920.0, 2400.0})
                EXPECT_DOUBLE_EQ(back->ticksToSeconds(ticks), expected->ticksToSeconds(ticks)) << ticks;
        }
    }
}

// A binary tempo track refused as a whole tells nothing of the points it would have left out or
// moved to the start: the load keeps none of it.
TEST(MTempoTrackEvent, ARefusedBinaryTempoTrackReportsNoDamagedPoint)
{
    IPtr<MTempoTrackEvent> source = tempoTrackOf({{0.0, 80.0f}, {960.0, 60.0f}, {1920.0, 96.0f}});
    source->updateSecondsCache();
    const std::vector<uint8_t> record = archived(static_cast<MTrackEvent*>(source.get()));
    const std::vector<MTempoEvent*> points = source->points();
    // After the damaged position the read fails: at a later point's unusable tempo, or at the
    // end, at an attribute count beyond what the record holds (its last four bytes).
    struct Case
    {
        size_t damaged;          // the point whose position is made no finite number
        size_t unusable;         // the later point whose tempo is made unusable; 0 for none
    };
    const Case cases[] = {{1, 2}, {0, 1}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.damaged) + " " + std::to_string(c.unusable));
        std::vector<uint8_t> damaged = record;
        const size_t at = storedPositionAt(record, points[c.damaged]->getSecondsPerBeat());
        ASSERT_NE(at, kNotFoundOnce);
        const double endless = std::numeric_limits<double>::infinity();
        std::memcpy(damaged.data() + at, &endless, 8);
        if (c.unusable > 0) {
            const size_t later = storedPositionAt(record, points[c.unusable]->getSecondsPerBeat());
            ASSERT_NE(later, kNotFoundOnce);
            const float none = 0.0f;
            std::memcpy(damaged.data() + later - 12, &none, 4);
        } else {
            const int32_t beyond = std::numeric_limits<int32_t>::max();
            std::memcpy(damaged.data() + damaged.size() - 4, &beyond, 4);
        }
        ULoadReport::instance().clear();
        IPtr<MTempoTrackEvent> back;
        {
            ULoadCollecting collecting;
            back = readBack<MTempoTrackEvent, MTrackEvent>(damaged, "MTempoTrackEvent");
        }
        const std::vector<String> told = ULoadReport::instance().getLines();
        ULoadReport::instance().clear();
        EXPECT_FALSE(back);
        EXPECT_TRUE(told.empty()) << told.front().text8();
    }
}

// A stored point of a curve type other than jump or ramp is read as it stands, in the attribute
// and the binary form, so that the project still opens; a setter refuses to give a point one.
TEST(MTempoTrackEvent, AStoredCurveTypeOtherThanJumpOrRampIsReadButCannotBeSet)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    root->getTempoTrackEvent()->points().front()->putTempoType(MTempoEvent::kRamp);
    const std::string document = written(root.get());
    const std::string ramp = "name=\"Func\" value=\"1\"";
    ASSERT_NE(document.find(ramp), std::string::npos);
    for (const int32_t type : {2, -1, 65537}) {
        std::string other = document;
        other.replace(other.find(ramp), ramp.size(), "name=\"Func\" value=\"" + std::to_string(type) + "\"");
        IPtr<MRoot> back = read(other);
        ASSERT_TRUE(back) << type;
        EXPECT_EQ(back->getTempoTrackEvent()->points().front()->getTempoType(), type);
    }

    IPtr<MTempoTrackEvent> source = tempoTrackOf({{0.0, 80.0f}, {960.0, 60.0f}});
    source->updateSecondsCache();
    const std::vector<uint8_t> record = archived(static_cast<MTrackEvent*>(source.get()));
    const size_t at = storedPositionAt(record, source->points()[1]->getSecondsPerBeat());
    ASSERT_NE(at, kNotFoundOnce);
    for (const int16_t type : {int16_t(1), int16_t(2), int16_t(-1)}) {
        std::vector<uint8_t> changed = record;
        std::memcpy(changed.data() + at + 8, &type, 2);
        IPtr<MTempoTrackEvent> back = readBack<MTempoTrackEvent, MTrackEvent>(changed, "MTempoTrackEvent");
        ASSERT_TRUE(back) << type;
        EXPECT_EQ(back->points()[1]->getTempoType(), type);
    }

    MTempoEvent* point = source->points()[1];
    EXPECT_EQ(point->setTempoType(nullptr, 2, nullptr), kEditInvalidArgument);
    EXPECT_EQ(point->getTempoType(), MTempoEvent::kJump);
    EXPECT_EQ(point->setTempoType(nullptr, MTempoEvent::kRamp, nullptr), kEditOk);
    EXPECT_EQ(point->getTempoType(), MTempoEvent::kRamp);
}

// A curve type read from the attribute form that the binary form's 16 bits cannot hold is
// written as another type the map does not know, never as a jump or a ramp: the project saved
// and read again counts that segment as before.
TEST(MTempoTrackEvent, ACurveTypeBeyondSixteenBitsKeepsItsSegmentThroughTheBinaryForm)
{
    for (const int32_t type : {65536, 65537, -65535, -65536, 70000}) {
        SCOPED_TRACE(type);
        IPtr<MTempoTrackEvent> source = tempoTrackOf({{0.0, 80.0f}});
        ASSERT_TRUE(source->getTempoNode()->addEvent(new MTempoEvent(960.0, 60.0f, type)));
        source->updateSecondsCache();
        IPtr<MTempoTrackEvent> back =
            readBack<MTempoTrackEvent, MTrackEvent>(archived(static_cast<MTrackEvent*>(source.get())), "MTempoTrackEvent");
        ASSERT_TRUE(back);
        ASSERT_EQ(back->points().size(), 2u);
        EXPECT_FALSE(MTempoEvent::isCurveType(back->points()[1]->getTempoType()));
        for (const double ticks : {480.0, 1440.0})
            EXPECT_DOUBLE_EQ(back->ticksToSeconds(ticks), source->ticksToSeconds(ticks)) << ticks;
    }
}

// Tempos and fixed tempos beyond the edit box's range, up to the largest a point holds, load
// as they were stored: the clocks that use them guard themselves.
TEST(MTempoTrackEvent, AProjectWithTemposOutsideTheEditRangeLoadsAsStored)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    const std::string document = written(root.get());
    struct
    {
        const char* bpm;
        const char* fixed;
        float tempo;
        float fixedTempo;
    } cases[] = {
        {"0.5", "0.5", 0.5f, 0.5f},
        {"400", "400", 400.0f, 400.0f},
        {"7e31", "5000", 7e31f, 5000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bpm);
        std::string stored = document;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"name=\"BPM\" value=\"120\"", std::string("name=\"BPM\" value=\"") + c.bpm + "\""},
                                       {"name=\"RehearsalTempo\" value=\"120\"", std::string("name=\"RehearsalTempo\" value=\"") + c.fixed + "\""}}) {
            const size_t at = stored.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            stored.replace(at, from.size(), to);
        }
        IPtr<MRoot> back = read(stored);
        ASSERT_TRUE(back);
        ASSERT_NE(back->getTempoTrackEvent(), nullptr);
        EXPECT_FLOAT_EQ(back->getTempoTrackEvent()->getTempoByRule(0.0), c.tempo);
        EXPECT_FLOAT_EQ(back->getTempoTrackEvent()->getFixedTempo(), c.fixedTempo);
    }
}

// A project in the program, whose idle pass delivers the deferred changes.
class GlobalTrackUpdateTest : public controllertest::ControllerTest
{
protected:
    void idle() { controller().idle(false); }
};

TEST_F(GlobalTrackUpdateTest, ATempoChangeReachesTheMusicalTracksAndMarksTheProject)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    auto* musical = new ListeningTrack(root.get(), true);
    auto* linear = new ListeningTrack(root.get(), false);
    ASSERT_TRUE(root->getListNode()->addEvent(musical));
    ASSERT_TRUE(root->getListNode()->addEvent(linear));
    root->setRoot(root.get());
    ASSERT_TRUE(root->activate());
    idle();
    musical->heard = linear->heard = root->getTempoTrackEvent();
    musical->invalidations = linear->invalidations = 0;
    root->markSaved();
    ASSERT_FALSE(root->isModified());

    root->getTempoTrackEvent()->setFixedTempo(140.0f);
    EXPECT_EQ(root->countChangedNodes(), 1);
    EXPECT_EQ(musical->tempoNotices, 0);
    idle();
    EXPECT_EQ(musical->tempoNotices, 1);
    EXPECT_EQ(musical->invalidations, 1);
    EXPECT_EQ(linear->tempoNotices, 0);
    EXPECT_EQ(linear->invalidations, 0);
    EXPECT_TRUE(root->isModified());
    EXPECT_EQ(root->getTempoTrackEvent()->getListNode()->getPending(), 0u);

    // A signature change marks the project but is no tempo change.
    root->markSaved();
    root->getSignatureTrackEvent()->setSignature(0.0, 7, 8);
    idle();
    EXPECT_EQ(musical->tempoNotices, 1);
    EXPECT_TRUE(root->isModified());
}

} // namespace
} // namespace vorn
