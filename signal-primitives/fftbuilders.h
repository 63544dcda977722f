// The table builders of the real transform's set-up and the pass plan they share with the
// kernels. Internal to the variant unit that includes it (through realfft.h): each unit builds
// the tables its own kernels read.
#pragma once

#include "quartersine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The radix choice after the kernels' first pass, which does two levels without twiddles.
enum class PassPlan
{
    eightsInside,     // the SSE3 variant: radix 8 inside, by a fixed pattern at the start
    eightsWhereThree, // radix 8 whenever the bits left are a multiple of three, so radix 4 first
    eightsAfterSpan4, // the AVX variant: radix 4 from span 4, radix 8 while more than four bits remain
};

#if !VORN_SIG_VECTOR
constexpr PassPlan kPassPlan = PassPlan::eightsWhereThree;
#elif defined(__AVX__)
constexpr PassPlan kPassPlan = PassPlan::eightsAfterSpan4;
#elif defined(__SSSE3__)
constexpr PassPlan kPassPlan = PassPlan::eightsWhereThree;
#else
constexpr PassPlan kPassPlan = PassPlan::eightsInside;
#endif

char* align32(char* at)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(at) + 31) & ~uintptr_t(31));
}

int64_t align32(int64_t bytes)
{
    return (bytes + 31) & ~int64_t(31);
}

// log2 of the radix of the pass that follows `done` levels of a transform of 2^a points.
int32_t passRadixLog(int32_t a, int32_t done)
{
    const int32_t remaining = a - done;
    switch (kPassPlan) {
    case PassPlan::eightsInside:
        return remaining == 3 || (remaining > 4 && done > 2) || (done == 2 && ((0x6C80 >> a) & 1)) ? 3 : 2;
    case PassPlan::eightsWhereThree:
        return remaining % 3 == 0 ? 3 : 2;
    case PassPlan::eightsAfterSpan4:
        return remaining == 3 || (remaining > 4 && done > 2) ? 3 : 2;
    }
    return 2;
}

// Calls pass(g, radixLog) for each pass after the first of a transform of 2^a points (a >= 4),
// in order; g is the span the pass starts from.
template <class Pass>
void forEachPass(int32_t a, Pass pass)
{
    for (int32_t done = 2; done < a;) {
        const int32_t radixLog = passRadixLog(a, done);
        pass(int64_t(1) << done, radixLog);
        done += radixLog;
    }
}

// Positions per twiddle record of a pass of span g: eight for the AVX passes from span 16 on.
int64_t recordLanes(int64_t g)
{
    return kPassPlan == PassPlan::eightsAfterSpan4 && g >= 8 ? 8 : 4;
}

// 0 - x in single precision, so that a zero is stored as +0.
float negated(float x)
{
    return 0.0f - x;
}

// cos(2 pi p / e) and -sin(2 pi p / e) (0 <= p < e, e <= 2^s) copied from the quarter sine
// table of order s by quadrant.
void twiddlePair(int64_t p, int64_t e, const float* sine, int32_t s, float& c, float& minusSin)
{
    const int64_t t = (int64_t(1) << s) / e;
    const int64_t quarter = e / 4;
    if (p <= quarter) {
        c = sine[(quarter - p) * t];
        minusSin = negated(sine[p * t]);
    } else if (p <= 2 * quarter) {
        c = negated(sine[(p - quarter) * t]);
        minusSin = negated(sine[(2 * quarter - p) * t]);
    } else if (p <= 3 * quarter) {
        c = negated(sine[(3 * quarter - p) * t]);
        minusSin = sine[(p - 2 * quarter) * t];
    } else {
        c = sine[(p - 3 * quarter) * t];
        minusSin = sine[(e - p) * t];
    }
}

// sin(2 pi k / 2^s) for k = 0 ... 2^s / 4 at out; from the built-in table up to order 10.
char* buildQuarterSineTable(int32_t s, char* out)
{
    auto* table = reinterpret_cast<float*>(out);
    const int64_t quarter = (int64_t(1) << s) / 4;
    if (s <= vorn::sig::kQuarterSineOrder10) {
        const int64_t stride = int64_t(1) << (vorn::sig::kQuarterSineOrder10 - s);
        for (int64_t k = 0; k < quarter; ++k)
            table[k] = vorn::sig::kQuarterSineTable10[k * stride];
        table[quarter] = 1.0f;
    } else {
        const double step = 6.283185307179586 / double(int64_t(1) << s);
        for (int64_t k = 0; k <= quarter / 2; ++k)
            table[k] = float(std::sin(double(k) * step));
        for (int64_t k = quarter / 2 + 1; k <= quarter; ++k)
            table[k] = float(std::cos(double(quarter - k) * step));
    }
    return align32(out + 4 * (quarter + 1));
}

