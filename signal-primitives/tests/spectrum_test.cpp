// Tests of the aligned allocator and the spectrum front end in every variant the processor
// runs: specification checks, the real transform against a direct transform, packed-spectrum
// expansion, magnitudes and products against the scalar variant.
#include "signalmemory.h"
#include "spectrum.h"
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

TEST(SignalMemory, BlocksAreAlignedToThirtyTwoBytes)
{
    // Sizes of zero and below answer null, and releasing null must do nothing.
    EXPECT_EQ(signalAlloc(0), nullptr);
    EXPECT_EQ(signalAlloc(-5), nullptr);
    signalFree(nullptr);
    for (int32_t size : {1, 7, 64, 1000, 65536}) {
        void* block = signalAlloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
        // Writes the whole requested length, so that a memory checker can notice a block that is
        // too short.
        std::memset(block, 0xAB, size_t(size));
        signalFree(block);
    }
}

TEST(RealFftSpec, CreationChecksOrderFlagAndHandleInThatOrder)
{
    forEachSupportedVariant([](int32_t variant) {
        // A recognisable address that is never dereferenced; the check after the refused calls
        // shows that none of them wrote to spec.
        RealFftSpec* spec = reinterpret_cast<RealFftSpec*>(uintptr_t(0x1234));
        EXPECT_EQ(fftCreateSpec(nullptr, 4, 2, 1), statusNullPointer);
        EXPECT_EQ(fftCreateSpec(&spec, 31, 2, 1), statusBadTransformOrder);
        EXPECT_EQ(fftCreateSpec(&spec, -1, 2, 1), statusBadTransformOrder);
        EXPECT_EQ(fftCreateSpec(&spec, 4, 3, 1), statusBadScaling);
        // Order 28 is refused only after the flag has been checked: with the valid flag 2 the
        // order is reported, with flag 3 the scaling is.
        EXPECT_EQ(fftCreateSpec(&spec, 28, 2, 1), statusBadTransformOrder);
        EXPECT_EQ(fftCreateSpec(&spec, 28, 3, 1), statusBadScaling);
        EXPECT_EQ(spec, reinterpret_cast<RealFftSpec*>(uintptr_t(0x1234)));
        ASSERT_EQ(fftCreateSpec(&spec, 12, 2, 1), statusOk);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 32, 0u);
        // Starts at -1 so that the scalar variant's answer of 0 is seen to have been written.
        int32_t size = -1;
        EXPECT_EQ(fftGetWorkSize(spec, nullptr), statusNullPointer);
        EXPECT_EQ(fftGetWorkSize(spec, &size), statusOk);
        // Two float arrays of the 2048 complex values, and 32 bytes to align them; the scalar
        // variant runs 2048 points as two blocks in place.
        EXPECT_EQ(size, variant == 0 ? 0 : 4096 * 4 + 32);
        EXPECT_EQ(fftReleaseSpec(spec), statusOk);
        EXPECT_EQ(fftReleaseSpec(nullptr), statusNullPointer);
        // This record lives on the stack and claims to own its buffer, so the release has to
        // refuse its kind before it frees anything.
        RealFftSpec fake{};
        fake.kind = 5;
        fake.ownsBuffer = 1;
        EXPECT_EQ(fftReleaseSpec(&fake), statusWrongKind);
        EXPECT_EQ(fftGetWorkSize(&fake, &size), statusWrongKind);
        std::vector<float> data(16, 1.0f);
        EXPECT_EQ(fftForwardRealInPlace(data.data(), &fake, nullptr), statusWrongKind);
        EXPECT_EQ(fftForwardRealInPlace(data.data(), nullptr, nullptr), statusNullPointer);
    });
}

// The packed spectrum of a direct transform in double precision.
std::vector<double> directPacked(const std::vector<float>& x)
{
    // Bins 0 and n / 2 of a real signal have no imaginary part, so their real parts share the
    // first two slots. For n = 8 the layout is Re0, Re4, Re1, Im1, Re2, Im2, Re3, Im3; the bins
    // above n / 2 are conjugates and are left out.
    const size_t n = x.size();
    std::vector<double> packed(n);
    auto bin = [&](size_t k, double& re, double& im) {
        re = im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            // The product k * i is reduced modulo n in integers first, which keeps the angle
            // within one turn and the cosine and sine accurate.
            const double angle = -2.0 * 3.141592653589793 * double(k * i % n) / double(n);
            re += x[i] * std::cos(angle);
            im += x[i] * std::sin(angle);
        }
    };
    double re = 0.0, im = 0.0;
    bin(0, re, im);
    packed[0] = re;
    // A single point has no slot 1, so the write for bin n / 2 would run past the end.
    if (n == 1)
        return packed;
    bin(n / 2, re, im);
    packed[1] = re;
    for (size_t k = 1; k < n / 2; ++k) {
        bin(k, re, im);
        packed[2 * k] = re;
        packed[2 * k + 1] = im;
    }
    return packed;
}

