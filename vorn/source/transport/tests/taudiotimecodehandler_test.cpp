// Tests of the audio timecode handler: the events read from received frames and the commands
// they queue, the full ring, the send rhythm, following and drift, and the commands the idle
// carries out on a transport driven by an injected clock.
#include "transport/taudiotimecodehandler.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using Handler = TAudioTimeCodeHandler;
using Command = TAudioTimeCodeHandler::TransportCommand;

// Samples per block. At 48000 Hz a block lasts about 10.7 ms, and the block counts expected below
// follow from that.
constexpr int32_t kBlock = 512;

IPtr<Handler> makeHandler()
{
    return IPtr<Handler>::adopt(new Handler);
}

// Takes the waiting commands oldest first and leaves the ring empty. Taking them is also what lets
// a hold-off begin to run down, so calling it is part of the sequence in some tests and not just a
// look at the state.
std::vector<Command> takeAll(Handler& handler)
{
    std::vector<Command> commands;
    Command command;
    while (handler.takeCommand(command))
        commands.push_back(command);
    return commands;
}

TEST(AudioTimeCodeHandler, ReceivedFramesBecomeStartJumpStopAndMoveCommands)
{
    // 1512 is one block after 1000, so the other side is in step and nothing is queued. 9000 is a
    // jump where 2024 was due: a stop at 19000, which is 10000 past the frame, comes before the
    // start at 9000. Stopping at 9512 gives one command, repeating that frame none, and moving to
    // 500 while stopped one more.
    const struct
    {
        int64_t position;
        bool running;
        std::vector<std::pair<int64_t, int32_t>> commands;
    } frames[] = {
        {1000, true, {{1000, Handler::kStartInStep}}},
        {1512, true, {}},
        {9000, true, {{19000, Handler::kStopAndLocate}, {9000, Handler::kStartInStep}}},
        {9512, false, {{9512, Handler::kStopAndLocate}}},
        {9512, false, {}},
        {500, false, {{500, Handler::kStopAndLocate}}},
    };
    IPtr<Handler> handler = makeHandler();
    handler->setActive(true);
    int64_t systemTime = 0;
    for (const auto& frame : frames) {
        // Each frame gets a later time of its own, so a command that carried the time of an
        // earlier frame would be noticed.
        systemTime += 10000000;
        handler->frameReceived(frame.position, frame.running, systemTime, 0, kBlock);
        // The ring is drained after each frame, so the count belongs to that frame alone. The
        // order is checked too: after a jump the stop must come before the start.
        const auto commands = takeAll(*handler);
        ASSERT_EQ(commands.size(), frame.commands.size()) << frame.position;
        for (size_t i = 0; i < commands.size(); i++) {
            EXPECT_EQ(commands[i].position, frame.commands[i].first) << frame.position;
            EXPECT_EQ(commands[i].kind, frame.commands[i].second) << frame.position;
            EXPECT_EQ(commands[i].systemTime, systemTime);
        }
        EXPECT_EQ(handler->hasFlag(Handler::kRemoteRunning), frame.running);
    }
    // The move while stopped is remembered, so that the next start does not wait for the other side.
    EXPECT_TRUE(handler->hasFlag(Handler::kRemoteMovedWhileStopped));
    EXPECT_TRUE(handler->hasFlag(Handler::kFrameEverReceived));
    handler->setActive(false);
}

TEST(AudioTimeCodeHandler, InactiveOrPerBlockOnlyItQueuesNothingOnArrival)
{
    // The two rounds block the queue in different ways: in the first the handler is never switched
    // on, in the second it is active but leaves the frame to process(), which is not called here.
    for (const bool perBlockOnly : {false, true}) {
        IPtr<Handler> handler = makeHandler();
        handler->setFlag(Handler::kDispatchPerBlockOnly, perBlockOnly);
        if (perBlockOnly)
            handler->setActive(true);
        handler->frameReceived(1000, true, 1, 0, kBlock);
        EXPECT_TRUE(takeAll(*handler).empty()) << perBlockOnly;
        handler->setActive(false);
    }
}

