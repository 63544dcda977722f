// The equaliser band designs.
#include "audio/eq/eqdesigns.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Computes the coefficients of equaliser filters from frequencies, quality and gain. designEqBand
// chooses one of the static helpers by type number, designBandEdge works out its types from two
// edge frequencies in its own switch, and designLinearPhaseLowPass fills a tap array instead of a
// second-order section. The section designs write their result to the caller's EqBiquad with a[0]
// equal to 1. No state is kept between calls. Sample rate and frequencies are used as given, so
// the caller has to pass a positive rate and frequencies between 0 and half of it.
constexpr double kPi = 3.141592653589793;

// Rounds to single precision and widens again, so 0.1 becomes about 0.10000000149. Designs that
// use it yield coefficients of float precision although they are stored as doubles.
double toFloat(double value)
{
    return double(float(value));
}

// The default section has b = 1, 0, 0 and a = 1, 0, 0, so output equals input. Designs fall back
// to it when the gain is too near 0 dB for their formulas.
void flat(EqBiquad& biquad)
{
    biquad = EqBiquad();
}

// Divides all six by the first denominator value.
void normalise(double b0, double b1, double b2, double a0, double a1, double a2, EqBiquad& biquad)
{
    biquad.b[0] = b0 / a0;
    biquad.b[1] = b1 / a0;
    biquad.b[2] = b2 / a0;
    biquad.a[0] = 1.0;
    biquad.a[1] = a1 / a0;
    biquad.a[2] = a2 / a0;
}

void resonator(double fs, float qn, const EqBandLimits& limits, float f, EqBiquad& biquad)
{
    const double q = double(qn) * 0.4925 + 0.5;
    // Quality 0 to 1 gives q from 0.5 to 0.9925, which brings r closer to 1. With the default
    // limits at 48000 Hz, r goes from about 0.31 to about 0.98.
    const double r = std::exp(-2.0 * kPi * (1.0 - q) * (limits.maxFrequency - limits.minFrequency) / fs);
    const double c = std::cos(2.0 * kPi * double(f) / fs);
    const double bb = c * (-4.0 * r / (r + 1.0));
    // The subtracted term equals c * c * 4r / (r + 1)², which is at most 1, so the root has a real
    // result.
    const double g = std::sqrt(1.0 - bb * bb / (4.0 * r)) * (1.0 - r);
    // Opposite outer values around a zero cancel the response at 0 Hz and at half the sample rate.
    biquad.b[0] = g;
    biquad.b[1] = 0.0;
    biquad.b[2] = -g;
    biquad.a[0] = 1.0;
    biquad.a[1] = -bb;
    biquad.a[2] = -r;
}

void parametricOne(double fs, double f, double qn, double g, const EqBandLimits& limits, EqBiquad& biquad)
{
    // The formulas take the root of a95 * a95 - 1, so 0.95 * a must exceed 1. At 0.8 dB it is
    // 1.042, but at 0.4 dB it would be 0.995 and the root would fail.
    if (g > -0.8 && g < 0.8) {
        flat(biquad);
        return;
    }
    const double q = std::max(limits.minQ, qn * limits.maxQ);
    double a = std::pow(10.0, g / 20.0);
    // A cut is designed as the boost of the same size, and the swap at the end turns it into the
    // reciprocal response: -6 dB works with a = 1.995, not 0.501.
    if (g < 0.0)
        a = 1.0 / a;
    const double t1 = 1.0 / fs;
    const double omega0 = 2.0 * fs * std::tan(kPi * f / fs);
    // The lower edge lies at f / sqrt(1 + 1 / q), for example 707 Hz for 1000 Hz and q = 1. It
    // stays below f, which keeps the difference of squares in t positive.
    const double omegaL = 2.0 * fs * std::tan(kPi * f / (fs * std::sqrt(1.0 + 1.0 / q)));
    const double a95 = 0.95 * a;
    const double t = std::sqrt(a * a - a95 * a95) * omega0 * omegaL /
                     (std::sqrt(a95 * a95 - 1.0) * (omega0 * omega0 - omegaL * omegaL));
    const double v = t / a;
    const double p = omega0 * omega0 * t1 * t1 + 4.0;
    const double m = omega0 * omega0 * t1 * t1 - 4.0;
    const double e = 2.0 * omega0 * t1;
    double num[3] = {(p * v + e) * t, 2.0 * t * v * m, (p * v - e) * t};
    double den[3] = {(p * t + e) * v, 2.0 * t * v * m, (p * t - e) * v};
    if (g < 0.0)
        std::swap(num, den);
    normalise(num[0], num[1], num[2], den[0], den[1], den[2], biquad);
}

