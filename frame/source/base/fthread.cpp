// Threads, priorities, affinity, processor counts and thread snapshots over pthreads.
#include "base/fthread.h"

#include "base/flock.h"
#include "base/textconvert.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace vorn {

namespace {

// Real-time priorities under SCHED_FIFO: the scheduler class for audio sits above time critical.
constexpr int kTimeCriticalRealTime = 75;
constexpr int kProAudioHighRealTime = 80;
constexpr int kProAudioCriticalRealTime = 85;

constexpr int32_t kLevelCount = 6;
constexpr int32_t kNormalClassPriorities[kLevelCount] = {
    kThreadPriorityIdle,   kThreadPriorityBelowNormal, kThreadPriorityNormal,
    kThreadPriorityAboveNormal, kThreadPriorityHighest, kThreadPriorityTimeCritical};
// In any other class the middle levels sit one step lower.
constexpr int32_t kOtherClassPriorities[kLevelCount] = {
    kThreadPriorityIdle,   kThreadPriorityLowest,      kThreadPriorityBelowNormal,
    kThreadPriorityNormal, kThreadPriorityAboveNormal, kThreadPriorityTimeCritical};

std::atomic<bool> gHighPriorityClass{false};

bool isRefusal(int error) { return error == EPERM || error == EACCES; }

// Applies a real-time priority through apply(priority); where the system refuses it and the
// process's real-time limit lies below it (an unprivileged user's limit, often under the audio
// levels), the highest priority the limit allows is taken instead of none.
template <class Apply>
bool applyRealTimeWithinLimit(int priority, Apply&& apply)
{
    if (apply(priority))
        return true;
    if (!isRefusal(errno))
        return false;
    const int error = errno;
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 && limit.rlim_cur < rlim_t(priority))
        return apply(int(limit.rlim_cur));
    errno = error;
    return false;
}

// Applies one thread priority to a thread of the process; raises the system refuses are
// silently left out.
bool applyPriority(ThreadHandle thread, int32_t priority)
{
    const pid_t id = pid_t(thread);
    sched_param param{};
    if (priority == kThreadPriorityTimeCritical) {
        return applyRealTimeWithinLimit(kTimeCriticalRealTime, [id](int level) {
                   const sched_param realTime{level};
                   return sched_setscheduler(id, SCHED_FIFO, &realTime) == 0;
               }) || isRefusal(errno);
    }
    if (priority == kThreadPriorityIdle)
        return sched_setscheduler(id, SCHED_IDLE, &param) == 0;
    if (sched_setscheduler(id, SCHED_OTHER, &param) != 0 && !isRefusal(errno))
        return false;
    return setpriority(PRIO_PROCESS, id_t(id), -5 * priority) == 0 || isRefusal(errno);
}

// The set the process started with: read once, as the program loads, so that a main thread
// that pins itself later (as a driver or rendering thread) does not narrow it.
struct StartMask
{
    StartMask()
    {
        CPU_ZERO(&mask);
        valid = sched_getaffinity(getpid(), sizeof(mask), &mask) == 0;
    }
    cpu_set_t mask;
    bool valid = false;
};

bool readProcessMask(cpu_set_t& mask)
{
    static const StartMask start;
    mask = start.mask;
    return start.valid;
}

// Reads the set before main runs.
const bool gProcessMaskRead = [] {
    cpu_set_t mask;
    return readProcessMask(mask);
}();

// Names the thread for the system: UTF-8, at most 15 bytes, cut between characters.
void setSystemName(pthread_t thread, const String& name)
{
    String text(name);
    text.toWideString(kCodePageSystem);
    text.toMultiByte(kCodePageUtf8);
    const char* utf8 = text.text8();
    const size_t n = utf8CutBefore(utf8, std::strlen(utf8), 15);
    char shortName[16];
    std::memcpy(shortName, utf8, n);
    shortName[n] = 0;
    pthread_setname_np(thread, shortName);
}

// A new thread starts as the system would start one: time-shared at normal priority, on every
// processor of the process, whatever the creating thread runs at.
bool prepareAttributes(pthread_attr_t& attributes)
{
    if (pthread_attr_init(&attributes) != 0)
        return false;
    sched_param param{};
    pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
    pthread_attr_setschedparam(&attributes, &param);
    cpu_set_t mask;
    if (readProcessMask(mask))
        pthread_attr_setaffinity_np(&attributes, sizeof(mask), &mask);
    return true;
}

void* probeBody(void*) { return nullptr; }

bool probeRealTime()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attributes, SCHED_FIFO);
    pthread_attr_setschedparam(&attributes, &param);
    pthread_t probe;
    const bool created = pthread_create(&probe, &attributes, &probeBody, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (created)
        pthread_join(probe, nullptr);
    return created;
}

} // namespace

