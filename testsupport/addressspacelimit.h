// A test helper: a cap on the address space of the process a little above what it has mapped,
// so that a large allocation fails as it does when memory runs out (and a thread's stack finds
// no room), and the sanitizer option that lets their allocators answer null then.
#pragma once

#include "environmentsetting.h"
#include "freshprocess.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace vorn::testing {

// While it lives, the sanitizers' allocators of the processes started answer null for memory
// they cannot map, as the C heap does, instead of ending the process. Make it before
// runInFreshProcess.
class AllocatorMayReturnNull
{
public:
    AllocatorMayReturnNull()
        : address_("ASAN_OPTIONS", withOption("ASAN_OPTIONS").c_str()),
          thread_("TSAN_OPTIONS", withOption("TSAN_OPTIONS").c_str())
    {
    }

private:
    // The options the variable holds with this one more.
    static std::string withOption(const char* variable)
    {
        const char* present = std::getenv(variable);
        return (present && *present ? std::string(present) + ":" : std::string()) + "allocator_may_return_null=1";
    }

    EnvironmentSetting address_;
    EnvironmentSetting thread_;
};

// While it lives, the process may map only the headroom beyond what it had mapped when the cap
// was made: larger allocations fail, small ones still succeed. The cap holds for every thread:
// use it in a fresh process (runInFreshProcess) with AllocatorMayReturnNull.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(uint64_t headroom)
    {
        const uint64_t mapped = mappedBytes();
        if (mapped == 0 || ::getrlimit(RLIMIT_AS, &before_) != 0)
            return;
        const rlimit cap{std::min<rlim_t>(before_.rlim_max, mapped + headroom), before_.rlim_max};
        ok_ = ::setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (ok_)
            ::setrlimit(RLIMIT_AS, &before_);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    // Whether the cap is in force.
    bool isSet() const { return ok_; }

    // Whether this process may set the cap at all (some sandboxes refuse it).
    static bool canBeSet()
    {
        rlimit present{};
        return ::getrlimit(RLIMIT_AS, &present) == 0 && ::setrlimit(RLIMIT_AS, &present) == 0;
    }

    // The bytes of address space this process has mapped; 0 when they cannot be read.
    static uint64_t mappedBytes()
    {
        FILE* file = std::fopen("/proc/self/statm", "r");
        if (!file)
            return 0;
        unsigned long long pages = 0;
        const bool read = std::fscanf(file, "%llu", &pages) == 1;
        std::fclose(file);
        return read ? pages * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
    }

private:
    rlimit before_{};
    bool ok_ = false;
};

// Runs the body in a fresh process whose allocators answer null for memory they cannot map, so
// that the body may cap the address space; skips the test where no cap can be set.
template <typename Body>
void runWhereMemoryCanRunOut(Body body)
{
    if (!AddressSpaceLimit::canBeSet())
        GTEST_SKIP() << "the address-space limit cannot be set here";
    const AllocatorMayReturnNull mayReturnNull;
    runInFreshProcess(body);
}

// Runs the body as runWhereMemoryCanRunOut does, in a process that keeps no stack of an ended
// thread for the next (glibc's stack cache is off): under the cap a thread needs room of its
// own for its stack, however many threads ended before.
template <typename Body>
void runWhereThreadsCanBeRefused(Body body)
{
    const char* present = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = (present && *present ? std::string(present) + ":" : std::string()) +
                                 "glibc.pthread.stack_cache_size=0";
    const EnvironmentSetting noStackCache("GLIBC_TUNABLES", tunables.c_str());
    runWhereMemoryCanRunOut(body);
}

} // namespace vorn::testing
