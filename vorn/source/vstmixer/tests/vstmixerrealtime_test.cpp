// The engine's playback as the program runs it over the null device, on the driver thread and the
// real-time workers, with a MIDI track played out through the sequencer's sender thread and keys
// played in through its input thread: the transport playing in a cycle, located and chased while
// it plays, the click, a preview, meters read, a take recorded from the device's inputs, and a
// frozen channel streamed through an insert and a send while its fader moves. No real-time thread
// allocates, waits for a mutex another thread holds or touches a file.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "audio/tests/previewtesting.h"
#include "audiofile/audiofile.h"
#include "base/updatehandler.h"
#include "devices/pportregistry.h"
#include "gui/values/unumericvalue.h"
#include "midi/palsamidiport.h"
#include "midi/pcapturebuffer.h"
#include "midi/tests/alsafakesequencer.h"
#include "midi/tests/playingtrackfixture.h"
#include "storage/fnpath.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstpreviewer.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;

// The click, installed before the mixer starts the engine and removed after it stopped.
struct InstalledClick
{
    InstalledClick() { VstAudioClick::setInstance(click); }
    ~InstalledClick() { VstAudioClick::setInstance(nullptr); }

    IPtr<VstAudioClick> click = IPtr<VstAudioClick>::adopt(new VstAudioClick());
};

// The engine's workers are guarded by their names from before the engine starts to after it
// stopped, and so are the MIDI ports' threads, which take the name of the thread that starts them.
constexpr const char* kGuardedName = "VST Realtime";

struct GuardedWorkers
{
    GuardedWorkers() { RealtimeAllocationGuard::guardThreadsNamed(kGuardedName); }
    ~GuardedWorkers() { RealtimeAllocationGuard::guardThreadsNamed(nullptr); }
};

// The ports over a sequencer with one synthesizer, played to and played on, their threads started
// under the guarded name; what is played on them goes to the capture buffer too.
struct GuardedMidiPorts
{
    GuardedMidiPorts()
    {
        sequencer.addPort(40, 0, "Synth Module", "Synth In", test::kBothWays);
        char own[16] = {};
        pthread_getname_np(pthread_self(), own, sizeof own);
        // At most 15 bytes, under the guarded prefix.
        pthread_setname_np(pthread_self(), "VST Realtime M");
        ports = std::make_unique<PAlsaMidiPorts>(test::BorrowedSequencer::of(sequencer), &PAlsaMidiPorts::eventSeconds,
                                                 &PAlsaMidiPorts::eventTimeOfPlayback);
        pthread_setname_np(pthread_self(), own);
        ports->setCaptureInput(capture.getInput());
    }
    ~GuardedMidiPorts() { ports->setCaptureInput(nullptr); }

    test::FakeSequencer sequencer;
    PCaptureBuffer capture;
    std::unique_ptr<PAlsaMidiPorts> ports;
};

struct RealtimePlayback : testing::PlayingTrackOn<::testing::Test>,
                          InstalledClick,
                          GuardedWorkers,
                          GuardedMidiPorts,
                          testing::NullDeviceMixer
{
    RealtimePlayback() : NullDeviceMixer(1, true) {}

    void SetUp() override
    {
        PlayingTrackOn::SetUp();
        // The track plays to the in-process destination and to the synthesizer.
        PPort* synth = PPortRegistry::instance().findPeer(*midiTrack()->getMidiOutput(), "Synth Module", "Synth In");
        ASSERT_NE(synth, nullptr);
        ASSERT_TRUE(midiTrack()->getMidiOutput()->connect(synth));
        // The track monitors what the synthesizer's keys play, passing it thru to its output.
        PPort* keys = PPortRegistry::instance().findPeer(*midiTrack()->getMidiInput(), "Synth Module", "Synth In");
        ASSERT_NE(keys, nullptr);
        ASSERT_TRUE(midiTrack()->setInputPort(keys));
        midiTrack()->setInputSwitches(false, true);
    }
    void TearDown() override
    {
        midiTrack()->setInputSwitches(false, false);
        midiTrack()->setInputPort(nullptr);
        PlayingTrackOn::TearDown();
    }

    // Lets the engine play a number of buffers more, with the mixer's idle ticks (which read the
    // meters) between.
    void play(int64_t buffers)
    {
        const int64_t from = NullDeviceMixer::root->countDriverBuffers();
        ASSERT_TRUE(runUntil([&] { return NullDeviceMixer::root->countDriverBuffers() >= from + buffers; }));
    }

    // A new audio channel of the engine device; null when none was made.
    VSTAudioChannel* newAudioChannel()
    {
        FNode* node = deck->createChannel(1, 0);
        return node && node->isTypeOf("VSTAudioChannel") ? static_cast<VSTAudioChannel*>(node) : nullptr;
    }

    // What the guarded threads did while the step ran, checked after it.
    void expectRealtime(const char* step, const std::function<void()>& run)
    {
        SCOPED_TRACE(step);
        RealtimeAllocationGuard::reset();
        run();
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0) << "allocations";
        EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 0) << "lock waits";
        EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 0) << "file accesses";
    }

    previewtest::TempFolder folder;
};

