// Tests of tempo edits while the transport plays: the engine's blocks read whole tempo maps
// without allocating while the GUI thread edits, and the play position keeps its bar and beat.
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/tsimplesignaturetrack.h"
#include "transport/teternaltransformer.h"
#include "transport/tests/transportfixture.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstprocesscontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <thread>

namespace vorn {
namespace {

using Context = Vst::ProcessContext;

constexpr double kRate = 48000.0;
constexpr double kInverse = 1.0 / kRate;

int64_t samples(double seconds) { return static_cast<int64_t>(seconds * kRate); }

struct TempoWhilePlaying : testing::TransportFixture
{
    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
        ASSERT_EQ(transport->getPublishedTempoMap(), &tempo->getMapSlot());
    }
    // Running from the start of the project since the clock time start; 2 s later the position
    // stands at tick 1920.
    void playTwoSeconds(double start)
    {
        runFrom(0.0, start);
        tickAt(start + 2.0);
        ASSERT_EQ(transport->getPhase(), TGTransport::kRunning);
        ASSERT_NEAR(transport->getPositionSeconds(), 2.0, 1e-9);
        ASSERT_NEAR(transport->getMusicalPosition(), 1920.0, 1e-6);
        listener.log.clear();
    }
    double projectTimeOfEngine() const
    {
        return TEternalToProjectTransformer::instance()->eternalToProject(
            transport->getEnginePosition().getSeconds(), TTimeDomain::secondsDomain());
    }

