// Tests of whole recording sessions as the program records them: the engine over the null device,
// whose inputs play a counting signal, its "Stereo In" input bus, audio tracks armed on it and the
// transport's recording, punches and cycle. Each take's file holds exactly the frames fed, on the
// time line where the take lies, with a header that counts them; and what a user meets is kept:
// two tracks at once, a track with a folder of its own, a punch in and out, a cycle of several
// laps, the disk filling, the device disappearing or a track added mid-take, a recording started
// and stopped at once, the prepared takes a crash left in the record folders.
#include "vstmixer/vstchannel.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "filesizelimit.h"
#include "storage/cmobjectarchive.h"
#include "transport/tgtransport.h"
#include "vstmixer/tests/takerigtesting.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;

constexpr double kRate = 44100.0;
// A minute of the stereo 16-bit take at that rate.
constexpr uint64_t kMinuteBytes = 10584000;

// The input frame a take holds at its frame.
int64_t inputFrameAt(const Take& take, int64_t frame)
{
    return inputFrameOf(take.samples[size_t(frame) * 2], take.samples[size_t(frame) * 2 + 1]);
}

// A session: the transport, made before the engine, which registers its recorder with it; the
// engine over the null device recording into the test's folder. Alerts are answered as a user
// answers them.
class RecordingSession : public TakeWithAlerts
{
protected:
    ~RecordingSession() override
    {
        source.open();
        transport->shutdown();
    }


    static void setArmed(VSTAudioChannel& track, bool armed)
    {
        track.getRecordEnableValue()->setInt(armed ? 1 : 0);
        UpdateHandler::instance()->triggerDeferedUpdates();
    }

    // A folder of a track's own beside the record folder, made with the session and removed with it.
    struct OwnFolder
    {
        explicit OwnFolder(const fs::path& at) : path(at)
        {
            fs::remove_all(path);
            fs::create_directories(path);
            folder = IPtr<FNPath>::adopt(new FNPath(ConstString(path.string().c_str()), kFolder));
        }
        ~OwnFolder() { fs::remove_all(path); }
        OwnFolder(const OwnFolder&) = delete;
        OwnFolder& operator=(const OwnFolder&) = delete;

        fs::path path;
        IPtr<FNPath> folder;
    };

    // The rig's track armed, and another audio track on "Stereo In" armed recording into the own
    // folder: that one, or null when that failed.
    VSTAudioChannel* armTwoTracks()
    {
        if (!rig.hardware || !rig.armChannel())
            return nullptr;
        VSTAudioChannel* track = rig.makeChannel();
        if (!track || !track->setRecordFolder(ownFolder.folder.get()))
            return nullptr;
        setArmed(*track, true);
        return track->isRecordEnabled() ? track : nullptr;
    }

    // The transport's clock, which cycles, waiting for steps that never come: the engine's clock
    // gives the positions.
    void cycle(double left, double right)
    {
        ASSERT_TRUE(transport->initialise());
        transport->setLocators(TTime(TTimeDomain::secondsDomain(), left), TTime(TTimeDomain::secondsDomain(), right));
        transport->setCycleOn(true);
        ASSERT_TRUE(transport->isCycleActive());
    }

    // The rig's track armed (made at the first take) and the transport's recording started once
    // the input's ring holds the pre-record; path names the take's file. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void startTake(std::string& path)
    {
        if (!rig.channel) {
            ASSERT_TRUE(rig.armChannel());
        }
        ASSERT_TRUE(rig.channel->isRecordEnabled());
        path = rig.channel->getRecordFilePath();
        rig.waitForPreRecord();
        ASSERT_TRUE(transport->startRecording());
        ASSERT_TRUE(rig.channel->isRecording()) << "the transport's recording starts the take";
    }

    // A take started in a cycle of half a second and run for the seconds. Call through
    // ASSERT_NO_FATAL_FAILURE.
    void startTakeInCycle(std::string& path, double seconds)
    {
        ASSERT_NE(rig.hardware, nullptr);
        ASSERT_NO_FATAL_FAILURE(cycle(0.0, 0.5));
        ASSERT_NO_FATAL_FAILURE(startTakeFor(path, seconds));
    }
    // The take started (startTake) and run for the seconds, without an engine stall. Call
    // through ASSERT_NO_FATAL_FAILURE.
    void startTakeFor(std::string& path, double seconds)
    {
        ASSERT_NO_FATAL_FAILURE(retakeAfterStalls([&] {
            ASSERT_NO_FATAL_FAILURE(startTake(path));
            rig.runEngineFor(seconds);
        }));
    }

    // Makes the take (which take starts and runs) again while an engine stall met it: on a
    // machine too busy for a moment the watchdog's restart of the engine ends a take early. The
    // cut take's files go, and the transport's recording ends, before the next attempt
    // (TakeRig::retakeAfterStall). Call through ASSERT_NO_FATAL_FAILURE.
    void retakeAfterStalls(const std::function<void()>& take)
    {
        const std::vector<fs::path> kept[2] = {filesIn(rig.folder), filesIn(ownFolder.path)};
        for (int32_t attempt = 1;; ++attempt) {
            const int64_t stalls = rig.root->countStalls();
            take();
            if (HasFatalFailure() || !rig.retakeAfterStall(stalls, attempt))
                return;
            transport->stopRecording();
            for (const fs::path& folder : {rig.folder, ownFolder.path})
                for (const fs::path& file : filesIn(folder))
                    if (std::count(kept[0].begin(), kept[0].end(), file) + std::count(kept[1].begin(), kept[1].end(), file) == 0)
                        fs::remove(file);
        }
    }