TEST(AudioTimeCodeHandler, AFullRingDropsTheFifthCommand)
{
    // The ring holds four commands. When it is full the newest is lost and the waiting ones stay,
    // so 100 to 400 come out in order and 500 is missing.
    IPtr<Handler> handler = makeHandler();
    for (int64_t i = 1; i <= 5; i++)
        handler->queueLocate(i * 100);
    const auto commands = takeAll(*handler);
    ASSERT_EQ(commands.size(), 4u);
    for (size_t i = 0; i < commands.size(); i++) {
        EXPECT_EQ(commands[i].position, int64_t(i + 1) * 100);
        EXPECT_EQ(commands[i].kind, Handler::kLocate);
    }
}

TEST(AudioTimeCodeHandler, SendsEveryHalfSecondOfBlocksAndAtOnceAfterALocalEvent)
{
    IPtr<Handler> handler = makeHandler();
    std::vector<int32_t> sent;
    // Half a second is 24000 samples, and 47 blocks of 512 are the first to cover it with 24064.
    // The block after them sends, which gives a distance of 48 blocks. The position stays at 0, so
    // no local move disturbs the rhythm.
    for (int32_t block = 0; block < 100; block++) {
        int64_t position = 0;
        bool running = false;
        if (handler->process(position, running, 48000.0, kBlock, block * kBlock))
            sent.push_back(block);
    }
    EXPECT_EQ(sent, (std::vector<int32_t>{0, 48, 96}));
    // A move of this side is sent with the next block, with the origin added.
    handler->setOrigin(1000);
    int64_t position = 5000;
    bool running = false;
    // Block 100 is only four blocks after the last send at 96, so it is the move from 0 to 5000
    // that triggers this one. The position is returned as 5000 + 1000 = 6000.
    EXPECT_TRUE(handler->process(position, running, 48000.0, kBlock, 100 * kBlock));
    EXPECT_EQ(position, 6000);
    EXPECT_FALSE(running);
    // process() writes its answer into position, so the 5000 must be set again. Handing back the
    // 6000 would look like another move and be sent.
    position = 5000;
    EXPECT_FALSE(handler->process(position, running, 48000.0, kBlock, 101 * kBlock));
}

TEST(AudioTimeCodeHandler, FollowsAStartingOtherSideAndOffersACorrectionOnceWhenTheyDrift)
{
    const double rate = 48000.0;
    IPtr<Handler> handler = makeHandler();
    // In this mode an arriving frame is only noted, and process() acts on it. The test can thus
    // decide in which block the other side is seen.
    handler->setFlag(Handler::kDispatchPerBlockOnly, true);
    handler->setActive(true);
    int64_t corrected = 0;
    // The answer 2 means there is no correction to offer; 0 means one was written to the second
    // argument.
    EXPECT_EQ(handler->getSyncPosition(0, corrected), 2);

    // The other side starts at 0 while this side stands at 0: follow it.
    handler->frameReceived(0, true, 1, 0, kBlock);
    int64_t position = 0;
    bool running = false;
    ASSERT_TRUE(handler->process(position, running, rate, kBlock, 0));
    EXPECT_EQ(handler->getSyncState(), Handler::kFollowing);
    EXPECT_TRUE(handler->hasFlag(Handler::kFollow));
    // Following, it sends the other side's position and run flag.
    EXPECT_TRUE(running);
    const auto commands = takeAll(*handler);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, Handler::kStartInStep);
    // The start offers the other side's position once.
    ASSERT_EQ(handler->getSyncPosition(100, corrected), 0);
    // The frame put the other side at 0 at sample time 0. Asked for sample time 100, it has run on
    // by 100, so the offer is 0 + 100.
    EXPECT_EQ(corrected, 100);
    EXPECT_EQ(handler->getSyncPosition(100, corrected), 2);

    // Both run in step until the follow period has run out.
    int32_t block = 1;
    // Both sides report the same position in each block, so there is no drift while the follow
    // period runs down. The limit of 200 only keeps a fault from looping forever. The block number
    // is needed again below, so it is declared outside the loop.
    for (; block < 200 && handler->getSyncState() != Handler::kFree; block++) {
        const int64_t at = int64_t(block) * kBlock;
        handler->frameReceived(at, true, 1 + block, at, kBlock);
        position = at;
        running = true;
        handler->process(position, running, rate, kBlock, int32_t(at));
    }
    ASSERT_EQ(handler->getSyncState(), Handler::kFree);
    EXPECT_FALSE(handler->isResyncPending());
    // Running in step must have no side effects: no further start or locate reaches the ring
    // during the whole period.
    EXPECT_TRUE(takeAll(*handler).empty());

    // The other side is now 150 samples ahead.
    const int64_t at = int64_t(block) * kBlock;
    handler->frameReceived(at + 150, true, 1 + block, at, kBlock);
    position = at;
    running = true;
    handler->process(position, running, rate, kBlock, int32_t(at));
    // Drift while free does not move anything by itself. It puts the handler back to following and
    // marks a correction as pending, which getSyncPosition() then hands out.
    EXPECT_TRUE(handler->isResyncPending());
    EXPECT_EQ(handler->getSyncState(), Handler::kFollowing);
    ASSERT_EQ(handler->getSyncPosition(int32_t(at + 10), corrected), 0);
    // The frame gave at + 150 at sample time at. Ten samples later the other side is at at + 160.
    EXPECT_EQ(corrected, at + 160);
    EXPECT_EQ(handler->getSyncPosition(int32_t(at + 10), corrected), 2);
    // Handing out the correction clears the mark, so the same drift is not corrected twice.
    EXPECT_FALSE(handler->isResyncPending());
    handler->setActive(false);
}

