// Tests of the GUI controller's main loop and idle pass: idle clients, tick clients, deferred
// releases, deferred changes and posted messages, nested loops, quitting, the disabled state,
// the yield of long operations and the service interface.
#include "gui/app/ucontroller.h"

#include "base/classfactory.h"
#include "base/ftimer.h"
#include "collect/fmessenger.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uprogressdialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vorn {

namespace {

using controllertest::ControllerTest;
using controllertest::Recorder;
using controllertest::ScriptedControllerTest;

// Counts the changes it hears of one object.
class ChangeListener : public FObject
{
public:
    // Keeps the message itself, so a test can check which change arrived as well as how many.
    void update(FUnknown* changedObject, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// A counted object that records on which thread it died.
class Released : public CmObject
{
public:
    // Both pointers are borrowed and must outlive the object. A null thread means that the place
    // of death is of no interest.
    Released(std::atomic<int>* count, std::thread::id* thread) : count_(count), thread_(thread) {}

protected:
    // Protected, so the object cannot live on the stack and has to end through its reference
    // count.
    ~Released() override
    {
        if (thread_)
            *thread_ = std::this_thread::get_id();
        // Counted last: whoever sees the new count can also read the thread noted before it.
        ++*count_;
    }

private:
    std::atomic<int>* count_;
    std::thread::id* thread_;
};

// A tick client gets no message and no time, so a plain count is all there is to record.
class CountingTick : public ITickClient
{
public:
    void onTick() override { ++ticks; }
    int ticks = 0;
};

// An application that may refuse to quit.
class TestApplication : public UApplication
{
public:
    // Notes the question before answering, so that refused quits are counted too.
    bool canQuit(bool logonEnding) override
    {
        ++quitQuestions;
        lastLogonEnding = logonEnding;
        return allowQuit;
    }
    void onActivate(bool active) override { activations.push_back(active); }

    bool allowQuit = true;
    int quitQuestions = 0;
    bool lastLogonEnding = false;
    std::vector<bool> activations;

protected:
    // Protected like that of other counted objects, so tests create the application with new and
    // adopt it into an IPtr.
    ~TestApplication() override = default;
};

using ControllerIdle = ScriptedControllerTest;

TEST_F(ControllerIdle, SendsIdleWithCurrentTicksToEveryClientInOrder)
{
    std::vector<std::string> log;
    Recorder first("first", &log);
    Recorder second("second", &log);
    controller().addIdleClient(&first);
    controller().addIdleClient(&second);
    // The scripted loop's clock stands still until a test sets it, which makes the exact tick
    // value below predictable.
    loop().now = 5000;

    EXPECT_TRUE(controller().idle(false));

    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(first.ids, std::vector<std::string>{"Idle"});
    EXPECT_EQ(first.ticks, std::vector<int64_t>{5000});
    // The clients are registered by address and live on this stack, while the controller belongs
    // to the fixture and outlives them. They have to be taken out before the test returns.
    controller().removeIdleClient(&first);
    controller().removeIdleClient(&second);
}

TEST_F(ControllerIdle, ClientAddedTwiceIsCalledTwiceAndRemovedOneAtATime)
{
    // The list keeps duplicates, and a removal takes out one entry. The calls add up to 2 after
    // the first pass, 3 after the second, and stay at 3 once both entries are gone.
    Recorder client;
    controller().addIdleClient(&client);
    controller().addIdleClient(&client);
    controller().idle(false);
    EXPECT_EQ(client.ids.size(), 2u);
    controller().removeIdleClient(&client);
    controller().idle(false);
    EXPECT_EQ(client.ids.size(), 3u);
    controller().removeIdleClient(&client);
    controller().idle(false);
    EXPECT_EQ(client.ids.size(), 3u);
}

TEST_F(ControllerIdle, ClientRemovingItselfSkipsTheOneMovingIntoItsPlace)
{
    std::vector<std::string> log;
    Recorder a("a", &log);
    Recorder b("b", &log);
    Recorder c("c", &log);
    // Removing a, at index 0, during its own call moves b to index 0 while the pass goes on with
    // index 1, which is now c. So b misses this pass and is called in the next one.
    a.reaction = [&](FMessage*) { controller().removeIdleClient(&a); };
    for (Recorder* client : {&a, &b, &c})
        controller().addIdleClient(client);

    controller().idle(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    log.clear();
    controller().idle(false);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
    controller().removeIdleClient(&b);
    controller().removeIdleClient(&c);
}

TEST_F(ControllerIdle, NestedIdleSkipsClientsButStillReleasesAndFlushes)
{
    std::atomic<int> destroyed{0};
    IPtr<CmObject> changing = IPtr<CmObject>::adopt(new CmObject());
    ChangeListener listener;
    FObject::addDependent(changing, &listener);

    Recorder client;
    bool nestedAnswer = false;
    client.reaction = [&](FMessage*) {
        // The queue takes over the reference made by new, so nothing is left here to release.
        controller().deferRelease(new Released(&destroyed, nullptr));
        changing->deferUpdate();
        // This pass starts while the outer one is still calling its clients. Calling them again
        // would recurse without end through this very reaction, yet releases and deferred changes
        // must not have to wait for the outer pass.
        nestedAnswer = controller().idle(false);
        EXPECT_EQ(destroyed.load(), 1) << "the nested pass releases";
        EXPECT_EQ(listener.messages.size(), 1u) << "the nested pass flushes";
    };
    // The counts inside the reaction are checked before the outer pass gets to its own release and
    // flush, so they can come from the nested pass alone.
    controller().addIdleClient(&client);
    controller().idle(false);

    EXPECT_TRUE(nestedAnswer);
    EXPECT_EQ(client.ids.size(), 1u) << "the nested pass calls no client";
    controller().removeIdleClient(&client);
    FObject::removeDependent(changing, &listener);
}

TEST_F(ControllerIdle, DeferredChangesWaitForTheIdlePass)
{
    IPtr<CmObject> changing = IPtr<CmObject>::adopt(new CmObject());
    ChangeListener listener;
    FObject::addDependent(changing, &listener);

    // Queues the change without telling the listener; the pass below delivers it with the same
    // message value.
    changing->deferUpdate(kMsgChanged);
    EXPECT_TRUE(listener.messages.empty());
    controller().idle(false);
    EXPECT_EQ(listener.messages, std::vector<int32_t>{kMsgChanged});
    FObject::removeDependent(changing, &listener);
}

TEST_F(ControllerIdle, SuspendedIdleAnswersFalseAndKeepsChangesQueued)
{
    IPtr<CmObject> changing = IPtr<CmObject>::adopt(new CmObject());
    ChangeListener listener;
    FObject::addDependent(changing, &listener);
    Recorder client;
    controller().addIdleClient(&client);

    changing->deferUpdate();
    // The answer is the state before the call: false here, and true when the suspension is lifted
    // below. A caller can use it to restore what it found.
    EXPECT_FALSE(controller().suspendIdle(true));
    EXPECT_FALSE(controller().idle(false));
    // A direct flush is held back by the suspension just like the idle pass. The change stays
    // queued and arrives once, after the suspension ends.
    controller().flushDeferred();
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_TRUE(client.ids.empty());

    EXPECT_TRUE(controller().suspendIdle(false));
    EXPECT_TRUE(controller().idle(false));
    EXPECT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(client.ids.size(), 1u);
    controller().removeIdleClient(&client);
    FObject::removeDependent(changing, &listener);
}

TEST_F(ControllerIdle, PostedMessagesArriveInOrderAtIdle)
{
    std::vector<std::string> log;
    Recorder target;
    for (const char* id : {"one", "two", "three"})
        FMessenger::instance()->postMessage(&target, new FMessage(id));
    // Posting does not call the target; delivery waits for the flush of an idle pass.
    EXPECT_TRUE(target.ids.empty());

    controller().idle(false);
    EXPECT_EQ(target.ids, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(ControllerIdle, ChangesDeferredByPostedMessagesArriveInTheSameFlush)
{
    IPtr<CmObject> changing = IPtr<CmObject>::adopt(new CmObject());
    ChangeListener listener;
    FObject::addDependent(changing, &listener);
    Recorder target;
    // The change comes into being while the flush is already running. It still arrives in that
    // flush, so posted messages have to be delivered before the deferred changes are sent.
    target.reaction = [&](FMessage*) { changing->deferUpdate(); };
    FMessenger::instance()->postMessage(&target, new FMessage("touch"));

    controller().flushDeferred();
    EXPECT_EQ(target.ids.size(), 1u);
    EXPECT_EQ(listener.messages.size(), 1u);
    FObject::removeDependent(changing, &listener);
}

TEST_F(ControllerIdle, ObjectsQueuedOnOtherThreadsAreReleasedOnTheMainThread)
{
    std::atomic<int> destroyed{0};
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    // One slot per object, numbered without overlap: worker 2 with i = 7 gets slot 2 * 50 + 7 =
    // 107.
    std::vector<std::thread::id> threads(kThreads * kEach);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                controller().deferRelease(new Released(&destroyed, &threads[size_t(t * kEach + i)]));
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // The workers have finished and given up their references, yet nothing has died, because
    // queuing alone releases nothing.
    EXPECT_EQ(destroyed.load(), 0);

    controller().idle(false);
    EXPECT_EQ(destroyed.load(), kThreads * kEach);
    // A default thread id equals that of no running thread, so a slot that was never filled would
    // fail here too.
    for (const std::thread::id& id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(ControllerIdle, ClientsMayComeAndGoFromOtherThreadsDuringPasses)
{
    constexpr int kThreads = 3;
    std::vector<std::unique_ptr<Recorder>> clients;
    for (int i = 0; i < kThreads; ++i)
        clients.push_back(std::make_unique<Recorder>());
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            // Each worker registers and removes just its own client, so the workers contend for
            // the controller's list and not for each other's entries.
            while (!stop.load()) {
                controller().addIdleClient(clients[size_t(t)].get());
                controller().removeIdleClient(clients[size_t(t)].get());
            }
            // After the stop each client is registered one last time, which gives the final pass a
            // known state.
            controller().addIdleClient(clients[size_t(t)].get());
        });
    }
    // The passes walk the client list on this thread while the workers change it.
    for (int pass = 0; pass < 200; ++pass)
        controller().idle(false);
    stop = true;
    for (std::thread& worker : workers)
        worker.join();

    // How many calls a client got during the race depends on timing. Only the growth in one more
    // pass is certain, so the counts are noted first. A lost entry would grow by 0, a doubled one
    // by 2.
    std::vector<size_t> before;
    for (auto& client : clients)
        before.push_back(client->ids.size());
    controller().idle(false);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(clients[size_t(i)]->ids.size(), before[size_t(i)] + 1) << "each client is registered once";
        controller().removeIdleClient(clients[size_t(i)].get());
    }
}

TEST_F(ControllerIdle, ThrottledCallThatComesEarlySleepsFiveMilliseconds)
{
    Recorder client;
    controller().addIdleClient(&client);
    // Trace: the pass at 1000 sets the next one to 1010. The throttled call at 1002 is 8 ms early,
    // sleeps 5, runs at 1007 and sets 1017. At 1016 just 1 ms is missing, so it runs without a
    // sleep. The last call is not throttled and runs at 1016 again.
    loop().now = 1000;
    controller().idle(false); // next idle time 1010
    loop().now = 1002;
    controller().idle(true);
    // The sleep is a fixed 5 ms, not the 8 ms that remain, and the scripted clock moves on by what
    // was slept.
    EXPECT_EQ(loop().slept, std::vector<uint32_t>{5});
    loop().now = 1016; // 1017 is next: only 1 ms ahead
    controller().idle(true);
    EXPECT_EQ(loop().slept, std::vector<uint32_t>{5});
    controller().idle(false);
    EXPECT_EQ(client.ticks, (std::vector<int64_t>{1000, 1007, 1016, 1016}));
    controller().removeIdleClient(&client);
}

TEST_F(ControllerIdle, TickClientsAreCalledEveryPassUntilRemoved)
{
    CountingTick tick;
    EXPECT_EQ(controller().addTickClient(&tick), kResultOk);
    controller().idle(false);
    controller().idle(false);
    EXPECT_EQ(tick.ticks, 2);
    EXPECT_EQ(controller().removeTickClient(&tick), kResultOk);
    // Nothing was left to remove; unlike the first removal, this one is answered with an error.
    EXPECT_EQ(controller().removeTickClient(&tick), kInvalidArgument);
    controller().idle(false);
    EXPECT_EQ(tick.ticks, 2);
}

TEST_F(ControllerIdle, YieldIfDuePumpsAtMostEveryFiftyAndDispatchesEvery250Milliseconds)
{
    // One call of yieldIfDue at a set time, with the totals expected after it, not the increase.
    struct Step
    {
        uint32_t now;
        int yieldPumps;  // total after the call
        int dispatches;
    };
    // The first call dispatches (no full pump yet); then light steps until 250 ms passed.
    const Step steps[] = {{1000, 0, 1}, {1010, 0, 1}, {1049, 0, 1}, {1060, 1, 1}, {1100, 1, 1},
                          {1120, 2, 1}, {1251, 2, 2}, {1260, 2, 2}};
    for (const Step& step : steps) {
        loop().now = step.now;
        controller().yieldIfDue();
        EXPECT_EQ(loop().yieldPumps, step.yieldPumps) << step.now;
        EXPECT_EQ(loop().dispatches, step.dispatches) << step.now;
    }
}

TEST_F(ControllerIdle, ButtonChangeMakesYieldDispatchAtOnce)
{
    // The first call dispatches and sets the point from which the waiting times count.
    loop().now = 1000;
    controller().yieldIfDue();
    const int dispatches = loop().dispatches;
    // Ten milliseconds later neither a pump nor a dispatch would be due by time; the changed
    // button state alone brings the dispatch.
    loop().now = 1010;
    loop().buttons = 1;
    controller().yieldIfDue();
    EXPECT_EQ(loop().dispatches, dispatches + 1);
}

TEST_F(ControllerIdle, WaitUntilSleepsOnlyForWhatRemains)
{
    loop().now = 1000;
    controller().waitUntil(1030);
    // A time already past must not sleep. The unsigned difference would otherwise wrap around to a
    // very long wait.
    controller().waitUntil(900);
    EXPECT_EQ(loop().slept, std::vector<uint32_t>{30});
}

TEST_F(ControllerIdle, NoFlushKeepsPostedMessagesFromPumpUntilIdle)
{
    Recorder target;
    FMessenger::instance()->postMessage(&target, new FMessage("later"));
    // The message is held, not dropped: it stays queued through the first pump and arrives with
    // the second, after the flag is cleared.
    controller().setNoFlush(true);
    controller().pumpUntilIdle();
    EXPECT_TRUE(target.ids.empty());
    controller().setNoFlush(false);
    controller().pumpUntilIdle();
    EXPECT_EQ(target.ids.size(), 1u);
}

TEST_F(ControllerIdle, ProcessOneFlushesWhenNothingIsPending)
{
    Recorder target;
    FMessenger::instance()->postMessage(&target, new FMessage("now"));
    // No window event is waiting in the scripted loop, so the call turns to the deferred work and
    // delivers the message without an idle pass.
    EXPECT_TRUE(controller().processOne());
    EXPECT_EQ(target.ids.size(), 1u);
}

TEST_F(ControllerIdle, YieldStepRefreshesModifiersWithoutMeta)
{
    loop().modifiers = UModifier::kShift | UModifier::kCtrl | UModifier::kMeta;
    EXPECT_TRUE(controller().yieldStep());
    // The loop reports shift, control and meta; the yield step takes over the first two and leaves
    // meta out.
    EXPECT_EQ(controller().getModifiers(), UModifier::kShift | UModifier::kCtrl);
    EXPECT_EQ(loop().yieldPumps, 1);
    // The mark for being inside a yield step must be taken back when the step returns.
    EXPECT_FALSE(controller().isInYieldStep());
}

TEST(ControllerStart, SecondInstanceIsBornQuittingAndItsLoopReturnsAtOnce)
{
    SettingsSandbox sandbox;
    auto loop = std::make_unique<controllertest::ScriptedLoop>();
    // The refused main window is how the controller learns that another instance is running. It
    // has to be set before the controller is constructed, which is why this test does without the
    // fixture.
    loop->allowMainWindow = false;
    // The scripted loop now belongs to the event loop's installation, so it is reached through
    // instance() below. The former loop is kept to be put back at the end.
    std::unique_ptr<UEventLoop> previous = UEventLoop::install(std::move(loop));
    {
        // The inner block ends the controller while its loop is still installed.
        UController controller;
        EXPECT_TRUE(controller.isQuitting());
        EXPECT_TRUE(controller.wasStartedTwice());
        controller.runMainLoop(nullptr);
        // The loop returned before its first dispatch, since the controller was already quitting
        // when it started.
        EXPECT_EQ(static_cast<controllertest::ScriptedLoop&>(UEventLoop::instance()).dispatches, 0);
    }
    EXPECT_EQ(UController::instance(), nullptr);
    UEventLoop::install(std::move(previous));
}

TEST_F(ControllerIdle, ServicesAreAnsweredToBothIdentifiersAndMadeByTheClassRegistry)
{
    // Callers may ask for the services by either identifier, and both ways, the interface query
    // and the class registry, must lead to the one running controller and not to a new object.
    for (const FUID* id : {&IGuiServices::iid(), &IGuiServices::secondIid()}) {
        void* obj = nullptr;
        ASSERT_EQ(controller().queryInterface(id->data(), &obj), kResultOk);
        EXPECT_EQ(obj, static_cast<IGuiServices*>(&controller()));
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        EXPECT_EQ(made, static_cast<IGuiServices*>(&controller()));
    }
    // Both calls answer 1: the controller is not kept alive by references, so the pointers
    // obtained above need no release.
    EXPECT_EQ(controller().addRef(), 1u);
    EXPECT_EQ(controller().release(), 1u);
}

TEST_F(ControllerIdle, MainThreadIsTheConstructingThread)
{
    EXPECT_TRUE(controller().isMainThread());
    // Starts as true so that the check fails if the thread does not write its answer.
    bool other = true;
    std::thread([&] { other = controller().isMainThread(); }).join();
    EXPECT_FALSE(other);
}

// ---- quitting

using ControllerQuit = ScriptedControllerTest;

TEST_F(ControllerQuit, RefusingApplicationKeepsTheControllerRunning)
{
    // The application is not handed to the controller; creating it is enough for requestQuit to
    // find and ask it.
    IPtr<TestApplication> application = IPtr<TestApplication>::adopt(new TestApplication());
    application->allowQuit = false;
    EXPECT_FALSE(controller().requestQuit(true));
    EXPECT_TRUE(application->lastLogonEnding);
    // A refusal must leave no trace, so that the next request starts afresh.
    EXPECT_FALSE(controller().isQuitting());

    application->allowQuit = true;
    EXPECT_TRUE(controller().requestQuit(false));
    EXPECT_TRUE(controller().isQuitting());
    EXPECT_TRUE(UEventLoop::instance().isStopped());
    // The third request succeeds without asking. The two questions counted below are the refused
    // one and the accepted one.
    EXPECT_TRUE(controller().requestQuit(false));
    EXPECT_EQ(application->quitQuestions, 2) << "a quitting controller does not ask again";
}

// A quit held earlier (inside a menu that has ended since) is asked with a quit asked directly,
// as for the session's end when either was, and taken: a refusal is not asked again.
TEST_F(ControllerQuit, AQuitAskedDirectlyTakesAHeldQuitWithIt)
{
    // What the held quit and the direct one say about the session's end, and what the application
    // must be told: true as soon as one of the two is true.
    struct Case
    {
        bool held;
        bool asked;
        bool logonEnding;
    };
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        IPtr<TestApplication> application = IPtr<TestApplication>::adopt(new TestApplication());
        application->allowQuit = false;
        // A quit is held in all three cases; the argument says whether it was for the session's
        // end.
        loop().holdQuit(c.held);
        EXPECT_FALSE(controller().requestQuit(c.asked)) << c.held << c.asked;
        EXPECT_EQ(application->quitQuestions, 1) << c.held << c.asked;
        EXPECT_EQ(application->lastLogonEnding, c.logonEnding) << c.held << c.asked;
        bool logonEnding = false;
        // The held quit was used up by the direct one although the application refused, so nothing
        // is left to take.
        EXPECT_FALSE(loop().takeHeldQuit(logonEnding)) << c.held << c.asked << ": the held quit would be asked again";
    }
}

TEST_F(ControllerQuit, QuitMessageRequestsQuit)
{
    controller().postQuit(&controller());
    // The quit is posted as a message and takes effect when an idle pass delivers it.
    EXPECT_FALSE(controller().isQuitting());
    controller().idle(false);
    EXPECT_TRUE(controller().isQuitting());

    FMessage other("Other");
    // A message the controller does not know is answered with 0 and left alone.
    EXPECT_EQ(controller().notify(&other), 0);
}

// ---- the real loop

using ControllerLoop = ControllerTest;

TEST_F(ControllerLoop, MainLoopRunsIdlePassesUntilQuit)
{
    Recorder client;
    client.reaction = [&](FMessage*) {
        // The request comes from inside the fifth pass. Exactly five calls at the end show that
        // the loop starts no further pass after it.
        if (client.ids.size() == 5)
            controller().requestQuit(false);
    };
    controller().addIdleClient(&client);
    controller().runMainLoop(nullptr);
    controller().removeIdleClient(&client);

    EXPECT_EQ(client.ids.size(), 5u);
    EXPECT_TRUE(controller().isQuitting());
    for (size_t i = 1; i < client.ticks.size(); ++i)
        EXPECT_GE(client.ticks[i], client.ticks[i - 1]) << "ticks never go back";
}

// Ends a death test's child with 0 when ok, else 3; the child removes its own settings folder,
// which no destructor removes at such an end.
[[noreturn]] void endChild(const SettingsSandbox& sandbox, bool ok)
{
    // With an error code a failed removal does not throw, so the child still reaches its exit
    // code.
    std::error_code error;
    std::filesystem::remove_all(sandbox.temp().native(), error);
    // Ends the child at once, without destructors or exit handlers, so the code passed here is
    // what the parent sees.
    std::_Exit(ok ? 0 : 3);
}

// A terminate signal the user answered by cancelling the quit leaves the next one to ask again,
// rather than to kill the program; run in a child process, which such a kill would end.
TEST_F(ControllerLoop, ATerminateSignalAfterACancelledQuitAsksAgain)
{
    // In this style the child starts the test program anew instead of continuing from a fork, so
    // it does not inherit the state of other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            IPtr<TestApplication> application = IPtr<TestApplication>::adopt(new TestApplication());
            application->allowQuit = false;
            Recorder client;
            client.reaction = [&](FMessage*) {
                // The first pass raises the first signal. The second part holds once that signal
                // has been asked and refused, however many passes this takes, and stops holding
                // when allowQuit turns true, so exactly two signals are raised.
                if (client.ids.size() == 1 || (application->quitQuestions == 1 && !application->allowQuit)) {
                    // Chosen before the signal: with no question asked yet the answer is to be no,
                    // and after one question it is to be yes. The loop then ends with two
                    // questions.
                    application->allowQuit = application->quitQuestions == 1;
                    std::raise(SIGTERM);
                }
            };
            controller().addIdleClient(&client);
            controller().runMainLoop(application.get());
            controller().removeIdleClient(&client);
            endChild(sandbox_, application->quitQuestions == 2 && application->lastLogonEnding);
        },
        ::testing::ExitedWithCode(0), "");
}

// A signal while the application starts is taken once the loop runs.
TEST_F(ControllerLoop, ATerminateSignalDuringStartUpQuitsOnceTheLoopRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            class SignalledAtStart : public TestApplication
            {
            public:
                // Raised from within the start-up call, before the loop's first pass could take
                // it. The signal must be remembered, and must lead to a single question.
                void onStartupDone() override { std::raise(SIGTERM); }
            };
            IPtr<TestApplication> application = IPtr<TestApplication>::adopt(new SignalledAtStart());
            controller().runMainLoop(application.get());
            endChild(sandbox_, controller().isQuitting() && application->quitQuestions == 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A terminate signal while a modal window runs is taken once it has closed: the timers that
// run inside the modal loop leave it waiting.
TEST_F(ControllerLoop, ATerminateSignalWhileAModalWindowRunsQuitsOnceItHasClosed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            IPtr<TestApplication> application = IPtr<TestApplication>::adopt(new TestApplication());
            IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(100, 100, 300, 200), ConstString("modal")));
            struct Closer : ITimerCallback
            {
                void onTimer(Timer* timer) override
                {
                    // Stopped before the window closes, so the timer cannot fire again for a
                    // window that is already closed.
                    timer->stop();
                    window->close();
                }
                UWindow* window = nullptr;
            } closer;
            closer.window = window;
            bool returned = false;
            int askedInside = -1;
            Recorder runner;
            runner.reaction = [&](FMessage*) {
                ASSERT_TRUE(window->open());
                // Raised after the window has opened and before its loop runs, so the signal is
                // waiting during the whole modal loop.
                std::raise(SIGTERM);
                // Closes the window after the frame's idle timer had its turns inside the loop.
                IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&closer, 50));
                controller().runUntilClosed(window);
                // Read directly after the modal loop, before the main loop gets its turn. It must
                // be 0; the starting value -1 would show that this place was never reached.
                askedInside = application->quitQuestions;
                returned = true;
            };
            // Ends a loop whose quit never comes, not as the signal's quit would.
            int passesAfter = 0;
            Recorder opener;
            opener.reaction = [&](FMessage*) {
                // The first pass posts the message that runs the modal window. Later passes count
                // once it has returned, and after 2000 of them a plain quit ends the loop. That
                // quit is not for the session's end, so lastLogonEnding stays false and the child
                // reports failure instead of hanging.
                if (opener.ids.size() == 1)
                    FMessenger::instance()->postMessage(&runner, new FMessage("RunModal"));
                else if (returned && ++passesAfter == 2000)
                    controller().requestQuit(false);
            };
            controller().addIdleClient(&opener);
            controller().runMainLoop(application.get());
            controller().removeIdleClient(&opener);
            endChild(sandbox_, returned && askedInside == 0 && application->quitQuestions == 1 &&
                                   application->lastLogonEnding);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ControllerLoop, MainLoopReleasesWhatIsQueuedWhenItEnds)
{
    std::atomic<int> destroyed{0};
    Recorder client;
    client.reaction = [&](FMessage*) {
        // The quit is requested first and the object queued after it, so no later pass would
        // release it. The loop itself has to empty the queue on its way out.
        controller().requestQuit(false);
        controller().deferRelease(new Released(&destroyed, nullptr));
    };
    controller().addIdleClient(&client);
    controller().runMainLoop(nullptr);
    controller().removeIdleClient(&client);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST_F(ControllerLoop, NestedLoopRunsIdleAndReturnsWhenItsWindowCloses)
{
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(100, 100, 300, 200), ConstString("modal")));
    int passesInside = 0;
    bool modalInside = false;
    bool returned = false;
    int passesAfter = 0;
    Recorder closer;
    closer.reaction = [&](FMessage*) {
        // This client stays registered after the window has closed and is called by the main loop
        // as well. Returning here keeps passesInside at 3.
        if (!window->isOpen())
            return;
        // Noted from inside, because the modal state is gone again when runUntilClosed returns.
        modalInside = controller().isModalActive();
        if (++passesInside == 3)
            window->close();
    };
    // Runs the nested loop from a posted message, as a window event would: idle clients are
    // not called again from inside their own pass.
    Recorder runner;
    // Opens the window before adding the client that closes it, then stays in runUntilClosed until
    // the third pass has closed the window.
    runner.reaction = [&](FMessage*) {
        ASSERT_TRUE(window->open());
        controller().addIdleClient(&closer);
        controller().runUntilClosed(window);
        returned = true;
    };
    Recorder opener;
    opener.reaction = [&](FMessage*) {
        // This client is called inside the nested loop too, where returned is still false, so just
        // the passes of the main loop after it are counted. The second of them quits.
        if (opener.ids.size() == 1)
            FMessenger::instance()->postMessage(&runner, new FMessage("RunModal"));
        else if (returned && ++passesAfter == 2)
            controller().requestQuit(false);
    };
    controller().addIdleClient(&opener);
    controller().runMainLoop(nullptr);
    controller().removeIdleClient(&opener);
    controller().removeIdleClient(&closer);

    EXPECT_TRUE(returned);
    EXPECT_EQ(passesInside, 3) << "idle runs inside the nested loop";
    EXPECT_TRUE(modalInside);
    EXPECT_FALSE(controller().isModalActive());
    EXPECT_EQ(passesAfter, 2) << "the main loop goes on after the nested one";
}

