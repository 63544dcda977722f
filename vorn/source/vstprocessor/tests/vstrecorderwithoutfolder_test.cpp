// Tests of the recorder when an armed track has no folder to record into (neither a folder of its
// own nor the engine's record folder, as in a project for which no folder could be made): the
// user is told that nothing is recorded, once for each recording of the transport.
#include "vstprocessor/vstrecorder.h"

#include "transport/tgtransport.h"
#include "vstmixer/tests/takerigtesting.h"
#include "vstprocessor/vstdeck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;

constexpr const char* kNothingRecorded = "Could not create record file!";

// The transport, made before the engine, which registers its recorder with it; the engine over
// the null device without a record folder. Alerts are answered as a user answers them.
class RecorderWithoutFolder : public TakeWithAlerts
{
protected:
    RecorderWithoutFolder() { rig.deck->setRecordFolder(nullptr); }
    ~RecorderWithoutFolder() override
    {
        if (other)
            rig.deck->removeChannel(other);
        source.open();
        transport->shutdown();
    }

    // An audio track on "Stereo In", armed: it stays armed without a folder, to record once it
    // has one. Null when that failed.
    VSTAudioChannel* armedTrack()
    {
        VSTAudioChannel* track = rig.makeChannel();
        if (!track || !track->getRecordInput())
            return nullptr;
        track->getRecordEnableValue()->setInt(1);
        UpdateHandler::instance()->triggerDeferedUpdates();
        return track->isRecordEnabled() ? track : nullptr;
    }

    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig{TakeRig::folderOfTest()};
    VSTAudioChannel* other = nullptr;
};

// Record pressed with a track armed and no folder for it: no take starts and the user is told so.
// A lap's punch in within the same recording says it no more; the next Record says it again.
TEST_F(RecorderWithoutFolder, RecordPressedWithNoFolderForTheArmedTrackSaysNothingIsRecordedOnce)
{
    rig.channel = armedTrack();
    ASSERT_NE(rig.channel, nullptr);
    ASSERT_TRUE(rig.channel->getRecordFilePath().empty());
    for (int32_t press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        answerNextAlert();
        ASSERT_TRUE(transport->startRecording());
        EXPECT_FALSE(rig.channel->isRecording());
        EXPECT_EQ(alerted, kNothingRecorded) << "the user is not told that nothing is recorded";

        transport->wakeup(TGTransport::kPunchInCode, VSTRecorder::getEngineSeconds());
        EXPECT_FALSE(rig.channel->isRecording());
        EXPECT_FALSE(display().exhausted) << "the user is told again at the lap";
        ASSERT_TRUE(transport->stopRecording());
    }
    EXPECT_TRUE(rig.channel->isRecordEnabled());
    EXPECT_TRUE(filesIn(rig.folder).empty());
}

// A track armed while another one records into a folder of its own: the other records on, and
// the user is told that the track armed without a folder records nothing.
TEST_F(RecorderWithoutFolder, ATrackArmedWithoutAFolderWhileAnotherRecordsSaysNothingIsRecorded)
{
    const fs::path own = rig.folder.string() + "-own";
    fs::remove_all(own);
    ASSERT_TRUE(fs::create_directories(own));
    auto ownFolder = IPtr<FNPath>::adopt(new FNPath(ConstString(own.string().c_str()), kFolder));
    rig.channel = rig.makeChannel();
    other = rig.makeChannel();
    ASSERT_NE(rig.channel, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(rig.channel->setRecordFolder(ownFolder.get()));
    rig.setArmed(true);
    ASSERT_TRUE(rig.channel->isRecordEnabled());
    ASSERT_TRUE(transport->startRecording());
    ASSERT_TRUE(rig.channel->isRecording());
    EXPECT_FALSE(display().exhausted);

    answerNextAlert();
    other->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_TRUE(other->isRecordEnabled());
    EXPECT_FALSE(other->isRecording());
    EXPECT_EQ(alerted, kNothingRecorded) << "the user is not told that nothing is recorded";
    EXPECT_TRUE(rig.channel->isRecording()) << "the track with a folder records on";
    ASSERT_TRUE(transport->stopRecording());
    EXPECT_TRUE(filesIn(rig.folder).empty());
    rig.deck->removeChannel(rig.channel);
    rig.channel = nullptr;
    fs::remove_all(own);
}

} // namespace
} // namespace vorn
