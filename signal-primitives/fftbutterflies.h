// The vectors, complex pairs and small butterflies of the transform kernels. Internal to the
// variant unit that includes it; the unit defines VORN_SIG_VECTOR first.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

#if VORN_SIG_VECTOR
using Vec4 = float __attribute__((vector_size(16)));
#if defined(__AVX__)
using Vec8 = float __attribute__((vector_size(32)));
#endif
#endif

template <class V>
[[gnu::always_inline]] inline V loadV(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}

template <class V>
[[gnu::always_inline]] inline void storeV(float* p, V v)
{
    std::memcpy(p, &v, sizeof(V));
}

[[gnu::always_inline]] inline float reverseLanes(float v)
{
    return v;
}

// Writes re0 im0 re1 im1 ... to p.
[[gnu::always_inline]] inline void storeInterleaved(float* p, float re, float im)
{
    p[0] = re;
    p[1] = im;
}

#if VORN_SIG_VECTOR
[[gnu::always_inline]] inline Vec4 reverseLanes(Vec4 v)
{
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

[[gnu::always_inline]] inline void storeInterleaved(float* p, Vec4 re, Vec4 im)
{
    storeV(p, __builtin_shufflevector(re, im, 0, 4, 1, 5));
    storeV(p + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
}

#if defined(__AVX__)
[[gnu::always_inline]] inline Vec8 reverseLanes(Vec8 v)
{
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}

[[gnu::always_inline]] inline void storeInterleaved(float* p, Vec8 re, Vec8 im)
{
    storeV(p, __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11));
    storeV(p + 8, __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15));
}
#endif
#endif

template <class V>
struct Cx
{
    V re, im;
};

template <class V>
[[gnu::always_inline]] inline Cx<V> operator+(Cx<V> a, Cx<V> b)
{
    return {a.re + b.re, a.im + b.im};
}

template <class V>
[[gnu::always_inline]] inline Cx<V> operator-(Cx<V> a, Cx<V> b)
{
    return {a.re - b.re, a.im - b.im};
}

template <class V>
[[gnu::always_inline]] inline Cx<V> times(Cx<V> a, V wr, V wi)
{
    return {a.re * wr - a.im * wi, a.re * wi + a.im * wr};
}

// a times -i for the forward direction, +i for the inverse.
template <bool Inverse, class V>
[[gnu::always_inline]] inline Cx<V> rotate(Cx<V> a)
{
    if constexpr (Inverse)
        return {-a.im, a.re};
    else
        return {a.im, -a.re};
}

template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft4(const Cx<V> u[4], Cx<V> y[4])
{
    const Cx<V> a = u[0] + u[2], b = u[0] - u[2], c = u[1] + u[3];
    const Cx<V> d = rotate<Inverse>(u[1] - u[3]);
    y[0] = a + c;
    y[2] = a - c;
    y[1] = b + d;
    y[3] = b - d;
}

// sqrt(1 / 2) one unit in the last place above the nearest float, as the radix-8 passes have it;
// the fixed-size kernels take the nearest float.
constexpr uint32_t kPassHalfRoot = 0x3F3504F4;
constexpr uint32_t kNearestHalfRoot = 0x3F3504F3;

template <bool Inverse, class V, uint32_t HalfRootBits = kPassHalfRoot>
[[gnu::always_inline]] inline void dft8(const Cx<V> u[8], Cx<V> y[8])
{
    const float h = std::bit_cast<float>(HalfRootBits);
    const Cx<V> even[4] = {u[0], u[2], u[4], u[6]}, odd[4] = {u[1], u[3], u[5], u[7]};
    Cx<V> e[4], o[4];
    dft4<Inverse>(even, e);
    dft4<Inverse>(odd, o);
    // o[q] times exp(-+ i pi q / 4).
    const V s = V{} + h;
    const float sign = Inverse ? 1.0f : -1.0f;
    o[1] = {(o[1].re - sign * o[1].im) * s, (o[1].im + sign * o[1].re) * s};
    o[2] = rotate<Inverse>(o[2]);
    o[3] = {(-o[3].re - sign * o[3].im) * s, (-o[3].im + sign * o[3].re) * s};
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        y[q] = e[q] + o[q];
        y[q + 4] = e[q] - o[q];
    }
}

// The 8-point transform of the permuting kernels straight from the constants: the 4-point
// transforms of the even and of the odd points, the odd ones times w8^k = (1, c, 0, -c) +
// i (0, -c, -1, -c) (conjugated for the inverse), c the radix-8 passes' sqrt(1 / 2).
template <bool Inverse>
inline void directEight(const Cx<float> x[8], Cx<float> y[8])
{
    const float c = std::bit_cast<float>(kPassHalfRoot);
    const float cosines[4] = {1.0f, c, 0.0f, -c}, minusSines[4] = {0.0f, -c, -1.0f, -c};
    const Cx<float> even[4] = {x[0], x[2], x[4], x[6]}, odd[4] = {x[1], x[3], x[5], x[7]};
    Cx<float> e[4], o[4];
    dft4<Inverse>(even, e);
    dft4<Inverse>(odd, o);
    for (int k = 0; k < 4; ++k) {
        const Cx<float> t = times(o[k], cosines[k], Inverse ? -minusSines[k] : minusSines[k]);
        y[k] = e[k] + t;
        y[k + 4] = e[k] - t;
    }
}

template <bool Inverse, int R, class V>
[[gnu::always_inline]] inline void dftOf(const Cx<V> u[R], Cx<V> y[R])
{
    if constexpr (R == 2) {
        y[0] = u[0] + u[1];
        y[1] = u[0] - u[1];
    } else if constexpr (R == 4)
        dft4<Inverse>(u, y);
    else
        dft8<Inverse>(u, y);
}

#if VORN_SIG_VECTOR
// Transposes the 4 x 4 matrix of the rows a, b, c, d.
[[gnu::always_inline]] inline void transpose4(Vec4& a, Vec4& b, Vec4& c, Vec4& d)
{
    const Vec4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Vec4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

#endif

} // namespace
