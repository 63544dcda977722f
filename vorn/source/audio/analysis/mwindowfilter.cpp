// The analysis window and the running mean.
#include "audio/analysis/mwindowfilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vorn {

// Builds symmetric analysis windows and multiplies them into sample blocks, and keeps a running
// mean over a ring of floats. The window's values are made by build, which the constructors, apply
// and setWindowType go through, so size and coefficients change together. In the ring, push
// replaces the value in the write slot and adjusts the running sum, and mean divides that sum
// instead of adding up the stored values. Failed allocations are not thrown from here: they leave
// an empty window or a ring of capacity 0.
MWindowFilter::MWindowFilter(int32_t windowType, int32_t size) : windowType(windowType)
{
    build(size);
}

// The coefficients are computed again from type and size rather than copied, so the two windows
// own separate arrays; copying an empty window gives an empty one.
MWindowFilter::MWindowFilter(const MWindowFilter& other) : CmObject(), windowType(other.windowType)
{
    build(other.size);
}

bool MWindowFilter::build(int32_t newSize)
{
    // The old window goes first, so a failed build leaves size 0 and no coefficients instead of a
    // window of the former length.
    coefficients.reset();
    size = 0;
    if (newSize < 1)
        return false;
    coefficients.reset(new (std::nothrow) double[size_t(newSize)]);
    if (!coefficients)
        return false;
    size = newSize;
    // A window of one value is that value's centre: 1 for every type.
    const double a = size > 1 ? 6.283185307179586 / double(size - 1) : 0.0;
    // The centre index: 2 for size 5, which gives the triangle 1 - |1 - 2| / 2 = 0.5 at i = 1.
    const double c = (size - 1) * 0.5;
    for (int32_t i = 0; i < size; ++i) {
        double w = 1.0;
        switch (windowType) {
        case kHamming:
            w = 0.54 - 0.46 * std::cos(a * i);
            break;
        case kHann:
            w = 0.5 - 0.5 * std::cos(a * i);
            break;
        case kBartlett:
            w = c > 0.0 ? 1.0 - std::fabs(i - c) / c : 1.0;
            break;
        case kBlackman:
            w = 0.42 - 0.5 * std::cos(a * i) + 0.08 * std::cos(2.0 * a * i);
            break;
        case kBlackmanHarris:
            w = 0.35875 - 0.48829 * std::cos(a * i) + 0.14128 * std::cos(2.0 * a * i) - 0.01168 * std::cos(3.0 * a * i);
            break;
        // A type outside the enum keeps w = 1 and so acts as a rectangular window.
        default:
            break;
        }
        coefficients[i] = size > 1 ? w : 1.0;
    }
    return true;
}

bool MWindowFilter::apply(const float* input, float* output, int32_t count)
{
    if (!input || !output || count < 1)
        return false;
    if (count != size && !build(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        output[i] = float(coefficients[i]) * input[i];
    return true;
}

bool MWindowFilter::setWindowType(int32_t value)
{
    if (value == windowType)
        return false;
    windowType = value;
    build(size);
    return true;
}

// Capacity 0 marks a ring without storage, which push tests before it touches the array.
meanBuffer::meanBuffer(uint32_t length, float decay) : decay(decay), capacity(std::max<uint32_t>(length, 1))
{
    values.reset(new (std::nothrow) float[capacity]());
    if (!values)
        capacity = 0;
}

meanBuffer::meanBuffer(const meanBuffer& other)
    : CmObject(), sum(other.sum), decay(other.decay), weightSum(other.weightSum), capacity(other.capacity),
      writePosition(other.writePosition), count(other.count)
{
    values.reset(new (std::nothrow) float[std::max<uint32_t>(capacity, 1)]());
    if (values && other.values)
        std::memcpy(values.get(), other.values.get(), capacity * sizeof(float));
    else
        capacity = count = writePosition = 0;
}

void meanBuffer::push(float x)
{
    if (capacity == 0)
        return;
    const uint32_t p = writePosition;
    // A slot below count holds a value still in the sum, which must leave before it is
    // overwritten.
    if (count > p)
        sum -= values[p];
    if (decays())
        sum = decay * sum;
    values[p] = x;
    writePosition = p + 1;
    sum += x;
    if (writePosition >= count) {
        if (decays())
            weightSum = decay * weightSum + 1.0f;
        count = writePosition;
    }
    if (writePosition >= capacity)
        writePosition = 0;
}

// The index is a storage slot, not an age: after a wrap, slot 0 can hold a newer value than slot
// 1.
float meanBuffer::valueAt(uint32_t index) const
{
    return index < count ? values[index] : -1.0f;
}

float meanBuffer::mean() const
{
    if (count == 0)
        return 0.0f;
    return decays() ? sum / weightSum : sum / float(count);
}

void meanBuffer::fill(float x, uint32_t n)
{
    for (uint32_t i = 0; i < capacity; ++i)
        values[i] = x;
    count = std::min(n, capacity);
    writePosition = 0;
    sum = float(count) * x;
}

void meanBuffer::setLength(uint32_t length)
{
    const uint32_t l = std::max<uint32_t>(length, 1);
    // The mean has to be read before count, sum and the array change; a failed allocation below
    // returns with the ring untouched.
    const float m = mean();
    std::unique_ptr<float[]> fresh(new (std::nothrow) float[l]);
    if (!fresh)
        return;
    values = std::move(fresh);
    capacity = l;
    count = std::min(count, l);
    for (uint32_t i = 0; i < l; ++i)
        values[i] = m;
    writePosition = count;
    sum = float(count) * m;
    if (decays()) {
        float w = 0.0f;
        for (uint32_t i = 0; i < l; ++i)
            w = decay * w + 1.0f;
        weightSum = w;
    }
    if (writePosition >= capacity)
        writePosition = 0;
}

void meanBuffer::removeOldest(int32_t n)
{
    if (n <= 0 || count == 0)
        return;
    if (decays()) {
        const uint32_t length = capacity;
        // Shrinking cuts count and the second call restores only the capacity: 3 held minus 1
        // leaves count 2 in a ring of 3. The 64-bit difference cannot wrap when n exceeds count,
        // and one value stays.
        setLength(uint32_t(std::max<int64_t>(int64_t(count) - n, 1)));
        setLength(length);
        return;
    }
    for (int32_t k = 0; k < n && count > 0; ++k) {
        const bool full = count == capacity;
        if (writePosition >= count)
            writePosition = 0;
        sum -= values[writePosition];
        // Closes the gap so that the held values stay in slots 0 to count - 1; the ranges overlap,
        // hence memmove.
        std::memmove(values.get() + writePosition, values.get() + writePosition + 1,
                     (count - 1 - writePosition) * sizeof(float));
        if (!full)
            writePosition = count - 1;
        --count;
    }
}

} // namespace vorn
