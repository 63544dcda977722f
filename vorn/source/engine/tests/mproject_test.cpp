// Tests of the project list: opening, switching with the listeners' messages in order, the
// deliveries and the transport around a switch, closing.
#include "engine/mproject.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "devices/pdevice.h"
#include "devices/psolohandler.h"
#include "devices/pstudio.h"
#include "engine/mcontext.h"
#include "engine/meditcontext.h"
#include "engine/mroot.h"
#include "graphed/gapp.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "transport/tests/transportfixture.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Records every message as "<kind> <root number>".
class Recorder : public IProjectNotification
{
public:
    explicit Recorder(std::vector<MRoot*> roots) : roots_(std::move(roots)) {}

    void projectActivated(IProject* r) override { log("activated", r); }
    void projectDeactivated(IProject* r) override { log("deactivated", r); }
    void projectOpened(IProject* r) override { log("opened", r); }
    void projectClosed(IProject* r) override { log("closed", r); }
    void projectActivating(IProject* r) override
    {
        log("activating", r);
        // Compares during the message itself, so it shows that the list has already made the new
        // root the active one when it sends projectActivating. Each further activation overwrites
        // the value.
        activeWhileActivating = MProject::getActiveRoot() == r;
    }
    tresult canCloseProject(IProject* r) override { return answer; }

    std::vector<std::string> messages;
    // What this listener answers when asked whether a project may close. The default raises no
    // objection.
    tresult answer = kNotImplemented;
    bool activeWhileActivating = false;

private:
    void log(const char* what, IProject* root)
    {
        // The number is the root's position in the vector given to the constructor: with {a, b}, a
        // logs as 0 and b as 1. A root that is not in the vector gives the vector's size, here 2,
        // instead of failing.
        size_t n = size_t(std::find(roots_.begin(), roots_.end(), root) - roots_.begin());
        messages.push_back(std::string(what) + " " + std::to_string(n));
    }
    std::vector<MRoot*> roots_;
};

// Fixture with an empty list installed as the process-wide instance and two roots that are not yet
// opened. The static MProject::getActiveRoot() and the listeners below reach the list through that
// instance.
struct ProjectListTest : ::testing::Test
{
    void SetUp() override
    {
        list = IPtr<MProject>::adopt(new MProject);
        MProject::setInstance(list.get());
    }
    // Uninstalls the list before the fixture's members are destroyed, so the global instance does
    // not outlive the object it points to.
    void TearDown() override { MProject::setInstance(nullptr); }

    IPtr<MProject> list;
    IPtr<MRoot> a = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MRoot> b = IPtr<MRoot>::adopt(new MRoot);
};

TEST_F(ProjectListTest, SwitchingTellsTheListenersAroundTheActivation)
{
    Recorder recorder({a.get(), b.get()});
    list->addProjectNotification(&recorder);
    ASSERT_TRUE(list->addRoot(a.get()));
    ASSERT_TRUE(list->addRoot(b.get()));
    // A root that is already open is refused, and the expected messages hold a single "opened 0",
    // so the refusal is silent too.
    EXPECT_FALSE(list->addRoot(a.get()));
    // A newly opened root goes to the front: after a and then b, index 0 is b. Opening does not
    // activate, so there is still no active root.
    EXPECT_EQ(list->getRoot(0), b.get());
    EXPECT_EQ(MProject::getActiveRoot(), nullptr);

    ASSERT_TRUE(list->setActiveRoot(a.get()));
    // Activation moves the root to the front as well, so a overtakes b although it was opened
    // earlier.
    EXPECT_EQ(list->getRoot(0), a.get());
    EXPECT_TRUE(recorder.activeWhileActivating);
    EXPECT_EQ(list->getContextContainer(), a.get());
    // The project's edit context: the one an editor of the root finds again.
    IPtr<MEditContext> rootsOwn = IPtr<MEditContext>::adopt(a->createEditContext(a.get()));
    EXPECT_EQ(static_cast<MContext*>(rootsOwn.get()), list->getContext());
    // Drops the test's own reference to the context before the switch, so that the list moves on
    // to b without the test still holding a's context.
    rootsOwn.reset();
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(MProject::getActiveRoot(), b.get());
    EXPECT_EQ(list->getContextContainer(), b.get());
    // The first activation has no old root, so it sends no "deactivated". The second sends
    // "deactivated 0" before "activating 1": the old project hears of its end before the new one
    // starts.
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"opened 0", "opened 1", "activating 0", "activated 0",
                                                           "deactivated 0", "activating 1", "activated 1"}));
    list->removeProjectNotification(&recorder);
    list->removeRoot(a.get());
    list->removeRoot(b.get());
}

