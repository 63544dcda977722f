// Tests of applying a project's setup: the mixer's pan mode, the audio device's rate, pull
// factor and sample size, the transport's offsets and display, the full apply of the setup
// dialogs with its offset question and restart, and the device's own rate change.
#include "project/parrange.h"

#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "project/parrsetupcontroller.h"
#include "project/tests/projectsetuptesting.h"
#include "transport/tgtransport.h"
#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace key = dialogtest::key;

// Audio hardware whose rates, clock and sample sizes a test sets; it notes every rate it is
// given and whether the hardware was to take it.
class ScriptedDevice : public PAudioDevice
{
public:
    ScriptedDevice() : PAudioDevice("Scripted Audio") {}
    bool isClockedExternally() const override { return external; }
    // The starting enginePull and hardwarePull are also 1.0, so in these tests the pull factor
    // gives the device no reason of its own to change.
    bool isPullFactorSupported(double pull) const override { return pull == 1.0; }
    double getPullFactor() const override { return enginePull; }
    bool isSampleRateSupported(double rate) const override
    {
        // Exact comparison works because 44100 and 48000 survive the trip from the setup's float
        // to double unchanged. A NaN rate equals no entry and so counts as unsupported.
        for (double supported : rates)
            if (supported == rate)
                return true;
        return false;
    }
    double getSampleRate() const override { return engineRate; }
    void setSampleRate(double rate, double pull, bool applyToHardware) override
    {
        // The call is noted before anything else and even when it repeats the current rate, so an
        // empty list proves that the device was never told a rate.
        calls.push_back({rate, pull, applyToHardware});
        engineRate = rate;
        enginePull = pull;
        // The engine takes the rate on each call, the hardware only with the flag. From 48000 on
        // both sides, a call with 44100 and false leaves the engine at 44100 and the hardware at
        // 48000.
        if (applyToHardware) {
            hardwareRate = rate;
            hardwarePull = pull;
        }
    }
    double getHardwarePullFactor() const override { return hardwarePull; }
    double getHardwareSampleRate() const override { return hardwareRate; }
    bool checkSampleRate(double, bool, std::string*) const override { return false; }
    bool checkPullFactor(double, bool, std::string*) const override { return false; }
    bool setRecordBitDepth(int32_t bits) override
    {
        // A refusal leaves bits as it was, so the last accepted size can still be read back. The
        // default refusedBits of 0 turns down neither of the sizes used here until a test sets it.
        if (bits == refusedBits)
            return false;
        this->bits = bits;
        return true;
    }
    int32_t getRecordBitDepth() const override { return bits; }
    int32_t suspendEngine(bool) override { return 0; }
    int32_t resumeEngine() override { return 0; }

    struct Call
    {
        double rate;
        double pull;
        bool hardware;
    };
    std::vector<Call> calls;
    std::vector<double> rates{44100.0, 48000.0};
    bool external = false;
    double engineRate = 44100.0;
    double enginePull = 1.0;
    double hardwareRate = 44100.0;
    double hardwarePull = 1.0;
    int32_t bits = 16;
    int32_t refusedBits = 0;
};

// Adds a studio holding one scripted audio device to the base fixture. The tests change the
// project's setup, apply it, and read the result from the device, the transport or the mixer.
struct ApplySetup : test::ProjectSetupTest
{
    void SetUp() override
    {
        test::ProjectSetupTest::SetUp();
        studio = IPtr<PStudio>::adopt(new PStudio());
        audio = new ScriptedDevice;
        // A failed assertion here keeps the test body from running, so no test works with a device
        // that the studio did not take.
        ASSERT_TRUE(studio->addDevice(audio, 0));
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: devices first, then the studio, then the
        // base fixture. The audio pointer holds no reference of its own and must not be used after
        // this.
        studio->releaseDevices();
        studio = nullptr;
        test::ProjectSetupTest::TearDown();
    }
    PArrangeSetup& setup() { return *project->getSetup(); }
    // Reads a transport value by name as a number, 1 for lit and 0 for dark. The name must exist,
    // since the result of getValue is used unchecked.
    int32_t light(const char* name) { return device->getValue(name)->getInt(); }

