// Tests of the direct-monitoring manager and graph: the matrix of the ports that the driver can
// route, held and queued gains, the order of hardware gains and software switches that keeps the
// monitored signal from doubling or dropping out, and the routes' gains through the stages.
#include "vstprocessor/vstdirectmonitoringmanager.h"

#include "vstprocessor/vstdirectmonitoringgraph.h"

#include "devices/pport.h"
#include "devices/pportdirectmonitoring.h"
#include "devices/pportregistry.h"
#include "vstprocessor/inativemonitor.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fnode.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// An audio port that the driver can, or cannot, route by direct monitoring.
template <class Base>
class HardwarePort : public Base, public IPortDirectMonitoring
{
public:
    // Keeps the pointer to the type, not a copy, so the string must outlive the port; the fixture
    // passes literals.
    HardwarePort(FNode* owner, const char* name, const char* type, bool direct)
        : Base(owner, name), type_(type), direct_(direct)
    {
    }
    // A port whose direct_ is false answers to the interface too; it refuses only through
    // supportsDirectMonitoring.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IPortDirectMonitoring>(this, iid, obj))
            return kResultOk;
        return Base::queryInterface(iid, obj);
    }
    // Counting is left to the port, so a reference taken through the monitoring interface keeps
    // the same object alive.
    uint32_t addRef() override { return Base::addRef(); }
    uint32_t release() override { return Base::release(); }
    const char* getType() const override { return type_; }
    bool supportsDirectMonitoring() override { return direct_; }

private:
    const char* type_;
    bool direct_;
};

// One setPairGain call as it reached the driver, stamped with the clock. The ports are borrowed
// pointers, which the fixture keeps alive.
struct SentGain
{
    PPort* input;
    PPort* output;
    float gain;
    double time;
};

// Records the gains and commits; a commit is heard a fixed time after the clock.
class RecordingDriver final : public IDirectMonitoringDriver
{
public:
    // The manager owns the driver, so the records go into the fixture's members. They can then
    // still be read after the driver is gone, and must outlive it.
    explicit RecordingDriver(double* clock, std::vector<SentGain>* sent, int32_t* commits)
        : clock_(clock), sent_(sent), commits_(commits)
    {
    }
    void setPairGain(PPort* input, PPort* output, float gain) override { sent_->push_back({input, output, gain, *clock_}); }
    // Returns when the change is heard: 2.02 for a commit at 2.0. The due time of a software
    // switch-off is worked out from this.
    double commit() override
    {
        ++*commits_;
        return *clock_ + 0.02;
    }

private:
    double* clock_;
    std::vector<SentGain>* sent_;
    int32_t* commits_;
};

// A track's software monitoring with a latency and a switch delay; logs its switches.
class TrackMonitor final : public INativeMonitor
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++refs; }
    // Never deletes, because the monitor is a plain member of the fixture. The count starts at 1,
    // so finding 1 again shows that the references taken have been given back.
    uint32_t release() override { return --refs; }
    double getMonitoringLatency() override { return 0.01; }
    // Returns the delay until the switch is heard, not a point in time: a switch at 1.0 is heard
    // at 1.05. The clock pointer must be set before the first call.
    double setMonitoring(bool on) override
    {
        switches.push_back({on, *clock});
        return 0.05;
    }
    struct Switch
    {
        bool on;
        double time;
    };
    double* clock = nullptr;
    std::vector<Switch> switches;
    uint32_t refs = 1;
};

class DirectMonitoringTest : public ::testing::Test
{
protected:
    DirectMonitoringTest()
    {
        // The vector takes over the reference from new, and the returned pointer is borrowed from
        // it. The manager is never handed the ports, so registering them is what lets it find
        // them.
        auto add = [this](PPort* port) {
            ports_.push_back(IPtr<PPort>::adopt(port));
            PPortRegistry::instance().registerPort(port);
            return port;
        };
        // A hardware input is a POutput here and a hardware output a PInput. In 3 and Midi Out
        // exist to be left out of the matrix, the first for its false, the second for its type.
        in1_ = add(new HardwarePort<POutput>(owner_.get(), "In 1", "audio", true));
        in2_ = add(new HardwarePort<POutput>(owner_.get(), "In 2", "audio", true));
        add(new HardwarePort<POutput>(owner_.get(), "In 3", "audio", false));
        out_ = add(new HardwarePort<PInput>(owner_.get(), "Out 1", "audio", true));
        add(new HardwarePort<PInput>(owner_.get(), "Midi Out", "midi", true));
        manager_ = IPtr<VstDirectMonitoringManager>::adopt(
            new VstDirectMonitoringManager(std::make_unique<RecordingDriver>(&clock_, &sent_, &commits_)));
        monitor_.clock = &clock_;
    }
    ~DirectMonitoringTest() override
    {
        // The manager goes first, while the ports it may refer to are still registered and alive.
        manager_ = nullptr;
        // The registry outlives the fixture, so a port left in it would become a dangling pointer
        // for the next test.
        for (auto& port : ports_)
            PPortRegistry::instance().unregisterPort(port.get());
    }
    void wakeAt(double time)
    {
        // The clock moves before the wakeup, because the driver and the monitor stamp their
        // records with it and commit counts its 0.02 from it.
        clock_ = time;
        manager_->wakeup(0, time);
    }

