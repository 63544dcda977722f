// The sample formats of the integer/float converter and its scalar loops: how each format is
// read, scaled, clipped, rounded and written, shared by the converter variants.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorn::sampleformats {

// The copy through memcpy lets p sit at any alignment, as packed samples may, and avoids reading
// bytes through a pointer of another type. The word comes out in the host's byte order; callers
// with big-endian data swap it afterwards, which takes the host to be little-endian.
inline uint32_t loadWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void storeWord(uint8_t* p, uint32_t w)
{
    std::memcpy(p, &w, 4);
}

// Reinterprets the bits and converts nothing: 0x3F800000 becomes 1.0f. bitsOf is the inverse.
inline float floatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline uint32_t bitsOf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Each integer format: its size, the reader's scale, the writer's scale S, the stored value of
// a byte group, and put, which stores a value already multiplied by S (clipped and rounded as
// the format says; a NaN is stored as the format's silence, which no clip test catches).
struct Int8
{
    // The run loops step through packed data by this constant, so it must equal the number of
    // bytes that get reads and put writes.
    static constexpr int32_t kBytes = 1;
    float readScale() const { return 0x1p-7f; }
    float writeScale() const { return 128.0f; }
    int32_t get(const uint8_t* p) const { return int8_t(p[0]); }
    // Clips before converting, because turning an out-of-range float into an integer is undefined.
    // The conversion truncates toward zero: 0.99 arrives as 126.72 and is stored as 126, and
    // -126.72 becomes -126.
    void put(uint8_t* p, float x) const
    {
        int32_t v;
        // A NaN fails both comparisons and so reaches the isnan test; converting it in the last
        // branch would be undefined.
        if (x >= 127.0f)
            v = 127;
        else if (x < -128.0f)
            v = -128;
        else if (std::isnan(x))
            v = 0;
        else
            v = int32_t(x);
        p[0] = uint8_t(int8_t(v));
    }
    void putMix(uint8_t* p, float a, float b) const { put(p, a + b); }
};

struct Uint8
{
    static constexpr int32_t kBytes = 1;
    float readScale() const { return 0x1p-7f; }
    float writeScale() const { return 128.0f; }
    // The stored level 128 is silence, so the bytes 0, 128 and 255 read as -128, 0 and 127.
    int32_t get(const uint8_t* p) const { return int32_t(p[0]) - 128; }
    void put(uint8_t* p, float x) const { putLevel(p, x + 128.0f); }
    // The mixer adds the zero level to the first source before the second.
    void putMix(uint8_t* p, float a, float b) const { putLevel(p, (a + 128.0f) + b); }
    // Takes the level with 128 already added. Truncation therefore works on a value that is not
    // negative and rounds down over the whole range: x = -0.5 gives 127.5 and is stored as 127,
    // where Int8 would store 0.
    static void putLevel(uint8_t* p, float y)
    {
        if (y >= 255.0f)
            p[0] = 255;
        else if (y < 0.0f)
            p[0] = 0;
        else if (std::isnan(y))
            p[0] = 128;
        else
            p[0] = uint8_t(y);
    }
};

template <bool BigEndian>
struct Int16
{
    static constexpr int32_t kBytes = 2;
    float readScale() const { return 0x1p-15f; }
    float writeScale() const { return 32768.0f; }
    int32_t get(const uint8_t* p) const
    {
        // Only the high byte is taken as signed; the low byte adds 0 to 255. The bytes 0x80 and
        // 0x01 in big-endian order give -128 * 256 + 1 = -32767.
        return BigEndian ? int32_t(int8_t(p[0])) * 256 + p[1] : int32_t(int8_t(p[1])) * 256 + p[0];
    }
    // Rounds to nearest with halves away from zero: 2.5 gives 3 and -0.5 gives -1. The clip limits
    // come first, so that the added half cannot carry the result out of 16 bits.
    static int32_t round(float x)
    {
        if (x >= 32767.0f)
            return 32767;
        if (x < -32768.0f)
            return -32768;
        if (std::isnan(x))
            return 0;
        return x >= 0.0f ? int32_t(x + 0.5f) : int32_t(x - 0.5f);
    }
    static void store(uint8_t* p, int32_t v)
    {
        // The narrowing to unsigned keeps the two's complement pattern, so the shift below works
        // on plain bits.
        const auto u = uint16_t(int16_t(v));
        p[BigEndian ? 1 : 0] = uint8_t(u);
        p[BigEndian ? 0 : 1] = uint8_t(u >> 8);
    }
    void put(uint8_t* p, float x) const { store(p, round(x)); }
    void putMix(uint8_t* p, float a, float b) const { put(p, a + b); }
};

