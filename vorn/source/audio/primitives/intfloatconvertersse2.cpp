// IntFloatConverterPIV: the 16-bit, packed 24-bit and clipped-float conversions on SSE2 vectors,
// and float reads where the C library's block copy is slow.
// Each run is a scalar head up to the float buffer's 16-byte boundary, a vector body on aligned
// float accesses and a scalar tail; short runs and unusable alignments go to the generic code.
#include "audio/primitives/intfloatconverter.h"

#include "audio/primitives/sampleformats.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace vorn {

using namespace sampleformats;

namespace {

// Runs this short are not worth a vector set-up.
constexpr int32_t kShortRun = 14;

// The head advances in whole floats, so only an address that is a multiple of 4 can reach a
// 16-byte boundary. From 16n + 2, three floats lead to 16n + 14, and the aligned stores of the
// body would fault there.
bool onFloatGrid(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 3) == 0;
}

// The XOR leaves a low bit set wherever the two addresses differ. Equal low bits mean that one
// head count brings both buffers to a 16-byte boundary together.
bool sameModulo16(const void* a, const void* b)
{
    return ((reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) & 15) == 0;
}

// Whether a block copy from src to dst meets the slow case of the string-move copy the C library
// takes for blocks of some kilobytes: the destination 1 to 63 bytes past the source modulo
// 4,096, where every store seems to alias a load to come (measured some 20 times slower).
bool blockCopySlowsDown(const void* src, const void* dst)
{
    // The subtraction wraps as unsigned, so the mask also gives the right distance when dst lies
    // below src. With dst 0x2010 above src the result is 16, a slow case; with dst 16 bytes below
    // src it is 4,080, which is not.
    const uintptr_t distance = (reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src)) & 4095;
    return distance != 0 && distance < 64;
}

// Samples before the float buffer reaches a 16-byte boundary, at most count.
int32_t headOf(const void* p, int32_t count)
{
    const auto misalignment = int32_t(reinterpret_cast<uintptr_t>(p) & 15);
    // For an address on the float grid: misalignment 4 gives 12 / 4 = 3 samples, 12 gives 1 and 0
    // gives none.
    const int32_t head = misalignment ? (16 - misalignment) / 4 : 0;
    return head < count ? head : count;
}

inline __m128i swapBytes16(__m128i v)
{
    // Both shifts are logical and stay within each 16-bit lane: 0x1234 becomes 0x3400 | 0x0012 =
    // 0x3412. An arithmetic right shift would smear the sign bit over the upper byte.
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

inline __m128 magnitude(__m128 x)
{
    // -0.0f has only the sign bit set, so the and-not clears the sign and leaves the other bits
    // alone. A NaN stays a NaN.
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
}

// Folds the upper two lanes onto the lower two, then lane 1 onto lane 0. For (1, 5, 3, 2) the
// first step leaves 3 and 5 in the low lanes, the second leaves 5.
inline float largestLane(__m128 v)
{
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    v = _mm_max_ss(v, _mm_shuffle_ps(v, v, 1));
    return _mm_cvtss_f32(v);
}

// Readers

template <bool BigEndian>
void readInt16Run(const uint8_t* in, float* dst, int32_t count, float gain)
{
    const Int16<BigEndian> format;
    // Gain and format scale are folded into one factor that the scalar and vector loops share, so
    // a sample is scaled alike wherever the head and tail happen to fall.
    const float factor = gain * format.readScale();
    const int32_t head = headOf(dst, count);
    int32_t i = 0;
    for (; i < head; ++i)
        dst[i] = float(format.get(in + 2 * i)) * factor;
    const __m128 f = _mm_set1_ps(factor);
    for (; i + 8 <= count; i += 8) {
        // The head aligns dst only, so the input may sit at any address and needs the unaligned
        // load.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        if (BigEndian)
            v = swapBytes16(v);
        // Unpacking v with itself puts each sample in both halves of a 32-bit lane; the arithmetic
        // shift drops the lower copy and extends the sign. 0xFFFE becomes 0xFFFEFFFE and then -2.
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_store_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(low), f));
        _mm_store_ps(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), f));
    }
    for (; i < count; ++i)
        dst[i] = float(format.get(in + 2 * i)) * factor;
}

