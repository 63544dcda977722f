// Tests of the audio driver front end over the component module: the driver list, the null
// device playing the engine's output sample by sample, its latency after a block size change,
// refused rates and sizes, a device that stops calling back or is unplugged, the choice of driver
// and the defaults without a component.
#include "velkor/pvelkormanager.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkordevicevalue.h"
#include "velkor/tests/velkorscriptedbackend.h"
#include "velkor/tests/velkortesting.h"
#include "velkor/velkormodule/velkordevicemanager.h"

#include "collect/fmessenger.h"
#include "collect/tests/testlanguage.h"
#include "devices/pport.h"
#include "devices/pportdirectmonitoring.h"
#include "devices/pportregistry.h"
#include "velkor/iaudioport.h"
#include "vstprocessor/abufferpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessroot.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::RecordingEngine;
using testing::SignalProcessor;
using testing::VelkorComponent;
using testing::deliverUntil;
using testing::testSample;

using Kind = testing::ScriptedBackEnd::StopKind;

// A manager over the module with the null device open and an engine stand-in registered.
struct NullSetup
{
    NullSetup()
    {
        manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
        manager->setEngine(engine.get());
        device = manager->selectDriver(kVelkorNullDriverName, true, &error);
    }
    ~NullSetup()
    {
        manager->stopStreaming();
        manager->setProcessor(nullptr);
        for (PPort* peer : peers)
            peer->disconnectAll();
    }
    // Connects an engine-side port to the hardware output so that its channel is used.
    void useOutput(int32_t index)
    {
        peers.push_back(IPtr<PPort>::adopt(new PMultiOutput(nullptr, "engine out")));
        ASSERT_TRUE(device->getInput(index)->connect(peers.back().get()));
    }
    float* outputBuffer(int32_t index) const { return static_cast<PVelkorDevicePort*>(device->getInput(index))->getBuffer(); }
    // Streams with the processor writing into the output buffers until the null device played
    // the frames; false when they did not come in time.
    bool play(SignalProcessor& processor, std::vector<float>& played, int64_t frames)
    {
        processor.frames = manager->getBlockSize();
        processor.buffers[0] = outputBuffer(0);
        processor.buffers[1] = outputBuffer(1);
        played.assign(size_t(frames * 2), 99.0f);
        void* object = nullptr;
        if (component.get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object) != kResultOk)
            return false;
        auto* hardware = static_cast<IVelkorNullDevice*>(object);
        hardware->setCapture(played.data(), frames);
        manager->setProcessor(&processor);
        const bool done = manager->restartIfStopped() &&
                          deliverUntil([&] { return hardware->getCapturedFrames() == frames; });
        manager->stopStreaming();
        hardware->setCapture(nullptr, 0);
        hardware->release();
        return done;
    }

    VelkorComponent component;
    IPtr<RecordingEngine> engine = IPtr<RecordingEngine>::adopt(new RecordingEngine());
    IPtr<PVelkorManager> manager;
    PVelkorDevice* device = nullptr;
    std::vector<IPtr<PPort>> peers;
    std::string error;
};

TEST(VelkorComponent, ListsTheNullDeviceLast)
{
    VelkorComponent component;
    ASSERT_NE(component.get(), nullptr);
    ASSERT_EQ(component.get()->initialize(nullptr), kResultOk);
    const int32_t count = component.get()->countDrivers();
    ASSERT_GE(count, 1);
    EXPECT_STREQ(component.get()->getDriverName(count - 1), kVelkorNullDriverName);
    EXPECT_EQ(component.get()->getDriverName(count), nullptr);
    EXPECT_EQ(component.get()->start(), kResultFalse);
    component.get()->terminate();
}