    IPtr<PStudio> studio;
    ScriptedDevice* audio = nullptr;
};

TEST_F(ApplySetup, AnUnchangedSetupChangesNothingOnTheDeviceAndAsksNothing)
{
    // The first flag asks for the full apply with the offset question, the root's length and the
    // transport restart. The second leaves the question out and matters only together with the
    // first.
    ASSERT_TRUE(project->applySetup(false, false));
    EXPECT_TRUE(audio->calls.empty());
    expectScriptDone(0);
}

TEST_F(ApplySetup, TheRateGoesToTheHardwareOnlyWhenTheHardwareMayTakeIt)
{
    struct Case
    {
        double hardwareRate;
        double engineRate;
        bool external;
        std::vector<double> rates;
        // Tells whether setSampleRate is expected at all. The hardware field below is checked only
        // when this is true.
        bool called;
        bool hardware;
    };
    // The setup asks for 44100 in each row. The first row reaches the hardware because it runs at
    // 48000, has its own clock and supports 44100; the next three each break one of these
    // conditions, so only the engine follows. In the last row both already run at 44100 and no
    // call comes.
    const Case cases[] = {
        {48000.0, 48000.0, false, {44100.0, 48000.0}, true, true},
        {48000.0, 48000.0, true, {44100.0, 48000.0}, true, false},  // clocked from outside
        {48000.0, 48000.0, false, {48000.0}, true, false},          // the hardware lacks the rate
        {44100.0, 48000.0, false, {44100.0, 48000.0}, true, false}, // the hardware runs at it already
        {44100.0, 44100.0, false, {44100.0}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        // The device is reset completely for each row, because the previous apply has moved its
        // engine rate and perhaps its hardware rate.
        audio->calls.clear();
        audio->hardwareRate = c.hardwareRate;
        audio->engineRate = c.engineRate;
        audio->external = c.external;
        audio->rates = c.rates;
        setup().setSampleRate(44100.0f);
        ASSERT_TRUE(project->applySetup(false, false));
        // This has to be an ASSERT, since calls[0] is read below and would be out of bounds on an
        // empty list.
        ASSERT_EQ(audio->calls.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(audio->calls[0].rate, 44100.0);
            EXPECT_EQ(audio->calls[0].pull, 1.0);
            EXPECT_EQ(audio->calls[0].hardware, c.hardware);
        }
    }
    expectScriptDone(0);
}

TEST_F(ApplySetup, ThePanLawCodeChoosesTheMixersPanMode)
{
    IPtr<VSTMixerDevice> mixer = IPtr<VSTMixerDevice>::adopt(new VSTMixerDevice());
    // The apply is handed no mixer, so the one just built must be what getMixerDevice returns, or
    // the loop would check an object the apply never touches.
    ASSERT_EQ(VSTMixerDevice::getMixerDevice(), mixer.get());
    // Indexed by pan law code. Codes 2 and 3 share mode 1, and -1 marks code 0, which leaves the
    // mixer's mode alone.
    const int32_t modes[] = {-1, 0, 1, 1, 2, 3, 4};
    // Gives code 0 a mode to keep. It must be the first code tried, because each later one
    // overwrites this 2.
    mixer->setPanLaw(2);
    for (int32_t code = 0; code <= 6; ++code) {
        SCOPED_TRACE(code);
        setup().setPanLaw(code);
        ASSERT_TRUE(project->applySetup(false, false));
        EXPECT_EQ(mixer->getPanLaw(), modes[code] < 0 ? 2 : modes[code]);
    }
}

TEST_F(ApplySetup, ARefusedSampleSizeIsTakenBackFromTheDeviceWithTheMessage)
{
    setup().setSampleSize(24);
    ASSERT_TRUE(project->applySetup(false, false));
    EXPECT_EQ(audio->bits, 24);
    expectScriptDone(0);

    // The device now holds 24 bits and will turn down 32, so the apply has to fall back to a size
    // that is neither the requested one nor the initial 16.
    audio->refusedBits = 32;
    setup().setSampleSize(32);
    // The answer is queued before the apply, because the message comes up while applySetup is
    // still running.
    answer(key::kReturn);
    ASSERT_TRUE(project->applySetup(false, false));
    expectScriptDone(1);
    EXPECT_EQ(setup().getSampleSize(), 24);
    EXPECT_EQ(audio->bits, 24);
}

TEST_F(ApplySetup, TheTransportTakesTheOffsetsTheFrameTypeAndTheDisplayFormat)
{
    setup().getStart().setValue(3600.0);
    setup().getDisplayOffset().setValue(10.0);
    setup().setBarOffset(-2);
    setup().setFrameType(kTime25);
    setup().setTimeType(kTimeSeconds);
    setup().setFilmPullFactor(0.999000999000999);
    ASSERT_TRUE(project->applySetup(false, false));
    EXPECT_EQ(device->getProjectStart().getSeconds(), 3600.0);
    EXPECT_EQ(device->getDisplayOffset().getSeconds(), 10.0);
    // The timecode start is the project start less the display offset: 3600 - 10 = 3590 seconds.
    EXPECT_EQ(device->getTimecodeStart().getSeconds(), 3590.0);
    EXPECT_EQ(device->getBarOffset(), -2);
    EXPECT_EQ(transport->getFrameRateKind(), kTime25);
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(getFilmFactor(), 0.999000999000999);
    // The film factor is read and set through free functions, not through the fixture, so it is
    // put back to 1.0 here for the tests that follow.
    setFilmFactor(1.0);
    EXPECT_FALSE(IPtr<PArrangement>::adopt(new PArrangement)->applySetup(true, false)) << "no setup, no root";
}

TEST_F(ApplySetup, AFrameTypeOrDisplayFormatThatIsNoneLeavesTheTransportsOwn)
{
    // Valid kinds go in first, so the transport has known values which the bad ones below must not
    // replace.
    setup().setFrameType(kTime25);
    setup().setTimeType(kTimeSeconds);
    ASSERT_TRUE(project->applySetup(false, false));
    struct Case
    {
        // Seconds is a real time kind but no frame rate, so a plain range check would let it
        // through as a frame type. The time types lie below zero, exactly at the kind count, and
        // far above it.
        int32_t frameType;
        int32_t timeType;
    };
    // Values a damaged project file can hold: the setup reads them as they are.
    for (const Case& c : {Case{kTimeSeconds, -1}, Case{99, kTimeKindCount}, Case{-7, 1000}}) {
        SCOPED_TRACE(c.frameType);
        setup().setFrameType(c.frameType);
        setup().setTimeType(c.timeType);
        ASSERT_TRUE(project->applySetup(false, false));
        EXPECT_EQ(transport->getFrameRateKind(), kTime25);
        EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeSeconds);
        String shown;
        device->getValue("timeFormat")->toString(shown);
        EXPECT_EQ(std::string(shown.text8()), "Seconds");
    }
}

