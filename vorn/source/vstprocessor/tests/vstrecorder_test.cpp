// Tests of the recorder as the engine root device uses it: the nested edit lock that keeps other
// threads out, the record-start mark, the preload time, and the engine device's use of them.
#include "vstprocessor/vstrecorder.h"

#include "vstprocessor/vstdeck.h"

#include "storage/fdefaultpool.h"
#include "transport/tests/timersource.h"
#include "transport/tgtransport.h"

#include <gtest/gtest.h>

#include <future>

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
    section->setInt("PreloadSeconds", 5);
    deck->loadSettings();
    EXPECT_EQ(deck->getRecorder()->getPreload(), 5.0);
    FDefaultPool::instance().removeSection(VstDeck::kName, 0);
}

} // namespace
} // namespace vorn
