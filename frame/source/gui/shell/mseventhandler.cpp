// MsEventHandler: the frame window with its stored placement, the single-instance check and the
// handover of later starts, the message loop, key messages, wheel turns, activation and the
// input state.
#include "gui/shell/mseventhandler.h"

#include "base/ftimer.h"
#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/fstoredobject.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/platforminfo.h"
#include "gui/os/win/mswindow.h"
#include "gui/shell/msmdiclient.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorn {

namespace {

constexpr uint8_t kEscapeKey = 0x1B;
constexpr int32_t kEmbeddedMode = 3;
constexpr size_t kMaxHandedOverBytes = size_t(MsEventHandler::kMaxHandedOverChars) * 4;
// How many later starts are read at once (more wait in the listen queue), and how many bytes
// one frame tick reads of them all.
constexpr size_t kHandOversAtOnce = 8;
constexpr size_t kHandOverBytesPerTick = 4096;
// How long a later start waits before it connects again to a start whose listen queue is full.
constexpr int kBusyRetryMs = 10;
// The byte a later start sends after its confirmation when it withdraws.
constexpr char kWithdrawal = 0;
// How long a later start waits for the first start's answer (MsEventHandler::setAnswerWait).
std::atomic<int32_t> answerWaitMs{10000};
// How long a later start that confirmed waits for the first start to end the connection
// (MsEventHandler::setEndWait).
std::atomic<int32_t> endWaitMs{10000};
// The owner-only folder of the socket file in the settings folder.
constexpr const char* kSocketFolder = "Instances";
// The attribute file and section of the frame placement.
constexpr const char* kPlacementFile = "Frame";
constexpr const char* kPlacementSection = "frame";
// A stored rectangle must overlap or touch the desktop inset by this much on every side.
constexpr int32_t kDesktopInset = 50;
constexpr uint32_t kFrameStyle = UWindow::kFramed | UWindow::kCaption | UWindow::kSystemCaption |
                                 UWindow::kMinimizeCaption | UWindow::kMaximizable | UWindow::kResizable;

// The application's main frame window: its close box asks the controller to quit; the window
// itself goes only with closeMainWindow.
class FrameWindow : public UWindow
{
public:
    FrameWindow(const URect& frame, int32_t mode, const ConstString& title)
        : UWindow(frame, kFrameStyle, title), mode_(mode)
    {
    }
    bool close(bool) override
    {
        if (mode_ != kEmbeddedMode)
            if (UController* controller = UController::instance())
                controller->requestQuit(false);
        return false;
    }

private:
    int32_t mode_;
};

// Set by SIGTERM, SIGINT or SIGHUP from the start until the message loop ends; the frame timer
// takes it and holds the quit in the event loop. Any thread may take the signal: an atomic
// word, lock-free so that the handler may write it.
std::atomic<int> endRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The signals that end the session: the session manager's, Control+C and the terminal closing.
constexpr int kEndSignals[MsEventHandler::kEndSignalCount] = {SIGTERM, SIGINT, SIGHUP};

// The end signals the starter had ignored when they were first caught, one bit per entry of
// kEndSignals: a hang-up under "nohup vorn", an interrupt in a script's background job. They stay
// ignored, and the program outlives its terminal or the script's Control+C as it was asked to.
// Read by the handler: lock-free.
std::atomic<unsigned> ignoredAtStart{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

bool isLeftAlone(int index) { return (ignoredAtStart.load() >> index) & 1u; }

// A second signal, while the quit waits (for a modal dialog, a popup menu or a drag to end) or
// asks its questions, ends the process at once.
void noteEndRequest(int)
{
    endRequested.store(1);
    for (int i = 0; i < MsEventHandler::kEndSignalCount; ++i)
        if (!isLeftAlone(i))
            std::signal(kEndSignals[i], SIG_DFL);
}

// Catches the end signals but those left alone; previous, when given, gets the dispositions
// they had.
void setEndSignalHandler(struct sigaction* previous)
{
    struct sigaction action{};
    action.sa_handler = &noteEndRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < MsEventHandler::kEndSignalCount; ++i)
        if (!isLeftAlone(i))
            ::sigaction(kEndSignals[i], &action, previous ? &previous[i] : nullptr);
}

// The display the windows of a start go to, as DISPLAY names it, without its screen and with
// the host "unix" taken as none, as both name the local display (":0", ":0.0" and "unix:0" are
// one); empty without a display.
std::string sessionDisplay()
{
    const char* text = std::getenv("DISPLAY");
    std::string display = text ? text : "";
    const size_t colon = display.rfind(':');
    if (colon != std::string::npos) {
        const size_t dot = display.find('.', colon);
        if (dot != std::string::npos)
            display.resize(dot);
        if (display.compare(0, colon, "unix") == 0)
            display.erase(0, colon);
    }
    std::replace(display.begin(), display.end(), '/', '_');
    return display;
}

// The longest name of the socket file that its address holds: the socket is reached through
// the folder's descriptor, as "/proc/self/fd/" and the descriptor's digits (ten at most) and "/"
// before the name, and the address keeps a character for its end.
constexpr size_t kLongestSocketName = sizeof(sockaddr_un::sun_path) - 1 - (sizeof("/proc/self/fd/") - 1) - 10 - 1;

// A short name of the display that stands for it alone: "#" and 16 hexadecimal digits of its
// 64-bit FNV-1a hash.
std::string displayDigest(const std::string& display)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : display) {
        hash ^= uint8_t(c);
        hash *= 0x100000001B3ull;
    }
    std::string digest = "#";
    for (int shift = 60; shift >= 0; shift -= 4)
        digest += "0123456789abcdef"[(hash >> shift) & 0xF];
    return digest;
}