    // The full disk has room again: the start (a punch in, or Record) starts the rig's track's
    // take, which is whole once the recording stops and lies beside the one taken before. Call
    // through ASSERT_NO_FATAL_FAILURE.
    void recordWithRoomAgain(const std::string& before, const std::function<void()>& start)
    {
        std::string next;
        ASSERT_NO_FATAL_FAILURE(retakeAfterStalls([&] {
            next = rig.channel->getRecordFilePath();
            start();
            ASSERT_TRUE(rig.channel->isRecording()) << "the disk has room again";
            rig.runEngineFor(0.5);
        }));
        ASSERT_TRUE(transport->stopRecording());
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(next), int32_t(kRate)));
        EXPECT_EQ(filesIn(rig.folder), (std::vector<fs::path>{fs::path(before), fs::path(next)}));
    }

    // The record space watch finds little more than a minute on the volumes; the alert it shows
    // is answered, its message kept in alerted.
    void fillDisk(FewBytesVolumes& volumes)
    {
        volumes.bytes = kMinuteBytes + 5000;
        checkFullDisk(volumes);
    }
    void checkFullDisk(IRecordVolumes& volumes)
    {
        answerNextAlert();
        rig.deck->checkRecordSpace(volumes);
    }

    // The transport reads the engine's position itself when a punch in or a stop comes, so the
    // test holds it by the positions (seconds) read before and after: on a busy machine the
    // engine may play a block between them.
    // The take's first frame, at begin (seconds, as the track gives it), lies the pre-record time
    // before its punch in, which lies where the engine was when the punch in came.
    void expectFromPunchIn(double begin, const double (&punchIn)[2])
    {
        const int64_t preRecord = int64_t(std::floor(kRate * rig.deck->getPreRecordSeconds()));
        EXPECT_GE(frameOf(begin) + preRecord, frameOf(punchIn[0])) << "the take keeps the pre-record before its punch in";
        EXPECT_LE(frameOf(begin) + preRecord, frameOf(punchIn[1])) << "the take keeps the pre-record before its punch in";
    }
    // The take, whose first frame lies at begin (seconds), holds every frame up to its stop, which
    // lies where the engine was when it came: within the block the engine played then.
    void expectToStop(const Take& take, double begin, const double (&stop)[2])
    {
        EXPECT_GE(take.frames, frameOf(stop[0]) - frameOf(begin)) << "the take holds every frame up to its stop";
        EXPECT_LE(take.frames, frameOf(stop[1]) - frameOf(begin) + rig.root->getBlockFrames());
    }

    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig{TakeRig::folderOfTest()};
    const OwnFolder ownFolder{rig.folder.string() + "-own"};
};

// A track records through the transport; a second one armed while it records drops in. Both
// takes end at the transport's stop: each file holds every fed frame from its start to that stop,
// and the two agree frame for frame where they overlap on the time line, their first and last
// frames included. Nothing but the two takes is on disk.
TEST_F(RecordingSession, TwoTracksHoldExactlyTheFedFramesWhereTheyLieOnTheTimeLine)
{
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    VSTAudioChannel* second = rig.makeChannel();
    ASSERT_NE(second, nullptr);
    std::string paths[2];
    // The engine's position before and after the transport's stop, which the engine may pass
    // while the stop is on its way on a busy machine.
    double stop[2] = {};
    for (int32_t attempt = 1;; ++attempt) {
        const int64_t stalls = rig.root->countStalls();
        paths[0] = rig.channel->getRecordFilePath();
        rig.waitForPreRecord();
        ASSERT_TRUE(transport->startRecording());
        ASSERT_TRUE(rig.channel->isRecording()) << "the transport's recording starts the take";
        rig.runEngineFor(1.0);
        setArmed(*second, true);
        ASSERT_TRUE(second->isRecording()) << "armed while the transport records, the track drops in";
        paths[1] = second->getRecordFilePath();
        rig.runEngineFor(1.0);
        stop[0] = VSTRecorder::getEngineSeconds();
        ASSERT_TRUE(transport->stopRecording());
        stop[1] = VSTRecorder::getEngineSeconds();
        if (!rig.retakeAfterStall(stalls, attempt))
            break;
        setArmed(*second, false);
    }
    ASSERT_FALSE(rig.channel->isRecording());
    ASSERT_FALSE(second->isRecording());
    ASSERT_NE(paths[0], paths[1]);
    const Take first = readTake(paths[0]);
    const Take dropIn = readTake(paths[1]);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(first, int32_t(kRate)));
    expectToStop(first, rig.channel->getActualRecordStart(), stop);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(dropIn, int32_t(kRate)));
    expectToStop(dropIn, second->getActualRecordStart(), stop);
    // The drop-in's first frame is the first take's frame at the same time; both end on the same
    // fed frame.
    const int64_t offset = frameOf(second->getActualRecordStart()) - frameOf(rig.channel->getActualRecordStart());
    ASSERT_GT(offset, 0);
    ASSERT_EQ(first.frames, offset + dropIn.frames) << "both takes end at the transport's stop";
    EXPECT_EQ(inputFrameAt(dropIn, 0), inputFrameAt(first, offset));
    EXPECT_EQ(inputFrameAt(dropIn, dropIn.frames - 1), inputFrameAt(first, first.frames - 1));
    // The prepared files of the next takes are not on disk.
    EXPECT_EQ(filesIn(rig.folder), (std::vector<fs::path>{std::min(paths[0], paths[1]), std::max(paths[0], paths[1])}));
}

