// Tests of the MIDI event pool, the MIDI ports and the in-process loopback destination.
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "midi/pmidiport.h"
#include "midi/psysexevent.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Exercises pooled MIDI events, system exclusive messages and the loopback that queues events for
// later collection. Events are reference counted: a test adopts a new one, hands it to a port or
// the loopback, and its last release gives the block back for reuse. The loopback sorts what it
// receives by time until it is emptied, and can withdraw one sender's events. Code meant for
// real-time threads runs inside a guard whose counters are shared, so each measurement resets them
// first.
TEST(PMidiEvent, ComesFromThePoolAndItsBlocksAreReused)
{
    auto* first = new PMidiEvent(0xF8, 0, 0, 1.5);
    EXPECT_TRUE(PMidiEvent::isPooled(first));
    EXPECT_EQ(first->getStatus(), 0xF8);
    EXPECT_DOUBLE_EQ(first->getTime(), 1.5);
    // Only the address is kept, because the event itself may not be read after its release. The
    // next event made is expected in the very block just given back.
    void* place = first;
    first->release();
    auto* second = new PMidiEvent;
    EXPECT_EQ(static_cast<void*>(second), place);
    // A default event has time -1.0, so nothing of the 1.5 from the block's former use shows
    // through.
    EXPECT_DOUBLE_EQ(second->getTime(), -1.0);
    second->release();
}

TEST(PMidiEvent, CopiesKeepSenderAndFlagsAndComeFromThePool)
{
    IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xFC, 0, 0, 2.0));
    // A sender is just an address used as identity, so any local variable will do.
    int sender = 0;
    event->setSender(&sender);
    event->setFlags(PMidiEvent::kClockStop);
    // The clone arrives with a reference the caller owns; adopting takes it over without adding
    // another, which would leak the block.
    IPtr<PMidiEvent> copy = IPtr<PMidiEvent>::adopt(static_cast<PMidiEvent*>(event->clone()));
    EXPECT_TRUE(PMidiEvent::isPooled(copy.get()));
    EXPECT_EQ(copy->getSender(), &sender);
    EXPECT_EQ(copy->getFlags(), PMidiEvent::kClockStop);
    EXPECT_EQ(copy->getStatus(), 0xFC);
}