// The socket address of a file path; false when the path does not fit in one.
bool fileAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    return true;
}

// True when the process at the other end of the connection runs as this process's user.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof(credentials) &&
           credentials.uid == ::geteuid();
}

std::atomic<MsEventHandler::FolderLock> folderLock{&::flock};

bool lockFile(int fd)
{
    while (folderLock.load()(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// The open folder of the socket file and its lock file.
struct InstanceFolder
{
    int folder = -1;
    int lock = -1;
    void close()
    {
        if (lock >= 0)
            ::close(lock);
        if (folder >= 0)
            ::close(folder);
        folder = lock = -1;
    }
};

// The lock file of the name in the open owner-only folder, opened for writing and owner-only.
// This user's regular file is taken whatever its mode (a copy restored from a backup may have
// other bits), its mode put right; anything else but a folder (a symbolic link, a file of another
// owner, only the administrator can have put there) is removed and a new file made in its place.
// -1 when none is opened.
int openLockFile(int folder, const std::string& name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (attempt > 0 ? O_EXCL : 0);
        const int fd = ::openat(folder, name.c_str(), flags, 0600);
        struct stat status{};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ((status.st_mode & 07077) == 0 || ::fchmod(fd, 0600) == 0))
            return fd;
        if (fd >= 0)
            ::close(fd);
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode) ||
            ::unlinkat(folder, name.c_str(), 0) != 0)
            return -1;
    }
    return -1;
}

// The folder of the socket file, made owner-only for it when missing, and opened; its lock file
// (the socket's name with ".lock" in place of ".socket", see openLockFile) locked so that one
// start at a time checks and listens, the file at that name once locked: opened for writing, as
// a lock on a network file system needs. Nothing open when it is no folder of this user or
// others may enter it: no other user reaches the socket or puts a file in its place. The mode of
// a folder found is never changed.
InstanceFolder openSocketFolder(const std::string& socketPath)
{
    InstanceFolder place;
    const size_t slash = socketPath.rfind('/');
    const std::string folder = socketPath.substr(0, slash + 1);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return place;
    place.folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status{};
    if (place.folder < 0 || ::fstat(place.folder, &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        place.close();
        return place;
    }
    std::string lockName = socketPath.substr(slash + 1);
    lockName = lockName.substr(0, lockName.rfind('.')) + ".lock";
    for (;;) {
        place.lock = openLockFile(place.folder, lockName);
        struct stat held{};
        if (place.lock < 0 || !lockFile(place.lock) || ::fstat(place.lock, &held) != 0) {
            place.close();
            return place;
        }
        // Another start may have put a new lock file in place of the one opened meanwhile: only
        // the file at the name is the lock, tried again.
        struct stat named{};
        if (::fstatat(place.folder, lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return place;
        ::close(place.lock);
        place.lock = -1;
    }
}

// The socket address of the file of the name in the open folder, reached through the folder's
// descriptor: short whatever the folder's path, and no path changed meanwhile is followed.
bool addressIn(int folder, const std::string& name, sockaddr_un& address)
{
    return fileAddress("/proc/self/fd/" + std::to_string(folder) + "/" + name, address);
}

// Listens at the socket file of the name in the locked folder, owner-only, and keeps the file's
// device and inode. Called after no start answered there: a socket file found is replaced only
// when it is the replaceable one (the socket file whose connection was refused: a start that
// ended left it; or whose start took no document within the answer wait, and its end leaves the
// new file); any other file stays, and nothing listens.
int listenAt(int folder, const std::string& name, const struct stat* replaceable, struct stat& bound)
{
    sockaddr_un address;
    if (!addressIn(folder, name, address))
        return -1;
    struct stat existing{};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!replaceable || !S_ISSOCK(existing.st_mode) || existing.st_dev != replaceable->st_dev ||
         existing.st_ino != replaceable->st_ino || ::unlinkat(folder, name.c_str(), 0) != 0))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    if (::fchmodat(folder, name.c_str(), 0600, 0) != 0 || ::listen(fd, 8) != 0 ||
        ::fstatat(folder, name.c_str(), &bound, AT_SYMLINK_NOFOLLOW) != 0) {
        ::close(fd);
        ::unlinkat(folder, name.c_str(), 0);
        return -1;
    }
    return fd;
}

enum class HandOverAnswer
{
    kHandedOver,
    kRefused, // a socket file at which nothing listens
    kBusy,    // a start listens there but took no document within the answer wait
    kNotHeard
};

// Sends all of the bytes; false when the connection ended first.
bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

using Clock = std::chrono::steady_clock;

enum class Reply
{
    kAnswered,
    kEnded,   // the connection ended without the answer
    kTimedOut // no answer before the deadline
};

// Waits until the connection has something to read (or its end) before the deadline; false when
// the deadline passed first.
bool readableBefore(int fd, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(std::max<int64_t>(left.count(), 0)));
        if (polled != 0 && !(polled < 0 && errno == EINTR))
            return true;
        if (polled == 0)
            return false;
    }
}

