// Tests of the worker threads: start on first work, order, pause, cancel, stop while work is
// queued or ignores its cancel, many producers, and the keyed queue of the prefer worker.
#include "base/fworkerthread.h"

#include "addressspacelimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Lets a test make the nothrow allocations of its own thread fail, after a number that succeed.
thread_local int32_t tNothrowAllocationsBeforeFailure = -1;

} // namespace

// The nothrow allocation of the test binary: the usual one, unless the calling thread asked its
// allocations to fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // At 0 every further allocation fails, a positive number counts down, and -1 leaves allocation
    // as usual. Set to 1, the first call succeeds and brings the counter to 0, and the second
    // returns null.
    if (tNothrowAllocationsBeforeFailure == 0)
        return nullptr;
    if (tNothrowAllocationsBeforeFailure > 0)
        --tNothrowAllocationsBeforeFailure;
    // Goes through the throwing form, so the memory comes from the same place as any other and the
    // usual delete fits it. The exception must be caught here, as leaving a noexcept function with
    // it would end the program.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds; false after a generous deadline.
bool eventually(const std::function<bool()>& condition)
{
    // The condition runs on the calling thread while a worker is active, so it may read only
    // atomics or the locked Journal.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What happened to the pieces of work, by their numbers.
class Journal
{
public:
    // Called on the worker's thread while the test reads from its own, hence the lock. A piece
    // that is run twice stands in the order twice.
    void executed(int32_t id)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        order_.push_back(id);
        ++executions_[id];
    }
    // The total changes under the same lock as the piece's own count, so a test that has seen the
    // total reach its number finds the single counts complete too.
    void disposed(int32_t id)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++disposals_[id];
        ++disposedTotal_;
    }
    void cancelled(int32_t id)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++cancels_[id];
    }

    // Gives a copy made under the lock, so the caller can walk it while the worker goes on
    // recording.
    std::vector<int32_t> order() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return order_;
    }
    int32_t executions(int32_t id) const { return count(executions_, id); }
    int32_t disposals(int32_t id) const { return count(disposals_, id); }
    int32_t cancels(int32_t id) const { return count(cancels_, id); }
    int32_t disposedTotal() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return disposedTotal_;
    }

private:
    // The callers pass the map by reference without touching its contents; the reading starts once
    // the lock is held. An unknown id gives 0 and adds no entry.
    int32_t count(const std::map<int32_t, int32_t>& map, int32_t id) const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = map.find(id);
        return found == map.end() ? 0 : found->second;
    }

    mutable std::mutex mutex_;
    std::vector<int32_t> order_;
    std::map<int32_t, int32_t> executions_, disposals_, cancels_;
    int32_t disposedTotal_ = 0;
};

// A piece of work that records itself and frees itself on dispose.
class Work : public FWorkClass
{
public:
    // The journal is held by reference and must outlive the work, which is why the tests wait for
    // disposals or stop the worker before they return.
    Work(Journal& journal, int32_t id) : journal_(journal), id_(id) {}

    void execute(void* data) override
    {
        journal_.executed(id_);
        // The data pointer may be null. Otherwise it must point to an atomic counter, since the
        // cast is not checked.
        if (data)
            static_cast<std::atomic<int32_t>*>(data)->fetch_add(1);
    }
    void dispose() override
    {
        // Recorded before the delete, because the id and the journal reference are members. Once a
        // test can see the disposal, it must treat its pointer to the work as dead.
        journal_.disposed(id_);
        delete this;
    }
    // Only records the call; a plain Work does not end sooner for it.
    void cancel() override { journal_.cancelled(id_); }

protected:
    // Protected, so a test can neither delete a Work directly nor put one on the stack; dispose is
    // the way to end it.
    virtual ~Work() = default;

    Journal& journal_;
    const int32_t id_;
};

// A piece of work that holds its execute until the test opens it (or, when it heeds cancel,
// until it is cancelled).
class GateWork : public Work
{
public:
    GateWork(Journal& journal, int32_t id, bool heedsCancel = true)
        : Work(journal, id), heedsCancel_(heedsCancel)
    {
    }