    IPtr<FNode> owner_ = IPtr<FNode>::adopt(new FNode("Monitoring Card", nullptr));
    std::vector<IPtr<PPort>> ports_;
    PPort* in1_ = nullptr;
    PPort* in2_ = nullptr;
    PPort* out_ = nullptr;
    double clock_ = 0.0;
    std::vector<SentGain> sent_;
    int32_t commits_ = 0;
    TrackMonitor monitor_;
    IPtr<VstDirectMonitoringManager> manager_;
};

TEST_F(DirectMonitoringTest, MatrixHoldsTheAudioPortsTheDriverCanRoute)
{
    manager_->activate();
    ASSERT_NE(manager_->getMatrix(), nullptr);
    // The registry serves the whole process and may hold other ports, so the test searches for its
    // own instead of comparing the full list.
    const auto& inputs = manager_->getMatrix()->getInputs();
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), in1_), inputs.end());
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), in2_), inputs.end());
    for (PPort* port : inputs)
        EXPECT_STRNE(port->getName(), "In 3");
    const auto& outputs = manager_->getMatrix()->getOutputs();
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), out_), outputs.end());
    // Midi Out claims support for direct monitoring, so only its type can keep it out.
    for (PPort* port : outputs)
        EXPECT_STRNE(port->getName(), "Midi Out");
    EXPECT_FALSE(manager_->isHeld());
}

TEST_F(DirectMonitoringTest, HeldGainsWaitAsOneRequestPerPairUntilTheNextWakeup)
{
    manager_->activate();
    manager_->setHold(true);
    manager_->setPairGain(in1_, out_, 0.5f);
    // The second gain for the pair replaces the waiting 0.5 instead of joining it. getPairGain
    // already answers with the requested 0.75 although the driver has received nothing.
    manager_->setPairGain(in1_, out_, 0.75f);
    EXPECT_EQ(manager_->countGainRequests(), 1);
    EXPECT_EQ(manager_->getPairGain(in1_, out_), 0.75f);
    EXPECT_TRUE(sent_.empty());
    manager_->setHold(false);
    // The wakeup sends what is left of the pair's requests: 0.75 in a single commit. The 0.5 never
    // reaches the driver.
    wakeAt(1.0);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].gain, 0.75f);
    EXPECT_EQ(commits_, 1);
    EXPECT_EQ(manager_->getMatrix()->getGain(in1_, out_), 0.75f);
    // Nothing waits: the next gain goes to the driver at once.
    manager_->setPairGain(in2_, out_, 1.0f);
    EXPECT_EQ(sent_.size(), 2u);
    EXPECT_EQ(commits_, 2);
}

TEST_F(DirectMonitoringTest, SwitchOnSendsTheHardwareGainOnceTheSoftwareSwitchIsHeard)
{
    manager_->activate();
    // The switch has to be requested before the gain. It waits in the queue as a marker, and the
    // gain behind it is not sent at once as it would be with an empty queue.
    manager_->switchNativeMonitoring(&monitor_, true);
    manager_->setPairGain(in1_, out_, 1.0f);
    wakeAt(1.0);
    ASSERT_EQ(monitor_.switches.size(), 1u);
    EXPECT_TRUE(monitor_.switches[0].on);
    EXPECT_TRUE(sent_.empty()) << "the marker holds the gain back";
    wakeAt(1.01);
    EXPECT_TRUE(sent_.empty()) << "the software switch is heard at 1.05";
    // The switch made at 1.0 has given the gain a due time of 1.05, so at 1.01 it counts as
    // scheduled and is still unsent.
    EXPECT_EQ(manager_->countScheduledGains(), 1);
    wakeAt(1.06);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].gain, 1.0f);
}