TEST_F(ProjectListTest, ClosingTheActiveRootLeavesNoActiveProject)
{
    Recorder recorder({a.get(), b.get()});
    list->addRoot(a.get());
    list->addRoot(b.get());
    list->setActiveRoot(a.get());
    // Joins after the roots were opened and a was activated, so the log below covers nothing but
    // the closing.
    list->addProjectNotification(&recorder);
    ASSERT_TRUE(list->removeRoot(a.get()));
    EXPECT_EQ(MProject::getActiveRoot(), nullptr);
    EXPECT_EQ(list->getContext(), nullptr);
    EXPECT_EQ(list->countRoots(), 1);
    // A root that is no longer in the list cannot be removed again, and the message log checked
    // next shows that the failed attempt sends no second "closed 0".
    EXPECT_FALSE(list->removeRoot(a.get()));
    // Closing the active root sends "closed 0" alone, without a "deactivated 0" before it. A
    // listener that keeps state for the active project must therefore clean up on projectClosed
    // too.
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"closed 0"}));
    // Activation needs an open root: a has left the list, so the call fails rather than opening it
    // again.
    EXPECT_FALSE(list->setActiveRoot(a.get()));
    list->removeProjectNotification(&recorder);
    list->removeRoot(b.get());
}

TEST_F(ProjectListTest, OnlyARefusalKeepsAProjectOpen)
{
    // Built without roots, since these recorders serve for their answers and canCloseProject logs
    // nothing.
    Recorder first({});
    Recorder second({});
    list->addProjectNotification(&first);
    list->addProjectNotification(&second);
    // Of these answers kResultFalse alone refuses, and kNotImplemented counts as no objection. The
    // last two rows put the refusal in second and then in first place, so neither an earlier
    // agreement nor a later kNotImplemented may hide it.
    struct { tresult a; tresult b; bool closable; } cases[] = {
        {kResultOk, kResultOk, true},
        {kNotImplemented, kResultOk, true},
        {kResultOk, kResultFalse, false},
        {kResultFalse, kNotImplemented, false},
    };
    for (auto c : cases) {
        first.answer = c.a;
        second.answer = c.b;
        EXPECT_EQ(list->canCloseRoot(a.get()), c.closable);
    }
    list->removeProjectNotification(&first);
    list->removeProjectNotification(&second);
}

TEST_F(ProjectListTest, TheActiveProjectsHistoryIsTheApplicationsUntilTheProjectCloses)
{
    // A whole application starts and ends here, and its end empties process-wide registries (view
    // components, window factories) that other tests filled once for the process: it runs in a
    // fresh one.
    runInFreshProcess([&] {
        IPtr<GApplication> application = IPtr<GApplication>::adopt(new GApplication());
        ASSERT_EQ(GApplication::get(), application.get());
        list->addRoot(a.get());
        list->addRoot(b.get());
        // Opening projects does not touch the current history; it changes with the first
        // activation.
        EXPECT_EQ(application->getCurrentProcessor(), application->getGlobalProcessor());
        ASSERT_TRUE(list->setActiveRoot(a.get()));
        EXPECT_EQ(application->getCurrentProcessor(), a->getActionProcessor());
        ASSERT_TRUE(list->setActiveRoot(b.get()));
        EXPECT_EQ(application->getCurrentProcessor(), b->getActionProcessor());

        // Closing an inactive project leaves the current history alone; closing the active one
        // falls back to the application's own.
        ASSERT_TRUE(list->removeRoot(a.get()));
        EXPECT_EQ(application->getCurrentProcessor(), b->getActionProcessor());
        ASSERT_TRUE(list->removeRoot(b.get()));
        EXPECT_EQ(application->getCurrentProcessor(), application->getDefaultProcessor());
    });
}

// Activates another root from inside the activation it hears of.
class NestedActivator : public IProjectNotification
{
public:
    void projectActivating(IProject*) override
    {
        if (other)
            nestedAnswer = MProject::getInstance()->setActiveRoot(other) ? 1 : 0;
    }
    MRoot* other = nullptr;
    // Stays -1 until the nested call has been made, then becomes 0 for refused or 1 for accepted,
    // so a listener that was never called cannot be taken for a refusal.
    int nestedAnswer = -1;
};