// Splits interleaved frames into two buffers. The head is counted on left alone, so the aligned
// stores to right depend on the caller having checked that both buffers share their address modulo
// 16.
template <bool BigEndian>
void readInt16Frames(const uint8_t* in, float* left, float* right, int32_t frames, float gainLeft, float gainRight)
{
    const Int16<BigEndian> format;
    const float factorLeft = gainLeft * format.readScale();
    const float factorRight = gainRight * format.readScale();
    const int32_t head = headOf(left, frames);
    int32_t i = 0;
    // A frame is 4 bytes, with the left sample at offset 0 and the right one at offset 2.
    auto scalar = [&](int32_t k) {
        left[k] = float(format.get(in + 4 * k)) * factorLeft;
        right[k] = float(format.get(in + 4 * k + 2)) * factorRight;
    };
    for (; i < head; ++i)
        scalar(i);
    const __m128 fl = _mm_set1_ps(factorLeft), fr = _mm_set1_ps(factorRight);
    for (; i + 8 <= frames; i += 8) {
        // Eight frames fill 32 bytes, so each pass makes two loads of four frames, at g = 0 and g
        // = 4.
        for (int32_t g = 0; g < 8; g += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * (i + g)));
            if (BigEndian)
                v = swapBytes16(v);
            // Each 32-bit lane is one frame: the left value below the right one.
            const __m128i l = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
            // The right value already occupies the upper half, so one arithmetic shift is enough.
            // For left -2 and right 3 the lane is 0x0003FFFE: this gives 3, while the shift pair
            // above first discards the 3 and gives -2.
            const __m128i r = _mm_srai_epi32(v, 16);
            _mm_store_ps(left + i + g, _mm_mul_ps(_mm_cvtepi32_ps(l), fl));
            _mm_store_ps(right + i + g, _mm_mul_ps(_mm_cvtepi32_ps(r), fr));
        }
    }
    for (; i < frames; ++i)
        scalar(i);
}

// Four packed 24-bit values from the 12 bytes at in (16 bytes are read), sign-extended.
inline __m128i loadInt24x4(const uint8_t* in)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Shifting by 3 bytes brings the next sample to the bottom of a lane. The two low lanes then
    // start at bytes 0 and 3, and those of the next line at bytes 6 and 9.
    const __m128i pairLow = _mm_unpacklo_epi32(a, _mm_srli_si128(a, 3));
    const __m128i pairHigh = _mm_unpacklo_epi32(_mm_srli_si128(a, 6), _mm_srli_si128(a, 9));
    const __m128i lanes = _mm_unpacklo_epi64(pairLow, pairHigh);
    // The top byte of each lane belongs to the following sample. Shifting left drops it and the
    // arithmetic shift back extends the sign: bytes FE FF FF 01 load as 0x01FFFFFE, become
    // 0xFFFFFE00 and end as -2.
    return _mm_srai_epi32(_mm_slli_epi32(lanes, 8), 8);
}

void readInt24Run(const uint8_t* in, float* dst, int32_t count, float gain)
{
    const Int24<false> format;
    const float factor = gain * format.readScale();
    const int32_t head = headOf(dst, count);
    int32_t i = 0;
    for (; i < head; ++i)
        dst[i] = float(format.get(in + 3 * i)) * factor;
    const __m128 f = _mm_set1_ps(factor);
    // Each load reads 4 bytes past its values: the body keeps two samples for the tail.
    for (; i + 8 + 2 <= count; i += 8) {
        _mm_store_ps(dst + i, _mm_mul_ps(_mm_cvtepi32_ps(loadInt24x4(in + 3 * i)), f));
        // This load covers bytes 12 to 27 of a 24-byte unit. One sample held back would cover only
        // 3 of the 4 extra bytes, hence two.
        _mm_store_ps(dst + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(loadInt24x4(in + 3 * i + 12)), f));
    }
    for (; i < count; ++i)
        dst[i] = float(format.get(in + 3 * i)) * factor;
}

// Writers. A source gives the scaled samples x in order, from a scalar ramp in the head and the
// tail and from lanes holding each sample's own ramp value in the body.