TEST(PVelkorManager, IsTitledWithTheTranslatedVstAudioSystem)
{
    const TestLanguage language({{u"VST Audio System", u"Syst\u00e8me audio VST"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    IPtr<PVelkorManager> manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(nullptr));
    EXPECT_EQ(std::string(manager->getDeviceNodeName()), "Syst\xc3\xa8me audio VST") << "in UTF-8, as node names are";
    EXPECT_EQ(std::string(manager->getName()), "Velkor Manager") << "the name stays";
}

TEST(PVelkorManager, NullDevicePlaysTheProcessorsOutputSampleBySample)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr) << setup.error;
    ASSERT_EQ(setup.device->countInputs(), 2);
    ASSERT_EQ(setup.device->countOutputs(), 2);
    EXPECT_TRUE(setup.device->getInput(0)->isType("audio"));
    setup.useOutput(0);
    setup.useOutput(1);
    ASSERT_NE(setup.outputBuffer(0), nullptr);
    constexpr int64_t kFrames = 3000;
    SignalProcessor processor;
    std::vector<float> played;
    ASSERT_TRUE(setup.play(processor, played, kFrames));
    for (int64_t f = 0; f < kFrames; ++f)
        for (int32_t c = 0; c < 2; ++c)
            ASSERT_EQ(played[size_t(f * 2 + c)], testSample(f, c)) << "frame " << f << " channel " << c;
}

TEST(PVelkorManager, UnusedChannelPlaysSilence)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    setup.useOutput(1);
    SignalProcessor processor;
    std::vector<float> played;
    ASSERT_TRUE(setup.play(processor, played, 512));
    for (int64_t f = 1; f < 512; ++f) {
        ASSERT_EQ(played[size_t(f * 2)], 0.0f);
        ASSERT_EQ(played[size_t(f * 2 + 1)], testSample(f, 1));
    }
}

TEST(PVelkorManager, OutputTheEngineDoesNotWriteIsSilenceNotTheLastBufferAgain)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    setup.useOutput(0);
    setup.useOutput(1);
    SignalProcessor processor;
    processor.writtenCalls = 1;
    const int64_t frames = 4 * setup.manager->getBlockSize();
    std::vector<float> played;
    ASSERT_TRUE(setup.play(processor, played, frames));
    for (int64_t f = 0; f < processor.frames; ++f)
        ASSERT_EQ(played[size_t(f * 2 + 1)], testSample(f, 1));
    for (int64_t f = processor.frames; f < frames; ++f)
        ASSERT_EQ(played[size_t(f * 2 + 1)], 0.0f) << "frame " << f;
}

TEST(PVelkorManager, DriverPortsAnswerTheAudioPortAndDirectMonitoringInterfaces)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    PPort* output = setup.device->getInput(0);
    IPtr<IAudioPort> audio = queryInterface<IAudioPort>(static_cast<CmObject*>(output));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->getBuffer(), setup.outputBuffer(0));
    EXPECT_EQ(audio->getLatency(), setup.manager->getBlockSize());
    EXPECT_EQ(audio->getSpeakerName(), nullptr);
    audio->setSpeaker(1);
    EXPECT_NE(audio->getSpeakerName(), nullptr);
    IPtr<IPortDirectMonitoring> direct = queryInterface<IPortDirectMonitoring>(static_cast<CmObject*>(output));
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->supportsDirectMonitoring());
}

// The null device's output latency is one buffer: a block size change shows in it at once, as
// the engine reads it while it rebuilds, before it starts the device again.
TEST(PVelkorManager, TheNullDevicesLatencyFollowsABlockSizeChangeBeforeTheNextStart)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    IPtr<IAudioPort> audio = queryInterface<IAudioPort>(static_cast<CmObject*>(setup.device->getInput(0)));
    ASSERT_TRUE(audio);
    for (int32_t frames : {128, 1024}) {
        ASSERT_TRUE(setup.manager->setBlockSize(frames));
        ASSERT_FALSE(setup.manager->isRunning());
        EXPECT_EQ(audio->getLatency(), frames);
    }
}

TEST(PVelkorManager, RefusedRateAndBlockSizeChangeNothing)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    const double rate = setup.manager->getSampleRate();
    const int32_t frames = setup.manager->getBlockSize();
    ASSERT_TRUE(setup.manager->restartIfStopped());
    EXPECT_FALSE(setup.manager->supportsSampleRate(12345.0));
    EXPECT_FALSE(setup.manager->setSampleRate(12345.0, 1.0));
    EXPECT_EQ(setup.manager->getSampleRate(), rate);
    EXPECT_FALSE(setup.manager->setBlockSize(5));
    EXPECT_EQ(setup.manager->getBlockSize(), frames);
    // Refused and unchanged settings leave the stream running.
    EXPECT_TRUE(setup.manager->setBlockSize(frames));
    EXPECT_TRUE(setup.manager->isRunning());
    EXPECT_TRUE(setup.manager->setSampleRate(48000.0, 1.0));
    EXPECT_EQ(setup.manager->getSampleRate(), 48000.0);
    ASSERT_TRUE(setup.manager->setBlockSize(128));
    EXPECT_EQ(setup.manager->getBlockSize(), 128);
    EXPECT_NE(setup.outputBuffer(0), nullptr);
}