// What the new thread and its owner share while it starts. It outlives the object when the
// thread is given up before it gets to run.
struct FThread::Launch
{
    FThread* thread = nullptr;
    FSemaphore ready{0};
    FSemaphore resume{0};
    std::atomic<uint32_t> threadId{0};
    std::atomic<bool> abandoned{false};
    std::mutex endMutex;
    std::condition_variable endChanged;
    bool ended = false;
};

FThread::FThread(const char* name) : name_(name) {}

FThread::~FThread()
{
    if (hasHandle_ && !joined_ && launch_) {
        launch_->abandoned = true;
        pthread_detach(thread_);
    }
}

void FThread::adoptCallingThread()
{
    if (started_)
        return;
    started_ = true;
    hasHandle_ = true;
    thread_ = pthread_self();
    threadId_ = uint32_t(gettid());
}

int32_t FThread::priorityForLevel(int32_t level)
{
    if (level < 0 || level >= kLevelCount)
        return kThreadPriorityInvalid;
    return gHighPriorityClass.load() ? kOtherClassPriorities[level] : kNormalClassPriorities[level];
}

bool FThread::setPriority(int32_t level)
{
    priority_ = level;
    if (!hasHandle_)
        return true;
    if (level < 0 || level >= kLevelCount || joined_)
        return false;
    return setThreadPriority(threadId_, level);
}

void* FThread::entry(void* argument)
{
    auto* handed = static_cast<std::shared_ptr<Launch>*>(argument);
    std::shared_ptr<Launch> launch = std::move(*handed);
    delete handed;
    launch->threadId = uint32_t(gettid());
    launch->ready.release(1);
    launch->resume.wait(-1);
    uint32_t exitCode = 0;
    if (!launch->abandoned)
        exitCode = launch->thread->run();
    // From here on the thread touches nothing of the object, which may be gone.
    {
        std::lock_guard<std::mutex> guard(launch->endMutex);
        launch->ended = true;
    }
    launch->endChanged.notify_all();
    return reinterpret_cast<void*>(uintptr_t(exitCode));
}

void FThread::start()
{
    if (started_)
        return;
    started_ = true;

    // A creation the system refuses leaves the object as before, so that a later start tries again.
    std::shared_ptr<Launch> launch;
    try {
        launch = std::make_shared<Launch>();
    } catch (const std::bad_alloc&) {
        started_ = false;
        return;
    }
    launch->thread = this;
    auto* handed = new (std::nothrow) std::shared_ptr<Launch>(launch);
    if (!handed) {
        started_ = false;
        return;
    }

    pthread_attr_t attributes;
    const bool prepared = prepareAttributes(attributes);
    int created = pthread_create(&thread_, prepared ? &attributes : nullptr, &entry, handed);
    if (prepared) {
        pthread_attr_destroy(&attributes);
        // A creator the system keeps from leaving its own class (an idle thread without the
        // right to raise itself) cannot create a normal thread; the new one then runs as it does.
        if (created != 0)
            created = pthread_create(&thread_, nullptr, &entry, handed);
    }
    if (created != 0) {
        delete handed;
        started_ = false;
        return;
    }
    hasHandle_ = true;
    launch_ = launch;

    launch->ready.wait(-1);
    threadId_ = launch->threadId;
    setSystemName(thread_, name_);
    setPriority(priority_);
    launch->resume.release(1);
}

namespace {

// Runs the thread on the processor (-1: on all processors of the process); false for another
// negative index or a processor the process may not use. Processors are numbered as the system
// numbers them, past 64 too: folding the number into a mask of 64 would put two workers of a
// large machine on one processor.
bool pinThread(pthread_t thread, int32_t processor)
{
    cpu_set_t process;
    if (!readProcessMask(process))
        return false;
    cpu_set_t wanted = process;
    if (processor != -1) {
        if (processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &process))
            return false;
        CPU_ZERO(&wanted);
        CPU_SET(processor, &wanted);
    }
    return pthread_setaffinity_np(thread, sizeof(wanted), &wanted) == 0;
}

} // namespace

bool FThread::setAffinity(int32_t processor)
{
    affinity_ = processor;
    if (!hasHandle_ || joined_)
        return false;
    return pinThread(thread_, processor);
}

bool FThread::setCallingThreadAffinity(int32_t processor)
{
    return pinThread(pthread_self(), processor);
}

