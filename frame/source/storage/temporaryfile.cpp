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
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

// Longer names are cut in the temporary file's name.
constexpr size_t kTemporaryNameLimit = 200;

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

int createTemporaryBeside(const std::string& target, std::string& temporary)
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
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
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
        const std::string stale = folder + "/" + text;
        struct stat info;
        if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(stale.c_str());
    }
    ::closedir(listing);
}

} // namespace vorn