TEST_F(ProjectListTest, ActivatingTheActiveRootOrDuringAnActivationChangesNothing)
{
    list->addRoot(a.get());
    list->addRoot(b.get());
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    Recorder recorder({a.get(), b.get()});
    list->addProjectNotification(&recorder);
    // Activating the active root again counts as success although nothing happens, so a caller
    // need not check for it first.
    EXPECT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_TRUE(recorder.messages.empty()) << "already active: nothing is sent";
    list->removeProjectNotification(&recorder);

    NestedActivator nested;
    // The nested request names a while b is being activated. By then b is already the active root,
    // so the request asks for a real change and cannot end early as "already active".
    nested.other = a.get();
    list->addProjectNotification(&nested);
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_EQ(nested.nestedAnswer, 0) << "refused while an activation runs";
    EXPECT_EQ(MProject::getActiveRoot(), b.get());
    // The refused request must not have moved a to the front either.
    EXPECT_EQ(list->getRoot(0), b.get());
    list->removeProjectNotification(&nested);

    // Removing the active root: the next activation has no old root to deactivate.
    ASSERT_TRUE(list->removeRoot(b.get()));
    list->addProjectNotification(&recorder);
    // With b removed while active there is nobody to deactivate, so the log starts at "activating
    // 0". The recorder is the one from above and its log was still empty.
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"activating 0", "activated 0"}));
    list->removeProjectNotification(&recorder);
    list->removeRoot(a.get());
}

// Leaves the list, and lets another listener join it, while it hears its first message.
class Leaver : public IProjectNotification
{
public:
    void projectActivated(IProject*) override { leave(); }
    void projectDeactivated(IProject*) override { leave(); }
    void projectOpened(IProject*) override { leave(); }
    void projectClosed(IProject*) override { leave(); }
    tresult canCloseProject(IProject*) override
    {
        leave();
        // Agrees, so that a refusal seen by the test can come from another listener alone.
        return kAgree;
    }
    void projectActivating(IProject*) override { leave(); }

    // When set, the listener keeps its place in the list and merely lets the joiner in.
    bool stays = false;
    IProjectNotification* joiner = nullptr;

private:
    void leave()
    {
        if (!stays)
            MProject::getInstance()->removeProjectNotification(this);
        // The exchange clears joiner before the call, so the other listener is added once, however
        // many messages follow.
        if (IProjectNotification* next = std::exchange(joiner, nullptr))
            MProject::getInstance()->addProjectNotification(next);
    }
};

TEST_F(ProjectListTest, AListenerLeavingWhileItHearsAMessageLetsEachOtherOneHearItOnce)
{
    list->addRoot(b.get());
    list->setActiveRoot(b.get());
    struct Step
    {
        const char* name;
        std::function<bool()> run;
        std::vector<std::string> heard;
    };
    // The steps build on each other and must keep this order: a is opened beside the active b,
    // takes over from it, is asked about closing, and is closed. "ask" expects no messages because
    // Recorder does not log the question; its proof is the returned refusal.
    const Step steps[] = {
        {"open", [&] { return list->addRoot(a.get()); }, {"opened 0"}},
        {"activate", [&] { return list->setActiveRoot(a.get()); }, {"deactivated 1", "activating 0", "activated 0"}},
        {"ask", [&] { return !list->canCloseRoot(a.get()); }, {}},
        {"close", [&] { return list->removeRoot(a.get()); }, {"closed 0"}},
    };
    for (const Step& step : steps) {
        // Each step needs a new set of listeners, because the leaver is gone after its first
        // message and the logs must start empty.
        Leaver leaver;
        Recorder first({a.get(), b.get()});
        Recorder second({a.get(), b.get()});
        // Makes canCloseRoot fail in the "ask" step, which shows that first was still asked after
        // the leaver in front of it had removed itself. The other steps do not use this answer.
        first.answer = IProjectNotification::kRefuse;
        // The leaver stands in front on purpose. When it goes, the listeners behind it move up one
        // place, and a walk by plain index would then skip first. In "activate" it leaves at
        // "deactivated 1", and the other two must still hear all three messages.
        list->addProjectNotification(&leaver);
        list->addProjectNotification(&first);
        list->addProjectNotification(&second);
        EXPECT_TRUE(step.run()) << step.name;
        EXPECT_EQ(first.messages, step.heard) << step.name;
        EXPECT_EQ(second.messages, step.heard) << step.name;
        list->removeProjectNotification(&second);
        list->removeProjectNotification(&first);
        list->removeProjectNotification(&leaver);
    }
    list->removeRoot(b.get());
}

