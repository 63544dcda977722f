// A test helper: installs a seccomp filter on the calling process, for tests that make system
// calls fail or trap in a process of their own (a filter cannot be taken off again).
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>

namespace vorn {

// The program filters this process's system calls from now on; false when the system refuses it.
template <size_t N>
bool installSeccompFilter(sock_filter (&program)[N])
{
    sock_fprog filter{static_cast<unsigned short>(N), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace vorn
