// Tests of recording with the cycle on, as a user records: the transport plays from before the
// left locator and loops between the locators, its ticks driven here at the time the engine
// clock counts by; the engine over the null device, whose inputs play a counting signal, records
// an armed track from "Stereo In". A take runs on through every lap's turn into one file that
// holds every fed frame from its pre-record to where the recording ended: a stop in the middle of
// a lap, a stop just past a turn, a locate during a lap.
#include "vstmixer/vstchannel.h"

#include "collect/fmessage.h"
#include "transport/tgtransport.h"
#include "transport/ttimer.h"
#include "vstmixer/tests/takerigtesting.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;

constexpr double kRate = 44100.0;
constexpr double kLeft = 0.5;
constexpr double kRight = 1.5;

// The recording holds the positions of the engine before and after the call that began or ended
// it: on a busy machine the engine may play a block between them.
struct Around
{
    double before = 0.0;
    double after = 0.0;
};

// Registered with the transport after the engine's recorder: the engine's position right after
// that recorder was told the recording ends, before the transport's stop stops the engine clock.
class EngineSecondsAtStop final : public IRecord
{
public:
    void startRecord() override {}
    void stopRecord() override { seconds = VSTRecorder::getEngineSeconds(); }

    double seconds = -1.0;
};

// The transport, made before the engine, which takes the engine clock as the transport's
// reference and registers its recorder with it; the cycle between the locators.
class CycleRecordingSession : public ::testing::Test
{
protected:
    CycleRecordingSession()
    {
        transport->initialise();
        transport->setLocators(TTime(TTimeDomain::secondsDomain(), kLeft), TTime(TTimeDomain::secondsDomain(), kRight));
        transport->setCycleOn(true);
        transport->addRecord(&atStop);
    }
    ~CycleRecordingSession() override
    {
        transport->removeRecord(&atStop);
        source.open();
        transport->shutdown();
    }

    // One tick of the transport at the time of the engine clock's system.
    void tick()
    {
        source.setMilliseconds(double(VstProcessTimer::nowNs()) * 1e-6);
        IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
        TTimer::current()->notify(idle.get());
    }

    // Ticks with the mixer's idles until the condition holds; false when it did not in time.
    bool playUntil(const std::function<bool()>& condition)
    {
        for (int32_t wait = 0; wait < 4; ++wait)
            if (rig.runUntil([&] {
                    tick();
                    return condition();
                }))
                return true;
        return false;
    }

    // The transport located before the left locator and started, its clock running; the armed
    // track's input has captured the pre-record time since. Call through ASSERT_NO_FATAL_FAILURE.
    void play()
    {
        ASSERT_TRUE(transport->isCycleActive());
        if (!rig.channel) {
            ASSERT_TRUE(rig.armChannel());
        }
        transport->locate(TTime(TTimeDomain::secondsDomain(), 0.0));
        tick();
        transport->start();
        ASSERT_TRUE(playUntil([&] { return transport->getPhase() == TGTransport::kRunning; }));
        ASSERT_TRUE(VstProcessTimer::getInstance()->isRunning());
        rig.waitForPreRecord();
    }

    // Plays (play), notes the armed track's take's file in path and records the take (which
    // records and ends the recording); again while an engine stall met it: on a machine too busy
    // for a moment the watchdog's restart of the engine ends a take early. The cut take's file
    // goes before the next attempt. Call through ASSERT_NO_FATAL_FAILURE.
    void recordWithoutStall(std::string& path, const std::function<void()>& take)
    {
        ASSERT_NE(rig.hardware, nullptr);
        for (int32_t attempt = 1;; ++attempt) {
            const int64_t stalls = rig.root->countStalls();
            ASSERT_NO_FATAL_FAILURE(play());
            path = rig.channel->getRecordFilePath();
            take();
            if (HasFatalFailure() || !rig.retakeAfterStall(stalls, attempt))
                return;
            transport->stop();
            tick();
            for (const fs::path& file : filesIn(rig.folder))
                fs::remove(file);
        }
    }

    // The laps the transport turned from the right locator to the left since the count was taken.
    bool turned(double& last, int32_t& turns)
    {
        const double position = transport->getPositionSeconds();
        if (position + 0.25 < last)
            ++turns;
        last = position;
        return true;
    }

    // Plays on until the transport has turned the laps.
    bool playLaps(int32_t laps)
    {
        double last = transport->getPositionSeconds();
        int32_t turns = 0;
        return playUntil([&] { return turned(last, turns) && turns >= laps; });
    }

    // The transport's recording started on the tick's thread, as Record pressed starts it.
    Around startRecording()
    {
        Around at;
        at.before = VSTRecorder::getEngineSeconds();
        EXPECT_TRUE(transport->startRecording());
        at.after = VSTRecorder::getEngineSeconds();
        EXPECT_TRUE(rig.channel->isRecording()) << "the transport's recording starts the take";
        return at;
    }