TEST(AudioTimeCodeHandler, ALocalStartHoldsOffTheOtherSideWhileItsCommandWaits)
{
    IPtr<Handler> handler = makeHandler();
    handler->setFlag(Handler::kDispatchPerBlockOnly, true);
    handler->setActive(true);
    int64_t position = 0;
    bool running = true;
    // The run flag turning true in the block's own input is a start of this side. It is sent at
    // once, begins the hold-off and queues a status command.
    ASSERT_TRUE(handler->process(position, running, 48000.0, kBlock, 0));
    EXPECT_EQ(handler->getSyncState(), Handler::kHoldingOff);
    // The status command waits in the ring: the hold-off does not run down, and what the other
    // side does meanwhile is not followed.
    for (int32_t block = 1; block < 200; block++) {
        // In the middle of the hold-off the other side reports a stop at 12345. Following it would
        // undo the start just made here, so the handler must leave it alone.
        if (block == 100)
            handler->frameReceived(12345, false, 1, 0, kBlock);
        position = int64_t(block) * kBlock;
        running = true;
        handler->process(position, running, 48000.0, kBlock, block * kBlock);
    }
    // 199 blocks are 101888 samples, more than two seconds and well past the 0.75 s of the
    // hold-off. It still stands, because the status command has not been taken.
    EXPECT_EQ(handler->getSyncState(), Handler::kHoldingOff);
    EXPECT_FALSE(handler->hasFlag(Handler::kFollow));
    const auto commands = takeAll(*handler);
    // Only the status command is there: the stop at 12345 left nothing behind in the ring.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, Handler::kStatus);
    // 0.75 s of blocks once the command is taken.
    int32_t block = 200;
    for (; block < 400 && handler->getSyncState() == Handler::kHoldingOff; block++) {
        position = int64_t(block) * kBlock;
        running = true;
        handler->process(position, running, 48000.0, kBlock, block * kBlock);
    }
    // 0.75 s is 36000 samples, or 70.3 blocks. Rounded up, the state must change after exactly 71
    // blocks counted from the one that follows the taking of the command.
    EXPECT_EQ(block - 200, (36000 + kBlock - 1) / kBlock);
    // Free again, a move of the other side is followed.
    handler->frameReceived(54321, false, 1, 0, kBlock);
    position = int64_t(block) * kBlock;
    running = true;
    // The frame has been noted already, but in this mode it takes a call of process() to follow it
    // and queue the command.
    handler->process(position, running, 48000.0, kBlock, block * kBlock);
    EXPECT_TRUE(handler->hasFlag(Handler::kFollow));
    EXPECT_EQ(handler->getSyncState(), Handler::kFollowing);
    const auto followed = takeAll(*handler);
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].kind, Handler::kStopAndLocate);
    EXPECT_EQ(followed[0].position, 54321);
    handler->setActive(false);
}