// Reads size bytes before the deadline.
Reply receiveBefore(int fd, unsigned char* bytes, size_t size, Clock::time_point deadline)
{
    size_t got = 0;
    while (got < size) {
        if (!readableBefore(fd, deadline))
            return Reply::kTimedOut;
        const ssize_t n = ::recv(fd, bytes + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Reply::kEnded;
        got += size_t(n);
    }
    return Reply::kAnswered;
}

// What the connection holds now, without waiting: kAnswered for its orderly end (the first start
// read everything and closed), kEnded for a reset (closed with bytes unread: it quit) or more
// bytes, kTimedOut while it stays open with nothing to read.
Reply endNow(int fd)
{
    char byte = 0;
    ssize_t n;
    while ((n = ::recv(fd, &byte, 1, MSG_DONTWAIT)) < 0 && errno == EINTR) {
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return Reply::kTimedOut;
    return n == 0 ? Reply::kAnswered : Reply::kEnded;
}

// Waits, however long it takes, for the connection's end or more bytes: kAnswered for an orderly
// end, kEnded otherwise.
Reply endBlocking(int fd)
{
    char byte = 0;
    ssize_t n;
    while ((n = ::recv(fd, &byte, 1, 0)) < 0 && errno == EINTR) {
    }
    return n == 0 ? Reply::kAnswered : Reply::kEnded;
}

// Waits for the first start to close the connection before the deadline: kAnswered for an
// orderly end, kEnded for a reset or more bytes. Only the first start knows whether it opens the
// document, and it decides under the folder's lock: at the deadline (or once the wait fails) this
// start takes the lock and, unless the connection has ended by then, withdraws with one more
// byte, kTimedOut with the lock held (the first start then finds the byte and drops the
// document). Without the lock the first start may still open the document: this start waits on
// for the end, however long it takes.
Reply awaitEnd(int fd, int lock, Clock::time_point deadline)
{
    if (readableBefore(fd, deadline)) {
        const Reply reply = endNow(fd);
        if (reply != Reply::kTimedOut)
            return reply;
    }
    if (!lockFile(lock))
        return endBlocking(fd);
    const Reply reply = endNow(fd);
    if (reply != Reply::kTimedOut || sendAll(fd, std::string(1, kWithdrawal)))
        return reply;
    // A send that fails finds the first start gone. One whose lock failed otherwise than by
    // being held decided without it: an orderly end means it read the confirmation and opens
    // the document; otherwise it opens nothing.
    return endNow(fd) == Reply::kAnswered ? Reply::kAnswered : reply;
}

// Sends the document ended by a byte 0 over the connection and waits for the answer (the byte
// the first start sends once it has the whole text), which it confirms with a byte of its own;
// handed over once the first start has read that byte and closed the connection within the end
// wait (awaitEnd, with lock the folder's). Without a document it asks for the identification
// and takes it as the answer.
Reply exchange(int fd, int lock, const std::string& document, Clock::time_point deadline)
{
    if (!sendAll(fd, document + '\0'))
        return Reply::kEnded;
    if (document.empty()) {
        unsigned char number[4] = {};
        const Reply reply = receiveBefore(fd, number, sizeof(number), deadline);
        const uint32_t identification = uint32_t(number[0]) | uint32_t(number[1]) << 8 |
                                        uint32_t(number[2]) << 16 | uint32_t(number[3]) << 24;
        return reply != Reply::kAnswered || identification == MsEventHandler::kIdentification ? reply
                                                                                                : Reply::kEnded;
    }
    unsigned char answer = 0;
    const Reply reply = receiveBefore(fd, &answer, 1, deadline);
    const char confirmed = 1;
    if (reply != Reply::kAnswered)
        return reply;
    if (::send(fd, &confirmed, 1, MSG_NOSIGNAL) != 1)
        return Reply::kEnded;
    // The first start reads the confirmation and closes, opening the document; one that quits
    // first resets the connection and leaves the document to this start.
    return awaitEnd(fd, lock, Clock::now() + std::chrono::milliseconds(endWaitMs.load()));
}

// Whether the document text, quoted or not, names a file relative to the current folder.
bool isRelativeDocument(const std::string& document)
{
    const size_t start = document.find_first_not_of('"');
    return start != std::string::npos && document[start] != '/';
}

// Hands the document to the start that listens at the socket file of the name in the locked
// folder, within the answer wait. The lock is left while the answer is awaited, so that a start
// that quits meanwhile can take it to end; a connection it ended without answering is tried
// again under the lock, and its socket file is then gone or refused. So is a start whose listen
// queue is full, the lock left between the tries. A start that took the socket file's place
// while the answer was awaited is asked in turn, within an answer wait of its own. tried gets
// the socket file (device and inode, under the lock) that was last tried. The lock is held again
// at the return unless the document was handed over; when it cannot be taken again the folder is
// closed.
HandOverAnswer handOver(InstanceFolder& place, const std::string& name, const std::string& document,
                        struct stat& tried)
{
    // A document the first start would refuse is not sent, nor one still relative (this start's
    // folder could not be named), which the first start would read from its own folder: this
    // start opens it itself.
    String path;
    sockaddr_un target;
    if ((!document.empty() && (MsEventHandler::readHandOverText(document + '\0', path) !=
                                   MsEventHandler::HandOverText::kDocument ||
                               isRelativeDocument(document))) ||
        !addressIn(place.folder, name, target))
        return HandOverAnswer::kNotHeard;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerWaitMs.load());
    const auto stillTried = [&] {
        struct stat now{};
        return ::fstatat(place.folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               now.st_dev == tried.st_dev && now.st_ino == tried.st_ino;
    };
    for (;;) {
        tried = {};
        ::fstatat(place.folder, name.c_str(), &tried, AT_SYMLINK_NOFOLLOW);
        // Not blocking: the connection to a start whose listen queue is full would wait under
        // the lock for that start, which takes the lock to end.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return HandOverAnswer::kNotHeard;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EAGAIN)
                return error == ECONNREFUSED ? HandOverAnswer::kRefused : HandOverAnswer::kNotHeard;
            // The start is busy: tried again without the lock held meanwhile.
            if (Clock::now() >= deadline)
                return HandOverAnswer::kBusy;
            ::flock(place.lock, LOCK_UN);
            ::poll(nullptr, 0, kBusyRetryMs);
            if (!lockFile(place.lock)) {
                place.close();
                return HandOverAnswer::kNotHeard;
            }
            continue;
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return HandOverAnswer::kNotHeard;
        }
        // A socket of another user is no start of this program for this user.
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            return HandOverAnswer::kNotHeard;
        }
        ::flock(place.lock, LOCK_UN);
        // Withdrawn from a first start that did not end the connection within the end wait, the
        // exchange comes back with the lock held: the connection is closed under it.
        const Reply reply = exchange(fd, place.lock, document, deadline);
        ::close(fd);
        // Answered, the first start opens the document: this start ends whatever the lock does.
        if (reply == Reply::kAnswered)
            return HandOverAnswer::kHandedOver;
        if (!lockFile(place.lock)) {
            place.close();
            return HandOverAnswer::kNotHeard;
        }
        if (reply != Reply::kTimedOut && Clock::now() < deadline)
            continue;
        if (stillTried())
            return HandOverAnswer::kBusy;
        deadline = Clock::now() + std::chrono::milliseconds(answerWaitMs.load());
    }
}