TEST(PVelkorManager, DeviceThatStopsCallingBackIsReportedAndRestarted)
{
    // Made first so that it outlives the device thread, which calls it until the setup goes.
    SignalProcessor processor;
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    setup.manager->setProcessor(&processor);
    ASSERT_TRUE(setup.manager->restartIfStopped());
    ASSERT_TRUE(deliverUntil([&] { return processor.calls.load() > 2; }));
    void* object = nullptr;
    setup.component.get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object);
    auto* hardware = static_cast<IVelkorNullDevice*>(object);
    hardware->holdCallbacks(true);
    ASSERT_TRUE(deliverUntil([&] { return setup.engine->count("velkorStopped") > 0; }));
    // The front end restarted the component; callbacks come again once the device calls back.
    EXPECT_TRUE(setup.manager->isRunning());
    hardware->holdCallbacks(false);
    const int64_t before = processor.calls.load();
    EXPECT_TRUE(deliverUntil([&] { return processor.calls.load() > before + 2; }));
    hardware->release();
}

TEST(PVelkorManager, UnpluggedDeviceKeepsItsPortsWithoutChannels)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    setup.useOutput(0);
    ASSERT_TRUE(setup.manager->restartIfStopped());
    void* object = nullptr;
    setup.component.get()->getOpenDevice(0)->queryInterface(kIVelkorNullDeviceId.bytes, &object);
    auto* hardware = static_cast<IVelkorNullDevice*>(object);
    hardware->unplug();
    hardware->release();
    ASSERT_TRUE(deliverUntil([&] { return setup.device->getDriverDevice() == nullptr; }));
    EXPECT_EQ(setup.engine->count("blockSizeChanged"), 1);
    EXPECT_EQ(setup.device->countInputs(), 2);
    EXPECT_EQ(static_cast<PVelkorDevicePort*>(setup.device->getInput(0))->getChannel(), nullptr);
    EXPECT_EQ(setup.device->getInput(0)->countConnections(), 1);
    EXPECT_FALSE(setup.manager->isRunning());
    // The same driver again brings ports with channels back.
    PVelkorDevice* again = setup.manager->selectDriver(kVelkorNullDriverName, true);
    ASSERT_NE(again, nullptr);
    setup.device = again;
    EXPECT_NE(setup.outputBuffer(0), nullptr);
    EXPECT_EQ(again->getInput(0)->countConnections(), 1);
}

TEST(PVelkorManager, ChoiceOfDriver)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    EXPECT_EQ(setup.engine->count("Sample Rate to be set"), 1);
    const size_t heard = setup.engine->heard.size();
    EXPECT_EQ(setup.manager->selectDriver(kVelkorNullDriverName, true), setup.device);
    EXPECT_EQ(setup.engine->heard.size(), heard);
    std::string error;
    EXPECT_EQ(setup.manager->selectDriver("No Such Driver", true, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The failed choice reopened the previous driver.
    ASSERT_EQ(setup.manager->getCurrentDevice(), setup.device);
    EXPECT_NE(setup.device->getDriverDevice(), nullptr);
    EXPECT_EQ(setup.manager->selectDriver(nullptr, true), nullptr);
    EXPECT_EQ(setup.manager->countChildren(), 0);
}

// A driver that fails to open gives the previous one back: open again at the buffer size the
// user chose for it, not at its default, and that size stays the one kept for it.
TEST(PVelkorManager, ADriverThatFailsToOpenGivesThePreviousOneBackAtItsChosenBufferSize)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    constexpr int32_t kChosen = 128;
    ASSERT_NE(setup.manager->getBlockSize(), kChosen) << "the null device's default is the size chosen";
    ASSERT_TRUE(setup.manager->setBlockSize(kChosen));
    std::string error;
    ASSERT_EQ(setup.manager->selectDriver("No Such Driver", true, &error), nullptr);
    ASSERT_EQ(setup.manager->getCurrentDevice(), setup.device);
    ASSERT_NE(setup.device->getDriverDevice(), nullptr);
    EXPECT_EQ(setup.manager->getBlockSize(), kChosen);
    setup.manager->storeSettings();
    int32_t kept = 0;
    FDefaults* section = FDefaultPool::instance().getSection(kVelkorNullDriverName, 0, false);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->getIntChecked("BlockSize", kept));
    EXPECT_EQ(kept, kChosen);
}

