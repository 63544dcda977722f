// A test helper: the read and write system calls this process has made, as the kernel counts
// them, for tests that a file is read or written in blocks and not a few bytes a call.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace vorn::testing {

enum class IoCalls
{
    kReads,
    kWrites,
};

// The calls of the kind made so far by every thread of the process; -1 when the system does not
// tell. The sanitizers' memory probes are writes too, a few now and then: bounds leave room.
inline int64_t ioCallsSoFar(IoCalls kind)
{
    const std::string wanted = kind == IoCalls::kReads ? "syscr:" : "syscw:";
    std::ifstream io("/proc/self/io");
    std::string name;
    int64_t value = 0;
    while (io >> name >> value)
        if (name == wanted)
            return value;
    return -1;
}

} // namespace vorn::testing
