// Tests of the MIDI clock generator through the in-process loopback, on a transport driven by
// an injected clock: song position, start and continue, 24 clocks per quarter ahead of time,
// the destination's timing correction, stop, and the clock while stopped.
#include "transport/tmclgenerator.h"

#include "devices/pmididevice.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"
#include "transport/tests/loopbackdestination.h"
#include "transport/tmtcgenerator.h"
#include "transport/transportdevice.h"
#include "storage/fdefaultpool.h"
#include "tempobeat/tsingletempotrack.h"
#include "transport/pmiditimingcorrectionoutput.h"
#include "transport/tests/testtracks.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vorn {
namespace {

constexpr double kSecondsPerTick = 0.5 / 480.0; // 120 BPM

struct Clock : testing::TransportFixture
{
    IPtr<TSingleTempoTrack> tempo = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(120.0f));
    IPtr<testing::TestSignatureTrack> signature =
        IPtr<testing::TestSignatureTrack>::adopt(new testing::TestSignatureTrack());
    testing::LoopbackDestination loop{"MCLSendPorts"};
    PMidiLoopback& loopback = loop.loopback;
    PMidiInput* destination = loop.port;
    IPtr<TMCLGenerator> generator;

    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    }
    void TearDown() override
    {
        if (generator)
            generator->deactivate();
        generator = nullptr;
        TMidiClockFlags::useStartAlways.store(false);
        TMidiClockFlags::followsSong.store(false);
        TMidiClockFlags::clockInStop.store(false);
        transport->setTracks(nullptr, nullptr);
        testing::TransportFixture::TearDown();
    }
    void makeGenerator()
    {
        generator = IPtr<TMCLGenerator>::adopt(new TMCLGenerator(transport.get()));
        ASSERT_TRUE(generator->activate());
        ASSERT_TRUE(generator->isActive());
    }
    std::vector<IPtr<PMidiEvent>> received()
    {
        std::vector<IPtr<PMidiEvent>> events;
        loopback.takeAll(events);
        return events;
    }
    // The cycle played by a new generator from 0 at the clock for 1.5 s of ticks, then the
    // generator ended, the transport stopped and the cycle switched off: everything it sent. The
    // clock moves on 10 s, past what the run queued.
    std::vector<IPtr<PMidiEvent>> playCycle(double& clock)
    {
        transport->setCycleOn(true);
        makeGenerator();
        runFrom(0.0, clock);
        std::vector<IPtr<PMidiEvent>> all = received();
        for (int i = 1; i <= 30; i++) {
            tickAt(clock + i * 0.05);
            const auto more = received();
            all.insert(all.end(), more.begin(), more.end());
        }
        generator->deactivate();
        generator = nullptr;
        transport->stop();
        clock += 10.0;
        tickAt(clock - 1.0);
        transport->setCycleOn(false);
        received();
        return all;
    }
    static std::vector<IPtr<PMidiEvent>> withStatus(const std::vector<IPtr<PMidiEvent>>& events, uint8_t status)
    {
        std::vector<IPtr<PMidiEvent>> picked;
        for (const auto& e : events)
            if (e->getStatus() == status)
                picked.push_back(e);
        return picked;
    }
};

TEST_F(Clock, WithoutDestinationsItStaysInactiveAndSendsNothing)
{
    writePortList({}, "Transport", "MCLSendPorts");
    generator = IPtr<TMCLGenerator>::adopt(new TMCLGenerator(transport.get()));
    EXPECT_TRUE(generator->activate());
    EXPECT_FALSE(generator->isActive());
    EXPECT_EQ(generator->getOutput(0)->countConnections(), 0);
    EXPECT_STREQ(generator->getClockOutput()->getName(), "MIDI Clock Output");
}

