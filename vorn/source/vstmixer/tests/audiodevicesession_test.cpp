// A session of a user changing the audio set-up while the engine plays over the null device: a
// track monitoring a known ramp through a gain insert and a post-fader send into an effect return,
// both into the stereo output bus. After each change (a buffer size chosen on the audio system
// settings page, the driver switched away and back there, a new sample rate, the device unplugged
// and back, a rate the device refuses, a device that stops calling back) the output bus plays the
// same ramp again, frame after frame, and the mix keeps every setting and connection; the buffer
// size chosen is the driver's again after the engine restarted and after the device came back.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "base/updatehandler.h"
#include "devices/pport.h"
#include "gui/menus/umenu.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/ustringvalue.h"
#include "programskin.h"
#include "storage/fnpath.h"
#include "velkor/pvelkordevice.h"
#include "velkor/pvelkordevicevalue.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstprocessor/paudiosystemcontroller.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopvelkorbus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The ramp "Stereo In" plays: a step a frame over a prime period, so that a block lost or played
// twice, of any size the page offers, moves the ramp off its course.
constexpr int64_t kPeriod = 997;
constexpr float kStep = 1e-3f;
constexpr float kRightScale = -0.5f;
// The track's insert and fader, its send, and the effect return's fader: the output bus plays
// the ramp times insert x fader x (1 + send x return).
constexpr float kInsertGain = 0.5f;
constexpr float kTrackFader = 0.5f;
constexpr float kSendLevel = 1.0f;
constexpr float kFxFader = 0.5f;
constexpr double kGain = double(kInsertGain) * kTrackFader * (1.0 + double(kSendLevel) * kFxFader);
constexpr double kBound = 1e-4;
constexpr int64_t kFrames = 8192;

using Rows = std::map<std::string, std::string>;

std::string number(double value) { return std::to_string(value); }

class AudioDeviceSession : public shelltest::ShellTest, public testing::ChannelDefines, public testing::NullDeviceMixer
{
protected:
    AudioDeviceSession() : NullDeviceMixer(0) {}

    void SetUp() override
    {
        UpdateHandler::instance(true);
        ASSERT_TRUE(registerBuiltInPlugins());
        ASSERT_NE(hardware, nullptr);
        for (int64_t f = 0; f < kPeriod; ++f) {
            input.push_back(float(f) * kStep);
            input.push_back(float(f) * kStep * kRightScale);
        }
        hardware->setInput(input.data(), kPeriod);
        ASSERT_NO_FATAL_FAILURE(buildMix());
        page = IPtr<PAudioSystemController>::adopt(new PAudioSystemController());
    }
    void TearDown() override
    {
        page = nullptr;
        if (hardware)
            hardware->setInput(nullptr, 0);
    }

    static void flush() { UpdateHandler::instance()->triggerDeferedUpdates(); }

    VSTChannel* kindChannel(int32_t kind) const { return static_cast<VSTChannel*>(mixer->getChannelOfKind(kind, 0)); }
    VSTAudioChannel* track() const { return static_cast<VSTAudioChannel*>(kindChannel(kChannelAudio)); }
    VSTChannel* fx() const { return kindChannel(kChannelFx); }
    VSTOutputChannel* output() const { return static_cast<VSTOutputChannel*>(kindChannel(kChannelOutput)); }
    ASendSlot* send() const { return static_cast<ASendSlot*>(track()->getSends()->getSlot(0)); }
    APluginSlot* insert() const { return static_cast<APluginSlot*>(track()->getInserts()->getSlot(0)); }

