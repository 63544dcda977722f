// Tests of FSystemProcess: arguments reach the program untouched, the command-line record, the
// monitor thread and its listener, poll, stop with and without leaving the program running.
#include "base/fsystemprocess.h"

#include "base/classfactory.h"

#include "addresssanitizer.h"
#include "addressspacelimit.h"
#include "cuttingxdisplay.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#if defined(VORN_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace vorn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0; }

// True while a thread of this process carries the monitor's name (the system keeps 15 bytes).
bool monitorThreadExists()
{
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (readFile(task.path() / "comm").rfind("FSystemProcess", 0) == 0)
            return true;
    }
    return false;
}

class Listener : public ISystemProcessListener
{
public:
    void onProcessEnded(FSystemProcess* process) override
    {
        last = process;
        ++calls;
    }
    std::atomic<int32_t> calls{0};
    std::atomic<FSystemProcess*> last{nullptr};
};

IPtr<FSystemProcess> newProcess(const char* program, ISystemProcessListener* listener = nullptr, int32_t flags = 0)
{
    return IPtr<FSystemProcess>::adopt(new FSystemProcess(program, listener, flags));
}

class FSystemProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vorn-process-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A shell script with its arguments: sh -c script sh arguments...
    static std::vector<String> script(const char* text, std::initializer_list<std::string> arguments)
    {
        std::vector<String> all{String("-c"), String(text), String("sh")};
        for (const std::string& argument : arguments)
            all.emplace_back(argument.c_str());
        return all;
    }

    // Starts a sleeping shell that writes its process id first; answers that id (0 on failure).
    pid_t startSleeper(FSystemProcess& process)
    {
        const fs::path pidFile = folder_ / "pid";
        const auto arguments = script("echo $$ > \"$1.part\" && mv \"$1.part\" \"$1\" && exec sleep 30", {pidFile.string()});
        if (!process.start(&arguments))
            return 0;
        if (!eventually([&] { return fs::exists(pidFile); }))
            return 0;
        const pid_t pid = std::stoi(readFile(pidFile));
        fs::remove(pidFile);
        return pid;
    }

    fs::path folder_;
};

TEST_F(FSystemProcessTest, CommandLineQuotesTheProgramAndEveryArgument)
{
    auto process = newProcess("/bin/sh");
    const std::vector<String> arguments{String("-c"), String("exit 0")};
    ASSERT_TRUE(process->start(&arguments));
    EXPECT_STREQ(process->getCommandLine().text8(), "\"/bin/sh\" \"-c\" \"exit 0\"");
    process->stop();

    auto bare = newProcess("/bin/true");
    ASSERT_TRUE(bare->start(nullptr));
    EXPECT_STREQ(bare->getCommandLine().text8(), "\"/bin/true\"");
}

TEST_F(FSystemProcessTest, ArgumentsReachTheProgramExactlyAsGiven)
{
    const char16_t* const arguments[] = {
        u"two words",
        u"\"double\" and 'single' quotes",
        u"$HOME; ls | cat && echo * > /dev/null",
        u"`id` $(id) %s %n",
        u"back\\slash\\\" end\\",
        u"new\nline\ttab",
        u"",
        u"  leading and trailing  ",
        u"\u00e9\u00fc \u20ac \u65e5\u672c",
    };
    Listener listener;
    int32_t index = 0;
    for (const char16_t* argument : arguments) {
        const fs::path out = folder_ / ("out" + std::to_string(index++));
        auto process = newProcess("/bin/sh", &listener);
        std::vector<String> all = script("printf '%s' \"$1\" > \"$2\"", {});
        all.emplace_back(argument);
        all.emplace_back(out.string().c_str());
        const int32_t before = listener.calls;
        ASSERT_TRUE(process->start(&all));
        ASSERT_TRUE(eventually([&] { return listener.calls > before; }));

        String expected(argument);
        expected.toMultiByte(65001);
        EXPECT_EQ(readFile(out), std::string(expected.text8())) << index;
    }
}

