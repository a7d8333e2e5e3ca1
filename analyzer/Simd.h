#pragma once
// Four floats handled as one value: the vector types of GCC and Clang, which the compiler maps
// onto SSE2 on every x86-64 machine (and onto plain scalar code elsewhere). Each lane is the
// same IEEE single-precision arithmetic as a scalar float, so code written with them gives the
// same results as the one-value-at-a-time loops they replace.
#include <bit>
#include <cstdint>
#include <cstring>

// Marks a function built for AVX2: a loop that has one is written twice, the baseline version
// and this one, and callers pick it with simd::hasAvx2(). The eight-lane helpers below are for
// such functions only.
#if defined(__x86_64__) && defined(__GNUC__)
#define KM_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define KM_TARGET_AVX2
#endif

namespace km::analyzer::simd {

using f4 = float __attribute__((vector_size(16)));
using i4 = std::int32_t __attribute__((vector_size(16)));

inline f4 load(const float *p)
{
    f4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float *p, f4 v)
{
    std::memcpy(p, &v, sizeof v);
}

inline f4 splat(float x)
{
    return f4{x, x, x, x};
}

inline i4 bitsOf(f4 v)
{
    return std::bit_cast<i4>(v);
}

inline f4 fromBits(i4 v)
{
    return std::bit_cast<f4>(v);
}

// The lanes in the opposite order.
inline f4 reversed(f4 v)
{
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

// Lanes 0 and 2 of a, then of b; lanes 1 and 3 of a, then of b.
inline f4 evens(f4 a, f4 b)
{
    return __builtin_shufflevector(a, b, 0, 2, 4, 6);
}

inline f4 odds(f4 a, f4 b)
{
    return __builtin_shufflevector(a, b, 1, 3, 5, 7);
}

// a0 b0 a1 b1, and a2 b2 a3 b3.
inline f4 interleaveLow(f4 a, f4 b)
{
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
}

inline f4 interleaveHigh(f4 a, f4 b)
{
    return __builtin_shufflevector(a, b, 2, 6, 3, 7);
}

// a where the mask (from a comparison: all bits set or none) is set, else b.
inline f4 select(i4 mask, f4 a, f4 b)
{
    return fromBits((bitsOf(a) & mask) | (bitsOf(b) & ~mask));
}

// Eight floats as one value, for the loops that also have a version built for AVX2 (chosen at
// run time, see hasAvx2). Built without AVX, the compiler splits each operation into two of four
// lanes; each lane's arithmetic is the same in both. AVX2 brings no fused multiply-add (that is
// FMA, not enabled), so a * b + c stays two roundings as in the four-lane code.
using f8 = float __attribute__((vector_size(32)));
using i8 = std::int32_t __attribute__((vector_size(32)));

KM_TARGET_AVX2 inline f8 load8(const float *p)
{
    f8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

KM_TARGET_AVX2 inline void store8(float *p, f8 v)
{
    std::memcpy(p, &v, sizeof v);
}

KM_TARGET_AVX2 inline f8 splat8(float x)
{
    return f8{x, x, x, x, x, x, x, x};
}

KM_TARGET_AVX2 inline f8 reversed8(f8 v)
{
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Whether the loops built for AVX2 run: on a processor that has it, unless a test turned them
// off to compare them with the baseline loops.
inline bool &avx2Enabled()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static bool enabled = __builtin_cpu_supports("avx2");
#else
    static bool enabled = false;
#endif
    return enabled;
}

inline bool hasAvx2()
{
    return avx2Enabled();
}

} // namespace km::analyzer::simd