TEST(PMidiEvent, ThreadsTakingAndGivingBackNeverShareABlock)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0};
    for (int t = 0; t < kThreads; t++) {
        // The thread number is captured by value, since the loop variable moves on while the
        // thread runs.
        threads.emplace_back([&clashes, t] {
            for (int round = 0; round < kRounds; round++) {
                // Eight events are held together before any is checked, so a block given to two
                // threads at once has time to be overwritten by the second.
                PMidiEvent* held[8];
                for (auto& event : held)
                    event = new PMidiEvent(0x90, uint8_t(t), uint8_t(round & 0x7f));
                // Each event carries its thread's number and the low seven bits of the round:
                // round 130 in thread 2 stores 2 and 130 & 0x7f = 2. Another thread's number here
                // means that the block was shared.
                for (auto* event : held)
                    if (event->getData1() != t || event->getData2() != (round & 0x7f))
                        clashes++;
                for (auto* event : held)
                    event->release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0);
}

TEST(PMidiEvent, AFullPoolHandsOutHeapEventsThatAreFreedAlike)
{
    // The overflow counter keeps running across tests, so only its growth from here counts.
    const int64_t before = PMidiEvent::countOverflows();
    std::vector<PMidiEvent*> events;
    // Stops at the first heap event. The size limit ends the loop after at most kPoolSize + 1
    // events, even if no overflow were ever counted.
    while (PMidiEvent::countOverflows() == before && events.size() <= size_t(PMidiEvent::kPoolSize))
        events.push_back(new PMidiEvent(0x90, 60, 100));
    ASSERT_EQ(PMidiEvent::countOverflows(), before + 1);
    EXPECT_FALSE(PMidiEvent::isPooled(events.back()));
    EXPECT_TRUE(PMidiEvent::isPooled(events.front()));
    EXPECT_EQ(events.back()->getData1(), 60);
    // Pooled and heap events go through the same release; the caller need not know which kind it
    // holds.
    for (auto* event : events)
        event->release();
    auto* again = new PMidiEvent;
    EXPECT_TRUE(PMidiEvent::isPooled(again));
    again->release();
}

TEST(PSysexEvent, KeepsItsBytesAndFindsTheEndOnlyWithinWhatIsThere)
{
    // The end byte 0xF7 is at index 9, so the frame is ten bytes long; the zero after it shows
    // that the search stops at the end byte and not at the end of the data.
    const uint8_t fullFrame[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7, 0x00};
    const struct
    {
        int32_t available;
        // With 11 or 10 bytes available the end is found and the length is 10. With 9 the search
        // stops at index 8, just before the end byte, and gives -1.
        int32_t length;
    } cases[] = {{11, 10}, {10, 10}, {9, -1}, {0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PSysexEvent::lengthToEnd(fullFrame, c.available), c.length) << c.available;
    EXPECT_EQ(PSysexEvent::lengthToEnd(nullptr, 5), -1);

    IPtr<PSysexEvent> event = IPtr<PSysexEvent>::adopt(new PSysexEvent(fullFrame, 10));
    ASSERT_EQ(event->getByteCount(), 10);
    EXPECT_EQ(event->getStatus(), 0xF0);
    EXPECT_EQ(event->getBytes()[5], 0x21);
    EXPECT_DOUBLE_EQ(event->getTime(), -1.0);
    IPtr<PSysexEvent> copy = IPtr<PSysexEvent>::adopt(static_cast<PSysexEvent*>(event->clone()));
    EXPECT_EQ(copy->getByteCount(), 10);
    EXPECT_EQ(copy->getBytes()[9], 0xF7);
    // A negative length gives an empty message instead of a copy of anything.
    IPtr<PSysexEvent> empty = IPtr<PSysexEvent>::adopt(new PSysexEvent(fullFrame, -1));
    EXPECT_EQ(empty->getByteCount(), 0);
}

// A short message (a timecode full frame, made on the transport's thread) is made, copied and
// given other bytes on a real-time thread without allocating; a longer one keeps its bytes too,
// also after a short one replaced them and the other way round.
TEST(PSysexEvent, AShortMessageIsMadeAndCopiedWithoutAllocatingAndEveryLengthKeepsItsBytes)
{
    using testing::RealtimeAllocationGuard;
    // One byte more than the longest length, because the replacement below reads up to 40 bytes
    // starting at index 1.
    std::vector<uint8_t> message(41);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>(i == 0 ? 0xF0 : i);
    // The lengths include both sides of the inline limit: kInlineBytes must still fit without
    // allocating, and one byte more must not.
    const int32_t lengths[] = {1, 10, PSysexEvent::kInlineBytes, PSysexEvent::kInlineBytes + 1, 40};
    for (const int32_t length : lengths) {
        const bool inline_ = length <= PSysexEvent::kInlineBytes;
        RealtimeAllocationGuard::reset();
        // Declared outside the guarded block so that both events outlive it and can be checked
        // afterwards.
        IPtr<PSysexEvent> made;
        IPtr<PSysexEvent> copy;
        {
            RealtimeAllocationGuard realtime;
            made = IPtr<PSysexEvent>::adopt(new PSysexEvent(message.data(), length, 0.5));
            copy = IPtr<PSysexEvent>::adopt(static_cast<PSysexEvent*>(made->clone()));
        }
        // Compares two truths: no allocation for an inline length, and at least one for a longer
        // one. The guard covers the making and the copying together.
        EXPECT_EQ(RealtimeAllocationGuard::count() == 0, inline_) << length;
        for (const PSysexEvent* event : {made.get(), copy.get()}) {
            ASSERT_EQ(event->getByteCount(), length);
            EXPECT_TRUE(std::equal(message.begin(), message.begin() + length, event->getBytes())) << length;
            EXPECT_EQ(event->getStatus(), 0xF0);
        }
        // Going through every length for each starting length covers the changes from short to
        // long, long to short and between equal sizes.
        for (const int32_t other : lengths) {
            // Starting one byte in makes the new content differ from the old at every position, so
            // stale bytes would be noticed. The first byte is then 1, which is also the status
            // expected below.
            made->setBytes(message.data() + 1, other);
            ASSERT_EQ(made->getByteCount(), other) << length << " " << other;
            EXPECT_TRUE(std::equal(message.begin() + 1, message.begin() + 1 + other, made->getBytes()))
                << length << " " << other;
            EXPECT_EQ(made->getStatus(), 1);
        }
        // An emptied message reports status 0 and not the first byte it held before.
        made->setBytes(nullptr, 0);
        EXPECT_EQ(made->getByteCount(), 0);
        EXPECT_EQ(made->getStatus(), 0);
    }
}

TEST(PMidiEvent, ANoteOffIsANoteOffMessageOrANoteOnWithoutVelocity)
{
    // The low four bits of a status are the channel, so 0x8F and 0x93 count like 0x80 and 0x90.
    // Zero velocity only matters for a note-on: 0xA0 and 0xB0 with a zero stay what they are.
    const struct
    {
        uint8_t status;
        uint8_t velocity;
        bool noteOff;
    } cases[] = {{0x80, 0, true}, {0x8F, 64, true}, {0x93, 0, true}, {0x90, 1, false}, {0xA0, 0, false},
                 {0xB0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.status));
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(c.status, 60, c.velocity));
        EXPECT_EQ(event->isNoteOff(), c.noteOff);
    }
    // Unchecked stored bytes may begin with a note-off's status: they are no note-off.
    const uint8_t bytes[] = {0x80, 60, 0};
    IPtr<PSysexEvent> sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(bytes, 3));
    ASSERT_EQ(sysex->getStatus(), 0x80);
    EXPECT_FALSE(sysex->isNoteOff());
}