TEST(AudioTimeCodeHandler, AResetOnTheGuiThreadWhileTheAudioThreadRunsLeavesItFreeAndSendingAtOnce)
{
    IPtr<Handler> handler = makeHandler();
    handler->setActive(true);
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    // The audio thread: this side starts and stops every few blocks, so that the hold-off, the
    // sync state and the send countdown keep changing while the GUI thread resets them.
    std::thread audio([&] {
        for (int32_t block = 0; !done.load(); block++) {
            int64_t position = int64_t(block) * kBlock;
            // Four blocks running, then four stopped: each change is a local event that starts a
            // hold-off or a send.
            bool running = (block / 4) % 2 == 0;
            handler->process(position, running, 48000.0, kBlock, block * kBlock);
            blocks.fetch_add(1);
        }
    });
    int32_t shown = 0;
    // At least 400 resets, and more until the audio thread has done 100 blocks, so that the two
    // overlap even if the thread starts late.
    for (int32_t round = 0; round < 400 || blocks.load() < 100; round++) {
        handler->reset();
        // The state is also read while the other thread may be changing it. Each state seen sets
        // its own bit; which ones appear depends on timing, so no particular one is expected.
        shown |= 1 << handler->getSyncState();
    }
    done = true;
    audio.join();
    EXPECT_NE(shown, 0);
    // The result can only be pinned down once the audio thread is gone, since a block that came
    // after an earlier reset could have changed the state again.
    handler->reset();
    EXPECT_EQ(handler->getSyncState(), Handler::kFree);
    int64_t position = 0;
    bool running = false;
    EXPECT_TRUE(handler->process(position, running, 48000.0, kBlock, 0)) << "the countdown starts again";
    handler->setActive(false);
}

TEST(AudioTimeCodeHandler, ACopyHoldsTheSameStateAndCommandsButIsInactive)
{
    IPtr<Handler> handler = makeHandler();
    handler->setActive(true);
    handler->setOrigin(1000);
    // Stopping at 4000 queues a stop and locate and marks the move; the locate to 5000 follows it.
    // The copy is thus made from a handler with two commands waiting, an origin and a flag.
    handler->frameReceived(4000, false, 7, 0, kBlock);
    handler->queueLocate(5000);
    IPtr<Handler> copy = IPtr<Handler>::adopt(static_cast<Handler*>(handler->clone()));
    EXPECT_FALSE(copy->isActive());
    EXPECT_EQ(copy->getRemotePosition(), 4000);
    EXPECT_TRUE(copy->hasFlag(Handler::kRemoteMovedWhileStopped));
    // The copy is emptied first. The original must still hold both commands afterwards, which
    // shows that the two do not share a ring.
    for (Handler* each : {copy.get(), handler.get()}) {
        const auto commands = takeAll(*each);
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].position, 4000);
        EXPECT_EQ(commands[0].kind, Handler::kStopAndLocate);
        EXPECT_EQ(commands[1].position, 5000);
        EXPECT_EQ(commands[1].kind, Handler::kLocate);
    }
    int64_t position = 0;
    bool running = false;
    ASSERT_TRUE(copy->process(position, running, 48000.0, kBlock, 0));
    // Position 0 comes back as 1000, so the origin was copied as well.
    EXPECT_EQ(position, 1000);
    handler->setActive(false);
}

