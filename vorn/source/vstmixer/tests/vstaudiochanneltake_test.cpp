// Tests of recording takes over the null device, whose inputs play a counting signal: a take
// stopped normally holds every frame from its pre-recorded start to its stop, in order, with a
// header that counts them; and what was recorded is kept, in a whole file, when trouble comes
// during the take: a rate change, a new buffer size, a device that stops calling back or
// disappears, its record folder removed (the copy of one take at its close leaving the others
// streaming), disarming or removing the channel, a new pre-record time, a write the full disk
// refuses during the take or at its stop (said also once the recording ended, or once the next take
// started on the channel or another, which the failure of a finished take leaves running; a failure
// of a running take ends every take), the record space watch finding the disk nearly
// full, writes that fall a ring behind; the gravest failure of the takes not yet asked about is
// kept. A latency change leaves the take unbroken and is applied after it; the record shift moves
// the take; a rename names the prepared file anew but not a running take's; the transport's punches
// on its own thread leave their value changes to the GUI thread, and keep the times the transport
// gave them when they are delivered late or something else ends the take first. A punch in
// without room for the preload thread starts no take and says so.
#include "vstmixer/vstchannel.h"

#include "audiofile/audiofile.h"
#include "audiofile/audiofiletypes.h"
#include "base/updatehandler.h"
#include "collect/cmdate.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/unumericvalue.h"
#include "storage/fnpath.h"
#include "transport/tests/timersource.h"
#include "transport/tgtransport.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/tests/takerigtesting.h"
#include "vstmixer/vstbusvalue.h"
#include "vstprocessor/tests/realtimeallocationguard.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"
#include "vstprocessor/vstrecordspace.h"
#include "addressspacelimit.h"
#include "filesizelimit.h"
#include "testgate.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace taketest;

// The seconds of the normal take: VORN_LONG_TAKE_SECONDS when set, else 4.
double longTakeSeconds()
{
    const char* text = std::getenv("VORN_LONG_TAKE_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 4.0;
}

// The recorder's edit lock held until the object goes: the preload thread writes nothing of the
// takes meanwhile.
class HeldEditLock
{
public:
    HeldEditLock() { VSTRecorder::editLock(true); }
    ~HeldEditLock() { VSTRecorder::editLock(false); }
    HeldEditLock(const HeldEditLock&) = delete;
    HeldEditLock& operator=(const HeldEditLock&) = delete;
};

class TakeOverNullDevice : public ::testing::Test, protected LateTransport, public TakeRig
{
protected:
    TakeOverNullDevice() : TakeRig(folderOfTest()) {}

    // Records half a second from the engine clock's position 0 into the armed channel's prepared
    // file: the take is whole and its header gives the rate.
    void expectAHalfSecondTakeAt(int32_t rate)
    {
        VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
        const std::string path = channel->getRecordFilePath();
        ASSERT_TRUE(punchIn());
        runFor(0.5);
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), rate));
    }
};

TEST_F(TakeOverNullDevice, ATakeStoppedNormallyHoldsEveryFrameFromItsPreRecordedStartToItsStop)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    std::string path;
    double start = 0.0;
    double stop = 0.0;
    for (int32_t attempt = 1;; ++attempt) {
        const int64_t stalls = root->countStalls();
        path = channel->getRecordFilePath();
        EXPECT_FALSE(fs::exists(path)) << "a prepared file is not on disk before its take";
        start = waitForPreRecord();
        ASSERT_TRUE(deck->getRecorder()->punchIn(start));
        ASSERT_TRUE(channel->isRecording());
        runFor(longTakeSeconds());
        // A stop a little ahead, as a punch-out point is: the stop waits for the input to reach
        // it, and no write step has gone past it before.
        stop = VSTRecorder::getEngineSeconds() + 0.25;
        EXPECT_TRUE(deck->getRecorder()->punchOut(stop));
        if (!retakeAfterStall(stalls, attempt))
            break;
    }
    EXPECT_FALSE(channel->isRecording());
    EXPECT_FALSE(deck->getRecorder()->isRecordingActive());

    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    // The take begins the pre-record time before the punch-in and ends at the stop, to the frame.
    const double rate = deck->getSampleRate();
    const double actualStart = channel->getActualRecordStart();
    // The start names a whole frame.
    const double startFrame = double(std::llround(rate * start));
    EXPECT_DOUBLE_EQ(actualStart, (startFrame - std::floor(rate * deck->getPreRecordSeconds())) / rate);
    EXPECT_EQ(take.frames, std::llround(rate * (stop - actualStart)));
    // The next take gets a file of its own.
    EXPECT_NE(channel->getRecordFilePath(), path);
}

// The record folder removed while the track is armed, its take's file prepared there, and before
// the take starts: the take is not lost at its stop but put in place, the folder made again.
TEST_F(TakeOverNullDevice, ATakeAfterItsRecordFolderWasRemovedWhileArmedIsKept)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string path = channel->getRecordFilePath();
    fs::remove_all(folder);
    ASSERT_TRUE(punchIn());
    runFor(0.5);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    EXPECT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// The record folder removed during a take: the take is not lost at its stop but put in place
// whole, the folder made again.
TEST_F(TakeOverNullDevice, ATakeWhoseRecordFolderWasRemovedWhileItRecordedIsKept)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string path = channel->getRecordFilePath();
    ASSERT_TRUE(punchIn());
    runFor(0.3);
    fs::remove_all(folder);
    runFor(0.3);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    EXPECT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// The file a take is written to, which stands at its record path from its first frames on,
// opened for reading: it can be watched after its folder was removed. -1 when there is none.
int openTakeFileOf(const std::string& recordPath) { return ::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC); }

// A descriptor of the test's, closed when it goes.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A copy of the held file (its first read) waits until the watched file has grown by `wanted`
// bytes, at most 10 s: the guard against a file that no longer grows. Installed while it lives.
struct HeldCopy
{
    HeldCopy(int heldFile, int watchedFile, off_t wantedBytes)
    {
        wanted = wantedBytes;
        grown.store(-1);
        watched.store(watchedFile);
        held.store(heldFile);
        testing::RealtimeAllocationGuard::setReadAtHook(&hook);
    }
    ~HeldCopy()
    {
        testing::RealtimeAllocationGuard::setReadAtHook(nullptr);
        held.store(-1);
        watched.store(-1);
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    static inline std::atomic<int> held{-1};
    static inline std::atomic<int> watched{-1};
    static inline off_t wanted = 0;
    static inline std::atomic<off_t> grown{-1};

    static off_t sizeOf(int descriptor)
    {
        struct stat status;
        return ::fstat(descriptor, &status) == 0 ? status.st_size : -1;
    }
    static bool sameFile(int a, int b)
    {
        struct stat first;
        struct stat second;
        return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
               first.st_ino == second.st_ino;
    }
    static void hook(int descriptor)
    {
        const int file = held.load();
        if (file < 0 || !sameFile(descriptor, file) || grown.load() >= 0)
            return;
        const off_t before = sizeOf(watched.load());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sizeOf(watched.load()) < before + wanted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        grown.store(sizeOf(watched.load()) - before);
    }
};

// The record folder removed during two takes: the one that ends first is copied whole to a new
// file at its close, which for a long take lasts long; meanwhile the other take goes on
// streaming, its writes not held up by the copy, and both are kept whole.
TEST_F(TakeOverNullDevice, ATakeCopiedAtItsCloseLeavesTheOtherTakeStreaming)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* copied = channel;
    VSTAudioChannel* streaming = makeChannel();
    ASSERT_NE(streaming, nullptr);
    streaming->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    const std::string copiedPath = copied->getRecordFilePath();
    const std::string streamingPath = streaming->getRecordFilePath();
    ASSERT_TRUE(punchIn());
    ASSERT_TRUE(streaming->isRecording());
    runFor(0.3);
    const Descriptor copiedFile{openTakeFileOf(copiedPath)};
    const Descriptor streamingFile{openTakeFileOf(streamingPath)};
    ASSERT_GE(copiedFile.fd, 0);
    ASSERT_GE(streamingFile.fd, 0);
    fs::remove_all(folder);
    runFor(0.3);
    {
        // A tenth of a second of the other take: many writes of the preload thread.
        HeldCopy copy(copiedFile.fd, streamingFile.fd, 4410 * 4);
        deck->getRecorder()->endTake(copied, VSTRecorder::getEngineSeconds());
        EXPECT_GE(HeldCopy::grown.load(), HeldCopy::wanted) << "the other take streamed while the copy was made";
    }
    EXPECT_FALSE(copied->isRecording());
    EXPECT_TRUE(streaming->isRecording());
    EXPECT_EQ(copied->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(copiedPath), 44100));
    runFor(0.2);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    EXPECT_EQ(streaming->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(streamingPath), 44100));
}

// The record latency moves a take: a channel that starts recording with a record shift of n
// frames holds, from the same start, the input frames n later than a channel that started
// without one, as many of them, from the same start in project time.
TEST_F(TakeOverNullDevice, TheRecordShiftMovesATakeByExactlyThatManyFrames)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* shifted = makeChannel();
    ASSERT_NE(shifted, nullptr);
    waitForPreRecord();
    auto wrapped = [](int64_t frames) { return ((frames % kInputFrames) + kInputFrames) % kInputFrames; };
    for (const int32_t shift : {1000, -300}) {
        SCOPED_TRACE(shift);
        shifted->getRecordEnableValue()->setInt(0);
        UpdateHandler::instance()->triggerDeferedUpdates();
        deck->setRecordShiftSamples(0);
        const double start = VSTRecorder::getEngineSeconds();
        ASSERT_TRUE(deck->getRecorder()->punchIn(start));
        ASSERT_TRUE(channel->isRecording());
        deck->setRecordShiftSamples(shift);
        EXPECT_EQ(shifted->getRecordLatency(), shift);
        shifted->getRecordEnableValue()->setInt(1);
        UpdateHandler::instance()->triggerDeferedUpdates();
        ASSERT_TRUE(deck->getRecorder()->punchIn(start));
        ASSERT_TRUE(shifted->isRecording());
        const std::string paths[] = {channel->getRecordFilePath(), shifted->getRecordFilePath()};
        runFor(0.5);
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
        deck->setRecordShiftSamples(0);
        const Take plain = readTake(paths[0]);
        const Take moved = readTake(paths[1]);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(plain, 44100));
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(moved, 44100));
        EXPECT_DOUBLE_EQ(shifted->getActualRecordStart(), channel->getActualRecordStart());
        EXPECT_EQ(moved.frames, plain.frames);
        const int64_t plainFirst = inputFrameOf(plain.samples[0], plain.samples[1]);
        EXPECT_EQ(wrapped(inputFrameOf(moved.samples[0], moved.samples[1]) - plainFirst), wrapped(shift));
    }
}

// A stop time that comes when the channel records nothing (the transport's stop, late, after
// the take ended) is not kept for the next take: that take is written whole to its own stop.
TEST_F(TakeOverNullDevice, AStopTimeForAChannelThatRecordsNothingLeavesTheNextTakeWhole)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string path = channel->getRecordFilePath();
    const double start = waitForPreRecord();
    channel->setStopTime(start);
    EXPECT_FALSE(channel->hasStopTime());
    ASSERT_TRUE(deck->getRecorder()->punchIn(start));
    EXPECT_TRUE(deck->getRecorder()->isRecordingActive());
    runFor(0.5);
    const double stop = VSTRecorder::getEngineSeconds() + 0.1;
    EXPECT_TRUE(deck->getRecorder()->punchOut(stop));
    EXPECT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_EQ(take.frames, std::llround(44100.0 * (stop - channel->getActualRecordStart())));
}