TEST_F(Clock, TheDestinationListIsReadAtActivationAndFollowedOnReconfiguration)
{
    makeGenerator();
    EXPECT_EQ(generator->getOutput(0)->getConnection(0), destination);
    generator->savePortSettings();
    std::vector<PPort*> stored;
    ASSERT_TRUE(readPortList(stored, "Transport", "MCLSendPorts"));
    EXPECT_EQ(stored, std::vector<PPort*>{destination});
    writePortList({}, "Transport", "MCLSendPorts");
    ASSERT_TRUE(generator->reconfigure());
    EXPECT_FALSE(generator->isActive());
    EXPECT_EQ(generator->getOutput(0)->countConnections(), 0);
    writePortList({destination}, "Transport", "MCLSendPorts");
    ASSERT_TRUE(generator->reconfigure());
    EXPECT_TRUE(generator->isActive());
    EXPECT_EQ(generator->getOutput(0)->countConnections(), 1);
}

TEST_F(Clock, TheTransportDeviceReadsTheSynchronisationSwitchesFromTheDefaults)
{
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
    ASSERT_NE(section, nullptr);
    const char* keys[] = {"MTC follows Song", "MCL follows Song", "Use MIDI Clock Start Always", "MCL in Stop"};
    std::atomic<bool>* flags[] = {&TMtcFlags::followsSong, &TMidiClockFlags::followsSong,
                                  &TMidiClockFlags::useStartAlways, &TMidiClockFlags::clockInStop};
    for (int on = 1; on >= 0; on--) {
        for (const char* key : keys)
            section->setInt(key, on);
        IPtr<TransportDevice> device = IPtr<TransportDevice>::adopt(new TransportDevice());
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(flags[i]->load(), on == 1) << keys[i];
    }
    for (const char* key : keys)
        section->removeKey(key);
}

TEST_F(Clock, ALocateSendsTheSongPositionOfTheNextSixteenth)
{
    makeGenerator();
    const struct
    {
        double ticks;
        uint8_t lsb;
        uint8_t msb;
    } cases[] = {{130.0, 2, 0}, {240.0, 2, 0}, {36000.0, 44, 2}, {0.0, 0, 0}, {-130.0, 0, 0}};
    for (const auto& c : cases) {
        transport->locate(seconds(c.ticks * kSecondsPerTick));
        tickAt(0.5);
        const auto pointers = withStatus(received(), 0xF2);
        ASSERT_EQ(pointers.size(), 1u) << c.ticks;
        EXPECT_EQ(pointers[0]->getData1(), c.lsb) << c.ticks;
        EXPECT_EQ(pointers[0]->getData2(), c.msb) << c.ticks;
    }
}

// The locates run on the transport's thread while the GUI connects the ports: they read only
// the published corrections, which the GUI thread makes when the connections behind the
// destination change.
TEST_F(Clock, ALocateReadsNoConnectionTheGuiChangesAndTheCorrectionFollowsTheDestination)
{
    makeGenerator();
    PMidiTimingCorrectionOutput* output = generator->getClockOutput();
    ASSERT_TRUE(output->isConnectedTo(destination));
    IPtr<Midi::Device::Device> late = IPtr<Midi::Device::Device>::adopt(new Midi::Device::Device("Late"));
    late->setTimingCorrection(0.005);
    std::atomic<bool> done{false};
    std::atomic<int64_t> locates{0};
    std::thread clock([&] {
        while (!done.load()) {
            generator->locate(seconds(0.25));
            locates.fetch_add(1);
        }
    });
    for (int32_t round = 0; round < 300 || locates.load() < 300; ++round) {
        std::vector<IPtr<PMidiOutput>> behind;
        for (int32_t i = 0; i < 8; ++i) {
            behind.push_back(IPtr<PMidiOutput>::adopt(new PMidiOutput(late.get(), "Hw")));
            ASSERT_TRUE(destination->connect(behind.back().get()));
        }
        ASSERT_TRUE(destination->disconnect(behind.front().get()));
        // The rest go with their last reference, which leaves their connections.
        behind.clear();
    }
    done = true;
    clock.join();
    received();
    EXPECT_DOUBLE_EQ(output->getCorrection(0), 0.0);
    IPtr<PMidiOutput> hardware = IPtr<PMidiOutput>::adopt(new PMidiOutput(late.get(), "Hw"));
    ASSERT_TRUE(destination->connect(hardware.get()));
    EXPECT_DOUBLE_EQ(output->getCorrection(0), 0.005);
    hardware = nullptr;
    EXPECT_DOUBLE_EQ(output->getCorrection(0), 0.0);
}

