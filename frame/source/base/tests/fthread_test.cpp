// Tests of FThread (start, end, priorities, affinity, real-time class), the process-level
// priority switches, ProcessorInfo and ThreadSnapshot.
#include "base/fthread.h"

#include "base/flock.h"
#include "freshprocess.h"
#include "seccompfilter.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// What the kernel reports for one thread. The initial policy of -1 is no real policy, so a value
// that was never filled in matches none of the SCHED_ constants the tests expect.
struct Scheduling
{
    int policy = -1;
    int nice = 0;
};

// A ThreadHandle is the kernel's thread id, which is why it can go straight into these calls: on
// Linux both act on the single thread with that id, not on the process. Id 0 means the calling
// thread, so pass the handle of a thread that is still running, or the answer describes the
// caller.
Scheduling schedulingOf(ThreadHandle thread)
{
    Scheduling s;
    s.policy = sched_getscheduler(pid_t(thread));
    // getpriority may return -1 as a valid niceness, so errno is the only thing that can tell that
    // value from a failure, and it has to be cleared beforehand.
    errno = 0;
    s.nice = getpriority(PRIO_PROCESS, id_t(thread));
    return s;
}

// A thread whose body runs a given function on the new thread, then waits until stopped.
class TestThread : public FThread
{
public:
    explicit TestThread(const char* name = "Test Thread", std::function<void(TestThread&)> body = nullptr)
        : FThread(name), body_(std::move(body))
    {
    }
    // The wait belongs in this destructor and not in the base class: run() uses body_ and
    // stopEvent_, which are destroyed before ~FThread begins. It also works for an object that was
    // never started, because waitForEnd then answers at once, and after a test has already called
    // stop().
    ~TestThread() override
    {
        stop();
        waitForEnd(-1);
    }

    // Records everything about its own thread first, then runs the body, then signals inRun. A
    // test that has waited for inRun may therefore read the plain fields, and whatever the body
    // wrote, without a lock. A body that blocks holds the signal back until it returns.
    uint32_t run() override
    {
        runs.fetch_add(1);
        scheduling = schedulingOf(ThreadHandle(gettid()));
        // Linux keeps at most 16 bytes of a thread name, the closing zero included.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        systemName = name;
        ranOnItself = isCurrentThread();
        if (body_)
            body_(*this);
        inRun.signal();
        // The flag decides and the event merely shortens the wait: after a timeout or a leftover
        // signal the loop looks at the flag again.
        while (!stopRequested_.load())
            stopEvent_.waitFor(1000);
        return 7;
    }

    // Asks the thread to leave run() but does not wait for it. The flag is set before the signal,
    // otherwise the thread could wake, still read false and sleep for another full round.
    void stop()
    {
        stopRequested_ = true;
        stopEvent_.signal();
    }

    // Atomic because it may be read at any moment. The plain fields below are written before inRun
    // is signalled and are to be read only after waiting for it.
    std::atomic<int32_t> runs{0};
    FAutoEvent inRun;
    Scheduling scheduling;
    std::string systemName;
    bool ranOnItself = false;

private:
    std::function<void(TestThread&)> body_;
    std::atomic<bool> stopRequested_{false};
    FAutoEvent stopEvent_;
};