    void buildMix()
    {
        ASSERT_NE(mixer->createChannel(nullptr, kChannelAudio), nullptr);
        ASSERT_NE(mixer->createChannel(nullptr, kChannelFx), nullptr);
        ASSERT_NE(track()->getRecordInput(), nullptr);
        track()->getMonitorModeValue()->setInt(2);
        track()->getOutputBusValue()->setInt(static_cast<int32_t>(output()->getMainBus()->getBusUid()));
        track()->setVolume(kTrackFader);
        ASSERT_GT(track()->getInserts()->countSlots(), 0);
        insert()->setPluginOperator(testing::newPlugin(VstPlugGain::classId(), "Gain"));
        ASSERT_NE(testing::gainOf(insert()), nullptr);
        testing::gainOf(insert())->setGain(kInsertGain);
        ASSERT_GT(track()->getSends()->countSlots(), 0);
        send()->setDestination(fx()->getOwnBus());
        send()->setPreFader(false);
        send()->setLevel(kSendLevel);
        send()->setOn(true);
        fx()->getOutputBusValue()->setInt(static_cast<int32_t>(output()->getMainBus()->getBusUid()));
        fx()->setVolume(kFxFader);
        flush();
    }

    // Every setting and connection the session must keep.
    Rows describe() const
    {
        Rows rows;
        rows["track fader"] = number(track()->getVolume());
        rows["track pan"] = number(track()->getPanner()->getPanX());
        rows["track output"] = track()->getOutputBus() == output()->getMainBus() ? "output bus" : "elsewhere";
        VstPlugGain* gain = testing::gainOf(insert());
        rows["track insert"] = std::string(insert()->isOn() ? "on" : "off") + (gain ? " gain " + number(gain->getGain()) : "");
        rows["track send"] = std::string(send()->isOn() ? "on " : "off ") + number(send()->getLevel())
                             + (send()->isPreFader() ? " pre" : " post")
                             + (send()->getDestination() == fx()->getOwnBus() ? " to the effect return" : " elsewhere");
        rows["effect fader"] = number(fx()->getVolume());
        rows["output fader"] = number(output()->getVolume());
        for (VSTChannel* channel : {static_cast<VSTChannel*>(output()), kindChannel(kChannelInput)}) {
            VstOpVelkorBus* bus = channel->getDriverSideBus();
            std::string pins;
            for (int32_t n = 0; bus && n < bus->countPins(); ++n) {
                VstVelkorBusPin* pin = bus->getPin(n);
                pins += std::to_string(n) + ":";
                for (int32_t c = 0; c < pin->countConnections(); ++c)
                    pins += std::string(" ") + pin->getConnection(c)->getName();
                pins += ";";
            }
            rows[std::string(VSTChannel::getKindName(channel->getKind())) + " ports"] = pins;
        }
        return rows;
    }
    void expectKept(const Rows& before, const char* what) const
    {
        const Rows after = describe();
        for (const auto& [row, value] : before) {
            const auto found = after.find(row);
            EXPECT_TRUE(found != after.end() && found->second == value)
                << what << ", " << row << ": was " << value << ", is "
                << (found == after.end() ? std::string("nothing") : found->second);
        }
    }

    // The null device held, which plays the ramp no more.
    void releaseHardware()
    {
        if (hardware)
            hardware->setInput(nullptr, 0);
        NullDeviceMixer::releaseHardware();
    }
    // The null device open now, which a driver switch, an unplug or a restart replaces, playing
    // the ramp.
    void rebindHardware()
    {
        releaseHardware();
        bindHardware();
        if (hardware)
            hardware->setInput(input.data(), kPeriod);
    }

    // The output bus plays the ramp, frame after frame, at the session's gain.
    void expectRamp(const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(hardware, nullptr) << "no null device open";
        std::vector<float> frames(size_t(kFrames) * 2);
        // A change fades the engine out and in again over a few buffers: the capture starts once
        // they have passed.
        ASSERT_NO_FATAL_FAILURE(capture(frames.data(), kFrames, [this] {
            const int64_t from = root->countDriverBuffers();
            ASSERT_TRUE(runUntil([&] { return root->countDriverBuffers() >= from + 16; }));
        }));
        const int64_t phase = std::lround(frames[0] / (kGain * kStep));
        ASSERT_GE(phase, 0);
        ASSERT_LT(phase, kPeriod);
        for (int64_t f = 0; f < kFrames; ++f) {
            const double expected = kGain * kStep * double((phase + f) % kPeriod);
            ASSERT_NEAR(frames[size_t(f) * 2], expected, kBound) << "left, frame " << f;
            ASSERT_NEAR(frames[size_t(f) * 2 + 1], expected * kRightScale, kBound) << "right, frame " << f;
        }
    }