class RampedSource
{
public:
    // Keeps a bare pointer to the caller's samples and owns nothing. The scale goes into the ramp,
    // so samples come out in integer units and need no second multiplication.
    RampedSource(float* src, float gain, float gainStep, int32_t count, float scale)
        : src_(src), ramp_(gain, gainStep, count, scale)
    {
    }
    // Each call advances the ramp whatever i is, so samples must be asked for once each and in
    // order.
    float scalar(int32_t i) { return src_[i] * ramp_.next(); }
    void startBody()
    {
        // vector() moves only the lanes and leaves ramp_.value as it was, so this start value is
        // what startTail() later counts from. It must therefore be set even when the body turns
        // out empty.
        bodyStart_ = ramp_.value;
        const float r = ramp_.value, d = ramp_.step;
        // The ramp value counts as that of the sample just done, so the first lane is one step on.
        // With r = 1 and d = 0.25 the lanes are 1.25, 1.5, 1.75 and 2, and the next four are each
        // 1 higher.
        lanes_ = _mm_setr_ps(r + d, r + 2.0f * d, r + 3.0f * d, r + 4.0f * d);
        step4_ = _mm_set1_ps(4.0f * d);
    }
    __m128 vector(int32_t i)
    {
        // The aligned load needs src_ + i on a 16-byte boundary, which holds only after the head
        // and in steps of four.
        const __m128 x = _mm_mul_ps(_mm_load_ps(src_ + i), lanes_);
        lanes_ = _mm_add_ps(lanes_, step4_);
        return x;
    }
    // Moves the ramp to the last body sample in one multiplication. From 1 with step 0.25, eight
    // body samples give 3, and the tail goes on from there; with no body samples the value is
    // unchanged.
    void startTail(int32_t bodySamples) { ramp_.value = bodyStart_ + float(bodySamples) * ramp_.step; }
    void clear(int32_t count) { std::memset(src_, 0, size_t(count) * sizeof(float)); }

private:
    float* src_;
    Ramp ramp_;
    float bodyStart_ = 0.0f;
    __m128 lanes_ = _mm_setzero_ps();
    __m128 step4_ = _mm_setzero_ps();
};

// Offers the same calls as RampedSource, so the writer loop serves one source or two. Each source
// keeps its own ramp, and the peak and the clipping apply to the sum, not to the single inputs.
class MixedSources
{
public:
    MixedSources(RampedSource a, RampedSource b) : a_(a), b_(b) {}
    float scalar(int32_t i)
    {
        const float a = a_.scalar(i);
        return a + b_.scalar(i);
    }
    void startBody()
    {
        a_.startBody();
        b_.startBody();
    }
    __m128 vector(int32_t i)
    {
        // Both sources load aligned at the same index, so their buffers must share the address
        // modulo 16, as mixable() checks.
        const __m128 a = a_.vector(i);
        return _mm_add_ps(a, b_.vector(i));
    }
    void startTail(int32_t bodySamples)
    {
        a_.startTail(bodySamples);
        b_.startTail(bodySamples);
    }
    void clear(int32_t count)
    {
        a_.clear(count);
        b_.clear(count);
    }

private:
    RampedSource a_;
    RampedSource b_;
};

// Clipped, rounded to nearest (ties to even) and stored; NaN lanes become 0 first, as in the
// scalar code.
inline __m128i roundClipped(__m128 x, __m128 low, __m128 high)
{
    // The compare gives all ones for ordinary numbers and zero for NaN, so the AND turns NaN into
    // 0. Without it _mm_max_ps would return its second operand, low, and a NaN would come out as
    // negative full scale.
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    // Clipping has to come before the conversion: an out-of-range float converts to 0x80000000, so
    // a large positive sample would turn into the most negative value.
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(x, low), high));
}

inline int32_t roundClippedScalar(float x, float low, float high)
{
    // A NaN fails both comparisons and so reaches the isnan test. The range tests also keep lrintf
    // within values an int32_t can hold.
    if (x >= high)
        return int32_t(high);
    if (x < low)
        return int32_t(low);
    if (std::isnan(x))
        return 0;
    // lrintf follows the current rounding mode, as the vector conversion does; by default 2.5
    // gives 2 and 3.5 gives 4, so head, body and tail agree.
    return int32_t(std::lrintf(x));
}