TEST_F(Clock, AStartSendsStartOrContinueThenClocksEvery20TicksAhead)
{
    makeGenerator();
    const struct
    {
        double ticks;
        uint8_t status;
        double firstClock;
    } cases[] = {{0.0, 0xFA, 0.0}, {130.0, 0xFB, 240.0},
                 // From a pre-roll the clock starts where the pointer can name the position, at 0.
                 {-130.0, 0xFA, 0.0}, {-1920.0, 0xFA, 0.0}};
    for (const auto& c : cases) {
        transport->stop();
        tickAt(0.9);
        runFrom(c.ticks * kSecondsPerTick, 2.0);
        const auto events = received();
        ASSERT_FALSE(events.empty());
        ASSERT_EQ(withStatus(events, 0xFA).size() + withStatus(events, 0xFB).size(), 1u);
        EXPECT_EQ(withStatus(events, c.status).size(), 1u) << c.ticks;
        const auto clocks = withStatus(events, 0xF8);
        // The start batch reaches 600 ticks ahead: 30 clocks, the one on its end comes next.
        ASSERT_EQ(clocks.size(), 30u) << c.ticks;
        // Running from clock time 2.0: a project position plays that much later.
        const double origin = 2.0 + (c.firstClock - c.ticks) * kSecondsPerTick;
        EXPECT_NEAR(clocks[0]->getTime(), origin, 1e-9) << c.ticks;
        for (size_t i = 1; i < clocks.size(); i++)
            EXPECT_NEAR(clocks[i]->getTime(), origin + i * 20.0 * kSecondsPerTick - 0.001, 1e-9) << i;
        // 24 per quarter note: the 25th clock lies one quarter (0.5 s) after the first.
        EXPECT_NEAR(clocks[24]->getTime() + 0.001 - clocks[0]->getTime(), 0.5, 1e-9);
        EXPECT_EQ(clocks[0]->getSender(), generator.get());
    }
}

TEST_F(Clock, RunningOnTheClockAddsBatchesWithoutGapsOrRepeats)
{
    makeGenerator();
    runFrom(0.0, 2.0);
    std::vector<IPtr<PMidiEvent>> all = received();
    for (int i = 1; i <= 40; i++) {
        tickAt(2.0 + i * 0.05);
        const auto more = received();
        all.insert(all.end(), more.begin(), more.end());
    }
    const auto clocks = withStatus(all, 0xF8);
    ASSERT_GT(clocks.size(), 24u * 4);
    // Every clock lies 20 ticks after the one before, give or take the 1 ms of a batch's start.
    for (size_t i = 1; i < clocks.size(); i++) {
        const double gap = clocks[i]->getTime() - clocks[i - 1]->getTime();
        EXPECT_NEAR(gap, 20.0 * kSecondsPerTick, 0.0011) << i;
    }
    // Ahead of time: generated beyond the clock time at the last tick.
    EXPECT_GT(clocks.back()->getTime(), transport->getCurrentPosition());
}

