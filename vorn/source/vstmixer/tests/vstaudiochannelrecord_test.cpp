// Tests of an audio channel's record side: the choice of its record input among the input
// channels' recorders and their children, the input meter bound to the feeding input channel,
// the recorders that count their consumers, record enable, the record latency, the automatic
// monitoring and the channels while the transport scrubs.
#include "vstmixer/vstchannel.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "gui/values/unumericvalue.h"
#include "vstaudioplug/vstaudiocomponent.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstrecorder.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vorn {
namespace {

// Each test gets a mixer of its own. The test body's locals, such as decks and recorders held in
// IPtr, are gone before the fixture's destructor runs, so they may refer to the mixer up to their
// end.
class AudioChannelRecordTest : public ::testing::Test
{
protected:
    AudioChannelRecordTest() { UpdateHandler::instance(true); }
    ~AudioChannelRecordTest() override { mixer->release(); }

    // Adds a bus and returns its channel by taking the last of the input kind, which relies on new
    // input channels being appended. A refused bus gives null, so callers assert the result before
    // using it.
    VSTInputChannel* addInput(const char* name, int32_t arrangementType)
    {
        if (!mixer->addInputBusOfType(name, arrangementType, false))
            return nullptr;
        return static_cast<VSTInputChannel*>(
            mixer->getChannelOfKind(kChannelInput, mixer->countChannelsOfKind(kChannelInput) - 1));
    }

    // Tests add the input channels they want considered before calling this, because they read the
    // chosen record input straight after creation without selecting one themselves.
    VSTAudioChannel* addAudio() { return static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio)); }

    // A child of the input channel's recorder on the speakers at those places of its arrangement.
    static VstOpRecorder* addChild(VSTInputChannel* input, std::vector<int32_t> places)
    {
        ASpeakerArrangement speakers;
        // Places index the input's own arrangement, so {2, 3} on a quadro input takes its third
        // and fourth speaker types. The child therefore carries those speaker types and not the
        // ones of a plain stereo arrangement.
        for (int32_t place : places)
            speakers.addSpeaker(input->getArrangement()->getSpeakerType(place));
        VstOpBus* child = input->getRecorder()->createChildBus("Child", &speakers);
        // The type is checked before the cast, so a child bus of another kind gives null just as a
        // failed creation does.
        return child && child->isTypeOf("VstOpRecorder") ? static_cast<VstOpRecorder*>(child) : nullptr;
    }

    // Delivers the updates that value changes have queued. A test that sets a value such as record
    // enable calls this before it checks what the channel made of it.
    static void flush() { UpdateHandler::instance()->triggerDeferedUpdates(); }

    VSTMixerDevice* mixer = new VSTMixerDevice();
};

// The fallback case: no input matches the new channel's arrangement, yet the mono recorder is
// taken because it belongs to the first input. The input bus value must then name the same bus by
// its uid.
TEST_F(AudioChannelRecordTest, AStereoChannelTakesAMonoFirstInputWhenNoInputFits)
{
    VSTInputChannel* mono = addInput("Mono In", ASpeakerArrangement::kMono);
    ASSERT_NE(mono, nullptr);
    VSTAudioChannel* audio = addAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getRecordInput(), mono->getRecorder());
    EXPECT_EQ(audio->getInputBusValue()->getInt(), static_cast<int32_t>(mono->getRecorder()->getBusUid()));
}