template <bool BigEndian>
struct Int24
{
    static constexpr int32_t kBytes = 3;
    float readScale() const { return 0x1p-23f; }
    float writeScale() const { return 2147483648.0f; }
    int32_t get(const uint8_t* p) const
    {
        return BigEndian ? int32_t(int8_t(p[0])) * 65536 + p[1] * 256 + p[2]
                         : int32_t(int8_t(p[2])) * 65536 + p[1] * 256 + p[0];
    }
    // x is scaled by 2^31: its 32-bit rounding with the low byte dropped.
    static int32_t round(float x)
    {
        // The limit is 2^31 - 256, whose upper 24 bits are already 0x7FFFFF, so everything from
        // there up shares the highest value.
        if (x >= 2147483392.0f)
            return 0x7FFFFF;
        if (x < -2147483648.0f)
            return -0x800000;
        if (std::isnan(x))
            return 0;
        // Near full scale a float has steps of 128 and could not hold the added half; the double
        // holds it exactly.
        const double wide = x >= 0.0f ? double(x) + 0.5 : double(x) - 0.5;
        // The shift rounds down, for negative values too: -1.7 steps arrive as -435.2, round to
        // -435 and become -2, while +435 becomes 1.
        return int32_t(wide) >> 8;
    }
    static void store(uint8_t* p, int32_t v)
    {
        // Only the low 24 bits are written. The middle byte has the same place in both orders, so
        // just the outer two change sides.
        const auto u = uint32_t(v);
        p[BigEndian ? 2 : 0] = uint8_t(u);
        p[1] = uint8_t(u >> 8);
        p[BigEndian ? 0 : 2] = uint8_t(u >> 16);
    }
    void put(uint8_t* p, float x) const { store(p, round(x)); }
    void putMix(uint8_t* p, float a, float b) const { put(p, a + b); }
};

// A 32-bit word whose value lies in its low 32 - shift bits; shift 0 uses the whole word, shift 8
// a sign-extended 24-bit value.
template <bool BigEndian>
struct Int32
{
    static constexpr int32_t kBytes = 4;
    // Shifts outside 0 to 31 would be undefined; they are held to that range.
    explicit Int32(int32_t shiftBits) : shift(shiftBits < 0 ? 0 : (shiftBits > 31 ? 31 : shiftBits)) {}
    float readScale() const { return 0x1p-31f; }
    // Full scale of the field as a power of two, exact in a float: 2^31 for shift 0, 8388608 for
    // shift 8.
    float writeScale() const { return float(std::ldexp(1.0, 31 - shift)); }
    int32_t get(const uint8_t* p) const
    {
        uint32_t w = loadWord(p);
        if (BigEndian)
            w = __builtin_bswap32(w);
        // Moves the field to the top of the word, so that one read scale serves every shift. The
        // upper bits fall out and need not be a sign extension: with shift 8 both 0x00800000 and
        // 0xFF800000 become 0x80000000.
        return int32_t(w << shift);
    }
    void put(uint8_t* p, float x) const
    {
        const float h = writeScale();
        // The range of the field: for shift 8 it runs from -0x800000 to 0x7FFFFF. The signed shift
        // of the lower limit carries the sign down, so negative results fill the bits above the
        // field with ones.
        const int32_t highest = int32_t(0x7FFFFFFFu >> shift);
        const int32_t lowest = int32_t(0x80000000u) >> shift;
        int32_t v;
        if (x >= h)
            v = highest;
        else if (x < -h)
            v = lowest;
        else if (std::isnan(x))
            v = 0;
        else {
            // Rounding can reach h itself (x just below it), which the field cannot hold: it
            // would come back as full-scale negative. Held to the highest value instead.
            const int64_t rounded = x >= 0.0f ? int64_t(x + 0.5f) : int64_t(x - 0.5f);
            v = int32_t(rounded > highest ? highest : (rounded < lowest ? lowest : rounded));
        }
        uint32_t w = uint32_t(v);
        storeWord(p, BigEndian ? __builtin_bswap32(w) : w);
    }
    void putMix(uint8_t* p, float a, float b) const { put(p, a + b); }

