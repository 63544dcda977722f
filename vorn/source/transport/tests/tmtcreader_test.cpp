// Tests of the MIDI timecode reader fed through its input as a driver would: locking after the
// set number of frames at the incoming position, gaps, drop-outs, full frames and frame rates,
// the shuttle inhibit and the project's timecode start; and of the timecode position parser.
#include "transport/tmtcreader.h"

#include "base/tests/testchangehub.h"
#include "collect/tests/testlanguage.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/values/uvalue.h"
#include "midi/pmidievent.h"
#include "midi/psysexevent.h"
#include "transport/tests/transportfixture.h"
#include "transport/tmtcposition.h"
#include "transport/transportdevice.h"
#include "transport/ttimevalue.h"
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

struct Reader : testing::TransportFixture
{
    IPtr<TMtcReader> reader;
    IPtr<PMidiOutput> sender = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Timecode In"));
    double clock = 1.0;
    // The one transport device started, timecode locking after two frames and waiting 500 ms
    // after shuttling; answers its "jogActive" switch.
    UValue* startShuttlingDevice()
    {
        if (!TransportDevice::startUp())
            return nullptr;
        TMtcTolerances tolerances;
        tolerances.lockValue = 2;
        tolerances.inhibitMilliseconds = 500;
        reader->setTolerances(tolerances);
        return TransportDevice::instance()->getValue("jogActive");
    }