// A stop on a frame ends the take just before that frame, whichever way the seconds that name
// the frame round: a stop at an engine frame, as the transport's stop gives, and a stop a whole
// number of frames after the take's first frame (three seconds at 48 kHz are 144000 frames).
// Start and stop are chosen where the seconds round up past the frame.
TEST_F(TakeOverNullDevice, AStopOnAFrameEndsTheTakeJustBeforeIt)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const double rate = deck->getSampleRate();
    for (const bool fromStart : {false, true}) {
        SCOPED_TRACE(fromStart ? "frames after the start" : "an engine frame");
        const std::string path = channel->getRecordFilePath();
        const int64_t now = std::llround(waitForPreRecord() * rate);
        const auto preRecord = int64_t(std::floor(rate * deck->getPreRecordSeconds()));
        // The take's first frame lies the pre-record time before its start, which is the
        // engine's position or at most a quarter of a second after it: the input holds that
        // frame, as the wait saw it hold the pre-record time and that quarter more. Its stop comes a little ahead, as a punch-out point does, so that no
        // write step has gone past it.
        const int64_t ahead = now + int64_t(rate / 2);
        int64_t start = 0;
        int64_t stopFrame = 0;
        double stop = -1.0;
        for (int64_t s = now; s <= now + int64_t(rate / 4) && stop < 0.0; ++s) {
            // A start whose seconds name its frame exactly, so that only the stop rounds.
            if (int64_t(rate * (double(s) / rate)) != s)
                continue;
            start = s;
            const double first = double(s - preRecord) / rate;
            for (int64_t f = ahead; f < ahead + int64_t(rate / 2) && stop < 0.0; ++f) {
                const double seconds = fromStart ? first + double(f - s + preRecord) / rate : double(f) / rate;
                if (std::ceil(rate * (seconds - first)) != double(f - s + preRecord)) {
                    stop = seconds;
                    stopFrame = f;
                }
            }
        }
        ASSERT_GE(stop, 0.0) << "no stop that rounds up past its frame";
        ASSERT_TRUE(deck->getRecorder()->punchIn(double(start) / rate));
        runEngineFor(double(stopFrame) / rate - 0.25 - VSTRecorder::getEngineSeconds());
        EXPECT_TRUE(deck->getRecorder()->punchOut(stop));
        ASSERT_EQ(std::llround(channel->getActualRecordStart() * rate), start - preRecord);
        const Take take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
        EXPECT_EQ(take.frames, stopFrame - start + preRecord);
    }
}

// A punch-in on a frame starts the take's own frames at that frame, whichever way the seconds
// that name the frame round: the start is chosen where they round down, below the frame.
TEST_F(TakeOverNullDevice, APunchInOnAFrameStartsTheTakeAtThatFrame)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const double rate = deck->getSampleRate();
    const std::string path = channel->getRecordFilePath();
    const int64_t now = std::llround(waitForPreRecord() * rate);
    const auto preRecord = int64_t(std::floor(rate * deck->getPreRecordSeconds()));
    int64_t start = -1;
    for (int64_t s = now; s <= now + int64_t(2.0 * rate) && start < 0; ++s) {
        if (int64_t(rate * (double(s) / rate)) != s)
            start = s;
    }
    ASSERT_GE(start, 0) << "no start whose seconds round down below its frame";
    const int64_t stopFrame = start + int64_t(rate / 2);
    ASSERT_TRUE(deck->getRecorder()->punchIn(double(start) / rate));
    runEngineFor(double(stopFrame) / rate - 0.25 - VSTRecorder::getEngineSeconds());
    EXPECT_TRUE(deck->getRecorder()->punchOut(double(stopFrame) / rate));
    EXPECT_EQ(std::llround(channel->getActualRecordStart() * rate), start - preRecord);
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_EQ(take.frames, stopFrame - start + preRecord);
}

// A take stopped before its start reached the record input (a start ahead of the engine, or
// one the record latency puts ahead of what the input captured) waits for the input to reach
// its stop as any other take does: it holds every frame from its pre-recorded start to its stop.
TEST_F(TakeOverNullDevice, ATakeStoppedBeforeItsStartWasCapturedIsWrittenToItsStop)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    waitForPreRecord();
    const struct
    {
        int32_t shift;
        double startAhead;
        double length;
    } cases[] = {{0, 0.05, 0.2}, {4410, 0.0, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        deck->setRecordShiftSamples(c.shift);
        const std::string path = channel->getRecordFilePath();
        const double start = VSTRecorder::getEngineSeconds() + c.startAhead;
        const double stop = start + c.length;
        ASSERT_TRUE(deck->getRecorder()->punchIn(start));
        ASSERT_TRUE(channel->isRecording());
        EXPECT_TRUE(deck->getRecorder()->punchOut(stop));
        deck->setRecordShiftSamples(0);
        EXPECT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
        const Take take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
        const double rate = deck->getSampleRate();
        const double actualStart = channel->getActualRecordStart();
        // The start names a whole frame.
        const double startFrame = double(std::llround(rate * start));
        EXPECT_DOUBLE_EQ(actualStart, (startFrame - std::floor(rate * deck->getPreRecordSeconds())) / rate);
        EXPECT_EQ(take.frames, std::llround(rate * (stop - actualStart)));
        runFor(0.2);
    }
}

// Without a controller no idle comes: the latency change held for a take is applied after the
// take ends, its rebuild starting the root's position from 0 again, by the thread that delivers
// the posted messages, and not by the one that ended the take (the transport's "Timer" thread,
// a thread of the test's here). The engine clock, by which the transport plays, runs on through
// the rebuild.
TEST_F(TakeOverNullDevice, WithoutAControllerALatencyChangeHeldForATakeIsAppliedAfterItsEndWhereTheEngineIsEdited)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string path = channel->getRecordFilePath();
    ASSERT_TRUE(punchIn());
    FMessage latency("latencyChanged");
    EXPECT_EQ(deck->notify(&latency), 1);
    runFor(0.5);
    const int64_t before = root->getPosition();
    ASSERT_GT(before, int64_t(44100));
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    ASSERT_TRUE(clock->isRunning());
    const int64_t clockBefore = clock->getSamplePosition();
    std::thread([&] { deck->getRecorder()->stopRecord(); }).join();
    EXPECT_FALSE(deck->getRecorder()->hasTakes());
    EXPECT_GE(root->getPosition(), before) << "the thread that ended the take left the engine alone";
    EXPECT_TRUE(runUntil([&] { return root->getPosition() < before; })) << "the posted change rebuilt the graph";
    EXPECT_TRUE(clock->isRunning());
    EXPECT_GT(clock->getSamplePosition(), clockBefore);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// Trouble during a take: the take ends when it comes, and its file holds every frame recorded
// up to then, in order, at the rate it was recorded at, with a header that counts them.
TEST_F(TakeOverNullDevice, TroubleDuringATakeEndsItWithWhatWasRecordedInAWholeFile)
{
    ASSERT_NE(hardware, nullptr);
    struct Case
    {
        const char* trouble;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"the sample rate changes", [this] { deck->setSampleRate(48000.0, 1.0, true); },
         [this] { deck->setSampleRate(44100.0, 1.0, true); }},
        {"the buffer size changes", [this] { EXPECT_TRUE(deck->setBlockSize(512)); },
         [this] { deck->setBlockSize(256); }},
        // The driver's watchdog stops the device and the engine restarts it.
        {"the device stops calling back", [this] { hardware->holdCallbacks(true); },
         [this] { hardware->holdCallbacks(false); }},
        {"the channel is disarmed", [this] { setArmed(false); },
         [this] { setArmed(true); }},
    };
    ASSERT_TRUE(armChannel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trouble);
        const std::string path = channel->getRecordFilePath();
        ASSERT_TRUE(punchIn());
        runFor(1.0);
        const double before = VSTRecorder::getEngineSeconds();
        c.make();
        EXPECT_TRUE(runUntil([&] { return !channel->isRecording(); })) << "the take ends";
        EXPECT_FALSE(deck->getRecorder()->isRecordingActive());
        const Take take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
        EXPECT_GE(take.frames, int64_t(44100.0 * (before - channel->getActualRecordStart())))
            << "the take holds what was recorded before the trouble";
        c.undo();
        // The engine clock runs again from project position 0 for the next take.
        VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
        ASSERT_TRUE(channel->isRecordEnabled()) << "armed for the next take";
        ASSERT_NE(channel->getRecordFilePath(), path);
    }
}

// The device disappears in the middle of a take: the take ends with what was recorded.
TEST_F(TakeOverNullDevice, AnUnpluggedDeviceEndsTheTakeWithWhatWasRecordedInAWholeFile)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    std::string path;
    double before = 0.0;
    for (int32_t attempt = 1;; ++attempt) {
        const int64_t stalls = root->countStalls();
        path = channel->getRecordFilePath();
        ASSERT_TRUE(punchIn());
        runFor(1.0);
        before = VSTRecorder::getEngineSeconds();
        if (!retakeAfterStall(stalls, attempt))
            break;
    }
    hardware->unplug();
    EXPECT_TRUE(runUntil([&] { return !channel->isRecording(); })) << "the take ends";
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_GE(take.frames, int64_t(44100.0 * (before - channel->getActualRecordStart())));
}

// A new pre-record time sizes the input channels' rings at once, under a stop of the engine,
// which runs on and captures again; the same time again, one that is no number, or one that
// leaves the rings' length (at least 4 s) as it is changes nothing but the time held.
TEST_F(TakeOverNullDevice, ANewPreRecordTimeSizesTheInputRingsAtOnceAndTheEngineRunsOn)
{
    ASSERT_NE(hardware, nullptr);
    auto* input = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    ASSERT_NE(input, nullptr);
    VstOpRecorder* recorder = input->getRecorder();
    ASSERT_EQ(deck->getPreRecordSeconds(), 1.0);
    struct Case
    {
        double seconds;
        double held;
        bool restarts;
    };
    const Case cases[] = {{30.0, 30.0, true}, {30.0, 30.0, false}, {std::nan(""), 30.0, false}, {2.0, 4.0, true},
                          {3.0, 4.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const int64_t restarts = root->countRestarts();
        deck->setPreRecordSeconds(c.seconds);
        EXPECT_EQ(recorder->getRingFrames(),
                  int32_t((c.held + 0.5) * deck->getSampleRate()) + 2 * root->getBlockFrames());
        EXPECT_EQ(root->countRestarts() > restarts, c.restarts);
        ASSERT_FALSE(root->isStopped());
        int64_t from = 0;
        int32_t before = 0;
        ASSERT_TRUE(recorder->getCapturedRange(from, before));
        EXPECT_TRUE(runUntil([&] {
            int64_t first = 0;
            int32_t count = 0;
            return recorder->getCapturedRange(first, count) && count > before + root->getBlockFrames();
        })) << "the recorder captures into its ring";
    }
}

TEST_F(TakeOverNullDevice, RemovingARecordingChannelEndsItsTakeInAWholeFile)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string path = channel->getRecordFilePath();
    ASSERT_TRUE(punchIn());
    runFor(1.0);
    EXPECT_TRUE(deck->removeChannel(channel));
    channel = nullptr;
    EXPECT_FALSE(deck->getRecorder()->isRecordingActive());
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// Removing another channel restarts the engine, whose position starts again from 0: the takes
// running then end first, kept whole with what was recorded up to the removal.
TEST_F(TakeOverNullDevice, AnEngineRestartForAnotherChannelsRemovalEndsARunningTakeWhole)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* other = makeChannel();
    ASSERT_NE(other, nullptr);
    other->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_TRUE(other->isRecordEnabled());
    const std::string path = channel->getRecordFilePath();
    ASSERT_TRUE(punchIn());
    ASSERT_TRUE(other->isRecording());
    runFor(1.0);
    const double before = VSTRecorder::getEngineSeconds();
    EXPECT_TRUE(deck->removeChannel(other));
    EXPECT_FALSE(channel->isRecording()) << "the take ends before the restart";
    EXPECT_FALSE(deck->getRecorder()->isRecordingActive());
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_GE(take.frames, int64_t(44100.0 * (before - channel->getActualRecordStart())))
        << "the take holds what was recorded before the restart";
}

