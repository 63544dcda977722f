// Tests of a MIDI track's early delay while the transport plays: each message reaches the
// destination in time at its delayed time however early the delay.
#include "midi/mmidievents.h"
#include "midi/tests/playingtrackfixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vorn {
namespace {

// A message as a destination received it: status, data bytes, its time, and the engine time
// at which it arrived.
struct Arrival
{
    int32_t status;
    int32_t data1;
    int32_t data2;
    double time;
    double arrived;
};

std::ostream& operator<<(std::ostream& out, const Arrival& a)
{
    return out << std::hex << "{0x" << a.status << std::dec << ", " << a.data1 << ", " << a.data2 << ", " << a.time
               << " (arrived " << a.arrived << ")}";
}

// The piano plays early; "Keys" plays into a destination of its own as the piano's undelayed
// counterpart.
struct EarlyTrack : testing::PlayingTrackOn<::testing::Test>
{
    void SetUp() override
    {
        PlayingTrackOn::SetUp();
        ASSERT_TRUE(keysTrack()->getMidiOutput()->connect(keysDestination.get()));
    }
    void TearDown() override
    {
        keysTrack()->getMidiOutput()->disconnectAll();
        PlayingTrackOn::TearDown();
    }
    MMidiTrack* keysTrack() const { return static_cast<MMidiTrack*>(keys->getTrack()); }
    MMidiPartEvent* pianoPart() const { return static_cast<MMidiPartEvent*>(piano->getListNode()->eventAt(0)); }
    // Gives the keys a part over the whole project with each of the piano's events moved by the
    // shift.
    MMidiPartEvent* mirrorPiano(double shift)
    {
        auto* part = new MMidiPartEvent(0.0, 60.0);
        keys->getListNode()->addEvent(part);
        MMidiPartEvent* source = pianoPart();
        for (int32_t i = 0; MEvent* event = source->getListNode()->eventAt(i); ++i) {
            auto* copy = static_cast<MEvent*>(event->clone());
            copy->setStart(event->getStart() + shift);
            part->getListNode()->addEvent(copy);
        }
        return part;
    }
    // Ticks the clock in steps of 10 ms up to the clock time, noting after each tick what each
    // destination received and the engine time it arrived at.
    void playNoting(double until)
    {
        for (; clock <= until + 1e-9; clock += 0.01) {
            tickAt(clock);
            const double engine = transport->getEngineSeconds();
            note(loopback, engine, pianoHeard);
            note(keysLoopback, engine, keysHeard);
        }
    }
    static void note(PMidiLoopback& from, double engine, std::vector<Arrival>& into)
    {
        std::vector<IPtr<PMidiEvent>> events;
        from.takeAll(events);
        for (const IPtr<PMidiEvent>& e : events)
            into.push_back({e->getStatus(), e->getData1(), e->getData2(), e->getTime(), engine});
    }

    PMidiLoopback keysLoopback;
    IPtr<PMidiInput> keysDestination = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Keys Synth", &keysLoopback));
    std::vector<Arrival> pianoHeard;
    std::vector<Arrival> keysHeard;
};

struct EarlyBy : EarlyTrack, ::testing::WithParamInterface<double>
{
};

// The piano's four notes, early by more than a refill step, against the same notes undelayed:
// each reaches the destination before its time, which is the undelayed one's moved by the
// delay.
TEST_P(EarlyBy, EachMessageLeavesInTimeAtItsDelayedTime)
{
    const double delay = GetParam();
    piano->setDelay(delay);
    mirrorPiano(0.0);
    runFrom(0.0, 10.0);
    clock = 10.0;
    playNoting(10.0 + 6.0);

    ASSERT_EQ(keysHeard.size(), 4u);
    ASSERT_EQ(pianoHeard.size(), keysHeard.size());
    for (size_t i = 0; i < keysHeard.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "plain " << keysHeard[i] << ", early " << pianoHeard[i]);
        EXPECT_EQ(pianoHeard[i].status, keysHeard[i].status);
        EXPECT_EQ(pianoHeard[i].data1, keysHeard[i].data1);
        EXPECT_NEAR(pianoHeard[i].time, keysHeard[i].time + delay, 1e-9);
        EXPECT_LE(keysHeard[i].arrived, keysHeard[i].time);
        EXPECT_LE(pianoHeard[i].arrived, pianoHeard[i].time);
    }
}

INSTANTIATE_TEST_SUITE_P(MidiTrack, EarlyBy, ::testing::Values(-0.6, -1.5));

} // namespace
} // namespace vorn