// The transport's punch points, as its clock fires them when a pass crosses them: the take runs
// from the punch in (with the pre-record before it) to the punch out; the pass goes on without
// recording, and the next pass's punch in records a take of its own.
TEST_F(RecordingSession, APunchInAndOutRecordsThatStretchAndTheNextPassATakeOfItsOwn)
{
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    std::string paths[2];
    // Each pass's take's first frame, and the engine's positions around its punch in and out.
    double begin[2] = {};
    double punchIn[2][2] = {};
    double punchOut[2][2] = {};
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (int32_t attempt = 1;; ++attempt) {
            const int64_t stalls = rig.root->countStalls();
            paths[pass] = rig.channel->getRecordFilePath();
            punchIn[pass][0] = rig.waitForPreRecord();
            transport->wakeup(TGTransport::kPunchInCode, punchIn[pass][0]);
            punchIn[pass][1] = VSTRecorder::getEngineSeconds();
            ASSERT_TRUE(transport->isRecording());
            ASSERT_TRUE(rig.channel->isRecording());
            rig.runEngineFor(1.0);
            punchOut[pass][0] = VSTRecorder::getEngineSeconds();
            transport->wakeup(TGTransport::kPunchOutCode, punchOut[pass][0]);
            punchOut[pass][1] = VSTRecorder::getEngineSeconds();
            EXPECT_FALSE(transport->isRecording());
            EXPECT_FALSE(rig.channel->isRecording()) << "the punch out ends the take";
            if (!rig.retakeAfterStall(stalls, attempt))
                break;
        }
        begin[pass] = rig.channel->getActualRecordStart();
        rig.runEngineFor(0.5);
        EXPECT_FALSE(rig.channel->isRecording()) << "the pass goes on without recording";
    }
    ASSERT_NE(paths[0], paths[1]);
    for (int32_t pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const Take take = readTake(paths[pass]);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, int32_t(kRate)));
        // The take's start is the punch in less the pre-record; its end the punch out.
        expectFromPunchIn(begin[pass], punchIn[pass]);
        expectToStop(take, begin[pass], punchOut[pass]);
    }
    EXPECT_EQ(filesIn(rig.folder), (std::vector<fs::path>{paths[0], paths[1]}));
}

// Cycle recording of several laps: the punch out at each lap's end leaves the take running, the
// punch in of each new lap starts none beside it; the transport's stop ends the one take, which
// holds every fed frame of all the laps.
TEST_F(RecordingSession, ACycleOfSeveralLapsRecordsOneWholeTakeOfThemAll)
{
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    ASSERT_NO_FATAL_FAILURE(cycle(0.0, 0.5));
    std::string path;
    // The engine's positions around the punch in and the stop.
    double punchIn[2] = {};
    double stop[2] = {};
    for (int32_t attempt = 1;; ++attempt) {
        const int64_t stalls = rig.root->countStalls();
        path = rig.channel->getRecordFilePath();
        punchIn[0] = rig.waitForPreRecord();
        transport->wakeup(TGTransport::kPunchInCode, punchIn[0]);
        punchIn[1] = VSTRecorder::getEngineSeconds();
        ASSERT_TRUE(rig.channel->isRecording());
        for (int32_t lap = 0; lap < 3; ++lap) {
            SCOPED_TRACE(lap);
            rig.runEngineFor(0.5);
            transport->wakeup(TGTransport::kPunchOutCode, VSTRecorder::getEngineSeconds());
            transport->wakeup(TGTransport::kPunchInCode, VSTRecorder::getEngineSeconds());
            EXPECT_TRUE(rig.channel->isRecording()) << "the take runs on through the lap";
            EXPECT_EQ(rig.channel->getRecordFilePath(), path) << "one take of all the laps";
        }
        stop[0] = VSTRecorder::getEngineSeconds();
        ASSERT_TRUE(transport->stopRecording());
        stop[1] = VSTRecorder::getEngineSeconds();
        if (!rig.retakeAfterStall(stalls, attempt))
            break;
    }
    EXPECT_FALSE(rig.channel->isRecording());
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, int32_t(kRate)));
    // Every lap is in the take: from the pre-record before the punch in to the stop.
    expectFromPunchIn(rig.channel->getActualRecordStart(), punchIn);
    expectToStop(take, rig.channel->getActualRecordStart(), stop);
    EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{path});
}

