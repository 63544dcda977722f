// How the device manager's watchdog tells a device that stopped calling back from one that is
// still starting.
#pragma once

#include <chrono>
#include <cstdint>

namespace vorn {

// Looks at a device's callback count once per stall interval. The count it starts from is the
// one read before the device was started, so callbacks made before the first look count as
// calls. Only a device that has made no callback at all since its start is starting (a busy
// machine may run a new callback thread late), and only for kFirstCallbackLimit. A watch begun
// on a stream that already runs gives no such grace. Owned and used by one thread.
class CallbackWatch
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFirstCallbackLimit{2};

    // What the watch begins at: the device's start, or a stream that runs already (one whose
    // stop failed).
    enum class From
    {
        kStart,
        kRunning
    };

    CallbackWatch(int64_t countAtStart, Clock::time_point started, From from)
        : countAtStart_(countAtStart), lastCount_(countAtStart), started_(started), from_(from)
    {
    }

    // True when the count has not moved since the last look and the device is not starting.
    bool stalled(int64_t count, Clock::time_point now)
    {
        const bool starting =
            from_ == From::kStart && count == countAtStart_ && now - started_ < kFirstCallbackLimit;
        const bool still = count == lastCount_;
        lastCount_ = count;
        return still && !starting;
    }

private:
    int64_t countAtStart_;
    int64_t lastCount_;
    Clock::time_point started_;
    From from_;
};

} // namespace vorn
