// Tests of the mixer's "File" commands driven as a user answers their dialogs: saving all
// channels and loading them back, a cancelled dialog, and saving selected channels with none
// selected; and the overload alert.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/values/unumericvalue.h"
#include "collect/fattributes.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/controls/uprogressdialog.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "storage/fdefaultpool.h"
#include "vstprocessor/tests/graphtestunits.h"
#include "vstprocessor/vstpeaktap.h"
#include "vstprocessor/vstperformanceanalyser.h"
#include "vstprocessor/vstprocesstimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

class VSTMixerCommandsTest : public DialogTest
{
protected:
    VSTMixerCommandsTest()
    {
        mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Side", ASpeakerArrangement::kMono, false);
    }
    ~VSTMixerCommandsTest() override
    {
        mixer->release();
        // The folder the dialogs remembered for the settings files goes with the test.
        if (FDefaults* paths = FDefaultPool::instance().getSection("Default Paths", 0, false))
            for (const char* name : {"vmx", "Default Path for \".vmx\" Files"})
                paths->removeKey(name);
    }

    // Runs the "Mixer" command as the menu does; its answer.
    int64_t interpret(const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Mixer", name));
        FMessage message("Interpret");
        message.setObject("Action", action, false);
        return mixer->notify(&message);
    }
    // The user types the path into the file dialog and presses Return.
    void answer(const std::string& path)
    {
        then([this, path] {
            display().typeText(path);
            display().typeKey(key::kReturn);
        });
    }
    // The user closes the alert that shows with Return; sawAlert tells that one was there.
    void acknowledgeAlert()
    {
        then([this] {
            sawAlert = dialogtest::ScriptedDisplay::frontModal() != nullptr;
            display().typeKey(key::kReturn);
        });
    }
    VSTChannel* output(int32_t index) const
    {
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
    bool sawAlert = false;
};

TEST_F(VSTMixerCommandsTest, SaveAllWritesEveryChannelAndLoadAllPutsTheSettingsBack)
{
    const std::string file = temp_.native("mix.vmx");
    output(0)->setVolume(0.25f);
    output(1)->setVolume(0.5f);
    answer(file);
    EXPECT_EQ(interpret("File: Save All Mixer Settings"), 1);
    EXPECT_FALSE(display().exhausted);
    const std::string written = contents(file);
    ASSERT_GE(written.size(), 12u);
    EXPECT_EQ(written.substr(0, 4), "RIFF");
    EXPECT_EQ(written.substr(8, 4), "VSMX");
    EXPECT_EQ(written.substr(12, 4), "CHA2");

    output(0)->setVolume(1.0f);
    output(1)->setVolume(1.0f);
    output(0)->setChannelName("Renamed");
    answer(file);
    EXPECT_EQ(interpret("File: Load All Mixer Settings"), 1);
    EXPECT_FALSE(display().exhausted);
    EXPECT_NEAR(output(0)->getVolume(), 0.25f, 1e-4f);
    EXPECT_NEAR(output(1)->getVolume(), 0.5f, 1e-4f);
    EXPECT_STREQ(output(0)->getDeviceNodeName(), "Renamed") << "settings bring no bus";
}

TEST_F(VSTMixerCommandsTest, ACancelledDialogChangesNothing)
{
    then([this] { display().typeKey(key::kEscape); });
    EXPECT_FALSE(mixer->runMixerSettingsCommand(VSTMixerDevice::kSaveAllChannels));
    EXPECT_FALSE(display().exhausted);
    EXPECT_TRUE(std::filesystem::is_empty(temp_.native("")));
    EXPECT_FALSE(mixer->runMixerSettingsCommand(4711));
}

TEST_F(VSTMixerCommandsTest, SavingSelectedChannelsWithNoneSelectedShowsTheAlertAndLeavesNoFile)
{
    for (int32_t i = 0; i < 2; ++i)
        output(i)->setSelected(false);
    const std::string file = temp_.native("none.vmx");
    answer(file);
    acknowledgeAlert();
    EXPECT_FALSE(mixer->runMixerSettingsCommand(VSTMixerDevice::kSaveSelectedChannels));
    EXPECT_FALSE(display().exhausted);
    EXPECT_TRUE(sawAlert);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(VSTMixerCommandsTest, LoadingAFileOfAnotherKindShowsTheAlertAndKeepsTheMixer)
{
    const std::string file = temp_.native("broken.vmx");
    std::ofstream(file, std::ios::binary).write("RIFF\0\0\0\0WAVE", 12);
    output(0)->setChannelName("Kept");
    answer(file);
    acknowledgeAlert();
    EXPECT_FALSE(mixer->runMixerSettingsCommand(VSTMixerDevice::kLoadAllChannels));
    EXPECT_FALSE(display().exhausted);
    EXPECT_TRUE(sawAlert);
    EXPECT_STREQ(output(0)->getDeviceNodeName(), "Kept");
}

TEST_F(VSTMixerCommandsTest, TheOverloadCountdownKeepsTheCpuOverloadValueOnUntilItsLastTick)
{
    auto* overload = static_cast<UIntValue*>(mixer->getParameter(VSTMixerDevice::kValueCpuOverload));
    ASSERT_NE(overload, nullptr);
    EXPECT_EQ(mixer->getValueByName("cpuOverload"), overload);
    // A discontinuity an earlier test left on the process's clock would restart the countdown.
    VstProcessTimer::getInstance()->takeRestarted();
    mixer->setOverloadWarning(true);
    mixer->setOverloadCountdown(16);
    for (int32_t tick = 16; tick > 1; --tick) {
        mixer->idle(0);
        EXPECT_EQ(overload->getInt(), 1) << tick;
    }
    mixer->idle(0);
    EXPECT_EQ(mixer->getOverloadCountdown(), 0);
    EXPECT_EQ(overload->getInt(), 0);
    // No transport runs: the countdown passing 15 warned nobody.
    EXPECT_FALSE(FMessenger::instance()->hasMessages(mixer, "CPU Overload"));
}

// An engine that cannot keep up stops the clock at every idle tick: a stop while the countdown
// still runs down does not start it again, so that it reaches the warning at 15 while the
// overloads go on.
TEST_F(VSTMixerCommandsTest, ClockStopsWhileTheCountdownRunsDownLetItRunDownToTheWarning)
{
    testing::TestClock clock;
    constexpr int32_t kFrames = 64;
    int64_t position = 0;
    const auto stopTheClock = [&position] {
        VstProcessTimer* timer = testing::TestClock::arm();
        timer->advance(0, position, kFrames);
        ASSERT_TRUE(timer->isRunning());
        position += 10 * kFrames;
        timer->advance(0, position, kFrames);
        ASSERT_FALSE(timer->isRunning());
        position += kFrames;
    };
    mixer->setOverloadCountdown(0);
    stopTheClock();
    mixer->idle(0);
    ASSERT_EQ(mixer->getOverloadCountdown(), 100);
    for (int32_t tick = 1; tick <= 85; ++tick) {
        stopTheClock();
        mixer->idle(0);
    }
    EXPECT_EQ(mixer->getOverloadCountdown(), 15);
    // Once it has run down below 10, a stop starts it again.
    mixer->setOverloadCountdown(9);
    stopTheClock();
    mixer->idle(0);
    EXPECT_EQ(mixer->getOverloadCountdown(), 100);
    mixer->setOverloadCountdown(0);
}

// The idle tick that takes the clock's stop report shows every meter at 0, whatever the blocks
// measured; the next tick shows them again.
TEST_F(VSTMixerCommandsTest, TheIdleTickThatTakesTheClocksStopShowsTheMetersAtZero)
{
    VSTChannel* main = output(0);
    ASSERT_NE(main->getPeakTap(), nullptr);
    ASSERT_EQ(main->getMeter().getCount(), 2);
    const float loud[2] = {0.5f, -0.5f};
    testing::TestClock clock;
    VstProcessTimer* timer = clock.arm();
    constexpr int32_t kFrames = 64;
    timer->advance(0, 0, kFrames);
    ASSERT_TRUE(timer->isRunning());
    main->getPeakTap()->feed(0, loud, 2);
    mixer->idle(1000);
    EXPECT_FLOAT_EQ(main->getMeter().getLevel(0), 0.5f);
    // A driver buffer that does not follow the last one stops the clock.
    timer->advance(0, 10 * kFrames, kFrames);
    ASSERT_FALSE(timer->isRunning());
    main->getPeakTap()->feed(0, loud, 2);
    mixer->idle(2000);
    EXPECT_EQ(main->getMeter().getLevel(0), 0.0f);
    EXPECT_EQ(main->getMeter().getAllLevel(), 0.0f);
    EXPECT_EQ(mixer->getOverloadCountdown(), 100) << "the same tick took the report";
    main->getPeakTap()->feed(0, loud, 2);
    mixer->idle(3000);
    EXPECT_FLOAT_EQ(main->getMeter().getLevel(0), 0.5f);
}

// The engine's measured load shows in "cpuLoadMeter" at the next idle tick, full scale from a
// load of 1 on: eight blocks of 441 frames at 44.1 kHz (10 ms each) that took the given time.
TEST_F(VSTMixerCommandsTest, TheCpuLoadValueShowsTheEnginesLoadAtEachIdleTick)
{
    auto* load = static_cast<UIntValue*>(mixer->getParameter(VSTMixerDevice::kValueCpuLoad));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(mixer->getValueByName("cpuLoadMeter"), load);
    EXPECT_EQ(load->getMax(), 32767);
    VstEngineLoadMeter& meter = VstEngineLoadMeter::instance();
    const struct
    {
        int64_t blockNs;
        int32_t shown;
    } cases[] = {{2500000, 8191}, {5000000, 16383}, {0, 0}, {10000000, 32767}, {11000000, 32767}, {9000000, 29490}};
    for (const auto& c : cases) {
        meter.reset();
        for (int64_t block = 0, at = 1000; block < 8; ++block, at += c.blockNs) {
            meter.beginBlockAt(at);
            meter.endBlockAt(at + c.blockNs, 441, 44100.0);
        }
        mixer->idle(0);
        EXPECT_EQ(load->getInt(), c.shown) << c.blockNs;
    }
    meter.reset();
    mixer->idle(0);
    EXPECT_EQ(load->getInt(), 0);
}

TEST_F(VSTMixerCommandsTest, StallsAndDriverReportsStartTheCountdownUnlessItStillRunsDown)
{
    auto report = IPtr<FMessage>::adopt(new FMessage("overloadDetected"));
    struct Case
    {
        int32_t before;
        bool stall;
        int32_t after;
    };
    for (const Case& c : {Case{0, true, 20}, Case{9, false, 20}, Case{10, true, 10}, Case{15, false, 15}}) {
        mixer->setOverloadCountdown(c.before);
        if (c.stall)
            mixer->onProcessingStalled();
        else
            mixer->notifyMixer(report.get());
        EXPECT_EQ(mixer->getOverloadCountdown(), c.after) << c.before;
    }
    mixer->setOverloadCountdown(0);
}

TEST_F(VSTMixerCommandsTest, TheCpuOverloadMessageShowsTheOverloadAlert)
{
    acknowledgeAlert();
    auto message = IPtr<FMessage>::adopt(new FMessage("CPU Overload"));
    EXPECT_EQ(mixer->notify(message.get()), 1);
    EXPECT_TRUE(sawAlert);
    EXPECT_FALSE(display().exhausted);
}

// An event loop whose clock moves a second at every look, so that every yield of a long
// operation lets the events through.
class HurriedLoop : public UEventLoop
{
public:
    uint32_t getTicks() override { return ticks_ += 1000; }

private:
    uint32_t ticks_ = 0;
};

TEST_F(VSTMixerCommandsTest, LoadingAProjectsMixerShowsItsProgressUntilTheChannelsAreMade)
{
    std::unique_ptr<UEventLoop> previous = UEventLoop::install(std::make_unique<HurriedLoop>());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer->store(*stored));
    // What the progress window shows whenever the loading lets events through.
    std::vector<std::string> shown;
    for (int step = 0; step < 50; ++step) {
        then([&shown] {
            CmTypeFilter progress("UProgressDialog");
            UWindow* window = UDesktop::peek() ? UDesktop::peek()->findWindow(progress) : nullptr;
            if (window) {
                String text;
                static_cast<UProgressDialog*>(window)->getDialogValue(UProgressDialog::kInfoTag)->toString(text);
                shown.push_back(text.text8());
            }
        });
    }
    EXPECT_TRUE(mixer->restore(*stored));
    display().steps.clear();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Loading Mixer");
    // Each channel tells its own step under its name.
    for (const char* step : {"Loading Channel: Main", "Loading Channel: Side"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), step), shown.end()) << step << ::testing::PrintToString(shown);
    // The rack's step follows the channels'.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Loading VST Instruments"), shown.end());
    CmTypeFilter progress("UProgressDialog");
    EXPECT_EQ(UDesktop::peek()->findWindow(progress), nullptr) << "taken down after loading";
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
    UEventLoop::install(std::move(previous));
}

} // namespace
} // namespace vorn