    void execute(void* data) override
    {
        // The execution is recorded before running is set, so a test that waits for the count may
        // go on a moment before the loop below is reached. A cancel in that gap is not lost, as
        // its flag stays set.
        Work::execute(data);
        running = true;
        // A cancel ends the first round only. cancelled_ is never cleared, so without the round
        // number a second execute of the same work would return at once and a test could not hold
        // it.
        const int32_t round = ++rounds_;
        while (!open && !(heedsCancel_ && cancelled_ && round == 1))
            std::this_thread::sleep_for(1ms);
        running = false;
    }
    void cancel() override
    {
        cancelled_ = true;
        Work::cancel();
    }

    // Set before the work is disposed; the test keeps no pointer after opening.
    std::atomic<bool> open{false};
    // True while execute is in its waiting loop. A test may read it through its own pointer
    // because the work cannot be finished, and so not disposed, before the gate is opened or
    // cancelled.
    std::atomic<bool> running{false};

private:
    const bool heedsCancel_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int32_t> rounds_{0};
};

// A piece of work that ignores cancel and runs for a fixed time.
class StubbornWork : public Work
{
public:
    // The started flag belongs to the test and not to the work, so it can still be read after the
    // work has freed itself.
    StubbornWork(Journal& journal, int32_t id, std::chrono::milliseconds length, std::atomic<bool>& started)
        : Work(journal, id), length_(length), started_(started)
    {
    }
    void execute(void* data) override
    {
        Work::execute(data);
        started_ = true;
        // One unbroken sleep that looks at no flag, so a cancel is recorded by the base class and
        // changes nothing.
        std::this_thread::sleep_for(length_);
    }

private:
    std::chrono::milliseconds length_;
    std::atomic<bool>& started_;
};

TEST(FWorkerThread, NewWorkerHasNoThreadUntilItsFirstWork)
{
    Journal journal;
    // In these tests stop() is the last call on a worker and no delete follows it. Treat the
    // pointer as gone from then on.
    auto* worker = new FWorkerThread("Test Worker", 1);
    EXPECT_STREQ(worker->getName().text8(), "Test Worker");
    EXPECT_EQ(worker->getHandle(), 0u);
    EXPECT_EQ(worker->getPriority(), 1);
    ASSERT_TRUE(worker->addWork(new Work(journal, 1), nullptr));
    // Read right after addWork without waiting: the thread has been started by the time the call
    // returns. The priority given to the constructor holds before and after the start.
    EXPECT_NE(worker->getHandle(), 0u);
    EXPECT_EQ(worker->getPriority(), 1);
    ASSERT_TRUE(eventually([&] { return journal.disposals(1) == 1; }));
    worker->stop();
    EXPECT_EQ(journal.executions(1), 1);
}

// Work given to a worker whose thread the system refuses (the thread limit reached, no room for
// its stack) is refused and stays the caller's, as no thread would ever run it; the next work,
// once threads can be had again, starts the thread and runs. Both kinds of worker.
TEST(FWorkerThread, WorkForAThreadTheSystemRefusesIsRefusedAndTheNextWorkStartsIt)
{
    vorn::testing::runWhereThreadsCanBeRefused([] {
        enum class Kind
        {
            kQueue,
            kPrefer,
        };
        for (Kind kind : {Kind::kQueue, Kind::kPrefer}) {
            SCOPED_TRACE(kind == Kind::kQueue ? "queue worker" : "prefer worker");
            Journal journal;
            // Two views of the same worker: one to add work and stop, the other to read the thread
            // handle. This lets both kinds run through the same checks.
            IWorkerThread* worker = nullptr;
            FThread* thread = nullptr;
            if (kind == Kind::kQueue) {
                auto* made = new FWorkerThread("Test Worker");
                worker = made;
                thread = made;
            } else {
                auto* made = new FPreferWorkerThread("Test Worker");
                worker = made;
                thread = made;
            }
            // Allocated before the limit is set, so that a refusal comes from adding the work and
            // not from making it.
            auto* refused = new Work(journal, 1);
            bool added = true;
            {
                // The limit lasts for this block only. The result is carried out of it and checked
                // afterwards, when the checks and the second piece of work can have memory and
                // threads again.
                const vorn::testing::AddressSpaceLimit limit(uint64_t(2) << 20);
                ASSERT_TRUE(limit.isSet());
                added = worker->addWork(refused, nullptr);
            }
            // Expected rather than asserted, so that a failure still reaches the stop and the
            // clean-up below.
            EXPECT_FALSE(added);
            EXPECT_EQ(thread->getHandle(), 0u);
            ASSERT_TRUE(worker->addWork(new Work(journal, 2), nullptr));
            EXPECT_TRUE(eventually([&] { return journal.disposals(2) == 1; }));
            worker->stop();
            EXPECT_EQ(journal.executions(2), 1);
            // Refused work still belongs to the test. Had the worker taken it, the worker would
            // dispose of it, and a second dispose would free it twice.
            if (!added)
                refused->dispose();
            EXPECT_EQ(journal.executions(1), 0);
        }
    });
}

