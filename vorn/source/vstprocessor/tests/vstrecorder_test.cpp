// Tests of the recorder as the engine root device uses it: the nested edit lock that keeps other
// threads out, the record-start mark, the preload time, and the engine device's use of them; a
// preload thread the system refuses.
#include "vstprocessor/vstrecorder.h"

#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocesscontext.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vsttimebuffer.h"
#include "velkor/tests/velkortesting.h"

#include "collect/fmessage.h"
#include "collect/fnode.h"
#include "storage/fdefaultpool.h"
#include "transport/tests/timersource.h"
#include "transport/tgtransport.h"

#include <gtest/gtest.h>

#include "addressspacelimit.h"
#include "clockstoptesting.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Whether another thread can enter the edit lock's lock now.
bool otherThreadEnters()
{
    return std::async(std::launch::async, [] {
               FLock& lock = VSTRecorder::getEditFLock();
               const bool entered = lock.tryLock();
               if (entered)
                   lock.unlock();
               return entered;
           })
        .get();
}

TEST(VSTRecorder, NestedEditLockKeepsOtherThreadsOutUntilTheLastRelease)
{
    ASSERT_EQ(VSTRecorder::getEditLockDepth(), 0);
    VSTRecorder::editLock(false);
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 0);
    EXPECT_TRUE(otherThreadEnters());
    VSTRecorder::editLock(true);
    VSTRecorder::editLock(true);
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 2);
    EXPECT_FALSE(otherThreadEnters());
    VSTRecorder::editLock(false);
    EXPECT_FALSE(otherThreadEnters());
    VSTRecorder::editLock(false);
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 0);
    EXPECT_TRUE(otherThreadEnters());
}

TEST(VSTRecorder, RecordStartIsMarkedOnceUntilCleared)
{
    testing::SteppedTimerSource source;
    IPtr<TGTransport> transport = IPtr<TGTransport>::adopt(new TGTransport(&source));
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    EXPECT_EQ(VSTRecorder::instance(), recorder.get());
    EXPECT_EQ(recorder->getPreload(), 2.0);
    EXPECT_TRUE(recorder->markRecordStart(true));
    EXPECT_TRUE(recorder->hasRecordStart());
    EXPECT_EQ(recorder->getRecordStart(), transport->getEnginePosition().getSeconds());
    EXPECT_FALSE(recorder->markRecordStart(true));
    EXPECT_TRUE(recorder->markRecordStart(false));
    EXPECT_FALSE(recorder->hasRecordStart());
    EXPECT_TRUE(recorder->markRecordStart(true));
    recorder = nullptr;
    EXPECT_EQ(VSTRecorder::instance(), nullptr);
}