TEST(FftForwardReal, MatchesTheDirectTransformAtEveryScaling)
{
    forEachSupportedVariant([](int32_t) {
        for (int32_t order : {0, 1, 2, 3, 5, 8, 11}) {
            const size_t n = size_t(1) << order;
            // Without NaNs, since one NaN in the input would spread to every bin.
            const std::vector<float> x = awkwardSignal(n, 7u + uint32_t(order), false);
            const std::vector<double> reference = directPacked(x);
            for (int32_t flag : {1, 2, 4, 8}) {
                RealFftSpec* spec = nullptr;
                ASSERT_EQ(fftCreateSpec(&spec, order, flag, 1), statusOk);
                std::vector<float> data = x;
                ASSERT_EQ(fftForwardRealInPlace(data.data(), spec, nullptr), statusOk);
                // Flag 1 divides the forward transform by n and flag 4 by the square root of n,
                // while 2 and 8 leave it unscaled. For n = 8 the factors are 0.125, about 0.354
                // and 1.
                const double scale = flag == 1 ? 1.0 / double(n) : flag == 4 ? 1.0 / std::sqrt(double(n)) : 1.0;
                // Rounding error grows with the size of the spectrum and the number of stages, so
                // the tolerance follows the largest scaled bin and the order. At order 0 only the
                // fixed 1e-6 remains.
                double peak = 0.0;
                for (double v : reference)
                    peak = std::fmax(peak, std::fabs(v * scale));
                for (size_t i = 0; i < n; ++i)
                    EXPECT_NEAR(data[i], reference[i] * scale, 2e-5 * (1.0 + peak) * order + 1e-6)
                        << "order " << order << " flag " << flag << " at " << i;
                fftReleaseSpec(spec);
            }
        }
    });
}

TEST(FftForwardReal, AllVariantsAgreeWithTheScalarOne)
{
    const std::vector<float> x = awkwardSignal(4096, 99u, false);
    std::vector<float> reference;
    forEachSupportedVariant([&](int32_t variant) {
        RealFftSpec* spec = nullptr;
        ASSERT_EQ(fftCreateSpec(&spec, 12, 2, 1), statusOk);
        std::vector<float> data = x;
        ASSERT_EQ(fftForwardRealInPlace(data.data(), spec, nullptr), statusOk);
        fftReleaseSpec(spec);
        // The probe runs variant 0 first, so the reference is filled before a vector variant is
        // compared with it.
        if (variant == 0) {
            reference = data;
        } else {
            // The scalar variant runs its own radix-4 core: the others agree with it to rounding,
            // not value for value.
            double error = 0.0, energy = 0.0;
            for (size_t i = 0; i < data.size(); ++i) {
                error += (double(data[i]) - reference[i]) * (double(data[i]) - reference[i]);
                energy += double(reference[i]) * reference[i];
            }
            // The bound on the relative root-mean-square error is four float epsilons for each of
            // the 12 orders, about 5.7e-6.
            EXPECT_LE(std::sqrt(error / energy), 4 * 1.1920929e-7 * 12);
        }
    });
}

TEST(ExpandPackedSpectrum, UnpacksEvenAndOddLengths)
{
    forEachSupportedVariant([](int32_t) {
        // Slots 0 and 1 hold the real bins 0 and 2, and (3, 4) is bin 1. Bin 3 is then its
        // conjugate (3, -4).
        const float packed4[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        float out[8] = {};
        ASSERT_EQ(expandPackedSpectrum(packed4, out, 4), statusOk);
        const float expected4[8] = {1, 0, 3, 4, 2, 0, 3, -4};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], expected4[i]) << i;
        // Length 1 yields one complex value; the 9 after it shows that nothing more is written.
        float one[4] = {9, 9, 9, 9};
        const float single[1] = {5.0f};
        ASSERT_EQ(expandPackedSpectrum(single, one, 1), statusOk);
        EXPECT_EQ(one[0], 5.0f);
        EXPECT_EQ(one[1], 0.0f);
        EXPECT_EQ(one[2], 9.0f);
        // An odd length has no bin n / 2, so bin 1 starts at slot 1: (2, 3) and (4, 5) are bins 1
        // and 2, followed by their conjugates in reverse order.
        const float packed5[5] = {1, 2, 3, 4, 5};
        float out5[10] = {};
        ASSERT_EQ(expandPackedSpectrum(packed5, out5, 5), statusOk);
        const float expected5[10] = {1, 0, 2, 3, 4, 5, 4, -5, 2, -3};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(out5[i], expected5[i]) << i;
        // Both arguments are wrong here, so this also fixes that the pointer is checked before the
        // length.
        EXPECT_EQ(expandPackedSpectrum(nullptr, out, 0), statusNullPointer);
        EXPECT_EQ(expandPackedSpectrum(packed4, out, 0), statusBadLength);
    });
    // A longer spectrum: the vector variants agree bit for bit with the scalar one.
    const std::vector<float> packed = awkwardSignal(1026, 3u, true);
    std::vector<float> reference;
    // The comparison by memcmp takes in the NaNs of the signal, which would never compare equal as
    // floats, and the signs of zeros.
    forEachSupportedVariant([&](int32_t variant) {
        std::vector<float> out(2 * packed.size());
        ASSERT_EQ(expandPackedSpectrum(packed.data(), out.data(), int32_t(packed.size())), statusOk);
        if (variant == 0)
            reference = out;
        else
            EXPECT_EQ(0, std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)));
    });
}