TEST(PMidiLoopback, QueuesInTimeOrderAndDropsASendersEvents)
{
    // Declared before the input that points to it, so it is destroyed after that input.
    PMidiLoopback loopback;
    IPtr<PMidiOutput> output = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Out"));
    IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Loop", &loopback));
    ASSERT_TRUE(output->connect(input.get()));
    int mine = 0;
    int theirs = 0;
    // Sent out of order on purpose. By time they are 0xB0 at -1.0, 0x90 at 0.1, 0xFA at 0.2 and
    // 0xF8 at 0.3; withdrawing the first sender's leaves 0xB0 and then 0x90.
    const struct
    {
        double time;
        const void* sender;
        uint8_t status;
    } sent[] = {{0.3, &mine, 0xF8}, {0.1, &theirs, 0x90}, {0.2, &mine, 0xFA}, {-1.0, &theirs, 0xB0}};
    for (const auto& s : sent) {
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(s.status, 0, 0, s.time));
        event->setSender(s.sender);
        output->deliver(event.get());
    }
    EXPECT_EQ(loopback.countQueued(), 4);
    // The withdrawal is asked of the output and takes effect in the loopback behind the connected
    // input.
    output->cancelEventsOf(&mine);
    std::vector<IPtr<PMidiEvent>> received;
    loopback.takeAll(received);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->getStatus(), 0xB0);
    EXPECT_EQ(received[1]->getStatus(), 0x90);
    EXPECT_EQ(loopback.countQueued(), 0);
    output->disconnectAll();
}

// The MIDI input thread and the transport task deliver to the loopback: receiving and a
// withdrawal allocate nothing and wait for no mutex, and what finds the room full is dropped and
// counted.
IPtr<PMidiEvent> loopbackEventAt(double time, uint8_t key, const void* sender = nullptr, uint8_t status = 0x90)
{
    // Velocity is 100 only for the plain note-on status, because a note-on with velocity 0 would
    // count as a note-off and survive a withdrawal.
    auto event = IPtr<PMidiEvent>::adopt(new PMidiEvent(status, key, status == 0x90 ? 100 : 0, time));
    event->setSender(sender);
    return event;
}