void shelfOne(int32_t type, double fs, double f, double g, EqBiquad& biquad)
{
    if (g > -0.3 && g < 0.3) {
        flat(biquad);
        return;
    }
    if (type == 2 && f < 50.0)
        f = 50.0;
    double a = std::pow(10.0, g / 20.0);
    if (g < 0.0)
        a = 1.0 / a;
    // Keeps l between 1 and a, as the formulas for r need. Just above 3 dB a is 1.413, greater
    // than 1.402; at 0.3 dB l is 1.014. At 0.1 dB it would fall to 0.991, hence the flat range
    // above.
    const double l = (g < -3.0 || g > 3.0) ? 1.402 : 0.98 * a;
    const double t1 = 1.0 / fs;
    const double omega = 2.0 * fs * std::tan(kPi * f / fs);
    const double omegaC = type == 2 ? 30.0 * omega : 0.1 * omega;
    const double a2 = a * a, a3 = a2 * a, l2 = l * l;
    const double w2 = omega * omega, c2 = omegaC * omegaC;
    double r = 0.0;
    if (type == 2)
        r = (l2 - a2) * w2 * c2 /
            (((2.0 * a + a2 - 1.0) * l2 - 2.0 * a3) * w2 * c2 + (a2 - l2) * a2 * w2 * w2 - (l2 - 1.0) * a2 * c2 * c2);
    else
        r = (l2 - a2) * w2 * c2 /
            (((a2 - 2.0 * a - 1.0) * l2 - 2.0 * a3) * w2 * c2 + (1.0 - l2) * a2 * w2 * w2 + (a2 - l2) * a2 * c2 * c2);
    const double m = a2 / ((a - 1.0) * (a - 1.0) + 1.0 / r);
    const double t = std::sqrt(m);
    const double u = std::sqrt(r);
    const double v = c2 * t1 * t1;
    const double e = 2.0 * omegaC * t1;
    double den[3] = {((v + 4.0) * t + e) * u, 2.0 * u * t * (v - 4.0), ((v + 4.0) * t - e) * u};
    double num[3];
    // For a boost, type 2 has gain 1 at 0 Hz and a at half the sample rate, a high shelf; the
    // other branch has a at 0 Hz and 1 at the top, a low shelf. The sums and alternating sums of
    // the coefficients show this.
    if (type == 2) {
        num[0] = ((4.0 * a + v) * u + e) * t;
        num[1] = 2.0 * t * u * (v - 4.0 * a);
        num[2] = ((4.0 * a + v) * u - e) * t;
    } else {
        num[0] = ((v * a + 4.0) * u + e) * t;
        num[1] = 2.0 * t * u * (v * a - 4.0);
        num[2] = ((v * a + 4.0) * u - e) * t;
    }
    // Exchanging numerator and denominator inverts the response, undoing the inversion of a for
    // cuts.
    if (g < 0.0)
        std::swap(num, den);
    normalise(num[0], num[1], num[2], den[0], den[1], den[2], biquad);
}