    void SetUp() override
    {
        testing::TransportFixture::SetUp();
        reader = IPtr<TMtcReader>::adopt(new TMtcReader(transport.get()));
        ASSERT_TRUE(sender->connect(reader->getInput(0)));
        ASSERT_TRUE(reader->activate());
        reader->syncActivate();
        ASSERT_EQ(reader->getStatusText(), "Idle");
        tickAt(clock);
    }
    void TearDown() override
    {
        sender->disconnectAll();
        reader->deactivate();
        reader = nullptr;
        transport->setFrameRateKind(kTime25);
        testing::TransportFixture::TearDown();
    }
    // The eight quarter frames of the label h:m:s:f with the rate code, from the time on at the
    // frame rate, added to the events; the piece skip is left out.
    static void addFrame(std::vector<IPtr<PMidiEvent>>& events, int h, int m, int s, int f, int rateCode,
                         double time, double fps, int skip = -1)
    {
        const int values[8] = {f & 0xF, f >> 4, s & 0xF, s >> 4, m & 0xF, m >> 4, h & 0xF, (h >> 4) | rateCode << 1};
        for (int piece = 0; piece < 8; piece++)
            if (piece != skip)
                events.push_back(IPtr<PMidiEvent>::adopt(
                    new PMidiEvent(0xF1, uint8_t(piece << 4 | values[piece]), 0, time + piece * 0.25 / fps)));
    }
    void deliver(const std::vector<IPtr<PMidiEvent>>& events)
    {
        for (const IPtr<PMidiEvent>& event : events)
            sender->deliver(event.get());
    }
    // Delivers the events on a thread of its own marked real-time, as the input's thread is;
    // answers the allocations it made.
    int64_t deliverOnRealtimeThread(const std::vector<IPtr<PMidiEvent>>& events)
    {
        vorn::testing::RealtimeAllocationGuard::reset();
        std::thread input([&] {
            vorn::testing::RealtimeAllocationGuard realtime;
            deliver(events);
        });
        input.join();
        return vorn::testing::RealtimeAllocationGuard::count();
    }
    void sendFrame(int h, int m, int s, int f, int rateCode, double time, double fps, int skip = -1)
    {
        std::vector<IPtr<PMidiEvent>> events;
        addFrame(events, h, m, s, f, rateCode, time, fps, skip);
        deliver(events);
    }
    void sendFullFrame(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
    {
        const uint8_t bytes[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, hours, minutes, seconds, frames, 0xF7};
        IPtr<PSysexEvent> event = IPtr<PSysexEvent>::adopt(new PSysexEvent(bytes, 10));
        sender->deliver(event.get());
    }
    // Frames of a 25 fps stream counting on by two from 01:00:00:00, the first at frame index
    // `first`.
    double sendFrames25(int first, int count, int skipIn = -1)
    {
        std::vector<IPtr<PMidiEvent>> events;
        const double time = frames25(events, first, count, skipIn);
        deliver(events);
        return time;
    }
    // Delivers the events again and again on a thread of its own, counting the runs, until done.
    std::thread deliverRepeatedly(const std::vector<IPtr<PMidiEvent>>& events, std::atomic<bool>& done,
                                  std::atomic<int>& runs)
    {
        return std::thread([this, &events, &done, &runs] {
            while (!done.load()) {
                deliver(events);
                runs.fetch_add(1);
            }
        });
    }
    // Reading, locking after two frames, is started anew again and again while frames arrive on
    // an input thread of their own, each start followed by the action; once the input stops it
    // starts once more.
    void startReadingAnewWhileTimecodeArrives(const std::function<void()>& afterEachStart = [] {})
    {
        TMtcTolerances tolerances;
        tolerances.lockValue = 2;
        tolerances.inhibitMilliseconds = 0;
        reader->setTolerances(tolerances);
        std::vector<IPtr<PMidiEvent>> events;
        frames25(events, 0, 4);
        std::atomic<int> runs{0};
        std::atomic<bool> done{false};
        std::thread input = deliverRepeatedly(events, done, runs);
        // The transport's clock runs the commands the locks and stops queue, as it does while the
        // program runs: a queue left full would drop the last lock's start.
        for (int i = 0; i < 200 || runs.load() < 2; ++i) {
            reader->syncDeactivate();
            reader->setTolerances(tolerances);
            reader->syncActivate();
            afterEachStart();
            tickAt(clock);
        }
        done = true;
        input.join();
        tickAt(clock);
        reader->syncDeactivate();
        reader->syncActivate();
    }
    // The events of those frames; answers the time of the last frame's piece 0.
    double frames25(std::vector<IPtr<PMidiEvent>>& events, int first, int count, int skipIn = -1) const
    {
        double time = 0.0;
        for (int k = first; k < first + count; k++) {
            time = clock + k * 2.0 / 25.0;
            addFrame(events, 1, 0, 0, (2 * k) % 25, 1, time, 25.0, k == skipIn ? 3 : -1);
        }
        return time;
    }
};

TEST_F(Reader, LocksAfterTheLockFramesAndStartsAtTheIncomingPosition)
{
    TMtcTolerances tolerances;
    tolerances.lockValue = 6;
    reader->setTolerances(tolerances);
    // The first frame is not used, the second begins locking, three more of two frames each lock.
    sendFrames25(0, 4);
    EXPECT_EQ(reader->getLockState(), TMtcReader::kLocking);
    const double lastPieceZero = sendFrames25(4, 1);
    ASSERT_TRUE(reader->isLocked());
    EXPECT_EQ(reader->getStatusText(), "Lock 25");
    tickAt(clock + 0.5);
    EXPECT_DOUBLE_EQ(transport->getStartTime(), lastPieceZero);
    EXPECT_NEAR(transport->getLocateTarget().getSeconds(), 3600.0 + 8.0 / 25.0, 1e-9);
    EXPECT_TRUE(transport->isPlaying());
}

TEST_F(Reader, TheStatusIsReadWholeWhileTheInputChangesIt)
{
    TMtcTolerances tolerances;
    tolerances.lockValue = 2;
    reader->setTolerances(tolerances);
    std::atomic<bool> done{false};
    // The input thread: runs of timecode at the project's 25 fps, which lock, and at 30 fps,
    // which report the mismatch.
    std::thread input([&] {
        for (int run = 0; run < 200; ++run) {
            const int rateCode = run % 2 ? 3 : 1;
            const double fps = run % 2 ? 30.0 : 25.0;
            for (int k = 0; k < 4; ++k)
                sendFrame(1, 0, run % 60, 2 * k, rateCode, clock + run + k * 2.0 / fps, fps);
        }
        done = true;
    });
    const std::set<std::string> shown = {"Idle", "Lock 25", "25 <> 30"};
    std::set<std::string> seen;
    while (!done.load())
        seen.insert(reader->getStatusText());
    input.join();
    seen.insert(reader->getStatusText());
    for (const std::string& text : seen)
        EXPECT_EQ(shown.count(text), 1u) << text;
    EXPECT_EQ(reader->getStatusText(), "25 <> 30");
}

// The transport panel's sync status follows the reader at the GUI thread's idle: idle, the lock
// of the incoming rate, a rate that differs from the project's, and offline when reading stops.
TEST_F(Reader, TheTransportPanelsSyncStatusShowsWhatTheReaderDoes)
{
    const TestLanguage language({{u"Idle", u"Bereit"}, {u"Offline", u"Getrennt"}});
    ASSERT_TRUE(language.foundNoStrings());
    ASSERT_TRUE(language.loaded());
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    auto shown = [device] {
        FMessenger::instance()->deliverPostedMessages();
        String message;
        device->getMessage(message);
        return std::string(message.text8());
    };
    auto idle = [this] {
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage("Idle"));
        reader->notify(message.get());
    };
    idle();
    EXPECT_EQ(shown(), "Bereit");
    TMtcTolerances tolerances;
    tolerances.lockValue = 2;
    reader->setTolerances(tolerances);
    sendFrames25(0, 3);
    ASSERT_TRUE(reader->isLocked());
    idle();
    EXPECT_EQ(shown(), "Lock 25");
    // Incoming 30 fps against the 25 fps project, from the third frame on.
    for (int k = 0; k < 3; k++)
        sendFrame(1, 0, 1, 2 * k, 3, clock + 1.0 + k * 2.0 / 30.0, 30.0);
    idle();
    EXPECT_EQ(shown(), "25 <> 30");
    reader->syncDeactivate();
    EXPECT_EQ(shown(), "Getrennt");
    TransportDevice::shutDown();
}