bool FThread::setProAudioPriority(bool enable, bool critical)
{
    const pthread_t self = pthread_self();
    if (proAudioRegistered_) {
        sched_param param{};
        param.sched_priority = proAudioParameter_;
        pthread_setschedparam(self, proAudioPolicy_, &param);
        proAudioRegistered_ = false;
    }
    if (enable) {
        int policy = 0;
        sched_param previous{};
        if (pthread_getschedparam(self, &policy, &previous) == 0) {
            const auto apply = [self](int level) {
                const sched_param realTime{level};
                const int error = pthread_setschedparam(self, SCHED_FIFO, &realTime);
                errno = error;
                return error == 0;
            };
            if (applyRealTimeWithinLimit(critical ? kProAudioCriticalRealTime : kProAudioHighRealTime, apply)) {
                proAudioRegistered_ = true;
                proAudioPolicy_ = policy;
                proAudioParameter_ = previous.sched_priority;
            }
        }
    }
    return setAffinity(affinity_);
}

bool FThread::isProAudioAvailable()
{
    static const bool available = probeRealTime();
    return available;
}

bool FThread::waitForEnd(int32_t milliseconds)
{
    if (!started_ || !hasHandle_ || joined_)
        return true;
    // An adopted thread was started by no one here and ends with the process.
    if (pthread_equal(thread_, pthread_self()) || !launch_)
        return false;
    {
        // The body's end is signalled by the thread itself; the join that follows only waits for
        // it to return from its entry.
        std::unique_lock<std::mutex> guard(launch_->endMutex);
        const auto hasEnded = [this] { return launch_->ended; };
        if (milliseconds < 0)
            launch_->endChanged.wait(guard, hasEnded);
        else if (!launch_->endChanged.wait_for(guard, std::chrono::milliseconds(milliseconds), hasEnded))
            return false;
    }
    if (pthread_join(thread_, nullptr) != 0)
        return false;
    joined_ = true;
    return true;
}

void FThread::terminate()
{
    if (!hasHandle_)
        return;
    if (!joined_ && launch_) {
        launch_->abandoned = true;
        pthread_detach(thread_);
    }
    hasHandle_ = false;
    joined_ = false;
}

bool FThread::isCurrentThread() const { return threadId_ != 0 && threadId_ == uint32_t(gettid()); }

ThreadHandle FThread::getHandle() const { return hasHandle_ && !joined_ ? threadId_ : 0; }

bool setThreadPriority(ThreadHandle thread, int32_t level)
{
    const int32_t priority = FThread::priorityForLevel(level);
    if (thread == 0 || priority == kThreadPriorityInvalid)
        return false;
    return applyPriority(thread, priority);
}

bool setProcessHighPriority(bool high)
{
    gHighPriorityClass = high;
    return true;
}

bool setProcessPriorityBoost(bool enable) { return false; }

// ProcessorInfo

ProcessorInfo::ProcessorInfo()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    processorCount = online > 0 ? int32_t(online) : 1;
    cpu_set_t mask;
    if (!readProcessMask(mask))
        return;
    availableCount = CPU_COUNT(&mask);
    for (int32_t i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &mask))
            available.push_back(i);
    }
}

ProcessorInfo::ProcessorInfo(int32_t processorCount, std::vector<int32_t> available)
    : processorCount(processorCount), availableCount(int32_t(available.size())), available(std::move(available))
{
}

bool ProcessorInfo::isAvailable(int32_t index) const
{
    return index >= 0 && index < processorCount && std::binary_search(available.begin(), available.end(), index);
}

// ThreadSnapshot

void ThreadSnapshot::clear()
{
    threadCount = 0;
    newThreadCount = 0;
}

bool ThreadSnapshot::take()
{
    threadCount = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    while (threadCount < kMaxThreads) {
        const dirent* task = readdir(tasks);
        if (!task)
            break;
        uint32_t id = 0;
        const char* c = task->d_name;
        for (; *c >= '0' && *c <= '9' && id < 100000000u; ++c)
            id = id * 10 + uint32_t(*c - '0');
        if (*c == 0 && id != 0)
            threads[threadCount++] = id;
    }
    closedir(tasks);
    return true;
}

void ThreadSnapshot::findNewThreads()
{
    ThreadSnapshot second;
    if (!second.take() || second.threadCount <= threadCount)
        return;
    for (int32_t i = 0; i < second.threadCount && newThreadCount < kMaxNewThreads; ++i) {
        bool known = false;
        for (int32_t k = 0; k < threadCount && !known; ++k)
            known = threads[k] == second.threads[i];
        if (!known)
            newThreads[newThreadCount++] = second.threads[i];
    }
}

ThreadHandle ThreadSnapshot::openNewThread(int32_t index) const
{
    return index >= 0 && index < newThreadCount ? newThreads[index] : 0;
}

} // namespace vorn