// The transport's stop on its own thread stops the engine clock and sets its position to 0 while
// another thread (the GUI's, ending a disarmed channel's take) asks where the engine stands: the
// answer is where the running clock stood, or the start the stopped clock reports, with the run
// it lies in or none, never the 0 written after the stop, which would end the take before it
// began. Each round runs the clock from 2 s to 3 s, then stops it.
TEST(VSTRecorder, TheEngineSecondsDuringAStopAreTheRunningClocksOrTheStoppedOnes)
{
    constexpr int32_t kRounds = 100000;
    constexpr int64_t kNs = 1000000000;
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    const double oldRate = clock->getSampleRate();
    clock->setSampleRate(44100.0);
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    int32_t torn = 0;
    double tornSeconds = 0.0;
    int64_t tornRun = 0;
    const auto expectWhole = [&](double seconds, int64_t run) {
        const bool running = seconds == 3.0 && run >= 0;
        const bool stopped = seconds == 2.0 && run == -1;
        if (!running && !stopped) {
            ++torn;
            tornSeconds = seconds;
            tornRun = run;
        }
    };
    clock->setReference(0.0, 2.0);
    clock->reset();
    std::thread reader([&] {
        reading.store(true);
        while (!done.load()) {
            int64_t run = -1;
            const double seconds = VSTRecorder::getEngineSeconds(run);
            expectWhole(seconds, run);
            const double alone = VSTRecorder::getEngineSeconds();
            expectWhole(alone, alone == 3.0 ? 0 : -1);
        }
    });
    while (!reading.load())
        std::this_thread::yield();
    for (int32_t round = 0; round < kRounds; ++round) {
        clock->setReference(0.0, 2.0);
        clock->advance(kNs, 1000, 512);
        clock->reset();
        clock->setSamplePosition(0);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(torn, 0) << "the engine seconds torn by a stop, the last " << tornSeconds << " s in run " << tornRun;
    clock->setSampleRate(oldRate);
}

// The preload thread asks where to load while the transport's thread stops the running clock at
// another position: the answer is where the running clock stood or the stop's position, never
// the start of the run that the stop ended, which would load seconds away from where the
// transport plays next.
TEST(VSTRecorder, ThePreloadPositionDuringAStopIsTheRunningClocksOrTheStops)
{
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    const double oldRate = clock->getSampleRate();
    clock->setSampleRate(44100.0);
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    int64_t tornPosition = 0;
    const int32_t torn = testing::countTornReadsAcrossStops(*clock, 100000, [&] {
        const int64_t position = recorder->takePreloadPosition();
        if (position == testing::kRoundRunning || position == testing::kRoundStopped)
            return true;
        tornPosition = position;
        return false;
    });
    EXPECT_EQ(torn, 0) << "preload positions torn by a stop, the last " << tornPosition;
    clock->reset();
    clock->setSampleRate(oldRate);
}

TEST(VSTRecorder, EngineDeviceMakesItHoldsTheEditLockWhileSuspendedAndHearsItsCallbacks)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    ASSERT_NE(deck->getRecorder(), nullptr);
    EXPECT_EQ(VSTRecorder::instance(), deck->getRecorder());
    EXPECT_EQ(deck->getRecorder()->getCallback(), static_cast<IVstRecorderCallback*>(deck.get()));

    deck->suspendEngine(false);
    deck->suspendEngine(false);
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 1);
    EXPECT_FALSE(otherThreadEnters());
    deck->resumeEngine();
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 1);
    deck->resumeEngine();
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 0);

    deck->setEngineFlag(VstDeck::kCheckRecordSpace, false);
    deck->recordStateChanged(nullptr);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
    deck->setEngineFlag(VstDeck::kCheckRecordSpace, false);
    deck->recordingSwitched(nullptr, true);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kCheckRecordSpace));
    EXPECT_FALSE(deck->hasEngineFlag(VstDeck::kRecordingEnded));
    deck->recordingSwitched(nullptr, false);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kRecordingEnded));
    EXPECT_TRUE(deck->markRecordStart(true));
    EXPECT_FALSE(deck->markRecordStart(true));
}

// A channel that records the messages it hears.
class HearingChannel : public FNode
{
public:
    int64_t notify(FMessage* message) override
    {
        heard.push_back(message->getId().text8());
        return 1;
    }
    std::vector<std::string> heard;
};

// A mixer of audio channels that notes the edit lock's depth when it changes them.
class LockNotingMixer final : public IVstEngineMixer
{
public:
    void restartEngine(bool) override {}
    int32_t countChannelsOfKind(int32_t kind) const override { return kind == 1 ? int32_t(channels.size()) : 0; }
    FNode* getChannelOfKind(int32_t kind, int32_t index) const override
    {
        return kind == 1 && index >= 0 && index < countChannelsOfKind(1) ? channels[size_t(index)].get() : nullptr;
    }
    FNode* createMixerChannel(CmObject*, int32_t kind) override
    {
        depths.push_back(VSTRecorder::getEditLockDepth());
        if (kind != 1)
            return nullptr;
        channels.push_back(IPtr<HearingChannel>::adopt(new HearingChannel()));
        return channels.back().get();
    }
    bool removeMixerChannel(FNode* channel) override
    {
        depths.push_back(VSTRecorder::getEditLockDepth());
        for (auto at = channels.begin(); at != channels.end(); ++at)
            if (at->get() == channel) {
                channels.erase(at);
                return true;
            }
        return false;
    }
    CmObject* getMixerParameter(int32_t) override { return nullptr; }
    int64_t notifyMixer(FMessage*) override { return 0; }
    void stopPreview() override {}
    void releaseFreezeFiles() override {}
    void collectRecordSpaceChannels(std::vector<RecordSpaceChannel>&) const override {}

    std::vector<IPtr<HearingChannel>> channels;
    std::vector<int32_t> depths;
};