template <bool BigEndian>
struct Packer16
{
    static constexpr int32_t kBytes = 2;
    static constexpr int32_t kUnit = 8;
    // Eight samples fill the 16-byte store exactly, so nothing has to be held back for the tail.
    static constexpr int32_t kReserve = 0;
    // -1.0 maps exactly to -32768, while 1.0 maps to 32768 and is clipped to 32767.
    static constexpr float kScale = 32768.0f;
    static void scalar(uint8_t* p, float x) { Int16<BigEndian>::store(p, roundClippedScalar(x, -32768.0f, 32767.0f)); }
    static void vector(uint8_t* p, __m128 x0, __m128 x1)
    {
        const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
        // The values are already in range, so the saturating pack only narrows them. x0 lands in
        // the lower half, which keeps the sample order.
        __m128i v = _mm_packs_epi32(roundClipped(x0, low, high), roundClipped(x1, low, high));
        if (BigEndian)
            v = swapBytes16(v);
        // The head aligns the float source, not the output, so the store must accept any address.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
};

template <bool BigEndian>
struct Packer24
{
    static constexpr int32_t kBytes = 3;
    static constexpr int32_t kUnit = 4;
    // A 16-byte store writes 4 bytes past its 12: two samples are kept for the tail.
    static constexpr int32_t kReserve = 2;
    static constexpr float kScale = 8388608.0f;
    static void scalar(uint8_t* p, float x)
    {
        Int24<BigEndian>::store(p, roundClippedScalar(x, -8388608.0f, 8388607.0f));
    }
    static void vector(uint8_t* p, __m128 x)
    {
        // The mask removes the sign copies in the top byte, so that neighbours can be joined by
        // OR: -2 goes from 0xFFFFFFFE to 0x00FFFFFE.
        __m128i v = _mm_and_si128(roundClipped(x, _mm_set1_ps(-8388608.0f), _mm_set1_ps(8388607.0f)),
                                  _mm_set1_epi32(0x00FFFFFF));
        if (BigEndian) {
            const __m128i lowByte = _mm_set1_epi32(0xFF);
            // Swaps the outer two bytes and leaves the middle one: 0x00123456 becomes 0x00563412.
            v = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, lowByte), 16),
                                          _mm_and_si128(v, _mm_set1_epi32(0xFF00))),
                             _mm_and_si128(_mm_srli_epi32(v, 16), lowByte));
        }
        // Lanes 0 and 1 into the low 6 bytes of each half, then the high half moved down by 2.
        const __m128i pairs = _mm_or_si128(_mm_and_si128(v, _mm_set_epi32(0, -1, 0, -1)),
                                           _mm_slli_epi64(_mm_srli_epi64(v, 32), 24));
        // The upper half holds its 6 bytes at 8 to 13; moving them down by 2 puts them at 6 to 11,
        // right after the lower 6. Bytes 12 to 15 are zero.
        const __m128i packed = _mm_or_si128(_mm_move_epi64(pairs),
                                            _mm_srli_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), pairs), 2));
        // The four zero bytes fall on the start of the next samples, so units must be written in
        // ascending order and the tail last, to overwrite them.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
    }
};

// Runs head, body and tail for any packer and source. The source is taken by value, so its ramp
// state belongs to this call. The pointer named aligned only sets the head length; dstB may be
// null for a single output.
template <class Packer, class Source>
float runWriter(Source source, const float* aligned, void* dstA, void* dstB, int32_t count, float peakStart,
                bool clearSource)
{
    constexpr int32_t B = Packer::kBytes;
    auto* outA = static_cast<uint8_t*>(dstA);
    auto* outB = static_cast<uint8_t*>(dstB);
    const int32_t head = headOf(aligned, count);
    // The peak is kept in the integer units of the scaled samples and divided back on return, so
    // it can be compared with x directly.
    float peak = peakStart * Packer::kScale;
    auto scalarAt = [&](int32_t i) {
        const float x = source.scalar(i);
        raisePeak(peak, x);
        Packer::scalar(outA + i * B, x);
        // Copying the packed bytes gives the second output the same result without rounding and
        // clipping again.
        if (outB)
            std::memcpy(outB + i * B, outA + i * B, B);
    };
    int32_t i = 0;
    for (; i < head; ++i)
        scalarAt(i);
    // This must follow the head, because the lanes start from the ramp value the head has reached.
    source.startBody();
    const int32_t bodyStart = i;
    // The larger of |x| and the peak, with |x| first so that a NaN sample never replaces it.
    __m128 high = _mm_set1_ps(peak);
    for (; i + Packer::kUnit + Packer::kReserve <= count; i += Packer::kUnit) {
        // The 16-bit packer takes two vectors and the 24-bit one takes one, so the branch is
        // chosen at compile time and the call that does not fit is never instantiated.
        if constexpr (Packer::kUnit == 8) {
            // Each vector() call advances the ramp by four samples, so x0 must be fetched before
            // x1.
            const __m128 x0 = source.vector(i);
            const __m128 x1 = source.vector(i + 4);
            // The magnitude is taken before the packer clips, so a returned peak above 1.0 shows
            // that samples were over full scale.
            high = _mm_max_ps(magnitude(x0), high);
            high = _mm_max_ps(magnitude(x1), high);
            Packer::vector(outA + i * B, x0, x1);
            if (outB)
                Packer::vector(outB + i * B, x0, x1);
        } else {
            const __m128 x = source.vector(i);
            high = _mm_max_ps(magnitude(x), high);
            Packer::vector(outA + i * B, x);
            if (outB)
                Packer::vector(outB + i * B, x);
        }
    }
    // The lanes began as copies of the head's peak, so this result includes the head as well as
    // the body.
    if (i > bodyStart)
        peak = largestLane(high);
    source.startTail(i - bodyStart);
    for (; i < count; ++i)
        scalarAt(i);
    // Clearing waits until the tail has read its samples, and covers the whole run, head included.
    if (clearSource)
        source.clear(count);
    return peak / Packer::kScale;
}

} // namespace