TEST_F(ProjectListTest, AListenerJoiningWhileOthersHearAMessageHearsTheNextOne)
{
    Leaver host;
    host.stays = true;
    Recorder recorder({a.get(), b.get()});
    Recorder joiner({a.get(), b.get()});
    // The host passes the joiner to the list while it hears "opened 0". That message is already on
    // its way, so the joiner's log begins with "opened 1", whereas the recorder, registered from
    // the start, has both.
    host.joiner = &joiner;
    list->addProjectNotification(&host);
    list->addProjectNotification(&recorder);
    ASSERT_TRUE(list->addRoot(a.get()));
    ASSERT_TRUE(list->addRoot(b.get()));
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"opened 0", "opened 1"}));
    EXPECT_EQ(joiner.messages, (std::vector<std::string>{"opened 1"}));
    list->removeProjectNotification(&joiner);
    list->removeProjectNotification(&recorder);
    list->removeProjectNotification(&host);
    list->removeRoot(a.get());
    list->removeRoot(b.get());
}

// Hears the changes of one object and the messages posted to it.
class Receiver : public CmObject
{
public:
    // Registers as a dependent of the watched object for its whole lifetime. The destructor uses
    // the same pointer to deregister, so the watched object must outlive the receiver.
    explicit Receiver(FObject* watched) : watched_(watched) { FObject::addDependent(watched_, this); }
    ~Receiver() override { FObject::removeDependent(watched_, this); }
    void onChanged(CmObject*, int32_t) override { ++changes; }
    int64_t notify(FMessage* message) override
    {
        // Counts the test's own message by its id, so other messages that reach this object do not
        // disturb the count.
        if (message && message->isId("Switched"))
            ++messages;
        return 1;
    }
    int32_t changes = 0;
    int32_t messages = 0;

private:
    FObject* watched_;
};

// While the project activates it defers a change; once it is active it notes whether the
// change arrived, then posts a message and defers another change.
class Deferrer : public IProjectNotification
{
public:
    Deferrer(CmObject* watched, Receiver* receiver) : watched_(watched), receiver_(receiver) {}
    void projectActivating(IProject*) override { watched_->deferUpdate(kMsgChanged); }
    void projectActivated(IProject*) override
    {
        // Taken before this method defers its own change, so it holds just what was delivered
        // between the activating and the activated message.
        changesWhenActivated = receiver_->changes;
        FMessenger::instance()->postMessage(static_cast<CmObject*>(receiver_), new FMessage("Switched"));
        watched_->deferUpdate(kMsgChanged);
    }
    void projectDeactivated(IProject*) override {}
    void projectOpened(IProject*) override {}
    void projectClosed(IProject*) override {}
    tresult canCloseProject(IProject*) override { return kNotImplemented; }

    // Stays -1 if projectActivated never came, which differs from 0, a change that had not arrived
    // in time.
    int32_t changesWhenActivated = -1;

private:
    CmObject* watched_;
    Receiver* receiver_;
};

TEST_F(ProjectListTest, ASwitchDeliversTheDeferredChangesAndThePostedMessagesBeforeItAnswers)
{
    UpdateHandler::instance(true);
    // Declared before the receiver and so destroyed after it, as the receiver's destructor
    // requires.
    IPtr<CmObject> watched = IPtr<CmObject>::adopt(new CmObject);
    IPtr<Receiver> receiver = IPtr<Receiver>::adopt(new Receiver(watched.get()));
    Deferrer deferrer(watched.get(), receiver.get());
    list->addRoot(a.get());
    list->addProjectNotification(&deferrer);
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    // The change deferred in projectActivating arrived before projectActivated was sent. The one
    // deferred in projectActivated arrives before setActiveRoot returns, which brings the total to
    // 2, and the posted message is delivered in that time as well.
    EXPECT_EQ(deferrer.changesWhenActivated, 1);
    EXPECT_EQ(receiver->messages, 1);
    EXPECT_EQ(receiver->changes, 2);
    list->removeProjectNotification(&deferrer);
    list->removeRoot(a.get());
}

