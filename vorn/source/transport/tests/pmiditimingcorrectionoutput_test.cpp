// Tests of the timing-correction output: shifted copies for inputs whose devices react late.
#include "transport/pmiditimingcorrectionoutput.h"

#include "devices/pmididevice.h"
#include "midi/pmidievent.h"
#include "midi/pmidiloopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// A receiver that answers "taken" to see that the delivery still goes on.
class Taking final : public IMidiReceiver
{
public:
    // Keeps the time and not the event, so no reference is held. The fixture connects this
    // receiver first, so the answer 2 would starve the second input if it ended the delivery.
    int32_t receiveEvent(PMidiEvent* event) override
    {
        times.push_back(event->getTime());
        return 2;
    }
    void dropEventsOf(const void*) override {}
    std::vector<double> times;
};

// Builds two chains from the output through an input and a port to a device: in1 leads to a device
// with no correction set, in2 to one with 0.005 s. Corrections are asked for by index, and the
// order of the connects in SetUp makes in1 index 0 and in2 index 1.
struct TimingCorrection : ::testing::Test
{
    IPtr<PMidiTimingCorrectionOutput> output =
        IPtr<PMidiTimingCorrectionOutput>::adopt(new PMidiTimingCorrectionOutput(nullptr, "MIDI Clock Output"));
    // Both receivers are declared before the inputs that hold their addresses. Members are
    // destroyed in reverse order, so the inputs go first and never point to a dead receiver.
    Taking first;
    PMidiLoopback second;
    IPtr<PMidiInput> in1 = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In 1", &first));
    IPtr<PMidiInput> in2 = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In 2", &second));
    IPtr<Midi::Device::Device> plain = IPtr<Midi::Device::Device>::adopt(new Midi::Device::Device("Plain"));
    IPtr<Midi::Device::Device> late = IPtr<Midi::Device::Device>::adopt(new Midi::Device::Device("Late"));
    IPtr<PMidiOutput> plainPort = IPtr<PMidiOutput>::adopt(new PMidiOutput(plain.get(), "Hw 1"));
    IPtr<PMidiOutput> latePort = IPtr<PMidiOutput>::adopt(new PMidiOutput(late.get(), "Hw 2"));

    void SetUp() override
    {
        // The correction is set and the inputs are joined to their ports before the output
        // connects to them, because the output reads the corrections when it connects. A value set
        // later is seen only after a refresh.
        late->setTimingCorrection(0.005);
        ASSERT_TRUE(in1->connect(plainPort.get()));
        ASSERT_TRUE(in2->connect(latePort.get()));
        ASSERT_TRUE(output->connect(in1.get()));
        ASSERT_TRUE(output->connect(in2.get()));
    }
    void TearDown() override
    {
        output->disconnectAll();
        in1->disconnectAll();
        in2->disconnectAll();
    }
};

TEST_F(TimingCorrection, ReadsTheCorrectionOfTheDeviceBehindEachInput)
{
    EXPECT_DOUBLE_EQ(output->getCorrection(0), 0.0);
    EXPECT_DOUBLE_EQ(output->getCorrection(1), 0.005);
    // An index past the last input answers 0, meaning no shift, and is not an error.
    EXPECT_DOUBLE_EQ(output->getCorrection(2), 0.0);
    // Changing the device does not reach the output by itself: it keeps the 0.005 it read when
    // connecting until refreshCorrections() brings in 0.012.
    late->setTimingCorrection(0.012);
    EXPECT_DOUBLE_EQ(output->getCorrection(1), 0.005);
    output->refreshCorrections();
    EXPECT_DOUBLE_EQ(output->getCorrection(1), 0.012);
}

TEST_F(TimingCorrection, SendsAShiftedCopyAndLeavesTheEventAlone)
{
    // With the correction of 0.005, 10.0 becomes 9.995. The time -1.0 is passed on unshifted, so a
    // negative time is no subject for correction. 0.002 becomes -0.003: a result below zero is
    // kept and not held at 0.
    const struct
    {
        double time;
        double plainGets;
        double lateGets;
    } cases[] = {{10.0, 10.0, 9.995}, {-1.0, -1.0, -1.0}, {0.002, 0.002, -0.003}};
    for (const auto& c : cases) {
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF8, 0, 0, c.time));
        output->deliver(event.get());
        EXPECT_DOUBLE_EQ(event->getTime(), c.time);
        ASSERT_FALSE(first.times.empty());
        // The first receiver gathers times over all cases, so only its last entry belongs to this
        // one. takeAll() empties the second, which is why exactly one event is expected there each
        // time.
        EXPECT_DOUBLE_EQ(first.times.back(), c.plainGets);
        std::vector<IPtr<PMidiEvent>> got;
        second.takeAll(got);
        ASSERT_EQ(got.size(), 1u) << c.time;
        EXPECT_DOUBLE_EQ(got[0]->getTime(), c.lateGets);
        EXPECT_EQ(got[0]->getStatus(), 0xF8);
        // A copy is made only where the time changes. In the -1.0 case the late input gets the
        // very same object; in the other two it must be a different one, since the original also
        // goes to the plain input.
        EXPECT_EQ(got[0].get() == event.get(), c.lateGets == c.time);
    }
}