TEST_F(DirectMonitoringTest, SwitchOffSilencesTheHardwareFirstAndSwitchesTheSoftwareWhenThatIsHeard)
{
    manager_->activate();
    // Nothing waits yet, so this gain goes out at once and is the first of the two records
    // expected below.
    manager_->setPairGain(in1_, out_, 1.0f);
    // The hold keeps the zero gain in the queue ahead of the switch. Without it the zero would go
    // out immediately at clock 0, and not in the wakeup at 2.0 from which the times below are
    // reckoned.
    manager_->setHold(true);
    manager_->setPairGain(in1_, out_, 0.0f);
    manager_->switchNativeMonitoring(&monitor_, false);
    manager_->setHold(false);
    wakeAt(2.0);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].gain, 0.0f);
    // The hardware change is heard at 2.02; the software path needs 0.01: off at 2.01.
    EXPECT_TRUE(monitor_.switches.empty());
    wakeAt(2.005);
    EXPECT_TRUE(monitor_.switches.empty());
    wakeAt(2.011);
    ASSERT_EQ(monitor_.switches.size(), 1u);
    EXPECT_FALSE(monitor_.switches[0].on);
}

// The manager's task on the transport of a stepped clock, which the test ticks.
class DirectMonitoringOnTheTransportTest : public testing::TransportFixtureOn<DirectMonitoringTest>
{
protected:
    // The base fixture made its manager in the constructor, before SetUp. It is replaced here so
    // that the manager under test is constructed with the transport in place.
    void SetUp() override
    {
        TransportFixtureOn::SetUp();
        manager_ = IPtr<VstDirectMonitoringManager>::adopt(
            new VstDirectMonitoringManager(std::make_unique<RecordingDriver>(&clock_, &sent_, &commits_)));
    }
    void TearDown() override
    {
        // The manager is released while the transport still exists, so its task does not outlast
        // the transport it runs on.
        manager_ = nullptr;
        TransportFixtureOn::TearDown();
    }
    void tickAt(double seconds)
    {
        // The clock is set first because the tick runs the wakeup, in which the driver and the
        // monitor read it.
        clock_ = seconds;
        TransportFixtureOn::tickAt(seconds);
    }
};

TEST_F(DirectMonitoringOnTheTransportTest, TheWakeupRunsOnTheClockAlsoWhileTheTransportIsStopped)
{
    ASSERT_EQ(transport->getPhase(), TGTransport::kStopped);
    manager_->activate();
    manager_->switchNativeMonitoring(&monitor_, true);
    manager_->setPairGain(in1_, out_, 1.0f);
    // The 21 ticks run from 5.0 to 5.2 in steps of 0.01, long enough for the switch, its delay of
    // 0.05 and a later wakeup that sends the gain.
    for (int32_t i = 0; i <= 20; ++i)
        tickAt(5.0 + 0.01 * i);
    ASSERT_EQ(monitor_.switches.size(), 1u);
    EXPECT_TRUE(monitor_.switches[0].on);
    EXPECT_GE(monitor_.switches[0].time, 5.0);
    ASSERT_EQ(sent_.size(), 1u) << "the gain follows once the software switch is heard";
    EXPECT_EQ(sent_[0].gain, 1.0f);
    // For a switch at 5.0 the gain must go out between 5.05 and 5.07: never before the switch is
    // heard, and at most two ticks late. The 1e-9 absorbs rounding in the tick times.
    EXPECT_GE(sent_[0].time, monitor_.switches[0].time + 0.05 - 1e-9);
    EXPECT_LE(sent_[0].time, monitor_.switches[0].time + 0.07 + 1e-9);
}

TEST_F(DirectMonitoringTest, DeactivationSilencesEveryRouteAndAppliesTheWaitingSwitches)
{
    manager_->activate();
    manager_->switchNativeMonitoring(&monitor_, true);
    manager_->setPairGain(in1_, out_, 1.0f);
    // The pairs are counted before deactivation, which takes the matrix away. Other registered
    // ports may add to the fixture's two inputs and one output, so the number is computed.
    const size_t pairs = manager_->getMatrix()->getInputs().size() * manager_->getMatrix()->getOutputs().size();
    // No wakeup has run, so the switch and the gain of 1.0 are both still waiting. Deactivation
    // carries out the switch but drops the gain: only zeros reach the driver, one for each pair,
    // in one commit.
    manager_->deactivate();
    EXPECT_EQ(sent_.size(), pairs);
    for (const SentGain& gain : sent_)
        EXPECT_EQ(gain.gain, 0.0f);
    EXPECT_EQ(commits_, 1);
    ASSERT_EQ(monitor_.switches.size(), 1u);
    EXPECT_TRUE(monitor_.switches[0].on);
    EXPECT_EQ(manager_->getMatrix(), nullptr);
    EXPECT_TRUE(manager_->isHeld());
    EXPECT_EQ(manager_->countGainRequests(), 0);
    EXPECT_EQ(monitor_.refs, 1u) << "the manager let go of the monitor";
}