TEST(FWorkerThread, DefaultNameIsWorkerThread)
{
    auto* worker = new FWorkerThread;
    EXPECT_STREQ(worker->getName().text8(), "Worker Thread");
    EXPECT_EQ(worker->getPriority(), 2);
    worker->stop();
}

TEST(FWorkerThread, NullWorkIsRefused)
{
    auto* worker = new FWorkerThread;
    EXPECT_FALSE(worker->addWork(nullptr, nullptr));
    EXPECT_FALSE(worker->addWorkFirst(nullptr, nullptr));
    // The refusal comes before any thread is started.
    EXPECT_EQ(worker->getHandle(), 0u);
    worker->stop();
}

TEST(FWorkerThread, RunsWorkInOrderWithItsDataAndDisposesEach)
{
    Journal journal;
    std::atomic<int32_t> touched{0};
    auto* worker = new FWorkerThread;
    for (int32_t i = 0; i < 20; ++i)
        ASSERT_TRUE(worker->addWork(new Work(journal, i), &touched));
    // Disposal is the last thing that happens to a piece, so once all 20 are disposed the order
    // and the shared counter are final.
    ASSERT_TRUE(eventually([&] { return journal.disposedTotal() == 20; }));
    worker->stop();
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(journal.order(), expected);
    EXPECT_EQ(touched.load(), 20);
}

TEST(FWorkerThread, WorkOfManyProducersRunsOnceEachInEveryProducersOrder)
{
    constexpr int32_t kProducers = 8;
    constexpr int32_t kEach = 250;
    Journal journal;
    auto* worker = new FWorkerThread;
    // Holds the producers back until all of them exist, so that their first calls collide and
    // compete to start the thread.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int32_t p = 0; p < kProducers; ++p) {
        // p is copied because the loop goes on changing it while the threads run; the rest is
        // shared by reference and outlives them through the join.
        producers.emplace_back([&, p] {
            while (!go)
                std::this_thread::yield();
            for (int32_t i = 0; i < kEach; ++i)
                worker->addWork(new Work(journal, p * kEach + i), nullptr);
        });
    }
    // Several producers post the very first pieces at once: the thread starts once.
    go = true;
    for (auto& producer : producers)
        producer.join();
    ASSERT_TRUE(eventually([&] { return journal.disposedTotal() == kProducers * kEach; }));
    worker->stop();

    const std::vector<int32_t> order = journal.order();
    ASSERT_EQ(order.size(), size_t(kProducers * kEach));
    // The last piece seen of each producer. The start value of -1 lets piece 0 count as in order.
    std::vector<int32_t> last(kProducers, -1);
    int32_t outOfOrder = 0;
    for (int32_t id : order) {
        // An id holds both producer and piece: 757 is producer 3, piece 7, as 3 * 250 + 7. The
        // comparison adds 1 whenever a piece does not come after the previous one of the same
        // producer. How the producers mix is left open.
        outOfOrder += id % kEach <= last[id / kEach];
        last[id / kEach] = id % kEach;
    }
    EXPECT_EQ(outOfOrder, 0);
    for (int32_t id = 0; id < kProducers * kEach; ++id)
        ASSERT_EQ(journal.disposals(id), 1) << id;
}