// Follows the handle through a whole life: 0 before start, the new thread's id as soon as start
// returns, and 0 again once a wait has seen the end. The wait limits are 0 to ask without
// blocking, a positive number for a timed wait and -1 for no limit.
TEST(FThread, RunsItsBodyOnItsOwnThreadUntilTheOwnerEndsIt)
{
    TestThread thread;
    EXPECT_FALSE(thread.isCurrentThread());
    EXPECT_EQ(thread.getHandle(), 0u);
    thread.start();
    ASSERT_NE(thread.getHandle(), 0u);
    EXPECT_NE(thread.getHandle(), uint32_t(gettid()));
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    EXPECT_TRUE(thread.ranOnItself);
    EXPECT_FALSE(thread.isCurrentThread());
    EXPECT_FALSE(thread.waitForEnd(0));
    EXPECT_FALSE(thread.waitForEnd(20));

    thread.stop();
    EXPECT_TRUE(thread.waitForEnd(-1));
    // The end can be asked for repeatedly: a second wait finds nothing left to wait for and still
    // answers true.
    EXPECT_TRUE(thread.waitForEnd(0));
    EXPECT_EQ(thread.getHandle(), 0u);
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(FThread, StartsOnlyOnce)
{
    TestThread thread;
    thread.start();
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    thread.stop();
    // The count is read after the end, so it covers the complete run: a second start that ran the
    // body again would make it 2.
    ASSERT_TRUE(thread.waitForEnd(10000));
    EXPECT_EQ(thread.runs.load(), 1);
}

// The destructor of TestThread relies on this: with -1 it would otherwise block forever on an
// object that was never started.
TEST(FThread, WaitForEndOfAThreadNeverStartedAnswersAtOnce)
{
    TestThread thread;
    EXPECT_TRUE(thread.waitForEnd(-1));
    EXPECT_TRUE(thread.waitForEnd(0));
}

TEST(FThread, WaitForEndOnTheThreadItselfAnswersFalse)
{
    // Starts as true, so the test also fails if the body never ran. Declared before the thread
    // because the body writes to it: locals are destroyed in reverse order, so the thread ends
    // first.
    bool answer = true;
    TestThread thread("Self Wait", [&](TestThread& self) { answer = self.waitForEnd(10); });
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    EXPECT_FALSE(answer);
}

TEST(FThread, AnAdoptedObjectStandsForTheCallingThreadWithoutOwningIt)
{
    auto adopted = std::make_unique<FThread>("GUI");
    adopted->adoptCallingThread();
    EXPECT_TRUE(adopted->isCurrentThread());
    EXPECT_EQ(adopted->getHandle(), ThreadHandle(gettid()));
    EXPECT_EQ(adopted->getPriority(), 2);
    bool elsewhere = true;
    bool waited = true;
    // On its own thread waitForEnd answers false in any case, as a thread cannot wait for itself.
    // Asking from a second thread shows that the adopted thread really counts as running. Both
    // flags start as true, the opposite of what is expected.
    std::thread other([&] {
        elsewhere = adopted->isCurrentThread();
        waited = adopted->waitForEnd(0);
    });
    other.join();
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(waited) << "the adopted thread runs until the process ends";
    EXPECT_FALSE(adopted->waitForEnd(0));
    // Giving it up and destroying it leave the calling thread alone: nothing detaches a thread
    // the object did not start.
    adopted->terminate();
    EXPECT_EQ(adopted->getHandle(), 0u);
    adopted.reset();
}

TEST(FThread, TheSystemSeesTheFirstFifteenBytesOfTheName)
{
    TestThread thread("VST Realtime Slave 3");
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    // The name has 20 characters; 15 of them fit beside the closing zero, which cuts "Slave" after
    // "Sl". The object itself keeps the full name.
    EXPECT_EQ(thread.systemName, "VST Realtime Sl");
    EXPECT_STREQ(thread.getName().text8(), "VST Realtime Slave 3");

    // Text of the system code page reaches the system as UTF-8, never cut inside a character.
    TestThread accented("Caf\xE9 Threads \xE9\xE9");
    accented.start();
    ASSERT_TRUE(accented.inRun.waitFor(10000));
    // In UTF-8 each \xE9 becomes two bytes. "Caf" takes 3, the accented letter 2, " Threads " 9,
    // which makes 14. The next accented letter would need bytes 15 and 16, so it is dropped whole
    // and the name ends at 14 bytes instead of 15.
    EXPECT_EQ(accented.systemName, "Caf\xC3\xA9 Threads ");
}

TEST(FThread, PriorityLevelsFollowTheTableOfTheProcessClass)
{
    struct Case
    {
        int32_t level, normalClass, highClass;
    };
    // In the high class, levels 1 to 4 each map one step lower than in the normal class, for
    // example level 3 from above normal to normal. Levels 0 and 5 are the same in both, and
    // numbers outside 0 to 5 give the invalid value.
    const Case cases[] = {
        {0, kThreadPriorityIdle, kThreadPriorityIdle},
        {1, kThreadPriorityBelowNormal, kThreadPriorityLowest},
        {2, kThreadPriorityNormal, kThreadPriorityBelowNormal},
        {3, kThreadPriorityAboveNormal, kThreadPriorityNormal},
        {4, kThreadPriorityHighest, kThreadPriorityAboveNormal},
        {5, kThreadPriorityTimeCritical, kThreadPriorityTimeCritical},
        {-1, kThreadPriorityInvalid, kThreadPriorityInvalid},
        {6, kThreadPriorityInvalid, kThreadPriorityInvalid},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(setProcessHighPriority(false));
        EXPECT_EQ(FThread::priorityForLevel(c.level), c.normalClass) << c.level;
        EXPECT_TRUE(setProcessHighPriority(true));
        EXPECT_EQ(FThread::priorityForLevel(c.level), c.highClass) << c.level;
    }
    // The class is state of the whole process. Left high, it would change the mapping for later
    // tests, which expect niceness 5 for level 1.
    setProcessHighPriority(false);
    EXPECT_FALSE(setProcessPriorityBoost(false));
}

TEST(FThread, LevelsBelowNormalAreAppliedByStartAndLater)
{
    struct Case
    {
        int32_t level;
        int policy;
        int nice;
    };
    // Lowering is always permitted, so these hold on any machine.
    const Case cases[] = {{0, SCHED_IDLE, 0}, {1, SCHED_OTHER, 5}, {2, SCHED_OTHER, 0}};
    for (const Case& c : cases) {
        TestThread thread;
        // Set before start, the level is only stored; start applies it. The thread reads its own
        // scheduling at the top of run(), so the value must be in force before the body begins.
        EXPECT_TRUE(thread.setPriority(c.level));
        thread.start();
        ASSERT_TRUE(thread.inRun.waitFor(10000));
        EXPECT_EQ(thread.scheduling.policy, c.policy) << c.level;
        // Niceness is compared for the time-shared policy alone; for SCHED_IDLE the policy is the
        // whole expectation.
        if (c.policy == SCHED_OTHER) {
            EXPECT_EQ(thread.scheduling.nice, c.nice) << c.level;
        }
    }

    TestThread thread;
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    EXPECT_TRUE(thread.setPriority(1));
    EXPECT_EQ(schedulingOf(thread.getHandle()).nice, 5);
    // The class is consulted when setPriority is called: level 1 now maps to the lowest priority,
    // niceness 10 instead of 5. Switching the class back leaves the thread at 10, so a class
    // change does not reach threads that were set earlier. The steps go 5, 10, idle, always
    // downwards, which needs no privilege.
    setProcessHighPriority(true);
    EXPECT_TRUE(thread.setPriority(1));
    setProcessHighPriority(false);
    EXPECT_EQ(schedulingOf(thread.getHandle()).nice, 10);
    EXPECT_TRUE(thread.setPriority(0));
    EXPECT_EQ(schedulingOf(thread.getHandle()).policy, SCHED_IDLE);
}

TEST(FThread, LevelOutOfRangeIsStoredButNotApplied)
{
    TestThread thread;
    // Without a running thread there is nothing to apply, so even a level outside 0 to 5 is
    // accepted and stored. Once the thread runs, the same call answers false.
    EXPECT_TRUE(thread.setPriority(6));
    EXPECT_EQ(thread.getPriority(), 6);
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    // start applied 6, which changed nothing: the thread runs as a new thread does, with the
    // niceness of the thread that made it.
    EXPECT_EQ(thread.scheduling.policy, SCHED_OTHER);
    EXPECT_EQ(thread.scheduling.nice, schedulingOf(ThreadHandle(gettid())).nice);
    EXPECT_FALSE(thread.setPriority(-1));
    EXPECT_FALSE(thread.setPriority(6));
    EXPECT_EQ(thread.getPriority(), 6);
}

TEST(FThread, RaisedLevelsNeverFailAndAreRealTimeWhenAllowed)
{
    FAutoEvent proceed;
    // The body blocks, so the thread does nothing else while its level is changed from outside. Up
    // to proceed.signal() use EXPECT and not ASSERT: an early return would leave the destructor of
    // the thread waiting for a body that never finishes.
    TestThread thread("Raised", [&](TestThread&) { proceed.wait(); });
    thread.start();
    EXPECT_TRUE(thread.setPriority(3));
    EXPECT_TRUE(thread.setPriority(4));
    EXPECT_TRUE(thread.setPriority(5));
    // setPriority answers true with or without real-time rights, so the policy has to be read from
    // the kernel to see which of the two happened.
    const Scheduling scheduling = schedulingOf(thread.getHandle());
    if (FThread::isProAudioAvailable()) {
        EXPECT_EQ(scheduling.policy, SCHED_FIFO);
    } else {
        EXPECT_NE(scheduling.policy, SCHED_FIFO);
    }
    // Back to a time-shared level before the thread does anything more.
    EXPECT_TRUE(thread.setPriority(2));
    EXPECT_EQ(schedulingOf(thread.getHandle()).policy, SCHED_OTHER);
    proceed.signal();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
}

#if defined(__x86_64__)
// An unprivileged user's real-time limit, made in a child process by a seccomp trap whose handler
// stands for the kernel: a real-time priority above kRealTimeLimit is refused with EPERM, a lower
// one is set through sched_setattr, and the limit reads as kRealTimeLimit. Only real-time policies
// are trapped: a thread's start sets its policy while its creator blocks every signal, where a
// trap would end the process.
constexpr int kRealTimeLimit = 30;

struct SchedulingAttributes // the kernel's struct sched_attr
{
    // The kernel reads the size first to learn which layout the caller uses. The fields add up to
    // 48 bytes without padding, so their order and widths must stay as they are.
    uint32_t size = sizeof(SchedulingAttributes);
    uint32_t policy = 0;
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t priority = 0;
    uint64_t runtime = 0, deadline = 0, period = 0;
};

// Runs in place of the trapped system call. On x86-64 the arguments are in RDI, RSI, RDX and R10,
// and whatever is left in RAX becomes the call's result, a negative errno value meaning failure.
void answerAsALimitedUser(int, siginfo_t* info, void* context)
{
    greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    // The interrupted code expects errno unchanged by a signal, while the system call made below
    // may set it.
    const int savedErrno = errno;
    long answer = -ENOSYS;
    if (info->si_syscall == __NR_sched_setscheduler) {
        const auto* param = reinterpret_cast<const sched_param*>(registers[REG_RDX]);
        if (param->sched_priority > kRealTimeLimit) {
            answer = -EPERM;
        } else {
            SchedulingAttributes attributes;
            attributes.policy = uint32_t(registers[REG_RSI]);
            attributes.priority = uint32_t(param->sched_priority);
            // sched_setattr has its own call number, which the filter lets through, so the handler
            // does not trap itself. syscall() reports failure as -1 with errno, and this turns it
            // back into the kernel's negative form.
            answer = ::syscall(__NR_sched_setattr, registers[REG_RDI], &attributes, 0) == 0 ? 0 : -errno;
        }
    } else if (info->si_syscall == __NR_prlimit64) {
        // Only reads and writes of the real-time limit are trapped.
        auto* old = reinterpret_cast<rlimit*>(registers[REG_R10]);
        // RDX points to the new limit, so a non-zero value is an attempt to change it, which is
        // refused. Otherwise the call is a read, and R10 says where to put the answer, if
        // anywhere.
        if (registers[REG_RDX] != 0) {
            answer = -EPERM;
        } else {
            if (old)
                *old = rlimit{rlim_t(kRealTimeLimit), rlim_t(kRealTimeLimit)};
            answer = 0;
        }
    }
    registers[REG_RAX] = answer;
    errno = savedErrno;
}

// Whether a thread of this process may run at the real-time priority.
bool kernelTakesRealTime(int priority)
{
    bool taken = false;
    std::thread([&] {
        const sched_param realTime{priority};
        taken = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime) == 0;
    }).join();
    return taken;
}