// A modal loop left by an exception of its idle pass (a deferred change whose handler throws) is
// no longer counted as running once its window has closed: counted on, it would hold every later quit and every document
// a later start hands over for a modal window that is gone.
TEST_F(ControllerLoop, AModalLoopLeftByAnExceptionIsNoLongerCountedAsRunning)
{
    // Throws out of the delivery of a deferred change, and so out of the idle pass that delivers
    // it.
    class Failing : public FObject
    {
    public:
        void update(FUnknown*, int32_t) override { throw std::runtime_error("update failed"); }
    };
    class Dialog : public UWindow
    {
    public:
        Dialog() : UWindow(URect(100, 100, 300, 200), 0, ConstString("modal")) {}
        int32_t getWindowKind() const override { return 2; }
    };
    // A way to run a modal window, with the name that tells the two apart in a failure message.
    struct Run
    {
        const char* name;
        std::function<void(UWindow*)> run;
    };
    // Both ways in are tried, since each has to take back its count when it is left by an
    // exception.
    const Run runs[] = {
        {"the controller's modal loop", [&](UWindow* window) { controller().runUntilClosed(window); }},
        {"a modal window's run", [](UWindow* window) { window->runModal(); }},
    };
    for (const Run& run : runs) {
        IPtr<UWindow> window = IPtr<UWindow>::adopt(new Dialog());
        ASSERT_TRUE(window->open()) << run.name;
        IPtr<CmObject> changing = IPtr<CmObject>::adopt(new CmObject());
        Failing failing;
        FObject::addDependent(changing, &failing);
        // The change is queued before the loop starts, so it is delivered, and throws, in an idle
        // pass inside the modal loop.
        changing->deferUpdate();
        EXPECT_THROW(run.run(window), std::runtime_error) << run.name;
        // The listener lives on the stack of this round and is registered by address, so it has to
        // be taken out before the round ends.
        FObject::removeDependent(changing, &failing);
        // The exception left the window open. It is closed by hand, so that what is checked is the
        // count of running loops and not a window that still stands.
        window->close();
        EXPECT_FALSE(controller().isModalActive()) << "after " << run.name << ", its window closed";
    }
}

