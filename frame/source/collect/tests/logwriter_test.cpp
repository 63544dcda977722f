// Tests of the log writers: forwarding, collecting and flushing, logPrintf, copies, and
// writing from several threads while the target changes.
#include "collect/logwriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// A reference-counted target that records what it receives; safe for any thread.
class Recorder : public ILogWriter, public FObject
{
public:
    struct Entry
    {
        uint32_t time;
        bool wide;
        std::u16string text;
    };

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (ILogWriter::iid().equals(iid)) {
            addRef();
            *obj = static_cast<ILogWriter*>(this);
            return kResultOk;
        }
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    void write8(uint32_t time, const char* text) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.push_back({time, false, std::u16string(text, text + std::char_traits<char>::length(text))});
    }
    void write16(uint32_t time, const char16_t* text) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.push_back({time, true, text});
    }

    std::vector<Entry> entries() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return entries_;
    }

private:
    ~Recorder() override = default;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

IPtr<Recorder> newRecorder() { return IPtr<Recorder>::adopt(new Recorder); }
IPtr<FBufferLogger> newBufferLogger() { return IPtr<FBufferLogger>::adopt(new FBufferLogger); }

TEST(FBufferLogger, FlushHandsTheKeptEntriesOverInOrder)
{
    IPtr<FBufferLogger> logger = newBufferLogger();
    logger->write8(10, "first\n");
    logger->write16(20, u"second\n");
    logger->write8(30, "third\n");
    EXPECT_EQ(logger->countEntries(), 3);

    IPtr<Recorder> target = newRecorder();
    logger->setTarget(target, true);
    const std::vector<Recorder::Entry> got = target->entries();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].time, 10u);
    EXPECT_FALSE(got[0].wide);
    EXPECT_EQ(got[0].text, u"first\n");
    EXPECT_EQ(got[1].time, 20u);
    EXPECT_TRUE(got[1].wide);
    EXPECT_EQ(got[1].text, u"second\n");
    EXPECT_EQ(got[2].time, 30u);
    EXPECT_FALSE(got[2].wide);
    EXPECT_EQ(logger->countEntries(), 0);
}

TEST(FBufferLogger, WithoutFlushTheEntriesStayUntilALaterFlush)
{
    IPtr<FBufferLogger> logger = newBufferLogger();
    logger->write8(1, "kept");
    IPtr<Recorder> target = newRecorder();
    logger->setTarget(target, false);
    EXPECT_TRUE(target->entries().empty());
    EXPECT_EQ(logger->countEntries(), 1);

    logger->write8(2, "straight");
    ASSERT_EQ(target->entries().size(), 1u);
    EXPECT_EQ(target->entries()[0].text, u"straight");

    logger->setTarget(target, true);
    ASSERT_EQ(target->entries().size(), 2u);
    EXPECT_EQ(target->entries()[1].text, u"kept");
    EXPECT_EQ(logger->countEntries(), 0);
}

TEST(FBufferLogger, ClearingTheTargetCollectsAgainAndReleasesIt)
{
    IPtr<FBufferLogger> logger = newBufferLogger();
    IPtr<Recorder> target = newRecorder();
    logger->setTarget(target, true);
    EXPECT_EQ(target->getRefCount(), 2);
    logger->write16(5, u"through");
    logger->setTarget(nullptr, true);
    EXPECT_EQ(target->getRefCount(), 1);
    logger->write16(6, u"kept");
    EXPECT_EQ(target->entries().size(), 1u);
    EXPECT_EQ(logger->countEntries(), 1);
}

TEST(FBufferLogger, ACopyHasItsOwnEntriesAndTheSameTarget)
{
    IPtr<FBufferLogger> logger = newBufferLogger();
    logger->write8(1, "a");
    logger->write16(2, u"b");
    IPtr<FBufferLogger> copy = IPtr<FBufferLogger>::adopt(static_cast<FBufferLogger*>(logger->clone()));
    EXPECT_EQ(copy->countEntries(), 2);

    IPtr<Recorder> target = newRecorder();
    copy->setTarget(target, true);
    EXPECT_EQ(logger->countEntries(), 2);
    ASSERT_EQ(target->entries().size(), 2u);
    EXPECT_EQ(target->entries()[1].time, 2u);
    EXPECT_TRUE(target->entries()[1].wide);

    logger->setTarget(target, false);
    IPtr<FBufferLogger> second = IPtr<FBufferLogger>::adopt(static_cast<FBufferLogger*>(logger->clone()));
    EXPECT_EQ(target->getRefCount(), 4);
    second->write8(3, "via copy");
    EXPECT_EQ(target->entries().back().text, u"via copy");
    second = nullptr;
    EXPECT_EQ(target->getRefCount(), 3);
}

TEST(FBufferLogger, AnswersItsInterfaceAndClassName)
{
    IPtr<FBufferLogger> logger = newBufferLogger();
    IPtr<ILogWriter> writer = queryInterface<ILogWriter>(static_cast<CmObject*>(logger.get()));
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer.get(), static_cast<ILogWriter*>(logger.get()));
    EXPECT_TRUE(logger->isTypeOf("FBufferLogger"));
    EXPECT_TRUE(logger->isTypeOf("CmObject"));
}

