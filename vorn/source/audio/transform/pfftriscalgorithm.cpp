// The table-driven real transform and its kernels.
#include "audio/transform/pfftriscalgorithm.h"

#include <cmath>
#include <new>
#include <utility>

namespace vorn {

namespace {

// cos and sin of 2 pi j / L from the quarter table of L, for 0 <= j < L / 2.
inline void twiddle(const float* table, int32_t quarter, int32_t j, float& c, float& s)
{
    // The table ends at a quarter turn. Up to there the sine is the cosine read backwards; past it
    // the cosine is mirrored with a negative sign. For L = 8 and j = 3, quarter is 2, so c =
    // -table[1] = -0.7071 and s = table[1] = 0.7071.
    if (j <= quarter) {
        c = table[j];
        s = table[quarter - j];
    } else {
        c = -table[2 * quarter - j];
        s = table[j - quarter];
    }
}

// The complex transform of count points; sign -1 forward, +1 inverse. The twiddle of lag k at
// span L is entry k * (tableLength / L) of the table of tableLength points.
void complexKernel(float* z, int32_t count, const float* table, int32_t tableLength, int sign)
{
    bitReversePairs(z, count);
    const int32_t quarter = tableLength / 4;
    for (int32_t length = 2; length <= count; length <<= 1) {
        const int32_t half = length / 2;
        const int32_t stride = tableLength / length;
        // With the lag in the outer loop, one table lookup serves all blocks of this span.
        for (int32_t k = 0; k < half; ++k) {
            float c = 0.0f, s = 0.0f;
            twiddle(table, quarter, k * stride, c, s);
            const float wi = sign < 0 ? -s : s;
            for (int32_t start = k; start < count; start += length) {
                float* a = z + 2 * start;
                float* b = z + 2 * (start + half);
                const float tr = b[0] * c - b[1] * wi;
                const float ti = b[0] * wi + b[1] * c;
                // b is written before a because both results need the old value of a.
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

} // namespace

void PFftRiscAlgorithm::fillCosineTable(float* table, int32_t n)
{
    for (int32_t k = 0; k <= n / 4; ++k)
        table[k] = float(std::cos(6.283185307179586 * double(k) / double(n)));
}

int32_t PFftRiscAlgorithm::complexForward(float* data, uint32_t m, int32_t c, const float* table)
{
    const int32_t count = int32_t(1) << m;
    // Here the table belongs to the complex length itself, so the kernel gets count twice; the
    // real kernels pass a table of twice their complex length.
    for (int32_t block = 0; block < c; ++block)
        complexKernel(data + int64_t(block) * 2 * count, count, table, count, -1);
    return 2 * count;
}

int32_t PFftRiscAlgorithm::complexInverse(float* data, uint32_t m, int32_t c, const float* table)
{
    const int32_t count = int32_t(1) << m;
    // The kernel does not scale, and going forward and back multiplies by count, so this factor
    // makes the inverse restore the input.
    const float scale = 1.0f / float(count);
    for (int32_t block = 0; block < c; ++block) {
        float* z = data + int64_t(block) * 2 * count;
        complexKernel(z, count, table, count, +1);
        for (int32_t i = 0; i < 2 * count; ++i)
            z[i] *= scale;
    }
    return 2 * count;
}

void PFftRiscAlgorithm::realForward(float* data, uint32_t m, int32_t c, const float* table)
{
    const int32_t n = int32_t(1) << m;
    const int32_t half = n / 2;
    const int32_t quarter = n / 4;
    for (int32_t block = 0; block < c; ++block) {
        float* x = data + int64_t(block) * n;
        // The N = n / 2 complex points read the n-point table at every second entry.
        complexKernel(x, half, table, n, -1);
        // Point 0 holds the sum of the even samples and the sum of the odd ones. Adding them gives
        // bin 0 and subtracting gives bin n/2, both real, so they share the first pair.
        const float z0r = x[0], z0i = x[1];
        x[0] = z0r + z0i;
        x[1] = z0r - z0i;
        // Z[k] and the conjugate of Z[N-k] yield the spectra E of the even and O of the odd
        // samples. Then X[k] = E + w^k O and X[N-k] is the conjugate of E - w^k O, so one step
        // finishes both. The middle k = N/2 must be included, as its imaginary part changes sign.
        for (int32_t k = 1; k <= half / 2; ++k) {
            const int32_t j = half - k;
            const float ar = x[2 * k], ai = x[2 * k + 1];
            const float br = x[2 * j], bi = x[2 * j + 1];
            const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
            const float orr = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
            float cw = 0.0f, sw = 0.0f;
            twiddle(table, quarter, k, cw, sw);
            // w^k = cos - i sin.
            const float tr = orr * cw + oi * sw, ti = oi * cw - orr * sw;
            x[2 * k] = er + tr;
            x[2 * k + 1] = ei + ti;
            // In the middle j equals k and the two lines above have already written that point.
            if (j != k) {
                x[2 * j] = er - tr;
                x[2 * j + 1] = -(ei - ti);
            }
        }
    }
}

void PFftRiscAlgorithm::realInverse(float* data, uint32_t m, int32_t c, const float* table)
{
    const int32_t n = int32_t(1) << m;
    const int32_t half = n / 2;
    const int32_t quarter = n / 4;
    for (int32_t block = 0; block < c; ++block) {
        float* x = data + int64_t(block) * n;
        // Undo the split: Z[k] = E + i w^-k ... from X[k] and X[N-k].
        const float x0 = x[0], xh = x[1];
        // The forward pass stored a sum and a difference, so half their sum and half their
        // difference return the two parts of point 0.
        x[0] = 0.5f * (x0 + xh);
        x[1] = 0.5f * (x0 - xh);
        for (int32_t k = 1; k <= half / 2; ++k) {
            const int32_t j = half - k;
            const float ar = x[2 * k], ai = x[2 * k + 1];
            const float br = x[2 * j], bi = x[2 * j + 1];
            // E = (X[k] + conj X[N-k]) / 2, T = (X[k] - conj X[N-k]) / 2 = w^k O.
            const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
            const float tr = 0.5f * (ar - br), ti = 0.5f * (ai + bi);
            float cw = 0.0f, sw = 0.0f;
            twiddle(table, quarter, k, cw, sw);
            // O = T / w^k = T (cos + i sin).
            const float orr = tr * cw - ti * sw, oi = tr * sw + ti * cw;
            // Z[k] = E + i O, Z[N-k] = conj(E) + i conj(O).
            x[2 * k] = er - oi;
            x[2 * k + 1] = ei + orr;
            if (j != k) {
                x[2 * j] = er + oi;
                x[2 * j + 1] = -ei + orr;
            }
        }
        complexKernel(x, half, table, n, +1);
        // The transform ran over half = n / 2 complex points, so that is the gain to remove,
        // though all n floats are scaled.
        const float scale = 1.0f / float(half);
        for (int32_t i = 0; i < n; ++i)
            x[i] *= scale;
    }
}

bool PFftRiscAlgorithm::setUp(int32_t n)
{
    // The old table is given up before the new length is checked, so after a refusal the object is
    // not ready until a later setUp succeeds.
    ready = false;
    cosineTable.reset();
    const int32_t entries = n / 4 + 1;
    // Adding 0.5 before the cut to an integer rounds the logarithm, so a tiny error in it cannot
    // drop a power of two to the next lower exponent. The comparison with pow below rejects the
    // rest: 1000 gives 10.47, hence 10, and 1024 is not 1000.
    const double exponent = std::log(double(n)) / 0.6931471805599453 + 0.5;
    log2Size = n > 0 ? uint32_t(exponent) : 0;
    if (n <= 0 || log2Size < kMinLog2 || log2Size > kMaxLog2 || std::pow(2.0, double(log2Size)) != double(n)) {
        size = 0;
        return false;
    }
    // The nothrow form turns a shortage of memory into a false answer.
    cosineTable.reset(new (std::nothrow) float[size_t(entries)]);
    if (!cosineTable) {
        size = 0;
        return false;
    }
    fillCosineTable(cosineTable.get(), n);
    ready = true;
    size = n;
    return true;
}

bool PFftRiscAlgorithm::transform(bool forward, float* input, float* output, int32_t n)
{
    if (input != output || !input)
        return false;
    // A new length rebuilds the table here, which costs an allocation and n / 4 + 1 cosines;
    // repeating the same length costs neither. A refused length sets size to 0, so going back to
    // the former length builds its table again.
    if (n != size)
        setUp(n);
    if (!ready)
        return false;
    if (forward)
        realForward(input, log2Size, 1, cosineTable.get());
    else
        realInverse(input, log2Size, 1, cosineTable.get());
    return true;
}

} // namespace vorn