// ---- the disabled application

using ControllerDisable = ScriptedControllerTest;

TEST_F(ControllerDisable, BlockingWindowIsShownAndClosedAgain)
{
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(10, 10, 200, 100), ConstString("busy")));
    IPtr<CmObject> notWindow = IPtr<CmObject>::adopt(new CmObject());

    // Neither a null pointer nor an object that is no window disables anything, so enabling right
    // after them is refused.
    EXPECT_EQ(controller().disableApplicationWithWindow(nullptr), kInvalidArgument);
    EXPECT_EQ(controller().disableApplicationWithWindow(notWindow), kInvalidArgument);
    EXPECT_EQ(controller().enableApplication(), IGuiServices::kRefused);

    ASSERT_EQ(controller().disableApplicationWithWindow(static_cast<CmObject*>(window.get())), kResultOk);
    EXPECT_TRUE(window->isOpen());
    EXPECT_TRUE(controller().isApplicationDisabled());
    // Disabling does not nest: a second call is refused while the first holds, and one
    // enableApplication ends it.
    EXPECT_EQ(controller().disableApplicationWithWindow(static_cast<CmObject*>(window.get())), IGuiServices::kRefused);

    EXPECT_EQ(controller().enableApplication(), kResultOk);
    // Enabling closes the window but does not end the object, which the test still owns and can
    // ask.
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(controller().enableApplication(), IGuiServices::kRefused);
}