    IPtr<MTempoTrackEvent> tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
    IPtr<TSimpleSignatureTrack> signature = IPtr<TSimpleSignatureTrack>::adopt(new TSimpleSignatureTrack(4, 4));
};

// The blocks' view of 4 s with the cycle from 0 to 8 s: at 120 BPM quarter 8 with the cycle
// ending at quarter 16, at 60 BPM quarter 4 and 8. A block that mixed two maps shows neither.
bool isWholeMap(const Context& c)
{
    return (c.tempo == 120.0 && c.projectTimeMusic == 8.0 && c.cycleEndMusic == 16.0)
           || (c.tempo == 60.0 && c.projectTimeMusic == 4.0 && c.cycleEndMusic == 8.0);
}

TEST_F(TempoWhilePlaying, BlocksReadWholeMapsWithoutAllocatingWhileTheTempoIsEdited)
{
    transport->setLocators(seconds(0.0), seconds(8.0));
    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> mixed{0};
    std::atomic<int64_t> slow{0};
    testing::RealtimeAllocationGuard::reset();
    std::thread engine([&] {
        VstProcessContext context;
        testing::RealtimeAllocationGuard realtime;
        while (!done.load()) {
            if (!context.update(kRate, kInverse, true, 0, samples(4.0)) || !isWholeMap(context.get()))
                mixed.fetch_add(1);
            else if (context.get().tempo == 60.0)
                slow.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    constexpr int32_t kEdits = 2000;
    for (int32_t i = 0; i < kEdits; ++i) {
        ASSERT_TRUE(tempo->setTempoAt(0.0, i % 2 ? 120.0f : 60.0f, MTempoEvent::kJump));
        // A point far beyond the played position comes and goes: no block may read it freed.
        if (i % 2 == 0) {
            ASSERT_TRUE(tempo->setTempoAt(1.0e6, 90.0f, MTempoEvent::kJump));
        } else {
            MTempoEvent* far = tempo->points().back();
            ASSERT_TRUE(tempo->getTempoNode()->removeEvent(far));
            far->release();
        }
        tempo->updateSecondsCache();
        // The clock brings each map into force for the blocks.
        tickAt(0.0);
    }
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    tempo->updateSecondsCache();
    tickAt(0.0);
    // The last edit reaches the blocks.
    const int64_t slowBefore = slow.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (slow.load() == slowBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    done.store(true);
    engine.join();
    EXPECT_GT(slow.load(), slowBefore);
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
}

TEST_F(TempoWhilePlaying, AnEditWhilePlayingKeepsTheBarAndBeatAndTheEngineTimeRunsOn)
{
    struct Case
    {
        const char* edit;
        std::function<void(MTempoTrackEvent&)> apply;
        double secondsOfTick1920; // under the new map
        float tempoOfTick1920;
    };
    const Case cases[] = {
        {"first point to 60 BPM", [](MTempoTrackEvent& t) { t.setTempoAt(0.0, 60.0f, MTempoEvent::kJump); }, 4.0, 60.0f},
        {"60 BPM from tick 960", [](MTempoTrackEvent& t) { t.setTempoAt(960.0, 60.0f, MTempoEvent::kJump); }, 3.0, 60.0f},
        {"fixed tempo 240", [](MTempoTrackEvent& t) { t.setFixedTempo(240.0f); t.setFixedTempoMode(true); }, 1.0,
         240.0f},
    };
    double clock = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        tempo = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
        ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
        playTwoSeconds(clock);
        VstProcessContext blocks;
        blocks.refreshSlices(2.0);

        c.apply(*tempo);
        tempo->updateSecondsCache();
        // Until the clock has re-anchored the position, the blocks play by the old map.
        ASSERT_TRUE(blocks.update(kRate, kInverse, true, 0, samples(2.0)));
        EXPECT_NEAR(blocks.get().projectTimeMusic, 4.0, 1e-6);
        EXPECT_EQ(blocks.get().tempo, 120.0);
        // The next tick of the clock, at the same clock time, counts by the new map.
        tickAt(clock + 2.0);

        EXPECT_NEAR(transport->getPositionSeconds(), c.secondsOfTick1920, 1e-9);
        EXPECT_NEAR(transport->getMusicalPosition(), 1920.0, 1e-6);
        EXPECT_NEAR(transport->getEnginePosition().getSeconds(), 2.0, 1e-9);
        EXPECT_NEAR(projectTimeOfEngine(), c.secondsOfTick1920, 1e-9);
        EXPECT_NE(std::find(listener.log.begin(), listener.log.end(), "jump"), listener.log.end());
        // Until the slices are cut again under the new anchoring, the blocks play by the map the
        // present slices were cut under: the same beat, not the old seconds through the new map.
        ASSERT_TRUE(blocks.update(kRate, kInverse, true, 0, samples(2.0)));
        EXPECT_NEAR(blocks.get().projectTimeMusic, 4.0, 1e-6);
        EXPECT_EQ(blocks.get().tempo, 120.0);
        // The blocks cut their slices again at once and play on from the same beat.
        blocks.refreshSlices(2.0);
        ASSERT_TRUE(blocks.update(kRate, kInverse, true, 0, samples(2.0)));
        EXPECT_NEAR(blocks.get().projectTimeMusic, 4.0, 1e-6);
        EXPECT_EQ(blocks.get().tempo, c.tempoOfTick1920);

        tickAt(clock + 2.5);
        EXPECT_NEAR(transport->getPositionSeconds(), c.secondsOfTick1920 + 0.5, 1e-9);
        EXPECT_NEAR(transport->getMusicalPosition(), tempo->secondsToTicks(c.secondsOfTick1920 + 0.5), 1e-6);
        transport->stop();
        tickAt(clock + 3.0);
        clock += 10.0;
    }
}

TEST_F(TempoWhilePlaying, APublicationWaitsForNoLockOfTheClock)
{
    // A tick holds the task lock while its tasks take their own locks, which the GUI thread may
    // hold while it converts: a publication that took the task lock could deadlock.
    std::atomic<bool> held{false};
    std::atomic<bool> published{false};
    std::atomic<bool> gaveUp{false};
    std::thread clock([&] {
        transport->lock();
        held.store(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!published.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        gaveUp.store(!published.load());
        transport->unlock();
    });
    while (!held.load())
        std::this_thread::yield();
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    tempo->updateSecondsCache();
    published.store(true);
    clock.join();
    EXPECT_FALSE(gaveUp.load());
    TTempoMapSlot::Reader map(tempo->getMapSlot());
    EXPECT_FLOAT_EQ(map->getTempoAt(0.0), 60.0f);
}

TEST_F(TempoWhilePlaying, AnEditWhileStoppedKeepsTheSecondsOfThePosition)
{
    transport->locate(seconds(2.0));
    tickAt(1.0);
    ASSERT_EQ(transport->getPhase(), TGTransport::kLocated);
    listener.log.clear();
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    tempo->updateSecondsCache();
    tickAt(1.0);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(projectTimeOfEngine(), 2.0);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_DOUBLE_EQ(transport->secondsToTicks(2.0), 960.0);
    EXPECT_DOUBLE_EQ(transport->getMusicalPosition(), 960.0) << "counted by the new map";
}

TEST_F(TempoWhilePlaying, ALocateRightAfterAnUnpublishedEditAnchorsToTheEditedMap)
{
    playTwoSeconds(1.0);
    // The edit is not published yet when the locate comes: 10 s lie at tick 4800 at 60 BPM.
    ASSERT_TRUE(tempo->setTempoAt(0.0, 60.0f, MTempoEvent::kJump));
    transport->locateNow(seconds(10.0));
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 10.0);
    EXPECT_NEAR(transport->getMusicalPosition(), 4800.0, 1e-6);
    transport->start();
    tempo->updateSecondsCache();
    tickAt(3.0);
    ASSERT_EQ(transport->getPhase(), TGTransport::kStarted);
    EXPECT_NEAR(transport->getPositionSeconds(), 10.0, 1e-9);
    EXPECT_NEAR(transport->getMusicalPosition(), 4800.0, 1e-6);
}

// Publishes the first point at 60 BPM from inside the clock's tick, at its first call.
class PublishOnFirstCall : public IWakeup
{
public:
    explicit PublishOnFirstCall(MTempoTrackEvent& tempo) : tempo_(tempo) {}
    void wakeup(int32_t, double) override
    {
        if (published_)
            return;
        published_ = true;
        tempo_.setTempoAt(0.0, 60.0f, MTempoEvent::kJump);
        tempo_.updateSecondsCache();
    }

private:
    MTempoTrackEvent& tempo_;
    bool published_ = false;
};

TEST_F(TempoWhilePlaying, APublicationDuringATickReachesTheNextTickWhole)
{
    playTwoSeconds(1.0);
    PublishOnFirstCall publisher(*tempo);
    ASSERT_NE(transport->addTask(&publisher, 1, 0.1, 1, false), nullptr);
    // The task publishes at the tick's first step; its later steps still count by 120 BPM.
    tickAt(3.5);
    EXPECT_NEAR(transport->getPositionSeconds(), 2.5, 1e-9);
    EXPECT_NEAR(transport->getMusicalPosition(), 2400.0, 1e-6);
    // The next tick re-anchors tick 2400 by 60 BPM.
    tickAt(3.5);
    EXPECT_NEAR(transport->getPositionSeconds(), 5.0, 1e-9);
    EXPECT_NEAR(transport->getMusicalPosition(), 2400.0, 1e-6);
}

// A change of the fixed tempo publishes the map with the seconds of a point edit not yet
// brought up to date: 60 BPM from tick 960 lies 1 s into the project at 120 BPM.
TEST_F(TempoWhilePlaying, AFixedTempoChangePublishesTheSecondsOfAPendingPointEdit)
{
    const std::pair<const char*, std::function<void(MTempoTrackEvent&)>> cases[] = {
        {"fixed tempo", [](MTempoTrackEvent& t) { t.setFixedTempo(100.0f); }},
        {"fixed mode", [](MTempoTrackEvent& t) { t.setFixedTempoMode(true); }},
    };
    for (const auto& [name, apply] : cases) {
        SCOPED_TRACE(name);
        IPtr<MTempoTrackEvent> track = IPtr<MTempoTrackEvent>::adopt(new MTempoTrackEvent(120.0f));
        ASSERT_TRUE(track->setTempoAt(960.0, 60.0f, MTempoEvent::kJump));
        apply(*track);
        TTempoMapSlot::Reader map(track->getMapSlot());
        ASSERT_NE(map.get(), nullptr);
        ASSERT_EQ(map->getPoints().size(), 2u);
        EXPECT_DOUBLE_EQ(map->getPoints()[1].seconds, 1.0);
    }
}

} // namespace
} // namespace vorn
