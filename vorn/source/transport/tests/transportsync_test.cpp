// Tests of the transport device's synchronisation side: the timecode source and machine
// control of the preferences, switching synchronisation on and off, the settings the readers
// use, and the question about a frame rate a reader detected.
#include "transport/transportdevice.h"

#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fdefaultpool.h"
#include "transport/tests/transportfixture.h"
#include "transport/ttimedomainvalue.h"

#include <string>
#include <vector>

namespace vorn {
namespace {

// A synchronisation device that logs what it is told and may refuse to synchronise.
class SyncDevice : public PDevice
{
public:
    explicit SyncDevice(const char* name) : PDevice(name) {}
    int64_t notify(FMessage* message) override
    {
        // The message is logged before the refusal is decided, so a refused "SyncActivate" also
        // stands in heard.
        heard.push_back(message->getId().text8());
        // The refusal goes back inside the message, while the return value is 1 either way. The
        // sender therefore has to read "SyncNotPossible" after notify() returns.
        if (refuse && message->isId("SyncActivate"))
            message->setInt("SyncNotPossible", 1);
        return 1;
    }
    // Message names in order of arrival. A test clears the log before the step it looks at, or
    // names from earlier steps would satisfy heard().
    std::vector<std::string> heard;
    bool refuse = false;
};

class Recorder : public IRecord
{
public:
    void startRecord() override { log.push_back("start"); }
    void stopRecord() override { log.push_back("stop"); }
    std::vector<std::string> log;
};

struct TransportSyncFixture : testing::TransportFixtureOn<shelltest::ShellTest>
{
    IPtr<PStudio> studio;
    // Plain pointers: the devices are handed to the studio in SetUp() and the fixture does not
    // release them itself. TearDown() has the studio let go of them, so they are not to be used
    // after that.
    SyncDevice* source = nullptr;
    SyncDevice* machine = nullptr;
    IPtr<TransportDevice> device;