TEST_F(ApplySetup, ExtremeBarOffsetsAndARateThatIsNoneAreAppliedSoundly)
{
    // Starting from 100, the step to INT32_MIN does not fit in 32 bits, and neither does the later
    // step from INT32_MIN to INT32_MAX. Any difference of bar offsets must therefore not be taken
    // in int32_t.
    device->setBarOffset(100);
    setup().setBarOffset(INT32_MIN);
    ASSERT_TRUE(project->applySetup(true, false));
    EXPECT_EQ(device->getBarOffset(), INT32_MIN);
    setup().setBarOffset(INT32_MAX);
    ASSERT_TRUE(project->applySetup(true, false));
    EXPECT_EQ(device->getBarOffset(), INT32_MAX);

    audio->calls.clear();
    // The hardware is set apart from the engine's 44100 so that a rate change would have something
    // to do. NaN differs from every number, so a mere test for inequality would pass it on to the
    // device.
    audio->hardwareRate = 48000.0;
    setup().setSampleRate(std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(project->applySetup(false, false));
    EXPECT_TRUE(audio->calls.empty()) << "the device keeps its rate";
    EXPECT_EQ(audio->engineRate, 44100.0);
    expectScriptDone(0);
}

TEST_F(ApplySetup, ActivatingAProjectAppliesItsSetup)
{
    IPtr<PArrangement> other = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    other->getSetup()->setBarOffset(5);
    other->getSetup()->setSampleRate(48000.0f);
    // No applySetup is called here: making the root active is enough to bring its bar offset and
    // rate to the devices, and switching back restores the first project's values.
    ASSERT_TRUE(projects.get()->setActiveRoot(other->getRoot()));
    EXPECT_EQ(device->getBarOffset(), 5);
    EXPECT_EQ(audio->engineRate, 48000.0);
    ASSERT_TRUE(projects.get()->setActiveRoot(root));
    EXPECT_EQ(device->getBarOffset(), 0);
    EXPECT_EQ(audio->engineRate, 44100.0);
}

// The display format the user picks on the transport belongs to the project active then: it is
// in that project's setup once another project is the active one, and comes back with it.
TEST_F(ApplySetup, TheDisplayFormatPickedInAProjectStaysWithItWhileAnotherIsActive)
{
    setup().setTimeType(kTimeSamples);
    ASSERT_TRUE(project->applySetup(false, false));
    ASSERT_EQ(transport->getDisplayDomain().getKind(), kTimeSamples);
    // Edits the transport's value as a user would, leaving the setup's own field untouched by the
    // test. It still said samples from the apply above.
    device->findValue(TransportDevice::kTimeFormat)->editInt(kTimeSeconds);
    ASSERT_EQ(transport->getDisplayDomain().getKind(), kTimeSeconds);

    IPtr<PArrangement> other = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    other->getSetup()->setTimeType(kTimeSamples);
    // The picked format must reach the outgoing project's setup before the incoming setup is
    // applied, or samples would overwrite it on the transport and the choice would be lost.
    ASSERT_TRUE(projects.get()->setActiveRoot(other->getRoot()));
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeSamples) << "the other project's format";
    EXPECT_EQ(setup().getTimeType(), kTimeSeconds) << "what a save of the inactive project writes";
    EXPECT_EQ(other->getSetup()->getTimeType(), kTimeSamples);

    ASSERT_TRUE(projects.get()->setActiveRoot(root));
    EXPECT_EQ(transport->getDisplayDomain().getKind(), kTimeSeconds) << "the format picked in this project";
    EXPECT_EQ(other->getSetup()->getTimeType(), kTimeSamples);
}