TEST_F(Reader, AGapInTheQuarterFramesSkipsThatFrameAndRestartsTheCount)
{
    TMtcTolerances tolerances;
    tolerances.lockValue = 6;
    reader->setTolerances(tolerances);
    // Without the gap the fifth frame would lock; the broken third is not used and the fourth,
    // four frames after the second, starts the count again.
    sendFrames25(0, 5, 2);
    EXPECT_EQ(reader->getLockState(), TMtcReader::kLocking);
    sendFrames25(5, 1);
    EXPECT_EQ(reader->getLockState(), TMtcReader::kLocking);
    sendFrames25(6, 1);
    EXPECT_TRUE(reader->isLocked());
}

TEST_F(Reader, ADropOutStopsTheTransportAndRelockingWaitsTheInhibitTime)
{
    TMtcTolerances tolerances;
    tolerances.lockValue = 2;
    tolerances.dropOutFrames = 10;
    tolerances.inhibitMilliseconds = 500;
    reader->setTolerances(tolerances);
    sendFrames25(0, 3);
    ASSERT_TRUE(reader->isLocked());
    double now = clock;
    for (int i = 0; i < 9; i++) {
        now += 0.04;
        tickAt(now);
    }
    EXPECT_TRUE(reader->isLocked());
    now += 0.04;
    tickAt(now);
    EXPECT_FALSE(reader->isLocked());
    EXPECT_EQ(reader->getStatusText(), "Idle");
    tickAt(now + 0.01);
    EXPECT_FALSE(transport->isPlaying());
    // Within the inhibit time the count does not run; after it, it does.
    clock = now + 0.02;
    sendFrames25(0, 3);
    EXPECT_FALSE(reader->isLocked());
    tickAt(now + 0.6);
    clock = now + 0.6;
    sendFrames25(3, 2);
    EXPECT_TRUE(reader->isLocked());
}

TEST_F(Reader, AWrongFrameRateIsReportedFromTheThirdFrameOrAdopted)
{
    const struct
    {
        int32_t project;
        int rateCode;
        bool detect;
        const char* text;
        int32_t projectAfter;
    } cases[] = {{kTime25, 3, false, "25 <> 30", kTime25},
                 {kTime30Drop, 3, false, "D <> ND", kTime30Drop},
                 {kTime30, 2, false, "ND <> D", kTime30},
                 {kTime25, 2, true, "Idle", kTime2997Drop}};
    for (const auto& c : cases) {
        reader->syncDeactivate();
        ASSERT_TRUE(transport->setFrameRateKind(c.project));
        TMtcTolerances tolerances;
        tolerances.lockValue = 100;
        tolerances.detectFrameRate = c.detect;
        reader->setTolerances(tolerances);
        reader->syncActivate();
        for (int k = 0; k < 2; k++)
            sendFrame(0, 0, 1, 2 * k, c.rateCode, clock + k * 0.07, 30.0);
        EXPECT_EQ(reader->getStatusText(), "Idle") << c.text;
        sendFrame(0, 0, 1, 4, c.rateCode, clock + 0.2, 30.0);
        EXPECT_EQ(reader->getStatusText(), std::string(c.text));
        // An adopted rate is set at the idle.
        IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
        reader->notify(idle.get());
        EXPECT_EQ(transport->getFrameRateKind(), c.projectAfter);
    }
}

// Notes the threads on which it is told of changes.
class ThreadRecorder : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == kMsgChanged)
            threads.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id> threads;
};