    // What a user's choice in a control of the page does to its value.
    void choose(const char* name, int32_t value) { page->getValue(name)->setInt(value, true); }
    void chooseBufferSize(int32_t frames)
    {
        auto* sizes = static_cast<UMenuValue*>(page->getValue("bufferSize"));
        UMenu* menu = sizes->getMenu();
        ASSERT_NE(menu->findItemByTag(frames), nullptr) << frames;
        choose("bufferSize", menu->getLeafIndex(menu->findItemByTag(frames)));
    }
    void apply()
    {
        FMessage message("Apply");
        page->notify(&message);
    }
    std::string shown(const char* name)
    {
        FMessage idle("Idle");
        page->notify(&idle);
        auto* value = static_cast<UStringValue*>(page->getValue(name));
        return value ? std::string(String(value->getString()).text8()) : std::string();
    }
    int32_t nullDriverIndex() const { return manager->countDrivers() - 1; }

    std::vector<float> input;
    IPtr<PAudioSystemController> page;
};

TEST_F(AudioDeviceSession, EachBufferSizeChosenOnThePagePlaysTheSameRampAndKeepsTheMix)
{
    ASSERT_NO_FATAL_FAILURE(expectRamp("as built"));
    const Rows before = describe();
    for (int32_t frames : {128, 512, 64, 256}) {
        SCOPED_TRACE(frames);
        ASSERT_NO_FATAL_FAILURE(chooseBufferSize(frames));
        apply();
        EXPECT_EQ(manager->getBlockSize(), frames);
        EXPECT_EQ(root->getBlockFrames(), frames);
        ASSERT_NO_FATAL_FAILURE(expectRamp("after the new buffer size"));
        expectKept(before, "after the new buffer size");
    }
}

TEST_F(AudioDeviceSession, ANewSampleRatePlaysTheSameRampAndKeepsTheMix)
{
    const Rows before = describe();
    for (double rate : {48000.0, 96000.0, 44100.0}) {
        SCOPED_TRACE(rate);
        deck->setSampleRate(rate, 1.0, true);
        EXPECT_EQ(manager->getSampleRate(), rate);
        EXPECT_EQ(root->getSampleRate(), rate);
        ASSERT_NO_FATAL_FAILURE(expectRamp("at the new rate"));
        expectKept(before, "at the new rate");
    }
    EXPECT_EQ(shown("sampleRate"), "44.100 kHz ");
}

TEST_F(AudioDeviceSession, TheDriverSwitchedAwayAndBackOnThePageKeepsTheMixAndItsConnections)
{
    const Rows before = describe();
    // "Switch", to no driver: the engine has no hardware and the mix stays.
    pressKey(shelltest::kVkReturn);
    choose("asioDriver", PVelkorDeviceValue::kNoDriverTag);
    EXPECT_EQ(manager->getCurrentDevice(), nullptr);
    expectKept(before, "with no driver");
    pressKey(shelltest::kVkReturn);
    choose("asioDriver", nullDriverIndex());
    ASSERT_NE(manager->getCurrentDevice(), nullptr);
    rebindHardware();
    ASSERT_NO_FATAL_FAILURE(expectRamp("on the null device again"));
    expectKept(before, "on the null device again");
}

