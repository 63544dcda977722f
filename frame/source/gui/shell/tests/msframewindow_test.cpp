// Tests of the main frame window and the single-instance check: an application's controller makes
// the frame window, the main loop shows it and ends when it is closed, and a later start of the
// program (a forked process) hands its document to the first one instead of starting.
#include "gui/shell/mseventhandler.h"

#include "collect/fmessage.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/os/headlessbackend.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tests/applicationnamescope.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

// A socket connected to (or, when bound, bound at) the socket file at the path, of the type flags
// added; a path too long for a socket address is reached through its folder's descriptor. -1
// when none is made, errno saying why.
int socketAt(const std::string& path, bool bound, int flags = 0)
{
    sockaddr_un target{};
    target.sun_family = AF_UNIX;
    const size_t slash = path.rfind('/');
    const int folder = path.size() < sizeof(target.sun_path)
                           ? -1
                           : ::open(path.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string reach = folder < 0 ? path : "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
    int fd = -1;
    if (reach.size() < sizeof(target.sun_path)) {
        std::memcpy(target.sun_path, reach.data(), reach.size());
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
        const auto* address = reinterpret_cast<const sockaddr*>(&target);
        if (fd >= 0 && (bound ? ::bind(fd, address, sizeof(target)) : ::connect(fd, address, sizeof(target))) != 0) {
            const int error = errno;
            ::close(fd);
            fd = -1;
            errno = error;
        }
    }
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    errno = error;
    return fd;
}

int connectTo(const std::string& path) { return socketAt(path, false); }

// A connection to the socket file at the path over which the text went whole; -1 when not.
int connectWithText(const std::string& path, const std::string& text)
{
    const int fd = connectTo(path);
    if (fd >= 0 && ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// DISPLAY names the display while the object lives, and then what it named before, or none.
class DisplayNamed
{
public:
    explicit DisplayNamed(const char* display)
    {
        const char* before = std::getenv("DISPLAY");
        had_ = before != nullptr;
        before_ = before ? before : "";
        ::setenv("DISPLAY", display, 1);
    }
    ~DisplayNamed()
    {
        if (had_)
            ::setenv("DISPLAY", before_.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    DisplayNamed(const DisplayNamed&) = delete;
    DisplayNamed& operator=(const DisplayNamed&) = delete;

private:
    bool had_ = false;
    std::string before_;
};

// The folder of the socket file, made owner-only as a start makes it.
std::string socketFolder()
{
    const std::string address = MsEventHandler::instanceAddress();
    const std::string folder = address.substr(0, address.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

// The lock file beside the socket file through which the starts take turns.
std::string lockFileOf(const std::string& address)
{
    return address.substr(0, address.rfind('.')) + ".lock";
}

// The inode of the file at the path; 0 when there is none.
ino_t inodeAt(const std::string& path)
{
    struct stat file{};
    return ::lstat(path.c_str(), &file) == 0 ? file.st_ino : 0;
}

// True when the peer has closed the connection (its end read, nothing more to come).
bool peerClosed(int fd)
{
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// True when the peer has sent a byte that is waiting to be read.
bool answerWaiting(int fd)
{
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 1;
}

// True while the process waits for a lock of a file (its request shows as blocked).
bool waitsForLock(pid_t process)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line))
        if (line.find("-> FLOCK") != std::string::npos &&
            line.find(" " + std::to_string(process) + " ") != std::string::npos)
            return true;
    return false;
}

// True while the process waits in poll: a later start does so once it has sent its text, for the
// answer, and once it has confirmed the answer, for the first start to end the connection.
bool waitsInPoll(pid_t process)
{
    std::ifstream state("/proc/" + std::to_string(process) + "/syscall");
    long call = -1;
    if (!(state >> call))
        return false;
#ifdef SYS_poll
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

// Takes the lock the first time it is asked only, as a file system that stops granting locks.
std::atomic<int> lockRequests{0};
int lockOnce(int fd, int operation)
{
    if (lockRequests++ == 0)
        return ::flock(fd, operation);
    errno = ENOLCK;
    return -1;
}

// Records what the event handler asks of it; refuses to quit as often as told.
class ShellApplication : public UApplication
{
public:
    explicit ShellApplication(int32_t mode) : UApplication(mode) {}
    void getFullTitle(String& out) const override { out.assign16(u"Vorn Test"); }
    void openCommandLineDocument(const char16_t* path) override { documents.emplace_back(path); }
    void onStartupDone() override { ++startupsDone; }
    bool canOpenDocuments() const override { return opens; }
    bool canQuit(bool) override
    {
        ++quitQuestions;
        if (onQuitQuestion)
            onQuitQuestion();
        return refusals-- <= 0;
    }
    std::vector<std::u16string> documents;
    // Runs while the quit asks, as the frame timer of a question's dialog would.
    std::function<void()> onQuitQuestion;
    int startupsDone = 0;
    int quitQuestions = 0;
    int refusals = 0;
    // What canOpenDocuments answers.
    bool opens = true;
};

// Runs a function on each "Idle" message.
class IdleRunner : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("Idle") && onIdle)
            onIdle(++passes);
        return 0;
    }
    std::function<void(int)> onIdle;
    int passes = 0;
};

// A headless display, a settings folder of its own, an application of the mode and its
// controller, made in the order a program start makes them.
class FrameWindowTest : public ::testing::Test
{
protected:
    void start(int32_t mode, const char* commandLine)
    {
        previousDisplay_ = OsDisplay::install(std::make_unique<HeadlessDisplay>());
        previousLoop_ = UEventLoop::install(std::make_unique<UEventLoop>());
        MsEventHandler::instance().setCommandLine(commandLine);
        application_ = new ShellApplication(mode);
        controller_ = application_->getOwnController();
    }
    // Runs the started application's main loop, closing the frame at the loop's first idle pass.
    void runClosingTheFrame()
    {
        UWindow* frame = MsEventHandler::instance().getFrameWindow();
        ASSERT_NE(frame, nullptr);
        IdleRunner runner;
        runner.onIdle = [&](int) { frame->close(true); };
        controller_->addIdleClient(&runner);
        controller_->runMainLoop(application_);
        controller_->removeIdleClient(&runner);
    }
    void TearDown() override
    {
        // The desktop outlives the test: it is left active as it was found.
        if (controller_)
            controller_->setApplicationActive(true);
        controller_ = nullptr;
        ownController_.reset();
        // The application's end ends the controller it made.
        if (application_)
            application_->release();
        if (previousLoop_ || previousDisplay_) {
            UEventLoop::install(std::move(previousLoop_));
            OsDisplay::install(std::move(previousDisplay_));
        }
    }

    // Another start of the program, as a forked process with the command line: answers whether
    // it would have started (made its frame window) rather than handing over and ending. This
    // start meanwhile reads what it hands over, as its frame timer does.
    static bool laterStartRuns(const char* commandLine, const char* otherSettings = nullptr)
    {
        return laterStartEnded(forkLaterStart(commandLine, otherSettings));
    }
    // The later start closes its copy of the descriptor kept (one that holds a lock or listens).
    // A later start that waits waitMs for the answer and endWaitMs for the end once it has
    // confirmed. One that runs ends with 2 when it listens itself (answers the identification at
    // the socket file), else with 1.
    static pid_t forkLaterStart(const char* commandLine, const char* otherSettings = nullptr, int kept = -1,
                                int32_t waitMs = 10000, int32_t endWaitMs = 10000, const char* display = nullptr)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (kept >= 0)
                ::close(kept);
            if (display)
                ::setenv("DISPLAY", display, 1);
            MsEventHandler::setAnswerWait(waitMs);
            MsEventHandler::setEndWait(endWaitMs);
            MsEventHandler& handler = MsEventHandler::instance();
            // The copy of this process's frame and listener are not the later start's.
            handler.closeMainWindow(true);
            if (otherSettings) {
                ::setenv("XDG_CONFIG_HOME", otherSettings, 1);
                initApplicationFolders();
            }
            handler.setCommandLine(commandLine);
            ::_exit(!handler.createMainWindow(0) ? 0 : answersItself() ? 2 : 1);
        }
        return child;
    }
    // A later start forked while the test holds the folder's lock (locked gets its descriptor),
    // returned once it waits for the lock.
    static pid_t forkLaterStartAtLock(const char* commandLine, int& locked)
    {
        locked = ::open(lockFileOf(MsEventHandler::instanceAddress()).c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(locked, 0);
        EXPECT_EQ(::flock(locked, LOCK_EX), 0);
        const pid_t later = forkLaterStart(commandLine, nullptr, locked);
        bool waiting = false;
        for (int i = 0; i < 5000 && !(waiting = waitsForLock(later)); ++i)
            ::usleep(1000);
        EXPECT_TRUE(waiting);
        return later;
    }
    // A later start whose answer wait is short, answered by this start, that has confirmed the
    // answer, and is still waiting for this start to read the confirmation well past that wait
    // (within its end wait).
    static pid_t laterStartConfirmedPastItsWait(const char* commandLine)
    {
        constexpr int32_t waitMs = 50;
        const pid_t later = forkLaterStart(commandLine, nullptr, -1, waitMs);
        bool waiting = false;
        for (int i = 0; i < 5000 && !(waiting = waitsInPoll(later)); ++i)
            ::usleep(1000);
        EXPECT_TRUE(waiting) << "for the answer";
        EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
        ::usleep(useconds_t(waitMs) * 4000);
        EXPECT_EQ(::waitpid(later, nullptr, WNOHANG), 0) << "still waiting";
        EXPECT_TRUE(waitsInPoll(later)) << "past its answer wait: confirmed, for the end";
        return later;
    }
    // A later start on the display with a document: one that runs itself leaves this start's
    // documents as they were, one that hands over has it opened here.
    void expectLaterStartOnDisplay(const char* display, bool runs)
    {
        SCOPED_TRACE(display);
        EXPECT_EQ(laterStartEnded(forkLaterStart("\"vorn\" /songs/second.vorn", nullptr, -1, 10000, 10000, display)),
                  runs);
        const std::vector<std::u16string> opened =
            runs ? std::vector<std::u16string>{} : std::vector<std::u16string>{u"/songs/second.vorn"};
        EXPECT_EQ(application_->documents, opened);
        application_->documents.clear();
    }
    // A fake first start listening at listener: accepts a later start, reads its text whole,
    // answers it and waits for its confirmation, left unread. Given lock, it takes the folder's
    // lock (the later start made its file before it connected) before it answers, so that it
    // holds it before the later start's end wait begins; *lock gets its descriptor. The
    // connection; -1 when none came.
    static int fakeFirstStartConfirmed(int listener, std::string& text, int* lock = nullptr)
    {
        pollfd waiting{listener, POLLIN, 0};
        const int connection = ::poll(&waiting, 1, 20000) == 1 ? ::accept(listener, nullptr, nullptr) : -1;
        EXPECT_GE(connection, 0);
        char buffer[256];
        ssize_t n;
        while (connection >= 0 && text.find('\0') == std::string::npos &&
               (n = ::read(connection, buffer, sizeof(buffer))) > 0)
            text.append(buffer, size_t(n));
        if (lock) {
            *lock = ::open(lockFileOf(MsEventHandler::instanceAddress()).c_str(), O_RDWR | O_CLOEXEC);
            EXPECT_GE(*lock, 0);
            EXPECT_EQ(::flock(*lock, LOCK_EX), 0);
        }
        const char whole = 1;
        pollfd confirmed{connection, POLLIN, 0};
        EXPECT_EQ(::send(connection, &whole, 1, MSG_NOSIGNAL), 1);
        EXPECT_EQ(::poll(&confirmed, 1, 20000), 1) << "confirmed";
        return connection;
    }
    // The later start at the connection has been answered: it confirms, and its document (the
    // only one opened) opens and its connection is closed.
    void answeredConfirmsAndOpens(int later, const char16_t* document)
    {
        char byte = 0;
        ASSERT_EQ(::recv(later, &byte, 1, MSG_DONTWAIT), 1) << "answered";
        const char confirmed = 1;
        ASSERT_EQ(::send(later, &confirmed, 1, MSG_NOSIGNAL), 1);
        EXPECT_TRUE(MsEventHandler::instance().receiveHandedOver());
        EXPECT_EQ(application_->documents, std::vector<std::u16string>{document});
        EXPECT_TRUE(peerClosed(later));
    }
    // The exit status of a later start that talks to a fake first start; within a generous
    // bound, so that a hang does not hold the whole run: it is then ended and -1.
    static int laterStartExit(pid_t later)
    {
        int status = -1;
        pid_t ended = 0;
        for (int i = 0; i < 30000 && (ended = ::waitpid(later, &status, WNOHANG)) == 0; ++i)
            ::usleep(1000);
        if (ended != later) {
            ::kill(later, SIGKILL);
            ::waitpid(later, nullptr, 0);
            ADD_FAILURE() << "the later start hangs";
            return -1;
        }
        EXPECT_TRUE(WIFEXITED(status));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The confirmation the later start sent before it ended is read after it.
    static bool laterStartEnded(pid_t child) { return laterStartEnd(child) != 0; }
    static int laterStartEnd(pid_t child)
    {
        int status = -1;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            MsEventHandler::instance().receiveHandedOver();
            ::usleep(1000);
        }
        MsEventHandler::instance().receiveHandedOver();
        EXPECT_TRUE(WIFEXITED(status));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Whether this start answers the question for the identification at the socket file: the
    // answer is sent while it reads, so it is there once the read returns.
    static bool answersItself()
    {
        const int fd = connectTo(MsEventHandler::instanceAddress());
        const char question = 0;
        if (fd < 0 || ::send(fd, &question, 1, MSG_NOSIGNAL) != 1)
            return false;
        MsEventHandler::instance().receiveHandedOver();
        unsigned char number[4] = {};
        const bool answered = ::recv(fd, number, sizeof(number), MSG_DONTWAIT) == ssize_t(sizeof(number)) &&
                              (uint32_t(number[0]) | uint32_t(number[1]) << 8 | uint32_t(number[2]) << 16 |
                               uint32_t(number[3]) << 24) == MsEventHandler::kIdentification;
        ::close(fd);
        return answered;
    }

    // Named before the sandbox reads the folders, so that its settings folder is the one the
    // application uses, whether or not an earlier test's application named the program.
    ApplicationNameScope name_{u"Vorn Test"};
    SettingsSandbox sandbox_;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    ShellApplication* application_ = nullptr;
    // The application's controller, or the one the test made itself (ownController_).
    UController* controller_ = nullptr;
    std::unique_ptr<UController> ownController_;
};

TEST_F(FrameWindowTest, AnApplicationsControllerMakesTheFrameAsTheDesktopsMainWindow)
{
    start(0, "\"vorn\"");
    ASSERT_FALSE(controller_->isQuitting());
    UWindow* frame = MsEventHandler::instance().getFrameWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(UDesktop::instance()->getMainWindow(), frame);
    // Made while the application was being built, the frame takes the derived application's
    // full title when it is shown.
    MsEventHandler::instance().showFrame(application_);
    EXPECT_EQ(std::u16string(frame->getTitle().text16()), u"Vorn Test");
    controller_ = nullptr;
    application_->release();
    application_ = nullptr;
    EXPECT_EQ(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_EQ(UDesktop::instance()->getMainWindow(), nullptr);
}

TEST_F(FrameWindowTest, AControllerWithoutApplicationHasNoFrame)
{
    previousDisplay_ = OsDisplay::install(std::make_unique<HeadlessDisplay>());
    previousLoop_ = UEventLoop::install(std::make_unique<UEventLoop>());
    ownController_ = std::make_unique<UController>();
    controller_ = ownController_.get();
    EXPECT_EQ(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_EQ(UDesktop::instance()->getMainWindow(), nullptr);
    EXPECT_TRUE(laterStartRuns("\"vorn\" song.vorn")) << "nothing listens without a frame";
}

TEST_F(FrameWindowTest, TheMainLoopShowsTheFrameOpensTheDocumentAndEndsWhenTheFrameCloses)
{
    start(0, "\"/usr/bin/vorn\" /songs/first take.vorn");
    application_->refusals = 1;
    UWindow* frame = MsEventHandler::instance().getFrameWindow();
    ASSERT_NE(frame, nullptr);
    IdleRunner runner;
    bool shownInLoop = false;
    bool listed = true;
    runner.onIdle = [&](int pass) {
        if (pass == 1) {
            shownInLoop = frame->isOpen() && frame->isMaximized();
            listed = UDesktop::instance()->containsWindow(frame);
        }
        if (pass == 2 || pass == 4)
            frame->close(true);
    };
    controller_->addIdleClient(&runner);
    controller_->runMainLoop(application_);
    controller_->removeIdleClient(&runner);

    EXPECT_TRUE(shownInLoop);
    EXPECT_FALSE(listed) << "the frame holds the document windows and is not one of them";
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/first take.vorn"});
    EXPECT_EQ(application_->startupsDone, 1);
    EXPECT_EQ(application_->quitQuestions, 2) << "the first close was refused, the second ended the loop";
    EXPECT_EQ(runner.passes, 4);
    EXPECT_TRUE(controller_->isQuitting());
    EXPECT_FALSE(MsEventHandler::instance().isLooping());
}

// A terminate signal as the program starts, once its frame is made and before its loop runs (its
// start window shows, its start-up procedures run), is taken when the loop runs: the quit asks as
// at the end of a session and the program ends on its own, where the signal used to kill it. Run
// in a child process, which such a kill ends; the child removes its own settings folder, which no
// destructor removes at its end.
TEST_F(FrameWindowTest, ATerminateSignalBeforeTheLoopRunsQuitsOnceItRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start(0, "\"vorn\"");
            std::raise(SIGTERM);
            controller_->runMainLoop(application_);
            const bool asked = controller_->isQuitting() && application_->quitQuestions == 1;
            std::error_code error;
            std::filesystem::remove_all(sandbox_.temp().native(), error);
            std::_Exit(asked ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file manager starts the program on a file whose name is no UTF-8 (another encoding) or
// holds a backslash, which is no folder separator here.
class StartDocumentNameTest : public FrameWindowTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(StartDocumentNameTest, OpensAsTheFileOfThoseBytes)
{
    const std::string document = GetParam();
    start(0, ("\"vorn\" " + document).c_str());
    ASSERT_NO_FATAL_FAILURE(runClosingTheFrame());

    ASSERT_EQ(application_->documents.size(), 1u);
    FNPath opened(ConstString(application_->documents[0].c_str()), kFile);
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(opened, native));
    EXPECT_EQ(std::string(native), document);
}

INSTANTIATE_TEST_SUITE_P(FrameWindowTest, StartDocumentNameTest,
                         ::testing::Values("/songs/caf\xE9 take.vorn", "/songs/left\\right.vorn"));

TEST_F(FrameWindowTest, AHandedOverDocumentWhoseNameHoldsABackslashOpensAsThatFile)
{
    start(0, "\"vorn\"");
    EXPECT_FALSE(laterStartRuns("\"vorn\" /songs/left\\right.vorn"));
    ASSERT_EQ(application_->documents.size(), 1u);
    FNPath opened(ConstString(application_->documents[0].c_str()), kFile);
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(opened, native));
    EXPECT_EQ(std::string(native), "/songs/left\\right.vorn");
}

TEST_F(FrameWindowTest, ALaterStartHandsItsDocumentToTheFirstAndEnds)
{
    start(0, "\"vorn\"");
    EXPECT_FALSE(laterStartRuns("\"/opt/vorn/vorn\" /songs/second.vorn"));
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/second.vorn"});
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver()) << "each handover is read once";
}

// A start in another desktop session (another display), which cannot reach the windows of the
// first start's session, runs itself there and keeps its document; a start in the first start's
// session, its display named with the screen or without, hands its document over.
TEST_F(FrameWindowTest, ALaterStartOnAnotherDisplayRunsItselfAndOneOnTheSameDisplayHandsOver)
{
    const DisplayNamed display(":91");
    start(0, "\"vorn\"");
    const struct
    {
        const char* display;
        bool runs;
    } cases[] = {{":92", true}, {"localhost:91.0", true}, {":91.0", false}, {"unix:91", false}};
    for (const auto& c : cases)
        expectLaterStartOnDisplay(c.display, c.runs);
}

// A display named by a long host (an X server reached over the network) still gives a socket
// name that a socket's address holds: a later start on it hands over, one on another display of
// that host runs itself.
TEST_F(FrameWindowTest, ALaterStartOnADisplayOfALongHostNameHandsOverAsOnAnyOther)
{
    const std::string host(90, 'h');
    const std::string first = host + ":91";
    const std::string other = host + ":92";
    const std::string firstScreen = first + ".1";
    const DisplayNamed display(first.c_str());
    start(0, "\"vorn\"");
    const struct
    {
        const char* display;
        bool runs;
    } cases[] = {{other.c_str(), true}, {firstScreen.c_str(), false}};
    for (const auto& c : cases)
        expectLaterStartOnDisplay(c.display, c.runs);
}

TEST_F(FrameWindowTest, ARelativeDocumentOpensFromTheFolderTheStartWasIn)
{
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    const std::string folder(here);
    const auto inFolder = [&folder](const char* name) {
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        return std::u16string(path.begin(), path.end());
    };
    start(0, "\"vorn\" songs/first take.vorn");
    // A later start in the same folder hands over the path the first start can open.
    EXPECT_FALSE(laterStartRuns("\"vorn\" second.vorn"));

    // The application's start makes the program's folder the current one before the loop.
    ASSERT_EQ(::chdir("/"), 0);
    ASSERT_NO_FATAL_FAILURE(runClosingTheFrame());
    ASSERT_EQ(::chdir(here), 0);
    const std::vector<std::u16string> opened = {inFolder("second.vorn"), inFolder("songs/first take.vorn")};
    EXPECT_EQ(application_->documents, opened);
}

TEST_F(FrameWindowTest, ALaterStartInAFolderThatWasRemovedKeepsItsRelativeDocumentAndRunsItself)
{
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    start(0, "\"vorn\"");
    // Its folder gone, the later start cannot name the document from another folder: the first
    // start would take the text as relative to its own folder, another file.
    char removed[] = "/tmp/vorn-removed-XXXXXX";
    ASSERT_NE(::mkdtemp(removed), nullptr);
    ASSERT_EQ(::chdir(removed), 0);
    ASSERT_EQ(::rmdir(removed), 0);
    const bool runs = laterStartRuns("\"vorn\" song.vorn");
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_TRUE(runs);
    EXPECT_TRUE(application_->documents.empty());
}

TEST(MsEventHandler, ARelativeDocumentIsJoinedToTheCurrentFolder)
{
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    const std::string folder = std::string(here) + (std::string(here).back() == '/' ? "" : "/");
    const struct
    {
        std::string document;
        std::string absolute;
    } cases[] = {
        {"song.vorn", folder + "song.vorn"},
        {"songs/first take.vorn", folder + "songs/first take.vorn"},
        {"\"quoted song.vorn\"", "\"" + folder + "quoted song.vorn\""},
        {"/songs/a.vorn", "/songs/a.vorn"},
        {"\"/songs/b.vorn\"", "\"/songs/b.vorn\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsEventHandler::absoluteDocument(c.document), c.absolute) << c.document;
}

TEST_F(FrameWindowTest, AnotherProcessAskingForTheIdentificationGetsItAndNoDocumentOpens)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    const pid_t child = ::fork();
    if (child == 0) {
        // The other process: asks with a single 0 byte and reads the four-byte answer.
        const int fd = connectTo(address);
        if (fd < 0)
            ::_exit(2);
        const char query = 0;
        if (::send(fd, &query, 1, MSG_NOSIGNAL) != 1 || ::shutdown(fd, SHUT_WR) != 0)
            ::_exit(3);
        unsigned char answer[8] = {};
        size_t got = 0;
        pollfd ready{fd, POLLIN, 0};
        while (got < sizeof(answer) && ::poll(&ready, 1, 3000) > 0) {
            const ssize_t n = ::read(fd, answer + got, sizeof(answer) - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        const uint32_t number = uint32_t(answer[0]) | uint32_t(answer[1]) << 8 | uint32_t(answer[2]) << 16 |
                                uint32_t(answer[3]) << 24;
        ::_exit(got == 4 && number == MsEventHandler::kIdentification ? 0 : 4);
    }
    // This start answers from its frame timer until the other process has its answer.
    int status = -1;
    bool received = false;
    for (int i = 0; i < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++i) {
        received = MsEventHandler::instance().receiveHandedOver() || received;
        ::usleep(10000);
    }
    if (!WIFEXITED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(received);
    EXPECT_TRUE(application_->documents.empty()) << "the question is no document";
}

TEST_F(FrameWindowTest, TheListenerIsAnOwnerOnlySocketFileInAFolderOfItsOwnGoneWithTheFrame)
{
    const std::string folder = sandbox_.settingsFile("");
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const DisplayNamed display(":93.0");
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    EXPECT_EQ(address.substr(0, folder.size() + 10), folder + "Instances/");
    EXPECT_EQ(address.find('/', folder.size() + 10), std::string::npos) << address;
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
    EXPECT_NE(address.find(std::string(" ") + host + " :93.socket"), std::string::npos) << address;
    struct stat file{};
    ASSERT_EQ(::lstat(address.c_str(), &file), 0) << address;
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    EXPECT_EQ(file.st_uid, ::geteuid());
    EXPECT_EQ(file.st_mode & 077, 0u);
    struct stat place{};
    ASSERT_EQ(::stat(folder.c_str(), &place), 0);
    EXPECT_EQ(place.st_mode & 0777, 0755u) << "the settings folder keeps its mode";
    ASSERT_EQ(::stat((folder + "Instances").c_str(), &place), 0);
    EXPECT_EQ(place.st_mode & 0777, 0700u);
    EXPECT_FALSE(laterStartRuns("\"vorn\"")) << "a forked copy leaves the file to the start that made it";
    EXPECT_EQ(::lstat(address.c_str(), &file), 0);

    controller_ = nullptr;
    application_->release();
    application_ = nullptr;
    EXPECT_NE(::lstat(address.c_str(), &file), 0) << "the frame's end removes its socket file";
}

TEST_F(FrameWindowTest, ASlowStartDoesNotHoldTheFrameTimerAndIsReadOnAtTheNextTicks)
{
    start(0, "\"vorn\"");
    const std::string document = std::string("/songs/slow.vorn") + '\0';
    std::atomic<size_t> sent{0};
    std::atomic<bool> connected{false};
    std::thread later([&] {
        const int fd = connectTo(MsEventHandler::instanceAddress());
        connected = fd >= 0;
        for (size_t i = 0; fd >= 0 && i < document.size(); ++i) {
            if (::send(fd, &document[i], 1, MSG_NOSIGNAL) != 1)
                break;
            sent = i + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(90));
        }
        // The answer, confirmed, and the end of the connection awaited, as a later start does.
        pollfd ready{fd, POLLIN, 0};
        char byte = 1;
        if (fd >= 0 && ::poll(&ready, 1, 20000) == 1 && ::recv(fd, &byte, 1, 0) == 1 &&
            ::send(fd, &byte, 1, MSG_NOSIGNAL) == 1)
            ::poll(&ready, 1, 20000);
        if (fd >= 0)
            ::close(fd);
    });
    for (int i = 0; i < 5000 && sent == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool firstTick = MsEventHandler::instance().receiveHandedOver();
    const size_t sentByThen = sent;
    EXPECT_TRUE(connected);
    EXPECT_FALSE(firstTick);
    EXPECT_LT(sentByThen, document.size()) << "the tick returned before the start finished writing";
    int ticks = 1;
    bool received = false;
    while (!received && ticks < MsEventHandler::kHandOverTicks / 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        received = MsEventHandler::instance().receiveHandedOver();
        ++ticks;
    }
    later.join();
    EXPECT_TRUE(received);
    EXPECT_GT(ticks, 2);
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/slow.vorn"});
}

TEST_F(FrameWindowTest, AStartThatStopsWritingIsDroppedUnreadAfterItsTicks)
{
    start(0, "\"vorn\"");
    const int fd = connectTo(MsEventHandler::instanceAddress());
    ASSERT_GE(fd, 0);
    const std::string part = "/songs/ha";
    ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
    for (int tick = 1; tick < MsEventHandler::kHandOverTicks; ++tick)
        ASSERT_FALSE(MsEventHandler::instance().receiveHandedOver()) << tick;
    EXPECT_FALSE(peerClosed(fd)) << "still waited for";
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(peerClosed(fd)) << "dropped at the last tick";
    const std::string rest = "lf.vorn";
    ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    ::close(fd);
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(application_->documents.empty());
}

TEST_F(FrameWindowTest, ASocketFileLeftByAnEndedStartIsReplaced)
{
    socketFolder();
    const int fd = socketAt(MsEventHandler::instanceAddress(), true);
    ASSERT_GE(fd, 0);
    ::close(fd);
    start(0, "\"vorn\"");
    EXPECT_FALSE(laterStartRuns("\"vorn\" /songs/after.vorn"));
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/after.vorn"});
}

TEST_F(FrameWindowTest, AnotherFileInThePlaceOfTheSocketStaysAndEveryStartRuns)
{
    socketFolder();
    const std::string address = MsEventHandler::instanceAddress();
    const std::string kept = "not a socket";
    {
        std::ofstream file(address, std::ios::binary);
        file << kept;
    }
    start(0, "\"vorn\"");
    ASSERT_NE(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_TRUE(laterStartRuns("\"vorn\" song.vorn"));
    std::ifstream in(address, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, kept);
}

TEST_F(FrameWindowTest, AProcessOfAnotherUserIsNotHeard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to make a process of another user";
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    // The folder and the file are opened to everyone here and the other process finds the file
    // from inside the folder, so that only the check of the peer stands.
    const std::string folder = socketFolder() + "/";
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(address.c_str(), 0777), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = connectTo(address.substr(folder.size()));
        const std::string document = "/songs/foreign.vorn";
        const bool written =
            fd >= 0 && ::send(fd, document.data(), document.size(), MSG_NOSIGNAL) == ssize_t(document.size());
        ::_exit(written ? 0 : 3);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user reached the socket";
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(application_->documents.empty());
}

TEST_F(FrameWindowTest, TheEndOfTheFirstStartLeavesASocketFilePutInPlaceOfItsOwn)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    ASSERT_EQ(::unlink(address.c_str()), 0);
    const int fd = socketAt(address, true);
    ASSERT_GE(fd, 0);
    const ino_t replaced = inodeAt(address);
    controller_ = nullptr;
    application_->release();
    application_ = nullptr;
    EXPECT_NE(replaced, 0u);
    EXPECT_EQ(inodeAt(address), replaced) << "only the file the start bound is removed";
    ::close(fd);
}

TEST_F(FrameWindowTest, TheEndOfTheFirstStartListensUntilItHasRemovedItsSocketFileUnderTheLock)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    const int locked = ::open(lockFileOf(address).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    // Held here as by a later start: the end waits for the lock, and meanwhile its socket takes
    // connections, so no start takes the file as one left by an ended start.
    bool waited = false;
    bool heard = false;
    std::thread later([&] {
        const std::string self = " " + std::to_string(::getpid()) + " ";
        for (int i = 0; i < 5000 && !waited; ++i) {
            std::ifstream locks("/proc/locks");
            std::string line;
            while (std::getline(locks, line))
                waited = waited || (line.find("-> FLOCK") != std::string::npos && line.find(self) != std::string::npos);
            if (!waited)
                ::usleep(1000);
        }
        const int fd = connectTo(address);
        heard = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        ::close(locked);
    });
    controller_ = nullptr;
    application_->release();
    application_ = nullptr;
    later.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(heard) << "still listening while it waited for the lock";
    EXPECT_EQ(inodeAt(address), 0u);
}

TEST_F(FrameWindowTest, ALaterStartThatFindsTheListenQueueFullDoesNotHoldTheEndOfTheFirstStart)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    // Connections this start never accepts fill its listen queue.
    std::vector<int> queued;
    for (int fd; (fd = socketAt(address, false, SOCK_NONBLOCK)) >= 0;) {
        queued.push_back(fd);
        ASSERT_LT(queued.size(), 64u);
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_FALSE(queued.empty());
    // The later start is held at the folder's lock until it is let go, so that it has the lock
    // before this start ends.
    int locked = -1;
    const pid_t later = forkLaterStartAtLock("\"vorn\" /songs/queued.vorn", locked);
    ::close(locked);
    for (int i = 0; i < 5000 && waitsForLock(later); ++i)
        ::usleep(1000);
    // A generous bound keeps a hang from holding the whole run: the later start is then ended.
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool ended = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> hold(mutex);
        if (!changed.wait_for(hold, std::chrono::seconds(60), [&] { return closed; })) {
            ended = true;
            ::kill(later, SIGKILL);
        }
    });
    MsEventHandler::instance().closeMainWindow(true);
    {
        std::lock_guard<std::mutex> hold(mutex);
        closed = true;
    }
    changed.notify_one();
    watch.join();
    EXPECT_FALSE(ended) << "the end of the first start waited for the later start";
    EXPECT_EQ(laterStartEnd(later), 2) << "the later start listens in place of the first";
    for (const int fd : queued)
        ::close(fd);
}

TEST_F(FrameWindowTest, ASocketAnotherUserListensAtIsLeftInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to make a process of another user";
    socketFolder();
    const std::string address = MsEventHandler::instanceAddress();
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Bound here, listening as another user: its connections are not refused.
        ::close(ready[0]);
        ::close(hold[1]);
        const int fd = socketAt(address, true);
        char byte = 0;
        if (fd < 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 8) != 0)
            ::_exit(2);
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(3);
        while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const ino_t listened = inodeAt(address);
    start(0, "\"vorn\"");
    EXPECT_NE(listened, 0u);
    EXPECT_EQ(inodeAt(address), listened);
    EXPECT_TRUE(laterStartRuns("\"vorn\" song.vorn")) << "nothing of this user listens";
    ::close(hold[1]);
    ::close(ready[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FrameWindowTest, ASettingsFolderWithALongPathHoldsALaterStartToTheFirst)
{
    std::string folder = sandbox_.temp().native("");
    while (folder.size() < 150)
        folder += "/a long folder name";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    initApplicationFolders();
    start(0, "\"vorn\"");
    EXPECT_FALSE(laterStartRuns("\"vorn\" /songs/deep.vorn"));
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/deep.vorn"});
}

TEST_F(FrameWindowTest, ASocketFolderOthersMayEnterIsLeftAsItIsAndEveryStartRuns)
{
    const std::string folder = socketFolder();
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    start(0, "\"vorn\"");
    EXPECT_TRUE(laterStartRuns("\"vorn\" song.vorn"));
    EXPECT_TRUE(application_->documents.empty());
    struct stat place{};
    ASSERT_EQ(::stat(folder.c_str(), &place), 0);
    EXPECT_EQ(place.st_mode & 0777, 0755u);
    EXPECT_EQ(inodeAt(MsEventHandler::instanceAddress()), 0u);
}

TEST_F(FrameWindowTest, ALaterStartWhoseFirstStartQuitsBeforeOpeningRunsAndListensItself)
{
    // An embedded start does not listen: the test's own socket is the start that quits.
    start(3, "\"vorn\"");
    socketFolder();
    const std::string address = MsEventHandler::instanceAddress();
    const struct
    {
        bool removesFile; // as a start's end does, under the lock; else left as by a crash
        bool answers;     // it quits once the confirmation has come, leaving it unread
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        ::unlink(address.c_str());
        const int listener = socketAt(address, true);
        ASSERT_GE(listener, 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        // Forked before the thread starts: a child forked while another thread is starting up
        // could inherit the allocator's lock held and never run.
        const pid_t later = forkLaterStart("\"vorn\" /songs/quit.vorn", nullptr, listener);
        std::string text;
        std::thread quitting([&] {
            pollfd waiting{listener, POLLIN, 0};
            const int fd = ::poll(&waiting, 1, 20000) == 1 ? ::accept(listener, nullptr, nullptr) : -1;
            char buffer[256];
            ssize_t n;
            while (fd >= 0 && text.find('\0') == std::string::npos && (n = ::read(fd, buffer, sizeof(buffer))) > 0)
                text.append(buffer, size_t(n));
            const char whole = 1;
            pollfd confirmed{fd, POLLIN, 0};
            if (c.answers && fd >= 0 && ::send(fd, &whole, 1, MSG_NOSIGNAL) == 1)
                ::poll(&confirmed, 1, 20000);
            // The whole text read, it quits.
            const int lock = c.removesFile ? ::open(lockFileOf(address).c_str(), O_RDWR | O_CLOEXEC) : -1;
            if (lock >= 0 && ::flock(lock, LOCK_EX) == 0)
                ::unlink(address.c_str());
            if (fd >= 0)
                ::close(fd);
            ::close(listener);
            if (lock >= 0)
                ::close(lock);
        });
        const int end = laterStartEnd(later);
        quitting.join();
        EXPECT_EQ(text, std::string("/songs/quit.vorn") + '\0') << c.removesFile << c.answers;
        EXPECT_EQ(end, 2) << "it opens its document and listens in place of the start that quit; " << c.removesFile
                          << c.answers;
    }
}

// The fake first start answers and waits for the confirmation; then it hangs, never ending the
// connection, or holds the folder's lock past the later start's end wait and, under it, either
// opens the document (reads the confirmation and ends the connection) or lets go undecided. The
// later start withdraws under the lock with one more byte unless the end has come by then.
TEST_F(FrameWindowTest, ALaterStartWhoseFirstStartHangsAfterTheConfirmationWithdrawsUnderTheLock)
{
    // An embedded start does not listen: the test's own socket is the start that hangs.
    start(3, "\"vorn\"");
    socketFolder();
    const std::string address = MsEventHandler::instanceAddress();
    const struct
    {
        bool holdsLock;
        bool opens; // under the held lock
        int end;    // of the later start: 2 runs itself and listens, 0 handed over
    } cases[] = {{false, false, 2}, {true, false, 2}, {true, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.holdsLock) + std::to_string(c.opens));
        ::unlink(address.c_str());
        const int listener = socketAt(address, true);
        ASSERT_GE(listener, 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        const pid_t later = forkLaterStart("\"vorn\" /songs/hung.vorn", nullptr, listener, 10000, 100);
        std::string text;
        int lock = -1;
        const int connection = fakeFirstStartConfirmed(listener, text, c.holdsLock ? &lock : nullptr);
        EXPECT_EQ(text, std::string("/songs/hung.vorn") + '\0');
        char byte = 0;
        bool confirmationRead = false;
        if (c.holdsLock) {
            bool blocked = false;
            for (int i = 0; i < 20000 && !(blocked = waitsForLock(later)); ++i)
                ::usleep(1000);
            EXPECT_TRUE(blocked) << "past its end wait the later start waits for the lock";
            EXPECT_EQ(::recv(connection, &byte, 1, MSG_DONTWAIT), 1) << "the confirmation";
            confirmationRead = true;
            EXPECT_EQ(::recv(connection, &byte, 1, MSG_DONTWAIT), -1) << "the connection stays open";
            EXPECT_EQ(errno, EAGAIN);
            if (c.opens)
                ::close(connection);
            ::flock(lock, LOCK_UN);
        }
        EXPECT_EQ(laterStartExit(later), c.end);
        if (!c.opens) {
            if (!confirmationRead) {
                EXPECT_EQ(::recv(connection, &byte, 1, MSG_DONTWAIT), 1) << "the confirmation";
            }
            EXPECT_EQ(::recv(connection, &byte, 1, MSG_DONTWAIT), 1) << "the withdrawal";
            EXPECT_EQ(byte, 0);
            EXPECT_TRUE(peerClosed(connection)) << "withdrawn";
            ::close(connection);
        }
        if (lock >= 0)
            ::close(lock);
        ::close(listener);
    }
}

// A later start that cannot take the lock once its end wait has passed cannot tell whether the
// first start opens the document: it waits on, the connection open, until the first start ends it.
TEST_F(FrameWindowTest, ALaterStartThatCannotLockPastItsEndWaitWaitsForTheEnd)
{
    start(3, "\"vorn\"");
    socketFolder();
    const std::string address = MsEventHandler::instanceAddress();
    const int listener = socketAt(address, true);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    // The later start takes the lock to check, and no more.
    lockRequests = 0;
    MsEventHandler::setFolderLock(&lockOnce);
    const pid_t later = forkLaterStart("\"vorn\" /songs/unlocked.vorn", nullptr, listener, 10000, 100);
    MsEventHandler::setFolderLock(nullptr);
    std::string text;
    const int connection = fakeFirstStartConfirmed(listener, text);
    EXPECT_EQ(text, std::string("/songs/unlocked.vorn") + '\0');
    // Silent for four end waits.
    ::usleep(400000);
    EXPECT_EQ(::waitpid(later, nullptr, WNOHANG), 0) << "still waiting";
    char byte = 0;
    EXPECT_EQ(::recv(connection, &byte, 1, MSG_DONTWAIT), 1) << "the confirmation";
    EXPECT_EQ(::recv(connection, &byte, 1, MSG_DONTWAIT), -1) << "neither closed nor withdrawn";
    EXPECT_EQ(errno, EAGAIN);
    // The document opens here: the later start ends.
    ::close(connection);
    EXPECT_EQ(laterStartExit(later), 0);
    ::close(listener);
}

// What a first start sees of a later start that confirmed: under the lock it leaves the document
// to one that withdrew (a byte after the confirmation) and opens that of one that waits or was
// ended after confirming, reading the confirmation and ending the connection in order. While
// another start holds the lock the confirmation stays unread, so that the first start's end
// meanwhile resets the connection.
TEST_F(FrameWindowTest, AConfirmedStartIsOpenedUnlessItWithdrewDecidedOnceTheLockIsFree)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    const auto confirmedStart = [&](const std::string& document) {
        const int fd = connectWithText(address, document + '\0');
        EXPECT_GE(fd, 0);
        EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
        char answer = 0;
        EXPECT_EQ(::recv(fd, &answer, 1, MSG_DONTWAIT), 1) << "answered";
        const char confirmed = 1;
        EXPECT_EQ(::send(fd, &confirmed, 1, MSG_NOSIGNAL), 1);
        return fd;
    };
    const struct
    {
        const char* document;
        bool withdraws;
        bool ends;
    } cases[] = {
        {"/songs/withdrawn.vorn", true, true},
        {"/songs/ended.vorn", false, true},
        {"/songs/waiting.vorn", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        application_->documents.clear();
        const int fd = confirmedStart(c.document);
        const char withdrawal = 0;
        if (c.withdraws) {
            EXPECT_EQ(::send(fd, &withdrawal, 1, MSG_NOSIGNAL), 1);
        }
        if (c.ends)
            ::close(fd);
        EXPECT_EQ(MsEventHandler::instance().receiveHandedOver(), !c.withdraws);
        const std::u16string path(c.document, c.document + std::strlen(c.document));
        EXPECT_EQ(application_->documents, c.withdraws ? std::vector<std::u16string>{}
                                                       : std::vector<std::u16string>{path});
        if (!c.ends) {
            EXPECT_TRUE(peerClosed(fd)) << "ended in order, the confirmation read";
            ::close(fd);
        }
    }

    // Another start holds the lock: the decision waits for it.
    application_->documents.clear();
    const int held = ::open(lockFileOf(address).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const int waiting = confirmedStart("/songs/held.vorn");
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver()) << tick;
    EXPECT_TRUE(application_->documents.empty());
    EXPECT_FALSE(peerClosed(waiting));
    int unread = 0;
    ASSERT_EQ(::ioctl(waiting, SIOCOUTQ, &unread), 0);
    EXPECT_GT(unread, 0) << "the confirmation waits unread for the decision";
    ::flock(held, LOCK_UN);
    EXPECT_TRUE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/held.vorn"});
    EXPECT_TRUE(peerClosed(waiting)) << "ended under the lock";
    ::close(waiting);

    // The first start ends before it could decide.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const int pending = confirmedStart("/songs/pending.vorn");
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    // Let go first: the end takes the lock to remove the socket file.
    ::close(held);
    MsEventHandler::instance().closeMainWindow(true);
    char byte = 0;
    EXPECT_EQ(::recv(pending, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, ECONNRESET) << "the later start looks again";
    ::close(pending);
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/held.vorn"});
}

TEST_F(FrameWindowTest, AFirstStartThatQuitsAnswersNoOneAndLeavesAConfirmationUnread)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    const int answered = connectWithText(address, std::string("/songs/late.vorn") + '\0');
    ASSERT_GE(answered, 0);
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    ASSERT_TRUE(answerWaiting(answered));
    ASSERT_TRUE(controller_->requestQuit(false));
    const char confirmed = 1;
    ASSERT_EQ(::send(answered, &confirmed, 1, MSG_NOSIGNAL), 1);
    const int unanswered = connectWithText(address, std::string("/songs/later.vorn") + '\0');
    ASSERT_GE(unanswered, 0);
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_FALSE(answerWaiting(unanswered));
    EXPECT_TRUE(application_->documents.empty());

    MsEventHandler::instance().closeMainWindow(true);
    char byte = 0;
    EXPECT_EQ(::recv(answered, &byte, 1, MSG_DONTWAIT), 1) << "the answer";
    EXPECT_EQ(::recv(answered, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, ECONNRESET) << "the confirmation was left unread";
    const ssize_t n = ::recv(unanswered, &byte, 1, MSG_DONTWAIT);
    EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << "ended unanswered";
    ::close(answered);
    ::close(unanswered);
}

TEST_F(FrameWindowTest, ATextThatReachesTheLengthLimitWithoutItsEndIsRefusedUnanswered)
{
    start(0, "\"vorn\"");
    const int fd = connectTo(MsEventHandler::instanceAddress());
    ASSERT_GE(fd, 0);
    const std::string text = "/" + std::string(size_t(MsEventHandler::kMaxHandedOverChars) * 4, 'a');
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(peerClosed(fd)) << "closed without an answer";
    ::close(fd);
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(application_->documents.empty());
}

TEST_F(FrameWindowTest, ALaterStartWithADocumentOverTheLengthLimitRunsItself)
{
    start(0, "\"vorn\"");
    const std::string line = "\"vorn\" /" + std::string(size_t(MsEventHandler::kMaxHandedOverChars), 'a');
    EXPECT_TRUE(laterStartRuns(line.c_str()));
    EXPECT_TRUE(application_->documents.empty()) << "nothing cut is opened";
}

TEST(MsEventHandler, AHandedOverTextIsADocumentOnlyWithinTheLimitAndWithItsEnd)
{
    const size_t limit = size_t(MsEventHandler::kMaxHandedOverChars);
    const std::string longest = "/" + std::string(limit - 1, 'a');
    const std::u16string longestPath(longest.begin(), longest.end());
    // Characters outside the Basic Multilingual Plane (U+1F3B5): four bytes, two UTF-16 units.
    std::string notes = "/";
    std::u16string notesPath = u"/";
    for (size_t i = 1; i < limit; ++i) {
        notes += "\xF0\x9F\x8E\xB5";
        notesPath += u"\U0001F3B5";
    }
    using Text = MsEventHandler::HandOverText;
    const struct
    {
        std::string received;
        Text text;
        std::u16string path;
    } cases[] = {
        {"", Text::kIncomplete, u""},
        {"/songs/a.vorn", Text::kIncomplete, u""},
        {std::string("/songs/a.vorn") + '\0', Text::kDocument, u"/songs/a.vorn"},
        {std::string("/songs/\xC3\xA9.vorn") + '\0', Text::kDocument, u"/songs/\u00E9.vorn"},
        {longest + '\0', Text::kDocument, longestPath},
        {longest + "a" + '\0', Text::kRefused, u""},
        {notes + '\0', Text::kDocument, notesPath},
        {notes + "a" + '\0', Text::kRefused, u""},
        {std::string("/songs/\xFF.vorn") + '\0', Text::kRefused, u""},
        {std::string("/songs/\xC3.vorn") + '\0', Text::kRefused, u""},
        {std::string("/songs/\xC0\xAF.vorn") + '\0', Text::kRefused, u""},
        {std::string("/songs/\xED\xA0\x80.vorn") + '\0', Text::kRefused, u""},
        {std::string("/songs/\xEF\xBF\xBD.vorn") + '\0', Text::kDocument, u"/songs/\uFFFD.vorn"},
        {std::string(limit * 4, 'a'), Text::kIncomplete, u""},
        {std::string(limit * 4 + 1, 'a'), Text::kRefused, u""},
        {std::string("/a.vorn") + '\0' + "more", Text::kRefused, u""},
        {std::string(1, '\0'), Text::kQuestion, u""},
        {std::string("\0/a.vorn", 8), Text::kQuestion, u""},
    };
    for (const auto& c : cases) {
        String path;
        EXPECT_EQ(MsEventHandler::readHandOverText(c.received, path), c.text) << c.received.size();
        EXPECT_EQ(std::u16string(path.text16()), c.path) << c.received.size();
    }
}

TEST_F(FrameWindowTest, ADocumentOfAStartThatGaveUpWaitingIsNotOpened)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    const ino_t first = inodeAt(address);
    // The first start is busy past the later start's wait: the later start runs itself.
    const pid_t later = forkLaterStart("\"vorn\" /songs/twice.vorn", nullptr, -1, 50);
    int status = -1;
    ASSERT_EQ(::waitpid(later, &status, 0), later);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << "the later start ran itself, listening in place of the busy one";
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver()) << tick;
    EXPECT_TRUE(application_->documents.empty()) << "the document is open in the later start";
    const ino_t taken = inodeAt(address);
    EXPECT_NE(taken, first);
    MsEventHandler::instance().closeMainWindow(true);
    EXPECT_EQ(inodeAt(address), taken) << "the end of the busy start leaves the file of the later one";
}

TEST_F(FrameWindowTest, AConfirmationTheBusyFirstStartReadsPastTheLaterStartsWaitHandsOver)
{
    start(0, "\"vorn\"");
    const pid_t later = laterStartConfirmedPastItsWait("\"vorn\" /songs/late.vorn");
    EXPECT_TRUE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_EQ(laterStartEnd(later), 0) << "confirmed and read, the later start leaves the document to this one";
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/late.vorn"});
}

TEST_F(FrameWindowTest, AFirstStartQuittingPastTheLaterStartsWaitWithTheConfirmationUnreadLeavesItTheDocument)
{
    start(0, "\"vorn\"");
    const pid_t later = laterStartConfirmedPastItsWait("\"vorn\" /songs/left.vorn");
    ASSERT_TRUE(controller_->requestQuit(false));
    MsEventHandler::instance().closeMainWindow(true);
    EXPECT_EQ(laterStartEnd(later), 2) << "the later start opens its document and listens in place of this one";
    EXPECT_TRUE(application_->documents.empty());
}

TEST_F(FrameWindowTest, AHandOverWhileTheQuitAsksItsQuestionsIsTakenOnlyWhenTheQuitIsCancelled)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    // One start was answered before the quit and confirms while it asks; another writes then.
    const int confirming = connectWithText(address, std::string("/songs/confirming.vorn") + '\0');
    ASSERT_GE(confirming, 0);
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    char byte = 0;
    ASSERT_EQ(::recv(confirming, &byte, 1, MSG_DONTWAIT), 1) << "answered";
    int writing = -1;
    const char confirmed = 1;
    // The frame timer runs in the questions' dialogs: it reads nothing and answers no one.
    const auto readWhileAsked = [&] {
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver()) << tick;
    };
    application_->onQuitQuestion = [&] {
        EXPECT_EQ(::send(confirming, &confirmed, 1, MSG_NOSIGNAL), 1);
        writing = connectWithText(address, std::string("/songs/writing.vorn") + '\0');
        readWhileAsked();
        EXPECT_FALSE(answerWaiting(writing));
    };
    application_->refusals = 1;
    EXPECT_FALSE(controller_->requestQuit(false));
    EXPECT_TRUE(application_->documents.empty());
    ASSERT_GE(writing, 0);

    // Cancelled, the quit leaves both to this start.
    EXPECT_TRUE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/confirming.vorn"});
    EXPECT_TRUE(peerClosed(confirming));
    ASSERT_EQ(::recv(writing, &byte, 1, MSG_DONTWAIT), 1) << "answered";

    // A quit that goes on leaves the confirmation that came while it asked unread.
    application_->onQuitQuestion = [&] {
        EXPECT_EQ(::send(writing, &confirmed, 1, MSG_NOSIGNAL), 1);
        readWhileAsked();
    };
    ASSERT_TRUE(controller_->requestQuit(false));
    MsEventHandler::instance().closeMainWindow(true);
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/confirming.vorn"});
    EXPECT_EQ(::recv(writing, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, ECONNRESET) << "the later start runs itself";
    ::close(confirming);
    ::close(writing);
}

TEST_F(FrameWindowTest, AQuitWhoseQuestionThrowsLeavesLaterStartsAnswered)
{
    start(0, "\"vorn\"");
    // The event loop catches what a question throws and goes on.
    application_->onQuitQuestion = [] { throw std::runtime_error("question failed"); };
    EXPECT_THROW(controller_->requestQuit(false), std::runtime_error);
    application_->onQuitQuestion = nullptr;
    EXPECT_FALSE(controller_->isAskingToQuit());
    EXPECT_FALSE(controller_->isQuitting());

    const int later = connectWithText(MsEventHandler::instanceAddress(), std::string("/songs/after.vorn") + '\0');
    ASSERT_GE(later, 0);
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    answeredConfirmsAndOpens(later, u"/songs/after.vorn");
    ::close(later);
}

// While the application opens no document (its projects change places) a later start is left
// unread, not answered and then refused: its document opens once the application opens again.
TEST_F(FrameWindowTest, ADocumentHandedOverWhileTheApplicationOpensNoneWaitsUntilItDoes)
{
    start(0, "\"vorn\"");
    application_->opens = false;
    const int later = connectWithText(MsEventHandler::instanceAddress(), std::string("/songs/waiting.vorn") + '\0');
    ASSERT_GE(later, 0);
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_FALSE(answerWaiting(later)) << "not answered";
    EXPECT_FALSE(peerClosed(later)) << "not refused";

    application_->opens = true;
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    answeredConfirmsAndOpens(later, u"/songs/waiting.vorn");
    ::close(later);
}

// A document handed over while a modal window (a file dialog, an alert), a menu or a drag runs is
// read, answered and taken at once, so that the later start ends within its wait, but opens only
// once that loop has ended: opened inside it, its load would run nested in the load or the
// command that showed the window, and its warnings would be told with that load's or never.
// Another one taken meanwhile opens after it.
TEST_F(FrameWindowTest, ADocumentHandedOverWhileAModalWindowMenuOrDragRunsOpensOnceThatLoopEnded)
{
    start(0, "\"vorn\"");
    UEventLoop& loop = UEventLoop::instance();
    UDesktop& desktop = *UDesktop::instance();
    struct Nested
    {
        const char* name;
        std::function<void()> begin;
        std::function<void()> end;
    };
    const Nested loops[] = {
        {"a modal window's loop", [&] { loop.beginLocalLoop(); }, [&] { loop.endLocalLoop(); }},
        {"a native modal window", [&] { desktop.countNativeModal(true); }, [&] { desktop.countNativeModal(false); }},
        {"a menu or a drag", [&] { loop.beginTrackingLoop(); }, [&] { loop.endTrackingLoop(); }},
    };
    const std::string address = MsEventHandler::instanceAddress();
    const char confirmed = 1;
    for (const Nested& nested : loops) {
        application_->documents.clear();
        nested.begin();
        std::vector<int> later;
        for (const char* document : {"/songs/held first.vorn", "/songs/held second.vorn"}) {
            later.push_back(connectWithText(address, std::string(document) + '\0'));
            ASSERT_GE(later.back(), 0) << nested.name;
            EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver()) << nested.name;
            char byte = 0;
            ASSERT_EQ(::recv(later.back(), &byte, 1, MSG_DONTWAIT), 1) << "answered inside " << nested.name;
            ASSERT_EQ(::send(later.back(), &confirmed, 1, MSG_NOSIGNAL), 1);
            EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver()) << nested.name;
            EXPECT_TRUE(peerClosed(later.back())) << "taken inside " << nested.name << ": the later start ends";
        }
        EXPECT_TRUE(application_->documents.empty()) << "nothing opens inside " << nested.name;
        nested.end();
        EXPECT_TRUE(MsEventHandler::instance().receiveHandedOver()) << nested.name;
        EXPECT_EQ(application_->documents,
                  (std::vector<std::u16string>{u"/songs/held first.vorn", u"/songs/held second.vorn"}))
            << "after " << nested.name;
        EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver()) << "each opens once";
        for (int fd : later)
            ::close(fd);
    }
}

TEST_F(FrameWindowTest, ALaterStartGivingUpOnABusyStartLeavesTheSocketFileOfAStartThatTookItsPlace)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    const ino_t busy = inodeAt(address);
    // This start stays busy. The second later start waits long for it.
    const pid_t second = forkLaterStart("\"vorn\" /songs/second.vorn", nullptr, -1, 3000);
    bool waiting = false;
    for (int i = 0; i < 5000 && !(waiting = waitsInPoll(second)); ++i)
        ::usleep(1000);
    ASSERT_TRUE(waiting);
    // Meanwhile the first later start gives up on this one, takes the socket file and runs on,
    // reading what is handed to it until the pipe closes; it ends with the number it opened.
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(stop[1]);
        MsEventHandler::setAnswerWait(50);
        MsEventHandler& handler = MsEventHandler::instance();
        handler.closeMainWindow(true);
        handler.setCommandLine("\"vorn\" /songs/first.vorn");
        if (!handler.createMainWindow(0))
            ::_exit(100);
        pollfd closed{stop[0], POLLIN, 0};
        while (::poll(&closed, 1, 1) == 0)
            handler.receiveHandedOver();
        ::_exit(int(application_->documents.size()));
    }
    ::close(stop[0]);
    // The file goes before the first later start binds its own: wait for the new one.
    ino_t taken = busy;
    for (int i = 0; i < 5000 && ((taken = inodeAt(address)) == busy || taken == 0); ++i)
        ::usleep(1000);
    ASSERT_NE(taken, busy);
    ASSERT_NE(taken, ino_t(0));
    int status = -1;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second later start handed over to the first";
    EXPECT_EQ(inodeAt(address), taken) << "the socket file is still the first later start's";
    const int fd = connectTo(address);
    EXPECT_GE(fd, 0) << "a connection reaches the first later start";
    if (fd >= 0)
        ::close(fd);
    ::close(stop[1]);
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the second later start's document";
    EXPECT_TRUE(application_->documents.empty());
}

TEST_F(FrameWindowTest, TheDocumentOpensOnlyOnceTheLaterStartConfirmsTheAnswer)
{
    start(0, "\"vorn\"");
    const int fd = connectTo(MsEventHandler::instanceAddress());
    ASSERT_GE(fd, 0);
    const std::string text = std::string("/songs/confirmed.vorn") + '\0';
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(answerWaiting(fd)) << "answered";
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(application_->documents.empty()) << "not confirmed yet";
    const char confirmed = 1;
    ASSERT_EQ(::send(fd, &confirmed, 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/confirmed.vorn"});
    ::close(fd);
}

TEST_F(FrameWindowTest, OfTwoStartsAtOnceTheSecondWaitsForTheFirstAndHandsOver)
{
    start(0, "\"vorn\"");
    // The lock is a file opened for writing, as a network file system's locks need: an
    // owner-only file of this user.
    const std::string lock = lockFileOf(MsEventHandler::instanceAddress());
    struct stat file{};
    ASSERT_EQ(::lstat(lock.c_str(), &file), 0) << lock;
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_uid, ::geteuid());
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    // The later start waits for the folder's lock.
    int locked = -1;
    const pid_t later = forkLaterStartAtLock("\"vorn\" /songs/together.vorn", locked);
    EXPECT_EQ(::waitpid(later, nullptr, WNOHANG), 0) << "still waiting";
    EXPECT_TRUE(application_->documents.empty());
    ::close(locked);
    EXPECT_FALSE(laterStartEnded(later));
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/together.vorn"});
}

TEST_F(FrameWindowTest, AConfirmedHandOverEndsTheLaterStartThoughItCannotLockAgain)
{
    start(0, "\"vorn\"");
    // The later start takes the lock to check, and no more.
    lockRequests = 0;
    MsEventHandler::setFolderLock(&lockOnce);
    const pid_t later = forkLaterStart("\"vorn\" /songs/once.vorn");
    MsEventHandler::setFolderLock(nullptr);
    EXPECT_EQ(laterStartEnd(later), 0) << "handed over, it does not open the document itself";
    EXPECT_EQ(application_->documents, std::vector<std::u16string>{u"/songs/once.vorn"});
}

TEST_F(FrameWindowTest, ALockFileOfOtherModeOrKindIsPutRightAndTheStartsTakeTurns)
{
    start(0, "\"vorn\"");
    const std::string address = MsEventHandler::instanceAddress();
    const std::string lock = lockFileOf(address);
    const std::string elsewhere = sandbox_.temp().native("elsewhere");
    const std::string kept = "not a lock";
    enum class Found
    {
        kOtherModes, // this user's file restored from a backup
        kLink,       // a symbolic link to a file elsewhere
        kOtherOwner  // another user's file (made as the administrator)
    };
    const struct
    {
        Found found;
        bool sameFile; // kept with its mode put right, else replaced by a new one
    } cases[] = {{Found::kOtherModes, true}, {Found::kLink, false}, {Found::kOtherOwner, false}};
    std::vector<std::u16string> opened;
    for (const auto& c : cases) {
        if (c.found == Found::kOtherOwner && ::geteuid() != 0)
            continue;
        MsEventHandler::instance().closeMainWindow(true);
        ::unlink(lock.c_str());
        if (c.found == Found::kLink) {
            std::ofstream(elsewhere, std::ios::binary) << kept;
            ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
        } else {
            std::ofstream(lock, std::ios::binary) << kept;
            ASSERT_EQ(::chmod(lock.c_str(), 0640), 0);
            if (c.found == Found::kOtherOwner) {
                ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
            }
        }
        ASSERT_TRUE(MsEventHandler::instance().createMainWindow(0));
        struct stat file{};
        ASSERT_EQ(::lstat(lock.c_str(), &file), 0);
        EXPECT_TRUE(S_ISREG(file.st_mode)) << int(c.found);
        EXPECT_EQ(file.st_uid, ::geteuid()) << int(c.found);
        EXPECT_EQ(file.st_mode & 07777, 0600u) << int(c.found);
        EXPECT_EQ(file.st_size, c.sameFile ? off_t(kept.size()) : 0) << int(c.found);
        EXPECT_FALSE(laterStartRuns("\"vorn\" /songs/turns.vorn")) << int(c.found);
        opened.emplace_back(u"/songs/turns.vorn");
        EXPECT_EQ(application_->documents, opened) << int(c.found);
    }
    std::ifstream in(elsewhere, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, kept) << "the file a link named is left as it was";
}

TEST_F(FrameWindowTest, AStartWhoseLockFileWasReplacedWhileItWaitedLocksTheNewOne)
{
    start(0, "\"vorn\"");
    MsEventHandler::instance().closeMainWindow(true);
    const std::string address = MsEventHandler::instanceAddress();
    const std::string lock = lockFileOf(address);
    int replaced = -1;
    const pid_t later = forkLaterStartAtLock("\"vorn\"", replaced);
    // Another start puts a fresh lock file in place of the one the later start waits for and
    // locks it, and the lock of the old file ends.
    ASSERT_EQ(::unlink(lock.c_str()), 0);
    const int fresh = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fresh, 0);
    ASSERT_EQ(::flock(fresh, LOCK_EX), 0);
    ::close(replaced);
    const auto ended = [later] {
        siginfo_t end{};
        return ::waitid(P_PID, id_t(later), &end, WEXITED | WNOHANG | WNOWAIT) == 0 && end.si_pid == later;
    };
    bool waiting = false;
    for (int i = 0; i < 5000 && !(waiting = waitsForLock(later)) && !ended(); ++i)
        ::usleep(1000);
    EXPECT_TRUE(waiting) << "the later start waits for the lock of the file now at the name";
    EXPECT_EQ(inodeAt(address), ino_t(0)) << "nothing listens meanwhile";
    ::close(fresh);
    EXPECT_EQ(laterStartEnd(later), 2) << "alone, it runs and listens";
}

TEST_F(FrameWindowTest, ALaterStartWithoutDocumentEndsAndHandsNothingOver)
{
    start(0, "\"vorn\"");
    EXPECT_FALSE(laterStartRuns("\"vorn\""));
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
    EXPECT_TRUE(application_->documents.empty());
}

TEST_F(FrameWindowTest, StartsWithAnotherSettingsFolderRunSideBySide)
{
    start(0, "\"vorn\"");
    TempFolder other;
    other.makeFolder("config");
    EXPECT_TRUE(laterStartRuns("\"vorn\" song.vorn", other.native("config").c_str()));
    EXPECT_FALSE(MsEventHandler::instance().receiveHandedOver());
}

TEST_F(FrameWindowTest, AnEmbeddedApplicationDoesNotHoldTheProgramToOneStart)
{
    start(3, "\"vorn\"");
    ASSERT_NE(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_TRUE(laterStartRuns("\"vorn\" song.vorn"));
}

TEST(MsEventHandler, TheDocumentIsTheCommandLineAfterTheProgramName)
{
    const struct
    {
        const char* line;
        bool found;
        const char* document;
    } cases[] = {
        {"\"C:\\Program Files\\vorn.exe\" song one.vorn", true, "song one.vorn"},
        {"vorn /songs/a.vorn", true, "/songs/a.vorn"},
        {"\"vorn\"", false, ""},
        {"vorn", false, ""},
        {"\"vorn\" ", false, ""},
        {"\"unterminated name", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string document = "stale";
        EXPECT_EQ(MsEventHandler::parseCommandLineDocument(c.line, document), c.found) << c.line;
        EXPECT_EQ(document, c.document) << c.line;
    }
}

TEST(MsEventHandler, TheFrameClassNameNamesTheExecutable)
{
    SettingsSandbox sandbox;
    const String name = MsEventHandler::getFrameClassName();
    const std::string text = name.text8();
    EXPECT_EQ(text.rfind("TrvdMain ", 0), 0u);
    EXPECT_EQ(text, "TrvdMain gui_tests");
}

} // namespace
} // namespace vorn