// The input's thread is real-time: an incoming rate adopted there reaches the project, and the
// transport's dependents, only at the GUI thread's idle.
TEST_F(Reader, AnAdoptedFrameRateReachesTheProjectAtTheIdle)
{
    test::ScopedChangeHub hub;
    IPtr<ThreadRecorder> recorder = IPtr<ThreadRecorder>::adopt(new ThreadRecorder);
    FObject::addDependent(transport.get(), recorder.get());
    TMtcTolerances tolerances;
    tolerances.lockValue = 100;
    tolerances.detectFrameRate = true;
    reader->setTolerances(tolerances);
    std::vector<IPtr<PMidiEvent>> events;
    for (int k = 0; k < 4; k++)
        addFrame(events, 0, 0, 1, 2 * k, 2, clock + k * 0.07, 30.0);
    EXPECT_EQ(deliverOnRealtimeThread(events), 0);
    EXPECT_TRUE(recorder->threads.empty());
    EXPECT_EQ(transport->getFrameRateKind(), kTime25);
    IPtr<FMessage> idle = IPtr<FMessage>::adopt(new FMessage("Idle"));
    reader->notify(idle.get());
    EXPECT_EQ(transport->getFrameRateKind(), kTime2997Drop);
    EXPECT_EQ(recorder->threads, std::set<std::thread::id>{std::this_thread::get_id()});
    // Frames after the adoption count as the project's rate.
    sendFrame(0, 0, 1, 10, 2, clock + 0.5, 30.0);
    EXPECT_EQ(reader->getStatusText(), "Idle");
    FObject::removeDependent(transport.get(), recorder.get());
}

TEST_F(Reader, IncomingThirtyDropWithAProjectAtTwentyNineDropLocksAsTwentyNineDrop)
{
    ASSERT_TRUE(transport->setFrameRateKind(kTime2997Drop));
    reader->syncDeactivate();
    reader->syncActivate();
    TMtcTolerances tolerances;
    tolerances.lockValue = 2;
    reader->setTolerances(tolerances);
    for (int k = 0; k < 3; k++)
        sendFrame(0, 0, 10, 2 * k, 2, clock + k * 2.0 / 29.97, 29.97);
    ASSERT_TRUE(reader->isLocked());
    EXPECT_EQ(reader->getStatusText(), "Lock 29d");
}

TEST_F(Reader, AFullFrameWhileStoppedMovesTheTransport)
{
    sendFullFrame(0x20 | 0, 0, 10, 0);
    tickAt(clock + 0.01);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 10.0);
    // Out-of-range fields and messages of the wrong length are refused.
    sendFullFrame(0x20, 61, 0, 0);
    const uint8_t truncated[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x00, 0x14, 0x00};
    IPtr<PSysexEvent> shortEvent = IPtr<PSysexEvent>::adopt(new PSysexEvent(truncated, 9));
    sender->deliver(shortEvent.get());
    tickAt(clock + 0.02);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 10.0);
}

TEST_F(Reader, AMachineControlLocateWhileIdleMovesTheTransport)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        double position;
    } cases[] = {
        {"locate", {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x20, 0, 12, 0, 0, 0xF7}, 12.0},
        {"after another command",
         {0xF0, 0x7F, 0x7F, 0x06, 0x01, 0x00, 0x44, 0x06, 0x01, 0x20, 0, 20, 5, 0, 0xF7}, 20.2},
        {"another sub-command", {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x00, 0x20, 0, 30, 0, 0, 0xF7}, 20.2},
        {"a count beyond the message", {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x20, 0, 40, 0xF7}, 20.2},
        {"fields out of range", {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x20, 0, 61, 0, 0, 0xF7}, 20.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<PSysexEvent> event = IPtr<PSysexEvent>::adopt(new PSysexEvent(c.bytes.data(), int32_t(c.bytes.size())));
        sender->deliver(event.get());
        clock += 0.01;
        tickAt(clock);
        EXPECT_NEAR(transport->getPositionSeconds(), c.position, 1e-9);
    }
}

TEST_F(Reader, StandingTimecodeIsChasedOnceTwoFramesEarly)
{
    // The first frame is not used, the second begins locking, then the label stands: the
    // sixteenth repeat moves the transport.
    for (int k = 0; k < 2 + 15; k++)
        sendFrame(1, 0, 0, 0, 1, clock + k * 0.08, 25.0);
    EXPECT_EQ(reader->getLockState(), TMtcReader::kIdle);
    tickAt(clock + 0.01);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 0.0);
    sendFrame(1, 0, 0, 0, 1, clock + 17 * 0.08, 25.0);
    tickAt(clock + 0.02);
    EXPECT_NEAR(transport->getPositionSeconds(), 3600.0 - 2.0 / 25.0, 1e-9);
}