// The handler goes in before the filter: a trapped call without a SIGSYS handler ends the process.
bool limitRealTimeAsAnUnprivilegedUser()
{
    struct sigaction action{};
    action.sa_sigaction = &answerAsALimitedUser;
    action.sa_flags = SA_SIGINFO;
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        return false;
    // Jump offsets count the instructions skipped after the next one, so adding or removing a line
    // means recounting. With 0, 5 any call but sched_setscheduler lands on the __NR_getrlimit
    // test; after a match, args[1] is the policy, and only SCHED_FIFO and SCHED_RR reach the trap.
    // For prlimit64, args[1] is the resource. getrlimit is answered with ENOSYS, leaving prlimit64
    // as the way to read the limit.
    sock_filter trap[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sched_setscheduler, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SCHED_FIFO, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SCHED_RR, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrlimit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | uint32_t(ENOSYS)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prlimit64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, RLIMIT_RTPRIO, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installSeccompFilter(trap);
}

// Needs a process of its own because an installed seccomp filter cannot be removed and would stay
// in force for the tests that follow.
TEST(FThread, RealTimeLevelsAboveTheProcessLimitRunAtTheLimit)
{
    // Real-time levels sit above such a limit (often 20 or so): asked for whole they were refused,
    // and the thread ran with no real time at all.
    runInFreshProcess([] {
        // The probe starts a real-time thread, which the trap would end; and the trap's handler
        // sets the priorities it lets pass through the kernel, whose own limit may lie lower.
        if (!FThread::isProAudioAvailable() || !kernelTakesRealTime(kRealTimeLimit))
            GTEST_SKIP() << "no real-time scheduling at priority " << kRealTimeLimit << " on this machine";
        ASSERT_TRUE(limitRealTimeAsAnUnprivilegedUser());
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_RTPRIO, &limit), 0);
        ASSERT_EQ(limit.rlim_cur, rlim_t(kRealTimeLimit));

        FAutoEvent proceed;
        TestThread raised("Raised", [&](TestThread&) { proceed.wait(); });
        raised.start();
        // Level 5 asks for more than the limit of 30. The thread must end up in SCHED_FIFO at
        // exactly 30, neither refused nor lower.
        EXPECT_TRUE(raised.setPriority(5));
        sched_param param{};
        EXPECT_EQ(sched_getparam(pid_t(raised.getHandle()), &param), 0);
        EXPECT_EQ(sched_getscheduler(pid_t(raised.getHandle())), SCHED_FIFO);
        EXPECT_EQ(param.sched_priority, kRealTimeLimit);
        proceed.signal();

        for (const bool critical : {false, true}) {
            int policy = -1;
            sched_param audio{};
            // Read inside the body, between switching on and switching off, since the class
            // applies to the calling thread. With critical false or true the request is expected
            // to be cut to the same 30.
            TestThread thread("Pro Audio", [&](TestThread& self) {
                self.setProAudioPriority(true, critical);
                pthread_getschedparam(pthread_self(), &policy, &audio);
                self.setProAudioPriority(false, false);
            });
            thread.start();
            ASSERT_TRUE(thread.inRun.waitFor(10000));
            EXPECT_EQ(policy, SCHED_FIFO) << "critical " << critical;
            EXPECT_EQ(audio.sched_priority, kRealTimeLimit) << "critical " << critical;
        }
    });
}
#endif

