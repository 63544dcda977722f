// Tests of the engine root device end to end over the null device: the processing root runs per
// buffer and its output reaches the device sample by sample; rate and block-size changes while
// playing restart cleanly and keep every setting; refusals, a device that stops calling back or
// disappears, and the engine settings with their migration.
#include "vstprocessor/vstdeck.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstmixer/vstchannel.h"
#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/emptymixer.h"
#include "vstprocessor/vstopoutputpatcher.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstperformanceanalyser.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocessunit.h"

#include "audio/primitives/optaudioprimitives.h"
#include "audio/primitives/optchannelsplitter.h"
#include "audiofile/audiofilehandler.h"

#include "base/classfactory.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/tests/testlanguage.h"
#include "devices/pstudio.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/shell/ualertbox.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "transport/tests/timersource.h"
#include "transport/tgtransport.h"
#include "transport/tscrubclockprovider.h"
#include "transport/treferenceclock.h"
#include "transport/ttime.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"
#include "testgate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::VelkorComponent;
using testing::deliverUntil;

// A tone with a period of 100 frames, exactly periodic as floats; channel 1 is never 0.
float toneSample(int64_t frame, int32_t channel)
{
    return static_cast<float>(0.5 * std::sin(2.0 * M_PI * double(frame % 100) / 100.0 + channel));
}

// Writes the tone into the hardware output ports' buffers, continuing across restarts.
class ToneUnit : public VstProcessUnit
{
public:
    ToneUnit() { setName("tone"); }

    bool process() override
    {
        const int32_t frames = getBlockFrames();
        for (int32_t c = 0; c < 2; ++c)
            if (PVelkorDevicePort* port = ports[c].load(); float* buffer = port ? port->getBuffer() : nullptr)
                for (int32_t f = 0; f < frames; ++f)
                    buffer[f] = toneSample(made + f, c);
        made += frames;
        blocks.fetch_add(1);
        return true;
    }
    void fadeIn() override { fadeIns.fetch_add(1); }

    // Set by the test thread while the engine may run: a unit without ports writes nothing.
    std::atomic<PVelkorDevicePort*> ports[2] = {};
    int64_t made = 0;
    std::atomic<int64_t> blocks{0};
    std::atomic<int32_t> fadeIns{0};
};

// The engine device, recording the messages it hears.
class RecordingDeck : public VstDeck
{
public:
    explicit RecordingDeck(VstProcessRoot* root) : VstDeck(root) {}
    int64_t notify(FMessage* message) override
    {
        heard.push_back(message->getId().text8());
        return VstDeck::notify(message);
    }
    void updateDone(int32_t message) override { rateHandlings += message == kMsgSampleRateHandled; }
    bool hasHeard(const char* id) const { return std::find(heard.begin(), heard.end(), id) != heard.end(); }
    std::vector<std::string> heard;
    // The announcements that the sample rate handling ended.
    int32_t rateHandlings = 0;
};

// Which device the setup activates first: the driver front end, or the engine device, as the
// program's studio does (the engine device joins the studio before the front end).
enum class Activation { kDriverFirst, kEngineFirst };

// The driver front end with the null device, its output ports in use, a root with the tone
// unit, and the engine device over them.
class EngineSetup
{
public:
    explicit EngineSetup(Activation order = Activation::kDriverFirst)
    {
        FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
        FDefaults* engine = FDefaultPool::instance().getSection(VstDeck::kName, 0, true);
        engine->setInt("MultiProcessing", 0);
        manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
        root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        unit = IPtr<ToneUnit>::adopt(new ToneUnit());
        root->addChild(unit.get());
        deck = IPtr<RecordingDeck>::adopt(new RecordingDeck(root.get()));
        if (order == Activation::kEngineFirst)
            deck->activate();
        manager->activate();
        device = manager->getCurrentDevice();
        if (!device)
            return;
        for (int32_t c = 0; c < 2; ++c) {
            unit->ports[c] = static_cast<PVelkorDevicePort*>(device->getInput(c));
            peers.push_back(IPtr<PPort>::adopt(new PMultiOutput(nullptr, "bus pin")));
            unit->ports[c].load()->connect(peers.back().get());
        }
        void* object = nullptr;
        component.get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object);
        hardware = static_cast<IVelkorNullDevice*>(object);
    }

    ~EngineSetup()
    {
        if (hardware) {
            hardware->setCapture(nullptr, 0);
            hardware->release();
        }
        deck->deactivate();
        manager->deactivate();
        for (auto& peer : peers)
            peer->disconnectAll();
        root->removeChild(unit.get());
        FDefaultPool::instance().removeSection("VELKOR", 0);
        FDefaultPool::instance().removeSection(VstDeck::kName, 0);
    }

    // Captures frames of what the device plays; false when they did not come in time.
    bool capture(std::vector<float>& played, int64_t frames)
    {
        played.assign(size_t(frames * 2), 99.0f);
        hardware->setCapture(played.data(), frames);
        return deliverUntil([&] { return hardware->getCapturedFrames() == frames; }, std::chrono::milliseconds(5000));
    }

    VelkorComponent component;
    IPtr<PVelkorManager> manager;
    IPtr<VstProcessRoot> root;
    IPtr<ToneUnit> unit;
    IPtr<RecordingDeck> deck;
    PVelkorDevice* device = nullptr;
    IVelkorNullDevice* hardware = nullptr;
    std::vector<IPtr<PPort>> peers;
};

// Checks that the played frames are silence or the tone, each tone frame the one after the
// previous tone frame; answers the number of tone frames.
int64_t checkContinuousTone(const std::vector<float>& played)
{
    int64_t next = -1;
    int64_t toneFrames = 0;
    for (size_t f = 0; f < played.size() / 2; ++f) {
        const float left = played[f * 2];
        const float right = played[f * 2 + 1];
        if (right == 0.0f) {
            EXPECT_EQ(left, 0.0f) << "frame " << f;
            continue;
        }
        if (next < 0) {
            for (int64_t k = 0; k < 100 && next < 0; ++k)
                if (toneSample(k, 0) == left && toneSample(k, 1) == right)
                    next = k;
            EXPECT_GE(next, 0) << "frame " << f << " is not the tone";
            if (next < 0)
                return toneFrames;
        }
        if (left != toneSample(next, 0) || right != toneSample(next, 1)) {
            ADD_FAILURE() << "frame " << f << " breaks the tone";
            return toneFrames;
        }
        ++next;
        ++toneFrames;
    }
    return toneFrames;
}

TEST(VstDeck, EngineRootRunsTheGraphPerBufferAndItsOutputReachesTheDevice)
{
    EngineSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_NE(setup.hardware, nullptr);
    EXPECT_EQ(VstDeck::getEngineDevice(), setup.deck.get());
    // Activation ran in activate(); the root is started by the engine device's activation.
    ASSERT_TRUE(setup.deck->activate());
    EXPECT_FALSE(setup.root->isStopped());
    EXPECT_EQ(setup.root->getBlockFrames(), setup.manager->getBlockSize());
    EXPECT_EQ(setup.root->getSampleRate(), setup.manager->getSampleRate());
    std::vector<float> played;
    ASSERT_TRUE(setup.capture(played, 4096));
    // Sample by sample: the tone from the unit's first frame on, every frame exact.
    size_t first = 0;
    while (first < played.size() / 2 && played[first * 2 + 1] == 0.0f)
        ++first;
    ASSERT_LT(first, played.size() / 2);
    EXPECT_EQ(checkContinuousTone(played), int64_t(played.size() / 2 - first));
}

TEST(VstDeck, AnEngineActivatedBeforeTheDriverFrontEndRunsAtTheBlockSizeOfTheDriverItOpens)
{
    EngineSetup setup(Activation::kEngineFirst);
    ASSERT_NE(setup.device, nullptr);
    ASSERT_NE(setup.hardware, nullptr);
    // The null device's own block size, not the front end's answer without a device.
    EXPECT_EQ(setup.manager->getBlockSize(), 256);
    EXPECT_EQ(setup.root->getBlockFrames(), setup.manager->getBlockSize());
    EXPECT_EQ(setup.root->getSampleRate(), setup.manager->getSampleRate());
    // Every frame of every buffer carries the tone: none is left silent behind a shorter block.
    std::vector<float> played;
    ASSERT_TRUE(setup.capture(played, 4096));
    size_t first = 0;
    while (first < played.size() / 2 && played[first * 2 + 1] == 0.0f)
        ++first;
    ASSERT_LT(first, played.size() / 2);
    EXPECT_EQ(checkContinuousTone(played), int64_t(played.size() / 2 - first));
}

// As the program's studio activates them, the engine device first: a stored driver that refuses
// to open is tried once, and the engine runs on the null device it falls back to, which is not
// closed and opened again when the front end comes up.
TEST(VstDeck, AStoredDriverThatRefusesIsTriedOnceAndTheEngineRunsOnItsFallback)
{
    VelkorComponent component;
    testing::RefusingDriverComponent refusing(component.get());
    FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", refusing.kRefusingDriverName);
    FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", 0);
    {
        auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(&refusing));
        auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
        auto deck = IPtr<RecordingDeck>::adopt(new RecordingDeck(root.get()));
        ASSERT_TRUE(deck->activate());
        ASSERT_TRUE(manager->activate());
        EXPECT_EQ(refusing.refusals, 1);
        EXPECT_EQ(refusing.opens, 1);
        EXPECT_EQ(refusing.closes, 0);
        ASSERT_NE(manager->getCurrentDevice(), nullptr);
        EXPECT_STREQ(manager->getCurrentDevice()->getName(), kVelkorNullDriverName);
        EXPECT_EQ(root->getBlockFrames(), manager->getBlockSize());
        EXPECT_TRUE(manager->isRunning());
        EXPECT_FALSE(root->isStopped());
        const int64_t buffers = root->countDriverBuffers();
        EXPECT_TRUE(deliverUntil([&] { return root->countDriverBuffers() > buffers + 4; }));
        deck->deactivate();
        manager->deactivate();
    }
    FDefaultPool::instance().removeSection("VELKOR", 0);
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

TEST(VstDeck, AnEngineDeactivatedAfterItsDriverStoppedDoesNotWaitForTheDriversAnswer)
{
    EngineSetup setup(Activation::kEngineFirst);
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > 4; }));
    // The studio deactivates its devices in reverse order: the front end, which stops the
    // driver, before the engine device.
    ASSERT_TRUE(setup.manager->deactivate());
    const int64_t limitsRunOut = setup.root->countAcknowledgeLimitsRunOut();
    ASSERT_TRUE(setup.deck->deactivate());
    // A stop that waits for a driver that no longer calls back waits out the whole limit.
    EXPECT_EQ(setup.root->countAcknowledgeLimitsRunOut(), limitsRunOut) << "the stop waited for the driver's answer";
    EXPECT_TRUE(setup.root->isStopped());
}

// A unit whose block waits until the test opens its gate, however long a stop waits for it.
class GatedUnit : public VstProcessUnit
{
public:
    GatedUnit() { setName("gate"); }

    bool process() override
    {
        gate_.pass();
        return true;
    }
    bool waitEntered() { return gate_.waitEntered(); }
    void open() { gate_.open(); }
    bool isOpen() { return gate_.isOpen(); }

private:
    testing::TestGate gate_;
};

class LimitedRoot : public VstProcessRoot
{
public:
    using VstProcessRoot::setLeaveLimit;
};