// Nor at its default rate: the previous driver comes back at the rate it ran at, which the
// engine's graph still plays at.
TEST(PVelkorManager, ADriverThatFailsToOpenGivesThePreviousOneBackAtItsSampleRate)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    constexpr double kChosen = 48000.0;
    ASSERT_NE(setup.manager->getSampleRate(), kChosen) << "the null device's default is the rate chosen";
    ASSERT_TRUE(setup.manager->setSampleRate(kChosen, 1.0));
    std::string error;
    ASSERT_EQ(setup.manager->selectDriver("No Such Driver", true, &error), nullptr);
    ASSERT_EQ(setup.manager->getCurrentDevice(), setup.device);
    ASSERT_NE(setup.device->getDriverDevice(), nullptr);
    EXPECT_EQ(setup.manager->getSampleRate(), kChosen);
}

// The registry's alias ports, counted: what a driver switch leaves standing in.
int32_t countAliasPorts()
{
    int32_t count = 0;
    for (int32_t i = 0; i < PPortRegistry::instance().countPorts(); ++i)
        count += PPortRegistry::instance().getPort(i)->isSubType("alias") ? 1 : 0;
    return count;
}

TEST(PVelkorManager, NoDriverAndTheSameDriverAgainKeepEveryConnection)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_GE(setup.device->countInputs(), 2);
    ASSERT_GE(setup.device->countOutputs(), 1);
    // Output bus pins feed the hardware outputs, an input bus pin hears a hardware input.
    auto left = IPtr<VstVelkorBusPin>::adopt(new VstVelkorBusPin(nullptr, 1, false));
    auto right = IPtr<VstVelkorBusPin>::adopt(new VstVelkorBusPin(nullptr, 2, false));
    auto heard = IPtr<VstVelkorBusPin>::adopt(new VstVelkorBusPin(nullptr, 1, true));
    ASSERT_TRUE(left->connect(setup.device->getInput(0)));
    ASSERT_TRUE(right->connect(setup.device->getInput(1)));
    ASSERT_TRUE(heard->connect(setup.device->getOutput(0)));
    const std::string leftName = setup.device->getInput(0)->getName();
    const std::string rightName = setup.device->getInput(1)->getName();
    const std::string heardName = setup.device->getOutput(0)->getName();
    const int32_t aliasesBefore = countAliasPorts();

    ASSERT_EQ(setup.manager->selectDriver(nullptr, true), nullptr);
    ASSERT_EQ(setup.manager->countChildren(), 0);
    // While no driver is open the pins hold on to stand-ins of the missing ports.
    for (VstVelkorBusPin* pin : {left.get(), right.get(), heard.get()}) {
        ASSERT_EQ(pin->countConnections(), 1);
        EXPECT_TRUE(pin->getConnection(0)->isSubType("alias"));
        EXPECT_EQ(pin->getDeviceBuffer(), nullptr);
    }

    PVelkorDevice* again = setup.manager->selectDriver(kVelkorNullDriverName, true);
    ASSERT_NE(again, nullptr);
    setup.device = again;
    const struct
    {
        VstVelkorBusPin* pin;
        PPort* port;
        std::string name;
    } cases[] = {{left.get(), again->getInput(0), leftName},
                 {right.get(), again->getInput(1), rightName},
                 {heard.get(), again->getOutput(0), heardName}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.pin->countConnections(), 1) << c.name;
        EXPECT_EQ(c.pin->getConnection(0), c.port) << c.name;
        EXPECT_EQ(std::string(c.port->getName()), c.name);
        EXPECT_TRUE(c.port->isConnectedTo(c.pin));
        EXPECT_NE(c.pin->getDeviceBuffer(), nullptr) << c.name;
    }
    // The stand-ins go once their check comes round.
    EXPECT_TRUE(deliverUntil([&] { return countAliasPorts() == aliasesBefore; }));
    for (const auto& c : cases)
        c.pin->disconnectAll();
}