    void SetUp() override
    {
        TransportFixtureOn::SetUp();
        studio = IPtr<PStudio>::adopt(new PStudio());
        source = new SyncDevice("Timecode In");
        machine = new SyncDevice("Machine");
        ASSERT_TRUE(studio->addDevice(source, 0));
        ASSERT_TRUE(studio->addDevice(machine, 0));
        // The preferences are written before the transport device is made, because a new device
        // takes its settings from this section. The two names match the devices added to the
        // studio above.
        FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
        section->setString8("TimecodeSource", "Timecode In");
        section->setString8("MachineControl", "Machine");
        section->setInt("LockFrames", 4);
        device = IPtr<TransportDevice>::adopt(new TransportDevice());
        ASSERT_TRUE(device->activate());
    }
    void TearDown() override
    {
        // The transport device goes first, while the studio still holds the timecode source and
        // the machine control it points to. The section is removed at the end so that the next
        // test does not start with these preferences.
        device->deactivate();
        device = nullptr;
        studio->releaseDevices();
        studio = nullptr;
        FDefaultPool::instance().removeSection("Transport", 0);
        TransportFixtureOn::TearDown();
    }
    void idle()
    {
        // Hands the idle message straight to the device, so a test decides exactly when an idle
        // step runs.
        FMessage message("Idle");
        device->notify(&message);
    }
    // Looks through the whole log; neither the place nor the number of the matches counts.
    static bool heard(const SyncDevice* d, const char* id)
    {
        for (const std::string& h : d->heard)
            if (h == id)
                return true;
        return false;
    }
};

TEST_F(TransportSyncFixture, ADamagedLockFramesPreferenceIsHeldInTheLockRange)
{
    // Stored values are whole frames held to 0..100, and getLockFrames() answers half frames: 7
    // gives 14 and -3 gives 0. The largest integer gives 100 * 2 = 200, so it has to be limited
    // before it is doubled, as doubling it first would overflow.
    const struct
    {
        int32_t stored;
        int32_t halfFrames;
    } cases[] = {{std::numeric_limits<int32_t>::max(), 200},
                 {std::numeric_limits<int32_t>::min(), 0},
                 {-3, 0},
                 {7, 14},
                 {100, 200}};
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
    for (const auto& c : cases) {
        section->setInt("LockFrames", c.stored);
        // The preference is read when a device is made, so each case needs a new one; the
        // fixture's own device has already taken the 4 from SetUp().
        IPtr<TransportDevice> reading = IPtr<TransportDevice>::adopt(new TransportDevice());
        EXPECT_EQ(reading->getLockFrames(), c.halfFrames) << c.stored;
    }
}

TEST_F(TransportSyncFixture, DamagedDropOutAndInhibitPreferencesAreHeldInTheDialogsRanges)
{
    // One stored number goes into both preferences and meets two different ranges: -5 becomes 3
    // drop-out frames but 0 ms, 1000000000 becomes 1000 frames and 2000 ms, and 200 lies inside
    // both and stays.
    const struct
    {
        int32_t stored;
        int32_t dropOutFrames;
        int32_t inhibitMilliseconds;
    } cases[] = {{-5, 3, 0}, {1000000000, 1000, 2000}, {200, 200, 200}};
    FDefaults* section = FDefaultPool::instance().getSection("Transport", 0, true);
    for (const auto& c : cases) {
        section->setInt("DropOutFrames", c.stored);
        section->setInt("InhibitMilliseconds", c.stored);
        IPtr<TransportDevice> reading = IPtr<TransportDevice>::adopt(new TransportDevice());
        EXPECT_EQ(reading->getDropOutFrames(), c.dropOutFrames) << c.stored;
        EXPECT_EQ(reading->getInhibitMilliseconds(), c.inhibitMilliseconds) << c.stored;
    }
}

TEST_F(TransportSyncFixture, ANewTimecodeSourceSwitchesSynchronisationBackOn)
{
    SyncDevice* other = new SyncDevice("Other Timecode");
    ASSERT_TRUE(studio->addDevice(other, 0));
    device->setSyncActive(true);
    ASSERT_TRUE(device->isSyncActive());
    source->heard.clear();
    // Changing the source while synchronisation is on must move it over: the old source is told to
    // stop, the new one to begin, and both the device's state and the panel value end switched on.
    device->setTimecodeSource(other);
    EXPECT_EQ(device->getTimecodeSource(), other);
    EXPECT_TRUE(heard(source, "SyncDeactivate"));
    EXPECT_TRUE(heard(other, "SyncActivate"));
    EXPECT_TRUE(device->isSyncActive());
    EXPECT_EQ(device->getValue("syncActive")->getInt(), 1);

    // Off, it stays off.
    device->setSyncActive(false);
    source->heard.clear();
    // With synchronisation off, the new source is taken without being activated.
    device->setTimecodeSource(source);
    EXPECT_FALSE(heard(source, "SyncActivate"));
    EXPECT_FALSE(device->isSyncActive());
}

TEST_F(TransportSyncFixture, DevicesOfThePreferencesAreToldWhenSynchronisationSwitches)
{
    EXPECT_EQ(device->getTimecodeSource(), source);
    EXPECT_EQ(device->getMachineControl(), machine);
    EXPECT_EQ(device->getLockFrames(), 8) << "held in half frames";
    // SetUp() stores no "DropOutFrames", so 10 is what the device uses when the preference is
    // missing.
    EXPECT_EQ(device->getDropOutFrames(), 10);
    source->heard.clear();
    machine->heard.clear();
    // Goes through the panel value, as a click would, where other tests call setSyncActive(); the
    // devices have to be told this way too.
    device->getValue("syncActive")->editInt(1);
    EXPECT_TRUE(heard(source, "SyncActivate"));
    EXPECT_TRUE(heard(machine, "TransportActivate"));
    EXPECT_TRUE(device->isSyncActive());

    device->getValue("start")->editInt(1);
    // Passes the transport's change on by hand, so that the device knows it is running before
    // synchronisation is switched off. The stop checked below depends on that state.
    device->onChanged(transport.get(), kMsgChanged);
    ASSERT_TRUE(device->isRunning());
    device->getValue("syncActive")->editInt(0);
    EXPECT_TRUE(heard(source, "SyncDeactivate"));
    EXPECT_TRUE(heard(machine, "TransportDeactivate"));
    EXPECT_FALSE(device->isSyncActive());
    EXPECT_NE(transport->getRequestedState(), TGTransport::kRequestStart) << "a running transport stops";
}

TEST_F(TransportSyncFixture, SourceThatCannotSynchroniseLeavesItOff)
{
    source->refuse = true;
    // The source's refusal has to end the switching before the machine control hears of it, and
    // the panel value has to fall back to 0 with the state.
    device->setSyncActive(true);
    EXPECT_FALSE(device->isSyncActive());
    EXPECT_EQ(device->getValue("syncActive")->getInt(), 0);
    EXPECT_FALSE(heard(machine, "TransportActivate"));
}

TEST_F(TransportSyncFixture, MissingDeviceNamesLeaveTheSourcesUnset)
{
    FDefaultPool::instance().getSection("Transport", 0, true)->setString8("TimecodeSource", "No Such Device");
    // Reading again replaces the source found in SetUp(): a name that no device bears gives null
    // and does not keep the old pointer. Without a source nobody can set "SyncNotPossible", so
    // switching on succeeds.
    device->readSyncDevices();
    EXPECT_EQ(device->getTimecodeSource(), nullptr);
    device->setSyncActive(true);
    EXPECT_TRUE(device->isSyncActive()) << "nothing refuses";
}

TEST_F(TransportSyncFixture, DetectedFrameRateIsAskedAboutAndOkSwitchesTheProject)
{
    ASSERT_EQ(transport->getFrameRateKind(), kTime25);
    // The time display starts on the project's 25 frame kind, so the change to kTime30 at the end
    // can come only from the answered question.
    static_cast<TTimeDomainValue*>(device->getValue("timeDomain"))->selectKind(kTime25);
    EXPECT_FALSE(device->reportFrameRate(kTime25));
    idle();
    EXPECT_EQ(display().countPendingEvents(), 0) << "the project's own rate asks nothing";
    EXPECT_TRUE(device->reportFrameRate(kTime30) == false);
    // The report itself only notes the rate; the question comes up in the idle step. Its answer
    // has to be queued before idle(), because the question runs until it gets a key.
    pressKey(shelltest::kVkReturn);
    idle();
    EXPECT_EQ(display().countPendingEvents(), 0) << "the question took the key";
    EXPECT_EQ(transport->getFrameRateKind(), kTime30);
    EXPECT_EQ(static_cast<TTimeDomainValue*>(device->getValue("timeDomain"))->getDomain().getKind(), kTime30)
        << "a timecode display follows";
}

TEST_F(TransportSyncFixture, IgnoreSilencesTheQuestionUntilTheDevicesAreReadAgain)
{
    device->reportFrameRate(kTime24);
    pressKey('I', U'i');
    idle();
    EXPECT_EQ(display().countPendingEvents(), 0);
    EXPECT_EQ(transport->getFrameRateKind(), kTime25);
    device->reportFrameRate(kTime24);
    pressKey(shelltest::kVkReturn);
    idle();
    // The two events are the ones pressKey() queued. They are still there because no question came
    // up to take them.
    EXPECT_EQ(display().countPendingEvents(), 2) << "no question while ignored";
    // Empties the queue, or the unused Return would answer the next question and the last count
    // would not be 0.
    display().processEvents(0);
    device->readSyncDevices();
    device->reportFrameRate(kTime24);
    pressKey(shelltest::kVkReturn);
    idle();
    EXPECT_EQ(display().countPendingEvents(), 0) << "asked again";
    EXPECT_EQ(transport->getFrameRateKind(), kTime24);
}

// The one device of the studio: what it shows is what the transport's clock thread reads.
struct OneDeviceSyncFixture : TransportSyncFixture
{
    // A second device beside the fixture's own. It is reached through instance() and is valid from
    // startUp() until shutDown().
    TransportDevice* one = nullptr;