// Linux hands a creator's policy and processor mask on to the threads it makes. The creator is
// given both an unusual policy, where allowed, and a mask of one processor, so that either one
// leaking into the new thread would show.
TEST(FThread, NewThreadStartsAsANormalThreadWhateverItsCreatorRunsAt)
{
    TestThread* created = nullptr;
    TestThread creator("Creator", [&](TestThread&) {
        cpu_set_t one;
        CPU_ZERO(&one);
        sched_getaffinity(0, sizeof(one), &one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &one)) {
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof(one), &one);
        // On the heap because it has to outlive the body that makes it; the test deletes it, which
        // also stops it and waits for it. The creator waits for its inRun before signalling its
        // own, so the recorded scheduling is complete when the test reads it.
        created = new TestThread("Created");
        created->start();
        created->inRun.waitFor(10000);
    });
    // Real-time when the system allows it, and pinned to one processor.
    creator.setPriority(5);
    creator.start();
    ASSERT_TRUE(creator.inRun.waitFor(10000));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->scheduling.policy, SCHED_OTHER);
    cpu_set_t process, mask;
    ASSERT_EQ(sched_getaffinity(getpid(), sizeof(process), &process), 0);
    ASSERT_EQ(sched_getaffinity(pid_t(created->getHandle()), sizeof(mask), &mask), 0);
    EXPECT_TRUE(CPU_EQUAL(&process, &mask));
    delete created;
}