TEST_F(ControllerDisable, CancelEnablesAtTheNextIdlePass)
{
    IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(10, 10, 200, 100), ConstString("busy")));
    ASSERT_EQ(controller().disableApplicationWithWindow(static_cast<CmObject*>(window.get())), kResultOk);
    // Only asks for the end of the disabled state; the idle pass below carries it out and closes
    // the window.
    controller().cancelDisabled();
    controller().idle(false);
    EXPECT_FALSE(controller().isApplicationDisabled());
    EXPECT_FALSE(window->isOpen());
}

TEST_F(ControllerDisable, ProgressDialogBlocksUntilItsAbort)
{
    ASSERT_EQ(controller().disableApplication(u"Working"), kResultOk);
    EXPECT_TRUE(controller().isApplicationDisabled());
    // Refused because the application is already disabled, this time by the dialog that the
    // controller made itself.
    EXPECT_EQ(controller().disableApplication(nullptr), IGuiServices::kRefused);
    // The controller does not hand out its dialog, so it is looked up on the desktop by its type
    // name.
    CmTypeFilter filter("UProgressDialog");
    auto* dialog = static_cast<UProgressDialog*>(UDesktop::instance()->findWindow(filter));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isOpen());
    // The window title is a fixed text and not the "Working" given above.
    EXPECT_EQ(dialog->getTitle().compare(ConstString("Application Disabled")), 0);
    ASSERT_NE(dialog->getCancelFlag(), nullptr);

    *dialog->getCancelFlag() = true;
    // Setting the flag closes nothing by itself; the idle pass reads it and enables the
    // application. From then on the dialog pointer must not be used, so the check below searches
    // the desktop again.
    controller().idle(false);
    EXPECT_FALSE(controller().isApplicationDisabled());
    EXPECT_EQ(UDesktop::instance()->findWindow(filter), nullptr);
}

} // namespace

} // namespace vorn
