// A test helper: the process made to heed the modes of files and folders, as root otherwise does not.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorn::testing {

// Takes from this process the rights to read, write and search entries whatever their modes, so
// that a folder of mode 000 cannot be listed by root either, as it cannot by any other user. For
// a process of its own (runInFreshProcess): the rights are not given back. False when the system
// refuses; true, changing nothing, for a process that had no such rights.
inline bool heedFileModes()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace vorn::testing