enum class HandOverState
{
    kWriting,
    kComplete,
    kDropped
};

// Reads what has arrived of a later start's text without waiting, at most budget bytes (taken
// from it). Complete once the text reads as a question or a document, dropped when refused or
// ended before.
HandOverState readHandOver(int fd, std::string& text, String& path, size_t& budget)
{
    char buffer[512];
    while (budget > 0) {
        const ssize_t n =
            ::read(fd, buffer, std::min({sizeof(buffer), kMaxHandedOverBytes + 1 - text.size(), budget}));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? HandOverState::kWriting : HandOverState::kDropped;
        if (n == 0)
            return HandOverState::kDropped;
        text.append(buffer, size_t(n));
        budget -= size_t(n);
        switch (MsEventHandler::readHandOverText(text, path)) {
        case MsEventHandler::HandOverText::kIncomplete:
            break;
        case MsEventHandler::HandOverText::kQuestion:
        case MsEventHandler::HandOverText::kDocument:
            return HandOverState::kComplete;
        case MsEventHandler::HandOverText::kRefused:
            return HandOverState::kDropped;
        }
    }
    return HandOverState::kWriting;
}

// Whether the start that confirmed has withdrawn, decided under the folder's lock: a later start
// that gives up waiting withdraws (sends a byte after its confirmation) under the same lock, so
// exactly one of the two opens the document. kComplete: no withdrawal (it waits, or it was ended
// after confirming), this start reads the confirmation and opens the document; kDropped: it
// withdrew. The connection is closed before the lock goes, so that a later start that waits finds
// it ended in order. kWriting while another start holds the lock: decided at a later tick, the
// confirmation left unread meanwhile, so that an end of this start first resets the connection
// and the later start runs itself. A lock that fails otherwise decides without it.
HandOverState takeConfirmed(int fd, int lock)
{
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return HandOverState::kWriting;
    char bytes[2] = {};
    ssize_t n;
    while ((n = ::recv(fd, bytes, sizeof(bytes), MSG_DONTWAIT | MSG_PEEK)) < 0 && errno == EINTR) {
    }
    const bool opens = n == 1 && ::recv(fd, bytes, 1, MSG_DONTWAIT) == 1;
    ::close(fd);
    ::flock(lock, LOCK_UN);
    return opens ? HandOverState::kComplete : HandOverState::kDropped;
}

// Whether the byte with which an answered start confirms has come, without waiting; it stays
// unread for takeConfirmed.
HandOverState peekConfirmation(int fd)
{
    char byte = 0;
    ssize_t n;
    while ((n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK)) < 0 && errno == EINTR) {
    }
    if (n == 1)
        return HandOverState::kComplete;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? HandOverState::kWriting : HandOverState::kDropped;
}

// The "frame" section of the placement file; null when the file or the section cannot be read
// (a corrupt file counts as none: nothing of it is used). Such a file is not set aside: it holds
// only the window's last place, which the next save writes whole again.
IPtr<FAttributes> readPlacement()
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    if (!FAttributes::loadFromXmlFile(kPlacementFile, kPlacementSection, *set))
        return IPtr<FAttributes>();
    return set;
}

// The rectangle stored under the name: a stored URect with all four edges; false otherwise.
bool readStoredRect(const FAttributes& set, const char* name, Rect& rect)
{
    const FStringIDAttribute* attribute = set.find(name);
    CmObject* object = attribute ? attribute->getObject() : nullptr;
    if (!object || !object->isTypeOf("FXmlObject", true) || !static_cast<FXmlObject*>(object)->hasClassName("URect"))
        return false;
    const FAttributes* edges = static_cast<FXmlObject*>(object)->getAttributes();
    Rect stored;
    if (!edges || !edges->getInt32("L", stored.left) || !edges->getInt32("T", stored.top) ||
        !edges->getInt32("R", stored.right) || !edges->getInt32("B", stored.bottom))
        return false;
    rect = stored;
    return true;
}

// Whether the main loop has its own turn: no modal window, menu or drag runs. A held quit is
// asked and a handed-over document opened only then, not under the code that started such a loop.
bool outsideNestedLoops(UController* controller)
{
    return !UEventLoop::instance().isTracking() && (!controller || !controller->isModalActive());
}

} // namespace

const FUID& MsEventHandler::iid()
{
    static const FUID id = FUID::fromInts(0x33E81A69, 0x057F4EB7, 0x942E8A6F, 0xB35751DB);
    return id;
}

MsEventHandler::~MsEventHandler() = default;

MsEventHandler& MsEventHandler::instance()
{
    static MsEventHandler* handler = new MsEventHandler();
    return *handler;
}