// The null driver's engine with a unit whose block does not return until its gate opens, and a
// leave limit of 200 ms: the driver's call is inside the unit once made. The guard opens the
// gate once the test is done with the call (release), or after 20 s of hanging.
struct HeldEngine
{
    HeldEngine()
    {
        FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", kVelkorNullDriverName);
        FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("MultiProcessing", 0);
        manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
        root = IPtr<LimitedRoot>::adopt(new LimitedRoot());
        root->setLeaveLimit(200);
        root->addChild(gate.get());
        deck = IPtr<RecordingDeck>::adopt(new RecordingDeck(root.get()));
        activated = deck->activate() && manager->activate();
        frames = manager->getBlockSize();
        rate = manager->getSampleRate();
        held = activated && gate->waitEntered();
        guard = std::thread([this] {
            for (int32_t i = 0; i < 200 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate->open();
        });
    }
    ~HeldEngine()
    {
        release();
        FDefaultPool::instance().removeSection("VELKOR", 0);
        FDefaultPool::instance().removeSection(VstDeck::kName, 0);
    }
    // Opens the gate and waits for the guard.
    void release()
    {
        done.store(true);
        if (guard.joinable())
            guard.join();
    }
    // Runs the deck's idle until the root runs, 2 ms apart, at most 500 times.
    void idleUntilRunning()
    {
        FMessage idle("Idle");
        for (int32_t i = 0; i < 500 && root->isStopped(); ++i) {
            deck->notify(&idle);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Takes the mixer from the deck, deactivates the deck and the driver and lets the deck go;
    // whether the deck's deactivation succeeded.
    bool deactivate()
    {
        deck->setMixer(nullptr);
        const bool deactivated = deck->deactivate();
        manager->deactivate();
        deck = nullptr;
        return deactivated;
    }

    VelkorComponent component;
    IPtr<GatedUnit> gate = IPtr<GatedUnit>::adopt(new GatedUnit());
    IPtr<PVelkorManager> manager;
    IPtr<LimitedRoot> root;
    IPtr<RecordingDeck> deck;
    bool activated = false;
    bool held = false;
    int32_t frames = 0;
    double rate = 0.0;
    std::atomic<bool> done{false};
    std::thread guard;
};

// The driver's call stays inside a unit that does not return: the deactivation gives up on it
// instead of hanging, and neither the device's nor the test's release frees what that call runs
// when it returns at last.
TEST(VstDeck, DeactivationGivesUpOnACallThatDoesNotReturnAndKeepsWhatItRuns)
{
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    const bool answer = engine.deck->deactivate();
    EXPECT_FALSE(engine.gate->isOpen()) << "the deactivation waited for the unit to return";
    EXPECT_FALSE(answer);
    engine.deck = nullptr;
    EXPECT_FALSE(engine.gate->isOpen()) << "the releases waited for the unit to return";
    engine.release();
    // Waits until the driver's call has returned through the root.
    EXPECT_EQ(engine.component.get()->setProcessor(nullptr), kResultOk);
    // The deactivation's stop holds once the call has left: a stop and resume restarts nothing.
    engine.root->stopProcessing();
    engine.root->resumeProcessing();
    EXPECT_TRUE(engine.root->isStopped());
    EXPECT_EQ(engine.root->getPendingRestarts(), 0);
    engine.root = nullptr;
    engine.manager->deactivate();
}

// The driver's call stays inside a unit that does not return: a new block size gives up on it
// instead of hanging the GUI thread, and leaves the driver as it was, since the call still runs
// on the driver's buffers. Once the call has returned, the deactivation closes the graph and
// detaches. (A new sample rate: VstDeckRateQuestion, which answers the alert it brings.)
TEST(VstDeck, ABlockSizeChangeGivesUpOnACallThatDoesNotReturn)
{
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    ::testing::internal::CaptureStderr();
    const bool answer = engine.deck->setBlockSize(engine.frames * 2);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(engine.gate->isOpen()) << "the change waited for the unit to return";
    EXPECT_FALSE(answer);
    EXPECT_EQ(engine.manager->getBlockSize(), engine.frames);
    EXPECT_EQ(engine.manager->getSampleRate(), engine.rate);
    EXPECT_FALSE(engine.root->isGraphClosed());
    EXPECT_TRUE(engine.root->isStopped());
    // The idle looks at the graph without waiting for the call while it is still inside: a wait
    // would run out the leave limit, since the call stays inside until the release below.
    FMessage idle("Idle");
    const int64_t limitsRunOut = engine.root->countLeaveLimitsRunOut();
    engine.deck->notify(&idle);
    EXPECT_EQ(engine.root->countLeaveLimitsRunOut(), limitsRunOut) << "the idle waited for the call inside";
    EXPECT_TRUE(engine.root->isStopped());
    engine.release();
    // Once the call has returned, the idle alone restarts the engine.
    engine.idleUntilRunning();
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_TRUE(engine.root->hasLeftOrder());
    EXPECT_EQ(engine.root->getBlockFrames(), engine.manager->getBlockSize());
    EXPECT_TRUE(engine.deck->deactivate());
    EXPECT_TRUE(engine.root->isGraphClosed());
    engine.manager->deactivate();
    engine.deck = nullptr;
}

// The driver tells of a new block size while its call stays inside a unit that does not
// return: the close gives up, and the driver takes the new size once the call has left. A stop
// and resume meanwhile runs nothing on the old graph; the idle makes the graph anew for the
// driver's size and runs it.
TEST(VstDeck, AReopeningOwedSinceAGivenUpCloseIsDoneOnceTheCallHasLeft)
{
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    VstProcessRoot* root = engine.root.get();
    ASSERT_EQ(root->getBlockFrames(), engine.frames);
    FMessage changed("blockSizeChanged");
    ::testing::internal::CaptureStderr();
    engine.deck->notify(&changed);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(engine.gate->isOpen()) << "the restart waited for the unit to return";
    EXPECT_TRUE(root->isStopped());
    engine.release();
    ASSERT_TRUE(deliverUntil([&] { return root->pollOrderLeft(); }));
    ASSERT_TRUE(engine.manager->setBlockSize(engine.frames * 2));
    ASSERT_EQ(engine.manager->getBlockSize(), engine.frames * 2);
    root->stopProcessing();
    root->resumeProcessing();
    EXPECT_TRUE(root->isStopped()) << "the old graph ran on";
    FMessage idle("Idle");
    engine.deck->notify(&idle);
    EXPECT_FALSE(root->isStopped());
    EXPECT_FALSE(root->isReopenOwed());
    EXPECT_EQ(root->getBlockFrames(), engine.frames * 2);
    const int64_t buffers = root->countDriverBuffers();
    EXPECT_TRUE(deliverUntil([&] { return root->countDriverBuffers() > buffers + 4; }));
    EXPECT_TRUE(engine.deactivate());
}

// A stop gave up on the driver's call inside a unit that does not return: a new pre-record time
// is held without waiting for the call, on whatever thread it comes.
TEST(VstDeck, APreRecordTimeDoesNotWaitForACallThatStayedInsideAStoppedRoot)
{
    testing::EmptyMixer mixer;
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    engine.deck->setMixer(&mixer);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(engine.deck->setBlockSize(engine.frames * 2));
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(engine.root->isStopped());
    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    ::testing::internal::CaptureStderr();
    std::thread change([&] {
        engine.deck->setPreRecordSeconds(10.0);
        returned.set_value();
    });
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the change waited for the unit to return";
    EXPECT_FALSE(engine.gate->isOpen());
    engine.release();
    change.join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine.deck->getPreRecordSeconds(), 10.0);
    engine.deck->setMixer(nullptr);
    engine.idleUntilRunning();
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_TRUE(engine.deactivate());
}

// A mixer without channels that counts the walks over its input channels, which the rings'
// resize makes once each time it runs. Given a root, its engine restart closes and reopens the
// root's graph, as the mixer device's does.
class InputWalkMixer final : public testing::EmptyMixer
{
public:
    void restartEngine(bool) override
    {
        if (root && root->closeGraph())
            root->reopenGraph();
    }
    int32_t countChannelsOfKind(int32_t kind) const override
    {
        if (kind == kChannelInput)
            ++inputWalks;
        return 0;
    }

    VstProcessRoot* root = nullptr;
    mutable int32_t inputWalks = 0;
};

// The driver's call stays inside a unit of the running engine: a new pre-record time stops
// the root without waiting past its leave limit for the call, and leaves the rings' resize owed
// to the idle; once the call has left, the idle resizes them while the root is still stopped
// and restarts the engine once, and the next idle owes no resize.
TEST(VstDeck, APreRecordTimeDoesNotWaitForACallThatStaysInsideARunningRoot)
{
    InputWalkMixer mixer;
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    ASSERT_FALSE(engine.root->isStopped());
    engine.deck->setMixer(&mixer);
    testing::GatedThreads threads([&] { engine.release(); });
    ::testing::internal::CaptureStderr();
    const bool returned = threads.returnsWithin([&] { engine.deck->setPreRecordSeconds(10.0); }, std::chrono::seconds(5));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(returned) << "the change waited for the unit to return";
    EXPECT_FALSE(engine.gate->isOpen());
    EXPECT_TRUE(engine.root->isStopped());
    EXPECT_EQ(mixer.inputWalks, 0) << "the rings were resized under the call";
    threads.openAndJoin();
    EXPECT_EQ(engine.deck->getPreRecordSeconds(), 10.0);
    const int64_t restarts = engine.root->countRestarts();
    engine.idleUntilRunning();
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_EQ(engine.root->countRestarts() - restarts, 1) << "the resize stopped the restarted root again";
    EXPECT_EQ(mixer.inputWalks, 1) << "the rings were resized once";
    FMessage idle("Idle");
    engine.deck->notify(&idle);
    EXPECT_EQ(mixer.inputWalks, 1) << "the resize is still owed";
    EXPECT_EQ(engine.root->countRestarts() - restarts, 1);
    EXPECT_TRUE(engine.deactivate());
}

// A new pre-record time's stop gave up on the driver's call inside a unit, and the rings'
// resize is owed while the root runs again. A device reset then restarts the engine at the next
// idle: the rings are resized under the restart's stop, which is the engine's only restart.
TEST(VstDeck, ADeviceResetsRestartWithARingResizeOwedIsTheOnlyRestart)
{
    InputWalkMixer mixer;
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    mixer.root = engine.root.get();
    engine.deck->setMixer(&mixer);
    ::testing::internal::CaptureStderr();
    engine.deck->setPreRecordSeconds(10.0);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(engine.root->isRestartOwed());
    engine.release();
    ASSERT_TRUE(testing::waitFor([&] { return engine.root->pollOrderLeft(); }));
    engine.root->processPendingRestarts();
    ASSERT_FALSE(engine.root->isStopped());
    ASSERT_EQ(mixer.inputWalks, 0);
    FMessage reset("deviceWasReset");
    engine.deck->notify(&reset);
    const int64_t restarts = engine.root->countRestarts();
    FMessage idle("Idle");
    engine.deck->notify(&idle);
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_EQ(mixer.inputWalks, 1) << "the rings were resized once";
    EXPECT_EQ(engine.root->countRestarts() - restarts, 1) << "the resize and the reset each restarted the root";
    engine.deck->notify(&idle);
    EXPECT_EQ(mixer.inputWalks, 1) << "the resize is still owed";
    EXPECT_EQ(engine.root->countRestarts() - restarts, 1);
    EXPECT_TRUE(engine.deactivate());
}

// The driver's call stays inside a unit of the running engine, and a new pre-record time's stop
// gave up on it, owing the restart: a latency change then marks the rebuild without waiting for
// the call again (the leave limit is now longer than the test waits). Once the call has left,
// the idle's owed restart, the only one, makes the rebuild.
TEST(VstDeck, ALatencyChangeDoesNotWaitAgainForACallAnOwedRestartWaitsFor)
{
    testing::EmptyMixer mixer;
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    engine.deck->setMixer(&mixer);
    ::testing::internal::CaptureStderr();
    engine.deck->setPreRecordSeconds(10.0);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(engine.root->isStopped());
    ASSERT_TRUE(engine.root->isRestartOwed());
    engine.root->setLeaveLimit(15000);
    testing::GatedThreads threads([&] { engine.release(); });
    FMessage latency("latencyChanged");
    const bool returned = threads.returnsWithin([&] { engine.deck->notify(&latency); }, std::chrono::seconds(5));
    const bool inside = !engine.gate->isOpen();
    const bool marked = engine.root->isGraphChanged();
    threads.openAndJoin();
    EXPECT_TRUE(returned) << "the latency change waited for the unit to return";
    EXPECT_TRUE(inside);
    EXPECT_TRUE(marked);
    const int64_t restarts = engine.root->countRestarts();
    engine.idleUntilRunning();
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_FALSE(engine.root->isGraphChanged()) << "the restart made no rebuild";
    EXPECT_EQ(engine.root->countRestarts() - restarts, 1);
    EXPECT_TRUE(engine.deactivate());
}

// Settings loaded while the driver's call stays inside a unit that does not return: the switch
// to multiprocessing gives up, and the stored setting says what the graph does, not what was
// asked; once the call has left, the restart owed runs the graph as the setting says.
TEST(VstDeck, AMultiprocessingSettingTheGraphCouldNotTakeIsStoredAsTheGraphRuns)
{
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    if (!engine.root->canUseMultiprocessing())
        GTEST_SKIP() << "one usable processor: multiprocessing is never switched";
    ASSERT_FALSE(engine.root->isMultiprocessing());
    FDefaults* section = FDefaultPool::instance().getSection(VstDeck::kName, 0, true);
    section->setInt("MultiProcessing", 1);
    ::testing::internal::CaptureStderr();
    engine.deck->loadSettings();
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(engine.gate->isOpen()) << "the switch waited for the unit to return";
    EXPECT_FALSE(engine.root->isMultiprocessing());
    int32_t value = -1;
    ASSERT_TRUE(section->getIntChecked("MultiProcessing", value));
    EXPECT_EQ(value, 0);
    engine.release();
    ASSERT_TRUE(deliverUntil([&] { return engine.root->pollOrderLeft(); }));
    engine.root->processPendingRestarts();
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_FALSE(engine.root->isMultiprocessing());
    EXPECT_TRUE(engine.deactivate());
}

// A producer operator with the tone, an output patcher and the engine's device output bus,
// whose pins connect to the driver's output ports: the graph's path to the hardware.
class OutputBusUnit : public VstProcessUnit
{
public:
    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kRight = 2;

    OutputBusUnit()
    {
        setName("output bus unit");
        ASpeakerArrangement stereo;
        stereo.addSpeaker(kLeft);
        stereo.addSpeaker(kRight);
        bus->setArrangements(&stereo, &stereo);
        patcher->setDestination(bus);
        producer->setOutputArrangement(0, &stereo);
        producer->setInputBusCount(0);
        patcher->connectInput(producer, 0, kLeft, 0, kLeft);
        patcher->connectInput(producer, 0, kRight, 0, kRight);
    }

    // Binds every operator's buffers to the current block size and device buffers.
    void start() override
    {
        for (VstOperator* op : {static_cast<VstOperator*>(producer.get()), static_cast<VstOperator*>(patcher.get()),
                                static_cast<VstOperator*>(bus.get())}) {
            op->setSampleRate(getSampleRate());
            op->setBlockSize(getBlockFrames(), getRampFrames());
            op->setSlotCount(1);
        }
        producer->prepareBuffers(pool);
        patcher->prepareBuffers(pool);
        bus->prepareBuffers(pool);
        bus->start();
        VstProcessUnit::start();
    }
    void fadeIn() override
    {
        fadeIns.fetch_add(1);
        bus->fadeIn();
    }
    void fadeOut() override { bus->fadeOut(); }

    bool process() override
    {
        const int32_t frames = getBlockFrames();
        for (int32_t c = 0; c < 2; ++c) {
            float* out = producer->getOutputs(0)[c];
            for (int32_t f = 0; f < frames; ++f)
                out[f] = toneSample(made + f, c);
        }
        made += frames;
        patcher->refreshRing();
        patcher->process();
        bus->process();
        blocks.fetch_add(1);
        return true;
    }

    IPtr<ABufferPool> pool = IPtr<ABufferPool>::adopt(new ABufferPool());
    IPtr<VstOperator> producer = IPtr<VstOperator>::adopt(new VstOperator());
    IPtr<VstOpOutputPatcher> patcher = IPtr<VstOpOutputPatcher>::adopt(new VstOpOutputPatcher("to output"));
    IPtr<VstOpVelkorOutputBus> bus = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Stereo Out", true));
    int64_t made = 0;
    std::atomic<int64_t> blocks{0};
    std::atomic<int32_t> fadeIns{0};
};

TEST(VstDeck, GraphReachesTheDeviceThroughTheDeviceOutputBus)
{
    installOptAudioprimitives();
    installOptChannelSplitter();
    {
        EngineSetup setup;
        ASSERT_NE(setup.hardware, nullptr);
        // The tone unit stays silent: only the bus path reaches the device.
        setup.unit->ports[0] = nullptr;
        setup.unit->ports[1] = nullptr;
        for (auto& peer : setup.peers)
            peer->disconnectAll();
        auto path = IPtr<OutputBusUnit>::adopt(new OutputBusUnit());
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_TRUE(path->bus->getPin(c)->connect(setup.device->getInput(c)));
        EXPECT_EQ(static_cast<PVelkorDevicePort*>(setup.device->getInput(1))->getSpeaker(), OutputBusUnit::kRight);
        setup.root->addChild(path.get());
        ASSERT_TRUE(setup.deck->activate());
        std::vector<float> played;
        ASSERT_TRUE(setup.capture(played, 4096));
        const int32_t frames = setup.manager->getBlockSize();
        size_t first = 0;
        while (first < played.size() / 2 && played[first * 2 + 1] == 0.0f)
            ++first;
        // The first block fades in; every frame after it is the tone exactly.
        ASSERT_LT(first + size_t(frames), played.size() / 2);
        const std::vector<float> tail(played.begin() + std::ptrdiff_t((first + size_t(frames)) * 2), played.end());
        EXPECT_EQ(checkContinuousTone(tail), int64_t(tail.size() / 2));
        EXPECT_GT(path->blocks.load(), 0);
        setup.deck->deactivate();
        path->bus->disconnectAllPins();
        setup.root->removeChild(path.get());
    }
    releaseOptChannelSplitter();
    releaseOptAudioprimitives();
}

TEST(VstDeck, RateAndBlockSizeChangesWhilePlayingRestartCleanlyAndKeepTheSettings)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    setup.deck->setPreRecordSeconds(2.5);
    setup.deck->setRecordBitDepth(24);
    setup.deck->setRecordShiftSamples(7);
    setup.deck->setScrubVolume(0.25);
    setup.deck->setAutoMonitoringMode(2);
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > 4; }));
    const int32_t fadeIns = setup.unit->fadeIns.load();

    std::vector<float> played(size_t(8192 * 2), 99.0f);
    setup.hardware->setCapture(played.data(), 8192);
    ASSERT_TRUE(deliverUntil([&] { return setup.hardware->getCapturedFrames() > 1000; }));
    // Until the change stops the engine every frame it plays is the tone.
    const int64_t playedBefore = setup.hardware->getCapturedFrames();
    setup.deck->setSampleRate(48000.0, 1.0, true);
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
    EXPECT_EQ(setup.root->getSampleRate(), 48000.0);
    EXPECT_EQ(setup.deck->getSampleRate(), 48000.0);
    EXPECT_TRUE(setup.manager->isRunning());
    // The restart's first block fades in: the engine plays at the new rate before the next change
    // (a busy machine may have filled much of the capture before the restart was done).
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->fadeIns.load() > fadeIns; }));
    ASSERT_TRUE(deliverUntil([&] { return setup.hardware->getCapturedFrames() > 4000; }));
    ASSERT_TRUE(setup.deck->setBlockSize(128));
    EXPECT_EQ(setup.root->getBlockFrames(), 128);
    EXPECT_EQ(VstProcessRoot::getSharedBufferFrames(), 128);
    ASSERT_TRUE(deliverUntil([&] { return setup.hardware->getCapturedFrames() == 8192; }, std::chrono::milliseconds(5000)));
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->fadeIns.load() > fadeIns + 1; }));
    EXPECT_EQ(setup.unit->fadeIns.load(), fadeIns + 2);
    // Across both restarts the tone goes on from where it stopped, however long each restart
    // left the device silent; once the engine plays again, the tone comes without a gap.
    EXPECT_GE(checkContinuousTone(played), playedBefore);
    std::vector<float> steady;
    ASSERT_TRUE(setup.capture(steady, 4096));
    EXPECT_EQ(checkContinuousTone(steady), 4096);

    EXPECT_EQ(setup.deck->getPreRecordSeconds(), 2.5);
    EXPECT_EQ(setup.deck->getRecordBitDepth(), 24);
    EXPECT_EQ(setup.deck->getRecordShiftSamples(), 7);
    EXPECT_EQ(setup.deck->getScrubVolume(), 0.25);
    EXPECT_EQ(setup.deck->getAutoMonitoringMode(), 2);
    EXPECT_EQ(setup.manager->getBlockSize(), 128);
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
}