// A unit over device busses that prepares them with each of its slots, as a channel does.
class BusOwningUnit : public testing::TestUnit
{
public:
    BusOwningUnit(std::initializer_list<VstOpVelkorBus*> busses) : TestUnit("bus owner"), busses_(busses)
    {
        for (VstOpVelkorBus* bus : busses_)
            addChild(bus);
    }
    bool prepareSlotBuffers(ABufferPool* pool) override
    {
        for (VstOpVelkorBus* bus : busses_)
            bus->prepareBuffers(pool);
        return TestUnit::prepareSlotBuffers(pool);
    }
    void dropBusses()
    {
        for (VstOpVelkorBus* bus : busses_) {
            bus->disconnectAllPins();
            removeChild(bus);
        }
    }

private:
    std::vector<VstOpVelkorBus*> busses_;
};

// The busses' channels follow their pins through "No Driver" and back: to stand-ins without
// buffers, then to the buffers of the driver's new device.
TEST(PVelkorManager, BussesBindTheBuffersOfTheDeviceOpenedAgain)
{
    NullSetup setup;
    ASSERT_NE(setup.device, nullptr);
    ASSERT_GE(setup.device->countInputs(), 2);
    ASSERT_GE(setup.device->countOutputs(), 1);
    const int32_t frames = setup.manager->getBlockSize();
    ASSERT_TRUE(VstProcessRoot::allocateSharedBuffers(frames));
    ASpeakerArrangement stereo(ASpeakerArrangement::kStereo);
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    auto output = IPtr<VstOpVelkorOutputBus>::adopt(new VstOpVelkorOutputBus("Out"));
    auto input = IPtr<VstOpVelkorInputBus>::adopt(new VstOpVelkorInputBus("In"));
    output->setArrangements(&stereo, &stereo);
    input->setArrangements(&mono, &mono);
    for (VstOpVelkorBus* bus : {static_cast<VstOpVelkorBus*>(output.get()), static_cast<VstOpVelkorBus*>(input.get())}) {
        bus->setSampleRate(setup.manager->getSampleRate());
        bus->setBlockSize(frames, frames / 2);
        bus->setSlotCount(1);
    }
    auto root = IPtr<testing::TestRoot>::adopt(new testing::TestRoot());
    root->setSampleRate(setup.manager->getSampleRate());
    root->setBlockSize(frames, frames / 2);
    auto unit = IPtr<BusOwningUnit>::adopt(new BusOwningUnit({output.get(), input.get()}));
    root->addChild(unit);
    root->setStopped(false);
    unit->start();
    ASSERT_EQ(output->countPins(), 2);
    ASSERT_EQ(input->countPins(), 1);
    ASSERT_TRUE(output->getPin(0)->connect(setup.device->getInput(0)));
    ASSERT_TRUE(output->getPin(1)->connect(setup.device->getInput(1)));
    ASSERT_TRUE(input->getPin(0)->connect(setup.device->getOutput(0)));
    // What the busses' channels are bound to, after the posted updates came round.
    const auto bound = [&] {
        FMessenger::instance()->deliverPostedMessages();
        return std::vector<float*>{output->getOutputs(0)[0], output->getOutputs(0)[1], input->getInputs(0)[0]};
    };
    const auto devicePorts = [](PVelkorDevice* device) {
        return std::vector<PPort*>{device->getInput(0), device->getInput(1), device->getOutput(0)};
    };
    const auto buffersOf = [](const std::vector<PPort*>& ports) {
        std::vector<float*> buffers;
        for (PPort* port : ports)
            buffers.push_back(static_cast<PVelkorDevicePort*>(port)->getBuffer());
        return buffers;
    };
    ASSERT_EQ(bound(), buffersOf(devicePorts(setup.device)));

    ASSERT_EQ(setup.manager->selectDriver(nullptr, true), nullptr);
    float* scratch = VstProcessRoot::getScratchBuffer();
    EXPECT_EQ(bound(), (std::vector<float*>{scratch, scratch, VstProcessRoot::getSilenceBuffer()}));

    PVelkorDevice* again = setup.manager->selectDriver(kVelkorNullDriverName, true);
    ASSERT_NE(again, nullptr);
    setup.device = again;
    const std::vector<PPort*> ports = devicePorts(again);
    const std::vector<float*> buffers = buffersOf(ports);
    for (size_t i = 0; i < buffers.size(); ++i)
        EXPECT_NE(buffers[i], nullptr) << ports[i]->getName();
    EXPECT_EQ(bound(), buffers);

    root->setStopped(true);
    root->removeChild(unit);
    unit->dropBusses();
    FMessenger::instance()->deliverPostedMessages();
    VstProcessRoot::releaseSharedBuffers();
}

