// Tests of the transport clients of components: the transport device wraps them in slaves that
// follow the global transport's start, stop, locate and jumps, and tick them when they ask.
#include "transport/tvudslave.h"

#include "transport/tests/transportfixture.h"
#include "transport/transportdevice.h"

#include <string>
#include <vector>

namespace vorn {
namespace {

// Keeps the calls as text and the ticks as engine times in a separate list, so frequent ticks do
// not crowd the calls.
class RecordingClient : public IVudTransportClient
{
public:
    explicit RecordingClient(double period) : period_(period) {}
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
    // The time is cut to whole milliseconds, so 4.0 seconds becomes "locate 4000".
    void locate(double seconds) override { calls.push_back("locate " + std::to_string(int(seconds * 1000.0))); }
    void tick(double projectTime, double engineTime, double systemTime) override { ticks.push_back(engineTime); }
    void cycleJumped() override { calls.push_back("jump"); }
    double getTickPeriod() override
    {
        // Counted so that a test can tell a period read once from one asked for at every tick.
        ++periodAsked;
        return period_;
    }

    std::vector<std::string> calls;
    std::vector<double> ticks;
    int periodAsked = 0;

private:
    double period_;
};

struct VudSlaveFixture : testing::TransportFixture
{
    IPtr<TransportDevice> device = IPtr<TransportDevice>::adopt(new TransportDevice());

    // Finds the call anywhere in the list, so neither repeated calls nor their order affect the
    // answer.
    bool heard(const RecordingClient& client, const std::string& call)
    {
        for (const std::string& c : client.calls)
            if (c == call)
                return true;
        return false;
    }
};

TEST_F(VudSlaveFixture, ClientsHearStartStopAndLocateAndTickAtTheirPeriod)
{
    RecordingClient ticking(0.05);
    RecordingClient quiet(0.0);
    device->addVudSlave(&ticking);
    device->addVudSlave(&quiet);
    device->addVudSlave(nullptr);
    EXPECT_EQ(ticking.periodAsked, 1) << "asked once, when the slave is made";
    transport->locate(seconds(4.0));
    tickAt(1.0);
    EXPECT_TRUE(heard(ticking, "locate 4000"));
    transport->start();
    EXPECT_DOUBLE_EQ(transport->getLatency(), 0.2) << "slaves add no lead time";
    // The small margin keeps rounding in the repeated 0.01 steps from dropping the last pass at
    // 2.0. One second at a period of 0.05 makes about 20 ticks, so the bound of 10 below leaves
    // room for timing.
    for (double t = 1.0; t <= 2.0 + 1e-9; t += 0.01)
        tickAt(t);
    EXPECT_TRUE(heard(ticking, "start"));
    EXPECT_TRUE(heard(quiet, "start"));
    EXPECT_GE(ticking.ticks.size(), 10u) << "a tick every 50 ms of playback";
    EXPECT_TRUE(quiet.ticks.empty()) << "a period of 0 asks for no tick";
    for (size_t i = 1; i < ticking.ticks.size(); ++i)
        EXPECT_GT(ticking.ticks[i], ticking.ticks[i - 1]);
    transport->stop();
    tickAt(2.1);
    EXPECT_TRUE(heard(ticking, "stop"));
    EXPECT_TRUE(heard(quiet, "stop"));
}

// The first client is added twice and the second once. One removal drops both entries of the first
// and returns the 1 that is left; repeating it finds nothing and returns 1 again. The result is
// thus what remains, not what was removed.
TEST_F(VudSlaveFixture, RemovingAClientEndsItsNotificationsAndCountsWhatIsLeft)
{
    RecordingClient first(0.05);
    RecordingClient second(0.0);
    device->addVudSlave(&first);
    device->addVudSlave(&first);
    device->addVudSlave(&second);
    EXPECT_EQ(device->removeVudSlave(&first), 1) << "every entry of the client goes";
    EXPECT_EQ(device->removeVudSlave(&first), 1);
    transport->locate(seconds(2.0));
    tickAt(1.0);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_TRUE(heard(second, "locate 2000"));
    EXPECT_EQ(device->removeVudSlave(&second), 0);
}

} // namespace
} // namespace vorn
