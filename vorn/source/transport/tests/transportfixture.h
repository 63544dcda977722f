// The fixture of the global transport tests: a transport whose clock is driven by idle messages
// at clock times the test sets, a listener that logs what it hears, and a wake-up target.
#pragma once

#include "collect/fmessage.h"
#include "transport/tclock.h"
#include "transport/tests/timersource.h"
#include "transport/tgtransport.h"
#include "transport/ttimer.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vorn::testing {

class Listener : public ITransport
{
public:
    explicit Listener(double latency = 0.0) : latency_(latency) {}
    bool start() override { return note("start"); }
    bool stop() override { return note("stop"); }
    bool locate(const TTime& position) override { return note("locate " + text(position)); }
    bool prepareLocate(const TTime& position) override { return note("prepare " + text(position)); }
    bool locateDone() override { return note("done"); }
    void setLocators(const TTime& left, const TTime& right) override { note("locators"); }
    bool jump() override { return note("jump"); }
    double getLatency() override { return latency_; }

    std::vector<std::string> log;

private:
    static std::string text(const TTime& t)
    {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%.3f", t.getSeconds());
        return buffer;
    }
    bool note(const std::string& what)
    {
        log.push_back(what);
        return true;
    }
    double latency_;
};

class Calls : public IWakeup
{
public:
    void wakeup(int32_t code, double time) override { calls.push_back({code, time}); }
    struct Call
    {
        int32_t code;
        double time;
    };
    std::vector<Call> calls;
};

// Over any test base (a plain test, or one with a headless display and a GUI controller).
template <class Base>
struct TransportFixtureOn : Base
{
    SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    Listener listener;

    void SetUp() override
    {
        ASSERT_EQ(TGTransport::instance(), transport.get());
        transport->addListener(&listener);
        ASSERT_TRUE(transport->initialise());
        ASSERT_EQ(TTimer::current(), transport->getClock()->getTimer());
        source.awaitWaits(1);
    }
    void TearDown() override
    {
        source.open();
        transport->removeListener(&listener);
        transport->shutdown();
    }
    // One tick of the transport clock at the clock time.
    void tickAt(double seconds)
    {
        source.setMilliseconds(seconds * 1000.0);
        IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
        TTimer::current()->notify(idle.get());
    }
    // As tickAt, on this thread marked real-time as the "Timer" thread is: the guard counts what
    // the tick allocates, waits for and touches. The tick's turn at the transport's task lock is
    // taken before the mark: the tick holds that lock throughout by design, and the GUI thread
    // (locators, tasks) and the disk preloader (a slice refill) hold it for short spells, so the
    // "Timer" thread may wait for its turn; what the guard counts is what the tick waits for once
    // it runs. The fixture's listener, which logs, is left out of such runs by quietListener.
    void realtimeTickAt(double seconds)
    {
        source.setMilliseconds(seconds * 1000.0);
        IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
        transport->lock();
        {
            RealtimeAllocationGuard realtime;
            TTimer::current()->notify(idle.get());
        }
        transport->unlock();
    }
    void quietListener() { transport->removeListener(&listener); }
    // Located at the position and running from the clock time on (the start takes the lead time).
    void runFrom(double position, double clock)
    {
        transport->locate(TTime(TTimeDomain::secondsDomain(), position));
        tickAt(clock - 0.2);
        transport->start();
        tickAt(clock - 0.2);
        ASSERT_EQ(transport->getPhase(), TGTransport::kStarted);
        listener.log.clear();
    }
    // Offline, located at the position, started and advanced to the engine time: in the middle of
    // a render.
    void renderOffline(double position, double engineTime)
    {
        transport->setState(kTransportOffline);
        transport->locate(seconds(position));
        transport->start();
        transport->advanceOffline(engineTime);
        ASSERT_EQ(transport->getPhase(), TGTransport::kStarted);
        listener.log.clear();
    }
    static TTime seconds(double s) { return TTime(TTimeDomain::secondsDomain(), s); }
};

struct TransportFixture : TransportFixtureOn<::testing::Test>
{
};

} // namespace vorn::testing