// The split factors of 2^order points: first(cos theta, sin theta) and second(...) for
// theta = 2 pi k / N, as pairs for k = 0 ... N / 4 - 1 up to N = 8, else in groups of four from
// k = 1 to N / 4.
template <class First, class Second>
char* buildSplitFactors(int32_t order, const float* sine, int32_t s, char* out, First first, Second second)
{
    auto* table = reinterpret_cast<float*>(out);
    const int64_t n = int64_t(1) << order;
    const int64_t t = (int64_t(1) << s) / n;
    if (n <= 8) {
        for (int64_t k = 0; k < n / 4; ++k) {
            table[2 * k] = first(sine[(n / 4 - k) * t], sine[k * t]);
            table[2 * k + 1] = second(sine[(n / 4 - k) * t], sine[k * t]);
        }
        return align32(out + 16);
    }
    for (int64_t k = 1; k <= n / 4; ++k) {
        float* group = table + 8 * ((k - 1) / 4) + (k - 1) % 4;
        group[0] = first(sine[(n / 4 - k) * t], sine[k * t]);
        group[4] = second(sine[(n / 4 - k) * t], sine[k * t]);
    }
    return align32(out + 2 * n);
}

// cos(theta) / 2 and (1 - sin theta) / 2, the factors of the forward split.
char* buildSplitTable(int32_t order, const float* sine, int32_t s, char* out)
{
    return buildSplitFactors(
        order, sine, s, out, [](float c, float) { return c * 0.5f; },
        [](float, float sn) { return float(0.5 - 0.5 * double(sn)); });
}

// cos(theta) and -sin(theta), the factors of the inverse split.
char* buildUnsplitTable(int32_t order, const float* sine, int32_t s, char* out)
{
    return buildSplitFactors(
        order, sine, s, out, [](float c, float) { return c; }, [](float, float sn) { return negated(sn); });
}

// Advances d (= rev(k - 1) over log2 half + 1 bits) to rev(k) by the reversed increment.
int64_t reversedIncrement(int64_t d, int64_t half)
{
    int64_t h = half;
    while (h > 0 && h <= d) {
        d -= h;
        h /= 2;
    }
    return d + h;
}

// The pairs of mutually reversed middle-bit indexes of 2^b points, a 0, the self-reversed ones
// from the back, a closing 0; each entry twice the index of the point it names.
char* buildSwapList(int32_t b, char* out)
{
    if (b < 2)
        return out;
    auto* list = reinterpret_cast<int32_t*>(out);
    const int64_t count = int64_t(1) << (b - 2);
    int64_t front = 0, back = count - 1, d = 0;
    for (int64_t k = 1; k < count; ++k) {
        d = reversedIncrement(d, count / 2);
        if (k < d) {
            list[front++] = int32_t(4 * k);
            list[front++] = int32_t(4 * d);
        } else if (k == d) {
            list[back--] = int32_t(4 * k);
        }
    }
    list[front] = 0;
    list[count] = 0;
    return align32(out + 4 * (count + 1));
}

// T[0] = 0, T[i] = 2 rev(i) over b - 2 bits, T[2^(b-2)] = 0.
char* buildBlockBitReversalTable(int32_t b, char* out)
{
    if (b < 2)
        return out;
    auto* table = reinterpret_cast<int32_t*>(out);
    const int64_t count = int64_t(1) << (b - 2);
    table[0] = 0;
    int64_t d = 0;
    for (int64_t i = 1; i < count; ++i) {
        d = reversedIncrement(d, count / 2);
        table[i] = int32_t(2 * d);
    }
    table[count] = 0;
    return align32(out + 4 * (count + 1));
}

// The twiddles of the passes after the first of a transform of 2^a points, one segment per pass
// in the order they run; nothing for a <= 3.
char* buildKernelTwiddleTable(int32_t a, const float* sine, int32_t s, char* out)
{
    if (a <= 3)
        return out;
    auto* w = reinterpret_cast<float*>(out);
    forEachPass(a, [&](int64_t g, int32_t radixLog) {
        const int64_t radix = int64_t(1) << radixLog;
        const int64_t lanes = recordLanes(g);
        for (int64_t j0 = 0; j0 < g; j0 += lanes)
            for (int64_t e = 1; e < radix; ++e, w += 2 * lanes)
                for (int64_t lane = 0; lane < lanes; ++lane)
                    twiddlePair(e * (j0 + lane), radix * g, sine, s, w[lane], w[lanes + lane]);
    });
    return align32(out + 8 * (int64_t(1) << a));
}

} // namespace
