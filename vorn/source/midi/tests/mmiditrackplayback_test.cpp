// Tests of a MIDI track playing while its output port is connected to nothing: what falls due is
// heard nowhere and does not pile up for the port chosen later; and of the transport task's
// sending, which waits for no change of the output and whose skipped pass goes as it ends.
#include "midi/mmiditrack.h"

#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <atomic>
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

// A destination that counts what it receives, from any thread.
struct CountingDestination final : IMidiReceiver
{
    int32_t receiveEvent(PMidiEvent*) override
    {
        received.fetch_add(1);
        return 0;
    }
    void dropEventsOf(const void*) override {}
    std::atomic<int32_t> received{0};
};

// The GUI thread connects and disconnects a second port while the task sends: whether anything
// hears the track is read from the connections the sending walks, and the port kept connected
// throughout gets every event.
TEST(MidiTrackSendingWhileConnecting, ThePortKeptConnectedHearsEveryEventWhileAnotherComesAndGoes)
{
    MTrackConnection output;
    output.type = MTrackConnection::kPort;
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, output));
    CountingDestination kept;
    IPtr<PMidiInput> keptPort = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Kept", &kept));
    ASSERT_TRUE(track->getMidiOutput()->connect(keptPort.get()));
    CountingDestination passing;
    IPtr<PMidiInput> passingPort = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Passing", &passing));

    constexpr int32_t kEvents = 2000;
    std::atomic<bool> sending{true};
    std::thread task([&] {
        for (int32_t i = 0; i < kEvents; ++i) {
            const double time = 0.001 * i;
            IPtr<PMidiEvent> controller = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xB0, 7, uint8_t(i % 128), time));
            track->addPlaybackEvent(controller.get());
            track->sendQueuedEvents(time + 0.0005);
        }
        sending.store(false);
    });
    while (sending.load()) {
        EXPECT_TRUE(track->getMidiOutput()->connect(passingPort.get()));
        EXPECT_TRUE(track->getMidiOutput()->disconnect(passingPort.get()));
    }
    task.join();
    // A pass skipped while a change held the track's lock is sent by the next one.
    track->sendQueuedEvents(kEvents);
    EXPECT_EQ(kept.received.load(), kEvents);
    EXPECT_EQ(track->countQueued(), 0);
    track->getMidiOutput()->disconnectAll();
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

// A track whose output goes to a withdrawal step, which runs a pass of the task on a thread of
// its own while the GUI thread holds the channel state's lock, and a port to change it to.
struct MidiTrackSending : ::testing::Test
{
    void SetUp() override
    {
        output.type = MTrackConnection::kPort;
        track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, output));
        ASSERT_TRUE(track->getMidiOutput()->connect(synth.get()));
        // The GUI thread's change withdraws the track's events from the port while it holds on.
        step.onDrop = [this] {
            task = std::thread([this] {
                track->sendQueuedEvents(10.0);
                std::lock_guard<std::mutex> guard(mutex);
                returned = true;
                done.notify_all();
            });
            std::unique_lock<std::mutex> guard(mutex);
            // Bounded only so that a pass waiting for the change fails the test instead of hanging.
            returnedDuringTheHold = done.wait_for(guard, std::chrono::seconds(10), [this] { return returned; });
            queuedThen = track->countQueued();
        };
    }
    void TearDown() override
    {
        if (task.joinable())
            task.join();
        track->getMidiOutput()->disconnectAll();
    }
    void queue(uint8_t pitch, double time)
    {
        IPtr<PMidiEvent> note = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x90, pitch, 100, time));
        note->setLength(0.5);
        track->addPlaybackEvent(note.get());
    }
    std::vector<IPtr<PMidiEvent>> heardAtNext()
    {
        std::vector<IPtr<PMidiEvent>> events;
        heard.takeAll(events);
        return events;
    }

    WithdrawalStep step;
    IPtr<PMidiInput> synth = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Synth", &step));
    PMidiLoopback heard;
    IPtr<PMidiInput> next = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Pads", &heard));
    MTrackConnection output;
    IPtr<MMidiTrack> track;
    std::thread task;
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    bool returnedDuringTheHold = false;
    int32_t queuedThen = -1;
};

// The GUI thread changes the output: the task's pass goes by without waiting, and what it leaves
// due goes to the new port as the change ends, not a refill step late with the next pass.
TEST_F(MidiTrackSending, TheTasksPassWaitsForNoChangeOfTheOutputAndWhatItLeftGoesAsTheChangeEnds)
{
    queue(60, 1.0);
    queue(64, 12.0);
    ASSERT_TRUE(track->setOutputPort(next.get()));
    task.join();
    EXPECT_TRUE(returnedDuringTheHold);
    EXPECT_EQ(queuedThen, 2);
    // No further pass: the note due in the skipped one is at the new port, the later one queued.
    std::vector<IPtr<PMidiEvent>> events = heardAtNext();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->getData1(), 60);
    EXPECT_DOUBLE_EQ(events[0]->getTime(), 1.0);
    EXPECT_EQ(events[0]->getSender(), static_cast<const void*>(track.get()));
    EXPECT_EQ(track->countQueued(), 1);
}

// A pass skipped while the stop ends the notes is forgotten with the queue: an output change
// later sends nothing of what is queued since.
TEST_F(MidiTrackSending, APassSkippedDuringTheStopIsForgotten)
{
    queue(60, 1.0);
    track->stopPlayback();
    task.join();
    EXPECT_TRUE(returnedDuringTheHold);
    EXPECT_EQ(queuedThen, 0);
    queue(62, 5.0);
    ASSERT_TRUE(track->setOutputPort(next.get()));
    EXPECT_TRUE(heardAtNext().empty());
    EXPECT_EQ(track->countQueued(), 1);
}

} // namespace
} // namespace vorn