TEST_F(Clock, TheDestinationsTimingCorrectionSendsClockEarlier)
{
    IPtr<Midi::Device::Device> late = IPtr<Midi::Device::Device>::adopt(new Midi::Device::Device("Synth"));
    late->setTimingCorrection(0.005);
    IPtr<PMidiOutput> hardware = IPtr<PMidiOutput>::adopt(new PMidiOutput(late.get(), "Synth In"));
    ASSERT_TRUE(destination->connect(hardware.get()));
    makeGenerator();
    runFrom(0.0, 2.0);
    const auto clocks = withStatus(received(), 0xF8);
    ASSERT_FALSE(clocks.empty());
    EXPECT_NEAR(clocks[0]->getTime(), 2.0 - 0.005, 1e-9);
    hardware->disconnectAll();
}

TEST_F(Clock, AStopWithdrawsQueuedClocksAndSendsStop)
{
    makeGenerator();
    runFrom(0.0, 2.0);
    ASSERT_GT(loopback.countQueued(), 0);
    // The tick carries out the stop before it reads the clock: "now" is the last tick's time.
    const double now = transport->getCurrentPosition();
    transport->stop();
    tickAt(2.1);
    const auto events = received();
    EXPECT_TRUE(withStatus(events, 0xF8).empty());
    const auto stops = withStatus(events, 0xFC);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]->getFlags() & PMidiEvent::kClockStop, PMidiEvent::kClockStop);
    EXPECT_DOUBLE_EQ(stops[0]->getTime(), now);
    // The Start sent before is not withdrawn.
    EXPECT_EQ(withStatus(events, 0xFA).size(), 1u);
}

// A Start is not withdrawn: sent for a clock at 0 that a pre-roll reaches only later, it goes
// out before any Stop of the pre-roll, so that the slave, which starts on the first clock after
// it, is left stopped.
TEST_F(Clock, AStopInAPrerollIsTheLastTransportMessage)
{
    makeGenerator();
    runFrom(-2.0, 2.0);
    std::vector<IPtr<PMidiEvent>> all = received();
    tickAt(2.5);
    transport->stop();
    tickAt(2.6);
    const auto more = received();
    all.insert(all.end(), more.begin(), more.end());
    ASSERT_EQ(withStatus(all, 0xFA).size(), 1u);
    const auto stops = withStatus(all, 0xFC);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_LT(withStatus(all, 0xFA)[0]->getTime(), stops[0]->getTime());
    EXPECT_TRUE(withStatus(all, 0xFB).empty());
}

// The batches from a pre-roll reach no further ahead of the project than those from 0: a clock
// handed over the pre-roll ahead would keep a follower on the tempo and cycle it was generated
// for that long after they change.
TEST_F(Clock, FromAPrerollTheClockRunsNoFurtherAheadThanFromZero)
{
    makeGenerator();
    // The furthest the last clock handed over lies beyond the clock time, or beyond the first
    // clock while that is still to come, during the run; and the clocks themselves.
    const auto run = [&](double position, double clock, double seconds, std::vector<IPtr<PMidiEvent>>& clocks) {
        transport->stop();
        tickAt(clock - 0.5);
        received();
        runFrom(position, clock);
        std::vector<IPtr<PMidiEvent>> all = received();
        double lead = 0.0;
        for (double at = clock; at <= clock + seconds; at += 0.05) {
            tickAt(at);
            const auto more = received();
            all.insert(all.end(), more.begin(), more.end());
            const auto sent = withStatus(all, 0xF8);
            if (!sent.empty())
                lead = std::max(lead, sent.back()->getTime() -
                                          std::max(sent.front()->getTime(), transport->getCurrentPosition()));
        }
        clocks = withStatus(all, 0xF8);
        return lead;
    };
    std::vector<IPtr<PMidiEvent>> fromZero;
    std::vector<IPtr<PMidiEvent>> fromPreroll;
    const double leadFromZero = run(0.0, 2.0, 2.0, fromZero);
    const double leadFromPreroll = run(-2.0, 10.0, 4.0, fromPreroll);
    ASSERT_GT(leadFromZero, 0.0);
    EXPECT_LE(leadFromPreroll, leadFromZero + 1e-9);
    // In time all the same: the first clock where the project reaches 0, then every 20 ticks.
    ASSERT_GT(fromPreroll.size(), 24u * 4);
    EXPECT_NEAR(fromPreroll[0]->getTime(), 12.0, 1e-9);
    for (size_t i = 1; i < fromPreroll.size(); i++)
        EXPECT_NEAR(fromPreroll[i]->getTime() - fromPreroll[i - 1]->getTime(), 20.0 * kSecondsPerTick, 0.0011) << i;
}