TEST_F(Reader, StandingTimecodeOnTheInputThreadWhileTheClockTicksParksOnce)
{
    std::vector<IPtr<PMidiEvent>> events;
    for (int k = 0; k < 2 + 16; k++)
        addFrame(events, 1, 0, 0, 0, 1, clock + k * 0.08, 25.0);
    std::atomic<bool> delivered{false};
    std::thread input([&] {
        deliver(events);
        delivered = true;
    });
    // The clock thread's task reads the lock state the input writes with every frame.
    std::set<int32_t> states;
    for (int i = 0; i < 200 || !delivered.load(); i++) {
        tickAt(clock);
        states.insert(reader->getLockState());
    }
    input.join();
    for (const int32_t state : states)
        EXPECT_TRUE(state == TMtcReader::kIdle || state == TMtcReader::kLocking) << state;
    EXPECT_EQ(reader->getLockState(), TMtcReader::kIdle);
    tickAt(clock + 0.01);
    EXPECT_NEAR(transport->getPositionSeconds(), 3600.0 - 2.0 / 25.0, 1e-9);
}

TEST_F(Reader, SwitchedOffItIgnoresTimecodeAndShowsOffline)
{
    reader->syncDeactivate();
    EXPECT_EQ(reader->getStatusText(), "Offline");
    sendFrames25(0, 6);
    EXPECT_EQ(reader->getLockState(), TMtcReader::kIdle);
}

TEST_F(Reader, StartingToReadTakesTheTolerancesOfTheTransportDevice)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    device->setLockFrames(2);
    device->setDropOutFrames(3);
    device->setInhibitMilliseconds(0);
    reader->syncDeactivate();
    reader->syncActivate();
    // Two frames to begin and one step of two frames lock with the lock value 2.
    sendFrames25(0, 3);
    ASSERT_TRUE(reader->isLocked());
    double now = clock;
    for (int i = 0; i < 2; i++) {
        now += 0.04;
        tickAt(now);
    }
    EXPECT_TRUE(reader->isLocked());
    now += 0.04;
    tickAt(now);
    EXPECT_FALSE(reader->isLocked()) << "three task steps without timecode are a drop-out";
    TransportDevice::shutDown();
}

TEST_F(Reader, WhileTheUserShuttlesTimecodeIsIgnoredAndLockingWaitsTheInhibitTime)
{
    UValue* jog = startShuttlingDevice();
    ASSERT_NE(jog, nullptr);
    jog->editInt(1);
    sendFrames25(0, 4);
    EXPECT_EQ(reader->getLockState(), TMtcReader::kIdle);
    jog->editInt(0);
    // Within the inhibit time after the last shuttled frame no lock begins.
    clock += 0.2;
    sendFrames25(0, 3);
    EXPECT_FALSE(reader->isLocked());
    clock += 0.6;
    tickAt(clock);
    sendFrames25(0, 3);
    EXPECT_TRUE(reader->isLocked());
    TransportDevice::shutDown();
}

TEST_F(Reader, QuarterFramesOnTheInputThreadReadTheJogModeTheGuiThreadSwitches)
{
    UValue* jog = startShuttlingDevice();
    ASSERT_NE(jog, nullptr);
    std::vector<IPtr<PMidiEvent>> events;
    frames25(events, 0, 4);
    jog->editInt(1);
    std::atomic<int> runs{0};
    std::atomic<bool> done{false};
    std::thread input = deliverRepeatedly(events, done, runs);
    // The first runs arrive while the jog mode is on: the clock stands, so the inhibit time
    // they start never ends and no lock can begin while the GUI thread switches.
    while (runs.load() < 2) {
    }
    for (int i = 0; i < 400; ++i)
        jog->editInt(i % 2);
    done = true;
    input.join();
    EXPECT_FALSE(reader->isLocked());
    // Off, and past the inhibit time, timecode locks again. The input thread may have stopped
    // inside a frame, whose rest the reader then skips: a frame more than a lock needs.
    jog->editInt(0);
    clock += 0.6;
    tickAt(clock);
    sendFrames25(0, 4);
    EXPECT_TRUE(reader->isLocked());
    // Once the device is gone, nothing shuttles.
    jog->editInt(1);
    TransportDevice::shutDown();
    EXPECT_FALSE(TransportDevice::isShuttlingPublished());
}