// The studio suspends its devices while the projects change places: the engine's blocks stop
// until it resumes them, though the device goes on calling, and run again after. A root not yet
// started stays stopped.
TEST(VstDeck, TheStudiosSuspensionHoldsTheEnginesBlocksUntilItResumes)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.root->isStopped());
    setup.deck->suspend();
    setup.deck->resume();
    EXPECT_TRUE(setup.root->isStopped());
    ASSERT_TRUE(setup.deck->activate());
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > 4; }));
    setup.deck->suspend();
    EXPECT_TRUE(setup.root->isStopped());
    const int64_t held = setup.unit->blocks.load();
    const int64_t buffers = setup.root->countDriverBuffers();
    ASSERT_TRUE(deliverUntil([&] { return setup.root->countDriverBuffers() > buffers + 4; }));
    EXPECT_EQ(setup.unit->blocks.load(), held);
    setup.deck->resume();
    EXPECT_FALSE(setup.root->isStopped());
    EXPECT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > held + 4; }));
    // Suspended twice before the resume (the studio's pass runs again when its devices change):
    // the resume still starts the engine.
    setup.deck->suspend();
    setup.deck->suspend();
    EXPECT_TRUE(setup.root->isStopped());
    setup.deck->resume();
    EXPECT_FALSE(setup.root->isStopped());
}