TEST_F(AudioChannelRecordTest, AFittingRecorderWinsOverTheMonoFirstInputAndTheCurrentInputStaysWhileItFits)
{
    VSTInputChannel* mono = addInput("Mono In", ASpeakerArrangement::kMono);
    VSTInputChannel* stereo = addInput("Stereo In", ASpeakerArrangement::kStereo);
    VSTInputChannel* second = addInput("Stereo In 2", ASpeakerArrangement::kStereo);
    ASSERT_TRUE(mono && stereo && second);
    VSTAudioChannel* audio = addAudio();
    ASSERT_NE(audio, nullptr);
    // The mono input stands first in the mixer, so this shows that a fit counts for more than
    // position. Of the two stereo inputs, the earlier one is taken.
    EXPECT_EQ(audio->getRecordInput(), stereo->getRecorder());
    audio->setRecordInput(second->getRecorder());
    // Both stereo recorders fit here. A search from the start would go back to the first of them,
    // so the kept second one proves that the current input is tested before the others.
    audio->selectRecordInput(ASpeakerArrangement(ASpeakerArrangement::kStereo));
    EXPECT_EQ(audio->getRecordInput(), second->getRecorder()) << "a fitting record input is kept";
    // The current stereo input does not fit a mono request, so the search runs again and ends at
    // the mono recorder.
    audio->selectRecordInput(ASpeakerArrangement(ASpeakerArrangement::kMono));
    EXPECT_EQ(audio->getRecordInput(), mono->getRecorder());
}

TEST_F(AudioChannelRecordTest, AFittingChildOfTheFirstInputElseOfTheLastInputWithOneIsChosen)
{
    VSTInputChannel* first = addInput("Quadro In", ASpeakerArrangement::kQuadro);
    VSTInputChannel* middle = addInput("Quadro In 2", ASpeakerArrangement::kQuadro);
    VSTInputChannel* last = addInput("Quadro In 3", ASpeakerArrangement::kQuadro);
    ASSERT_TRUE(first && middle && last);
    // Three quadro inputs offer neither a stereo bus nor a mono first input, so the channel starts
    // without a record input and its bus value reads 0.
    VSTAudioChannel* audio = addAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->getRecordInput(), nullptr) << "no stereo bus, no child";
    EXPECT_EQ(audio->getInputBusValue()->getInt(), 0);

    // Children of the two later busses: the last one's is chosen.
    VstOpRecorder* middleChild = addChild(middle, {2, 3});
    VstOpRecorder* lastChild = addChild(last, {2, 3});
    ASSERT_TRUE(middleChild && lastChild);
    // The request is copied from the child's own output arrangement, so it asks for exactly these
    // rear speakers. Both children were built from the same places and fit equally well, which
    // leaves the order of the inputs to decide.
    const ASpeakerArrangement stereoOfRears(*lastChild->getOutputArrangement(0));
    audio->selectRecordInput(stereoOfRears);
    EXPECT_EQ(audio->getRecordInput(), lastChild);
    EXPECT_EQ(audio->getSourceInputChannel(), last);
    // The record input is the child, yet the channel also counts as recording from the parent
    // recorder of that input.
    EXPECT_TRUE(audio->recordsFrom(last->getRecorder()));
    EXPECT_FALSE(audio->recordsFrom(middle->getRecorder()));

    // A child of the first bus comes before them.
    VstOpRecorder* firstChild = addChild(first, {2, 3});
    ASSERT_NE(firstChild, nullptr);
    // The input must be cleared first. The last input's child still fits, and a fitting current
    // input is kept, so without this step the first input's child would not be considered.
    audio->setRecordInput(nullptr);
    audio->selectRecordInput(stereoOfRears);
    EXPECT_EQ(audio->getRecordInput(), firstChild);
}

