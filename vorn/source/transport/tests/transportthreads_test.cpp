// Tests of the global transport and its device against the transport's own "Timer" thread: the
// position is read on the test's thread, as on the GUI thread, while the clock's ticks move it.
#include "transport/transportdevice.h"

#include "transport/tests/transportdevicefixture.h"
#include "transport/tests/transportfixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace vorn {
namespace {

constexpr int32_t kTicks = 200;
constexpr double kFrom = 2.0;
constexpr double kTo = kFrom + kTicks * 0.01;

// Lets the clock's thread tick kTicks times, 10 ms apart from 10 s on, while read runs on this
// thread over and over; answers whether every value read lay between the last one and the end
// of the run, and reads once more when the ticks are done.
template <class Fixture>
bool readWhileTicking(Fixture& fixture, const std::function<double()>& read)
{
    const int64_t begun = fixture.source.waits();
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        for (int32_t i = 1; i <= kTicks; i++) {
            fixture.source.setMilliseconds(10000.0 + i * 10.0);
            fixture.source.step(1);
            fixture.source.awaitWaits(begun + i);
        }
        done.store(true);
    });
    double last = kFrom;
    bool ordered = true;
    while (!done.load()) {
        const double now = read();
        ordered = ordered && now >= last && now <= kTo + 1e-9;
        last = now;
    }
    ticker.join();
    read();
    return ordered;
}

using TransportWhileTheClockTicks = testing::TransportFixture;

// As the GUI thread's idle and the MIDI input's thread read it.
TEST_F(TransportWhileTheClockTicks, ThePositionIsReadInOrderAndEndsWhereTheLastTickPutIt)
{
    runFrom(kFrom, 10.0);
    const bool ordered = readWhileTicking(*this, [&] { return transport->getPositionSeconds(); });
    EXPECT_TRUE(ordered);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_NEAR(transport->getPositionSeconds(), kTo, 1e-9);
    EXPECT_EQ(transport->getPositionSamples(), transport->getPositionSeconds() * 44100.0);
}

using DeviceWhileTheClockTicks = testing::DeviceOn<::testing::Test>;

// The display follows the ticks in order and stands, once they are done, where the last one put
// the transport.
TEST_F(DeviceWhileTheClockTicks, TheIdleStepShowsThePositionTheTicksReach)
{
    runFrom(kFrom, 10.0);
    const bool ordered = readWhileTicking(*this, [&] {
        idle();
        return device->getDisplayPosition();
    });
    EXPECT_TRUE(ordered);
    EXPECT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_NEAR(device->getDisplayPosition(), kTo, 1e-9);
    EXPECT_NEAR(position(), kTo, 1e-9);
}

} // namespace
} // namespace vorn