// A take punched in while the engine stands (here the studio's suspension of the deck) ends at
// the next stop, though that stop nests in the standing one: the change it is made for may
// free the record input's ring, which the preload thread reads for the take.
TEST_F(TakeOverNullDevice, ATakeStartedWhileTheEngineStandsEndsAtANestedStop)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string path = channel->getRecordFilePath();
    const double at = waitForPreRecord();
    deck->suspend();
    ASSERT_TRUE(root->isStopped());
    VSTRecorder* recorder = deck->getRecorder();
    ASSERT_TRUE(recorder->punchIn(at));
    ASSERT_TRUE(channel->isRecording()) << "the take starts while the engine stands";
    root->stopProcessing();
    EXPECT_FALSE(channel->isRecording()) << "the nested stop ends the take";
    EXPECT_FALSE(recorder->hasTakes());
    root->resumeProcessing();
    deck->resume();
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// A new preload time while a take runs leaves the engine running, so the take goes on; the
// frozen channel's buffer takes the new time once the take has ended, by a resize posted then.
// The engine closing before it is delivered, or the posted punches being dropped, does not drop
// the resize.
TEST_F(TakeOverNullDevice, ANewPreloadTimeDuringATakeWaitsForItsEndToResizeTheFrozenChannel)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* frozen = makeFrozenChannel();
    ASSERT_NE(frozen, nullptr);
    VstOpFreezePlayer* player = frozen->getProcessUnit()->getFreezePlayer();
    VSTRecorder* recorder = deck->getRecorder();
    struct Case
    {
        const char* afterTheTake;
        double preload;
        // Null: the posted resize is delivered as the GUI thread runs on.
        std::function<void()> close;
    };
    // The engine's close comes last: the device is activated again only at the end.
    const Case cases[] = {
        {"the GUI thread runs on", 4.5, nullptr},
        {"the posted punches are dropped", 3.0, [recorder] { recorder->cancelPunches(); }},
        {"the engine device deactivates", 5.0, [this] { deck->deactivate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterTheTake);
        const int32_t before = player->getTimeBuffer().getCapacity();
        const int32_t capacity = int32_t(c.preload * 44100);
        const std::string path = channel->getRecordFilePath();
        ASSERT_TRUE(punchIn());
        recorder->setPreload(c.preload);
        EXPECT_TRUE(channel->isRecording()) << "the take still runs";
        EXPECT_TRUE(recorder->isRecordingActive());
        runFor(0.3);
        EXPECT_TRUE(channel->isRecording());
        EXPECT_EQ(player->getTimeBuffer().getCapacity(), before);

        ASSERT_TRUE(recorder->punchOut(VSTRecorder::getEngineSeconds()));
        EXPECT_FALSE(recorder->hasTakes());
        ASSERT_EQ(player->getTimeBuffer().getCapacity(), before) << "the resize is posted";
        if (c.close) {
            c.close();
            FMessenger::instance()->deliverPostedMessages();
            EXPECT_EQ(player->getTimeBuffer().getCapacity(), capacity);
        } else {
            EXPECT_TRUE(runUntil([&] { return player->getTimeBuffer().getCapacity() == capacity; }));
        }
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
    }
    deck->activate();
    frozen->setFrozenStream("");
    EXPECT_TRUE(deck->removeChannel(frozen));
}

// A new buffer size empties the record input's ring: a take started less than the pre-record
// time later reaches back only to the first frame recorded since, none of its frames the silence
// the emptied ring held.
TEST_F(TakeOverNullDevice, ATakeSoonAfterTheRingWasEmptiedStartsAtTheFirstFrameRecordedSince)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    waitForPreRecord();
    ASSERT_TRUE(deck->setBlockSize(512));
    runFor(0.1);
    // The engine clock runs again from project position 0.
    VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
    runFor(0.15);
    ASSERT_LT(root->getPosition(), int64_t(44100.0 * deck->getPreRecordSeconds()))
        << "less than the pre-record time was recorded since";
    const std::string path = channel->getRecordFilePath();
    deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds());
    ASSERT_TRUE(channel->isRecording());
    runFor(0.5);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// The record input goes under a running take (its input channel is removed, the input bus
// changes): the take ends first, whole, with what was recorded from it. Another channel records
// from the same input, so that the input's unit goes on running.
TEST_F(TakeOverNullDevice, ARecordInputThatGoesUnderATakeEndsItWhole)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* other = makeChannel();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->getRecordInput(), channel->getRecordInput());
    const std::string path = channel->getRecordFilePath();
    ASSERT_TRUE(punchIn());
    runFor(1.0);
    const double before = VSTRecorder::getEngineSeconds();
    channel->setRecordInput(nullptr);
    EXPECT_FALSE(channel->isRecording()) << "the take ends before its input goes";
    EXPECT_FALSE(deck->getRecorder()->isRecordingActive());
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_GE(take.frames, int64_t(44100.0 * (before - channel->getActualRecordStart())));
}

// Two channels whose names make the same file name ("." is not kept in one) each record into a
// file of their own, and both takes stay.
TEST_F(TakeOverNullDevice, ChannelsOfTheSameFileNameRecordIntoFilesOfTheirOwn)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* other = makeChannel();
    ASSERT_NE(other, nullptr);
    // Renamed, their counters start again: both files would be "Take_A_01".
    channel->setChannelName("Take.A");
    other->setChannelName("Take_A");
    ASSERT_EQ(channel->getRecordBaseName(), "Take_A");
    ASSERT_EQ(other->getRecordBaseName(), "Take_A");
    other->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_TRUE(other->isRecordEnabled());
    const std::string paths[] = {channel->getRecordFilePath(), other->getRecordFilePath()};
    EXPECT_NE(paths[0], paths[1]);
    ASSERT_TRUE(punchIn());
    ASSERT_TRUE(other->isRecording());
    runFor(0.5);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
    }
}

// A track armed while the transport records drops in: its take starts at the engine's position
// of the arming, beside the take already running, and ends with it.
TEST_F(TakeOverNullDevice, ATrackArmedWhileTheTransportRecordsDropsInAtThatPosition)
{
    transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    // Made before the recording: the engine stops for a new channel, which ends the recording.
    VSTAudioChannel* other = makeChannel();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(transport->startRecording());
    ASSERT_TRUE(punchIn());
    runFor(0.3);
    const double rate = deck->getSampleRate();
    const double before = VSTRecorder::getEngineSeconds();
    other->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    const double after = VSTRecorder::getEngineSeconds();
    ASSERT_TRUE(other->isRecordEnabled());
    EXPECT_TRUE(other->isRecording()) << "the track armed while the transport records drops in";
    const std::string path = other->getRecordFilePath();
    runFor(0.3);
    const double stop = VSTRecorder::getEngineSeconds() + 0.1;
    EXPECT_TRUE(deck->getRecorder()->punchOut(stop));
    transport->stopRecording();
    EXPECT_FALSE(other->isRecording());
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    // The take begins at the arming, with at most the pre-record time its input captured before.
    const double start = other->getActualRecordStart();
    EXPECT_GE(start, (std::floor(rate * before) - std::floor(rate * deck->getPreRecordSeconds())) / rate);
    EXPECT_LE(start, std::ceil(rate * after) / rate);
    EXPECT_EQ(take.frames, std::llround(rate * (stop - other->getActualRecordStart())));
}

// A take started after the sample rate changed is recorded in a file of the new rate: the
// armed channel's prepared file is made again at it.
TEST_F(TakeOverNullDevice, ATakeAfterARateChangeIsRecordedAtTheNewRate)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    deck->setSampleRate(48000.0, 1.0, true);
    expectAHalfSecondTakeAt(48000);
    deck->setSampleRate(44100.0, 1.0, true);
}

// A project whose rate the engine first ran at the hardware's old rate (the project's rate set
// without the hardware) and then took to the hardware: the engine clock moves to the project's
// rate although the project's rate stays. The take file prepared at the old rate is made again,
// so that its header gives the rate the take's frames are captured at, and the record minutes
// are counted again at that rate.
TEST_F(TakeOverNullDevice, TheHardwareTakingTheProjectsRateRenewsThePreparedFileAndTheRecordMinutes)
{
    ASSERT_NE(hardware, nullptr);
    deck->setSampleRate(48000.0, 1.0, false);
    ASSERT_EQ(VstProcessTimer::getInstance()->getSampleRate(), 44100.0);
    ASSERT_TRUE(armChannel());
    deck->idleRecordSpace(VstDeck::tickMs());
    ASSERT_FALSE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
    deck->setSampleRate(48000.0, 1.0, true);
    ASSERT_EQ(VstProcessTimer::getInstance()->getSampleRate(), 48000.0) << "the null device takes 48000";
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace)) << "the minutes still count at 44100";
    expectAHalfSecondTakeAt(48000);
    deck->setSampleRate(44100.0, 1.0, true);
}

// The record minutes count the armed channels' inputs: a change that widens, narrows or takes
// away an armed channel's input counts them again at the next idle, as arming one does. Six
// minutes of a stereo 16-bit input at 44100 Hz on the record disk.
TEST_F(TakeOverNullDevice, AChangeOfTheArmedInputsCountsTheRecordMinutesAgain)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NE(mixer->addInputBusOfType("Mono In", ASpeakerArrangement::kMono, false), nullptr);
    const auto* mono =
        static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, mixer->countChannelsOfKind(kChannelInput) - 1));
    ASSERT_EQ(mono->getArrangement()->countSpeakers(), 1);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* second = makeChannel();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getRecordInput()->getOutputArrangement(0)->countSpeakers(), 2);
    second->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_TRUE(second->isRecordEnabled());
    const IPtr<FewBytesVolumes> volumes = FewBytesVolumes::make();
    volumes->bytes = 6 * 10584000;
    deck->idleRecordSpace(VstDeck::tickMs(), *volumes);
    ASSERT_EQ(deck->getRecordMinutesLeft(), 3) << "two stereo inputs";

    second->getInputBusValue()->setInt(int32_t(mono->getRecorder()->getBusUid()));
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(second->getRecordInput(), mono->getRecorder());
    deck->idleRecordSpace(VstDeck::tickMs(), *volumes);
    EXPECT_EQ(deck->getRecordMinutesLeft(), 4) << "a stereo and a mono input";

    ASSERT_TRUE(deck->removeChannel(second));
    deck->idleRecordSpace(VstDeck::tickMs(), *volumes);
    EXPECT_EQ(deck->getRecordMinutesLeft(), 6) << "the stereo input alone";
}

// A project pulled by a factor the hardware does not take runs at the hardware's rate, which is
// the rate the engine clock counts its positions at. Far into the project, where a rate a
// thousandth apart lies more than half a second apart, the take's first frame is the one the
// record input captured where the engine stood at the take's start, and the take holds the frames
// the engine played from there to its stop. Its header gives the rate they were captured at, so
// that the file lasts as long as the take.
TEST_F(TakeOverNullDevice, AtAPullFactorATakeHoldsTheFramesCapturedWhereItLies)
{
    ASSERT_NE(hardware, nullptr);
    deck->setSampleRate(44100.0, 1.001, false);
    ASSERT_TRUE(armChannel());
    std::string path;
    double stop = 0.0;
    for (int32_t attempt = 1;; ++attempt) {
        const int64_t stalls = root->countStalls();
        // The running clock starts again at ten minutes.
        VstProcessTimer::getInstance()->reset();
        VstProcessTimer::getInstance()->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 600.0);
        path = channel->getRecordFilePath();
        ASSERT_TRUE(punchIn());
        runFor(0.5);
        stop = VSTRecorder::getEngineSeconds() + 0.25;
        EXPECT_TRUE(deck->getRecorder()->punchOut(stop));
        if (!retakeAfterStall(stalls, attempt))
            break;
    }
    const double rate = VstProcessTimer::getInstance()->getSampleRate();
    ASSERT_EQ(rate, 44100.0) << "the engine runs at the hardware's rate";
    // Where the input captured the take's first frame: the engine position of its start, as the
    // record input's offset to the project positions gives it.
    VstOpRecorder* input = channel->getRecordInput();
    ASSERT_NE(input, nullptr);
    int64_t offset = 0;
    ASSERT_TRUE(input->getSongOffset(offset));
    const double start = channel->getActualRecordStart();
    const int64_t at = std::llround(start * rate) + channel->getRecordLatency() + offset;
    float captured[2] = {};
    ASSERT_TRUE(input->read(at, 1, captured)) << "the ring no longer holds the take's start";
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, int32_t(rate)));
    EXPECT_EQ(inputFrameOf(take.samples[0], take.samples[1]),
              inputFrameOf(int16_t(std::lround(captured[0] * 32768.0f)), int16_t(std::lround(captured[1] * 32768.0f))))
        << "the take's first frame was captured elsewhere than where the take lies";
    EXPECT_EQ(take.frames, std::llround(rate * (stop - start)));
    deck->setSampleRate(44100.0, 1.0, false);
}

// A device that stopped calling back holds up the end of several takes once: they share the
// one wait for the input to reach their stop (about a second), rather than a wait each.
TEST_F(TakeOverNullDevice, TakesEndedTogetherOverAStalledDeviceShareOneWait)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    std::vector<VSTAudioChannel*> takes{channel};
    for (int i = 0; i < 3; ++i) {
        takes.push_back(makeChannel());
        ASSERT_NE(takes.back(), nullptr);
        takes.back()->getRecordEnableValue()->setInt(1);
        UpdateHandler::instance()->triggerDeferedUpdates();
    }
    ASSERT_TRUE(punchIn());
    for (VSTAudioChannel* take : takes)
        ASSERT_TRUE(take->isRecording());
    runFor(0.5);
    hardware->holdCallbacks(true);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.5));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    hardware->holdCallbacks(false);
    for (VSTAudioChannel* take : takes)
        EXPECT_FALSE(take->isRecording());
    // A wait each would be four seconds; one shared wait stays well under that also on a
    // loaded machine.
    EXPECT_LT(waited, 3.5);
}

