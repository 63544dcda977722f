// OptAudioDSP: the biquad recursion in its variants, and the choice and process-wide instance.
#include "audio/primitives/optaudiodsp.h"

#include "audio/primitives/alternatingoffset.h"

#include <cmath>
#include <limits>

namespace vorn {

OptAudioDSP* gOptAudioDSP = nullptr;

namespace {

float flushDenormal(float y)
{
    return std::fabs(y) < std::numeric_limits<float>::min() ? 0.0f : y;
}

// The direct-form I recursion; with the offset each output carries +offset at even and -offset
// at odd indexes, fed back like the rest of the output. Without it a ring-down falls into
// denormals, which cost the processor many times a normal operation and can cycle there for
// good: a stored output below the smallest normal float is kept as 0 at the end of the block,
// which changes no sample once the offset is added.
template <bool WithOffset>
void runBiquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1, float a2,
               float& x1, float& x2, float& y1, float& y2)
{
    if (count <= 0)
        return;
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    for (int32_t i = 0; i < count; ++i) {
        const float x = src[i];
        float y = b0 * x + b1 * sx1 + b2 * sx2 - a1 * sy1 - a2 * sy2;
        if (WithOffset)
            y = (i & 1) ? y - OptAudioDSP::kOffset : y + OptAudioDSP::kOffset;
        dst[i] = y;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
    }
    if (!WithOffset) {
        sy1 = flushDenormal(sy1);
        sy2 = flushDenormal(sy2);
    }
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

} // namespace

OptAudioDSP* OptAudioDSP::createFor(const CpuInfo& info, uint32_t mxcsr)
{
    auto* generic = new OptAudioDSPGeneric;
    if (info.testPIV(mxcsr))
        return new OptAudioDSPPIV(generic);
    if (info.hasSse())
        return new OptAudioDSPPIII(generic);
    return generic;
}

OptAudioDSP* OptAudioDSP::createFor(const CpuInfo& info)
{
    return createFor(info, CpuInfo::readMxcsr());
}

OptAudioDSP* OptAudioDSP::create()
{
    return createFor(CpuInfo());
}

void installOptAudioDSP()
{
    releaseOptAudioDSP();
    gOptAudioDSP = OptAudioDSP::create();
}

void releaseOptAudioDSP()
{
    if (gOptAudioDSP)
        gOptAudioDSP->release();
    gOptAudioDSP = nullptr;
}

int32_t OptAudioDSPGeneric::biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2,
                                   float a1, float a2, float& x1, float& x2, float& y1, float& y2)
{
    runBiquad<true>(count, src, dst, b0, b1, b2, a1, a2, x1, x2, y1, y2);
    return 1;
}

OptAudioDSPPIII::~OptAudioDSPPIII()
{
    if (generic_)
        generic_->release();
}

int32_t OptAudioDSPPIII::biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1,
                                float a2, float& x1, float& x2, float& y1, float& y2)
{
    runBiquad<true>(count, src, dst, b0, b1, b2, a1, a2, x1, x2, y1, y2);
    return 1;
}

int32_t OptAudioDSPPIV::biquad(int32_t count, const float* src, float* dst, float b0, float b1, float b2, float a1,
                               float a2, float& x1, float& x2, float& y1, float& y2)
{
    runBiquad<false>(count, src, dst, b0, b1, b2, a1, a2, x1, x2, y1, y2);
    if (count > 0)
        primitives::addAlternatingSse(count, dst, kOffset);
    return 1;
}

} // namespace vorn