// A buffer size a case chooses is kept for the null device, as the user's choice is: the next
// case's engine opens the device at its default all the same.
TEST(VstDeck, TheNextSetupOpensTheNullDeviceAtItsDefaultBufferSizeWhateverACaseChose)
{
    int32_t opened = 0;
    {
        EngineSetup setup;
        ASSERT_NE(setup.device, nullptr);
        opened = setup.manager->getBlockSize();
        const int32_t chosen = opened == 128 ? 256 : 128;
        ASSERT_TRUE(setup.deck->setBlockSize(chosen));
        ASSERT_EQ(setup.manager->getBlockSize(), chosen);
    }
    EngineSetup next;
    ASSERT_NE(next.device, nullptr);
    EXPECT_EQ(next.manager->getBlockSize(), opened);
}

// A refused rate: AHardwareRateNotTakenIsSaidAtTheNextIdleAndTheEnginePlaysOn.
TEST(VstDeck, RefusedBlockSizeKeepsTheEnginePlaying)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    const int32_t frames = setup.manager->getBlockSize();
    EXPECT_FALSE(setup.deck->setBlockSize(5));
    EXPECT_EQ(setup.manager->getBlockSize(), frames);
    const int64_t blocks = setup.unit->blocks.load();
    EXPECT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > blocks + 4; }));
    std::vector<float> played;
    ASSERT_TRUE(setup.capture(played, 2048));
    EXPECT_GT(checkContinuousTone(played), 1500);
}

TEST(VstDeck, HardwareReleasedInTheBackgroundStreamsAgainInTheForeground)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    ASSERT_TRUE(setup.manager->isRunning());
    setup.deck->setEngineFlag(VstDeck::kReleaseHardware, true);
    setup.deck->setApplicationActive(false);
    EXPECT_FALSE(setup.manager->isRunning());
    setup.deck->setApplicationActive(true);
    EXPECT_TRUE(setup.manager->isRunning());
    std::vector<float> played;
    ASSERT_TRUE(setup.capture(played, 2048));
    EXPECT_GT(checkContinuousTone(played), 1500);
}

TEST(VstDeck, DeviceThatStopsCallingBackOrDisappearsNeverHangsTheEngine)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > 2; }));
    const int64_t stalls = setup.root->countStalls();
    setup.hardware->holdCallbacks(true);
    const int32_t fadeIns = setup.unit->fadeIns.load();
    // The watchdog's "velkorStopped" restarts the driver and the engine, which does not wait
    // for a fade-out from a driver that does not call back.
    ASSERT_TRUE(deliverUntil([&] { return setup.deck->hasHeard("velkorStopped"); }));
    // The gap the restart leaves in the output is counted as a stall.
    EXPECT_GT(setup.root->countStalls(), stalls);
    EXPECT_TRUE(setup.manager->isRunning());
    EXPECT_FALSE(setup.root->isStopped());
    setup.hardware->holdCallbacks(false);
    EXPECT_TRUE(deliverUntil([&] { return setup.unit->fadeIns.load() > fadeIns; }));
    std::vector<float> played;
    ASSERT_TRUE(setup.capture(played, 2048));
    EXPECT_GT(checkContinuousTone(played), 1000);

    setup.hardware->unplug();
    ASSERT_TRUE(deliverUntil([&] { return setup.device->getDriverDevice() == nullptr; }));
    EXPECT_FALSE(setup.manager->isRunning());
    // The same driver again: the engine plays through the new device's ports. The old device's
    // ports go while the new device may already call back, so the unit lets them go first.
    for (int32_t c = 0; c < 2; ++c)
        setup.unit->ports[c] = nullptr;
    PVelkorDevice* again = setup.manager->selectDriver(kVelkorNullDriverName, true);
    ASSERT_NE(again, nullptr);
    for (int32_t c = 0; c < 2; ++c)
        setup.unit->ports[c] = static_cast<PVelkorDevicePort*>(again->getInput(c));
    EXPECT_TRUE(setup.manager->isRunning());
    const int64_t blocks = setup.unit->blocks.load();
    EXPECT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > blocks + 4; }));
    setup.hardware->release();
    void* object = nullptr;
    setup.component.get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object);
    setup.hardware = static_cast<IVelkorNullDevice*>(object);
    ASSERT_TRUE(setup.capture(played, 1024));
    EXPECT_GT(checkContinuousTone(played), 500);
}

// The engine restarts the driver after the watchdog's report, but the device still makes no
// call: a change of the graph then stops the engine without waiting out the limit for the
// driver's answer.
TEST(VstDeck, AChangeWhileTheDeviceMakesNoCallDoesNotWaitForItsAnswer)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > 2; }));
    setup.hardware->holdCallbacks(true);
    ASSERT_TRUE(deliverUntil([&] { return setup.deck->hasHeard("velkorStopped"); }));
    const int64_t limitsRunOut = setup.root->countAcknowledgeLimitsRunOut();
    {
        VstScopedRootStop change(setup.root.get(), VstScopedRootStop::Wait::kUntilLeft);
        EXPECT_TRUE(setup.root->isStopped());
    }
    EXPECT_EQ(setup.root->countAcknowledgeLimitsRunOut(), limitsRunOut) << "the stop waited for the device's answer";
    EXPECT_FALSE(setup.root->isStopped());
    setup.hardware->holdCallbacks(false);
    const int64_t blocks = setup.unit->blocks.load();
    EXPECT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > blocks + 4; }));
}

TEST(VstDeck, DeviceResetRestartsTheEngineAtTheNextIdle)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    // The start's own fade-in comes with the engine's first block, on the driver's thread.
    ASSERT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > 0; }));
    const int32_t fadeIns = setup.unit->fadeIns.load();
    FMessage reset("deviceWasReset");
    EXPECT_EQ(setup.deck->notify(&reset), 1);
    EXPECT_EQ(setup.unit->fadeIns.load(), fadeIns);
    FMessage idle("Idle");
    EXPECT_EQ(setup.deck->notify(&idle), 1);
    EXPECT_TRUE(deliverUntil([&] { return setup.unit->fadeIns.load() == fadeIns + 1; }));
    EXPECT_EQ(setup.deck->notify(&idle), 1);
    EXPECT_EQ(setup.unit->fadeIns.load(), fadeIns + 1);
}

TEST(VstDeck, AMeasuredRunOfBlocksIsReportedAtTheNextIdle)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    const std::string base = ::testing::TempDir() + "deck_performance";
    std::filesystem::remove(base + ".txt");
    VstRootPerformanceAnalyser& analyser = VstRootPerformanceAnalyser::instance();
    analyser.setFileName(String().assignUtf8(base.c_str()));
    analyser.setFramesCount(8);
    FMessage idle("Idle");
    EXPECT_FALSE(setup.deck->writePendingPerformanceReport()) << "nothing measured";
    ASSERT_TRUE(analyser.arm());
    ASSERT_TRUE(deliverUntil([&] { return analyser.isReportDue(); }, std::chrono::milliseconds(5000)));
    EXPECT_EQ(setup.deck->notify(&idle), 1);
    EXPECT_FALSE(analyser.isArmed());
    std::ifstream file(base + ".txt");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Performance Validation Results:"), std::string::npos);
    EXPECT_NE(text.str().find(std::string("ASIO Driver:               ") + setup.device->getDeviceNodeName()),
              std::string::npos);
    EXPECT_NE(text.str().find("Frames measured:           8\n"), std::string::npos);
    EXPECT_NE(text.str().find("Audio Thread Count:        " + std::to_string(setup.root->getThreadCount())),
              std::string::npos);
    EXPECT_EQ(text.str().find("Sequencer Version:"), std::string::npos) << "no application object";
    analyser.setFileName(ConstString("performance"));
    analyser.setFramesCount(1000);
    std::filesystem::remove(base + ".txt");
}

TEST(VstDeck, ANewDriverTakesTheProjectsRateOrTheEngineFollowsItWithoutProject)
{
    EngineSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    ASSERT_EQ(setup.manager->getSampleRate(), 44100.0);
    FMessage toBeSet("Sample Rate to be set");

    // Without a project: the engine takes the hardware's rate.
    setup.deck->setSampleRate(48000.0, 1.0, false);
    setup.deck->notify(&toBeSet);
    EXPECT_EQ(setup.deck->getSampleRate(), 44100.0);
    EXPECT_EQ(setup.manager->getSampleRate(), 44100.0);

    // With a project: the hardware takes the project's rate.
    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(projects.get());
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
    ASSERT_TRUE(projects->addRoot(project.get()));
    ASSERT_TRUE(projects->setActiveRoot(project.get()));
    setup.deck->setSampleRate(48000.0, 1.0, false);
    setup.deck->notify(&toBeSet);
    EXPECT_EQ(setup.deck->getSampleRate(), 48000.0);
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
    projects->removeRoot(project.get());
    MProject::setInstance(nullptr);
}

class VstDeckWithController : public controllertest::ControllerTest
{
};

TEST(VstDeck, RatesShowAsKilohertzTruncatedToWholeHertz)
{
    struct Case
    {
        double rate;
        const char* text;
    };
    for (const Case& c : {Case{44100.0, "44.100 kHz"}, Case{88200.0, "88.200 kHz"}, Case{48000.9, "48.000 kHz"},
                          Case{8000.0, "8.000 kHz"}, Case{0.0, "0.000 kHz"}, Case{-5.0, "0.000 kHz"}})
        EXPECT_EQ(VstDeck::formatKilohertz(c.rate), c.text) << c.rate;
}

// The engine over the null device with an active project, the skin pack loaded as the program
// loads it (or not), and the user's answer to the question posted before the hardware's rate
// changes.
class VstDeckRateQuestion : public shelltest::ShellTest
{
protected:
    VstDeckRateQuestion()
    {
        wizard = UIWizard::getGlobal();
        previous = IPtr<UIDescription>(wizard->getDescription());
        MProject::setInstance(projects.get());
        projects->addRoot(project.get());
        projects->setActiveRoot(project.get());
    }
    ~VstDeckRateQuestion() override
    {
        projects->removeRoot(project.get());
        MProject::setInstance(nullptr);
        wizard->setDescription(previous.get());
    }
    // The hardware runs at 48 kHz while the project stays at 44.1 kHz; then the driver's report.
    static void hardwareChangesTo48k(EngineSetup& setup)
    {
        setup.deck->setSampleRate(48000.0, 1.0, true);
        setup.deck->setSampleRate(44100.0, 1.0, false);
        FMessage changed("sampleRateChanged");
        setup.deck->notify(&changed);
    }

    UIWizard* wizard = nullptr;
    IPtr<UIDescription> previous;
    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
};

// Reads the message of the alert in front at an idle of its modal run, and answers it with
// Return. Registered as an idle client for its lifetime.
class AlertReader : public CmObject
{
public:
    explicit AlertReader(HeadlessDisplay& display) : display_(display) { UController::instance()->addIdleClient(this); }
    ~AlertReader() override { UController::instance()->removeIdleClient(this); }
    int64_t notify(FMessage* message) override
    {
        UDesktop* desktop = UDesktop::peek();
        UWindow* front = desktop ? desktop->findWindowByType(2) : nullptr;
        CmObject* controller = front ? toCmObject(front->getController()) : nullptr;
        if (message && message->isId("Idle") && controller && controller->isTypeOf("UAlertController") &&
            !answered_.count(front)) {
            String text;
            static_cast<UAlertController*>(controller)->getValue("message")->toString(text);
            messages.push_back(text.text8());
            answered_.insert(front);
            display_.postKey(shelltest::kVkReturn, true, 0);
            display_.postKey(shelltest::kVkReturn, false, 0);
        }
        return 0;
    }
    std::vector<std::string> messages;

private:
    HeadlessDisplay& display_;
    std::set<UWindow*> answered_;
};