TEST_F(FSystemProcessTest, ProgramIsFoundAlongThePath)
{
    Listener listener;
    const fs::path out = folder_ / "out";
    auto process = newProcess("sh", &listener);
    const auto arguments = script("printf found > \"$1\"", {out.string()});
    ASSERT_TRUE(process->start(&arguments));
    ASSERT_TRUE(eventually([&] { return listener.calls == 1; }));
    EXPECT_EQ(readFile(out), "found");
}

TEST_F(FSystemProcessTest, ProgramInheritsTheEnvironmentButNoOpenFiles)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(setenv("VORN_PROCESS_TEST", "value 42", 1), 0);
    Listener listener;
    const fs::path out = folder_ / "out";
    auto process = newProcess("/bin/sh", &listener);
    const auto arguments = script(
        "for f in 0 1 2 \"$2\"; do printf '%s\\n' \"$(readlink /proc/$$/fd/$f || echo none)\" >> \"$1\"; done;"
        " printf '%s\\n' \"$VORN_PROCESS_TEST\" >> \"$1\"",
        {out.string(), std::to_string(pipeEnds[1])});
    ASSERT_TRUE(process->start(&arguments));
    ASSERT_TRUE(eventually([&] { return listener.calls == 1; }));
    unsetenv("VORN_PROCESS_TEST");
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_EQ(readFile(out), "/dev/null\n/dev/null\n/dev/null\nnone\nvalue 42\n");
}

// The terminal's Control+C, Control+Z and hang-up go to this program's process group, and to the
// jobs of the shell that started it: a started program (a browser the help opened, a program of
// the device menu) is of a session of its own, so that none of them ends or stops it with this one.
TEST_F(FSystemProcessTest, ProgramRunsInASessionOfItsOwn)
{
    auto process = newProcess("/bin/sh");
    const pid_t pid = startSleeper(*process);
    ASSERT_GT(pid, 0);
    // The fields after the name in parentheses: state, parent, process group, session.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t nameEnd = stat.rfind(')');
    ASSERT_NE(nameEnd, std::string::npos);
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state;
    pid_t parent = 0, group = 0, session = 0;
    ASSERT_TRUE(fields >> state >> parent >> group >> session);
    EXPECT_EQ(parent, getpid());
    EXPECT_EQ(group, pid);
    EXPECT_EQ(session, pid);
    EXPECT_NE(session, getsid(0));
    process->stop();
    EXPECT_FALSE(processExists(pid));
}

TEST_F(FSystemProcessTest, MissingProgramIsNotStarted)
{
    auto process = newProcess("/no/such/program");
    EXPECT_FALSE(process->start(nullptr));
    EXPECT_FALSE(process->poll());
    auto empty = newProcess("");
    EXPECT_FALSE(empty->start(nullptr));
    auto unnamed = IPtr<FSystemProcess>::adopt(new FSystemProcess);
    EXPECT_FALSE(unnamed->start(nullptr));
}

TEST_F(FSystemProcessTest, ProgramThatEndsIsReportedAndTheMonitorEndsWithIt)
{
    Listener listener;
    auto process = newProcess("/bin/sh", &listener);
    const auto arguments = script("exit 3", {});
    ASSERT_TRUE(process->start(&arguments));
    ASSERT_TRUE(eventually([&] { return listener.calls == 1; }));
    EXPECT_EQ(listener.last.load(), process.get());
    // Nothing is left to watch: the monitor ends itself.
    ASSERT_TRUE(eventually([] { return !monitorThreadExists(); }));

    // The next start makes a new monitor.
    ASSERT_TRUE(process->start(&arguments));
    ASSERT_TRUE(eventually([&] { return listener.calls == 2; }));
    ASSERT_TRUE(eventually([] { return !monitorThreadExists(); }));
}