// While the transport records a take, the record space watch finds less than two minutes left
// on the record disk: the take ends, whole, and the alert says the disk is full. With more left
// the take goes on and only the minutes change.
TEST_F(TakeWithAlerts, TheRecordSpaceWatchEndsATakeWithLessThanTwoMinutesLeftAndSaysTheDiskIsFull)
{
    ::vorn::testing::SteppedTimerSource source;
    // Made before the engine, which registers its recorder with the transport.
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    rig.waitForPreRecord();
    ASSERT_TRUE(transport->startRecording());
    ASSERT_TRUE(rig.channel->isRecording()) << "the transport's recording starts the take";
    const std::string path = rig.channel->getRecordFilePath();
    rig.runFor(1.0);
    // A minute of the stereo 16-bit take at 44100 Hz is 10584000 bytes.
    const IPtr<FewBytesVolumes> volumes = FewBytesVolumes::make();
    volumes->bytes = 3 * 10584000;
    rig.deck->checkRecordSpace(*volumes);
    EXPECT_EQ(rig.deck->getRecordMinutesLeft(), 3);
    EXPECT_TRUE(rig.channel->isRecording()) << "three minutes left: the take goes on";

    volumes->bytes = 10584000 + 5000;
    answerNextAlert();
    rig.deck->checkRecordSpace(*volumes);
    EXPECT_EQ(alerted, "Audio recording aborted. The Disk is full!\n");
    EXPECT_EQ(rig.deck->getRecordMinutesLeft(), 1);
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(rig.deck->getRecorder()->isRecordingActive());
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
    transport->stopRecording();
}

// The system refuses the preload thread, which writes the takes: a punch in starts no take,
// answers a failure and says that memory ran out.
TEST_F(TakeWithAlerts, APunchInWithoutRoomForThePreloadThreadStartsNoTakeAndSaysSo)
{
    ::vorn::testing::runWhereThreadsCanBeRefused([this] {
        TakeRig rig(TakeRig::folderOfTest());
        ASSERT_NE(rig.hardware, nullptr);
        ASSERT_TRUE(rig.armChannel());
        VSTRecorder* recorder = rig.deck->getRecorder();
        // The engine's context keeps the thread running; without it the punch in starts one.
        recorder->setProcessContext(nullptr);
        ASSERT_FALSE(recorder->isPreloadThreadRunning());
        const double start = rig.waitForPreRecord();
        answerNextAlert();
        {
            // Room for the alert, none for a thread's stack.
            const ::vorn::testing::AddressSpaceLimit limit(uint64_t(4) << 20);
            ASSERT_TRUE(limit.isSet());
            bool punched = true;
            EXPECT_NO_THROW(punched = recorder->punchIn(start));
            EXPECT_FALSE(punched);
        }
        EXPECT_EQ(alerted, "Not enough memory!");
        EXPECT_FALSE(rig.channel->isRecording());
        EXPECT_FALSE(recorder->hasTakes());
    });
}

// The take's writes fall a whole ring behind while the transport records (the preload thread
// is kept out by the edit lock longer than the ring lasts): the take ends with what was written
// before, in a whole file, the transport stops and the alert says too many tracks record.
TEST_F(TakeWithAlerts, WritesThatFallARingBehindEndTheTakeStopTheTransportAndSayTooManyTracksRecord)
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    rig.waitForPreRecord();
    ASSERT_TRUE(transport->startRecording());
    ASSERT_TRUE(rig.channel->isRecording());
    const std::string path = rig.channel->getRecordFilePath();
    rig.runFor(1.0);
    VstOpRecorder* input = rig.channel->getRecordInput();
    const double ringSeconds = double(input->getRingFrames()) / rig.deck->getSampleRate();
    VSTRecorder::editLock(true);
    rig.runEngineFor(ringSeconds + 1.0);
    VSTRecorder::editLock(false);
    EXPECT_TRUE(rig.runUntilRecordError())
        << "the next write finds its frames overwritten";
    idleAnsweringAlert(rig);
    EXPECT_EQ(alerted, "Recording Error: Too many tracks recording.");
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(transport->isRecording()) << "the transport's recording ends";
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_GE(take.frames, 44100) << "what was written before stays";
}

// A track armed while the transport records whose record file cannot be made (a plain file
// stands where its folder was) starts no take and says so once: the failed making is not tried
// again at once.
TEST_F(TakeWithAlerts, ATrackArmedWhileTheTransportRecordsWhoseFileCannotBeMadeSaysSoOnce)
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(transport->startRecording());
    VSTAudioChannel* armed = rig.makeChannel();
    ASSERT_NE(armed, nullptr);
    ASSERT_NE(armed->getRecordInput(), nullptr);
    fs::remove_all(rig.folder);
    std::ofstream(rig.folder) << "no folder";
    answerNextAlert();
    armed->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(alerted, "Could not create record file!");
    EXPECT_FALSE(display().exhausted) << "no second alert is left unanswered";
    EXPECT_FALSE(armed->isRecording());
    transport->stopRecording();
    rig.deck->removeChannel(armed);
}

// A track whose record file cannot be made when it is armed (a plain file stands where its
// folder was) does not stay armed, with the transport recording or not: it could record nothing,
// and the alert says so once.
TEST_F(TakeWithAlerts, ATrackWhoseRecordFileCannotBeMadeIsDisarmedAgain)
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    rig.channel = rig.makeChannel();
    ASSERT_NE(rig.channel, nullptr);
    ASSERT_NE(rig.channel->getRecordInput(), nullptr);
    fs::remove_all(rig.folder);
    std::ofstream(rig.folder) << "no folder";
    for (bool recording : {false, true}) {
        if (recording) {
            ASSERT_TRUE(transport->startRecording());
        }
        answerNextAlert();
        rig.channel->getRecordEnableValue()->setInt(1);
        UpdateHandler::instance()->triggerDeferedUpdates();
        EXPECT_EQ(alerted, "Could not create record file!") << recording;
        EXPECT_FALSE(display().exhausted) << "no second alert is left unanswered: " << recording;
        EXPECT_FALSE(rig.channel->isRecordEnabled()) << recording;
        EXPECT_FALSE(rig.channel->isRecording()) << recording;
    }
    transport->stopRecording();
}

// A track with a record folder of its own whose file cannot be made there (a plain file now
// stands where that folder was) is disarmed again also while the engine has no record folder:
// it has a folder, which cannot take its file, so it could record nothing.
TEST_F(TakeWithAlerts, ATrackWhoseOwnFolderCannotTakeItsFileIsDisarmedWithoutAnEngineFolder)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    rig.channel = rig.makeChannel();
    ASSERT_NE(rig.channel, nullptr);
    ASSERT_NE(rig.channel->getRecordInput(), nullptr);
    const fs::path own = rig.folder / "own";
    ASSERT_TRUE(fs::create_directories(own));
    auto folder = IPtr<FNPath>::adopt(new FNPath(ConstString(own.string().c_str()), kFolder));
    ASSERT_TRUE(rig.channel->setRecordFolder(folder.get()));
    ASSERT_TRUE(rig.deck->setRecordFolder(nullptr));
    fs::remove_all(own);
    std::ofstream(own) << "no folder";
    answerNextAlert();
    rig.setArmed(true);
    EXPECT_EQ(alerted, "Could not create record file!");
    EXPECT_FALSE(rig.channel->isRecordEnabled()) << "armed on a folder that cannot take its file";
    EXPECT_FALSE(rig.channel->isRecording());
}

// A disk that fills up during the take: the write the disk refuses ends the take's writing, the
// idle ends the take and says the disk write failed, and its file holds the frames written
// before, in order, with a header that counts them. A file-size limit stands in for the full
// disk.
TEST_F(TakeWithAlerts, ARefusedWriteEndsTheTakeWithTheFramesWrittenBeforeInAWholeFileAndSaysSo)
{
    // The first write step takes the pre-recorded second and a half (65536 frames, 262144
    // bytes); the limit comes some 0.8 s later.
    constexpr uintmax_t kLimitBytes = 44 + 400000;
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const std::string path = rig.channel->getRecordFilePath();
    {
        testing::FileSizeLimit limit{kLimitBytes};
        ASSERT_TRUE(limit.isSet());
        ASSERT_TRUE(rig.punchIn());
        ASSERT_TRUE(rig.runUntilRecordError())
            << "a write meets the limit";
        // The engine device's idle, as the program gives it, ends the take.
        idleAnsweringAlert(rig);
    }
    EXPECT_EQ(alerted, "Recording Error: Disk write error.");
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(rig.deck->getRecorder()->isRecordingActive());
    // Disarmed, the channel drops the next take's prepared file.
    rig.setArmed(false);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(rig.folder))
        files.push_back(entry.path());
    EXPECT_EQ(files, std::vector<fs::path>{fs::path(path)}) << "one take, nothing left beside it";
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_LE(take.fileBytes, kLimitBytes);
    EXPECT_GT(take.frames, 65536) << "the take holds what the disk took";
}

// The controller runs on the test's thread: it is the GUI thread.
class TakeWithTheGuiThread : public shelltest::ShellTest
{
protected:
    // The rig's take at path once the GUI thread has been given the punches posted to it: the
    // track no longer records and the take is whole. Its first frame and the pre-record it keeps
    // in frames. Call through ASSERT_NO_FATAL_FAILURE.
    void deliverTake(TakeRig& rig, const std::string& path, Take& take, int64_t& start, int64_t& preRecord)
    {
        FMessenger::instance()->deliverPostedMessages();
        EXPECT_FALSE(rig.channel->isRecording());
        take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
        start = frameOf(rig.channel->getActualRecordStart());
        preRecord = int64_t(std::floor(44100.0 * rig.deck->getPreRecordSeconds()));
    }

    // Waits up to 8 s for the condition while the engine plays on, with nothing delivered to the
    // GUI thread.
    static bool waitWithoutDelivery(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    }

    // The transport's start of a recording on its "Timer" thread once the ring holds the
    // pre-record, and a quarter of a second later its stop there, which stops the engine clock;
    // nothing is delivered to the GUI thread. The engine's position before the start, and before
    // and after the stop. Call through ASSERT_NO_FATAL_FAILURE.
    void startAndStopOnTheTimerThread(TakeRig& rig, double& startBefore, double (&stop)[2])
    {
        VSTRecorder* recorder = rig.deck->getRecorder();
        rig.waitForPreRecord();
        startBefore = VSTRecorder::getEngineSeconds();
        std::thread([&] { recorder->startRecord(); }).join();
        ASSERT_TRUE(waitWithoutDelivery([&] { return VSTRecorder::getEngineSeconds() >= startBefore + 0.25; }));
        std::thread([&] {
            stop[0] = VSTRecorder::getEngineSeconds();
            recorder->stopRecord();
            stop[1] = VSTRecorder::getEngineSeconds();
            rig.deck->getTransportListener().stop();
        }).join();
        ASSERT_FALSE(VstProcessTimer::getInstance()->isRunning());
    }

    // The transport started again starts times after the stop (stopped again before each start
    // but the first), nothing delivered to the GUI thread: each start runs a new run of the
    // engine clock from project position 0, past lastRun and the runs before it, whose blocks the
    // record input captures before the next. Call through ASSERT_NO_FATAL_FAILURE.
    void startAgain(TakeRig& rig, int64_t lastRun, int32_t starts)
    {
        VstProcessTimer* clock = VstProcessTimer::getInstance();
        for (int32_t start = 0; start < starts; ++start) {
            SCOPED_TRACE(start);
            if (start > 0)
                std::thread([&] { rig.deck->getTransportListener().stop(); }).join();
            clock->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
            int64_t offset = 0;
            ASSERT_TRUE(waitWithoutDelivery([&] {
                const VstProcessTimer::State state = clock->readState();
                return state.running && state.runCount > lastRun &&
                       rig.channel->getRecordInput()->getSongOffset(offset, state.runCount);
            })) << "the record input captures blocks of the new run";
            lastRun = clock->readState().runCount;
        }
    }