ASpeakerArrangement speakers(std::initializer_list<int32_t> types)
{
    ASpeakerArrangement arrangement;
    for (int32_t type : types)
        arrangement.addSpeaker(type);
    return arrangement;
}

constexpr int32_t kMono = 0;
constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kCentre = 3;

// The graph over the fixture's ports: routes from a hardware input to the output, collected
// from the output side through the stages.
class DirectMonitoringGraphTest : public DirectMonitoringTest
{
protected:
    DirectMonitoringGraphTest()
    {
        // The manager is activated first so that the matrix exists and gains are no longer held;
        // changes in the graph can then reach the driver without a wakeup.
        manager_->activate();
        graph_ = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot(manager_.get()));
    }
    // A route whose output port is set, in a stream of the speaker.
    IPtr<VstDirectMonitoringStream> route(int32_t speaker, IPtr<VstDirectMonitoringConnection>& connection)
    {
        // The connection is handed back beside the stream so that the test can set its input port
        // later. Until then the route is open at the input end.
        connection = IPtr<VstDirectMonitoringConnection>::adopt(new VstDirectMonitoringConnection());
        connection->setOutputPort(out_);
        auto stream = IPtr<VstDirectMonitoringStream>::adopt(new VstDirectMonitoringStream(speaker));
        stream->addConnection(connection.get());
        return stream;
    }
    template <class Node>
    Node* node()
    {
        auto* made = new Node();
        // The graph takes its own reference, so the one from new is released afterwards; in the
        // reverse order the node would be deleted before it was added. The returned pointer is
        // borrowed and valid while the graph keeps the node.
        graph_->addNode(made);
        made->release();
        return made;
    }

    IPtr<VstDirectMonitoringRoot> graph_;
};

TEST_F(DirectMonitoringGraphTest, RouteGainIsTheProductOfItsStagesAndFollowsMuting)
{
    IPtr<VstDirectMonitoringConnection> connection;
    VstDirectMonitoringStreams streams{route(kLeft, connection)};
    auto* fader = node<VstDirectMonitoringGainNode>();
    auto* panner = node<VstDirectMonitoringMonoBalanceNode>();
    VstDirectMonitoringStreams afterFader;
    // Collecting runs against the signal, from the output back to the input. The source's speakers
    // come first, then the destination's, and a stream enters with a destination speaker.
    fader->collectStreams(speakers({kLeft, kRight}), speakers({kLeft, kRight}), streams, afterFader);
    ASSERT_EQ(afterFader.size(), 1u);
    VstDirectMonitoringStreams afterPanner;
    // The left stream matches the destination's left speaker and leaves as mono, the speaker on
    // the source side. Its connection is thereby tied to the panner's left gain.
    panner->collectStreams(speakers({kMono}), speakers({kLeft, kRight}), afterFader, afterPanner);
    ASSERT_EQ(afterPanner.size(), 1u);
    EXPECT_EQ(afterPanner[0]->getSpeakerType(), kMono);
    // Both stages start at zero gain, and the connection counts them rather than multiplying zeros
    // into its product.
    EXPECT_EQ(connection->getZeroStages(), 2);
    // With both ends known, the route's gain can be passed on to the manager for the pair.
    connection->setInputPort(in1_);

    fader->setGain(0.5f);
    // The route is on the left side, so 0.7 applies and 0.3 does not: 0.5 * 0.7 = 0.35.
    panner->setBalanceGains(0.7f, 0.3f);
    EXPECT_FLOAT_EQ(connection->getContribution(), 0.35f);
    EXPECT_FLOAT_EQ(manager_->getPairGain(in1_, out_), 0.35f);
    ASSERT_FALSE(sent_.empty());
    EXPECT_FLOAT_EQ(sent_.back().gain, 0.35f);

    // The muted stage is counted and left out of the product, which stays at the panner's 0.7.
    // Setting the fader back to 0.5 can therefore restore 0.35, which could not be recovered from
    // a product of zero.
    fader->setGain(0.0f);
    EXPECT_NEAR(manager_->getPairGain(in1_, out_), 0.0f, 1e-7f);
    EXPECT_EQ(connection->getZeroStages(), 1);
    EXPECT_FLOAT_EQ(connection->getNonzeroProduct(), 0.7f);
    fader->setGain(0.5f);
    EXPECT_FLOAT_EQ(manager_->getPairGain(in1_, out_), 0.35f);
    // The new gain replaces the stage's old factor of 0.5 and is not multiplied onto it, so the
    // route ends at 1.0 * 0.7.
    fader->setGain(1.0f);
    EXPECT_FLOAT_EQ(connection->getContribution(), 0.7f);
    EXPECT_FLOAT_EQ(manager_->getPairGain(in1_, out_), 0.7f);
}