// Looks at processors 0 to 63 only and answers -1 if none of them is in the mask.
int firstCpuOf(const cpu_set_t& mask)
{
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            return cpu;
    return -1;
}

// The counterpart for a processor outside the mask, also within 0 to 63; -1 means all 64 are
// present, and the caller then skips its check.
int firstCpuMissingFrom(const cpu_set_t& mask)
{
    for (int cpu = 0; cpu < 64; ++cpu)
        if (!CPU_ISSET(cpu, &mask))
            return cpu;
    return -1;
}

TEST(FThread, AffinityPinsToOneProcessorOrToTheWholeProcess)
{
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(getpid(), sizeof(process), &process), 0);
    const int cpu = firstCpuOf(process);
    ASSERT_GE(cpu, 0);

    TestThread thread;
    // Without a thread nothing can be pinned, so the answer is false, yet the wish is kept and
    // getAffinity returns it.
    EXPECT_FALSE(thread.setAffinity(cpu));
    EXPECT_EQ(thread.getAffinity(), cpu);
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));

    cpu_set_t mask;
    EXPECT_TRUE(thread.setAffinity(cpu));
    ASSERT_EQ(sched_getaffinity(pid_t(thread.getHandle()), sizeof(mask), &mask), 0);
    EXPECT_EQ(CPU_COUNT(&mask), 1);
    EXPECT_TRUE(CPU_ISSET(cpu, &mask));
    // Index 64 + n is processor 64 + n, not processor n again: on a machine of more than 64
    // processors a pin folded into 64 bits would share a processor.
    EXPECT_EQ(thread.setAffinity(cpu + 64), bool(CPU_ISSET(cpu + 64, &process)));
    ASSERT_EQ(sched_getaffinity(pid_t(thread.getHandle()), sizeof(mask), &mask), 0);
    // If cpu is 0 on a machine with 8 processors, index 64 does not exist: the call fails and the
    // earlier pin to processor 0 must still stand. Where processor 64 belongs to the process, the
    // pin moves there.
    EXPECT_TRUE(CPU_ISSET(cpu + 64, &process) ? CPU_ISSET(cpu + 64, &mask) : CPU_ISSET(cpu, &mask));

    // -1 stands for every processor of the process; lower numbers are refused.
    EXPECT_TRUE(thread.setAffinity(-1));
    ASSERT_EQ(sched_getaffinity(pid_t(thread.getHandle()), sizeof(mask), &mask), 0);
    EXPECT_TRUE(CPU_EQUAL(&process, &mask));

    EXPECT_FALSE(thread.setAffinity(-2));
    const int missing = firstCpuMissingFrom(process);
    if (missing >= 0) {
        EXPECT_FALSE(thread.setAffinity(missing));
    }
}

