// The spectrum-transform interface, band levels, the recurrence transform and the Hartley
// transform.
#include "audio/transform/mfftalgorithm.h"

#include <cmath>
#include <utility>

namespace vorn {

namespace {

// Seed of the running maxima. A zero bin has the level minus infinity, which does not exceed it,
// so silence still answers a finite number.
constexpr float kLowest = -3.4028235e38f;

// Each table holds one entry more than its bands, because bandLevels puts the upper edge of a band
// between its own entry and the next. With the closing 22500 the eighth band ends near sqrt(16000
// * 22500) = 18974 Hz.
const float kBands8[9] = {125, 250, 500, 1000, 2000, 4000, 8000, 16000, 22500};
const float kBands15[16] = {65, 125, 200, 250, 400, 500, 800, 1000, 1600, 2000, 4000, 6300, 8000, 10000, 16000, 22500};
const float kBands31[32] = {20,   25,   31.5f, 40,   50,   65,   80,   100,   125,   160,   200,
                            250,  315,  400,   500,  630,  800,  1000, 1250,  1600,  2000,  2500,
                            3150, 4000, 5000,  6300, 8000, 10000, 12500, 16000, 20000, 22500};

} // namespace

void bitReversePairs(float* data, int32_t count)
{
    // j follows i with its bits reversed: clearing set bits from the top and then setting the next
    // one is the carry of an increment. For count 8, j runs 4, 2, 6, 1, 5, 3, 7.
    for (int32_t i = 1, j = 0; i < count; ++i) {
        int32_t bit = count >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each exchange is met from both of its indices and is done from the smaller one; doing it
        // twice would restore the old order.
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
    }
}

namespace {

// The butterflies of both transforms pair indices by halving the length, which stays inside the
// block only for a power of two.
bool isPowerOfTwo(int32_t n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The complex transform of h pairs with sign sigma and recurrence twiddles.
void recurrenceComplex(float* data, int32_t h, int sigma)
{
    bitReversePairs(data, h);
    for (int32_t m = 1; m < h; m <<= 1) {
        const double theta = sigma * 6.28318530717959 / double(2 * m);
        const double sinHalf = std::sin(0.5 * theta);
        // This is cos(theta) - 1 through the half angle. Subtracting 1 from a cosine close to 1
        // would lose digits at small angles, and the recurrence below would carry the error along.
        const double wpr = -2.0 * sinHalf * sinHalf;
        const double wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (int32_t q = 0; q < m; ++q) {
            for (int32_t a = q; a < h; a += 2 * m) {
                const int32_t b = a + m;
                const double tr = wr * data[2 * b] - wi * data[2 * b + 1];
                const double ti = wr * data[2 * b + 1] + wi * data[2 * b];
                data[2 * b] = float(data[2 * a] - tr);
                data[2 * b + 1] = float(data[2 * a + 1] - ti);
                data[2 * a] = float(data[2 * a] + tr);
                data[2 * a + 1] = float(data[2 * a + 1] + ti);
            }
            const double old = wr;
            wr = wr + (wr * wpr - wi * wpi);
            wi = wi + (wi * wpr + old * wpi);
        }
    }
}

// Converts between the half-length complex spectrum and the packed real one. Bins k and h - k are
// computed from each other, so both are read before either is written. The forward direction
// passes c2 = -0.5 and theta = pi / h, the inverse both with the opposite sign. Entries 0 and 1
// are left to the caller.
void splitPass(float* data, int32_t n, double c2, double theta)
{
    const int32_t h = n / 2;
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi;
    // The bin at n / 4 is its own partner and would come back unchanged, so the loop ends before
    // it; for n = 2 or 4 it does not run.
    for (int32_t k = 1; k < n / 4; ++k) {
        const int32_t m = h - k;
        const double r1 = data[2 * k], i1 = data[2 * k + 1];
        const double r2 = data[2 * m], i2 = data[2 * m + 1];
        const double h1r = 0.5 * (r1 + r2), h1i = 0.5 * (i1 - i2);
        const double h2r = -c2 * (i1 + i2), h2i = c2 * (r1 - r2);
        data[2 * k] = float(h1r + wr * h2r - wi * h2i);
        data[2 * k + 1] = float(h1i + wr * h2i + wi * h2r);
        data[2 * m] = float(h1r - wr * h2r + wi * h2i);
        data[2 * m + 1] = float(-h1i + wr * h2i + wi * h2r);
        const double old = wr;
        wr = wr + (wr * wpr - wi * wpi);
        wi = wi + (wi * wpr + old * wpi);
    }
}

// The squares of a Hartley pair add up to twice the squared magnitude of the complex bin. From bin
// 1 on the magnitudes are therefore sqrt(2) times those of PackedFftAlgorithm, and the levels 10
// ln 2, about 6.93, higher.
float hartleyPairMagnitudes(const float* spectrum, float* magnitudes, int32_t n, bool levels)
{
    magnitudes[0] = levels ? 20.0f * logf(spectrum[0]) : spectrum[0];
    float largest = kLowest;
    if (n < 4)
        return largest;
    for (int32_t k = 1; k < n / 2; ++k) {
        const float a = spectrum[k], b = spectrum[n - k];
        const float v = levels ? 10.0f * logf(a * a + b * b) : sqrtf(a * a + b * b);
        magnitudes[k] = v;
        if (v > largest)
            largest = v;
    }
    return largest;
}

} // namespace

float PackedFftAlgorithm::magnitudes(float* spectrum, float* magnitudes, int32_t n)
{
    // Entry 1 belongs to bin n/2, which gets no magnitude, so the loop starts reading at entry 2.
    magnitudes[0] = spectrum[0];
    float largest = kLowest;
    if (n < 4)
        return largest;
    for (int32_t k = 1; k < n / 2; ++k) {
        const float a = spectrum[2 * k], b = spectrum[2 * k + 1];
        magnitudes[k] = sqrtf(a * a + b * b);
        if (magnitudes[k] > largest)
            largest = magnitudes[k];
    }
    return largest;
}

float PackedFftAlgorithm::logMagnitudes(float* spectrum, float* levels, int32_t n)
{
    levels[0] = 20.0f * logf(spectrum[0]);
    float largest = kLowest;
    if (n < 4)
        return largest;
    for (int32_t k = 1; k < n / 2; ++k) {
        const float a = spectrum[2 * k], b = spectrum[2 * k + 1];
        levels[k] = 10.0f * logf(a * a + b * b);
        if (levels[k] > largest)
            largest = levels[k];
    }
    return largest;
}

void MFftAlgorithm::getMagnitudeAndPhase(float* spectrum, int32_t index, double* magnitude, double* phase)
{
    double a = 0.0, b = 0.0;
    getBin(spectrum, index, &a, &b);
    *magnitude = 2.828427125 * std::sqrt(a * a + b * b);
    double d = a + b;
    // With a zero sum the tiny divisor drives the arctangent to about 90 or -90 degrees, or to 0
    // when both parts are 0, where a true division would give no number.
    if (std::fabs(d) < 1e-32)
        d = 1e-32;
    // The arctangent covers half a turn and the sign of a + b selects the half. For a = 0, b = 1
    // this gives -45 + 360 = 315; for a = b = 1 it gives 360, which is reduced to 0.
    double degrees = std::atan((a - b) / d) * 180.0 / 3.141592653589793 + (a + b < 0.0 ? 180.0 : 360.0);
    if (degrees >= 360.0)
        degrees -= 360.0;
    *phase = index == 0 ? degrees : degrees / double(uint32_t(index));
}

const float* MFftAlgorithm::getBandTable(int32_t bandCount)
{
    if (bandCount == 8)
        return kBands8;
    if (bandCount == 15)
        return kBands15;
    // Other counts take the 31-band table from its start, so 10 bands cover the centres from 20 to
    // 160 Hz.
    return kBands31;
}

void MFftAlgorithm::bandLevels(const float* magnitudes, int32_t n, float* levels, int32_t bandCount, double sampleRate)
{
    if (!magnitudes || !levels || n < 2 || bandCount < 1 || bandCount > 31)
        return;
    const float* t = getBandTable(bandCount);
    const float width = float(sampleRate / double(n));
    float f = width;
    int32_t bin = 1;
    float previous = -160.0f;
    for (int32_t i = 1; i <= bandCount; ++i) {
        const float lower = logf(t[i - 1]);
        // The edge lies half way between the two centres on a logarithmic scale, at sqrt(t[i - 1]
        // * t[i]): 176.8 Hz for 125 and 250.
        const float edge = expf(((logf(t[i]) / lower - 1.0f) * 0.5f + 1.0f) * lower);
        float maximum = 0.0f;
        bool received = false;
        // f and bin keep their place from band to band, so one sweep serves all bands and a bin
        // enters at most one of them.
        while (f <= edge && bin < n / 2) {
            if (magnitudes[bin] > maximum)
                maximum = magnitudes[bin];
            received = true;
            ++bin;
            f += width;
        }
        float level = previous;
        // 20 ln 0.000335 is about -160.03, so the cut-off meets the floor of -160 almost without a
        // step and keeps zero away from logf.
        if (received)
            level = double(maximum) > 0.000335 ? 20.0f * logf(maximum) : -160.0f;
        levels[i - 1] = level;
        previous = level;
    }
}

bool PFfcAlgorithm::transform(bool forward, float* input, float* output, int32_t n)
{
    if (input != output)
        return false;
    if (!input || n < 2)
        return true;
    if (!isPowerOfTwo(n))
        return false;
    const int32_t h = n / 2;
    if (forward) {
        // The even samples act as the real parts and the odd ones as the imaginary parts of h
        // points; splitPass then separates their two spectra and joins them into one.
        recurrenceComplex(input, h, +1);
        splitPass(input, n, -0.5, 3.141592653589793 / h);
        const float x0 = input[0], x1 = input[1];
        // Bins 0 and n/2 are both real, the sum and the difference of the even and odd parts, so
        // they fit into one pair.
        input[0] = x0 + x1;
        input[1] = x0 - x1;
        return true;
    }
    splitPass(input, n, 0.5, -3.141592653589793 / h);
    const float x0 = input[0], x1 = input[1];
    input[0] = 0.5f * (x0 + x1);
    input[1] = 0.5f * (x0 - x1);
    recurrenceComplex(input, h, -1);
    // The complex transform there and back multiplies by h = n / 2, which this factor removes.
    const float scale = 2.0f / float(n);
    for (int32_t i = 0; i < n; ++i)
        input[i] *= scale;
    return true;
}

void PackedFftAlgorithm::getBin(float* spectrum, int32_t index, double* first, double* second)
{
    *first = spectrum[2 * index];
    *second = spectrum[2 * index + 1];
}

void PackedFftAlgorithm::setBin(float* spectrum, int32_t index, double first, double second)
{
    spectrum[2 * index] = float(first);
    spectrum[2 * index + 1] = float(second);
}

bool PFhtAlgorithm::transform(bool forward, float* input, float* output, int32_t n)
{
    if (n >= 2 && !isPowerOfTwo(n))
        return false;
    // Stored even for null buffers, because getBin and setBin look for the partner of a bin at
    // size - index. A length refused above leaves the old size.
    size = n;
    if (!input || !output || n < 2)
        return true;
    if (input != output)
        for (int32_t i = 0; i < n; ++i)
            output[i] = input[i];
    for (int32_t i = 1, j = 0; i < n; ++i) {
        int32_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(output[i], output[j]);
    }
    for (int32_t i = 0; i < n; i += 2) {
        const float p0 = output[i], p1 = output[i + 1];
        output[i] = p0 + p1;
        output[i + 1] = p0 - p1;
    }
    // The input 1, 2, 3, 4 has become 1, 3, 2, 4 by the reordering and 4, -2, 6, -2 by the pass
    // above; f = 2 then gives 10, -4, -2, 0.
    for (int32_t f = 2; f <= n / 2; f <<= 1) {
        const double g = 3.141592653589793 / f;
        const double c = std::cos(g), s = std::sin(g);
        for (int32_t block = 0; block < n; block += 2 * f) {
            float* x = output + block;
            auto combine = [](float& a, float& b) {
                const float oldA = a;
                a = oldA + b;
                b = oldA - b;
            };
            combine(x[0], x[f]);
            // Here the cosine is 0, the sine is 1 and entry f / 2 is its own mirror, so a plain
            // sum and difference suffice.
            combine(x[f / 2], x[f + f / 2]);
            double cc = c, ss = s;
            // The sine term of a Hartley merge takes the mirrored entry, so four values are read
            // and updated together.
            for (int32_t k = 2; k <= f / 2; ++k) {
                float& x1 = x[k - 1];
                float& x2 = x[f - k + 1];
                float& y1 = x[f + k - 1];
                float& y2 = x[2 * f - k + 1];
                const float t1 = float(y1 * cc + y2 * ss);
                const float t2 = float(y1 * ss - y2 * cc);
                y1 = x1 - t1;
                x1 = x1 + t1;
                y2 = x2 - t2;
                x2 = x2 + t2;
                const double old = cc;
                cc = double(float(c * cc - s * ss));
                ss = c * ss + s * old;
            }
        }
    }
    // The Hartley transform is its own inverse up to the factor n, so both directions share the
    // passes above.
    if (!forward) {
        const float divisor = float(n);
        for (int32_t i = 0; i < n; ++i)
            output[i] /= divisor;
    }
    return true;
}

float PFhtAlgorithm::magnitudes(float* spectrum, float* magnitudes, int32_t n)
{
    return hartleyPairMagnitudes(spectrum, magnitudes, n, false);
}

float PFhtAlgorithm::logMagnitudes(float* spectrum, float* levels, int32_t n)
{
    return hartleyPairMagnitudes(spectrum, levels, n, true);
}

void PFhtAlgorithm::getBin(float* spectrum, int32_t index, double* first, double* second)
{
    *first = spectrum[index];
    *second = index < 1 ? 0.0 : spectrum[size - index];
}

void PFhtAlgorithm::setBin(float* spectrum, int32_t index, double first, double second)
{
    // At index size / 2 both writes reach the same entry, and second is the value that stays.
    spectrum[index] = float(first);
    if (index > 0)
        spectrum[size - index] = float(second);
}

void PFhtAlgorithm::clearOutsideBins(uint32_t lowBin, uint32_t highBin, int32_t n, float* spectrum)
{
    // A size below 1 holds no entry, not even bin 0.
    if (n < 1)
        return;
    const int32_t h = n / 2;
    if (lowBin > 0)
        spectrum[0] = 0.0f;
    for (int32_t k = 1; k < h && uint32_t(k) < lowBin; ++k)
        spectrum[k] = spectrum[n - k] = 0.0f;
    // The sum is made in 64 bits because 0xFFFFFFFF + 1 would wrap to 0 in 32 and clear the bins
    // that are to be kept.
    for (int64_t k = int64_t(highBin) + 1; k <= h - 1; ++k)
        spectrum[k] = spectrum[n - k] = 0.0f;
    // Entry n/2 is its own mirror and lies outside both loops; highBin alone decides about it.
    if (highBin < uint32_t(n) / 2)
        spectrum[h] = 0.0f;
}

} // namespace vorn