// The engine and the driver front end store their settings and start again, as at the program's
// end and next start, with what the end left posted delivered between; the mixer, whose bus
// connections and link to the engine the next start makes again, is left as it is.
TEST_F(AudioDeviceSession, TheBufferSizeChosenIsStillTheDriversAfterTheEngineRestarted)
{
    ASSERT_NO_FATAL_FAILURE(chooseBufferSize(128));
    apply();
    ASSERT_EQ(manager->getBlockSize(), 128);
    manager->storeSettings();
    deck->storeSettings();
    releaseHardware();
    deck->deactivate();
    manager->deactivate();
    ASSERT_TRUE(testing::deliverUntil([] { return !FMessenger::instance()->hasMessages(); }));
    ASSERT_TRUE(manager->activate());
    ASSERT_TRUE(deck->activate());
    rebindHardware();
    ASSERT_NE(manager->getCurrentDevice(), nullptr);
    EXPECT_EQ(manager->getBlockSize(), 128);
    EXPECT_EQ(root->getBlockFrames(), 128);
    page = IPtr<PAudioSystemController>::adopt(new PAudioSystemController());
    String size;
    static_cast<UMenuValue*>(page->getValue("bufferSize"))->toString(size);
    EXPECT_EQ(std::string(size.text8()), "128");
}

TEST_F(AudioDeviceSession, ADeviceUnpluggedMidPlayIsToldAndPlaysTheSameMixWhenItComesBack)
{
    testing::ProgramSkin skin;
    ASSERT_TRUE(skin.loaded()) << skin.message();
    ASSERT_NO_FATAL_FAILURE(chooseBufferSize(128));
    apply();
    ASSERT_EQ(manager->getBlockSize(), 128);
    const Rows before = describe();
    PVelkorDevice* device = manager->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    // The dialog's OK with the device's own driver chosen, once it shows.
    pressKey(shelltest::kVkReturn);
    hardware->unplug();
    // The dialog runs inside the delivery of the driver's message and reattaches the device.
    ASSERT_TRUE(runUntil([&] { return display().countPendingEvents() == 0; })) << "no dialog took the key";
    ASSERT_EQ(manager->getCurrentDevice(), device);
    EXPECT_NE(device->getDriverDevice(), nullptr);
    EXPECT_EQ(manager->getBlockSize(), 128) << "the size chosen before the device went";
    rebindHardware();
    ASSERT_NO_FATAL_FAILURE(expectRamp("with the device back"));
    expectKept(before, "with the device back");
}

TEST_F(AudioDeviceSession, ARateTheDeviceRefusesIsSaidAndTheDevicePlaysOnAtItsOwn)
{
    deck->setSampleRate(48000.0, 1.0, true);
    ASSERT_EQ(manager->getSampleRate(), 48000.0);
    const Rows before = describe();
    // A key for the warning to take.
    pressKey(shelltest::kVkReturn);
    deck->setSampleRate(11025.0, 1.0, true);
    // The engine's idle says it.
    ASSERT_TRUE(runUntil([&] {
        FMessage idle("Idle");
        deck->notify(&idle);
        return display().countPendingEvents() == 0;
    })) << "no warning took the key";
    EXPECT_EQ(manager->getSampleRate(), 48000.0);
    ASSERT_NO_FATAL_FAILURE(expectRamp("at the refused rate"));
    expectKept(before, "at the refused rate");
}

TEST_F(AudioDeviceSession, ADeviceThatStopsCallingBackIsNoticedAndPlaysAgainWhenItCallsBack)
{
    const Rows before = describe();
    const int64_t stalls = root->countStalls();
    hardware->holdCallbacks(true);
    EXPECT_TRUE(runUntil([&] { return !manager->isRunning() || root->countStalls() > stalls; }))
        << "the stopped device was not noticed";
    hardware->holdCallbacks(false);
    ASSERT_TRUE(runUntil([&] { return manager->isRunning(); }));
    ASSERT_NO_FATAL_FAILURE(expectRamp("calling back again"));
    expectKept(before, "calling back again");
}

} // namespace
} // namespace vorn
