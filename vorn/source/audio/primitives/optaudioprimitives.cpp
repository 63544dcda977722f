// OptAudioprimitivesGeneric, the scalar buffer primitives, and the choice and process-wide
// instance of the family.
#include "audio/primitives/optaudioprimitives.h"

#include "audio/primitives/delayline.h"

#include <cmath>
#include <cstring>

namespace vorn {

// Chooses a variant of the buffer primitives from the processor's features, holds the process-wide
// one, and supplies the sample-by-sample form of the operations. createFor builds the scalar
// object first and hands it to the vector variant it picks, which frees it in its own release. The
// scalar loops are also the reference for the vector code: the order in which sources are summed
// and the point where the gain is applied must stay the same in both, or the results stop matching
// bit for bit.
OptAudioprimitives* gOptAudioprimitives = nullptr;

OptAudioprimitives* OptAudioprimitives::createFor(const CpuInfo& info)
{
    auto* generic = new OptAudioprimitivesGeneric;
    // SSE3 is asked first because a processor that has it also has SSE; in the reverse order the
    // Prescott variant would not be reached.
    if (info.hasSse3())
        return new OptAudioprimitivesPrescott(generic);
    if (info.hasSse())
        return new OptAudioprimitivesPIII(generic);
    return generic;
}

OptAudioprimitives* OptAudioprimitives::create()
{
    return createFor(CpuInfo());
}

void installOptAudioprimitives()
{
    // Releasing first keeps a repeated install from leaking the previous instance. The pointer is
    // null until the next line stores the new one, so no caller may be running meanwhile.
    releaseOptAudioprimitives();
    gOptAudioprimitives = OptAudioprimitives::create();
}

void releaseOptAudioprimitives()
{
    if (gOptAudioprimitives)
        gOptAudioprimitives->release();
    gOptAudioprimitives = nullptr;
}

int32_t OptAudioprimitivesGeneric::scaleWithPeak(int32_t count, const float* src, float* dst, float& peak, float gain)
{
    float p = peak;
    for (int32_t i = 0; i < count; ++i) {
        const float x = src[i] * gain;
        dst[i] = x;
        const float magnitude = std::fabs(x);
        // A NaN compares false here, so it is written to dst but leaves the peak alone.
        if (magnitude > p)
            p = magnitude;
    }
    peak = p;
    return 1;
}

int32_t OptAudioprimitivesGeneric::delayLine(int32_t count, const float* src, float* dst, float* ring,
                                             int32_t ringLength, int32_t writePos, int32_t readPos)
{
    primitives::runDelayLine(count, src, dst, ring, ringLength, writePos, readPos,
                             [](int32_t n, const float* from, float* to) {
                                 std::memcpy(to, from, size_t(n) * sizeof(float));
                             });
    return 1;
}

int32_t OptAudioprimitivesGeneric::fill(int32_t count, float* dst, float value)
{
    if (count <= 0)
        return 1;
    // A value of -0.0f also compares equal to 0 and is cleared to +0.0 here; the loop below would
    // alternate the signs of the zeros.
    if (value == 0.0f) {
        std::memset(dst, 0, size_t(count) * sizeof(float));
        return 1;
    }
    for (int32_t i = 0; i < count; ++i)
        dst[i] = (i & 1) ? -value : value;
    return 1;
}

int32_t OptAudioprimitivesGeneric::copyWithGain(int32_t count, const float* src, float* dst, float gain)
{
    if (count <= 0)
        return 1;
    if (gain == 1.0f) {
        std::memmove(dst, src, size_t(count) * sizeof(float));
        return 1;
    }
    for (int32_t i = 0; i < count; ++i)
        dst[i] = src[i] * gain;
    return 1;
}

int32_t OptAudioprimitivesGeneric::copyToMany(int32_t count, const float* src, float* const* dsts, int32_t n,
                                              float gain)
{
    if (n <= 0)
        return 1;
    if (n == 1 && gain == 1.0f)
        return copyWithGain(count, src, dsts[0], 1.0f);
    for (int32_t i = 0; i < count; ++i) {
        // Read before the stores at this index, so a destination that is src itself does not
        // disturb the others.
        const float x = src[i] * gain;
        for (int32_t j = 0; j < n; ++j)
            dsts[j][i] = x;
    }
    return 1;
}

int32_t OptAudioprimitivesGeneric::mixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n,
                                            float gain)
{
    // srcs[0] is used even for n of 0 or less, so srcs needs one valid entry.
    if (n <= 1)
        return copyWithGain(count, srcs[0], dst, gain);
    for (int32_t i = 0; i < count; ++i) {
        float sum = srcs[0][i];
        for (int32_t j = 1; j < n; ++j)
            sum += srcs[j][i];
        dst[i] = sum * gain;
    }
    return 1;
}

int32_t OptAudioprimitivesGeneric::addWithGain(int32_t count, const float* src, float* dst, float gain)
{
    for (int32_t i = 0; i < count; ++i)
        dst[i] = src[i] * gain + dst[i];
    return 1;
}

int32_t OptAudioprimitivesGeneric::addToMany(int32_t count, const float* src, float* const* dsts, int32_t n,
                                             float gain)
{
    if (n <= 0)
        return 1;
    if (n == 1)
        return addWithGain(count, src, dsts[0], gain);
    for (int32_t i = 0; i < count; ++i) {
        const float x = src[i] * gain;
        for (int32_t j = 0; j < n; ++j)
            dsts[j][i] = dsts[j][i] + x;
    }
    return 1;
}

int32_t OptAudioprimitivesGeneric::addMixToOne(int32_t count, const float* const* srcs, float* dst, int32_t n,
                                               float gain)
{
    if (n < 1)
        n = 1;
    for (int32_t i = 0; i < count; ++i) {
        float sum = srcs[0][i];
        for (int32_t j = 1; j < n; ++j)
            sum += srcs[j][i];
        // The gain scales the sum but not what dst held: sources 0.5 and 0.25 with gain 2 on a dst
        // of 1 give 2.5.
        dst[i] = sum * gain + dst[i];
    }
    return 1;
}

int32_t OptAudioprimitivesGeneric::addAlternating(int32_t count, float* buffer, float offset)
{
    // Adding 0 would turn a sample of -0.0 into +0.0, so this return is what keeps the buffer bit
    // for bit.
    if (offset == 0.0f)
        return 1;
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = (i & 1) ? buffer[i] - offset : buffer[i] + offset;
    return 1;
}

int32_t OptAudioprimitivesGeneric::exceeds(int32_t count, const float* buffer, float threshold)
{
    for (int32_t i = 0; i < count; ++i)
        if (std::fabs(buffer[i]) > threshold)
            return 1;
    return 0;
}

int32_t OptAudioprimitivesGeneric::copy(int32_t count, const float* src, float* dst)
{
    if (count > 0)
        std::memmove(dst, src, size_t(count) * sizeof(float));
    return 1;
}

} // namespace vorn
