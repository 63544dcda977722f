// The shared numeric helpers.
#include "audio/numeric/numerichelpers.h"

#include <cmath>

namespace vorn {

// Stateless arithmetic on audio values, with results that depend on the arguments alone; the
// logarithm pair shares nothing but a constant ln 2 computed at first use. The line functions
// divide by x2 - x1, so callers pass two different x values.
double roundToNearest(double x)
{
    return std::floor(x + 0.5);
}

float roundToNearestFloat(float x)
{
    return std::floor(x + 0.5f);
}

double gainToDecibels(double gain)
{
    // The negated test sends NaN to the silence value too, since a comparison with NaN is false;
    // gain <= 0.0 would let it through to log10.
    if (!(gain > 0.0))
        return -1000.0;
    return 20.0 * std::log10(gain);
}

double decibelsToGain(double decibels)
{
    return std::pow(10.0, decibels * 0.05);
}

double nearerOf(double a, double b, double target)
{
    return std::fabs(a - target) <= std::fabs(b - target) ? a : b;
}

int32_t nearerOfInt(int32_t a, int32_t b, int32_t target)
{
    // The distances wrap in 32 bits as the callers expect; unsigned arithmetic keeps that defined.
    int32_t da = int32_t(uint32_t(a) - uint32_t(target));
    int32_t db = int32_t(uint32_t(b) - uint32_t(target));
    // Negating as unsigned gives the distance -2^31 its magnitude 2^31, which int32_t can't hold.
    uint32_t absA = da < 0 ? 0u - uint32_t(da) : uint32_t(da);
    uint32_t absB = db < 0 ? 0u - uint32_t(db) : uint32_t(db);
    return absA <= absB ? a : b;
}

int64_t nearerOfInt64(int64_t a, int64_t b, int64_t target)
{
    int64_t da = int64_t(uint64_t(a) - uint64_t(target));
    int64_t db = int64_t(uint64_t(b) - uint64_t(target));
    // The same as in 32 bits: -2^63 becomes 2^63 without signed overflow.
    uint64_t absA = da < 0 ? 0u - uint64_t(da) : uint64_t(da);
    uint64_t absB = db < 0 ? 0u - uint64_t(db) : uint64_t(db);
    return absA <= absB ? a : b;
}

void lineThroughPoints(double x1, double y1, double x2, double y2, double& slope, double& offset)
{
    slope = (y2 - y1) / (x2 - x1);
    offset = y1 - slope * x1;
}

double valueOnLine(double x, double x1, double y1, double x2, double y2)
{
    double slope = (y2 - y1) / (x2 - x1);
    return (y1 - slope * x1) + slope * x;
}

float log2Float(float x)
{
    static const float ln2 = std::log(2.0f);
    return std::log(x) / ln2;
}

double log2Double(double x)
{
    static const double ln2 = std::log(2.0);
    return std::log(x) / ln2;
}

float squareRootFloat(float x)
{
    return std::sqrt(x);
}

float sineFloat(float x)
{
    return std::sin(x);
}

} // namespace vorn