// The disk fills in the middle of a cycle recording: the record space watch ends the take and
// says so. What was recorded is kept, whole; the recording has ended, so that a track armed in
// the next lap starts no take on the full disk.
TEST_F(RecordingSession, TheDiskFillingEndsTheRecordingKeepsTheTakeAndTheNextLapRecordsNothing)
{
    std::string path;
    ASSERT_NO_FATAL_FAILURE(startTakeInCycle(path, 1.0));
    const IPtr<FewBytesVolumes> volumes = FewBytesVolumes::make();
    const double before = VSTRecorder::getEngineSeconds();
    fillDisk(*volumes);
    EXPECT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(transport->isRecording()) << "the recording has ended";
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, int32_t(kRate)));
    EXPECT_GE(take.frames, frameOf(before) - frameOf(rig.channel->getActualRecordStart()));

    // The next lap, and a track armed in it.
    rig.runEngineFor(0.5);
    VSTAudioChannel* other = rig.makeChannel();
    ASSERT_NE(other, nullptr);
    setArmed(*other, true);
    EXPECT_FALSE(other->isRecording()) << "a take started on the full disk";
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{path});
}

// The disk fills in a cycle recorded with punch in: each lap's punch in would start a take on
// the full disk again, for the watch to end and tell of it lap after lap. After the user was told
// once, the punches in start no take and end the lap's recording without a word until the disk
// has room again; then the next one records.
TEST_F(RecordingSession, AfterTheDiskFilledThePunchesInRecordNothingUntilItHasRoomAgain)
{
    std::string path;
    ASSERT_NO_FATAL_FAILURE(startTakeInCycle(path, 0.5));
    const IPtr<FewBytesVolumes> volumes = FewBytesVolumes::make();
    fillDisk(*volumes);
    ASSERT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
    ASSERT_FALSE(rig.channel->isRecording());
    for (int32_t lap = 0; lap < 2; ++lap) {
        SCOPED_TRACE(lap);
        rig.runEngineFor(0.5);
        transport->wakeup(TGTransport::kPunchInCode, VSTRecorder::getEngineSeconds());
        EXPECT_FALSE(rig.channel->isRecording()) << "a take started on the full disk";
        EXPECT_FALSE(rig.deck->getRecorder()->hasTakes());
        idleAnsweringAlert(rig);
        EXPECT_EQ(alerted, "") << "the user is told again at every lap";
        EXPECT_FALSE(transport->isRecording()) << "the lap records nothing";
    }
    EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{path});

    volumes->bytes = 3 * kMinuteBytes;
    rig.runEngineFor(0.5);
    ASSERT_NO_FATAL_FAILURE(recordWithRoomAgain(
        path, [&] { transport->wakeup(TGTransport::kPunchInCode, VSTRecorder::getEngineSeconds()); }));
    EXPECT_EQ(rig.deck->getRecordMinutesLeft(), 3);
}

// After the disk filled, the user presses Record again: no take can start on the full disk, so
// the user is told the disk is full and the transport does not go on recording nothing. Once
// the disk has room, the next Record records.
TEST_F(RecordingSession, RecordPressedOnTheFullDiskSaysSoAndTheNextOneWithRoomRecords)
{
    std::string path;
    ASSERT_NO_FATAL_FAILURE(startTakeFor(path, 0.5));
    const IPtr<FewBytesVolumes> volumes = FewBytesVolumes::make();
    fillDisk(*volumes);
    ASSERT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
    ASSERT_FALSE(transport->isRecording());

    rig.runEngineFor(0.5);
    ASSERT_TRUE(transport->startRecording());
    EXPECT_FALSE(rig.channel->isRecording()) << "a take started on the full disk";
    idleAnsweringAlert(rig);
    EXPECT_EQ(alerted, "Audio recording aborted. The Disk is full!\n") << "the user is not told";
    EXPECT_FALSE(transport->isRecording()) << "the transport records nothing";
    EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{path});

    volumes->bytes = 3 * kMinuteBytes;
    ASSERT_NO_FATAL_FAILURE(recordWithRoomAgain(path, [&] { ASSERT_TRUE(transport->startRecording()); }));
}

// The volumes the watch found full are asked again at each record start: the watch keeps them
// when its caller lets them go, and the next start is held back on the full disk all the same.
TEST_F(RecordingSession, TheVolumesFoundFullOutliveTheirCaller)
{
    std::string path;
    ASSERT_NO_FATAL_FAILURE(startTakeFor(path, 0.5));
    {
        const IPtr<FewBytesVolumes> volumes = FewBytesVolumes::make();
        fillDisk(*volumes);
    }
    ASSERT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
    ASSERT_TRUE(transport->startRecording());
    EXPECT_FALSE(rig.channel->isRecording()) << "a take started on the full disk";
    idleAnsweringAlert(rig);
    EXPECT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
    EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{path});
}

// Every folder a volume of its own: the full one holds the bytes the test sets, the others
// those of room. Counted, made with make.
class OneFullVolume final : public IRecordVolumes
{
public:
    static IPtr<OneFullVolume> make() { return IPtr<OneFullVolume>::adopt(new OneFullVolume()); }

    FNPath* getVolumeRoot(const FNPath& folder) override
    {
        ++rootsAsked;
        return new FNPath(folder);
    }
    bool getFreeBytes(const FNPath& volume, uint64_t& freeBytes) override
    {
        ++freeBytesAsked;
        freeBytes = full && volume.isEqual(full) ? bytes : room;
        return true;
    }

    const FNPath* full = nullptr;
    uint64_t bytes = 0;
    uint64_t room = 0;
    int32_t rootsAsked = 0;
    int32_t freeBytesAsked = 0;

private:
    OneFullVolume() = default;
    ~OneFullVolume() override = default;
};