void IntFloatConverterPIV::readInt16(const void* src, float* dst, int32_t count, float gain)
{
    // Only dst is tested, since the input is read with unaligned loads. A run of at least 15
    // leaves 12 or more samples after a head of at most 3, so the body runs at least once.
    if (count <= kShortRun || !onFloatGrid(dst))
        return generic_->readInt16(src, dst, count, gain);
    readInt16Run<false>(static_cast<const uint8_t*>(src), dst, count, gain);
}

void IntFloatConverterPIV::readFloat(const void* src, float* dst, int32_t count, float gain)
{
    // The vector copy is a plain copy, so it serves unit gain only.
    if (gain != 1.0f || count <= kShortRun || !blockCopySlowsDown(src, dst))
        return generic_->readFloat(src, dst, count, gain);
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = reinterpret_cast<uint8_t*>(dst);
    // Widened before multiplying, because count * 4 can exceed the range of int32_t.
    const size_t bytes = size_t(count) * 4;
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    // Whole floats are copied, so 0, 4, 8 or 12 bytes remain. As with any memcpy, the two ranges
    // must not overlap.
    std::memcpy(out + i, in + i, bytes - i);
}

void IntFloatConverterPIV::readInt16BE(const void* src, float* dst, int32_t count, float gain)
{
    if (count <= kShortRun || !onFloatGrid(dst))
        return generic_->readInt16BE(src, dst, count, gain);
    readInt16Run<true>(static_cast<const uint8_t*>(src), dst, count, gain);
}

void IntFloatConverterPIV::readInt16Stereo(const void* src, float* left, float* right, int32_t frames,
                                           float gainLeft, float gainRight)
{
    // right needs no grid test of its own: if left is a multiple of 4 and both agree modulo 16,
    // right is one too.
    if (frames <= kShortRun || !onFloatGrid(left) || !sameModulo16(left, right))
        return generic_->readInt16Stereo(src, left, right, frames, gainLeft, gainRight);
    readInt16Frames<false>(static_cast<const uint8_t*>(src), left, right, frames, gainLeft, gainRight);
}

void IntFloatConverterPIV::readInt16BEStereo(const void* src, float* left, float* right, int32_t frames,
                                             float gainLeft, float gainRight)
{
    if (frames <= kShortRun || !onFloatGrid(left) || !sameModulo16(left, right))
        return generic_->readInt16BEStereo(src, left, right, frames, gainLeft, gainRight);
    readInt16Frames<true>(static_cast<const uint8_t*>(src), left, right, frames, gainLeft, gainRight);
}

void IntFloatConverterPIV::readInt24(const void* src, float* dst, int32_t count, float gain)
{
    if (count <= kShortRun || !onFloatGrid(dst))
        return generic_->readInt24(src, dst, count, gain);
    readInt24Run(static_cast<const uint8_t*>(src), dst, count, gain);
}