TEST_F(RealtimePlayback, NoBlockAllocatesWaitsForALockOrTouchesAFile)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_GT(NullDeviceMixer::root->countWorkers(), 0);
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    // The engine settles: the first blocks after the start prepare what later blocks reuse.
    ASSERT_NO_FATAL_FAILURE(play(32));

    expectRealtime("idle", [&] { play(32); });

    ASSERT_TRUE(previewtest::writeWave(folder.file("preview.wav"), 2, int(rate), 400000, previewtest::rampSample));
    auto file = IPtr<AudioFile>::adopt(new AudioFile(folder.path("preview.wav")));
    auto previewer = IPtr<VSTPreviewer>::adopt(new VSTPreviewer);
    ASSERT_TRUE(previewer->startPreview(static_cast<CmObject*>(file.get()), 0, 0, true));
    expectRealtime("preview", [&] { play(64); });
    FMessage stopPreview("Stop");
    previewer->notify(&stopPreview);

    // The notes of the piano's part play in a cycle around them.
    transport->setLocators(seconds(2.0), seconds(4.5));
    transport->setCycleOn(true);
    ASSERT_NO_FATAL_FAILURE(start());
    expectRealtime("cycle", [&] {
        for (int32_t step = 1; step <= 12; ++step) {
            const auto key = uint8_t(70 + step);
            ASSERT_TRUE(sequencer.post(test::noteFrom(40, 0, 0x90, key, 100)));
            playUntil(clock + 0.25);
            ASSERT_TRUE(sequencer.post(test::noteFrom(40, 0, 0x80, key, 0)));
            click->queueFreeClick(step % 4 == 0, VstProcessTimer::getInstance()->getSamplePosition() + 4 * manager->getBlockSize());
            play(8);
        }
    });
    // Into the held note and out of it again: the chase sends what sounds there.
    expectRealtime("locate", [&] {
        transport->locate(seconds(3.1));
        playUntil(clock + 0.1);
        play(16);
        transport->locate(seconds(2.1));
        playUntil(clock + 0.1);
        play(16);
    });
    EXPECT_TRUE(test::eventually([&] { return sequencer.countSent() > 0; })) << "the track played out to the synthesizer";
    EXPECT_EQ(sequencer.countTaken(), 24u) << "the keys played were taken in";

    UpdateHandler::instance(true);
    const std::filesystem::path takes = std::filesystem::path(folder.file("takes"));
    std::filesystem::create_directories(takes);
    auto recordFolder = IPtr<FNPath>::adopt(new FNPath(ConstString(takes.string().c_str()), kFolder));
    ASSERT_TRUE(deck->setRecordFolder(recordFolder.get()));
    VSTAudioChannel* channel = newAudioChannel();
    ASSERT_NE(channel, nullptr);
    channel->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_TRUE(channel->isRecordEnabled());
    ASSERT_NO_FATAL_FAILURE(play(32));
    expectRealtime("record", [&] {
        ASSERT_TRUE(deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
        play(64);
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
    });

    // A channel playing a frozen file from its streamed time buffer through a gain insert and a
    // send to an effect channel, while the GUI thread moves its fader and the send's level, mutes
    // it and reads its automation, and automation moves the effect channel's equaliser.
    ASSERT_TRUE(registerBuiltInPlugins());
    ASSERT_TRUE(previewtest::writeWave(folder.file("frozen.wav"), 2, int(rate), 100000, previewtest::rampSample));
    VSTAudioChannel* frozen = newAudioChannel();
    ASSERT_NE(frozen, nullptr);
    frozen->setFrozenStream(folder.file("frozen.wav"));
    VstOpFreezePlayer* player = frozen->getProcessUnit()->getFreezePlayer();
    ASSERT_TRUE(player && deck->getRecorder()->isStreamed(&player->getTimeBuffer()));
    ASSERT_NE(testing::addInsert(*frozen, VstPlugGain::classId(), "Gain"), nullptr);
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    ASSERT_NE(fx, nullptr);
    auto send = IPtr<ASendSlot>::adopt(new ASendSlot());
    ASSERT_TRUE(frozen->getSends()->addSlot(send));
    send->setDestination(fx->getOwnBus());
    send->setOn(true);
    frozen->getReadEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_NO_FATAL_FAILURE(play(32));
    expectRealtime("channels", [&] {
        for (int32_t step = 0; step < 8; ++step) {
            frozen->getVolumeValue()->setGain(0.1f * float(step));
            frozen->getMuteValue()->setInt(step % 2);
            send->setLevel(0.125f * float(step));
            fx->getEqualiser()->postParameter(float(step), VstOpEQ::kTagBandGain + 2);
            UpdateHandler::instance()->triggerDeferedUpdates();
            playUntil(clock + 0.1);
            play(8);
        }
    });
    mixer->removeChannel(fx);
    deck->removeChannel(frozen);
    deck->removeChannel(channel);
    transport->stop();
    playUntil(clock + 0.1);
    midiTrack()->getMidiOutput()->disconnectAll();
}

} // namespace
} // namespace vorn
