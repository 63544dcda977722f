// IWakeup, through which the transport calls its periodic tasks and wake-ups.
#pragma once

#include <cstdint>

namespace vorn {

class IWakeup
{
public:
    // Tasks pass their id and the current time, wake-ups their code and their own time. Called
    // on the transport's tick with its task lock held: never wait for a thread that takes it.
    virtual void wakeup(int32_t code, double time) = 0;

protected:
    ~IWakeup() = default;
};

} // namespace vorn