TEST_F(AudioChannelRecordTest, TheInputMeterShowsTheFeedingInputChannelsMetersByTheirPlaceInItsArrangement)
{
    VSTInputChannel* quadro = addInput("Quadro In", ASpeakerArrangement::kQuadro);
    VSTInputChannel* stereo = addInput("Stereo In", ASpeakerArrangement::kStereo);
    ASSERT_TRUE(quadro && stereo);
    VSTAudioChannel* audio = addAudio();
    // The quadro input comes first but does not fit, so the meters checked next belong to the
    // second input. Its two channels map straight onto meters 0 and 1, and an index outside 0 to 1
    // gives null.
    ASSERT_EQ(audio->getRecordInput(), stereo->getRecorder());
    ASSERT_EQ(audio->countInputMeters(), 2);
    EXPECT_EQ(audio->getInputMeterLevel(0), stereo->findMeterValue("meter0"));
    EXPECT_EQ(audio->getInputMeterPeak(1), stereo->findMeterValue("meterMax1"));
    EXPECT_EQ(audio->getInputMeterLevel(2), nullptr);
    EXPECT_EQ(audio->getInputMeterPeak(-1), nullptr);

    // A child on the rear speakers meters the quadro channel's meters 2 and 3.
    VstOpRecorder* rears = addChild(quadro, {2, 3});
    ASSERT_NE(rears, nullptr);
    // The child has two channels, so the count stays 2 while the meters move: channel 0 now reads
    // the quadro channel's meter 2 and channel 1 its meter 3. The index follows the speaker's
    // place in the input channel, not its place in the child.
    audio->setRecordInput(rears);
    ASSERT_EQ(audio->countInputMeters(), 2);
    EXPECT_EQ(audio->getInputMeterLevel(0), quadro->findMeterValue("meter2"));
    EXPECT_EQ(audio->getInputMeterLevel(1), quadro->findMeterValue("meter3"));
    EXPECT_EQ(audio->getInputMeterPeak(1), quadro->findMeterValue("meterMax3"));

    // No record input, no input meter; removing the input channel ends the binding too.
    audio->setRecordInput(nullptr);
    EXPECT_EQ(audio->countInputMeters(), 0);
    // The child is bound again so that the removal below has a live binding to end. After the
    // removal the test uses neither the child nor the quadro channel.
    audio->setRecordInput(rears);
    ASSERT_EQ(audio->countInputMeters(), 2);
    ASSERT_TRUE(mixer->removeChannel(quadro));
    EXPECT_EQ(audio->getRecordInput(), nullptr) << "the track kept a child of a removed recorder";
    EXPECT_EQ(audio->countInputMeters(), 0);
}

TEST_F(AudioChannelRecordTest, ARecorderThatCountsItsRecordingsHearsEachChannelJoinAndLeave)
{
    // This recorder belongs to no input channel of the mixer, so its count changes through the
    // setRecordInput calls and the channel removal in this test alone: 1, 2, still 2, 1 and
    // finally 0.
    auto unit = IPtr<VstProcessBusRecorder>::adopt(new VstProcessBusRecorder("tap"));
    auto* tap = static_cast<VstOpRecorder*>(unit->getOperator());
    ASpeakerArrangement input(ASpeakerArrangement::kStereo);
    ASpeakerArrangement output(ASpeakerArrangement::kStereo);
    tap->setArrangements(&input, &output);
    VSTAudioChannel* one = addAudio();
    VSTAudioChannel* two = addAudio();
    ASSERT_TRUE(one && two);
    one->setRecordInput(tap);
    EXPECT_EQ(unit->getRecordingCount(), 1);
    two->setRecordInput(tap);
    EXPECT_EQ(unit->getRecordingCount(), 2);
    one->setRecordInput(tap);
    EXPECT_EQ(unit->getRecordingCount(), 2) << "choosing the same input again counts nothing";
    one->setRecordInput(nullptr);
    EXPECT_EQ(unit->getRecordingCount(), 1);
    // A channel that goes leaves too.
    ASSERT_TRUE(mixer->removeChannel(two));
    EXPECT_EQ(unit->getRecordingCount(), 0);
}

// Counts what the recorder tells its callback.
class RecorderCallback : public IVstRecorderCallback
{
public:
    // Keeps the reported channels in order, so that a test can check both how often a report came
    // and for which channel.
    void recordStateChanged(FNode* channel) override { changes.push_back(channel); }
    void recordingSwitched(FNode*, bool) override {}
    std::vector<FNode*> changes;
};