TEST_F(DirectMonitoringGraphTest, RoutesBetweenTheSamePortsAddUp)
{
    IPtr<VstDirectMonitoringConnection> first;
    IPtr<VstDirectMonitoringConnection> second;
    auto* a = node<VstDirectMonitoringGainNode>();
    auto* b = node<VstDirectMonitoringGainNode>();
    VstDirectMonitoringStreams out;
    // Each route gets a gain node of its own, while both are given the same two ports below. The
    // pair then carries 0.25 + 0.25 = 0.5, and muting one node takes away only that node's share.
    a->collectStreams(speakers({kLeft}), speakers({kLeft}), {route(kLeft, first)}, out);
    b->collectStreams(speakers({kLeft}), speakers({kLeft}), {route(kLeft, second)}, out);
    first->setInputPort(in1_);
    second->setInputPort(in1_);
    a->setGain(0.25f);
    b->setGain(0.25f);
    EXPECT_FLOAT_EQ(manager_->getPairGain(in1_, out_), 0.5f);
    a->setGain(0.0f);
    EXPECT_FLOAT_EQ(manager_->getPairGain(in1_, out_), 0.25f);
}

TEST_F(DirectMonitoringGraphTest, StreamsGoOnlyWhereTheirSpeakerGoes)
{
    IPtr<VstDirectMonitoringConnection> centre;
    IPtr<VstDirectMonitoringConnection> right;
    auto* gain = node<VstDirectMonitoringGainNode>();
    VstDirectMonitoringStreams out;
    // The centre is in neither arrangement, so the stream ends here and the node keeps no
    // connection whose gain it would have to update.
    gain->collectStreams(speakers({kLeft, kRight}), speakers({kLeft, kRight}), {route(kCentre, centre)}, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(gain->countConnections(), 0);
    auto* mono = node<VstDirectMonitoringMonoBalanceNode>();
    mono->collectStreams(speakers({kMono}), speakers({kLeft, kRight}), {route(kCentre, centre)}, out);
    EXPECT_TRUE(out.empty()) << "no stream matches the destination's speakers";
    auto* stereo = node<VstDirectMonitoringStereoBalanceNode>();
    // The source is stereo, so the stream keeps its right speaker instead of turning into mono,
    // and only the right gain gets the connection.
    stereo->collectStreams(speakers({kLeft, kRight}), speakers({kLeft, kRight}), {route(kRight, right)}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->getSpeakerType(), kRight);
    EXPECT_EQ(stereo->countRightConnections(), 1);
    EXPECT_EQ(stereo->countLeftConnections(), 0);
}

TEST_F(DirectMonitoringGraphTest, RoutesThatNeverReachedAnInputAreDropped)
{
    IPtr<VstDirectMonitoringConnection> reached;
    IPtr<VstDirectMonitoringConnection> detached;
    auto* gain = node<VstDirectMonitoringGainNode>();
    VstDirectMonitoringStreams out;
    // Both routes are collected while their inputs are still open, so the node holds two
    // connections until the detached ones are dropped.
    gain->collectStreams(speakers({kLeft, kRight}), speakers({kLeft, kRight}),
                         {route(kLeft, reached), route(kRight, detached)}, out);
    reached->setInputPort(in2_);
    ASSERT_EQ(gain->countConnections(), 2);
    // Only the route that was given in2_ stays. The node itself remains in the graph, whatever
    // connections it loses.
    gain->dropDetachedConnections();
    EXPECT_EQ(gain->countConnections(), 1);
    EXPECT_EQ(graph_->countNodes(), 1);
    // The graph's reference is what kept the node alive since node() released its own, so the
    // pointer is not used after this.
    graph_->removeNode(gain);
    EXPECT_EQ(graph_->countNodes(), 0);
}

} // namespace
} // namespace vorn