    int32_t shift;
};

// Has neither get nor readScale, so it serves the writers only; float input goes through
// readFloatRun and readFloatFrames.
template <bool BigEndian, bool Clipped>
struct Float
{
    static constexpr int32_t kBytes = 4;
    float writeScale() const { return 1.0f; }
    void put(uint8_t* p, float x) const
    {
        // Both comparisons are false for a NaN, so it is stored as a NaN even when clipping.
        if (Clipped) {
            if (x > 1.0f)
                x = 1.0f;
            else if (x < -1.0f)
                x = -1.0f;
        }
        const uint32_t w = bitsOf(x);
        storeWord(p, BigEndian ? __builtin_bswap32(w) : w);
    }
    void putMix(uint8_t* p, float a, float b) const { put(p, a + b); }
};

// Readers.

template <class Format>
void readRun(Format format, const void* src, float* dst, int32_t count, float gain)
{
    const auto* in = static_cast<const uint8_t*>(src);
    // Gain and scale are folded into one factor, leaving a single multiplication per sample. A
    // count of zero or less reads nothing.
    const float factor = gain * format.readScale();
    for (int32_t i = 0; i < count; ++i)
        dst[i] = float(format.get(in + i * Format::kBytes)) * factor;
}

template <class Format>
void readStereo(Format format, const void* src, float* left, float* right, int32_t frames, float gainLeft,
                float gainRight)
{
    const auto* in = static_cast<const uint8_t*>(src);
    const float factorLeft = gainLeft * format.readScale();
    const float factorRight = gainRight * format.readScale();
    for (int32_t i = 0; i < frames; ++i) {
        // Left samples have the even positions and right ones the odd: in a 16-bit stream frame 1
        // starts at byte 4 and its right sample at byte 6.
        left[i] = float(format.get(in + 2 * i * Format::kBytes)) * factorLeft;
        right[i] = float(format.get(in + (2 * i + 1) * Format::kBytes)) * factorRight;
    }
}

template <bool BigEndian>
inline float loadFloat(const uint8_t* p)
{
    const uint32_t w = loadWord(p);
    return floatOf(BigEndian ? __builtin_bswap32(w) : w);
}