TEST_F(AudioChannelRecordTest, RecordEnableStaysOnlyWithARecorderAndARecordInput)
{
    VSTInputChannel* stereo = addInput("Stereo In", ASpeakerArrangement::kStereo);
    ASSERT_NE(stereo, nullptr);
    VSTAudioChannel* audio = addAudio();
    ASSERT_NE(audio, nullptr);
    // Looking the value up by name must give the same object as the getter, so a change made
    // through either one reaches the same switch.
    ASSERT_EQ(audio->getValueByName("recordEnable"), audio->getRecordEnableValue());
    EXPECT_EQ(audio->getRecordEnableValue()->getTag(), VSTAudioChannel::kRecordEnableTag);

    // Without a recorder the switch falls back at once.
    ASSERT_EQ(VSTRecorder::instance(), nullptr);
    audio->getRecordEnableValue()->setInt(1);
    flush();
    EXPECT_FALSE(audio->isRecordEnabled());

    RecorderCallback callback;
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(&callback));
    audio->getRecordEnableValue()->setInt(1);
    flush();
    EXPECT_TRUE(audio->isRecordEnabled());
    // Exactly one report is expected: the attempt without a recorder came before this callback was
    // attached, and arming the channel once reports once.
    ASSERT_EQ(callback.changes.size(), 1u);
    EXPECT_EQ(callback.changes[0], audio);

    // A channel without a record input cannot record: the recorder disarms it.
    audio->setRecordInput(nullptr);
    // The recorder is asked directly, so the refusal and the disarming are visible at once,
    // without a flush.
    EXPECT_FALSE(recorder->recordStateChanged(audio));
    EXPECT_FALSE(audio->isRecordEnabled());
}

// The record latency: the engine's record shift, plus the latency of the input channel feeding
// the record input while latency compensation is on; nothing without a record input.
TEST_F(AudioChannelRecordTest, TheRecordLatencyIsTheShiftPlusTheInputChannelsLatencyWhileCompensated)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->setMixer(mixer);
    VSTInputChannel* stereo = addInput("Stereo In", ASpeakerArrangement::kStereo);
    ASSERT_NE(stereo, nullptr);
    VSTAudioChannel* audio = addAudio();
    ASSERT_EQ(audio->getRecordInput(), stereo->getRecorder());
    constexpr int32_t kInsertLatency = 40;
    auto plugin = IPtr<VstPlugGain>::adopt(new VstPlugGain(1.0f, kInsertLatency));
    // The latency is built up in layers: the plug-in reports 40 samples, the component wraps it,
    // the effect runs the component, and the slot puts the effect among the input channel's
    // inserts.
    auto component = IPtr<VstAudioComponent>::adopt(new VstAudioComponent(static_cast<CmObject*>(plugin.get())));
    auto effect = IPtr<VstOpEffect>::adopt(new VstOpEffect("Gain"));
    effect->setAudioComponent(component);
    effect->setEnabled(true);
    auto slot = IPtr<APluginSlot>::adopt(new APluginSlot());
    slot->setPluginOperator(effect);
    ASSERT_TRUE(stereo->getInserts()->addSlot(slot));
    // A precondition for the table: if the insert's 40 samples did not reach the input channel's
    // process unit, the compensated cases would fail for a reason outside the record latency.
    ASSERT_EQ(stereo->getProcessUnit()->getLatencySamples(), kInsertLatency);
    struct Case
    {
        int32_t shift;
        bool compensated;
        int32_t latency;
    };
    // A damaged stored shift counts as the bound of the graph's latencies, on either side.
    const Case cases[] = {{0, true, kInsertLatency},
                          {0, false, 0},
                          {-25, true, kInsertLatency - 25},
                          {300, false, 300},
                          {std::numeric_limits<int32_t>::max(), true, kMaxLatencySamples},
                          {std::numeric_limits<int32_t>::min(), true, -kMaxLatencySamples},
                          {kMaxLatencySamples, false, kMaxLatencySamples}};
    // A shift of -25 with compensation gives -25 + 40 = 15, and without compensation the 40 is
    // left out. The lowest shift must give exactly -kMaxLatencySamples, so the bound applies to
    // the sum; limiting the shift first and adding 40 afterwards would end 40 higher. The highest
    // shift plus 40 does not fit in 32 bits, so the sum needs a wider type or an earlier limit.
    for (const Case& c : cases) {
        deck->setRecordShiftSamples(c.shift);
        deck->setEngineFlag(VstDeck::kRecordLatencyCompensation, c.compensated);
        EXPECT_EQ(audio->getRecordLatency(), c.latency) << c.shift << " " << c.compensated;
    }
    // The shift of the last case, kMaxLatencySamples, is still set here, so the 0 shows that a
    // channel without a record input ignores the shift as well.
    audio->setRecordInput(nullptr);
    EXPECT_EQ(audio->getRecordLatency(), 0);
}