TEST_F(ApplySetup, AFullApplyAsksAboutChangedOffsetsAndTakesTheRootsLength)
{
    MMidiNote* note = addNote(1920.0);
    const double before = absoluteStart(note);
    // The transport runs at the timecode 01:00:00:00 without the full steps.
    setup().getStart().setValue(3600.0);
    // Without the full steps the new start reaches the transport with no question and no undo
    // step. This makes 3600 the base from which the next change is measured.
    ASSERT_TRUE(project->applySetup(false, false));
    expectScriptDone(0);
    EXPECT_TRUE(recordedNothing());
    setup().getStart().setValue(3601.0);
    setup().getLength().setValue(1200.0);
    answer('Y');
    ASSERT_TRUE(project->applySetup(true, false));
    expectScriptDone(1);
    EXPECT_EQ(root->getLength(), 1200.0);
    // The start went from 3600 to 3601, so answering yes moves the note one second earlier against
    // the project start, which keeps it at the same timecode.
    EXPECT_NEAR(absoluteStart(note), before - 1.0, 1e-9);
    EXPECT_EQ(undoTitle(), "Modify project offset");
    EXPECT_EQ(device->getProjectStart().getSeconds(), 3601.0);

    // quietOffsets leaves the question out.
    setup().getStart().setValue(3602.0);
    ASSERT_TRUE(project->applySetup(true, true));
    // The count covers the whole test, so a value still at 1 means no second question appeared.
    // The note moves all the same, making two seconds in total: the quiet apply acts as if the
    // answer were yes.
    expectScriptDone(1);
    EXPECT_NEAR(absoluteStart(note), before - 2.0, 1e-9);
}