void passTwo(int32_t type, double fs, double f, float qn, EqBiquad& biquad)
{
    const double w0 = 2.0 * kPi * f / fs;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    // Mapping to 0.5 ... 10 and back leaves practically qn itself. The fourth power then makes the
    // low part of the range finer: 0 gives a quality of 0.5, 0.5 gives 1.09 and 1 gives 10.
    const double q = ((double(qn) * 9.5 + 0.5) - 0.5) * 0.10526315789;
    const double quality = q * q * q * q * 9.5 + 0.5;
    const double alpha = s / (2.0 * quality);
    const double k = 1.0 / (1.0 + alpha);
    // Type 7 is the low-pass, with gain 1 at 0 Hz and a double zero at half the sample rate. Type
    // 6 is its mirror, the high-pass.
    if (type == 7) {
        biquad.b[0] = k * (1.0 - c) / 2.0;
        biquad.b[1] = k * (1.0 - c);
        biquad.b[2] = k * (1.0 - c) / 2.0;
    } else {
        biquad.b[0] = k * (1.0 + c) / 2.0;
        biquad.b[1] = -k * (1.0 + c);
        biquad.b[2] = k * (1.0 + c) / 2.0;
    }
    biquad.a[0] = 1.0;
    biquad.a[1] = -2.0 * c * k;
    biquad.a[2] = (1.0 - alpha) * k;
}

void parametricTwo(double fs, double f, float qn, float g, EqBiquad& biquad)
{
    const double q = double(qn) * 9.5 + 0.5;
    const double gg = powf(10.0f, g / 20.0f);
    // Gain at which the bandwidth is measured: 3 dB short of the peak beyond 6 dB either way,
    // otherwise half the peak in decibels, so 10 dB gives 7 dB and 4 dB gives 2 dB.
    float gbFloat = 0.0f;
    if (g > 6.0f)
        gbFloat = powf(10.0f, (g - 3.0f) / 20.0f);
    else if (g < -6.0f)
        gbFloat = powf(10.0f, (g + 3.0f) / 20.0f);
    else
        gbFloat = sqrtf(float(gg));
    // At 0 dB the peak and bandwidth gains are both 1 and the quotient in wa would be 0 / 0. The
    // test on the float also catches gains so small that they round to 1.
    if (gbFloat == 1.0f) {
        flat(biquad);
        return;
    }
    const double gb = gbFloat;
    const double w0 = 2.0 * kPi * f / fs;
    const double t0 = std::tan(w0 / 2.0);
    // Ratio of the lower band edge to the centre, with w0 / p as the upper edge: q = 0.5 gives
    // 0.5, one octave down, and q = 1 gives 0.707.
    const double p = std::pow(2.0, -0.5 / q);
    const double wl = p * w0;
    const double tl = std::tan(wl / 2.0);
    const double g2 = gg * gg, gb2 = gb * gb;
    double fTerm = std::fabs(g2 - gb2);
    if (fTerm == 0.0)
        fTerm = 1e-10;
    const double g00 = std::fabs(g2 - 1.0);
    const double f00 = std::fabs(gb2 - 1.0);
    const double wa = std::sqrt((gb2 - 1.0) / (g2 - gb2)) * (fs * w0 / p - p * fs * w0);
    const double pf = kPi * fs;
    const double fw = fs * w0;
    const double l = (pf * pf - fw * fw) * (pf * pf - fw * fw);
    // Gain the analogue peak would have at half the sample rate, where pf is that frequency in
    // radians per second. Designing for it keeps the upper side of the bell from being squeezed to
    // 0 dB there.
    const double g1 = std::sqrt(((wa * gg) * (wa * gg) * pf * pf + l) / (wa * wa * pf * pf + l));
    const double g01 = std::fabs(g2 - g1);
    const double g11 = std::fabs(g2 - g1 * g1);
    const double f01 = std::fabs(gb2 - g1);
    const double f11 = std::fabs(gb2 - g1 * g1);
    const double w = std::sqrt(std::max(0.0, g11 / g00)) * t0 * t0;
    const double x = std::sqrt(f00 / f11) * w;
    const double dw = (1.0 + x) * std::tan((2.0 * std::atan(x / tl) - wl) / 2.0);
    const double cc = f11 * dw * dw - 2.0 * w * (f01 - std::sqrt(f00 * f11));
    const double d = 2.0 * w * (g01 - std::sqrt(g00 * g11));
    // Rounding can push these terms slightly below 0, which the root would turn into NaN.
    const double aa = std::sqrt(std::max(0.0, (cc + d) / fTerm));
    const double bb = std::sqrt(std::max(0.0, (g2 * cc + gb2 * d) / fTerm));
    double n = 1.0 + w + aa;
    if (n == 0.0)
        n = 1e-10;
    // The sums of numerator and denominator are both 4w / n, so the gain at 0 Hz is 1; their
    // alternating sums are 4 * g1 / n and 4 / n, so at half the sample rate it is g1. Rounding to
    // float leaves both nearly exact.
    biquad.b[0] = toFloat((g1 + w + bb) / n);
    biquad.b[1] = toFloat(-2.0 * (g1 - w) / n);
    biquad.b[2] = toFloat((g1 - bb + w) / n);
    biquad.a[0] = 1.0;
    biquad.a[1] = toFloat(-2.0 * (1.0 - w) / n);
    biquad.a[2] = toFloat((1.0 + w - aa) / n);
}