TEST_F(AudioChannelRecordTest, MonitoringPlaysTheRecordInputAndEndsWithIt)
{
    VSTInputChannel* stereo = addInput("Stereo In", ASpeakerArrangement::kStereo);
    ASSERT_NE(stereo, nullptr);
    VSTAudioChannel* audio = addAudio();
    ASSERT_NE(audio->getRecordInput(), nullptr);
    audio->getMonitorModeValue()->setInt(2);
    flush();
    EXPECT_NE(audio->getChannelFlags() & VSTAudioChannel::kFlagMonitoring, 0u);
    EXPECT_EQ(audio->getMonitorMode(), 2);
    // There is no flush after this call: losing the record input must clear the flag and the mode
    // immediately, not with the next round of updates.
    audio->setRecordInput(nullptr);
    EXPECT_EQ(audio->getChannelFlags() & VSTAudioChannel::kFlagMonitoring, 0u);
    EXPECT_EQ(audio->getMonitorMode(), 0);
}

TEST_F(AudioChannelRecordTest, AutomaticMonitoringFollowsTheModeTable)
{
    // One row holds the deck's mode, the channel's arming, record flags and monitor mode before
    // the update, and the monitor mode expected after it, where 2 is on and 0 is off.
    struct Case
    {
        int32_t mode;
        bool armed;
        uint32_t recordState;
        int32_t monitorBefore;
        int32_t monitorAfter;
    };
    // Mode 0 changes nothing. Mode 1 follows arming, so an unarmed channel goes from 2 to 0 even
    // while recording. Mode 2 follows the record state and ignores arming: starting or recording
    // gives 2, while idle or finishing gives 0. In mode 3 an armed, idle channel goes to 2, and an
    // unarmed one that is monitored keeps its 2 while recording but drops to 0 when idle.
    const Case cases[] = {
        {0, true, 0, 0, 0},
        {1, true, 0, 0, 2},
        {1, false, VSTAudioChannel::kFlagRecording, 2, 0},
        {2, true, 0, 2, 0},
        {2, false, VSTAudioChannel::kFlagRecording, 0, 2},
        {2, false, VSTAudioChannel::kFlagRecording | VSTAudioChannel::kFlagRecordFinishing, 2, 0},
        {2, false, VSTAudioChannel::kFlagRecordStarting, 0, 2},
        // Tapemachine style leaves an unarmed, unmonitored channel alone, even while recording.
        {3, false, VSTAudioChannel::kFlagRecording, 0, 0},
        {3, true, 0, 0, 2},
        {3, false, 0, 2, 0},
        {3, false, VSTAudioChannel::kFlagRecording, 2, 2},
    };
    VSTInputChannel* stereo = addInput("Stereo In", ASpeakerArrangement::kStereo);
    ASSERT_NE(stereo, nullptr);
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    for (const Case& c : cases) {
        // A fresh channel for each row keeps the arming, record flags and monitor mode of one case
        // out of the next.
        VSTAudioChannel* audio = addAudio();
        ASSERT_NE(audio->getRecordInput(), nullptr);
        // Armed in manual mode first, so that the recorder's report changes nothing.
        deck->setAutoMonitoringMode(0);
        audio->getRecordEnableValue()->setInt(c.armed ? 1 : 0);
        flush();
        ASSERT_EQ(audio->isRecordEnabled(), c.armed);
        audio->setMonitor(c.monitorBefore);
        flush();
        audio->setRecordState(c.recordState, true);
        // The mode is set last, once arming, monitor and record state are in place, so the
        // explicit update below is what produces the checked result.
        deck->setAutoMonitoringMode(c.mode);
        deck->updateAutoMonitoring(audio);
        EXPECT_EQ(audio->getMonitorMode(), c.monitorAfter)
            << "mode " << c.mode << " armed " << c.armed << " state " << c.recordState;
        mixer->removeChannel(audio);
    }
}