// Starts each test with both projects open and a active, on top of the transport fixture, so that
// activating b is a real switch with an old project to leave.
struct ProjectSwitchTransportTest : testing::TransportFixture
{
    void SetUp() override
    {
        // The transport is set up before the first activation and torn down after the roots are
        // closed, so that it exists during every change of the list.
        TransportFixture::SetUp();
        MProject::setInstance(list.get());
        list->addRoot(a.get());
        list->addRoot(b.get());
        ASSERT_TRUE(list->setActiveRoot(a.get()));
    }
    void TearDown() override
    {
        list->removeRoot(a.get());
        list->removeRoot(b.get());
        MProject::setInstance(nullptr);
        TransportFixture::TearDown();
    }

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> a = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MRoot> b = IPtr<MRoot>::adopt(new MRoot);
};

// Lets the transport's clock thread tick freely from the moment the new project is active, as
// the real clock does, so that the switch's wait for the restart ends.
class ClockRelease : public IProjectNotification
{
public:
    explicit ClockRelease(testing::SteppedTimerSource& source) : source_(source) {}
    void projectActivated(IProject*) override { source_.open(); }
    void projectDeactivated(IProject*) override {}
    void projectOpened(IProject*) override {}
    void projectClosed(IProject*) override {}
    tresult canCloseProject(IProject*) override { return kNotImplemented; }

private:
    testing::SteppedTimerSource& source_;
};

// Notes, for every stop it hears, whether the transport said it was a project switch's.
class StopWatcher : public testing::Listener
{
public:
    bool stop() override
    {
        // Read inside the callback, because the flag is off again once the switch has returned.
        switching.push_back(TGTransport::instance()->isSwitchingProject());
        return true;
    }
    std::vector<bool> switching;
};

TEST_F(ProjectSwitchTransportTest, APlayingTransportStopsForTheSwitchAndPlaysOnBeforeTheSwitchAnswers)
{
    runFrom(2.0, 10.0);
    StopWatcher stops;
    // Added once the transport is running, so the stops it notes are those of the switch and of
    // the explicit stop further down.
    transport->addListener(&stops);
    ClockRelease release(source);
    list->addProjectNotification(&release);
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    list->removeProjectNotification(&release);
    EXPECT_FALSE(transport->hasPendingCommands());
    EXPECT_TRUE(transport->isPlaying());
    // Checked first with an assertion, since front() and back() on an empty vector are undefined.
    ASSERT_FALSE(listener.log.empty());
    EXPECT_EQ(listener.log.front(), "stop");
    EXPECT_EQ(listener.log.back(), "start");
    // Exactly one stop was heard, and the transport attributed it to the switch.
    EXPECT_EQ(stops.switching, std::vector<bool>{true});
    EXPECT_FALSE(transport->isSwitchingProject());

    transport->stop();
    // The stop takes effect on a tick of the clock, so the test ticks once before it looks at the
    // state. This stop is the user's kind and adds false to the list.
    tickAt(10.4);
    ASSERT_FALSE(transport->isPlaying());
    EXPECT_EQ(stops.switching, (std::vector<bool>{true, false}));
    transport->removeListener(&stops);
    listener.log.clear();
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    // Gives a command that the switch might have queued the chance to run. A transport that stood
    // still before the switch must neither stop nor start because of it.
    tickAt(10.5);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_FALSE(transport->isPlaying());
}

// Counts its suspensions and resumptions.
class CountingDevice : public PDevice
{
public:
    CountingDevice() : PDevice("Counting", "Counting") {}
    void suspend() override { ++suspended; }
    void resume() override { ++resumed; }
    int32_t suspended = 0;
    int32_t resumed = 0;
};

// Notes, at each message, whether the studio's devices are suspended and the solo manager
// knows of a switch.
class SwitchWatcher : public IProjectNotification
{
public:
    void projectActivating(IProject*) override { note("activating"); }
    void projectActivated(IProject*) override { note("activated"); }
    void projectDeactivated(IProject*) override { note("deactivated"); }
    void projectOpened(IProject*) override {}
    void projectClosed(IProject*) override {}
    tresult canCloseProject(IProject*) override { return kNotImplemented; }

