// Tests of TTransport: delivery order, duplicates, removal inside a notification, latency and
// state broadcasts.
#include "transport/ttransport.h"

#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Writes each call it receives to a log that the listeners of a test share, prefixed with its own
// name. Comparing that one vector then checks who was told, what they were told and in which
// order.
class Recorder : public ITransport
{
public:
    Recorder(std::vector<std::string>& log, const char* name, double latency = 0.0)
        : log_(log), name_(name), latency_(latency)
    {
    }
    bool start() override { return note("start", answer); }
    bool stop() override { return note("stop", true); }
    // std::to_string prints a double with six decimals, so 2.0 seconds is logged as "locate
    // 2.000000". The expected strings below rely on that form.
    bool locate(const TTime& position) override { return note("locate " + std::to_string(position.getSeconds()), true); }
    bool prepareLocate(const TTime& position) override
    {
        return note("prepare " + std::to_string(position.getSeconds()), true);
    }
    bool locateDone() override { return note("done", true); }
    void setLocators(const TTime& left, const TTime& right) override
    {
        note("locators " + std::to_string(left.getSeconds()) + " " + std::to_string(right.getSeconds()), true);
    }
    bool jump() override { return note("jump", true); }
    double getLatency() override { return latency_; }
    bool setState(int32_t newState) override
    {
        // The override replaces the base method, so it has to call it for the base part of the
        // state change to happen as well.
        ITransport::setState(newState);
        return note("state " + std::to_string(newState), true);
    }

    // Returned by start() alone; the other methods answer true whatever is set here.
    bool answer = true;

private:
    // Logs "name what" and hands the result straight back, so an override can record the call and
    // answer it in one expression.
    bool note(const std::string& what, bool result)
    {
        log_.push_back(name_ + " " + what);
        return result;
    }
    // A reference to the test's vector, which therefore has to outlive the recorder.
    std::vector<std::string>& log_;
    std::string name_;
    double latency_;
};

// adopt() takes over the reference that the new object starts with instead of adding one, so the
// returned pointer is its only owner.
IPtr<TTransport> makeTransport()
{
    return IPtr<TTransport>::adopt(new TTransport());
}

// An empty list is a case of its own: there is no answer to collect and no latency to compare, so
// the results must come from the transport's own starting values.
TEST(TTransport, WithoutListenersEveryBroadcastAnswersTrue)
{
    IPtr<TTransport> transport = makeTransport();
    const TTime position;
    EXPECT_TRUE(transport->start());
    EXPECT_TRUE(transport->stop());
    EXPECT_TRUE(transport->locate(position));
    EXPECT_TRUE(transport->prepareLocate(position));
    EXPECT_TRUE(transport->locateDone());
    EXPECT_TRUE(transport->jump());
    EXPECT_TRUE(transport->setState(kTransportOffline));
    EXPECT_EQ(transport->getLatency(), 0.0);
    EXPECT_EQ(transport->getPosition().getValue(), 0.0);
    EXPECT_EQ(transport->getPosition().getKind(), kTimeSeconds);
}

// The registration order b, a, c differs from the order of the names and of the declarations, so a
// list sorted in either way would fail here.
TEST(TTransport, ListenersAreToldInRegistrationOrder)
{
    std::vector<std::string> log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    Recorder c(log, "c");
    IPtr<TTransport> transport = makeTransport();
    transport->addListener(&b);
    transport->addListener(&a);
    transport->addListener(&c);
    const TTime position(TTimeDomain::secondsDomain(), 2.0);
    transport->prepareLocate(position);
    transport->locate(position);
    transport->locateDone();
    transport->setLocators(TTime(TTimeDomain::secondsDomain(), 1.0), TTime(TTimeDomain::secondsDomain(), 3.0));
    transport->jump();
    const std::vector<std::string> expected{
        "b prepare 2.000000", "a prepare 2.000000", "c prepare 2.000000", "b locate 2.000000",
        "a locate 2.000000",  "c locate 2.000000",  "b done",             "a done",
        "c done",             "b locators 1.000000 3.000000", "a locators 1.000000 3.000000",
        "c locators 1.000000 3.000000", "b jump", "a jump", "c jump"};
    EXPECT_EQ(log, expected);
}