    void SetUp() override
    {
        TransportSyncFixture::SetUp();
        ASSERT_TRUE(TransportDevice::startUp());
        one = TransportDevice::instance();
        ASSERT_NE(one, nullptr);
    }
    void TearDown() override
    {
        // The one device ends before the base fixture takes away the studio and the preferences.
        TransportDevice::shutDown();
        TransportSyncFixture::TearDown();
    }
};

TEST_F(OneDeviceSyncFixture, RecordPressedUnderSynchronisationRecordsFromTheStartTheSourceGives)
{
    Recorder recorder;
    transport->addRecord(&recorder);
    one->setSyncActive(true);
    ASSERT_TRUE(one->isSyncActive());
    transport->locate(seconds(2.0));
    tickAt(1.0);
    // Under synchronisation the record button only arms the recording: the next tick leaves the
    // transport located, and the recorder hears nothing until the source gives a start.
    one->getValue("record")->editInt(1);
    tickAt(1.1);
    EXPECT_TRUE(recorder.log.empty()) << "recording waits for synchronisation";
    EXPECT_EQ(transport->getPhase(), TGTransport::kLocated);

    // The timecode reader starts the transport where the source stands.
    transport->startAt(1.5, seconds(2.0));
    // The start is set for clock time 1.5. A tick at 1.2 comes before it, so the transport is
    // started but not yet running; the tick at 1.6 is past it, and there the recorder is told to
    // start.
    tickAt(1.2);
    ASSERT_EQ(transport->getPhase(), TGTransport::kStarted);
    EXPECT_TRUE(recorder.log.empty());
    tickAt(1.6);
    ASSERT_EQ(transport->getPhase(), TGTransport::kRunning);
    EXPECT_EQ(recorder.log, std::vector<std::string>{"start"});
    EXPECT_TRUE(transport->isRecording());
    transport->removeRecord(&recorder);
}

TEST_F(OneDeviceSyncFixture, ASynchronisedStartWithoutRecordOrWithoutSynchronisationRecordsNothing)
{
    // The three other combinations of the two conditions; the test above covers both together.
    // Each runs over the same clock times, 1.0 to 1.7, so the transport is stopped again before
    // the next case.
    const struct
    {
        bool sync;
        bool record;
    } cases[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        Recorder recorder;
        transport->addRecord(&recorder);
        one->setSyncActive(c.sync);
        one->getValue("record")->setInt(c.record ? 1 : 0);
        one->updateButtonStates();
        transport->locate(seconds(2.0));
        tickAt(1.0);
        transport->startAt(1.5, seconds(2.0));
        tickAt(1.2);
        tickAt(1.6);
        ASSERT_EQ(transport->getPhase(), TGTransport::kRunning) << c.sync << c.record;
        EXPECT_TRUE(recorder.log.empty()) << c.sync << c.record;
        EXPECT_FALSE(transport->isRecording()) << c.sync << c.record;
        transport->stop();
        tickAt(1.7);
        // The recorder lives on this pass's stack, so the transport must forget it before the pass
        // ends.
        transport->removeRecord(&recorder);
    }
}

} // namespace
} // namespace vorn
