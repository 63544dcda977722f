// A test helper: a temporary folder made with mkdtemp and removed with everything inside,
// plus small helpers to make and read real files in it, a process number that no process has,
// another process holding a file locked, a filter that answers every change of mode as done
// without doing it, and a trap that answers every sync, telling a folder's sync after a new
// entry took a name.
#pragma once

#include "storage/fnpath.h"
#include "seccompfilter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <fcntl.h>
#include <ftw.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace vorn {

// The number of a child process that ended and was reaped: no running process has it until
// the system gives it again, which takes as many new processes as the number range holds.
inline pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child ? child : -1;
}

// From now on this process's changes of mode (fchmod) are answered as done and do nothing, so
// that a file keeps the mode it was made with; false when the system refuses the filter. For a
// child process only: the filter cannot be taken off.
inline bool skipChangesOfMode()
{
    sock_filter skipChmod[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installSeccompFilter(skipChmod);
}

// What the trap of fsync below watches and answers: the name whose folder sync counts, the
// entry that had the name when the trap was set (inode 0 for none), the error a folder's sync
// answers (0: done) and whether a folder was synced once another entry had the name. For a child
// process only.
inline const char* syncWatchedName = nullptr;
inline ino_t syncFormerEntry = 0;
inline int folderSyncError = 0;
inline volatile sig_atomic_t folderSyncedInPlace = 0;

// Answers an fsync without making it: a folder's with folderSyncError, a file's as done.
inline void answerSync(int, siginfo_t*, void* context)
{
    greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    struct stat synced;
    const bool folder = ::fstat(int(registers[REG_RDI]), &synced) == 0 && S_ISDIR(synced.st_mode);
    struct stat named;
    if (folder && ::lstat(syncWatchedName, &named) == 0 && named.st_ino != syncFormerEntry)
        folderSyncedInPlace = 1;
    registers[REG_RAX] = folder ? -folderSyncError : 0;
}

// From now on fsync is answered by answerSync, watching the native path, and renameat2 with
// renameError where that is not 0; false when the system refuses the filter. For a child
// process only: the filter cannot be taken off.
inline bool trapSyncs(const char* watched, int syncError, int renameError)
{
    syncWatchedName = watched;
    struct stat former;
    syncFormerEntry = ::lstat(watched, &former) == 0 ? former.st_ino : 0;
    folderSyncError = syncError;
    struct sigaction action{};
    action.sa_sigaction = &answerSync;
    action.sa_flags = SA_SIGINFO;
    if (::sigaction(SIGSYS, &action, nullptr) != 0)
        return false;
    sock_filter trap[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, renameError != 0 ? SECCOMP_RET_ERRNO | uint32_t(renameError) : SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installSeccompFilter(trap);
}

// What a child process under trapSyncs answers of a move or a save.
enum SyncOutcome
{
    kDoneFolderSynced = 0,
    kDoneFolderNotSynced = 1,
    kFailedWithTheSyncsError = 2,
    kFailedOtherwise = 3,
    kFilterRefused = 4,
};

// The outcome of a move or save from its answer, with the errno it left.
inline int syncOutcome(bool done)
{
    if (done)
        return folderSyncedInPlace ? kDoneFolderSynced : kDoneFolderNotSynced;
    return errno == folderSyncError && folderSyncError != 0 ? kFailedWithTheSyncsError : kFailedOtherwise;
}

// A child process that holds the file locked (flock, exclusive) from its making until its end.
class LockingProcess
{
public:
    explicit LockingProcess(const std::string& file)
    {
        int ready[2] = {-1, -1};
        if (::pipe(ready) != 0 || ::pipe(end_) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(end_[1]);
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const char locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            char ignored = 0;
            if (::write(ready[1], &locked, 1) == 1 && ::read(end_[0], &ignored, 1) >= 0)
                ::_exit(0);
            ::_exit(1);
        }
        ::close(ready[1]);
        ::close(end_[0]);
        char locked = 0;
        locked_ = child_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 1;
        ::close(ready[0]);
    }
    ~LockingProcess() { end(); }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    bool isLocked() const { return locked_; }
    // Ends the process, and with it the lock.
    void end()
    {
        if (child_ <= 0)
            return;
        ::close(end_[1]);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        locked_ = false;
    }

private:
    pid_t child_ = -1;
    int end_[2] = {-1, -1};
    bool locked_ = false;
};

// Sets the file's modification time the seconds back.
inline bool makeOlder(const std::string& file, int seconds)
{
    timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

class TempFolder
{
public:
    // Made in $TMPDIR (else /tmp).
    TempFolder() : TempFolder(temporaryFolder()) {}
    // Made in the given folder.
    explicit TempFolder(const std::string& parent)
    {
        std::string pattern = parent + "/vorn-files-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        root_ = made ? made : "";
    }
    ~TempFolder()
    {
        if (!root_.empty())
            ::nftw(root_.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The UTF-8 native text of an entry below the folder.
    std::string native(const std::string& relative = "") const
    {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    // A path object of the entry.
    IPtr<FNPath> path(const std::string& relative = "", uint16_t kind = kFile) const
    {
        String text;
        text.assignUtf8(native(relative).c_str());
        return IPtr<FNPath>::adopt(new FNPath(text, kind));
    }
    IPtr<FNPath> folder(const std::string& relative = "") const { return path(relative, kFolder); }

    void write(const std::string& relative, const std::string& content) const
    {
        std::ofstream out(native(relative), std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& relative) const
    {
        struct stat info;
        return ::lstat(native(relative).c_str(), &info) == 0;
    }
    void makeFolder(const std::string& relative) const { ::mkdir(native(relative).c_str(), 0777); }

private:
    static std::string temporaryFolder()
    {
        const char* temporary = std::getenv("TMPDIR");
        return temporary && *temporary ? temporary : "/tmp";
    }

    static int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
    {
        if (type == FTW_DP)
            ::rmdir(path);
        else
            ::unlink(path);
        return 0;
    }

    std::string root_;
};

} // namespace vorn