    // The take at path, once the punches are delivered, holds the pre-record before its start
    // and every frame up to the stop, nothing past it. Call through ASSERT_NO_FATAL_FAILURE.
    void expectDeliveredTake(TakeRig& rig, const std::string& path, double startBefore, const double (&stop)[2])
    {
        Take take;
        int64_t start = 0;
        int64_t preRecord = 0;
        ASSERT_NO_FATAL_FAILURE(deliverTake(rig, path, take, start, preRecord));
        EXPECT_GE(start, frameOf(startBefore) - preRecord) << "the take keeps the pre-record before its start";
        EXPECT_GE(take.frames, frameOf(stop[0]) - start) << "the take holds every frame up to the stop";
        EXPECT_LE(take.frames, frameOf(stop[1]) - start) << "nothing past the transport's stop";
    }
};

// The driver's latency change is left for after the take: the take goes on unbroken through
// the controller's idles, and the first idle after it rebuilds the graph.
TEST_F(TakeWithTheGuiThread, ALatencyChangeDuringATakeWaitsForItsEndAndThenRebuildsTheGraph)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const std::string path = rig.channel->getRecordFilePath();
    ASSERT_TRUE(rig.punchIn());
    rig.runFor(0.5);
    FMessage latency("latencyChanged");
    EXPECT_EQ(rig.deck->notify(&latency), 1);
    FMessage idle("Idle");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    EXPECT_TRUE(rig.runUntil([&] {
        rig.deck->notify(&idle);
        return std::chrono::steady_clock::now() >= until;
    }));
    EXPECT_TRUE(rig.channel->isRecording());
    const double stop = VSTRecorder::getEngineSeconds() + 0.25;
    EXPECT_TRUE(rig.deck->getRecorder()->punchOut(stop));
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_EQ(take.frames, std::llround(44100.0 * (stop - rig.channel->getActualRecordStart())));

    // The rebuild's restart starts the engine position from 0 again.
    const int64_t before = rig.root->getPosition();
    ASSERT_GT(before, int64_t(44100));
    rig.deck->notify(&idle);
    EXPECT_LT(rig.root->getPosition(), before) << "the idle after the take rebuilt the graph";
}

// New pre-record times while the transport records: one that leaves the rings' length (at least
// 4 s) is only held, one that changes it waits for the take's end; the take goes on through the
// idles, and the first idle after the stop sizes the rings. The take is whole up to the stop.
TEST_F(TakeWithTheGuiThread, ANewPreRecordTimeWhileRecordingLeavesTheTakeAndSizesTheRingsAfterIt)
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    auto* input = static_cast<VSTInputChannel*>(rig.mixer->getChannelOfKind(kChannelInput, 0));
    ASSERT_NE(input, nullptr);
    const VstOpRecorder* ring = input->getRecorder();
    const auto framesFor = [&](double seconds) {
        return int32_t((seconds + 0.5) * rig.deck->getSampleRate()) + 2 * rig.root->getBlockFrames();
    };
    ASSERT_EQ(ring->getRingFrames(), framesFor(4.0));
    const std::string path = rig.channel->getRecordFilePath();
    rig.waitForPreRecord();
    std::thread([&] { EXPECT_TRUE(transport->startRecording()); }).join();
    ASSERT_TRUE(rig.runUntil([&] { return rig.channel->isRecording(); }));
    FMessage idle("Idle");
    for (const double seconds : {2.0, 30.0}) {
        SCOPED_TRACE(seconds);
        rig.deck->setPreRecordSeconds(seconds);
        rig.runFor(0.3);
        rig.deck->notify(&idle);
        EXPECT_EQ(rig.deck->getPreRecordSeconds(), seconds);
        EXPECT_TRUE(rig.channel->isRecording()) << "the take goes on";
        EXPECT_TRUE(transport->isRecording());
        EXPECT_EQ(ring->getRingFrames(), framesFor(4.0)) << "the rings stay while the take runs";
    }
    const double before = VSTRecorder::getEngineSeconds();
    std::thread([&] { EXPECT_TRUE(transport->stopRecording()); }).join();
    EXPECT_TRUE(rig.runUntil([&] { return !rig.channel->isRecording(); }));
    rig.deck->notify(&idle);
    EXPECT_EQ(ring->getRingFrames(), framesFor(30.0)) << "the idle after the take sized the rings";
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_GE(take.frames, int64_t(44100.0 * (before - rig.channel->getActualRecordStart())));
}

// The transport's recording starts and ends on its "Timer" thread (a thread of the test's here):
// the take ends at that time at once, but what the punches change is left to the GUI thread:
// the automatic monitoring while recording runs, and the disarming of a channel whose next
// record file cannot be made (the record folder is gone). The take is whole.
TEST_F(TakeWithTheGuiThread, PunchesOnTheTimerThreadLeaveTheirValueChangesToTheGuiThread)
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    rig.deck->setAutoMonitoringMode(2);
    ASSERT_EQ(rig.channel->getMonitorMode(), 0);
    const std::string path = rig.channel->getRecordFilePath();
    rig.waitForPreRecord();
    std::thread([&] { EXPECT_TRUE(transport->startRecording()); }).join();
    EXPECT_EQ(rig.channel->getMonitorMode(), 0) << "the timer thread changes no value";
    EXPECT_TRUE(rig.runUntil([&] { return rig.channel->isRecording(); })) << "the GUI thread starts the take";
    EXPECT_EQ(rig.channel->getMonitorMode(), 2);
    rig.runFor(0.5);
    rig.deck->setRecordFolder(nullptr);
    std::thread([&] { EXPECT_TRUE(transport->stopRecording()); }).join();
    EXPECT_FALSE(rig.deck->getRecorder()->isRecordingActive()) << "the take has its stop time at once";
    EXPECT_TRUE(rig.channel->isRecordEnabled()) << "the timer thread changes no value";
    EXPECT_EQ(rig.channel->getMonitorMode(), 2) << "the timer thread changes no value";
    EXPECT_TRUE(rig.runUntil([&] { return !rig.channel->isRecordEnabled(); })) << "the GUI thread disarms the channel";
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_EQ(rig.channel->getMonitorMode(), 0);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// The transport's start and stop reach the engine device on the transport's "Timer" thread (a
// thread of the test's here): in Tapemachine style they switch an armed channel's monitoring
// off and on again, which the GUI thread's next idle does; the timer thread changes no value,
// allocates nothing, waits for no lock another thread holds and touches no file.
TEST_F(TakeWithTheGuiThread, TheTransportsStartAndStopOnTheTimerThreadLeaveTheMonitoringToTheGuiThread)
{
    using ::vorn::testing::RealtimeAllocationGuard;
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    rig.deck->setAutoMonitoringMode(3);
    ASSERT_EQ(rig.channel->getMonitorMode(), 2) << "armed while the transport stands";
    ITransport& listener = rig.deck->getTransportListener();
    FMessage idle("Idle");
    const struct
    {
        bool start;
        int32_t monitoring;
    } steps[] = {{true, 0}, {false, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.start);
        ASSERT_TRUE(step.start ? transport->start() : transport->stop());
        RealtimeAllocationGuard::reset();
        std::thread([&] {
            RealtimeAllocationGuard realtime;
            step.start ? listener.start() : listener.stop();
        }).join();
        EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
        EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 0);
        EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 0);
        EXPECT_EQ(rig.channel->getMonitorMode(), 2 - step.monitoring) << "the timer thread changes no value";
        EXPECT_EQ(rig.deck->notify(&idle), 1);
        EXPECT_EQ(rig.channel->getMonitorMode(), step.monitoring) << "the GUI thread's idle switches it";
    }
}

// The transport's stop on its "Timer" thread gives the take its stop time; before the GUI thread
// runs the stop, something else ends the take: a restart of the engine, a stop of the
// processing root for a change of its routing, or the channel's disarming a moment later. The
// take ends at once, at the transport's stop (a block the engine wrote before it kept), whole.
TEST_F(TakeWithTheGuiThread, ATakeEndedBeforeTheTransportsStopIsDeliveredEndsAtThatStop)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const std::function<void()> ends[] = {
        [&] {
            FMessage restart("blockSizeChanged");
            rig.deck->notify(&restart);
        },
        [&] { VstScopedRootStop stop(rig.root, VstScopedRootStop::Wait::kUntilLeft); },
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            rig.setArmed(false);
        },
    };
    VSTRecorder* recorder = rig.deck->getRecorder();
    for (size_t i = 0; i < std::size(ends); ++i) {
        SCOPED_TRACE(i);
        rig.setArmed(true);
        const std::string path = rig.channel->getRecordFilePath();
        ASSERT_TRUE(recorder->punchIn(rig.waitForPreRecord()));
        rig.runFor(0.5);
        const double before = VSTRecorder::getEngineSeconds();
        std::thread([&] { recorder->stopRecord(); }).join();
        const double after = VSTRecorder::getEngineSeconds();
        ASSERT_TRUE(recorder->hasTakes());
        ends[i]();
        EXPECT_FALSE(rig.channel->isRecording()) << "the take ended at once";
        EXPECT_FALSE(recorder->hasTakes());
        EXPECT_TRUE(rig.runUntil([] { return !FMessenger::instance()->hasMessages(); }));
        const Take take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
        const double start = rig.channel->getActualRecordStart();
        EXPECT_GE(take.frames, std::llround(44100.0 * (before - start)));
        // The block the engine was in at the stop may have been written already.
        EXPECT_LE(take.frames, int64_t(std::ceil(44100.0 * (after - start))) + rig.root->getBlockFrames())
            << "nothing past the transport's stop";
    }
}

// The GUI thread, busy between the deliveries of the punches from the "Timer" thread, delivers
// them in one pass: the take starts at the time of the transport's start, with the pre-record
// before it, and nothing past the transport's stop is written while the pass goes on.
TEST_F(TakeWithTheGuiThread, PunchesDeliveredLateKeepTheTransportsStartAndStop)
{
    // A handler that keeps the GUI thread busy in the pass, as a slow redraw would.
    class Busy : public CmObject
    {
    public:
        int64_t notify(FMessage* message) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return CmObject::notify(message);
        }
    };
    // One punch in, or two (a cycle's passes), on their way when the transport stops.
    for (const int32_t punchIns : {1, 2}) {
        SCOPED_TRACE(punchIns);
        TakeRig rig(TakeRig::folderOfTest());
        ASSERT_NE(rig.hardware, nullptr);
        ASSERT_TRUE(rig.armChannel());
        const std::string path = rig.channel->getRecordFilePath();
        VSTRecorder* recorder = rig.deck->getRecorder();
        rig.waitForPreRecord();
        const double startBefore = VSTRecorder::getEngineSeconds();
        std::thread([&] { recorder->startRecord(); }).join();
        const double startAfter = VSTRecorder::getEngineSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto busy = IPtr<Busy>::adopt(new Busy);
        FMessenger::instance()->postMessage(busy.get(), new FMessage("Busy"));
        if (punchIns == 2)
            std::thread([&] { recorder->startRecord(); }).join();
        std::thread([&] { recorder->stopRecord(); }).join();
        const double stopAfter = VSTRecorder::getEngineSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Take take;
        int64_t start = 0;
        int64_t preRecord = 0;
        ASSERT_NO_FATAL_FAILURE(deliverTake(rig, path, take, start, preRecord));
        EXPECT_GE(start, frameOf(startBefore) - preRecord);
        EXPECT_LE(start, frameOf(startAfter) - preRecord);
        EXPECT_LE(take.frames, frameOf(stopAfter) - start) << "nothing past the transport's stop";
    }
}

// The transport's start and stop of a recording on its "Timer" thread, or the stop of a locate
// there, stop the engine clock before the GUI thread, busy meanwhile, delivers the punches: the
// take found no frame yet, and finds its start by where the engine was while the clock ran. It
// holds the pre-record before its start and every frame up to the transport's stop.
TEST_F(TakeWithTheGuiThread, ATakeDeliveredAfterTheTransportStoppedTheEngineClockKeepsItsFrames)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const std::string path = rig.channel->getRecordFilePath();
    const auto capturedEnd = [&] {
        int64_t first = 0;
        int32_t count = 0;
        return rig.channel->getRecordInput()->getCapturedRange(first, count) ? first + count : 0;
    };
    double startBefore = 0.0;
    double stop[2] = {};
    ASSERT_NO_FATAL_FAILURE(startAndStopOnTheTimerThread(rig, startBefore, stop));
    // Blocks captured while the clock stands.
    const int64_t stoppedAt = capturedEnd();
    ASSERT_TRUE(waitWithoutDelivery([&] { return capturedEnd() > stoppedAt + 2 * rig.root->getBlockFrames(); }));
    ASSERT_NO_FATAL_FAILURE(expectDeliveredTake(rig, path, startBefore, stop));
}

