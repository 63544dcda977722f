// How the device manager's watchdog tells a device that stopped calling back from one that is
// still starting.
#pragma once

#include <chrono>
#include <cstdint>

namespace vorn {

// Looks at a device's callback count at intervals. The count it starts from is the one read
// before the device was started, so callbacks made before the first look count as calls. A
// device is stalled when no look has seen its count move for the stall limit: a busy machine
// holds a callback thread back for some tens of milliseconds, at times some hundreds, and the
// stream resumes. Only a device that has made no callback at all since its start is starting (a
// busy machine may run a new callback thread late), and only for kFirstCallbackLimit. A watch
// begun on a stream that already runs gives no such grace. Owned and used by one thread.
class CallbackWatch
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFirstCallbackLimit{2};
    // The shortest stall limit: longer than the pauses a loaded desktop machine gives.
    static constexpr std::chrono::milliseconds kStallLimit{500};

    // What the watch begins at: the device's start, or a stream that runs already (one whose
    // stop failed). The stall limit is the time without a call that makes a stall.
    enum class From
    {
        kStart,
        kRunning
    };

    CallbackWatch(int64_t countAtStart, Clock::time_point started, From from, Clock::duration stallLimit)
        : countAtStart_(countAtStart), lastCount_(countAtStart), started_(started), lastMoved_(started), from_(from),
          stallLimit_(stallLimit)
    {
    }

    // True when no look has seen the count move for the stall limit and the device is not
    // starting.
    bool stalled(int64_t count, Clock::time_point now)
    {
        const bool starting =
            from_ == From::kStart && count == countAtStart_ && now - started_ < kFirstCallbackLimit;
        if (count != lastCount_) {
            lastCount_ = count;
            lastMoved_ = now;
            return false;
        }
        const bool quiet = now - lastMoved_ >= stallLimit_;
        if (quiet && starting)
            ++startGraces_;
        if (!quiet && (from_ == From::kRunning || count != countAtStart_))
            ++pauses_;
        return quiet && !starting;
    }
    // How many looks found no call for the stall limit and let the device be only because it
    // was starting.
    int64_t countStartGraces() const { return startGraces_; }
    // How many looks found no call since the last look, short of the stall limit, of a device
    // that has called back or was watched on: a pause it was let be for.
    int64_t countPauses() const { return pauses_; }

private:
    int64_t countAtStart_;
    int64_t lastCount_;
    Clock::time_point started_;
    Clock::time_point lastMoved_;
    From from_;
    Clock::duration stallLimit_;
    int64_t startGraces_ = 0;
    int64_t pauses_ = 0;
};

} // namespace vorn