// The volume of the folder holds little more than a minute, every other one three.
IPtr<OneFullVolume> oneDiskFull(const FNPath* folder)
{
    IPtr<OneFullVolume> volumes = OneFullVolume::make();
    volumes->full = folder;
    volumes->bytes = kMinuteBytes + 5000;
    volumes->room = 3 * kMinuteBytes;
    return volumes;
}

// Two tracks record to two disks: the rig's track into the record folder, another into a folder
// of its own on a second disk. The record folder's disk fills: the watch ends the recording and
// says so. Recording again, the track on the disk with room records; the one on the full disk
// starts no take until its disk has room again.
TEST_F(RecordingSession, AfterOneDiskFilledATrackOnAnotherDiskRecordsAgain)
{
    VSTAudioChannel* other = armTwoTracks();
    ASSERT_NE(other, nullptr);
    std::string path;
    ASSERT_NO_FATAL_FAILURE(startTakeFor(path, 0.5));
    ASSERT_TRUE(other->isRecording());
    const IPtr<OneFullVolume> volumes = oneDiskFull(rig.recordFolder.get());
    checkFullDisk(*volumes);
    ASSERT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
    ASSERT_FALSE(other->isRecording());
    ASSERT_FALSE(transport->isRecording());

    std::string next;
    ASSERT_NO_FATAL_FAILURE(retakeAfterStalls([&] {
        next = other->getRecordFilePath();
        rig.runEngineFor(0.5);
        ASSERT_TRUE(transport->startRecording());
        EXPECT_FALSE(rig.channel->isRecording()) << "a take started on the full disk";
        EXPECT_TRUE(other->isRecording()) << "the disk with room records nothing";
        rig.runEngineFor(0.5);
    }));
    ASSERT_TRUE(transport->stopRecording());
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(next), int32_t(kRate)));
    EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{path});

    volumes->bytes = 3 * kMinuteBytes;
    ASSERT_NO_FATAL_FAILURE(recordWithRoomAgain(path, [&] { ASSERT_TRUE(transport->startRecording()); }));
}

// While a disk is full, Record pressed with several armed tracks asks the file system once for
// each folder's volume and once for each volume's free space, not again for every track.
TEST_F(RecordingSession, ARecordStartOnAFullDiskAsksEachVolumeOnce)
{
    VSTAudioChannel* other = armTwoTracks();
    ASSERT_NE(other, nullptr);
    std::string path;
    ASSERT_NO_FATAL_FAILURE(startTakeFor(path, 0.5));
    const IPtr<OneFullVolume> volumes = oneDiskFull(rig.recordFolder.get());
    checkFullDisk(*volumes);
    ASSERT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");

    volumes->rootsAsked = 0;
    volumes->freeBytesAsked = 0;
    ASSERT_TRUE(transport->startRecording());
    EXPECT_FALSE(rig.channel->isRecording()) << "a take started on the full disk";
    EXPECT_TRUE(other->isRecording()) << "the disk with room records nothing";
    EXPECT_EQ(volumes->rootsAsked, 2) << "the volume roots of the two folders";
    EXPECT_EQ(volumes->freeBytesAsked, 2) << "the free space of the two volumes";
    ASSERT_TRUE(transport->stopRecording());
}

// Two tracks record to two disks, one of which fills: the record folder's, or the disk of the
// other track's own folder. Record pressed again, the track on the full disk starts no take: the
// user is told the disk is full, once, and the track on the disk with room records on, past the
// record space watch's next look, to the transport's stop. A third track armed meanwhile on the
// full disk starts no take either, and the user is told so.
TEST_F(RecordingSession, RecordPressedWithOneDiskFullSaysSoAndTheTrackWithRoomRecords)
{
    VSTAudioChannel* other = armTwoTracks();
    ASSERT_NE(other, nullptr);
    VSTAudioChannel* third = rig.makeChannel();
    ASSERT_NE(third, nullptr);
    const IPtr<OneFullVolume> volumes = oneDiskFull(nullptr);
    const struct
    {
        const char* full;
        FNPath* folder;
        VSTAudioChannel* held;
        VSTAudioChannel* roomy;
    } cases[] = {
        {"the record folder's disk", rig.recordFolder.get(), rig.channel, other},
        {"the own folder's disk", ownFolder.folder.get(), other, rig.channel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        ASSERT_TRUE(third->setRecordFolder(c.folder == ownFolder.folder.get() ? c.folder : nullptr));
        const std::vector<fs::path> before[2] = {filesIn(rig.folder), filesIn(ownFolder.path)};
        std::string next;
        ASSERT_NO_FATAL_FAILURE(retakeAfterStalls([&] {
            volumes->full = nullptr;
            rig.waitForPreRecord();
            ASSERT_TRUE(transport->startRecording());
            ASSERT_TRUE(c.held->isRecording() && c.roomy->isRecording()) << "both disks have room";
            rig.runEngineFor(0.5);
            volumes->full = c.folder;
            checkFullDisk(*volumes);
            ASSERT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
            ASSERT_FALSE(transport->isRecording());
            rig.runEngineFor(0.5);

            next = c.roomy->getRecordFilePath();
            ASSERT_TRUE(transport->startRecording());
            EXPECT_FALSE(c.held->isRecording()) << "a take started on the full disk";
            ASSERT_TRUE(c.roomy->isRecording()) << "the disk with room records nothing";
            idleAnsweringAlert(rig);
            EXPECT_EQ(alerted, "Audio recording aborted. The Disk is full!\n") << "the user is not told";
            rig.runEngineFor(0.5);
            idleAnsweringAlert(rig);
            EXPECT_EQ(alerted, "") << "the user is told again";
            EXPECT_TRUE(c.roomy->isRecording()) << "the watch ends the take on the disk with room";
            EXPECT_TRUE(transport->isRecording());

            setArmed(*third, true);
            EXPECT_FALSE(third->isRecording()) << "a track armed on the full disk starts a take";
            idleAnsweringAlert(rig);
            EXPECT_EQ(alerted, "Audio recording aborted. The Disk is full!\n") << "the user is not told";
            EXPECT_TRUE(c.roomy->isRecording());
            setArmed(*third, false);
        }));
        ASSERT_TRUE(transport->stopRecording());
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(next), int32_t(kRate)));
        const fs::path& roomyFolder = c.roomy == other ? ownFolder.path : rig.folder;
        const fs::path& heldFolder = c.held == other ? ownFolder.path : rig.folder;
        const std::vector<fs::path> files = filesIn(roomyFolder);
        EXPECT_EQ(std::count(files.begin(), files.end(), fs::path(next)), 1);
        EXPECT_EQ(filesIn(heldFolder).size(), before[c.held == other ? 1 : 0].size() + 1)
            << "the full disk has only the take the watch ended";
    }
}