// The list holds a, b, a. One removal takes the first a, which leaves b, a and gives the log "b
// stop", "a stop"; taking the last one instead would give "a stop", "b stop".
TEST(TTransport, AListenerAddedTwiceIsToldTwiceAndOneRemovalLeavesOne)
{
    std::vector<std::string> log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    IPtr<TTransport> transport = makeTransport();
    transport->addListener(&a);
    transport->addListener(&b);
    transport->addListener(&a);
    transport->stop();
    EXPECT_EQ(log, (std::vector<std::string>{"a stop", "b stop", "a stop"}));
    log.clear();
    EXPECT_TRUE(transport->removeListener(&a));
    transport->stop();
    EXPECT_EQ(log, (std::vector<std::string>{"b stop", "a stop"}));
    Recorder absent(log, "x");
    // Removing a listener that was never added also answers true, so the answer does not tell
    // whether an entry was found. The count of 2 shows that nothing else was taken out.
    EXPECT_TRUE(transport->removeListener(&absent));
    EXPECT_EQ(transport->countListeners(), 2);
}

TEST(TTransport, AFalseAnswerDoesNotStopTheOthers)
{
    std::vector<std::string> log;
    Recorder a(log, "a");
    Recorder b(log, "b");
    // The refusing listener is registered first, so a broadcast that ended at the first false
    // would leave "b start" out of the log. The transport's own answer stays true as well.
    a.answer = false;
    IPtr<TTransport> transport = makeTransport();
    transport->addListener(&a);
    transport->addListener(&b);
    EXPECT_TRUE(transport->start());
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "b start"}));
}

// With only c present the largest value is -1.0, yet the answer is 0.0, so the search has to begin
// at 0 and not at the first listener's value. Adding 0.05 and 0.3 then gives 0.3.
TEST(TTransport, LatencyIsTheLargestAndNeverNegative)
{
    std::vector<std::string> log;
    Recorder a(log, "a", 0.05);
    Recorder b(log, "b", 0.3);
    Recorder c(log, "c", -1.0);
    IPtr<TTransport> transport = makeTransport();
    transport->addListener(&c);
    EXPECT_EQ(transport->getLatency(), 0.0);
    transport->addListener(&a);
    transport->addListener(&b);
    EXPECT_EQ(transport->getLatency(), 0.3);
}

// Reads the transport's state while it is told of a state change, and removes itself.
class StateReader : public ITransport
{
public:
    explicit StateReader(TTransport& transport) : transport_(transport) {}
    bool start() override { return true; }
    bool stop() override
    {
        // Shortens the transport's list while the transport is still walking it, from inside the
        // very entry being told.
        transport_.removeListener(this);
        return true;
    }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}
    bool setState(int32_t newState) override
    {
        // Read before the base call and from the transport, not from the argument, so it holds
        // what any other reader of the transport would find at the moment of the notification.
        seen = transport_.state;
        return ITransport::setState(newState);
    }
    // Stays -1 until setState() is called.
    int32_t seen = -1;

private:
    TTransport& transport_;
};

// The three expectations tell apart the value seen during the broadcast, the one the listener's
// base class kept and the one the transport holds afterwards. Only the first depends on the order
// inside the transport's setState().
TEST(TTransport, StateChangesBeforeTheListenersHearOfIt)
{
    IPtr<TTransport> transport = makeTransport();
    StateReader reader(*transport);
    transport->addListener(&reader);
    transport->setState(kTransportExternalSync);
    EXPECT_EQ(reader.seen, kTransportExternalSync);
    EXPECT_EQ(reader.state, kTransportExternalSync);
    EXPECT_EQ(transport->state, kTransportExternalSync);
}

// The leaving listener stands in the middle on purpose. When it goes, the entry behind it moves up
// one place, and a walk by plain index would step over "after".
TEST(TTransport, AListenerMayRemoveItselfDuringANotification)
{
    std::vector<std::string> log;
    IPtr<TTransport> transport = makeTransport();
    Recorder before(log, "before");
    StateReader leaving(*transport);
    Recorder after(log, "after");
    transport->addListener(&before);
    transport->addListener(&leaving);
    transport->addListener(&after);
    transport->stop();
    EXPECT_EQ(log, (std::vector<std::string>{"before stop", "after stop"}));
    EXPECT_EQ(transport->countListeners(), 2);
}

// Runs an action when it is told to stop or to jump, and notes what it is told.
class Actor : public ITransport
{
public:
    Actor(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
    bool start() override { return true; }
    bool stop() override
    {
        // Logged before the action runs, so whatever the action causes comes later in the log: "a
        // stop" stands before the "a jump" of a nested broadcast.
        log_.push_back(name_ + " stop");
        if (onStop)
            onStop();
        return true;
    }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}
    bool jump() override
    {
        log_.push_back(name_ + " jump");
        if (onJump)
            onJump();
        return true;
    }

