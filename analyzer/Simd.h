#pragma once
// Four floats handled as one value: the vector types of GCC and Clang, which the compiler maps
// onto SSE2 on every x86-64 machine (and onto plain scalar code elsewhere). Each lane is the
// same IEEE single-precision arithmetic as a scalar float, so code written with them gives the
// same results as the one-value-at-a-time loops they replace.
#include <bit>
#include <cstdint>
#include <cstring>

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

// a where the mask (from a comparison: all bits set or none) is set, else b.
inline f4 select(i4 mask, f4 a, f4 b)
{
    return fromBits((bitsOf(a) & mask) | (bitsOf(b) & ~mask));
}

} // namespace km::analyzer::simd