void shelfTwoToFour(int32_t type, double fs, double f, float qn, float g, EqBiquad& biquad)
{
    const double gain = g;
    const double q = double(qn) * 9.5 + 0.5;
    // Divides by 40, not 20, because the shelf reaches a squared: 12 dB gives a = 1.995 and a
    // plateau gain of 3.98.
    const double a = std::pow(10.0, gain / 40.0);
    const double shelf = 2.0 * std::sqrt(a);
    const double w0 = 2.0 * kPi * f / fs;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    // Higher quality and larger gain reduce k, and with it the sine terms that damp the section. q
    // = 5.25 at 6 dB gives 0.715; q = 10 at 24 dB would give -0.14 and is held at 0.1.
    const double k = q > 0.5 ? std::max(0.1, 1.0 - 0.12 * (q - 0.5) * std::sqrt(std::fabs(gain) / 24.0)) : 1.0;
    const int32_t variant = (type - 9) % 3; // 0: numerator, 1: denominator, 2: both
    const double k1 = variant == 1 ? 1.0 : k;
    const double k2 = variant == 0 ? 1.0 : k;
    double p = 1.0, r = 1.0;
    if (std::fabs(gain) >= 0.01) {
        // Cuts exchange the two factors, so a cut of some size is the exact inverse of the boost
        // of that size before rounding.
        p = gain > 0.0 ? k1 : k2;
        r = gain > 0.0 ? k2 : k1;
    }
    const double un = p * shelf * s;
    const double ud = r * shelf * s;
    double raw[6];
    // Types 12 to 14 raise or lower the range below f, types 9 to 11 the range above it.
    if (type >= 12) {
        raw[0] = a * ((a + 1.0) - (a - 1.0) * c + un);
        raw[1] = 2.0 * a * ((a - 1.0) - (a + 1.0) * c);
        raw[2] = a * ((a + 1.0) - (a - 1.0) * c - un);
        raw[3] = (a + 1.0) + (a - 1.0) * c + ud;
        raw[4] = -2.0 * ((a - 1.0) + (a + 1.0) * c);
        raw[5] = (a + 1.0) + (a - 1.0) * c - ud;
    } else {
        raw[0] = a * ((a + 1.0) + (a - 1.0) * c + un);
        raw[1] = -2.0 * a * ((a - 1.0) + (a + 1.0) * c);
        raw[2] = a * ((a + 1.0) + (a - 1.0) * c - un);
        raw[3] = (a + 1.0) - (a - 1.0) * c + ud;
        raw[4] = 2.0 * ((a - 1.0) - (a + 1.0) * c);
        raw[5] = (a + 1.0) - (a - 1.0) * c - ud;
    }
    // All six values are rounded before the division, so the order of these two steps affects the
    // last digits of the result.
    for (double& value : raw)
        value = toFloat(value);
    const double inverse = 1.0 / raw[3];
    biquad.b[0] = inverse * raw[0];
    biquad.b[1] = inverse * raw[1];
    biquad.b[2] = inverse * raw[2];
    biquad.a[0] = 1.0;
    biquad.a[1] = inverse * raw[4];
    biquad.a[2] = inverse * raw[5];
}

} // namespace