TEST_F(Clock, StartAlwaysStartsOnABarWithoutSongPosition)
{
    TMidiClockFlags::useStartAlways.store(true);
    makeGenerator();
    const struct
    {
        double ticks;
        double firstClock;
    } cases[] = {{2.0 * 1920.0 + 480.0, 2.0 * 1920.0},
                 {2.0 * 1920.0 + 500.0, 3.0 * 1920.0},
                 // A follower starts at 0 on the first clock after a Start: from a pre-roll the
                 // clock starts at 0, not on the bar before it.
                 {-1920.0, 0.0},
                 {-480.0, 0.0}};
    for (const auto& c : cases) {
        transport->stop();
        tickAt(0.9);
        runFrom(c.ticks * kSecondsPerTick, 2.0);
        const auto events = received();
        EXPECT_TRUE(withStatus(events, 0xF2).empty());
        EXPECT_EQ(withStatus(events, 0xFA).size(), 1u);
        const auto clocks = withStatus(events, 0xF8);
        ASSERT_FALSE(clocks.empty());
        EXPECT_NEAR(clocks[0]->getTime(), 2.0 + (c.firstClock - c.ticks) * kSecondsPerTick, 1e-9) << c.ticks;
    }
}

TEST_F(Clock, WhileStoppedItClocksAtTheTempoFourTenthsAhead)
{
    TMidiClockFlags::clockInStop.store(true);
    tickAt(1.0);
    makeGenerator();
    tickAt(1.25);
    const auto clocks = withStatus(received(), 0xF8);
    ASSERT_GT(clocks.size(), 2u);
    EXPECT_NEAR(clocks[0]->getTime(), 1.25, 1e-9);
    for (size_t i = 1; i < clocks.size(); i++)
        EXPECT_NEAR(clocks[i]->getTime() - clocks[i - 1]->getTime(), 0.0208333333, 1e-6);
    EXPECT_GT(clocks.back()->getTime() + 0.0208333333, 1.25 + 0.4);
    EXPECT_LE(clocks.back()->getTime(), 1.25 + 0.4 + 1e-9);
}

TEST_F(Clock, WhileStoppedATempoChangeRestartsTheClockFromNowWithoutTheOldSeries)
{
    TMidiClockFlags::clockInStop.store(true);
    tickAt(1.0);
    makeGenerator();
    tickAt(1.25);
    IPtr<TSingleTempoTrack> slower = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(90.0f));
    ASSERT_TRUE(transport->setTracks(slower.get(), signature.get()));
    tickAt(1.5);
    std::vector<IPtr<PMidiEvent>> later;
    for (const auto& clock : withStatus(received(), 0xF8))
        if (clock->getTime() >= 1.5 - 1e-9)
            later.push_back(clock);
    ASSERT_GT(later.size(), 2u);
    // The 120 BPM clocks queued beyond now are withdrawn: only the 90 BPM series remains.
    EXPECT_NEAR(later[0]->getTime(), 1.5, 1e-9);
    for (size_t i = 1; i < later.size(); i++)
        EXPECT_NEAR(later[i]->getTime() - later[i - 1]->getTime(), 60.0 / 90.0 / 24.0, 1e-9) << i;
}