// As above, and the transport starts again (Play pressed at once), once or is stopped and
// started again twice more, before the GUI thread, busy meanwhile, delivers the punches: the
// engine clock runs a new run from the start position at each start, whose blocks the record
// input captures. The take finds its start by the run it was punched in while that run's frames
// are still in the ring, and holds them from its pre-record to the stop.
TEST_F(TakeWithTheGuiThread, ATakeDeliveredAfterTheClockRanAgainKeepsTheFramesOfItsOwnRun)
{
    for (const int32_t starts : {1, 3}) {
        SCOPED_TRACE(starts);
        TakeRig rig(TakeRig::folderOfTest());
        ASSERT_NE(rig.hardware, nullptr);
        ASSERT_TRUE(rig.armChannel());
        const std::string path = rig.channel->getRecordFilePath();
        const int64_t lastRun = VstProcessTimer::getInstance()->readState().runCount;
        double startBefore = 0.0;
        double stop[2] = {};
        ASSERT_NO_FATAL_FAILURE(startAndStopOnTheTimerThread(rig, startBefore, stop));
        ASSERT_NO_FATAL_FAILURE(startAgain(rig, lastRun, starts));
        ASSERT_NO_FATAL_FAILURE(expectDeliveredTake(rig, path, startBefore, stop));
    }
}

// As above, but the transport is stopped and started again more often than the record input
// keeps the offsets of earlier runs for before the punches are delivered: the take can no
// longer find where its start lies, keeps nothing and reports it as frames lost.
TEST_F(TakeWithTheGuiThread, ATakeWhoseRunIsNoLongerKeptWhenDeliveredReportsItsFramesLost)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const int64_t lastRun = VstProcessTimer::getInstance()->readState().runCount;
    double startBefore = 0.0;
    double stop[2] = {};
    ASSERT_NO_FATAL_FAILURE(startAndStopOnTheTimerThread(rig, startBefore, stop));
    ASSERT_NO_FATAL_FAILURE(startAgain(rig, lastRun, VstOpRecorder::kEarlierRuns + 2));
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_EQ(rig.channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kTooManyTracks);
}

// The engine device deactivated with a punch in still posted: the punch is dropped, no take
// starts on the closed graph.
TEST_F(TakeWithTheGuiThread, APunchInPostedBeforeTheDeviceDeactivatesStartsNoTake)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    rig.waitForPreRecord();
    std::thread([&] { rig.deck->getRecorder()->startRecord(); }).join();
    ASSERT_TRUE(FMessenger::instance()->hasMessages());
    rig.deck->deactivate();
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(rig.deck->getRecorder()->hasTakes());
    rig.deck->activate();
}

// A recorder of the transport that holds its start of recording, with the transport's record
// lock, until it is let go.
class HeldRecord : public IRecord
{
public:
    void startRecord() override { gate_.pass(); }
    void stopRecord() override {}
    // False when the transport did not come within 8 s.
    bool waitUntilEntered() { return gate_.waitEntered(std::chrono::seconds(8)); }
    void letGo() { gate_.open(); }

private:
    testing::TestGate gate_;
};

// The transport's "Timer" thread starts recording while the engine device deactivates: the
// punch in it posts on the way is dropped with the others, whether it comes before or after the
// device dropped the recorder's posted messages, and starts no take on the closed graph.
TEST_F(TakeWithTheGuiThread, APunchInPostedWhileTheDeviceDeactivatesStartsNoTake)
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    // Before the engine's recorder in the transport's list: the engine's is told after it.
    HeldRecord held;
    transport->addRecord(&held);
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    rig.waitForPreRecord();
    VSTRecorder* recorder = rig.deck->getRecorder();
    // A punch out, which goes when the recorder's posted punches are dropped (delivered with no
    // take running, it would do nothing).
    FMessenger::instance()->postMessage(static_cast<CmObject*>(recorder), new FMessage("PunchOut"));
    std::thread timer([&] { transport->startRecording(); });
    // Let go and joined on every path, a failed assertion's return too: a thread left joinable
    // ends the whole test program.
    struct Joined
    {
        HeldRecord& held;
        std::thread& thread;
        ~Joined()
        {
            held.letGo();
            if (thread.joinable())
                thread.join();
        }
    } joined{held, timer};
    ASSERT_TRUE(held.waitUntilEntered());
    // The transport's recording goes on once the device dropped the posted messages, or after a
    // while when it drops them only once the transport let go of its recorder.
    std::thread release([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (FMessenger::instance()->hasMessages(static_cast<CmObject*>(recorder), "PunchOut") &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held.letGo();
    });
    rig.deck->deactivate();
    timer.join();
    release.join();
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(recorder->hasTakes());
    transport->removeRecord(&held);
    rig.deck->activate();
    transport->stopRecording();
}

// Another program takes the name of a take's file while the take runs; the file's size.
uintmax_t occupyTakePlace(const std::string& path)
{
    // Saved as programs save, written beside the name and renamed over it: the take's file,
    // which stands at its name while it records, loses the name to it.
    const std::string other = "another program's file";
    const std::string beside = path + ".other";
    {
        std::ofstream out(beside, std::ios::binary);
        out << other;
    }
    fs::rename(beside, path);
    return other.size();
}

// The rig records a first take for half a second and ends it with its file not put in place,
// another program having taken its name: that program's file keeps the name.
void endATakeNotPutInPlace(TakeRig& rig)
{
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    ASSERT_TRUE(rig.punchIn());
    rig.runFor(0.5);
    const std::string path = rig.channel->getRecordFilePath();
    const uintmax_t otherBytes = occupyTakePlace(path);
    ASSERT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    ASSERT_EQ(fs::file_size(path), otherBytes) << "the take's file is not put in place";
}

// A take whose file cannot be put in place when it ends (another program took the name
// meanwhile) is not lost unseen: the alert says the disk write failed, and the other file stays.
TEST_F(TakeWithAlerts, ATakeWhoseFileCannotBePutInPlaceSaysTheDiskWriteFailed)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const std::string path = rig.channel->getRecordFilePath();
    ASSERT_TRUE(rig.punchIn());
    rig.runFor(0.5);
    const uintmax_t otherBytes = occupyTakePlace(path);
    EXPECT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    idleAnsweringAlert(rig);
    EXPECT_EQ(alerted, "Recording Error: Disk write error.");
    EXPECT_EQ(fs::file_size(path), otherBytes);
}

// The next take starts before the idle that would say how the take before ended: its file not
// put in place (another program took the name), or frames the ring overwrote before the stop
// wrote them, a failure without a message. The idle says the first (the disk write failed),
// nothing for the second, and in neither case ends the new take: that take failed in nothing,
// and runs on to a whole file of its own.
TEST_F(TakeWithAlerts, ATakeStartedBeforeTheIdleLeavesTheFailureOfTheTakeBeforeToBeSaid)
{
    struct Case
    {
        const char* name;
        // Ends the running take with its failure; whether the failure came.
        std::function<bool(TakeRig&)> endBadly;
        std::string alert;
    };
    const Case cases[] = {
        {"file not put in place",
         [](TakeRig& rig) {
             const std::string path = rig.channel->getRecordFilePath();
             const uintmax_t otherBytes = occupyTakePlace(path);
             rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds());
             return fs::file_size(path) == otherBytes;
         },
         "Recording Error: Disk write error."},
        // The edit lock keeps the preload thread's writes out longer than the ring lasts: the
        // stop finds the frames before its stop time overwritten.
        {"frames overwritten before the stop",
         [](TakeRig& rig) {
             const double ringSeconds = double(rig.channel->getRecordInput()->getRingFrames()) / rig.deck->getSampleRate();
             HeldEditLock held;
             rig.runEngineFor(ringSeconds + 1.0);
             rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds());
             return (rig.channel->getChannelFlags() & VSTAudioChannel::kFlagRecordError) != 0;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeRig rig(TakeRig::folderOfTest());
        ASSERT_NE(rig.hardware, nullptr);
        ASSERT_TRUE(rig.armChannel());
        // A stall of the engine ends the first take early, before its failure comes (the edit
        // lock holds the preload thread's writes out for seconds): that take is taken again.
        bool failed = false;
        for (int32_t attempt = 1;; ++attempt) {
            const int64_t stalls = rig.root->countStalls();
            ASSERT_TRUE(rig.punchIn());
            rig.runFor(0.5);
            failed = c.endBadly(rig);
            if (!rig.retakeAfterStall(stalls, attempt))
                break;
        }
        ASSERT_TRUE(failed) << "the first take ends with its failure";
        const std::string next = rig.channel->getRecordFilePath();
        ASSERT_TRUE(rig.deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
        ASSERT_TRUE(rig.channel->isRecording()) << "the next take runs";
        rig.runFor(0.3);
        alerted.clear();
        if (!c.alert.empty())
            idleAnsweringAlert(rig);
        EXPECT_EQ(alerted, c.alert);
        EXPECT_FALSE(display().exhausted) << "no alert waits unanswered";
        EXPECT_TRUE(rig.channel->isRecording()) << "the next take runs on";
        EXPECT_TRUE(rig.deck->getRecorder()->isRecordingActive());
        EXPECT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(next), 44100));
    }
}

// The running take's write is refused while a graver failure of the take before, its file not
// put in place, waits for the idle: the idle says the disk write failed and ends the running
// take, which keeps what was written before in a whole file.
TEST_F(TakeWithAlerts, AFailureOfTheRunningTakeEndsItThoughTheTakeBeforeFailedGraver)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NO_FATAL_FAILURE(endATakeNotPutInPlace(rig));
    const std::string next = rig.channel->getRecordFilePath();
    {
        // The next take's first write step takes the pre-recorded frames (262144 bytes at
        // most); the limit comes later in the take.
        testing::FileSizeLimit limit{44 + 400000};
        ASSERT_TRUE(limit.isSet());
        ASSERT_TRUE(rig.deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
        ASSERT_TRUE(rig.runUntilRecordError())
            << "a write of the running take meets the limit";
        idleAnsweringAlert(rig);
    }
    EXPECT_EQ(alerted, "Recording Error: Disk write error.");
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(rig.deck->getRecorder()->isRecordingActive());
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(next), 44100));
}

// Whether the channel is armed now.
bool arm(VSTAudioChannel* channel)
{
    channel->getRecordEnableValue()->setInt(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    return channel->isRecordEnabled();
}

// Two armed channels whose names differ only in case, or in how an accented letter is written
// (precomposed or as letter and combining mark), would name one file on a file system that
// ignores case or normalises names (a record folder on such a volume): the prepared files are on
// disk only when their takes end, so the second take would not be put in place. The second
// channel takes the next counter; names that differ otherwise keep their own first counter.
TEST_F(TakeOverNullDevice, ChannelsWhoseNamesDifferOnlyInCaseOrNormalisationGetNamesOfTheirOwn)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTAudioChannel* other = makeChannel();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(arm(other));
    struct Case
    {
        const char* first;
        const char* second;
        const char* secondFile;
    };
    const Case cases[] = {
        {"Bass", "bass", "bass_02.wav"},
        {"Lead Vox", "LEAD VOX", "LEAD VOX_02.wav"},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9_02.wav"},
        {"Caf\xC3\xA9", "Cafe\xCC\x81", "Cafe\xCC\x81_02.wav"},
        {"Drums", "Drums 2", "Drums 2_01.wav"},
    };
    for (const Case& names : cases) {
        SCOPED_TRACE(names.second);
        channel->setChannelName(names.first);
        other->setChannelName(names.second);
        EXPECT_EQ(fs::path(channel->getRecordFilePath()).filename().string(), std::string(names.first) + "_01.wav");
        EXPECT_EQ(fs::path(other->getRecordFilePath()).filename().string(), names.secondFile);
    }
}