// A monitor thread the system refuses (the thread limit reached, no room for its stack) is not
// kept as the monitor: the next watched start makes one, which reports both ends.
TEST_F(FSystemProcessTest, AMonitorTheSystemRefusesIsMadeAgainByTheNextStart)
{
    const auto arguments = script("exit 0", {});
    vorn::testing::runWhereThreadsCanBeRefused([&] {
        Listener listener;
        auto first = newProcess("/bin/sh", &listener);
        bool started = false;
        {
            const vorn::testing::AddressSpaceLimit limit(uint64_t(2) << 20);
            ASSERT_TRUE(limit.isSet());
            started = first->start(&arguments);
        }
        ASSERT_TRUE(started);
        auto second = newProcess("/bin/sh", &listener);
        ASSERT_TRUE(second->start(&arguments));
        EXPECT_TRUE(eventually([&] { return listener.calls == 2; }));
        EXPECT_TRUE(eventually([] { return !monitorThreadExists(); }));
    });
}

// A listener that stays in its call until it is let go: the monitor holds the registry meanwhile.
class HoldingListener : public ISystemProcessListener
{
public:
    void onProcessEnded(FSystemProcess*) override
    {
        inside = true;
        while (!letGo)
            std::this_thread::sleep_for(1ms);
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> letGo{false};
};

// A child forked while the monitor thread holds the registry starts and watches programs of its
// own; it has none of its parent's to watch.
TEST_F(FSystemProcessTest, AChildForkedWhileTheMonitorReportsStartsAndWatchesProgramsOfItsOwn)
{
    HoldingListener holding;
    auto held = newProcess("/bin/sh", &holding);
    const auto arguments = script("exit 0", {});
    ASSERT_TRUE(held->start(&arguments));
    ASSERT_TRUE(eventually([&] { return holding.inside.load(); }));

    const pid_t child = fork();
    if (child == 0) {
        Listener listener;
        auto own = newProcess("/bin/sh", &listener);
        const bool reported = own->start(&arguments) && eventually([&] { return listener.calls == 1; });
        _exit(reported ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const bool ended = eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    holding.letGo = true;
    ASSERT_TRUE(ended) << "the child waited for a lock its parent held";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

#if defined(VORN_ADDRESS_SANITIZER)
// A forked child keeps the process state of its parent, which it does not use, where it can still
// be reached: the leak checker finds none of it lost.
TEST_F(FSystemProcessTest, AForkedChildLosesNoneOfTheStateItInherits)
{
    Listener listener;
    auto process = newProcess("/bin/sh", &listener);
    const auto arguments = script("exit 0", {});
    ASSERT_TRUE(process->start(&arguments));
    ASSERT_TRUE(eventually([&] { return listener.calls == 1; }));
    const pid_t child = fork();
    if (child == 0) {
        auto own = newProcess("/bin/sh");
        _exit(own->start(&arguments) && __lsan_do_recoverable_leak_check() == 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST_F(FSystemProcessTest, OnlyProcessesWithAListenerAreWatched)
{
    auto process = newProcess("/bin/sh");
    const auto arguments = script("exit 0", {});
    ASSERT_TRUE(process->start(&arguments));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(monitorThreadExists());
    EXPECT_TRUE(process->poll());
}

TEST_F(FSystemProcessTest, PollTellsTheListenerAgainAfterTheEndUntilStop)
{
    Listener listener;
    auto process = newProcess("/bin/sh", &listener);
    EXPECT_FALSE(process->poll());
    const auto arguments = script("exit 0", {});
    ASSERT_TRUE(process->start(&arguments));
    ASSERT_TRUE(eventually([&] { return listener.calls == 1; }));
    EXPECT_TRUE(process->poll());
    EXPECT_EQ(listener.calls.load(), 2);
    EXPECT_TRUE(process->poll());
    EXPECT_EQ(listener.calls.load(), 3);
    process->stop();
    EXPECT_FALSE(process->poll());
    const int32_t afterStop = listener.calls;
    process->stop();
    EXPECT_EQ(listener.calls.load(), afterStop);
}

TEST_F(FSystemProcessTest, StopKillsTheRunningProgramWithoutTellingTheListener)
{
    Listener listener;
    auto process = newProcess("/bin/sh", &listener);
    const pid_t pid = startSleeper(*process);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(process->poll());
    EXPECT_EQ(listener.calls.load(), 0);
    process->stop();
    EXPECT_FALSE(processExists(pid));
    EXPECT_FALSE(process->poll());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(listener.calls.load(), 0);
}

TEST_F(FSystemProcessTest, StopWithTheLeaveRunningFlagForgetsTheProgram)
{
    pid_t pid = 0;
    {
        auto process = newProcess("/bin/sh", nullptr, FSystemProcess::kLeaveRunning);
        pid = startSleeper(*process);
        ASSERT_GT(pid, 0);
        process->stop();
        EXPECT_FALSE(process->poll());
        EXPECT_TRUE(processExists(pid));
    }
    // Destroyed, the object still leaves the program running; once it ends nobody waits for it in
    // vain and it does not stay behind as a zombie.
    EXPECT_TRUE(processExists(pid));
    kill(pid, SIGKILL);
    EXPECT_TRUE(eventually([&] { return !processExists(pid); }));
}

TEST_F(FSystemProcessTest, DestructionKillsTheRunningProgram)
{
    pid_t pid = 0;
    {
        Listener listener;
        auto process = newProcess("/bin/sh", &listener);
        pid = startSleeper(*process);
        ASSERT_GT(pid, 0);
    }
    EXPECT_FALSE(processExists(pid));
    ASSERT_TRUE(eventually([] { return !monitorThreadExists(); }));
}

TEST_F(FSystemProcessTest, StartWhileTheProgramRunsIsRefused)
{
    auto process = newProcess("/bin/sh");
    const pid_t pid = startSleeper(*process);
    ASSERT_GT(pid, 0);
    const auto arguments = script("exit 0", {});
    EXPECT_FALSE(process->start(&arguments));
    EXPECT_TRUE(processExists(pid));
    process->stop();
    EXPECT_TRUE(process->start(&arguments));
}

TEST_F(FSystemProcessTest, SeveralWatchedProcessesAreEachReportedOnce)
{
    Listener listener;
    std::vector<IPtr<FSystemProcess>> processes;
    for (int32_t i = 0; i < 6; ++i) {
        processes.push_back(newProcess("/bin/sh", &listener));
        const auto arguments = script(i % 2 ? "exit 0" : "sleep 0.3", {});
        ASSERT_TRUE(processes.back()->start(&arguments));
    }
    ASSERT_TRUE(eventually([&] { return listener.calls == 6; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(listener.calls.load(), 6);
    ASSERT_TRUE(eventually([] { return !monitorThreadExists(); }));
}

TEST_F(FSystemProcessTest, BringToFrontNeedsARunningProgramAndADisplay)
{
    auto process = newProcess("/bin/sh");
    EXPECT_FALSE(process->bringToFront());
    const pid_t pid = startSleeper(*process);
    ASSERT_GT(pid, 0);
    const char* display = getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY", ":987654", 1);
    EXPECT_FALSE(process->bringToFront());
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    process->stop();
    EXPECT_FALSE(process->bringToFront());
}

TEST_F(FSystemProcessTest, LaunchOrShowStartsAProgramThatDoesNotRun)
{
    Listener listener;
    const fs::path out = folder_ / "out";
    auto process = newProcess("/bin/sh", &listener);
    const auto arguments = script("printf launched > \"$1\"", {out.string()});
    process->launchOrShow(&arguments);
    ASSERT_TRUE(eventually([&] { return listener.calls == 1; }));
    EXPECT_EQ(readFile(out), "launched");
}

// A private X server for the window tests; skipped where Xvfb is missing.
class FSystemProcessWindowTest : public FSystemProcessTest
{
protected:
    void SetUp() override
    {
        FSystemProcessTest::SetUp();
        if (!fs::exists("/usr/bin/Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        for (int32_t n = 90 + getpid() % 500, tries = 0; tries < 20; ++n, ++tries) {
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
                displayName_ = ":" + std::to_string(n);
                break;
            }
        }
        ASSERT_FALSE(displayName_.empty());
        server_ = newProcess("/bin/sh", &serverListener_);
        serverPid_ = startSleeperLike(*server_, "exec Xvfb " + displayName_ + " -nolisten tcp");
        ASSERT_GT(serverPid_, 0);
        ASSERT_TRUE(eventually([&] { return (display_ = XOpenDisplay(displayName_.c_str())) != nullptr; }));
        const char* previous = getenv("DISPLAY");
        hadDisplay_ = previous != nullptr;
        previousDisplay_ = previous ? previous : "";
        setenv("DISPLAY", displayName_.c_str(), 1);
    }

    void TearDown() override
    {
        if (display_)
            XCloseDisplay(display_);
        if (hadDisplay_)
            setenv("DISPLAY", previousDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (serverPid_ > 0) {
            // Ended gently, so that the server removes its lock and socket files.
            kill(serverPid_, SIGTERM);
            EXPECT_TRUE(eventually([&] { return serverListener_.calls > 0; }));
        }
        server_.reset();
        FSystemProcessTest::TearDown();
    }

    pid_t startSleeperLike(FSystemProcess& process, const std::string& command)
    {
        const fs::path pidFile = folder_ / "server-pid";
        const std::string text = "echo $$ > \"$1.part\" && mv \"$1.part\" \"$1\" && " + command;
        const auto arguments = script(text.c_str(), {pidFile.string()});
        if (!process.start(&arguments) || !eventually([&] { return fs::exists(pidFile); }))
            return 0;
        return std::stoi(readFile(pidFile));
    }

    // A mapped window that claims to belong to the process, inside a frame as a window manager
    // would make one; its structure changes are reported to this connection.
    Window makeWindowOf(pid_t pid)
    {
        const Window root = DefaultRootWindow(display_);
        const Window frame = XCreateSimpleWindow(display_, root, 0, 0, 120, 90, 0, 0, 0);
        const Window window = XCreateSimpleWindow(display_, frame, 0, 0, 100, 80, 0, 0, 0);
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        const unsigned long value = static_cast<unsigned long>(pid);
        XChangeProperty(display_, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XSelectInput(display_, window, StructureNotifyMask);
        XMapWindow(display_, window);
        XMapWindow(display_, frame);
        XSync(display_, False);
        return window;
    }

    // The structure events of the window that arrived so far, as U (unmapped) and M (mapped).
    std::string structureEvents(Window window)
    {
        std::string events;
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == UnmapNotify && event.xunmap.window == window)
                events += 'U';
            if (event.type == MapNotify && event.xmap.window == window)
                events += 'M';
        }
        return events;
    }

    Display* display_ = nullptr;
    std::string displayName_;
    Listener serverListener_;
    IPtr<FSystemProcess> server_;
    pid_t serverPid_ = 0;
    bool hadDisplay_ = false;
    std::string previousDisplay_;
};

TEST_F(FSystemProcessWindowTest, BringToFrontHidesAndShowsTheWindowOfTheProgram)
{
    auto process = newProcess("/bin/sh");
    const pid_t pid = startSleeper(*process);
    ASSERT_GT(pid, 0);
    auto other = newProcess("/bin/sh");
    const pid_t otherPid = startSleeper(*other);
    ASSERT_GT(otherPid, 0);

    const Window decoy = makeWindowOf(otherPid + 100000);
    const Window window = makeWindowOf(pid);
    structureEvents(window);
    structureEvents(decoy);

    EXPECT_TRUE(process->bringToFront());
    EXPECT_EQ(structureEvents(window), "UM");
    // A program without a window is not brought up.
    EXPECT_FALSE(other->bringToFront());
}

TEST_F(FSystemProcessWindowTest, LaunchOrShowReshowsTheRunningProgramAndStartsNothing)
{
    Listener listener;
    auto process = newProcess("/bin/sh", &listener);
    const pid_t pid = startSleeper(*process);
    ASSERT_GT(pid, 0);
    const Window window = makeWindowOf(pid);
    structureEvents(window);

    const fs::path out = folder_ / "out";
    const auto arguments = script("printf started > \"$1\"", {out.string()});
    process->launchOrShow(&arguments);
    EXPECT_EQ(structureEvents(window), "UM");
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_TRUE(processExists(pid));
}

int passOverError(Display*, XErrorEvent*) { return 0; }

// The process-wide X error handler, looked at by swapping one in and putting it back at once.
XErrorHandler installedErrorHandler()
{
    const XErrorHandler installed = XSetErrorHandler(&passOverError);
    XSetErrorHandler(installed);
    return installed;
}

// A server connection that ends during the window search makes the search fail; the program
// goes on.
TEST_F(FSystemProcessWindowTest, AServerThatGoesAwayDuringTheWindowSearchDoesNotEndTheProgram)
{
    CuttingXDisplay cutting(displayName_, "_NET_WM_PID");
    ASSERT_TRUE(cutting.isOpen());
    // In a child process, so that an end of the program shows as its exit code. The child starts
    // the program itself (only a parent can tell that its program runs) and shows a window of it
    // through a connection of its own.
    const auto searchThroughTheCut = [&] {
        auto process = newProcess("/bin/sh");
        const pid_t pid = startSleeper(*process);
        display_ = XOpenDisplay(displayName_.c_str());
        if (pid <= 0 || !display_)
            return 4;
        makeWindowOf(pid);
        setenv("DISPLAY", cutting.name().c_str(), 1);
        const bool shown = process->bringToFront();
        process->stop();
        return shown ? 2 : 3;
    };
    EXPECT_EXIT(_exit(searchThroughTheCut()), ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(cutting.hasCut());
}

TEST_F(FSystemProcessWindowTest, TheWindowSearchLeavesTheProcessWideErrorHandlerInPlace)
{
    auto process = newProcess("/bin/sh");
    const pid_t pid = startSleeper(*process);
    ASSERT_GT(pid, 0);
    makeWindowOf(pid);

    // Another thread looks at the handler all the while: a search that swapped in a handler of
    // its own would show it, and could put back one of the other thread's.
    const XErrorHandler before = installedErrorHandler();
    std::atomic<bool> searching{true};
    std::atomic<bool> changed{false};
    std::thread watcher([&] {
        while (searching)
            if (installedErrorHandler() != before)
                changed = true;
    });
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_TRUE(process->bringToFront()) << i;
    searching = false;
    watcher.join();
    EXPECT_FALSE(changed.load());
    EXPECT_EQ(installedErrorHandler(), before);
}

TEST(FSystemProcess, CloneIsAnIdleProcessOfTheSameProgram)
{
    Listener listener;
    auto process = IPtr<FSystemProcess>::adopt(new FSystemProcess("/bin/true", &listener, FSystemProcess::kLeaveRunning));
    CmObject* copy = process->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isTypeOf("FSystemProcess", false));
    auto* same = static_cast<FSystemProcess*>(copy);
    EXPECT_STREQ(same->getProgram().text8(), "/bin/true");
    EXPECT_EQ(same->getFlags(), FSystemProcess::kLeaveRunning);
    EXPECT_FALSE(same->poll());
    copy->release();
}

TEST(FSystemProcess, IsACatalogedClass)
{
    auto process = IPtr<FSystemProcess>::adopt(new FSystemProcess);
    EXPECT_STREQ(process->className(), "FSystemProcess");
    EXPECT_TRUE(process->isTypeOf("CmObject"));
    EXPECT_TRUE(process->isTypeOf("FObject"));
    EXPECT_EQ(process->getMetaClass(), &FSystemProcess::metaClass);
    EXPECT_EQ(ClassFactory::instance()->findByName("FSystemProcess"), &FSystemProcess::metaClass);
}

} // namespace
} // namespace vorn
