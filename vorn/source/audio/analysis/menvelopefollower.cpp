// The envelope followers and the running median.
#include "audio/analysis/menvelopefollower.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vorn {

void MEnvelopeFollower::setTimes(int32_t attackSamples, int32_t releaseSamples)
{
    attackCoefficient = expf(logf(0.01f) / float(attackSamples));
    releaseCoefficient = expf(logf(0.01f) / float(releaseSamples));
}

float MEnvelopeFollower::follow(float v)
{
    const float factor = v > envelope ? attackCoefficient : releaseCoefficient;
    envelope = (envelope - v) * factor + v;
    return envelope;
}

float MAbsEnvelopeFollower::process(float sample)
{
    return follow(std::fabs(sample));
}

float MRmsEnvelopeFollower::process(float sample)
{
    return follow(sample * sample);
}

MRunningMedian::MRunningMedian(int32_t windowLength, int32_t outputLength, float scale)
    : windowLength(windowLength), outputLength(outputLength), scale(scale)
{
    arrayLength = windowLength > 0 ? (windowLength % 2 == 1 ? windowLength : windowLength + 1) : 0;
    medianIndex = int32_t(floorf(float(arrayLength - 1) * 0.5f + 0.5f));
    if (arrayLength > 0) {
        window.reset(new (std::nothrow) float[size_t(arrayLength)]());
        sorted.reset(new (std::nothrow) float[size_t(arrayLength)]());
    }
    if (outputLength > 0)
        output.reset(new (std::nothrow) float[size_t(outputLength)]);
}

int MRunningMedian::compareFloats(const void* a, const void* b)
{
    const float x = *static_cast<const float*>(a);
    const float y = *static_cast<const float*>(b);
    // A NaN stands above every number and equal to another NaN: otherwise it would be below
    // whatever it is compared with, an order qsort cannot keep, and the median of a window would
    // depend on where in it the NaN came.
    const bool xIsNan = std::isnan(x);
    const bool yIsNan = std::isnan(y);
    if (xIsNan || yIsNan)
        return int(xIsNan) - int(yIsNan);
    if (x == y)
        return 0;
    return x > y ? 1 : -1;
}

void MRunningMedian::sortFloats(float* values, int32_t count)
{
    if (values && count > 1)
        std::qsort(values, size_t(count), sizeof(float), compareFloats);
}

int32_t MRunningMedian::process(const float* input, int32_t count)
{
    if (!input || !window || !sorted || !output || medianIndex >= windowLength)
        return 0;
    const int32_t n = windowLength;
    for (int32_t i = 0; i < count; ++i) {
        window[n - 1] = input[i];
        std::memcpy(sorted.get(), window.get(), size_t(n) * sizeof(float));
        sortFloats(sorted.get(), n);
        output[writePosition] = sorted[medianIndex] * scale;
        if (++writePosition == outputLength)
            writePosition = 0;
        std::memmove(window.get(), window.get() + 1, size_t(n - 1) * sizeof(float));
    }
    return 0;
}

void MRunningMedian::consume(int32_t count)
{
    // Consuming every result there is empties the buffer.
    if (count <= 0 || count > writePosition || !output)
        return;
    std::memmove(output.get(), output.get() + count, size_t(writePosition - count) * sizeof(float));
    std::memset(output.get() + (writePosition - count), 0, size_t(count) * sizeof(float));
    writePosition -= count;
}

} // namespace vorn