    std::vector<std::string> seen;

private:
    void note(const char* what)
    {
        // Without a studio the devices count as not suspended.
        const bool suspended = PStudio::instance() && PStudio::instance()->areDevicesSuspended();
        // Tests the one bit, so other state flags of the solo manager do not matter.
        const bool switching = (PSoloManager::instance().getStateFlags() & PSoloManager::kSwitchingProject) != 0;
        // Builds one text for each message, for example "activating suspended switching", or plain
        // "activating" when neither state holds.
        seen.push_back(std::string(what) + (suspended ? " suspended" : "") + (switching ? " switching" : ""));
    }
};

TEST_F(ProjectListTest, DevicesAreSuspendedAndTheSoloManagerToldWhileProjectsChangePlaces)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    auto* device = new CountingDevice;
    ASSERT_TRUE(studio->addDevice(device, 0));
    SwitchWatcher watcher;
    list->addProjectNotification(&watcher);
    list->addRoot(a.get());
    list->addRoot(b.get());
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    // The first activation gives two entries and the second three, beginning with the deactivation
    // of a. Both states hold at every one of them, so the old project leaves and the new one
    // arrives within the same suspension.
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"activating suspended switching", "activated suspended switching",
                                                      "deactivated suspended switching",
                                                      "activating suspended switching",
                                                      "activated suspended switching"}));
    EXPECT_FALSE(studio->areDevicesSuspended());
    EXPECT_EQ(PSoloManager::instance().getStateFlags() & PSoloManager::kSwitchingProject, 0u);
    // One suspension and one resumption for each of the two activations, however many messages
    // were sent in between.
    EXPECT_EQ(device->suspended, 2);
    EXPECT_EQ(device->resumed, 2);
    // Closing an open project that is not active leaves the devices alone; closing the active
    // one deactivates it with the devices suspended.
    list->removeProjectNotification(&watcher);
    ASSERT_TRUE(list->removeRoot(a.get()));
    EXPECT_EQ(device->suspended, 2);
    ASSERT_TRUE(list->removeRoot(b.get()));
    EXPECT_EQ(device->suspended, 3);
    EXPECT_EQ(device->resumed, 3);
    // The test reads the device through a raw pointer, so the devices are released after the last
    // check.
    studio->releaseDevices();
}

// Notes whether its devices' modified marks were still set when it resumed.
class MarkedDevice : public PDevice
{
public:
    explicit MarkedDevice(const char* name) : PDevice(name, name) {}
    // One entry is added for each resumption, so comparing with a vector of one element also
    // checks that the device resumed just once.
    void resume() override { markedAtResume.push_back(isModifiedDeep()); }
    std::vector<bool> markedAtResume;
};

TEST_F(ProjectListTest, ASwitchClearsTheModifiedMarksOfStoredAndTrackedDevicesBeforeTheyResume)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    // Runs parallel to names: the loop below uses the number of devices made so far as the index,
    // so "Stored" gets the first flag, "Tracked" the second and "Plain" none.
    const uint32_t flagsOf[] = {PDeviceNode::kStoredWithProject, PDeviceNode::kTracksModified, 0};
    const char* names[] = {"Stored", "Tracked", "Plain"};
    std::vector<MarkedDevice*> devices;
    for (uint32_t flags : flagsOf) {
        auto* device = new MarkedDevice(names[devices.size()]);
        auto* child = new PDeviceNode("Child");
        device->addChild(child);
        ASSERT_TRUE(studio->addDevice(device, flags));
        devices.push_back(device);
    }
    auto markAll = [&] {
        for (MarkedDevice* device : devices) {
            // Marks the child and not the device itself, so the clearing has to reach down the
            // tree, and isModifiedDeep finds the mark there. The records of the previous round are
            // emptied in the same pass.
            static_cast<PDeviceNode*>(device->childAt(0))->markModified();
            device->markedAtResume.clear();
        }
    };
    list->addRoot(a.get());
    list->addRoot(b.get());
    markAll();
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(devices[0]->markedAtResume, std::vector<bool>{false});
    EXPECT_EQ(devices[1]->markedAtResume, std::vector<bool>{false});
    // A device with neither flag keeps its mark through the switch, both when it resumes and
    // afterwards.
    EXPECT_EQ(devices[2]->markedAtResume, std::vector<bool>{true});
    EXPECT_TRUE(devices[2]->isModifiedDeep());
    // Closing the active project resumes the devices with their marks.
    markAll();
    ASSERT_TRUE(list->removeRoot(a.get()));
    for (MarkedDevice* device : devices)
        EXPECT_EQ(device->markedAtResume, std::vector<bool>{true});
    list->removeRoot(b.get());
    studio->releaseDevices();
}