TEST_F(ApplySetup, ARunningTransportStartsAgainUnlessTheRateChanged)
{
    for (const bool rateChanges : {false, true}) {
        SCOPED_TRACE(rateChanges);
        device->locate(seconds(2.0));
        tickAt(9.8);
        device->getValue("start")->editInt(1);
        tickAt(10.0);
        // The change message is delivered by hand so that the device takes in the transport's
        // state after the tick, before the running check below.
        device->onChanged(transport.get(), kMsgChanged);
        ASSERT_TRUE(device->isRunning());
        if (rateChanges)
            setup().setSampleRate(48000.0f);
        ASSERT_TRUE(project->applySetup(true, false));
        // The full apply leaves the transport running in the first pass. In the second the rate
        // goes from 44100 to 48000 and it stays stopped, with the two lights swapped.
        EXPECT_EQ(light("start"), rateChanges ? 0 : 1);
        EXPECT_EQ(light("stop"), rateChanges ? 1 : 0);
        device->stop();
        tickAt(11.0);
        device->onChanged(transport.get(), kMsgChanged);
    }
}

TEST_F(ApplySetup, TheDevicesOwnRateChangeBecomesTheSetupsRate)
{
    // Set directly and not through setSampleRate, as when the device changes its rate by itself.
    // The project then reads the new rate from the device, since the message carries only a name.
    audio->engineRate = 48000.0;
    FMessage changed("Sample Rate Changed");
    EXPECT_EQ(project->notify(&changed), 1);
    EXPECT_EQ(setup().getSampleRate(), 48000.0f);
    FMessage other("Something Else");
    EXPECT_EQ(project->notify(&other), 0);
}

TEST_F(ApplySetup, TheSetupDialogsApplyAppliesTheSetupOfTheActiveProjectOnly)
{
    IPtr<VSTMixerDevice> mixer = IPtr<VSTMixerDevice>::adopt(new VSTMixerDevice());
    // Mode 4 differs from the mode 0 expected below, so the check cannot pass on an untouched
    // mixer.
    mixer->setPanLaw(4);
    {
        IPtr<PArrangeSetupController> controller =
            IPtr<PArrangeSetupController>::adopt(new PArrangeSetupController(project.get()));
        // The control's value is not the pan law code: 0 here ends up as code 1, while 2 further
        // down ends up as code 2. Do not assume a fixed distance between them.
        controller->setInt(PArrangeSetupController::kPanLawTag, 0);
        controller->apply();
    }
    EXPECT_EQ(mixer->getPanLaw(), 0) << "pan law code 1";

    IPtr<PArrangement> other = IPtr<PArrangement>::adopt(new PArrangement(nullptr));
    {
        IPtr<PArrangeSetupController> controller =
            IPtr<PArrangeSetupController>::adopt(new PArrangeSetupController(other.get()));
        controller->setInt(PArrangeSetupController::kPanLawTag, 2);
        controller->apply();
    }
    // The inactive project's setup does take the new code. Code 2 would put the mixer in mode 1,
    // so the mode 0 still found there shows that the apply stopped at the setup.
    EXPECT_EQ(other->getSetup()->getPanLaw(), 2);
    EXPECT_EQ(mixer->getPanLaw(), 0) << "another project's setup stays off the mixer";
}

} // namespace
} // namespace vorn