// One channel's take ends with its file not put in place before the idle, while another
// channel's take runs: started after it, with the first channel disarmed, or beside it from the
// same punch in, the first channel's disarming ending its take. The idle says the disk write
// failed and leaves the other take running: that take failed in nothing, and runs on to a whole
// file of its own.
TEST_F(TakeWithAlerts, AFinishedTakesFailureOnOneChannelLeavesAnotherChannelsTakeRunning)
{
    struct Case
    {
        const char* name;
        // Whether the other channel's take runs from the first punch in, beside the first take.
        bool beside;
    };
    const Case cases[] = {{"started after the failed take", false}, {"running beside the failed take", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeRig rig(TakeRig::folderOfTest());
        ASSERT_NE(rig.hardware, nullptr);
        ASSERT_TRUE(rig.armChannel());
        VSTAudioChannel* other = rig.makeChannel();
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(!c.beside || arm(other));
        ASSERT_TRUE(rig.punchIn());
        rig.runFor(0.5);
        const std::string path = rig.channel->getRecordFilePath();
        const uintmax_t otherBytes = occupyTakePlace(path);
        if (c.beside) {
            ASSERT_TRUE(other->isRecording());
            rig.setArmed(false);
        } else {
            ASSERT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
            rig.setArmed(false);
            ASSERT_TRUE(arm(other));
            ASSERT_TRUE(rig.deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
        }
        ASSERT_FALSE(rig.channel->isRecording());
        ASSERT_EQ(fs::file_size(path), otherBytes) << "the first take's file is not in place";
        ASSERT_TRUE(other->isRecording()) << "the other channel's take runs";
        const std::string next = other->getRecordFilePath();
        rig.runFor(0.3);
        idleAnsweringAlert(rig);
        EXPECT_EQ(alerted, "Recording Error: Disk write error.");
        EXPECT_FALSE(display().exhausted) << "no alert waits unanswered";
        EXPECT_TRUE(other->isRecording()) << "the other channel's take runs on";
        EXPECT_TRUE(rig.deck->getRecorder()->isRecordingActive());
        EXPECT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(next), 44100));
    }
}

// Two channels record, the second's take started a second and a half after the first's; a write
// of the first channel's running take is refused while the second's are not yet: the idle says
// the disk write failed and ends both takes, each kept whole with what was written.
TEST_F(TakeWithAlerts, AFailureOfOneChannelsRunningTakeEndsEveryTake)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    VSTAudioChannel* other = rig.makeChannel();
    ASSERT_NE(other, nullptr);
    const std::string first = rig.channel->getRecordFilePath();
    ASSERT_TRUE(rig.punchIn());
    ASSERT_FALSE(other->isRecording());
    rig.runFor(1.5);
    ASSERT_TRUE(arm(other));
    const std::string second = other->getRecordFilePath();
    ASSERT_TRUE(rig.deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
    ASSERT_TRUE(other->isRecording());
    rig.runFor(0.3);
    {
        // The first take's file is the larger by the second and a half; the limit lets it grow
        // by a tenth of a second.
        uintmax_t largest = 0;
        for (const auto& entry : fs::directory_iterator(rig.folder))
            largest = std::max<uintmax_t>(largest, fs::file_size(entry.path()));
        testing::FileSizeLimit limit{rlim_t(largest + 4410 * 4)};
        ASSERT_TRUE(limit.isSet());
        ASSERT_TRUE(rig.runUntilRecordError())
            << "a write of the first take meets the limit";
        ASSERT_FALSE(other->getChannelFlags() & VSTAudioChannel::kFlagRecordError) << "the second take failed in nothing";
        idleAnsweringAlert(rig);
    }
    EXPECT_EQ(alerted, "Recording Error: Disk write error.");
    EXPECT_FALSE(rig.channel->isRecording());
    EXPECT_FALSE(other->isRecording());
    EXPECT_FALSE(rig.deck->getRecorder()->isRecordingActive());
    for (const std::string& path : {first, second}) {
        SCOPED_TRACE(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
    }
}

// Failures of takes the GUI thread has not asked about add up to the gravest: a file not put in
// place stays reported through the next take, whose refused write is a lesser failure, and
// once taken no failure is left.
TEST_F(TakeOverNullDevice, TheGravestFailureOfTakesNotYetAskedAboutIsKept)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string first = channel->getRecordFilePath();
    ASSERT_TRUE(punchIn());
    runFor(0.5);
    occupyTakePlace(first);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    const std::string second = channel->getRecordFilePath();
    ASSERT_NE(second, first);
    {
        // The next take's first write step takes the pre-recorded frames (262144 bytes at
        // most); the limit comes later in the take.
        testing::FileSizeLimit limit{44 + 400000};
        ASSERT_TRUE(limit.isSet());
        ASSERT_TRUE(deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
        ASSERT_TRUE(runUntil([&] { return (channel->getChannelFlags() & VSTAudioChannel::kFlagRecordError) != 0; }))
            << "a write of the next take meets the limit";
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    }
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(second), 44100))
        << "the next take's file is in place: its refused write is its only failure";
    EXPECT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kFileNotPlaced);
    EXPECT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
}

// A failure taken tells whether the take still running met it. The take before ends with its
// file not put in place; taken while the next take runs, that failure is a finished take's. The
// running take's refused write, met after it, waits whole for the next call: the running take's
// while the take runs, a finished take's once it has ended.
TEST_F(TakeWithAlerts, ATakenFailureTellsWhetherTheRunningTakeMetIt)
{
    for (bool endsFirst : {false, true}) {
        SCOPED_TRACE(endsFirst ? "taken after the take ended" : "taken while the take runs");
        TakeRig rig(TakeRig::folderOfTest());
        ASSERT_NO_FATAL_FAILURE(endATakeNotPutInPlace(rig));
        // The next take's first write step takes the pre-recorded frames (262144 bytes at most);
        // the limit comes later in the take.
        testing::FileSizeLimit limit{44 + 400000};
        ASSERT_TRUE(limit.isSet());
        ASSERT_TRUE(rig.deck->getRecorder()->punchIn(VSTRecorder::getEngineSeconds()));
        ASSERT_TRUE(rig.channel->isRecording());
        const VSTAudioChannel::TakenRecordFailure before = rig.channel->takeRecordFailure();
        EXPECT_EQ(before.failure, VSTAudioChannel::RecordFailure::kFileNotPlaced);
        EXPECT_FALSE(before.ofRunningTake);
        ASSERT_TRUE(rig.runUntilRecordError())
            << "a write of the running take meets the limit";
        if (endsFirst) {
            ASSERT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
        }
        const VSTAudioChannel::TakenRecordFailure met = rig.channel->takeRecordFailure();
        EXPECT_EQ(met.failure, VSTAudioChannel::RecordFailure::kDiskWrite);
        EXPECT_EQ(met.ofRunningTake, !endsFirst);
        const VSTAudioChannel::TakenRecordFailure after = rig.channel->takeRecordFailure();
        EXPECT_EQ(after.failure, VSTAudioChannel::RecordFailure::kNone);
        EXPECT_FALSE(after.ofRunningTake);
        if (!endsFirst) {
            EXPECT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
        }
    }
}

// The disk refuses the take's last writes, which the transport's stop of recording makes: the
// take keeps the frames written before, in a whole file, and the next idle says the disk write
// failed although the transport no longer records. A file-size limit a few frames above the
// partial file stands in for the full disk; the edit lock keeps the preload thread's writes out
// meanwhile, so that the stop makes the refused writes.
TEST_F(TakeWithAlerts, ADiskWriteRefusedAtTheStopOfRecordingIsSaidAfterTheRecordingEnded)
{
    ::vorn::testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const std::string path = rig.channel->getRecordFilePath();
    rig.waitForPreRecord();
    ASSERT_TRUE(transport->startRecording());
    ASSERT_TRUE(rig.channel->isRecording());
    rig.runFor(0.5);
    // The ring holds more than the limit lets through by the time of the stop.
    constexpr uintmax_t kFramesLetThrough = 1000;
    uintmax_t bytes = 0;
    {
        HeldEditLock held;
        ASSERT_TRUE(fs::is_regular_file(path)) << "the take's file stands at its name while it records";
        bytes = fs::file_size(path);
        ASSERT_GT(bytes, 44u) << "frames were written before the stop";
        rig.runFor(0.5);
        testing::FileSizeLimit limit{rlim_t(bytes + kFramesLetThrough * 4)};
        ASSERT_TRUE(limit.isSet());
        ASSERT_TRUE(transport->stopRecording());
    }
    EXPECT_FALSE(rig.channel->isRecording());
    ASSERT_FALSE(transport->isRecording());
    idleAnsweringAlert(rig);
    EXPECT_EQ(alerted, "Recording Error: Disk write error.");
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_GE(uintmax_t(take.fileBytes), bytes) << "what was written before the stop stays";
    EXPECT_LE(uintmax_t(take.fileBytes), bytes + kFramesLetThrough * 4);
}

// A name longer than 32 characters is cut to its first 32 for the file name, whole characters.
TEST_F(TakeOverNullDevice, ALongNameIsCutToThirtyTwoWholeCharactersForTheFileName)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string name = std::string(31, 'a') + "\xC3\xA9" + "bcd";
    channel->setChannelName(name.c_str());
    EXPECT_EQ(fs::path(channel->getRecordFilePath()).filename().string(),
              std::string(31, 'a') + "\xC3\xA9" + "_01.wav");
}

// 22 three-byte characters: a base of 66 bytes, whose file names are longer than 64 bytes.
std::string longByteName()
{
    std::string name;
    for (int32_t i = 0; i < 22; ++i)
        name += "\xE9\x8C\xB2";
    return name;
}

// The record file name of the base and counter, "%s_%02d" and the Wave extension.
std::string recordFileName(const std::string& base, int32_t counter)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "_%02d.wav", counter);
    return base + digits;
}

// A base name of many bytes keeps its counter, whole: the first file is "_01", and with that
// name on disk the next free one is taken. A search that never ended would hold the channel's
// record lock for good, so the test gives up on it after a while.
TEST_F(TakeOverNullDevice, ANameOfManyBytesKeepsItsCounterAndTheNextFreeNameIsTaken)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string name = longByteName();
    channel->setChannelName(name.c_str());
    ASSERT_EQ(channel->getRecordBaseName(), name);
    EXPECT_EQ(fs::path(channel->getRecordFilePath()).filename().string(), recordFileName(name, 1));
    std::ofstream(folder / recordFileName(name, 1)) << "an earlier take";
    auto renewed = std::async(std::launch::async, [this] { return channel->renewRecordFile(); });
    if (renewed.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the search for a free record file name did not end";
        std::fflush(stdout);
        std::_Exit(1);
    }
    EXPECT_TRUE(renewed.get());
    EXPECT_EQ(fs::path(channel->getRecordFilePath()).filename().string(), recordFileName(name, 2));
}

// Renaming an armed channel makes its prepared file again under the new name, the counter from
// the start; renaming it during a take leaves the take's file alone, and the next take is named
// after the new name.
TEST_F(TakeOverNullDevice, ARenameMakesThePreparedFileUnderTheNewNameAndLeavesARunningTakeAlone)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const std::string first = channel->getRecordFilePath();
    channel->setChannelName("Take.1");
    const std::string path = channel->getRecordFilePath();
    EXPECT_EQ(fs::path(path).filename().string(), "Take_1_01.wav");
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(first).parent_path());
    ASSERT_TRUE(punchIn());
    runFor(0.5);
    channel->setChannelName("Bass");
    EXPECT_TRUE(channel->isRecording());
    EXPECT_EQ(channel->getRecordFilePath(), path) << "the take keeps its file";
    runFor(0.5);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
    EXPECT_EQ(fs::path(channel->getRecordFilePath()).filename().string(), "Bass_01.wav");
}

// The record file path names the file the channel has, or the take it put in place last: once
// a prepared file is dropped, or the next one cannot be made, it names none, neither the dropped
// file (never on disk) nor the last take's. A take put in place stays whole.
TEST_F(TakeOverNullDevice, TheRecordFilePathNamesNoFileOnceThePreparedOneIsDroppedOrCannotBeMade)
{
    ASSERT_NE(hardware, nullptr);
    const auto noFolder = [this] { deck->setRecordFolder(nullptr); };
    const auto disarm = [this] { setArmed(false); };
    struct Case
    {
        const char* sequence;
        bool take;
        // During the take; then, after it (or after arming without one), what drops the file.
        std::function<void()> duringTake;
        std::function<void()> drop;
    };
    const Case cases[] = {
        {"disarmed before a take", false, nullptr, disarm},
        {"disarmed after a take", true, nullptr, disarm},
        {"the record folder goes while armed", false, nullptr, noFolder},
        // The take's end finds no folder for the next file: the channel is disarmed.
        {"no record folder is left for the next take", true, noFolder, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        ASSERT_TRUE(armChannel());
        const std::string first = channel->getRecordFilePath();
        if (c.take) {
            ASSERT_TRUE(punchIn());
            runFor(0.3);
            if (c.duringTake)
                c.duringTake();
            ASSERT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
        }
        const std::string prepared = channel->getRecordFilePath();
        if (c.drop) {
            ASSERT_FALSE(prepared.empty());
            if (c.take) {
                ASSERT_NE(prepared, first) << "the next take's file is prepared";
            }
            c.drop();
            EXPECT_FALSE(fs::exists(prepared)) << "a dropped file never reached the disk";
        } else {
            EXPECT_FALSE(channel->isRecordEnabled());
        }
        EXPECT_EQ(channel->getRecordFilePath(), "");
        if (c.take) {
            ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(first), 44100));
        }
        deck->setRecordFolder(recordFolder.get());
        ASSERT_TRUE(deck->removeChannel(channel));
        channel = nullptr;
    }
}