// Notes whether the desktop shows the wait cursor while the new project activates.
class CursorWatcher : public SwitchWatcher
{
public:
    // Replaces the noting of the base class for this message, so seen gets no entry for it. A
    // missing desktop counts as no wait cursor.
    void projectActivating(IProject*) override { waiting = UDesktop::peek() && UDesktop::peek()->isWaitCursor(); }
    bool waiting = false;
};

struct ProjectSwitchCursorTest : controllertest::ControllerTest
{
    void SetUp() override { MProject::setInstance(list.get()); }
    void TearDown() override
    {
        list->removeRoot(a.get());
        MProject::setInstance(nullptr);
    }
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> a = IPtr<MRoot>::adopt(new MRoot);
};

TEST_F(ProjectSwitchCursorTest, TheWaitCursorShowsDuringASwitchFromTheGuiThreadAndKeepsItsStateAfter)
{
    UDesktop* desktop = UDesktop::instance();
    CursorWatcher watcher;
    list->addProjectNotification(&watcher);
    list->addRoot(a.get());
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_TRUE(watcher.waiting);
    // The cursor was off before the switch, so it is off again after it.
    EXPECT_FALSE(desktop->isWaitCursor());
    // A cursor that was on already stays on.
    list->removeRoot(a.get());
    desktop->setWaitCursor(true);
    // The root was closed and is opened again because activating the active root sends nothing,
    // and the switch would then not be tested.
    list->addRoot(a.get());
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_TRUE(desktop->isWaitCursor());
    desktop->setWaitCursor(false);
    // From another thread the cursor is left alone.
    list->removeRoot(a.get());
    list->addRoot(a.get());
    // The thread is joined at once, so the list is never used from two threads at the same time.
    // Its result is dropped, which is why the active root is checked afterwards.
    std::thread other([&] { list->setActiveRoot(a.get()); });
    other.join();
    EXPECT_EQ(MProject::getActiveRoot(), a.get());
    // The value was true after the first switch, so false shows that the watcher heard this
    // activation too and saw no wait cursor.
    EXPECT_FALSE(watcher.waiting);
    list->removeProjectNotification(&watcher);
}

// Joins the transport fixture with the controller fixture, because growing a project needs both a
// running transport and the controller's idle call.
struct IdleProjectsTest : testing::TransportFixtureOn<controllertest::ControllerTest>
{
    void SetUp() override
    {
        TransportFixtureOn::SetUp();
        MProject::setInstance(list.get());
    }
    void TearDown() override
    {
        list->removeRoot(a.get());
        list->removeRoot(b.get());
        MProject::setInstance(nullptr);
        TransportFixtureOn::TearDown();
    }
    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> a = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MRoot> b = IPtr<MRoot>::adopt(new MRoot);
};

TEST_F(IdleProjectsTest, OnlyTheActiveProjectGrowsAheadOfThePlayingTransport)
{
    a->setLength(10.0);
    b->setLength(10.0);
    list->addRoot(a.get());
    list->addRoot(b.get());
    // Project a is activated and then left, so the check below covers a project that had been
    // active, not just one that never was.
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    runFrom(100.0, 10.0);
    controller().idle(false);
    EXPECT_DOUBLE_EQ(a->getLength(), 10.0);
    // The run starts at 100, far beyond the length of 10, and one idle call extends b to 430,
    // which is 330 past the start. Project a keeps its 10.
    EXPECT_DOUBLE_EQ(b->getLength(), 430.0);
    // Activated again, the first project does its idle work again.
    transport->stop();
    // Lets the stop take effect, so the three switches that follow happen with the transport at
    // rest.
    tickAt(10.5);
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    runFrom(200.0, 11.0);
    controller().idle(false);
    // The same distance as before: a start at 200 gives 200 + 330 = 530. Project b, now inactive,
    // stays at the 430 it had reached.
    EXPECT_DOUBLE_EQ(a->getLength(), 530.0);
    EXPECT_DOUBLE_EQ(b->getLength(), 430.0);
}

// A window of the time editors' class.
class TimeEditorWindow : public UWindow
{
public:
    TimeEditorWindow() : UWindow(URect(100, 100, 400, 300), 0, ConstString("editor")) {}
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        // Answers to the editors' class name without deriving from that class, whatever askBase
        // says. All other names are left to UWindow.
        return std::string(name) == "PTimeEditController" || UWindow::isTypeOf(name, askBase);
    }
};

