// Temporary files beside their targets, named so that their writer and their target can be
// told from the name alone.
#include "storage/temporaryfile.h"

#include "base/textconvert.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace vorn {

namespace {

// Longer names are cut in the temporary file's name.
constexpr size_t kTemporaryNameLimit = 200;

// A temporary modified this recently may belong to a writer that made it and has not locked it
// yet.
constexpr time_t kUnlockedWriterSeconds = 60;

// How far this process's start, as the system tells it, may lie after the real one: the clock
// ticks and the boot time are counted on clocks of their own.
constexpr time_t kStartUncertaintySeconds = 2;

// The part of a temporary file's name after the target's name and its dot, "P-C-N.tmp" in
// lower-case hexadecimal, exactly; writer is P.
bool parseTemporarySuffix(const char* suffix, pid_t& writer)
{
    const char* at = suffix;
    uint64_t fields[3] = {};
    for (int field = 0; field < 3; ++field) {
        const char* start = at;
        while (((*at >= '0' && *at <= '9') || (*at >= 'a' && *at <= 'f')) && at - start < 16) {
            fields[field] = fields[field] * 16 + uint64_t(*at <= '9' ? *at - '0' : *at - 'a' + 10);
            ++at;
        }
        if (at == start || *at != (field < 2 ? '-' : '.'))
            return false;
        ++at;
    }
    if (std::strcmp(at, "tmp") != 0 || fields[0] == 0 || fields[0] > uint64_t(INT_MAX))
        return false;
    writer = pid_t(fields[0]);
    return true;
}

// The part of a former registry store temporary's name after "NAME.tmp": the writer's process
// in decimal, exactly.
bool parseFormerRegistrySuffix(const char* suffix, pid_t& writer)
{
    uint64_t number = 0;
    const char* at = suffix;
    for (; *at >= '0' && *at <= '9' && at - suffix < 10; ++at)
        number = number * 10 + uint64_t(*at - '0');
    if (at == suffix || *at != 0 || *suffix == '0' || number > uint64_t(INT_MAX))
        return false;
    writer = pid_t(number);
    return true;
}

// Whether no process of that number runs (that this process could see or signal).
bool hasEnded(pid_t writer)
{
    return ::kill(writer, 0) != 0 && errno == ESRCH;
}

// When this process started, in whole seconds of the real-time clock, rounded down: its age
// from the start in clock ticks after boot that the system gives (field 22 of /proc/self/stat,
// after the name in parentheses, which may hold spaces and parentheses itself). False when it
// cannot be told.
bool processStartSeconds(time_t& started)
{
    char text[1024];
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (length <= 0)
        return false;
    text[length] = 0;
    // From the name's end, the first space comes before field 3, the twentieth before field 22.
    const char* at = std::strrchr(text, ')');
    for (int space = 0; at && space < 20; ++space)
        at = std::strchr(at + 1, ' ');
    if (!at)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long ticks = std::strtoull(at + 1, &end, 10);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec boot{};
    timespec now{};
    if (end == at + 1 || errno != 0 || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 ||
        ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const double age = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - double(ticks) / double(perSecond);
    started = time_t(double(now.tv_sec) - std::max(age, 0.0));
    return true;
}

// Whether the temporaries of the writer may be left by a crash, and then the second they were
// last modified before for that. This process's own writers hold their locks; one of its number
// that ran before it (a container's first process has the same number every time) left those
// last modified before it started. A process of another number that runs (or that this user may
// not signal) may be writing; so may one in another process-number space, which holds the
// temporary's lock.
bool isLeftBy(pid_t writer, std::optional<time_t> processStart, time_t& modifiedBefore)
{
    if (writer != ::getpid())
        return hasEnded(writer);
    if (!processStart)
        return false;
    modifiedBefore = std::min(modifiedBefore, *processStart - kStartUncertaintySeconds);
    return true;
}

// The start of this process, asked of the system once.
std::optional<time_t> processStart()
{
    static const std::optional<time_t> started = [] {
        time_t seconds = 0;
        return processStartSeconds(seconds) ? std::optional<time_t>(seconds) : std::nullopt;
    }();
    return started;
}

// Removes the file when it is a plain one, last modified before the second and locked by no
// one: while locked here, and only when the name still is the file that was locked.
void removeIfUnlockedAndModifiedBefore(const std::string& path, time_t modifiedBefore)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened;
    struct stat named;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_mtim.tv_sec < modifiedBefore &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlink(path.c_str());
    ::close(fd);
}

// Removes each entry of the folder the decision takes (by removeIfUnlockedAndModifiedBefore),
// given its name and the second before which an unlocked writer's file counts as left, which it
// may move earlier.
template <typename Decision>
void removeEachLeftIn(const std::string& folder, Decision takes)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* entry = ::readdir(listing)) {
        time_t modifiedBefore = now.tv_sec - kUnlockedWriterSeconds;
        if (takes(entry->d_name, modifiedBefore))
            removeIfUnlockedAndModifiedBefore(folder + "/" + entry->d_name, modifiedBefore);
    }
    ::closedir(listing);
}

