// Sample rates, pull factors, tuning and tempo helpers.
#include "audio/numeric/sampleratehelpers.h"

#include "base/fstring.h"
#include "collect/utranslator.h"

#include <cmath>
#include <limits>

namespace vorn {

namespace {

// Looks up sample rates and pull factors by index, and converts between ratios, semitones and
// cents and between sample lengths, beats, bars and tempo. Ratios are taken apart by repeated
// steps: whole semitones come out first, and the cents are counted on what is left. The way back
// multiplies the two parts together again. The tempo functions build on each other up to
// estimateLoopTempo, which turns a length into rough bars, derives the tempo of two candidate bar
// counts and picks one. The only state kept between calls is the table of pull names.
constexpr float kSampleRates[] = {11025.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 64000.0f,
                                  88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};
constexpr int32_t kSampleRateCount = sizeof kSampleRates / sizeof kSampleRates[0];

struct PullFactor
{
    double factor;
    const char16_t* name;
};
// Index of the 1.0 entry in kPullFactors; it selects the one name that is translated, so it has to
// move with that entry.
constexpr int32_t kPullOff = 4;
constexpr PullFactor kPullFactors[] = {
    {1.0427083333333333, u"+4.1667% +0.1%"}, {1.0416666666666667, u"+4.1667%"},
    {1.0406260406260408, u"+4.1667% -0.1%"}, {1.001, u"+0.1%"},
    {1.0, u"Off"},                            {0.999000999000999, u"-0.1%"},
    {0.9609599999999998, u"-4% +0.1%"},      {0.96, u"-4%"},
    {0.959040959040959, u"-4% -0.1%"},
};
constexpr int32_t kPullFactorCount = sizeof kPullFactors / sizeof kPullFactors[0];

// The display names, "Off" in the language current at the first use.
struct PullFactorNames
{
    PullFactorNames()
    {
        for (int32_t i = 0; i < kPullFactorCount; ++i)
            names[i] = i == kPullOff ? UTranslator::translateText(kPullFactors[i].name) : kPullFactors[i].name;
    }
    String names[kPullFactorCount];
};

constexpr double kSemitone = 1.0594630943592953;
constexpr double kSemitoneDown = 1.0 / kSemitone;
constexpr double kCent = 1.0005777895065548;
constexpr double kCentDown = 1.0 / kCent;
// The arithmetic middles between 1 and one step up or down.
constexpr double kSemitoneBandTop = 1.0297315471796478;
// Arithmetic middles are not the middles in pitch: in cents the band runs from about -49.3 to
// +50.7, which is why ratioToCents can answer 51 but goes no lower than -49.
constexpr double kSemitoneBandBottom = 0.9719371563408468;
constexpr double kCentBandTop = 1.0002888947532775;
constexpr double kCentBandBottom = 0.9997112720706904;

// Guards the step loops below: 0 and infinity don't change when multiplied, and a negative ratio
// stays below the band, so those loops would never end. NaN fails the first comparison.
bool isUsableRatio(double ratio)
{
    return ratio > 0.0 && std::isfinite(ratio);
}

// Moves the ratio into the band around 1 by whole semitones and answers how many it took.
int32_t takeOutSemitones(double& ratio)
{
    int32_t count = 0;
    // Example: 1.5 takes seven steps down and leaves about 1.0011, so the answer is 7 and about 2
    // cents remain in ratio for the caller.
    while (ratio > kSemitoneBandTop) {
        ++count;
        ratio *= kSemitoneDown;
    }
    while (ratio < kSemitoneBandBottom) {
        --count;
        ratio *= kSemitone;
    }
    return count;
}

// Truncates towards zero; NaN gives 0, values beyond the range its ends.
int32_t saturatedInt32(double value)
{
    // NaN and out-of-range values have to be dealt with before the cast, because converting them
    // to int32_t is undefined.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t saturatedInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double powerOfMagnitude(double x, uint64_t n)
{
    double result = 1.0;
    // The base is squared for each bit of n and multiplied in where the bit is set: n = 5 (binary
    // 101) uses x and x^4. An n of 0 skips the loop and gives 1.
    for (double base = x; n != 0; n >>= 1, base *= base)
        if (n & 1)
            result *= base;
    return result;
}

uint64_t magnitude(int32_t n)
{
    // Widened before the negation, since -2^31 has no positive counterpart in 32 bits.
    return n < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
}

} // namespace

float getSampleRate(int32_t index)
{
    return index >= 0 && index < kSampleRateCount ? kSampleRates[index] : 0.0f;
}

int32_t countSampleRates()
{
    return kSampleRateCount;
}

double getPullFactor(int32_t index)
{
    return index >= 0 && index < kPullFactorCount ? kPullFactors[index].factor : 0.0;
}

void getPullFactorName(double factor, String& name)
{
    // Initialisation of a local static is thread-safe in C++, and the table is const, so later
    // calls only read it. A language change after that doesn't reach the names.
    static const PullFactorNames table;
    for (int32_t i = 0; i < kPullFactorCount; ++i) {
        // Neighbouring factors lie more than 0.0009 apart, so at most one entry can match within
        // 1e-6.
        if (almostEqual(kPullFactors[i].factor, factor, 1e-6)) {
            name = table.names[i];
            return;
        }
    }
    name = table.names[0];
}

bool almostEqual(double a, double b, double tolerance)
{
    // The equality test lets two equal infinities match, whose difference is NaN, and lets equal
    // values pass with a tolerance of 0.
    return a == b || std::fabs(a - b) < tolerance;
}

int32_t ratioToSemitones(double ratio)
{
    return isUsableRatio(ratio) ? takeOutSemitones(ratio) : 0;
}

int32_t ratioToCents(double ratio)
{
    if (!isUsableRatio(ratio))
        return 0;
    // The semitone count is dropped; the call is made for its effect on ratio, which must be
    // inside the semitone band before cents are counted.
    takeOutSemitones(ratio);
    int32_t count = 0;
    while (ratio > kCentBandTop) {
        ++count;
        ratio *= kCentDown;
    }
    while (ratio < kCentBandBottom) {
        --count;
        ratio *= kCent;
    }
    return count;
}

double centsToRatio(int32_t cents)
{
    const double step = cents < 0 ? kCentDown : kCent;
    double eightSteps = 1.0;
    for (int32_t i = 0; i < 8; ++i)
        eightSteps *= step;
    // Blocks of eight shorten the loop: 13 cents are one block and five single steps, 1200 cents
    // are 150 blocks.
    uint64_t left = magnitude(cents);
    double ratio = 1.0;
    // A ratio that a factor leaves unchanged (0, infinity, the smallest denormals) stays so: the
    // loops stop there instead of running up to 2^31 times.
    for (; left >= 8; left -= 8) {
        const double next = ratio * eightSteps;
        if (next == ratio)
            return ratio;
        ratio = next;
    }
    for (; left > 0; --left)
        ratio *= step;
    return ratio;
}

double semitonesToRatio(int32_t semitones)
{
    double ratio = powerOfMagnitude(kSemitone, magnitude(semitones));
    // Removes the rounding error of the repeated products where the result is a whole number, so
    // that 12 gives exactly 2. It works on the magnitude, before the reciprocal, so that -12 gives
    // exactly 0.5 as well.
    const double nearest = std::round(ratio);
    if (std::fabs(ratio - nearest) < 1e-11)
        ratio = nearest;
    return semitones < 0 ? 1.0 / ratio : ratio;
}

double semitonesAndCentsToRatio(int32_t semitones, int32_t cents)
{
    return semitonesToRatio(semitones) * centsToRatio(cents);
}

double powerOf(double x, int32_t n)
{
    const double result = powerOfMagnitude(x, magnitude(n));
    return n < 0 ? 1.0 / result : result;
}

double tempoFromTicks(double ticks, double seconds)
{
    if (ticks <= 0.0 || seconds <= 0.0)
        return -1.0;
    // 960 ticks in one second are two quarters a second: 960 * 60 / 480 = 120.
    return ticks * 60.0 / (seconds * 480.0);
}

double tempoFromBeats(double sampleRate, int64_t length, double beats)
{
    if (length <= 0)
        return 120.0;
    return beats * 60.0 * sampleRate / static_cast<double>(length);
}

int32_t beatsInLength(double sampleRate, int64_t length, double tempo)
{
    if (sampleRate <= 0.0)
        return 0;
    // Adding 0.5 before the truncation rounds a half up: four seconds at 127.5 are 8.5 beats and
    // become 9.
    return saturatedInt32(static_cast<double>(length) * tempo / (sampleRate * 60.0) + 0.5);
}

int32_t quartersFromBars(int32_t bar, int32_t beat, int32_t numerator, int32_t denominator)
{
    if (denominator <= 0)
        return 0;
    const int64_t beats = static_cast<int64_t>(beat) + static_cast<int64_t>(bar) * numerator;
    // Multiplies before dividing: one 6/8 bar is 6 * 4 / 8 = 3 quarters, while 4 / 8 taken first
    // would be 0.
    return saturatedInt32(beats * 4 / denominator);
}

bool barsFromQuarters(int32_t quarters, int32_t numerator, int32_t denominator, int32_t& bars, int32_t& beat)
{
    if (numerator < 1 || denominator < 1) {
        bars = 0;
        beat = 0;
        return false;
    }
    // Widened because the product can exceed 32 bits. The result counts beats of the denominator's
    // size: 3 quarters in 6/8 are 6 eighths, one bar and beat 0.
    const int64_t beats = static_cast<int64_t>(quarters) * denominator / 4;
    bars = saturatedInt32(beats / numerator);
    beat = static_cast<int32_t>(beats % numerator);
    return true;
}

bool estimateLoopTempo(double sampleRate, int64_t length, int32_t numerator, int32_t denominator, int32_t& bars,
                       double& tempo)
{
    if (sampleRate <= 0.0 || length <= 0 || numerator <= 0 || denominator <= 0)
        return false;
    // Written as a negation so that a NaN tempo also counts as not given.
    const bool free = !(tempo > 0.0);
    if (free)
        tempo = 120.0;
    const int32_t beats = beatsInLength(sampleRate, length, tempo);
    bars = saturatedInt32(static_cast<int64_t>(beats) * denominator / 4 / numerator);

    int64_t first = bars;
    // Held in 64 bits because bars may already be the largest int32_t.
    int64_t second = first + 1;
    // Brackets the rough count between powers of two: 3 bars give 2 and 4, and 0 bars give 1 and
    // 2. From 32 bars on, or with a given tempo, the count and its successor compete instead.
    if (free && bars < 32) {
        first = 1;
        while (first * 2 <= bars)
            first *= 2;
        second = first * 2;
    }
    const auto tempoOf = [&](int64_t candidate) {
        return tempoFromBeats(sampleRate, length, static_cast<double>(candidate) * numerator * 4.0 / denominator);
    };
    const double firstTempo = tempoOf(first);
    const double secondTempo = tempoOf(second);
    const auto usable = [](double t) { return t >= 1.0 && t <= 300.0; };
    const bool firstUsable = usable(firstTempo);
    const bool secondUsable = usable(secondTempo);
    // Here bars already holds the rough count and a free tempo is 120, whereas the argument check
    // above leaves both untouched.
    if (!firstUsable && !secondUsable)
        return false;
    // The first candidate must be nearer by at least 1 beat a minute, so a tie goes to the larger
    // count: 80 and 160 are both 40 away from 120, and 160 wins.
    const bool takeFirst =
        firstUsable && (!secondUsable || std::fabs(firstTempo - tempo) + 1.0 <= std::fabs(secondTempo - tempo));
    bars = saturatedInt32(takeFirst ? first : second);
    tempo = takeFirst ? firstTempo : secondTempo;
    return true;
}

} // namespace vorn