// A track given a folder of its own records its takes there, and the other tracks into the
// record folder; a path that is no folder is refused and changes nothing.
TEST_F(RecordingSession, ATrackWithAFolderOfItsOwnRecordsItsTakesThere)
{
    VSTAudioChannel* own = armTwoTracks();
    ASSERT_NE(own, nullptr);
    FNPath file(ConstString((ownFolder.path / "take.wav").string().c_str()), kFile);
    EXPECT_FALSE(own->setRecordFolder(&file));
    EXPECT_EQ(own->getRecordFolder(), ownFolder.folder.get());
    fs::path paths[2];
    ASSERT_NO_FATAL_FAILURE(retakeAfterStalls([&] {
        paths[0] = rig.channel->getRecordFilePath();
        paths[1] = own->getRecordFilePath();
        rig.waitForPreRecord();
        ASSERT_TRUE(transport->startRecording());
        ASSERT_TRUE(own->isRecording());
        rig.runEngineFor(0.5);
    }));
    EXPECT_EQ(paths[0].parent_path(), rig.folder);
    EXPECT_EQ(paths[1].parent_path(), ownFolder.path);
    ASSERT_TRUE(transport->stopRecording());
    for (const fs::path& path : paths)
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path.string()), int32_t(kRate))) << path;
    EXPECT_EQ(filesIn(rig.folder), std::vector<fs::path>{paths[0]});
    EXPECT_EQ(filesIn(ownFolder.path), std::vector<fs::path>{paths[1]});
}

// The track's stored state as a saved project keeps it, written through the object archive and
// read back; null when that failed.
IPtr<FAttributes> savedAndReopened(const VSTAudioChannel& track)
{
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    if (!track.store(*stored))
        return {};
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive archive(*stream, true);
        if (!archive.writeObject(stored.get()) || archive.getResult() != 0)
            return {};
    }
    stream->rewind();
    CmObjectArchive archive(*stream, false);
    auto reopened = IPtr<CmObject>::adopt(archive.readObject("FAttributes"));
    if (!reopened || archive.getResult() != 0)
        return {};
    return IPtr<FAttributes>(static_cast<FAttributes*>(reopened.get()));
}

