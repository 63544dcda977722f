// A test helper: a cap on the size of the files the process writes, so that a write past it
// fails as it does on a full disk.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace vorn::testing {

// While it lives, a write that would make a file larger than the limit writes what fits and then
// fails with EFBIG, as a full disk fails it with ENOSPC; the signal such a write raises is
// ignored meanwhile. The cap holds for every thread of the process: use it in a fresh process
// (runInFreshProcess) or where no other thread writes files.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{bytes, before_.rlim_max};
        ok_ = ::setrlimit(RLIMIT_FSIZE, &cap) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the cap is in force.
    bool isSet() const { return ok_; }

private:
    rlimit before_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

} // namespace vorn::testing