// A rate the hardware does not take: the engine runs the project at it, the graph plays on at
// the hardware's, and the user is told with the rate check's warning against the hardware at the
// next idle, not inside the call, whose caller may hold locks other threads need (the driver's
// selection holds the transport's); a rate the hardware takes says nothing.
TEST_F(VstDeckRateQuestion, AHardwareRateNotTakenIsSaidAtTheNextIdleAndTheEnginePlaysOn)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    auto reader = IPtr<AlertReader>::adopt(new AlertReader(display()));
    setup.deck->setSampleRate(12345.0, 1.0, true);
    EXPECT_EQ(setup.manager->getSampleRate(), 44100.0);
    EXPECT_EQ(setup.root->getSampleRate(), 44100.0);
    EXPECT_EQ(setup.deck->getSampleRate(), 12345.0);
    EXPECT_TRUE(reader->messages.empty()) << "the alert ran inside the call";
    FMessage idle("Idle");
    setup.deck->notify(&idle);
    ASSERT_EQ(reader->messages.size(), 1u);
    EXPECT_EQ(reader->messages[0], "Warning: Sample rate is not supported by the audio hardware.");
    setup.deck->notify(&idle);
    EXPECT_EQ(reader->messages.size(), 1u) << "a refusal is said once";
    const int64_t blocks = setup.unit->blocks.load();
    EXPECT_TRUE(deliverUntil([&] { return setup.unit->blocks.load() > blocks + 4; }));
    std::vector<float> played;
    ASSERT_TRUE(setup.capture(played, 2048));
    EXPECT_GT(checkContinuousTone(played), 1500);
    setup.deck->setSampleRate(48000.0, 1.0, true);
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
    setup.deck->notify(&idle);
    EXPECT_EQ(reader->messages.size(), 1u) << "a rate taken is not said";
}

// The driver's call stays inside a unit that does not return while the project asks for a new
// rate: the hardware is not asked, the project runs at the rate, the handling ends, and the next
// idle says, as for a refusal, that the hardware runs at another rate. Once the call has
// returned, the idle asks the hardware for the project's rate and the engine runs at it.
TEST_F(VstDeckRateQuestion, ARateTheHardwareWasNotAskedForPastACallThatDoesNotReturnIsSaidAndAskedOnceItLeft)
{
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    auto reader = IPtr<AlertReader>::adopt(new AlertReader(display()));
    const double rate = engine.rate == 48000.0 ? 44100.0 : 48000.0;
    const int32_t handlings = engine.deck->rateHandlings;
    ::testing::internal::CaptureStderr();
    engine.deck->setSampleRate(rate, 1.0, true);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(engine.gate->isOpen()) << "the change waited for the unit to return";
    EXPECT_EQ(engine.manager->getSampleRate(), engine.rate);
    EXPECT_EQ(engine.deck->getSampleRate(), rate);
    EXPECT_EQ(engine.deck->rateHandlings, handlings + 1);
    EXPECT_TRUE(engine.root->isStopped());
    EXPECT_TRUE(reader->messages.empty()) << "the alert ran inside the call";
    FMessage idle("Idle");
    engine.deck->notify(&idle);
    ASSERT_EQ(reader->messages.size(), 1u);
    EXPECT_EQ(reader->messages[0], "Warning: Sample rate does not match the sample rate of the audio hardware.");
    EXPECT_EQ(engine.manager->getSampleRate(), engine.rate) << "the hardware was asked with the call inside";
    engine.release();
    engine.idleUntilRunning();
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_EQ(engine.manager->getSampleRate(), rate);
    EXPECT_EQ(engine.root->getSampleRate(), rate);
    EXPECT_EQ(engine.deck->getSampleRate(), rate);
    engine.deck->notify(&idle);
    EXPECT_EQ(reader->messages.size(), 1u) << "the rate taken is said";
    EXPECT_TRUE(engine.deactivate());
}

// A new rate and a new pre-record time while the driver's call stays inside a unit: the close
// for the rate gives up, and the rings' resize is owed. Once the call has left, the idle resizes
// the rings while the root is still stopped, and the hardware rate's reopening is the engine's
// only restart.
TEST_F(VstDeckRateQuestion, ARingResizeOwedWithAHardwareRateLeavesTheRatesRestartTheOnlyOne)
{
    InputWalkMixer mixer;
    HeldEngine engine;
    ASSERT_TRUE(engine.held);
    auto reader = IPtr<AlertReader>::adopt(new AlertReader(display()));
    engine.deck->setMixer(&mixer);
    const double rate = engine.rate == 48000.0 ? 44100.0 : 48000.0;
    ::testing::internal::CaptureStderr();
    engine.deck->setSampleRate(rate, 1.0, true);
    engine.deck->setPreRecordSeconds(10.0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(engine.root->isStopped());
    EXPECT_EQ(mixer.inputWalks, 0) << "the rings were resized under the call";
    engine.release();
    const int64_t restarts = engine.root->countRestarts();
    engine.idleUntilRunning();
    EXPECT_FALSE(engine.root->isStopped());
    EXPECT_EQ(engine.manager->getSampleRate(), rate);
    EXPECT_EQ(mixer.inputWalks, 1) << "the rings were resized once";
    EXPECT_EQ(engine.root->countRestarts() - restarts, 1) << "the resize stopped the restarted root again";
    EXPECT_TRUE(engine.deactivate());
}

// Without a device nothing refuses a rate or pull factor: the engine takes it and no alert comes.
TEST_F(VstDeckRateQuestion, NoDeviceRefusesNoRate)
{
    VelkorComponent component;
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
    ASSERT_EQ(manager->getCurrentDevice(), nullptr);
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    auto reader = IPtr<AlertReader>::adopt(new AlertReader(display()));
    const struct
    {
        double rate;
        double pull;
    } cases[] = {{44100.0, 0.999}, {48000.0, 1.0}, {12345.0, 1.001}};
    FMessage idle("Idle");
    for (const auto& c : cases) {
        deck->setSampleRate(c.rate, c.pull, true);
        deck->notify(&idle);
        EXPECT_EQ(deck->getSampleRate(), c.rate);
        EXPECT_EQ(deck->getPullFactor(), c.pull);
    }
    EXPECT_TRUE(reader->messages.empty()) << reader->messages.front();
}

TEST_F(VstDeckRateQuestion, TheQuestionShowsBothRatesAndPullFactors)
{
    EngineSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    setup.deck->setSampleRate(48000.0, 1.0, true);
    setup.deck->setSampleRate(44100.0, 1.0, false);
    IPtr<UValueContainer> values = IPtr<UValueContainer>::adopt(setup.deck->createSampleRateQuestion());
    struct Case
    {
        int32_t tag;
        const char* name;
    };
    for (const Case& c : {Case{100, "asioSR"}, Case{101, "asioPF"}, Case{102, "projectSR"}, Case{103, "projectPF"},
                          Case{104, "question"}})
        ASSERT_EQ(values->findValue(c.tag), values->getValue(c.name)) << c.name;
    const auto text = [&](const char* name) {
        return std::string(String(static_cast<UStringValue*>(values->getValue(name))->getString()).text8());
    };
    EXPECT_EQ(text("asioSR"), "48.000 kHz");
    EXPECT_EQ(text("projectSR"), "44.100 kHz");
    EXPECT_FALSE(text("asioPF").empty());
    EXPECT_EQ(text("asioPF"), text("projectPF"));
    EXPECT_EQ(text("question"),
              "Do you want to adjust the Project Settings, or allow the Project to run at the\ndifferent Sample Rate?");
}

TEST_F(VstDeckRateQuestion, AdjustingTheProjectTakesTheHardwaresRate)
{
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    EngineSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    pressKey(shelltest::kVkReturn);
    hardwareChangesTo48k(setup);
    EXPECT_EQ(setup.deck->getSampleRate(), 48000.0);
    EXPECT_TRUE(setup.manager->isRunning());
}

// A project document that counts the rate changes it is told of.
class RateChangeListener : public CmObject
{
public:
    CmObject* clone() const override { return nullptr; }
    int64_t notify(FMessage* message) override
    {
        rateChanges += message && message->isId("Sample Rate Changed");
        return 1;
    }
    int32_t rateChanges = 0;
};

TEST_F(VstDeckRateQuestion, TheProjectsDocumentHearsOfTheRateOnlyWhenItIsAdjusted)
{
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    IPtr<RateChangeListener> document = IPtr<RateChangeListener>::adopt(new RateChangeListener);
    project->setDocument(document.get());
    for (const bool adjust : {false, true}) {
        SCOPED_TRACE(adjust);
        EngineSetup setup;
        ASSERT_NE(setup.device, nullptr);
        ASSERT_TRUE(setup.deck->activate());
        pressKey(adjust ? shelltest::kVkReturn : shelltest::kVkEscape);
        hardwareChangesTo48k(setup);
        EXPECT_EQ(document->rateChanges, adjust ? 1 : 0);
    }
    project->setDocument(nullptr);
}

TEST_F(VstDeckRateQuestion, AllowingDifferentRatesKeepsTheProjectsRate)
{
    const testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    EngineSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    pressKey(shelltest::kVkEscape);
    hardwareChangesTo48k(setup);
    EXPECT_EQ(setup.deck->getSampleRate(), 44100.0);
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
}

TEST_F(VstDeckRateQuestion, WithoutTheQuestionsTemplateTheProjectKeepsItsRate)
{
    wizard->setDescription(nullptr);
    EngineSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    hardwareChangesTo48k(setup);
    EXPECT_EQ(setup.deck->getSampleRate(), 44100.0);
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
}

TEST_F(VstDeckWithController, HearsTheIdleOnlyWhileActive)
{
    IPtr<VstProcessRoot> root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<RecordingDeck>::adopt(new RecordingDeck(root.get()));
    ASSERT_TRUE(deck->activate());
    controller().idle(false);
    EXPECT_TRUE(deck->hasHeard("Idle"));
    deck->deactivate();
    deck->heard.clear();
    controller().idle(false);
    EXPECT_FALSE(deck->hasHeard("Idle"));
}

TEST(VstDeck, TypeTestAnswersItsClassAndEveryBase)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    EXPECT_STREQ(deck->className(), "VstDeck");
    for (const char* name : {"VstDeck", "PAudioDevice", "PDevice", "PDeviceNode"})
        EXPECT_TRUE(deck->isTypeOf(name, true)) << name;
    EXPECT_FALSE(deck->isTypeOf("PAudioDevice", false));
    EXPECT_FALSE(deck->isTypeOf("PVelkorManager", true));
}

// A studio device that counts the priority updates it hears and keeps their level.
class PriorityListener : public PDevice
{
public:
    PriorityListener() : PDevice("Priority Listener") {}
    int64_t notify(FMessage* message) override
    {
        if (message->isId("UpdatePriority")) {
            ++updates;
            level = message->getInt("level");
        }
        return 1;
    }
    int32_t updates = 0;
    int64_t level = 0;
};