// The synchronisation dialog's apply starts reading anew while timecode goes on arriving on the
// input's thread; once the input stops, reading that started last locks on fresh timecode.
TEST_F(Reader, ReadingStartedAnewWhileTimecodeArrivesOnTheInputThreadLocksAfterwards)
{
    startReadingAnewWhileTimecodeArrives();
    EXPECT_EQ(reader->getLockState(), TMtcReader::kIdle);
    sendFrames25(10, 4);
    EXPECT_TRUE(reader->isLocked());
}

// The input also hears a keyboard that goes: its closing note-offs come on the GUI thread, after
// a start of reading, while the timecode arrives on the input's thread. The reader looks at no
// state of its own for an event that is no timecode, so the two threads share nothing.
TEST_F(Reader, NoteOffsOfASourceThatGoesLeaveTheTimecodeOfTheInputThreadAlone)
{
    IPtr<PMidiOutput> keys = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Keys"));
    ASSERT_TRUE(keys->connect(reader->getInput(0)));
    IPtr<PMidiEvent> release = IPtr<PMidiEvent>::adopt(new PMidiEvent(0x80, 60, 0, clock));
    startReadingAnewWhileTimecodeArrives([&] { keys->deliver(release.get()); });
    keys->deliver(release.get());
    sendFrames25(10, 4);
    EXPECT_TRUE(reader->isLocked()) << "a note-off after the start leaves the frame state to the timecode";
    keys->disconnectAll();
}

TEST_F(Reader, TimecodeBeforeTheProjectsTimecodeStartLocatesToZeroInsteadOfLocking)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    // The project starts at 01:00:01:00; the stream runs from 01:00:00:00.
    device->setProjectStart(seconds(3601.0));
    TMtcTolerances tolerances;
    tolerances.lockValue = 2;
    reader->setTolerances(tolerances);
    transport->locate(seconds(5.0));
    tickAt(clock);
    // The input's thread is real-time: the locate to 0 and the displays' following it ask
    // nothing of it that allocates.
    std::vector<IPtr<PMidiEvent>> early;
    frames25(early, 0, 3);
    EXPECT_EQ(deliverOnRealtimeThread(early), 0);
    EXPECT_FALSE(reader->isLocked());
    tickAt(clock + 0.01);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 0.0);
    // The displays follow through the message queue.
    device->setDisplayPosition(7.0);
    FMessenger::instance()->deliverPostedMessages();
    EXPECT_DOUBLE_EQ(device->getDisplayPosition(), 0.0);
    // At the timecode start and after it, it locks at the project position.
    device->setProjectStart(seconds(3600.0));
    // Still counting after the refused lock: the next two-frame step locks, at 01:00:00:06.
    sendFrames25(3, 1);
    EXPECT_TRUE(reader->isLocked());
    tickAt(clock + 0.5);
    EXPECT_NEAR(transport->getLocateTarget().getSeconds(), 6.0 / 25.0, 1e-9);
    TransportDevice::shutDown();
}

// Timecode wraps at 24 hours: a project starting at 00:00:00:00 lies just after a master's
// pre-roll from 23:59:59:00, which does not lock and puts the transport at 0, as any timecode
// before the project's start does.
TEST_F(Reader, TimecodeJustBeforeMidnightLiesBeforeAProjectStartingAtMidnight)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    struct Case
    {
        double start, timecode, project;
    };
    const Case cases[] = {
        {0.0, 86399.0, -1.0},         {0.0, 43199.0, 43199.0},   {0.0, 43201.0, -43199.0},
        {10.0, 86395.0, -15.0},       {86390.0, 5.0, 15.0},      {86390.0, 86380.0, -10.0},
        {3600.0, 3590.0, -10.0},      {3600.0, 7200.0, 3600.0},
    };
    for (const Case& c : cases) {
        device->setProjectStart(seconds(c.start));
        EXPECT_DOUBLE_EQ(TransportDevice::timecodeToProjectSeconds(c.timecode, 86400.0), c.project)
            << c.start << " " << c.timecode;
    }
    device->setProjectStart(seconds(0.0));
    TMtcTolerances tolerances;
    tolerances.lockValue = 2;
    reader->setTolerances(tolerances);
    transport->locate(seconds(5.0));
    tickAt(clock);
    std::vector<IPtr<PMidiEvent>> preroll;
    for (int k = 0; k < 3; k++)
        addFrame(preroll, 23, 59, 59, 2 * k, 1, clock + k * 2.0 / 25.0, 25.0);
    deliver(preroll);
    EXPECT_FALSE(reader->isLocked());
    tickAt(clock + 0.01);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 0.0);
    TransportDevice::shutDown();
}