TEST(AudioTimeCodeHandler, IsMadeByItsClassIdentifierAsItsInterpreter)
{
    FUnknown* made = ClassFactory::instance()->createInstance(ITimeCodeInterpreter::iid().data());
    ASSERT_NE(made, nullptr);
    ITimeCodeInterpreter* interpreter = nullptr;
    ASSERT_EQ(made->queryInterface(ITimeCodeInterpreter::iid().data(), reinterpret_cast<void**>(&interpreter)),
              kResultOk);
    // The interpreter must be the very pointer the factory returned, not another base of the
    // object, because a caller may use the result of createInstance() directly as the interface it
    // asked for.
    EXPECT_EQ(static_cast<FUnknown*>(interpreter), made);
    ISyncClock* clock = nullptr;
    ASSERT_EQ(made->queryInterface(ISyncClock::iid().data(), reinterpret_cast<void**>(&clock)), kResultOk);
    // Each successful queryInterface() adds a reference. With the one from the factory there are
    // three, and three releases.
    clock->release();
    interpreter->release();
    made->release();
}

// The idle's commands on the global transport and its device.
struct AudioTimeCodeIdle : testing::TransportFixture
{
    IPtr<Handler> handler = makeHandler();
    double now = 1.0;

    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        // The device is started on top of the transport that the base fixture sets up. The first
        // tick gives the injected clock a known time before the handler becomes active.
        ASSERT_TRUE(TransportDevice::startUp());
        tickAt(now);
        handler->setActive(true);
    }
    void TearDown() override
    {
        // The reverse of SetUp. Switching the handler off can still ask the transport to stop, so
        // the transport and its device must be alive at this point.
        handler->setActive(false);
        handler = nullptr;
        TransportDevice::shutDown();
        testing::TransportFixture::TearDown();
    }
    void idle()
    {
        // The message is handed over directly, so the waiting commands have been carried out, as
        // requests to the transport, when this returns. A position that depends on them is read
        // only after a tick.
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Idle"));
        EXPECT_EQ(handler->notify(message.get()), 1);
    }
    void tick()
    {
        // Advances the clock by 10 ms and lets the transport act on what was requested of it.
        now += 0.01;
        tickAt(now);
    }
    int64_t samples(double seconds) const { return int64_t(seconds * transport->getSampleRate()); }
};

TEST_F(AudioTimeCodeIdle, TheOtherSidesStopAndStartLocateAndStartTheTransportInStep)
{
    handler->setOrigin(samples(1.0));
    // The other side moves while stopped: stop and locate, origin taken off.
    handler->frameReceived(samples(3.0), false, 0, 0, kBlock);
    idle();
    tick();
    // The other side stands at 3.0 s and the origin is 1.0 s, which leaves 2.0 s on this
    // transport.
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 2.0);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestLocate);
    // After a move the start is the transport's own.
    handler->frameReceived(samples(3.0), true, 5000000000, 0, kBlock);
    idle();
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    tick();
    // The frame's time of 5000000000 ns is 5.0 s. It would be the start time if the start had been
    // made in step.
    EXPECT_NE(transport->getStartTime(), 5.0);
    transport->stop();
    tick();

    // A start without a move before it runs in step with the other side's frame time.
    handler->frameReceived(samples(3.0), false, 6000000000, 0, kBlock);
    // The first of these frames ends the run and the second repeats its position. The other side
    // has therefore not moved while stopped, and the start that follows can be made in step.
    handler->frameReceived(samples(3.0), false, 6000000000, 0, kBlock);
    handler->frameReceived(samples(3.0), true, 7000000000, 0, kBlock);
    ASSERT_FALSE(handler->hasFlag(Handler::kRemoteMovedWhileStopped));
    // All three frames came in before this one idle, so the commands they left are carried out in
    // their order and the start is the last to count.
    idle();
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    tick();
    // The start time is the frame's own, 7000000000 ns, and not the time of the idle that carried
    // it out.
    EXPECT_DOUBLE_EQ(transport->getStartTime(), 7.0);
    transport->stop();
    tick();
}

TEST_F(AudioTimeCodeIdle, AQueuedLocateWhileStoppedOnlyMovesTheShownPosition)
{
    TransportDevice* device = TransportDevice::instance();
    handler->queueLocate(samples(4.0));
    idle();
    tick();
    // Unlike a stop and locate, this command is kept waiting by the device. Even after a tick the
    // transport itself is still at 0.0.
    EXPECT_TRUE(device->hasDelayedLocate());
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 0.0);
    // The start of the other side drops the waiting locate.
    handler->frameReceived(samples(4.0), true, 2000000000, 0, kBlock);
    idle();
    EXPECT_FALSE(device->hasDelayedLocate());
    transport->stop();
    tick();
}

