// The engine's playback as the program runs it over the null device, on the driver thread and the
// real-time workers: the transport playing in a cycle, located and chased while it plays, the
// click, a preview, meters read, and a take recorded from the device's inputs. No block
// allocates, waits for a mutex another thread holds or touches a file.
#include "vstmixer/vstmixerdevice.h"

#include "audio/tests/previewtesting.h"
#include "audiofile/audiofile.h"
#include "base/updatehandler.h"
#include "gui/values/unumericvalue.h"
#include "storage/fnpath.h"
#include "transport/tests/transportfixture.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstpreviewer.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstaudioclick.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The workers are guarded by their names from before the engine starts to after it stopped.
struct GuardedWorkers
{
    GuardedWorkers() { RealtimeAllocationGuard::guardThreadsNamed("VST Realtime"); }
    ~GuardedWorkers() { RealtimeAllocationGuard::guardThreadsNamed(nullptr); }
};

struct RealtimePlayback : testing::TransportFixtureOn<::testing::Test>,
                          InstalledClick,
                          GuardedWorkers,
                          testing::NullDeviceMixer
{
    RealtimePlayback() : NullDeviceMixer(1, true) {}

    // Lets the engine play a number of buffers more, with the mixer's idle ticks (which read the
    // meters) between.
    void play(int64_t buffers)
    {
        const int64_t from = root->countDriverBuffers();
        ASSERT_TRUE(runUntil([&] { return root->countDriverBuffers() >= from + buffers; }));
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
    ASSERT_GT(root->countWorkers(), 0);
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

    transport->setLocators(seconds(1.0), seconds(2.0));
    transport->setCycleOn(true);
    ASSERT_NO_FATAL_FAILURE(runFrom(1.0, 1.0));
    expectRealtime("cycle", [&] {
        for (int32_t tick = 1; tick <= 8; ++tick) {
            tickAt(1.0 + 0.25 * tick);
            click->queueFreeClick(tick % 4 == 0, VstProcessTimer::getInstance()->getSamplePosition() + 4 * manager->getBlockSize());
            play(8);
        }
    });
    expectRealtime("locate", [&] {
        transport->locate(seconds(1.5));
        tickAt(3.5);
        play(16);
        transport->locate(seconds(1.25));
        tickAt(3.75);
        play(16);
    });

    UpdateHandler::instance(true);
    const std::filesystem::path takes = std::filesystem::path(folder.file("takes"));
    std::filesystem::create_directories(takes);
    auto recordFolder = IPtr<FNPath>::adopt(new FNPath(ConstString(takes.string().c_str()), kFolder));
    ASSERT_TRUE(deck->setRecordFolder(recordFolder.get()));
    FNode* node = deck->createChannel(1, 0);
    ASSERT_TRUE(node && node->isTypeOf("VSTAudioChannel"));
    auto* channel = static_cast<VSTAudioChannel*>(node);
    channel->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_TRUE(channel->isRecordEnabled());
    ASSERT_NO_FATAL_FAILURE(play(32));
    expectRealtime("record", [&] {
        ASSERT_TRUE(deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
        play(64);
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
    });
    deck->removeChannel(channel);
    transport->stop();
    tickAt(5.0);
}

} // namespace
} // namespace vorn