// A day of timecode is 24 hours of its labels: at 29.97 frames a second, drop frame or not, that
// is not 86400 seconds. A project starting at 23:59:50 locks to a master at 00:00:05 on the
// label fifteen seconds of timecode later.
TEST_F(Reader, AcrossMidnightALockLandsOnTheLabelAfterADayOfTheTimecodesFrames)
{
    ASSERT_TRUE(TransportDevice::startUp());
    TransportDevice* device = TransportDevice::instance();
    const struct
    {
        int32_t kind;
        int rateCode;
    } cases[] = {{kTime2997, 3}, {kTime2997Drop, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A reader of its own for each rate, reading from the project's.
        sender->disconnectAll();
        reader->deactivate();
        ASSERT_TRUE(transport->setFrameRateKind(c.kind));
        reader = IPtr<TMtcReader>::adopt(new TMtcReader(transport.get()));
        ASSERT_TRUE(sender->connect(reader->getInput(0)));
        ASSERT_TRUE(reader->activate());
        reader->syncActivate();
        TMtcTolerances tolerances;
        tolerances.lockValue = 2;
        reader->setTolerances(tolerances);
        const TTimeDomain domain(c.kind, transport->getSampleRate());
        const TTime anyTime(domain, 0.0);
        const int64_t startLabel[TTimeFields::kMaxFields] = {0, 23, 59, 50, 0, 0, 0};
        const int64_t lockLabel[TTimeFields::kMaxFields] = {0, 0, 0, 5, 4, 0, 0};
        const double startFrames = anyTime.fieldsToValue(startLabel);
        device->setProjectStart(TTime(domain, startFrames));
        for (int k = 0; k < 3; k++)
            sendFrame(0, 0, 5, 2 * k, c.rateCode, clock + k * 2.0 / 29.97, 29.97);
        ASSERT_TRUE(reader->isLocked());
        tickAt(clock + 0.5);
        const double frames = anyTime.fieldsToValue(lockLabel) + domain.unitsPerDay() - startFrames;
        EXPECT_NEAR(transport->getLocateTarget().getSeconds(), TTime(domain, frames).getSeconds(), 1e-6);
        transport->stop();
        clock += 1.0;
        tickAt(clock);
    }
    TransportDevice::shutDown();
}

// A machine-control locate to 0:0:s:f at 25 fps.
IPtr<PSysexEvent> locateEvent(uint8_t s, uint8_t f)
{
    const uint8_t bytes[] = {0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x20, 0, s, f, 0, 0xF7};
    return IPtr<PSysexEvent>::adopt(new PSysexEvent(bytes, int32_t(sizeof bytes)));
}

// The input's thread is real-time: what the reader asks of the transport there neither
// allocates nor waits, however many requests pile up before the clock runs them.
TEST_F(Reader, LocatesFromTheInputThreadAllocateNothing)
{
    constexpr int32_t kLocates = 100;
    std::vector<IPtr<PSysexEvent>> events;
    for (int32_t k = 0; k < kLocates; k++)
        events.push_back(locateEvent(uint8_t(k % 60), uint8_t(k / 60)));
    vorn::testing::RealtimeAllocationGuard::reset();
    std::thread input([&] {
        vorn::testing::RealtimeAllocationGuard realtime;
        for (const IPtr<PSysexEvent>& event : events)
            sender->deliver(event.get());
    });
    input.join();
    EXPECT_EQ(vorn::testing::RealtimeAllocationGuard::count(), 0);
    clock += 0.01;
    tickAt(clock);
    EXPECT_NEAR(transport->getPositionSeconds(), 39.04, 1e-9) << "the last locate is carried out";
    EXPECT_EQ(transport->getDroppedCommands(), 0);
}

// In the middle of an offline render the input's locate is neither carried out on its thread nor
// by the clock's ticks: it waits until the transport is online again.
TEST_F(Reader, OfflineTheInputsLocateWaitsUntilTheTransportIsOnline)
{
    renderOffline(1.0, 1.5);
    IPtr<PSysexEvent> event = locateEvent(12, 0);
    double seenOnInput = -1.0;
    std::thread input([&] {
        sender->deliver(event.get());
        seenOnInput = transport->getPositionSeconds();
    });
    input.join();
    EXPECT_DOUBLE_EQ(seenOnInput, 1.5);
    clock += 0.01;
    tickAt(clock);
    EXPECT_EQ(transport->getPhase(), TGTransport::kStarted);
    EXPECT_DOUBLE_EQ(transport->getPositionSeconds(), 1.5);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_TRUE(transport->hasPendingCommands());
    transport->setState(kTransportOwnClock);
    clock += 0.01;
    tickAt(clock);
    EXPECT_FALSE(transport->hasPendingCommands());
    EXPECT_NEAR(transport->getPositionSeconds(), 12.0, 1e-9);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"stop", "prepare 12.000", "locate 12.000", "done"}));
}

