// A test helper: the process's open-file limit reached, with a given number of descriptors left.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vorn::testing {

// While it lives, the process can open only `spare` more descriptors: the limit is lowered to
// just above the descriptors open now and every free number below it is taken by a descriptor
// on the null device, so the next open past the spare ones fails with EMFILE as it does for a
// program at its ulimit. The limit holds for every thread of the process: use it in a fresh
// process (runInFreshProcess). The checked build's type checks need descriptors of their own the
// first time they meet a type, and so does a failing check: walk the code once before the limit,
// and check its results once the limit is gone.
class OpenFileLimit
{
public:
    explicit OpenFileLimit(int spare)
    {
        if (::getrlimit(RLIMIT_NOFILE, &before_) != 0 || spare < 0)
            return;
        const int highest = highestOpen();
        if (highest < 0)
            return;
        const rlimit cap{rlim_t(highest + 1 + spare), before_.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &cap) != 0)
            return;
        limited_ = true;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                ok_ = errno == EMFILE;
                break;
            }
            fillers_.push_back(fd);
        }
        for (int i = 0; i < spare && ok_; ++i) {
            if (fillers_.empty()) {
                ok_ = false;
                break;
            }
            ::close(fillers_.back());
            fillers_.pop_back();
        }
    }
    ~OpenFileLimit()
    {
        for (int fd : fillers_)
            ::close(fd);
        if (limited_)
            ::setrlimit(RLIMIT_NOFILE, &before_);
    }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

    // Whether the limit is in force with the spare descriptors free.
    bool isSet() const { return ok_; }

private:
    // The highest descriptor open now, -1 when the list cannot be read.
    static int highestOpen()
    {
        DIR* folder = ::opendir("/proc/self/fd");
        if (!folder)
            return -1;
        const int own = ::dirfd(folder);
        int highest = 2;
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == 0 && fd != own && fd > highest)
                highest = int(fd);
        }
        ::closedir(folder);
        return highest;
    }

    rlimit before_{};
    std::vector<int> fillers_;
    bool limited_ = false;
    bool ok_ = false;
};

} // namespace vorn::testing