template <bool BigEndian>
void readFloatRun(const void* src, float* dst, int32_t count, float gain)
{
    // Needed before the memcpy, where a negative count would turn into an enormous size.
    if (count <= 0)
        return;
    const auto* in = static_cast<const uint8_t*>(src);
    if (gain == 1.0f) {
        if (!BigEndian) {
            std::memcpy(dst, in, size_t(count) * 4);
            return;
        }
        // The swapped words are stored as integers and never pass through a float, so NaN payloads
        // stay as they were.
        for (int32_t i = 0; i < count; ++i)
            storeWord(reinterpret_cast<uint8_t*>(dst + i), __builtin_bswap32(loadWord(in + 4 * i)));
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        dst[i] = loadFloat<BigEndian>(in + 4 * i) * gain;
}

template <bool BigEndian>
void readFloatFrames(const void* src, float* left, float* right, int32_t frames, float gainLeft, float gainRight)
{
    const auto* in = static_cast<const uint8_t*>(src);
    // At unity gain the bits pass unchanged, NaN payloads included.
    if (gainLeft == 1.0f && gainRight == 1.0f) {
        for (int32_t i = 0; i < frames; ++i) {
            uint32_t l = loadWord(in + 8 * i), r = loadWord(in + 8 * i + 4);
            if (BigEndian) {
                l = __builtin_bswap32(l);
                r = __builtin_bswap32(r);
            }
            storeWord(reinterpret_cast<uint8_t*>(left + i), l);
            storeWord(reinterpret_cast<uint8_t*>(right + i), r);
        }
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = loadFloat<BigEndian>(in + 8 * i) * gainLeft;
        right[i] = loadFloat<BigEndian>(in + 8 * i + 4) * gainRight;
    }
}

// Writers. The ramp r starts count steps below the scaled gain and moves one step before each
// sample, so that the last sample gets the gain itself.

struct Ramp
{
    // With gain 1, step 0.25 and 4 samples the value starts at 0, and next gives 0.25, 0.5, 0.75
    // and 1. The scale is folded in here so that the loops multiply once per sample.
    Ramp(float gain, float gainStep, int32_t count, float scale)
        : step(gainStep * scale), value((gain - float(count) * gainStep) * scale)
    {
    }
    float next()
    {
        value += step;
        return value;
    }
    float step;
    float value;
};

// A NaN sample fails the comparison and leaves the peak alone. A start below zero, such as -1, is
// replaced by the first sample that is a number, even a silent one.
inline void raisePeak(float& peak, float x)
{
    const float magnitude = std::fabs(x);
    if (magnitude > peak)
        peak = magnitude;
}

inline void clear(float* src, int32_t count)
{
    std::memset(src, 0, size_t(count) * sizeof(float));
}

// Returns the larger of peakStart and the highest magnitude after the gain. The peak is taken
// before put clips, so it can exceed 1.
template <class Format>
float writeRun(Format format, float* src, void* dst, int32_t count, float gain, float gainStep, float peakStart,
               bool clearSource)
{
    if (count <= 0)
        return peakStart;
    auto* out = static_cast<uint8_t*>(dst);
    const float scale = format.writeScale();
    Ramp ramp(gain, gainStep, count, scale);
    // The peak is kept in the format's scale to match x and divided back at the end. The scales
    // are powers of two, so ordinary values come back unchanged.
    float peak = peakStart * scale;
    for (int32_t i = 0; i < count; ++i) {
        const float x = src[i] * ramp.next();
        raisePeak(peak, x);
        format.put(out + i * Format::kBytes, x);
    }
    if (clearSource)
        clear(src, count);
    return peak / scale;
}

// dstB may be null: the one-destination mixers write once.
template <class Format>
float mixRun(Format format, float* srcA, float* srcB, void* dstA, void* dstB, int32_t count, float gainA,
             float gainB, float gainStepA, float gainStepB, float peakStart, bool clearSource)
{
    if (count <= 0)
        return peakStart;
    auto* outA = static_cast<uint8_t*>(dstA);
    auto* outB = static_cast<uint8_t*>(dstB);
    const float scale = format.writeScale();
    Ramp rampA(gainA, gainStepA, count, scale);
    Ramp rampB(gainB, gainStepB, count, scale);
    float peak = peakStart * scale;
    for (int32_t i = 0; i < count; ++i) {
        const float a = srcA[i] * rampA.next();
        const float b = srcB[i] * rampB.next();
        raisePeak(peak, a + b);
        format.putMix(outA + i * Format::kBytes, a, b);
        // The second destination gets a copy of the bytes just stored, so the two cannot differ in
        // rounding or clipping.
        if (outB)
            std::memcpy(outB + i * Format::kBytes, outA + i * Format::kBytes, Format::kBytes);
    }
    // Clearing waits until the loop is done, since both sources are read up to the last sample.
    if (clearSource) {
        clear(srcA, count);
        clear(srcB, count);
    }
    return peak / scale;
}

template <class Format>
void writeStereo(Format format, float* left, float* right, void* dst, int32_t frames, float gainLeft, float gainRight,
                 float gainStepLeft, float gainStepRight, float* peakLeft, float* peakRight, bool clearSource)
{
    if (frames <= 0)
        return;
    auto* out = static_cast<uint8_t*>(dst);
    const float scale = format.writeScale();
    Ramp rampLeft(gainLeft, gainStepLeft, frames, scale);
    Ramp rampRight(gainRight, gainStepRight, frames, scale);
    // A null pointer means no peak is wanted for that channel; the running value is still kept,
    // which spares a test in the loop, but is not stored.
    float highLeft = peakLeft ? *peakLeft * scale : 0.0f;
    float highRight = peakRight ? *peakRight * scale : 0.0f;
    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i] * rampLeft.next();
        raisePeak(highLeft, l);
        format.put(out + 2 * i * Format::kBytes, l);
        const float r = right[i] * rampRight.next();
        raisePeak(highRight, r);
        format.put(out + (2 * i + 1) * Format::kBytes, r);
    }
    if (peakLeft)
        *peakLeft = highLeft / scale;
    if (peakRight)
        *peakRight = highRight / scale;
    if (clearSource) {
        clear(left, frames);
        clear(right, frames);
    }
}

} // namespace vorn::sampleformats