TEST(PVelkorManager, StoredDriverChoice)
{
    VelkorComponent component;
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
    FDefaults* section = FDefaultPool::instance().getSection("VELKOR", 0, true);
    ASSERT_NE(section, nullptr);
    section->setString8("DeviceName", "null");
    manager->applyStoredDriver();
    EXPECT_EQ(manager->countChildren(), 0);
    section->setString8("DeviceName", "Not Installed");
    manager->applyStoredDriver();
    ASSERT_NE(manager->getCurrentDevice(), nullptr);
    EXPECT_STREQ(manager->getCurrentDevice()->getName(), manager->getDriverName(0));
    manager->storeSettings();
    EXPECT_STREQ(section->getString8("DeviceName"), manager->getDriverName(0));
    manager->deactivate();
    FDefaultPool::instance().removeSection("VELKOR", 0);
}

// At start the engine device applies the stored choice before its graph starts, and the studio
// activates the front end after it: a stored driver that refuses to open is tried once, and the
// null device it falls back to opens once, announced to the engine once, and stays open.
TEST(PVelkorManager, AStoredDriverThatRefusesIsTriedOnceAtStart)
{
    VelkorComponent component;
    testing::RefusingDriverComponent refusing(component.get());
    FDefaultPool::instance().getSection("VELKOR", 0, true)->setString8("DeviceName", refusing.kRefusingDriverName);
    {
        auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(&refusing));
        auto engine = IPtr<RecordingEngine>::adopt(new RecordingEngine());
        manager->setEngine(engine.get());
        manager->applyStoredDriver();
        ASSERT_NE(manager->getCurrentDevice(), nullptr);
        IVelkorDevice* opened = manager->getCurrentDevice()->getDriverDevice();
        ASSERT_TRUE(manager->activate());
        EXPECT_EQ(refusing.refusals, 1);
        EXPECT_EQ(refusing.opens, 1);
        EXPECT_EQ(refusing.closes, 0);
        ASSERT_NE(manager->getCurrentDevice(), nullptr);
        EXPECT_STREQ(manager->getCurrentDevice()->getName(), kVelkorNullDriverName);
        EXPECT_EQ(manager->getCurrentDevice()->getDriverDevice(), opened);
        EXPECT_EQ(engine->count("Sample Rate to be set"), 1);
        EXPECT_TRUE(manager->isRunning());
        manager->deactivate();
    }
    FDefaultPool::instance().removeSection("VELKOR", 0);
}

TEST(PVelkorManager, SoundCardStreamsThroughItsBackEndWhereTheMachineHasOne)
{
    VelkorComponent component;
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component.get()));
    const char* driver = nullptr;
    for (int32_t i = 0; i < manager->countDrivers() && !driver; ++i)
        if (std::strcmp(manager->getDriverName(i), kVelkorNullDriverName) != 0)
            driver = manager->getDriverName(i);
    if (!driver)
        GTEST_SKIP() << "no sound card, ALSA loopback or dummy device on this machine";
    std::string error;
    PVelkorDevice* device = manager->selectDriver(driver, true, &error);
    if (!device)
        GTEST_SKIP() << driver << " lists a device but does not open it: " << error;
    SignalProcessor processor;
    processor.frames = manager->getBlockSize();
    manager->setProcessor(&processor);
    ASSERT_TRUE(manager->restartIfStopped());
    ASSERT_TRUE(deliverUntil([&] { return processor.calls.load() > 8; }, std::chrono::milliseconds(5000)));
    const int64_t position = processor.lastPosition.load();
    EXPECT_EQ(position % processor.frames, 0);
    manager->stopStreaming();
    manager->setProcessor(nullptr);
    manager->deactivate();
}

