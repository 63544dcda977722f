// The process-wide nanosecond clocks: the precise one on the processor's time-stamp counter and
// the coarse one in whole milliseconds.
#pragma once

#include <cstdint>

namespace vorn {

// The counters the clocks read. Each function may be called from any thread at any time.
struct ClockCounters
{
    // Ticks per second of the counter below; false when there is none.
    bool (*queryFrequency)(int64_t* ticksPerSecond);
    // The counter's current value; false when it cannot be read.
    bool (*queryCounter)(int64_t* ticks);
    // The processor's time-stamp counter (free-running, may wrap).
    uint64_t (*readTimeStampCounter)();
    // Milliseconds since the system started.
    int64_t (*millisecondsSinceStart)();
};

// Measures the nanoseconds per time-stamp-counter tick against the counter, unless they are
// known already (then true at once). False when the counter cannot be read. When the time-stamp
// counter does not advance, the precise clock falls back to the counter for good. Any thread; the
// first callers may measure at the same time and the value stored last stays.
bool calibrateClock();

// The current time in nanoseconds on an arbitrary origin; measures first when it has not yet.
// 0 when neither the time-stamp counter nor the counter can give a time. Any thread.
int64_t preciseNanoseconds();

// Milliseconds since the system started, in nanoseconds. Any thread.
int64_t coarseNanoseconds();

// Makes the clocks read these counters (null: the platform's) and forgets what was measured.
// Tests call it while no other thread uses the clocks; the counters must outlive their use.
void setClockCounters(const ClockCounters* counters);

} // namespace vorn