float IntFloatConverterPIV::writeFloatClipped(float* src, void* dst, int32_t count, float gain, float gainStep,
                                              float peakStart, bool clearSource)
{
    // There is no scalar head here, so both buffers must start on a 16-byte boundary for the
    // aligned load and store.
    const bool aligned = (reinterpret_cast<uintptr_t>(src) & 15) == 0 && (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
    // The loop below neither scales nor measures, so it takes only a constant gain of 1 and a
    // peakStart of exactly -1; it then returns 0 as the peak.
    if (gainStep != 0.0f || gain != 1.0f || peakStart != -1.0f || !aligned || count <= 0)
        return generic_->writeFloatClipped(src, dst, count, gain, gainStep, peakStart, clearSource);
    auto* out = static_cast<float*>(dst);
    // The constant first: a NaN sample passes through, as in the generic writer.
    const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_store_ps(out + i, _mm_min_ps(high, _mm_max_ps(low, _mm_load_ps(src + i))));
    const Float<false, true> format;
    // At most three samples remain, and they are written through the scalar format.
    for (; i < count; ++i)
        format.put(reinterpret_cast<uint8_t*>(out + i), src[i]);
    if (clearSource)
        std::memset(src, 0, size_t(count) * sizeof(float));
    return 0.0f;
}

namespace {

// src is passed twice: inside the source for reading and clearing, and on its own for the head
// length. The ramp and the writer must use the same kScale, or the returned peak would be off.
template <class Packer>
float writeOne(float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart, bool clearSource)
{
    return runWriter<Packer>(RampedSource(src, gain, gainStep, count, Packer::kScale), src, dst, nullptr, count,
                             peakStart, clearSource);
}

template <class Packer>
float mixTwo(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA, float gainB,
             float gainStepA, float gainStepB, float peakStart, bool clearSource)
{
    MixedSources sources(RampedSource(srcA, gainA, gainStepA, count, Packer::kScale),
                         RampedSource(srcB, gainB, gainStepB, count, Packer::kScale));
    // srcA alone sets the head, which also aligns srcB because mixable() has compared the two.
    return runWriter<Packer>(sources, srcA, dstA, dstB, count, peakStart, clearSource);
}

bool mixable(const float* srcA, const float* srcB, int32_t count)
{
    // srcB is on the float grid whenever srcA is and both agree modulo 16, so one grid test covers
    // both.
    return count > kShortRun && onFloatGrid(srcA) && sameModulo16(srcA, srcB);
}

} // namespace

float IntFloatConverterPIV::writeInt16(float* src, void* dst, int32_t count, float gain, float gainStep,
                                       float peakStart, bool clearSource)
{
    if (count <= kShortRun || !onFloatGrid(src))
        return generic_->writeInt16(src, dst, count, gain, gainStep, peakStart, clearSource);
    return writeOne<Packer16<false>>(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIV::writeInt16BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                         float peakStart, bool clearSource)
{
    if (count <= kShortRun || !onFloatGrid(src))
        return generic_->writeInt16BE(src, dst, count, gain, gainStep, peakStart, clearSource);
    return writeOne<Packer16<true>>(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIV::writeInt24(float* src, void* dst, int32_t count, float gain, float gainStep,
                                       float peakStart, bool clearSource)
{
    // At least 12 samples remain after the head, enough for a unit of 4 and the 2 held back. The
    // tail then has 2 to 5 samples.
    if (count <= kShortRun || !onFloatGrid(src))
        return generic_->writeInt24(src, dst, count, gain, gainStep, peakStart, clearSource);
    return writeOne<Packer24<false>>(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIV::writeInt24BE(float* src, void* dst, int32_t count, float gain, float gainStep,
                                         float peakStart, bool clearSource)
{
    if (count <= kShortRun || !onFloatGrid(src))
        return generic_->writeInt24BE(src, dst, count, gain, gainStep, peakStart, clearSource);
    return writeOne<Packer24<true>>(src, dst, count, gain, gainStep, peakStart, clearSource);
}

float IntFloatConverterPIV::mixInt16(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                     float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource)
{
    if (!mixable(srcA, srcB, count))
        return generic_->mixInt16(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                  clearSource);
    // dstA and dstB receive the same mixed samples, and the one returned peak is that of the mix.
    return mixTwo<Packer16<false>>(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                   clearSource);
}

float IntFloatConverterPIV::mixInt16BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                       float gainB, float gainStepA, float gainStepB, float peakStart,
                                       bool clearSource)
{
    if (!mixable(srcA, srcB, count))
        return generic_->mixInt16BE(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                    clearSource);
    return mixTwo<Packer16<true>>(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                  clearSource);
}

float IntFloatConverterPIV::mixInt24(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                     float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource)
{
    if (!mixable(srcA, srcB, count))
        return generic_->mixInt24(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                  clearSource);
    return mixTwo<Packer24<false>>(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                   clearSource);
}

float IntFloatConverterPIV::mixInt24BE(float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
                                       float gainB, float gainStepA, float gainStepB, float peakStart,
                                       bool clearSource)
{
    if (!mixable(srcA, srcB, count))
        return generic_->mixInt24BE(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                    clearSource);
    // Both outputs get the same byte order, and with clearSource both inputs are zeroed once the
    // mix is written.
    return mixTwo<Packer24<true>>(srcA, srcB, dstA, dstB, count, gainA, gainB, gainStepA, gainStepB, peakStart,
                                  clearSource);
}

} // namespace vorn