TEST(FWorkerThread, AddWorkFirstGoesBeforeTheQueuedWork)
{
    Journal journal;
    auto* worker = new FWorkerThread;
    auto* gate = new GateWork(journal, 0);
    worker->addWork(gate, nullptr);
    // The gate has to be running before more is queued. If it were still waiting in the queue, the
    // piece added first would go ahead of it too and the expected order would not hold.
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    for (int32_t i = 1; i <= 3; ++i)
        worker->addWork(new Work(journal, i), nullptr);
    ASSERT_TRUE(worker->addWorkFirst(new Work(journal, 4), nullptr));
    gate->open = true;
    ASSERT_TRUE(eventually([&] { return journal.disposedTotal() == 5; }));
    worker->stop();
    // Piece 4 was added last but overtakes 1, 2 and 3, which keep their order; the running piece 0
    // is not disturbed.
    EXPECT_EQ(journal.order(), (std::vector<int32_t>{0, 4, 1, 2, 3}));
}

TEST(FWorkerThread, PauseLetsTheRunningWorkFinishAndHoldsTheNext)
{
    Journal journal;
    auto* worker = new FWorkerThread;
    auto* gate = new GateWork(journal, 0);
    worker->addWork(gate, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    worker->addWork(new Work(journal, 1), nullptr);
    // Called while the gate runs and piece 1 waits, so both halves of the rule are tested: the
    // running piece is left alone and the next is held.
    worker->pause();
    gate->open = true;
    ASSERT_TRUE(eventually([&] { return journal.disposals(0) == 1; }));
    // Gives a worker that ignored the pause time to start piece 1.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(journal.executions(1), 0);
    // No cancel here, unlike the prefer worker, whose pause cancels the running work.
    EXPECT_EQ(journal.cancels(0), 0);

    worker->resume();
    ASSERT_TRUE(eventually([&] { return journal.disposals(1) == 1; }));
    worker->stop();
}

TEST(FWorkerThread, CancelCurrentWithoutDiscardRunsTheSameWorkAgain)
{
    Journal journal;
    auto* worker = new FWorkerThread;
    auto* gate = new GateWork(journal, 0);
    worker->addWork(gate, nullptr);
    // Without this wait the cancel could come before the thread has taken the work, and would then
    // find nothing running.
    ASSERT_TRUE(eventually([&] { return journal.executions(0) == 1; }));
    worker->addWork(new Work(journal, 1), nullptr);
    // The first round returns on cancel; the second waits for the gate.
    worker->cancelCurrent(false);
    ASSERT_TRUE(eventually([&] { return journal.executions(0) == 2; }));
    // The work returned from its first round but was kept, so the pointer to the gate is still
    // good for opening it below.
    EXPECT_EQ(journal.disposals(0), 0);
    EXPECT_EQ(journal.executions(1), 0);
    gate->open = true;
    ASSERT_TRUE(eventually([&] { return journal.disposals(1) == 1; }));
    worker->stop();
    // Piece 0 is run again ahead of piece 1, although piece 1 was already queued when the cancel
    // came.
    EXPECT_EQ(journal.order(), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(journal.disposals(0), 1);
    EXPECT_EQ(journal.cancels(0), 1);
}

TEST(FWorkerThread, CancelCurrentWithDiscardDisposesTheWorkOnceItReturns)
{
    Journal journal;
    auto* worker = new FWorkerThread;
    auto* gate = new GateWork(journal, 0);
    worker->addWork(gate, nullptr);
    ASSERT_TRUE(eventually([&] { return journal.executions(0) == 1; }));
    worker->addWork(new Work(journal, 1), nullptr);
    worker->cancelCurrent(true);
    // The gate is never opened, so the cancel alone ends it. Piece 1 runs after it on the same
    // thread, which means that piece 0 has been dealt with by the time this holds.
    ASSERT_TRUE(eventually([&] { return journal.disposals(1) == 1; }));
    worker->stop();
    EXPECT_EQ(journal.executions(0), 1);
    EXPECT_EQ(journal.disposals(0), 1);
}

TEST(FWorkerThread, CancelCurrentWithoutRunningWorkDoesNothing)
{
    Journal journal;
    auto* worker = new FWorkerThread;
    // Both forms are tried on a worker with no thread; neither may leave a mark that would cancel
    // or discard the next work.
    worker->cancelCurrent(true);
    worker->cancelCurrent(false);
    worker->addWork(new Work(journal, 1), nullptr);
    ASSERT_TRUE(eventually([&] { return journal.disposals(1) == 1; }));
    // This time a thread exists but its work is finished. The count of cancels below shows that
    // the call did not reach the disposed piece.
    worker->cancelCurrent(false);
    worker->stop();
    EXPECT_EQ(journal.executions(1), 1);
    EXPECT_EQ(journal.cancels(1), 0);
}

TEST(FWorkerThread, StopDisposesQueuedWorkWithoutRunningIt)
{
    Journal journal;
    auto* worker = new FWorkerThread;
    auto* gate = new GateWork(journal, 0);
    worker->addWork(gate, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    for (int32_t i = 1; i <= 5; ++i)
        worker->addWork(new Work(journal, i), nullptr);
    worker->stop();
    // Checked without waiting: when stop returns, the queued pieces have been cancelled and
    // disposed, one time each.
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(journal.executions(i), 0) << i;
        EXPECT_EQ(journal.cancels(i), 1) << i;
        EXPECT_EQ(journal.disposals(i), 1) << i;
    }
    // The running work heeded its cancel and was disposed by the thread before it ended.
    EXPECT_EQ(journal.cancels(0), 1);
    EXPECT_EQ(journal.disposals(0), 1);
}

TEST(FWorkerThread, StopWhileWorkIgnoresCancelLetsTheThreadGoAndDisposesTheWorkLater)
{
    Journal journal;
    std::atomic<bool> started{false};
    auto* worker = new FWorkerThread;
    // Runs for longer than stop is prepared to wait, which forces the case where the thread is let
    // go with its work unfinished.
    worker->addWork(new StubbornWork(journal, 0, 1500ms, started), nullptr);
    worker->addWork(new Work(journal, 1), nullptr);
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    // Returns after its bounded wait, with the work still running on the thread it let go.
    worker->stop();
    // The queued piece is disposed by the time stop returns and does not wait for the stubborn one
    // to end.
    EXPECT_EQ(journal.disposals(1), 1);
    EXPECT_EQ(journal.executions(1), 0);
    EXPECT_EQ(journal.cancels(0), 1);
    // Also needed for safety: the thread that was let go still uses the journal and the flag,
    // which are locals of this test, so the test must not return before the work is disposed.
    ASSERT_TRUE(eventually([&] { return journal.disposals(0) == 1; }));
    EXPECT_EQ(journal.executions(0), 1);
}

TEST(FWorkerThread, StopOfAWorkerThatNeverStartedReturnsAtOnce)
{
    auto* worker = new FWorkerThread;
    // Neither call may start a thread, as the handle shows.
    worker->pause();
    worker->resume();
    EXPECT_EQ(worker->getHandle(), 0u);
    ASSERT_EQ(FWorkerThread::getDefault(), worker);
    worker->stop();
    EXPECT_EQ(FWorkerThread::getDefault(), nullptr);
}

TEST(FWorkerThread, StopOfAPausedWorkerDisposesItsQueue)
{
    Journal journal;
    auto* worker = new FWorkerThread;
    auto* gate = new GateWork(journal, 0);
    worker->addWork(gate, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    worker->pause();
    worker->addWork(new Work(journal, 1), nullptr);
    gate->open = true;
    // The gate finishes under the pause, which leaves piece 1 in the queue with nothing running.
    // The stop has to get through to a thread that is being held.
    ASSERT_TRUE(eventually([&] { return journal.disposals(0) == 1; }));
    worker->stop();
    EXPECT_EQ(journal.executions(1), 0);
    EXPECT_EQ(journal.disposals(1), 1);
}

TEST(FWorkerThread, FirstWorkerBecomesTheDefaultUntilItIsStopped)
{
    // Needs the workers of earlier tests to be stopped, as one that was still the default would
    // keep its place.
    ASSERT_EQ(FWorkerThread::getDefault(), nullptr);
    auto* first = new FWorkerThread;
    auto* second = new FWorkerThread;
    EXPECT_EQ(FWorkerThread::getDefault(), first);
    first->stop();
    // The second worker does not move up. The place stays empty until another worker is created,
    // which is why the third takes it.
    EXPECT_EQ(FWorkerThread::getDefault(), nullptr);
    auto* third = new FWorkerThread;
    EXPECT_EQ(FWorkerThread::getDefault(), third);
    third->stop();
    second->stop();
    EXPECT_EQ(FWorkerThread::getDefault(), nullptr);
}

// A key of the prefer worker.
class Key : public FObject
{
};

// The pointer takes over the reference that the new object starts with, so a key held by the test
// alone has a count of 1. The tests read from that count whether the worker still holds a key.
IPtr<Key> newKey() { return IPtr<Key>::adopt(new Key); }

TEST(FPreferWorkerThread, SecondAddWithAQueuedKeyIsRefused)
{
    Journal journal;
    auto* worker = new FPreferWorkerThread;
    EXPECT_STREQ(worker->getName().text8(), "Prefer Worker Thread");
    auto* gate = new GateWork(journal, 0);
    // Added without a key: work of both sorts can share the prefer worker's queue.
    worker->addWork(gate, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    EXPECT_EQ(worker->getPriority(), 0);

    IPtr<Key> key = newKey();
    EXPECT_TRUE(worker->addWorkWithKey(new Work(journal, 1), key, nullptr));
    // One reference of the test and one of the worker.
    EXPECT_EQ(key->getRefCount(), 2);
    auto* refused = new Work(journal, 2);
    EXPECT_FALSE(worker->addWorkWithKey(refused, key, nullptr));
    // Still 2: a refused add must not keep a reference to the key, or it would never get back to
    // 1.
    EXPECT_EQ(key->getRefCount(), 2);
    gate->open = true;
    ASSERT_TRUE(eventually([&] { return journal.disposals(1) == 1; }));
    worker->stop();
    EXPECT_EQ(journal.executions(2), 0);
    EXPECT_EQ(key->getRefCount(), 1);
    // The worker never took this piece, so the test has to free it.
    refused->dispose();
}

// Work that frees itself when disposed and then keeps the worker thread a moment longer, so
// that a stop arrives while the thread is still finishing it.
class SlowlyDisposedWork final : public FWorkClass
{
public:
    explicit SlowlyDisposedWork(std::atomic<bool>& disposed) : disposed_(disposed) {}
    void execute(void*) override {}
    void dispose() override
    {
        // Copied out first, because the member is gone after the delete and the flag is needed
        // after it.
        std::atomic<bool>& disposed = disposed_;
        delete this;
        // Set only after the object is freed. A test that waits for it therefore calls stop in the
        // 20 ms in which the worker has not yet returned from dispose and a cancel would touch
        // freed memory.
        disposed.store(true);
        std::this_thread::sleep_for(20ms);
    }
    // Any call is a failure: execute returns at once, so by the time the test stops the worker
    // this work is past cancelling.
    void cancel() override { ADD_FAILURE() << "cancel reached finished work"; }

private:
    std::atomic<bool>& disposed_;
};

TEST(FPreferWorkerThread, AStopWhileFinishedWorkIsDisposedDoesNotReachIt)
{
    std::atomic<bool> disposed{false};
    auto* worker = new FPreferWorkerThread;
    IPtr<Key> key = newKey();
    ASSERT_TRUE(worker->addWorkWithKey(new SlowlyDisposedWork(disposed), key, nullptr));
    ASSERT_TRUE(eventually([&] { return disposed.load(); }));
    worker->stop();
    EXPECT_EQ(key->getRefCount(), 1);
}

TEST(FPreferWorkerThread, PreferredKeyRunsNext)
{
    Journal journal;
    auto* worker = new FPreferWorkerThread;
    IPtr<Key> running = newKey();
    auto* gate = new GateWork(journal, 0);
    worker->addWorkWithKey(gate, running, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    // One key for each piece, numbered one lower: keys[2] belongs to piece 3.
    IPtr<Key> keys[3] = {newKey(), newKey(), newKey()};
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(worker->addWorkWithKey(new Work(journal, i + 1), keys[i], nullptr));

    EXPECT_TRUE(worker->prefer(running));  // the running work's key
    IPtr<Key> unknown = newKey();
    // A key that the worker does not hold, like a null one, gives false and leaves the queue as it
    // is.
    EXPECT_FALSE(worker->prefer(unknown));
    EXPECT_FALSE(worker->prefer(nullptr));
    EXPECT_TRUE(worker->prefer(keys[0]));  // first already
    EXPECT_TRUE(worker->prefer(keys[2]));
    gate->open = true;
    ASSERT_TRUE(eventually([&] { return journal.disposedTotal() == 4; }));
    worker->stop();
    // The queue was 1, 2, 3. Preferring the key of piece 1 changed nothing, and preferring that of
    // piece 3 moved it to the front, giving 3, 1, 2 after the running 0.
    EXPECT_EQ(journal.order(), (std::vector<int32_t>{0, 3, 1, 2}));
    for (auto& key : keys)
        EXPECT_EQ(key->getRefCount(), 1);
    EXPECT_EQ(running->getRefCount(), 1);
}

TEST(FPreferWorkerThread, PreferThatCannotGetMemoryKeepsTheWorkWhereItWas)
{
    // The move needs two list nodes: the first or the second allocation fails.
    for (const int32_t succeeding : {0, 1}) {
        Journal journal;
        auto* worker = new FPreferWorkerThread;
        IPtr<Key> running = newKey();
        auto* gate = new GateWork(journal, 0);
        worker->addWorkWithKey(gate, running, nullptr);
        ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
        IPtr<Key> keys[3] = {newKey(), newKey(), newKey()};
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_TRUE(worker->addWorkWithKey(new Work(journal, i + 1), keys[i], nullptr));

        // Set for this one call and reset before the checks, which allocate themselves. The
        // counter is local to the thread, so the worker's own allocations go on as usual.
        tNothrowAllocationsBeforeFailure = succeeding;
        const bool preferred = worker->prefer(keys[2]);
        tNothrowAllocationsBeforeFailure = -1;
        EXPECT_FALSE(preferred) << succeeding;
        // A probe for the key: its refusal shows that the failed move did not lose the key's place
        // in the queue. As with other refused work, the test disposes of it.
        auto* again = new Work(journal, 9);
        const bool added = worker->addWorkWithKey(again, keys[2], nullptr);
        EXPECT_FALSE(added) << "the key is still queued";
        if (!added)
            again->dispose();
        gate->open = true;
        // Five disposals: the gate, the three queued pieces and the probe that the test disposed
        // of itself.
        ASSERT_TRUE(eventually([&] { return journal.disposedTotal() == 5; })) << succeeding;
        worker->stop();
        // Piece 3 is still there and still last, and the probe with number 9 was never run.
        EXPECT_EQ(journal.order(), (std::vector<int32_t>{0, 1, 2, 3})) << succeeding;
        for (auto& key : keys)
            EXPECT_EQ(key->getRefCount(), 1) << succeeding;
    }
}

TEST(FPreferWorkerThread, PauseCancelsTheRunningWorkAndHoldsTheNext)
{
    Journal journal;
    auto* worker = new FPreferWorkerThread;
    auto* gate = new GateWork(journal, 0);
    worker->addWork(gate, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    worker->addWork(new Work(journal, 1), nullptr);
    worker->pause();
    // The gate is never opened in this test, so its end can come only from the cancel that the
    // pause sends.
    ASSERT_TRUE(eventually([&] { return journal.disposals(0) == 1; }));
    EXPECT_EQ(journal.cancels(0), 1);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(journal.executions(1), 0);
    worker->resume();
    ASSERT_TRUE(eventually([&] { return journal.disposals(1) == 1; }));
    worker->stop();
}

TEST(FPreferWorkerThread, CancelAllDiscardsTheQueueAndReleasesTheKeys)
{
    Journal journal;
    auto* worker = new FPreferWorkerThread;
    IPtr<Key> running = newKey();
    auto* gate = new GateWork(journal, 0);
    worker->addWorkWithKey(gate, running, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    IPtr<Key> keys[3] = {newKey(), newKey(), newKey()};
    for (int32_t i = 0; i < 3; ++i)
        worker->addWorkWithKey(new Work(journal, i + 1), keys[i], nullptr);
    worker->cancelAll();
    // Checked without waiting: cancelAll has cancelled and disposed the queued pieces and given
    // back their keys before it returns.
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(journal.cancels(i), 1);
        EXPECT_EQ(journal.disposals(i), 1);
        EXPECT_EQ(journal.executions(i), 0);
        EXPECT_EQ(keys[i - 1]->getRefCount(), 1);
    }
    // The key of the running work is released at once too, even if its execute has not returned
    // yet.
    EXPECT_EQ(running->getRefCount(), 1);
    // The running work is disposed by the thread once its execute returned.
    ASSERT_TRUE(eventually([&] { return journal.disposals(0) == 1; }));
    EXPECT_EQ(journal.cancels(0), 1);
    // The worker goes on with new work; the running key may be queued again.
    EXPECT_TRUE(worker->addWorkWithKey(new Work(journal, 4), running, nullptr));
    ASSERT_TRUE(eventually([&] { return journal.disposals(4) == 1; }));
    worker->stop();
    EXPECT_EQ(running->getRefCount(), 1);
}

TEST(FPreferWorkerThread, StopDisposesQueuedWorkAndReleasesItsKeys)
{
    Journal journal;
    auto* worker = new FPreferWorkerThread;
    IPtr<Key> running = newKey();
    auto* gate = new GateWork(journal, 0);
    worker->addWorkWithKey(gate, running, nullptr);
    ASSERT_TRUE(eventually([&] { return gate->running.load(); }));
    IPtr<Key> keys[5] = {newKey(), newKey(), newKey(), newKey(), newKey()};
    for (int32_t i = 0; i < 5; ++i)
        worker->addWorkWithKey(new Work(journal, i + 1), keys[i], nullptr);
    worker->stop();
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(journal.executions(i), 0);
        EXPECT_EQ(journal.disposals(i), 1);
        EXPECT_EQ(keys[i - 1]->getRefCount(), 1);
    }
    // The running piece heeds its cancel, so stop can wait for it and it is already disposed here.
    EXPECT_EQ(journal.disposals(0), 1);
    EXPECT_EQ(running->getRefCount(), 1);
}

TEST(FPreferWorkerThread, WorkOfManyProducersRunsOnceEach)
{
    constexpr int32_t kProducers = 6;
    constexpr int32_t kEach = 200;
    Journal journal;
    auto* worker = new FPreferWorkerThread;
    std::vector<std::thread> producers;
    for (int32_t p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int32_t i = 0; i < kEach; ++i) {
                // Odd pieces get a key of their own and even ones none. Pieces without a key must
                // not count as duplicates of each other, or some would be refused and the total
                // below would not be reached.
                IPtr<Key> key = i % 2 ? newKey() : IPtr<Key>();
                worker->addWorkWithKey(new Work(journal, p * kEach + i), key, nullptr);
                // The result is not looked at: the worker may have finished the piece before
                // prefer is called, and false is then a proper answer.
                if (key)
                    worker->prefer(key);
            }
        });
    }
    for (auto& producer : producers)
        producer.join();
    ASSERT_TRUE(eventually([&] { return journal.disposedTotal() == kProducers * kEach; }));
    worker->stop();
    // Checks that each of the 1200 pieces ran exactly once, and not their order, which the prefer
    // calls change from run to run.
    for (int32_t id = 0; id < kProducers * kEach; ++id)
        ASSERT_EQ(journal.executions(id), 1) << id;
}

} // namespace
} // namespace vorn