TEST(FDebugLogger, ForwardsOnlyWithATarget)
{
    IPtr<FDebugLogger> logger = IPtr<FDebugLogger>::adopt(new FDebugLogger);
    logger->write8(1, "lost");
    IPtr<Recorder> target = newRecorder();
    logger->setTarget(target, true);
    logger->write8(2, "eight");
    logger->write16(3, u"sixteen");
    const std::vector<Recorder::Entry> got = target->entries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, u"eight");
    EXPECT_FALSE(got[0].wide);
    EXPECT_EQ(got[1].time, 3u);
    EXPECT_TRUE(got[1].wide);

    logger->setTarget(nullptr, false);
    EXPECT_EQ(target->getRefCount(), 1);
    logger->write8(4, "lost too");
    EXPECT_EQ(target->entries().size(), 2u);
}

TEST(FDebugLogger, TheProcessWideLoggerIsOneObject)
{
    FDebugLogger& global = FDebugLogger::global();
    EXPECT_EQ(&global, &FDebugLogger::global());
    IPtr<Recorder> target = newRecorder();
    global.setTarget(target, false);
    logPrintf(&global, "%s %d\n", "count", 3);
    global.setTarget(nullptr, false);
    ASSERT_EQ(target->entries().size(), 1u);
    EXPECT_EQ(target->entries()[0].text, u"count 3\n");
    IPtr<ILogWriter> writer = queryInterface<ILogWriter>(static_cast<CmObject*>(&global));
    EXPECT_EQ(writer.get(), static_cast<ILogWriter*>(&global));
}

TEST(LogPrintf, FormatsCutsAndStampsTheText)
{
    IPtr<Recorder> target = newRecorder();
    logPrintf(nullptr, "dropped %d", 1);
    logPrintf(target, "value %05d and %s", 42, "text");
    ASSERT_EQ(target->entries().size(), 1u);
    EXPECT_EQ(target->entries()[0].text, u"value 00042 and text");
    EXPECT_NE(target->entries()[0].time, 0u);
    EXPECT_FALSE(target->entries()[0].wide);

    const std::string longText(40000, 'x');
    logPrintf(target, "%s", longText.c_str());
    ASSERT_EQ(target->entries().size(), 2u);
    EXPECT_EQ(target->entries()[1].text.size(), 32767u);
}

TEST(FBufferLogger, ManyThreadsWriteWhileTheTargetIsSetWithFlush)
{
    constexpr int32_t kThreads = 8;
    constexpr int32_t kPerThread = 500;
    IPtr<FBufferLogger> logger = newBufferLogger();
    IPtr<Recorder> target = newRecorder();
    std::atomic<int32_t> started{0};
    std::vector<std::thread> writers;
    for (int32_t t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            ++started;
            for (int32_t i = 0; i < kPerThread; ++i) {
                // The time stamp carries the writer and its sequence number.
                const uint32_t stamp = uint32_t(t * 100000 + i);
                if (i % 2)
                    logger->write16(stamp, u"w");
                else
                    logger->write8(stamp, "n");
            }
        });
    }
    while (started.load() < kThreads)
        std::this_thread::yield();
    logger->setTarget(target, true);
    for (std::thread& writer : writers)
        writer.join();

    const std::vector<Recorder::Entry> got = target->entries();
    ASSERT_EQ(got.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(logger->countEntries(), 0);
    std::vector<int32_t> next(kThreads, 0);
    for (const Recorder::Entry& entry : got) {
        const int32_t writer = int32_t(entry.time / 100000);
        const int32_t sequence = int32_t(entry.time % 100000);
        ASSERT_LT(writer, kThreads);
        EXPECT_EQ(sequence, next[size_t(writer)]) << "entries of one thread arrive in order";
        EXPECT_EQ(entry.wide, sequence % 2 == 1);
        next[size_t(writer)] = sequence + 1;
    }
}

TEST(FDebugLogger, TargetsCanChangeWhileOtherThreadsWrite)
{
    constexpr int32_t kThreads = 6;
    constexpr int32_t kPerThread = 2000;
    IPtr<FDebugLogger> logger = IPtr<FDebugLogger>::adopt(new FDebugLogger);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> delivered{0};
    std::atomic<int32_t> targets{0};
    std::thread switcher([&] {
        // Each target is destroyed as soon as the logger lets it go, while writers may still
        // be passing entries to it: the sanitizers catch a target used after that.
        // At least one switch, however late this thread gets to run.
        do {
            IPtr<Recorder> target = newRecorder();
            logger->setTarget(target, false);
            std::this_thread::yield();
            logger->setTarget(nullptr, false);
            delivered += int64_t(target->entries().size());
            ++targets;
        } while (!stop.load());
    });
    std::vector<std::thread> writers;
    for (int32_t t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            for (int32_t i = 0; i < kPerThread; ++i)
                logger->write8(uint32_t(i), "entry");
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    stop = true;
    switcher.join();

    EXPECT_GT(targets.load(), 0);
    EXPECT_LE(delivered.load(), int64_t(kThreads) * kPerThread);
    IPtr<Recorder> last = newRecorder();
    logger->setTarget(last, false);
    logger->write16(7, u"after");
    ASSERT_EQ(last->entries().size(), 1u);
    EXPECT_EQ(last->entries()[0].text, u"after");
}

} // namespace
} // namespace vorn
