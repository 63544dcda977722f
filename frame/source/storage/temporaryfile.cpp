// Temporary files beside their targets, named so that their writer and their target can be
// told from the name alone.
#include "storage/temporaryfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

// Longer names are cut in the temporary file's name.
constexpr size_t kTemporaryNameLimit = 200;

// A temporary modified this recently may belong to a writer that made it and has not locked it
// yet.
constexpr time_t kUnlockedWriterSeconds = 60;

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
    if (name.size() > kTemporaryNameLimit)
        name.resize(kTemporaryNameLimit);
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

void removeStaleTemporaries(const std::string& target)
{
    std::string folder;
    std::string name;
    splitTarget(target, folder, name);
    if (name.empty() || name.size() > kTemporaryNameLimit)
        return;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const std::string prefix = "." + name + ".";
    while (const dirent* entry = ::readdir(listing)) {
        const char* text = entry->d_name;
        if (std::strncmp(text, prefix.c_str(), prefix.size()) != 0)
            continue;
        pid_t writer = 0;
        if (!parseTemporarySuffix(text + prefix.size(), writer) || writer == ::getpid())
            continue;
        // A process of that number that runs (or that this user may not signal) may be writing.
        if (::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        // So may one in another process-number space, which holds the temporary's lock.
        const std::string stale = folder + "/" + text;
        const int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const bool old = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                         now.tv_sec - opened.st_mtim.tv_sec > kUnlockedWriterSeconds;
        // Removed while locked here, and only when the name still is the file that was locked.
        struct stat named;
        if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(stale.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

} // namespace vorn