TEST_F(AudioTimeCodeIdle, TheWatchdogStopsWhereTheOtherSideWasLastHeard)
{
    for (const bool watchdog : {true, false}) {
        handler->setFlag(Handler::kWatchdog, watchdog);
        // The frame is stamped with the injected clock in nanoseconds, so the silence measured
        // later depends on the test's steps and not on real time.
        const int64_t heard = int64_t(now * 1e9);
        handler->frameReceived(samples(6.0), true, heard, 0, kBlock);
        idle();
        ASSERT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
        // Half a second without frames is still within the watchdog's patience.
        now += 0.5;
        tickAt(now);
        idle();
        EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
        // The silence now lasts 0.6 s. Together with the check at 0.5 s this places the watchdog's
        // limit between the two.
        now += 0.1;
        tickAt(now);
        idle();
        tick();
        // The second round has the watchdog off and must keep running through the same silence, so
        // the stop in the first round is the watchdog's doing.
        EXPECT_EQ(transport->getRequestedState() != TGTransport::kRequestStart, watchdog) << watchdog;
        if (watchdog) {
            EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 6.0);
        }
        transport->stop();
        tick();
        // Both rounds share one handler. The second needs its first running frame to count as a
        // start again, so what is remembered of the other side has to go.
        handler->reset();
    }
}

TEST_F(AudioTimeCodeIdle, TheHoldOffWaitsForTheTransportsQueuedCommands)
{
    const double rate = transport->getSampleRate();
    int64_t position = 0;
    bool running = true;
    ASSERT_TRUE(handler->process(position, running, rate, kBlock, 0));
    ASSERT_EQ(handler->getSyncState(), Handler::kHoldingOff);
    // Takes the status command queued by the local start. From here on only the transport's own
    // queue can keep the hold-off from running down.
    idle();
    // A locate waits in the transport's queue: the hold-off stands still meanwhile.
    transport->locate(seconds(3.0));
    ASSERT_TRUE(transport->hasPendingCommands());
    // Enough blocks to outlast the 0.75 s: at 48000 Hz this is 70 + 2 = 72, where 71 would do.
    const int32_t blocks = int32_t(rate * 0.75) / kBlock + 2;
    for (int32_t block = 1; block <= blocks; block++) {
        position = int64_t(block) * kBlock;
        running = true;
        handler->process(position, running, rate, kBlock, block * kBlock);
    }
    // The time has passed, but the locate is still queued in the transport, so none of these
    // blocks counted.
    EXPECT_EQ(handler->getSyncState(), Handler::kHoldingOff);
    tick();
    ASSERT_FALSE(transport->hasPendingCommands());
    // The tick has emptied the queue. The same number of blocks again is now enough to end the
    // hold-off.
    for (int32_t block = blocks + 1; block <= 2 * blocks; block++) {
        position = int64_t(block) * kBlock;
        running = true;
        handler->process(position, running, rate, kBlock, block * kBlock);
    }
    EXPECT_EQ(handler->getSyncState(), Handler::kFree);
}

TEST_F(AudioTimeCodeIdle, SwitchingOffWhileThisSideRunsStopsTheTransport)
{
    runFrom(0.0, now + 0.3);
    // Brings the fixture's time up to the one given to runFrom(), so that the tick at the end does
    // not turn the clock back.
    now += 0.3;
    int64_t position = 0;
    bool running = true;
    // This block tells the handler that this side is running. Switching it off afterwards then
    // requests the stop.
    handler->process(position, running, transport->getSampleRate(), kBlock, 0);
    ASSERT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    handler->setActive(false);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStop);
    EXPECT_FALSE(handler->isActive());
    // Lets the transport carry out the stop before the fixture is taken down.
    tick();
}

} // namespace
} // namespace vorn
