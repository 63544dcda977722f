// FSystemProcess: external programs started without a shell, and the thread that watches them.
#include "base/fsystemprocess.h"

#include "base/classfactory.h"
#include "base/flock.h"
#include "base/startthread.h"
#include "base/fthread.h"
#include "base/textconvert.h"
#include "base/tlinkedlist.h"
#include "base/x11connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <string>
#include <thread>

extern char** environ;

namespace vorn {

class MonitorThread;

namespace {

constexpr int32_t kMonitorPeriodMilliseconds = 200;
constexpr int32_t kMonitorWaitMilliseconds = 1000;

FUnknown* createSystemProcess() { return new FSystemProcess; }

// The process-wide state: the processes with a listener, and the one monitor watching them.
// Made on first use and never destroyed, so that a monitor still running at exit finds it.
struct Registry
{
    FLock lock{"FLock"};
    TLinkedList<FSystemProcess*> monitored;
    MonitorThread* monitor = nullptr;
    // In a forked child, the registry it inherited: never used again, but kept, as the child's
    // memory, where it can be reached.
    Registry* inherited = nullptr;
};

Registry* sharedRegistry = nullptr;

// A forked child starts with a registry of its own: it has none of its parent's children to wait
// for and no monitor thread, and the lock may have been held at the fork by a thread the child
// does not have, which would make the child's first start wait for ever.
void renewRegistryInChild()
{
    auto* fresh = new Registry;
    fresh->inherited = sharedRegistry;
    sharedRegistry = fresh;
}

Registry& registry()
{
    static const bool made = [] {
        sharedRegistry = new Registry;
        pthread_atfork(nullptr, nullptr, &renewRegistryInChild);
        return true;
    }();
    static_cast<void>(made);
    return *sharedRegistry;
}

// Text as the system takes it: UTF-8. May throw std::bad_alloc.
std::string toUtf8(const ConstString& text)
{
    const char16_t* wide = text.text16();
    const int32_t needed = wideToMultiByte(kCodePageUtf8, wide, -1, nullptr, 0);
    if (needed <= 1)
        return std::string();
    std::string utf8(static_cast<size_t>(needed), '\0');
    wideToMultiByte(kCodePageUtf8, wide, -1, utf8.data(), needed);
    utf8.resize(static_cast<size_t>(needed - 1));
    return utf8;
}

// Waits for a child that is no longer watched, so that it does not stay behind as a zombie.
void reapLater(pid_t pid)
{
    std::thread reaper;
    if (startThread(reaper, [pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }))
        reaper.detach();
}

// The errors of the window search's own connection (a window that vanished during the search)
// are passed over.
void ignoreSearchError(Display*, const X11Error&) {}

bool windowOfProcess(Display* display, Window window, Atom pidAtom, pid_t pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    const bool match = data && type == XA_CARDINAL && format == 32 && count == 1 &&
                       pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data)
        XFree(data);
    return match;
}

// The first window of the process among the children of parent, then among their children
// (where a window manager keeps the windows it frames), down to depth more levels.
Window findWindowOfProcess(Display* display, Window parent, Atom pidAtom, pid_t pid, int32_t depth)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (windowOfProcess(display, children[i], pidAtom, pid))
            found = children[i];
    }
    for (unsigned int i = 0; i < count && !found && depth > 0; ++i)
        found = findWindowOfProcess(display, children[i], pidAtom, pid, depth - 1);
    if (children)
        XFree(children);
    return found;
}

bool showWindowOfProcess(pid_t pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // A server that goes away during the search fails the search, not the program.
    std::atomic<bool> lost{false};
    noteX11ConnectionLoss(display, lost);
    // Routed, not by a handler of its own: swapping the process-wide handler would race with
    // the other threads' connections and their errors.
    const uint64_t errorRoute = routeX11Errors(display, &ignoreSearchError);
    bool shown = false;
    // On a connection lost during the request Xlib answers an atom it never received.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (!lost.load() && pidAtom != None) {
        if (Window window = findWindowOfProcess(display, DefaultRootWindow(display), pidAtom, pid, 2)) {
            XUnmapWindow(display, window);
            XMapRaised(display, window);
            shown = true;
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
    stopRoutingX11Errors(errorRoute);
    return shown && !lost.load();
}

} // namespace

// What the object knows of its started program.
struct FSystemProcess::ProcessBlock
{
    pid_t pid = 0;
    // The child is ours to wait for: started and not yet given up.
    bool handleOpen = false;
    // The child has ended and has been waited for.
    bool ended = false;
};

// Watches the processes that have a listener; ends itself, releasing its own reference, when
// none is left. Reference-counted through its FObject part.
class MonitorThread : public FThread, public FObject
{
public:
    VORN_DECLARE_TYPE(MonitorThread, FObject)

    MonitorThread() : FThread("FSystemProcess Monitor Thread") {}

    uint32_t run() override
    {
        Registry& shared = registry();
        for (;;) {
            if (shared.lock.tryLock()) {
                reportEnded(shared);
                if (shared.monitored.total() == 0) {
                    // The next start makes a new monitor from here on.
                    if (shared.monitor == this)
                        shared.monitor = nullptr;
                    release();
                    shared.lock.unlock();
                    return 0;
                }
                shared.lock.unlock();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kMonitorPeriodMilliseconds));
        }
    }

protected:
    ~MonitorThread() override
    {
        Registry& shared = registry();
        FScopedLock guard(shared.lock);
        if (shared.monitor == this)
            shared.monitor = nullptr;
    }

