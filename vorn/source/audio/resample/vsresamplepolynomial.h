// The polynomial resampling strategies: nearest neighbour, linear, quadratic, cubic, Hermite and
// the six-point spline.
#pragma once

#include "audio/resample/vsiresamplestrategy.h"

namespace vorn::Tarvolund {

// Each strategy applies one per-channel formula at a stride of one frame; the stereo and
// many-channel operations run it per channel.
template <class T, class Formula, int32_t Type, int32_t Length, int32_t Centre, bool InlineChannels>
class VsResamplePolynomial : public VsIResampleStrategy<T>
{
public:
    VsResamplePolynomial() : VsIResampleStrategy<T>(Type, Length) {}

    // The formulas keep nothing from one frame to the next, so calls may come in any order and
    // from several threads at once.
    bool isStateful() const override { return false; }
    bool isRateDependent() const override { return false; }
    int32_t centre() const override { return Centre; }

    void interpolateMono(const T* window, T* out, float phase) override { out[0] = Formula::apply(window, 1, phase); }
    void interpolateStereo(const T* window, T* out, float phase) override
    {
        // Interleaved stereo is read with a stride of 2: the first channel takes window[0],
        // window[2] and so on, the second the odd indices.
        out[0] = Formula::apply(window, 2, phase);
        out[1] = Formula::apply(window + 1, 2, phase);
    }
    void interpolateChannels(const T* window, T* out, int32_t channels, float phase) override
    {
        for (int32_t c = 0; c < channels; ++c)
            out[c] = Formula::apply(window + c, channels, phase);
    }
    // The inline loop: the formula per channel without a virtual call per frame.
    void resampleChannels(const T* src, T* dst, int32_t channels, float phase, float step, int32_t count) override
    {
        // Both paths give the same samples. The base version makes a virtual interpolateChannels
        // call for each output frame, while the code below binds the formula at compile time.
        if (!InlineChannels) {
            VsIResampleStrategy<T>::resampleChannels(src, dst, channels, phase, step, count);
            return;
        }
        if (channels <= 0)
            return;
        // runBlock belongs to a base that depends on T, so it is found only through this->.
        this->runBlock(src, dst, channels, phase, step, count, [channels](const T* w, T* o, float x) {
            int32_t c = 0;
            // Groups of four, then the remainder: 6 channels run 0 to 3 here and 4 and 5 in the
            // loop below.
            for (; c + 4 <= channels; c += 4) {
                o[c] = Formula::apply(w + c, channels, x);
                o[c + 1] = Formula::apply(w + c + 1, channels, x);
                o[c + 2] = Formula::apply(w + c + 2, channels, x);
                o[c + 3] = Formula::apply(w + c + 3, channels, x);
            }
            for (; c < channels; ++c)
                o[c] = Formula::apply(w + c, channels, x);
        });
    }
};

// The phase is ignored, so the earlier frame holds until the next whole one: phase 0.9 still gives
// y[0].
template <class T>
struct NearestFormula
{
    static T apply(const T* y, int32_t s, float) { return y[0]; }
};

template <class T>
struct LinearFormula
{
    static T apply(const T* y, int32_t s, float x)
    {
        // Phase 0 returns before y[s] is read, so the frame is reproduced exactly whatever follows
        // it.
        if (x == 0.0f)
            return y[0];
        // Frames 2 and 6 at phase 0.25 give 2 + 0.25 * 4 = 3.
        return y[0] + T(x) * (y[s] - y[0]);
    }
};

// The parabola through frames 0, 1 and 2, evaluated between the first two. At phase 0.5, a is
// -0.25 and b is -1.5, so the frames weigh 0.375, 0.75 and -0.125, which sum to 1.
template <class T>
struct QuadraticFormula
{
    static T apply(const T* y, int32_t s, float x)
    {
        if (x == 0.0f)
            return y[0];
        const float xm1 = x - 1.0f;
        const float xm2 = x - 2.0f;
        const T a = T(double(xm1) * 0.5);
        const T b = T(xm2);
        return T(x) * (a * y[2 * s] - b * y[s]) + b * a * y[0];
    }
};

// Catmull-Rom between frames 1 and 2; coefficients formed in double.
template <class T>
struct CubicFormula
{
    static T apply(const T* y, int32_t s, float x)
    {
        // Phase 0 must yield frame 1, because the aliases below declare centre 1 and runBlock's
        // plain copy starts there.
        if (x == 0.0f)
            return y[s];
        const T y0 = y[0], y1 = y[s], y2 = y[2 * s], y3 = y[3 * s];
        // The differences are taken in T and only then widened. Frames 0, 1, 4, 9 give c3 = 0, c2
        // = 1 and c1 = 2, so phase 0.5 yields 2.25, the square of 1.5.
        const T c3 = T(1.5 * double(y1 - y2) + 0.5 * double(y3 - y0));
        const T c2 = T(double(y0) - 2.5 * double(y1) + 2.0 * double(y2) - 0.5 * double(y3));
        const T c1 = T(0.5 * double(y2 - y0));
        const T t = T(x);
        return ((c3 * t + c2) * t + c1) * t + y1;
    }
};

// Six points, fifth order, between frames 2 and 3; the result rounded once.
template <class T>
struct SplineFormula
{
    static T apply(const T* y, int32_t s, float x)
    {
        // All six frames are loaded before the phase is tested, so the whole window must be
        // readable even at phase 0.
        const T y0 = y[0], y1 = y[s], y2 = y[2 * s], y3 = y[3 * s], y4 = y[4 * s], y5 = y[5 * s];
        if (x == 0.0f)
            return y2;
        // The weights within each coefficient sum to 0, so a constant signal comes out unchanged.
        const double c1 = 16.0 * double(y3 - y1) + 2.0 * double(y0 - y4);
        const double c2 = 16.0 * double(y1 + y3) - double(y0) - 30.0 * double(y2) - double(y4);
        const double c3 = 66.0 * double(y3) - 70.0 * double(y2) - 33.0 * double(y4) + 39.0 * double(y1) +
                          7.0 * double(y5) - 9.0 * double(y0);
        const double c4 = 126.0 * double(y2) - 124.0 * double(y3) + 61.0 * double(y4) - 64.0 * double(y1) -
                          12.0 * double(y5) + 13.0 * double(y0);
        const double c5 = 25.0 * double(y1 - y4) + 50.0 * double(y3 - y2) + 5.0 * double(y5 - y0);
        const double t = x;
        // The factor is 1/24 cut to ten significant digits. On the ramp 0 to 5 only c1 = 24
        // remains, and phase 0.5 gives 2.5 to within about 1e-10.
        return T(double(y2) + (0.04166666666 * t) * ((((c5 * t + c4) * t + c3) * t + c2) * t + c1));
    }
};

// The numbers are type, window length and centre. The type equals the strategy's index in the
// VsResampler table, so getType() returns the number it was looked up by.
template <class T>
using VsResampleNearestNeighbor = VsResamplePolynomial<T, NearestFormula<T>, 0, 1, 0, false>;
template <class T>
using VsResampleLinear = VsResamplePolynomial<T, LinearFormula<T>, 1, 2, 0, true>;
template <class T>
using VsResampleQuadratic = VsResamplePolynomial<T, QuadraticFormula<T>, 2, 3, 0, false>;
template <class T>
using VsResampleCubic = VsResamplePolynomial<T, CubicFormula<T>, 3, 4, 1, true>;
// Same formula and window as the cubic strategy; only the reported type differs.
template <class T>
using VsResampleHermite = VsResamplePolynomial<T, CubicFormula<T>, 4, 4, 1, true>;
template <class T>
using VsResampleSpline = VsResamplePolynomial<T, SplineFormula<T>, 6, 6, 2, true>;

} // namespace vorn::Tarvolund