// The component's clock answers the nanoseconds set.
class ClockComponent final : public testing::ForwardingComponent
{
public:
    using ForwardingComponent::ForwardingComponent;
    tresult getTime(int64_t* nanoseconds) override
    {
        *nanoseconds = now;
        return kResultOk;
    }
    int64_t now = 0;
};

// Seconds keep the microseconds of the component's clock after a day, a year and ten years of
// running.
TEST(PVelkorManager, TheTimeKeepsMicrosecondsAfterLongRunning)
{
    VelkorComponent component;
    ClockComponent clock(component.get());
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(&clock));
    for (const int64_t seconds : {int64_t(0), int64_t(86400), int64_t(86400) * 365, int64_t(86400) * 3652}) {
        for (const int64_t micros : {int64_t(1), int64_t(999999)}) {
            clock.now = seconds * 1000000000 + micros * 1000;
            const double time = manager->getTime();
            EXPECT_EQ(int64_t(std::floor(time)), seconds) << seconds << " s " << micros << " us";
            EXPECT_NEAR(time - double(seconds), double(micros) * 1e-6, 2e-7) << seconds << " s " << micros << " us";
        }
    }
}

// Two drivers whose second, the null device, has a display name beyond ASCII.
class WideTitleComponent final : public testing::ForwardingComponent
{
public:
    using ForwardingComponent::ForwardingComponent;
    int32_t countDrivers() override { return 2; }
    const char16_t* getDriverTitle(int32_t index) override
    {
        return index == 0 ? u"Spare Driver" : index == 1 ? title : nullptr;
    }
    const char* getDriverName(int32_t index) override
    {
        return index == 0 ? "Spare Driver" : index == 1 ? kVelkorNullDriverName : nullptr;
    }
    const char16_t* title = nullptr;
};

// The driver choice shows the driver of the open device, whatever its display name holds.
TEST(PVelkorDeviceValue, SelectsTheDriverOfTheOpenDevice)
{
    const struct
    {
        const char* what;
        const char16_t* title;
    } cases[] = {{"ASCII", u"Null Device"}, {"Latin-1", u"Null Ger\u00e4t"}, {"beyond Latin-1", u"\u00c9cho \u4e2d"}};
    for (const auto& c : cases) {
        VelkorComponent component;
        WideTitleComponent drivers(component.get());
        drivers.title = c.title;
        auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(&drivers));
        ASSERT_NE(manager->selectDriver(kVelkorNullDriverName, true), nullptr);
        auto value = IPtr<PVelkorDeviceValue>::adopt(new PVelkorDeviceValue(0));
        EXPECT_EQ(value->getInt(), 1) << c.what;
        manager->stopStreaming();
    }
}

// A component that streams once started and whose stop fails while stuck is set.
class StuckStopComponent final : public testing::ForwardingComponent
{
public:
    using ForwardingComponent::ForwardingComponent;
    tresult start() override
    {
        running = true;
        return kResultOk;
    }
    tresult stop(bool) override
    {
        running = running && stuck;
        return running ? kResultFalse : kResultOk;
    }
    bool isRunning() override { return running; }
    bool running = false;
    bool stuck = true;
};

TEST(PVelkorManager, StopStreamingAnswersWhetherTheComponentStopped)
{
    VelkorComponent component;
    StuckStopComponent stuck(component.get());
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(&stuck));
    EXPECT_TRUE(manager->stopStreaming()) << "nothing streams";
    ASSERT_TRUE(manager->restartIfStopped());
    EXPECT_FALSE(manager->stopStreaming());
    EXPECT_TRUE(manager->isRunning());
    stuck.stuck = false;
    EXPECT_TRUE(manager->stopStreaming());
    EXPECT_FALSE(manager->isRunning());
}