// Asking Linux for the affinity of the process id yields the main thread's mask. Once the main
// thread is pinned, that mask no longer describes the process, so the full set must be known some
// other way.
TEST(FThread, AMainThreadPinnedLaterNarrowsNeitherTheProcessNorNewThreads)
{
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(getpid(), sizeof(process), &process), 0);
    if (CPU_COUNT(&process) < 2)
        GTEST_SKIP() << "needs two processors";
    ASSERT_EQ(getpid(), pid_t(gettid())) << "runs on the main thread";
    const int cpu = firstCpuOf(process);
    // Taken before the pin, like the process mask above, so that there is an unpinned value to
    // compare with.
    const int32_t available = ProcessorInfo().availableCount;

    ASSERT_TRUE(FThread::setCallingThreadAffinity(cpu));
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    EXPECT_EQ(CPU_COUNT(&mask), 1);
    EXPECT_EQ(ProcessorInfo().availableCount, available);
    TestThread thread;
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    ASSERT_EQ(sched_getaffinity(pid_t(thread.getHandle()), sizeof(mask), &mask), 0);
    EXPECT_TRUE(CPU_EQUAL(&process, &mask)) << "a new thread runs on every processor of the process";

    // Has to bring back the full set and not the narrowed mask of the moment. It also frees the
    // main thread for the tests that run after this one.
    EXPECT_TRUE(FThread::setCallingThreadAffinity(-1));
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    EXPECT_TRUE(CPU_EQUAL(&process, &mask));
    EXPECT_FALSE(FThread::setCallingThreadAffinity(-2));
}

