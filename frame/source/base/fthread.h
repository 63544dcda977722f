// FThread, the base of every thread of the system, with the process-level priority switches,
// ProcessorInfo (the processors the process may use) and ThreadSnapshot (threads that appeared).
#pragma once

#include "base/fstring.h"

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

// A thread of this process as the scheduling calls reach it: its kernel thread id; 0 is none.
using ThreadHandle = uint32_t;

// Thread priorities, on the scale the priority levels are defined on.
constexpr int32_t kThreadPriorityIdle = -15;
constexpr int32_t kThreadPriorityLowest = -2;
constexpr int32_t kThreadPriorityBelowNormal = -1;
constexpr int32_t kThreadPriorityNormal = 0;
constexpr int32_t kThreadPriorityAboveNormal = 1;
constexpr int32_t kThreadPriorityHighest = 2;
constexpr int32_t kThreadPriorityTimeCritical = 15;
// What priorityForLevel answers for a level outside 0 to 5.
constexpr int32_t kThreadPriorityInvalid = INT32_MIN;

// A thread: a derived class supplies run and its own stop flag. The owner starts it once, and
// ends it by setting the stop flag, then waitForEnd with a bounded time, then terminate only
// when that wait failed; then it destroys the object. The destructor neither stops nor waits.
//
// How priorities stand here: idle runs under SCHED_IDLE; lowest to highest are time-shared
// threads with nice values 10, 5, 0, -5 and -10; time critical is real-time (SCHED_FIFO). A
// raise the system refuses (real-time or a nice value below 0 without the right to it) is
// silently not applied and is not a failure.
class FThread
{
public:
    // Level 2, all processors, not started. The name is copied.
    explicit FThread(const char* name);
    FThread(const FThread&) = delete;
    FThread& operator=(const FThread&) = delete;
    virtual ~FThread();

    // Stores the level (0 to 5). Before start (or after terminate) answers true; the level is
    // applied by start. Otherwise false for a level outside 0 to 5 or when it cannot be set.
    // Owning thread.
    virtual bool setPriority(int32_t level);
    // The thread's body, run on the new thread; its answer is the thread's exit code.
    virtual uint32_t run() { return 0; }

    // Creates the thread held back, names it, applies the stored level, then lets it run. Call
    // once, after the derived class's fields are built; a failed creation is not reported
    // (getHandle answers 0, waitForEnd true at once), and start may then be called again.
    // Owning thread.
    void start();
    // Stores the processor index (-1: all processors of the process). False before start, for
    // another negative index, or when processor (numbered as the system numbers them) is not one
    // the process may use. Owning thread.
    bool setAffinity(int32_t processor);
    // The same for whichever thread calls, started here or not (a driver's callback thread).
    static bool setCallingThreadAffinity(int32_t processor);
    // Ends an earlier real-time registration of the calling thread, then, when enable is set,
    // makes the calling thread real-time ("Pro Audio"; critical is the higher of its two
    // priorities) when the system allows it, else leaves it as it is. Then re-applies the stored
    // affinity and answers that result. Call on the thread itself, from run.
    bool setProAudioPriority(bool enable, bool critical);
    // True when the process may make threads real-time.
    static bool isProAudioAvailable();
    // True when the thread has ended within the time (negative: no limit), or was never started,
    // or has no handle. False when called on the thread itself. Owning thread.
    bool waitForEnd(int32_t milliseconds);
    // Gives up a thread that did not end in time. A thread cannot be killed safely here: it is
    // let go and keeps running until its body returns (a thread that has not yet entered run
    // never enters it). Its body must not use anything the owner frees afterwards. Owning thread.
    void terminate();
    // Makes the object stand for the calling thread, which it did not start (the main thread):
    // marked started, holding that thread's handle and identifier, at the stored level. Waiting
    // for it answers false, giving it up and destroying the object leave the thread alone. Call
    // once, instead of start, on that thread.
    void adoptCallingThread();
    // True on the thread this object started.
    bool isCurrentThread() const;
    // The kernel thread id from start until the thread has been waited for or given up, else 0.
    ThreadHandle getHandle() const;

    int32_t getPriority() const { return priority_; }
    int32_t getAffinity() const { return affinity_; }
    // The name as given; the system sees its first 15 bytes in UTF-8.
    const String& getName() const { return name_; }

    // The thread priority of a level under the current process priority class (see
    // setProcessHighPriority), or kThreadPriorityInvalid for a level outside 0 to 5.
    static int32_t priorityForLevel(int32_t level);

private:
    struct Launch;
    static void* entry(void* argument);

    int32_t priority_ = 2;
    int32_t affinity_ = -1;
    bool started_ = false;
    bool hasHandle_ = false;
    bool joined_ = false;
    pthread_t thread_{};
    ThreadHandle threadId_ = 0;
    std::shared_ptr<Launch> launch_;
    // The calling thread's scheduling before setProAudioPriority made it real-time.
    bool proAudioRegistered_ = false;
    int proAudioPolicy_ = 0;
    int proAudioParameter_ = 0;
    String name_;
};

// Sets the priority level 0 to 5 of any thread of the process, such as one that
// ThreadSnapshot::openNewThread answers; the same rules as FThread::setPriority.
bool setThreadPriority(ThreadHandle thread, int32_t level);

// Switches the process priority class between high and normal; it selects the table by which
// levels become thread priorities for threads whose priority is set afterwards. Answers true.
bool setProcessHighPriority(bool high);
// False: the system has no dynamic priority boost to switch.
bool setProcessPriorityBoost(bool enable);

// The processors of the machine and those the process may run on.
struct ProcessorInfo
{
    // The machine's, and the set the process started with.
    ProcessorInfo();
    // A machine of processorCount processors online and a process that may run on the processors
    // listed, lowest first; for tests.
    ProcessorInfo(int32_t processorCount, std::vector<int32_t> available);
    // True when the index is below the processor count and the process may run on it.
    bool isAvailable(int32_t index) const;

    int32_t processorCount = 0;
    // 0 when the process's processor set cannot be read.
    int32_t availableCount = 0;
    // The processors the process may run on, lowest first, whatever their numbers: with
    // processors offline some lie at or above processorCount. Empty when the set cannot be read.
    std::vector<int32_t> available;
};

// Finds the threads a system component created behind the caller's back: clear, take, let the
// component create its thread, findNewThreads, then openNewThread(0) when exactly one appeared.
struct ThreadSnapshot
{
    static constexpr int32_t kMaxThreads = 256;
    static constexpr int32_t kMaxNewThreads = 32;

    void clear();
    // Records the threads of the process (at most 256); false when they cannot be listed.
    bool take();
    // Takes a second snapshot and, only when it holds more threads than the first, appends each
    // thread that the first lacks to the new list (at most 32 in all).
    void findNewThreads();
    // The new thread at index, ready for setThreadPriority; 0 for an index outside the list.
    ThreadHandle openNewThread(int32_t index) const;

    uint32_t threads[kMaxThreads] = {};
    int32_t threadCount = 0;
    uint32_t newThreads[kMaxNewThreads] = {};
    int32_t newThreadCount = 0;
};

} // namespace vorn