    // Ends the recording by the transport's stop, or by a locate to the position: the engine's
    // positions around its end.
    Around endRecording(const std::function<void()>& end)
    {
        Around at;
        atStop.seconds = -1.0;
        at.before = VSTRecorder::getEngineSeconds();
        end();
        tick();
        at.after = atStop.seconds;
        EXPECT_GE(at.after, at.before) << "the recording ended";
        return at;
    }

    // The take at path, whole: its first frame the pre-record before the recording's start, its
    // last the one before where the recording ended. Call through ASSERT_NO_FATAL_FAILURE.
    void expectTake(const std::string& path, const Around& start, const Around& end)
    {
        EXPECT_FALSE(rig.channel->isRecording());
        EXPECT_FALSE(transport->isRecording());
        const Take take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, int32_t(kRate)));
        const int64_t begin = frameOf(rig.channel->getActualRecordStart());
        const int64_t preRecord = int64_t(std::floor(kRate * rig.deck->getPreRecordSeconds()));
        EXPECT_GE(begin + preRecord, frameOf(start.before)) << "the take keeps the pre-record before its start";
        EXPECT_LE(begin + preRecord, frameOf(start.after)) << "the take keeps the pre-record before its start";
        EXPECT_GE(take.frames, frameOf(end.before) - begin) << "the take holds every frame up to its end";
        EXPECT_LE(take.frames, frameOf(end.after) - begin + rig.root->getBlockFrames()) << "nothing past its end";
        EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{path}) << "one file of all the laps";
    }

    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    EngineSecondsAtStop atStop;
    TakeRig rig{TakeRig::folderOfTest()};
};

// Record pressed in the first lap, three laps played, the transport stopped in the middle of a
// lap: one take of all the laps, every fed frame from the pre-record to the stop in order.
TEST_F(CycleRecordingSession, ThreeLapsStoppedInALapRecordOneWholeTakeOfThemAll)
{
    std::string path;
    Around start;
    Around stop;
    ASSERT_NO_FATAL_FAILURE(recordWithoutStall(path, [&] {
        ASSERT_TRUE(playUntil([&] {
            const double position = transport->getPositionSeconds();
            return position > kLeft + 0.1 && position < kLeft + 0.3;
        }));
        start = startRecording();
        ASSERT_TRUE(playLaps(3));
        ASSERT_TRUE(playUntil([&] { return transport->getPositionSeconds() > kLeft + 0.4; }));
        EXPECT_TRUE(rig.channel->isRecording()) << "the take runs on through the laps";
        EXPECT_EQ(rig.channel->getRecordFilePath(), path);
        stop = endRecording([&] { transport->stop(); });
    }));
    ASSERT_NO_FATAL_FAILURE(expectTake(path, start, stop));
    EXPECT_GE(stop.before - start.after, 3.0 * (kRight - kLeft)) << "three laps and more were recorded";
}

// Record pressed just before a lap's turn, the take's first write held back until the
// transport has turned (a change of the channels holds the disk lock): the take starts where it
// was pressed, with its pre-record, and runs on through the turn; stopped just past the next
// turn, it holds every frame up to there.
TEST_F(CycleRecordingSession, RecordPressedJustBeforeATurnStartsThereAndRunsOnThroughIt)
{
    std::string path;
    Around start;
    Around stop;
    ASSERT_NO_FATAL_FAILURE(recordWithoutStall(path, [&] {
        ASSERT_TRUE(playLaps(1));
        ASSERT_TRUE(playUntil([&] { return transport->getPositionSeconds() > kRight - 0.05; }));
        VSTRecorder::editLock(true);
        start = startRecording();
        const bool turnedOnce = playLaps(1);
        VSTRecorder::editLock(false);
        ASSERT_TRUE(turnedOnce);
        ASSERT_TRUE(playLaps(1));
        stop = endRecording([&] { transport->stop(); });
    }));
    ASSERT_NO_FATAL_FAILURE(expectTake(path, start, stop));
}

// A locate during a lap while recording ends the recording at the locate (the transport stops
// there and moves): the take holds every frame up to it.
TEST_F(CycleRecordingSession, ALocateDuringALapEndsTheTakeThereWhole)
{
    std::string path;
    Around start;
    Around locate;
    ASSERT_NO_FATAL_FAILURE(recordWithoutStall(path, [&] {
        ASSERT_TRUE(playUntil([&] { return transport->getPositionSeconds() > kLeft + 0.1; }));
        start = startRecording();
        ASSERT_TRUE(playLaps(1));
        ASSERT_TRUE(playUntil([&] { return transport->getPositionSeconds() > kLeft + 0.3; }));
        locate = endRecording([&] { transport->locate(TTime(TTimeDomain::secondsDomain(), kLeft + 0.1)); });
    }));
    ASSERT_NO_FATAL_FAILURE(expectTake(path, start, locate));
}

} // namespace
} // namespace vorn