TEST_F(AudioChannelRecordTest, ArmingAChannelMonitorsItWhileRecordEnabled)
{
    VSTInputChannel* stereo = addInput("Stereo In", ASpeakerArrangement::kStereo);
    ASSERT_NE(stereo, nullptr);
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    // Creating the deck has to bring a recorder with it, because record enable falls back without
    // one and the monitoring would then have nothing to follow.
    ASSERT_NE(VSTRecorder::instance(), nullptr);
    deck->setAutoMonitoringMode(1);
    VSTAudioChannel* audio = addAudio();
    ASSERT_NE(audio->getRecordInput(), nullptr);
    audio->getRecordEnableValue()->setInt(1);
    flush();
    EXPECT_EQ(audio->getMonitorMode(), 2);
    // The monitor mode must also reach the channel's track, which is asked separately here because
    // the channel's own mode does not show it.
    EXPECT_TRUE(audio->getTrack()->isMonitoringRequested());
    audio->getRecordEnableValue()->setInt(0);
    flush();
    EXPECT_EQ(audio->getMonitorMode(), 0);
}

TEST_F(AudioChannelRecordTest, ScrubbingStopsTrackPlaybackAndBypassesInsertsUnlessScrubbingWithThem)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->setMixer(mixer);
    VSTAudioChannel* audio = addAudio();
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_TRUE(audio && group);
    // An insert switched on in each channel, and one switched off that must stay off.
    std::vector<APluginSlot*> on;
    for (VSTChannel* channel : {static_cast<VSTChannel*>(audio), group}) {
        // addSlot keeps a reference of its own, so the creating reference is released afterwards
        // and the raw pointers in the list stay valid while the channels hold their inserts.
        auto* slot = new APluginSlot();
        slot->setPluginOperator(IPtr<VstOpEQ>::adopt(new VstOpEQ()));
        slot->setOn(true);
        ASSERT_TRUE(channel->getInserts()->addSlot(slot));
        slot->release();
        on.push_back(slot);
    }
    auto* off = new APluginSlot();
    off->setOn(false);
    ASSERT_TRUE(audio->getInserts()->addSlot(off));
    off->release();

    ITransport& listener = deck->getTransportListener();
    for (int32_t withInserts : {0, 1}) {
        deck->setScrubWithInserts(withInserts);
        // State 2 starts scrubbing and state 0 ends it. The playback mode and the track's playback
        // mute follow in both rounds; the setting decides about the inserts alone.
        listener.setState(2);
        EXPECT_EQ(audio->getPlaybackMode(), 2) << withInserts;
        EXPECT_TRUE(audio->getTrack()->isPlaybackMuteRequested()) << withInserts;
        // With the setting at 0 the inserts that were on are switched off during the scrub, and
        // with 1 they keep running.
        for (APluginSlot* slot : on)
            EXPECT_EQ(slot->isOn(), withInserts != 0) << withInserts;
        EXPECT_FALSE(off->isOn());
        listener.setState(0);
        EXPECT_EQ(audio->getPlaybackMode(), 0) << withInserts;
        EXPECT_FALSE(audio->getTrack()->isPlaybackMuteRequested()) << withInserts;
        for (APluginSlot* slot : on)
            EXPECT_TRUE(slot->isOn()) << withInserts;
        // Leaving the scrub must bring back just the inserts it switched off. Switching every
        // insert on would pass the check above but fail this one.
        EXPECT_FALSE(off->isOn());
    }
    // The setting changed while scrubbing: leaving still restores the inserts.
    deck->setScrubWithInserts(0);
    listener.setState(2);
    // The inserts went off under setting 0. If leaving looked at the current setting, now 1, it
    // would take them as untouched and leave them off, so what was bypassed has to be remembered
    // from the start of the scrub.
    deck->setScrubWithInserts(1);
    listener.setState(0);
    for (APluginSlot* slot : on)
        EXPECT_TRUE(slot->isOn());
    // The deck lets go of the mixer while both still exist; the fixture releases the mixer later,
    // after the deck is gone.
    deck->setMixer(nullptr);
}

} // namespace
} // namespace vorn