// A manager over the component's device manager with one device over the scripted back end,
// and an engine stand-in registered.
struct ScriptedSetup
{
    ScriptedSetup()
    {
        std::string error;
        device = velkormodule::RtDevice::open(*component, "Scripted", testing::BackEndAccess::over(api), error);
        EXPECT_NE(device, nullptr) << error;
        if (device)
            component->addOpenDevice(device);
        manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(component));
        manager->setEngine(engine.get());
    }
    // Streams, and from now on the stream neither stops nor closes; false when it did not start.
    bool startStuck()
    {
        if (!device || !manager->restartIfStopped())
            return false;
        api->stopKind = Kind::kStuck;
        return true;
    }
    ~ScriptedSetup()
    {
        api->stopKind = Kind::kStops;
        manager.reset();
        component->release();
    }

    velkormodule::DeviceManager* component = new velkormodule::DeviceManager();
    testing::ScriptedBackEnd* api = new testing::ScriptedBackEnd(false);
    velkormodule::RtDevice* device = nullptr;
    IPtr<RecordingEngine> engine = IPtr<RecordingEngine>::adopt(new RecordingEngine());
    IPtr<PVelkorManager> manager;
};

// Over a device whose stream cannot stop: giving the hardware up answers false and the stream
// goes on, the deactivation answers true all the same; once it can stop, both stop it.
TEST(PVelkorManager, AStreamThatDidNotStopFailsTheReleaseNotTheDeactivation)
{
    ScriptedSetup setup;
    ASSERT_TRUE(setup.startStuck());
    PVelkorManager* manager = setup.manager.get();
    EXPECT_FALSE(manager->releaseHardware(true));
    EXPECT_TRUE(manager->isRunning());
    EXPECT_TRUE(manager->deactivate());
    EXPECT_TRUE(manager->isRunning());
    setup.api->stopKind = Kind::kStops;
    EXPECT_TRUE(manager->releaseHardware(true));
    EXPECT_FALSE(manager->isRunning());
    EXPECT_TRUE(manager->releaseHardware(false));
    EXPECT_TRUE(manager->isRunning()) << "taken back, it streams again";
    EXPECT_TRUE(manager->deactivate());
    EXPECT_FALSE(manager->isRunning());
}

// A release refused by a stream that did not stop is not forgotten: when the stream can stop,
// the watchdog's stop gives the hardware up, and "velkorStopped" restarts nothing until the
// hardware is taken back.
TEST(PVelkorManager, ARefusedReleaseIsCompletedWhenTheWatchdogStopsTheStream)
{
    ScriptedSetup setup;
    ASSERT_TRUE(setup.startStuck());
    PVelkorManager* manager = setup.manager.get();
    EXPECT_FALSE(manager->releaseHardware(true));
    setup.api->stopKind = Kind::kStops;
    // No callbacks come: the watchdog stops the stream.
    ASSERT_TRUE(deliverUntil([&] { return setup.engine->count("velkorStopped") == 1; }));
    EXPECT_FALSE(manager->isRunning()) << "the hardware stays given up";
    EXPECT_FALSE(setup.api->playing.load());
    EXPECT_TRUE(manager->releaseHardware(false));
    EXPECT_TRUE(manager->isRunning()) << "taken back, it streams again";
}

TEST(PVelkorManager, DefaultsWithoutComponent)
{
    auto manager = IPtr<PVelkorManager>::adopt(new PVelkorManager(nullptr));
    EXPECT_EQ(PVelkorManager::instance(), manager.get());
    EXPECT_EQ(manager->getBlockSize(), 64);
    EXPECT_EQ(manager->getSampleRate(), 44100.0);
    EXPECT_EQ(manager->getRateFactor(), 1.0);
    EXPECT_TRUE(manager->supportsSampleRate(44100.0));
    EXPECT_FALSE(manager->supportsSampleRate(48000.0));
    EXPECT_EQ(manager->countDrivers(), 0);
    EXPECT_EQ(manager->selectDriver(kVelkorNullDriverName, true), nullptr);
    EXPECT_FALSE(manager->activate());
    EXPECT_FALSE(manager->restartIfStopped());
}

} // namespace
} // namespace vorn