TEST(VstDeck, BoostAndLoadedSettingsTellEveryStudioDeviceOfThePriority)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    auto* listener = new PriorityListener();
    ASSERT_TRUE(studio->addDevice(listener, 0));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->setAudioBoost(true);
    EXPECT_EQ(listener->updates, 1);
    EXPECT_EQ(listener->level, 1);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kAudioBoost));
    // A load tells them once, with or without a stored boost.
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
    deck->loadSettings();
    EXPECT_EQ(listener->updates, 2);
    FDefaultPool::instance().getSection(VstDeck::kName, 0, true)->setInt("AudioBoost", 0);
    deck->loadSettings();
    EXPECT_EQ(listener->updates, 3);
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kAudioBoost));
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

TEST(VstDeck, SampleRateWithoutDriver)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    EXPECT_STREQ(deck->getName(), "VER Ovirizuzuz");
    EXPECT_EQ(deck->getEngineFlags(), 0xA40u);
    deck->setSampleRate(0.0, 1.0, true);
    EXPECT_EQ(deck->getSampleRate(), 44100.0);
    deck->setSampleRate(48000.0, 1.001, false);
    EXPECT_EQ(deck->getSampleRate(), 48000.0);
    EXPECT_EQ(deck->getPullFactor(), 1.001);
    std::string text;
    EXPECT_FALSE(deck->checkPullFactor(1.0, true, &text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(deck->checkSampleRate(48000.0, true, &text));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(deck->suspendEngine(true), 1);
    EXPECT_EQ(deck->suspendEngine(true), 2);
    EXPECT_EQ(deck->resumeEngine(), 1);
    EXPECT_EQ(deck->resumeEngine(), 0);
    EXPECT_EQ(deck->resumeEngine(), 0);
    EXPECT_EQ(deck->createChannel(1, 0), nullptr);
    EXPECT_EQ(deck->countChannels(), 0);
    EXPECT_EQ(deck->selectDriverByName(u"Anything", false), 1);
}

// Counts the announcements that the sample rate handling ended.
class AnnouncingDeck final : public VstDeck
{
public:
    AnnouncingDeck() : VstDeck(nullptr) {}
    void updateDone(int32_t message) override { handled += message == kMsgSampleRateHandled; }
    int32_t handled = 0;
};

TEST(VstDeck, RatesNoDeviceRunsAtAreRefusedWithoutAnAnnouncement)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double endless = std::numeric_limits<double>::infinity();
    const struct
    {
        double rate;
        double pull;
    } refused[] = {{nan, 1.0}, {1e30, 1.0}, {endless, 1.0}, {-48000.0, 1.0}, {20000000.0, 1.0},
                   {48000.0, nan}, {48000.0, 0.0}, {48000.0, -1.0}, {48000.0, endless}, {9000000.0, 2.0}};
    auto deck = IPtr<AnnouncingDeck>::adopt(new AnnouncingDeck());
    for (const auto& c : refused) {
        deck->setSampleRate(c.rate, c.pull, false);
        EXPECT_EQ(deck->getSampleRate(), 44100.0) << c.rate << " at " << c.pull;
        EXPECT_EQ(deck->getPullFactor(), 1.0) << c.rate << " at " << c.pull;
    }
    EXPECT_EQ(deck->handled, 0);
    deck->setSampleRate(AudioFileHandler::kMaxSampleRate, 1.0, false);
    EXPECT_EQ(deck->getSampleRate(), AudioFileHandler::kMaxSampleRate);
    EXPECT_EQ(deck->handled, 1);
}

TEST(VstDeck, PreInitAddsTheEngineDeviceToTheStudioAsAHiddenBuiltInDevice)
{
    {
        IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
        ASSERT_TRUE(VstDeck::preInit());
        PDevice* deck = studio->findDeviceByName(VstDeck::kName);
        ASSERT_NE(deck, nullptr);
        EXPECT_EQ(deck, VstDeck::getEngineDevice());
        EXPECT_EQ(deck->getNodeFlags() & 0x102u, 0x102u);
        studio->releaseDevices();
        EXPECT_EQ(VstDeck::getEngineDevice(), nullptr);
    }
    // Without a studio there is no engine device; start-up goes on.
    EXPECT_TRUE(VstDeck::preInit());
    EXPECT_EQ(VstDeck::getEngineDevice(), nullptr);
}

TEST(VstDeck, RecordFileTypesAreTheBuiltInAudioFileTypesInOrder)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    std::vector<const FFileType*> types;
    VstDeck::collectRecordFileTypes(types);
    std::vector<std::string> names;
    for (const FFileType* type : types)
        names.push_back(type->getName().text8());
    EXPECT_EQ(names, (std::vector<std::string>{"Wave File", "Broadcast Wave File", "AIFF File", "Wave 64 File"}));
    EXPECT_EQ(deck->getRecordFileType(), types[0]);
    const struct
    {
        int32_t index;
        bool taken;
        int32_t after;
    } cases[] = {{0, false, 0}, {4, false, 0}, {-1, false, 0}, {2, true, 2}, {2, false, 2}, {3, true, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(deck->setRecordFileTypeIndex(c.index), c.taken) << c.index;
        EXPECT_EQ(deck->getRecordFileTypeIndex(), c.after) << c.index;
    }
    EXPECT_EQ(deck->getRecordFileType(), types[3]);
}

TEST(VstDeck, RecordFolderIsHeldAndAsksForARecordSpaceCheck)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->setEngineFlag(VstDeck::kCheckRecordSpace, false);
    auto* folder = new FNPath(ConstString(u"/tmp/Audio"), kFolder);
    EXPECT_TRUE(deck->setRecordFolder(folder));
    folder->release();
    ASSERT_EQ(deck->getRecordFolder(), folder);
    String text;
    deck->getRecordFolder()->getFullPath(text);
    EXPECT_EQ(std::string(text.text8()).rfind("Audio"), std::string(text.text8()).size() - 5);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
    EXPECT_TRUE(deck->setRecordFolder(nullptr));
    EXPECT_EQ(deck->getRecordFolder(), nullptr);
}

// The record minutes count frames at the rate times the pull factor: a change of either asks for
// the check, the same rate and factor again do not.
TEST(VstDeck, ANewRateOrPullFactorAsksForARecordSpaceCheck)
{
    struct Case
    {
        double rate;
        double pull;
        bool asks;
    };
    const Case cases[] = {
        {48000.0, 1.0, true}, {48000.0, 1.0, false}, {48000.0, 1.001, true}, {48000.0, 1.001, false},
        {48000.0, 1.0, true}, {44100.0, 1.0, true},
    };
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->setSampleRate(44100.0, 1.0, false);
    for (const Case& c : cases) {
        deck->setEngineFlag(VstDeck::kCheckRecordSpace, false);
        deck->setSampleRate(c.rate, c.pull, false);
        EXPECT_EQ(deck->hasEngineFlag(VstDeck::kCheckRecordSpace), c.asks) << c.rate << " x " << c.pull;
    }
    deck->setSampleRate(44100.0, 1.0, false);
}

// The engine device whose next look at its sample rate lets a step run once the rate is read: a
// change the GUI thread makes lands there, between a reader's look at the rate and its look at
// the pull factor.
class SteppedDeck : public VstDeck
{
public:
    SteppedDeck() : VstDeck(nullptr) {}
    double getSampleRate() const override
    {
        const double rate = VstDeck::getSampleRate();
        if (step)
            std::exchange(step, {})();
        return rate;
    }
    // Runs the step now when no look met it.
    void stepOn()
    {
        if (step)
            std::exchange(step, {})();
    }
    mutable std::function<void()> step;
};

// The scrub clock counts its position in samples of the rate times the pull factor, read by the
// engine's blocks while the GUI thread changes both: a change landing while a block reads them
// gives the block the old rate or the new one, never the new pull factor with the old rate.
TEST(VstDeck, ARateChangeWhileTheScrubClockReadsTheRateGivesItTheOldRateOrTheNewOne)
{
    auto deck = IPtr<SteppedDeck>::adopt(new SteppedDeck);
    deck->setSampleRate(44100.0, 1.0, false);
    auto clock = IPtr<TScrubClockProvider>::adopt(new TScrubClockProvider(deck.get()));
    clock->locate(TTime(TTimeDomain::secondsDomain(), 1.0), true);
    const double oldSeconds = 1.0;
    const double newSeconds = 44100.0 / (48000.0 * 1.001);
    deck->step = [&deck] { deck->setSampleRate(48000.0, 1.001, false); };
    const double during = clock->getPosition();
    EXPECT_TRUE(std::abs(during - oldSeconds) < 1e-12 || std::abs(during - newSeconds) < 1e-12)
        << "the position counts at a rate the engine never ran at: " << during << " s";
    deck->stepOn();
    EXPECT_NEAR(clock->getPosition(), newSeconds, 1e-12) << "the clock counts at the new rate";
    deck->setSampleRate(44100.0, 1.0, false);
}

// A project in the folder, as one saved there is found by the engine.
IPtr<MRoot> projectIn(const std::filesystem::path& folder)
{
    auto root = IPtr<MRoot>::adopt(new MRoot);
    auto path = IPtr<FNPath>::adopt(new FNPath(ConstString(String().assignUtf8(folder.c_str())), kFolder));
    root->setWorkingDirectory(path.get());
    return root;
}

// The full text of the engine's record folder; empty without one.
std::string recordFolderOf(VstDeck& deck)
{
    if (!deck.getRecordFolder())
        return std::string();
    String text;
    deck.getRecordFolder()->getFullPath(text);
    return std::string(text.text8());
}

// The full text of the folder, as a record folder gives it.
std::string folderText(const std::filesystem::path& folder)
{
    String text;
    FNPath(ConstString(String().assignUtf8(folder.c_str())), kFolder).getFullPath(text);
    return std::string(text.text8());
}

// A folder of the test's own below the temporary folder, removed with what it holds.
class TestFolder
{
public:
    TestFolder()
    {
        char pattern[] = "/tmp/vorn-deck-projects-XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
    }
    ~TestFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// The active project's "Audio" folder, made when missing, is where recordings go while the device
// is active; a project without a folder has none, so that its takes go into no other project's
// folder; no project at all leaves the folder as it was.
TEST(VstDeck, RecordFolderFollowsTheActiveProjectIntoItsAudioFolder)
{
    namespace fs = std::filesystem;
    TestFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const fs::path base = temp.path;
    fs::create_directories(base / "songs" / "first");
    fs::create_directories(base / "songs" / "late");

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    MProject::setInstance(list.get());
    IPtr<MRoot> first = projectIn(base / "songs" / "first");
    IPtr<MRoot> late = projectIn(base / "songs" / "late");
    IPtr<MRoot> unsaved = IPtr<MRoot>::adopt(new MRoot);
    for (MRoot* root : {first.get(), late.get(), unsaved.get()})
        ASSERT_TRUE(list->addRoot(root));
    {
        auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
        ASSERT_TRUE(deck->activate());
        deck->setEngineFlag(VstDeck::kCheckRecordSpace, false);
        ASSERT_TRUE(list->setActiveRoot(first.get()));
        EXPECT_TRUE(fs::is_directory(base / "songs" / "first" / "Audio"));
        EXPECT_EQ(recordFolderOf(*deck), folderText(base / "songs" / "first" / "Audio"));
        EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));