// Notes whether the window collects its updates while the new project activates.
class CollectWatcher : public SwitchWatcher
{
public:
    explicit CollectWatcher(UWindow& window) : window_(window) {}
    void projectActivating(IProject*) override { collecting = window_.isCollectingUpdates(); }
    bool collecting = false;

private:
    UWindow& window_;
};

TEST_F(ProjectSwitchCursorTest, TimeEditorWindowsCollectTheirUpdatesWhileProjectsChangePlaces)
{
    // The creator's reference goes with cancel; the holder keeps the window until the end.
    IPtr<TimeEditorWindow> editor(new TimeEditorWindow);
    ASSERT_TRUE(editor->open());
    CollectWatcher watcher(*editor);
    list->addProjectNotification(&watcher);
    list->addRoot(a.get());
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_TRUE(watcher.collecting);
    // Collecting ends before the switch returns, so the window does not go on holding back its
    // updates.
    EXPECT_FALSE(editor->isCollectingUpdates());
    list->removeProjectNotification(&watcher);
    editor->cancel();
}

TEST_F(ProjectListTest, ARootIsActiveOnlyAsTheInstalledListsActiveRoot)
{
    ASSERT_TRUE(list->addRoot(a.get()));
    ASSERT_TRUE(list->addRoot(b.get()));
    EXPECT_FALSE(a->isActiveRoot());
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_TRUE(a->isActiveRoot());
    EXPECT_FALSE(b->isActiveRoot());
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    EXPECT_FALSE(a->isActiveRoot());
    EXPECT_TRUE(b->isActiveRoot());
    MProject::setInstance(nullptr);
    // The list still has b as its active root, but it is no longer the installed one, so the root
    // does not count as active.
    EXPECT_FALSE(b->isActiveRoot());
    // Installs the list again, so that the roots are closed through the current instance.
    MProject::setInstance(list.get());
    ASSERT_TRUE(list->removeRoot(b.get()));
    ASSERT_TRUE(list->removeRoot(a.get()));
}

TEST_F(ProjectListTest, TheInformationFaceAnswersTheListWithoutReferences)
{
    IPtr<IProjectInformation> face = vorn::queryInterface<IProjectInformation>(static_cast<CmObject*>(list.get()));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->countProjects(), 0);
    EXPECT_EQ(face->getActiveProject(), nullptr);
    ASSERT_TRUE(list->addRoot(a.get()));
    ASSERT_TRUE(list->addRoot(b.get()));
    EXPECT_EQ(face->countProjects(), 2);
    // The face hands out IProject pointers, so the root is converted to the same type, by way of
    // IProject2, before the comparison. Index 0 is b because the newest root stands in front.
    EXPECT_EQ(face->getProject(0), static_cast<IProject*>(static_cast<IProject2*>(b.get())));
    EXPECT_EQ(face->getProject(1), static_cast<IProject*>(static_cast<IProject2*>(a.get())));
    // Indexes outside the list give null on both sides: with two projects, 2 is just past the end
    // and -1 lies before the start.
    EXPECT_EQ(face->getProject(2), nullptr);
    EXPECT_EQ(face->getProject(-1), nullptr);
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    // Taken after the activation, which may hold references of its own. The two calls below leave
    // the count unchanged, so a caller must not release what the face returns.
    const int32_t before = a->getRefCount();
    EXPECT_EQ(face->getActiveProject(), static_cast<IProject*>(static_cast<IProject2*>(a.get())));
    EXPECT_EQ(face->getProject(0), static_cast<IProject*>(static_cast<IProject2*>(a.get())));
    EXPECT_EQ(a->getRefCount(), before);

    Recorder recorder({a.get(), b.get()});
    face->addProjectNotification(&recorder);
    ASSERT_TRUE(list->setActiveRoot(b.get()));
    // Removed before the switch back to a, so the log ends with "activated 1". It also shows that
    // the face and the list share one set of listeners: added through the face, the recorder hears
    // a switch made on the list.
    face->removeProjectNotification(&recorder);
    ASSERT_TRUE(list->setActiveRoot(a.get()));
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"deactivated 0", "activating 1", "activated 1"}));
    // Gives up the reference the face holds on the list before the roots are closed and the
    // fixture lets the list go.
    face.reset();
    list->removeRoot(a.get());
    list->removeRoot(b.get());
}

} // namespace
} // namespace vorn