TEST_F(TimingCorrection, DroppingAConnectionRefreshesTheCorrections)
{
    // With in1 gone, in2 moves from index 1 to index 0 and its 0.005 must move with it. No refresh
    // is called here, so the disconnect has to do it.
    ASSERT_TRUE(output->disconnect(in1.get()));
    EXPECT_DOUBLE_EQ(output->getCorrection(0), 0.005);
    EXPECT_DOUBLE_EQ(output->getCorrection(1), 0.0);
}

TEST(TimingCorrectionOutput, AConnectionThatIsNoInputDoesNotShiftTheCorrectionsOfTheInputsAfterIt)
{
    IPtr<PMidiTimingCorrectionOutput> output =
        IPtr<PMidiTimingCorrectionOutput>::adopt(new PMidiTimingCorrectionOutput(nullptr, "MIDI Clock Output"));
    IPtr<PMidiOutput> other = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Other"));
    PMidiLoopback loopback;
    IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In", &loopback));
    IPtr<Midi::Device::Device> late = IPtr<Midi::Device::Device>::adopt(new Midi::Device::Device("Late"));
    late->setTimingCorrection(0.005);
    IPtr<PMidiOutput> hardware = IPtr<PMidiOutput>::adopt(new PMidiOutput(late.get(), "Hw"));
    ASSERT_TRUE(input->connect(hardware.get()));
    // The order matters: the plain output takes the first place among the connections, so the
    // input is the second connection but the first input. Counting the two differently would leave
    // the input without its shift, and it would get 10.0 where 9.995 is expected.
    ASSERT_TRUE(output->connect(other.get()));
    ASSERT_TRUE(output->connect(input.get()));
    IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF8, 0, 0, 10.0));
    output->deliver(event.get());
    std::vector<IPtr<PMidiEvent>> got;
    loopback.takeAll(got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(got[0]->getTime(), 9.995);
    output->disconnectAll();
    input->disconnectAll();
}

TEST(TimingCorrectionOutput, DeliversWhileTheGuiConnectsRefreshesAndDropsItsInputs)
{
    IPtr<PMidiTimingCorrectionOutput> output =
        IPtr<PMidiTimingCorrectionOutput>::adopt(new PMidiTimingCorrectionOutput(nullptr, "MIDI Clock Output"));
    IPtr<Midi::Device::Device> late = IPtr<Midi::Device::Device>::adopt(new Midi::Device::Device("Late"));
    late->setTimingCorrection(0.005);
    IPtr<PMidiOutput> hardware = IPtr<PMidiOutput>::adopt(new PMidiOutput(late.get(), "Hw"));
    // The steady input stays connected through all rounds, so its receiver collects what the clock
    // thread delivers while the list of connections changes around it.
    PMidiLoopback kept;
    IPtr<PMidiInput> steady = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "Steady", &kept));
    ASSERT_TRUE(steady->connect(hardware.get()));
    ASSERT_TRUE(output->connect(steady.get()));
    std::atomic<bool> done{false};
    std::atomic<int64_t> delivered{0};
    std::thread clock([&] {
        // One event serves all deliveries. That works because deliver() leaves its time alone;
        // otherwise the shifts would add up from tick to tick.
        IPtr<PMidiEvent> tick = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF8, 0, 0, 10.0));
        while (!done.load()) {
            output->deliver(tick.get());
            delivered.fetch_add(1);
        }
    });
    // At least 500 rounds, and more until 1000 deliveries have been made, so that a clock thread
    // that starts slowly still overlaps with the changes.
    for (int32_t round = 0; round < 500 || delivered.load() < 1000; ++round) {
        auto sink = std::make_unique<PMidiLoopback>();
        IPtr<PMidiInput> input = IPtr<PMidiInput>::adopt(new PMidiInput(nullptr, "In", sink.get()));
        ASSERT_TRUE(input->connect(hardware.get()));
        ASSERT_TRUE(output->connect(input.get()));
        // Even rounds set 0.004 and odd ones 0.005, so each refresh changes the value while the
        // other thread may be reading it.
        late->setTimingCorrection(round % 2 ? 0.005 : 0.004);
        output->refreshCorrections();
        // The device goes: its input leaves every connection and is destroyed with its receiver.
        input->disconnectAll();
        // The input holds a plain pointer to the sink, so it must be let go before the sink is
        // destroyed, and only after it has left its connections.
        input = nullptr;
        sink.reset();
    }
    // The thread has to be joined before the events are read, so that no delivery is still adding
    // to them.
    done = true;
    clock.join();
    std::vector<IPtr<PMidiEvent>> got;
    kept.takeAll(got);
    ASSERT_FALSE(got.empty());
    // 10.0 less 0.005 or 0.004 gives 9.995 or 9.996. Any other time, such as an unshifted 10.0,
    // would mean that a delivery used a correction caught in the middle of a change.
    for (const IPtr<PMidiEvent>& event : got)
        ASSERT_TRUE(std::abs(event->getTime() - 9.995) < 1e-9 || std::abs(event->getTime() - 9.996) < 1e-9)
            << event->getTime();
    output->disconnectAll();
    steady->disconnectAll();
}

} // namespace
} // namespace vorn
