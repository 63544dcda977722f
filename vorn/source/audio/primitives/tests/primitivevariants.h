// The sample-primitive variants this processor can run, for tests that compare them.
#pragma once

#include "audio/primitives/basemodule.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn::testing {

// Whether the processor can run a variant needing SSE3 (every x86-64 one runs SSE and SSE2).
inline bool processorHasSse3()
{
    return CpuInfo().hasSse3();
}

// Floats at a given offset (in floats) from a 16-byte boundary, so that a test can hand the
// variants misaligned buffers.
class OffsetBuffer
{
public:
    OffsetBuffer(int32_t count, int32_t offset) : storage_(size_t(count + offset + 8)), offset_(0)
    {
        const auto address = reinterpret_cast<uintptr_t>(storage_.data());
        const int32_t toBoundary = int32_t(((16 - address % 16) % 16) / sizeof(float));
        offset_ = toBoundary + offset;
    }
    float* data() { return storage_.data() + offset_; }
    const float* data() const { return storage_.data() + offset_; }

private:
    std::vector<float> storage_;
    int32_t offset_;
};

inline bool sameBits(const float* a, const float* b, int32_t count)
{
    return count <= 0 || std::memcmp(a, b, size_t(count) * sizeof(float)) == 0;
}

// Samples with the awkward values: denormals, signed zeros, values beyond full scale.
inline std::vector<float> awkwardSamples(int32_t count, uint32_t seed)
{
    static const float kSpecial[] = {0.0f, -0.0f, 1.0e-40f, -3.0e-39f, 1.5f, -7.25f, 1.0f, -1.0f, 1.0e-45f};
    std::vector<float> samples(size_t(count > 0 ? count : 0));
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        if (state % 5 == 0)
            samples[size_t(i)] = kSpecial[(state >> 8) % (sizeof(kSpecial) / sizeof(kSpecial[0]))];
        else
            samples[size_t(i)] = float(int32_t(state >> 8) % 20001 - 10000) / 7919.0f;
    }
    return samples;
}

} // namespace vorn::testing