TEST(VSTRecorder, ChannelsAreMadeAndRemovedUnderTheEditLockAndHearTheIdle)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    LockNotingMixer mixer;
    deck->setMixer(&mixer);
    FNode* channel = deck->createChannel(1, 0);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(deck->hasEngineFlag(VstDeck::kAudioChannelsAdded));
    EXPECT_EQ(deck->createChannel(4, 0), nullptr);
    EXPECT_EQ(deck->createChannel(2, 0), nullptr);
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 0);
    FMessage idle("Idle");
    EXPECT_EQ(deck->notify(&idle), 1);
    ASSERT_EQ(mixer.channels.size(), 1u);
    EXPECT_EQ(mixer.channels[0]->heard, std::vector<std::string>{"Idle"});
    EXPECT_TRUE(deck->removeChannel(channel));
    EXPECT_EQ(VSTRecorder::getEditLockDepth(), 0);
    // Type 2 maps to no kind: the mixer is not asked.
    EXPECT_EQ(mixer.depths, (std::vector<int32_t>{1, 1, 1}));
    deck->setMixer(nullptr);
}

TEST(VSTRecorder, PreloadIsStoredAndLoadedWithTheEngineSettings)
{
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(nullptr));
    deck->getRecorder()->setPreload(4.0);
    deck->storeSettings();
    FDefaults* section = FDefaultPool::instance().getSection(VstDeck::kName, 0, false);
    ASSERT_NE(section, nullptr);
    int32_t stored = 0;
    ASSERT_TRUE(section->getIntChecked("PreloadSeconds", stored));
    EXPECT_EQ(stored, 4);
    // A stored time outside the preference's 2 to 6 seconds comes back inside it.
    const struct
    {
        int32_t stored;
        double loaded;
    } cases[] = {{5, 5.0}, {1, 2.0}, {9, 6.0}};
    for (const auto& c : cases) {
        section->setInt("PreloadSeconds", c.stored);
        deck->loadSettings();
        EXPECT_EQ(deck->getRecorder()->getPreload(), c.loaded) << c.stored;
    }
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

// The first slice's start of the context's current list; -1 without one.
double firstSliceStart(const VstProcessContext& context)
{
    const TProjectSlices* slices = context.getCurrentSlices();
    return slices && slices->total() > 0 ? (*slices)[0].start : -1.0;
}

TEST(VSTRecorder, PreloadThreadRefreshesTheContextsSlicesAtThePlayPosition)
{
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    clock->setSampleRate(1000.0);
    clock->stopAt(10000);
    VstProcessContext context;
    {
        auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
        recorder->setProcessContext(&context);
        EXPECT_TRUE(recorder->isPreloadThreadRunning());
        // Slices reach 3 s back from the 10 s where the clock stands.
        EXPECT_TRUE(testing::deliverUntil([&] { return firstSliceStart(context) == 7.0; }));
        clock->stopAt(20000);
        EXPECT_TRUE(testing::deliverUntil([&] { return firstSliceStart(context) == 17.0; }));
        recorder->setProcessContext(nullptr);
        EXPECT_FALSE(recorder->isPreloadThreadRunning());
    }
    clock->stopAt(0);
}


// The system refuses the preload thread: a context set meanwhile goes without it and a streamed
// buffer is not taken; with room again the buffer starts the thread.
TEST(VSTRecorder, WithoutRoomForThePreloadThreadNoBufferIsStreamed)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
        VstProcessContext context;
        VSTTimeBuffer buffer(nullptr);
        {
            // No room for a thread's stack.
            const vorn::testing::AddressSpaceLimit limit(uint64_t(1) << 20);
            ASSERT_TRUE(limit.isSet());
            EXPECT_NO_THROW(recorder->setProcessContext(&context));
            EXPECT_FALSE(recorder->isPreloadThreadRunning());
            bool added = true;
            EXPECT_NO_THROW(added = recorder->addStreamedBuffer(&buffer));
            EXPECT_FALSE(added);
            EXPECT_FALSE(recorder->isStreamed(&buffer));
            EXPECT_EQ(recorder->countStreamedBuffers(), 0);
        }
        ASSERT_TRUE(recorder->addStreamedBuffer(&buffer));
        EXPECT_TRUE(recorder->isPreloadThreadRunning());
        recorder->removeStreamedBuffer(&buffer);
        recorder->setProcessContext(nullptr);
        EXPECT_FALSE(recorder->isPreloadThreadRunning());
    });
}

// A punch in with no armed channel starts no take: no preload thread is left running for it.
TEST(VSTRecorder, APunchInThatStartsNoTakeLeavesNoPreloadThread)
{
    auto recorder = IPtr<VSTRecorder>::adopt(new VSTRecorder(nullptr));
    ASSERT_EQ(VstDeck::getEngineDevice(), nullptr);
    EXPECT_TRUE(recorder->punchIn(1.0));
    EXPECT_FALSE(recorder->hasTakes());
    EXPECT_FALSE(recorder->isPreloadThreadRunning());
}

} // namespace
} // namespace vorn