// Tempos the edit box does not offer but a project may hold still clock.
TEST_F(Clock, WhileStoppedATempoAboveTheEditRangeClocks)
{
    TMidiClockFlags::clockInStop.store(true);
    IPtr<TSingleTempoTrack> fast = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(310.0f));
    ASSERT_TRUE(transport->setTracks(fast.get(), signature.get()));
    tickAt(1.0);
    makeGenerator();
    tickAt(1.25);
    const auto clocks = withStatus(received(), 0xF8);
    ASSERT_GT(clocks.size(), 2u);
    for (size_t i = 1; i < clocks.size(); i++)
        EXPECT_NEAR(clocks[i]->getTime() - clocks[i - 1]->getTime(), 60.0 / 310.0 / 24.0, 1e-6) << i;
}

// An endless or enormous tempo (from a damaged project) gives no clock and ends the wake-up.
TEST_F(Clock, WhileStoppedATempoBeyondTheRangeSendsNoClockAndASaneOneResumes)
{
    TMidiClockFlags::clockInStop.store(true);
    tickAt(1.0);
    makeGenerator();
    received();
    double now = 1.0;
    for (const float absurd : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), 1.0e30f,
                               1.0e9f, 100000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(absurd);
        IPtr<TSingleTempoTrack> damaged = IPtr<TSingleTempoTrack>::adopt(new TSingleTempoTrack(absurd));
        ASSERT_TRUE(transport->setTracks(damaged.get(), signature.get()));
        now += 0.25;
        tickAt(now);
        generator->wakeup(2, now);
        EXPECT_TRUE(withStatus(received(), 0xF8).empty());
    }
    ASSERT_TRUE(transport->setTracks(tempo.get(), signature.get()));
    tickAt(now + 0.25);
    EXPECT_FALSE(withStatus(received(), 0xF8).empty());
}

TEST_F(Clock, ACycleWrapStopsRepositionsAndContinuesOnlyWhenFollowingTheSong)
{
    double clock = 2.0;
    for (const bool follows : {true, false}) {
        TMidiClockFlags::followsSong.store(follows);
        transport->setLocators(seconds(0.0), seconds(1.0));
        const std::vector<IPtr<PMidiEvent>> all = playCycle(clock);
        EXPECT_EQ(withStatus(all, 0xFA).size(), 1u);
        if (!follows) {
            EXPECT_TRUE(withStatus(all, 0xFC).empty());
            EXPECT_TRUE(withStatus(all, 0xFB).empty());
            EXPECT_TRUE(withStatus(all, 0xF2).size() <= 1u);
            continue;
        }
        size_t wrap = 0;
        while (wrap < all.size() && all[wrap]->getStatus() != 0xFC)
            wrap++;
        ASSERT_LT(wrap + 2, all.size());
        ASSERT_GT(wrap, 0u);
        const double last = all[wrap - 1]->getTime();
        EXPECT_EQ(all[wrap - 1]->getStatus(), 0xF8);
        EXPECT_NEAR(all[wrap]->getTime(), last + 0.001, 1e-9);
        EXPECT_EQ(all[wrap + 1]->getStatus(), 0xF2);
        EXPECT_EQ(all[wrap + 1]->getData1(), 0);
        EXPECT_NEAR(all[wrap + 1]->getTime(), last + 0.002, 1e-9);
        EXPECT_EQ(all[wrap + 2]->getStatus(), 0xFB);
        EXPECT_NEAR(all[wrap + 2]->getTime(), last + 0.003, 1e-9);
        // The clocks before the wrap cover the cycle's two beats: 48 clocks, tick 0 to 940; the
        // cycle end is the cycle start's moment and gets no clock of its own.
        EXPECT_EQ(withStatus(std::vector<IPtr<PMidiEvent>>(all.begin(), all.begin() + wrap), 0xF8).size(), 48u);
    }
}