// The program sets a track's own record folder by message and asks whether it has one; the
// folder goes with the project and comes back with it, and the track records there again. A
// folder stored as a relative path becomes the record folder; a message without a folder, or
// with anything else as its path, resets the track to the record folder.
TEST_F(RecordingSession, ATracksOwnFolderIsSetByMessageAndComesBackWithTheProject)
{
    ASSERT_NE(rig.hardware, nullptr);
    const auto hasOwnFolder = [](VSTAudioChannel& track) {
        FMessage ask("Has Extern Record Folder");
        return track.notify(&ask);
    };
    const auto setFolder = [](VSTAudioChannel& track, const std::function<void(FMessage&)>& path) {
        FMessage set("Set Record Folder");
        path(set);
        return track.notify(&set);
    };
    VSTAudioChannel* track = rig.makeChannel();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(hasOwnFolder(*track), 0);
    EXPECT_EQ(setFolder(*track, [&](FMessage& set) { set.setObject("Path", ownFolder.folder.get(), false); }), 1);
    ASSERT_NE(track->getRecordFolder(), nullptr);
    EXPECT_TRUE(track->getRecordFolder()->isEqual(ownFolder.folder.get()));
    EXPECT_EQ(hasOwnFolder(*track), 1);

    const IPtr<FAttributes> project = savedAndReopened(*track);
    ASSERT_TRUE(project);
    VSTAudioChannel* reopened = rig.makeChannel();
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->restoreState(*project, VSTChannel::kRestoreProject));
    ASSERT_NE(reopened->getRecordFolder(), nullptr) << "the project lost the track's folder";
    EXPECT_TRUE(reopened->getRecordFolder()->isEqual(ownFolder.folder.get()));
    setArmed(*reopened, true);
    ASSERT_TRUE(reopened->isRecordEnabled());
    EXPECT_EQ(fs::path(reopened->getRecordFilePath()).parent_path(), ownFolder.path);
    setArmed(*reopened, false);

    auto relative = IPtr<FAttributes>::adopt(new FAttributes());
    relative->setObject("RecordDir", new FNPath(ConstString("Audio"), kFolder), true);
    ASSERT_TRUE(reopened->restoreState(*relative, VSTChannel::kRestoreProject));
    ASSERT_NE(reopened->getRecordFolder(), nullptr);
    EXPECT_TRUE(reopened->getRecordFolder()->isEqual(rig.recordFolder.get())) << "a relative folder is kept";

    const struct
    {
        const char* message;
        std::function<void(FMessage&)> path;
    } resets[] = {
        {"without a path", [](FMessage&) {}},
        {"with a text for a path", [&](FMessage& set) { set.setString("Path", u"/tmp"); }},
    };
    for (const auto& reset : resets) {
        SCOPED_TRACE(reset.message);
        ASSERT_EQ(setFolder(*track, [&](FMessage& set) { set.setObject("Path", ownFolder.folder.get(), false); }), 1);
        EXPECT_EQ(setFolder(*track, reset.path), 1);
        EXPECT_EQ(track->getRecordFolder(), nullptr);
        EXPECT_EQ(hasOwnFolder(*track), 0);
        const IPtr<FAttributes> stored = savedAndReopened(*track);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->hasAttribute("RecordDir")) << "a track without a folder of its own stores one";
    }
}

// The hidden files in the folder, sorted.
std::vector<std::string> hiddenIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Hidden files as earlier sessions leave them in the folder: first the prepared take a crashed
// copy of the program left (under this process's number, from before it started), then those
// to keep: one of another copy that runs, and two of names the program does not make.
std::vector<std::string> placeLeftovers(const fs::path& folder)
{
    const auto place = [&](unsigned writer) {
        char name[64];
        std::snprintf(name, sizeof(name), ".Audio 1_07.wav.%x-3-5.tmp", writer);
        const fs::path file = folder / name;
        std::FILE* out = std::fopen(file.c_str(), "w");
        EXPECT_NE(out, nullptr);
        if (out)
            std::fclose(out);
        // Two days ago: before this process started and past any writer's first minute.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
        return std::string(name);
    };
    std::vector<std::string> placed = {place(unsigned(::getpid())), place(1u)};
    for (const std::string name : {".Audio 1_07.wav.notes", ".Audio 1_07.wav.3-5.tmp"}) {
        std::fclose(std::fopen((folder / name).c_str(), "w"));
        placed.push_back(name);
    }
    return placed;
}

// The crashed copy's prepared take is gone from the folder, the other leftovers are there.
void expectOnlyTheCrashedTakeRemoved(const fs::path& folder, const std::vector<std::string>& placed)
{
    const std::vector<std::string> now = hiddenIn(folder);
    EXPECT_EQ(std::count(now.begin(), now.end(), placed[0]), 0) << "the crashed copy's prepared take stays";
    for (size_t i = 1; i < placed.size(); ++i)
        EXPECT_EQ(std::count(now.begin(), now.end(), placed[i]), 1) << placed[i];
}

// A crash leaves the prepared take of an armed track in the record folder as a hidden temporary
// file; session after session they pile up. Setting the record folder removes those the
// program's crashed copies left, and keeps the prepared take of a track armed now, one another
// running copy may be writing, and every file the program did not make.
TEST_F(RecordingSession, SettingTheRecordFolderRemovesThePreparedTakesACrashLeft)
{
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    ASSERT_EQ(hiddenIn(rig.folder).size(), 1u) << "the armed track's prepared take";
    const std::vector<std::string> placed = placeLeftovers(rig.folder);

    ASSERT_TRUE(rig.deck->setRecordFolder(rig.recordFolder.get()));
    expectOnlyTheCrashedTakeRemoved(rig.folder, placed);
    ASSERT_TRUE(rig.channel->isRecordEnabled());
    const std::string path = rig.channel->getRecordFilePath();
    ASSERT_TRUE(rig.punchIn());
    rig.runEngineFor(0.5);
    rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds());
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), int32_t(kRate)));
}