// The folder ("." for a bare name) and the name of a target.
void splitTarget(const std::string& target, std::string& folder, std::string& name)
{
    const size_t slash = target.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    name = slash == std::string::npos ? target : target.substr(slash + 1);
}

} // namespace

int createTemporaryBeside(const std::string& target, std::string& temporary, mode_t mode)
{
    static std::atomic<uint32_t> counter{0};
    std::string folder;
    std::string name;
    splitTarget(target, folder, name);
    // Cut before a character: a temporary left behind shows its target's name whole.
    name.resize(utf8CutBefore(name.data(), name.size(), kTemporaryNameLimit));
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[64];
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::snprintf(suffix, sizeof(suffix), ".%x-%x-%lx.tmp", unsigned(::getpid()), counter.fetch_add(1),
                      static_cast<unsigned long>(now.tv_nsec));
        temporary = folder + "/." + name + suffix;
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd < 0)
            continue;
        // Held until the temporary is renamed or removed, the lock tells other processes' cleaning
        // that it is being written. A file system without locks still takes the write. A cleaner
        // that locked it first (its clock far ahead of the file's) removes it: the next name is
        // tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

void removeStaleTemporaries(const std::string& target, TemporaryNames names)
{
    removeStaleTemporaries(target, names, processStart());
}

bool isOnNetworkFileSystem(const std::string& folder)
{
    struct statfs info;
    if (::statfs(folder.c_str(), &info) != 0)
        return false;
    // NFS, SMB, CIFS, SMB2, AFS, Coda, 9P, Ceph, NCP, Lustre, GFS2, OCFS2 and FUSE.
    constexpr uint32_t kNetworkTypes[] = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x5346414F,
                                          0x73757245, 0x01021997, 0x00C36400, 0x564C,     0x0BD00BD0,
                                          0x01161970, 0x7461636F, 0x65735546};
    const auto type = static_cast<uint32_t>(info.f_type);
    return std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), type) != std::end(kNetworkTypes);
}

void removeStaleTemporariesIn(const std::string& folder)
{
    removeStaleTemporariesIn(folder, isOnNetworkFileSystem(folder));
}

void removeStaleTemporariesIn(const std::string& folder, bool onNetwork)
{
    if (onNetwork)
        return;
    const std::optional<time_t> started = processStart();
    removeEachLeftIn(folder, [&](const char* name, time_t& modifiedBefore) {
        // ".NAME.P-C-N.tmp": the fields hold no dot, so the last dot before "tmp" ends NAME.
        const std::string text = name;
        const size_t end = text.size() > 4 ? text.rfind('.', text.size() - 5) : std::string::npos;
        pid_t writer = 0;
        return text.front() == '.' && end != std::string::npos && end >= 2 &&
               parseTemporarySuffix(text.c_str() + end + 1, writer) && isLeftBy(writer, started, modifiedBefore);
    });
}

void removeStaleTemporaries(const std::string& target, TemporaryNames names, std::optional<time_t> processStart)
{
    std::string folder;
    std::string name;
    splitTarget(target, folder, name);
    if (name.empty() || name.size() > kTemporaryNameLimit)
        return;
    const std::string prefix = "." + name + ".";
    const std::string formerPrefix = name + ".tmp";
    removeEachLeftIn(folder, [&](const char* text, time_t& modifiedBefore) {
        pid_t writer = 0;
        if (std::strncmp(text, prefix.c_str(), prefix.size()) == 0)
            return parseTemporarySuffix(text + prefix.size(), writer) && isLeftBy(writer, processStart, modifiedBefore);
        // Never this process's, which names its temporaries otherwise; written without a lock,
        // so that only the minute and the writer's end keep it.
        return names == TemporaryNames::kAlsoFormerRegistryNames &&
               std::strncmp(text, formerPrefix.c_str(), formerPrefix.size()) == 0 &&
               parseFormerRegistrySuffix(text + formerPrefix.size(), writer) &&
               (writer == ::getpid() || hasEnded(writer));
    });
}

} // namespace vorn