        deck->setEngineFlag(VstDeck::kCheckRecordSpace, false);
        ASSERT_TRUE(list->setActiveRoot(unsaved.get()));
        EXPECT_EQ(recordFolderOf(*deck), "") << "not the folder of the project active before";
        EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
        EXPECT_FALSE(deck->setRecordFolderFromProject(unsaved.get()));

        ASSERT_TRUE(list->setActiveRoot(first.get()));
        EXPECT_FALSE(deck->setRecordFolderFromProject(nullptr));
        EXPECT_EQ(recordFolderOf(*deck), folderText(base / "songs" / "first" / "Audio"));

        ASSERT_TRUE(deck->deactivate());
        ASSERT_TRUE(list->setActiveRoot(late.get()));
        EXPECT_FALSE(fs::exists(base / "songs" / "late" / "Audio")) << "an inactive device follows no project";
        EXPECT_EQ(recordFolderOf(*deck), folderText(base / "songs" / "first" / "Audio"));
    }
    for (MRoot* root : {first.get(), late.get(), unsaved.get()})
        list->removeRoot(root);
    MProject::setInstance(nullptr);
}

class VstDeckRecordFolder : public shelltest::ShellTest
{
protected:
    VstDeckRecordFolder() { MProject::setInstance(projects.get()); }
    ~VstDeckRecordFolder() override { MProject::setInstance(nullptr); }

    IPtr<MProject> projects = IPtr<MProject>::adopt(new MProject);
};

// A project whose "Audio" is a file, made active or given that folder by a new path, can take no
// recordings there: the record folder of the project before it is let go, so that none of its
// takes goes into another project's folder, and the user is told; the file stays.
TEST_F(VstDeckRecordFolder, AProjectWhoseAudioIsAFileLetsTheFolderBeforeItGoAndSaysSo)
{
    namespace fs = std::filesystem;
    TestFolder temp;
    ASSERT_FALSE(temp.path.empty());
    fs::create_directories(temp.path / "first");
    fs::create_directories(temp.path / "blocked");
    std::ofstream(temp.path / "blocked" / "Audio") << "a file, not a folder";
    IPtr<MRoot> first = projectIn(temp.path / "first");
    IPtr<MRoot> blocked = projectIn(temp.path / "blocked");
    for (MRoot* root : {first.get(), blocked.get()})
        ASSERT_TRUE(projects->addRoot(root));
    {
        auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
        ASSERT_TRUE(deck->activate());
        auto reader = IPtr<AlertReader>::adopt(new AlertReader(display()));
        for (const bool activated : {true, false}) {
            SCOPED_TRACE(activated ? "made active" : "given by a new path");
            ASSERT_TRUE(projects->setActiveRoot(first.get()));
            ASSERT_EQ(recordFolderOf(*deck), folderText(temp.path / "first" / "Audio"));
            reader->messages.clear();
            if (activated)
                ASSERT_TRUE(projects->setActiveRoot(blocked.get()));
            else
                EXPECT_FALSE(deck->setRecordFolderFromProject(blocked.get()));
            EXPECT_EQ(recordFolderOf(*deck), "");
            ASSERT_EQ(reader->messages.size(), 1u);
            EXPECT_EQ(reader->messages[0], "The folder \"Audio\" for the project's recordings could not be made in its "
                                           "folder: nothing can be recorded into this project.");
            EXPECT_TRUE(fs::is_regular_file(temp.path / "blocked" / "Audio"));
        }
        ASSERT_TRUE(deck->deactivate());
    }
    for (MRoot* root : {first.get(), blocked.get()})
        projects->removeRoot(root);
}

TEST(VstDeck, OneObserverAtATime)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    auto first = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    auto second = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    EXPECT_EQ(deck->setObserver(first.get()), kResultOk);
    EXPECT_EQ(deck->setObserver(second.get()), kInvalidArgument);
    EXPECT_EQ(deck->getObserver(), first.get());
    EXPECT_EQ(deck->setObserver(nullptr), kResultOk);
    EXPECT_EQ(deck->getObserver(), nullptr);
    EXPECT_EQ(deck->setObserver(nullptr), kResultOk);
    EXPECT_EQ(deck->setObserver(second.get()), kResultOk);
}

// The transport's stop reaches the engine device on the transport's "Timer" thread (a thread of
// the test's here) and turns an ended recording into a file-system refresh, while the GUI thread
// changes the device's settings flags: neither thread's change of its own flags is lost to the
// other's.
TEST(VstDeck, AStopOnTheTimerThreadKeepsTheSettingsTheGuiThreadChangesMeanwhile)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ITransport& listener = deck->getTransportListener();
    std::atomic<bool> done{false};
    std::atomic<int64_t> stops{0};
    std::thread timer([&] {
        while (!done.load()) {
            listener.stop();
            stops.fetch_add(1);
        }
    });
    int32_t lost = 0;
    for (int32_t i = 0; i < 200000 || stops.load() < 1000; ++i) {
        const bool on = (i & 1) == 0;
        deck->setEngineFlag(VstDeck::kAudioBoost, on);
        if (deck->hasEngineFlag(VstDeck::kAudioBoost) != on)
            ++lost;
    }
    done.store(true);
    timer.join();
    ASSERT_GE(stops.load(), 1000);
    EXPECT_EQ(lost, 0) << "a setting the GUI thread changed was undone by the stop";
}

TEST(VstDeck, FollowsTheTransportWhileActive)
{
    testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    void* timerClock = nullptr;
    ASSERT_EQ(VstProcessTimer::getInstance()->queryInterface(IRefClock::iid().data(), &timerClock), kResultOk);
    static_cast<IRefClock*>(timerClock)->release();
    EXPECT_EQ(transport->getReferenceClock(), timerClock);

    const int32_t before = transport->countListeners();
    ASSERT_TRUE(deck->activate());
    EXPECT_EQ(transport->countListeners(), before + 1);
    // Activation relocates the transport to where it stands.
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestLocate);
    deck->setSampleRate(48000.0, 1.0, false);
    ITransport& listener = deck->getTransportListener();
    VstProcessTimer* timer = VstProcessTimer::getInstance();

    // Mode 0: the locate stops the running process timer at the located sample; half a sample
    // rounds away from zero.
    timer->setReference(0.0, 0.0);
    timer->advance(0, 0, 64);
    ASSERT_TRUE(timer->isRunning());
    listener.locate(TTime(TTimeDomain::secondsDomain(), 1.5 + 0.5 / 48000.0));
    EXPECT_EQ(deck->getLastLocatedSample(), 72001);
    EXPECT_EQ(timer->getSamplePosition(), 72001);
    EXPECT_EQ(timer->getStartPosition(), 72001);
    EXPECT_FALSE(timer->isRunning());
    EXPECT_FALSE(timer->isArmed());
    // Mode 1: the last located sample only.
    listener.setState(1);
    listener.locate(TTime(TTimeDomain::secondsDomain(), 2.0));
    EXPECT_EQ(deck->getLastLocatedSample(), 96000);
    EXPECT_EQ(timer->getSamplePosition(), 72001);
    // Mode 2 (scrub): nothing.
    listener.setState(2);
    EXPECT_EQ(deck->getTransportMode(), 2);
    listener.locate(TTime(TTimeDomain::secondsDomain(), 3.0));
    EXPECT_EQ(deck->getLastLocatedSample(), 96000);

    // A stop clears the timer and turns an ended recording into a file-system refresh.
    deck->setEngineFlag(VstDeck::kRecordingEnded, true);
    timer->setReference(0.0, 0.0);
    timer->advance(0, 64, 64);
    ASSERT_TRUE(timer->isRunning());
    listener.stop();
    EXPECT_EQ(timer->getSamplePosition(), 0);
    EXPECT_FALSE(timer->isRunning()) << "the engine clock stops with the transport";
    EXPECT_FALSE(timer->isArmed());
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kRefreshFileSystem));
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kRecordingEnded));
    listener.stop();
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kRefreshFileSystem));
    EXPECT_EQ(listener.getLatency(), 0.0);

    deck->deactivate();
    EXPECT_EQ(transport->countListeners(), before);
}

// A project pulled by a factor the hardware does not take runs at the hardware's rate: a locate
// puts the engine clock where the position lies at the rate the clock counts at, the place the
// transport's start takes up from there, so that the engine stands at the located seconds and
// streams from there.
TEST(VstDeck, ALocateAtAPullFactorTheHardwareRefusesStandsAtTheLocatedSeconds)
{
    EngineSetup setup;
    ASSERT_NE(setup.hardware, nullptr);
    ASSERT_TRUE(setup.deck->activate());
    setup.deck->setSampleRate(44100.0, 1.001, false);
    ASSERT_EQ(setup.root->getSampleRate(), 44100.0) << "the graph plays at the hardware's rate";
    VstProcessTimer* timer = VstProcessTimer::getInstance();
    setup.deck->getTransportListener().locate(TTime(TTimeDomain::secondsDomain(), 600.0));
    const int64_t located = timer->getStartPosition();
    EXPECT_EQ(VSTRecorder::getEngineSeconds(), 600.0);
    timer->setReference(0.0, 600.0);
    EXPECT_EQ(located, timer->getStartPosition()) << "the start from the located seconds stands elsewhere";
    timer->reset();
    setup.deck->setSampleRate(44100.0, 1.0, false);
}

// The engine clock counts samples: after a new rate the transport stands where it stood, in
// samples of the new rate, and one that played plays on.
TEST(VstDeck, ARateChangeKeepsAPlayingTransportPlayingWhereItStood)
{
    testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ASSERT_TRUE(deck->activate());
    VstProcessTimer* timer = VstProcessTimer::getInstance();
    transport->locateNow(TTime(TTimeDomain::secondsDomain(), 10.0));
    ASSERT_EQ(timer->getSamplePosition(), 441000);
    transport->start();
    deck->setSampleRate(48000.0, 1.0, false);
    transport->runCommands();
    EXPECT_EQ(timer->getSamplePosition(), 480000) << "10 s at 48 kHz";
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    // A stopped transport stays stopped where it stood.
    transport->stop();
    transport->runCommands();
    deck->setSampleRate(96000.0, 1.0, false);
    transport->runCommands();
    EXPECT_EQ(timer->getSamplePosition(), 960000);
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart);
    deck->deactivate();
    timer->reset();
    timer->setSamplePosition(0);
}

TEST(VstDeck, OnlyTheLastResumeStartsTheTransportTheFirstSuspensionStopped)
{
    testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    transport->start();
    EXPECT_EQ(deck->suspendEngine(false), 1);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_EQ(deck->resumeEngine(), 0);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);

    EXPECT_EQ(deck->suspendEngine(true), 1);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStop);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kTransportWasRunning));
    EXPECT_EQ(deck->suspendEngine(true), 2);
    EXPECT_EQ(deck->resumeEngine(), 1);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStop);
    EXPECT_EQ(deck->resumeEngine(), 0);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kTransportWasRunning));

    // A stopped transport stays stopped.
    transport->stop();
    deck->suspendEngine(true);
    deck->resumeEngine();
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStop);
}

TEST(VstDeck, ReleasesTheHardwareInTheBackgroundOnlyWhenSetTo)
{
    testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    transport->start();
    deck->setApplicationActive(false);
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kApplicationActive));
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    deck->setApplicationActive(true);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kApplicationActive));

    deck->setEngineFlag(VstDeck::kReleaseHardware, true);
    deck->setApplicationActive(false);
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kApplicationActive));
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStop);
    deck->setApplicationActive(false);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kTransportWasRunning));
    deck->setApplicationActive(true);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kApplicationActive));
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kTransportWasRunning));
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
}