TEST(ComplexMagnitude, VariantsAgreeOnAwkwardInputsAndMisalignedBuffers)
{
    std::vector<float> base = awkwardSignal(2 * 1031 + 2, 5u, true);
    // Complex value 10 has squares of 1e40, beyond the float range, although its magnitude of
    // about 1.41e20 fits. Value 11 is (3, 4), with magnitude 5.
    base[20] = 1e20f;
    base[21] = 1e20f;
    base[22] = 3.0f;
    base[23] = 4.0f;
    std::vector<float> reference;
    forEachSupportedVariant([&](int32_t variant) {
        // An offset of two floats moves the source by one complex value, 8 bytes, which changes
        // its alignment to 16 bytes. The counts become 1030 and 1029, so an even and an odd length
        // are both run.
        for (size_t offset : {size_t(0), size_t(2)}) {
            const int32_t count = 1031 - int32_t(offset / 2) - 1;
            // Results start at element 1, which misaligns the destination by one float and leaves
            // element 0 as a guard against writes before it.
            std::vector<float> out(size_t(count) + 1, -7.0f);
            ASSERT_EQ(complexMagnitude(base.data() + offset, out.data() + 1, count), statusOk);
            EXPECT_EQ(out[0], -7.0f);
            if (offset != 0)
                continue;
            EXPECT_FLOAT_EQ(out[1 + 11], 5.0f);
            EXPECT_NEAR(out[1 + 10], 1.41421356e20f, 1e14f);
            // Only offset 0 gets this far, so the reference and the outputs compared with it cover
            // the same source values.
            if (variant == 0) {
                reference = out;
                continue;
            }
            for (int32_t i = 1; i <= count; ++i)
                ASSERT_TRUE(closeOrBothNaN(out[size_t(i)], reference[size_t(i)], 1e-6)) << i;
        }
        float dst[1] = {3.0f};
        EXPECT_EQ(complexMagnitude(base.data(), nullptr, 0), statusNullPointer);
        EXPECT_EQ(complexMagnitude(base.data(), dst, 0), statusBadLength);
        EXPECT_EQ(dst[0], 3.0f);
    });
}

TEST(MultiplyInPlace, VariantsAgreeBitForBit)
{
    const std::vector<float> window = awkwardSignal(1000, 8u, true);
    const std::vector<float> frame = awkwardSignal(1000, 9u, true);
    std::vector<float> reference;
    forEachSupportedVariant([&](int32_t variant) {
        // The lengths lie just below, at and above eight floats, and 997 reaches exactly to the
        // end of data, which starts at element 3.
        for (int32_t count : {1, 7, 8, 9, 997}) {
            std::vector<float> data = frame;
            // The different offsets, one and three floats, keep the two arrays from sharing an
            // alignment.
            ASSERT_EQ(multiplyInPlace(window.data() + 1, data.data() + 3, count), statusOk);
            for (int32_t i = 0; i < count; ++i) {
                // Taken from frame, because data has already been overwritten by its products.
                const float expected = window[size_t(i) + 1] * frame[size_t(i) + 3];
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(data[size_t(i) + 3]));
                else
                    EXPECT_EQ(data[size_t(i) + 3], expected);
            }
            // The element after the last product must be untouched; for 997 there is none, as 997
            // + 3 is the whole size. The bytes are compared because the element may be NaN.
            if (size_t(count) + 3 < data.size()) {
                EXPECT_EQ(0, std::memcmp(&data[size_t(count) + 3], &frame[size_t(count) + 3], sizeof(float)));
            }
        }
        std::vector<float> data = frame;
        EXPECT_EQ(multiplyInPlace(nullptr, data.data(), 0), statusNullPointer);
        EXPECT_EQ(multiplyInPlace(window.data(), data.data(), -1), statusBadLength);
        // Refused calls must leave the destination as it was.
        EXPECT_EQ(0, std::memcmp(data.data(), frame.data(), data.size() * sizeof(float)));
    });
}

} // namespace
} // namespace vorn::sig