// A track with a folder of its own leaves its prepared takes there when the program crashes.
// Those are removed as in the record folder, by the same rule, when the track's folder is set and
// when the track is armed; the track's own prepared take stays and its next take is whole.
TEST_F(RecordingSession, ATracksOwnFolderLosesThePreparedTakesACrashLeftWhenItComesIntoUse)
{
    ASSERT_NE(rig.hardware, nullptr);
    FNPath* own = ownFolder.folder.get();
    // The track as it is before, then the folder's coming into use.
    const struct
    {
        const char* use;
        std::function<void()> before;
        std::function<void()> make;
    } cases[] = {
        {"its folder is set", [&] { rig.channel->setRecordFolder(nullptr), rig.setArmed(true); },
         [&] { ASSERT_TRUE(rig.channel->setRecordFolder(own)); }},
        {"it is armed", [&] { rig.setArmed(false), rig.channel->setRecordFolder(own); }, [&] { rig.setArmed(true); }},
    };
    ASSERT_TRUE(rig.armChannel());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        c.before();
        const std::vector<std::string> placed = placeLeftovers(ownFolder.path);
        c.make();
        ASSERT_TRUE(rig.channel->isRecordEnabled());
        expectOnlyTheCrashedTakeRemoved(ownFolder.path, placed);
        EXPECT_EQ(hiddenIn(ownFolder.path).size(), placed.size()) << "the track's prepared take is there";
        const std::string path = rig.channel->getRecordFilePath();
        ASSERT_EQ(fs::path(path).parent_path(), ownFolder.path);
        ASSERT_TRUE(rig.punchIn());
        rig.runEngineFor(0.5);
        rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds());
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), int32_t(kRate)));
        for (const std::string& name : placed)
            fs::remove(ownFolder.path / name);
    }
}

// Trouble in the middle of a take: the device disappears, or the user adds a track, for which
// the engine stops. The take ends with every fed frame up to then, whole, and nothing else is put
// beside it; the transport's recording ends with it, so that the user sees the recording has
// stopped rather than playing on into no take.
TEST_F(RecordingSession, TroubleInTheMiddleOfATakeKeepsItAndEndsTheRecording)
{
    ASSERT_NE(rig.hardware, nullptr);
    const struct
    {
        const char* trouble;
        std::function<void()> make;
    } cases[] = {
        {"a track is added", [this] { ASSERT_NE(rig.makeChannel(), nullptr); }},
        {"the device disappears", [this] { rig.hardware->unplug(); }},
    };
    std::vector<fs::path> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trouble);
        std::string path;
        ASSERT_NO_FATAL_FAILURE(startTakeFor(path, 0.5));
        const double before = VSTRecorder::getEngineSeconds();
        c.make();
        EXPECT_TRUE(rig.runUntil([&] { return !rig.channel->isRecording(); })) << "the take ends";
        EXPECT_FALSE(transport->isRecording()) << "the transport records on into no take";
        const Take take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, int32_t(kRate)));
        EXPECT_GE(take.frames, frameOf(before) - frameOf(rig.channel->getActualRecordStart()));
        kept.push_back(path);
        EXPECT_EQ(filesIn(rig.folder), kept);
    }
}

// The disk refuses a write in the middle of a take while the transport plays and records: the
// take ends with what was written before, the recording ends, the transport stops and the user is
// told the disk write failed. A file-size limit stands in for the full disk.
TEST_F(RecordingSession, ARefusedWriteMidTakeEndsTheRecordingAndStopsTheTransport)
{
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(transport->initialise());
    ASSERT_TRUE(transport->start());
    ASSERT_EQ(transport->getRequestedState(), TGTransport::kRequestStart);
    std::string path;
    {
        // The first write step takes the pre-recorded second and a half; the limit comes later.
        ::vorn::testing::FileSizeLimit limit{44 + 400000};
        ASSERT_TRUE(limit.isSet());
        const auto failed = [this] { return (rig.channel->getChannelFlags() & VSTAudioChannel::kFlagRecordError) != 0; };
        ASSERT_NO_FATAL_FAILURE(retakeAfterStalls([&] {
            ASSERT_NO_FATAL_FAILURE(startTake(path));
            rig.runUntil([&] { return failed() || !rig.channel->isRecording(); });
        }));
        ASSERT_TRUE(failed()) << "a write meets the limit";
        idleAnsweringAlert(rig);
    }
    EXPECT_EQ(alerted, "Recording Error: Disk write error.");
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(transport->isRecording()) << "the recording has ended";
    EXPECT_EQ(transport->getRequestedState(), TGTransport::kRequestStop) << "the transport plays on";
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), int32_t(kRate)));
}

// A recording started and stopped at once, with no pre-record and so no frame to keep: no empty
// or broken file is left behind, and the track stays armed for the next take, which is whole.
TEST_F(RecordingSession, ARecordingStartedAndStoppedAtOnceLeavesNoEmptyFile)
{
    ASSERT_NE(rig.hardware, nullptr);
    rig.deck->setPreRecordSeconds(0.0);
    ASSERT_EQ(rig.deck->getPreRecordSeconds(), 0.0);
    ASSERT_TRUE(rig.armChannel());
    const std::string path = rig.channel->getRecordFilePath();
    rig.runEngineFor(0.5);
    ASSERT_TRUE(transport->startRecording());
    ASSERT_TRUE(transport->stopRecording());
    EXPECT_FALSE(rig.channel->isRecording());
    for (const fs::path& file : filesIn(rig.folder)) {
        SCOPED_TRACE(file);
        EXPECT_GT(readTake(file.string()).frames, 0) << "an empty or broken file is left";
    }
    ASSERT_TRUE(rig.channel->isRecordEnabled());
    std::string next;
    ASSERT_NO_FATAL_FAILURE(retakeAfterStalls([&] {
        next = rig.channel->getRecordFilePath();
        ASSERT_TRUE(transport->startRecording());
        rig.runEngineFor(0.5);
    }));
    ASSERT_TRUE(transport->stopRecording());
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(next), int32_t(kRate)));
}

} // namespace
} // namespace vorn
