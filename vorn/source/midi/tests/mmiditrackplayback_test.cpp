// Tests of a MIDI track playing while its output port is connected to nothing: what falls due is
// heard nowhere and does not pile up for the port chosen later; and of the transport task's
// sending, which waits for no change of the output.
#include "midi/mmiditrack.h"

#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using PlayingTrack = testing::PlayingTrackOn<::testing::Test>;

TEST_F(PlayingTrack, WithNoPortWhatFallsDueIsDroppedAndAPortChosenLaterGetsOnlyWhatIsDueNow)
{
    // A note every 0.1 s from 2 s to 14 s.
    auto* part = static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0));
    for (int32_t i = 0; i < 120; ++i)
        part->getListNode()->addEvent(new MMidiNote(2.0 + 0.1 * i, 0.05, 20 + i % 100));
    midiTrack()->getMidiOutput()->disconnectAll();
    start();
    playUntil(20.0);
    ASSERT_GT(transport->getEnginePosition().getSeconds(), 11.5);
    // What the player collected ahead of the engine, no more.
    EXPECT_LE(midiTrack()->countQueued(), 10);

    ASSERT_TRUE(midiTrack()->getMidiOutput()->connect(destination.get()));
    // Up to the first wake-up that sends.
    for (const double until = clock + 0.5; loopback.countQueued() == 0 && clock < until;)
        playUntil(clock);
    const double now = transport->getEnginePosition().getSeconds();
    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    ASSERT_FALSE(events.empty());
    EXPECT_LE(events.size(), 4u);
    for (const IPtr<PMidiEvent>& event : events) {
        EXPECT_GE(event->getTime(), now - 0.1) << int(event->getData1());
        EXPECT_LT(event->getTime(), now + 0.25) << int(event->getData1());
    }
}

// A destination whose withdrawal runs a step of the test, once.
struct WithdrawalStep final : IMidiReceiver
{
    int32_t receiveEvent(PMidiEvent*) override { return 0; }
    void dropEventsOf(const void*) override
    {
        if (std::function<void()> step = std::move(onDrop))
            step();
    }
    std::function<void()> onDrop;
};

// The GUI thread changes the output, holding what the task's sending needs: the task's pass goes
// by without waiting and leaves what is due for the next one.
TEST(MidiTrackSending, TheTasksPassWaitsForNoChangeOfTheOutput)
{
    WithdrawalStep step;
    IPtr<PMidiInput> synth = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &step));
    MTrackConnection output;
    output.type = MTrackConnection::kPort;
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, output));
    ASSERT_TRUE(track->getMidiOutput()->connect(synth.get()));
    IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, 60, 100, 1.0));
    note->setLength(0.5);
    track->addPlaybackEvent(note.get());

    std::thread task;
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    bool returnedDuringTheChange = false;
    int32_t queuedThen = -1;
    // The output change withdraws the track's events from the old port while it holds on.
    step.onDrop = [&] {
        task = std::thread([&] {
            track->sendQueuedEvents(10.0);
            std::lock_guard<std::mutex> guard(mutex);
            returned = true;
            done.notify_all();
        });
        std::unique_lock<std::mutex> guard(mutex);
        // Bounded only so that a pass waiting for the change fails the test instead of hanging.
        returnedDuringTheChange = done.wait_for(guard, std::chrono::seconds(10), [&] { return returned; });
        queuedThen = track->countQueued();
    };
    track->setOutputPort(nullptr);
    task.join();
    EXPECT_TRUE(returnedDuringTheChange);
    EXPECT_EQ(queuedThen, 1);
    // The next pass takes it; nothing is connected now, so it is dropped.
    track->sendQueuedEvents(10.0);
    EXPECT_EQ(track->countQueued(), 0);
}

} // namespace
} // namespace vorn