TEST(FThread, ProAudioRegistersTheCallingThreadAndReappliesTheAffinity)
{
    struct Seen
    {
        bool enabled = false;
        int policyEnabled = -1;
        bool disabled = false;
        int policyDisabled = -1;
    } seen;
    TestThread thread("Pro Audio", [&](TestThread& self) {
        // Switching on answers true even where real time is not available; the policy shows
        // whether it took effect. It is read with id 0, the calling thread, and so inside the
        // body.
        seen.enabled = self.setProAudioPriority(true, true);
        seen.policyEnabled = sched_getscheduler(0);
        seen.disabled = self.setProAudioPriority(false, false);
        seen.policyDisabled = sched_getscheduler(0);
    });
    thread.start();
    ASSERT_TRUE(thread.inRun.waitFor(10000));
    EXPECT_TRUE(seen.enabled);
    EXPECT_EQ(seen.policyEnabled, FThread::isProAudioAvailable() ? SCHED_FIFO : SCHED_OTHER);
    EXPECT_TRUE(seen.disabled);
    EXPECT_EQ(seen.policyDisabled, SCHED_OTHER);

    // On an object without a thread the re-applied affinity fails, whatever the class did.
    bool answer = true;
    int policyAfter = -1;
    // The class applies to the thread that makes the call and not to the object's thread, so a
    // temporary thread takes it on and the test's own thread is left out of it.
    std::thread([&] {
        TestThread idle;
        answer = idle.setProAudioPriority(true, false);
        idle.setProAudioPriority(false, false);
        policyAfter = sched_getscheduler(0);
    }).join();
    EXPECT_FALSE(answer);
    EXPECT_EQ(policyAfter, SCHED_OTHER);
}

// A body that blocks on events the test owns and, once released, touches nothing of the object.
class StuckThread : public FThread
{
public:
    // Both arguments stay the property of the test and must live until the thread has set
    // finished, which happens after this object is deleted.
    StuckThread(FAutoEvent& release, std::atomic<bool>& finished)
        : FThread("Stuck"), release_(&release), finished_(&finished)
    {
    }
    uint32_t run() override
    {
        // Copied to locals before blocking: the test deletes the object while this thread waits,
        // so members must not be read after release->wait().
        FAutoEvent* release = release_;
        std::atomic<bool>* finished = finished_;
        entered.signal();
        release->wait();
        *finished = true;
        return 0;
    }
    FAutoEvent entered;

private:
    FAutoEvent* release_;
    std::atomic<bool>* finished_;
};

TEST(FThread, TerminateGivesUpAThreadThatDidNotEndInTime)
{
    FAutoEvent release;
    std::atomic<bool> finished{false};
    auto* thread = new StuckThread(release, finished);
    thread->start();
    ASSERT_TRUE(thread->entered.waitFor(10000));
    EXPECT_FALSE(thread->waitForEnd(20));
    // Gives up the handle without stopping the thread. From here the object behaves like one never
    // started: handle 0, waits that answer true at once, and a setPriority that merely stores.
    thread->terminate();
    EXPECT_EQ(thread->getHandle(), 0u);
    EXPECT_TRUE(thread->waitForEnd(0));
    EXPECT_TRUE(thread->setPriority(3));
    delete thread;

    // The given-up thread still runs to the end of its body.
    release.signal();
    // The thread still uses release and finished, which are locals of this test, so the test stays
    // until finished is set, for at least ten seconds before it gives up.
    for (int i = 0; i < 10000 && !finished; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(finished);
}

TEST(ProcessorInfo, CountsTheProcessorsTheProcessMayUse)
{
    const ProcessorInfo info;
    EXPECT_GE(info.processorCount, 1);
    ASSERT_GE(info.availableCount, 1);
    // With processors offline, some of the set lie at or above the count: the list holds them all.
    ASSERT_EQ(static_cast<int32_t>(info.available.size()), info.availableCount);
    EXPECT_TRUE(std::is_sorted(info.available.begin(), info.available.end()));
    // isAvailable and the list are two views of the same set and must agree for each index below
    // the count, including processors the process may not use.
    for (int32_t i = 0; i < info.processorCount; ++i) {
        const bool listed = std::find(info.available.begin(), info.available.end(), i) != info.available.end();
        EXPECT_EQ(info.isAvailable(i), listed) << i;
    }
    EXPECT_FALSE(info.isAvailable(-1));
    EXPECT_FALSE(info.isAvailable(info.processorCount));
}

// Threads that record their ids and wait until released.
class Crowd
{
public:
    // Returns only when every thread has added its id: each releases arrived_ once, and the
    // constructor takes it count times. After that nobody writes to ids, so tests read it without
    // the mutex.
    explicit Crowd(int count)
    {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                {
                    std::lock_guard<std::mutex> guard(mutex_);
                    ids.push_back(uint32_t(gettid()));
                }
                arrived_.release(1);
                leave_.wait(-1);
            });
        }
        for (int i = 0; i < count; ++i)
            arrived_.wait(-1);
    }
    // One release per thread, then the joins, all before the members go, since the threads are
    // blocked on leave_ until then.
    ~Crowd()
    {
        leave_.release(int32_t(threads_.size()));
        for (std::thread& thread : threads_)
            thread.join();
    }
    std::vector<uint32_t> ids;