private:
    // Under the lock. A listener may change the list, so the walk starts again after each call.
    static void reportEnded(Registry& shared)
    {
        bool told = true;
        while (told) {
            told = false;
            for (auto* node = shared.monitored.firstNode(); node; node = node->next) {
                FSystemProcess* process = node->item;
                if (process->running_ && process->listener_ && process->hasEnded()) {
                    shared.monitored.remove(process);
                    process->listener_->onProcessEnded(process);
                    told = true;
                    break;
                }
            }
        }
    }
};

// FSystemProcess

MetaClass FSystemProcess::metaClass("FSystemProcess", &createSystemProcess, nullptr, &CmObject::metaClass);

FSystemProcess::FSystemProcess() : process_(new (std::nothrow) ProcessBlock) {}

FSystemProcess::FSystemProcess(const ConstString& program, ISystemProcessListener* listener, int32_t flags)
    : listener_(listener), process_(new (std::nothrow) ProcessBlock), flags_(flags), program_(program)
{
}

FSystemProcess::~FSystemProcess()
{
    stop();
    Registry& shared = registry();
    MonitorThread* monitor = nullptr;
    bool nothingWatched = false;
    {
        FScopedLock guard(shared.lock);
        shared.monitored.remove(this);
        monitor = shared.monitor;
        if (monitor)
            monitor->addRef();
        nothingWatched = shared.monitored.total() == 0;
    }
    if (monitor) {
        if (nothingWatched)
            monitor->waitForEnd(kMonitorWaitMilliseconds);
        monitor->release();
    }
    closeHandle();
}

CmObject* FSystemProcess::clone() const { return new (std::nothrow) FSystemProcess(program_, listener_, flags_); }

bool FSystemProcess::hasEnded()
{
    FScopedLock guard(registry().lock);
    if (!process_ || process_->ended || !process_->handleOpen)
        return !process_ || process_->ended || process_->pid == 0;
    int status = 0;
    const pid_t answer = waitpid(process_->pid, &status, WNOHANG);
    if (answer == process_->pid || (answer < 0 && errno == ECHILD))
        process_->ended = true;
    return process_->ended;
}

void FSystemProcess::closeHandle()
{
    if (!process_ || !process_->handleOpen)
        return;
    if (!process_->ended)
        reapLater(process_->pid);
    process_->handleOpen = false;
}

bool FSystemProcess::start(const std::vector<String>* arguments)
{
    if (!process_)
        return false;
    if (running_ && !hasEnded())
        return false;

    commandLine_.assign8("\"");
    commandLine_.append(program_);
    commandLine_.append8("\"");
    if (arguments) {
        for (const String& argument : *arguments) {
            commandLine_.append8(" \"");
            commandLine_.append(argument);
            commandLine_.append8("\"");
        }
    }

    pid_t pid = 0;
    int spawned = -1;
    try {
        std::vector<std::string> texts;
        texts.push_back(toUtf8(program_));
        if (arguments) {
            for (const String& argument : *arguments)
                texts.push_back(toUtf8(argument));
        }
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);

        if (texts.front().empty())
            return false;

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return false;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        // Nothing of the caller's files, consoles or pipes: the null device as standard input
        // and output, every other descriptor closed. Signals as a new program expects them, in a
        // session of its own: the terminal's interrupt, stop and hang-up, sent to this program's
        // process group and its shell's jobs, neither end nor stop it with this one.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        const bool prepared =
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
            posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
            posix_spawnattr_setflags(&attributes,
                                     POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID) == 0;
        if (prepared)
            spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (spawned != 0)
        return false;

    {
        // Under the lock: the monitor thread reads the handle of a watched process.
        FScopedLock guard(registry().lock);
        closeHandle();
        process_->pid = pid;
        process_->handleOpen = true;
        process_->ended = false;
    }

    if (listener_) {
        Registry& shared = registry();
        FScopedLock guard(shared.lock);
        if (!shared.monitored.contains(this))
            shared.monitored.add(this);
        if (!shared.monitor) {
            shared.monitor = new (std::nothrow) MonitorThread;
            if (shared.monitor) {
                shared.monitor->setPriority(0);
                shared.monitor->start();
                // A thread the system refused (the thread limit, no room for its stack) would
                // stand for a monitor that watches nothing: the next start makes one again, and
                // it reports this process too.
                if (shared.monitor->getHandle() == 0) {
                    shared.monitor->release();
                    shared.monitor = nullptr;
                }
            }
        }
    }
    running_ = true;
    return true;
}

bool FSystemProcess::poll()
{
    if (!process_ || process_->pid == 0 || !running_)
        return false;
    Registry& shared = registry();
    FScopedLock guard(shared.lock);
    if (hasEnded() && listener_) {
        shared.monitored.remove(this);
        listener_->onProcessEnded(this);
    }
    return true;
}

void FSystemProcess::stop()
{
    if (!poll())
        return;
    // One locked section: the monitor must not see the killed program as one that ended.
    Registry& shared = registry();
    FScopedLock guard(shared.lock);
    if (!(flags_ & kLeaveRunning)) {
        if (process_->handleOpen && !process_->ended) {
            kill(process_->pid, SIGKILL);
            while (waitpid(process_->pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            process_->ended = true;
        }
        closeHandle();
    }
    if (listener_)
        shared.monitored.remove(this);
    running_ = false;
}

bool FSystemProcess::bringToFront()
{
    if (!running_ || hasEnded())
        return false;
    return showWindowOfProcess(process_->pid);
}

void FSystemProcess::launchOrShow(const std::vector<String>* arguments)
{
    if (bringToFront())
        return;
    start(arguments);
}

} // namespace vorn