std::vector<int32_t> keysOf(const std::vector<IPtr<PMidiEvent>>& events)
{
    std::vector<int32_t> keys;
    for (const IPtr<PMidiEvent>& event : events)
        keys.push_back(event->getData1());
    return keys;
}

TEST(PMidiLoopback, ReceivingOnARealTimeThreadAllocatesNothingUpToItsRoomAndDropsWhatComesBeyond)
{
    PMidiLoopback loopback;
    std::vector<IPtr<PMidiEvent>> sent;
    // Made before the guard starts, so that only receiving is measured. Times repeat every 97
    // events (event 97 is at 0.0 again), which makes the loopback insert among events already
    // queued.
    for (int32_t i = 0; i < PMidiLoopback::kCapacity + 2; ++i)
        sent.push_back(loopbackEventAt(double(i % 97), uint8_t(i % 128)));
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        for (const IPtr<PMidiEvent>& event : sent)
            loopback.receiveEvent(event);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(testing::RealtimeAllocationGuard::countLockWaits(), 0);
    EXPECT_EQ(loopback.countQueued(), PMidiLoopback::kCapacity);
    EXPECT_EQ(loopback.countDropped(), 2);

    // Taken, the room is there again, and the next events are kept without allocating.
    std::vector<IPtr<PMidiEvent>> events;
    loopback.takeAll(events);
    EXPECT_EQ(int32_t(events.size()), PMidiLoopback::kCapacity);
    // Equal times are allowed, since the sent times repeat.
    for (size_t i = 1; i < events.size(); ++i)
        ASSERT_LE(events[i - 1]->getTime(), events[i]->getTime()) << i;
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        for (int32_t i = 0; i < 100; ++i)
            loopback.receiveEvent(sent[size_t(i)]);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(loopback.countQueued(), 100);
}

TEST(PMidiLoopback, AWithdrawalDropsTheSendersEventsButItsNoteOffsInPlaceWithoutAllocating)
{
    PMidiLoopback loopback;
    // Both hold the same value; only their different addresses tell the senders apart.
    const int sender = 0;
    const int other = 0;
    const IPtr<PMidiEvent> events[] = {loopbackEventAt(1.0, 1, &sender), loopbackEventAt(1.5, 2, &other),
                                       loopbackEventAt(2.0, 3, &sender, 0x80), loopbackEventAt(2.5, 4, &sender),
                                       loopbackEventAt(3.0, 5, &other)};
    for (const IPtr<PMidiEvent>& event : events)
        loopback.receiveEvent(event);
    testing::RealtimeAllocationGuard::reset();
    {
        testing::RealtimeAllocationGuard guard;
        loopback.dropEventsOf(&sender);
    }
    EXPECT_EQ(testing::RealtimeAllocationGuard::count(), 0);
    std::vector<IPtr<PMidiEvent>> kept;
    loopback.takeAll(kept);
    // Of the sender's keys 1, 3 and 4 only the note-off 3 stays, as without it a note already
    // started could sound on. Keys 2 and 5 belong to the other sender.
    EXPECT_EQ(keysOf(kept), (std::vector<int32_t>{2, 3, 5}));
    // The dropped events' references are given back: only the test holds them.
    EXPECT_EQ(events[0]->addRef(), 2u);
    events[0]->release();
}

TEST(PMidiInput, IgnoresEventsThatAreNotMidi)
{
    PMidiLoopback loopback;
    IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Loop", &loopback));
    // A bare PEvent has no MIDI data to queue; it and a null pointer both return 0 and leave the
    // loopback empty.
    IPtr<PEvent> plain = IPtr<PEvent>::adopt(new PEvent);
    EXPECT_EQ(input->receive(plain.get()), 0);
    EXPECT_EQ(input->receive(nullptr), 0);
    EXPECT_EQ(loopback.countQueued(), 0);
}

} // namespace
} // namespace vorn
