// Tests of the real-time guard's counts besides allocations: waits for a mutex another thread
// holds, file accesses, and threads guarded by their name.
#include "vstprocessor/tests/realtimeallocationguard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace vorn {
namespace {

using testing::RealtimeAllocationGuard;

TEST(RealtimeGuardLocks, OnlyAMarkedThreadFindingTheMutexTakenCountsAWait)
{
    std::mutex mutex;
    // The counts are shared by the whole process, so what earlier tests left in them has to go
    // first.
    RealtimeAllocationGuard::reset();
    {
        RealtimeAllocationGuard guard;
        mutex.lock();
        mutex.unlock();
    }
    EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 0) << "a free mutex is taken without a wait";

    // Taken before the thread starts, so its trylock is sure to fail; this thread is unmarked and
    // adds nothing to the counts.
    mutex.lock();
    std::thread marked([&] {
        RealtimeAllocationGuard guard;
        mutex.lock();
        mutex.unlock();
    });
    // The wait is counted before the thread blocks, so the mutex is let go once it is.
    while (RealtimeAllocationGuard::countLockWaits() == 0)
        std::this_thread::yield();
    mutex.unlock();
    marked.join();
    // The failed trylock adds one, and the library's blocking lock that follows adds none, however
    // long it waits.
    EXPECT_EQ(RealtimeAllocationGuard::countLockWaits(), 1);
    EXPECT_EQ(RealtimeAllocationGuard::count(), 0);
}

TEST(RealtimeGuardFiles, OpensAndTransfersOfRegularFilesCountOnMarkedThreadsOnly)
{
    const char* folder = std::getenv("TMPDIR");
    // mkstemp overwrites the six X in place, so path names the created file from then on.
    std::string path = std::string(folder ? folder : "/tmp") + "/guard-XXXXXX";
    const int made = ::mkstemp(path.data());
    ASSERT_GE(made, 0);
    ::close(made);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    char byte = 'x';

    const auto access = [&] {
        const int file = ::open(path.c_str(), O_RDWR);
        EXPECT_EQ(::write(file, &byte, 1), 1);
        // The write moved the file position to 1, where a plain read would meet the end; offset 0
        // gets the byte back.
        EXPECT_EQ(::pread(file, &byte, 1, 0), 1);
        ::close(file);
        // A pipe is no file: a wake-up through one is left to review.
        EXPECT_EQ(::write(pipeEnds[1], &byte, 1), 1);
        EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 1);
    };
    RealtimeAllocationGuard::reset();
    access();
    EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 0);
    {
        RealtimeAllocationGuard guard;
        access();
    }
    EXPECT_EQ(RealtimeAllocationGuard::countFileAccesses(), 3) << "the open, the write and the read";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::unlink(path.c_str());
}

TEST(RealtimeGuardNames, AThreadWhoseNameStartsWithThePrefixIsGuardedUntilThePrefixIsCleared)
{
    const auto allocateOnThreadNamed = [](const char* name) {
        // The thread names itself before it allocates, because the guard looks up the calling
        // thread's name at each allocation. Calling operator new directly keeps the compiler from
        // eliding the pair, as it may with a new expression.
        std::thread thread([name] {
            pthread_setname_np(pthread_self(), name);
            ::operator delete(::operator new(sizeof(int)));
        });
        thread.join();
    };
    RealtimeAllocationGuard::reset();
    // The ten characters match the start of "Guarded Thread", and the zero after them ends the
    // comparison as a match; "Other Thread" already fails at its first character.
    RealtimeAllocationGuard::guardThreadsNamed("Guarded Th");
    allocateOnThreadNamed("Guarded Thread");
    // The count keeps running over the three threads, so each later step subtracts what came
    // before it.
    const int64_t guarded = RealtimeAllocationGuard::count();
    allocateOnThreadNamed("Other Thread");
    const int64_t other = RealtimeAllocationGuard::count() - guarded;
    // Null zeroes the whole prefix, which is also process-wide and would otherwise go on guarding
    // threads in later tests.
    RealtimeAllocationGuard::guardThreadsNamed(nullptr);
    allocateOnThreadNamed("Guarded Thread");
    const int64_t cleared = RealtimeAllocationGuard::count() - guarded - other;
    EXPECT_GE(guarded, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(cleared, 0);
}

} // namespace
} // namespace vorn