// After the wrap's Song Position Pointer and Continue the follower plays the pointer's sixteenth
// at the first clock: that clock goes out when the cycle plays that sixteenth, whatever falls
// between the last clock of the pass and the right locator.
TEST_F(Clock, AfterACycleWrapTheFirstClockPlaysTheSixteenthThePointerNames)
{
    struct Case
    {
        double leftTicks;
        double rightTicks;
        int32_t pointer;
        double lastClockTicks; // the last clock of the first pass
        double firstClockTicks; // the first after the wrap, counted on from the first pass
    };
    const Case cases[] = {
        {0.0, 960.0, 0, 940.0, 960.0},
        {60.0, 960.0, 1, 940.0, 960.0 + 60.0},
        {0.0, 970.0, 0, 960.0, 970.0},
        {200.0, 1090.0, 2, 1080.0, 1090.0 + 40.0},
    };
    double clock = 2.0;
    TMidiClockFlags::followsSong.store(true);
    for (const Case& c : cases) {
        transport->setLocators(seconds(c.leftTicks * kSecondsPerTick), seconds(c.rightTicks * kSecondsPerTick));
        const std::vector<IPtr<PMidiEvent>> all = playCycle(clock);
        size_t wrap = 0;
        while (wrap < all.size() && all[wrap]->getStatus() != 0xFC)
            wrap++;
        ASSERT_LT(wrap + 3, all.size()) << c.leftTicks;
        ASSERT_GT(wrap, 0u) << c.leftTicks;
        ASSERT_EQ(all[wrap + 1]->getStatus(), 0xF2) << c.leftTicks;
        EXPECT_EQ(all[wrap + 1]->getData1() | (all[wrap + 1]->getData2() << 7), c.pointer) << c.leftTicks;
        ASSERT_EQ(all[wrap + 2]->getStatus(), 0xFB) << c.leftTicks;
        ASSERT_EQ(all[wrap - 1]->getStatus(), 0xF8) << c.leftTicks;
        ASSERT_EQ(all[wrap + 3]->getStatus(), 0xF8) << c.leftTicks;
        // A clock stamped later in its batch goes out a millisecond early.
        EXPECT_NEAR(all[wrap + 3]->getTime() - all[wrap - 1]->getTime(),
                    (c.firstClockTicks - c.lastClockTicks) * kSecondsPerTick, 0.0011)
            << c.leftTicks;
    }
}

// The clock is made on the "Timer" thread's ticks: from the start, through the wraps of a cycle
// it follows, over a locate while playing and on while stopped, nothing allocates, waits for a
// lock another thread holds or touches a file.
TEST_F(Clock, MakingTheClockOnTheTransportsTicksAllocatesNothing)
{
    using testing::RealtimeAllocationGuard;
    quietListener();
    TMidiClockFlags::followsSong.store(true);
    transport->setLocators(seconds(0.0), seconds(1.0));
    transport->setCycleOn(true);
    makeGenerator();
    transport->locate(seconds(0.3));
    tickAt(1.5);
    received();
    RealtimeAllocationGuard::reset();
    transport->start();
    double t = 1.5;
    size_t clocks = 0;
    for (int i = 0; i < 60; i++) {
        realtimeTickAt(t += 0.05);
        clocks += withStatus(received(), 0xF8).size();
    }
    transport->locate(seconds(0.5));
    transport->start();
    for (int i = 0; i < 20; i++) {
        realtimeTickAt(t += 0.05);
        clocks += withStatus(received(), 0xF8).size();
    }
    transport->stop();
    realtimeTickAt(t += 0.05);
    received();
    // The clock while stopped, its task added on the GUI thread as a change of the settings does.
    TMidiClockFlags::clockInStop.store(true);
    generator->startStopClock();
    size_t stoppedClocks = 0;
    for (int i = 0; i < 10; i++) {
        realtimeTickAt(t += 0.05);
        stoppedClocks += withStatus(received(), 0xF8).size();
    }
    transport->setCycleOn(false);
    // Three seconds played, at 48 clocks a second; half a second stopped, clocked 0.4 s ahead.
    EXPECT_GT(clocks, 150u);
    EXPECT_GT(stoppedClocks, 30u);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 0);
    EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 0);
}

} // namespace
} // namespace vorn