bool designEqBand(int32_t type, double fs, float f, float qn, float g, const EqBandLimits& limits, EqBiquad& biquad)
{
    switch (type) {
    case 0:
        resonator(fs, qn, limits, f, biquad);
        return true;
    case 1:
        parametricOne(fs, f, qn, g, limits, biquad);
        return true;
    case 2:
    case 3:
        shelfOne(type, fs, f, g, biquad);
        return true;
    case 6:
    case 7:
        passTwo(type, fs, f, qn, biquad);
        return true;
    case 8:
        parametricTwo(fs, f, qn, g, biquad);
        return true;
    default:
        // Types 4 and 5 end in false here because they are designed from two edges by
        // designBandEdge.
        if (type >= 9 && type <= 14) {
            shelfTwoToFour(type, fs, f, qn, g, biquad);
            return true;
        }
        return false;
    }
}

bool designBandEdge(int32_t type, double f1, double f2, double fs, EqBiquad& biquad)
{
    const double k = 2.0 * kPi / fs;
    const double w0 = (f1 + f2) / 2.0 * k;
    const double bw = (f2 - f1) * k;
    const double s = std::sin(w0);
    // Divides by the sine of the centre angle, so for the types that use alpha the centre must lie
    // strictly between 0 and half the sample rate.
    const double alpha = s * std::sinh(0.6931471805599453 * bw * w0 / (2.0 * s));
    const double c = std::cos(w0);
    switch (type) {
    case 4:
    case 18:
        normalise((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha, biquad);
        return true;
    case 5:
    case 17:
        normalise((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha, biquad);
        return true;
    case 16: {
        const double t = std::tan(kPi * f2 / fs);
        normalise(1.0, 0.0, 0.0, 1.0, (1.0 - t) / (1.0 + t), 0.0, biquad);
        return true;
    }
    case 19:
        normalise(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha, biquad);
        return true;
    case 20: {
        const double v = std::tan(kPi * f1 / fs);
        const double w = std::tan(kPi * f2 / fs);
        const double p1 = 1.0 + v, p2 = 1.0 + w;
        const double pp = p1 * p2;
        normalise(w / pp, 0.0, -w / pp, 1.0, ((1.0 - w) * p1 + (1.0 - v) * p2) / pp, -(1.0 - v) * (1.0 - w) / pp, biquad);
        return true;
    }
    case 21:
        // The numerator is zero exactly at the centre angle, a notch, while 0 Hz and half the
        // sample rate pass with gain 1.
        normalise(1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha, biquad);
        return true;
    case 22: {
        const double v = std::tan(bw / 2.0);
        // Gain is 1 at the centre angle and 0 at both ends of the spectrum; v alone sets the
        // width.
        normalise(v / (1.0 + v), 0.0, -v / (1.0 + v), 1.0, -2.0 * c / (1.0 + v), (1.0 - v) / (1.0 + v), biquad);
        return true;
    }
    default:
        return false;
    }
}

void designLinearPhaseLowPass(double* taps, int32_t n, double cutoffRatio, double rollOff)
{
    if (!taps || n < 1)
        return;
    constexpr double kPiSquared = 9.869604401089358;
    const int32_t half = n / 2;
    for (int32_t i = 0; i < half; ++i) {
        const double m = double(i - half);
        const double x = m * 2.0 * kPi * cutoffRatio;
        const double xb = x * rollOff;
        const double denominator = 1.0 - 4.0 * xb * xb / kPiSquared;
        // When xb is a quarter turn, cosine and denominator are both 0; pi / 4 is the limit of
        // their quotient.
        const double window = denominator == 0.0 ? kPi / 4.0 : std::cos(xb) / denominator;
        const double sincTerm = x == 0.0 ? 1.0 : std::sin(x) / x;
        // One value fills both mirrored places, which gives the linear phase. For n = 5, i = 0 and
        // 1 also set taps 4 and 3, and the middle tap 2 is set after the loop.
        taps[i] = taps[n - 1 - i] = sincTerm * window;
    }
    if (n % 2 == 1)
        taps[half] = 1.0;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i)
        sum += taps[i];
    // Scaling the sum to 1 gives gain 1 at 0 Hz; a sum of 0 cannot be scaled and leaves the taps
    // as they are.
    if (sum != 0.0)
        for (int32_t i = 0; i < n; ++i)
            taps[i] /= sum;
}

} // namespace vorn