// A take lands in a file of the chosen record file type, named with its extension. Our reader
// and libsndfile read the same frames, in order; a broadcast-wave take carries the recording's
// defaults and, as its time reference, the frame since midnight where its file starts.
TEST_F(TakeOverNullDevice, ATakeIsWrittenInTheChosenRecordFileType)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    const struct
    {
        int32_t type;
        const char* extension;
        int32_t container;
        uintmax_t headerBytes;
    } cases[] = {
        {AudioFileTypes::kWave, ".wav", SF_FORMAT_WAV, 44},
        // The broadcast chunk before the format chunk, then a filler of 2 bytes.
        {AudioFileTypes::kBroadcastWave, ".wav", SF_FORMAT_WAV, 44 + 8 + 802 + 8 + 2},
        {AudioFileTypes::kAiff, ".aif", SF_FORMAT_AIFF, 64},
        {AudioFileTypes::kWave64, ".w64", SF_FORMAT_W64, 264},
    };
    for (const auto& c : cases) {
        const FFileType* type = AudioFileTypes::getBuiltIn(c.type);
        SCOPED_TRACE(type->getName().text8());
        deck->setRecordFileTypeIndex(c.type);
        const std::string path = channel->getRecordFilePath();
        ASSERT_EQ(fs::path(path).extension().string(), c.extension);
        ASSERT_TRUE(punchIn());
        runFor(0.3);
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
        ASSERT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);

        const Take take = readTake(path);
        ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100, c.headerBytes));
        SF_INFO info{};
        SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.container);
        SF_BROADCAST_INFO broadcast{};
        const bool hasBroadcast = sf_command(sound, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) == SF_TRUE;
        sf_close(sound);

        auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(ConstString(path.c_str()), kFile)));
        ASSERT_TRUE(file->isValid());
        EXPECT_EQ(file->getFileType(), type);
        EXPECT_EQ(file->getFrameCount(), take.frames);
        EXPECT_EQ(file->getSampleSize(), 16);
        AudioAccessStream* reader = file->openAccess(0);
        ASSERT_NE(reader, nullptr);
        std::vector<uint8_t> bytes(take.samples.size() * 2);
        EXPECT_EQ(reader->read(int32_t(take.frames), bytes.data()), take.frames);
        reader->close();
        reader->dispose();
        const bool big = file->getByteOrder() != 0;
        for (size_t i = 0; i < take.samples.size(); ++i) {
            const auto sample = int16_t(big ? bytes[i * 2] << 8 | bytes[i * 2 + 1] : bytes[i * 2 + 1] << 8 | bytes[i * 2]);
            ASSERT_EQ(sample, take.samples[i]) << "sample " << i;
        }

        EXPECT_EQ(hasBroadcast, c.type == AudioFileTypes::kBroadcastWave);
        EXPECT_EQ(file->getBroadcastInfo() != nullptr, hasBroadcast);
        if (!hasBroadcast)
            continue;
        const uint64_t start = ABroadcastChunkHandler::timeReferenceOf(channel->getActualRecordStart(), 44100.0);
        EXPECT_EQ(file->getBroadcastInfo()->timeReference, start);
        EXPECT_EQ(broadcast.time_reference_low, uint32_t(start));
        EXPECT_EQ(broadcast.time_reference_high, uint32_t(start >> 32));
        EXPECT_EQ(std::string(broadcast.originator_reference, 32), "CCOOONNNNNNNNNNNNHHMMSSRRRRRRRRR");
        EXPECT_EQ(broadcast.version, 1);
        CmDate today;
        today.setToday();
        EXPECT_EQ(file->getBroadcastInfo()->year, today.getYear());
        EXPECT_EQ(file->getBroadcastInfo()->umid.size(), 16u);
    }
}

// The record input's width changes while the channel is armed (its input channel's bus gets
// other speakers): the prepared file, made for the old width, is made again for the new one, so
// that the next punch in records a take of the input's channels, without an alert.
TEST_F(TakeWithAlerts, AnArmedChannelWhoseInputChangesWidthRecordsATakeOfTheNewWidth)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    VSTInputChannel* input = rig.channel->getSourceInputChannel();
    ASSERT_NE(input, nullptr);
    for (const int32_t type : {ASpeakerArrangement::kQuadro, ASpeakerArrangement::kMono}) {
        const ASpeakerArrangement arrangement(type);
        SCOPED_TRACE(arrangement.countSpeakers());
        ASSERT_TRUE(rig.mixer->setBusArrangement(input, arrangement));
        ASSERT_EQ(rig.channel->getRecordInput()->getRingChannels(), arrangement.countSpeakers());
        ASSERT_TRUE(rig.punchIn());
        EXPECT_FALSE(display().exhausted) << "an alert showed";
        const std::string path = rig.channel->getRecordFilePath();
        rig.runFor(0.3);
        EXPECT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
        EXPECT_EQ(rig.channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
        auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(ConstString(path.c_str()), kFile)));
        ASSERT_TRUE(file->isValid());
        EXPECT_EQ(file->getChannelCount(), arrangement.countSpeakers());
        EXPECT_GT(file->getFrameCount(), 0);
    }
}

// The record input's width changes during a take, while no write step runs and for long
// after: the engine's stop for the change ends the take, so that its file, made for the old
// width, keeps what was recorded at that width, whole and in order, and takes nothing of the
// wider frames that follow, nor fails.
TEST_F(TakeOverNullDevice, ATakeWhoseInputChangesWidthKeepsWhatItRecordedAtItsWidth)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTInputChannel* input = channel->getSourceInputChannel();
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(punchIn());
    const std::string path = channel->getRecordFilePath();
    runFor(0.3);
    {
        HeldEditLock held;
        ASSERT_TRUE(mixer->setBusArrangement(input, ASpeakerArrangement(ASpeakerArrangement::kQuadro)));
        ASSERT_EQ(channel->getRecordInput()->getRingChannels(), 4);
        EXPECT_FALSE(channel->isRecording()) << "the take ended as the engine stopped for the change";
        // More frames than a write step holds at the file's width, at twice that width.
        runEngineFor(1.0);
    }
    runFor(0.5);
    EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    EXPECT_FALSE(channel->isRecording());
    EXPECT_EQ(channel->takeRecordFailure().failure, VSTAudioChannel::RecordFailure::kNone);
    const Take take = readTake(path);
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(take, 44100));
    EXPECT_GE(take.frames, std::llround(deck->getPreRecordSeconds() * 44100.0)) << "what was recorded before the change";
}

// The record input loses its speakers while the channel is armed: the prepared file stays, and
// the punch in records nothing and says why.
TEST_F(TakeWithAlerts, AnArmedChannelWhoseInputLosesItsSpeakersSaysWhyItCannotRecord)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    VSTInputChannel* input = rig.channel->getSourceInputChannel();
    ASSERT_NE(input, nullptr);
    const std::string path = rig.channel->getRecordFilePath();
    ASSERT_TRUE(rig.mixer->setBusArrangement(input, ASpeakerArrangement()));
    ASSERT_EQ(rig.channel->getRecordInput()->getRingChannels(), 0);
    answerNextAlert();
    EXPECT_FALSE(rig.punchIn());
    EXPECT_EQ(alerted, "Can't record: Record File to Input Bus channel count mismatch!");
    EXPECT_FALSE(display().exhausted) << "no alert waits unanswered";
    EXPECT_EQ(rig.channel->getRecordFilePath(), path) << "the prepared file stays";
}

// A take's file names the speakers of its record input, not those a file of its channel count
// has by default, nor those of the input before it got other speakers of the same width: our
// reader and libsndfile find the input's speakers in it.
TEST_F(TakeOverNullDevice, ATakesFileNamesTheSpeakersOfItsRecordInput)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(armChannel());
    VSTInputChannel* input = channel->getSourceInputChannel();
    ASSERT_NE(input, nullptr);
    // L R C S, then Quadro (L R Ls Rs) of the same width; L R C Ls Rs Cs, then 5.1 (L R C Lfe
    // Ls Rs) of the same width. Each with a channel that tells it from the other.
    const struct
    {
        int32_t type;
        size_t channel;
        int32_t mapped;
    } cases[] = {{10, 2, SF_CHANNEL_MAP_CENTER},
                 {11, 2, SF_CHANNEL_MAP_REAR_LEFT},
                 {16, 5, SF_CHANNEL_MAP_REAR_CENTER},
                 {15, 3, SF_CHANNEL_MAP_LFE}};
    for (const auto& c : cases) {
        const int32_t type = c.type;
        const ASpeakerArrangement arrangement(type);
        SCOPED_TRACE(type);
        ASSERT_TRUE(mixer->setBusArrangement(input, arrangement));
        ASSERT_TRUE(punchIn());
        const std::string path = channel->getRecordFilePath();
        runFor(0.3);
        EXPECT_TRUE(deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds() + 0.1));
        auto file = IPtr<AudioFile>::adopt(new AudioFile(FNPath(ConstString(path.c_str()), kFile)));
        ASSERT_TRUE(file->isValid());
        ASSERT_EQ(file->getChannelCount(), arrangement.countSpeakers());
        ASpeakerArrangement speakers;
        ASSERT_TRUE(file->getSpeakerArrangement(speakers));
        EXPECT_EQ(speakers.getArrangementType(), type);
        SF_INFO info{};
        SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr);
        std::vector<int32_t> map(size_t(info.channels), -1);
        const bool mapped = sf_command(sound, SFC_GET_CHANNEL_MAP_INFO, map.data(), int32_t(map.size() * sizeof(int32_t))) == SF_TRUE;
        sf_close(sound);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(map[c.channel], c.mapped);
    }
}

// Another copy of the program recording into the same folder prepared a take of the same name,
// neither on disk before its first frames, and its first frames came first: that copy's take
// keeps the name, and this take, with no alert, records under the next free name, whole.
TEST_F(TakeWithAlerts, ATakeWhoseNameAnotherCopyTookBeforeItsFirstFramesRecordsUnderTheNextFreeName)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const std::string prepared = rig.channel->getRecordFilePath();
    ASSERT_FALSE(fs::exists(prepared));
    const std::string other = "the other copy's take";
    std::ofstream(prepared, std::ios::binary) << other;
    ASSERT_TRUE(rig.punchIn());
    rig.runFor(0.5);
    const std::string path = rig.channel->getRecordFilePath();
    EXPECT_TRUE(rig.deck->getRecorder()->punchOut(VSTRecorder::getEngineSeconds()));
    FMessage idle("Idle");
    rig.deck->notify(&idle);
    EXPECT_FALSE(display().exhausted) << "an alert showed";
    EXPECT_EQ(fs::file_size(prepared), other.size()) << "the other copy's take is not kept";
    EXPECT_NE(fs::path(path).filename(), fs::path(prepared).filename());
    ASSERT_NO_FATAL_FAILURE(expectWholeAndInOrder(readTake(path), 44100));
}

// With the names of the first counters on disk the file takes the next counter, of as many digits
// as it has: past "_99" comes "_100", past "_9999" "_10000", with no alert.
TEST_F(TakeWithAlerts, WithTheFirstNamesTakenTheFileTakesTheNextCounterWithAllItsDigits)
{
    TakeRig rig(TakeRig::folderOfTest());
    ASSERT_NE(rig.hardware, nullptr);
    ASSERT_TRUE(rig.armChannel());
    const struct
    {
        std::string name;
        int32_t taken;
    } cases[] = {{longByteName(), 99}, {"Guitar", 9999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        for (int32_t counter = 1; counter <= c.taken; ++counter)
            std::ofstream(rig.folder / recordFileName(c.name, counter));
        rig.channel->setChannelName(c.name.c_str());
        EXPECT_FALSE(display().exhausted) << "an alert showed";
        EXPECT_EQ(fs::path(rig.channel->getRecordFilePath()).filename().string(), recordFileName(c.name, c.taken + 1));
    }
}

} // namespace
} // namespace vorn