tresult MsEventHandler::queryInterface(const uint8_t* iid, void** obj)
{
    if (MsEventHandler::iid().equals(iid)) {
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool MsEventHandler::filterKeyMessage(const MsMessage& message)
{
    const bool down = message.message == kKeyDown || message.message == kSysKeyDown;
    if (!down && message.message != kKeyUp && message.message != kSysKeyUp)
        return false;
    UController* controller = UController::instance();
    if (!controller)
        return false;
    OsKeyEvent event;
    event.down = down;
    event.repeat = down && (message.lParam & (intptr_t(1) << 30)) != 0;
    event.virtualKey = uint8_t(message.wParam & 0xFF);
    event.modifiers = OsDisplay::instance().modifiers();
    UKeyCode key = MsWindow::keyCodeOf(event);
    // The modifier state follows the key's own change, as the native windows' keys do.
    const uint32_t own = key.type == UKeyType::kShiftKey     ? UModifier::kShift
                         : key.type == UKeyType::kControlKey ? UModifier::kCtrl
                         : key.type == UKeyType::kAltKey     ? UModifier::kAlt
                                                             : 0;
    controller->setModifiers(down ? (key.modifiers | own) : (key.modifiers & ~own));
    return down ? controller->keyDown(key) : controller->keyUp(key);
}

bool MsEventHandler::handleMouseWheel(int32_t delta, const UPoint& screen)
{
    const int32_t notches = delta / kWheelNotch;
    UDesktop* desktop = UDesktop::peek();
    UWindow* window = desktop ? desktop->getHoverWindow() : nullptr;
    if (notches == 0 || !window)
        return false;
    IPtr<UWindow> holder(window);
    const UPoint client(window->screenToClient(screen));
    return desktop->routeWheel(0, double(notches), client, window);
}

void MsEventHandler::applicationActivated(bool active)
{
    UController* controller = UController::instance();
    if (!controller || controller->isQuitting())
        return;
    // A minimised frame leaves the application inactive: its floating windows stay hidden.
    controller->setApplicationActive(active && !(frame_ && frame_->isMinimized()));
}

uint32_t MsEventHandler::getModifiers() const
{
    return UEventLoop::instance().getModifierKeys() & (OsModifier::kShift | OsModifier::kAlt | OsModifier::kControl);
}

uint32_t MsEventHandler::getMouseButtons() const
{
    return UEventLoop::instance().getMouseButtons();
}

bool MsEventHandler::isEscapePressed() const
{
    return OsDisplay::instance().isKeyHeld(kEscapeKey);
}

bool MsEventHandler::waitKeyRelease(const UKeyCode& key)
{
    UKeyCode awaited = key;
    awaited.modifiers = 0;
    const uint8_t virtualKey = MsWindow::virtualKeyOf(awaited);
    OsDisplay& display = OsDisplay::instance();
    if (virtualKey == 0 || !display.isKeyHeld(virtualKey))
        return false;
    UEventLoop& loop = UEventLoop::instance();
    while (display.isKeyHeld(virtualKey) && !loop.isStopped() && !display.isConnectionLost()) {
        if (UController* controller = UController::instance()) {
            if (!controller->yieldStep())
                break;
        } else {
            loop.yieldPump();
        }
        const uint8_t queued = display.queuedKeyPress(false);
        if (queued != 0 && queued != virtualKey)
            break;
        if (queued == virtualKey)
            display.queuedKeyPress(true);
        else
            loop.sleep(1);
    }
    return true;
}

char16_t MsEventHandler::scanCodeToChar(uint8_t scanCode) const
{
    const char32_t character = OsDisplay::instance().characterOfScanCode(scanCode);
    return character < 0x10000 ? char16_t(character) : char16_t(0);
}

bool MsEventHandler::setScreenSaverActive(bool active)
{
    const int32_t current = OsDisplay::instance().screenSaverTimeout();
    if (!screenSaverChanged_ && current >= 0) {
        savedScreenSaver_ = current;
        screenSaverChanged_ = (current > 0) != active;
    }
    int32_t timeout = 0;
    if (active)
        timeout = current > 0 ? current : savedScreenSaver_ > 0 ? savedScreenSaver_ : -1;
    OsDisplay::instance().setScreenSaverTimeout(timeout);
    return true;
}

String MsEventHandler::getFrameClassName()
{
    String name(u"TrvdMain ");
    String executable(getExecutableName());
    const char16_t* text = executable.text16();
    int32_t length = executable.length();
    for (int32_t i = length - 1; i > 0; --i)
        if (text[i] == u'.') {
            length = i;
            break;
        }
    name.append(String(text, length));
    return name;
}

void MsEventHandler::setAnswerWait(int32_t milliseconds)
{
    answerWaitMs.store(milliseconds);
}

void MsEventHandler::setEndWait(int32_t milliseconds)
{
    endWaitMs.store(milliseconds);
}

void MsEventHandler::setFolderLock(FolderLock lock)
{
    folderLock.store(lock ? lock : &::flock);
}

MsEventHandler::HandOverText MsEventHandler::readHandOverText(const std::string& received, String& path)
{
    if (!received.empty() && received[0] == '\0')
        return HandOverText::kQuestion;
    const size_t end = received.find('\0');
    // A text cut at the limit would name another file.
    if (end == std::string::npos)
        return received.size() > kMaxHandedOverBytes ? HandOverText::kRefused : HandOverText::kIncomplete;
    if (end + 1 != received.size())
        return HandOverText::kRefused;
    const std::string bytes = received.substr(0, end);
    String text;
    text.assignUtf8(bytes.c_str());
    if (text.isEmpty())
        return HandOverText::kRefused;
    // Bytes that are no UTF-8 would name another file once decoded: the text must encode back
    // to them. Three bytes a unit hold any UTF-16.
    const char16_t* units = text.text16();
    const int32_t length = text.length();
    std::string encoded(size_t(length) * 3, '\0');
    encoded.resize(size_t(std::max(
        wideToMultiByte(kCodePageUtf8, units, length, encoded.data(), int32_t(encoded.size())), int32_t(0))));
    // A pair of surrogates is one character.
    const auto characters =
        std::count_if(units, units + length, [](char16_t unit) { return unit < 0xDC00 || unit > 0xDFFF; });
    if (encoded != bytes || characters > kMaxHandedOverChars)
        return HandOverText::kRefused;
    // The file's own bytes: a backslash in its name is no folder separator.
    FNFileSystem::nativeToText(bytes.c_str(), path);
    return HandOverText::kDocument;
}

std::string MsEventHandler::instanceAddress()
{
    char folder[FNFileSystem::kNativeTextSize];
    FNFileSystem::getNativeText(getUserSettingsFolder(), folder);
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    // Each host its own file: a settings folder shared between hosts holds a socket of each.
    char host[256] = {};
    if (::gethostname(host, sizeof(host) - 1) != 0)
        host[0] = 0;
    std::string hostName(host);
    std::replace(hostName.begin(), hostName.end(), '/', '_');
    // Each display its own too, as each desktop session finds only its own windows: a start in
    // another session, which could not reach the windows of this one, runs in its own.
    // A display whose name would take the file's name past what a socket's address holds (a
    // long host name) is named by a digest of it, so that starts on it still find each other.
    constexpr const char* kSuffix = ".socket";
    std::string name = std::string(getFrameClassName().text8()) + " " + hostName;
    if (std::string display = sessionDisplay(); !display.empty()) {
        if (name.size() + 1 + display.size() + std::strlen(kSuffix) > kLongestSocketName)
            display = displayDigest(display);
        name += " " + display;
    }
    return path + kSocketFolder + "/" + name + kSuffix;
}

std::string MsEventHandler::getCommandLine() const
{
    if (hasCommandLine_)
        return commandLine_;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    size_t start = 0;
    for (int argument = 0; start < raw.size(); ++argument) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const std::string text = raw.substr(start, end - start);
        line += argument == 0 ? "\"" + text + "\"" : " " + text;
        start = end + 1;
    }
    return line;
}

bool MsEventHandler::parseCommandLineDocument(const std::string& line, std::string& document)
{
    size_t nameEnd = 0;
    if (!line.empty() && line[0] == '"') {
        nameEnd = line.find('"', 1);
        if (nameEnd == std::string::npos)
            nameEnd = line.size();
    }
    const size_t blank = line.find(' ', nameEnd);
    document = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    return !document.empty();
}

std::string MsEventHandler::absoluteDocument(const std::string& document)
{
    if (!isRelativeDocument(document))
        return document;
    const size_t start = document.find_first_not_of('"');
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return document;
    const std::string base(folder);
    return document.substr(0, start) + base + (base.back() == '/' ? "" : "/") + document.substr(start);
}

bool MsEventHandler::createMainWindow(int32_t mode)
{
    if (frame_)
        return true;
    mode_ = mode;
    // A signal while the program starts (its start window shows, its devices and settings open)
    // waits for the loop, which quits as at the end of a session; an embedded program leaves the
    // signals to the program it lives in.
    if (mode != kEmbeddedMode)
        catchEndSignals();
    startDocument_.clear();
    if (parseCommandLineDocument(getCommandLine(), startDocument_))
        startDocument_ = absoluteDocument(startDocument_);
    if (mode != kEmbeddedMode) {
        const std::string address = instanceAddress();
        const std::string name = address.substr(address.rfind('/') + 1);
        // Two starts at once: the second waits for the first to listen and hands over to it.
        InstanceFolder place = openSocketFolder(address);
        struct stat tried{};
        const HandOverAnswer answer =
            place.lock >= 0 ? handOver(place, name, startDocument_, tried) : HandOverAnswer::kNotHeard;
        if (answer != HandOverAnswer::kHandedOver && place.lock >= 0) {
            struct stat bound{};
            const bool replace = answer == HandOverAnswer::kRefused || answer == HandOverAnswer::kBusy;
            listener_ = listenAt(place.folder, name, replace ? &tried : nullptr, bound);
            if (listener_ >= 0) {
                listenerFolder_ = place.folder;
                listenerLock_ = place.lock;
                listenerName_ = name;
                listenerDevice_ = bound.st_dev;
                listenerInode_ = bound.st_ino;
                listenerProcess_ = ::getpid();
                ::flock(place.lock, LOCK_UN);
            }
        }
        if (listener_ < 0)
            place.close();
        if (answer == HandOverAnswer::kHandedOver)
            return false;
    }
    const Rect screen = OsDisplay::instance().virtualScreen();
    URect rect(0, 0, std::max(screen.right - screen.left - 20, 200), std::max(screen.bottom - screen.top - 50, 150));
    Rect stored;
    if (IPtr<FAttributes> placement = readPlacement(); placement && readStoredRect(*placement, "size", stored)) {
        Rect desktop;
        PlatformInfo::instance()->getDesktopRect(desktop);
        placeStoredFrame(stored, desktop, screen, rect);
    }
    String title;
    if (UApplication* application = UApplication::getApplication())
        application->getFullTitle(title);
    else
        title.assign(getApplicationName());
    auto* frame = new FrameWindow(rect, mode, title);
    // Made now and shown by startup: the menu bar installs itself on it before.
    IPtr<IPlatformWindow> platform = IPtr<IPlatformWindow>::adopt(MsWindow::create(frame, 0));
    if (!platform) {
        frame->release();
        closeMainWindow(true);
        return false;
    }
    frame->setPlatformWindow(platform.get());
    frame_ = frame;
    if (mode == 0) {
        mdiClient_ = MsMdiClient::create(*frame->getNativeWindow());
        if (!mdiClient_) {
            closeMainWindow(true);
            return false;
        }
    }
    MsWindow::setApplicationFrame(mode, frame->getNativeHandle(), mdiClient_ ? mdiClient_->getNativeHandle() : 0);
    UDesktop::instance()->setMainWindow(frame);
    UDesktop::instance()->setMaximizeTogether(true);
    return true;
}

bool MsEventHandler::placeStoredFrame(const Rect& stored, const Rect& desktop, const Rect& screen, Rect& rect)
{
    int64_t width = int64_t(stored.right) - stored.left;
    int64_t height = int64_t(stored.bottom) - stored.top;
    if (width <= 0 || height <= 0)
        return false;
    // No window grows past the screens: a damaged file must not ask for a huge surface.
    width = std::min<int64_t>(width, std::max<int64_t>(int64_t(screen.right) - screen.left, 1));
    height = std::min<int64_t>(height, std::max<int64_t>(int64_t(screen.bottom) - screen.top, 1));
    Rect area(desktop);
    area.insetUniform(kDesktopInset);
    const int64_t right = int64_t(stored.left) + width;
    const int64_t bottom = int64_t(stored.top) + height;
    const bool reaches = stored.left <= area.right && right >= area.left && stored.top <= area.bottom && bottom >= area.top;
    if (reaches)
        rect = Rect(stored.left, stored.top, int32_t(right), int32_t(bottom));
    else
        rect = Rect(0, 0, int32_t(width), int32_t(height));
    return true;
}

void MsEventHandler::saveFramePlacement(UWindow& frame)
{
    URect rect(frame.getFrameRect());
    if (frame.isMaximized() || frame.isMinimized())
        if (IPlatformWindow* platform = frame.getPlatformWindow()) {
            URect restored;
            if (platform->getRestoredRect(restored) && !restored.isEmpty())
                rect = restored;
        }
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("maximized", frame.isMaximized() ? 1 : 0);
    set->setObject("size", new URect(rect), true);
    FAttributes::saveToXmlFile(kPlacementFile, kPlacementSection, *set, false);
}

void MsEventHandler::closeMainWindow(bool skipSave)
{
    releaseEndSignals();
    if (screenSaverChanged_) {
        OsDisplay::instance().setScreenSaverTimeout(savedScreenSaver_);
        screenSaverChanged_ = false;
    }
    // A confirmation not decided on yet is still unread: the closed connection is reset, and
    // that start looks again.
    for (const HandOver& pending : handOvers_)
        ::close(pending.fd);
    handOvers_.clear();
    heldDocuments_.clear();
    if (listener_ >= 0) {
        // Under the lock the file is removed only while it is the one bound, and before the
        // listener closes: a later start replaces only a file whose connections are refused, so
        // none can have put its own in its place meanwhile, whatever inode it got. A forked copy
        // of this process closes its listener but leaves the file to its maker.
        if (listenerProcess_ == ::getpid() && lockFile(listenerLock_)) {
            struct stat file{};
            if (::fstatat(listenerFolder_, listenerName_.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
                file.st_dev == listenerDevice_ && file.st_ino == listenerInode_)
                ::unlinkat(listenerFolder_, listenerName_.c_str(), 0);
        }
        ::close(listener_);
        listener_ = -1;
        ::close(listenerLock_);
        ::close(listenerFolder_);
        listenerFolder_ = listenerLock_ = -1;
        listenerName_.clear();
    }
    UWindow* frame = frame_;
    if (!frame)
        return;
    if (!skipSave)
        saveFramePlacement(*frame);
    if (mdiClient_) {
        // The document windows go with the frame, as a destroyed parent takes its children.
        while (!mdiClient_->getChildren().empty()) {
            UWindow* window = mdiClient_->getChildren().front();
            IPtr<UWindow> keep(window);
            window->cancel();
            // A window that keeps its native window (cancelled before) is left to its owner.
            if (!mdiClient_->getChildren().empty() && mdiClient_->getChildren().front() == window)
                break;
        }
        mdiClient_.reset();
    }
    frame_ = nullptr;
    MsWindow::setApplicationFrame(mode_, 0, 0);
    if (UDesktop* desktop = UDesktop::peek(); desktop && desktop->getMainWindow() == frame)
        desktop->setMainWindow(nullptr);
    // Cancelling closes it without asking and releases the creator's reference.
    frame->cancel();
}

void MsEventHandler::showFrame(UApplication* application)
{
    UWindow* frame = frame_;
    if (!frame)
        return;
    IPtr<UWindow> keep(frame);
    int32_t maximized = 1;
    if (IPtr<FAttributes> placement = readPlacement())
        placement->getInt32("maximized", maximized);
    String title;
    if (application)
        application->getFullTitle(title);
    else
        title.assign(getApplicationName());
    frame->setTitle(title);
    if (maximized != 0)
        frame->setSizeState(UWindow::kMaximized);
    frame->open();
}

void MsEventHandler::catchEndSignals()
{
    if (endSignalsCaught_)
        return;
    unsigned ignored = 0;
    for (int i = 0; i < kEndSignalCount; ++i) {
        struct sigaction current{};
        if (::sigaction(kEndSignals[i], nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_IGN)
            ignored |= 1u << i;
    }
    ignoredAtStart.store(ignored);
    setEndSignalHandler(previousEndActions_);
    endSignalsCaught_ = true;
}

void MsEventHandler::releaseEndSignals()
{
    if (!endSignalsCaught_)
        return;
    for (int i = 0; i < kEndSignalCount; ++i)
        if (!isLeftAlone(i))
            ::sigaction(kEndSignals[i], &previousEndActions_[i], nullptr);
    endSignalsCaught_ = false;
    endRequested.store(0);
}

void MsEventHandler::startup(UApplication* application)
{
    // Caught already when this start made its frame window.
    catchEndSignals();
    IPtr<UApplication> holder(application);
    showFrame(application);
    if (application && !startDocument_.empty()) {
        // The command line holds the file's own bytes: a name that is no UTF-8, or holds a
        // backslash, still names that file.
        String path;
        FNFileSystem::nativeToText(startDocument_.c_str(), path);
        application->openCommandLineDocument(path.text16());
    }
    if (frame_)
        frame_->activate();
    if (application)
        application->onStartupDone();
}

bool MsEventHandler::receiveHandedOver()
{
    // A start that quits could not open a document any more: its end closes the connections, and
    // those starts run themselves, one whose confirmation is unread seeing its connection reset.
    // Nothing is read either while the quit asks its questions: a quit that goes on would lose a
    // document opened meanwhile, and one that is cancelled reads on. Nor while the application
    // opens no document (its projects change places): it would refuse the one confirmed.
    UController* controller = UController::instance();
    const UApplication* opener = UApplication::getApplication();
    if (listener_ < 0 || (controller && (controller->isQuitting() || controller->isAskingToQuit())) ||
        (opener && !opener->canOpenDocuments()))
        return false;
    while (handOvers_.size() < kHandOversAtOnce) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            break;
        if (peerIsThisUser(fd))
            handOvers_.push_back(HandOver{fd, std::string(), 0, false, String()});
        else
            ::close(fd);
    }
    size_t budget = kHandOverBytesPerTick;
    for (size_t i = 0; i < handOvers_.size();) {
        HandOver& pending = handOvers_[i];
        const bool answered = pending.answered;
        HandOverState state = answered ? peekConfirmation(pending.fd)
                                       : readHandOver(pending.fd, pending.text, pending.path, budget);
        if (state == HandOverState::kWriting && ++pending.ticks >= kHandOverTicks)
            state = HandOverState::kDropped;
        if (state == HandOverState::kComplete && answered) {
            // The decision may wait for the lock, the confirmation left unread meanwhile.
            state = takeConfirmed(pending.fd, listenerLock_);
            if (state == HandOverState::kWriting) {
                ++i;
                continue;
            }
            if (state == HandOverState::kComplete)
                heldDocuments_.push_back(pending.path);
            handOvers_.erase(handOvers_.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (state == HandOverState::kComplete && pending.text[0] == '\0') {
            const unsigned char number[4] = {uint8_t(kIdentification), uint8_t(kIdentification >> 8),
                                             uint8_t(kIdentification >> 16), uint8_t(kIdentification >> 24)};
            ::send(pending.fd, number, sizeof(number), MSG_NOSIGNAL | MSG_DONTWAIT);
        } else if (state == HandOverState::kComplete) {
            // The answer tells the later start that its text arrived whole; a start that has
            // given up takes no answer.
            const char whole = 1;
            if (::send(pending.fd, &whole, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
                pending.answered = true;
                pending.ticks = 0;
                state = HandOverState::kWriting;
            }
        }
        if (state == HandOverState::kWriting) {
            ++i;
            continue;
        }
        ::close(pending.fd);
        handOvers_.erase(handOvers_.begin() + std::ptrdiff_t(i));
    }
    // Inside a modal window, a menu or a drag the confirmed documents wait for that loop to end:
    // a document opened in the loop of a file dialog or of an alert shown while a load runs would
    // load nested in that load, its warnings kept for it rather than told. They leave the list
    // before any opens: opening one may run a nested loop whose frame timer reads on.
    if (heldDocuments_.empty() || !outsideNestedLoops(controller))
        return false;
    std::vector<String> paths;
    paths.swap(heldDocuments_);
    for (const String& path : paths) {
        if (UWindow* frame = frame_) {
            IPtr<UWindow> keep(frame);
            if (frame->isMinimized())
                frame->setSizeState(UWindow::kRestored);
            frame->activate();
        }
        if (UApplication* application = UApplication::getApplication()) {
            IPtr<UApplication> holder(application);
            application->openCommandLineDocument(path.text16());
        }
    }
    return true;
}

void MsEventHandler::frameTimer()
{
    UController* controller = UController::instance();
    UEventLoop& loop = UEventLoop::instance();
    // The timer runs inside nested loops too. The quit a signal asks for is held like one asked
    // inside a popup menu or a drag, which ends those loops, and is asked once no modal window,
    // menu or drag runs any more, rather than end a run under the code that started it.
    if (endRequested.exchange(0) != 0)
        loop.holdQuit(true);
    bool logonEnding = false;
    if (outsideNestedLoops(controller) && loop.takeHeldQuit(logonEnding)) {
        // A quit the user cancelled leaves the session running: the next signal asks again.
        if (!controller || !controller->requestQuit(logonEnding)) {
            if (instance().endSignalsCaught_)
                setEndSignalHandler(nullptr);
        }
        return;
    }
    instance().receiveHandedOver();
    if (controller)
        controller->idle(false);
}

void MsEventHandler::messageLoop()
{
    looping_ = true;
    catchEndSignals();
    UEventLoop::instance().run(&MsEventHandler::frameTimer);
    releaseEndSignals();
    looping_ = false;
}

void MsEventHandler::stopLoop()
{
    UEventLoop::instance().stop();
}

void MsEventHandler::yieldPump()
{
    UEventLoop::instance().yieldPump();
}

bool MsEventHandler::pumpOne()
{
    return UEventLoop::instance().dispatchOne();
}

bool MsEventHandler::isInputPending()
{
    return UEventLoop::instance().hasPendingMessages();
}

} // namespace vorn