TEST(VstDeck, DriverSwitchStopsTheTransportAndStartsItAgainOnlyWhenItSucceeded)
{
    testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    VelkorComponent component;
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    transport->start();
    ASSERT_TRUE(deck->activateDriver(kVelkorNullDriverName, false));
    EXPECT_NE(manager->getCurrentDevice(), nullptr);
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    EXPECT_FALSE(deck->activateDriver("No Such Driver", false));
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStop);
    EXPECT_FALSE(deck->getLastDriverError().empty());
    manager->stopStreaming();
}

// Counts the asks for the number of drivers, each of which asks the back ends that had no
// device again.
class CountingComponent final : public testing::ForwardingComponent
{
public:
    using ForwardingComponent::ForwardingComponent;
    int32_t countDrivers() override
    {
        ++counts;
        return inner_->countDrivers();
    }
    int32_t counts = 0;
};

// Opens no device and gives no reason, so that the deck words the failure itself.
class SilentlyFailingComponent final : public testing::ForwardingComponent
{
public:
    using ForwardingComponent::ForwardingComponent;
    IVelkorDevice* openDevice(const char* driverName, char* error, int32_t errorSize) override { return nullptr; }
};

// A driver named outside ASCII that cannot be opened is named whole, in UTF-8, in the reason kept,
// and so is a translation outside the system code page.
TEST(VstDeck, TheReasonForADriverThatDidNotOpenKeepsItsNameAndTranslationWhole)
{
    VelkorComponent component;
    SilentlyFailingComponent failing(component.get());
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(&failing));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    for (const char* name : {"F\xC3\xA4hre", "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBC"}) {
        EXPECT_FALSE(deck->activateDriver(name, false));
        EXPECT_EQ(deck->getLastDriverError(),
                  std::string("Audio Engine Error: Could not activate ASIO Driver ") + name + ".");
    }
    TestLanguage language({{u"Audio Engine Error: Could not activate ASIO Driver %s.",
                            u"\u041E\u0448\u0438\u0431\u043A\u0430: %s."}});
    if (!language.foundNoStrings())
        GTEST_SKIP() << "the process translator holds a language of its own";
    ASSERT_TRUE(language.loaded());
    EXPECT_FALSE(deck->activateDriver("F\xC3\xA4hre", false));
    EXPECT_EQ(deck->getLastDriverError(), "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0: F\xC3\xA4hre.");
}

// A component walking the deck's driver list by index counts the drivers once: the names are
// answered without a count of their own, and none past the last.
TEST(VstDeck, TheDriverListOfferedOutsideIsWalkedWithOneCount)
{
    VelkorComponent component;
    CountingComponent counting(component.get());
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(&counting));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    void* face = nullptr;
    ASSERT_EQ(deck->queryInterface(IAudioDeviceManager::iid().data(), &face), kResultOk);
    auto* drivers = static_cast<IAudioDeviceManager*>(face);
    const int32_t before = counting.counts;
    const int32_t count = drivers->countDrivers();
    ASSERT_GT(count, 0);
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const char16_t* name = drivers->getDriverName(i);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::u16string(name), deck->getDriverName(i));
    }
    EXPECT_EQ(drivers->getDriverName(count), nullptr);
    EXPECT_EQ(drivers->getDriverName(-1), nullptr);
    EXPECT_EQ(counting.counts, before + 1);
    drivers->release();
}

// Keeps the ids of the messages the application object receives.
class ListeningApplication : public UApplication
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message && (message->isId("NewAsioDriver") || message->isId("deviceWasReset")))
            heard.push_back(message->isId("NewAsioDriver") ? "NewAsioDriver" : "deviceWasReset");
        return UApplication::notify(message);
    }
    std::vector<std::string> heard;
};

class VstDeckWithApplication : public shelltest::ShellTest
{
protected:
    IPtr<ListeningApplication> application = IPtr<ListeningApplication>::adopt(new ListeningApplication());
};

TEST_F(VstDeckWithApplication, TheApplicationHearsOfANewDriverAndOfADeviceReset)
{
    VelkorComponent component;
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ASSERT_EQ(UApplication::getApplication(), application.get());
    EXPECT_FALSE(deck->activateDriver("No Such Driver", false));
    EXPECT_TRUE(application->heard.empty()) << "a failed switch brings no new driver";
    ASSERT_TRUE(deck->activateDriver(kVelkorNullDriverName, false));
    EXPECT_EQ(application->heard, (std::vector<std::string>{"NewAsioDriver"}));
    FMessage reset("deviceWasReset");
    EXPECT_EQ(deck->notify(&reset), 1);
    EXPECT_EQ(application->heard, (std::vector<std::string>{"NewAsioDriver", "deviceWasReset"}));
    manager->stopStreaming();
}

TEST_F(VstDeckWithApplication, ThePerformanceReportNamesTheApplicationsVersionAndBuild)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    UApplication::setVersionStrings(ConstString("13.0.2"), ConstString("417"));
    const std::string base = ::testing::TempDir() + "deck_version_performance";
    std::filesystem::remove(base + ".txt");
    VstRootPerformanceAnalyser& analyser = VstRootPerformanceAnalyser::instance();
    analyser.setFileName(String().assignUtf8(base.c_str()));
    analyser.setFramesCount(2);
    ASSERT_TRUE(analyser.arm());
    analyser.addMeasurement(0, 1000000);
    analyser.addMeasurement(2000000, 3000000);
    ASSERT_TRUE(analyser.isReportDue());
    EXPECT_TRUE(deck->writePendingPerformanceReport());
    std::ifstream file(base + ".txt");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Performance Validation Results:\n\nSequencer Version:         13.0.2 (Build 417)\n"
                              "ASIO Driver:               "),
              std::string::npos)
        << text.str();
    UApplication::setVersionStrings(ConstString(""), ConstString(""));
    analyser.setFileName(ConstString("performance"));
    analyser.setFramesCount(1000);
    std::filesystem::remove(base + ".txt");
}

TEST(VstDeck, OffersItsInterfacesToOutsideComponentsWhileItExists)
{
    EXPECT_EQ(ClassFactory::instance()->createInstance(IAudioDevice::iid().data()), nullptr);
    EXPECT_EQ(ClassFactory::instance()->createInstance(IAudioDeviceManager::iid().data()), nullptr);
    const struct
    {
        const FUID& id;
        const char* text;
    } ids[] = {{IAudioDevice::iid(), "9A0C6FE35921471090E0018A85A93508"},
               {IAudioDeviceManager::iid(), "0AE75BF7768C45A08635AF198C4E4693"}};
    for (const auto& entry : ids) {
        char text[33];
        entry.id.toString(text);
        EXPECT_STREQ(text, entry.text);
    }

    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    FUnknown* device = ClassFactory::instance()->createInstance(IAudioDevice::iid().data());
    ASSERT_NE(device, nullptr);
    auto* observed = static_cast<IAudioDevice*>(device);
    auto other = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    // The part answered is the engine device's of the moment.
    EXPECT_EQ(observed->setObserver(other.get()), kResultOk);
    EXPECT_EQ(deck->getObserver(), static_cast<FUnknown*>(other.get()));
    EXPECT_EQ(observed->setObserver(deck.get()), kInvalidArgument);
    observed->release();

    void* face = nullptr;
    ASSERT_EQ(other->queryInterface(IAudioDeviceManager::iid().data(), &face), kResultOk);
    auto* drivers = static_cast<IAudioDeviceManager*>(face);
    EXPECT_EQ(drivers->getCurrentDriverName(), nullptr);
    EXPECT_EQ(drivers->getDriverName(0), nullptr);
    EXPECT_EQ(drivers->selectDriverByName(u"No Such Driver", false), 1);
    void* back = nullptr;
    ASSERT_EQ(drivers->queryInterface(IAudioDevice::iid().data(), &back), kResultOk);
    static_cast<IAudioDevice*>(back)->release();
    drivers->release();
}

TEST(VstDeckSettings, StoreLoadAndMigrate)
{
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
    FDefaults* section = FDefaultPool::instance().getSection(VstDeck::kName, 0, true);
    ASSERT_NE(section, nullptr);
    section->setInt("PreloadAmount", 3);
    section->setInt("InputLatency", 11);
    section->setInt("RecordShiftSamples", 4);
    ASSERT_TRUE(VstDeck::migrateSettings());
    int32_t value = 0;
    EXPECT_TRUE(section->getIntChecked("PreloadSeconds", value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(section->hasKey("PreloadAmount"));
    EXPECT_FALSE(section->hasKey("InputLatency"));
    EXPECT_TRUE(section->getIntChecked("RecordShiftSamples", value));
    EXPECT_EQ(value, 11);

    section->setInt("PreRecordMilliseconds", 1500);
    section->setInt("ReleaseHardware", 1);
    section->setInt("RecordLatencyCompensation", 0);
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->loadSettings();
    EXPECT_EQ(deck->getPreRecordSeconds(), 1.5);
    EXPECT_EQ(deck->getRecordShiftSamples(), 11);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kReleaseHardware));
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kRecordLatencyCompensation));
    deck->setPreRecordSeconds(1.2345);
    deck->storeSettings();
    EXPECT_TRUE(section->getIntChecked("PreRecordMilliseconds", value));
    EXPECT_EQ(value, 1235);
    EXPECT_TRUE(section->getIntChecked("RecordLatencyCompensation", value));
    EXPECT_EQ(value, 0);
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

TEST(VstDeckSettings, ProcessorOptionsGoToTheRootAndBack)
{
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
    FDefaults* section = FDefaultPool::instance().getSection(VstDeck::kName, 0, true);
    ASSERT_NE(section, nullptr);
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    const bool several = VstProcessRoot::hasSeveralProcessors();
    struct Case
    {
        int32_t reserve;  // -1: absent
        int32_t energy;   // -1: absent
        bool reserved;
        bool powerScheme;
    };
    for (const Case& c : {Case{1, 1, several, true}, Case{-1, -1, several, false}, Case{0, 0, false, false},
                          Case{-1, 1, false, true}}) {
        section->setInt("MultiProcessing", 0);
        for (const auto& [key, value] : {std::pair{"ReserveCPU", c.reserve}, std::pair{"DisableCpuEnergySaving", c.energy}}) {
            if (value < 0)
                section->removeKey(key);
            else
                section->setInt(key, value);
        }
        deck->loadSettings();
        EXPECT_EQ(root->isReserveProcessor(), c.reserved) << c.reserve << " " << c.energy;
        EXPECT_EQ(root->isPowerScheme(), c.powerScheme) << c.reserve << " " << c.energy;
        EXPECT_FALSE(root->isMultiprocessing());
        // Stored back as they stand.
        section->removeKey("ReserveCPU");
        section->removeKey("DisableCpuEnergySaving");
        deck->storeSettings();
        int32_t value = -1;
        EXPECT_EQ(section->getIntChecked("ReserveCPU", value), several);
        if (several) {
            EXPECT_EQ(value, c.reserved ? 1 : 0);
        }
        ASSERT_TRUE(section->getIntChecked("DisableCpuEnergySaving", value));
        EXPECT_EQ(value, c.powerScheme ? 1 : 0);
    }
    deck = nullptr;
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

} // namespace
} // namespace vorn