TEST(MtcPosition, ReadsQuarterFramesBothWaysAndTheSysexForms)
{
    IPtr<TMtcPosition> position = IPtr<TMtcPosition>::adopt(new TMtcPosition());
    // 01:02:03:04 at 25 fps.
    const uint8_t values[8] = {4, 0, 3, 0, 2, 0, 1, 1 << 1};
    const auto quarter = [&](int piece) {
        IPtr<PMidiEvent> event = IPtr<PMidiEvent>::adopt(new PMidiEvent(0xF1, uint8_t(piece << 4 | values[piece]), 0));
        return position->parseEvent(*event);
    };
    const double expected = 3600.0 + 2 * 60.0 + 3.0 + 4.0 / 25.0;
    // The first piece only sets the direction's start; forwards completes at piece 7.
    quarter(7);
    for (int piece = 0; piece < 7; piece++)
        EXPECT_FALSE(quarter(piece)) << piece;
    EXPECT_TRUE(quarter(7));
    EXPECT_NEAR(position->getTimeValue()->getSeconds(), expected, 1e-9);
    // Backwards completes at piece 0.
    IPtr<TMtcPosition> back = IPtr<TMtcPosition>::adopt(new TMtcPosition());
    position = back;
    quarter(0);
    for (int piece = 7; piece > 0; piece--)
        EXPECT_FALSE(quarter(piece)) << piece;
    EXPECT_TRUE(quarter(0));
    EXPECT_NEAR(position->getTimeValue()->getSeconds(), expected, 1e-9);
    // A piece out of order completes nothing.
    EXPECT_FALSE(quarter(3));
    const uint8_t full[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20 | 2, 0x04, 0x05, 0x06, 0xF7};
    IPtr<PSysexEvent> sysex = IPtr<PSysexEvent>::adopt(new PSysexEvent(full, 10));
    EXPECT_TRUE(position->parseEvent(*sysex));
    EXPECT_NEAR(position->getTimeValue()->getSeconds(), 2 * 3600.0 + 4 * 60.0 + 5.0 + 6.0 / 25.0, 1e-9);
    const uint8_t shortOne[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x00, 0x00, 0xF7};
    IPtr<PSysexEvent> truncated = IPtr<PSysexEvent>::adopt(new PSysexEvent(shortOne, 9));
    EXPECT_FALSE(position->parseEvent(*truncated));
    IPtr<TMtcPosition> copy = IPtr<TMtcPosition>::adopt(static_cast<TMtcPosition*>(position->clone()));
    EXPECT_EQ(copy->getTimeValue(), position->getTimeValue());
}

TEST(MtcPosition, TakesTimecodeOnlyFromUniversalRealTimeMessages)
{
    IPtr<TMtcPosition> position = IPtr<TMtcPosition>::adopt(new TMtcPosition());
    const uint8_t full[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20 | 1, 0x02, 0x03, 0x04, 0xF7};
    IPtr<PSysexEvent> timecode = IPtr<PSysexEvent>::adopt(new PSysexEvent(full, 10));
    ASSERT_TRUE(position->parseEvent(*timecode));
    const double expected = 3600.0 + 2 * 60.0 + 3.0 + 4.0 / 25.0;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a manufacturer's message", {0xF0, 0x43, 0x10, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08, 0xF7}},
        {"a universal non-real-time message", {0xF0, 0x7E, 0x7F, 0x01, 0x01, 0x05, 0x06, 0x07, 0x08, 0xF7}},
        {"a response of a manufacturer", {0xF0, 0x41, 0x10, 0x07, 0x01, 0x05, 0x06, 0x07, 0x08, 0x00, 0xF7}},
    };
    for (const auto& c : cases) {
        IPtr<PSysexEvent> other = IPtr<PSysexEvent>::adopt(new PSysexEvent(c.bytes.data(), int32_t(c.bytes.size())));
        EXPECT_FALSE(position->parseEvent(*other)) << c.name;
        EXPECT_NEAR(position->getTimeValue()->getSeconds(), expected, 1e-9) << c.name;
        EXPECT_EQ(position->getFields().getNumber(TTimeFields::kHour), 1) << c.name;
    }
}

} // namespace
} // namespace vorn