private:
    std::mutex mutex_;
    FSemaphore arrived_{0};
    FSemaphore leave_{0};
    std::vector<std::thread> threads_;
};

bool contains(const uint32_t* ids, int32_t count, uint32_t id)
{
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

TEST(ThreadSnapshot, FindsTheThreadsThatAppearedSinceTheSnapshot)
{
    ThreadSnapshot snapshot;
    snapshot.clear();
    ASSERT_TRUE(snapshot.take());
    EXPECT_TRUE(contains(snapshot.threads, snapshot.threadCount, uint32_t(gettid())));
    // Nothing counts as new until findNewThreads has run, so index 0 is still out of range and
    // gives handle 0.
    EXPECT_EQ(snapshot.openNewThread(0), 0u);

    Crowd crowd(2);
    snapshot.findNewThreads();
    ASSERT_EQ(snapshot.newThreadCount, 2);
    // Only membership is checked, because the order in which the new threads are listed need not
    // match the order in which they recorded their ids.
    for (uint32_t id : crowd.ids)
        EXPECT_TRUE(contains(snapshot.newThreads, snapshot.newThreadCount, id));
    EXPECT_NE(snapshot.openNewThread(0), 0u);
    // With two new threads the valid indexes are 0 and 1; 2 is the first one past the end.
    EXPECT_EQ(snapshot.openNewThread(2), 0u);
    EXPECT_EQ(snapshot.openNewThread(-1), 0u);

    // The pattern of the callers: set the new thread's priority through the opened handle.
    EXPECT_TRUE(setThreadPriority(snapshot.openNewThread(1), 1));
    // Level 1 gives niceness 5 only in the normal process class, which tests that raise the class
    // must restore.
    EXPECT_EQ(schedulingOf(snapshot.openNewThread(1)).nice, 5);
    EXPECT_FALSE(setThreadPriority(snapshot.openNewThread(1), 6));
    EXPECT_FALSE(setThreadPriority(0, 2));

    snapshot.clear();
    EXPECT_EQ(snapshot.threadCount, 0);
    EXPECT_EQ(snapshot.newThreadCount, 0);
}

TEST(ThreadSnapshot, NothingIsNewWhenNoThreadWasAdded)
{
    ThreadSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    snapshot.findNewThreads();
    EXPECT_EQ(snapshot.newThreadCount, 0);
}

TEST(ThreadSnapshot, KeepsAtMostItsLimits)
{
    ThreadSnapshot snapshot;
    ASSERT_TRUE(snapshot.take());
    // Eight more than the list of new threads can hold: the count has to stop exactly at the
    // limit.
    Crowd few(ThreadSnapshot::kMaxNewThreads + 8);
    snapshot.findNewThreads();
    EXPECT_EQ(snapshot.newThreadCount, ThreadSnapshot::kMaxNewThreads);

    // These threads alone reach the limit, and with the first crowd and the test's own thread the
    // process is over it. take() still succeeds and fills the list to its limit.
    Crowd many(ThreadSnapshot::kMaxThreads);
    ASSERT_TRUE(snapshot.take());
    EXPECT_EQ(snapshot.threadCount, ThreadSnapshot::kMaxThreads);
}

} // namespace
} // namespace vorn