    // Both actions may be empty. They are tested before the call because calling an empty
    // std::function throws.
    std::function<void()> onStop;
    std::function<void()> onJump;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// A listener removed during a broadcast, by another listener or inside a broadcast within it,
// is not told once removed and its entry is not stepped on; one added is told from the next
// broadcast on.
TEST(TTransport, ListenersAddedAndRemovedDuringABroadcastAreToldOnlyWhileThere)
{
    // One scenario: arrange() installs the actions, then stop() is broadcast twice on the same
    // transport.
    struct Case
    {
        const char* name;
        // What a, b and c do when told to stop (or, for a nested broadcast, to jump).
        std::function<void(TTransport&, Actor& a, Actor& b, Actor& c, Actor& d)> arrange;
        // The broadcast in which the list changes. The second one, below, shows the list as that
        // change left it.
        std::vector<std::string> firstStop;
        std::vector<std::string> secondStop;
        // Entries left after both broadcasts, starting from the three of a, b and c.
        int32_t remaining;
    };
    const Case cases[] = {
        {"a removes the next one",
         [](TTransport& t, Actor& a, Actor& b, Actor&, Actor&) { a.onStop = [&] { t.removeListener(&b); }; },
         {"a stop", "c stop"},
         {"a stop", "c stop"},
         2},
        {"c removes one already told",
         [](TTransport& t, Actor& a, Actor&, Actor& c, Actor&) { c.onStop = [&] { t.removeListener(&a); }; },
         {"a stop", "b stop", "c stop"},
         {"b stop", "c stop"},
         2},
        {"a removes itself and the last one",
         [](TTransport& t, Actor& a, Actor&, Actor& c, Actor&) {
             // Two entries go at once, one at the current place and one still ahead. b becomes the
             // only entry and must still be told, while c must not be.
             a.onStop = [&] {
                 t.removeListener(&a);
                 t.removeListener(&c);
             };
         },
         {"a stop", "b stop"},
         {"b stop"},
         1},
        {"c, the last, adds d",
         [](TTransport& t, Actor&, Actor&, Actor& c, Actor& d) {
             // d arrives while the last entry is being told. A broadcast that looked up the end of
             // the list again at each step would go on to d within the same stop.
             c.onStop = [&] {
                 t.addListener(&d);
                 // Without this the second stop would add d again and leave five entries instead
                 // of four. It comes last because the assignment destroys the running lambda
                 // together with its captures.
                 c.onStop = nullptr;
             };
         },
         {"a stop", "b stop", "c stop"},
         {"a stop", "b stop", "c stop", "d stop"},
         4},
        {"a adds d and removes b",
         [](TTransport& t, Actor& a, Actor& b, Actor&, Actor& d) {
             // One entry is added and one removed, so the list has three entries before and after.
             // Comparing sizes would not reveal the change: c must still be told in this broadcast
             // and d only in the next.
             a.onStop = [&] {
                 t.addListener(&d);
                 t.removeListener(&b);
                 a.onStop = nullptr;
             };
         },
         {"a stop", "c stop"},
         {"a stop", "c stop", "d stop"},
         3},
        {"inside a nested broadcast b removes c",
         [](TTransport& t, Actor& a, Actor& b, Actor& c, Actor&) {
             // The whole jump broadcast runs inside a's stop. Removing c there has to end its part
             // in both: the jump does not reach it, and neither does the outer stop when it
             // resumes with b.
             a.onStop = [&] { t.jump(); };
             b.onJump = [&] { t.removeListener(&c); };
         },
         {"a stop", "a jump", "b jump", "b stop"},
         {"a stop", "a jump", "b jump", "b stop"},
         2},
    };
    for (const Case& each : cases) {
        // Adds the scenario's name to any failure, since the same expectations run for each row.
        SCOPED_TRACE(each.name);
        std::vector<std::string> log;
        IPtr<TTransport> transport = makeTransport();
        Actor a(log, "a");
        Actor b(log, "b");
        Actor c(log, "c");
        Actor d(log, "d");
        for (Actor* actor : {&a, &b, &c})
            transport->addListener(actor);
        // Runs after a, b and c are registered. d exists but is in the list only if an action adds
        // it.
        each.arrange(*transport, a, b, c, d);
        transport->stop();
        EXPECT_EQ(log, each.firstStop);
        log.clear();
        transport->stop();
        EXPECT_EQ(log, each.secondStop);
        EXPECT_EQ(transport->countListeners(), each.remaining);
    }
}

// The null pointer is refused with false, unlike the removal of an unknown listener, which answers
// true. The closing stop() would call through it had it been stored.
TEST(TTransport, ANullListenerIsNotAdded)
{
    IPtr<TTransport> transport = makeTransport();
    EXPECT_FALSE(transport->addListener(nullptr));
    EXPECT_EQ(transport->countListeners(), 0);
    EXPECT_TRUE(transport->stop());
}

} // namespace
} // namespace vorn
