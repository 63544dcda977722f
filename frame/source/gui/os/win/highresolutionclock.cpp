// The nanosecond clocks: calibrating the time-stamp counter against the monotonic clock, and the
// fallback to the monotonic clock where the time-stamp counter is of no use.
#include "gui/os/win/highresolutionclock.h"

#include "base/fbarrier.h"

#include <atomic>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace vorn {
namespace {

// The counter of the platform is the monotonic clock in nanoseconds.
bool platformFrequency(int64_t* ticksPerSecond)
{
    *ticksPerSecond = 1000000000;
    return true;
}

bool platformCounter(int64_t* ticks)
{
    *ticks = getNanosecondClock();
    return *ticks != 0;
}

uint64_t platformTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    // No time-stamp instruction here: the raw monotonic clock stands in for it.
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0)
        return 0;
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
#endif
}

int64_t platformMillisecondsSinceStart()
{
    timespec now;
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0;
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const ClockCounters platformCounters = {platformFrequency, platformCounter, platformTimeStampCounter,
                                        platformMillisecondsSinceStart};

constexpr double calibrationMilliseconds = 5.0;
// A measuring interval stretched to this long (the thread was held up) is measured again.
constexpr double stretchedMilliseconds = 500.0;
// Measurements after which the last one is kept even when it was stretched.
constexpr int maximumMeasurements = 8;
// Stored in tickNanoseconds when the time-stamp counter did not advance: measured, not usable.
constexpr double unusableTicks = -1.0;

// Atomic so that threads measuring at the same time do not race; relaxed, since any measured
// value is as good as another.
std::atomic<const ClockCounters*> activeCounters{&platformCounters};
std::atomic<double> tickNanoseconds{0.0};
std::atomic<double> counterNanoseconds{0.0};

// A product of a count and a scale as nanoseconds, held to the int64 range.
int64_t scaledNanoseconds(double count, double scale)
{
    const double value = count * scale;
    if (!(value < 9.2e18))
        return INT64_MAX;
    if (!(value > -9.2e18))
        return INT64_MIN;
    return int64_t(value);
}

} // namespace

bool calibrateClock()
{
    if (tickNanoseconds.load(std::memory_order_relaxed) != 0.0)
        return true;
    const ClockCounters& counters = *activeCounters.load(std::memory_order_acquire);
    for (int measurement = 1;; ++measurement) {
        int64_t frequency = 0;
        int64_t start = 0;
        if (!counters.queryFrequency(&frequency) || frequency <= 0 || !counters.queryCounter(&start))
            return false;
        const uint64_t startTicks = counters.readTimeStampCounter();
        const double waitTicks = calibrationMilliseconds * double(frequency) / 1000.0;
        int64_t end = start;
        while (double(end - start) < waitTicks) {
            if (!counters.queryCounter(&end) || end < start)
                return false;
        }
        const uint64_t ticks = counters.readTimeStampCounter() - startTicks;
        const double elapsedMilliseconds = double(end - start) * 1000.0 / double(frequency);
        if (elapsedMilliseconds >= stretchedMilliseconds && measurement < maximumMeasurements)
            continue;
        // Scaled by the interval really measured, not the one asked for: a wait held up by
        // the scheduler would otherwise skew the factor by as much as it was held up.
        tickNanoseconds.store(ticks == 0 ? unusableTicks : elapsedMilliseconds * 1e6 / double(ticks),
                              std::memory_order_relaxed);
        return true;
    }
}

int64_t preciseNanoseconds()
{
    const ClockCounters& counters = *activeCounters.load(std::memory_order_acquire);
    if (tickNanoseconds.load(std::memory_order_relaxed) == 0.0)
        calibrateClock();
    const double tick = tickNanoseconds.load(std::memory_order_relaxed);
    if (tick > 0.0)
        return scaledNanoseconds(double(counters.readTimeStampCounter()), tick);
    double perCount = counterNanoseconds.load(std::memory_order_relaxed);
    if (perCount == 0.0) {
        int64_t frequency = 0;
        if (counters.queryFrequency(&frequency) && frequency > 0) {
            perCount = 1e9 / double(frequency);
            counterNanoseconds.store(perCount, std::memory_order_relaxed);
        }
    }
    int64_t count = 0;
    if (!(perCount > 0.0) || !counters.queryCounter(&count))
        return 0;
    return scaledNanoseconds(double(count), perCount);
}

int64_t coarseNanoseconds()
{
    return activeCounters.load(std::memory_order_acquire)->millisecondsSinceStart() * 1000000;
}

void setClockCounters(const ClockCounters* counters)
{
    activeCounters.store(counters ? counters : &platformCounters, std::memory_order_release);
    tickNanoseconds.store(0.0, std::memory_order_relaxed);
    counterNanoseconds.store(0.0, std::memory_order_relaxed);
}

} // namespace vorn
